// One plug-in instance driven by our host: creation through the factory,
// processing set-up, blocks of audio with events and parameter changes, and
// state in and out.
#pragma once

#include "host/host_objects.h"
#include "host/vst3_module.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <memory>
#include <string>
#include <vector>

namespace ZADRIX::Host
{

class PluginInstance
{
  public:
    // Creates and initialises the module's first "Audio Module Class" class.
    static std::unique_ptr<PluginInstance> Create(VST3Module& module, std::string& error);
    // Takes over one reference to a component made elsewhere (e.g. in this
    // process, without a module) and initialises it the same way.
    static std::unique_ptr<PluginInstance> Adopt(Steinberg::Vst::IComponent* component, std::string& error);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    // setBusArrangements, bus activation and setupProcessing; not while active. offline: the set-up
    // and every block say kOffline (a render, an export) instead of kRealtime.
    bool Setup(double sampleRate, int maxBlock, bool use64Bit, int outputChannels = 2, bool offline = false);
    bool Activate();
    void Deactivate();
    bool IsActive() const { return mActive; }
    // The blocks from now on say kOffline (or kRealtime) whatever the set-up said, as Ardour's
    // export names kOffline only in its blocks.
    void SetBlocksOffline(bool offline)
    {
        mProcessMode = offline ? Steinberg::Vst::kOffline : Steinberg::Vst::kRealtime;
    }

    // One block of n frames; the transport advances by n. Events and changes may be null.
    Steinberg::tresult Process(int n, EventList* events = nullptr, ParameterChanges* changes = nullptr,
                               EventList* outEvents = nullptr);
    // Output sample of the last block, converted to double whatever the sample size.
    double Output(int channel, int frame) const;
    int OutputChannels() const { return mOutputChannels; }

    Steinberg::tresult GetState(std::vector<uint8_t>& bytes);
    // Restores the component, then gives the controller the same state.
    Steinberg::tresult SetState(const std::vector<uint8_t>& bytes);

    Steinberg::Vst::IComponent* Component() const { return mComponent; }
    Steinberg::Vst::IAudioProcessor* Processor() const { return mProcessor; }
    Steinberg::Vst::IEditController* Controller() const { return mController; }
    ComponentHandler& Handler() { return mHandler; }
    Steinberg::Vst::ProcessContext& Context() { return mContext; }

  private:
    PluginInstance() = default;
    bool Initialise(Steinberg::IPluginFactory* factory, std::string& error);

    HostApplication mHostApp;
    ComponentHandler mHandler;
    Steinberg::Vst::IComponent* mComponent = nullptr;
    Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
    Steinberg::Vst::IEditController* mController = nullptr;
    bool mSeparateController = false;
    bool mActive = false;
    bool mUse64 = false;
    Steinberg::int32 mProcessMode = Steinberg::Vst::kRealtime;
    int mMaxBlock = 0;
    int mOutputChannels = 2;
    double mSampleRate = 48000.0;
    std::vector<std::vector<float>> mOut32;
    std::vector<std::vector<double>> mOut64;
    std::vector<float*> mOut32Ptrs;
    std::vector<double*> mOut64Ptrs;
    Steinberg::Vst::ProcessContext mContext{};
};

} // namespace ZADRIX::Host
