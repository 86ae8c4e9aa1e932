// The device base and the chain tree: types, tree queries, lanes, selection, solo and deletion.

#include <gtest/gtest.h>

#include <algorithm>

#include "chain_fixture.h"

namespace ZADRIX::test
{
namespace
{

// Tags must match exactly: a different case, a trailing space or an empty string each give
// kNoType.
TEST(DeviceTypes, StorageTagsMatchExactly)
{
    struct Case
    {
        const char* tag;
        PelvonarDevice::Type type;
    };
    const Case cases[] = {
        {"QX-OSC", PelvonarDevice::kOscillator}, {"QX-FILT", PelvonarDevice::kFilter},
        {"QX-ROOM", PelvonarDevice::kRoom},      {"qx-osc", PelvonarDevice::kNoType},
        {"QX-OSC ", PelvonarDevice::kNoType},    {"", PelvonarDevice::kNoType},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PelvonarDevice::GetDeviceTypeByStorageTag(c.tag), c.type) << '"' << c.tag << '"';

    // Every one of the 15 listed device names must resolve to a type.
    const std::vector<std::string> names = DeviceManager::GetAllDeviceNames();
    ASSERT_EQ(names.size(), 15u);
    for (const std::string& name : names)
        EXPECT_NE(PelvonarDevice::GetDeviceTypeByStorageTag(name), PelvonarDevice::kNoType) << name;
}

// The main chain refuses the wave designer and selector types, and the designer chain refuses
// oscillator and distortion. Each refusal returns null and adds no device; the designer still
// accepts an EQ.
TEST(DeviceTypes, ChainKindsRefuseTheirTypes)
{
    ChainFixture f;
    EXPECT_EQ(f.main.AddDeviceOfType(PelvonarDevice::kWaveDesigner, -1, nullptr, false), nullptr);
    EXPECT_EQ(f.main.AddDeviceOfType(PelvonarDevice::kWaveSelector, -1, nullptr, false), nullptr);
    EXPECT_EQ(f.designer.AddDeviceOfType(PelvonarDevice::kOscillator, -1, nullptr, false), nullptr);
    EXPECT_EQ(f.designer.AddDeviceOfType(PelvonarDevice::kDistortion, -1, nullptr, false), nullptr);
    EXPECT_TRUE(f.main.GetAllDevices().empty());
    EXPECT_TRUE(f.designer.GetAllDevices().empty());
    EXPECT_NE(f.designer.AddDeviceOfType(PelvonarDevice::kEQ, -1, nullptr, false), nullptr);
}

TEST(DeviceLanes, GeneratorsHaveVolumeEffectsHaveMixAndGain)
{
    ChainFixture f;
    auto* generator = f.Add<TestGenerator>();
    auto* effect = f.Add<TestHalfEffect>();
    // Joins Name/Label per lane with a trailing space, so the compared strings also check lane
    // order.
    auto labels = [](const PelvonarDevice* d)
    {
        std::string s;
        for (const auto& lane : d->mDeviceAutomations)
            s += lane->Name + "/" + lane->Label + " ";
        return s;
    };
    EXPECT_EQ(labels(generator), "Mix-Vol/VOL Pan/PAN Width/WIDTH ");
    EXPECT_EQ(labels(effect), "Mix-Vol/MIX Gain/GAIN Pan/PAN Width/WIDTH ");
    // A generator has no gain lane. Its volume lane defaults to 0, while an effect's mix defaults
    // to 1 and its width to 100.
    EXPECT_EQ(generator->mGainLane, nullptr);
    EXPECT_EQ(generator->mMixVolLane->Value, 0.0);
    EXPECT_EQ(effect->mMixVolLane->Value, 1.0);
    EXPECT_EQ(effect->mWidthLane->Value, 100.0);

    // The mix is shown in percent: typing 50 stores 0.5; 1 shows as 100.
    VarChanger& mix = effect->mMixVolLane->Changer;
    // With true, the changer works in the shown percent unit both when setting and when reading.
    mix.SetValue(50.0, true);
    EXPECT_DOUBLE_EQ(effect->mMixVolLane->Value, 0.5);
    effect->mMixVolLane->Value = 1.0;
    EXPECT_DOUBLE_EQ(mix.GetValue(true), 100.0);

    // Each lane has its snapshot, in lane order; the curves span the sound with fixed ends.
    ASSERT_EQ(effect->mRender.mLaneStates.size(), 4u);
    // Snapshot i points back to lane i, so the two lists stay paired by index.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(effect->mRender.mLaneStates[i]->Owner, effect->mDeviceAutomations[i].get());
    const auto& points = effect->mWidthLane->Curve.Points;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points.front()->xperc, 0.0);
    EXPECT_EQ(points.back()->xperc, 1.0);
    EXPECT_EQ(points.back()->yperc, 1.0);
    // Device IDs are 16 characters long, and the two devices get different IDs.
    EXPECT_EQ(effect->mDeviceID.size(), 16u);
    EXPECT_NE(effect->mDeviceID, generator->mDeviceID);
}

TEST(DeviceTree, QueriesFollowTheRows)
{
    ChainFixture f;
    auto* top = f.Add<TestGenerator>();
    auto* child = f.Add<TestHalfEffect>(top);
    auto* grandchild = f.Add<TestHalfEffect>(child);
    auto* second = f.Add<TestHalfEffect>();

    EXPECT_EQ(top->GetParent(), nullptr);
    EXPECT_FALSE(top->DeviceIsChild());
    top->mDeviceIsOn = false;
    EXPECT_TRUE(top->mParentPathIsOn()) << "a device's own switch does not count";
    EXPECT_EQ(grandchild->GetParent(), child);
    EXPECT_TRUE(grandchild->DeviceIsChild());
    EXPECT_FALSE(grandchild->mParentPathIsOn()) << "the grandparent is off";
    top->mDeviceIsOn = true;
    EXPECT_TRUE(grandchild->mParentPathIsOn());

    // Lists depth first in row order: a device, then its whole subtree, then the next top-level
    // device.
    EXPECT_EQ(f.main.GetAllDevices(), (std::vector<PelvonarDevice*>{top, child, grandchild, second}));
    // Children here means the whole subtree, so the grandchild is included.
    EXPECT_EQ(f.main.GetDeviceChildren(top), (std::vector<PelvonarDevice*>{child, grandchild}));
    // Filtering by class keeps the same depth-first order.
    EXPECT_EQ(f.main.GetAllDevicesOfThisType<TestHalfEffect>(),
              (std::vector<TestHalfEffect*>{child, grandchild, second}));
    EXPECT_TRUE(f.main.GetAllDevicesOfThisType<TestBandSplit>().empty());
    // Positions count devices only: the plus rows that lead each list and follow
    // each device are not places a device stands in.
    auto* sibling = f.Add<TestHalfEffect>(top);
    EXPECT_EQ(f.main.GetPosFromDeviceInParent(top), 0);
    EXPECT_EQ(f.main.GetPosFromDeviceInParent(second), 1);
    EXPECT_EQ(f.main.GetPosFromDeviceInParent(child), 0);
    // A sibling added later stands after the child, even though the grandchild sits between them
    // in the row list.
    EXPECT_EQ(f.main.GetPosFromDeviceInParent(sibling), 1);
    EXPECT_EQ(f.main.GetPosFromDeviceInParent(grandchild), 0);
    // A null device has no position and gives -1.
    EXPECT_EQ(f.main.GetPosFromDeviceInParent(nullptr), -1);
    EXPECT_EQ(f.main.GetDeviceChildren(top), (std::vector<PelvonarDevice*>{child, grandchild, sibling}));

    // Nothing selected before: the first device is; selecting another unselects it.
    EXPECT_TRUE(top->DeviceIsSelected());
    f.main.SelectDevice(child, true, true);
    EXPECT_TRUE(child->DeviceIsSelected());
    EXPECT_FALSE(top->DeviceIsSelected());
}

TEST(DeviceTree, SelectionMovesOverDevicesOnly)
{
    ChainFixture f;
    auto* a = f.Add<TestHalfEffect>();
    auto* b = f.Add<TestHalfEffect>();
    auto* child = f.Add<TestHalfEffect>(b);
    EXPECT_EQ(f.main.GetSelectedDevice(), a);
    // Direction 0 steps forward in row order (a, then b, then child); direction 1 steps back.
    f.main.MoveSelection(0);
    EXPECT_EQ(f.main.GetSelectedDevice(), b) << "plus rows are stepped over";
    f.main.MoveSelection(0);
    EXPECT_EQ(f.main.GetSelectedDevice(), child);
    f.main.MoveSelection(1);
    f.main.MoveSelection(1);
    EXPECT_EQ(f.main.GetSelectedDevice(), a);
    // One more step back from the first device wraps in the table; only that something stays
    // selected is checked.
    f.main.MoveSelection(1);
    EXPECT_NE(f.main.GetSelectedDevice(), nullptr) << "the table's wrapping keeps a device selected";
}

TEST(DeviceTree, SoloSwitchesFollowTheSubTree)
{
    ChainFixture f;
    auto* parent = f.Add<TestGenerator>();
    auto* child = f.Add<TestHalfEffect>(parent);
    auto* other = f.Add<TestHalfEffect>();
    // Soloing the parent also solos its subtree but not the other top-level device. mAnySolo
    // records that some device is soloed.
    f.main.SetDeviceSolo(parent, true, true);
    EXPECT_TRUE(parent->mDeviceIsSolo);
    EXPECT_TRUE(child->mDeviceIsSolo);
    EXPECT_FALSE(other->mDeviceIsSolo);
    EXPECT_TRUE(f.main.mAnySolo);

    auto* added = f.Add<TestHalfEffect>(parent);
    EXPECT_TRUE(added->mDeviceIsSolo) << "added under a soloed parent";

    f.main.ResetAllSoloStates();
    EXPECT_FALSE(f.main.mAnySolo);
    // Soloing and then unsoloing the only soloed device clears mAnySolo again.
    f.main.SetDeviceSolo(other, true, false);
    f.main.SetDeviceSolo(other, false, false);
    EXPECT_FALSE(f.main.mAnySolo) << "the last solo undone";
}

TEST(DeviceTree, DeletionSelectsTheDeviceThatTakesThePlace)
{
    struct Case
    {
        int deleted; // index among five top-level devices
        int selected;
    };
    // Deleting index 2 selects index 3, which takes its place. Deleting the last, index 4, selects
    // index 3 before it. Deleting index 0 selects index 1. This holds even though index 0 was the
    // one selected.
    for (const Case c : {Case{2, 3}, Case{4, 3}, Case{0, 1}})
    {
        ChainFixture f;
        std::vector<PelvonarDevice*> devices;
        for (int i = 0; i < 5; ++i)
            devices.push_back(f.Add<TestHalfEffect>());
        f.main.DeleteDevice(devices[static_cast<std::size_t>(c.deleted)]);
        EXPECT_EQ(f.main.GetAllDevices().size(), 5u) << "queued until the idle step";
        f.main.OnIdle();
        EXPECT_EQ(f.main.GetAllDevices().size(), 4u);
        EXPECT_EQ(f.main.GetSelectedDevice(), devices[static_cast<std::size_t>(c.selected)]) << c.deleted;
        // Each completed deletion also asks the processor for a new render.
        EXPECT_TRUE(f.main.mProcessor.mRenderRequested);
    }
}

TEST(DeviceTree, DeletingTheOnlyDeviceOrASubTreeLeavesNothingBehind)
{
    ChainFixture f;
    auto* parent = f.Add<TestGenerator>();
    auto* child = f.Add<TestHalfEffect>(parent);
    f.Add<TestHalfEffect>(child);
    EXPECT_EQ(f.main.GetAllDevices().size(), 3u);
    // Deleting the parent takes its whole three-device subtree with it, and nothing stays
    // selected.
    f.main.DeleteDevice(parent);
    f.main.OnIdle();
    EXPECT_TRUE(f.main.GetAllDevices().empty());
    EXPECT_EQ(f.main.GetSelectedDevice(), nullptr);

    // A device that left its table is no longer selected, and a stale queued pointer is ignored.
    auto* a = f.Add<TestHalfEffect>();
    // The queued pointer goes stale once DeleteAllDevices empties the table, and the idle step
    // must skip it.
    f.main.DeleteDevice(a);
    f.main.DeleteAllDevices();
    f.main.OnIdle();
    EXPECT_TRUE(f.main.GetAllDevices().empty());
}

TEST(DeviceTree, WaveDesignerDeviceForgetsADeletedOwner)
{
    ChainFixture f;
    auto* designed = f.Add<TestGenerator>();
    f.designer.mOwnerDevice = designed;
    EXPECT_EQ(f.designer.GetWaveDesignerDevice(), designed);
    f.main.DeleteDevice(designed);
    f.main.OnIdle();
    // Once its owner is deleted from the main chain, the designer both reports null and clears its
    // stored owner.
    EXPECT_EQ(f.designer.GetWaveDesignerDevice(), nullptr);
    EXPECT_EQ(f.designer.mOwnerDevice, nullptr);
}

} // namespace
} // namespace ZADRIX::test
