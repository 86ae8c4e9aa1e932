#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/chain/device_dsp.h"
#include "devices/chain/pelvonar_device.h"
#include "devices/samples/sample_library.h"
#include "foundation/storage.h"
#include "framework/graphics/igraphics_structs.h"
#include "theme/zadrix_color.h"
#include "wavetable/wave_table.h"

namespace ZADRIX
{

struct Hub;
struct DeviceContext;
class DeviceManager;
class DataPixelBridge;
class WaveSelectEditor;

// The last device of a wave designer's chain: two handles mark one cycle of the signal it
// receives, which its render cuts, closes into 2048 samples and shapes with the per-wave
// modifiers of the wave its grab holds. This is the device's model (grab, stored text, render
// snapshot and change test); the cut is wave_cut.h and the render wave_select_render.cpp, the
// handles' drawing and mouse handling wave_select_editor.cpp.
class PelvonarWaveSelector : public PelvonarDevice
{
  public:
    static constexpr int kDeviceType = kWaveSelector;
    static constexpr const char* kName = "SELECT";
    static constexpr const char* kStorageTag = "QX-WS";

    // The handles and the wave whose modifiers the cut cycle gets.
    struct WaveGrab
    {
        // A span of handles at most this small has its blend handles on its ends.
        static constexpr double kMinSpan = 1e-9;
        static constexpr double kMaxWaveBlend = 0.5;

        WaveGrab();

        std::string WaveGrabToString() const;
        // Elements that are missing or not numbers leave their fields; the handles are then
        // brought into order (Sanitize) and the blend handles placed.
        void StringToWaveGrab(const std::string& text);
        // The handles into 0..1 and in order (start <= end), the wave's blend into 0..0.5; a value
        // that is not finite takes its default.
        void Sanitize();
        // Places the blend handles from the wave's blend: side < 0 only the start one, > 0 only
        // the end one, 0 both.
        void UpdateBlendHandles(int side);
        // Moves the dragged handle to the fraction p (clamped to 0..1). True when something
        // changed that needs a render; notify then calls NeedsUpdateFunc and sets Changed.
        bool DragTo(double p, bool notify);
        // DragTo at the fraction of the bridge's data under pixel x.
        void OnMouseDrag(float x, float y, const DataPixelBridge& bridge, bool notify);
        // The fraction of the bridge's data at pixel x, and back.
        static double FractionAt(const DataPixelBridge& bridge, float x);
        static double PixelOf(const DataPixelBridge& bridge, double fraction);
        // The handles' rectangles at the pixel x of their fractions, between the plane's top T
        // and the zero line M, h half their width: start and end above 3/4 of the way, blend
        // handles below.
        static IRECT UpperHandleRect(double x, double T, double M, double h);
        static IRECT LowerHandleRect(double x, double T, double M, double h);
        // Sets the drag (press) or hover flag of the first handle that holds (x, y), in the order
        // blend start, blend end, start, end; false when none does. px maps a fraction to a pixel.
        bool PickHandle(float x, float y, const std::function<double(double)>& px, double T, double M,
                        double h, bool press);
        void ClearDrag() { DragStart = DragEnd = DragBlendStart = DragBlendEnd = false; }
        void ClearHover() { HoverStart = HoverEnd = HoverBlendStart = HoverBlendEnd = false; }

        bool UseViewZeroLine = true;
        std::function<void()> UserInterActedFunc = [] {}; // a handle edit is finished
        std::function<void()> NeedsUpdateFunc = [] {};    // a handle edit needs a render
        Hub* hub = nullptr;
        double WaveStart = 0.25; // fractions of the chain's signal length
        double WaveEnd = 0.75;
        double CutStart = 0.25; // where the last render cut, after snapping
        double CutEnd = 0.75;
        bool CutAtZeroCrossing = true;
        ZadrixColor BlendHandleColor;
        ZadrixColor HandleColor;
        ZadrixColor ActiveHandleColor;
        DeviceContext* Main = nullptr; // gives the main view's zero line; not owned
        WaveTable::Wave Wave;
        double WaveBlendStart = 0.25;
        double WaveBlendEnd = 0.75;
        bool Changed = false; // a drag asked for a render since the last release
        bool DragStart = false, DragEnd = false, DragBlendStart = false, DragBlendEnd = false;
        bool HoverStart = false, HoverEnd = false, HoverBlendStart = false, HoverBlendEnd = false;
    };

