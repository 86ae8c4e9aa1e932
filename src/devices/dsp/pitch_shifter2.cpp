#include "devices/dsp/pitch_shifter2.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace ZADRIX
{

namespace
{
// Factors beyond these would only alias or vanish; the curve's nominal range is one
// octave either way.
constexpr double kMinFactor = 1.0 / 16.0;
constexpr double kMaxFactor = 16.0;
constexpr double kMinRate = 8000.0;
constexpr double kMaxRate = 768000.0;

// Periods are looked for first on a copy averaged down to about this rate (a kick's
// fundamental lies far below it), then at the full rate near what was found.
constexpr double kSearchRate = 12000.0;
constexpr double kShortestPeriod = 0.0005; // seconds: 2 kHz
constexpr double kLongestPeriod = 0.035;   // seconds: 28.6 Hz, below the lowest kick
constexpr double kSearchWindow = 0.012;    // seconds compared at each trial period
// The first correlation peak this close to the best is the period; later ones are its
// multiples. Below kMinCorrelation nothing counts as periodic.
constexpr double kPeakShare = 0.85;
constexpr double kMinCorrelation = 0.3;
// A period found last time is looked for within this share of it first.
constexpr double kNearShare = 0.3;
constexpr double kRefineShare = 0.5; // full-rate window, as a share of the period

// The heads are at least this far apart (seconds), and each lives at least this long,
// which bounds the work at large factors.
constexpr double kShortestJump = 0.002;
constexpr double kShortestHead = 0.001;
// The heads are lined up where their weights will be equal, but never further ahead
// than this many periods, where the waveform may have changed.
constexpr double kLookAheadPeriods = 4.0;

// How far behind the output sample being made the heads and their searches read: the heads stay
// within a jump of it (a head is only ever alone near the output, and a new one is placed at most
// a jump away: the shortest jump and a period, 0.05 s, and the refinement's reach), and a search
// for the period looks 0.045 s (a window and the longest period) about a centre at most half a
// jump behind the heads: under 0.1 s in all. Half a second is kept. Reads ahead of the output reach
// no further (the heads, and a search about a centre four periods ahead of them).
constexpr double kKeptSeconds = 0.5;
// Samples read from the source, and handed to the sink, at a time.
constexpr std::size_t kPiece = 4096;
// A window lets go of what it holds behind the reads once that is at least this many samples (and
// at least as much as it keeps), so that each sample is moved at most once on average.
constexpr std::size_t kLeastForgotten = 1 << 16;
// So a window holds about twice what it keeps and reads ahead: its storage is taken once, at that.
constexpr double kWindowSeconds = 2.0 * (kKeptSeconds + 0.5);

// One channel read with zeros outside it, with running sums of squares so that any window's energy
// (to normalise a correlation) costs two look-ups. Held only from Base on, and made on demand: a
// read past what is made asks Grow for more.
class Signal
{
  public:
    // size: the whole channel's; leastForgotten: what Forget lets go of at least at a time.
    Signal(long long size, std::size_t leastForgotten) : Total(size), Least(leastForgotten), Squares(1, 0.0)
    {
    }

    // Storage for a window of `samples`, at most the whole signal.
    void Reserve(long long samples)
    {
        const std::size_t n = static_cast<std::size_t>(std::clamp(samples, 0LL, Total));
        Samples.reserve(n);
        Squares.reserve(n + 1);
    }

    long long Size() const noexcept { return Total; }
    long long End() const noexcept { return Base + static_cast<long long>(Samples.size()); }

    // The next samples in order.
    void Append(const double* values, std::size_t count)
    {
        const std::size_t at = Samples.size();
        Samples.insert(Samples.end(), values, values + count);
        Squares.resize(at + 1 + count);
        double* squares = Squares.data() + at;
        for (std::size_t k = 0; k < count; ++k)
            squares[k + 1] = squares[k] + values[k] * values[k];
    }
    void Append(double v) { Append(&v, 1); }
    // Lets go of the samples before `before`, which no read asks for again.
    void Forget(long long before)
    {
        const long long drop = std::min(before, End()) - Base;
        if (drop <= 0 || static_cast<std::size_t>(drop) < std::max(Least, Samples.size() / 2)) return;
        Samples.erase(Samples.begin(), Samples.begin() + drop);
        Squares.erase(Squares.begin(), Squares.begin() + drop);
        Base += drop;
    }

    double operator[](long long i)
    {
        if (i < 0 || i >= Total) return 0.0;
        Reach(i + 1);
        return *At(i);
    }

    double Energy(long long start, long long length)
    {
        const long long a = std::clamp(start, 0LL, Size());
        const long long b = std::clamp(start + length, 0LL, Size());
        Reach(b);
        if (a < Base) [[unlikely]]
            Behind();
        return std::max(0.0, Squares[static_cast<std::size_t>(b - Base)] -
                                 Squares[static_cast<std::size_t>(a - Base)]);
    }

    // Normalised correlation of [a, a + length) with [b, b + length).
    double Correlation(long long a, long long b, long long length)
    {
        double sum = 0.0;
        if (a >= 0 && b >= 0 && a + length <= Size() && b + length <= Size())
        {
            Reach(std::max(a, b) + length);
            const double* u = At(a);
            const double* v = At(b);
            for (long long m = 0; m < length; ++m)
                sum += u[m] * v[m];
        }
        else
            for (long long m = 0; m < length; ++m)
                sum += (*this)[a + m] * (*this)[b + m];
        const double energy = Energy(a, length) * Energy(b, length);
        return energy > 0.0 ? sum / std::sqrt(energy) : 0.0;
    }

    // Catmull-Rom interpolation between samples.
    double ReadAt(double position)
    {
        const double floor = std::floor(position);
        const long long i = static_cast<long long>(floor);
        const double f = position - floor;
        double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
        if (i >= 1 && i + 2 < Total)
        {
            // All four within the channel: one look at what is made.
            Reach(i + 3);
            const double* p = At(i - 1);
            a = p[0], b = p[1], c = p[2], d = p[3];
        }
        else
            a = (*this)[i - 1], b = (*this)[i], c = (*this)[i + 1], d = (*this)[i + 2];
        return b + 0.5 * f * (c - a + f * (2.0 * a - 5.0 * b + 4.0 * c - d + f * (3.0 * (b - c) + d - a)));
    }

    std::function<void(long long end)> Grow; // makes the samples below end (within the size)

  private:
    // Makes sure the samples below end are made; none before Base is asked for (kKeptSeconds).
    void Reach(long long end)
    {
        if (end > End()) [[unlikely]]
            Grow(std::min(end, Total));
    }
    const double* At(long long i) const
    {
        if (i < Base) [[unlikely]]
            Behind();
        return Samples.data() + (i - Base);
    }
    // A read behind what is kept would read another sample: never, as kKeptSeconds says.
    [[noreturn, gnu::noinline, gnu::cold]] static void Behind()
    {
        throw std::logic_error("a pitch shift read behind what it keeps");
    }

    long long Total;
    std::size_t Least;
    long long Base = 0;
    std::vector<double> Samples; // samples Base..End-1
    std::vector<double> Squares; // Squares[i - Base]: sum of the squares of the first i samples
};

// The channel as the heads read it: at full rate, and averaged down by step (each coarse value the
// mean of step samples, the last of what is left), both made in order from the source as far as
// the reads reach.
class HeadInput
{
  public:
    // window: the samples a window holds at most.
    HeadInput(PitchShifter2::Source& source, long long size, int step, long long window)
        : Full(size, kLeastForgotten),
          Coarse(size / step + 1, kLeastForgotten / static_cast<std::size_t>(step)), In(source), Step(step)
    {
        Full.Reserve(window);
        Coarse.Reserve(window / step + 2);
        Full.Grow = [this](long long end) { MakeFull(end); };
        Coarse.Grow = [this](long long end)
        {
            // A coarse value is complete once the sample after its last has come.
            MakeFull(std::min(end * Step + 1, Full.Size()));
        };
    }

    // The samples before `before` (and the coarse values they make up) are read no more.
    void Forget(long long before)
    {
        Full.Forget(before);
        Coarse.Forget(before / Step - 1);
    }

    Signal Full;
    Signal Coarse;

  private:
    void MakeFull(long long end)
    {
        while (Full.End() < end)
        {
            const long long first = Full.End();
            const std::size_t count = static_cast<std::size_t>(std::min<long long>(
                std::max<long long>(end - first, static_cast<long long>(kPiece)), Full.Size() - first));
            Piece.resize(count);
            In.Read(static_cast<std::size_t>(first), count, Piece.data());
            Full.Append(Piece.data(), count);
            for (std::size_t k = 0; k < count; ++k)
            {
                const double x = Piece[k];
                // Sample i belongs to coarse value i / Step: the one summed starts every Step samples.
                if (InCoarse == Step)
                {
                    Coarse.Append(CoarseSum);
                    CoarseSum = 0.0;
                    InCoarse = 0;
                }
                CoarseSum += x / Step;
                ++InCoarse;
            }
        }
        if (Full.End() == Full.Size())
            while (Coarse.End() < Coarse.Size())
            {
                Coarse.Append(CoarseSum);
                CoarseSum = 0.0;
            }
    }

    PitchShifter2::Source& In;
    int Step;
    double CoarseSum = 0.0; // the coarse value being summed
    int InCoarse = 0;       // ... of this many samples so far
    std::vector<double> Piece;
};

// A curve's values at rising indices (past its end, its last value), read in pieces.
class CurveReader
{
  public:
    CurveReader(PitchShifter2::Source& curve, std::size_t size) : Curve(curve), Size(size) {}

    double operator[](std::size_t i)
    {
        i = std::min(i, Size - 1);
        if (i < First || i >= First + Values.size())
        {
            First = i;
            Values.resize(std::min(kPiece, Size - i));
            Curve.Read(First, Values.size(), Values.data());
        }
        return Values[i - First];
    }

  private:
    PitchShifter2::Source& Curve;
    std::size_t Size;
    std::size_t First = 0;
    std::vector<double> Values;
};

// The mean of length values read through at(i) for i in [start, start + length).
template <class At> double MeanOver(At&& at, long long start, std::size_t length)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < length; ++i)
        sum += at(start + static_cast<long long>(i));
    return sum / static_cast<double>(length);
}

