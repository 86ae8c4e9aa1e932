#include "analysis/sample_to_devices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "analysis_fixture.h"
#include "devices/samples/sample_modifier.h"
#include "plugin/engine/render_request.h"
#include "synthetic_kick.h"
#include "ui/plane_graphics.h"
#include "ui/tables/variable.h"

namespace ZADRIX
{
namespace
{

// The worker's devices as a successful run leaves them: a default oscillator and envelope, with a
// phase start the driver must apply only now.
void FakeSuccess(DeviceChainBuild& build)
{
    for (const char* stage : {"Analyzing Signal", "Building Envelopes", "Applying Phase", "Finalizing Curves",
                              "Building Wavetable", "Store oscillator"})
        build.Report(stage);
    DeviceContext context;
    PelvonarOscillator oscillator;
    oscillator.Construct(nullptr, &context, nullptr, nullptr);
    PelvonarEnvelope envelope;
    envelope.Construct(nullptr, &context, nullptr, nullptr);
    build.PhaseStartPerc = 0.25;
    build.PhaseInverted = true;
    build.Roi = {100, 9000, 100, 9000};
    build.OscillatorText = MakeStorageString("QX-OSC", oscillator.mDeviceToString());
    build.EnvelopeText = MakeStorageString("QX-ENV", envelope.mDeviceToString());
    WaveTable table;
    table.AddWaveFunction(0.0, WaveTable::Triangle, 888);
    table.AddWaveFunction(1.0, WaveTable::Saw, 888);
    build.WaveTableText = table.WaveTableToString();
}

struct Driver : test::AnalysisFixture
{
    Driver()
    {
        editor.Open();
        analysis.Construct(&editor.hub, &host, &main, nullptr);

        test::SyntheticKick kick;
        kick.Seconds = 0.3;
        sampler = AddSampler(kick.Samples());
        other = static_cast<PelvonarEQ*>(main.AddDevice<PelvonarEQ>(-1, nullptr, false));
        other->mDeviceIsSolo = true;
        main.mAnySolo = true;
    }

    // A render of the main chain handed over; false when none was.
    bool RenderMainChain()
    {
        main.mProcessor.UpdateKick();
        for (int step = 0; step < 20; ++step)
        {
            main.OnIdle();
            if (main.mProcessor.Process().Settled) return true;
            main.mProcessor.WaitForRender();
        }
        return false;
    }

    // Idle steps until the run ends (at most a few; the task is waited for, never slept on).
    void RunToEnd()
    {
        analysis.OnIdle(); // starts
        for (int step = 0; step < 5 && analysis.AnalysisPending; ++step)
        {
            if (analysis.AnalysisTask.valid()) analysis.AnalysisTask.wait();
            analysis.OnIdle();
        }
    }

    std::size_t DeviceCount() const { return main.GetAllDevices().size(); }

