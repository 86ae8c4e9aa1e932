// The wave select device's render: the cut of one cycle out of the chain's signal, its modifiers,
// and the display that repeats the modified cycle over the signal.

#include <algorithm>
#include <cmath>

#include "devices/dsp/render_buffer.h"
#include "devices/wave_select/wave_cut.h"
#include "devices/wave_select/wave_select_model.h"

namespace ZADRIX
{

void PelvonarWaveSelector::dsp::Process()
{
    const std::size_t length = std::min(mOutL.size(), static_cast<std::size_t>(std::max(mSignalLength, 0)));
    const std::vector<double> sig(mOutL.begin(), mOutL.begin() + static_cast<std::ptrdiff_t>(length));
    const std::vector<double> crossings = WaveCut::ZeroCrossings(sig,
                                                                 [this]
                                                                 {
                                                                     if (!ShouldStop()) return false;
                                                                     ThreadStopAction();
                                                                     return true;
                                                                 });
    // The snapshot came from the device, whose handles are kept in order; a damaged snapshot must
    // still not reach outside the signal.
    grab.Sanitize();
    const double n = static_cast<double>(sig.size());
    const std::vector<double> cut = WaveCut::Cut(sig, crossings, grab.WaveStart * n, grab.WaveEnd * n,
                                                 grab.CutAtZeroCrossing, grab.CutStart, grab.CutEnd);
    std::vector<double> closed;
    if (!WaveCut::CloseCycle(cut, distortion, closed)) return;
    cycle = closed;

    sample.SetChannelData(closed, closed, mSampleRate);
    grab.Wave.SetSamplePointer(nullptr, &sample, "");
    std::vector<double> modified(WaveCut::kCycleLength);
    double phase = 0.0;
    for (double& value : modified)
    {
        value = grab.Wave.GetModifiedSample(phase, 0);
        phase += 1.0 / WaveCut::kCycleLength;
    }
    const int signal = std::max(mSignalLength, 0);
    display = WaveCut::PeriodicRepetition(modified, signal,
                                          static_cast<int>(std::floor(signal * WaveCut::kDisplayOffset)));
    mOutL = display;
    mOutR = mOutL;
}

std::size_t PelvonarWaveSelector::dsp::TypeWorkBytes() const noexcept
{
    return HeldBytes(display);
}

void PelvonarWaveSelector::dsp::LetGoOfTypeWork() noexcept
{
    LetGoOfBuffer(display);
}

} // namespace ZADRIX
