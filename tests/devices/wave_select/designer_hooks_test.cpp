// The wave designer's hooks of a wavetable's owner, the oscillator and the distortion alike: the
// open of a wave, the modifiers that travel to the wave select devices and back, the render that
// binds the designed cycle as a library sample, and hooks that never reach a device that went.
// Renders run on the chain's worker, which the fixture waits for.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "devices/chain/chain_fixture.h"
#include "devices/chain/edited_wave.h"
#include "devices/distortion/distortion_model.h"
#include "devices/equalizer/equalizer_model.h"
#include "devices/oscillator/oscillator_model.h"
#include "devices/samples/sample_library.h"
#include "devices/wave_design/wave_design_model.h"
#include "devices/wave_select/designer_hooks.h"
#include "devices/wave_select/designer_wave.h"
#include "devices/wave_select/wave_select_model.h"

namespace ZADRIX::test
{
namespace
{

WaveTable& TableOf(PelvonarDevice* device)
{
    if (device->mType == PelvonarDevice::kOscillator)
        return static_cast<PelvonarOscillator*>(device->mDeviceObject)->mWaveTable;
    return static_cast<PelvonarDistortion*>(device->mDeviceObject)->mWaveTable;
}

// The switch as the devices see it: a record that is valid while its device is in the main chain
// and its wave in that device's table.
struct RecordingSwitch : EditedWaveSwitch
{
    void Reset() override { Record(0, nullptr, nullptr); }
    void Record(int type, PelvonarDevice* d, WaveTable::Wave* w) override
    {
        Type = type;
        Device = d;
        Wave = w;
    }
    bool CEWIsValid() override
    {
        const auto devices = Main->GetAllDevices();
        const bool valid = Device && std::find(devices.begin(), devices.end(), Device) != devices.end() &&
                           std::any_of(TableOf(Device).Waves.begin(), TableOf(Device).Waves.end(),
                                       [this](const auto& held) { return held.get() == Wave; });
        if (!valid) Reset();
        return valid;
    }
    PelvonarDevice* EditedDevice() const override { return Device; }
    WaveTable::Wave* EditedWave() const override { return Wave; }
    void RequestOpen() override { ++Opens; }
    std::string CurrentEditedWaveTableToString() override { return {}; }
    void StringToCurrentEditedWaveTable(const std::string&) override {}

    DeviceManager* Main = nullptr;
    int Type = 0;
    PelvonarDevice* Device = nullptr;
    WaveTable::Wave* Wave = nullptr;
    int Opens = 0;
};

struct Designer : ::testing::Test, ChainFixture
{
    Designer()
    {
        main.RegisterDeviceType<PelvonarOscillator>();
        main.RegisterDeviceType<PelvonarDistortion>();
        designer.RegisterDeviceType<PelvonarWaveDesigner>();
        designer.RegisterDeviceType<PelvonarWaveSelector>();
        designer.RegisterDeviceType<PelvonarEQ>();
        edited.Main = &main;
        context.WaveSwitch = &edited;
        context.Samples = &samples;
    }

    std::vector<PelvonarWaveSelector*> Selectors() const
    {
        return designer.GetAllDevicesOfThisType<PelvonarWaveSelector>();
    }

