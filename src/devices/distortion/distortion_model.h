#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/chain/device_dsp.h"
#include "devices/chain/pelvonar_device.h"
#include "devices/effect_common/effect_lanes.h"
#include "wavetable/wave_table.h"

namespace ZADRIX
{

struct Hub;
class IGraphics;
struct DeviceContext;
class DeviceManager;
class DataPixelBridge;
class DistortionEditor;

// A wavetable waveshaper: every sample is taken as a fraction of the peak of its half-cycle, that
// fraction is read as a phase of the device's own wavetable at a morph position, and the result
// is cross-faded with the sample by an amount. The morph and the amount are lanes. This is the
// model: table, lanes, stored text, the wave designer's hooks and the render object.
class PelvonarDistortion : public PelvonarDevice
{
  public:
    static constexpr int kDeviceType = kDistortion;
    static constexpr const char* kName = "DISTORT";
    static constexpr const char* kStorageTag = "QX-DIST";
    static constexpr const char* kEditorTag = "DISTWaveTableEditor";
    static constexpr std::size_t kMorphLane = 4;
    static constexpr std::size_t kAmountLane = 5;

    static const EffectLaneSpec kMorphSpec, kAmountSpec;

    // The table a new device starts with: six analytic transfer shapes.
    static const std::string& DefaultWaveTableText();
    // The 3-D view of a new device's wavetable panel.
    static const std::string& Default3DViewText();

    class dsp : public DeviceDSP
    {
      public:
        void Construct(PelvonarDistortion* device);
        void SaveState(PelvonarDistortion& device);
        // True while the table's text equals the one of the copy; the lanes are compared by the base.
        bool IsEqual(const PelvonarDistortion& device) const;
        void Process();
        // One channel of the waveshaper, input to output (same length).
        void Shape(const std::vector<double>& input, std::vector<double>& output) noexcept;

        // The cross-fade weight of an amount: smoothstep of the amount clamped to 0..1.
        static double AmountWeight(double amount) noexcept;
        // The table phase of a sample u (-1..1 of its half-cycle's peak): moved by 1e-7 towards
        // the middle so that the ends of a wave are never read exactly.
        static double PhaseOf(double u) noexcept;

        PelvonarDistortion* mDevice = nullptr;
        WaveTable::DSP TableCopy;
        DeviceAutomation::State* MorphState = nullptr; // not owned
        DeviceAutomation::State* AmountState = nullptr;
    };

    PelvonarDistortion();
    ~PelvonarDistortion() override;

    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge* bridge, DeviceManager* manager);
    // The table's hooks: the user-edit report and the wave designer's text hooks.
    void InitWaveTableCallbacks();

    std::string DeviceToString() override;
    void StorageItemToDevice(const StorageProcessor::StorageItem& item, const std::string& text) override;
    // The editor's panel follows the device: these forward to it when there is one.
    void Attach(IGraphics* g, int z) override;
    void Remove(IGraphics* g) override;
    void UpdateBounds() override;
    void OnIdle() override;
    void Hide(bool hide) override;

    // The wavetable panel's stored block: the table and its 3-D view.
    std::string WaveTableEditorGUIToString() const;
    void StringToWaveTableEditorGUI(const StorageProcessor::StorageItem& item, const std::string& text);

    // The designer chain of the wave being designed, as "OSCWaveDesigner" text.
    std::string DesignerToString() const;
    // Rebuilds the designer chain from such a text, with this device as its owner; false when the
    // text holds none.
    bool StringToDesigner(const std::string& text);

    WaveTable mWaveTable;                          // the shaping table
    std::string m3DViewText = Default3DViewText(); // the panel's 3-D view as stored ("3DViewPort")
    DeviceAutomation* mMorphLane = nullptr;        // owned by the lane table
    DeviceAutomation* mAmountLane = nullptr;
    std::function<void()> mMorphChangeFunc;  // after a change of the morph lane's value
    std::function<void()> mAmountChangeFunc; // after a change of the amount lane's value
    // Rebuilds the wavetable panel from the table; the editor installs it, the model only calls it.
    std::function<void()> mPanelRebuildFunc = [] {};
    std::shared_ptr<dsp> mRender;

    // The device's planes in the editor: built when the chain has one.
    std::unique_ptr<DistortionEditor> mEditor;

  private:
    void ConstructEditor();
};

} // namespace ZADRIX
