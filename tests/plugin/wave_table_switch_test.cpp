// The wave designer's switch in the main object: its stored record, the swap between the main
// chain and the designer chain (with the editor open and without it), the closing when the edited
// device goes, the steps through the sampled waves, and a designed wave's way from the designer's
// render through a host save into a fresh instance. Renders are waited for, never slept on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/oscillator/oscillator_model.h"
#include "devices/wave_design/wave_design_model.h"
#include "devices/wave_select/designer_hooks.h"
#include "devices/wave_select/designer_wave.h"
#include "devices/wave_select/wave_select_model.h"
#include "framework/graphics/igraphics.h"
#include "support/pelvonar_rig.h"
#include "support/temp_folder.h"

namespace ZADRIX::Testing
{
namespace
{
using test::AddDesignerWave;

constexpr const char* kNothingEdited = "<WaveTableEditState><CEWT>-1</CEWT><CEW>-1</CEW>"
                                       "<WaveDesignerIsOpen>0</WaveDesignerIsOpen></WaveTableEditState>";

// One instance with its initial sound (one oscillator) loaded.
struct Instance
{
    Instance() { Main().OnIdle(); }

    ZadrixPelvonar& Main() { return rig.Main(); }
    WaveTableSwitch& Switch() { return Main().WaveSwitch; }
    DeviceManager& Designer() { return Main().WaveDesignerChain; }
    PelvonarOscillator* Osc(std::size_t k)
    {
        const auto list = Main().MainChain.GetAllDevicesOfThisType<PelvonarOscillator>();
        return k < list.size() ? list[k] : nullptr;
    }
    PelvonarOscillator* AddOscillator()
    {
        return static_cast<PelvonarOscillator*>(
            Main().MainChain.AddDevice<PelvonarOscillator>(-1, nullptr, false));
    }
    static void Open(PelvonarOscillator* osc, WaveTable::Wave* wave)
    {
        osc->mWaveTable.mCallbacks.OpenInDesignerFunc(&osc->mWaveTable, wave);
    }
    // Idle passes until neither chain has anything to render; waits for each render.
    void Settle()
    {
        for (int pass = 0; pass < 100; ++pass)
        {
            Main().OnIdle();
            Processor& main = Main().MainChain.mProcessor;
            Processor& designer = Designer().mProcessor;
            if (!main.mRendering && !main.mRenderRequested && !designer.mRendering &&
                !designer.mRenderRequested)
                return;
            designer.WaitForRender();
            main.WaitForRender();
        }
        ADD_FAILURE() << "the chains kept rendering";
    }
    std::size_t UndoSteps()
    {
        InstrumentState& state = Main().State;
        return state.UndoRedoSlots[static_cast<std::size_t>(state.ComparePanel.CurrentIndex)].History.size();
    }
    int WindowMode() { return Main().Devices.Window->ChainViewSwitchState; }

    ITimeInfo timeInfo; // outlives the instance, which keeps a pointer to it
    PelvonarRig rig{Hosting::kUnhosted};
};

// The instance with its editor open and the main window attached.
struct WithEditor : Instance
{
    WithEditor()
    {
        editor = OpenMainWindow(rig);
        Main().OnIdle();
    }
    ~WithEditor() { rig.plug->CloseGraphics(); }
    bool DesignerShown() { return Designer().mEditor->IsAttached(); }
    bool MainShown() { return Main().MainChain.mEditor->IsAttached(); }

