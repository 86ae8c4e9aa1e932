#include "devices/dsp/fixed_data_fft.h"
#include "devices/dsp/render_buffer.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <mutex>
#include <numbers>
#include <vector>

namespace ZADRIX
{

namespace
{
// The real transform splits into halves, so it needs an even size; the sizes in use are
// powers of two.
int TransformSize(int n)
{
    return std::max(2, n + (n & 1));
}

// The transform of a size, shared by every filter where it can be (below).
std::shared_ptr<const FixedDataFFT::RealTransform> BuildTransform(int size);

double GainOrNeutral(double g)
{
    return std::isfinite(g) ? g : 1.0;
}
} // namespace

namespace
{
// cos(2 pi k / M) for every k from a quarter cycle of them, each taken from the octant where
// its argument is smallest.
class QuarterCosines
{
  public:
    explicit QuarterCosines(std::size_t M) : M(M), Quarter(M / 4 + 1)
    {
        const double step = 2.0 * std::numbers::pi / static_cast<double>(M);
        for (std::size_t j = 0; j <= M / 4; ++j)
            Quarter[j] = 8 * j <= M ? std::cos(step * static_cast<double>(j))
                                    : std::sin(step * static_cast<double>(M / 4 - j));
    }
    double Cos(std::size_t k) const
    {
        k %= M;
        if (4 * k <= M) return Quarter[k];
        if (2 * k <= M) return -Quarter[M / 2 - k];
        if (4 * k <= 3 * M) return -Quarter[k - M / 2];
        return Quarter[M - k];
    }
    double Sin(std::size_t k) const { return Cos(k + 3 * M / 4); }

  private:
    std::size_t M;
    std::vector<double> Quarter;
};
} // namespace

FixedDataFFT::RealTransform::RealTransform(int n, KissTransform::Instructions instructions)
    : N(TransformSize(n))
{
    const std::size_t size = static_cast<std::size_t>(N);
    const std::size_t half = size / 2;
    HalfForward = KissTransform::Make(half, instructions);
    // Every twiddle from one quarter cycle of cosines at the transform's size where it is a power
    // of two (as every size in use is): a cosine or sine per quarter of the size rather than per
    // twiddle. Other sizes take theirs from their angles.
    const bool powerOfTwo = (size & (size - 1)) == 0 && size >= 8;
    const QuarterCosines turns(powerOfTwo ? size : 4);
    Twiddles.resize(half / 2 + 1);
    for (std::size_t k = 0; k < Twiddles.size(); ++k)
        Twiddles[k] = powerOfTwo ? std::complex<double>(turns.Cos(k), -turns.Sin(k))
                                 : std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k) / N);
    // The quarter turn exactly, so that the middle bin, its own mirror, stays exact.
    if (half % 2 == 0) Twiddles[half / 2] = {0.0, -1.0};
}

FixedDataFFT::RealTransform::~RealTransform() = default;