    SampleToDevices analysis;
    PelvonarSampler* sampler = nullptr;
    PelvonarEQ* other = nullptr;
};

TEST(SampleToDevices, ProgressIsFullAfterTenReports)
{
    SampleToDevices analysis;
    EXPECT_EQ(analysis.Status.ReadSlot(), "...Analyzation Started");
    for (int i = 0; i < 9; ++i)
        analysis.Report("Step");
    EXPECT_LT(analysis.Progress.load(), 1.0f);
    analysis.Report("Step");
    EXPECT_EQ(analysis.Progress.load(), 1.0f);
    analysis.Report("Step");
    EXPECT_EQ(analysis.Progress.load(), 1.0f);
    EXPECT_EQ(analysis.Status.ReadSlot(), "Step...");
}

// The status box covers the editor and the settings sit in the side panel: each has a layout of its
// own, so neither is placed where the other belongs.
TEST(SampleToDevices, StatusAndSettingsPanelsAreLaidOutApart)
{
    Driver d;
    const Plane& status = d.analysis.StatusGUI.StatusPlane;
    const Plane& settings = d.analysis.SettingsGUI.Panel;
    EXPECT_NE(status.Name(), settings.Name());
    EXPECT_NE(&status.Name(), &settings.Name());
}

// The settings' rows wait for the panel: none before its first showing, where the split frequency
// still reads 200 Hz, and the same rows through a second showing.
TEST(SampleToDevices, SettingsRowsAreBuiltWhenThePanelFirstShows)
{
    Driver d;
    SampleToDevicesSettingsGUI& gui = d.analysis.SettingsGUI;
    EXPECT_EQ(gui.SplitFreqVariable, nullptr);
    EXPECT_EQ(gui.FinishButton, nullptr);
    EXPECT_TRUE(gui.WaveTableRow.expired());
    EXPECT_NEAR(gui.SplitHz(), 200.0, 1e-9);
    d.analysis.ShowAnalyzePanel(true, d.sampler);
    ASSERT_TRUE(gui.IsAttached());
    ASSERT_NE(gui.SplitFreqVariable, nullptr);
    const std::shared_ptr<Button> finish = gui.FinishButton;
    ASSERT_NE(finish, nullptr);
    EXPECT_FALSE(gui.WaveTableRow.expired());
    EXPECT_NEAR(gui.SplitHz(), 200.0, 1e-9);
    const std::size_t rows = gui.Table.TopLevel().size();
    gui.Remove();
    gui.Attach(d.editor.graphics.get(), -1, d.sampler);
    EXPECT_EQ(gui.FinishButton, finish);
    EXPECT_EQ(gui.Table.TopLevel().size(), rows);
}

TEST(SampleToDevices, SuccessSwitchesTheOldChainOffAndAddsTheImitation)
{
    Driver d;
    d.analysis.ProcessFunc = FakeSuccess;
    ASSERT_TRUE(d.RenderMainChain());
    d.analysis.ShowAnalyzePanel(true, d.sampler);
    ASSERT_TRUE(d.analysis.PanelOpen);
    EXPECT_TRUE(d.host.Pinned);
    EXPECT_FALSE(d.host.Snap);
    // The sampler's sound as the chain renders it: the record is what its picture shows (a mono
    // sample's picture is its channel), silence after the sample.
    const std::vector<double> kick = test::SyntheticKick{.Seconds = 0.3}.Samples();
    const std::vector<double>& picture = d.sampler->mDSP->mDrawAudio;
    ASSERT_EQ(d.sampler->mDSP->mDrawFactor, 1u);
    ASSERT_GE(d.analysis.SampleSignal.size(), picture.size());
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), d.analysis.SampleSignal.begin()));
    EXPECT_TRUE(std::all_of(d.analysis.SampleSignal.begin() + static_cast<std::ptrdiff_t>(kick.size()),
                            d.analysis.SampleSignal.end(), [](double x) { return x == 0.0; }));
    d.RunToEnd();

    EXPECT_EQ(d.analysis.Status.ReadSlot(), "Finished...");
    ASSERT_NE(d.analysis.Oscillator, nullptr);
    ASSERT_NE(d.analysis.Envelope, nullptr);
    ASSERT_NE(d.analysis.LowEQ, nullptr);
    ASSERT_NE(d.analysis.HighEQ, nullptr);
    ASSERT_NE(d.analysis.SampleCopy, nullptr);
    EXPECT_EQ(d.analysis.Envelope->GetParent(), d.analysis.Oscillator);
    EXPECT_EQ(d.analysis.LowEQ->GetParent(), d.analysis.Oscillator);
    EXPECT_EQ(d.analysis.HighEQ->GetParent(), d.analysis.SampleCopy);
    EXPECT_EQ(d.main.GetSelectedDevice(), d.analysis.Oscillator);
    // Everything that was there is off and unsoloed; the built devices are on.
    EXPECT_FALSE(d.sampler->mDeviceIsOn);
    EXPECT_FALSE(d.other->mDeviceIsOn);
    EXPECT_FALSE(d.other->mDeviceIsSolo);
    EXPECT_FALSE(d.main.mAnySolo);
    for (PelvonarDevice* built :
         {static_cast<PelvonarDevice*>(d.analysis.Oscillator),
          static_cast<PelvonarDevice*>(d.analysis.Envelope), static_cast<PelvonarDevice*>(d.analysis.LowEQ),
          static_cast<PelvonarDevice*>(d.analysis.HighEQ), d.analysis.SampleCopy})
        EXPECT_TRUE(built->mDeviceIsOn);
    EXPECT_TRUE(d.sampler->mOscillogramAdjuster.IsOn);
    // The copy is the source sampler, under an identity of its own.
    auto* copy = static_cast<PelvonarSampler*>(d.analysis.SampleCopy);
    EXPECT_EQ(copy->mSample, d.sampler->mSample);
    EXPECT_EQ(copy->DeviceToString(), d.sampler->DeviceToString());
    EXPECT_NE(d.analysis.SampleCopy->mDeviceID, d.sampler->mDeviceID);
    // What the worker measured reaches the instrument on success.
    EXPECT_EQ(d.host.PhaseStarts, 1);
    EXPECT_EQ(d.host.PhaseStart, 0.25);
    EXPECT_TRUE(d.host.PhaseInverted);
    EXPECT_TRUE(d.host.Snap); // key snapping as it was
    EXPECT_TRUE(d.analysis.PanelOpen);
    EXPECT_FALSE(d.analysis.StatusGUI.IsAttached());
    EXPECT_TRUE(d.main.mUserInteracted);

    // The split equalisers' bands follow in the next step.
    d.analysis.OnIdle();
    const double split = d.analysis.SettingsGUI.SplitHz();
    EXPECT_NEAR(split, 200.0, 1e-9);
    const struct
    {
        PelvonarEQ* eq;
        double frequency;
        int type;
    } bands[] = {{d.analysis.LowEQ, split / SampleToDevices::kSplitBandFactor, 0},
                 {d.analysis.HighEQ, split * SampleToDevices::kSplitBandFactor, 6}};
    for (const auto& b : bands)
    {
        const auto& points = b.eq->Bands().BandChain.Points;
        ASSERT_EQ(points.size(), 3u);
        const std::vector<double>& a = points[1]->dblattri;
        EXPECT_NEAR(a[EQModel::kFrequency], b.frequency, 1e-9);
        EXPECT_EQ(a[EQModel::kType], b.type);
        // A cut band's Q and its level at the cut-off are one value: -2.7 dB is a Q of about 0.707.
        EXPECT_NEAR(a[EQModel::kQ], 0.707, 1e-3);
        EXPECT_EQ(a[EQModel::kGain], -2.7);
        EXPECT_EQ(a[EQModel::kOrder], 8);
    }
    // A second change replaces the band; one stays.
    d.analysis.SetEQ();
    d.analysis.OnIdle();
    EXPECT_EQ(d.analysis.LowEQ->Bands().BandChain.Points.size(), 3u);
}

