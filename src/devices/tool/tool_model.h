#pragma once

#include <memory>
#include <string>
#include <vector>

#include "curves/bezier_chain.h"
#include "devices/chain/device_dsp.h"
#include "devices/chain/pelvonar_device.h"
#include "devices/samples/sample_modifier.h"

namespace ZADRIX
{

struct Hub;
struct DeviceContext;
class DeviceManager;
class DataPixelBridge;
class ToolEditor;

// Applies to the incoming signal what the sampler applies to its sample: the sample modifier cuts
// a crop range out of it, stretches it by resampling, may invert it and places it; a drawn gain
// curve shapes the placed signal; everything outside the placement is silent. This is the model:
// modifier, gain curve, stored text and render object.
class PelvonarTool : public PelvonarDevice
{
  public:
    static constexpr int kDeviceType = kTool;
    static constexpr const char* kName = "Tool";
    static constexpr const char* kStorageTag = "QX-TOOL";
    // The gain curve's inner points sit just inside its ends, so the placed signal rises from and
    // falls to silence within one sample.
    static constexpr double kInnerStart = 1e-9;
    static constexpr double kInnerEnd = 0.999999999;

    class dsp : public DeviceDSP
    {
      public:
        void Construct(PelvonarTool* device);
        void SaveState(PelvonarTool& device);
        bool IsEqual(const PelvonarTool& device) const;
        void Process();

        PelvonarTool* mDevice = nullptr;
        BezierChain::PointVector GainPoints; // deep copy of the gain curve
        SampleModifier::Values Values;       // copy of the modifier's values
        std::vector<double> GainData;        // the gain curve over the placed signal
        int RecordLength = 0;
        std::vector<double> ModifiedL, ModifiedR; // the incoming channels, cropped, stretched, inverted

      protected:
        // The buffers its render sizes by the render's length (DeviceDSP::KeptWorkBytes).
        std::size_t TypeWorkBytes() const noexcept override;
        void LetGoOfTypeWork() noexcept override;
        std::size_t TypeStageWorkBytes(std::size_t length) const noexcept override;
    };

    PelvonarTool();
    ~PelvonarTool() override;

    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge* bridge, DeviceManager* manager);

    std::string DeviceToString() override;
    void StorageItemToDevice(const StorageProcessor::StorageItem& item, const std::string& text) override;
    bool GetUserInteracted() override;
    void Attach(IGraphics* g, int z) override;
    void Remove(IGraphics* g) override;
    void UpdateBounds() override;
    void OnIdle() override;
    void Hide(bool hide) override;
    void SetControlsDrawWeight(float weight) override;
    bool IsHidden() override;

    // Placement and crop over the whole record (or the known signal length when shorter),
    // stretch 1; the inversion stays.
    void ResetToRecord();
    // The record's length in the modifier's units (SampleModifier::kUnitRate) at the host's rate.
    double RecordInUnits() const;
    // The reset of the Reset button and a double click on the placed signal: ResetToRecord, no
    // inversion, a new render and an undo step.
    void ResetSample();
    // Refreshes the editor's rows and buttons (the selected device only); nothing headless.
    void UpdateVT_Controls();

    DataPixelBridge* mBridge = nullptr; // the chain view's time axis; not owned
    SampleModifier mModifier;
    BezierChain mGainCurve; // gain over the placed signal, x and y in 0..1
    std::shared_ptr<dsp> mRender;

    // The device's planes in the editor: built when the chain has one.
    std::unique_ptr<ToolEditor> mEditor;

  private:
    void ConstructEditor();
};

} // namespace ZADRIX
