// The disperser's render: both channels through one dispersion engine, in one call per channel
// when every input holds its static value, else with the inputs followed sample by sample.

#include <algorithm>
#include <cmath>

#include "devices/disperser/disperser_model.h"

namespace ZADRIX
{

namespace
{
// How a curve fraction y maps onto each input, in lane order, then MIX: lo + (hi - lo) y.
struct InputRange
{
    double Lo, Hi;
};
constexpr InputRange kRanges[PelvonarDisperser::kLaneCount + 1] = {
    {0.0, 100.0},     // amount, %
    {-100.0, 100.0},  // tilt, %
    {20.0, 2000.0},   // band low, Hz
    {200.0, 20000.0}, // band high, Hz
    {0.0, 10.0},      // stereo offset, ms
    {0.0, 20.0},      // latency, ms
    {-24.0, 24.0},    // trim, dB
    {0.0, 100.0},     // mix, %: 100 x the MIX lane
};
constexpr std::size_t kMixInput = PelvonarDisperser::kLaneCount;

double Disperser::Params::*const kParamFields[PelvonarDisperser::kLaneCount + 1] = {
    &Disperser::Params::amount,   &Disperser::Params::tilt,         &Disperser::Params::bandLow,
    &Disperser::Params::bandHigh, &Disperser::Params::stereoOffset, &Disperser::Params::latency,
    &Disperser::Params::trim,     &Disperser::Params::mix};
Disperser::VaryingInput Disperser::VaryingInputs::*const kVaryingFields[PelvonarDisperser::kLaneCount + 1] = {
    &Disperser::VaryingInputs::amount,       &Disperser::VaryingInputs::tilt,
    &Disperser::VaryingInputs::bandLow,      &Disperser::VaryingInputs::bandHigh,
    &Disperser::VaryingInputs::stereoOffset, &Disperser::VaryingInputs::latency,
    &Disperser::VaryingInputs::trim,         &Disperser::VaryingInputs::mix};
} // namespace

void PelvonarDisperser::dsp::Construct(PelvonarDisperser* device)
{
    mSaveStateFunc = [this, device](PelvonarDevice*)
    {
        if (device) SaveState(*device);
    };
    ProcessThread = [this] { Process(); };
}

void PelvonarDisperser::dsp::SaveState(PelvonarDisperser& device)
{
    RecordLength = device.GetSignalLength();
    TailLength = mTailLength;
    if (std::isfinite(mSampleRate) && mSampleRate > 0.0) SampleRate = mSampleRate;
    for (std::size_t i = 0; i < kLaneCount; ++i)
        if (auto* state = LaneSnapshot(*this, kFirstOwnLane + i)) LaneStates[i] = state;
    if (auto* state = LaneSnapshot(*this, kMixLane)) MixState = state;
    mStop.Take(device);
}

bool PelvonarDisperser::dsp::AllStatic() const noexcept
{
    for (const DeviceAutomation::State* state : LaneStates)
        if (state && !state->IsStatic()) return false;
    return !MixState || MixState->IsStatic();
}

Disperser::Params PelvonarDisperser::dsp::StaticParams() const noexcept
{
    Disperser::Params params;
    for (std::size_t k = 0; k <= kLaneCount; ++k)
    {
        const DeviceAutomation::State* state = k == kMixInput ? MixState : LaneStates[k];
        // The MIX lane stores a fraction; the dispersion takes percent.
        const double scale = k == kMixInput ? 100.0 : 1.0;
        const InputRange r = kRanges[k];
        if (state) params.*kParamFields[k] = scale * ClampLaneValue(state->Value, r.Lo / scale, r.Hi / scale);
    }
    return params;
}

Disperser::VaryingInputs PelvonarDisperser::dsp::VaryingInputs(const Disperser::Params& fixed) const noexcept
{
    Disperser::VaryingInputs varying;
    for (std::size_t k = 0; k <= kLaneCount; ++k)
    {
        const DeviceAutomation::State* state = k == kMixInput ? MixState : LaneStates[k];
        Disperser::VaryingInput& input = varying.*kVaryingFields[k];
        if (!state || state->IsStatic())
        {
            input = {&(fixed.*kParamFields[k]), 1, false, 0.0, 1.0};
            continue;
        }
        // The curve read where it stands, mapped sample by sample onto the input's range.
        const InputRange r = kRanges[k];
        input = {state->Data.data(), state->Data.size(), true, r.Lo, r.Hi - r.Lo};
    }
    return varying;
}

void PelvonarDisperser::dsp::DisperseChannel(const std::vector<double>& input, std::vector<double>& output,
                                             Disperser& engine, bool allStatic)
{
    // The signal passes through 32-bit precision on both paths, so they agree when nothing varies.
    // It is dispersed where it stands in the output.
    const std::size_t given = std::min(input.size(), output.size());
    std::transform(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(given), output.begin(),
                   [](double v) { return static_cast<double>(static_cast<float>(v)); });
    std::fill(output.begin() + static_cast<std::ptrdiff_t>(given), output.end(), 0.0);
    const StopCheck stop = mStop.ForRender();
    const Disperser::Params fixed = StaticParams();
    const bool whole =
        allStatic ? engine.DisperseInPlace(output.data(), output.size(), fixed, stop)
                  : engine.DisperseVaryingInPlace(output.data(), output.size(), VaryingInputs(fixed), stop);
    if (!whole) return; // stopped: the render is dropped
    for (double& v : output)
        v = static_cast<double>(static_cast<float>(v));
}

void PelvonarDisperser::dsp::Process()
{
    if (RecordLength <= 0) return;
    if (ShouldStop())
    {
        ThreadStopAction();
        return;
    }
    const std::size_t length =
        static_cast<std::size_t>(RecordLength) + static_cast<std::size_t>(std::max(TailLength, 0));
    mOutL.resize(length);
    mOutR.resize(length);
    Disperser engine(SampleRate);
    const bool allStatic = AllStatic();
    DisperseChannel(mInL, mOutL, engine, allStatic);
    if (ShouldStop()) return ThreadStopAction();
    DisperseChannel(mInR, mOutR, engine, allStatic);
    if (ShouldStop()) ThreadStopAction();
}

} // namespace ZADRIX