    // The render object: the cut. Reads only its snapshot and writes only its own fields and
    // output buffers.
    class dsp : public DeviceDSP
    {
      public:
        void Construct(PelvonarWaveSelector* device);
        // The snapshot (idle thread, no render running).
        void SaveState(PelvonarWaveSelector& device);
        // True while nothing the cut reads differs from the snapshot.
        bool IsEqual(PelvonarWaveSelector& device) const;
        void Process();

        std::vector<double> cycle;    // the last cut cycle, 2048 samples without the modifiers
        std::vector<double> display;  // the modified cycle repeated over the signal length
        WaveGrab grab;                // the snapshot's grab; the render writes its cut positions
        bool distortion = false;      // the designed wavetable belongs to a distortion
        SampleLibrary::Sample sample; // holds the cycle while the modifiers are computed; never in a library
        PelvonarWaveSelector* mDevice = nullptr;

      protected:
        // The buffers its render sizes by the render's length (DeviceDSP::KeptWorkBytes).
        std::size_t TypeWorkBytes() const noexcept override;
        void LetGoOfTypeWork() noexcept override;
    };

    PelvonarWaveSelector();
    ~PelvonarWaveSelector() override;

    // The render object, the device base ("SELECT", type 3), the grab's colours and hooks and, in a
    // chain with an editor, the grab plane and the rows of the controls table.
    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge* bridge, DeviceManager* manager);

    std::string DeviceToString() override;
    void StorageItemToDevice(const StorageProcessor::StorageItem& item, const std::string& text) override;
    void Attach(IGraphics* g, int z) override;
    void Remove(IGraphics* g) override;
    void UpdateBounds() override;
    // The handles are fractions of the signal, so a new record length leaves them.
    void UpdateRecordLength(bool, double) override {}
    // Edits are reported through the changed flag.
    bool GetUserInteracted() override { return false; }
    void Hide(bool hide) override;
    void SetControlsDrawWeight(float weight) override;
    bool IsHidden() override;

    // What a wavetable's owner takes from its designer chain. The cycle of a synchronous render:
    // the chain is rendered on the calling (idle) thread, its first wave select device takes the
    // render's cycle and hands it back; empty when the chain has none or the render failed.
    static std::vector<double> RenderDesignerCycle(DeviceManager& designer);
    // The device whose cycle a finished render gives the edited wave: the chain's last wave
    // select device that is switched on; null for none.
    static PelvonarWaveSelector* LastActiveSelector(const DeviceManager& designer);

    // Whether the chain designs a wave of a distortion's wavetable.
    bool DesignsForDistortion();
    // After a render: the cut cycle, the chain's wave signal and the cut positions from the render
    // object (the wavetable's owner runs it after a synchronous render; the chain after each one).
    void AfterProcess();

    // The rows of the controls: the cut option and the wave's five modifiers, in this order.
    static constexpr const char* kCutRow = "Cut at ZC";
    static constexpr const char* kModifierRows[5] = {"Normalize", "Invert", "ZC Match", "Symmetric", "Blend"};
    // Blend is stored as a fraction of the cycle, 0..0.5, and shown in percent.
    static constexpr double kBlendPercent = 200.0;

    WaveGrab mGrab;
    // An edit of a row: the wave's derived data follow at the next render, which it asks for.
    std::function<void()> mRowEditedFunc = [this]
    {
        mChanged = true;
        mNeedsUpdateFunc();
    };
    std::vector<double> mCutCycle;      // the last render's cycle
    DataPixelBridge* mBridge = nullptr; // the designer view's time axis; not owned
    std::shared_ptr<dsp> mRender;
    // The grab plane and the controls' rows: built when the chain has an editor.
    std::unique_ptr<WaveSelectEditor> mEditor;

  private:
    void AddControlRows();
    void ConstructEditor();
};

} // namespace ZADRIX
