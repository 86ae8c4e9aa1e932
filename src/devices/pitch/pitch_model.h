#pragma once

#include <memory>
#include <string>
#include <vector>

#include "curves/bezier_chain.h"
#include "devices/chain/device_dsp.h"
#include "devices/chain/pelvonar_device.h"
#include "devices/dsp/pitch_shifter2.h"
#include "devices/effect_common/effect_lanes.h"

namespace ZADRIX
{

struct Hub;
struct DeviceContext;
class DeviceManager;
class DataPixelBridge;
class IGraphics;
class PitchEditor;

// Shifts the pitch of the signal over time, between an octave down and an octave up, without
// changing its length: a Pitch lane in semitones holds one value or follows its curve. The render
// upsamples by 2, shifts each channel and downsamples again. This is the model: the lane, the
// stored text of older versions and the render object.
class PelvonarPitch : public PelvonarDevice
{
  public:
    // The semitone grid and the static-value handle over the work area (pitch_lines_editor.h).
    class PitchLines;

    static constexpr int kDeviceType = kPitch;
    static constexpr const char* kName = "PITCH";
    static constexpr const char* kStorageTag = "QX-PTCH";
    static constexpr std::size_t kPitchLane = 4;
    // The lane stores v in 0..1 for 24 v - 12 semitones; the shifter takes v x 2400 - 1200 cents.
    static constexpr double kLowCents = -1200.0;
    static constexpr double kHighCents = 1200.0;
    static constexpr double kFallbackRate = 44100.0;
    static double SemitonesToStored(double semitones) { return (semitones + 12.0) / 24.0; }
    static double StoredToSemitones(double stored) { return stored * 24.0 - 12.0; }

    static const EffectLaneSpec kPitchSpec;

    class dsp : public DeviceDSP
    {
      public:
        void Construct(PelvonarPitch* device);
        void SaveState(PelvonarPitch& device);
        bool IsEqual(const PelvonarPitch& device) const;
        void Process();

        // The pitch values of the record (Size of them): the static value repeated (no Values), or
        // the lane's curve as the chain evaluated it for this render, read where it stands; a curve
        // the chain did not evaluate is evaluated into scratch.
        struct Curve
        {
            const std::vector<double>* Values = nullptr;
            double Value = 0.0;
            std::size_t Size = 0;
        };
        Curve PitchValues(std::vector<double>& scratch);

        PelvonarPitch* mDevice = nullptr;
        bool UseStaticValue = false;
        double StaticValue = 0.5;
        BezierChain::PointVector Points; // deep copy of the Pitch lane's curve
        int RecordLength = 0;
        int TailLength = 0;
        double RenderRate = kFallbackRate;

      private:
        EngineStopCheck mStop;
        PitchShifter2 mShifter;
    };

    PelvonarPitch();
    ~PelvonarPitch() override;

    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge* bridge, DeviceManager* manager);
    void SetupDeviceAutomations(const std::string& name);

    std::string DeviceToString() override;
    // Reads the forms of older versions, which kept the mix and the curve outside the lanes.
    void StorageItemToDevice(const StorageProcessor::StorageItem& item, const std::string& text) override;
    bool GetUserInteracted() override;
    // The pitch lines in the editor (pitch_editor.cpp).
    void Attach(IGraphics* g, int z) override;
    void Remove(IGraphics* g) override;
    void UpdateBounds() override;
    void Hide(bool hide) override;
    void SetControlsDrawWeight(float weight) override;

    DataPixelBridge* mBridge = nullptr;     // the chain view's time axis; not owned
    DeviceAutomation* mPitchLane = nullptr; // owned by the lane table
    std::shared_ptr<dsp> mRender;

    // The device's planes in the editor: built when the chain has one.
    std::unique_ptr<PitchEditor> mEditor;

  private:
    void ConstructEditor();
};

} // namespace ZADRIX
