#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/chain/device_dsp.h"
#include "devices/chain/pelvonar_device.h"
#include "devices/dsp/basic_reverb.h"
#include "devices/effect_common/effect_lanes.h"
#include "framework/graphics/igraphics_structs.h"

namespace ZADRIX
{

struct Hub;
struct DeviceContext;
class DeviceManager;
class DataPixelBridge;
class IGraphics;
class RoomEditor;

// The reverb of the chain: its input, the whole signal of its place, runs through a 16-channel
// reverb engine with 4 diffusion steps and the device outputs the reverb alone, which the base
// blends with the dry signal by the Mix-Vol lane (10 % for a new device). Size, ReverbTime and
// PreDelay give one value each for the whole render.
class PelvonarRoom : public PelvonarDevice
{
  public:
    static constexpr int kDeviceType = kRoom;
    static constexpr const char* kName = "REVERB";
    static constexpr std::size_t kSizeLane = 4;
    static constexpr std::size_t kReverbTimeLane = 5;
    static constexpr std::size_t kPreDelayLane = 6;
    static constexpr double kInitialMix = 0.1;
    static constexpr double kInitialReverbTimeMs = 100.0;

    static constexpr int kChannels = 16;
    static constexpr int kDiffusionSteps = 4;
    static constexpr int kBlockSize = 2048;

    // ReverbTime is stored as 0..1 and shown as 0..10000 ms along a power law: 0.5 is about 1 s.
    static constexpr double kMaxReverbTimeMs = 10000.0;
    static constexpr double kReverbTimeExponent = 3.321928094887362;     // log2(10)
    static constexpr double kReverbTimeInvExponent = 0.3010299956639812; // log10(2)
    static double ReverbTimeMs(double stored) noexcept;
    static double ReverbTimeStored(double ms) noexcept;

    static const EffectLaneSpec kSizeSpec, kReverbTimeSpec, kPreDelaySpec;

    // Pre-delay in samples: rounded to the nearest sample, halves away from zero.
    static long long PreDelaySamples(double preDelayMs, double sampleRate) noexcept;

    // The picture's two fractions: room size and reverb time, each 0..1.
    struct PictureFractions
    {
        double Size = 0.0;
        double Time = 0.0;
    };

    // The picture of six half-moons whose spread follows the reverb time and whose size follows
    // the room size; also the title icon, without its background (the editor's).
    struct RoomReverbUI
    {
        void DrawRoomUI(IGraphics& g, const IRECT& r, double sizeFrac, double timeFrac,
                        bool background) const;
    };

    class dsp : public DeviceDSP
    {
      public:
        static constexpr std::int32_t kPreRoll = 1024; // samples of silence ahead of the input

        void Construct(PelvonarRoom* device);
        void SaveState(PelvonarRoom& device);
        // The reverb of the input alone, over the record and the tail.
        void Process();

        // The three values of one render: size in ms, reverb time in s, pre-delay in ms.
        struct Values
        {
            double SizeMs = 20.0;
            double ReverbTimeSeconds = 0.1;
            double PreDelayMs = -20.0;
        };
        Values RenderValues() const noexcept;

        std::int32_t RecordLength = 0;
        std::int32_t TailLength = 0;
        double SampleRate = 48000.0;                  // the render's rate, copied with the snapshot
        DeviceAutomation::State* SizeState = nullptr; // not owned
        DeviceAutomation::State* ReverbTimeState = nullptr;
        DeviceAutomation::State* PreDelayState = nullptr;
        BasicReverb<double> Reverb;
        std::int32_t PreRoll = kPreRoll;

      private:
        EngineStopCheck mStop;
        std::vector<double> mChannelIn, mChannelOut; // kChannels x (kBlockSize + kStagger)

      protected:
        // What it keeps between renders (DeviceDSP::KeptWorkBytes): the engine's delay lines and
        // blocks, which follow the room's size and the rate.
        std::size_t TypeWorkBytes() const noexcept override;
        void LetGoOfTypeWork() noexcept override;
    };

    PelvonarRoom();
    ~PelvonarRoom() override;

    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge* bridge, DeviceManager* manager);
    void SetupDeviceAutomations(const std::string& name);

    std::string DeviceToString() override;

    // The picture's fractions from the lanes' static values.
    PictureFractions Fractions() const;

    DeviceAutomation* mSizeLane = nullptr; // owned by the lane table
    DeviceAutomation* mReverbTimeLane = nullptr;
    DeviceAutomation* mPreDelayLane = nullptr;
    RoomReverbUI mPicture;
    std::shared_ptr<dsp> mRender;

    // The device's planes in the editor: built when the chain has one.
    std::unique_ptr<RoomEditor> mEditor;

  private:
    void ConstructEditor();
};

} // namespace ZADRIX
