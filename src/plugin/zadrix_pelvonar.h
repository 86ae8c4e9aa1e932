// The main object of one instrument instance: it owns every subsystem as a typed
// member and drives them, from the audio entry, the host's parameter and state
// calls, the editor's opening and closing, and the idle pass, which calls each
// subsystem at its place in a fixed order.
#pragma once

#include "analysis/range_selector.h"
#include "analysis/sample_to_devices.h"
#include "devices/chain/device_context.h"
#include "devices/chain/device_manager.h"
#include "devices/samples/sample_library.h"
#include "framework/shell/iplug_structs.h"
#include "plugin/analysis_link.h"
#include "plugin/engine/host_parameters.h"
#include "plugin/engine/host_state_hand_over.h"
#include "plugin/engine/idle_queue.h"
#include "plugin/engine/note_envelope_sync.h"
#include "plugin/engine/playback_engine.h"
#include "plugin/note_envelope_editor.h"
#include "plugin/sampler_link.h"
#include "plugin/wave_table_switch.h"
#include "state/instrument_settings.h"
#include "state/instrument_state.h"
#include "state/main_chain_link.h"
#include "theme/palette/palette.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace ZADRIX
{

class IPlugVST3;
class IPlugAPIBase;
class IPlugProcessor;
class IEditorDelegate;
class IGraphics;
class StandInWindow;
class ThemeEditorPanel;
struct Hub;

class ZadrixPelvonar
{
  public:
    ZadrixPelvonar();
    ~ZadrixPelvonar();
    ZadrixPelvonar(const ZadrixPelvonar&) = delete;
    ZadrixPelvonar& operator=(const ZadrixPelvonar&) = delete;

    // Second construction phase: keeps the framework interfaces, makes the Hub's
    // services and declares the host parameters. Ready afterwards.
    void Construct(IPlugVST3* plug, IPlugAPIBase* api, IPlugProcessor* processor, IEditorDelegate* delegate,
                   bool isStandalone);
    // Declares the six host parameters on the plug-in's list.
    void InitParams();
    // The built-in palette: registers the colour keys with the Hub's colour
    // engine, bound to Colors, and loads the default theme into them.
    void SetupColors();

    // ---- audio thread: no lock, no allocation
    // Per sample, before AudioThread_Proxy: follow the host transport.
    void UpdateSyncEngine(const ITimeInfo& timeInfo, int sampleIndex, int nFrames) noexcept;
    // One output sample: (sample index, inputs, outputs, connected output channels).
    std::function<void(int, sample**, sample**, int)> AudioThread_Proxy;
    void ProcessAudio(int sampleIndex, sample** inputs, sample** outputs, int nChannels) noexcept;
    // An incoming MIDI message for the note scheduler.
    void ProcessMidiMsg(const IMidiMsg& msg) noexcept;
    // A host parameter changed (parameter indices: EPelvonarParam). Applied once,
    // on the thread it arrives on, to what the audio path reads: atomic stores
    // only, so a change inside the audio callback never waits for the idle step.
    void OnParamChange(int paramIdx) noexcept;

    // ---- idle / host threads, under Mutex
    // The editor side's notice of a parameter change (the framework's, in the idle
    // tick): the controls that show the parameter follow its value. Nothing is
    // applied to the audio path again and nothing goes back to the host.
    void OnParamChangeUI(int paramIdx, EParamSource source);
    // One idle pass: every subsystem's idle work in the fixed order.
    void OnIdle();
    // Loads the built-in initial sound.
    void ResetToInit();
    // A pending reset or a host state that waits, applied at once: the first block after an
    // activation plays the sound the host restored.
    void ApplyPendingState();
    // Stops every background job and waits for it (the destructor, before any member goes).
    void TerminateAllASyncs();
    // The host activated processing: the render for the rate it set up is ready
    // before the first block, so a note that comes at once is heard.
    void OnActivate();
    // A new work-area length: the main chain renders at it, and with the length mode's second
    // state its curves and phase starts keep their time in samples.
    // sampleRateChanged: the length follows a new sample rate, which never stretches.
    void RecordLengthChanged(bool sampleRateChanged);
    bool ConstrainEditorResize(int& width, int& height) const;
    // The work area's new length in samples (display type 5 keeps the shown type): both chains
    // stop rendering and the main chain takes the length at once.
    void SetWorkAreaLength(double samples, int displayType);

    // ---- editor thread: the scene of a newly opened editor, and its release on close
    void AttachEditor(IGraphics& g);
    void ReleaseEditor();

    // ---- the main window's file drop: each audio file goes to the sampler under the pointer (or
    // a new one at the end of the chain on show), through the range selector.
    void OnFileDrop(const std::vector<std::filesystem::path>& paths);

    // ---- the samples in use
    // A new library of copies of the samples the current sound uses, in the order they are found.
    SampleLibrary GetInUseSampleLibrary() const;
    // Those samples' identifiers and the ones a compare slot's stored state names.
    std::set<std::string> GetReferencedSampleIDs() const;
    // Removes from the library the samples that nothing refers to any more: not the current state,
    // no undo or redo step, no compare slot, no device of either chain and no queued load. Runs at
    // the idle step's end after the library or the histories changed.
    void DropUnusedSamples();

    // ---- host state text
    // The text a host save stores; the host's save only.
    std::string StateTextForHost();
    // A text handed in by a host restore (applied by the idle step).
    void QueueHostStateText(const std::string& text);

    // The instance's shared context; first, so that it outlives everything that reaches it.
    std::unique_ptr<Hub> HubPtr;
    // The colours every view draws with; the colour engine writes them.
    PaletteColors Colors;
    std::recursive_mutex Mutex;
    std::atomic<bool> Ready{false}; // read without the mutex first
    bool WindowAttached = false;    // the main window sits in the current editor
    // The first pass loads the default sound unless the host's state came first.
    bool ResetPending = true;

    PlaybackEngine Engine;
    HostParameters Parameters{Engine};
    HostStateHandOver HostState;
    IdleQueue Idle; // deferred work of the user interface; the Hub refers to it
    // The note envelope: its model (curve, knobs, switch, stored text), panel and switch.
    NoteEnvelopeSync EnvelopeModel{Engine.Envelope, Engine.ShapeValues};
    NoteEnvelope NoteEnv{EnvelopeModel, Colors};
    NoteEnvelope::AttachSwitch NoteEnvelopeSwitch;
    // The two device chains: the one the instrument plays (its hand-over feeds the engine's
    // players) and the wave designer's; Devices is what their devices read of this object.
    DeviceContext Devices;
    DeviceManager MainChain;
    DeviceManager WaveDesignerChain;
    // The settings the state text reads and writes for parts of the main window still to come;
    // its global phase start is the one the oscillators read.
    InstrumentSettings Settings;
    SampleLibrary SampleStore;
    // Which wave the wave designer edits, and the switch between the two chains.
    WaveTableSwitch WaveSwitch;
    // What the samplers ask of this object.
    SamplerLink Samplers{*this};
    MainChainLink StoredMainChain{MainChain};
    InstrumentState State{
        {Settings, *HubPtr, Parameters, Engine, EnvelopeModel, SampleStore, StoredMainChain}};
    // The range selector of long files and the sample analysis, and what both read of this object.
    // After the library and the chains they serve, so that they go first.
    AnalysisLink AnalysisWindow{*this};
    RangeSelector RangeSelect;
    SampleToDevices SampleAnalysis;

    IPlugVST3* Plug = nullptr;
    IPlugAPIBase* API = nullptr;
    IPlugProcessor* Processor = nullptr;
    IEditorDelegate* Delegate = nullptr;
    // The theme editor over the Hub's colour engine; the editor's window opens it.
    std::unique_ptr<ThemeEditorPanel> ThemeEditor;
    // Shown in the editor until the main window exists.
    std::unique_ptr<StandInWindow> StandIn;

  private:
    // What DropUnusedSamples last looked at: the library's size and each history's newest step.
    std::vector<const void*> SampleUseSignature;
    std::vector<const void*> CurrentSampleUseSignature() const;
    // Idle pass steps that are more than one call.
    void ResetOrLoadHostState();
    // The length selectors: a tempo or sample-rate change (or timingChanged, the host's set-up)
    // re-reads their texts; a new length of the work area reaches the main chain.
    void UpdateLengthSelectors(bool timingChanged);
    // The editor's controls of parameter paramIdx take its current value.
    void ShowParameterInEditor(int paramIdx);
};

} // namespace ZADRIX
