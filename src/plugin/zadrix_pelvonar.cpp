#include "plugin/zadrix_pelvonar.h"

#include "devices/chain/device_manager_editor.h"
#include "devices/clipper/clipper_model.h"
#include "devices/disperser/disperser_model.h"
#include "devices/distortion/distortion_model.h"
#include "devices/envelope/envelope_model.h"
#include "devices/equalizer/equalizer_model.h"
#include "devices/filter/filter_model.h"
#include "devices/multiband/multiband_model.h"
#include "devices/oscillator/oscillator_model.h"
#include "devices/pitch/pitch_model.h"
#include "devices/room/room_model.h"
#include "devices/sampler/sampler_model.h"
#include "devices/saturator/saturator_model.h"
#include "devices/tool/tool_model.h"
#include "devices/wave_design/wave_design_model.h"
#include "devices/wave_select/wave_select_model.h"
#include "foundation/files.h"
#include "framework/graphics/igraphics.h"
#include "state/samples_in_use.h"
#include "theme/color_manager.h"
#include "theme/editor/theme_editor_panel.h"
#include "ui/context_menu.h"
#include "ui/cursor_animation.h"
#include "ui/hub.h"
#include "ui/image_manager.h"
#include "ui/layout_manager.h"
#include "ui/notice.h"
#include "ui/plug_master.h"
#include "ui/text_entry_helper.h"
#include "ui/tool_tips.h"

#include "framework/shell/iplug_vst3.h"
#include "plugin/engine/host_parameters.h"
#include "plugin/engine/record_length.h"

#include <chrono>
#include <cmath>
#include <optional>
#include <string>

