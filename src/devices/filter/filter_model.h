#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/chain/device_dsp.h"
#include "devices/chain/pelvonar_device.h"
#include "foundation/storage.h"
#include "framework/graphics/igraphics_structs.h"

namespace ZADRIX
{

struct Hub;
struct DeviceContext;
class DeviceManager;
class DataPixelBridge;
class KeyBoard;

// The filter device: one second-order section of seven kinds whose frequency, Q and gain are
// automation lanes, run `order` times forwards over the whole buffer and `order` times backwards,
// so the result has no phase shift. This is the device's model (lanes, the "Order" row, stored
// text, render snapshot, change test and the pure laws of the render and the view); the render is
// in filter_render.cpp, the view and keyboard in filter_editor.cpp.
class PelvonarFilter : public PelvonarDevice
{
  public:
    static constexpr int kDeviceType = kFilter;
    static constexpr const char* kStorageTag = "QX-FILT";
    static constexpr int kMinOrder = 1;
    static constexpr int kMaxOrder = 8;
    // The keyboard that gives the frequency lane its note scale: 128 keys, notes 0 to 127.
    static constexpr double kLowestKey = 0.0;
    static constexpr double kHighestKey = 127.0;
    static constexpr double kFallbackSampleRate = 44100.0;
    // The lanes after the effect's "Mix-Vol", "Gain", "Pan" and "Width".
    static constexpr std::size_t kFreqLane = 4;
    static constexpr std::size_t kQLane = 5;
    static constexpr std::size_t kGainLane = 6;
    static constexpr std::size_t kTypeLane = 7;
    static constexpr double kMinQ = 0.1, kMaxQ = 10.0, kDefaultQ = 0.707;
    static constexpr double kMinGain = -24.0, kMaxGain = 24.0; // dB
    // The view spans this many dB above and below its centre line.
    static constexpr double kViewRangeDb = 24.0;

    // The TYPE lane's values.
    enum Kind : int
    {
        kLowPass = 0,
        kHighPass = 1,
        kBandPass = 2, // 0 dB peak gain
        kNotch = 3,
        kPeak = 4,
        kLowShelf = 5,
        kHighShelf = 6,
        kKindCount = 7
    };
    static const std::vector<std::string>& KindTexts();

    class FilterUI;

    // One section's coefficients: a0 as computed, the other five divided by it.
    struct FilterMath
    {
        double a0 = 1.0, a1 = 0.0, a2 = 0.0, b0 = 1.0, b1 = 0.0, b2 = 0.0;

        // The RBJ design of the kind (shelves with slope 1, where Q is not used); order is not
        // used. Another kind leaves the coefficients as they are.
        void CalculateCoeffs(double sampleRate, int kind, double frequency, double Q, double gainDb,
                             int order) noexcept;
        // |H| of the section at w radians per sample.
        double Magnitude(double w) const noexcept;
    };

    // --- the laws of the render and the view, pure so that they can be checked alone ---
    // The note mapping of the FREQ lane: v 0 is note lo - 0.5, v 1 note hi + 0.5.
    static double FrequencyOfValue(double v, double lo, double hi, double concertPitch) noexcept;
    static double ValueOfFrequency(double hz, double lo, double hi, double concertPitch) noexcept;
    // The kind a TYPE value stands for, within the seven kinds.
    static int KindOfValue(double value) noexcept;
    // The level in dB that the render gives at w: both directions of every pass, 2 x order x the
    // section's level.
    static double HeardLevelDb(const FilterMath& section, double w, int order) noexcept;

    // The response the view and the device's symbol draw: one point every `step` pixels across
    // rect, -24 dB at the bottom and +24 dB at the top.
    struct ResponsePoint
    {
        float x, y;
    };
    struct ViewValues
    {
        int Kind = kLowPass;
        double Frequency = 440.0; // Hz
        double Q = kDefaultQ;
        double Gain = 0.0; // dB
        int Order = 1;
        double SampleRate = kFallbackSampleRate;
        double ConcertPitch = 440.0;
    };
    static std::vector<ResponsePoint> ResponseCurve(const ViewValues& values, const IRECT& rect, float step);
    // The lanes' current values as the view reads them; false while a lane is missing.
    bool GetViewValues(ViewValues& values) const;

    // The render object.
    class dsp : public DeviceDSP
    {
      public:
        void Construct(PelvonarFilter* device);
        // The state copy (idle thread, no render running).
        void SaveState(const PelvonarFilter& device);
        // True while the order, the concert pitch and the keyboard are as copied.
        bool IsEqual(const PelvonarFilter& device) const;
        // Filters both output buffers in place.
        void Process();

        int RecordLength = 0;
        int TailLength = 0;
        int Order = 1;
        double SampleRate = kFallbackSampleRate;
        double ConcertPitch = 440.0;
        double LowestKey = kLowestKey;
        double HighestKey = kHighestKey;
        PelvonarFilter* Device = nullptr;

      private:
        // The lane's values at samples first..first+count-1 of n: static, or its curve stretched
        // over n samples and mapped onto min..max.
        void LaneValues(std::size_t lane, std::size_t n, double min, double max, std::size_t first,
                        std::size_t count, double* out) const;
        void ComputeCoefficients(std::size_t n, int kind);
        void RunPasses(std::vector<double>& L, std::vector<double>& R, bool backward) const noexcept;

        // A piece of the lanes' values, and the coefficients of every sample, kept between renders
        // for their capacity.
        static constexpr std::size_t kPiece = 4096;
        std::vector<double> Frequencies, Qs, Gains;
        std::vector<double> B0, B1, B2, A1, A2;
        bool OneSection = false; // every lane static: one set serves every sample

      protected:
        // The buffers its render sizes by the render's length (DeviceDSP::KeptWorkBytes).
        std::size_t TypeWorkBytes() const noexcept override;
        void LetGoOfTypeWork() noexcept override;
        std::size_t TypeStageWorkBytes(std::size_t length) const noexcept override;
    };

    PelvonarFilter();
    ~PelvonarFilter() override;

    // Builds the render object, the device base ("FILT", type 15), the lanes and the "Order" row,
    // then the view and the keyboard over the data bridge.
    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge* dataBridge, DeviceManager* manager);
    void SetupDeviceAutomations(const std::string& name);

    // "Order", the number of passes each way.
    std::string DeviceToString() override;
    // Reads "Order" (1 to 8; a missing or unreadable one gives 1).
    void StorageItemToDevice(const StorageProcessor::StorageItem& item, const std::string& text) override;
    void Attach(IGraphics* g, int z) override;
    void Remove(IGraphics* g) override;
    void UpdateBounds() override;
    void Hide(bool hide) override;
    void SetControlsDrawWeight(float weight) override;
    bool IsHidden() override { return false; }

    double ConcertPitch() const;
    double HostSampleRate() const;

    int32_t order = 1;
    std::size_t mOrderRow = 0;             // the "Order" row among the lane table's rows
    DeviceAutomation* mFreqLane = nullptr; // owned by the lane table
    DeviceAutomation* mQLane = nullptr;
    DeviceAutomation* mFilterGainLane = nullptr;
    DeviceAutomation* mTypeLane = nullptr;
    DataPixelBridge* mDataBridge = nullptr; // places the view; not owned
    std::shared_ptr<dsp> mRender;
    std::unique_ptr<FilterUI> mFilterView;
    std::unique_ptr<KeyBoard> mKeyBoard;

  private:
    // Builds the view and the keyboard (the editor's file).
    void ConstructEditor();
};

} // namespace ZADRIX
