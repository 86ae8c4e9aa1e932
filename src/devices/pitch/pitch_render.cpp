// The pitch device's render: both channels resampled to twice their length, shifted along the
// pitch values and resampled back.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "devices/chain/device_manager.h"
#include "devices/pitch/pitch_model.h"
#include "foundation/interpolation.h"

namespace ZADRIX
{

void PelvonarPitch::dsp::Construct(PelvonarPitch* device)
{
    mDevice = device;
    mSaveStateFunc = [this](PelvonarDevice*)
    {
        if (mDevice) SaveState(*mDevice);
    };
    mIsEqualFunc = UnchangedTestOf<PelvonarPitch>(*this);
    ProcessThread = [this] { Process(); };
}

void PelvonarPitch::dsp::SaveState(PelvonarPitch& device)
{
    if (device.mPitchLane) Points = device.mPitchLane->Curve.GetPointChainCopy();
    RecordLength = device.GetSignalLength();
    TailLength = device.mDeviceManager ? device.mDeviceManager->mTailLength : 0;
    RenderRate = std::isfinite(mSampleRate) && mSampleRate > 0.0 ? mSampleRate : kFallbackRate;
    if (const DeviceAutomation::State* state = LaneSnapshot(*this, kPitchLane))
    {
        UseStaticValue = state->UseValue;
        StaticValue = state->Value;
    }
    mStop.Take(device);
}

bool PelvonarPitch::dsp::IsEqual(const PelvonarPitch& device) const
{
    const DeviceAutomation::State* state =
        kPitchLane < mLaneStates.size() ? mLaneStates[kPitchLane].get() : nullptr;
    const DeviceAutomation* lane = device.mPitchLane;
    if (!state || !lane) return false;
    return lane->Curve.PointChainsAreEqual(&state->Points) && lane->Value == state->Value &&
           lane->UseValue == state->UseValue;
}

PelvonarPitch::dsp::Curve PelvonarPitch::dsp::PitchValues(std::vector<double>& scratch)
{
    const std::size_t n = static_cast<std::size_t>(std::max(RecordLength, 0));
    if (UseStaticValue) return {nullptr, ClampLaneValue(StaticValue, 0.0, 1.0), n};
    // The chain evaluated the curve for this render just before it; a curve changed since the
    // state copy is evaluated here from the copy of its points.
    const DeviceAutomation::State* state =
        kPitchLane < mLaneStates.size() ? mLaneStates[kPitchLane].get() : nullptr;
    if (state && state->Data.size() == n) return {&state->Data, 0.0, n};
    BezierChain::GetBezierData(&scratch, static_cast<int>(n), &Points);
    return {&scratch, 0.0, scratch.size()};
}

namespace
{
// One value repeated, read as a signal.
struct Repeated
{
    double Value;
    double operator[](std::size_t) const noexcept { return Value; }
};

// A signal of n samples (a list, or one value repeated) read as its resample to count values
// (InterpolateCubic), a piece at a time.
class ResampledSource final : public PitchShifter2::Source
{
  public:
    ResampledSource(const std::vector<double>* values, double value, std::size_t n, std::size_t count)
        : Values(values), Value{value}, N(n), Count(count)
    {
    }
    void Read(std::size_t first, std::size_t count, double* to) override
    {
        const long long from = static_cast<long long>(first);
        const long long end = from + static_cast<long long>(count);
        if (N == 1 || Count == 1)
            std::fill_n(to, count, Values ? Values->front() : Value.Value);
        else if (Values)
            CubicRangeOf<1>(std::array<const std::vector<double>*, 1>{Values}, N,
                            static_cast<long long>(Count), from, end, std::array{to});
        else
            CubicRangeOf<1>(std::array<const Repeated*, 1>{&Value}, N, static_cast<long long>(Count), from,
                            end, std::array{to});
    }