// The imitation stands at the top level and one below it wherever the analysed sampler stands: from a
// sampler as deep as a chain holds, the chain the build leaves, the sample's copy included, nests
// within the bound and loads again.
TEST(SampleToDevices, TheImitationOfTheDeepestSamplerNestsWithinTheBound)
{
    Driver d;
    PelvonarDevice* parent = nullptr;
    for (int level = 1; level < DeviceManager::kMaxNestingDepth; ++level)
        parent = d.main.AddDevice<PelvonarEQ>(-1, parent, false);
    auto* deep = static_cast<PelvonarSampler*>(d.main.AddDevice<PelvonarSampler>(-1, parent, false));
    ASSERT_NE(deep, nullptr);
    ASSERT_EQ(d.main.NestingDepth(deep), DeviceManager::kMaxNestingDepth - 1);
    deep->LoadSample(d.sampler->mSample, false, false);
    d.analysis.ProcessFunc = FakeSuccess;
    d.analysis.ShowAnalyzePanel(true, deep);
    d.RunToEnd();
    d.analysis.OnIdle();
    ASSERT_NE(d.analysis.SampleCopy, nullptr);
    for (PelvonarDevice* built :
         {static_cast<PelvonarDevice*>(d.analysis.Oscillator),
          static_cast<PelvonarDevice*>(d.analysis.Envelope), static_cast<PelvonarDevice*>(d.analysis.LowEQ),
          static_cast<PelvonarDevice*>(d.analysis.HighEQ), d.analysis.SampleCopy})
    {
        ASSERT_NE(built, nullptr);
        EXPECT_LE(d.main.NestingDepth(built), 1);
    }
    const std::string text = d.main.DevicesToString();
    const StorageProcessor::StorageItem root(text, "");
    const auto bound = static_cast<std::size_t>(DeviceManager::kMaxDevices);
    ASSERT_NE(FindDirectChild(root, "QX-Devices"), nullptr);
    EXPECT_LE(DeviceManager::CountStoredDevices(*FindDirectChild(root, "QX-Devices"), ChainKind::Main, bound),
              bound);
}

