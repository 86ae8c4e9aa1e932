#include "devices/dsp/pitch_shifter2.h"

#include <algorithm>
#include <cmath>
#include <exception>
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

constexpr std::size_t kStopCheckInterval = 4096;

// One channel read with zeros outside it, with running sums of squares so that any
// window's energy (to normalise a correlation) costs two look-ups.
class Signal
{
  public:
    explicit Signal(std::vector<double> samples)
        : Samples(std::move(samples)), Squares(Samples.size() + 1, 0.0)
    {
        for (std::size_t i = 0; i < Samples.size(); ++i)
            Squares[i + 1] = Squares[i] + Samples[i] * Samples[i];
    }

    long long Size() const noexcept { return static_cast<long long>(Samples.size()); }

    double operator[](long long i) const noexcept
    {
        return i >= 0 && i < Size() ? Samples[static_cast<std::size_t>(i)] : 0.0;
    }

    double Energy(long long start, long long length) const noexcept
    {
        const long long a = std::clamp(start, 0LL, Size());
        const long long b = std::clamp(start + length, 0LL, Size());
        return std::max(0.0, Squares[static_cast<std::size_t>(b)] - Squares[static_cast<std::size_t>(a)]);
    }

    // Normalised correlation of [a, a + length) with [b, b + length).
    double Correlation(long long a, long long b, long long length) const noexcept
    {
        double sum = 0.0;
        if (a >= 0 && b >= 0 && a + length <= Size() && b + length <= Size())
        {
            const double* u = Samples.data() + a;
            const double* v = Samples.data() + b;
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
    double ReadAt(double position) const noexcept
    {
        const double floor = std::floor(position);
        const long long i = static_cast<long long>(floor);
        const double f = position - floor;
        const double a = (*this)[i - 1], b = (*this)[i], c = (*this)[i + 1], d = (*this)[i + 2];
        return b + 0.5 * f * (c - a + f * (2.0 * a - 5.0 * b + 4.0 * c - d + f * (3.0 * (b - c) + d - a)));
    }

  private:
    std::vector<double> Samples;
    std::vector<double> Squares; // Squares[i]: sum of the squares of the first i samples
};

std::vector<double> Decimate(const std::vector<double>& x, int step)
{
    std::vector<double> out(x.size() / static_cast<std::size_t>(step) + 1, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i)
        out[i / static_cast<std::size_t>(step)] += x[i] / step;
    return out;
}

class TwoHeadShifter
{
  public:
    TwoHeadShifter(const std::vector<double>& input, double rate)
        : Rate(rate), Step(std::max(1, static_cast<int>(std::lround(rate / kSearchRate)))), Full(input),
          Coarse(Decimate(input, Step))
    {
    }

    // factor(t) gives the transposition for output sample t.
    template <typename FactorOf>
    bool Run(std::vector<double>& out, const FactorOf& factorOf, const std::atomic<bool>* stop)
    {
        const std::size_t n = out.size();
        for (std::size_t t = 0; t < n; ++t)
        {
            if (t % kStopCheckInterval == 0 && stop != nullptr && stop->load(std::memory_order_relaxed))
                return false;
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
            if (TwoHeads)
            {
                // Weights that put the mean of the two offsets at zero.
                const double ahead = Front - now;
                const double behind = now - Back;
                const double backWeight = ahead / (ahead + behind);
                out[t] = (1.0 - backWeight) * Full.ReadAt(Front) + backWeight * Full.ReadAt(Back);
            }
            else
                out[t] = Full.ReadAt(Front);
            Front += r;
            Back += r;
        }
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
    double PeriodAt(double c, double known) const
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
    double Refine(double c, double guess, double period) const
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
    int Step;      // full-rate samples per coarse sample
    Signal Full;   // the input
    Signal Coarse; // the input averaged down by Step
    mutable std::vector<double> Trial;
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
    double sum = 0.0;
    for (std::size_t i = 0; i < length; ++i)
    {
        const long long index = std::clamp(start + static_cast<long long>(i) - lookBack, 0LL, last);
        sum += curve[static_cast<std::size_t>(index)];
    }
    return sum / static_cast<double>(length);
}

std::vector<double> PitchShifter2::PitchShiftAudio(const std::vector<double>& input, double sampleRate,
                                                   const std::vector<double>& curve, double low, double high,
                                                   const std::atomic<bool>* stop) const
{
    const std::size_t n = input.size();
    if (n == 0) return {};
    // The rate sets the lengths of periods looked for; outside the range of real hosts it
    // would make them degenerate.
    const double rate = std::isfinite(sampleRate) ? std::clamp(sampleRate, kMinRate, kMaxRate) : 48000.0;
    // No transposition anywhere: the input itself is the exact answer.
    if (curve.empty() ||
        std::all_of(curve.begin(), curve.end(), [&](double v) { return FactorFor(v, low, high) == 1.0; }))
        return input;

    // A curve value that is not a number counts as no transposition (FactorFor).
    std::size_t chunk = static_cast<std::size_t>(-1);
    double factor = 1.0;
    auto factorOf = [&](std::size_t t)
    {
        if (t / kChunkLength != chunk)
        {
            chunk = t / kChunkLength;
            const std::size_t start = chunk * kChunkLength;
            factor = FactorFor(
                ChunkMean(curve, static_cast<long long>(start), std::min(kChunkLength, n - start), 0), low,
                high);
        }
        return factor;
    };
    std::vector<double> out(n, 0.0);
    TwoHeadShifter shifter(input, rate);
    if (!shifter.Run(out, factorOf, stop)) return {};
    return out;
}

std::pair<std::vector<double>, std::vector<double>>
PitchShifter2::PitchShiftStereo(const std::vector<double>& left, const std::vector<double>& right,
                                double sampleRate, const std::vector<double>& curve, double low, double high,
                                const std::atomic<bool>* stop) const
{
    if (left == right)
    {
        std::vector<double> shifted = PitchShiftAudio(left, sampleRate, curve, low, high, stop);
        return {shifted, shifted};
    }
    std::vector<double> shiftedRight;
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
                    shiftedRight = PitchShiftAudio(right, sampleRate, curve, low, high, stop);
                }
                catch (...)
                {
                    failure = std::current_exception();
                }
            });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the two channels one after the other.
        shiftedRight = PitchShiftAudio(right, sampleRate, curve, low, high, stop);
    }
    std::vector<double> shiftedLeft = PitchShiftAudio(left, sampleRate, curve, low, high, stop);
    if (worker.Thread.joinable()) worker.Thread.join();
    if (failure) std::rethrow_exception(failure);
    return {std::move(shiftedLeft), std::move(shiftedRight)};
}

} // namespace ZADRIX