  private:
    const std::vector<double>* Values;
    Repeated Value;
    std::size_t N, Count;
};

// A part of a longer signal, read by its own indices.
struct Stretch
{
    const double* Values;
    std::size_t First;
    double operator[](std::size_t k) const noexcept { return Values[k - First]; }
};

// A signal of n samples, handed over in order, resampled to the values of out (InterpolateCubic):
// each value is made once the samples it reads have come, and the samples no value reads any more
// are let go.
class ResampledSink final : public PitchShifter2::Sink
{
  public:
    ResampledSink(std::vector<double>& out, std::size_t n) : Out(out), N(n) {}
    void Write(std::size_t first, const double* values, std::size_t count) override
    {
        Window.insert(Window.end(), values, values + count);
        const std::size_t received = first + count;
        const std::size_t total = Out.size();
        if (total == 0 || Next >= total) return;
        if (N == 1 || total == 1)
        {
            std::fill(Out.begin() + static_cast<std::ptrdiff_t>(Next), Out.end(), Window.front());
            Next = total;
            return;
        }
        // The values after Next whose samples have all come: each reads up to two samples past its knot.
        std::size_t end = Next;
        if (received == N)
            end = total;
        else
            while (end < total && KnotOf(end) + 3 <= received)
                ++end;
        if (end == Next) return;
        const Stretch window{Window.data(), WindowFirst};
        CubicRangeOf<1>(std::array<const Stretch*, 1>{&window}, N, static_cast<long long>(total),
                        static_cast<long long>(Next), static_cast<long long>(end),
                        std::array{Out.data() + Next});
        Next = end;
        if (Next == total) return;
        // What the values from Next on read starts a sample before Next's knot.
        const std::size_t keep = KnotOf(Next) > 0 ? KnotOf(Next) - 1 : 0;
        if (keep > WindowFirst && keep - WindowFirst >= Window.size() / 2)
        {
            Window.erase(Window.begin(), Window.begin() + static_cast<std::ptrdiff_t>(keep - WindowFirst));
            WindowFirst = keep;
        }
    }

  private:
    std::size_t KnotOf(std::size_t i) const
    {
        double unused = 0.0;
        return CubicDetail::KnotOf(static_cast<long long>(i), static_cast<long long>(Out.size()), N, unused);
    }

    std::vector<double>& Out;
    std::size_t N;              // samples of the signal
    std::size_t Next = 0;       // the first value of out not made yet
    std::vector<double> Window; // the signal's samples from WindowFirst on
    std::size_t WindowFirst = 0;
};
} // namespace

void PelvonarPitch::dsp::Process()
{
    std::vector<double> evaluated;
    const Curve p = PitchValues(evaluated);
    if (p.Size == 0) return; // no record: nothing to shift along
    if (ShouldStop()) return ThreadStopAction();

    // Each channel is resampled to twice its length, shifted along the pitch values resampled
    // likewise, and resampled back into its output, a piece at a time: the shift holds a second of
    // each, never the whole doubled channel.
    const std::size_t length = mOutL.size();
    if (length == 0 || mInL.empty() || mInR.empty() ||
        length > static_cast<std::size_t>(std::numeric_limits<int>::max() / 2))
        return;
    const std::size_t doubled = 2 * length;
    const StopCheck stop = mStop.ForRender();
    auto shift = [&](const std::vector<double>& in, std::vector<double>& out)
    {
        ResampledSource input(&in, 0.0, in.size(), doubled);
        ResampledSource curve(p.Values, p.Value, p.Size, 2 * p.Size);
        ResampledSink resampled(out, doubled);
        return mShifter.PitchShiftPieces(input, doubled, 2.0 * RenderRate, curve, 2 * p.Size, kLowCents,
                                         kHighCents, resampled, stop);
    };
    bool whole = false;
    if (mInL == mInR)
    {
        // Equal channels are shifted once.
        whole = shift(mInL, mOutL);
        if (whole) mOutR.assign(mOutL.begin(), mOutL.end());
    }
    else
    {
        bool right = false;
        PitchShifter2::OnTwoThreads([&] { whole = shift(mInL, mOutL); }, [&] { right = shift(mInR, mOutR); });
        whole = whole && right;
    }
    if (!whole || ShouldStop()) return ThreadStopAction();
}

} // namespace ZADRIX
