// Sample to Devices: a sampler's sound analysed on a worker and rebuilt as an oscillator with an
// envelope (and, with "Sample", a copy of the sample and an equaliser split between the two). A
// settings panel in the left side panel re-shapes the built devices while it stays open; a status
// box over the editor shows the worker's progress and cancels it on a click.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/device_chain_build.h"
#include "foundation/rotate_buffer.h"
#include "framework/graphics/igraphics_structs.h"
#include "plugin/engine/render_request.h"
#include "theme/zadrix_color.h"
#include "ui/plane.h"
#include "ui/tables/var_table.h"
#include "ui/widgets/button.h"

namespace ZADRIX
{

struct Hub;
class IGraphics;
class Variable;
class DeviceManager;
class PelvonarDevice;
class PelvonarOscillator;
class PelvonarEnvelope;
class PelvonarEQ;
class AnalysisHost;
class RangeSelector;
class SampleToDevices;

// The progress box over the whole editor.
class SampleToDevicesStatusGUI
{
  public:
    static constexpr const char* kName = "SampleToDevicesStatusGUI";

    void Construct(Hub* hub, SampleToDevices* owner);
    void Attach(IGraphics* g);
    void Remove();
    bool IsAttached() const { return StatusPlane.Control != nullptr; }
    // After a cancelled or failed run the box stays up with its last text for a while, so the
    // user sees why nothing was built; a click dismisses it sooner.
    void HoldAfterAbort(std::chrono::steady_clock::duration hold);
    bool Holding() const { return HoldUntil.has_value(); }
    // Removes a held box once its time is up or it was clicked.
    void EndHoldIfDue();

    // The box: the largest 4 : 1 rectangle inside the central 30 % x 30 % of the plane.
    static IRECT StatusBox(const IRECT& plane);
    // The progress bar's frame and its filled part for a progress.
    static IRECT ProgressFrame(const IRECT& box);
    static IRECT ProgressFill(const IRECT& frame, float progress);

    Hub* HubPtr = nullptr;
    IPattern StatusColor{IColor(255, 0, 128, 255)};
    Plane StatusPlane;
    SampleToDevices* Owner = nullptr;

  private:
    void Draw(IGraphics& g);

    std::optional<std::chrono::steady_clock::time_point> HoldUntil;
    bool Dismissed = false;
};

// The settings panel in the left side panel: nine rows and the finish button.
class SampleToDevicesSettingsGUI
{
  public:
    static constexpr const char* kName = "SampleToDevicesGUI";
    static constexpr double kMinSplitHz = 50.0;
    static constexpr double kMaxSplitHz = 10000.0;

    // The panel and the hooks; the rows (the table, its variables and the finish button) are built
    // by BuildRows, which the first Attach calls: an instance that never shows the panel needs none
    // of their planes. Until then SplitHz reads SplitFrequency and the row pointers are empty.
    void Construct(Hub* hub, SampleToDevices* owner);
    void BuildRows();
    void ConstructVarTable();
    void ConstructSettings();
    void Attach(IGraphics* g, int z, PelvonarDevice* sampler);
    void Remove();
    bool IsAttached() const { return Panel.Control != nullptr; }
    // Enables the rows that depend on another row.
    void UpdateGUIVisibility();
    // The split frequency in hertz: the row's value, or SplitFrequency without the row.
    double SplitHz() const;

    // The split frequency row keeps a position on a piano-key scale from 50 Hz to 10 kHz, so its bar
    // fills by key, not by hertz.
    static double HzToPosition(double hz, double concertPitch);
    static double PositionToHz(double position, double concertPitch);

    Hub* HubPtr = nullptr;
    SampleToDevices* Owner = nullptr;
    PelvonarDevice* Sampler = nullptr;
    std::weak_ptr<VarTable::Var> SplitFreqRow, WaveTableRow, MaxWavesRow, SmoothPitchRow, PitchAmountRow,
        SmoothEnvRow, EnvAmountRow;
    Variable* SplitFreqVariable = nullptr;
    double SplitFrequency = 200.0; // hertz until the row exists, then the row's key position
    Variable* WaveTableVariable = nullptr;
    bool RowsBuilt = false;
    Plane Panel;
    VarTable Table;
    std::shared_ptr<Button> FinishButton;
    std::function<void()> UpdateSettingsFunc;
    std::function<void()> UpdateCurvesFunc;
    std::function<void()> UpdateSmoothingSettingsFunc;
    std::function<void()> RebuildWaveTableFunc;
    std::function<void()> UpdateUseWaveTable;
    // Change hooks of the rows whose edits reach more than their value: the split frequency moved,
    // and its edit ended.
    std::function<void()> SplitMovedFunc;
    std::function<void()> SplitChangedFunc;

  private:
    double ConcertPitch() const;
};

class SampleToDevices
{
  public:
    // The equalisers of the split: a low-pass and a high-pass band a little either side of it.
    static constexpr double kSplitBandFactor = 1.0710754830729146;
    static constexpr double kSplitBandQ = 0.707;
    static constexpr double kSplitBandGain = -2.7;
    static constexpr int kSplitBandOrder = 8;
    static constexpr int32_t kResetMaxWaves = 64;
    // How long the status box shows "Aborted..." after a run that built nothing.
    std::chrono::steady_clock::duration AbortedHold = std::chrono::milliseconds(2500);

