/*
 * Bridges the six host parameters to the playback engine. Values come from the framework's
 * parameters once InitParams has run, and from the table's defaults before that. OnParamChange
 * sends gain to Engine.GainDb and velocity sensitivity to the scheduler. It applies the four
 * envelope parameters through a lock-free retry loop. Velocity sensitivity also keeps its own
 * percentage, so a state load can replace the host's next value and the idle step can push it back
 * to the host.
 */
#include "plugin/engine/host_parameters.h"

#include <algorithm>
#include <cmath>

#include "framework/shell/iplug_api_base.h"
#include "plugin/engine/playback_engine.h"

namespace ZADRIX
{

double NormalisedParameter(const HostParameterSpec& spec, double value) noexcept
{
    // A NaN or infinite value falls back to the default.
    if (!std::isfinite(value)) value = spec.Default;
    // Snaps to the step grid counted from Min: an Attack of 12.3456 with step 0.001 becomes
    // 12.346, which normalises to 0.12346.
    if (spec.Step > 0.0) value = spec.Min + std::round((value - spec.Min) / spec.Step) * spec.Step;
    value = std::clamp(value, spec.Min, spec.Max);
    const double span = spec.Max - spec.Min;
    // A zero-width range would divide by zero, so it maps to 0.
    return span > 0.0 ? std::clamp((value - spec.Min) / span, 0.0, 1.0) : 0.0;
}

HostParameters::HostParameters(PlaybackEngine& engine) : Engine(engine)
{
    VelocitySensitivityPercent.store(kHostParameters[kParamVelocitySensitivity].Default);
    Engine.Midi.SetVelocitySensitivity(static_cast<float>(VelocitySensitivityPercent.load() / 100.0));
    auto normalised = [this](int k) { return NormalisedParameter(kHostParameters[k], Value(k)); };
    // Plug is still null here, so Value returns each parameter's default.
    Engine.Envelope.UpdateState(normalised(kParamAttack), normalised(kParamDecay), normalised(kParamSustain),
                                normalised(kParamRelease));
}

void HostParameters::InitParams(IPlugAPIBase& plug)
{
    for (int i = 0; i < kNumPelvonarParams; ++i)
    {
        IParam* param = plug.GetParam(i);
        // Plug then stays null, so Value keeps returning defaults.
        if (!param) return; // a plug-in with fewer parameters than the table
        const HostParameterSpec& spec = kHostParameters[static_cast<size_t>(i)];
        if (spec.IsInteger)
            param->InitInt(spec.Name, static_cast<int>(spec.Default), static_cast<int>(spec.Min),
                           static_cast<int>(spec.Max), spec.Unit);
        else
            param->InitDouble(spec.Name, spec.Default, spec.Min, spec.Max, spec.Step, spec.Unit);
    }
    Plug = &plug;
}

double HostParameters::Value(int index) const noexcept
{
    const IParam* param = Plug ? Plug->GetParam(index) : nullptr;
    if (param) return param->Value();
    return index >= 0 && index < kNumPelvonarParams ? kHostParameters[static_cast<size_t>(index)].Default
                                                    : 0.0;
}

void HostParameters::OnParamChange(int index) noexcept
{
    // Changes arriving before Ready are dropped.
    if (index < 0 || index >= kNumPelvonarParams || !Ready.load(std::memory_order_acquire)) return;
    // While a state load is being applied, parameter changes are not applied here.
    if (LoadBusy && LoadBusy->load(std::memory_order_acquire)) return;
    const HostParameterSpec& spec = kHostParameters[static_cast<std::size_t>(index)];
    const double value = Value(index);

    if (index == kParamGain)
    {
        // Non-finite gain falls back to the default and is clamped before the audio path sees it.
        const double db = std::clamp(std::isfinite(value) ? value : spec.Default, spec.Min, spec.Max);
        Engine.GainDb.store(db, std::memory_order_relaxed);
        GainChanged.store(true, std::memory_order_relaxed);
        return;
    }
    if (index == kParamVelocitySensitivity)
    {
        // After a state load, the host's first value is ignored and a push of the loaded
        // percentage is requested instead. While that push is pending, host values leave the
        // percentage alone. Otherwise the value rounds to whole percent: 42.6 gives 43.
        if (IgnoreNextVelocityParam.exchange(false))
            PushVelocityToHost.store(true);
        else if (!PushVelocityToHost.load())
            VelocitySensitivityPercent.store(spec.Min +
                                             NormalisedParameter(spec, value) * (spec.Max - spec.Min));
        // Applied in every branch as a 0..1 factor: 43 % gives 0.43.
        Engine.Midi.SetVelocitySensitivity(static_cast<float>(VelocitySensitivityPercent.load() / 100.0));
        return;
    }
    // The parameter's store precedes its count: a thread that read the stages before it sees the
    // count move.
    EnvelopeStores.fetch_add(1, std::memory_order_seq_cst);
    // Envelope stages 2..5 are applied together, since each target depends on several parameters.
    ApplyEnvelope();
}

void HostParameters::OnHostRestore(int index) noexcept
{
    if (index == kParamVelocitySensitivity)
    {
        // A host restore is authoritative: any ignore or push left pending by an earlier load is
        // cancelled.
        IgnoreNextVelocityParam.store(false);
        PushVelocityToHost.store(false);
    }
    OnParamChange(index);
}

void HostParameters::ApplyEnvelope() noexcept
{
    auto normalised = [this](int k) { return NormalisedParameter(kHostParameters[k], Value(k)); };
    for (;;)
    {
        const std::uint64_t seen = EnvelopeStores.load(std::memory_order_seq_cst);
        // The fences order the targets' stores of two threads as their counts are ordered: a
        // store counted after this thread's check is applied by its own thread after these.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        Engine.Envelope.UpdateState(normalised(kParamAttack), normalised(kParamDecay),
                                    normalised(kParamSustain), normalised(kParamRelease));
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // A store counted during the update may have been read stale, so all four are read and
        // applied again.
        if (EnvelopeStores.load(std::memory_order_seq_cst) == seen) return;
    }
}

void HostParameters::VelocityLoadedFromState(double percent) noexcept
{
    // Clamped to the parameter's 0..100 range.
    VelocitySensitivityPercent.store(std::clamp(percent, 0.0, 100.0));
    IgnoreNextVelocityParam.store(true);
}

void HostParameters::ChangeVelocitySensitivity()
{
    // Truncated to whole percent to match the integer parameter: 42.9 becomes 42.
    const double whole = std::trunc(VelocitySensitivityPercent.load());
    VelocitySensitivityPercent.store(whole);
    // Stores the value, reports one edit to the host and applies it again through OnParamChange.
    if (Plug) Plug->SetParameterValue(kParamVelocitySensitivity, whole / 100.0);
}

void HostParameters::PushVelocityToHostOnIdle()
{
    if (!PushVelocityToHost.load()) return;
    ChangeVelocitySensitivity();
    // Cleared only after the push, so the OnParamChange it triggers still sees the flag and does
    // not overwrite the percentage.
    PushVelocityToHost.store(false);
}

} // namespace ZADRIX
