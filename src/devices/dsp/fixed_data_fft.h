#pragma once

#include "devices/dsp/kissfft_transform.h"
#include "foundation/stop_check.h"

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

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

    // The transform of N real points, done as a complex transform of N / 2 points with a
    // split step on each side (the signal is real, so its upper half-spectrum mirrors the
    // lower one). Immutable once built, so channels share it. One kissfft plan serves both
    // ways: the unnormalised inverse is the conjugate of the forward transform of the
    // conjugate, the values of kissfft's inverse plan (a zero's sign aside) at half the
    // building and the memory.
    class RealTransform
    {
      public:
        explicit RealTransform(int n,
                               KissTransform::Instructions instructions = KissTransform::Instructions::Best);
        ~RealTransform();
        int Size() const { return N; }
        // N reals (packed as N / 2 complex pairs) to bins 0..N/2, N / 2 + 1 of them.
        void Forward(const std::complex<double>* packed, std::complex<double>* bins) const noexcept;
        // Bins 0..N/2 of a real signal (overwritten) back to its N reals, packed, times N
        // as an unnormalised inverse gives them.
        void Inverse(std::complex<double>* bins, std::complex<double>* packed) const noexcept;

      private:
        int N;
        std::unique_ptr<const KissTransform> HalfForward; // of N / 2 points
        std::vector<std::complex<double>> Twiddles;       // exp(-2 pi i k / N), k < N / 2
    };

    class Channel
    {
      public:
        Channel();
        ~Channel();
        // Buffers for n points; the transform is taken from plan when it has that size,
        // else built.
        void Allocate(int n, std::shared_ptr<const RealTransform> plan = nullptr);
        int Size() const { return Transform ? Transform->Size() : 0; }

        std::vector<std::complex<double>> Input;  // the padded signal, real pairs packed
        std::vector<std::complex<double>> Output; // bins 0..N/2
        std::shared_ptr<const RealTransform> Transform;
    };

    explicit FixedDataFFT(double sampleRate = 48000.0);

    void SetSampleRate(double sampleRate);
    double GetSampleRate() const { return SampleRate; }

    // The size rule: a power of two of at least 4096, at least 1.05 times the signal
    // and half the sample rate, and always large enough that the channel is filtered.
    static int ChooseFFTSize(std::size_t n, double sampleRate);
    void SetFFTSize(int n);
    int GetFFTSize() const { return FFTSize; }

    // Sizing from the signal and the filter. The filter's reach is the lag from which every tap
    // of its impulse response is below kReachTolerance x its largest gain, down among the
    // taps that the map's fine steps spread over every lag; a signal of n samples in a transform
    // of n + reach samples wraps no larger tap onto itself. Probed at up to kLargestProbe points.
    static constexpr double kReachTolerance = 1e-8;
    static constexpr int kLargestProbe = 1 << 19;
    int FilterReach(const std::vector<double>& ampMap, const KeyboardAxis& axis);
    // Sets the smallest power of two (of at least 256) that holds n samples and the filter's
    // reach, or ChooseFFTSize's when that is smaller. The result of ApplyFilterOnFixedData for
    // these n samples is then ChooseFFTSize's but for the few taps wrapped round (within 1e-6 of
    // the signal's peak), edge bins included: without them the DC and Nyquist parts taken out
    // are those of ChooseFFTSize's transform.
    void SizeForFilter(std::size_t n, const std::vector<double>& ampMap, const KeyboardAxis& axis);

    // Filters signal in place. channel null = the first. Asks stop between its steps; returns false
    // when stopped before the result was written (the signal is then unchanged).
    bool ApplyFilterOnFixedData(Channel* channel, std::vector<double>& signal,
                                const std::vector<double>& ampMap, const KeyboardAxis& axis, bool edgeBins,
                                bool measureSpectrum = false, const StopCheck& stop = {});
    // Gains and spectrum on a filled channel (its Output holds the forward transform). False, with
    // a part of the bins done, when stopped.
    bool ApplyFFTFilter2(Channel& channel, const std::vector<double>& ampMap, const KeyboardAxis& axis,
                         bool edgeBins, bool measureSpectrum, const StopCheck& stop = {});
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
    // What the filter holds of a size that follows the signal's length: the channels' buffers, the
    // gains of their bins and the probe's (gains that other filters share count for each). Letting
    // go of it keeps the sound: a later filtering sizes, finds or works out each again, to the same
    // values. The transform of the current size stays, one for every filter of that size; those of
    // the sizes before it beyond kLargestKeptTransform are let go with the rest.
    std::size_t WorkBytes() const noexcept;
    void LetGoOfWork() noexcept;
    // Lets go of the transforms beyond kLargestKeptTransform that no filtering of n samples takes
    // (another length's): a filter holds no transform its next filtering cannot use.
    void KeepTransformsFor(std::size_t n);
    // The most a filtering of n samples at the rate holds while it runs: its channel's buffers and the
    // gains of its bins at the largest size it may take (ChooseFFTSize's), and one transform of each
    // size beyond kLargestKeptTransform that a filtering of n samples may take (the filters of the
    // process share them). What does not follow the length (the probe's, the transforms the
    // process keeps) is left out.
    static std::size_t FilterWorkBytes(std::size_t n, double sampleRate) noexcept;
    // Transforms up to this size stay with the process, a few at a time (the sizes short kicks use);
    // larger ones live while a filter holds them.
    static constexpr int kLargestKeptTransform = 1 << 17; // about 2.6 MB of twiddles

  private:
    // Transforms of the sizes used last, newest first: a size that comes back (the sound's
    // length changing to and fro) reuses its transform instead of building it again.
    static constexpr std::size_t kCachedTransforms = 3;
    std::shared_ptr<const RealTransform> TransformFor(int n);
    // The real gain of bins 0..N/2, rebuilt only when the map, the axis, the rate, the
    // size or the edge flag differ from the last call's.
    const std::vector<double>& GainsFor(std::size_t N, const std::vector<double>& ampMap,
                                        const KeyboardAxis& axis, bool edgeBins);
    // The map's gains of bins 0..M/2 with both edge bins, M the size the reach was probed at.
    bool SameMap(const std::vector<double>& ampMap, const KeyboardAxis& axis, const std::vector<double>& map,
                 const KeyboardAxis& keyAxis, double keyRate) const;
    void MeasureSpectrum(const Channel& channel);

    double SampleRate;
    int FFTSize = kInitialSize;
    std::vector<std::shared_ptr<Channel>> Channels;
    std::vector<std::shared_ptr<const RealTransform>> Transforms;
    struct GainKey
    {
        std::size_t N = 0;
        double SampleRate = 0.0;
        KeyboardAxis Axis;
        bool EdgeBins = false;
        std::vector<double> Map;
    };
    GainKey GainsKey;
    std::shared_ptr<const std::vector<double>> Gains; // shared with every filter of the same key
    // The reach of the map last probed, and its gains at the probe's size (edge bins included):
    // the gains of a smaller power of two are every (M / N)-th of them, to the bit.
    GainKey ReachKey;
    int Reach = 0;
    std::shared_ptr<const std::vector<double>> ProbeGains;
    // The size ChooseFFTSize gives the n samples SizeForFilter was last called for.
    std::size_t SizedN = 0;
    int ReferenceSize = 0;
    std::vector<double> SpectrumFrequencies;
    std::vector<float> SpectrumValues;
    float SpectrumMaximum = 0;
};

} // namespace ZADRIX
