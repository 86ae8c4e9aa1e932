/*
 * Sets up a minimal processor for the host: the constructor routes the audio proxy to
 * ProcessAudio, and Construct stores the host pointers, initialises the parameters and raises
 * Ready. The destructor lowers Ready under Mutex. Audio output is silence, and the state text for
 * the host sits behind its own mutex, apart from Mutex.
 */
#include "editor/zadrix_pelvonar.h"

#include "framework/shell/iplug_vst3.h"

namespace ZADRIX
{

ZadrixPelvonar::ZadrixPelvonar()
{
    AudioThread_Proxy = [this](int i, sample** inputs, sample** outputs, int nChannels)
    { ProcessAudio(i, inputs, outputs, nChannels); };
}

ZadrixPelvonar::~ZadrixPelvonar()
{
    // Taking Mutex first lets an OnIdle or OnParamChange already inside its lock finish before
    // Ready turns false.
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    Ready = false;
}

void ZadrixPelvonar::Construct(IPlugVST3* plug, IPlugAPIBase* api, IPlugProcessor* processor,
                               IEditorDelegate* delegate, bool)
{
    Plug = plug;
    API = api;
    Processor = processor;
    Delegate = delegate;
    InitParams();
    Ready = true;
}

void ZadrixPelvonar::InitParams()
{
    if (!API) return;
    API->GetParam(kGain)->InitDouble("Gain", 0.0, -20.0, 10.0, 0.01, "dB");
    API->GetParam(kVelocitySensitivity)->InitInt("Velocity Sensitivity", 0, 0, 100, "%");
    API->GetParam(kAttack)->InitDouble("Attack", 10.0, 0.0, 100.0, 0.001, "%");
    API->GetParam(kDecay)->InitDouble("Decay", 10.0, 0.0, 100.0, 0.001, "%");
    API->GetParam(kSustain)->InitDouble("Sustain", 75.0, 0.0, 100.0, 0.001, "%");
    API->GetParam(kRelease)->InitDouble("Release", 10.0, 0.0, 100.0, 0.001, "%");
}

void ZadrixPelvonar::UpdateSyncEngine(const ITimeInfo&, int, int) noexcept {}

void ZadrixPelvonar::ProcessAudio(int sampleIndex, sample**, sample** outputs, int nChannels) noexcept
{
    // At most two channels are zeroed, whatever nChannels reports.
    for (int c = 0; c < 2 && c < nChannels; ++c)
        outputs[c][sampleIndex] = 0.0;
}

void ZadrixPelvonar::ProcessMidiMsg(const IMidiMsg&) noexcept {}

void ZadrixPelvonar::OnParamChangeAudio(int) noexcept {}

void ZadrixPelvonar::OnParamChange(int, double, bool)
{
    if (!Ready) return;
    std::lock_guard<std::recursive_mutex> lock(Mutex);
}

void ZadrixPelvonar::OnIdle()
{
    if (!Ready) return;
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    // Checked again under the lock, since the destructor may clear Ready between the first check
    // and taking the lock.
    if (!Ready) return;
}

bool ZadrixPelvonar::ConstrainEditorResize(int&, int&) const
{
    return true;
}

std::string ZadrixPelvonar::StateTextForHost() const
{
    std::lock_guard<std::mutex> lock(mStateTextMutex);
    // Returned by value, so the caller holds its own string once the lock is released.
    return mStateText;
}

void ZadrixPelvonar::QueueHostStateText(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mStateTextMutex);
    mStateText = text;
}

} // namespace ZADRIX
