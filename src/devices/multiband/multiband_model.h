#pragma once

#include <array>
#include <cstddef>
#include <functional>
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

// The multiband device: splits its input into 2, 3 or 4 zero-phase Butterworth bands, each
// rendered through a device sub-chain of its own; the chain sums the bands. This is the device's
// model (the "Bands" row, the split lanes, the sub-chains, stored text, render snapshot and the
// pure laws of the split); the render is in multiband_render.cpp, the band view in
// multiband_editor.cpp.
class PelvonarMultiband : public PelvonarDevice
{
  public:
    static constexpr int kDeviceType = kMultiband;
    static constexpr const char* kStorageTag = "QX-MB";
    static constexpr int kMinBands = 2;
    static constexpr int kMaxBands = 4;
    static constexpr int kDefaultBands = 3;
    static constexpr double kFallbackSampleRate = 44100.0;
    static constexpr double kSqrt2 = 1.41421356; // the sections' damping, as the split has always used
    // The band view's logarithmic axis.
    static constexpr double kViewLowHz = 20.0;
    static constexpr double kViewHighHz = 20000.0;
    // The split lanes after the effect's "Mix-Vol", "Gain", "Pan" and "Width".
    static constexpr std::size_t kSplitLowLane = 4;
    static constexpr std::size_t kSplitMidLane = 5;
    static constexpr std::size_t kSplitHighLane = 6;
    static constexpr double kSplitMidFallback = 1000.0; // Hz, without a SplitMid lane

    class MultibandUI;

    // The names of the sub-chains for a band count (2 to 4), and the band view's labels and
    // colours.
    static const std::vector<std::string>& BandNames(int bands);
    static const std::vector<std::string>& BandLabels(int bands);
    static const std::vector<std::string>& BandColors(int bands);

    // One second-order section with a0 normalised to 1.
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double unused0 = 0.0, unused1 = 0.0;

        static Biquad LowPass(double splitHz, double sampleRate) noexcept;
        static Biquad HighPass(double splitHz, double sampleRate) noexcept;
        // |H|^2 at w radians per sample.
        double SquaredMagnitude(double w) const noexcept;
    };

    // The band buffers of one render, kept from render to render for their capacity.
    class BandSplitter
    {
      public:
        // Band i of n of left and right into bandL and bandR: high-passed at every split below it
        // and low-passed at its own, each section forwards and backwards (zero phase). Nothing for
        // a band outside 0..n-1.
        static void GetBand(int i, int n, const std::vector<double>& left, const std::vector<double>& right,
                            const std::vector<double>& splits, double sampleRate, std::vector<double>& bandL,
                            std::vector<double>& bandR);
    };

    // --- laws of the split and the view ---
    // Applies a section forwards and then backwards, each pass from zero state.
    static void ZeroPhase(const Biquad& section, std::vector<double>& signal) noexcept;
    // The splits a render uses for the band count and the three lanes' values (ascending).
    static std::vector<double> SplitsFor(int bands, const double* low, const double* mid, const double* high);
    // The band view's squared magnitude of band j at w.
    static double BandResponse(int band, int bands, const std::vector<double>& splits, double w,
                               double sampleRate);
    // The band view's logarithmic axis: 20 Hz at 0, 20000 Hz at 1.
    static double FrequencyOfViewFraction(double fraction);
    static double ViewFractionOfFrequency(double hz);
    // The split lane a drag at the view fraction moves: the nearest split, ties to the lower in
    // four bands and to SplitHigh in three; nullptr without lanes.
    DeviceAutomation* SplitLaneNearest(double fraction) const;
    // Moves the nearest split to the frequency at the view fraction.
    void DragSplitTo(double fraction);
    // The splits of the lanes' current values, as the view and the snapshot read them.
    std::vector<double> CurrentSplits() const;

    // The render object.
    class dsp : public DeviceDSP
    {
      public:
        void Construct(PelvonarMultiband* device);
        void SaveState(const PelvonarMultiband& device);
        // The band of the chain index into the output buffers; the input itself outside a band.
        void Process();

        int NumBands = kDefaultBands;
        std::vector<double> Splits; // Hz, ascending
        double SampleRate = kFallbackSampleRate;
        PelvonarMultiband* Device = nullptr;
    };

    PelvonarMultiband();
    ~PelvonarMultiband() override;

    // Builds the render object, the device base ("MULTIBAND", type 14), the band view and the rows.
    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge* dataBridge, DeviceManager* manager);
    void SetupDeviceAutomations(const std::string& name);
    // Sets the band count (below 3 gives 2, above 4 gives 4) and brings the sub-chains in line: new
    // ones are added, the last ones and their devices dropped, all renamed in order.
    void SetNumBands(int bands, bool force);
    void UpdateAutomationVisibility();

    // "NumBands".
    std::string DeviceToString() override;
    void StorageItemToDevice(const StorageProcessor::StorageItem& item, const std::string& text) override;
    void Attach(IGraphics* g, int z) override;
    void Remove(IGraphics* g) override;
    void UpdateBounds() override;
    void Hide(bool hide) override;
    void SetControlsDrawWeight(float weight) override;
    bool IsHidden() override { return false; }

    double HostSampleRate() const;
    // Index of the row's current sub-chain, 0 when it is not found.
    int SelectedBand() const;

    int32_t mNumBands = kDefaultBands;
    DeviceAutomation* mSplitLow = nullptr; // owned by the device base
    DeviceAutomation* mSplitMid = nullptr;
    DeviceAutomation* mSplitHigh = nullptr;
    std::size_t mBandsRow = 0; // the "Bands" row among the lane table's rows
    std::function<void()> OnBandsChangedFunc;
    std::shared_ptr<dsp> mRender;
    std::unique_ptr<MultibandUI> mBandView;
    DataPixelBridge* mDataBridge = nullptr; // places the band view; not owned

  private:
    // Builds the band view and sets up the "Bands" row (the editor's file).
    void ConstructEditor();
    // The "Bands" row's unit text and callbacks (the editor's file).
    void ConfigureBandsRow();
    // Shows or hides a split lane's row and value as its RowHidden says (the editor's file).
    void ShowSplitLane(DeviceAutomation* lane);
    // Re-lays out and redraws after the band count changed (the editor's file).
    void RefreshAfterBandChange();
};

} // namespace ZADRIX