    std::unique_ptr<IGraphics> editor;
};

struct SwitchTest : ::testing::Test
{
    test::OwnHome home{"pelvonar_switch"};
};

// With nothing edited the record stores as empty and the three buttons stay hidden; the third
// wave of the second oscillator stores its kind, place, index and the open mode.
TEST_F(SwitchTest, StoredRecordNamesTheEditedDeviceAndWaveByPlace)
{
    WithEditor a;
    EXPECT_EQ(a.Switch().CurrentEditedWaveTableToString(), kNothingEdited);
    for (Button* button : {&a.Switch().SwitchButton, &a.Switch().PrevButton, &a.Switch().NextButton})
        EXPECT_TRUE(button->Hidden);

    PelvonarOscillator* second = a.AddOscillator();
    WaveTable::Wave* third = AddDesignerWave(second->mWaveTable, 0.6);
    ASSERT_EQ(second->mWaveTable.Waves[2].get(), third);
    Instance::Open(second, third);
    a.Main().OnIdle();
    EXPECT_TRUE(a.DesignerShown());
    EXPECT_FALSE(a.MainShown());
    EXPECT_FALSE(a.Switch().SwitchButton.Hidden);
    EXPECT_FALSE(a.Switch().NextButton.Hidden);
    EXPECT_EQ(a.Switch().CurrentEditedWaveTableToString(),
              "<WaveTableEditState><DeviceType>1</DeviceType><CEWT>1</CEWT><CEW>2</CEW>"
              "<WaveDesignerIsOpen>1</WaveDesignerIsOpen></WaveTableEditState>");
}

// A stored record is read against the current main chain: a place or an index beyond it leaves the
// record empty; a place beyond the chain also leaves the mode alone, a missing wave does not.
TEST_F(SwitchTest, LoadedRecordsAreCheckedAgainstTheChain)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool recorded; // the second oscillator's third wave
        int mode;      // the switch's state afterwards
        bool chainLoaded;
    };
    const Case cases[] = {
        {"the third wave of the second oscillator",
         "<WaveTableEditState><DeviceType>1</DeviceType><CEWT>1</CEWT><CEW>2</CEW>"
         "<WaveDesignerIsOpen>1</WaveDesignerIsOpen></WaveTableEditState>",
         true, 1, true},
        {"without the wrapper", "<DeviceType>1</DeviceType><CEWT>1</CEWT><CEW>2</CEW>", true, 0, true},
        {"an oscillator beyond the chain",
         "<WaveTableEditState><DeviceType>1</DeviceType><CEWT>3</CEWT><CEW>0</CEW>"
         "<WaveDesignerIsOpen>1</WaveDesignerIsOpen></WaveTableEditState>",
         false, 0, false},
        {"a distortion the chain does not have",
         "<WaveTableEditState><DeviceType>10</DeviceType><CEWT>0</CEWT><CEW>0</CEW>"
         "<WaveDesignerIsOpen>1</WaveDesignerIsOpen></WaveTableEditState>",
         false, 0, false},
        {"a wave beyond the table",
         "<WaveTableEditState><DeviceType>1</DeviceType><CEWT>1</CEWT><CEW>9</CEW>"
         "<WaveDesignerIsOpen>1</WaveDesignerIsOpen></WaveTableEditState>",
         false, 1, false},
        {"not numbers",
         "<WaveTableEditState><DeviceType>x</DeviceType><CEWT>y</CEWT><CEW>z</CEW>"
         "</WaveTableEditState>",
         false, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Instance a;
        PelvonarOscillator* second = a.AddOscillator();
        WaveTable::Wave* third = AddDesignerWave(second->mWaveTable, 0.6);
        // The wave's own designer chain: a lone wave design device.
        third->WaveDesignerStorage =
            MakeStorageString(WaveDesigner::kDesignerTag,
                              MakeStorageString("QX-WD", MakeStorageString("DeviceID", "00000000000000aa")));
        a.Designer().DeleteAllDevices();

        a.Switch().StringToCurrentEditedWaveTable(c.text);
        EXPECT_EQ(a.Switch().EditedDevice(), c.recorded ? second : nullptr);
        EXPECT_EQ(a.Switch().EditedWave(), c.recorded ? third : nullptr);
        EXPECT_EQ(a.Switch().SwitchButton.GetActiveState(), c.mode);
        EXPECT_EQ(a.Designer().GetAllDevices().size(), c.chainLoaded ? 1u : 0u);
        EXPECT_EQ(a.Designer().mOwnerDevice, c.chainLoaded ? second : nullptr);

        // The next idle step shows the designer for a kept record in the designer mode and
        // closes it for an empty one.
        a.Main().OnIdle();
        EXPECT_EQ(a.WindowMode(), c.recorded && c.mode == 1 ? 1 : 0);
    }
}

// An open request while the designer shows, or a close request while it does not, changes nothing
// and is dropped; a click on the switch swaps back, restores the main mode's draw adjuster and
// records one undo step.
TEST_F(SwitchTest, StaleRequestsAreDroppedAndAClickSwapsBack)
{
    WithEditor a;
    DrawAdjusterModel& adjuster = a.Main().Settings.DrawAdjusterMaster;
    adjuster.OnWeight = 0.25f;
    adjuster.IsOn = false;
    PelvonarOscillator* osc = a.Osc(0);
    Instance::Open(osc, AddDesignerWave(osc->mWaveTable, 0.5));
    a.Main().OnIdle();
    ASSERT_TRUE(a.DesignerShown());
    EXPECT_TRUE(adjuster.IsOn);
    adjuster.OnWeight = 0.75f;

    WaveTableSwitch& s = a.Switch();
    s.OpenPending = s.UndoPending = true;
    a.Main().OnIdle();
    EXPECT_TRUE(a.DesignerShown());
    EXPECT_FALSE(s.OpenPending);
    EXPECT_TRUE(s.UndoPending); // no sequence ran that would have taken it

    const std::size_t steps = a.UndoSteps();
    s.SwitchButton.SetActiveState(0);
    s.ClosePending = true;
    a.Main().OnIdle();
    EXPECT_FALSE(a.DesignerShown());
    EXPECT_TRUE(a.MainShown());
    EXPECT_EQ(a.UndoSteps(), steps + 1);
    EXPECT_FALSE(s.UndoPending);
    EXPECT_EQ(adjuster.OnWeight, 0.25f);
    EXPECT_FALSE(adjuster.IsOn);
    EXPECT_NE(s.DesignerAdjusterText.find("<OnWeight>0.75</OnWeight>"), std::string::npos);
    EXPECT_EQ(a.Main().MainChain.GetSelectedDevice(), osc);

    s.ClosePending = s.UndoPending = true;
    a.Main().OnIdle();
    EXPECT_FALSE(s.ClosePending);
    EXPECT_TRUE(s.UndoPending);
    EXPECT_EQ(a.UndoSteps(), steps + 1);
}

// Deleting the edited device while the designer is open closes it on the next idle step, hides the
// switch and leaves the switch in the main mode.
TEST_F(SwitchTest, DeletingTheEditedDeviceClosesTheDesigner)
{
    WithEditor a;
    PelvonarOscillator* osc = a.Osc(0);
    Instance::Open(osc, AddDesignerWave(osc->mWaveTable, 0.5));
    a.Main().OnIdle();
    ASSERT_TRUE(a.DesignerShown());

    a.Main().MainChain.DeleteDevice(osc);
    // The switch has its place in the pass before the chains: the pass in which the chain deletes
    // the device finds the record still valid, the next one closes.
    a.Main().OnIdle();
    EXPECT_TRUE(a.DesignerShown());
    a.Main().OnIdle();
    EXPECT_FALSE(a.DesignerShown());
    EXPECT_TRUE(a.MainShown());
    EXPECT_TRUE(a.Switch().SwitchButton.Hidden);
    EXPECT_TRUE(a.Switch().PrevButton.Hidden);
    EXPECT_EQ(a.Switch().SwitchButton.GetActiveState(), 0);
    EXPECT_EQ(a.Switch().CurrentEditedWaveTableToString(), kNothingEdited);
}

// Next and previous step through the sampled waves in table order with wrap-around, skipping the
// analytic ones; each step is one undo step.
TEST_F(SwitchTest, NextAndPreviousWrapOverTheSampledWaves)
{
    Instance a;
    PelvonarOscillator* osc = a.Osc(0);
    WaveTable& table = osc->mWaveTable;
    table.ClearWaves();
    WaveTable::Wave* A = AddDesignerWave(table, 0.1);
    table.AddWaveFunction(0.3, WaveTable::Sine, 888);
    WaveTable::Wave* B = AddDesignerWave(table, 0.5);
    table.AddWaveFunction(0.7, WaveTable::Saw, 888);
    WaveTable::Wave* C = AddDesignerWave(table, 0.9);
    Instance::Open(osc, B);
    a.Main().OnIdle();
    ASSERT_EQ(a.WindowMode(), 1);

    struct Step
    {
        bool forward;
        WaveTable::Wave* edited;
    };
    for (const Step& step : {Step{true, C}, Step{true, A}, Step{false, C}, Step{false, B}})
    {
        const std::size_t steps = a.UndoSteps();
        a.Switch().CyclePending = true;
        a.Switch().CycleForward = step.forward;
        a.Main().OnIdle();
        EXPECT_EQ(a.Switch().EditedWave(), step.edited);
        EXPECT_EQ(a.UndoSteps(), steps + 1);
        EXPECT_EQ(a.Designer().mOwnerDevice, osc);
        // The wave's designer text, given on its first opening, is the chain it now edits.
        EXPECT_FALSE(step.edited->WaveDesignerStorage.empty());
    }
}

// Design a wave and keep it: the designer chain renders on its worker, the render binds the cut
// cycle to the edited wave as a 48 kHz "WaveTableWave" sample, the user's edit in the designer is
// the oscillator's edit, and a host save loaded into a fresh instance brings back the wave with its
// sample and its designer text, the record and the open designer.
TEST_F(SwitchTest, ADesignedWaveSurvivesSaveAndLoad)
{
    std::string saved, designerText, sampleID;
    std::vector<double> cycle;
    {
        Instance a;
        PelvonarOscillator* osc = a.Osc(0);
        WaveTable::Wave* wave = AddDesignerWave(osc->mWaveTable, 0.5);
        Instance::Open(osc, wave);
        a.Settle();
        ASSERT_EQ(a.WindowMode(), 1);
        ASSERT_NE(wave->LibrarySample, nullptr);

        // The user moves a handle of the wave select device: the next render is the oscillator's edit.
        const std::size_t steps = a.UndoSteps();
        PelvonarWaveSelector* selector = PelvonarWaveSelector::LastActiveSelector(a.Designer());
        ASSERT_NE(selector, nullptr);
        selector->mGrab.WaveStart = 0.3;
        selector->mGrab.NeedsUpdateFunc();
        selector->mGrab.UserInterActedFunc();
        a.Settle();
        EXPECT_GT(a.UndoSteps(), steps);

        const SampleLibrary::Sample* sample = wave->LibrarySample;
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->FileName, "WaveTableWave");
        EXPECT_EQ(sample->SampleRate, 48000.0);
        ASSERT_EQ(sample->Channels.size(), 1u);
        EXPECT_EQ(sample->Channels[0], selector->mCutCycle);
        EXPECT_EQ(wave->WaveDesignerStorage, osc->mWaveTable.mCallbacks.DesignerToStringFunc());
        EXPECT_NE(wave->WaveDesignerStorage.find("<WaveStart>0.3</WaveStart>"), std::string::npos);
        cycle = sample->Channels[0];
        sampleID = sample->UniqueID;
        designerText = wave->WaveDesignerStorage;
        saved = a.Main().StateTextForHost();
    }
    ASSERT_NE(saved.find(sampleID), std::string::npos);

    Instance b;
    b.Main().QueueHostStateText(saved);
    b.Main().OnIdle();
    PelvonarOscillator* osc = b.Osc(0);
    ASSERT_NE(osc, nullptr);
    WaveTable::Wave* wave = nullptr;
    for (const auto& held : osc->mWaveTable.Waves)
        if (held->WFT == WaveTable::Sampled) wave = held.get();
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->Pos, 0.5);
    EXPECT_EQ(wave->UniqueID, sampleID);
    ASSERT_NE(wave->LibrarySample, nullptr);
    EXPECT_EQ(wave->LibrarySample->Channels[0], cycle);
    EXPECT_EQ(wave->WaveDesignerStorage, designerText);
    EXPECT_EQ(b.Switch().EditedWave(), wave);
    b.Main().OnIdle();
    EXPECT_EQ(b.WindowMode(), 1);
    EXPECT_EQ(b.Designer().mOwnerDevice, osc);
    EXPECT_EQ(PelvonarWaveSelector::LastActiveSelector(b.Designer())->mGrab.WaveStart, 0.3);
}

} // namespace
} // namespace ZADRIX::Testing
