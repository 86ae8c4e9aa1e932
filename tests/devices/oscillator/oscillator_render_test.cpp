// The oscillator's render: pitch, phase start and its two passes, inversion, the tail fade, the
// morph and the harmonics mix, the cases that render silence, and edits reaching the sound.

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "oscillator_fixture.h"

namespace ZADRIX::test
{
namespace
{

constexpr int N = OscillatorFixture::kRecord;

// Each case sets the concert pitch, the keyboard's start note and a flat pitch curve at one note,
// with phase start 0. The pitch measured over the N record samples must be the equal-tempered
// frequency of the note, with note 69 at the concert pitch. Note 57 is twelve below 69, so it
// sounds at 440 / 2 = 220 Hz. Note 81 is twelve above, so it sounds at 880 Hz. The transposed and
// negative-start cases show that KBStartNote does not move the pitch.
TEST(OscillatorRender, FlatCurveSoundsItsNoteAtTheConcertPitch)
{
    struct Case
    {
        double ConcertPitch;
        double StartNote; // the keyboard's lowest key
        double Note;
        double Hertz;
    };
    const Case cases[] = {
        {440.0, 0.0, 69.0, 440.0},  {432.0, 0.0, 69.0, 432.0},
        {440.0, 24.0, 69.0, 440.0}, // a transposed keyboard keeps the note where the curve says
        {440.0, 0.0, 57.0, 220.0},  {440.0, -5.0, 81.0, 880.0},
    };
    for (const Case& c : cases)
    {
        OscillatorFixture f;
        f.hub.Globals->ConcertPitch = c.ConcertPitch;
        f.osc->KBStartNote = c.StartNote;
        f.osc->PhaseStartPerc = 0.0;
        f.SetFlatPitch(c.Note);
        const std::vector<double> out = f.RenderAll();
        ASSERT_EQ(out.size(), static_cast<std::size_t>(N + OscillatorFixture::kTail));
        // The count covers only the record, from 0 to N, and leaves out the tail, which fades.
        EXPECT_NEAR(FrequencyByZeroCrossings(out, 0, N, ChainFixture::kRate), c.Hertz, 0.01)
            << "A " << c.ConcertPitch << ", note " << c.Note << ", keyboard from " << c.StartNote;
    }
}

TEST(OscillatorRender, PhaseZeroSitsAtThePhaseStart)
{
    struct Case
    {
        double Perc;
        int ZeroAt;
    };
    const Case cases[] = {{0.0, 0}, {0.25, N / 4}, {1.0, N - 1}, {2.0, N - 1}, {-1.0, 0}};
    for (const Case& c : cases)
    {
        OscillatorFixture f;
        f.SetFlatPitch(69.0);
        f.osc->PhaseStartPerc = c.Perc;
        const std::vector<double> out = f.RenderAll();
        ASSERT_EQ(out.size(), static_cast<std::size_t>(N + OscillatorFixture::kTail));
        const std::size_t z = static_cast<std::size_t>(c.ZeroAt);
        // An exact zero is expected here, because this sample is the sine of phase 0 itself.
        EXPECT_EQ(out[z], 0.0) << "p = " << c.Perc;
        // A sine read forward rises after phase 0 and was falling towards it.
        EXPECT_GT(out[z + 1], 0.0) << "p = " << c.Perc;
        // When the phase start is sample 0, there is no earlier sample to check.
        if (z > 0)
        {
            // Samples before the phase start come from the backward pass, whose phase falls below
            // 0, so the sample just before reads a negative sine.
            EXPECT_LT(out[z - 1], 0.0) << "p = " << c.Perc;
        }
    }
}

// Three renders of the same flat A are compared. The first has phase start 0, so it is all forward
// pass. The second has phase start 1.0, so it is all backward pass from the last record sample.
// The third has a start past the end, which must clamp to the same render as 1.0.
TEST(OscillatorRender, BackwardPassMirrorsTheForwardOne)
{
    OscillatorFixture forward;
    forward.SetFlatPitch(69.0);
    forward.osc->PhaseStartPerc = 0.0;
    const std::vector<double> a = forward.RenderAll();

    OscillatorFixture backward;
    backward.SetFlatPitch(69.0);
    backward.osc->PhaseStartPerc = 1.0;
    const std::vector<double> b = backward.RenderAll();

    OscillatorFixture beyond;
    beyond.SetFlatPitch(69.0);
    beyond.osc->PhaseStartPerc = 2.0;
    EXPECT_EQ(beyond.RenderAll(), b) << "a phase start past the end is the end";

    // Only the first N samples are compared. The tail of the backward render is not a mirror image
    // of anything.
    ASSERT_EQ(a.size(), b.size());
    // Read backward from phase 0 at the last sample, the record is the forward record turned
    // around and negated.
    for (int k = 0; k < N; ++k)
        ASSERT_NEAR(b[static_cast<std::size_t>(N - 1 - k)], -a[static_cast<std::size_t>(k)], 1e-9) << k;
}

// The reference renders with no inversion at phase start 0.4. The global phase start is also 0.4,
// so the global settings differ from the reference only in the inversion flag. ASSERT_EQ requires
// a bit-exact sign flip, not just a close value. The third case shows that turning the global
// setting on ignores the device's own inverted flag.
TEST(OscillatorRender, InversionIsExactNegation)
{
    struct Case
    {
        bool DeviceInverted;
        bool UseGlobal;
        bool GlobalInverted;
        bool Negated;
    };
    const Case cases[] = {
        {true, false, false, true},
        {false, true, true, true},
        {true, true, false, false}, // the global setting replaces the device's own
    };
    for (const Case& c : cases)
    {
        OscillatorFixture plain;
        plain.osc->PhaseStartPerc = 0.4; // both passes run
        plain.globalPhase.GPhaseStartPerc = 0.4;
        const std::vector<double> reference = plain.RenderAll();

        OscillatorFixture f;
        f.osc->PhaseStartPerc = 0.4;
        f.osc->PhaseStartInverted = c.DeviceInverted;
        // The brace list fills in the use-global flag, the global phase start and the global
        // inversion flag, in that order. The phase start of 0.4 matches the device's own.
        f.globalPhase = {c.UseGlobal, 0.4, c.GlobalInverted};
        const std::vector<double> out = f.RenderAll();
        ASSERT_EQ(out.size(), reference.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], c.Negated ? -reference[i] : reference[i]) << i;
    }
}

// The expected tail level comes from the fade that the block-render test writes out. It holds for
// the first tail / 2 samples (integer division). After that it is 1 - Smoothstep(fade), where fade
// grows by 1 / (tail / 2) per sample. For tail 5: tail / 2 = 2, so N + 1 is unfaded, N + 2 has
// fade 0.5 and level 0.5, and N + 3 has fade 1 and level 0. For tail 1: tail / 2 = 0, the step
// becomes infinite, and the only tail sample is silent.
TEST(OscillatorRender, TailHoldsTheSoundThenFadesToZeroOverItsSecondHalf)
{
    // The same sound rendered with a tail long enough to stay unfaded where these look.
    OscillatorFixture longTail;
    // A tail of 20000 samples is long enough that every tail sample checked below still has its
    // full level in the reference.
    longTail.main.mTailLength = 20000;
    longTail.SetFlatPitch(69.0);
    longTail.osc->PhaseStartPerc = 0.0;
    const std::vector<double> ref = longTail.RenderAll();

    struct Expect
    {
        int Offset;   // from the record's end
        double Level; // of the unfaded sound
    };
    struct Case
    {
        int Tail;
        std::vector<Expect> Levels;
    };
    // For tail 2001, tail / 2 = 1000, so the fade starts at N + 1000. At N + 1500 the fade has
    // taken 501 steps of 1/1000, which gives a fade of 0.501 and this level. By N + 2000 the fade
    // is past 1, so the level is 0.
    const double mid2001 = 1.0 - PelvonarOscillator::dsp::Smoothstep(0.501);
    const Case cases[] = {
        {0, {{-1, 1.0}}},
        {1, {{-1, 1.0}, {0, 0.0}}},
        {5, {{-1, 1.0}, {1, 1.0}, {2, 0.5}, {3, 0.0}, {4, 0.0}}},
        {2001, {{999, 1.0}, {1500, mid2001}, {2000, 0.0}}},
    };
    for (const Case& c : cases)
    {
        OscillatorFixture f;
        f.main.mTailLength = c.Tail;
        f.SetFlatPitch(69.0);
        f.osc->PhaseStartPerc = 0.0;
        const std::vector<double> out = f.RenderAll();
        ASSERT_EQ(out.size(), static_cast<std::size_t>(N + c.Tail));
        for (const Expect& e : c.Levels)
        {
            const std::size_t i = static_cast<std::size_t>(N + e.Offset);
            // Every level is a factor applied to the unfaded sound, so a sample's expected value
            // is its reference sample scaled by that factor.
            EXPECT_NEAR(out[i], e.Level * ref[i], 1e-12) << "tail " << c.Tail << ", sample N + " << e.Offset;
        }
        // Over the second half of the tail the level only falls.
        for (int i = N + c.Tail / 2 + 1; i < N + c.Tail; ++i)
        {
            const std::size_t k = static_cast<std::size_t>(i);
            // Samples where the reference is near zero are skipped. There the ratio out / ref
            // would be noise rather than the fade level.
            if (std::abs(ref[k]) > 0.1 && std::abs(ref[k - 1]) > 0.1)
            {
                ASSERT_LE(std::abs(out[k] / ref[k]), std::abs(out[k - 1] / ref[k - 1]) + 1e-12) << i;
            }
        }
    }
}

TEST(OscillatorRender, MorphBlendsTheWavesAndItsCurveIsDrawnFromTheFirstWave)
{
    auto render = [](const std::vector<WaveTable::WaveFunctionType>& table,
                     std::function<void(PelvonarOscillator&)> set)
    {
        OscillatorFixture f;
        // UseTable replaces the oscillator's wave table with exactly the listed waves, in order.
        OscillatorFixture::UseTable(*f.osc, table);
        f.SetFlatPitch(60.0);
        set(*f.osc);
        return f.RenderAll();
    };
    const auto none = [](PelvonarOscillator&) {};
    const std::vector<double> sine = render({WaveTable::Sine}, none);
    const std::vector<double> saw = render({WaveTable::Saw}, none);

    auto staticMorph = [](double value)
    { return [value](PelvonarOscillator& o) { o.mWaveTableMorphLane->Value = value; }; };
    auto curveMorph = [](double y)
    {
        return [y](PelvonarOscillator& o)
        {
            // A lane reads its curve only after SetUseValue(false). Otherwise its static Value
            // applies.
            o.mWaveTableMorphLane->SetUseValue(false);
            for (const auto& point : o.mWaveTableMorphLane->Curve.Points)
                point->yperc = y;
        };
    };
    struct Case
    {
        const char* Name;
        std::function<void(PelvonarOscillator&)> Set;
        double SawShare;
    };
    const Case cases[] = {
        {"static 0", staticMorph(0.0), 0.0},           {"static 1", staticMorph(1.0), 1.0},
        {"static 0.25", staticMorph(0.25), 0.25},      {"curve at the top", curveMorph(1.0), 0.0},
        {"curve at the bottom", curveMorph(0.0), 1.0},
    };
    // At a mix of 0 % the plain table read sounds, at 100 % the harmonics' reads (here only the
    // fundamental): both follow the morph.
    for (const double mix : {0.0, 100.0})
        for (const Case& c : cases)
        {
            // The setter captures the case by reference. This is safe only because render calls it
            // at once, inside the loop.
            const std::vector<double> out = render({WaveTable::Sine, WaveTable::Saw},
                                                   [&c, mix](PelvonarOscillator& o)
                                                   {
                                                       o.mHarmoMixLane->Value = mix;
                                                       c.Set(o);
                                                   });
            ASSERT_EQ(out.size(), sine.size());
            // Every seventh sample is checked to a tolerance of 1e-12, so the blend must be a
            // straight linear mix of the two waves.
            for (std::size_t i = 0; i < out.size(); i += 7)
                ASSERT_NEAR(out[i], (1.0 - c.SawShare) * sine[i] + c.SawShare * saw[i], 1e-12)
                    << c.Name << ", mix " << mix << " %, sample " << i;
        }
}

// A harmonic is an amplitude and an offset in cents, so 1200 cents is the octave. The mix weight w
// blends the plain table read, here the fundamental, with the harmonics' sum, here the fundamental
// plus the octave. That gives (1 - w) f + w (f + o) = f + w o. The mix values 0, 50 % and 100 %,
// and the curve at half height, fall where Smoothstep returns its input, so their weights are 0,
// 0.5 and 1.
TEST(OscillatorRender, HarmonicsMixInByTheSmoothstepOfTheMix)
{
    using Harmo = PelvonarOscillator::Harmonics::Harmo;
    auto render = [](std::vector<Harmo> harmonics, std::function<void(PelvonarOscillator&)> set)
    {
        OscillatorFixture f;
        f.SetFlatPitch(69.0);
        f.osc->PhaseStartPerc = 0.0;
        f.osc->mHarmonics.List = std::move(harmonics);
        set(*f.osc);
        return f.RenderAll();
    };
    const auto none = [](PelvonarOscillator&) {};
    // With only the 0-cent harmonic, the harmonics' sum equals the plain read, so this render is
    // the fundamental whatever the mix is.
    const std::vector<double> fundamental = render({{1.0, 0.0}}, none);
    const std::vector<double> octave = render({{1.0, 1200.0}}, none);
    // An octave alone measuring 880 Hz shows that the fixture's default mix leaves only the
    // harmonics sounding.
    EXPECT_NEAR(FrequencyByZeroCrossings(octave, 0, N, ChainFixture::kRate), 880.0, 0.01)
        << "without the harmonic at 0 cents the fundamental is gone at 100 %";

    auto staticMix = [](double percent)
    { return [percent](PelvonarOscillator& o) { o.mHarmoMixLane->Value = percent; }; };
    struct Case
    {
        const char* Name;
        std::function<void(PelvonarOscillator&)> Set;
        double Weight;
    };
    const Case cases[] = {
        {"0 %", staticMix(0.0), 0.0},
        {"50 %", staticMix(50.0), 0.5},
        {"100 %", staticMix(100.0), 1.0},
        {"curve at half height",
         [](PelvonarOscillator& o)
         {
             o.mHarmoMixLane->SetUseValue(false);
             for (const auto& point : o.mHarmoMixLane->Curve.Points)
                 point->yperc = 0.5;
         },
         0.5},
    };
    for (const Case& c : cases)
    {
        // The harmonics sum is the fundamental plus its octave: the mix adds the octave at its weight.
        const std::vector<double> out = render({{1.0, 0.0}, {1.0, 1200.0}}, c.Set);
        ASSERT_EQ(out.size(), fundamental.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], fundamental[i] + c.Weight * octave[i], 1e-12) << c.Name << " " << i;
    }
}