TEST(SampleToDevices, CancelLeavesTheSoundAsItWas)
{
    Driver d;
    std::promise<void> entered;
    std::atomic<bool> released{false};
    d.analysis.ProcessFunc = [&](DeviceChainBuild& build)
    {
        build.Report("Analyzing Signal");
        entered.set_value();
        // The worker runs until it sees the cancel (a late check, after the phase was measured).
        while (!released.load() && !build.AbortRequested->load())
            std::this_thread::yield();
        build.PhaseStartPerc = 0.9;
        if (build.AbortRequested->load()) build.Aborted->exchange(true);
    };
    const std::size_t before = d.DeviceCount();
    d.analysis.ShowAnalyzePanel(true, d.sampler);
    d.analysis.OnIdle();
    entered.get_future().wait();
    ASSERT_TRUE(d.analysis.StatusGUI.IsAttached());
    // A click on the box cancels.
    const IRECT box = SampleToDevicesStatusGUI::StatusBox(d.analysis.StatusGUI.StatusPlane.Rect());
    d.editor.Press(box.MW(), box.MH());
    d.editor.Release(box.MW(), box.MH());
    EXPECT_TRUE(d.analysis.AbortRequested.load());
    d.analysis.AnalysisTask.wait();
    d.analysis.OnIdle();

    EXPECT_EQ(d.analysis.Status.ReadSlot(), "Aborted...");
    EXPECT_EQ(d.DeviceCount(), before);
    EXPECT_TRUE(d.sampler->mDeviceIsOn);
    EXPECT_TRUE(d.other->mDeviceIsSolo);
    EXPECT_EQ(d.host.PhaseStarts, 0);
    EXPECT_TRUE(d.host.Snap);
    // The box stays up with "Aborted..." so the user sees why nothing was built.
    EXPECT_TRUE(d.analysis.StatusGUI.IsAttached());
    d.analysis.OnIdle(); // the panel closes in the next step
    EXPECT_FALSE(d.analysis.PanelOpen);
    EXPECT_FALSE(d.analysis.SettingsGUI.IsAttached());
    EXPECT_FALSE(d.host.Pinned);
    EXPECT_TRUE(d.analysis.StatusGUI.IsAttached());
    EXPECT_EQ(d.analysis.Status.ReadSlot(), "Aborted...");
    // A click on the held box takes it down and cancels nothing more.
    d.analysis.AbortRequested.exchange(false);
    d.editor.Press(box.MW(), box.MH());
    d.editor.Release(box.MW(), box.MH());
    EXPECT_FALSE(d.analysis.AbortRequested.load());
    d.analysis.OnIdle();
    EXPECT_FALSE(d.analysis.StatusGUI.IsAttached());
}