namespace ZADRIX
{

ZadrixPelvonar::ZadrixPelvonar() : HubPtr(std::make_unique<Hub>())
{
    AudioThread_Proxy = [this](int i, sample** inputs, sample** outputs, int nChannels)
    { ProcessAudio(i, inputs, outputs, nChannels); };
    UpdateScalingFunc = [this]
    {
        if (HubPtr->Tips) HubPtr->Tips->TextScale = Settings.UIScaling;
        if (HubPtr->Master) HubPtr->Master->EditorResizeFunc();
    };
    FuncStack_EditorResize = [this] { return DeferredEditorResize(); };
    UpdateKick = [this] { MainChain.mProcessor.UpdateKick(); };
    Action_ConcertPitch = [this] { MainChain.mProcessor.UpdateKick(); };
    // The host's transport stops on the audio thread; the render it asks for is started by the
    // idle step, and an offline block that comes first waits for it.
    TransportStopped = [this] { Request.Ask(TransportStoppedPending); };
    DebugToggleThemeEditor = [this]
    {
        // Few users open it: its planes are built at the first opening, not with every instance.
        if (!ThemeEditor && IsConstructed && HubPtr && HubPtr->ColorMan)
            ThemeEditor = std::make_unique<ThemeEditorPanel>(HubPtr.get(), *HubPtr->ColorMan);
        if (ThemeEditor && ThemeEditor->ToggleUIFunc) ThemeEditor->ToggleUIFunc();
    };
    Action_InvertZoom = [this] { ApplyZoomOptions(); };
    Action_MouseWheelZoom = [this] { ApplyZoomOptions(); };
    // A tempo the blocks publish asks for its render as a load does, and the renders' steps are the
    // progress an offline block's wait for them watches.
    Engine.Sync.Request = &Request;
    HubPtr->Request = &Request;
    MainChain.mProcessor.mProgress = &Loads.ProgressCount();
    WaveDesignerChain.mProcessor.mProgress = &Loads.ProgressCount();
}

// The host has closed the editor and stopped calling the audio, idle and parameter entries by
// now (the plug-in class sees to it). Under the lock, every worker that could still touch a
// member is stopped and waited for; only then do the members go, in the reverse of their
// declaration order, the Hub last. Safe on an instance whose Construct never ran or threw part
// way: every worker it reaches is then idle or absent.
ZadrixPelvonar::~ZadrixPelvonar()
{
    // A block that waits for the sound ends.
    Loads.Close();
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    TerminateAllASyncs();
    Parameters.Ready = false;
    IsConstructed = false;
    IsAttached = false;
}

void ZadrixPelvonar::InitParams()
{
    if (API) Parameters.InitParams(*API);
}

void ZadrixPelvonar::SetupColors()
{
    SetupPalette(*HubPtr->ColorMan, Colors, getDocumentsDir);
}

void ZadrixPelvonar::UpdateSyncEngine(const ITimeInfo& timeInfo, int sampleIndex, int nFrames) noexcept
{
    Engine.Sync.UpdateSyncEngine(&timeInfo, sampleIndex, nFrames);
}

void ZadrixPelvonar::ProcessAudio(int sampleIndex, sample** inputs, sample** outputs, int nChannels) noexcept
{
    Engine.ProcessAudio(sampleIndex, inputs, outputs, nChannels);
}

void ZadrixPelvonar::ProcessBlock(const ITimeInfo& timeInfo, sample** outputs, int nChannels,
                                  int nFrames) noexcept
{
    Engine.ProcessBlock(&timeInfo, outputs, nChannels, nFrames);
}

void ZadrixPelvonar::ProcessMidiMsg(const IMidiMsg& msg) noexcept
{
    Engine.Midi.ProcessMidiMsg(msg);
}

void ZadrixPelvonar::OnParamChange(int paramIdx, bool hostRestore) noexcept
{
    if (!IsConstructed.load(std::memory_order_acquire)) return;
    if (hostRestore)
        Parameters.OnHostRestore(paramIdx);
    else
        Parameters.OnParamChange(paramIdx);
}

void ZadrixPelvonar::OnParamChangeUI(int paramIdx, EParamSource source)
{
    // The editor's own edits already show in it. The envelope shows a restore as the text that
    // came with its values stores it (the values were saved from that text's points): the
    // restore's marks reach a pass before or after the text is loaded, and after it they would
    // place the points anew from the parameters, off the stored ones by as much as the
    // parameters' rounding. A refused text changes nothing, the envelope included; a restore
    // without a text shows its values.
    if (!IsConstructed || source == kUI) return;
    if (source == kPresetRecall && HostState.NewestBringsText()) return;
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    if (IsConstructed) ShowParameterInEditor(paramIdx);
}

void ZadrixPelvonar::ShowParameterInEditor(int paramIdx)
{
    if (paramIdx < kParamAttack || paramIdx > kParamRelease) return;
    const HostParameterSpec& spec = kHostParameters[static_cast<size_t>(paramIdx)];
    EnvelopeModel.OnHostEnvelopeParam(paramIdx, NormalisedParameter(spec, Parameters.Value(paramIdx)));
}

// The pass runs in a fixed order, and a subsystem joins it as a typed member
// called at its place. The places, in order: the idle queue's every-pass
// functions; attaching the main window to a new graphics context; the views'
// pending updates; the note envelope; a pending reset or host state; the
// velocity push to the host; the queue's deferred tasks; the preset manager;
// the gain display; a pending preset; the length selectors; the wavetable
// switch; the two device chains; the range selector; the debug overlay; the
// wave designer; the render trigger; change tracking; the sample analysis;
// clearing the transport's change flags; dropping the samples nothing refers
// to; the cursor arrows; the state-changed mark; publishing the state; and, when no ask for a render
// is held (every change asked for is applied and its render handed over), the loads asked for so far
// marked as sounding (an offline block waits for that).
void ZadrixPelvonar::OnIdle()
{
    if (!IsConstructed) return;
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    if (!IsConstructed) return;
    Idle.RunOnIdleFuncs();
    if (IGraphics* g = HubPtr->GetUI()) Attach(*g);
    MainWindowOnIdle();
    NoteEnv.OnIdle();
    ResetOrLoadHostState();
    Parameters.PushVelocityToHostOnIdle();
    // Deferred user-interface work waits until the host has processed audio once.
    if (Engine.Sync.TimeInfo.load(std::memory_order_acquire)) Idle.RunOnIdleFuncStack();
    PresetPage.OnIdle();
    UpdateLengthSelectors(false);
    WaveSwitch.OnIdle();
    // A chain's idle work that asks for an undo step (a delete-all) gets one, after the deletion.
    const bool mainUndoStep = MainChain.OnIdle();
    const bool designerUndoStep = WaveDesignerChain.OnIdle();
    if (mainUndoStep || designerUndoStep) State.AddUndoState(nullptr);
    RangeSelect.OnIdle();
    // The stop's ask is held until the render it asks for holds its own.
    if (RenderRequest::Hold stopped = Request.Take(TransportStoppedPending)) UpdateKick();
    const Processor::Outcome rendered = MainChain.mProcessor.Process();
    // The frames of the devices on show follow each render handed over.
    if (rendered.HandedOver && MainChain.mEditor) MainChain.mEditor->UpdateDeviceGUIsOfSelectedAndPinned();
    // A listen-on-click in a sampler's browser plays the render with the new sample once.
    if (rendered.HandedOver && Samplers.PlayAfterRenderPending)
    {
        Samplers.PlayAfterRenderPending = false;
        Engine.RetriggerRequested.store(true, std::memory_order_release);
    }
    WaveDesignerChain.mProcessor.Process();
    // Undo and redo wait for the render of a loaded state; a load that asks for none waits for
    // nothing.
    if (rendered.HandedOver || (!MainChain.mProcessor.mRendering && !MainChain.mProcessor.mRenderRequested))
        State.RenderFinished();
    // Change tracking: the user's change of the chain is an undo step; it also asks for its render.
    // An edit in the designer chain is marked on the designed wave's table and becomes its
    // owner's edit when the render it asks for is taken over.
    WaveDesignerChain.GetUserInteracted();
    const bool chainEdited = MainChain.GetUserInteracted();
    const bool lengthEdited = ViewLoopSelector.TakeEdited();
    if (chainEdited || lengthEdited)
    {
        Presets.MarkAltered();
        // The step holds the mark with the changed sound.
        PresetPage.KeepWorkPreset();
        State.AddUndoState(nullptr);
    }
    SampleAnalysis.OnIdle();
    DropUnusedSamples();
    // Arrows that have run their course leave the window.
    if (HubPtr->Cursor) HubPtr->Cursor->OnIdle();
    State.OnIdleEnd();
    // A pass that applied a change or handed a render over let go of its asks, which moved the loads
    // on (RenderRequest counts it).
    MarkSettledLoadsSounding();
    ReportGivenUpWait();
}

void ZadrixPelvonar::ReportGivenUpWait()
{
    // A wait the host ended played nothing and gave nothing up: the host's next export waits again.
    if (Loads.TakeGivenUp() != LoadWait::End::Stalled || !HubPtr->Notices) return;
    HubPtr->Notices->Show(
        "An export went on without the sound it waited for: its load or render made no progress for " +
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(Loads.StallTime).count()) +
        " s.<br>Export again once the sound is rendered.");
}

