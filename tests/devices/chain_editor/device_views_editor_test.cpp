// The oscillogram views a device keeps of its chain: captured and applied only while the option
// is on, reset, and stored.
#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace ZADRIX::test
{
namespace
{

struct ViewsFixture : EditorFixture
{
    ViewsFixture()
    {
        a = Add<PelvonarDevice::kOscillator>();
        b = Add<PelvonarDevice::kEnvelope>();
        c = Add<PelvonarDevice::kEQ>();
        main.SelectDevice(a, true, true);
    }

    // What the frame does after the user changed a device's oscillogram settings.
    void ChangeOscillogram(PelvonarDevice* device, bool on, float weight)
    {
        device->mOscillogramAdjuster.IsOn = on;
        device->mOscillogramAdjuster.OnWeight = weight;
        device->EditorFrame()->mUpdateViewsForSelectedDevice();
    }

    PelvonarDevice *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST(DeviceViews, WithTheOptionOffNothingIsCapturedOrApplied)
{
    ViewsFixture f;
    f.ChangeOscillogram(f.b, true, 0.9f);
    for (PelvonarDevice* device : {f.a, f.b, f.c})
    {
        EXPECT_TRUE(device->mViews.List.empty());
        EXPECT_TRUE(device->mOscillogramAdjuster.CircleLamp);
    }
    f.a->mViews.List.push_back({f.b->mDeviceID, f.b->mOscillogramAdjuster.DrawAdjusterToString(0)});
    f.main.SelectDevice(f.c, true, true);
    f.main.SelectDevice(f.a, true, true);
    EXPECT_TRUE(f.b->mOscillogramAdjuster.IsOn) << "a's views are kept but not applied";
}

TEST(DeviceViews, EachSelectedDeviceRestoresTheOscillogramsItWasShownWith)
{
    ViewsFixture f;
    f.window.AdvancedOscillograms = true;
    f.ChangeOscillogram(f.b, true, 0.9f);
    ASSERT_EQ(f.a->mViews.List.size(), 3u);
    EXPECT_EQ(f.a->mViews.List[1].DeviceID, f.b->mDeviceID);
    EXPECT_FALSE(f.a->mOscillogramAdjuster.CircleLamp) << "a device with views shows its other lamp";

    f.main.SelectDevice(f.c, true, true);
    f.ChangeOscillogram(f.b, false, 0.3f); // c's view: b off
    f.main.SelectDevice(f.a, true, true);
    EXPECT_TRUE(f.b->mOscillogramAdjuster.IsOn);
    EXPECT_FLOAT_EQ(f.b->mOscillogramAdjuster.OnWeight, 0.9f);
    f.main.SelectDevice(f.c, true, true);
    EXPECT_FALSE(f.b->mOscillogramAdjuster.IsOn);
    EXPECT_FLOAT_EQ(f.b->mOscillogramAdjuster.OnWeight, 0.3f);

    // The entries of a device that is gone are skipped; the others still apply.
    f.main.DeleteDevice(f.b);
    f.main.OnIdle();
    f.c->mOscillogramAdjuster.IsOn = true;
    f.main.SelectDevice(f.a, true, true);
    EXPECT_FALSE(f.c->mOscillogramAdjuster.IsOn) << "a's view of c, taken while c was off";
}

TEST(DeviceViews, ResetAllViewsSwitchesEveryOscillogramOffAndEmptiesEveryList)
{
    ViewsFixture f;
    f.window.AdvancedOscillograms = true;
    f.ChangeOscillogram(f.b, true, 0.2f);
    f.b->mOscillogramAdjuster.ModeA = true;
    f.main.mEditor->ResetAllViews();
    for (PelvonarDevice* device : {f.a, f.b, f.c})
    {
        const DrawAdjusterModel& adjuster = device->mOscillogramAdjuster;
        EXPECT_TRUE(device->mViews.List.empty());
        EXPECT_FALSE(adjuster.IsOn);
        EXPECT_FALSE(adjuster.ModeA);
        EXPECT_FLOAT_EQ(adjuster.OnWeight, 0.7f);
        EXPECT_TRUE(adjuster.CircleLamp);
        EXPECT_TRUE(device->EditorFrame()->mDeviceDraw.Hidden);
    }
}

TEST(DeviceViews, ViewsTextRoundTripAndAViewWithoutAdjusterText)
{
    ViewsFixture f;
    f.window.AdvancedOscillograms = true;
    f.ChangeOscillogram(f.b, true, 0.6f);
    const std::string text = f.a->mViews.ViewsToString();
    PelvonarDevice::Views read;
    const StorageProcessor::StorageItem root(text, "");
    read.StringToViews(root, text);
    ASSERT_EQ(read.List.size(), f.a->mViews.List.size());
    for (std::size_t i = 0; i < read.List.size(); ++i)
    {
        EXPECT_EQ(read.List[i].DeviceID, f.a->mViews.List[i].DeviceID);
        EXPECT_EQ(read.List[i].AdjusterText, f.a->mViews.List[i].AdjusterText);
    }
    EXPECT_EQ(read.ViewsToString(), text);

    // A "View" without "DrawAdj" applies an empty text: the device keeps its settings.
    const std::string bare = "<View><DeviceID>" + f.b->mDeviceID + "</DeviceID></View>";
    const StorageProcessor::StorageItem bareRoot(bare, "");
    f.a->mViews.StringToViews(bareRoot, bare);
    ASSERT_EQ(f.a->mViews.List.size(), 1u);
    EXPECT_TRUE(f.a->mViews.List[0].AdjusterText.empty());
    f.main.SelectDevice(f.c, true, true);
    f.main.SelectDevice(f.a, true, true);
    EXPECT_TRUE(f.b->mOscillogramAdjuster.IsOn);
    EXPECT_FLOAT_EQ(f.b->mOscillogramAdjuster.OnWeight, 0.6f);
}

// A tile's oscillogram draws the device's last render: the drawer is rebuilt from each render, and
// a tile built after renders (its editor was not needed before) starts from the last one.
TEST(DeviceOscillogram, ATileDrawsEachRenderAndATileBuiltLaterStartsFromTheLastOne)
{
    EditorFixture f;
    f.Add<PelvonarDevice::kOscillator>();
    auto* half = f.Add<PelvonarDevice::kEnvelope>();
    f.main.mProcessor.UpdateKick();
    ASSERT_TRUE(f.Settle(f.main));
    ASSERT_EQ(half->mFrame, nullptr) << "nothing has shown the chain yet";
    const auto peak = [half]
    {
        float lo = 0.f, hi = 0.f;
        half->EditorFrame()->mOscillogram.Cache.QueryMinMax(0, 999, lo, hi);
        return hi;
    };
    EXPECT_EQ(half->EditorFrame()->mOscillogram.Signal, &half->mRender.mDrawAudio);
    EXPECT_EQ(peak(), 0.5f);

    // Another halving device before it: the next render reaches the tile.
    f.main.AddDevice<AnyDevice<PelvonarDevice::kEnvelope>>(2, nullptr, false);
    ASSERT_EQ(f.main.GetAllDevices()[2], half);
    f.main.mProcessor.UpdateKick();
    ASSERT_TRUE(f.Settle(f.main));
    EXPECT_EQ(peak(), 0.25f);
}

} // namespace
} // namespace ZADRIX::test
