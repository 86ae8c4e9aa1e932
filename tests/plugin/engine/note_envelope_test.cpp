/*
 * Tests NoteEnvelopeDSP at 48 kHz: stage times from StageMs, the level through attack, decay,
 * sustain and release, how changed settings glide within a note and apply in full at the next one,
 * the on/off switch taking effect only at a note start, silence at a non-positive rate, and the
 * ordering that Constrain keeps. The fixture sets every shape value to 0.5 and requests the
 * envelope on before each test. Note sets the controls before starting the note, and Run advances
 * the envelope one sample per call.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "plugin/engine/note_envelope_dsp.h"

namespace ZADRIX
{
namespace
{

// Used both as the rate passed to GetAmpVal and in the millisecond-to-sample conversion, so the
// two always agree.
constexpr double kRate = 48000.0;

struct EnvelopeFixture : ::testing::Test
{
    EnvelopeFixture()
    {
        // All six shape values are stored before Init, so each test starts from the same shape.
        for (auto& s : shapes)
            s.store(0.5);
        env.Init(&shapes, "NoteEnvelope:Env_DSP");
        // Requested before the first NoteStarted, because the switch is only read when a note
        // starts.
        env.SetOnRequested(true);
    }
    // Starts a note with the given controls (heard in full from its first sample).
    void Note(double a, double d, double s, double r)
    {
        // UpdateState comes before NoteStarted, so the new note takes these controls in full
        // rather than gliding toward them.
        env.UpdateState(a, d, s, r);
        env.NoteStarted();
    }
    double Run(int samples)
    {
        // With zero samples, Run returns 0.0 and does not touch the envelope.
        double v = 0.0;
        for (int i = 0; i < samples; ++i)
            v = env.GetAmpVal(kRate);
        return v;
    }
    // Rounds up so at least ms has passed: 8.75 ms gives exactly 420 samples, and 100.1 ms gives
    // 4804.8, rounded to 4805.
    static int Samples(double ms) { return static_cast<int>(std::ceil(ms * kRate / 1000.0)); }

    EnvelopeShapeValues shapes;
    NoteEnvelopeDSP env;
};

TEST_F(EnvelopeFixture, AttackReachesPeakAfterItsStageTime)
{
    struct Case
    {
        double fraction, ms;
    } cases[] = {{0.10, 8.75}, {0.25, 100.1}, {0.50, 632.9}, {0.75, 1860.9}, {1.00, 4000.0}};
    for (const auto& c : cases)
    {
        // StageMs maps a control fraction onto a range of up to 4000 ms, and the mapping is not
        // linear: 0.25 gives about 100.1 ms and 1.0 gives the full 4000 ms.
        EXPECT_NEAR(NoteEnvelopeDSP::StageMs(4000.0, c.fraction), c.ms, 0.05);
        Note(c.fraction, 0.5, 0.75, 0.1);
        int peakAt = -1;
        double peak = -1.0;
        // 4100 ms covers the longest attack, 4000 ms, plus a margin. Decay only falls from the
        // peak, so the maximum marks the end of the attack.
        for (int i = 0; i < Samples(4100); ++i)
        {
            const double v = env.GetAmpVal(kRate);
            if (v > peak)
            {
                peak = v;
                peakAt = i;
            }
        }
        EXPECT_NEAR(peak, 1.0, 1e-3) << c.fraction;
        // The tolerance is the 0.05 ms of the table plus 2000/48000, about 0.042 ms, which is two
        // samples.
        EXPECT_NEAR(peakAt / kRate * 1000.0, c.ms, 0.05 + 2000.0 / kRate) << c.fraction;
    }
}

TEST_F(EnvelopeFixture, AttackZeroStartsAtPeak)
{
    Note(0.0, 0.1, 0.75, 0.1);
    // With a zero attack, the very first sample is already at the peak.
    EXPECT_NEAR(env.GetAmpVal(kRate), 1.0, 1e-6);
}

TEST_F(EnvelopeFixture, DefaultsDecayToSustainThenReleaseToZero)
{
    Note(0.1, 0.1, 0.75, 0.1);
    // Peak after 8.75 ms, sustain level after a further 8.75 ms (plus the 0.5 ms fall smoothing).
    EXPECT_GT(Run(Samples(8.75) + 1), 0.99);
    // After 4 ms of the 8.75 ms decay, the level is still above 0.8.
    EXPECT_GT(Run(Samples(4.0)), 0.8);
    // 4.75 ms completes the decay and the extra 10 ms lets the smoothing settle onto the sustain
    // level.
    EXPECT_NEAR(Run(Samples(4.75) + Samples(10.0)), 0.75, 1e-6);
    EXPECT_NEAR(Run(Samples(100)), 0.75, 1e-9) << "rests at the sustain level while held";
    env.NoteReleased();
    const double midRelease = Run(Samples(4.0));
    EXPECT_GT(midRelease, 0.01);
    EXPECT_LT(midRelease, 0.75);
    // 4 ms + 4.75 ms completes the 8.75 ms release, and 5 ms more lets the fall reach near zero.
    EXPECT_LT(Run(Samples(4.75) + Samples(5.0)), 1e-4) << "0 after the release time (and the 0.5 ms fall)";
}

TEST_F(EnvelopeFixture, SustainZeroRestsAtZero)
{
    Note(0.1, 0.1, 0.0, 0.1);
    // 30 ms covers the attack, the decay and the fall, so the next 10 ms are measured at rest.
    Run(Samples(30));
    EXPECT_NEAR(Run(Samples(10)), 0.0, 1e-9);
}

TEST_F(EnvelopeFixture, NoteOffDuringAttackContinuesFromReachedLevel)
{
    Note(0.5, 0.1, 0.75, 0.25); // 632.9 ms attack, 100.1 ms release
    const double reached = Run(Samples(200));
    ASSERT_GT(reached, 0.05);
    ASSERT_LT(reached, 0.99);
    env.NoteReleased();
    // Tolerance 0.01 allows for one sample of the release's own movement from the reached level.
    EXPECT_NEAR(env.GetAmpVal(kRate), reached, 0.01) << "no jump at the note-off";
    EXPECT_LT(Run(Samples(100.1) + Samples(5.0)), 1e-4);
}

TEST_F(EnvelopeFixture, ShortReleaseCutsWithHalfMillisecondFall)
{
    Note(0.0, 0.0, 1.0, 0.0);
    Run(100);
    env.NoteReleased();
    const double first = env.GetAmpVal(kRate);
    // One-pole fall with a 0.5 ms time constant from 1.0: exp(-1/24) ≈ 0.959 on the first released
    // sample.
    EXPECT_NEAR(first, std::exp(-1.0 / (0.0005 * kRate)), 1e-9) << "falls smoothed, not cut";
    EXPECT_LT(Run(Samples(5.0)), 1e-4);
}

TEST_F(EnvelopeFixture, ChangesGlideDuringNoteAndJumpAtNextNote)
{
    Note(0.0, 0.0, 0.75, 0.1);
    Run(Samples(50));
    // Sustain changes from 0.75 to 0.25 during the held note, after 50 ms.
    env.UpdateState(0.0, 0.0, 0.25, 0.1);
    const double after100 = Run(Samples(100));
    // One 100 ms time constant leaves 1/e of the 0.5 difference: 0.25 + 0.5 × 0.368 ≈ 0.434.
    EXPECT_NEAR(after100, 0.25 + 0.5 * std::exp(-1.0), 0.01) << "100 ms time constant";
    env.NoteStarted();
    // The new note restarts at the peak with a zero attack and decay, then falls 0.5 ms-smoothed
    // to the sustain level.
    Run(Samples(20)); // past the 0.5 ms fall from the peak
    EXPECT_NEAR(Run(1), 0.25, 1e-9) << "in full from the next note";
}

TEST_F(EnvelopeFixture, SwitchTakesEffectOnlyAtNoteStart)
{
    env.SetOnRequested(false);
    Note(0.5, 0.1, 0.75, 0.1);
    // While switched off, the output is exactly 1.0 on every sample.
    EXPECT_EQ(Run(10), 1.0) << "bypassed";
    env.SetOnRequested(true);
    EXPECT_EQ(Run(10), 1.0) << "a sounding note never changes";
    env.NoteStarted();
    // The attack fraction of 0.5 is about 633 ms, so 10 samples stay far below half.
    EXPECT_LT(Run(10), 0.5);
}

TEST_F(EnvelopeFixture, SampleRateZeroGivesSilence)
{
    Note(0.1, 0.1, 0.75, 0.1);
    // Both a zero and a negative rate give 0 rather than a division by them.
    EXPECT_EQ(env.GetAmpVal(0.0), 0.0);
    EXPECT_EQ(env.GetAmpVal(-1.0), 0.0);
}

TEST(NoteEnvelopeStages, ConstraintKeepsOrderAndGaps)
{
    struct Case
    {
        double a, d, s, r;
    } cases[] = {{0, 0, 0, 0}, {0.5, 0.2, 0.1, 0.0}, {0.3, 0.3, 0.6, 0.6}, {0.9, 0.9, 0.9, 0.9}};
    // g is the minimum gap Constrain must leave between consecutive stage ends.
    const double g = 1e-6;
    for (const auto& c : cases)
    {
        const auto st = NoteEnvelopeDSP::Constrain(c.a, c.d, c.s, c.r, g);
        EXPECT_GE(st.a, 0.0);
        EXPECT_LE(st.r, 1.0);
        // The factor 0.999 leaves room for floating-point rounding in the gap sums.
        EXPECT_GE(st.d - st.a, g * 0.999);
        EXPECT_GE(st.s - st.d, g * 0.999);
        EXPECT_GE(st.r - st.s, g * 0.999);
    }
}

} // namespace
} // namespace ZADRIX
