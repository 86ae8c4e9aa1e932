#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace ZADRIX
{

class PlaybackEngine;
class IPlugAPIBase;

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

// What the six host parameters change in the instrument. The framework's parameters
// are the one store of their values; a change is applied once, on whatever thread
// it arrives, to the single values the audio path reads (GainDb, the scheduler's
// velocity factor, the envelope's targets). Applying takes no lock, so a host
// change delivered inside the audio callback never waits for the idle step.
class HostParameters
{
  public:
    explicit HostParameters(PlaybackEngine& engine);

    // Declares the six parameters on the plug-in's list; their values are read
    // from there from now on, and the velocity push goes to the host through it.
    void InitParams(IPlugAPIBase& plug);

    // Applies parameter index's current value to the audio path.
    void OnParamChange(int index) noexcept;
    // The host restored a saved state and with it parameter index's value. The host's value is
    // the one the state was saved with: it replaces whatever an earlier load of ours still meant
    // to send the host, and nothing is sent back.
    void OnHostRestore(int index) noexcept;

    // Idle step: sends the instrument's own velocity sensitivity back to the host when asked.
    void PushVelocityToHostOnIdle();

    // The editor's own velocity control changed VelocitySensitivityPercent.
    void ChangeVelocitySensitivity();

    // A state load has just set the percentage: the host's next value is replaced by it.
    void VelocityLoadedFromState(double percent) noexcept;

    // Parameter index's plain value (dB or percent); its default before InitParams.
    double Value(int index) const noexcept;

    std::atomic<bool> Ready{false};              // false until the main object is constructed
    const std::atomic<bool>* LoadBusy = nullptr; // the state hand-over's busy flag; not owned
    std::atomic<bool> GainChanged{false};
    std::atomic<double> VelocitySensitivityPercent{0.0};
    std::atomic<bool> IgnoreNextVelocityParam{false};
    std::atomic<bool> PushVelocityToHost{false};

  private:
    // Sets the envelope's stage targets from parameters 2..5 as they are now. Each of the four
    // targets depends on several parameters, and two threads may apply changes of different
    // stages at once (a host's audio and main threads): one that read a stage before the other
    // stored it must not write it last. A store counted while a thread applied makes that thread
    // read and apply again; lock-free, and it ends as soon as no store comes between.
    void ApplyEnvelope() noexcept;

    PlaybackEngine& Engine;
    IPlugAPIBase* Plug = nullptr; // not owned; the plug-in holds the parameters
    std::atomic<std::uint64_t> EnvelopeStores{0}; // envelope parameter stores applied or being applied
};

} // namespace ZADRIX
