#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "curves/bezier_chain.h"
#include "devices/chain/device_dsp.h"
#include "devices/chain/pelvonar_device.h"
#include "foundation/storage.h"

namespace ZADRIX
{

struct Hub;
struct DeviceContext;
class DeviceManager;
class DataPixelBridge;
class WaveDesignEditor;

// The generator of a wave designer's chain: one cycle drawn as a curve (x the phase, y the
// amplitude, rendered as 2y - 1), rendered as a steady periodic signal whose drawn cycle fills the
// middle half of the chain's signal. This is the device's model (curve, stored text, render
// snapshot and change test); the render is wave_design_render.cpp, the curve's plane
// wave_design_editor.cpp.
class PelvonarWaveDesigner : public PelvonarDevice
{
  public:
    static constexpr int kDeviceType = kWaveDesigner;
    static constexpr const char* kName = "DESIGN";
    static constexpr const char* kStorageTag = "QX-WD";
    // The drawn cycle's place in the chain's signal, as fractions of its length.
    static constexpr double kRangeStart = 0.25;
    static constexpr double kRangeEnd = 0.75;

    class dsp : public DeviceDSP
    {
      public:
        void Construct(PelvonarWaveDesigner* device);
        // The snapshot (idle thread, no render running).
        void SaveState(PelvonarWaveDesigner& device);
        bool IsEqual(const PelvonarWaveDesigner& device) const;
        void Process();

        // The signal of a curve evaluated at n points (data), whose cycle lies between the
        // fractions rangeStart and rangeEnd of n: the cycle resampled to that span, continued
        // backwards before it and forwards after it with the period of the cycle less one sample,
        // as 2y - 1 over n + tail samples. shouldStop is asked at the render's stop points; an
        // empty result means it answered true.
        static std::vector<double> PeriodicSignal(const std::vector<double>& data, int n, int tail,
                                                  double rangeStart, double rangeEnd,
                                                  const std::function<bool()>& shouldStop);

        BezierChain::PointVector points; // the curve at the last snapshot
        std::vector<double> data;        // the curve at every sample of the signal
        double rangeStart = 0.0;         // the cycle's span in the signal; the curve's x range once synced
        double rangeEnd = 1.0;
        PelvonarWaveDesigner* mDevice = nullptr;

      protected:
        // The buffers its render sizes by the render's length (DeviceDSP::KeptWorkBytes).
        std::size_t TypeWorkBytes() const noexcept override;
        void LetGoOfTypeWork() noexcept override;
    };

    PelvonarWaveDesigner();
    ~PelvonarWaveDesigner() override;

    // The render object, the device base ("DESIGN", type 2), the default cycle (up to +1 at a
    // quarter, down to -1 at three quarters, both ends fixed at 0) and, in a chain with an editor,
    // the curve's plane over the chain view.
    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge* bridge, DeviceManager* manager);

    std::string DeviceToString() override;
    void StorageItemToDevice(const StorageProcessor::StorageItem& item, const std::string& text) override;
    void Attach(IGraphics* g, int z) override;
    void Remove(IGraphics* g) override;
    void UpdateBounds() override;
    void OnIdle() override;
    // Inner points keep their time in samples; the fixed ends stay at the cycle's ends.
    void UpdateRecordLength(bool scale, double factor) override;
    bool GetUserInteracted() override;
    void Hide(bool hide) override;
    void SetControlsDrawWeight(float weight) override;
    bool IsHidden() override;

    BezierChain mCurve;                 // one cycle: x the phase, y 0..1 the amplitude
    DataPixelBridge* mBridge = nullptr; // the designer view's time axis; not owned
    std::shared_ptr<dsp> mRender;

  private:
    // Holds the cycle's first and last points at zero, after construction and after every load.
    void PinEnds();
    void ConstructEditor();
    std::unique_ptr<WaveDesignEditor> mEditor;
};

} // namespace ZADRIX