// Phase start 0.5 makes both passes run, so each silent case is checked on the forward pass and
// the backward pass. The first case turns the harmonics and the mix on before it clears the waves.
// This way, neither the plain read nor the harmonics' read has a wave to read. A zero rate gives a
// phase increment of 0, as PureLaws shows.
TEST(OscillatorRender, NothingToReadRendersSilence)
{
    struct Case
    {
        const char* Name;
        std::function<void(OscillatorFixture&)> Set;
    };
    const Case cases[] = {
        {"a table without waves",
         [](OscillatorFixture& f)
         {
             f.osc->mHarmonics.List = {{1.0, 0.0}, {0.5, 1200.0}};
             f.osc->mHarmoMixLane->Value = 50.0;
             f.osc->mWaveTable.ClearWaves();
             // The table is buffered for the render, so the cleared table reaches the render only
             // after UpdateBufferedDSP.
             f.osc->mWaveTable.UpdateBufferedDSP();
         }},
        {"a record of no samples", [](OscillatorFixture& f) { f.main.mRecordLength = 0; }},
        {"no sample rate", [](OscillatorFixture& f) { f.processor.SetRate(0.0); }},
    };
    for (const Case& c : cases)
    {
        OscillatorFixture f;
        f.osc->PhaseStartPerc = 0.5;
        c.Set(f);
        const std::vector<double> out = f.RenderAll();
        // The expected length is read from the fixture, so the zero-length case expects just the
        // tail, with every sample silent.
        ASSERT_EQ(out.size(), static_cast<std::size_t>(f.main.mRecordLength + OscillatorFixture::kTail))
            << c.Name;
        for (double v : out)
            ASSERT_EQ(v, 0.0) << c.Name;
    }
}

