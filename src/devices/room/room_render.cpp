// The room's render: the input through the reverb engine, then the pre-delay shift.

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
    mOutL.assign(n, 0.0);
    mOutR.assign(n, 0.0);
    if (ShouldStop())
    {
        ThreadStopAction();
        return;
    }
    // A pre-delay at least as long as the buffer leaves nothing to hear: no reverb to compute.
    const std::size_t shift = static_cast<std::size_t>(std::min<long long>(d < 0 ? -d : d, 1LL << 40));
    if (n == 0 || n <= shift)
    {
        mOutL.resize(length);
        mOutR.resize(length);
        return;
    }

    const std::size_t pre = static_cast<std::size_t>(std::max(PreRoll, 0));
    const std::size_t m = pre + n;
    for (int side = 0; side < 2; ++side)
    {
        const std::vector<double>& in = side == 0 ? mInL : mInR;
        LetGoOfOversizedBuffer(mInput[side], m);
        LetGoOfOversizedBuffer(mOutput[side], m);
        mInput[side].assign(m, 0.0);
        mOutput[side].assign(m, 0.0);
        std::copy_n(in.begin(), std::min(in.size(), n),
                    mInput[side].begin() + static_cast<std::ptrdiff_t>(pre));
    }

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

    const std::atomic<bool>* stop = mStop.ForRender();
    for (std::size_t start = 0; start < m; start += kBlockSize)
    {
        const std::size_t count = std::min<std::size_t>(m - start, kBlockSize);
        for (int c = 0; c < kChannels; ++c)
        {
            const std::vector<double>& source = mInput[c % 2];
            std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(start), count, inPointers[c]);
            // The last, shorter block leaves the rest of each channel silent.
            std::fill(inPointers[c] + count, inPointers[c] + kBlockSize, 0.0);
        }
        if (!Reverb.processBlock(inPointers, outPointers, static_cast<int>(count), stop) || ShouldStop())
        {
            ThreadStopAction();
            mOutL.assign(n, 0.0);
            mOutR.assign(n, 0.0);
            return;
        }
        for (std::size_t i = 0; i < count; ++i)
        {
            double left = 0.0, right = 0.0;
            for (int c = 0; c < kChannels; c += 2)
            {
                left += outPointers[c][i];
                right += outPointers[c + 1][i];
            }
            mOutput[0][start + i] = left;
            mOutput[1][start + i] = right;
        }
    }

    for (int side = 0; side < 2; ++side)
    {
        std::vector<double>& out = side == 0 ? mOutL : mOutR;
        const double* wet = mOutput[side].data() + pre;
        if (d >= 0)
            std::copy_n(wet, n - shift, out.begin() + static_cast<std::ptrdiff_t>(shift));
        else
            std::copy_n(wet + shift, n - shift, out.begin());
    }
    // What lies past the record and the tail is silent after an early shift; the device keeps
    // the chain's length.
    mOutL.resize(length);
    mOutR.resize(length);
}

std::size_t PelvonarRoom::dsp::TypeWorkBytes() const noexcept
{
    return HeldBytes(mInput[0]) + HeldBytes(mInput[1]) + HeldBytes(mOutput[0]) + HeldBytes(mOutput[1]) +
           HeldBytes(mChannelIn) + HeldBytes(mChannelOut);
}

void PelvonarRoom::dsp::LetGoOfTypeWork() noexcept
{
    LetGoOfBuffer(mInput[0]);
    LetGoOfBuffer(mInput[1]);
    LetGoOfBuffer(mOutput[0]);
    LetGoOfBuffer(mOutput[1]);
    LetGoOfBuffer(mChannelIn);
    LetGoOfBuffer(mChannelOut);
}

} // namespace ZADRIX