class TwoHeadShifter
{
  public:
    TwoHeadShifter(PitchShifter2::Source& input, long long size, double rate)
        : Rate(rate), Step(std::max(1, static_cast<int>(std::lround(rate / kSearchRate)))),
          In(input, size, Step,
             static_cast<long long>(std::ceil(kWindowSeconds * rate)) + 2 * kLeastForgotten),
          Full(In.Full), Coarse(In.Coarse), Kept(static_cast<long long>(std::ceil(kKeptSeconds * rate)))
    {
    }

    // factor(t) gives the transposition for output sample t; the n output samples go to output.
    template <typename FactorOf>
    bool Run(std::size_t n, PitchShifter2::Sink& output, const FactorOf& factorOf, const StopCheck& stop)
    {
        std::vector<double> out(std::min(n, kPiece));
        std::size_t written = 0;
        for (std::size_t t = 0; t < n; ++t)
        {
            if (t % kPiece == 0)
            {
                if (t > written) output.Write(written, out.data(), t - written), written = t;
                In.Forget(static_cast<long long>(t) - Kept);
            }
            if (stop(t)) return false;
            const double r = factorOf(t);
            const double now = static_cast<double>(t);
            // A head whose offset has crossed zero carries the whole weight: the other leaves.
            if (TwoHeads && Back >= now)
            {
                Front = Back;
                TwoHeads = false;
            }
            else if (TwoHeads && Front <= now)
                TwoHeads = false;
            if (!TwoHeads && r != 1.0 && (r > 1.0 ? Front >= now : Front <= now)) AddHead(now, r);
            double& value = out[t - written];
            if (TwoHeads)
            {
                // Weights that put the mean of the two offsets at zero.
                const double ahead = Front - now;
                const double behind = now - Back;
                const double backWeight = ahead / (ahead + behind);
                value = (1.0 - backWeight) * Full.ReadAt(Front) + backWeight * Full.ReadAt(Back);
            }
            else
                value = Full.ReadAt(Front);
            Front += r;
            Back += r;
        }
        if (n > written) output.Write(written, out.data(), n - written);
        return true;
    }

