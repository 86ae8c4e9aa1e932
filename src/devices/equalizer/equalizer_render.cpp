// The equaliser's render: each output channel filtered as a whole in the frequency domain by the
// snapshot's combined magnitude map, with zero phase.

#include <mutex>

#include "devices/equalizer/equalizer_model.h"

namespace ZADRIX
{

void PelvonarEQ::dsp::Process()
{
    if (!FilterChannel(mOutL)) return;
    FilterChannel(mOutR);
}

bool PelvonarEQ::dsp::FilterChannel(std::vector<double>& channel)
{
    FFT.SetSampleRate(SnapshotSampleRate);
    FFT.SetFFTSize(FixedDataFFT::ChooseFFTSize(channel.size(), SnapshotSampleRate));
    if (AbortRequested())
    {
        ThreadStopAction();
        return false;
    }
    {
        const std::lock_guard lock(Mutex);
        FFT.ApplyFilterOnFixedData(nullptr, channel, AmpMap, Axis, PreserveSymmetry, Shadow != nullptr);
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

} // namespace ZADRIX