namespace
{
// The split steps around the half-size transform, built a second time for processors with AVX2
// (the same operations, so the same values). The clone's resolver runs while the program loads,
// before a thread sanitizer is ready, so sanitized thread builds keep the plain version.
#if defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define PELVONAR_SPLIT_CLONES __attribute__((target_clones("default", "arch=x86-64-v3")))
#else
#define PELVONAR_SPLIT_CLONES
#endif

// With Z the half-size transform of the packed pairs (in bins), E_k = (Z_k + conj Z_(M-k)) / 2 is
// the transform of the even samples and O_k = (Z_k - conj Z_(M-k)) / 2i that of the odd ones;
// X_k = E_k + W^k O_k and X_(M-k) = conj(E_k - W^k O_k). Pairs k, M - k are done together.
PELVONAR_SPLIT_CLONES
void SplitForward(std::complex<double>* bins, const std::complex<double>* twiddles, std::size_t M) noexcept
{
    const std::complex<double> z0 = bins[0];
    bins[0] = {z0.real() + z0.imag(), 0.0};
    bins[M] = {z0.real() - z0.imag(), 0.0};
    for (std::size_t k = 1; 2 * k <= M; ++k)
    {
        const std::complex<double> a = bins[k];
        const std::complex<double> b = bins[M - k];
        const std::complex<double> even = 0.5 * (a + std::conj(b));
        const std::complex<double> d = 0.5 * (a - std::conj(b));
        const std::complex<double> odd{d.imag(), -d.real()}; // d / i
        const std::complex<double> w = twiddles[k];
        const std::complex<double> wo{w.real() * odd.real() - w.imag() * odd.imag(),
                                      w.real() * odd.imag() + w.imag() * odd.real()};
        bins[k] = even + wo;
        bins[M - k] = std::conj(even - wo);
    }
}

// The reverse split: Z_k = E_k + i O_k with E_k = X_k + conj X_(M-k) and
// O_k = (X_k - conj X_(M-k)) conj(W^k). Bins 0..M-1 are left holding conj Z.
PELVONAR_SPLIT_CLONES
void SplitInverse(std::complex<double>* bins, const std::complex<double>* twiddles, std::size_t M) noexcept
{
    {
        const std::complex<double> a = bins[0];
        const std::complex<double> b = bins[M];
        const std::complex<double> even = a + std::conj(b);
        const std::complex<double> odd = a - std::conj(b);
        bins[0] = std::conj(std::complex<double>{even.real() - odd.imag(), even.imag() + odd.real()});
    }
    for (std::size_t k = 1; 2 * k <= M; ++k)
    {
        const std::complex<double> a = bins[k];
        const std::complex<double> b = bins[M - k];
        const std::complex<double> even = a + std::conj(b);
        const std::complex<double> d = a - std::conj(b);
        const std::complex<double> w = twiddles[k]; // multiplied as its conjugate
        const std::complex<double> odd{w.real() * d.real() + w.imag() * d.imag(),
                                       w.real() * d.imag() - w.imag() * d.real()};
        const std::complex<double> iodd{-odd.imag(), odd.real()};
        bins[k] = std::conj(even + iodd);
        bins[M - k] = std::conj(std::conj(even) + std::complex<double>{odd.imag(), odd.real()});
    }
}

PELVONAR_SPLIT_CLONES
void Conjugate(std::complex<double>* values, std::size_t count) noexcept
{
    for (std::size_t k = 0; k < count; ++k)
        values[k] = std::conj(values[k]);
}
#undef PELVONAR_SPLIT_CLONES
} // namespace

void FixedDataFFT::RealTransform::Forward(const std::complex<double>* packed,
                                          std::complex<double>* bins) const noexcept
{
    HalfForward->Forward(packed, bins);
    SplitForward(bins, Twiddles.data(), static_cast<std::size_t>(N / 2));
}

// The half-size inverse of Z gives N (x_2m + i x_2m+1): the conjugate of the forward transform of
// conj Z.
void FixedDataFFT::RealTransform::Inverse(std::complex<double>* bins,
                                          std::complex<double>* packed) const noexcept
{
    const std::size_t M = static_cast<std::size_t>(N / 2);
    SplitInverse(bins, Twiddles.data(), M);
    HalfForward->Forward(bins, packed);
    Conjugate(packed, M);
}

FixedDataFFT::Channel::Channel() = default;
FixedDataFFT::Channel::~Channel() = default;

void FixedDataFFT::Channel::Allocate(int n, std::shared_ptr<const RealTransform> plan)
{
    if (!plan || plan->Size() != TransformSize(n)) plan = BuildTransform(TransformSize(n));
    const std::size_t half = static_cast<std::size_t>(plan->Size() / 2);
    SizeRenderBuffer(Input, half);
    SizeRenderBuffer(Output, half + 1);
    Transform = std::move(plan);
}

FixedDataFFT::FixedDataFFT(double sampleRate)
{
    SetSampleRate(sampleRate);
    Channels.push_back(std::make_shared<Channel>());
    Channels.front()->Allocate(FFTSize, TransformFor(FFTSize));
}

std::size_t FixedDataFFT::WorkBytes() const noexcept
{
    std::size_t bytes = 0;
    for (const auto& channel : Channels)
        if (channel) bytes += HeldBytes(channel->Input) + HeldBytes(channel->Output);
    for (const auto& values : {Gains, ProbeGains})
        if (values) bytes += HeldBytes(*values);
    return bytes;
}

