#pragma once

#include <atomic>
#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

template <typename scalar_t> class kissfft;

namespace ZADRIX
{

// Zero-phase filtering of one whole channel by a magnitude curve: the channel sits in
// the middle of a zero-padded buffer, one complex FFT, a real gain per bin pair, the
// inverse FFT. Also measures the filtered spectrum for the equaliser's display.
class FixedDataFFT
{
  public:
    static constexpr int kInitialSize = 4096;
    // The zero padding around the channel, together at least 5 % of its length, takes up
    // the filter's ringing that would otherwise wrap around circularly.
    static constexpr double kLengthFactor = 1.05;

    // The equaliser keyboard's frequency axis, on which the magnitude map is laid out.
    struct KeyboardAxis
    {
        double LowNote = 0;        // note of the first key
        double HighNote = 131;     // note of the last key
        double ConcertPitch = 440; // Hz
    };

    class Channel
    {
      public:
        Channel();
        ~Channel();
        void Allocate(int n);
        int Size() const { return static_cast<int>(Input.size()); }

        std::vector<std::complex<double>> Input;
        std::vector<std::complex<double>> Output;
        std::unique_ptr<kissfft<double>> Forward;
        std::unique_ptr<kissfft<double>> Inverse;
    };

    explicit FixedDataFFT(double sampleRate = 48000.0);

    void SetSampleRate(double sampleRate);
    double GetSampleRate() const { return SampleRate; }

    // The size rule: a power of two of at least 4096, at least 1.05 times the signal
    // and half the sample rate, and always large enough that the channel is filtered.
    static int ChooseFFTSize(std::size_t n, double sampleRate);
    void SetFFTSize(int n);
    int GetFFTSize() const { return FFTSize; }

    // Filters signal in place. channel null = the first. Returns false when stopped
    // before the result was written (the signal is then unchanged).
    bool ApplyFilterOnFixedData(Channel* channel, std::vector<double>& signal,
                                const std::vector<double>& ampMap, const KeyboardAxis& axis, bool edgeBins,
                                bool measureSpectrum = false, const std::atomic<bool>* stop = nullptr);
    // Gains and spectrum on a filled channel (its Output holds the forward transform).
    void ApplyFFTFilter2(Channel& channel, const std::vector<double>& ampMap, const KeyboardAxis& axis,
                         bool edgeBins, bool measureSpectrum);
    void PrepareSpectrumFreqs(const KeyboardAxis& axis);

    // The map's value at a frequency, linear between entries; NaN when the look-up is undefined.
    static double MapValueAt(const std::vector<double>& ampMap, double frequency, const KeyboardAxis& axis);

    const std::vector<double>& GetSpectrumFrequencies() const { return SpectrumFrequencies; }
    const std::vector<float>& GetSpectrumValues() const { return SpectrumValues; }
    float GetSpectrumMaximum() const { return SpectrumMaximum; }
    Channel* GetChannel(std::size_t index) const
    {
        return index < Channels.size() ? Channels[index].get() : nullptr;
    }

  private:
    void MeasureSpectrum(const Channel& channel);

    double SampleRate;
    int FFTSize = kInitialSize;
    std::vector<std::shared_ptr<Channel>> Channels;
    std::vector<double> SpectrumFrequencies;
    std::vector<float> SpectrumValues;
    float SpectrumMaximum = 0;
};

} // namespace ZADRIX
