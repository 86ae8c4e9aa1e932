#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/chain/device_dsp.h"
#include "devices/chain/pelvonar_device.h"
#include "devices/dsp/disperser.h"
#include "devices/effect_common/effect_lanes.h"

namespace ZADRIX
{

struct Hub;
struct DeviceContext;
class DeviceManager;
class DataPixelBridge;
class DisperserEditor;

// Smears the phase of one frequency band of its input through the dispersion engine. The chain
// builds one only from a stored or pasted device text; it has no entry in the add-device menu.
// Seven lanes of its own drive it, and the MIX lane also sets the dispersion's wet share.
class PelvonarDisperser : public PelvonarDevice
{
  public:
    static constexpr int kDeviceType = kDisperser;
    static constexpr const char* kName = "DSPRSR";
    static constexpr std::size_t kFirstOwnLane = 4;
    static constexpr std::size_t kLaneCount = 7;
    static constexpr std::size_t kMixLane = 0;

    // The seven lanes in creation order: Amount, Tilt, Band-L, Band-H, Stereo, Latency, Trim.
    static const std::array<EffectLaneSpec, kLaneCount> kLaneSpecs;

    class dsp : public DeviceDSP
    {
      public:
        void Construct(PelvonarDisperser* device);
        void SaveState(PelvonarDisperser& device);
        void Process();

        // Whether every input of a render holds its static value.
        bool AllStatic() const noexcept;
        // The inputs of a render whose inputs all hold their static values.
        Disperser::Params StaticParams() const noexcept;
        // The per-sample inputs of a render where some follow their curves: a static input is its
        // value in fixed (not copied), a curve input its evaluated curve, mapped onto the input's range
        // (the last value holds through the tail).
        Disperser::VaryingInputs VaryingInputs(const Disperser::Params& fixed) const noexcept;

        std::int32_t RecordLength = 0;
        std::int32_t TailLength = 0;
        double SampleRate = 48000.0;
        // Amount, Tilt, Band-L, Band-H, Stereo, Latency, Trim, then MIX; not owned.
        std::array<DeviceAutomation::State*, kLaneCount> LaneStates{};
        DeviceAutomation::State* MixState = nullptr;

      private:
        void DisperseChannel(const std::vector<double>& input, std::vector<double>& output, Disperser& engine,
                             bool allStatic);

        EngineStopCheck mStop;
    };

    PelvonarDisperser();
    ~PelvonarDisperser() override;

    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge* bridge, DeviceManager* manager);
    void SetupDeviceAutomations(const std::string& name);

    std::array<DeviceAutomation*, kLaneCount> mLanes{}; // owned by the lane table
    std::shared_ptr<dsp> mRender;

    // The device's planes in the editor: built when the chain has one.
    std::unique_ptr<DisperserEditor> mEditor;

  private:
    void ConstructEditor();
};

} // namespace ZADRIX
