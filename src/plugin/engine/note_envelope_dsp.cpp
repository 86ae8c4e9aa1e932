#include "plugin/engine/note_envelope_dsp.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ZADRIX
{

namespace
{
double Clamp01(double v) noexcept
{
    return std::min(std::max(v, 0.0), 1.0);
}

// Level in 0..1; a curve level that cannot be solved counts as silence, never as NaN.
double ClampLevel(double v) noexcept
{
    return std::isnan(v) ? 0.0 : Clamp01(v);
}

int StageTag(const BezierChain::SplinePoint& p) noexcept
{
    if (p.dblattri.empty()) return -1;
    // A stored attribute can hold any number; one no int holds names no stage.
    const double tag = p.dblattri.front();
    if (!(tag > -2147483649.0 && tag < 2147483648.0)) return std::numeric_limits<int>::min();
    return static_cast<int>(tag);
}
} // namespace

double SmoothedValue::ClampToBounds(double v) const noexcept
{
    if (Max > Min) return std::max(std::min(v, Max), Min);
    return std::max(std::min(v, Min), Max);
}

bool SmoothedValue::Step(double sampleRate) noexcept
{
    const double target = GetTarget();
    if (std::abs(Value - target) <= Epsilon) return true;
    if (TimeMs <= 0.0)
    {
        Value = target;
        return true;
    }
    if (CoefficientRate != sampleRate || CoefficientTimeMs != TimeMs)
    {
        const double n = TimeMs * sampleRate / 1000.0;
        Coefficient = n > 1.0 ? 1.0 - std::exp(-1.0 / n) : 1.0 - std::exp(-1.0);
        CoefficientRate = sampleRate;
        CoefficientTimeMs = TimeMs;
    }
    Value += (target - Value) * Coefficient;
    if (std::abs(target - Value) < Epsilon) Value = target;
    return std::abs(Value - target) <= Epsilon;
}

std::array<SmoothedValue*, 11> NoteEnvelopeDSP::AllValues() noexcept
{
    return {&AttackX,   &DecayX,   &SustainEndX, &ReleaseX,   &SustainLevel, &AttackBxp,
            &AttackByp, &DecayBxp, &DecayByp,    &ReleaseBxp, &ReleaseByp};
}

void NoteEnvelopeDSP::Init(const EnvelopeShapeValues* shapes, const std::string& name)
{
    Envelope = shapes;
    Name = name + ":BPC_DSP";
    Chain.Points.clear();
    Chain.Settings.AllowAddPoint = false;
    Chain.Settings.SmoothEnabled = false;
    struct Row
    {
        double x, y;
        bool fixedx, fixedy;
        int tag;
    };
    constexpr Row rows[] = {{0.0, 0.0, true, true, -1},
                            {0.1, 1.0, false, true, 0},
                            {0.3, 0.6, false, false, 1},
                            {0.6, 0.6, true, false, 2},
                            {0.8, 0.0, false, true, 3}};
    for (const Row& row : rows)
    {
        std::vector<double> attributes;
        if (row.tag >= 0) attributes.push_back(row.tag);
        Chain.AddPoint(row.x, row.y, 0.5, 0.5, row.fixedx, row.fixedy, false, {}, attributes, true);
    }

    StartPoint = AttackPoint = DecayPoint = SustainPoint = ReleasePoint = nullptr;
    if (!Chain.Points.empty()) StartPoint = Chain.Points.front().get();
    BezierChain::SplinePoint** stagePoints[] = {&AttackPoint, &DecayPoint, &SustainPoint, &ReleasePoint};
    for (const auto& point : Chain.Points)
    {
        const int tag = StageTag(*point);
        if (tag >= 0 && tag < 4 && !*stagePoints[tag]) *stagePoints[tag] = point.get();
    }
    StagePointsComplete = StartPoint && AttackPoint && DecayPoint && SustainPoint && ReleasePoint;
    PointsCurrent = false;
    SegmentsCurrent = false;
    LastLevelValid = false;

    for (SmoothedValue* v : AllValues())
    {
        v->TimeMs = 100.0;
        v->Value = v->ClampToBounds(Clamp01(v->Value));
        v->SetTarget(Clamp01(v->GetTarget()));
    }
    UpdateState(0.0, 0.0, 1.0, 0.0);
    UpdateShape();
    NoteStarted();
}

NoteEnvelopeDSP::Stages NoteEnvelopeDSP::Constrain(double a, double d, double s, double r, double g) noexcept
{
    a = std::max(a, g);
    d = std::max(d, a + g);
    s = std::max(s, d + g);
    r = std::max(r, s + g);
    a = Clamp01(a);
    s = Clamp01(s);
    d = Clamp01(d);
    r = Clamp01(r);
    d = std::min(d, s - g);
    s = std::min(s, r - g);
    a = std::min(a, d - g);
    return {a, d, s, r};
}

double NoteEnvelopeDSP::StageMs(double maxMs, double fraction) noexcept
{
    return maxMs * std::pow(Clamp01(fraction), kStageExponent);
}

NoteEnvelopeDSP::StageTimes NoteEnvelopeDSP::Durations(const Stages& st) const noexcept
{
    // The least attack position stands for an attack of 0: the note starts at its peak.
    const double attackFraction = (AttackSpan == 0.0 || st.a <= MinGap) ? 0.0 : st.a / AttackSpan;
    const double decayFraction = st.s == st.a ? 0.0 : (st.d - st.a) / (st.s - st.a);
    const double releaseFraction = ReleaseSpan == 0.0 ? 0.0 : (st.r - st.s) / ReleaseSpan;
    return {StageMs(AttackMaxMs, attackFraction), StageMs(DecayMaxMs, decayFraction),
            StageMs(ReleaseMaxMs, releaseFraction)};
}

void NoteEnvelopeDSP::UpdateState(double attack, double decay, double sustain, double release) noexcept
{
    if (!StagePointsComplete) return;
    const double a = attack * AttackSpan;
    const double sEnd = a + DecaySpan;
    const double d = a + decay * DecaySpan;
    const double r = sEnd + release * ReleaseSpan;
    const Stages st = Constrain(a, d, sEnd, r, MinGap);
    AttackX.SetTarget(st.a);
    DecayX.SetTarget(st.d);
    SustainEndX.SetTarget(st.s);
    ReleaseX.SetTarget(st.r);
    SustainLevel.SetTarget(Clamp01(sustain));
    // After the targets: the audio thread that sees the new count sees them too.
    TargetGeneration.fetch_add(1, std::memory_order_release);
}

void NoteEnvelopeDSP::UpdateShape() noexcept
{
    if (!StagePointsComplete || !Envelope) return;
    SmoothedValue* bends[] = {&AttackBxp, &AttackByp, &DecayBxp, &DecayByp, &ReleaseBxp, &ReleaseByp};
    for (int i = 0; i < 6; ++i)
        bends[i]->SetTarget((*Envelope)[static_cast<std::size_t>(i)].load());
    TargetGeneration.fetch_add(1, std::memory_order_release);
}

void NoteEnvelopeDSP::NoteStarted() noexcept
{
    SampleCount = 0;
    NoteHeld = true;
    ElapsedMs = 0.0;
    HeldValue = 0.0;
    LastOutput = 0.0;
    IsOn.store(IsOnRequested.load(std::memory_order_relaxed), std::memory_order_relaxed);
    for (SmoothedValue* v : AllValues())
        v->Value = v->ClampToBounds(v->GetTarget());
    ValuesSettled = false;
    PointsCurrent = false;
}

void NoteEnvelopeDSP::NoteReleased() noexcept
{
    NoteHeld = false;
    ReleaseStartMs = ElapsedMs;
}

void NoteEnvelopeDSP::WritePoints(const Stages& st, double level) noexcept
{
    AttackPoint->xperc = st.a;
    DecayPoint->xperc = st.d;
    SustainPoint->xperc = st.s;
    ReleasePoint->xperc = st.r;
    DecayPoint->yperc = level;
    SustainPoint->yperc = level;
    StartPoint->bxp = AttackBxp.Value;
    StartPoint->byp = AttackByp.Value;
    AttackPoint->bxp = DecayBxp.Value;
    AttackPoint->byp = DecayByp.Value;
    SustainPoint->bxp = ReleaseBxp.Value;
    SustainPoint->byp = ReleaseByp.Value;
    SegmentsCurrent = false;
    LastLevelValid = false;
}

// The curve's value at x, as BezierChain::GetYPercByXPerc gives it without smoothing (the
// same clamp, bisection and solver, to the bit), with each segment set up once per change
// of the points and the last value kept for the sustain, which asks for it again and again.
double NoteEnvelopeDSP::LevelAt(double x) noexcept
{
    if (LastLevelValid && x == LastLevelX) return LastLevel;
    const BezierChain::PointVector& v = Chain.Points;
    const int n = static_cast<int>(v.size());
    if (!SegmentsCurrent)
    {
        SegmentCount = std::min(n - 1, static_cast<int>(Segments.size()));
        for (int k = 0; k < SegmentCount; ++k)
        {
            const BezierChain::SplinePoint& p0 = *v[static_cast<std::size_t>(k)];
            const BezierChain::SplinePoint& p1 = *v[static_cast<std::size_t>(k) + 1];
            Segments[static_cast<std::size_t>(k)] = {
                p0.xperc, BezierSegment::Quadratic(p0.xperc, p0.yperc, p1.xperc, p1.yperc, p0.bxp,
                                                   BezierSegment::ControlY(p0.yperc, p1.yperc, p0.byp))};
        }
        PointsOrdered = n <= static_cast<int>(PointX.size());
        for (int k = 0; PointsOrdered && k < n; ++k)
        {
            const double px = v[static_cast<std::size_t>(k)]->xperc;
            PointX[static_cast<std::size_t>(k)] = px;
            if (std::isnan(px) || (k > 0 && px < PointX[static_cast<std::size_t>(k) - 1]))
                PointsOrdered = false;
        }
        SegmentsCurrent = true;
    }
    double level;
    const double at = x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
    if (n == 0)
        level = 0.0;
    else if (at < v.front()->xperc)
        level = v.front()->yperc;
    else
    {
        int i = 0;
        auto inside = [&](int k)
        {
            return k >= 0 && k < n - 1 && PointX[static_cast<std::size_t>(k)] <= at &&
                   at < PointX[static_cast<std::size_t>(k) + 1];
        };
        if (at >= v[static_cast<std::size_t>(n - 1)]->xperc)
            i = n - 1;
        else if (PointsOrdered && inside(LevelSegment))
            i = LevelSegment;
        else if (PointsOrdered && inside(LevelSegment + 1))
            i = LevelSegment + 1;
        else
        {
            int lo = 0, hi = n - 1;
            while (lo <= hi)
            {
                const int mid = lo + (hi - lo) / 2;
                if (at >= v[static_cast<std::size_t>(mid)]->xperc)
                {
                    i = mid;
                    lo = mid + 1;
                }
                else
                    hi = mid - 1;
            }
        }
        LevelSegment = i;
        if (i == n - 1)
            level = v[static_cast<std::size_t>(i)]->yperc;
        else if (i < SegmentCount)
            level = Segments[static_cast<std::size_t>(i)].Curve.ValueAt(at);
        else
            level = BezierChain::GetYPercByXPerc(x, &Chain.Points, false);
    }
    LastLevelX = x;
    LastLevel = level;
    LastLevelValid = true;
    return level;
}

bool NoteEnvelopeDSP::StepValues(double sampleRate) noexcept
{
    bool moved = false;
    bool settled = true;
    for (SmoothedValue* value : AllValues())
    {
        const double before = value->Value;
        settled = value->Step(sampleRate) && settled;
        // Bit for bit: a NaN counts as moving, so it is stepped every sample as ever.
        moved = moved || !(value->Value == before);
    }
    ValuesSettled = settled && !moved;
    return moved;
}

NoteEnvelopeDSP::Walk NoteEnvelopeDSP::CurrentWalk() const noexcept
{
    return {CurrentStages,       CachedTimes, DecayPoint->xperc, SustainPoint->xperc,
            ReleasePoint->xperc, NoteHeld,    ReleaseStartMs};
}

// The level of the sample `elapsed` ms into the note: while held the attack and decay are walked
// along x by time and the level read from the curve (kept as the held value); after the note-off
// the release crossfades from the held value into the release segment. holds: from here on every
// sample has this level, as long as the values and the note's state stay.
inline double NoteEnvelopeDSP::WalkLevel(const Walk& w, double elapsed, double& heldValue,
                                         bool& holds) noexcept
{
    const Stages& st = w.Positions;
    const StageTimes& t = w.Times;
    if (w.Held)
    {
        double x;
        if (t.attackMs > elapsed)
            x = t.attackMs <= 0.0 ? st.a : st.a * Clamp01(elapsed / t.attackMs);
        else
        {
            const double f = t.decayMs > 0.0 ? Clamp01((elapsed - t.attackMs) / t.decayMs) : 1.0;
            x = st.a + (st.d - st.a) * f;
            holds = f == 1.0; // the rest of the note rests on the decay point
        }
        x = std::max(std::min(x, w.DecayX), 0.0);
        heldValue = LevelInSegment(x);
        return heldValue;
    }
    if (t.releaseMs >= 1.0)
    {
        const double e = Clamp01((elapsed - w.ReleaseStart) / t.releaseMs);
        if (e < 1.0)
        {
            double x = st.s + (st.r - st.s) * e;
            x = std::max(std::min(x, w.ReleaseX), w.SustainX);
            const double y = LevelInSegment(x);
            const double smooth = (3.0 - 2.0 * e) * e * e;
            return (1.0 - smooth) * heldValue + smooth * y;
        }
    }
    holds = true;
    return 0.0;
}

double NoteEnvelopeDSP::GetAmpVal(double sampleRate) noexcept
{
    if (!(sampleRate > 0.0)) return 0.0;
    if (!IsOn.load(std::memory_order_relaxed)) return 1.0;
    if (!StagePointsComplete) return 0.0;

    const std::uint64_t generation = TargetGeneration.load(std::memory_order_acquire);
    if (generation != SeenGeneration)
    {
        SeenGeneration = generation;
        ValuesSettled = false;
    }
    // The stage points follow the values; while no value moves they stay as written.
    if (!PointsCurrent)
    {
        const Stages stages =
            Constrain(AttackX.Value, DecayX.Value, SustainEndX.Value, ReleaseX.Value, MinGap);
        WritePoints(stages, Clamp01(SustainLevel.Value));
        if (stages.a != CachedStages.a || stages.d != CachedStages.d || stages.s != CachedStages.s ||
            stages.r != CachedStages.r)
        {
            CachedTimes = Durations(stages);
            CachedStages = stages;
        }
        CurrentStages = stages;
        PointsCurrent = true;
    }
    ElapsedMs = static_cast<double>(SampleCount) / sampleRate * 1000.0;
    bool holds = false;
    const double v = WalkLevel(CurrentWalk(), ElapsedMs, HeldValue, holds);
    if (SampleCount < INT64_MAX) ++SampleCount;

    double out = ClampLevel(v);
    if (LastOutput > out)
    {
        const double k = FallCoefficientFor(sampleRate);
        out = LastOutput * k + (1.0 - k) * out;
    }
    LastOutput = out;

    if (!ValuesSettled && StepValues(sampleRate)) PointsCurrent = false;
    return out;
}

double NoteEnvelopeDSP::FallCoefficientFor(double sampleRate) noexcept
{
    if (FallRate != sampleRate)
    {
        FallCoefficient = std::exp(-1.0 / (kFallTimeConstantS * sampleRate));
        FallRate = sampleRate;
    }
    return FallCoefficient;
}

void NoteEnvelopeDSP::GetAmpVals(double sampleRate, double* out, int count) noexcept
{
    if (count <= 0) return;
    if (!(sampleRate > 0.0))
    {
        std::fill(out, out + count, 0.0);
        return;
    }
    if (!IsOn.load(std::memory_order_relaxed))
    {
        std::fill(out, out + count, 1.0);
        return;
    }
    int k = 0;
    while (k < count)
    {
        // GetAmpVal's own first steps: a target that moved starts the values gliding.
        if (StagePointsComplete)
        {
            const std::uint64_t generation = TargetGeneration.load(std::memory_order_acquire);
            if (generation != SeenGeneration)
            {
                SeenGeneration = generation;
                ValuesSettled = false;
            }
        }
        if (StagePointsComplete && ValuesSettled && PointsCurrent)
            k += SettledRun(sampleRate, out + k, count - k);
        else
            out[k++] = GetAmpVal(sampleRate);
    }
}

// GetAmpVal's walk with the values settled: the same steps in the same order, for each sample.
// Once the level stops changing (the sustain reached, or the release over) every later sample
// has that level, and once the fall towards it has settled too, the output stays as well.
int NoteEnvelopeDSP::SettledRun(double sampleRate, double* out, int count) noexcept
{
    const Walk walk = CurrentWalk();
    const double c = FallCoefficientFor(sampleRate);
    // The per-note state in locals, written back at the end.
    std::int64_t samples = SampleCount;
    double elapsed = ElapsedMs;
    double heldValue = HeldValue;
    double last = LastOutput;
    int k = 0;
    bool holds = false;
    double v = 0.0;
    while (k < count && !holds)
    {
        elapsed = static_cast<double>(samples) / sampleRate * 1000.0;
        v = WalkLevel(walk, elapsed, heldValue, holds);
        if (samples < INT64_MAX) ++samples;
        double o = ClampLevel(v);
        if (last > o) o = last * c + (1.0 - c) * o;
        last = o;
        out[k++] = o;
    }
    if (k < count)
    {
        // The level holds at v from here on: only the fall towards it moves, then nothing.
        const double level = ClampLevel(v);
        const int first = k;
        if (level == 0.0)
        {
            // Silence: (1 - c) x 0 adds +0, which changes no product of two positive values.
            while (k < count && last > 0.0)
            {
                const double o = last * c;
                if (o == last) break; // the fall rounds to itself from here on
                last = o;
                out[k++] = o;
            }
        }
        else
            while (k < count && last > level)
            {
                const double o = last * c + (1.0 - c) * level;
                if (o == last) break;
                last = o;
                out[k++] = o;
            }
        // Not above the level: the level itself; stuck above it: that value, every sample.
        if (k < count)
        {
            last = last > level ? last : level;
            std::fill(out + k, out + count, last);
        }
        // The elapsed time of the last sample, as GetAmpVal leaves it.
        const std::int64_t steps = count - first;
        const std::int64_t lastCount = samples > INT64_MAX - (steps - 1) ? INT64_MAX : samples + steps - 1;
        samples = samples > INT64_MAX - steps ? INT64_MAX : samples + steps;
        elapsed = static_cast<double>(lastCount) / sampleRate * 1000.0;
    }
    SampleCount = samples;
    ElapsedMs = elapsed;
    HeldValue = heldValue;
    LastOutput = last;
    return count;
}

} // namespace ZADRIX
