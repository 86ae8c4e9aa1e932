// The equaliser's render: each output channel filtered as a whole in the frequency domain by the
// snapshot's combined magnitude map, with zero phase.

#include <cstring>
#include <mutex>

#include "devices/dsp/render_buffer.h"
#include "devices/equalizer/equalizer_model.h"

namespace ZADRIX
{

void PelvonarEQ::dsp::Process()
{
    // A mono signal (an oscillator alone writes both channels alike) is filtered once.
    const bool same = mOutL.size() == mOutR.size() &&
                      std::memcmp(mOutL.data(), mOutR.data(), mOutL.size() * sizeof(double)) == 0;
    if (!FilterChannel(mOutL)) return;
    if (same)
        mOutR = mOutL;
    else
        FilterChannel(mOutR);
}

bool PelvonarEQ::dsp::FilterChannel(std::vector<double>& channel)
{
    FFT.SetSampleRate(SnapshotSampleRate);
    // As long as the signal and the filter's reach: the initial sound's 8001 samples take 16384
    // points where half the sample rate once asked for 32768.
    FFT.SizeForFilter(channel.size(), AmpMap, Axis);
    if (AbortRequested())
    {
        ThreadStopAction();
        return false;
    }
    {
        const std::lock_guard lock(Mutex);
        FFT.ApplyFilterOnFixedData(nullptr, channel, AmpMap, Axis, PreserveSymmetry, Shadow != nullptr,
                                   mStop.ForRender());
        if (Shadow && !channel.empty())
        {
            Shadow->Spectrum = FFT.GetSpectrumValues();
            Shadow->SpectrumPeak = FFT.GetSpectrumMaximum();
            Shadow->SpectrumReady = true;
            SpectrumFresh = true;
        }
    }
    if (AbortRequested())
    {
        ThreadStopAction();
        return false;
    }
    return true;
}

std::size_t PelvonarEQ::dsp::TypeStageWorkBytes(std::size_t length) const noexcept
{
    return FixedDataFFT::FilterWorkBytes(length, SnapshotSampleRate);
}

std::size_t PelvonarEQ::dsp::TypeWorkBytes() const noexcept
{
    return FFT.WorkBytes();
}

void PelvonarEQ::dsp::LetGoOfTypeWork() noexcept
{
    FFT.LetGoOfWork();
}

} // namespace ZADRIX
