#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>

#include "curves/bezier_chain.h"
#include "curves/bezier_segment.h"

namespace ZADRIX
{

// A value the audio thread moves towards a target set by another thread. Only Target crosses
// threads (a single 64-bit value, relaxed); everything else is written before the audio thread
// starts or by the audio thread alone.
struct SmoothedValue
{
    double Value = 0.0;
    std::atomic<double> Target{0.0}; // always stored clamped between Min and Max
    double Min = 0.0;
    double Max = 1.0;
    double TimeMs = 50.0; // glide time constant; 0 or less jumps
    double Epsilon = 1e-9;

    double ClampToBounds(double v) const noexcept;
    void SetTarget(double v) noexcept { Target.store(ClampToBounds(v), std::memory_order_relaxed); }
    double GetTarget() const noexcept { return Target.load(std::memory_order_relaxed); }
    // One glide step at the given sample rate; true when Value has reached the target
    // (further steps change nothing until the target moves).
    bool Step(double sampleRate) noexcept;
    bool AtTarget() const noexcept { return std::abs(Value - GetTarget()) <= Epsilon; }

  private:
    double CoefficientRate = 0.0; // sample rate the cached coefficient belongs to
    double CoefficientTimeMs = 0.0;
    double Coefficient = 1.0;
};

// The six bends the user drew in the envelope editor (start, attack and sustain points' bxp and
// byp), published by the editor side and read when the targets are updated.
using EnvelopeShapeValues = std::array<std::atomic<double>, 6>;

// The audio-thread half of the ADSR note envelope: a five-point curve walked by elapsed time.
class NoteEnvelopeDSP
{
  public:
    // Stage positions after the ordering constraint.
    struct Stages
    {
        double a, d, s, r;
    };
    struct StageTimes
    {
        double attackMs, decayMs, releaseMs;
    };

    static constexpr double kStageExponent = 2.66;
    static constexpr double kFallTimeConstantS = 0.0005;

    NoteEnvelopeDSP() = default;

    // Builds the curve and starts a note at the targets of (0, 0, 1, 0). Not on the audio thread.
    void Init(const EnvelopeShapeValues* shapes, const std::string& name);

    // Any thread: sets the five stage targets (the four positions and the sustain level) from
    // four fractions 0..1. Lock-free. The host parameters are their one source: the editor side
    // shows the parameters and sends its edits through them, so a copy it holds can never put an
    // older value back over one the host has just set.
    void UpdateState(double attack, double decay, double sustain, double release) noexcept;
    // Any thread: sets the six bend targets from the bends the editor side published. Lock-free.
    // The targets are set only by these two (and by Init), which tell the audio thread they moved.
    void UpdateShape() noexcept;
    // Any thread: the on/off switch, taken over at the next note start.
    void SetOnRequested(bool on) noexcept { IsOnRequested.store(on, std::memory_order_relaxed); }

    // Audio thread.
    void NoteStarted() noexcept;
    void NoteReleased() noexcept;
    double GetAmpVal(double sampleRate) noexcept;
    // The next count values, exactly as count calls of GetAmpVal give them; while no value
    // glides, the stage being walked is stepped without a search, and a level that holds (the
    // sustain, silence after the release) is written once its fall has settled.
    void GetAmpVals(double sampleRate, double* out, int count) noexcept;

    // The ordering of the four stage positions with the least gap g between neighbours.
    static Stages Constrain(double a, double d, double s, double r, double g) noexcept;
    // Stage durations for constrained positions.
    StageTimes Durations(const Stages& st) const noexcept;
    // maxMs x fraction^2.66, fraction clamped into 0..1.
    static double StageMs(double maxMs, double fraction) noexcept;

    const BezierChain& Curve() const noexcept { return Chain; }
    bool IsOnNow() const noexcept { return IsOn.load(std::memory_order_relaxed); }
    bool IsNoteHeld() const noexcept { return NoteHeld; }

    const EnvelopeShapeValues* Envelope = nullptr; // not owned
    std::string Name;
    double AttackSpan = 1.0 / 3.0, DecaySpan = 1.0 / 3.0, ReleaseSpan = 1.0 / 3.0;
    double MinGap = 1e-6;
    double AttackMaxMs = 4000.0, DecayMaxMs = 4000.0, ReleaseMaxMs = 4000.0;

