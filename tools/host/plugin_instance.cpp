/*
 * Drives one VST3 plug-in as a host would. Create or Adopt produces an instance whose component is
 * initialised with the host application object, with its processor and, when one exists, its
 * controller already queried. Setup fixes the buses, sample size and buffers; Activate starts
 * processing; each Process call runs one block into owned buffers that Output reads back. The
 * destructor undoes these steps in reverse, and state moves through in-memory streams.
 */
#include "host/plugin_instance.h"

#include <cmath>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace ZADRIX::Host
{

std::unique_ptr<PluginInstance> PluginInstance::Create(VST3Module& module, std::string& error)
{
    IPluginFactory* factory = module.Factory();
    std::unique_ptr<PluginInstance> p(new PluginInstance());

    TUID cid{};
    bool found = false;
    // The scan stops at the first class whose category matches the audio-effect category; the loop
    // condition checks found, so later matches are ignored.
    for (int32 i = 0; i < factory->countClasses() && !found; ++i)
    {
        PClassInfo info{};
        if (factory->getClassInfo(i, &info) == kResultOk &&
            std::strcmp(info.category, kVstAudioEffectClass) == 0)
        {
            std::memcpy(cid, info.cid, sizeof(TUID));
            found = true;
        }
    }
    if (!found)
    {
        error = "the factory has no \"Audio Module Class\" class";
        return nullptr;
    }

    IPluginFactory3* factory3 = nullptr;
    // Only factories exposing IPluginFactory3 receive the host context, before any instance is
    // created; the reference queryInterface added is released at once.
    if (factory->queryInterface(IPluginFactory3::iid, reinterpret_cast<void**>(&factory3)) == kResultOk)
    {
        factory3->setHostContext(&p->mHostApp);
        factory3->release();
    }

    if (factory->createInstance(cid, IComponent::iid, reinterpret_cast<void**>(&p->mComponent)) !=
            kResultOk ||
        !p->mComponent)
    {
        // Cleared so that the destructor, which runs as p leaves scope, releases nothing.
        p->mComponent = nullptr;
        error = "createInstance failed";
        return nullptr;
    }
    // Initialise has already set error; destroying p here terminates and releases the component.
    if (!p->Initialise(factory, error)) return nullptr;
    return p;
}

std::unique_ptr<PluginInstance> PluginInstance::Adopt(IComponent* component, std::string& error)
{
    std::unique_ptr<PluginInstance> p(new PluginInstance());
    // The instance owns the reference from here on, even if initialisation fails; with a null
    // factory, the only possible controller is the component itself.
    p->mComponent = component;
    if (!component)
    {
        error = "no component";
        return nullptr;
    }
    if (!p->Initialise(nullptr, error)) return nullptr;
    return p;
}

// The component is initialised before any other query. The controller is the component itself when
// it implements IEditController, or else one created from the factory by the component's
// controller class id. Only that separate controller is initialised here and terminated in the
// destructor. Having no controller is not an error.
bool PluginInstance::Initialise(IPluginFactory* factory, std::string& error)
{
    if (mComponent->initialize(&mHostApp) != kResultOk)
    {
        error = "initialize failed";
        return false;
    }
    if (mComponent->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor)) != kResultOk)
    {
        mProcessor = nullptr;
        error = "the component is not an audio processor";
        return false;
    }
    if (mComponent->queryInterface(IEditController::iid, reinterpret_cast<void**>(&mController)) != kResultOk)
    {
        // A plug-in with a separate controller class.
        mController = nullptr;
        TUID controllerID{};
        if (factory && mComponent->getControllerClassId(controllerID) == kResultOk &&
            factory->createInstance(controllerID, IEditController::iid,
                                    reinterpret_cast<void**>(&mController)) == kResultOk &&
            mController)
        {
            mSeparateController = true;
            mController->initialize(&mHostApp);
        }
        else
            mController = nullptr;
    }
    if (mController) mController->setComponentHandler(&mHandler);
    return true;
}

// Processing stops before the controller and processor are released, and the component is
// terminated last.
PluginInstance::~PluginInstance()
{
    Deactivate();
    if (mController)
    {
        mController->setComponentHandler(nullptr);
        if (mSeparateController) mController->terminate();
        mController->release();
    }
    if (mProcessor) mProcessor->release();
    if (mComponent)
    {
        mComponent->terminate();
        mComponent->release();
    }
}