    RecordingSwitch edited;
    SampleLibrary samples;
};

template <class T> struct OwnerHooks : Designer
{
};
using Owners = ::testing::Types<PelvonarOscillator, PelvonarDistortion>;
TYPED_TEST_SUITE(OwnerHooks, Owners);

// Opening a wave without designer text gives it the default chain's text first; the render then
// binds the cut cycle as a 48 kHz "WaveTableWave" sample, keeps the chain as the wave's designer
// text and asks the main chain for a render.
TYPED_TEST(OwnerHooks, OpenRenderAndBind)
{
    TypeParam* owner = this->template Add<TypeParam>();
    WaveTable& table = owner->mWaveTable;
    ASSERT_EQ(table.Library, &this->samples);
    WaveTable::Wave* wave = AddDesignerWave(table, 0.4);
    ASSERT_TRUE(wave->WaveDesignerStorage.empty());

    table.mCallbacks.OpenInDesignerFunc(&table, wave);
    EXPECT_EQ(this->edited.Type, TypeParam::kDeviceType);
    EXPECT_EQ(this->edited.Device, owner);
    EXPECT_EQ(this->edited.Wave, wave);
    EXPECT_EQ(this->edited.Opens, 1);
    EXPECT_EQ(this->designer.mOwnerDevice, owner);
    EXPECT_EQ(this->designer.mRecordLength, 4096);
    ASSERT_FALSE(this->Selectors().empty());
    ASSERT_EQ(this->designer.template GetAllDevicesOfThisType<PelvonarWaveDesigner>().size(), 1u);
    // The default chain's text, taken before the wave's modifiers went to its wave select device.
    const std::string& stored = wave->WaveDesignerStorage;
    EXPECT_EQ(stored.rfind("<OSCWaveDesigner><QX-WD>", 0), 0u);
    EXPECT_NE(stored.find("<QX-WS>"), std::string::npos);

    this->main.mProcessor.mRenderRequested = false;
    ASSERT_TRUE(this->Settle(this->designer));
    const SampleLibrary::Sample* sample = wave->LibrarySample;
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->FileName, WaveDesigner::kSampleName);
    EXPECT_EQ(sample->SampleRate, 48000.0);
    ASSERT_EQ(sample->Channels.size(), 1u);
    const PelvonarWaveSelector* selector = PelvonarWaveSelector::LastActiveSelector(this->designer);
    EXPECT_EQ(sample->Channels[0], selector->mCutCycle);
    EXPECT_EQ(sample->Channels[0].size(), 2048u);
    EXPECT_EQ(wave->UniqueID, sample->UniqueID);
    EXPECT_EQ(wave->WaveDesignerStorage, WaveDesigner::ChainToText(&this->designer));
    EXPECT_EQ(this->samples.Samples.size(), 1u);
    EXPECT_TRUE(this->main.mProcessor.mRenderRequested);

