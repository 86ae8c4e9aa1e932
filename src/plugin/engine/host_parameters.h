#pragma once

#include <array>
#include <atomic>
#include <functional>

namespace ZADRIX
{

class PlaybackEngine;

enum EPelvonarParam
{
    kParamGain = 0,
    kParamVelocitySensitivity,
    kParamAttack,
    kParamDecay,
    kParamSustain,
    kParamRelease,
    kNumPelvonarParams
};

struct HostParameterSpec
{
    const char* Name;
    bool IsInteger;
    const char* Unit;
    double Min, Max, Default, Step;
};

// The six automatable parameters, in index order (all linear, no flags, no group).
inline constexpr std::array<HostParameterSpec, kNumPelvonarParams> kHostParameters{{
    {"Gain", false, "dB", -20.0, 10.0, 0.0, 0.01},
    {"Velocity Sensitivity", true, "%", 0.0, 100.0, 0.0, 1.0},
    {"Attack", false, "%", 0.0, 100.0, 10.0, 0.001},
    {"Decay", false, "%", 0.0, 100.0, 10.0, 0.001},
    {"Sustain", false, "%", 0.0, 100.0, 75.0, 0.001},
    {"Release", false, "%", 0.0, 100.0, 10.0, 0.001},
}};

// A parameter's value rounded to its step, clamped to its range and normalised into 0..1.
double NormalisedParameter(const HostParameterSpec& spec, double value) noexcept;

// What the six host parameters change in the instrument. Every change, whichever thread it
// arrives on, only stores single values the audio path reads atomically; it takes no lock, so a
// host change delivered inside the audio callback never waits for the idle step. Work that
// belongs to the editor (knobs, curve points, the velocity control) is handed to hooks that run
// only for changes from the editor side.
class HostParameters
{
  public:
    explicit HostParameters(PlaybackEngine& engine);

    // value: the parameter's plain value (dB or percent).
    void OnParamChange(int index, double value, bool fromEditor) noexcept;

    // Idle step: sends the instrument's own velocity sensitivity back to the host when asked.
    void PushVelocityToHostOnIdle();

    // The editor's own velocity control changed VelocitySensitivityPercent.
    void ChangeVelocitySensitivity();

    // A state load has just set the percentage: the host's next value is replaced by it.
    void VelocityLoadedFromState(double percent) noexcept;

    double Value(int index) const noexcept { return Values[static_cast<std::size_t>(index)].load(); }

    std::atomic<bool> Ready{false};              // false until the main object is constructed
    const std::atomic<bool>* LoadBusy = nullptr; // the state hand-over's busy flag; not owned
    std::atomic<bool> GainChanged{false};
    std::atomic<double> VelocitySensitivityPercent{0.0};
    std::atomic<bool> IgnoreNextVelocityParam{false};
    std::atomic<bool> PushVelocityToHost{false};

    // Sets a host parameter to a normalised value, reporting it to the host as one edit, and
    // re-enters OnParamChange (framework SetParameterValue).
    std::function<void(int index, double normalised)> SetParameterValue;
    // Editor-side follow-ups; empty until the editor exists.
    std::function<void()> VelocityPlaneUpdate;
    std::function<void(int index, double normalised)> EnvelopeEditorUpdate;

  private:
    PlaybackEngine& Engine;
    std::array<std::atomic<double>, kNumPelvonarParams> Values;
};

} // namespace ZADRIX
