// The envelope: the render's curve and tail fade, the stored text with its older form, the change
// test, a rescaled record and the numbers of the value label.

#include <gtest/gtest.h>

#include <cmath>

#include "devices/effect_common/effect_fixture.h"
#include "devices/envelope/envelope_model.h"

namespace ZADRIX::test
{
namespace
{

constexpr int kRecord = 100;

double ExpectedFade(int i, int n, int t)
{
    const int h = t / 2;
    if (i < n + h) return 1.0;
    if (h == 0) return 0.0;
    const double s = std::min(1.0, static_cast<double>(i - (n + h) + 1) / h);
    return 1.0 - s * s * (3.0 - 2.0 * s);
}

TEST(EnvelopeRender, TailTable)
{
    struct Case
    {
        int tail;
    };
    // Even and odd tails, a single tail sample, none, and the chain's own.
    const Case cases[] = {{10}, {11}, {1}, {0}, {2001}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "tail " << c.tail);
        EffectChain<PelvonarEnvelope> chain(kRecord);
        chain.main.mTailLength = c.tail;
        chain.Play(std::vector<double>(static_cast<std::size_t>(chain.Length()), 0.5));
        const Stereo out = chain.Render();
        ASSERT_EQ(out.L.size(), static_cast<std::size_t>(kRecord + c.tail));
        for (int i = 0; i < kRecord + c.tail; ++i)
        {
            const std::size_t k = static_cast<std::size_t>(i);
            ASSERT_NEAR(out.L[k], 0.5 * ExpectedFade(i, kRecord, c.tail), 1e-15) << i;
            ASSERT_EQ(out.R[k], out.L[k]);
        }
        // A new envelope leaves the record and the tail's first half alone; the last sample is silent.
        EXPECT_EQ(out.L[kRecord - 1], 0.5);
        if (c.tail > 0)
        {
            EXPECT_EQ(out.L.back(), 0.0);
        }
        if (c.tail % 2 == 1 && c.tail > 1)
        {
            EXPECT_EQ(out.L[out.L.size() - 2], 0.0);
        }
    }
}

TEST(EnvelopeRender, CurveShapesTheRecordAndItsLastValueHolds)
{
    EffectChain<PelvonarEnvelope> chain(kRecord);
    chain.main.mTailLength = 40;
    chain.Play(std::vector<double>(static_cast<std::size_t>(chain.Length()), 1.0));
    BezierChain& curve = chain.Effect()->mAmplitudeCurve;
    curve.Points.front()->yperc = 1.0;
    curve.Points.back()->yperc = 0.25;
    curve.SortAndRefresh();
    const Stereo out = chain.Render();
    EXPECT_EQ(out.L[0], 1.0);
    EXPECT_NEAR(out.L[kRecord - 1], 0.25, 1e-12);
    EXPECT_NEAR(out.L[kRecord + 19], 0.25, 1e-12);

    curve.Points.back()->yperc = 0.0;
    const Stereo silent = chain.Render();
    EXPECT_EQ(Peak(std::vector<double>(silent.L.begin() + kRecord - 1, silent.L.end())), 0.0);
}

TEST(EnvelopeText, RoundTripAndOlderMix)
{
    std::string text;
    {
        EffectChain<PelvonarEnvelope> chain;
        PelvonarEnvelope& env = *chain.Effect();
        env.mAmplitudeCurve.AddPoint(0.3, 0.2, 0.5, 0.5, false, false, true, {}, {}, true);
        EXPECT_EQ(env.DeviceToString(),
                  MakeStorageString("BezierChain", env.mAmplitudeCurve.PointChainToString()));
        text = chain.main.DevicesToString();
    }
    EffectChain<PelvonarEnvelope> loaded(1000, 48000.0, false);
    loaded.Load(text);
    ASSERT_NE(loaded.Effect(), nullptr);
    EXPECT_EQ(loaded.Effect()->mAmplitudeCurve.Points.size(), 3u);
    EXPECT_EQ(loaded.main.DevicesToString(), text);

    // An older text: the mix outside the lanes and no curve of its own.
    const std::size_t curve = text.rfind("<BezierChain>");
    const std::size_t end = text.rfind("</QX-ENV>");
    ASSERT_LT(curve, end);
    const std::string older = text.substr(0, curve) + "<DSP-Mix>0.25</DSP-Mix>" + text.substr(end);
    EffectChain<PelvonarEnvelope> old(1000, 48000.0, false);
    old.Load(older);
    ASSERT_NE(old.Effect(), nullptr);
    EXPECT_EQ(old.Effect()->mMixVolLane->Value, 0.25);
    EXPECT_EQ(old.Effect()->mAmplitudeCurve.Points.size(), 2u);
}

TEST(EnvelopeModel, ChangeTestAndRescale)
{
    EffectChain<PelvonarEnvelope> chain;
    PelvonarEnvelope& env = *chain.Effect();
    chain.main.SaveDeviceStates();
    EXPECT_TRUE(env.mRender->IsEqual(env));
    env.mAmplitudeCurve.Points.back()->yperc = 0.5;
    EXPECT_FALSE(env.mRender->IsEqual(env));
    chain.main.SaveDeviceStates();
    chain.main.SetRecordLength(2000);
    EXPECT_FALSE(env.mRender->IsEqual(env));

    env.mAmplitudeCurve.AddPoint(0.25, 0.5, 0.5, 0.5, false, false, true, {}, {}, true);
    env.UpdateRecordLength(true, 2.0);
    ASSERT_EQ(env.mAmplitudeCurve.Points.size(), 3u);
    EXPECT_NEAR(env.mAmplitudeCurve.Points[1]->xperc, 0.5, 1e-12);
}

TEST(EnvelopeLabel, LevelNoteAndFrequency)
{
    // The full-scale distance is 0 dB, half of it -6.02 dB, the centre line -320 dB.
    EXPECT_NEAR(PelvonarEnvelope::LabelLevelDb(100.0, 40.0, 60.0), 0.0, 1e-5);
    EXPECT_NEAR(PelvonarEnvelope::LabelLevelDb(100.0, 40.0, 120.0), -6.0206, 1e-4);
    EXPECT_NEAR(PelvonarEnvelope::LabelLevelDb(100.0, 40.0, 100.0), -320.0, 1e-3);
    // The keyboard's keys own equal bands of the pitch curve; note 69 is the concert pitch.
    EXPECT_DOUBLE_EQ(PelvonarEnvelope::LabelNote(0.0, 24.0, 131.0), 23.5);
    EXPECT_DOUBLE_EQ(PelvonarEnvelope::LabelNote(1.0, 24.0, 131.0), 131.5);
    EXPECT_NEAR(PelvonarEnvelope::NoteFrequency(69.0, 440.0), 440.0, 1e-9);
    EXPECT_NEAR(PelvonarEnvelope::NoteFrequency(57.0, 442.0), 221.0, 1e-9);
}

} // namespace
} // namespace ZADRIX::test
