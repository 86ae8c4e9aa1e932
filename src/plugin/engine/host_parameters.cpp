#include "plugin/engine/host_parameters.h"

#include <algorithm>
#include <cmath>

#include "plugin/engine/playback_engine.h"

namespace ZADRIX
{

double NormalisedParameter(const HostParameterSpec& spec, double value) noexcept
{
    if (!std::isfinite(value)) value = spec.Default;
    if (spec.Step > 0.0) value = spec.Min + std::round((value - spec.Min) / spec.Step) * spec.Step;
    value = std::clamp(value, spec.Min, spec.Max);
    const double span = spec.Max - spec.Min;
    return span > 0.0 ? std::clamp((value - spec.Min) / span, 0.0, 1.0) : 0.0;
}

HostParameters::HostParameters(PlaybackEngine& engine) : Engine(engine)
{
    for (std::size_t k = 0; k < Values.size(); ++k)
        Values[k].store(kHostParameters[k].Default);
    VelocitySensitivityPercent.store(kHostParameters[kParamVelocitySensitivity].Default);
    Engine.Midi.SetVelocitySensitivity(static_cast<float>(VelocitySensitivityPercent.load() / 100.0));
    auto normalised = [this](int k) { return NormalisedParameter(kHostParameters[k], Value(k)); };
    Engine.Envelope.UpdateState(normalised(kParamAttack), normalised(kParamDecay), normalised(kParamSustain),
                                normalised(kParamRelease));
}

void HostParameters::OnParamChange(int index, double value, bool fromEditor) noexcept
{
    if (index < 0 || index >= kNumPelvonarParams || !Ready.load(std::memory_order_acquire)) return;
    if (LoadBusy && LoadBusy->load(std::memory_order_acquire)) return;
    Values[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
    const HostParameterSpec& spec = kHostParameters[static_cast<std::size_t>(index)];

    if (index == kParamGain)
    {
        const double db = std::clamp(std::isfinite(value) ? value : spec.Default, spec.Min, spec.Max);
        Engine.GainDb.store(db, std::memory_order_relaxed);
        GainChanged.store(true, std::memory_order_relaxed);
        return;
    }
    if (index == kParamVelocitySensitivity)
    {
        if (IgnoreNextVelocityParam.exchange(false))
            PushVelocityToHost.store(true);
        else if (!PushVelocityToHost.load())
            VelocitySensitivityPercent.store(spec.Min +
                                             NormalisedParameter(spec, value) * (spec.Max - spec.Min));
        Engine.Midi.SetVelocitySensitivity(static_cast<float>(VelocitySensitivityPercent.load() / 100.0));
        if (fromEditor && VelocityPlaneUpdate) VelocityPlaneUpdate();
        return;
    }
    auto normalised = [this](int k) { return NormalisedParameter(kHostParameters[k], Value(k)); };
    Engine.Envelope.UpdateState(normalised(kParamAttack), normalised(kParamDecay), normalised(kParamSustain),
                                normalised(kParamRelease));
    if (fromEditor && EnvelopeEditorUpdate) EnvelopeEditorUpdate(index, normalised(index));
}

void HostParameters::VelocityLoadedFromState(double percent) noexcept
{
    VelocitySensitivityPercent.store(std::clamp(percent, 0.0, 100.0));
    IgnoreNextVelocityParam.store(true);
}

void HostParameters::ChangeVelocitySensitivity()
{
    const double whole = std::trunc(VelocitySensitivityPercent.load());
    VelocitySensitivityPercent.store(whole);
    if (SetParameterValue) SetParameterValue(kParamVelocitySensitivity, whole / 100.0);
}

void HostParameters::PushVelocityToHostOnIdle()
{
    if (!PushVelocityToHost.load()) return;
    ChangeVelocitySensitivity();
    PushVelocityToHost.store(false);
}

} // namespace ZADRIX