    std::atomic<bool> IsOnRequested{false};
    std::atomic<bool> IsOn{false};

    SmoothedValue AttackX, DecayX, SustainEndX, ReleaseX, SustainLevel;
    SmoothedValue AttackBxp, AttackByp, DecayBxp, DecayByp, ReleaseBxp, ReleaseByp;

  private:
    std::array<SmoothedValue*, 11> AllValues() noexcept;
    void WritePoints(const Stages& st, double level) noexcept;
    double LevelAt(double x) noexcept;
    // LevelAt, straight from the segment of the last level read when x lies in it.
    double LevelInSegment(double x) noexcept
    {
        const double at = x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
        const int i = LevelSegment;
        if (SegmentsCurrent && PointsOrdered && i >= 0 && i < SegmentCount &&
            PointX[static_cast<std::size_t>(i)] <= at && at < PointX[static_cast<std::size_t>(i) + 1])
            return Segments[static_cast<std::size_t>(i)].Curve.ValueAt(at);
        return LevelAt(x);
    }
    // GetAmpVals while the values and the stage points stay as they are; returns how many it gave.
    int SettledRun(double sampleRate, double* out, int count) noexcept;
    // What the walk along the curve reads while the values and the note's state stay.
    struct Walk
    {
        Stages Positions;
        StageTimes Times;
        double DecayX, SustainX, ReleaseX;
        bool Held;
        double ReleaseStart;
    };
    Walk CurrentWalk() const noexcept;
    double WalkLevel(const Walk& w, double elapsed, double& heldValue, bool& holds) noexcept;
    double FallCoefficientFor(double sampleRate) noexcept;
    // Steps the values while any is gliding; true when one of them moved.
    bool StepValues(double sampleRate) noexcept;

    BezierChain Chain; // private curve, never shown; its points are touched only by the audio thread
    // Stage points, found once by their tags in Init; null when the curve lacks one.
    BezierChain::SplinePoint* StartPoint = nullptr;
    BezierChain::SplinePoint* AttackPoint = nullptr;
    BezierChain::SplinePoint* DecayPoint = nullptr;
    BezierChain::SplinePoint* SustainPoint = nullptr;
    BezierChain::SplinePoint* ReleasePoint = nullptr;
    bool StagePointsComplete = false;

    // Per-note state (audio thread).
    std::int64_t SampleCount = 0; // 64-bit: a counter left running for days never wraps
    bool NoteHeld = true;
    double ElapsedMs = 0.0;
    double ReleaseStartMs = 0.0;
    double HeldValue = 0.0;
    double LastOutput = 0.0;

    // Caches of per-sample maths that only change with their inputs.
    double FallRate = 0.0;
    double FallCoefficient = 0.0;
    Stages CachedStages{-1.0, -1.0, -1.0, -1.0}; // the stages CachedTimes belong to
    Stages CurrentStages{0.0, 0.0, 0.0, 0.0};    // the stages of the current values
    StageTimes CachedTimes{0.0, 0.0, 0.0};

    // The values glide only after a target moved: UpdateState counts its calls, and while
    // the count is the one seen and every value sits at its target, nothing is stepped and
    // the stage points (written from the values) stay as they are.
    std::atomic<std::uint64_t> TargetGeneration{0};
    std::uint64_t SeenGeneration = ~std::uint64_t{0};
    bool ValuesSettled = false;
    bool PointsCurrent = false; // the stage points and CachedStages hold the current values
    // The segments of the stage curve, each set up once per change of the points, and the
    // last level read, which sustain reads again sample after sample.
    struct Segment
    {
        double StartX = 0.0;
        BezierSegment::Quadratic Curve;
    };
    std::array<Segment, 4> Segments{};
    int SegmentCount = 0;
    bool SegmentsCurrent = false;
    double LastLevelX = 0.0;
    double LastLevel = 0.0;
    bool LastLevelValid = false;
    // The segment of the last level read; the walk along the curve looks there first. Used only
    // while the points are in order, where it is the one a search would find.
    int LevelSegment = 0;
    bool PointsOrdered = false;
    std::array<double, 5> PointX{}; // the points' x while PointsOrdered
};

} // namespace ZADRIX