    // The render hook gives the same cycle synchronously, as a table read does for a lost sample.
    EXPECT_EQ(table.mCallbacks.RenderDesignerFunc(), sample->Channels[0]);
}

// The modifier group goes to every switched-on wave select device when a wave is opened, and comes
// back from the last switched-on one when the render is taken over; a switched-off device neither
// receives nor supplies.
TEST_F(Designer, ModifiersTravelToSwitchedOnSelectorsAndBackFromTheLast)
{
    auto* owner = Add<PelvonarOscillator>();
    WaveTable& table = owner->mWaveTable;
    WaveTable::Wave* wave = AddDesignerWave(table, 0.5);
    table.mCallbacks.OpenInDesignerFunc(&table, wave);
    auto* second =
        static_cast<PelvonarWaveSelector*>(designer.AddDevice<PelvonarWaveSelector>(-1, nullptr, false));
    auto* off =
        static_cast<PelvonarWaveSelector*>(designer.AddDevice<PelvonarWaveSelector>(-1, nullptr, false));
    off->mDeviceIsOn = false;
    const WaveTable::Wave offBefore = off->mGrab.Wave;

    wave->NormalizeWave = true;
    wave->ZeroOffset = true;
    wave->Invert = true;
    wave->WaveBlend = 0.125;
    wave->Symmetric = true;
    wave->SymmetryUseLeft = false;
    wave->NoiseSeed = 5;
    table.mCallbacks.OpenInDesignerFunc(&table, wave);
    for (PelvonarWaveSelector* selector : {Selectors().front(), second})
    {
        const WaveTable::Wave& got = selector->mGrab.Wave;
        EXPECT_TRUE(got.NormalizeWave && got.ZeroOffset && got.Invert && got.Symmetric);
        EXPECT_FALSE(got.SymmetryUseLeft);
        EXPECT_EQ(got.WaveBlend, 0.125);
        EXPECT_EQ(got.NoiseSeed, 5);
    }
    EXPECT_EQ(off->mGrab.Wave.WaveToString(false), offBefore.WaveToString(false));

    // A blend beyond what a cut takes (a damaged stored wave) reaches the devices held to it.
    wave->WaveBlend = 7.0;
    table.mCallbacks.OpenInDesignerFunc(&table, wave);
    EXPECT_EQ(second->mGrab.Wave.WaveBlend, PelvonarWaveSelector::WaveGrab::kMaxWaveBlend);
    wave->WaveBlend = 0.125;
    table.mCallbacks.OpenInDesignerFunc(&table, wave);

    // The user changes the last switched-on device; the render brings its settings to the wave.
    second->mGrab.Wave.Invert = false;
    second->mGrab.Wave.WaveBlend = 0.25;
    second->mGrab.Wave.NoiseSeed = 9;
    ASSERT_TRUE(Render(&designer));
    EXPECT_FALSE(wave->Invert);
    EXPECT_EQ(wave->WaveBlend, 0.25);
    EXPECT_EQ(wave->NoiseSeed, 9);
    EXPECT_TRUE(wave->NormalizeWave);
    ASSERT_NE(wave->LibrarySample, nullptr);
    EXPECT_EQ(wave->LibrarySample->Channels[0], second->mCutCycle);
}

// An edit in the designer chain is the owner's edit once: the render after it sets the owner's
// changed flag, and a render without an edit does not.
TEST_F(Designer, AnEditInTheDesignerMarksTheOwnerChangedOnce)
{
    auto* owner = Add<PelvonarDistortion>();
    WaveTable& table = owner->mWaveTable;
    WaveTable::Wave* wave = AddDesignerWave(table, 0.5);
    table.mCallbacks.OpenInDesignerFunc(&table, wave);
    ASSERT_TRUE(Settle(designer));
    EXPECT_FALSE(owner->mChanged);

    Selectors().front()->mChanged = true;
    ASSERT_TRUE(designer.GetUserInteracted());
    EXPECT_TRUE(table.mCallbacks.UserInteracted);
    ASSERT_TRUE(Render(&designer));
    EXPECT_TRUE(owner->mChanged);
    EXPECT_FALSE(table.mCallbacks.UserInteracted);

    owner->mChanged = false;
    ASSERT_TRUE(Render(&designer));
    EXPECT_FALSE(owner->mChanged);
}

// The chain-to-text hook wraps the chain's device elements without their wrapper; the text-to-chain
// hook rebuilds the chain from such a text for its device and leaves it alone for any other text.
TEST_F(Designer, DesignerTextWrapsTheDeviceElementsOnly)
{
    auto* owner = Add<PelvonarOscillator>();
    auto* other = Add<PelvonarOscillator>();
    WaveTable::Callbacks& hooks = owner->mWaveTable.mCallbacks;
    designer.InitDevices();
    const std::string devices = designer.DevicesToString();
    const std::string text = hooks.DesignerToStringFunc();
    EXPECT_EQ(text, MakeStorageString(
                        WaveDesigner::kDesignerTag,
                        devices.substr(std::string("<QX-Devices>").size(),
                                       devices.size() - std::string("<QX-Devices></QX-Devices>").size())));

    int rebuilds = 0;
    owner->mPanelRebuildFunc = [&rebuilds] { ++rebuilds; };
    other->mWaveTable.mCallbacks.StringToDesignerFunc("<Other>1</Other>", nullptr);
    EXPECT_EQ(designer.DevicesToString(), devices);
    designer.DeleteAllDevices();
    hooks.StringToDesignerFunc(text, nullptr);
    EXPECT_EQ(designer.mOwnerDevice, owner);
    EXPECT_EQ(designer.GetAllDevicesOfThisType<PelvonarWaveDesigner>().size(), 1u);
    EXPECT_EQ(Selectors().size(), 1u);
    EXPECT_EQ(rebuilds, 1);
}

// The designer's hooks never reach a device that is not the recorded one or that went: a record
// that names another device leaves the opened wave unbound, and deleting the device that opened a
// wave last disarms the chain's hooks, also when the wave had its designer text already and the
// chain was armed before for another device.
TEST_F(Designer, HooksNeverReachADeviceThatIsNotTheRecordedOne)
{
    auto* first = Add<PelvonarOscillator>();
    auto* second = Add<PelvonarOscillator>();
    WaveTable& table = first->mWaveTable;
    WaveTable::Wave* wave = AddDesignerWave(table, 0.5);
    WaveTable::Wave* other = AddDesignerWave(second->mWaveTable, 0.5);
    table.mCallbacks.OpenInDesignerFunc(&table, wave);
    edited.Record(PelvonarDevice::kOscillator, second, other);
    ASSERT_TRUE(Settle(designer));
    EXPECT_EQ(wave->LibrarySample, nullptr);
    EXPECT_EQ(other->LibrarySample, nullptr);

    second->mWaveTable.mCallbacks.OpenInDesignerFunc(&second->mWaveTable, other);
    ASSERT_FALSE(wave->WaveDesignerStorage.empty());
    table.mCallbacks.OpenInDesignerFunc(&table, wave);
    EXPECT_EQ(designer.mOwnerDevice, first);
    main.DeleteDevice(first);
    main.OnIdle();
    ASSERT_EQ(main.GetAllDevicesOfThisType<PelvonarOscillator>().size(), 1u);
    EXPECT_EQ(designer.mOwnerDevice, nullptr);
    Selectors().front()->mChanged = true;
    designer.GetUserInteracted();
    EXPECT_TRUE(Render(&designer));
    EXPECT_EQ(other->LibrarySample, nullptr);
}

// A table read that renders a wave whose sample is missing borrows the designer chain: the wave
// gets its cycle, and the chain of the wave being designed, its owner and its hooks come back.
TEST_F(Designer, ATableReadRendersALostWaveWithoutTakingTheDesignersChain)
{
    auto* owner = Add<PelvonarOscillator>();
    WaveTable& table = owner->mWaveTable;
    WaveTable::Wave* designed = AddDesignerWave(table, 0.5);
    table.mCallbacks.OpenInDesignerFunc(&table, designed);
    Selectors().front()->mGrab.WaveStart = 0.3;
    auto ids = [this]
    {
        std::vector<std::string> list;
        for (PelvonarDevice* device : designer.GetAllDevices())
            list.push_back(device->mDeviceID);
        return list;
    };
    const std::vector<std::string> chain = ids();

    // The record of another wave: its chain cuts elsewhere and its sample is not in the library.
    PelvonarWaveSelector::WaveGrab other;
    other.WaveStart = 0.6;
    const std::string otherChain = MakeStorageString(
        WaveDesigner::kDesignerTag,
        MakeStorageString("QX-WD", MakeStorageString("DeviceID", "00000000000000d1")) +
            MakeStorageString("QX-WS", MakeStorageString("DeviceID", "00000000000000d2") +
                                           MakeStorageString("WaveGrab", other.WaveGrabToString())));
    const std::string record = MakeStorageString("ZadrixWave", "1") + MakeStorageString("Pos", "0.8") +
                               MakeStorageString("WFT", "6") + MakeStorageString("UniqueID", "feed") +
                               MakeStorageString("WaveDesignerStorage", otherChain);
    const std::shared_ptr<WaveTable::Wave> read = table.AddWaveFromString(record);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->LibrarySample, nullptr);
    EXPECT_EQ(read->LibrarySample->Channels[0].size(), 2048u);
    EXPECT_EQ(read->WaveDesignerStorage, otherChain);

    EXPECT_EQ(ids(), chain);
    EXPECT_EQ(Selectors().front()->mGrab.WaveStart, 0.3);
    EXPECT_EQ(designer.mOwnerDevice, owner);
    ASSERT_TRUE(Render(&designer));
    ASSERT_NE(designed->LibrarySample, nullptr);
    EXPECT_EQ(designed->LibrarySample->Channels[0], Selectors().front()->mCutCycle);
}

} // namespace
} // namespace ZADRIX::test
