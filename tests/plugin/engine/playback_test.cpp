#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "playback_fixture.h"

namespace ZADRIX
{
namespace
{

std::vector<double> Ramp(int n, double step)
{
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = (i + 1) * step;
    return v;
}

struct PlaybackTest : ::testing::Test, PlaybackHarness
{
    PlaybackTest() { engine.Midi.SetVelocitySensitivity(0.0f); } // every note at velocity 127
};

TEST_F(PlaybackTest, SilenceWithoutANote)
{
    Render(std::vector<double>(3000, 0.9), std::vector<double>(3000, -0.9));
    Block(4096);
    EXPECT_TRUE(std::all_of(recordedLeft.begin(), recordedLeft.end(), [](double v) { return v == 0.0; }));
    EXPECT_TRUE(std::all_of(recordedRight.begin(), recordedRight.end(), [](double v) { return v == 0.0; }));
}

TEST_F(PlaybackTest, WithoutAChainsHandOverANoteIsSilent)
{
    Render(std::vector<double>(3000, 0.9), std::vector<double>(3000, -0.9));
    engine.Kick = nullptr;
    Block(64, {NoteOn(10)});
    EXPECT_TRUE(std::all_of(recordedLeft.begin(), recordedLeft.end(), [](double v) { return v == 0.0; }));
    engine.Kick = &kick;
    Block(64, {NoteOff(0), NoteOn(10)});
    EXPECT_EQ(recordedLeft.back(), 0.9) << "the hand-over plays once it is there";
}

TEST_F(PlaybackTest, NotePlaysTheRenderSampleForSampleClamped)
{
    const auto l = Ramp(2000, 0.001), r = Ramp(2000, -0.001); // runs past +-1.2
    Render(l, r);
    Block(64);
    Block(2100, {NoteOn(10)});
    for (int k = 0; k < 2000; ++k)
    {
        ASSERT_EQ(recordedLeft[64 + 10 + k], std::clamp(l[k], -1.2, 1.2)) << k;
        ASSERT_EQ(recordedRight[64 + 10 + k], std::clamp(r[k], -1.2, 1.2)) << k;
    }
    EXPECT_EQ(recordedLeft[64 + 10 + 2000], 0.0);
}

TEST_F(PlaybackTest, VelocityScalesTheNote)
{
    engine.Midi.SetVelocitySensitivity(1.0f);
    Render(std::vector<double>(100, 1.0), std::vector<double>(100, 1.0));
    Block(20, {NoteOn(0, 64)});
    EXPECT_DOUBLE_EQ(recordedLeft[5], 64.0 / 127.0);
}

TEST_F(PlaybackTest, RetriggerFadesTheTailBeforeRestarting)
{
    const auto l = Ramp(3000, 0.0001);
    Render(l, l);
    Block(500, {NoteOn(0)});
    recordedLeft.clear();
    engine.RetriggerRequested = true;
    Block(102);
    for (int i = 0; i < 100; ++i)
        ASSERT_NEAR(recordedLeft[i], (1.0 - i / 100.0) * l[500 + i], 1e-12) << i;
    EXPECT_EQ(recordedLeft[100], l[0]);
    EXPECT_EQ(recordedLeft[101], l[1]);
}

// A kick falling from 400 Hz to 50 Hz and dying slowly, with a soft 5 ms onset (its largest step
// lies just after the onset, as a real kick's lies in its transient) or starting at full scale
// (a hard kick whose first sample is its loudest).
std::vector<double> TestKick(double rate, bool hard)
{
    const int n = static_cast<int>(rate * 0.4);
    std::vector<double> v(static_cast<std::size_t>(n));
    double phase = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const double onset = hard ? 1.0 : 0.9 * std::min(t / 0.005, 1.0);
        v[static_cast<std::size_t>(i)] =
            onset * std::exp(-t / 0.3) * (hard ? std::cos(phase) : std::sin(phase));
        phase += 2.0 * 3.141592653589793 * (50.0 + 350.0 * std::exp(-t / 0.02)) / rate;
    }
    return v;
}

double LargestStep(const std::vector<double>& v, std::size_t from, std::size_t to)
{
    double largest = 0.0;
    for (std::size_t i = from; i + 1 < to && i + 1 < v.size(); ++i)
        largest = std::max(largest, std::abs(v[i + 1] - v[i]));
    return largest;
}

double Peak(const std::vector<double>& v, std::size_t from, std::size_t to)
{
    double peak = 0.0;
    for (std::size_t i = from; i < to && i < v.size(); ++i)
        peak = std::max(peak, std::abs(v[i]));
    return peak;
}

// A note that cuts a sounding kick crossfades from the cut one into the new one: at every rate,
// for a soft and a hard kick cut where it swings widest towards the new one's start, and with a
// third note inside the crossfade, no sample passes the kick's own peak (the plain sum of the two
// would, and sit on the clamp), no step across the cut is larger than the kick's own largest
// (from silence into its first sample included), and after the crossfade the new note plays
// alone, its samples as they would be.
TEST(PlaybackCut, NoteCrossfadesFromTheCutKickWithinBothKicksLevelAndSteps)
{
    struct Case
    {
        double rate;
        bool hard;
        int thirdAfter; // samples after the cut; 0: no third note
    };
    const Case cases[] = {{44100.0, false, 0},  {48000.0, false, 0}, {96000.0, false, 0},
                          {44100.0, true, 0},   {48000.0, true, 0},  {96000.0, true, 0},
                          {48000.0, false, 30}, {48000.0, true, 30}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.rate << (c.hard ? " hard" : " soft") << " third " << c.thirdAfter);
        const std::vector<double> k = TestKick(c.rate, c.hard);
        // Near 100 ms, where the old kick swings widest in the direction the new one starts in.
        const double start = c.hard ? k[0] : k[static_cast<std::size_t>(c.rate * 0.004)];
        int cut = static_cast<int>(c.rate * 0.09);
        for (int i = cut; i < static_cast<int>(c.rate * 0.11); ++i)
            if (k[static_cast<std::size_t>(i - 1)] * start > k[static_cast<std::size_t>(cut - 1)] * start)
                cut = i;

        PlaybackHarness alone(c.rate);
        alone.engine.Midi.SetVelocitySensitivity(0.0f);
        alone.Render(k, k);
        alone.Block(4096, {PlaybackHarness::NoteOn(0)});
        const double ownPeak = Peak(alone.recordedLeft, 0, 4096);
        const double ownStep =
            std::max(std::abs(alone.recordedLeft[0]), LargestStep(alone.recordedLeft, 0, 4096));

        PlaybackHarness h(c.rate);
        h.engine.Midi.SetVelocitySensitivity(0.0f);
        h.Render(k, k);
        h.Block(512, {PlaybackHarness::NoteOn(0)});
        for (int played = 512; played < cut; played += 512)
            h.Block(std::min(512, cut - played));
        ASSERT_GT(std::abs(h.recordedLeft.back()), 0.3);
        ASSERT_GT(std::abs(h.recordedLeft.back() + (c.hard ? k[0] : 0.9)), ownPeak)
            << "the plain sum passes it";
        h.Block(c.thirdAfter > 0 ? c.thirdAfter : 4096,
                {PlaybackHarness::NoteOff(0), PlaybackHarness::NoteOn(0)});
        int last = cut; // the last note's start
        if (c.thirdAfter > 0)
        {
            h.Block(4096, {PlaybackHarness::NoteOff(0), PlaybackHarness::NoteOn(0)});
            last = cut + c.thirdAfter;
        }

        const auto at = static_cast<std::size_t>(cut);
        const std::size_t end = h.recordedLeft.size();
        for (const std::vector<double>* out : {&h.recordedLeft, &h.recordedRight})
        {
            EXPECT_LE(Peak(*out, at - 1, end), ownPeak * (1.0 + 1e-12));
            EXPECT_LE(LargestStep(*out, at - 2, end), ownStep * (1.0 + 1e-9));
        }
        // Under the crossfade the old kick still sounds; within 10 ms the last note plays alone.
        EXPECT_GT(std::abs(h.recordedLeft[at + 10] - alone.recordedLeft[10]), 0.01);
        const auto from = static_cast<std::size_t>(last);
        for (std::size_t i = static_cast<std::size_t>(c.rate * 0.01); i < end - from; ++i)
            ASSERT_EQ(h.recordedLeft[from + i], alone.recordedLeft[i]) << " sample " << i;
    }
}