// Refuses to run while active. Any outputChannels other than 1 asks for stereo, and no input bus
// is requested. Event buses are activated only when the plug-in reports them. Members change only
// after every plug-in call has succeeded.
bool PluginInstance::Setup(double sampleRate, int maxBlock, bool use64Bit, int outputChannels, bool offline)
{
    if (mActive) return false;
    SpeakerArrangement out = outputChannels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
    if (mProcessor->setBusArrangements(nullptr, 0, &out, 1) != kResultOk) return false;
    mComponent->activateBus(kAudio, kOutput, 0, true);
    if (mComponent->getBusCount(kEvent, kInput) > 0) mComponent->activateBus(kEvent, kInput, 0, true);
    if (mComponent->getBusCount(kEvent, kOutput) > 0) mComponent->activateBus(kEvent, kOutput, 0, true);
    if (mProcessor->canProcessSampleSize(use64Bit ? kSample64 : kSample32) != kResultTrue) return false;
    const int32 mode = offline ? kOffline : kRealtime;
    ProcessSetup setup{mode, use64Bit ? kSample64 : kSample32, maxBlock, sampleRate};
    if (mProcessor->setupProcessing(setup) != kResultOk) return false;
    mProcessMode = mode;
    mUse64 = use64Bit;
    mMaxBlock = maxBlock;
    mSampleRate = sampleRate;
    mOutputChannels = outputChannels;
    // Both sample-size buffers are allocated; Process and Output choose one by mUse64.
    mOut32.assign(static_cast<size_t>(outputChannels), std::vector<float>(static_cast<size_t>(maxBlock)));
    mOut64.assign(static_cast<size_t>(outputChannels), std::vector<double>(static_cast<size_t>(maxBlock)));
    // The transport restarts at sample zero at 120 BPM in 4/4; Process derives the musical
    // positions from this.
    mContext = {};
    mContext.sampleRate = sampleRate;
    mContext.tempo = 120.0;
    mContext.timeSigNumerator = 4;
    mContext.timeSigDenominator = 4;
    mContext.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kTimeSigValid |
                     ProcessContext::kProjectTimeMusicValid | ProcessContext::kBarPositionValid;
    return true;
}

bool PluginInstance::Activate()
{
    if (mActive) return true;
    // setProcessing runs only after setActive succeeds, and its result is not checked.
    if (mComponent->setActive(true) != kResultOk) return false;
    mProcessor->setProcessing(true);
    mActive = true;
    return true;
}

void PluginInstance::Deactivate()
{
    if (!mActive) return;
    mProcessor->setProcessing(false);
    mComponent->setActive(false);
    mActive = false;
}

tresult PluginInstance::Process(int n, EventList* events, ParameterChanges* changes, EventList* outEvents)
{
    // A block longer than the buffers grows every channel. The pointer arrays are rebuilt on every
    // call, since resizing can move channel data.
    if (n > static_cast<int>(mOut32.empty() ? 0 : mOut32[0].size()))
    {
        for (auto& c : mOut32)
            c.resize(static_cast<size_t>(n));
        for (auto& c : mOut64)
            c.resize(static_cast<size_t>(n));
    }
    mOut32Ptrs.clear();
    mOut64Ptrs.clear();
    for (auto& c : mOut32)
        mOut32Ptrs.push_back(c.data());
    for (auto& c : mOut64)
        mOut64Ptrs.push_back(c.data());

    AudioBusBuffers out{};
    out.numChannels = mOutputChannels;
    if (mUse64)
        out.channelBuffers64 = mOut64Ptrs.data();
    else
        out.channelBuffers32 = mOut32Ptrs.data();

    // At 48000 Hz and 120 BPM a beat lasts 24000 samples, so sample 60000 is beat 2.5, and the bar
    // starts at floor(2.5/4)*4 = 0.
    const double samplesPerBeat = 60.0 * mSampleRate / mContext.tempo;
    mContext.projectTimeMusic = static_cast<double>(mContext.projectTimeSamples) / samplesPerBeat;
    mContext.barPositionMusic = std::floor(mContext.projectTimeMusic / 4.0) * 4.0;

    ProcessData data{};
    data.processMode = mProcessMode;
    data.symbolicSampleSize = mUse64 ? kSample64 : kSample32;
    data.numSamples = n;
    data.numInputs = 0;
    data.numOutputs = 1;
    data.outputs = &out;
    data.inputParameterChanges = changes;
    data.inputEvents = events;
    data.outputEvents = outEvents;
    data.processContext = &mContext;
    const tresult result = mProcessor->process(data);
    // The transport advances even when process fails.
    mContext.projectTimeSamples += n;
    return result;
}

// channel must be below OutputChannels() and frame below the buffer length; neither is checked.
double PluginInstance::Output(int channel, int frame) const
{
    return mUse64 ? mOut64[static_cast<size_t>(channel)][static_cast<size_t>(frame)]
                  : mOut32[static_cast<size_t>(channel)][static_cast<size_t>(frame)];
}

tresult PluginInstance::GetState(std::vector<uint8_t>& bytes)
{
    MemoryStream stream;
    const tresult result = mComponent->getState(&stream);
    // bytes receives whatever the stream holds, even on failure.
    bytes = stream.Bytes();
    return result;
}

tresult PluginInstance::SetState(const std::vector<uint8_t>& bytes)
{
    MemoryStream stream(bytes);
    const tresult result = mComponent->setState(&stream);
    if (result == kResultOk && mController)
    {
        // A fresh stream lets the controller read from the start; the controller gets it only
        // after the component accepted the state, and its result is ignored.
        MemoryStream again(bytes);
        mController->setComponentState(&again);
    }
    return result;
}

} // namespace ZADRIX::Host