bool ZadrixPelvonar::LoadsSettled() const
{
    return !Request.Holding();
}

void ZadrixPelvonar::MarkSettledLoadsSounding()
{
    // Counted before the holds are looked at: an ask is held before it is counted, so every ask in
    // the count is let go of by the time no ask is held.
    const std::uint64_t asked = Loads.AskedSoFar();
    if (LoadsSettled()) Loads.Sounding(asked);
}

void ZadrixPelvonar::WaitForRenders()
{
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    WaveDesignerChain.mProcessor.WaitForRender();
    MainChain.mProcessor.WaitForRender();
}

void ZadrixPelvonar::WaitForRenders(std::chrono::nanoseconds atMost)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    for (ZADRIX::Processor* processor : {&WaveDesignerChain.mProcessor, &MainChain.mProcessor})
        if (processor->mFuture.valid()) processor->mFuture.wait_for(atMost);
}

void ZadrixPelvonar::ResetOrLoadHostState()
{
    if (RenderRequest::Hold reset = Request.Take(ResetToInitPending))
    {
        // A host restore that arrived before the first pass wins over the default sound;
        // the next pass hands it over.
        if (!HostState.HasQueued()) State.LoadDefaultConfig();
        return;
    }
    if (!HostState.OnIdle()) return;
    // Applied here rather than after the first audio block: a host that restores and saves
    // without ever processing audio still saves the restored sound.
    ApplyHostState();
    // Restored into an open window (a host's preset menu), the views show as the window's opening
    // would show them. The published text stays the one restored: the host reads back what it gave.
    FitLoadedViews(false);
}

void ZadrixPelvonar::ApplyHostState()
{
    HostState.Busy.store(true);
    State.LoadHostState(HostState.HandOverText, HostState.HandOverHostStateRestore);
    HostState.Busy.store(false);
    // The load reads the preset folders by the browser's rule (a folder not made yet reads as the
    // Documents folder); the preset manager keeps them by its own. Both agree before the host can
    // read the published text instead of the one it gave.
    PresetPage.Exchange();
    State.PublishStateCache(false);
    // The restore's ask goes with its text: the load has asked for its render by now (a refused one
    // needs none).
    HostState.LoadApplied();
}