// Each edit goes through its own notification path: the curve's Update, the VarChanger's
// post-change call, and the oscillator's needs-update function. After an edit, Settle on the chain
// must come back true and leave a new buffer for Take to pick up, and that buffer must differ from
// the render taken before the edit.
TEST(OscillatorRender, AnEditIsHeardOneIdleStepAndOneRenderLater)
{
    struct Case
    {
        const char* Name;
        std::function<void(PelvonarOscillator&)> Edit;
    };
    const Case cases[] = {
        {"a pitch-curve point",
         [](PelvonarOscillator& o)
         {
             // CurveYOfNote turns note 40 into a curve height, so the end of the curve moves to a
             // pitch different from the one it had.
             o.mPitchCurve.Points.back()->yperc = o.CurveYOfNote(40.0);
             o.mPitchCurve.Update(true);
         }},
        {"the morph",
         [](PelvonarOscillator& o)
         {
             VarChanger& morph = o.mWaveTableMorphLane->Changer;
             morph.SetValue(1.0, false);
             morph.CheckForPostChangeFuncCall(true);
         }},
        {"a harmonic",
         [](PelvonarOscillator& o)
         {
             o.mHarmonics.List[1].amp = 0.7;
             o.mNeedsUpdateFunc();
         }},
    };
    for (const Case& c : cases)
    {
        OscillatorFixture f;
        // The table holds two different waves, so moving the morph to 1.0 changes the sound.
        OscillatorFixture::UseTable(*f.osc, {WaveTable::Sine, WaveTable::Square});
        ASSERT_TRUE(f.Render());
        ASSERT_TRUE(f.audio.Take());
        const std::vector<double> before = f.audio.Left;
        c.Edit(*f.osc);
        EXPECT_TRUE(f.Settle(f.main)) << c.Name;
        ASSERT_TRUE(f.audio.Take()) << c.Name;
        EXPECT_NE(f.audio.Left, before) << c.Name;
    }
}