  private:
    // Opens a second head a whole number of periods behind the current one (factor above
    // 1: offsets grow) or ahead of it (below 1), lined up with it by correlation where
    // their weights will be equal.
    void AddHead(double now, double r)
    {
        const double drift = std::fabs(r - 1.0);
        const double shortest = std::max(kShortestJump * Rate, drift * kShortestHead * Rate);
        const double direction = r > 1.0 ? -1.0 : 1.0;
        double jump = shortest;
        double period = PeriodAt(Front, LastPeriod);
        if (period > 0.0)
        {
            jump = period * std::ceil(shortest / period);
            const double toMiddle = std::min(0.5 * jump / drift * r, kLookAheadPeriods * period);
            const double centre = Front + toMiddle + direction * 0.5 * jump;
            const double there = PeriodAt(centre, period);
            if (there > 0.0)
            {
                period = there;
                jump = Refine(centre, period * std::ceil(shortest / period), period);
            }
        }
        LastPeriod = period;
        // The new pair must straddle the output.
        const double offset = std::fabs(Front - now);
        if (jump <= offset) jump = offset + shortest;
        if (r > 1.0)
            Back = Front - jump;
        else
        {
            Back = Front;
            Front = Back + jump;
        }
        TwoHeads = true;
    }

    // The period of the content around position c (full-rate samples), found on the
    // coarse copy by comparing windows around c + J/2 and c - J/2; 0 when nothing is
    // periodic. A known period is looked for near itself first.
    double PeriodAt(double c, double known)
    {
        const long long centre = static_cast<long long>(std::floor(c / Step));
        const long long window = std::max(4LL, static_cast<long long>(kSearchWindow * Rate / Step));
        const long long lo = std::max(2LL, static_cast<long long>(kShortestPeriod * Rate / Step));
        const long long hi = std::max(lo + 2, static_cast<long long>(kLongestPeriod * Rate / Step));
        auto correlation = [&](long long J)
        {
            const long long a = centre + J / 2 - window / 2;
            return Coarse.Correlation(a, a - J, window);
        };
        // Silence has no period (and needs no search).
        if (Coarse.Energy(centre - window / 2 - hi, window + 2 * hi) == 0.0) return 0.0;
        if (known > 0.0)
        {
            const long long from = std::max(lo, static_cast<long long>((1.0 - kNearShare) * known / Step));
            const long long to = std::min(hi, static_cast<long long>((1.0 + kNearShare) * known / Step) + 1);
            long long best = -1;
            double bestValue = kMinCorrelation;
            for (long long J = from; J <= to; ++J)
            {
                const double v = correlation(J);
                if (v > bestValue) best = J, bestValue = v;
            }
            if (best > from && best < to) return static_cast<double>(best * Step);
        }
        Trial.assign(static_cast<std::size_t>(hi + 2), 0.0);
        double best = -1.0;
        for (long long J = lo - 1; J <= hi + 1; ++J)
        {
            Trial[static_cast<std::size_t>(J)] = correlation(J);
            if (J >= lo && J <= hi) best = std::max(best, Trial[static_cast<std::size_t>(J)]);
        }
        for (long long J = lo; J <= hi; ++J)
        {
            const double v = Trial[static_cast<std::size_t>(J)];
            if (v >= Trial[static_cast<std::size_t>(J - 1)] && v >= Trial[static_cast<std::size_t>(J + 1)] &&
                v >= kPeakShare * best && v > kMinCorrelation)
                return static_cast<double>(J * Step);
        }
        return 0.0;
    }