void FixedDataFFT::LetGoOfWork() noexcept
{
    for (const auto& channel : Channels)
        if (channel)
        {
            LetGoOfBuffer(channel->Input);
            LetGoOfBuffer(channel->Output);
            // Without a transform the channel counts as unsized, and the next filtering allocates it.
            channel->Transform.reset();
        }
    const int current = TransformSize(FFTSize);
    std::erase_if(Transforms, [current](const auto& transform)
                  { return transform->Size() > kLargestKeptTransform && transform->Size() != current; });
    // The reach, the probe's gains and a size's gains are found again (or worked out again) by
    // their keys.
    Gains.reset();
    ProbeGains.reset();
    ReachKey.N = 0;
}

namespace
{
// The sizes a filtering of n samples takes: powers of two from the smallest that holds n (256 at
// least; SizeForFilter's) up to ChooseFFTSize's, which holds n and more.
template <class Visit> void SizesFor(std::size_t n, double sampleRate, Visit&& visit)
{
    const int reference = FixedDataFFT::ChooseFFTSize(n, sampleRate);
    int size = 256;
    while (size < reference && static_cast<std::size_t>(size) < n)
        size *= 2;
    for (; size <= reference; size *= 2)
        visit(size);
}

// What a transform of a size holds: kissfft's twiddles of the half size and the split's.
std::size_t TransformBytes(std::size_t size) noexcept
{
    return sizeof(std::complex<double>) * (size / 2 + size / 4 + 1);
}
} // namespace

void FixedDataFFT::KeepTransformsFor(std::size_t n)
{
    std::vector<int> usable;
    SizesFor(n, SampleRate, [&usable](int size) { usable.push_back(TransformSize(size)); });
    const auto unused = [&usable](const std::shared_ptr<const RealTransform>& transform)
    {
        return transform && transform->Size() > kLargestKeptTransform &&
               std::find(usable.begin(), usable.end(), transform->Size()) == usable.end();
    };
    std::erase_if(Transforms, unused);
    for (const auto& channel : Channels)
        // Without a transform the channel counts as unsized, and the next filtering sizes it.
        if (channel && unused(channel->Transform)) channel->Transform.reset();
}