    SampleToDevices();
    ~SampleToDevices();
    SampleToDevices(const SampleToDevices&) = delete;
    SampleToDevices& operator=(const SampleToDevices&) = delete;

    // What the analysis reads and builds into, and its two panels; once, before anything else.
    // ranges may be null.
    void Construct(Hub* hub, AnalysisHost* main, DeviceManager* mainChain, RangeSelector* ranges);
    // Opens the panel for a sampler of the main chain and asks for an analysis, or closes it.
    void ShowAnalyzePanel(bool show, PelvonarDevice* sampler);
    // The state machine: once per idle step.
    void OnIdle();
    // Clears the results and the device references and restores the settings; with forgetSampler
    // also the source sampler. A run that is still going is cancelled.
    void Reset(bool forgetSampler);
    // Publishes a status text (message + "...") and advances the progress by a tenth.
    void Report(const char* message);
    void DeleteDevices();
    // Whether a device is still a row of the main chain.
    bool Valid(const void* device) const;
    // Stops the worker and waits for it (the destructor's steps and the instance's shutdown).
    void TerminateAsyncs();
    // A setting edited in the panel, which the next idle step applies to the built devices: asks for
    // its render now, held (SettingsAsks) until that step has applied it. While a run is asked for or
    // goes, what the devices become is the run's to build (it starts from the settings reset and
    // reads them as it ends): no ask, as none for a closed panel.
    void AskForSettings();

    // The chain building on the idle thread.
    void CreateDeviceChain();
    void UpdateSampleDeviceState();
    void UpdateUseWaveTable();
    void UpdateDeviceCurves();
    void FinalizeInitialWavetableBuild();
    void RebuildWaveTableInteractive();

    SampleToDevicesStatusGUI StatusGUI;
    SampleToDevicesSettingsGUI SettingsGUI;
    Hub* HubPtr = nullptr;
    // The analysis's own colour (solid yellow once the instance is built). Its panels take theirs
    // from the palette, and the status box its own azure.
    ZadrixColor Color;

    // Settings; the rows edit them.
    double StartThresholdDb = -60.0;
    float PitchSmoothAmount = 0.002f;
    float EnvelopeSmoothAmount = 0.005f;
    double WaveBlend = 10.0;
    int32_t MaxWaves = 128;
    int32_t NumBands = 20;
    double BandQFactor = 0.5;
    double RibbonFilterQ = 1.0;
    std::function<void()> SetEQ = [this] { EQChanged = true; };

    bool PanelOpen = false;
    std::atomic<bool> AbortRequested{false};
    bool AddSample = true;
    bool SmoothPitch = true;
    bool SmoothEnvelope = true;
    bool BuildWaveTable = false;
    bool AnalysisPending = false;
    bool CloseRequested = false;
    bool SettingsChanged = false;
    bool UseWaveTableChanged = false;
    bool CurvesChanged = false;
    bool WaveTableRebuildRequested = false;
    bool EQChanged = false;
    // The asks of the settings edited since the last idle step, which applies them (AskForSettings).
    RenderRequest::Hold SettingsAsks;

    // The results of the last successful run (the worker's build, handed back).
    DeviceChainBuild Build;

    // The devices this object built, in the main chain (not owned; each use checks Valid).
    PelvonarOscillator* Oscillator = nullptr;
    PelvonarEnvelope* Envelope = nullptr;
    PelvonarEQ* LowEQ = nullptr;
    PelvonarDevice* SampleCopy = nullptr;
    PelvonarEQ* HighEQ = nullptr;
    PelvonarDevice* SourceSampler = nullptr;
    AnalysisHost* Main = nullptr;
    DeviceManager* MainChain = nullptr;
    RangeSelector* Ranges = nullptr; // closed before a sample copy it shows is deleted; may be null

    std::future<void> AnalysisTask;
    std::atomic<bool> Running{false};
    bool Destroyed = false;
    std::atomic<bool> Aborted{false};
    std::atomic<float> Progress{0.f};
    RotateBuffer<std::string> Status;
    bool SavedKeySnap = false;
    std::vector<double> SampleSignal;

    // The worker's body, run on the analysis task with a build of its own; tests replace it.
    std::function<void(DeviceChainBuild&)> ProcessFunc = [](DeviceChainBuild& build) { build.Process(); };

  private:
    void PublishStatus(const std::string& text);
    void StartAnalysis();
    void TakeAnalysis();
    // The settings and the instrument the build reads, copied from this object and the host.
    void SyncBuild(DeviceChainBuild& build) const;
    // Deletes a device of the main chain at once (the range selector first when it shows it).
    void DeleteNow(PelvonarDevice* device);
    void SetSplitBands();
    void ClearCurveSelection(PelvonarDevice* device);

    std::shared_ptr<DeviceChainBuild> WorkerBuild; // the running worker's; handed back when it ends
};

} // namespace ZADRIX
