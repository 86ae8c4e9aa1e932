// The chain's idle step: change tracking, queued requests, record length changes and the
// one-channel display signal.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "chain_fixture.h"

namespace ZADRIX::test
{
namespace
{

// Three kinds of lane change set at once are reported one per call: three calls return true and
// the fourth false. The callback fires once for each true result, so the count reaches 3 here and
// 6 after the three single changes below.
TEST(ChainIdle, ChangeTrackingReportsOneChangePerCall)
{
    ChainFixture f;
    auto* g = f.Add<TestGenerator>();
    auto* effect = f.Add<TestHalfEffect>();
    int callbacks = 0;
    f.main.UserInteractedCallback = [&callbacks] { ++callbacks; };
    // The first idle step asks for a render for the two new devices. Clearing that request makes
    // the later checks start with nothing pending.
    f.main.OnIdle();
    f.main.mProcessor.mRenderRequested = false;
    EXPECT_FALSE(f.main.GetUserInteracted());

    g->mPanLane->Curve.UserInteracted = true; // a curve edit
    g->mWidthLane->ValueEdited = true;        // a value edit
    effect->mGainLane->mInteracted = true;    // a mode switch
    EXPECT_TRUE(f.main.GetUserInteracted());
    EXPECT_TRUE(g->mNeedsUpdate) << "a found change asks for a render";
    EXPECT_TRUE(f.main.GetUserInteracted());
    EXPECT_TRUE(f.main.GetUserInteracted());
    EXPECT_FALSE(f.main.GetUserInteracted());
    EXPECT_EQ(callbacks, 3);

    effect->mChanged = true; // the type's own controls
    EXPECT_TRUE(f.main.GetUserInteracted());
    // The check consumes the device's own change flag, so the same change is not reported twice.
    EXPECT_FALSE(effect->mChanged);
    f.main.mDeviceTable.Changed = true; // rows reordered
    EXPECT_TRUE(f.main.GetUserInteracted());
    EXPECT_FALSE(f.main.GetUserInteracted());
    f.main.mUserInteracted = true; // the chain was rebuilt for the user
    EXPECT_TRUE(f.main.GetUserInteracted());
    EXPECT_EQ(callbacks, 6);
}

// OnIdle returns true only when it adds an undo step. Here that happens only for a queued
// delete-all that asks for one.
TEST(ChainIdle, QueuedRequestsRunInTheIdleStep)
{
    ChainFixture f;
    auto* g = f.Add<TestGenerator>();
    f.Add<TestHalfEffect>();
    EXPECT_FALSE(f.main.OnIdle());
    EXPECT_TRUE(f.main.mProcessor.mRenderRequested) << "new devices need a render";
    // The idle step took the new device's update flag into the chain's render request and cleared
    // it.
    EXPECT_FALSE(g->mNeedsUpdate);

    f.main.mDeleteAllPending = true;
    f.main.mAddUndoAfterDeleteAll = true;
    EXPECT_TRUE(f.main.OnIdle()) << "one undo step after the queued delete-all";
    EXPECT_TRUE(f.main.GetAllDevices().empty());
    // Both queued flags were consumed by the previous step, so a second idle step deletes nothing
    // and adds no undo step.
    EXPECT_FALSE(f.main.OnIdle());
}

TEST(ChainIdle, RecordLengthKeepsPointsAtTheirTime)
{
    ChainFixture f;
    auto* g = f.Add<TestGenerator>();
    auto* split = f.Add<TestBandSplit>();
    // Band 1 is shown while the effect is added, so it lands in that band. Showing band 0
    // afterwards hides it.
    split->ShowBand(1);
    auto* hidden = f.Add<TestHalfEffect>(split);
    split->ShowBand(0);
    for (DeviceAutomation* lane : {g->mPanLane, hidden->mPanLane})
        lane->Curve.AddPoint(0.8, 0.3, 0.5, 0.5, false, false, true, {}, {}, true);
    auto xs = [](const DeviceAutomation* lane)
    {
        std::vector<double> x;
        for (const auto& p : lane->Curve.Points)
            x.push_back(p->xperc);
        return x;
    };

    // Twice the length: factor 0.5. The inner point keeps its time; the ends stay the
    // sound's start and end.
    f.main.SetRecordLength(2000);
    // The point moves from 0.8 × 0.5 = 0.4 of 2000 samples, which is still sample 800.
    f.main.UpdateRecordLength(true, 0.5);
    EXPECT_EQ(xs(g->mPanLane), (std::vector<double>{0.0, 0.4, 1.0}));
    EXPECT_EQ(xs(hidden->mPanLane), (std::vector<double>{0.0, 0.4, 1.0})) << "bands not shown follow too";
    EXPECT_TRUE(hidden->mNeedsUpdate);

    // A point that the shorter sound no longer reaches goes; the end stays at 1.
    f.main.SetRecordLength(500);
    // The point moves from 0.4 × 4 = 1.6, past the end, so it is removed.
    f.main.UpdateRecordLength(true, 4.0);
    EXPECT_EQ(xs(g->mPanLane), (std::vector<double>{0.0, 1.0}));

    g->mWidthLane->Curve.AddPoint(0.5, 0.3, 0.5, 0.5, false, false, true, {}, {}, true);
    for (const double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
    {
        // A zero, negative or NaN factor leaves every point where it was.
        f.main.UpdateRecordLength(true, bad);
        EXPECT_EQ(xs(g->mWidthLane), (std::vector<double>{0.0, 0.5, 1.0})) << bad;
    }
    f.main.UpdateRecordLength(false, 0.5);
    EXPECT_EQ(xs(g->mWidthLane), (std::vector<double>{0.0, 0.5, 1.0})) << "no scaling asked";

    f.main.SetRecordLength(0);
    // The length stays at the last accepted value, 500.
    EXPECT_EQ(f.main.mRecordLength, 500) << "a record of no samples is refused";
}

// CopyToDrawAudio turns two channels into one display signal. When n exceeds either channel's
// size, out is left alone. Otherwise out is filled with n samples of L+R, with NaN sums set to 0,
// and scaled so their peak equals the louder channel's peak. For example, {0.5,0.25} on both
// channels sums to {1,0.5}, and scaling to the peak 0.5 gives {0.5,0.25}.
TEST(ChainIdle, DisplaySignalTable)
{
    struct Case
    {
        const char* name;
        std::vector<double> L, R;
        int n;
        std::vector<double> before, after;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"n beyond either channel changes nothing", {1, 1}, {1}, 2, {7}, {7}},
        {"silence stays silent", {0, 0, 0}, {0, 0, 0}, 3, {}, {0, 0, 0}},
        {"the louder channel's peak", {0.5, 0.5}, {0, 0}, 2, {}, {0.5, 0.5}},
        {"a sum in phase is scaled down to the peak", {0.5, 0.25}, {0.5, 0.25}, 2, {}, {0.5, 0.25}},
        {"a sum that is not a number is 0", {nan, 0.5}, {0, 0}, 2, {}, {0, 0.5}},
        {"only n samples, the peak of the whole", {0.25, 1.0}, {0.25, 1.0}, 1, {}, {1.0}},
    };
    for (const Case& c : cases)
    {
        // Starting from `before` lets the first case show that out is left untouched. The other
        // cases start empty and are filled to n.
        std::vector<double> out = c.before;
        PelvonarDevice::CopyToDrawAudio(out, c.L, c.R, c.n);
        EXPECT_EQ(out, c.after) << c.name;
    }
}

} // namespace
} // namespace ZADRIX::test