TEST(OscillatorRender, MakeKickLiveGivesTheSampleAndTheNextPhase)
{
    OscillatorFixture f;
    f.hub.Globals->ConcertPitch = 440.0;
    f.SetFlatPitch(69.0);
    // The render object is used here without a full render. It works on the state saved by
    // SaveDeviceStates, which the block-render test also calls before every run.
    f.main.SaveDeviceStates();
    PelvonarOscillator::dsp& render = *f.osc->mRender;
    // The pitch data holds curve heights rather than notes. Ten samples at the height of note 69
    // make every index a flat A.
    const std::vector<double> pitch(10, f.osc->CurveYOfNote(69.0));
    std::array<double, 2> out{};
    // PhaseIncrement is frequency / rate (PureLaws gives 480 / 48000 = 0.01), so each step at A =
    // 440 adds this amount.
    const double step = 440.0 / ChainFixture::kRate;
    struct Case
    {
        int Index;
        double Phase;
        bool Forward;
        double NextPhase;
    };
    // Indices -3 and 50 lie outside the ten-entry pitch vector, yet each case expects the same A
    // step. A backward read subtracts the step instead of adding it.
    const Case cases[] = {
        {0, 0.0, true, step}, {-3, 0.25, true, 0.25 + step}, {50, 0.25, false, 0.25 - step}};
    for (const Case& c : cases)
    {
        render.MakeKickLive(out, pitch, c.Index, c.Phase, c.Forward);
        EXPECT_NEAR(out[1], c.NextPhase, 1e-12) << c.Index;
        // The sample is the sine of the phase passed in, before the step is applied.
        EXPECT_NEAR(out[0], std::sin(2.0 * 3.141592653589793 * c.Phase), 1e-12) << c.Index;
        // MakeKickLive also leaves the next phase in mRunningPhase.
        EXPECT_EQ(render.mRunningPhase, out[1]);
    }
}

