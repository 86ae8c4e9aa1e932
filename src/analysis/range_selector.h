// The range selector: a panel over the main window that shows a whole audio file, keeps a selected
// range per sample, plays the range through an audition player and on finish hands a new library
// sample holding only that range to a sampler. The file is read, and the audition cut, on tasks
// of their own; a generation counter cancels them. The file is held at its own rate and precision
// (LoadedAudio): frames and selections count the file's frames, and only what is played or
// finished is made into doubles at the host's rate.
#pragma once

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analysis/loaded_audio.h"
#include "curves/data_pixel_bridge.h"
#include "curves/editor/data_drawer.h"
#include "devices/samples/sample_library.h"
#include "plugin/engine/audio_streamer.h"
#include "theme/zadrix_color.h"
#include "ui/data_pixel_bridge_plane.h"
#include "ui/plane.h"
#include "ui/plane_style.h"
#include "ui/widgets/button.h"

namespace ZADRIX
{

struct Hub;
class IGraphics;
class DeviceManager;
class PelvonarDevice;
class AnalysisHost;
class SampleToDevices;
class RangeSelector;

// The strip above the waveform: audition, loop switch, the range's length, the sampler's
// work-area options, and the close, analyse and finish buttons.
class PlayControl
{
  public:
    void Construct(Hub* hub, const std::string& name, RangeSelector* selector);
    void Attach(IGraphics* g, int z);
    void Remove();
    void UpdateBounds();
    bool IsAttached() const { return ControlPlane.Control != nullptr; }
    // The range's length as shown: milliseconds with three decimals; nothing while the file's
    // length is not known (loading, refused, never loaded).
    std::string LengthText() const;

    Plane ControlPlane;
    Hub* HubPtr = nullptr;
    RangeSelector* Selector = nullptr;
    AudioStreamer::Player* PreviewPlayer = nullptr;
    IRECT PlayRect, LoopRect, TextRect, OptionsRect;
    Button FinishButton;
    Button CloseButton;
    PlaneStyle AnalyseStyle{0.1f, IColor(255, 50, 50, 50), IBlend()};
    Button AnalyseButton;
    PlaneStyle ButtonConstructStyle{0.1f, IColor(255, 50, 50, 50), IBlend()};
    ZadrixColor IconColor{COLOR_WHITE};
    ZadrixColor TextColor{COLOR_WHITE};

  private:
    void Draw(IGraphics& g);
    void MouseDown(float x, float y);
};

class RangeSelector
{
  public:
    // Nothing loaded: no audio. The waveform's summary is built with it, so the idle step only takes
    // it over. A file too long to hold is refused, not read: TooLong, with its header's rate.
    struct AsyncLoadResult
    {
        std::shared_ptr<const LoadedAudio> audio;
        bool TooLong = false;
        double Rate = 0.0;
    };
    // Nothing cut: both empty.
    struct AsyncSelResult
    {
        std::vector<double> left, right;
    };

    // The longest file it holds, in frames per channel: at most 256 MiB of 16-bit or 512 MiB of
    // 24- and 32-bit stereo, about 25 minutes at 44.1 kHz, 23 at 48 kHz, 11 at 96 kHz.
    static constexpr std::uint64_t kMaxFrames = std::uint64_t{1} << 26;

    RangeSelector();
    ~RangeSelector();
    RangeSelector(const RangeSelector&) = delete;
    RangeSelector& operator=(const RangeSelector&) = delete;

    // The planes, the waveform view, the play control and the audition player; built once.
    void Construct(AnalysisHost* main, Hub* hub, const std::string& name);
    // Puts the panel on the window at z (the waveform at z + 1, the play control from z + 2) for a
    // chain's sampler, and starts reading the current sample.
    void Attach(IGraphics* g, DeviceManager* manager, int z);
    // Shows a sample for a sampler: the old sample's selection is kept, both tasks are cancelled,
    // the new sample's selection comes back and its file is read. With loadIntoSampler the whole
    // sample goes into the sampler at once.
    void LoadSample(SampleLibrary::Sample* sample, PelvonarDevice* sampler, DeviceManager* manager,
                    bool analyseAfterFinish, bool loadIntoSampler);
    void SaveSelectionFor(const SampleLibrary::Sample* sample);
    // The key a sample's selection is kept under: its id, else its file, else "ptr:" and its address.
    static std::string GetSampleKey(const SampleLibrary::Sample* sample);

    void StartAsyncLoad();
    void StartAsyncSelect(int32_t start, int32_t end);
    // A new audition of the selection: cut now, or after the running cut.
    void SelectListen();
    // Cancels both tasks and waits for them; afterwards no task runs.
    void TerminateAsyncs();
    // Takes finished tasks without waiting, then serves the finish and close requests.
    void OnIdle();
    void Finish_OnIdle();
    void Remove_OnIdle(IGraphics* g);

