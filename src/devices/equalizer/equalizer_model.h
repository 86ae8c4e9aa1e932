#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devices/chain/device_dsp.h"
#include "devices/chain/pelvonar_device.h"
#include "devices/dsp/fixed_data_fft.h"
#include "devices/effect_common/effect_lanes.h"
#include "devices/equalizer/eq_band_model.h"
#include "foundation/storage.h"

namespace ZADRIX
{

struct Hub;
struct DeviceContext;
class DeviceManager;
class DataPixelBridge;
class EQGUI;

// The equaliser: bands drawn in an editor of its own, applied to the whole rendered signal at once
// in the frequency domain with zero phase, and the filtered spectrum shown back in the editor. This
// is the device's model (fields, stored text, render snapshot, change test); its render is in
// equalizer_render.cpp, its editor in equalizer_editor.cpp.
class PelvonarEQ : public PelvonarDevice
{
  public:
    static constexpr int kDeviceType = kEQ;
    static constexpr const char* kStorageTag = "QX-EQ";
    static constexpr int kKeyCount = 132; // notes 0 to 131 on the frequency axis

    // The render object. Everything the render reads is copied into it on the idle thread; the
    // mutex guards the measured spectrum, which the worker writes and the idle step copies out.
    class dsp : public DeviceDSP
    {
      public:
        // Installs the state copy, the change test and the render hook.
        void Construct(PelvonarEQ* device);

        // The state copy (idle thread, no render running).
        void SaveState(PelvonarEQ& device);
        // True while the bands, the edge flag and the on switch are as copied.
        bool IsEqual(const PelvonarEQ& device) const;
        // Filters the left and then the right output channel in place (once when they are alike).
        void Process();
        // Filters one channel in place; false when a stop left it unfiltered.
        bool FilterChannel(std::vector<double>& channel);
        bool AbortRequested() const { return ShouldStop(); }

        std::unique_ptr<EQModel> Shadow; // the snapshot's bands; receives the spectrum
        bool ShadowIsOn = true;
        bool PreserveSymmetry = true;
        std::string ChainText; // the band chain's text at the snapshot, for the change test
        FixedDataFFT FFT;
        double SnapshotSampleRate = 44100.0;
        FixedDataFFT::KeyboardAxis Axis;
        std::vector<double> AmpMap;
        std::mutex Mutex;
        bool SpectrumFresh = false; // a channel was measured since the idle step's last copy
        PelvonarEQ* Device = nullptr;
        EngineStopCheck mStop; // the transform's questions

      protected:
        // The filter's work on one channel of the whole signal (FixedDataFFT::FilterWorkBytes).
        std::size_t TypeStageWorkBytes(std::size_t length) const noexcept override;
        // The buffers its render sizes by the render's length (DeviceDSP::KeptWorkBytes).
        std::size_t TypeWorkBytes() const noexcept override;
        void LetGoOfTypeWork() noexcept override;
    };

    PelvonarEQ();
    ~PelvonarEQ() override;

    // Builds the render object, the device base ("EQ", type 5), the editor on the view's bridge,
    // the 132-key axis and the "PS" row.
    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge* viewBridge, DeviceManager* manager);

    std::string DeviceToString() override;
    void StorageItemToDevice(const StorageProcessor::StorageItem& item, const std::string& text) override;
    void Attach(IGraphics* g, int z) override;
    void Remove(IGraphics* g) override;
    void UpdateBounds() override;
    void OnIdle() override;
    bool GetUserInteracted() override;
    void Hide(bool hide) override;
    void SetControlsDrawWeight(float weight) override;
    bool IsHidden() override;

    // The idle step's copy of the last measured spectrum; skipped while the worker filters. True when
    // a new spectrum was copied.
    bool CopySpectrum();
    // The editor object (its planes and its bands); the bands alone as Bands().
    EQGUI& Editor();
    EQModel& Bands() { return *mEQ; }
    const EQModel& Bands() const { return *mEQ; }

    DataPixelBridge* mViewBridge = nullptr; // the view the device draws in; not owned
    std::size_t mPSRow = 0;                 // the "PS" row among the lane table's rows
    bool PreserveSymmetry = true; // the edge bins stay and follow the curve; clear: they are removed
    std::shared_ptr<dsp> mRender;

  private:
    // Builds the editor object over the view's bridge (the editor's file). Built with the device:
    // the bands live in it.
    void ConstructBands();
    // The rest of the editor, built when the device's editor is (the editor's file): the hooks of
    // the "PS" row and the oscillogram drawn as the combined curve.
    void ConstructEditor();

    std::unique_ptr<EQModel> mEQ; // an EQGUI: the editor with its bands
};

} // namespace ZADRIX
