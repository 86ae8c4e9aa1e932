#pragma once

#include <memory>
#include <string>
#include <vector>

#include "curves/bezier_chain.h"
#include "devices/chain/device_dsp.h"
#include "devices/chain/pelvonar_device.h"

namespace ZADRIX
{

struct Hub;
struct DeviceContext;
class DeviceManager;
class DataPixelBridge;
class IGraphics;
class EnvelopeEditor;

// Multiplies the signal by an amplitude curve drawn over the record, holds the curve's last value
// into the tail and fades the tail's second half smoothly to silence. This is the model: the
// curve, its stored text, the render object and the numbers of the curve's value label.
class PelvonarEnvelope : public PelvonarDevice
{
  public:
    static constexpr int kDeviceType = kEnvelope;
    static constexpr const char* kName = "ENV";
    static constexpr const char* kStorageTag = "QX-ENV";

    class dsp : public DeviceDSP
    {
      public:
        void Construct(PelvonarEnvelope* device);
        void SaveState(PelvonarEnvelope& device);
        bool IsEqual(const PelvonarEnvelope& device) const;
        void Process();

        // The tail gain at sample i of a record of n samples and a tail of t: 1 over the record
        // and the tail's first half, then 1 - smoothstep down to 0 at the tail's last sample.
        static double TailFade(int i, int n, int t) noexcept;

        PelvonarEnvelope* mDevice = nullptr;
        BezierChain::PointVector Points; // deep copy of the amplitude curve
        std::vector<double> CurveData;   // the curve at every sample of the record
        int RecordLength = 0;
        int TailLength = 0;

      protected:
        // The buffers its render sizes by the render's length (DeviceDSP::KeptWorkBytes).
        std::size_t TypeWorkBytes() const noexcept override;
        void LetGoOfTypeWork() noexcept override;
        std::size_t TypeStageWorkBytes(std::size_t length) const noexcept override;
    };

    PelvonarEnvelope();
    ~PelvonarEnvelope() override;

    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge* bridge, DeviceManager* manager);

    std::string DeviceToString() override;
    std::string StoppableDeviceToString(const StopCheck& stop) override;
    void StorageItemToDevice(const StorageProcessor::StorageItem& item, const std::string& text) override;
    void UpdateRecordLength(bool scale, double factor) override;
    bool GetUserInteracted() override;
    // The curve's plane in the editor (envelope_editor.cpp).
    void Attach(IGraphics* g, int z) override;
    void Remove(IGraphics* g) override;
    void UpdateBounds() override;
    void OnIdle() override;
    void Hide(bool hide) override;
    void SetControlsDrawWeight(float weight) override;
    bool IsHidden() override;

    // --- the value label's numbers ---
    // The level in dB of a pointer at height y above a view whose centre line lies at centreY and
    // whose full scale is fullScale pixels away from it; 1e-16 stands in for a ratio of 0.
    static float LabelLevelDb(double centreY, double fullScale, double y) noexcept;
    // The note at pitch-curve height p (0..1) on a keyboard from note lo to note hi.
    static double LabelNote(double p, double lo, double hi) noexcept;
    // Hertz of a note: note 9 sounds at a 32nd of the concert pitch.
    static double NoteFrequency(double note, double concertPitch) noexcept;

    DataPixelBridge* mBridge = nullptr; // the chain view's time axis; not owned
    BezierChain mAmplitudeCurve;        // gain over the record, x and y in 0..1
    std::shared_ptr<dsp> mRender;

    // The device's planes in the editor: built when the chain has one.
    std::unique_ptr<EnvelopeEditor> mEditor;

  private:
    void ConstructEditor();
};

} // namespace ZADRIX