    // --- the panel
    void RemoteFunctions();
    void SetBounds();
    bool IsAttached() const { return Panel.Control != nullptr; }
    IRECT WaveformRect() const;
    IRECT GetRangeRect() const;
    IRECT GetLeftAdjusterRect() const;
    IRECT GetRightAdjusterRect() const;
    IRECT GetMoveAdjusterRect() const;
    // A frame's pixel on the waveform and the frame under a pixel.
    double FrameToPixel(double frame) const;
    double PixelToFrame(double x) const;
    // The selection clamped into [0, FrameCount].
    void ClampSelection();
    // The length of the selection in milliseconds, at the loaded file's rate.
    double SelectionMs() const;
    // The rate of the frames shown: the loaded file's, the host's before one is loaded.
    double FrameRate() const;
    // The host's sample rate; 44100 before one is known.
    double HostRate() const;

    // What the selector asks of its sampler (range_selector_sampler.cpp): the whole sample at once,
    // the finished range through its deferred load, and its work-area options in the play control.
    void LoadIntoSamplerNow();
    void HandOverToSampler(SampleLibrary::Sample* sample);
    void RemoveSamplerOptions();
    void UpdateSamplerOptions();
    void DrawSamplerOptions(IGraphics& g, const IRECT& rect);
    void ForwardToSamplerOptions(const IRECT& rect, float x, float y, const IMouseMod& mod);
    // The sampler's browser options' own tool tip, or an empty text.
    std::string SamplerOptionsToolTip() const;

    Hub* HubPtr = nullptr;
    std::future<AsyncLoadResult> LoadTask;
    std::future<AsyncSelResult> SelectTask;
    std::atomic<int64_t> TaskGeneration{0};
    bool LoadRunning = false;
    bool SelectRunning = false;
    bool SelectAfterLoad = false;
    bool SelectWholeOnLoad = false;
    int32_t PendingSelectStart = 0;
    int32_t PendingSelectEnd = 0;
    bool SelectPending = false;
    AnalysisHost* Main = nullptr;
    SampleLibrary* Library = nullptr;
    DeviceManager* Manager = nullptr;
    Plane Panel;
    DataPixelBridge WaveformBridge;
    DataPixelBridgePlane WaveformPlane{WaveformBridge};
    // The loaded file (its first two channels and the drawn mean's summary), shared read-only
    // with the cut task; empty before a load is taken.
    std::shared_ptr<const LoadedAudio> Loaded = std::make_shared<LoadedAudio>();
    DataDrawer WaveformDrawer;
    bool DrawerFlag = false;
    std::function<void()> RangeSelectedFunc = [] {};
    double SelectionStart = std::numeric_limits<double>::lowest(); // frames, start inclusive
    double SelectionEnd = std::numeric_limits<double>::max();      // end exclusive
    bool DrawingNewRange = false;
    bool GrabbedStart = false;
    bool GrabbedEnd = false;
    bool GrabbedMove = false;
    ZadrixColor WaveformColor{IColor::FromColorCodeStr("#00f7b6")};
    ZadrixColor WaveformColor2{IColor::FromColorCodeStr("#00f7b6")};
    ZadrixColor RangeColor{COLOR_BLACK};
    ZadrixColor WaveformBackground{COLOR_BLACK};
    AudioStreamer Streamer;
    AudioStreamer::Player* PreviewPlayer = nullptr;
    std::unordered_map<std::string, std::pair<double, double>> SavedSelections;
    PlayControl Control;
    bool RemoveRequested = false;
    SampleLibrary::Sample* CurrentSample = nullptr;
    PelvonarDevice* Sampler = nullptr; // a sampler device of Manager's chain, which gets the finished range
    bool AnalyseAfterFinish = false;
    bool LoadIntoSampler = false;
    bool FinishRequested = false;
    bool Stereo = false;
    int32_t FrameCount = 0;
    // Why nothing is shown: the file is longer than the selector holds. Drawn over the waveform.
    std::string RefusedText;
    // The analysis, whose open panel changes the analyse button's icon; may be null.
    SampleToDevices* Analysis = nullptr;

  private:
    // What a load task reads of the sample when its file is gone: its own channels at its rate.
    struct SampleCopy
    {
        std::vector<double> left, right;
        double rate = 0.0;
    };
    SampleCopy CopyOfSample() const;
    bool SamplerIsInChain() const;
    static std::string TooLongText(double rate);
    void RepaintAll();
    void ResetView();
    void TakeLoad();
    void TakeSelect();
    void ConstructWaveformPlane(const std::string& name);
    void DrawWaveform(IGraphics& g);
};

} // namespace ZADRIX