void ZadrixPelvonar::UpdateLengthSelectors(bool timingChanged)
{
    ViewLoopLengths& loop = Settings.ViewLoop;
    // A new samples-per-beat and the fields' edits hold their asks until the length they set is
    // applied and has asked for its render.
    const SyncEngine::TimingChanges changes = Engine.Sync.TakeTimingChanges();
    RenderRequest::Hold edits;
    for (const auto& selector : ViewLoopSelector.Selectors)
        edits.Join(std::move(selector->Asked));
    const bool rateChanged = timingChanged || changes.SampleRate;
    // The fields read their texts again after a tempo or rate change and follow an edited field;
    // a length that moved away from the chain's reaches it below.
    ViewLoopSelector.OnIdle(rateChanged || changes.Tempo || changes.SamplesPerBeat);
    if (!loop.Changed) return;
    loop.Changed = false;
    // A loaded state or preset sets the lengths without the fields: they show the new ones.
    for (const auto& selector : ViewLoopSelector.Selectors)
        selector->SelectorPlane.RePaint(nullptr);
    RecordLengthChanged(rateChanged);
}

void ZadrixPelvonar::RecordLengthChanged(bool sampleRateChanged)
{
    SampleLengthMod& length = Settings.ViewLoop.Selectors[static_cast<size_t>(Settings.ViewLoop.Active)];
    // A loaded state brings its curves at its own length: a load whose render is still to come
    // counts as a load in progress, and nothing of it is stretched.
    const bool loading = State.LoadingDepth > 0 || State.LoadRenderPending;
    const RecordLengthPlan plan =
        PlanRecordLength(length.PreviousLength, length.Length, MainChain.mIsWaveDesignerChain,
                         Settings.KeepLength, loading, sampleRateChanged);
    if (!plan.Valid) return;
    // The length the chain now has is the previous one of the next change.
    length.PreviousLength = length.Length;
    if (plan.RenderLength == MainChain.mRecordLength && !plan.Stretch) return;
    MainChain.TerminateProcessThread();
    MainChain.SetRecordLength(plan.RenderLength);
    MainChain.UpdateRecordLength(plan.Stretch, plan.Ratio);
    // The global phase start keeps its time once, whatever the number of oscillators.
    if (plan.Stretch) Settings.GPhaseStartPerc *= plan.Ratio;
    // An offline block plays the sound at the new length: the request counts as asked for.
    MainChain.mProcessor.UpdateKick();
    // The devices' stored texts carry the length: the next publication rebuilds the work state.
    State.WorkStateChanged = true;
    // The ruler and the layout over the view follow the new length.
    PixelBridgeUpdate();
}

void ZadrixPelvonar::ApplyPendingState()
{
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    if (RenderRequest::Hold reset = Request.Take(ResetToInitPending))
        if (!HostState.HasQueued()) State.LoadDefaultConfig();
    while (HostState.OnIdle())
        ApplyHostState();
    // The loaded length reaches the chain before a host save reads the text, and so do the
    // preset folders as the preset manager keeps them.
    UpdateLengthSelectors(false);
    PresetPage.Exchange();
    State.PublishStateCache(false);
}

void ZadrixPelvonar::ResetToInit()
{
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    State.ResetToInit();
}

// Stops every worker of the instance and waits for it, in this order: the main chain's render
// (which stops the wave designer's render first), the wave designer's render, the preset
// browser's folder scan and the preset manager's read of a large preset, the sample analysis (an
// exception it ends with is of no interest now), and the range selector's file reads and cuts.
// Each waits until its task has seen its stop flag and returned, so no rendered buffer is handed
// over and no scan, analysis or read runs afterwards. Callers hold Mutex.
void ZadrixPelvonar::TerminateAllASyncs()
{
    MainChain.TerminateProcessThread();
    WaveDesignerChain.TerminateProcessThread();
    Presets.StopWorkers();
    SampleAnalysis.TerminateAsyncs();
    RangeSelect.TerminateAsyncs();
}

void ZadrixPelvonar::OnActivate()
{
    if (!IsConstructed) return;
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    ApplyPendingState();
    // The follower takes the rate and tempo of the set-up now rather than at the first block, so the
    // work area's length is the one the host will hear, and the main chain renders at it before the
    // first block: a note that comes at once plays the sound.
    Engine.Sync.SetProcessor(Processor);
    UpdateLengthSelectors(true);
    auto& main = MainChain.mProcessor;
    // The activation renders the sound in force, which is what a transport's stop asks for too. A host
    // that deactivates and activates again with nothing changed (Ardour does so on its audio thread as
    // its transport stops, after every export) finds that kick at hand: rendering it again would hold
    // that thread up for as long as the render takes.
    Request.Take(TransportStoppedPending).LetGo();
    if (!LoadsSettled() || !main.HandedOverAt(Engine.Sync.GetSampleRate(), MainChain.mRecordLength))
    {
        // The render takes in every device's change (a restore's among them): the next pass asks for
        // none of them again.
        WaveDesignerChain.RequestRenderOfUpdatedDevices();
        MainChain.RequestRenderOfUpdatedDevices();
        main.UpdateKick();
        // A render that a device's change restarts is waited for too, a few times at most.
        bool handedOver = false;
        for (int step = 0; step < 8; ++step)
        {
            WaveDesignerChain.mProcessor.WaitForRender();
            WaveDesignerChain.mProcessor.Process();
            main.WaitForRender();
            const Processor::Outcome outcome = main.Process();
            handedOver = handedOver || outcome.HandedOver;
            if (outcome.Settled || (!main.mRendering && !main.mRenderRequested)) break;
        }
        // The kick that plays was rendered before this rate and the length at it applied (at the
        // framework's default rate before any set-up, at the rate before the host's change, at a
        // length worked out at another rate): where the activation rendered none, because the sound
        // is not rendered at its settings, that kick is not heard in its place.
        if (!handedOver && !main.mRendering && !main.mRenderRequested) main.PublishNothing();
    }
    // A host save that follows without an idle pass between finds the length of the set-up.
    State.PublishStateCache(false);
    Engine.StartAtGainInForce();
    MarkSettledLoadsSounding();
}