    // The distance near guess (a multiple of period) at which the full-rate windows
    // around c + J/2 and c - J/2 match best, between samples on the parabola through
    // the peak.
    double Refine(double c, double guess, double period)
    {
        const long long window = std::max(32LL, static_cast<long long>(period * kRefineShare));
        auto correlation = [&](long long J)
        {
            const long long a =
                static_cast<long long>(std::floor(c + 0.5 * static_cast<double>(J))) - window / 2;
            return Full.Correlation(a, a - J, window);
        };
        const long long centre = std::llround(guess);
        const long long reach = Step + 1 + static_cast<long long>(guess / period) * Step;
        long long best = centre;
        double bestValue = -2.0;
        for (long long J = std::max(1LL, centre - reach); J <= centre + reach; ++J)
        {
            const double v = correlation(J);
            if (v > bestValue) best = J, bestValue = v;
        }
        if (best < 2) return static_cast<double>(best);
        const double before = correlation(best - 1);
        const double after = correlation(best + 1);
        const double curvature = before - 2.0 * bestValue + after;
        const double shift =
            curvature < 0.0 ? std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5) : 0.0;
        return static_cast<double>(best) + shift;
    }

    double Rate;
    int Step; // full-rate samples per coarse sample
    HeadInput In;
    Signal& Full;   // the input
    Signal& Coarse; // the input averaged down by Step
    long long Kept; // samples kept behind the output
    std::vector<double> Trial;
    double Front = 0.0; // read positions in input samples; Front >= Back
    double Back = 0.0;
    bool TwoHeads = false;
    double LastPeriod = 0.0;
};

} // namespace

