#include "editor/zadrix_pelvonar.h"

#include "framework/shell/iplug_vst3.h"
#include "plugin/engine/host_parameters.h"

namespace ZADRIX
{

ZadrixPelvonar::ZadrixPelvonar()
{
    AudioThread_Proxy = [this](int i, sample** inputs, sample** outputs, int nChannels)
    { ProcessAudio(i, inputs, outputs, nChannels); };
}

ZadrixPelvonar::~ZadrixPelvonar()
{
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
    static_assert(static_cast<int>(kNumParams) == static_cast<int>(kNumPelvonarParams));
    for (int i = 0; i < kNumParams; ++i)
    {
        const HostParameterSpec& spec = kHostParameters[static_cast<size_t>(i)];
        if (spec.IsInteger)
            API->GetParam(i)->InitInt(spec.Name, static_cast<int>(spec.Default), static_cast<int>(spec.Min),
                                      static_cast<int>(spec.Max), spec.Unit);
        else
            API->GetParam(i)->InitDouble(spec.Name, spec.Default, spec.Min, spec.Max, spec.Step, spec.Unit);
    }
}

void ZadrixPelvonar::UpdateSyncEngine(const ITimeInfo&, int, int) noexcept {}

void ZadrixPelvonar::ProcessAudio(int sampleIndex, sample**, sample** outputs, int nChannels) noexcept
{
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
    if (!Ready) return;
}

bool ZadrixPelvonar::ConstrainEditorResize(int&, int&) const
{
    return true;
}

std::string ZadrixPelvonar::StateTextForHost() const
{
    std::lock_guard<std::mutex> lock(mStateTextMutex);
    return mStateText;
}

void ZadrixPelvonar::QueueHostStateText(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mStateTextMutex);
    mStateText = text;
}

} // namespace ZADRIX