TEST(SampleToDevices, AnAbortedBoxGoesAwayOnItsOwnAndANewRunTakesItOver)
{
    Driver d;
    d.analysis.ProcessFunc = [](DeviceChainBuild& build) { build.Aborted->exchange(true); };
    d.analysis.AbortedHold = std::chrono::hours(1);
    d.analysis.ShowAnalyzePanel(true, d.sampler);
    d.RunToEnd();
    d.analysis.OnIdle(); // the settings panel closes; the box holds
    ASSERT_TRUE(d.analysis.StatusGUI.Holding());

    // A new request while the box is held: the box shows the new run and cancels it on a click.
    // The run waits until the box was looked at: the idle step that starts it also takes a run
    // that already ended.
    std::promise<void> looked;
    std::shared_future<void> lookedAt = looked.get_future().share();
    d.analysis.ProcessFunc = [lookedAt](DeviceChainBuild& build)
    {
        lookedAt.wait();
        FakeSuccess(build);
    };
    d.analysis.ShowAnalyzePanel(true, d.sampler);
    d.analysis.OnIdle();
    EXPECT_TRUE(d.analysis.StatusGUI.IsAttached());
    EXPECT_FALSE(d.analysis.StatusGUI.Holding());
    looked.set_value();
    d.RunToEnd();
    EXPECT_NE(d.analysis.Oscillator, nullptr);
    EXPECT_FALSE(d.analysis.StatusGUI.IsAttached());

    // With no hold the box goes at the next idle step.
    d.analysis.Reset(true);
    d.analysis.CloseRequested = true;
    d.analysis.OnIdle();
    d.analysis.AbortedHold = {};
    d.analysis.ProcessFunc = [](DeviceChainBuild&) { throw std::runtime_error("worker"); };
    d.analysis.ShowAnalyzePanel(true, d.sampler);
    d.RunToEnd();
    EXPECT_TRUE(d.analysis.StatusGUI.IsAttached());
    d.analysis.OnIdle();
    EXPECT_FALSE(d.analysis.StatusGUI.IsAttached());
}

TEST(SampleToDevices, AFailedOrThrowingWorkerIsAnAbort)
{
    for (const auto& worker :
         std::vector<std::function<void(DeviceChainBuild&)>>{
             [](DeviceChainBuild& build) { build.Aborted->exchange(true); },
             [](DeviceChainBuild&) { throw std::runtime_error("worker"); }})
    {
        Driver d;
        d.analysis.ProcessFunc = worker;
        const std::size_t before = d.DeviceCount();
        d.analysis.ShowAnalyzePanel(true, d.sampler);
        d.RunToEnd();
        EXPECT_EQ(d.analysis.Status.ReadSlot(), "Aborted...");
        EXPECT_EQ(d.DeviceCount(), before);
        EXPECT_TRUE(d.sampler->mDeviceIsOn);
    }
}

TEST(SampleToDevices, FinishKeepsTheDevicesAndResetsTheSettings)
{
    Driver d;
    d.analysis.ProcessFunc = FakeSuccess;
    d.analysis.ShowAnalyzePanel(true, d.sampler);
    EXPECT_EQ(d.analysis.MaxWaves, 128);
    d.RunToEnd();
    const std::size_t built = d.DeviceCount();
    d.analysis.MaxWaves = 10;
    // The finish button at the end of the settings table.
    d.analysis.SettingsGUI.FinishButton->MouseUp(*d.analysis.SettingsGUI.Table.TablePlane.Control,
                                                 *d.analysis.SettingsGUI.FinishButton, IRECT(), 0.f, 0.f,
                                                 IMouseMod(true));
    d.analysis.OnIdle();
    EXPECT_FALSE(d.analysis.PanelOpen);
    EXPECT_EQ(d.DeviceCount(), built);
    EXPECT_EQ(d.analysis.MaxWaves, SampleToDevices::kResetMaxWaves);
    EXPECT_TRUE(d.analysis.AddSample);
}

TEST(SampleToDevices, ALostDeviceOrASecondRequestClosesThePanel)
{
    for (const bool deleteDevice : {true, false})
    {
        Driver d;
        d.analysis.ProcessFunc = FakeSuccess;
        d.analysis.ShowAnalyzePanel(true, d.sampler);
        d.RunToEnd();
        const std::size_t built = d.DeviceCount();
        if (deleteDevice)
        {
            d.main.DeleteDevice(d.analysis.HighEQ);
            d.main.DeleteDeviceOnIdle();
        }
        else
            // A second request, as a state load makes too: the devices stay.
            d.analysis.ShowAnalyzePanel(false, nullptr);
        d.analysis.OnIdle();
        EXPECT_FALSE(d.analysis.PanelOpen);
        EXPECT_EQ(d.DeviceCount(), deleteDevice ? built - 1 : built);
    }
}

