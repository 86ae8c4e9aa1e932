#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "devices/chain/device_dsp.h"
#include "devices/chain/pelvonar_device.h"
#include "devices/effect_common/effect_lanes.h"
#include "framework/graphics/igraphics_structs.h"

namespace ZADRIX
{

struct Hub;
struct DeviceContext;
class DeviceManager;
class DataPixelBridge;
class IGraphics;
class ClipperEditor;

// Passes the signal through one symmetric transfer curve: unchanged up to a knee, a monotone
// cubic knee, and above it a line whose slope is one over a compression ratio. Ceiling, Ratio
// and Softness are lanes of their own. This is the model: lanes, curve maths and render object.
class PelvonarClipper : public PelvonarDevice
{
  public:
    static constexpr int kDeviceType = kClipper;
    static constexpr const char* kName = "CLIP";
    // The device's own lanes follow Mix-Vol, Gain, Pan and Width.
    static constexpr std::size_t kCeilingLane = 4;
    static constexpr std::size_t kRatioLane = 5;
    static constexpr std::size_t kSoftnessLane = 6;

    // Lane values as the curve reads them: the ceiling's linear amplitude is stored and the
    // lane shows it in dB through these two conversions.
    static constexpr double kDbToLinear = 0.1151292546497;   // ln(10) / 20
    static constexpr double kLinearToDb = 8.685889638065037; // 20 / ln(10)
    static constexpr double kLowestCeilingDb = -30.0;
    static double CeilingDbToLinear(double db) { return std::exp(kDbToLinear * db); }
    static double CeilingLinearToDb(double linear) { return kLinearToDb * std::log(std::abs(linear)); }

    static const EffectLaneSpec kCeilingSpec, kRatioSpec, kSoftnessSpec;

    // The transfer curve's parameters; set from the lanes before every use.
    struct ClipperMath
    {
        double Ceiling = 1.0;  // linear amplitude c
        double Softness = 0.0; // knee softness s, 0..1
        double Ratio = 1.0;    // N of N:1 above the knee; +infinity is a flat line

        // From the lane values: ceiling in dB, ratio and softness in percent.
        static ClipperMath FromLaneValues(float ceilingDb, float ratioPercent,
                                          float softnessPercent) noexcept;
        // The output for input x; odd in x.
        double GetClippingCurveY(double x) const noexcept;
    };

    // The look of the curve view and the view's own copy of the curve parameters.
    struct Clipper
    {
        struct Settings
        {
            IColor BackgroundColor = IColor::FromColorCodeStr("#110d2d");
            IColor CurveColor = IColor::FromColorCodeStr("#ffffff");
            IColor CeilingColor = IColor::FromColorCodeStr("#0eb4a0");
        };

        Settings mSettings;
        ClipperMath mMath;

        // The view: the curve of mMath in the square centred in r, the ceiling line, clipped to a
        // rounded square (the editor's).
        void DrawClippingCurve(IGraphics& g, const IRECT& r) const;
    };

    // The render object: the three lane snapshots and the lengths, copied before each render.
    class dsp : public DeviceDSP
    {
      public:
        void Construct(PelvonarClipper* device);
        void SaveState(PelvonarClipper& device);
        // Curves both channels in place over the record and the tail.
        void Process();

        DeviceAutomation::State* CeilingState = nullptr; // not owned
        DeviceAutomation::State* SoftnessState = nullptr;
        DeviceAutomation::State* RatioState = nullptr;
        std::int32_t RecordLength = 0;
        std::int32_t TailLength = 0;
    };

    PelvonarClipper();
    ~PelvonarClipper() override;

    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge* bridge, DeviceManager* manager);
    // The separator and the Ceiling, Ratio and Softness lanes.
    void SetupDeviceAutomations(const std::string& name);

    // The Clipper writes nothing of its own: its lanes are the base's.
    std::string DeviceToString() override;

    // The curve parameters of the lanes' static values, whatever their modes (the curve view).
    ClipperMath StaticMath() const;

    DeviceAutomation* mCeilingLane = nullptr; // owned by the lane table
    DeviceAutomation* mRatioLane = nullptr;
    DeviceAutomation* mSoftnessLane = nullptr;
    Clipper mClipper;
    std::shared_ptr<dsp> mRender;

    // The device's planes in the editor: built when the chain has one.
    std::unique_ptr<ClipperEditor> mEditor;

  private:
    void ConstructEditor();
};

} // namespace ZADRIX