// A MIDI note inside a retrigger's fade-out restarts at once and plays sample 0 only once: the
// fading voice crossfades into it, and then the kick plays on from where the note started it.
TEST_F(PlaybackTest, NoteDuringRetriggerFadeRestartsOnce)
{
    const auto l = Ramp(3000, 0.0001);
    Render(l, l);
    Block(300, {NoteOn(0)});
    engine.RetriggerRequested = true;
    Block(20);
    recordedLeft.clear();
    Block(1200, {NoteOff(0), NoteOn(1)}); // the note-on is handed on in sample 2
    EXPECT_GT(recordedLeft[2], l[0]);
    for (std::size_t k = 1000; k < 1198; ++k)
        ASSERT_EQ(recordedLeft[2 + k], l[k]) << k;
}

TEST_F(PlaybackTest, GainRampReachesMinus20DbOnSample2001)
{
    Render(std::vector<double>(5000, 1.0), std::vector<double>(5000, 1.0));
    Block(1, {NoteOn(0)});
    engine.GainDb = -20.0;
    Block(2000);
    EXPECT_GT(engine.GainRamped, -20.0) << "2000 steps fall just short";
    EXPECT_NEAR(recordedLeft.back(), std::pow(10.0, engine.GainRamped / 20.0), 1e-12);
    Block(1);
    EXPECT_EQ(engine.GainRamped, -20.0);
    EXPECT_NEAR(recordedLeft.back(), 0.1, 1e-12);
}