TEST(SampleToDevices, SettingsReshapeTheBuiltDevices)
{
    Driver d;
    d.analysis.ProcessFunc = FakeSuccess;
    d.analysis.ShowAnalyzePanel(true, d.sampler);
    d.RunToEnd();
    PelvonarOscillator* oscillator = d.analysis.Oscillator;
    ASSERT_NE(oscillator, nullptr);
    auto waves = [&] { return oscillator->mWaveTable.Waves; };
    // "Wavetable" starts off: one sine at position 0, the morph lane on its fixed value.
    ASSERT_EQ(waves().size(), 1u);
    EXPECT_EQ(waves()[0]->WFT, WaveTable::Sine);
    EXPECT_EQ(waves()[0]->Pos, 0.0);
    EXPECT_TRUE(oscillator->mWaveTableMorphLane->UseValue);

    d.analysis.BuildWaveTable = true;
    d.analysis.UseWaveTableChanged = true;
    d.analysis.OnIdle();
    ASSERT_EQ(waves().size(), 2u);
    EXPECT_EQ(waves()[1]->WFT, WaveTable::Saw);
    EXPECT_FALSE(oscillator->mWaveTableMorphLane->UseValue);
    d.analysis.BuildWaveTable = false;
    d.analysis.UseWaveTableChanged = true;
    d.analysis.OnIdle();
    ASSERT_EQ(waves().size(), 1u);
    EXPECT_EQ(waves()[0]->WFT, WaveTable::Sine);

    // "Sample" off takes the copy and both equalisers away; on brings fresh ones.
    const std::size_t built = d.DeviceCount();
    d.analysis.AddSample = false;
    d.analysis.SettingsChanged = true;
    d.analysis.OnIdle();
    EXPECT_EQ(d.DeviceCount(), built - 3);
    EXPECT_EQ(d.analysis.SampleCopy, nullptr);
    EXPECT_TRUE(d.analysis.PanelOpen); // the removed devices are no loss
    d.analysis.AddSample = true;
    d.analysis.SettingsChanged = true;
    d.analysis.OnIdle();
    EXPECT_EQ(d.DeviceCount(), built);
    EXPECT_TRUE(d.analysis.Valid(d.analysis.HighEQ));
    EXPECT_TRUE(d.analysis.PanelOpen);
}

// The panel's row of that name (the nth of them), as its table built it.
Variable& Row(SampleToDevicesSettingsGUI& gui, const std::string& name, int nth = 0)
{
    for (const VarTable::VarPtr& row : gui.Table.TopLevel())
        if (row->Name == name && row->RowPlane && nth-- == 0) return static_cast<Variable&>(*row->RowPlane);
    ADD_FAILURE() << "no row " << name;
    return *gui.SplitFreqVariable;
}

