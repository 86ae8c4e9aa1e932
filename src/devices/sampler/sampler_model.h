#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "curves/bezier_chain.h"
#include "devices/chain/device_dsp.h"
#include "devices/chain/pelvonar_device.h"
#include "devices/samples/sample_library.h"
#include "devices/samples/sample_modifier.h"

namespace ZADRIX
{

struct Hub;
struct DeviceContext;
class DeviceManager;
class DataPixelBridge;
class SamplerEditor;
class SamplerServices;

// What loading a sample does to the work area's length: 0 "Keep" leaves it, 1 "Extend" lengthens
// it to a longer sample, 2 "Fit" sets it to the sample's length. Any other stored value is kept
// and acts as "Keep".
struct SampleBrowserMode
{
    static constexpr int kKeep = 0;
    static constexpr int kExtend = 1;
    static constexpr int kFit = 2;
    // The adaption takes at most this much of a sample.
    static constexpr double kMaxAdaptMs = 16000.0;

    int Mode = kKeep;

    // A "Mode" element with the mode as an integer.
    std::string SBOToString() const;
    // A text without a readable "Mode" leaves the mode as it is.
    void StringToSBO(const std::string& text);
};

// The length a sample of ms milliseconds gives the work area at rate, and whether a mode changes
// the work area from its current length to it.
double AdaptedWorkAreaLength(double ms, double rate);
bool ModeAdaptsWorkArea(int mode, double adapted, double current);

// The device that puts a recorded sound into the kick: one sample of the instrument's library,
// cropped, stretched, placed and inverted by the sample modifier and shaped by a gain curve over
// the placed audio. A generator: it renders its own signal. This is the model: its fields, stored
// text, the sample it plays, its queued requests and its render object.
class PelvonarSampler : public PelvonarDevice
{
  public:
    static constexpr int kDeviceType = kSampler;
    static constexpr const char* kName = "SAMPLE";
    static constexpr const char* kStorageTag = "QX-SMPLR";
    // The gain curve's inner points sit just inside its ends, as the tool's.
    static constexpr double kInnerStart = 0.000000001;
    static constexpr double kInnerEnd = 0.999999999;

    // A load asked for by the editor or the range selector and carried out by the next idle step;
    // exactly one of sample and path is set by every writer.
    struct SampleLoadRequest
    {
        bool pending = false;
        SampleLibrary::Sample* sample = nullptr;
        std::filesystem::path path;
        bool adaptLength = false;
        bool analyse = false;
    };

    class dsp : public DeviceDSP
    {
      public:
        void Construct(PelvonarSampler* device);
        void SaveState(PelvonarSampler& device);
        bool IsEqual(const PelvonarSampler& device) const;
        void Process();

        PelvonarSampler* mDevice = nullptr;
        BezierChain::PointVector GainPoints; // deep copy of the gain curve
        SampleModifier::Values Values;       // copy of the modifier's values
        std::vector<double> GainData;        // the gain curve over the written part of the sample
        double RenderRate = 0.0;
        bool Stereo = false;
        std::vector<double> LeftSource, RightSource; // the sample's channels at the render rate
        std::vector<double> ModifiedL, ModifiedR;    // their written part, modified

      protected:
        // The buffers its render sizes by the render's length (DeviceDSP::KeptWorkBytes).
        std::size_t TypeWorkBytes() const noexcept override;
        void LetGoOfTypeWork() noexcept override;
        std::size_t TypeStageWorkBytes(std::size_t length) const noexcept override;
    };

    PelvonarSampler();
    ~PelvonarSampler() override;

    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge* bridge, DeviceManager* manager);

    std::string DeviceToString() override;
    void StorageItemToDevice(const StorageProcessor::StorageItem& item, const std::string& text) override;
    void Attach(IGraphics* g, int z) override;
    void Remove(IGraphics* g) override;
    void UpdateBounds() override;
    void OnIdle() override;
    void UpdateRecordLength(bool scale, double factor) override;
    bool GetUserInteracted() override;
    void Hide(bool hide) override;
    void SetControlsDrawWeight(float weight) override;
    bool IsHidden() override;

    // Points the device at a library sample (or none) and, with one, sets the modifier to the
    // whole sample, limited to the record.
    void SetSample(SampleLibrary::Sample* sample);
    // Puts a library sample into the device: the work area's adaption first, then SetSample, the
    // device marked as edited and the follow-ups of the range selector and the analysis.
    void LoadSample(SampleLibrary::Sample* sample, bool adapt, bool analyse);
    // Reads a file (empty: the clipboard's audio file) into the library and loads it. False when
    // nothing could be read; the device is then unchanged.
    bool LoadSample(const std::filesystem::path& path, bool adapt, bool analyse);
    // Placement and crop back to the whole sample (or record), stretch 1; a library sample also
    // loses its inversion and is rendered again.
    void ResetSample();
    // Refreshes the editor's rows and buttons (the selected device only); nothing headless.
    void UpdateVT_Controls();

    // Queues a load for the chain's next idle step, which carries it out and renders it.
    void RequestLoad(SampleLoadRequest request);
    // The idle step's own parts: the queued load (always emptied), and the analysis and range
    // selector follow-ups once they can run.
    void CarryOutLoadRequest();
    void RunFollowUps();
    // Counts an idle step for the clipboard check: true on the steps that ask the clipboard (the
    // first, then every eleventh).
    bool ClipboardPollDue();

    // The browser's stored state: mBrowserText, or the editor's browser once the user changed it.
    std::string BrowserStorageText();
    void SetBrowserStorageText(const std::string& text);

    // The rate the device renders at: the host's, or the sample's own before the host set one up.
    double RenderRate() const;
    // A sample's length and the record's in the modifier's units (SampleModifier::kUnitRate).
    static double LengthInUnits(SampleLibrary::Sample& sample);
    double RecordInUnits() const;
    // Channel c (0 or 1, or the last the sample has) at rate: the sample's own or its cache.
    static const std::vector<double>& ChannelAtRate(SampleLibrary::Sample& sample, int c, double rate);
    // The instrument's library, or null in a chain without one.
    SampleLibrary* Library() const;
    SamplerServices* Services() const;

    DataPixelBridge* mBridge = nullptr; // the chain view's time axis; not owned
    SampleModifier mModifier;
    SampleLibrary::Sample* mSample = nullptr; // borrowed from the instrument's library
    BezierChain mGainCurve;                   // gain over the placed sample, x and y in 0..1
    SampleBrowserMode mBrowserMode;
    // The browser's stored state as read (empty: the browser's own defaults), written back as it
    // was until the user changes the editor's browser; whether the editor was built changes nothing.
    std::string mBrowserText;
    std::shared_ptr<dsp> mRender;

    SampleLoadRequest mLoadRequest;
    bool toggleAnalysis = false;
    bool reloadRangeSelector = false;
    bool openRangeSelector = false;
    int clipboardPollCount = 11;

    // The device's planes in the editor: built when the chain has one.
    std::unique_ptr<SamplerEditor> mEditor;

  private:
    void ConstructEditor();
};

} // namespace ZADRIX