SampleLibrary ZadrixPelvonar::GetInUseSampleLibrary() const
{
    return ZADRIX::GetInUseSampleLibrary(MainChain, SampleStore);
}

std::set<std::string> ZadrixPelvonar::GetReferencedSampleIDs() const
{
    return State.GetReferencedSampleIDs();
}

std::vector<const void*> ZadrixPelvonar::CurrentSampleUseSignature() const
{
    std::vector<const void*> signature{reinterpret_cast<const void*>(SampleStore.Samples.size())};
    for (const UndoRedo& history : State.UndoRedoSlots)
    {
        signature.push_back(reinterpret_cast<const void*>(history.History.size()));
        signature.push_back(history.History.empty() ? nullptr : history.History.back().get());
    }
    return signature;
}

void ZadrixPelvonar::DropUnusedSamples()
{
    if (State.LoadingDepth != 0) return;
    std::vector<const void*> signature = CurrentSampleUseSignature();
    if (signature == SampleUseSignature) return;
    SampleUseSignature = std::move(signature);

    std::set<std::string> keep = GetReferencedSampleIDs();
    // Every device of both chains holds its sample by pointer, the designer chain's too, and so
    // does a load queued for the next idle step.
    for (const DeviceManager* chain : {&MainChain, &WaveDesignerChain})
    {
        for (const SampleLibrary::Sample* sample : SamplesInUse(*chain, SampleStore))
            keep.insert(sample->UniqueID);
        for (const PelvonarSampler* sampler : chain->GetAllDevicesOfThisType<PelvonarSampler>())
            if (sampler->mLoadRequest.sample) keep.insert(sampler->mLoadRequest.sample->UniqueID);
    }
    // The range selector shows a sample until another replaces it.
    if (RangeSelect.CurrentSample) keep.insert(RangeSelect.CurrentSample->UniqueID);
    std::vector<std::shared_ptr<SampleLibrary::Sample>> kept;
    kept.reserve(SampleStore.Samples.size());
    bool dropped = false;
    std::optional<SampleNameSet> history; // read once, and only when a sample is not kept otherwise
    for (auto& sample : SampleStore.Samples)
    {
        if (!keep.count(sample->UniqueID) && !history) history = State.SampleNamesInHistory();
        if (keep.count(sample->UniqueID) || history->count(sample->UniqueID))
            kept.push_back(std::move(sample));
        else
            dropped = true;
    }
    SampleStore.Samples = std::move(kept);
    if (!dropped) return;
    SampleUseSignature = CurrentSampleUseSignature();
    State.SamplesChanged = true;
}

std::string ZadrixPelvonar::StateTextForHost()
{
    // A host that saves a new instance before its first pass (an undo point taken as the instance
    // is inserted) saves the sound the instance plays, not the construction's empty chain, which
    // would restore as silence. A restore that waits is saved as the host gave it, and a reset asked
    // for in the open window is left to its pass.
    if (ResetToInitPending.Asked())
    {
        std::lock_guard<std::recursive_mutex> lock(Mutex);
        if (ResetToInitPending.Asked() && !IsAttached && !HostState.HasQueued()) ApplyPendingState();
    }
    return HostState.TextForSave([this] { return State.PublishedText(); });
}

void ZadrixPelvonar::QueueHostStateText(std::shared_ptr<const void> owner, std::string_view text)
{
    HostState.Receive(std::move(owner), text, true, Request.Ask());
}

void ZadrixPelvonar::QueueHostStateText(std::string text)
{
    HostState.Receive(std::move(text), true, Request.Ask());
}

} // namespace ZADRIX
