/*
 * Rebuilds a sampler of the main chain as an oscillator with an envelope, with an optional sample
 * copy and two equalisers split between the two. ShowAnalyzePanel renders the sampler's signal and
 * sets AnalysisPending. OnIdle then starts a worker on a private DeviceChainBuild and polls it
 * each idle step without blocking. TakeAnalysis either deletes what was made or creates the
 * devices and loads the worker's texts into them. While the panel stays open, flags raised by the
 * settings panel are applied in OnIdle; each step that touches devices first stops the chain's
 * process thread, and every device pointer is checked through Valid before use.
 */
#include "analysis/sample_to_devices.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "analysis/analysis_host.h"
#include "analysis/range_selector.h"
#include "devices/chain/chain_renderer.h"
#include "devices/chain/device_context.h"
#include "devices/chain/device_dsp.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/chain/stored_values.h"
#include "devices/envelope/envelope_model.h"
#include "devices/equalizer/equalizer_model.h"
#include "devices/oscillator/oscillator_model.h"
#include "plugin/engine/sync_engine.h"
#include "ui/hub.h"
#include "ui/tables/variable.h"
#include "wavetable/wave_settings.h"

namespace ZADRIX
{

namespace
{

// Always deletes the point at index 1, so each pass shrinks the chain by one until only the two
// anchors are left. The delete hook is handed the point before SafeErase removes it.
void RemoveAllBands(EQModel& bands)
{
    BezierChain& chain = bands.BandChain;
    // The two end anchors stay.
    while (chain.Points.size() > 2)
    {
        chain.RemoteDeletePointEditFunc(chain.Points[1].get());
        chain.SafeErase(chain.Points.begin() + 1);
    }
}

// Drops the multi-selection, its copies and the active point, and marks the curve as pending an
// update.
void ClearSelection(BezierChain& curve)
{
    curve.MultiSelection.clear();
    curve.SelectionCopies.clear();
    curve.ActivePoint = nullptr;
    curve.UpdatePending = true;
}

} // namespace

SampleToDevices::SampleToDevices()
{
    // The status box has its opening text before any run publishes.
    PublishStatus("...Analyzation Started");
}

SampleToDevices::~SampleToDevices()
{
    // The worker's Report lambda captures this object, so the worker must have ended before the
    // members go.
    TerminateAsyncs();
}

void SampleToDevices::Construct(Hub* hub, AnalysisHost* main, DeviceManager* mainChain, RangeSelector* ranges)
{
    HubPtr = hub;
    Main = main;
    MainChain = mainChain;
    Ranges = ranges;
    StatusGUI.Construct(hub, this);
    SettingsGUI.Construct(hub, this);
}

void SampleToDevices::TerminateAsyncs()
{
    // All abort flags are set before the wait, so a worker checking them through its build's
    // pointers can stop early instead of finishing the whole analysis.
    Destroyed = true;
    AbortRequested.exchange(true);
    Aborted.exchange(true);
    AnalysisPending = false;
    Running.exchange(false);
    if (AnalysisTask.valid())
    {
        try
        {
            // Blocks until the worker ends. Any exception it throws is dropped, because the
            // results are discarded anyway.
            AnalysisTask.get();
        }
        catch (...)
        {
        }
    }
    // The worker's results are discarded, not handed back into Build.
    WorkerBuild.reset();
    SettingsAsks.LetGo();
    // Only removed while a UI exists to remove it from.
    if (HubPtr && HubPtr->GetUI()) StatusGUI.Remove();
}

void SampleToDevices::AskForSettings()
{
    if (!PanelOpen || AnalysisPending || Running) return;
    AskForIdleChange(HubPtr, SettingsAsks);
}

void SampleToDevices::PublishStatus(const std::string& text)
{
    Status.WriteSlot() = text;
    Status.Publish();
}

void SampleToDevices::Report(const char* message)
{
    // Progress rises by a tenth per report, capped at 1: from 0.95 a report gives 1.0, not 1.05.
    PublishStatus(std::string(message) + "...");
    const float progress = Progress.load();
    Progress.exchange(std::min(progress + 0.1f, 1.0f));
}

bool SampleToDevices::Valid(const void* device) const
{
    // A null device or a missing chain is never valid.
    if (!device || !MainChain) return false;
    // Compared by address only: a deleted device is never dereferenced.
    return MainChain->GetVariableByDevice(static_cast<const PelvonarDevice*>(device)) != nullptr;
}

// ---------------------------------------------------------------- opening and closing

void SampleToDevices::ShowAnalyzePanel(bool show, PelvonarDevice* sampler)
{
    // While the panel is open, a second open is ignored. A close resets and forgets the sampler,
    // then leaves the closing itself to OnIdle through CloseRequested.
    if (PanelOpen)
    {
        if (!show)
        {
            Reset(true);
            CloseRequested = true;
        }
        return;
    }
    if (Main) Main->SetMenuSidePanel(false);
    IGraphics* g = HubPtr ? HubPtr->GetUI() : nullptr;
    if (!g) return;
    // The closing path, which OnIdle reaches after clearing PanelOpen.
    if (!show)
    {
        SettingsGUI.Remove();
        if (Main) Main->SetMenuSidePanel(false);
        return;
    }
    // The panel opens only for a device that is in the main chain and is a sampler; otherwise the
    // side panel stays off.
    if (!sampler || !MainChain || !Main) return;
    const std::vector<PelvonarDevice*> devices = MainChain->GetAllDevices();
    if (std::find_if(devices.begin(), devices.end(),
                     [sampler](const PelvonarDevice* d)
                     { return d == sampler && d->mType == PelvonarDevice::kSampler; }) == devices.end())
        return;

    Main->SetMenuSidePanelWidthFactor(1.0f);
    Main->SetMenuSidePanel(true);
    // Key snapping is off while the panel is open; TakeAnalysis restores the saved value at the
    // end of a run, on both the success and the abort path.
    SavedKeySnap = Main->KeySnap();
    Main->SetKeySnap(false);
    PanelOpen = true;
    // The sampler's sound is rendered here, from its state now, so no render may be running.
    MainChain->TerminateProcessThread();
    // Cleared first, so a sampler without DSP hands the worker an empty signal. Only the left
    // channel is kept for analysis.
    SampleSignal.clear();
    if (DeviceDSP* dsp = sampler->mDSP)
    {
        MainChain->SaveDeviceState(*sampler);
        std::vector<double> right;
        ChainProcessor::RenderDeviceAlone(*dsp, SampleSignal, right);
    }
    SourceSampler = sampler;
    // The next idle step starts the run.
    AnalysisPending = true;
    if (!SettingsGUI.IsAttached()) SettingsGUI.Attach(g, Main->SidePanelAnchorIndex(), sampler);
}

void SampleToDevices::Reset(bool forgetSampler)
{
    if (forgetSampler) SourceSampler = nullptr;
    Oscillator = nullptr;
    Envelope = nullptr;
    LowEQ = nullptr;
    SampleCopy = nullptr;
    HighEQ = nullptr;
    // A run still going is cancelled: its devices would land in a chain that has moved on (a state
    // load) or in a panel that is gone. The worker writes the status meanwhile.
    if (AnalysisTask.valid())
        AbortRequested.exchange(true);
    else
        PublishStatus("...Analyzation Started");
    // The previous run's results are dropped, including its wavetable text and zero crossings.
    Build.Clear();
    AddSample = true;
    SmoothPitch = true;
    SmoothEnvelope = true;
    BuildWaveTable = false;
    PitchSmoothAmount = 0.002f;
    EnvelopeSmoothAmount = 0.005f;
    // A reset gives 64 waves, not the field's initial 128.
    MaxWaves = kResetMaxWaves;
    SettingsGUI.SplitFrequency = 200.0;
    // Both the fallback field and the row's variable are set, whether or not the rows exist yet.
    if (SettingsGUI.SplitFreqVariable) SettingsGUI.SplitFreqVariable->Changer.SetValue(200.0, true);
    SettingsGUI.UpdateGUIVisibility();
}

// ---------------------------------------------------------------- the state machine

void SampleToDevices::OnIdle()
{
    // Every setting edited so far is applied below, which asks for the render where it changes a
    // device, or its panel has closed: its ask is held until then.
    const RenderRequest::Hold settings = std::move(SettingsAsks);
    if (Destroyed) return;
    // A held status box is only taken down while no run is asked for.
    if (!AnalysisPending) StatusGUI.EndHoldIfDue();
    // Panel edits are applied only between runs, in this order: sample devices, wavetable use,
    // curves, then a wavetable rebuild.
    if (!AnalysisPending && PanelOpen && !Running)
    {
        if (SettingsChanged)
        {
            SettingsChanged = false;
            UpdateSampleDeviceState();
        }
        if (UseWaveTableChanged)
        {
            UseWaveTableChanged = false;
            UpdateUseWaveTable();
        }
        if (CurvesChanged)
        {
            CurvesChanged = false;
            UpdateDeviceCurves();
        }
        if (WaveTableRebuildRequested)
        {
            WaveTableRebuildRequested = false;
            RebuildWaveTableInteractive();
        }
        // If the user removed any device this object built, the panel closes. The sample devices
        // count only while AddSample is on.
        const bool sampleLost = AddSample && (!Valid(SampleCopy) || !Valid(HighEQ) || !Valid(LowEQ));
        if (sampleLost || !Valid(Oscillator) || !Valid(Envelope)) CloseRequested = true;
    }
    if (CloseRequested)
    {
        CloseRequested = false;
        // PanelOpen is cleared first, so ShowAnalyzePanel takes its closing branch rather than the
        // branch for an open panel.
        PanelOpen = false;
        ShowAnalyzePanel(false, nullptr);
    }
    if (EQChanged)
    {
        EQChanged = false;
        // With neither equaliser present this returns, so a pending run waits until the next idle
        // step.
        if (!LowEQ && !HighEQ) return;
        SetSplitBands();
    }
    if (!AnalysisPending) return;
    // Running keeps StartAnalysis to once per run. TakeAnalysis then polls in the same step.
    if (!Running) StartAnalysis();
    TakeAnalysis();
}

void SampleToDevices::SyncBuild(DeviceChainBuild& build) const
{
    build.Options.StartThresholdDb = StartThresholdDb;
    build.Options.NumBands = NumBands;
    build.Options.BandQFactor = BandQFactor;
    build.Options.RibbonFilterQ = RibbonFilterQ;
    build.Options.PitchSmoothAmount = PitchSmoothAmount;
    build.Options.EnvelopeSmoothAmount = EnvelopeSmoothAmount;
    build.Options.SmoothPitch = SmoothPitch;
    build.Options.SmoothEnvelope = SmoothEnvelope;
    build.Options.WaveBlend = WaveBlend;
    build.Options.MaxWaves = MaxWaves;
    double rate = 0.0;
    if (HubPtr && HubPtr->Sync) rate = HubPtr->Sync->GetSampleRate();
    // Falls back to 44100 Hz when there is no sync engine or it reports no rate.
    build.Instrument.SampleRate = rate > 0.0 ? rate : 44100.0;
    build.Instrument.RecordLength = MainChain ? MainChain->mRecordLength : 0;
    const DeviceManager* designer =
        MainChain && MainChain->mMain ? MainChain->mMain->WaveDesignerChain : nullptr;
    // Without a wave designer chain the design length is 4096.
    build.Instrument.DesignLength = designer ? designer->mRecordLength : 4096;
    build.Instrument.ConcertPitch = ReadHubConcertPitch(HubPtr);
    // The worker reaches this object's atomics through these pointers, so a cancel is seen
    // mid-run. TerminateAsyncs waits for the worker before the atomics go.
    build.AbortRequested = const_cast<std::atomic<bool>*>(&AbortRequested);
    build.Aborted = const_cast<std::atomic<bool>*>(&Aborted);
}

void SampleToDevices::StartAnalysis()
{
    Running.exchange(true);
    // No task is held at this point, so Reset publishes the opening status instead of requesting
    // an abort, and it keeps the sampler.
    Reset(false);
    // Zeroed after Reset, so the first report below gives 0.1.
    Progress.exchange(0.f);
    Report("Creating Device Chain");
    if (MainChain) MainChain->TerminateProcessThread();
    // Cleared before the worker exists, so a click that comes at once is not lost.
    AbortRequested.exchange(false);
    Aborted.exchange(false);

    // The worker gets a build of its own: everything it reads is copied here, everything it
    // writes is handed back when it ends.
    auto build = std::make_shared<DeviceChainBuild>();
    SyncBuild(*build);
    // A copy: the worker never reads this object's buffer.
    build->SampleSignal = SampleSignal;
    // Read here on the idle thread. It is empty when the source has left the chain.
    build->SourceSamplerText = Valid(SourceSampler) ? SourceSampler->mDeviceToString() : std::string();
    // Called from the worker thread. TakeAnalysis replaces it before the build is handed back.
    build->Report = [this](const char* message) { Report(message); };
    // Kept so TakeAnalysis can take the results; the lambda holds its own reference, so the build
    // lives until both let go.
    WorkerBuild = build;
    // ProcessFunc is copied at launch, so a replacement applies only to runs started afterwards.
    AnalysisTask = std::async(std::launch::async,
                              [build, process = ProcessFunc]
                              {
                                  // An exception ends the run like a failed analysis.
                                  process(*build);
                              });
    IGraphics* g = HubPtr ? HubPtr->GetUI() : nullptr;
    // A box still held from an aborted run is taken down and attached afresh for this run.
    if (g && StatusGUI.Holding()) StatusGUI.Remove();
    if (g && !StatusGUI.IsAttached()) StatusGUI.Attach(g);
}

void SampleToDevices::TakeAnalysis()
{
    if (!AnalysisTask.valid()) return;
    // Returns at once when the worker is not done; the next idle step checks again.
    if (AnalysisTask.wait_until(std::chrono::steady_clock::now()) != std::future_status::ready) return;
    try
    {
        AnalysisTask.get();
    }
    catch (...)
    {
        // A worker that threw is treated like a cancelled run.
        Aborted.exchange(true);
    }
    if (WorkerBuild)
    {
        // The handed-back build no longer reaches this object's status or progress.
        WorkerBuild->Report = [](const char*) {};
        Build = std::move(*WorkerBuild);
        WorkerBuild.reset();
    }
    // The devices come from CreateDeviceChain below; any device pointers carried in the build are
    // dropped.
    Oscillator = nullptr;
    Envelope = nullptr;
    Build.Oscillator = nullptr;
    Build.Envelope = nullptr;

    // A cancel seen after the worker's last check still cancels: nothing is built.
    if (Aborted.load() || AbortRequested.load())
    {
        // Cleared first because DeleteDevices does nothing while Running is set.
        Running.exchange(false);
        DeleteDevices();
        Report("Aborted");
        if (MainChain) MainChain->TerminateProcessThread();
        // Taken down by a later idle step: removed at once, the box would vanish before the user
        // could read that the run built nothing.
        StatusGUI.HoldAfterAbort(AbortedHold);
        // The panel closes through the next OnIdle.
        AnalysisPending = false;
        CloseRequested = true;
    }
    else
    {
        Report("Finalizing");
        // Order matters: the devices must exist before their texts load, and the low equaliser is
        // placed after the oscillator.
        CreateDeviceChain();
        FinalizeInitialWavetableBuild();
        UpdateSampleDeviceState();

        // Solo is cleared and every device is switched off, then only the built devices are
        // switched on, so only the result sounds.
        for (PelvonarDevice* device : MainChain->GetRenderedDevices())
            device->mDeviceIsSolo = false;
        MainChain->mAnySolo = false;
        MainChain->SetAllDevicesOnOff(false);
        if (MainChain->mEditor) MainChain->mEditor->ResetAllViews();
        if (SampleCopy) SampleCopy->mOscillogramAdjuster.IsOn = false;
        // The oscillogram shows the source, not its copy.
        if (Valid(SourceSampler)) SourceSampler->mOscillogramAdjuster.IsOn = true;
        for (PelvonarDevice* device :
             {static_cast<PelvonarDevice*>(Oscillator), static_cast<PelvonarDevice*>(Envelope), SampleCopy,
              static_cast<PelvonarDevice*>(LowEQ), static_cast<PelvonarDevice*>(HighEQ)})
            if (device) device->mDeviceIsOn = true;
        if (Oscillator && Oscillator->mWaveTableMorphLane) Oscillator->mWaveTableMorphLane->SetState(false);
        // What the worker measured reaches the instrument only now that the run succeeded.
        if (Main) Main->SetGlobalPhaseStart(std::clamp(Build.PhaseStartPerc, 0.0, 1.0), Build.PhaseInverted);

        if (MainChain->mEditor) MainChain->mEditor->UpdateAttachOrder();
        if (Main)
        {
            Main->PixelBridgeUpdate();
            Main->RepaintGlobalPhaseStart();
        }
        if (Oscillator) MainChain->SelectDevice(Oscillator, true, true);
        MainChain->TerminateProcessThread();
        MainChain->mUserInteracted = true;
        MainChain->mProcessor.UpdateKick();

        Report("Finished");
        Running.exchange(false);
        StatusGUI.Remove();
        AnalysisPending = false;
        // Cleared so a click that arrives after the result is taken has no effect on the next run.
        AbortRequested.exchange(false);
        if (Oscillator) ClearCurveSelection(Oscillator);
        if (Envelope) ClearCurveSelection(Envelope);
    }
    // Runs on both paths, restoring the key snapping saved when the panel opened.
    if (Main) Main->SetKeySnap(SavedKeySnap);
    // Leaves the future invalid, so Reset publishes a status rather than requesting an abort.
    AnalysisTask = {};
}

void SampleToDevices::ClearCurveSelection(PelvonarDevice* device)
{
    // Acts only when the device is this object's oscillator or envelope.
    if (device == Oscillator && Oscillator)
    {
        if (Oscillator->mWaveTableMorphLane) Oscillator->mWaveTableMorphLane->SetState(false);
        ClearSelection(Oscillator->mPitchCurve);
    }
    if (device == Envelope && Envelope) ClearSelection(Envelope->mAmplitudeCurve);
}

// ---------------------------------------------------------------- the chain

void SampleToDevices::DeleteNow(PelvonarDevice* device)
{
    // Stale or null pointers are ignored, so repeated deletes do nothing.
    if (!Valid(device)) return;
    MainChain->TerminateProcessThread();
    IGraphics* g = HubPtr ? HubPtr->GetUI() : nullptr;
    // The range selector is removed first when it is attached and shows this very sampler.
    if (device->mType == PelvonarDevice::kSampler && Ranges && Ranges->Sampler == device &&
        Ranges->IsAttached())
    {
        Ranges->RemoveRequested = false;
        Ranges->Remove_OnIdle(g);
    }
    MainChain->DeleteDevice(device);
    MainChain->DeleteDeviceOnIdle();
}

void SampleToDevices::DeleteDevices()
{
    // Does nothing during a run. Afterwards each device is deleted, and Reset clears the pointers
    // and forgets the source.
    if (Running) return;
    for (PelvonarDevice* device :
         {static_cast<PelvonarDevice*>(LowEQ), static_cast<PelvonarDevice*>(Envelope),
          static_cast<PelvonarDevice*>(Oscillator), static_cast<PelvonarDevice*>(HighEQ), SampleCopy})
        DeleteNow(device);
    Reset(true);
}

void SampleToDevices::CreateDeviceChain()
{
    if (!MainChain) return;
    Oscillator =
        static_cast<PelvonarOscillator*>(MainChain->AddDevice<PelvonarOscillator>(-1, nullptr, true));
    if (Oscillator) Oscillator->InitWaveTableCallbacks();
    // The envelope is added only when the oscillator was created, and it is placed relative to it.
    Envelope =
        Oscillator
            ? static_cast<PelvonarEnvelope*>(MainChain->AddDevice<PelvonarEnvelope>(-1, Oscillator, true))
            : nullptr;
    // The source sampler is selected again after the additions.
    if (Valid(SourceSampler)) MainChain->SelectDevice(SourceSampler, true, true);
}

void SampleToDevices::FinalizeInitialWavetableBuild()
{
    if (!Oscillator || !Envelope) return;
    try
    {
        // The oscillator comes without its wavetable: each of its waves would be rendered through
        // the wave designer while loading, only to make way for the sine unless "Wavetable" is on.
        // The table's text is kept (WaveTableText) and rendered when the oscillator uses it.
        std::string oscillator = Build.OscillatorText;
        const StorageProcessor::StorageItem parsed(oscillator, "");
        if (!parsed.children.empty())
            if (const auto* editor = FindDirectChild(*parsed.children.front(), "OSCWaveTableEditor"))
                oscillator.erase(static_cast<std::size_t>(editor->start),
                                 static_cast<std::size_t>(editor->end - editor->start + 1));
        // If either text has no child item, the wavetable text is cleared, so UpdateUseWaveTable
        // falls back to the sine. An exception does the same.
        bool loaded = true;
        for (const auto& [device, text] :
             {std::pair<PelvonarDevice*, const std::string*>{Oscillator, &oscillator},
              std::pair<PelvonarDevice*, const std::string*>{Envelope, &Build.EnvelopeText}})
        {
            const StorageProcessor::StorageItem root(*text, "");
            if (root.children.empty())
                loaded = false;
            else
                device->mStringToDevice(*root.children.front(), *text);
        }
        if (!loaded) Build.WaveTableText.clear();
    }
    catch (...)
    {
        Build.WaveTableText.clear();
    }
    // The stored curve is repaired on its way in, which frees the region's anchors: they are pinned
    // again on the chain's envelope.
    SyncBuild(Build);
    Build.ForceEnvROIAnchorsAtROI(Envelope, Build.Roi);
    // Chooses between the kept table and the sine for the loaded oscillator.
    UpdateUseWaveTable();
}

void SampleToDevices::UpdateSampleDeviceState()
{
    if (!MainChain) return;
    MainChain->TerminateProcessThread();
    // Adds only the devices that are missing: the low equaliser after the oscillator, the sample
    // copy, and the high equaliser after the copy.
    if (AddSample)
    {
        if (!Valid(LowEQ) && Valid(Oscillator))
            LowEQ = static_cast<PelvonarEQ*>(MainChain->AddDevice<PelvonarEQ>(1, Oscillator, true));
        if (!Valid(SampleCopy))
            SampleCopy = MainChain->AddDeviceOfType(PelvonarDevice::kSampler, -1, nullptr, true);
        if (!Valid(HighEQ) && SampleCopy)
            HighEQ = static_cast<PelvonarEQ*>(MainChain->AddDevice<PelvonarEQ>(-1, SampleCopy, true));
        if (SampleCopy && Valid(SourceSampler))
        {
            const std::string text = MainChain->DeviceToString(SourceSampler);
            const StorageProcessor::StorageItem root(text, "");
            // The copy is reloaded from the source's current text on every call.
            if (!root.children.empty()) SampleCopy->mStringToDevice(*root.children.front(), text);
            // The copy came with the source's identity.
            MainChain->SanitizeUniqueIDs();
        }
        if (LowEQ) LowEQ->mDeviceIsOn = true;
        if (SampleCopy) SampleCopy->mDeviceIsOn = true;
        // Only raises EQChanged; the bands are placed on the next idle step.
        SetEQ();
    }
    else
    {
        // Turning "Sample" off deletes the three sample devices and forgets them.
        for (PelvonarDevice* device :
             {static_cast<PelvonarDevice*>(LowEQ), static_cast<PelvonarDevice*>(HighEQ), SampleCopy})
            DeleteNow(device);
        LowEQ = nullptr;
        HighEQ = nullptr;
        SampleCopy = nullptr;
    }
    if (Valid(Oscillator)) MainChain->SelectDevice(Oscillator, true, true);
    MainChain->mProcessor.UpdateKick();
}

void SampleToDevices::UpdateUseWaveTable()
{
    if (!Valid(Oscillator) || !MainChain) return;
    MainChain->TerminateProcessThread();
    DeviceAutomation* morph = Oscillator->mWaveTableMorphLane;
    WaveTable& table = Oscillator->mWaveTable;
    // All three are needed: the wavetable row exists (rows built), "Wavetable" is on, and a run
    // left table text.
    const bool useTable =
        !SettingsGUI.WaveTableRow.expired() && BuildWaveTable && !Build.WaveTableText.empty();
    if (useTable)
    {
        if (morph)
        {
            morph->SetUseValue(false);
            // The morph lane's state is switched on while the table loads and off again after it,
            // at the end.
            morph->SetState(true);
        }
        const StorageProcessor::StorageItem root(Build.WaveTableText, "");
        table.StringToWaveTable(root, Build.WaveTableText);
        WaveSettings::ApplyToTable(table, WaveSettings::Setting::Normalize, 1.0);
        WaveSettings::ApplyToTable(table, WaveSettings::Setting::ZeroOffset, 1.0);
        // The waves now point to their rendered cycles: the next use finds them in the library.
        Build.WaveTableText = table.WaveTableToString();
    }
    else
    {
        if (morph) morph->SetUseValue(true);
        // Without a table the oscillator gets a single sine wave.
        table.ClearWaves();
        table.AddWaveFunction(0.0, WaveTable::Sine, 888);
    }
    if (Oscillator->mPanelRebuildFunc) Oscillator->mPanelRebuildFunc();
    MainChain->mDeviceTable.UpdateVarRects();
    // The variable rectangles of both the main and the wave designer tables are updated.
    if (MainChain->mMain && MainChain->mMain->WaveDesignerChain)
        MainChain->mMain->WaveDesignerChain->mDeviceTable.UpdateVarRects();
    if (Main) Main->WaveTableChanged();
    if (morph) morph->SetState(false);
    Oscillator->MarkNeedsUpdate();
    MainChain->mProcessor.UpdateKick();
}

void SampleToDevices::UpdateDeviceCurves()
{
    if (!MainChain) return;
    SyncBuild(Build);
    // The build borrows the live devices only for this call and forgets them afterwards, so it
    // never holds them between steps.
    Build.Oscillator = Valid(Oscillator) ? Oscillator : nullptr;
    Build.Envelope = Valid(Envelope) ? Envelope : nullptr;
    MainChain->TerminateProcessThread();
    Build.UpdateDeviceCurves();
    Build.Oscillator = nullptr;
    Build.Envelope = nullptr;
    // During a run the devices are not marked and no render is kicked.
    if (Running) return;
    for (PelvonarDevice* device :
         {static_cast<PelvonarDevice*>(Oscillator), static_cast<PelvonarDevice*>(Envelope)})
        if (Valid(device)) device->MarkNeedsUpdate();
    MainChain->mProcessor.UpdateKick();
    if (Main) Main->PixelBridgeUpdate();
}

void SampleToDevices::RebuildWaveTableInteractive()
{
    // Needs the zero crossings of a finished run.
    if (!Valid(Oscillator) || Build.ZeroCrossings.empty() || !MainChain) return;
    if (MainChain->mMain && MainChain->mMain->WaveDesignerChain)
        MainChain->mMain->WaveDesignerChain->TerminateProcessThread();
    SyncBuild(Build);
    // The source as it is now; the one the analysis read when the source is gone.
    if (Valid(SourceSampler)) Build.SourceSamplerText = SourceSampler->mDeviceToString();
    Build.Oscillator = Oscillator;
    // The kept text is replaced only when the rebuild succeeds; UpdateUseWaveTable then loads it
    // or falls back to the sine.
    if (Build.buildWaveTableFromZCs(Build.AnalysedSignal, Build.ZeroCrossings))
        Build.WaveTableText = Oscillator->mWaveTable.WaveTableToString();
    Build.Oscillator = nullptr;
    UpdateUseWaveTable();
}

void SampleToDevices::SetSplitBands()
{
    const double hz = SettingsGUI.SplitHz();
    struct Band
    {
        PelvonarEQ* Device;
        Filter::eFilterType Type;
        double Frequency;
    };
    // At 200 Hz the low-pass band sits near 186.7 Hz and the high-pass band near 214.2 Hz.
    for (const Band& band : {Band{LowEQ, Filter::LowPass, hz / kSplitBandFactor},
                             Band{HighEQ, Filter::HighPass, hz * kSplitBandFactor}})
    {
        // An equaliser that has left the chain is skipped.
        if (!Valid(band.Device)) continue;
        EQModel& bands = band.Device->Bands();
        // Any earlier split band is removed, so each equaliser keeps exactly one band.
        RemoveAllBands(bands);
        bands.AddEQBand(band.Frequency, band.Type, kSplitBandQ, kSplitBandGain, kSplitBandOrder, false);
        band.Device->MarkNeedsUpdate();
    }
    if (MainChain) MainChain->mProcessor.UpdateKick();
}

} // namespace ZADRIX