// The render works a block of samples at a time; every sample must still be the one MakeKickLive
// gives, pass by pass as the render's steps describe it: a table of the reads a render can take
// (one wave, a blend at a fixed position, a snapping table between two waves, noise-free curves
// of morph and mix) with harmonics at the played frequency and above it.
TEST(OscillatorRender, BlockRenderIsMakeKickLiveSampleAfterSample)
{
    using T = WaveTable;
    using Harmo = PelvonarOscillator::Harmonics::Harmo;
    struct Case
    {
        const char* Name;
        std::vector<T::WaveFunctionType> Table;
        bool Snap;
        double Morph; // a static position; below 0 a curve from the top to the bottom
        double Mix;   // a static percentage; below 0 a curve
        std::vector<Harmo> Harmonics;
        double PhaseStart;
        bool Inverted;
    };
    const std::vector<Harmo> unison = {{1.0, 0.0}};
    // The list includes a harmonic with zero amplitude at 700 cents, and a second 0-cent harmonic,
    // so the block render must handle silent and duplicate entries the same way MakeKickLive does.
    const std::vector<Harmo> several = {{0.7, 0.0}, {0.0, 700.0}, {0.4, 1200.0}, {0.2, 1901.955}, {0.3, 0.0}};
    const Case cases[] = {
        {"the initial sound's sine", {T::Sine}, true, 0.0, 100.0, unison, 1.0, false},
        {"a sine, both passes, inverted", {T::Sine}, false, 0.0, 100.0, unison, 0.4, true},
        {"a sine and harmonics at half mix", {T::Sine}, true, 0.0, 50.0, several, 0.3, false},
        {"a blend at a fixed position",
         {T::Sine, T::Saw, T::Triangle},
         false,
         0.3,
         30.0,
         several,
         0.5,
         false},
        {"a snapping table between waves", {T::Sine, T::Square}, true, 0.6, 70.0, several, 0.5, false},
        {"a snapping table on a wave", {T::Sine, T::Square}, true, 1.0, 0.0, several, 0.2, false},
        {"curves of morph and mix", {T::Sine, T::Saw}, false, -1.0, -1.0, several, 0.5, true},
        {"seeded noise at mix 0", {T::SeededNoise}, true, 0.0, 0.0, unison, 0.7, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        OscillatorFixture f;
        OscillatorFixture::UseTable(*f.osc, c.Table);
        f.osc->mWaveTable.SnapToFullWave = c.Snap;
        f.osc->mWaveTable.UpdateBufferedDSP();
        f.osc->mHarmonics.List = c.Harmonics;
        f.osc->PhaseStartPerc = c.PhaseStart;
        f.osc->PhaseStartInverted = c.Inverted;
        // A static value, or (below 0) a curve from one height to the other.
        auto set = [](DeviceAutomation& lane, double value, double from, double to)
        {
            if (value >= 0.0)
            {
                lane.Value = value;
                return;
            }
            lane.SetUseValue(false);
            lane.Curve.Points.front()->yperc = from;
            lane.Curve.Points.back()->yperc = to;
        };
        set(*f.osc->mWaveTableMorphLane, c.Morph, 1.0, 0.0);
        set(*f.osc->mHarmoMixLane, c.Mix, 0.0, 1.0);
        // The lanes are evaluated after the device state is saved and before Process_Single.
        // Process_Single writes its output to mOutL and mOutR, and those two must match.
        f.main.SaveDeviceStates();
        PelvonarOscillator::dsp& render = *f.osc->mRender;
        render.EvaluateLanes();
        std::vector<double> left, right;
        ASSERT_TRUE(render.Process_Single(left, right));
        const std::vector<double> out = render.mOutL;
        ASSERT_EQ(out, render.mOutR);

        // The same render sample by sample, from a fresh copy of the table.
        f.main.SaveDeviceStates();
        // The second save gives the expected render fresh state, rather than whatever the block
        // render left behind.
        render.EvaluateLanes();
        const int record = render.mSignalLength, tail = render.mTailLength, end = record + tail;
        const double sign = c.Inverted ? -1.0 : 1.0;
        std::vector<double> expected(static_cast<std::size_t>(end), 0.0);
        std::array<double, 2> sample{};
        // The forward pass runs from the phase-start index through the end of the tail, with the
        // phase starting at 0. It applies the tail fade and the inversion sign.
        const int start = PelvonarOscillator::dsp::PhaseStartIndex(record, c.PhaseStart);
        double phase = 0.0, fade = 0.0;
        for (int i = start; i < end; ++i)
        {
            render.MakeKickLive(sample, render.mPitchData, i, phase, true);
            phase = sample[1];
            // tail / 2 uses integer division, the same halving the tail test relies on.
            if (i >= record + tail / 2) fade += 1.0 / (tail / 2);
            expected[static_cast<std::size_t>(i)] =
                (1.0 - PelvonarOscillator::dsp::Smoothstep(fade)) * sample[0] * sign;
        }
        phase = 0.0;
        // The backward pass starts again at phase 0, from mBackwardStart down to sample 0. Its
        // reads step the phase backward and apply no fade.
        for (int i = render.mBackwardStart; i >= 0; --i)
        {
            render.MakeKickLive(sample, render.mPitchData, i, phase, false);
            phase = sample[1];
            expected[static_cast<std::size_t>(i)] = sample[0] * sign;
        }
        ASSERT_EQ(out.size(), expected.size());
        // ASSERT_EQ demands bit-identical samples. The block render may not differ from
        // MakeKickLive by rounding.
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], expected[i]) << "sample " << i;
    }
}