double PitchShifter2::FactorFor(double curveValue, double low, double high)
{
    const double cents = curveValue * (high - low) + low;
    const double factor = std::pow(2.0, cents / 100.0 / 12.0);
    if (!std::isfinite(factor)) return cents > 0.0 ? kMaxFactor : (cents < 0.0 ? kMinFactor : 1.0);
    return std::clamp(factor, kMinFactor, kMaxFactor);
}

double PitchShifter2::ChunkMean(const std::vector<double>& curve, long long start, std::size_t length,
                                long long lookBack)
{
    if (curve.empty() || length == 0) return 0.5;
    const long long last = static_cast<long long>(curve.size()) - 1;
    return MeanOver([&](long long i)
                    { return curve[static_cast<std::size_t>(std::clamp(i - lookBack, 0LL, last))]; },
                    start, length);
}

namespace
{
// A whole channel or curve as a source, and a whole result as a sink.
class VectorSource final : public PitchShifter2::Source
{
  public:
    explicit VectorSource(const std::vector<double>& values) : Values(values) {}
    void Read(std::size_t first, std::size_t count, double* to) override
    {
        std::copy_n(Values.begin() + static_cast<std::ptrdiff_t>(first), count, to);
    }

  private:
    const std::vector<double>& Values;
};

class VectorSink final : public PitchShifter2::Sink
{
  public:
    explicit VectorSink(std::vector<double>& values) : Values(values) {}
    void Write(std::size_t first, const double* values, std::size_t count) override
    {
        std::copy_n(values, count, Values.begin() + static_cast<std::ptrdiff_t>(first));
    }

  private:
    std::vector<double>& Values;
};
} // namespace

std::vector<double> PitchShifter2::PitchShiftAudio(const std::vector<double>& input, double sampleRate,
                                                   const std::vector<double>& curve, double low, double high,
                                                   const StopCheck& stop) const
{
    if (input.empty()) return {};
    VectorSource in(input);
    VectorSource values(curve);
    std::vector<double> out(input.size(), 0.0);
    VectorSink sink(out);
    if (!PitchShiftPieces(in, input.size(), sampleRate, values, curve.size(), low, high, sink, stop))
        return {};
    return out;
}