std::size_t FixedDataFFT::FilterWorkBytes(std::size_t n, double sampleRate) noexcept
{
    const std::size_t reference = static_cast<std::size_t>(ChooseFFTSize(n, sampleRate));
    // The channel's packed input and its bins, and the bins' gains.
    std::size_t bytes = sizeof(std::complex<double>) * (reference / 2 + reference / 2 + 1) +
                        sizeof(double) * (reference / 2 + 1);
    SizesFor(n, sampleRate,
             [&bytes](int size)
             {
                 if (size > kLargestKeptTransform) bytes += TransformBytes(static_cast<std::size_t>(size));
             });
    return bytes;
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

bool FixedDataFFT::SameMap(const std::vector<double>& ampMap, const KeyboardAxis& axis,
                           const std::vector<double>& map, const KeyboardAxis& keyAxis, double keyRate) const
{
    // Axis values compare as bits, so a NaN in them matches itself.
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    return same(keyRate, SampleRate) && same(keyAxis.LowNote, axis.LowNote) &&
           same(keyAxis.HighNote, axis.HighNote) && same(keyAxis.ConcertPitch, axis.ConcertPitch) &&
           map.size() == ampMap.size() &&
           std::memcmp(map.data(), ampMap.data(), ampMap.size() * sizeof(double)) == 0;
}

namespace
{
// A filter's reach and its gains at a size depend only on its map, its keyboard axis, the sample
// rate (and for the gains the size and the edge flag): every equaliser of the process with the
// same bands finds them here rather than working them out again (a log and a transform per bin),
// as a new equaliser of a loaded sound does. The newest stay while they hold up to kKeptValues
// values in all; any, however large, also while some filter holds them. So equalisers alike share
// one set of gains at any length, and the process keeps none of a long sound's once they let go.
class SharedResponses
{
  public:
    struct Key
    {
        bool IsReach = false; // the reach and the probe's gains; else the gains of a size
        std::size_t N = 0;
        bool EdgeBins = false;
        double SampleRate = 0.0;
        FixedDataFFT::KeyboardAxis Axis;
        std::vector<double> Map;

        // Values compare as bits, so a NaN matches itself.
        bool Matches(const Key& other) const
        {
            const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
            return IsReach == other.IsReach && N == other.N && EdgeBins == other.EdgeBins &&
                   same(SampleRate, other.SampleRate) && same(Axis.LowNote, other.Axis.LowNote) &&
                   same(Axis.HighNote, other.Axis.HighNote) &&
                   same(Axis.ConcertPitch, other.Axis.ConcertPitch) && Map.size() == other.Map.size() &&
                   std::memcmp(Map.data(), other.Map.data(), Map.size() * sizeof(double)) == 0;
        }
    };
    struct Response
    {
        int Reach = 0;
        std::size_t ProbeSize = 0;
        std::shared_ptr<const std::vector<double>> Values;
    };

    bool Find(const Key& key, Response& found)
    {
        const std::lock_guard lock(Mutex);
        for (std::size_t i = 0; i < Kept.size(); ++i)
            if (Kept[i].first.Matches(key))
            {
                std::rotate(Kept.begin(), Kept.begin() + static_cast<std::ptrdiff_t>(i),
                            Kept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                found = Kept.front().second;
                return true;
            }
        std::erase_if(Held, [](const HeldResponse& held) { return held.Values.expired(); });
        for (const HeldResponse& held : Held)
            if (held.Key.Matches(key))
                if (auto values = held.Values.lock())
                {
                    found = {held.Reach, held.ProbeSize, std::move(values)};
                    return true;
                }
        return false;
    }

    void Keep(Key key, Response response)
    {
        const std::lock_guard lock(Mutex);
        std::erase_if(Held, [](const HeldResponse& held) { return held.Values.expired(); });
        Held.push_back({key, response.Reach, response.ProbeSize, response.Values});
        const std::size_t size = response.Values ? response.Values->size() : 0;
        if (size > kKeptValues) return;
        Kept.insert(Kept.begin(), {std::move(key), std::move(response)});
        std::size_t values = 0;
        for (std::size_t i = 0; i < Kept.size(); ++i)
        {
            values += Kept[i].second.Values ? Kept[i].second.Values->size() : 0;
            if (values > kKeptValues)
            {
                Kept.resize(i);
                break;
            }
        }
    }

  private:
    struct HeldResponse
    {
        SharedResponses::Key Key;
        int Reach = 0;
        std::size_t ProbeSize = 0;
        std::weak_ptr<const std::vector<double>> Values;
    };
    static constexpr std::size_t kKeptValues = 1 << 19; // 4 MB
    std::mutex Mutex;
    std::vector<std::pair<Key, Response>> Kept;
    std::vector<HeldResponse> Held;
};

SharedResponses& Responses()
{
    static SharedResponses responses;
    return responses;
}

SharedResponses::Key ResponseKey(bool isReach, std::size_t N, bool edgeBins, double sampleRate,
                                 const FixedDataFFT::KeyboardAxis& axis, const std::vector<double>& map)
{
    return {isReach, N, edgeBins, sampleRate, axis, map};
}
} // namespace

int FixedDataFFT::FilterReach(const std::vector<double>& ampMap, const KeyboardAxis& axis)
{
    if (ReachKey.N != 0 && SameMap(ampMap, axis, ReachKey.Map, ReachKey.Axis, ReachKey.SampleRate))
        return Reach;
    const auto remember = [&](int reach, std::size_t probeSize)
    {
        Reach = reach;
        ReachKey.N = probeSize;
        ReachKey.SampleRate = SampleRate;
        ReachKey.Axis = axis;
        ReachKey.Map = ampMap;
        return Reach;
    };
    SharedResponses::Key key = ResponseKey(true, 0, false, SampleRate, axis, ampMap);
    if (SharedResponses::Response found; Responses().Find(key, found))
    {
        ProbeGains = found.Values;
        return remember(found.Reach, found.ProbeSize);
    }
    const double fs = SampleRate;
    // The impulse response of the gains at a probe size, longer until it has died away within
    // its first quarter (past it, what wraps round would tell more of the probe than the filter).
    for (int M = 1 << 15;; M *= 2)
    {
        const std::size_t half = static_cast<std::size_t>(M / 2);
        auto probe = std::make_shared<std::vector<double>>(half + 1);
        std::vector<double>& gains = *probe;
        gains.front() = GainOrNeutral(MapValueAt(ampMap, 0.0, axis));
        gains.back() = GainOrNeutral(MapValueAt(ampMap, fs / 2.0, axis));
        for (std::size_t k = 1; k < half; ++k)
            gains[k] =
                GainOrNeutral(MapValueAt(ampMap, static_cast<double>(k) * fs / static_cast<double>(M), axis));
        const auto transform = TransformFor(M);
        std::vector<std::complex<double>> bins(half + 1), packed(half);
        for (std::size_t k = 0; k <= half; ++k)
            bins[k] = {gains[k], 0.0};
        transform->Inverse(bins.data(), packed.data());
        const double* h = reinterpret_cast<const double*>(packed.data());
        // From the far end inwards: the reach ends past the last tap that still counts.
        double largestGain = 0.0;
        for (const double g : gains)
            largestGain = std::max(largestGain, std::abs(g));
        const double threshold = kReachTolerance * largestGain * static_cast<double>(M);
        std::size_t reach = 0;
        for (std::size_t lag = half; lag > 0; --lag)
            if (!(std::abs(h[lag]) < threshold))
            {
                reach = lag + 1;
                break;
            }
        if (reach <= half / 2 || M >= kLargestProbe)
        {
            ProbeGains = probe;
            remember(static_cast<int>(std::min(reach, half)), static_cast<std::size_t>(M));
            Responses().Keep(std::move(key), {Reach, static_cast<std::size_t>(M), std::move(probe)});
            return Reach;
        }
    }
}

void FixedDataFFT::SizeForFilter(std::size_t n, const std::vector<double>& ampMap, const KeyboardAxis& axis)
{
    // Never more than the size always used: a band that rings past that padding is filtered as
    // it always was.
    ReferenceSize = ChooseFFTSize(n, SampleRate);
    const long long needed = static_cast<long long>(n) + FilterReach(ampMap, axis);
    long long size = 256;
    while (size < needed && size < ReferenceSize)
        size *= 2;
    SetFFTSize(static_cast<int>(std::min<long long>(size, ReferenceSize)));
    SizedN = n;
}

namespace
{
// Transforms are the same for every filter of a size, and building one (its twiddles) costs more
// than a render's filtering: the process keeps them by size for every filter and every render
// worker. A power-of-two transform is only read once built (its butterflies use no scratch), so
// it is shared as it is. The small sizes that kicks take stay while the process lives, a few at
// a time, the newest first; any size also while some filter holds it.
class SharedTransforms
{
  public:
    template <class Make> std::shared_ptr<const FixedDataFFT::RealTransform> Get(int size, Make make)
    {
        const std::lock_guard lock(Mutex);
        for (std::size_t i = 0; i < Kept.size(); ++i)
            if (Kept[i]->Size() == size)
            {
                std::rotate(Kept.begin(), Kept.begin() + static_cast<std::ptrdiff_t>(i),
                            Kept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                return Kept.front();
            }
        std::erase_if(Held, [](const auto& weak) { return weak.expired(); });
        for (const auto& weak : Held)
            if (auto transform = weak.lock(); transform && transform->Size() == size) return transform;
        std::shared_ptr<const FixedDataFFT::RealTransform> transform = make();
        if (size <= FixedDataFFT::kLargestKeptTransform)
        {
            Kept.insert(Kept.begin(), transform);
            if (Kept.size() > kKept) Kept.pop_back();
        }
        Held.push_back(transform);
        return transform;
    }

  private:
    static constexpr std::size_t kKept = 4;
    std::mutex Mutex;
    std::vector<std::shared_ptr<const FixedDataFFT::RealTransform>> Kept;
    std::vector<std::weak_ptr<const FixedDataFFT::RealTransform>> Held;
};

std::shared_ptr<const FixedDataFFT::RealTransform> BuildTransform(int size)
{
    if (size <= 0 || (size & (size - 1)) != 0) return std::make_shared<FixedDataFFT::RealTransform>(size);
    static SharedTransforms shared;
    return shared.Get(size, [size] { return std::make_shared<FixedDataFFT::RealTransform>(size); });
}
} // namespace

std::shared_ptr<const FixedDataFFT::RealTransform> FixedDataFFT::TransformFor(int n)
{
    const int size = TransformSize(n);
    const auto found = std::find_if(Transforms.begin(), Transforms.end(),
                                    [size](const auto& transform) { return transform->Size() == size; });
    std::shared_ptr<const RealTransform> transform;
    if (found != Transforms.end())
    {
        transform = *found;
        Transforms.erase(found);
    }
    else
        transform = BuildTransform(size);
    Transforms.insert(Transforms.begin(), transform);
    if (Transforms.size() > kCachedTransforms) Transforms.pop_back();
    return transform;
}

void FixedDataFFT::SetFFTSize(int n)
{
    if (n == FFTSize) return;
    FFTSize = n;
    const auto transform = TransformFor(FFTSize);
    for (auto& channel : Channels)
        channel->Allocate(FFTSize, transform);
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
                                          bool edgeBins, bool measureSpectrum, const StopCheck& stop)
{
    const auto stopped = [&stop] { return stop(); };
    const std::size_t n = signal.size();
    if (n == 0) return true;
    // A size SizeForFilter chose for this length holds it and the filter's reach already.
    const bool sized = SizedN == n && static_cast<std::size_t>(FFTSize) >= n;
    if (!sized && static_cast<double>(n) > FFTSize / kLengthFactor) SetFFTSize(ChooseFFTSize(n, SampleRate));
    // Only a signal beyond the largest transform (hours of audio) is left as it is.
    if (!sized && static_cast<double>(n) > FFTSize / kLengthFactor) return true;
    if (channel == nullptr) channel = Channels.front().get();
    if (channel->Size() != TransformSize(FFTSize)) channel->Allocate(FFTSize, TransformFor(FFTSize));
    if (stopped()) return false;

    const std::size_t N = static_cast<std::size_t>(channel->Size());
    const std::size_t b = N / 2 - n / 2;
    // The padded signal as pairs of reals: sample j is part (j % 2) of value j / 2.
    double* padded = reinterpret_cast<double*>(channel->Input.data());
    std::fill(padded, padded + b, 0.0);
    for (std::size_t j = 0; j < n; j += StopCheck::kInterval)
    {
        if (stopped()) return false;
        std::copy_n(signal.begin() + static_cast<std::ptrdiff_t>(j), std::min(StopCheck::kInterval, n - j),
                    padded + b + j);
    }
    std::fill(padded + b + n, padded + N, 0.0);
    // Without the edge bins the transform takes out the padded signal's DC and Nyquist parts,
    // the signal's sum and alternating sum over the transform's size; for a size SizeForFilter
    // chose, those over the size this length has always been filtered at are taken out instead.
    const bool resized =
        !edgeBins && SizedN == n && ReferenceSize > 0 && static_cast<std::size_t>(ReferenceSize) != N;
    double sum = 0.0, alternating = 0.0;
    if (resized)
        for (std::size_t j = 0; j < n; ++j)
        {
            sum += signal[j];
            alternating += (j % 2 ? -signal[j] : signal[j]);
        }

    if (stopped()) return false;
    channel->Transform->Forward(channel->Input.data(), channel->Output.data());
    if (stopped()) return false;
    if (!ApplyFFTFilter2(*channel, ampMap, axis, edgeBins, measureSpectrum, stop)) return false;
    channel->Transform->Inverse(channel->Output.data(), channel->Input.data());
    if (stopped()) return false;

    const double scale = 1.0 / static_cast<double>(N);
    for (std::size_t i = 0; i < n; ++i)
        signal[i] = padded[b + i] * scale;
    if (resized)
    {
        const double dc = GainOrNeutral(MapValueAt(ampMap, 0.0, axis)) * sum;
        const double nyquist = GainOrNeutral(MapValueAt(ampMap, SampleRate / 2.0, axis)) * alternating;
        const double difference = 1.0 / static_cast<double>(N) - 1.0 / static_cast<double>(ReferenceSize);
        for (std::size_t i = 0; i < n; ++i)
            signal[i] += (dc + (i % 2 ? -nyquist : nyquist)) * difference;
    }
    return true;
}

const std::vector<double>& FixedDataFFT::GainsFor(std::size_t N, const std::vector<double>& ampMap,
                                                  const KeyboardAxis& axis, bool edgeBins)
{
    GainKey& key = GainsKey;
    // Axis values compare as bits, so a NaN in them matches itself.
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (key.N == N && same(key.SampleRate, SampleRate) && same(key.Axis.LowNote, axis.LowNote) &&
        same(key.Axis.HighNote, axis.HighNote) && same(key.Axis.ConcertPitch, axis.ConcertPitch) &&
        key.EdgeBins == edgeBins && key.Map.size() == ampMap.size() &&
        std::memcmp(key.Map.data(), ampMap.data(), ampMap.size() * sizeof(double)) == 0 && Gains)
        return *Gains;
    key.N = N;
    key.SampleRate = SampleRate;
    key.Axis = axis;
    key.EdgeBins = edgeBins;
    key.Map = ampMap;
    SharedResponses::Key shared = ResponseKey(false, N, edgeBins, SampleRate, axis, ampMap);
    if (SharedResponses::Response found; Responses().Find(shared, found))
    {
        Gains = found.Values;
        return *Gains;
    }
    const double fs = SampleRate;
    auto gains = std::make_shared<std::vector<double>>(N / 2 + 1);
    std::vector<double>& g = *gains;
    // A corrupt band can put a non-finite value into the map; such a bin stays as it is
    // rather than filling the channel with NaN.
    g.front() = edgeBins ? GainOrNeutral(MapValueAt(ampMap, 0.0, axis)) : 0.0;
    g.back() = edgeBins ? GainOrNeutral(MapValueAt(ampMap, fs / 2.0, axis)) : 0.0;
    const std::size_t M = ReachKey.N;
    if (M >= N && N > 0 && M % N == 0 && ProbeGains &&
        SameMap(ampMap, axis, ReachKey.Map, ReachKey.Axis, ReachKey.SampleRate))
    {
        // Bin k of N is bin k (M / N) of the probe: k fs / N and k (M / N) fs / M are the same double.
        const std::size_t step = M / N;
        for (std::size_t k = 1; k < N / 2; ++k)
            g[k] = (*ProbeGains)[k * step];
    }
    else
        for (std::size_t k = 1; k < N / 2; ++k)
            g[k] =
                GainOrNeutral(MapValueAt(ampMap, static_cast<double>(k) * fs / static_cast<double>(N), axis));
    Gains = gains;
    Responses().Keep(std::move(shared), {0, N, std::move(gains)});
    return *Gains;
}

bool FixedDataFFT::ApplyFFTFilter2(Channel& channel, const std::vector<double>& ampMap,
                                   const KeyboardAxis& axis, bool edgeBins, bool measureSpectrum,
                                   const StopCheck& stop)
{
    // Bins 0..N/2 of a real signal; bin N - k is the mirror image of bin k and takes the
    // same real gain, so it needs no work of its own.
    auto& X = channel.Output;
    const std::size_t half = X.size() - 1;
    const std::vector<double>& gains = GainsFor(2 * half, ampMap, axis, edgeBins);
    if (edgeBins)
    {
        X[0] = {X[0].real() * gains[0], 0.0};
        X[half] = {X[half].real() * gains[half], 0.0};
    }
    else
    {
        X[0].real(0.0);
        X[half].real(0.0);
    }
    for (std::size_t k = 1; k < half; ++k)
    {
        if (stop(k)) return false;
        // Without the edge bins, a pair with nothing in it keeps nothing.
        const double gain = !edgeBins && X[k] == std::complex<double>(0.0, 0.0) ? 0.0 : gains[k];
        X[k] *= gain;
    }
    if (measureSpectrum)
    {
        PrepareSpectrumFreqs(axis);
        MeasureSpectrum(channel);
    }
    return true;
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
    const std::size_t N = 2 * (X.size() - 1);
    const double fs = SampleRate;
    // A bin and its mirror have the same magnitude.
    auto binMagnitude = [&](std::size_t k) { return 2.0 * std::abs(X[std::min(k, N / 2)]); };
    SpectrumValues.resize(SpectrumFrequencies.size());
    float maximum = std::numeric_limits<float>::lowest();
    const double f0 = SpectrumFrequencies.empty() ? 1.0 : SpectrumFrequencies.front();
    for (std::size_t i = 0; i < SpectrumFrequencies.size(); ++i)
    {
        const double F = SpectrumFrequencies[i];
        // A frequency or rate that is not a number reads the lowest bin.
        const double place = F * static_cast<double>(N) / fs;
        const double e = std::isfinite(place) ? std::clamp(place, 0.0, static_cast<double>(N / 2)) : 0.0;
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
