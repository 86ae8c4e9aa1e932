// The main object of one instrument instance. For now it carries only what
// the plug-in shell drives: construction, the host parameters, the per-sample
// audio entry, the idle step and the host state text. The playback engine,
// the state hand-over and the editor join it here.
#pragma once

#include "framework/shell/iplug_structs.h"
#include "plugin/engine/host_parameters.h"
#include "plugin/engine/host_state_hand_over.h"
#include "plugin/engine/idle_step.h"
#include "plugin/engine/playback_engine.h"
#include "theme/palette/palette.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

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
    // Host parameter indices, in the order the host sees them.
    enum EParams
    {
        kGain = 0,
        kVelocitySensitivity,
        kAttack,
        kDecay,
        kSustain,
        kRelease,
        kNumParams
    };

    ZadrixPelvonar();
    ~ZadrixPelvonar();
    ZadrixPelvonar(const ZadrixPelvonar&) = delete;
    ZadrixPelvonar& operator=(const ZadrixPelvonar&) = delete;

    // Second construction phase: keeps the framework interfaces and declares
    // the host parameters. Ready afterwards.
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
    // The part of a host parameter change that the audio path needs at once;
    // atomic stores only. The rest follows on the idle side through OnParamChange.
    void OnParamChangeAudio(int paramIdx) noexcept;

    // ---- idle / host threads, under Mutex
    void OnParamChange(int paramIdx, double ignored, bool fromEditor);
    void OnIdle();
    // The host activated processing at sampleRate: the render for that rate
    // is ready before the first block, so a note that comes at once is heard.
    void OnActivate(double sampleRate);
    bool ConstrainEditorResize(int& width, int& height) const;

    // ---- editor thread: the scene of a newly opened editor, and its release on close
    void AttachEditor(IGraphics& g);
    void ReleaseEditor();

    // ---- host state text
    // The text a host save stores.
    std::string StateTextForHost() const;
    // A text handed in by a host restore (applied by the idle step).
    void QueueHostStateText(const std::string& text);

    // The instance's shared context; first, so that it outlives everything that reaches it.
    std::unique_ptr<Hub> HubPtr;
    // The colours every view draws with; the colour engine writes them.
    PaletteColors Colors;
    std::recursive_mutex Mutex;
    std::atomic<bool> Ready{false};

    // The audio engine and the idle step; the subsystems they call join through the idle hooks.
    PlaybackEngine Engine;
    HostParameters Parameters{Engine};
    HostStateHandOver HostState;
    IdleStep Idle{Mutex, Engine, Parameters, HostState};
    double EditorWidth = 1200.0;
    double EditorHeight = 500.0;

    IPlugVST3* Plug = nullptr;
    IPlugAPIBase* API = nullptr;
    IPlugProcessor* Processor = nullptr;
    IEditorDelegate* Delegate = nullptr;
    // The theme editor over the Hub's colour engine; the editor's window opens it.
    std::unique_ptr<ThemeEditorPanel> ThemeEditor;
    // Shown in the editor until the main window exists.
    std::unique_ptr<StandInWindow> StandIn;

  private:
    // Until the state subsystem lands, the last loaded text stands in for the published state.
    mutable std::mutex mStateTextMutex;
    std::string mStateText;
    double mKickRate = 0.0; // sample rate the stand-in kick was rendered at (idle side)
};

} // namespace ZADRIX