TEST_F(PlaybackTest, ProcessingStartsAtTheGainInForce)
{
    // Set before the first sample (a host's saved gain, or a parameter set before
    // activation): the first note plays at that gain, not on a ramp from 0 dB.
    Render(std::vector<double>(5000, 1.0), std::vector<double>(5000, 1.0));
    engine.GainDb = -12.0;
    Block(1, {NoteOn(0)});
    EXPECT_EQ(engine.GainRamped, -12.0);
    EXPECT_NEAR(recordedLeft.back(), std::pow(10.0, -12.0 / 20.0), 1e-12);

    // A change while playing ramps.
    engine.GainDb = -6.0;
    Block(10);
    EXPECT_NEAR(engine.GainRamped, -12.0 + 10 * PlaybackEngine::kGainStepDb, 1e-9);
}

// A gain to start at (a restore's, an activation's) is in force at once from silence, and ramped to
// while anything sounds, whether the kick sounds on, ends while the ramp goes, or was stopped. The
// whole-block path plays the same as the sample by sample one.
TEST(PlaybackGainStart, FromSilenceAtOnceWhileSoundingOnTheRamp)
{
    const double step = std::pow(10.0, PlaybackEngine::kGainStepDb / 20.0);
    const double quarter = std::pow(10.0, -12.0 / 20.0);
    struct Case
    {
        const char* what;
        int kickLength;         // samples of a kick of 1.0, then silence
        bool stopFirst;         // the host stopped processing before the start (a reset)
        int ramped;             // samples from the start on which the gain ramps down
        bool nextNoteOnTheRamp; // a note 410 samples on starts on the ramp, else at -12 dB
    };
    const Case cases[] = {
        {"a kick that sounds on", 5000, false, 400, true},
        {"a kick that ends while the ramp goes", 300, false, 100, false},
        {"a kick stopped", 5000, true, 0, false},
    };
    for (const Case& c : cases)
        for (const bool blockWise : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (blockWise ? ", whole blocks" : ", sample by sample"));
            PlaybackHarness h;
            h.BlockWise = blockWise;
            h.engine.Midi.SetVelocitySensitivity(0.0f);
            h.Render(std::vector<double>(static_cast<std::size_t>(c.kickLength), 1.0),
                     std::vector<double>(static_cast<std::size_t>(c.kickLength), 1.0));
            h.Block(200, {PlaybackHarness::NoteOn(0)});
            ASSERT_EQ(h.recordedLeft.back(), 1.0);
            h.engine.GainDb = -12.0;
            if (c.stopFirst) h.engine.StopSounding();
            h.engine.StartAtGainInForce();
            h.Block(400);
            double last = 1.0;
            for (int i = 0; i < 400; ++i)
            {
                const double v = h.recordedLeft[static_cast<std::size_t>(200 + i)];
                if (i >= c.ramped)
                {
                    ASSERT_EQ(v, 0.0) << "silence at sample " << i;
                    continue;
                }
                ASSERT_GE(v, last / step * (1.0 - 1e-12)) << "no step beyond the ramp's at sample " << i;
                ASSERT_LT(v, last) << i;
                last = v;
            }
            h.Block(1200, {PlaybackHarness::NoteOff(0), PlaybackHarness::NoteOn(10)});
            // The note's first sample: where it sets in from silence, or where it starts under a kick.
            std::size_t at = 610;
            while (!c.nextNoteOnTheRamp && at < 700 && h.recordedLeft[at] == 0.0)
                ++at;
            const double first = h.recordedLeft[at];
            if (c.nextNoteOnTheRamp)
            {
                EXPECT_GT(first, quarter) << "the next note, on the ramp";
                EXPECT_LT(first, last);
                EXPECT_NEAR(h.recordedLeft[1401], quarter, 1e-12) << "the ramp's end";
            }
            else
                EXPECT_NEAR(first, quarter, 1e-12) << "the next note, from silence";
        }
}

