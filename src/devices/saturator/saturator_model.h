#pragma once

#include <array>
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
class SaturatorEditor;

// Bends every sample through a normalised tanh curve whose steepness (Drive), exponent (Shape)
// and level-dependent scaling (Pressure) are lanes, then scales the whole signal back to the peak
// it had. This is the model: lanes, transfer function and render object.
class PelvonarSaturator : public PelvonarDevice
{
  public:
    static constexpr int kDeviceType = kSaturator;
    static constexpr const char* kName = "SAT";
    static constexpr std::size_t kDriveLane = 4;
    static constexpr std::size_t kPressureLane = 5;
    static constexpr std::size_t kShapeLane = 6;
    // A new Drive lane starts here, while its default (what a reset gives) is 50.
    static constexpr double kInitialDrive = 30.0;

    static const EffectLaneSpec kDriveSpec, kPressureSpec, kShapeSpec;

    // The transfer function's parameters from the lane values (Drive 0..100, Pressure and Shape
    // -100..100); Saturate is y(x), with y(1) = 1 and y(-x) = -y(x).
    struct Curve
    {
        double A = 1.0; // drive factor, 0.1 .. 20.1
        double E = 1.0; // exponent, 0 .. 2
        double G = 0.0; // pressure slope, -0.5 .. 0.5

        static Curve FromLaneValues(float drive, float pressure, float shape) noexcept;
        // ceiling multiplies the tanh terms (1 in the render); the denominator is kept at or above
        // minDenominator (0 in the render, 0.1 in the view).
        double Saturate(double x, double ceiling = 1.0, double minDenominator = 0.0) const noexcept;
    };

    // The curve view: its look and the parameters last drawn.
    struct Saturator
    {
        struct Settings
        {
            Settings();
            std::array<bool, 8> Flags{}; // 6: the ceiling line, 7: the grid; the others are not read
            std::array<IColor, 8> Colors{};
        };
        static constexpr int kCeilingLineFlag = 6;
        static constexpr int kGridFlag = 7;

        Settings mSettings;
        double DriveFactor = 1.0;
        double Ceiling = 1.0;
        double PressureFactor = 1.0;
        double Exponent = 1.0;

        // Takes the curve's parameters (the view keeps the ones it last drew).
        void SetCurve(const Curve& curve);
        // The view: the transfer curve over -2..2 in the square centred in r, with the grid at
        // gridStep when its flag is set (the editor's).
        void DrawSaturationCurve(IGraphics& g, const IRECT& r, double gridStep) const;
    };

    class dsp : public DeviceDSP
    {
      public:
        void Construct(PelvonarSaturator* device);
        void SaveState(PelvonarSaturator& device);
        // Saturates both channels over the record and the tail, then restores the input's peak.
        void Process();

        std::int32_t SignalLength = 0;
        std::int32_t TailLength = 0;
        DeviceAutomation::State* DriveState = nullptr; // not owned
        DeviceAutomation::State* PressureState = nullptr;
        DeviceAutomation::State* ShapeState = nullptr;
    };

    PelvonarSaturator();
    ~PelvonarSaturator() override;

    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge* bridge, DeviceManager* manager);
    void SetupDeviceAutomations(const std::string& name);

    std::string DeviceToString() override;

    // The curve of the lanes' static values (what the view draws).
    Curve StaticCurve() const;

    DeviceAutomation* mDriveLane = nullptr; // owned by the lane table
    DeviceAutomation* mPressureLane = nullptr;
    DeviceAutomation* mShapeLane = nullptr;
    Saturator mSaturator;
    std::shared_ptr<dsp> mRender;

    // The device's planes in the editor: built when the chain has one.
    std::unique_ptr<SaturatorEditor> mEditor;

  private:
    void ConstructEditor();
};

} // namespace ZADRIX
