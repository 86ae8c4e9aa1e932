#include "devices/dsp/fixed_data_fft.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <kissfft/kissfft.hh>

namespace ZADRIX
{

namespace
{
double GainOrNeutral(double g)
{
    return std::isfinite(g) ? g : 1.0;
}
} // namespace

FixedDataFFT::Channel::Channel() = default;
FixedDataFFT::Channel::~Channel() = default;

void FixedDataFFT::Channel::Allocate(int n)
{
    const std::size_t size = static_cast<std::size_t>(std::max(n, 2));
    Input.resize(size);
    Output.resize(size);
    Forward = std::make_unique<kissfft<double>>(size, false);
    Inverse = std::make_unique<kissfft<double>>(size, true);
}

FixedDataFFT::FixedDataFFT(double sampleRate)
{
    SetSampleRate(sampleRate);
    Channels.push_back(std::make_shared<Channel>());
    Channels.front()->Allocate(FFTSize);
}

void FixedDataFFT::SetSampleRate(double sampleRate)
{
    SampleRate = std::isfinite(sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;
}

int FixedDataFFT::ChooseFFTSize(std::size_t n, double sampleRate)
{
    const double fs = std::isfinite(sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;
    const double x = std::trunc(std::trunc(std::max(fs / 2.0, static_cast<double>(n))) * kLengthFactor);
    long long size = 2;
    if (x != 0.0) size = 1LL << static_cast<int>(std::ceil(std::log2(x)));
    if (size < kInitialSize + 1) size = kInitialSize;
    // Where 1.05 n truncates to a power of two, that size is a fraction of a sample
    // short of the padding the filter needs; the next size up keeps the channel filtered.
    while (static_cast<double>(n) > static_cast<double>(size) / kLengthFactor)
        size *= 2;
    return static_cast<int>(std::min<long long>(size, 1LL << 30));
}

void FixedDataFFT::SetFFTSize(int n)
{
    if (n == FFTSize) return;
    FFTSize = n;
    for (auto& channel : Channels)
        channel->Allocate(FFTSize);
}

double FixedDataFFT::MapValueAt(const std::vector<double>& ampMap, double frequency, const KeyboardAxis& axis)
{
    if (ampMap.empty()) return 1.0;
    const double low = std::trunc(axis.LowNote);
    const double high = std::trunc(axis.HighNote);
    const double span = high + 1.0 - low;
    const double note = 12.0 * std::log2(frequency / (axis.ConcertPitch / 32.0)) + 9.0;
    const double x = 0.5 / std::abs(span) + (span != 0.0 ? (note - low) / span : 0.0);
    const double last = static_cast<double>(ampMap.size() - 1);
    double position = x * last;
    if (std::isnan(position)) return std::numeric_limits<double>::quiet_NaN();
    position = std::clamp(position, 0.0, last);
    const std::size_t i0 = static_cast<std::size_t>(position);
    const double fraction = position - static_cast<double>(i0);
    if (fraction == 0.0 || i0 + 1 >= ampMap.size()) return ampMap[i0];
    return ampMap[i0] + (ampMap[i0 + 1] - ampMap[i0]) * fraction;
}

bool FixedDataFFT::ApplyFilterOnFixedData(Channel* channel, std::vector<double>& signal,
                                          const std::vector<double>& ampMap, const KeyboardAxis& axis,
                                          bool edgeBins, bool measureSpectrum, const std::atomic<bool>* stop)
{
    auto stopped = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };
    const std::size_t n = signal.size();
    if (n == 0) return true;
    if (static_cast<double>(n) > FFTSize / kLengthFactor) SetFFTSize(ChooseFFTSize(n, SampleRate));
    // Only a signal beyond the largest transform (hours of audio) is left as it is.
    if (static_cast<double>(n) > FFTSize / kLengthFactor) return true;
    if (channel == nullptr) channel = Channels.front().get();
    if (channel->Size() != FFTSize) channel->Allocate(FFTSize);
    if (stopped()) return false;

    const std::size_t N = static_cast<std::size_t>(FFTSize);
    const std::size_t b = N / 2 - n / 2;
    std::fill(channel->Input.begin(), channel->Input.end(), std::complex<double>(0.0, 0.0));
    for (std::size_t i = 0; i < n; ++i)
        channel->Input[b + i] = std::complex<double>(signal[i], 0.0);

    channel->Forward->transform(channel->Input.data(), channel->Output.data());
    if (stopped()) return false;
    ApplyFFTFilter2(*channel, ampMap, axis, edgeBins, measureSpectrum);
    channel->Inverse->transform(channel->Output.data(), channel->Input.data());
    if (stopped()) return false;

    const double scale = 1.0 / static_cast<double>(N);
    for (std::size_t i = 0; i < n; ++i)
        signal[i] = channel->Input[b + i].real() * scale;
    return true;
}

void FixedDataFFT::ApplyFFTFilter2(Channel& channel, const std::vector<double>& ampMap,
                                   const KeyboardAxis& axis, bool edgeBins, bool measureSpectrum)
{
    auto& X = channel.Output;
    const std::size_t N = X.size();
    const double fs = SampleRate;
    // A corrupt band can put a non-finite value into the map; such a bin stays as it is
    // rather than filling the channel with NaN.
    if (edgeBins)
    {
        X[0] = {X[0].real() * GainOrNeutral(MapValueAt(ampMap, 0.0, axis)), 0.0};
        X[N / 2] = {X[N / 2].real() * GainOrNeutral(MapValueAt(ampMap, fs / 2.0, axis)), 0.0};
    }
    else
    {
        X[0].real(0.0);
        X[N / 2].real(0.0);
    }
    for (std::size_t k = 1; k < N / 2; ++k)
    {
        const double f = static_cast<double>(k) * fs / static_cast<double>(N);
        double gain = GainOrNeutral(MapValueAt(ampMap, f, axis));
        if (!edgeBins && std::abs(X[k]) + std::abs(X[N - k]) == 0.0) gain = 0.0;
        X[k] *= gain;
        X[N - k] *= gain;
    }
    if (measureSpectrum)
    {
        PrepareSpectrumFreqs(axis);
        MeasureSpectrum(channel);
    }
}

void FixedDataFFT::PrepareSpectrumFreqs(const KeyboardAxis& axis)
{
    const double low = std::trunc(axis.LowNote);
    const double high = std::trunc(axis.HighNote);
    std::size_t keys = 0;
    for (double m = low - 0.5; m < high + 0.5; m += 1.0)
        ++keys;
    if (keys * 12 == SpectrumFrequencies.size()) return;
    SpectrumFrequencies.clear();
    SpectrumFrequencies.reserve(keys * 12);
    for (double m = low - 0.5; m < high + 0.5; m += 1.0)
        for (int j = 0; j < 12; ++j)
            SpectrumFrequencies.push_back(axis.ConcertPitch / 32.0 *
                                          std::pow(2.0, (m + j / 12.0 - 9.0) / 12.0));
}

void FixedDataFFT::MeasureSpectrum(const Channel& channel)
{
    const auto& X = channel.Output;
    const std::size_t N = X.size();
    const double fs = SampleRate;
    auto binMagnitude = [&](std::size_t k)
    {
        k = std::min(k, N / 2);
        return std::abs(X[k]) + std::abs(X[(N - k) % N]);
    };
    SpectrumValues.resize(SpectrumFrequencies.size());
    float maximum = std::numeric_limits<float>::lowest();
    const double f0 = SpectrumFrequencies.empty() ? 1.0 : SpectrumFrequencies.front();
    for (std::size_t i = 0; i < SpectrumFrequencies.size(); ++i)
    {
        const double F = SpectrumFrequencies[i];
        const double e = std::clamp(F * static_cast<double>(N) / fs, 0.0, static_cast<double>(N / 2));
        const std::size_t lo = static_cast<std::size_t>(std::floor(e));
        const std::size_t hi = static_cast<std::size_t>(std::ceil(e));
        const double w = hi == lo ? 0.0 : e - static_cast<double>(lo);
        const double magnitude = binMagnitude(lo) * (1.0 - w) + binMagnitude(hi) * w;
        // About 3.6 dB per octave of tilt, so a natural spectrum reads level.
        SpectrumValues[i] = static_cast<float>(magnitude / fs * std::pow(F / f0, 0.6));
        maximum = std::max(maximum, SpectrumValues[i]);
    }
    SpectrumMaximum = maximum;
}

} // namespace ZADRIX