bool PitchShifter2::PitchShiftPieces(Source& input, std::size_t size, double sampleRate, Source& curve,
                                     std::size_t curveSize, double low, double high, Sink& output,
                                     const StopCheck& stop) const
{
    const std::size_t n = size;
    if (n == 0) return true;
    // The rate sets the lengths of periods looked for; outside the range of real hosts it
    // would make them degenerate.
    const double rate = std::isfinite(sampleRate) ? std::clamp(sampleRate, kMinRate, kMaxRate) : 48000.0;
    // No transposition anywhere: the input itself is the exact answer. The first value that
    // transposes ends the look, most often in the first piece.
    bool transposes = false;
    std::vector<double> piece;
    for (std::size_t first = 0; first < curveSize && !transposes; first += kPiece)
    {
        if (stop()) return false;
        piece.resize(std::min(kPiece, curveSize - first));
        curve.Read(first, piece.size(), piece.data());
        transposes =
            std::any_of(piece.begin(), piece.end(), [&](double v) { return FactorFor(v, low, high) != 1.0; });
    }
    if (!transposes)
    {
        for (std::size_t first = 0; first < n; first += kPiece)
        {
            if (stop()) return false;
            piece.resize(std::min(kPiece, n - first));
            input.Read(first, piece.size(), piece.data());
            output.Write(first, piece.data(), piece.size());
        }
        return true;
    }

    // A curve value that is not a number counts as no transposition (FactorFor).
    CurveReader values(curve, curveSize);
    std::size_t chunk = static_cast<std::size_t>(-1);
    double factor = 1.0;
    auto factorOf = [&](std::size_t t)
    {
        if (t / kChunkLength != chunk)
        {
            chunk = t / kChunkLength;
            const std::size_t start = chunk * kChunkLength;
            factor = FactorFor(MeanOver([&](long long i) { return values[static_cast<std::size_t>(i)]; },
                                        static_cast<long long>(start), std::min(kChunkLength, n - start)),
                               low, high);
        }
        return factor;
    };
    TwoHeadShifter shifter(input, static_cast<long long>(n), rate);
    return shifter.Run(n, output, factorOf, stop);
}

void PitchShifter2::OnTwoThreads(const std::function<void()>& left, const std::function<void()>& right)
{
    std::exception_ptr failure; // what the thread threw, thrown again here
    // Joined on every way out, so the thread never outlives what it reads.
    struct Worker
    {
        std::thread Thread;
        ~Worker()
        {
            if (Thread.joinable()) Thread.join();
        }
    } worker;
    try
    {
        worker.Thread = std::thread(
            [&]
            {
                try
                {
                    right();
                }
                catch (...)
                {
                    failure = std::current_exception();
                }
            });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the two one after the other.
        right();
    }
    left();
    if (worker.Thread.joinable()) worker.Thread.join();
    if (failure) std::rethrow_exception(failure);
}

std::pair<std::vector<double>, std::vector<double>>
PitchShifter2::PitchShiftStereo(const std::vector<double>& left, const std::vector<double>& right,
                                double sampleRate, const std::vector<double>& curve, double low, double high,
                                const StopCheck& stop) const
{
    if (left == right)
    {
        std::vector<double> shifted = PitchShiftAudio(left, sampleRate, curve, low, high, stop);
        return {shifted, shifted};
    }
    std::vector<double> shiftedLeft, shiftedRight;
    OnTwoThreads([&] { shiftedLeft = PitchShiftAudio(left, sampleRate, curve, low, high, stop); },
                 [&] { shiftedRight = PitchShiftAudio(right, sampleRate, curve, low, high, stop); });
    return {std::move(shiftedLeft), std::move(shiftedRight)};
}

} // namespace ZADRIX