TEST_F(PlaybackTest, NewRenderCrossfadesAtPositionAndLimiterNormalises)
{
    struct Case
    {
        bool limiter;
        double peak, level;
    } cases[] = {{false, 0.5, 0.25}, {true, 0.5, 0.5}};
    for (const auto& c : cases)
    {
        PlaybackHarness h;
        h.engine.Midi.SetVelocitySensitivity(0.0f);
        h.engine.Limiter = c.limiter;
        h.Render(std::vector<double>(8000, 1.0), std::vector<double>(8000, 1.0));
        h.Block(300, {PlaybackHarness::NoteOn(0)});
        h.Render(std::vector<double>(8000, 0.25), std::vector<double>(8000, 0.25), c.peak);
        h.Block(1100);
        const auto& out = h.recordedLeft;
        for (int j = 0; j < 1000; ++j)
            ASSERT_NEAR(out[300 + j], (1.0 - j / 1000.0) + c.level * (j / 1000.0), 1e-9) << j;
        EXPECT_NEAR(out[1300], c.level, 1e-12) << "the new render continues";
    }
}

TEST_F(PlaybackTest, AuditionReplacesTheKickScaledByGain)
{
    AudioStreamer streamer;
    AudioStreamer::Player* audition = streamer.AddPlayer();
    engine.Audition = audition;
    audition->WriterLeft().Samples.assign(100, 0.5);
    audition->WriterRight().Samples.assign(100, 0.25);
    audition->Publish();
    Render(std::vector<double>(3000, 1.0), std::vector<double>(3000, 1.0));
    engine.GainDb = -20.0;
    engine.GainRamped = -20.0;
    audition->Enabled = true;
    Block(50, {NoteOn(0)});
    EXPECT_NEAR(recordedLeft[10], 0.05, 1e-6);
    EXPECT_NEAR(recordedRight[10], 0.025, 1e-6);
}

TEST_F(PlaybackTest, MonoOutputWritesOnlyTheLeftChannel)
{
    Render(std::vector<double>(100, 1.0), std::vector<double>(100, 1.0));
    std::fill(right.begin(), right.end(), 7.0);
    Block(20, {NoteOn(0)}, 1);
    EXPECT_EQ(recordedLeft[3], 1.0);
    EXPECT_EQ(recordedRight[3], 7.0);
}

TEST_F(PlaybackTest, NonFiniteSamplesBecomeSilence)
{
    Render({NAN, INFINITY, -INFINITY, 0.5}, {0.5, NAN, 0.5, 0.5});
    Block(8, {NoteOn(0)});
    EXPECT_EQ(recordedLeft[0], 0.0);
    EXPECT_EQ(recordedLeft[1], 0.0);
    EXPECT_EQ(recordedLeft[2], 0.0);
    EXPECT_EQ(recordedLeft[3], 0.5);
    EXPECT_EQ(recordedRight[1], 0.0);
}

TEST_F(PlaybackTest, EnvelopeShapesTheNoteAndSameSampleOnOffStaysHeld)
{
    engine.Envelope.SetOnRequested(true);
    engine.Envelope.UpdateState(0.0, 0.0, 0.5, 0.0); // at once to the sustain level 0.5
    Render(std::vector<double>(4000, 1.0), std::vector<double>(4000, 1.0));
    Block(1000, {NoteOn(0)});
    EXPECT_NEAR(recordedLeft.back(), 0.5, 1e-9);
    EXPECT_TRUE(engine.Envelope.IsNoteHeld());
    Block(20, {IMidiMsg(3, 0x80, 36, 0), IMidiMsg(3, 0x90, 40, 127)});
    EXPECT_TRUE(engine.Envelope.IsNoteHeld()) << "note-off and note-on in one sample: held";
    Block(500, {NoteOff(0, 40)});
    EXPECT_FALSE(engine.Envelope.IsNoteHeld());
    EXPECT_LT(std::abs(recordedLeft.back()), 1e-6) << "released";
}

} // namespace
} // namespace ZADRIX