// NoteOfCurveY(y, start, top) is (top + 1 - start) y + start - 0.5, so y from 0 to 1 spans -0.5 to
// 131.5. NoteFrequency puts note 69 at the concert pitch: note 9 is five octaves below, so 440 /
// 32 = 13.75. PhaseIncrement is 0 whenever the frequency or the rate is 0. Smoothstep clamps to
// between 0 and 1. PhaseStartIndex scales the fraction by the length and clamps the result to the
// record, and an empty record gives 0.
TEST(OscillatorRender, PureLaws)
{
    using D = PelvonarOscillator::dsp;
    EXPECT_DOUBLE_EQ(D::NoteOfCurveY(0.0, 0.0, 131.0), -0.5);
    EXPECT_DOUBLE_EQ(D::NoteOfCurveY(1.0, 0.0, 131.0), 131.5);
    EXPECT_DOUBLE_EQ(D::NoteFrequency(9.0, 440.0), 13.75);
    EXPECT_DOUBLE_EQ(D::NoteFrequency(69.0, 432.0), 432.0);
    EXPECT_EQ(D::PhaseIncrement(440.0, 0.0), 0.0);
    EXPECT_EQ(D::PhaseIncrement(0.0, 48000.0), 0.0);
    EXPECT_EQ(D::PhaseIncrement(0.0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(D::PhaseIncrement(480.0, 48000.0), 0.01);
    EXPECT_EQ(D::Smoothstep(-1.0), 0.0);
    EXPECT_EQ(D::Smoothstep(0.5), 0.5);
    EXPECT_EQ(D::Smoothstep(7.0), 1.0);
    EXPECT_EQ(D::PhaseStartIndex(4800, 1.0), 4799);
    EXPECT_EQ(D::PhaseStartIndex(4800, 0.5), 2400);
    EXPECT_EQ(D::PhaseStartIndex(4800, -0.5), 0);
    EXPECT_EQ(D::PhaseStartIndex(0, 0.5), 0);
}

} // namespace
} // namespace ZADRIX::test
