// The room's render: the input through the reverb engine, shifted by the pre-delay.

#include <algorithm>
#include <cmath>

#include "devices/dsp/render_buffer.h"
#include "devices/room/room_model.h"

namespace ZADRIX
{

void PelvonarRoom::dsp::Construct(PelvonarRoom* device)
{
    mSaveStateFunc = [this, device](PelvonarDevice*)
    {
        if (device) SaveState(*device);
    };
    ProcessThread = [this] { Process(); };
}

void PelvonarRoom::dsp::SaveState(PelvonarRoom& device)
{
    RecordLength = device.GetSignalLength();
    TailLength = mTailLength;
    // The rate the base copied with the snapshot: the transport follower's rate changes on the
    // audio thread, and the worker must not read it while that happens.
    if (std::isfinite(mSampleRate) && mSampleRate > 0.0) SampleRate = mSampleRate;
    if (auto* state = LaneSnapshot(*this, kSizeLane)) SizeState = state;
    if (auto* state = LaneSnapshot(*this, kReverbTimeLane)) ReverbTimeState = state;
    if (auto* state = LaneSnapshot(*this, kPreDelayLane)) PreDelayState = state;
    mStop.Take(device);
}

PelvonarRoom::dsp::Values PelvonarRoom::dsp::RenderValues() const noexcept
{
    // One value per lane for the whole render; a lane in curve mode gives its first value,
    // mapped through the lane's range like every other lane.
    Values v;
    v.SizeMs = LaneValueAt(SizeState, 0, 0.0, 100.0, v.SizeMs);
    const double stored = LaneValueAt(ReverbTimeState, 0, 0.0, 1.0, ReverbTimeStored(100.0));
    v.ReverbTimeSeconds = ReverbTimeMs(stored) / 1000.0;
    v.PreDelayMs = LaneValueAt(PreDelayState, 0, -500.0, 500.0, v.PreDelayMs);
    return v;
}

void PelvonarRoom::dsp::Process()
{
    const Values values = RenderValues();
    const long long d = PreDelaySamples(values.PreDelayMs, SampleRate);
    const std::size_t length = static_cast<std::size_t>(std::max(RecordLength, 0)) +
                               static_cast<std::size_t>(std::max(TailLength, 0));
    // An early pre-delay renders that much further, so the reverb of the last samples is there
    // to be moved forward.
    const std::size_t extra = d < 0 ? static_cast<std::size_t>(std::min<long long>(-d, 1LL << 30)) : 0;
    const std::size_t n = length + extra;
    mOutL.assign(length, 0.0);
    mOutR.assign(length, 0.0);
    if (ShouldStop())
    {
        ThreadStopAction();
        return;
    }
    // A pre-delay at least as long as the buffer leaves nothing to hear: no reverb to compute.
    const std::size_t shift = static_cast<std::size_t>(std::min<long long>(d < 0 ? -d : d, 1LL << 40));
    if (n == 0 || n <= shift) return;

    // The engine runs over the pre-roll's silence, then the input (silence past its end), block by
    // block: each block of the input is read where it stands, and each block of the reverb written
    // where the pre-delay puts it in the output (what falls outside the output is not heard).
    const std::size_t pre = static_cast<std::size_t>(std::max(PreRoll, 0));
    const std::size_t m = pre + n;
    Reverb.configure(kChannels, kDiffusionSteps, values.SizeMs, values.ReverbTimeSeconds, 0.0, 1.0,
                     SampleRate, kBlockSize, m);
    // The engine's padding between channels keeps them out of each other's cache sets.
    const std::size_t stride = static_cast<std::size_t>(kBlockSize) + kStagger;
    mChannelIn.assign(static_cast<std::size_t>(kChannels) * stride, 0.0);
    mChannelOut.assign(static_cast<std::size_t>(kChannels) * stride, 0.0);
    double* inPointers[kChannels];
    double* outPointers[kChannels];
    for (int c = 0; c < kChannels; ++c)
    {
        inPointers[c] = mChannelIn.data() + static_cast<std::size_t>(c) * stride;
        outPointers[c] = mChannelOut.data() + static_cast<std::size_t>(c) * stride;
    }
    // Input sample k of the engine's run: the pre-roll's silence, then the side's first n samples
    // (silence past their end). The two sides' blocks are made once and copied to their channels.
    const std::size_t given[2] = {std::min(mInL.size(), n), std::min(mInR.size(), n)};
    auto readInput = [&](int side, std::size_t start, std::size_t count, double* to)
    {
        const std::vector<double>& in = side == 0 ? mInL : mInR;
        const std::size_t first = std::clamp(pre, start, start + count);
        const std::size_t end = std::clamp(pre + given[side], first, start + count);
        std::fill(to, to + (first - start), 0.0);
        std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(first - pre), end - first, to + (first - start));
        std::fill(to + (end - start), to + kBlockSize, 0.0);
    };
    // The run's samples [heard, heardEnd) land in the output, sample k at k - pre + shift (a late
    // pre-delay) or k - pre - shift (an early one); the others are not heard.
    const std::size_t heard = d >= 0 ? pre : pre + shift;
    const std::size_t heardEnd = d >= 0 ? pre + n - shift : pre + n;

    const StopCheck stop = mStop.ForRender();
    for (std::size_t start = 0; start < m; start += kBlockSize)
    {
        const std::size_t count = std::min<std::size_t>(m - start, kBlockSize);
        // The last, shorter block leaves the rest of each channel silent.
        readInput(0, start, count, inPointers[0]);
        readInput(1, start, count, inPointers[1]);
        for (int c = 2; c < kChannels; ++c)
            std::copy_n(inPointers[c % 2], kBlockSize, inPointers[c]);
        if (!Reverb.processBlock(inPointers, outPointers, static_cast<int>(count), stop))
        {
            ThreadStopAction();
            mOutL.assign(length, 0.0);
            mOutR.assign(length, 0.0);
            return;
        }
        const std::size_t first = std::clamp(heard, start, start + count);
        const std::size_t end = std::clamp(heardEnd, first, start + count);
        for (std::size_t k = first; k < end; ++k)
        {
            const std::size_t i = k - start;
            double left = 0.0, right = 0.0;
            for (int c = 0; c < kChannels; c += 2)
            {
                left += outPointers[c][i];
                right += outPointers[c + 1][i];
            }
            const std::size_t to = d >= 0 ? k - pre + shift : k - pre - shift;
            mOutL[to] = left;
            mOutR[to] = right;
        }
    }
}

std::size_t PelvonarRoom::dsp::TypeWorkBytes() const noexcept
{
    return Reverb.WorkBytes() + HeldBytes(mChannelIn) + HeldBytes(mChannelOut);
}

void PelvonarRoom::dsp::LetGoOfTypeWork() noexcept
{
    Reverb.LetGoOfWork();
    LetGoOfBuffer(mChannelIn);
    LetGoOfBuffer(mChannelOut);
}

} // namespace ZADRIX