// An edit in the panel asks for its render as it is made, and the ask is held until the idle step
// has applied the edit to the built devices. While a run is asked for or goes, the run builds the
// devices with the settings as they are then: nothing is held. However the edit ends, the hold goes.
TEST(SampleToDevices, AnEditInThePanelHoldsItsAskUntilTheIdleStepAppliesIt)
{
    using Step = std::function<void(Driver&)>;
    const auto click = [](const char* name) -> Step
    {
        return [name](Driver& d)
        {
            Variable& row = Row(d.analysis.SettingsGUI, name);
            const IRECT r = row.Rect();
            IControl& control = *d.analysis.SettingsGUI.Table.TablePlane.Control;
            row.MouseDown(control, row, r, r.MW(), r.MH(), IMouseMod(true));
            row.MouseUp(control, row, r, r.MW(), r.MH(), IMouseMod(true));
        };
    };
    // Dragged to the right and held there: the row tells of each move.
    const auto dragged = [](const char* name) -> Step
    {
        return [name](Driver& d)
        {
            Variable& row = Row(d.analysis.SettingsGUI, name);
            const IRECT r = row.Rect();
            IControl& control = *d.analysis.SettingsGUI.Table.TablePlane.Control;
            row.MouseDown(control, row, r, r.MW(), r.MH(), IMouseMod(true));
            row.MouseDrag(control, row, r, r.MW() + 40.f, r.MH(), 40.f, 0.f, IMouseMod(true));
        };
    };
    const auto typed = [](const char* name, const char* text) -> Step
    {
        return [name, text](Driver& d)
        { Row(d.analysis.SettingsGUI, name).Changer.OnTextEntryCompletion(text); };
    };
    const Step step = [](Driver& d) { d.analysis.OnIdle(); };
    struct Case
    {
        const char* name;
        bool run; // the analysis has built its devices before the edit
        Step edit;
        bool held;
        Step then;
    };
    const Case cases[] = {
        {"Sample switched off", true, click("Sample"), true, step},
        {"Smooth PITCH switched off", true, click("Smooth PITCH"), true, step},
        {"the pitch smoothing's amount dragged", true, dragged("Amount"), true, step},
        {"Wavetable switched on", true, click("Wavetable"), true, step},
        {"Max Waves typed", true, typed("Max Waves", "8"), true, step},
        {"the split frequency dragged", true, dragged("Split Freq"), true, step},
        {"the panel closed before the step", true, click("Sample"), true,
         [](Driver& d)
         {
             d.analysis.ShowAnalyzePanel(false, nullptr);
             d.analysis.OnIdle();
         }},
        {"the analysis shut down before the step", true, click("Sample"), true,
         [](Driver& d) { d.analysis.TerminateAsyncs(); }},
        {"Sample switched off while the run is asked for", false, click("Sample"), false,
         [](Driver& d) { d.RunToEnd(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoadWait loads;
        RenderRequest request{loads};
        Driver d;
        d.editor.hub.Request = &request;
        d.analysis.ProcessFunc = FakeSuccess;
        d.analysis.ShowAnalyzePanel(true, d.sampler);
        ASSERT_TRUE(d.analysis.PanelOpen);
        if (c.run) d.RunToEnd();
        ASSERT_EQ(d.analysis.AnalysisPending, !c.run);
        const std::uint64_t asked = loads.AskedSoFar();
        c.edit(d);
        EXPECT_EQ(static_cast<bool>(d.analysis.SettingsAsks), c.held);
        EXPECT_EQ(loads.AskedSoFar() > asked, c.held) << "asked as the edit is made";
        c.then(d);
        EXPECT_FALSE(d.analysis.SettingsAsks);
    }
}

TEST(SampleToDevices, RowsFollowTheirSwitches)
{
    Driver d;
    SampleToDevicesSettingsGUI& gui = d.analysis.SettingsGUI;
    gui.BuildRows(); // as the panel's first showing does
    auto active = [](const std::weak_ptr<VarTable::Var>& row) { return row.lock()->MouseActive; };
    d.analysis.AddSample = false;
    gui.UpdateGUIVisibility();
    EXPECT_FALSE(active(gui.SplitFreqRow));
    EXPECT_FALSE(active(gui.WaveTableRow));
    EXPECT_FALSE(active(gui.MaxWavesRow));
    d.analysis.AddSample = true;
    gui.UpdateGUIVisibility();
    EXPECT_TRUE(active(gui.SplitFreqRow));
    EXPECT_TRUE(active(gui.WaveTableRow));
    EXPECT_FALSE(active(gui.MaxWavesRow)); // "Wavetable" off
    d.analysis.SmoothPitch = false;
    gui.UpdateGUIVisibility();
    EXPECT_FALSE(active(gui.PitchAmountRow));
    EXPECT_TRUE(active(gui.EnvAmountRow));
}

TEST(SampleToDevices, SplitFrequencyRowsOnAKeyScale)
{
    for (const double hz : {50.0, 200.0, 1234.5, 10000.0})
        EXPECT_NEAR(SampleToDevicesSettingsGUI::PositionToHz(
                        SampleToDevicesSettingsGUI::HzToPosition(hz, 440.0), 440.0),
                    hz, 1e-9 * hz);
    Driver d;
    d.analysis.SettingsGUI.BuildRows(); // as the panel's first showing does
    VarChanger& split = d.analysis.SettingsGUI.SplitFreqVariable->Changer;
    split.OnTextEntryCompletion("10000");
    EXPECT_NEAR(split.GetValue(true), 10000.0, 1e-6);
    EXPECT_EQ(split.GetString(), "10000.00");
    split.OnTextEntryCompletion("20");
    EXPECT_NEAR(split.GetValue(true), 50.0, 1e-9);
}

} // namespace
} // namespace ZADRIX
