// The clipper: its lanes, the transfer curve's known answers and shape, and its render in a chain.

#include <gtest/gtest.h>

#include <cmath>

#include "devices/clipper/clipper_model.h"
#include "devices/effect_common/effect_fixture.h"
#include "devices/effect_common/expect_lane.h"

namespace ZADRIX::test
{
namespace
{

using Math = PelvonarClipper::ClipperMath;

TEST(ClipperLanes, TableAndCeilingConversion)
{
    EffectChain<PelvonarClipper> chain;
    const PelvonarClipper& clip = *chain.Effect();
    // Seven lanes; the clipper's own three follow four others, at indices 4, 5 and 6.
    ASSERT_EQ(clip.mDeviceAutomations.size(), 7u);
    // 0.1151292546497 is ln(10)/20, the dB-to-amplitude factor, so this is the ceiling's amplitude
    // at -30 dB, about 0.0316.
    const double floor = std::exp(0.1151292546497 * -30.0);
    ExpectLane(*clip.mDeviceAutomations[4],
               {"CLIP:DA_Ceiling", "Ceiling", "Ceiling", "dB", floor, 1.0, 1.0, 1.0, 0.5, 800, 0.4, 0.8},
               0.0);
    ExpectLane(*clip.mDeviceAutomations[5],
               {"CLIP:DA_Ratio", "Ratio", "Ratio", "%", 0.0, 100.0, 100.0, 100.0, 0.5, 800, 0.4, 0.8}, 100.0);
    ExpectLane(*clip.mDeviceAutomations[6],
               {"CLIP:DA_Softness", "Softness", "Softness", "%", 0.0, 100.0, 0.0, 0.0, 0.5, 800, 0.4, 0.8},
               0.0);

    // The ceiling is stored as a linear amplitude and shown in dB; its range fraction is taken on
    // the amplitude.
    VarChanger& ceiling = clip.mCeilingLane->Changer;
    // -6.0206 dB is amplitude 0.5, while the range fraction is taken on the amplitude: (0.5 -
    // 0.0316) / (1 - 0.0316) ≈ 0.4837 rather than a dB share.
    ceiling.SetValue(-6.0205999, true);
    EXPECT_NEAR(clip.mCeilingLane->Value, 0.5, 1e-7);
    EXPECT_NEAR(ceiling.GetValue(true), -6.0205999, 1e-6);
    EXPECT_TRUE(ceiling.RawPerc);
    EXPECT_NEAR(ceiling.GetPerc(), (0.5 - floor) / (1.0 - floor), 1e-7);
}

TEST(ClipperCurve, KnownAnswers)
{
    struct Case
    {
        float ceilingDb, ratio, softness;
        double in, out;
    };
    // 20·log10(0.5) ≈ -6.02 dB, so a ceiling of amplitude 0.5.
    const float half = static_cast<float>(20.0 * std::log10(0.5));
    // Ratio 100 % is a hard clip, 50 % gives 2:1 (0.9 → 0.5 + 0.4 / 2 = 0.7) and 0 % is 1:1; with
    // full softness, inputs at or below 0.2 pass unchanged and inputs from 2 up reach the ceiling.
    const Case cases[] = {
        // Defaults: a hard clip at full scale.
        {0.0f, 100.0f, 0.0f, 0.9, 0.9},
        {0.0f, 100.0f, 0.0f, 1.5, 1.0},
        {0.0f, 100.0f, 0.0f, -1.5, -1.0},
        // A soft knee from 1 - 1/sqrt(2) to 2.
        {0.0f, 100.0f, 100.0f, 1.0, 0.7989899},
        {0.0f, 100.0f, 100.0f, 0.5, 0.4814934},
        {0.0f, 100.0f, 100.0f, 2.0, 1.0},
        {0.0f, 100.0f, 100.0f, 5.0, 1.0},
        {0.0f, 100.0f, 100.0f, 0.2, 0.2},
        // 2:1 above a ceiling of 0.5.
        {half, 50.0f, 0.0f, 0.9, 0.7},
        {half, 50.0f, 0.0f, -0.9, -0.7},
        // 1:1 leaves everything alone.
        {-12.0f, 0.0f, 60.0f, 0.8, 0.8},
        {0.0f, 0.0f, 0.0f, 3.0, 3.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.ceilingDb << " dB, " << c.ratio << " %, " << c.softness << " %, in " << c.in);
        EXPECT_NEAR(Math::FromLaneValues(c.ceilingDb, c.ratio, c.softness).GetClippingCurveY(c.in), c.out,
                    1e-7);
    }
}

// Sweeps -4..4 in steps of 0.001 (8001 points) for each setting, from hard clip to 1:1.
TEST(ClipperCurve, MonotoneAndOddOverASweep)
{
    struct Case
    {
        float ceilingDb, ratio, softness;
    };
    const Case cases[] = {{0, 100, 0},   {0, 100, 100},   {-6, 50, 30},
                          {-30, 90, 10}, {-20, 100, 100}, {0, 0, 50}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.ceilingDb << " dB, " << c.ratio << " %, " << c.softness << " %");
        const Math math = Math::FromLaneValues(c.ceilingDb, c.ratio, c.softness);
        double previous = -INFINITY;
        for (int k = -4000; k <= 4000; ++k)
        {
            const double x = k / 1000.0;
            const double y = math.GetClippingCurveY(x);
            ASSERT_TRUE(std::isfinite(y));
            // Non-decreasing with 1e-12 of slack; the odd symmetry must hold exactly.
            ASSERT_GE(y, previous - 1e-12) << "at " << x;
            ASSERT_EQ(math.GetClippingCurveY(-x), -y) << "at " << x;
            previous = y;
        }
        EXPECT_EQ(math.GetClippingCurveY(0.0), 0.0);
        // Zero in gives +0 out, even for an input of -0.
        EXPECT_FALSE(std::signbit(math.GetClippingCurveY(-0.0)));
    }
}

TEST(ClipperRender, StaticAndCurveLanes)
{
    EffectChain<PelvonarClipper> chain(100);
    std::vector<double> ramp(chain.Length());
    // A ramp from -2 to 2 over the whole rendered length, so the tail also carries values past ±1;
    // the first sample, -2, comes out as -1.
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = -2.0 + 4.0 * static_cast<double>(i) / static_cast<double>(ramp.size() - 1);
    chain.Play(ramp);

    // Defaults: the input clamped to -1..1, record and tail alike.
    Stereo out = chain.Render();
    ASSERT_EQ(out.L.size(), ramp.size());
    for (std::size_t i = 0; i < ramp.size(); ++i)
    {
        ASSERT_DOUBLE_EQ(out.L[i], std::clamp(ramp[i], -1.0, 1.0));
        ASSERT_DOUBLE_EQ(out.R[i], out.L[i]);
    }

    // A ceiling curve is its linear amplitude, here 0.5 (-6.02 dB); past the record it holds.
    SetFlatCurve(*chain.Effect()->mCeilingLane, 0.5);
    out = chain.Render();
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ASSERT_NEAR(out.L[i], std::clamp(ramp[i], -0.5, 0.5), 1e-6) << i;
}

TEST(ClipperText, LanesRoundTripAndNoOwnSection)
{
    std::string text;
    {
        EffectChain<PelvonarClipper> chain;
        PelvonarClipper& clip = *chain.Effect();
        // The clipper writes no section of its own; all its state travels in the lanes.
        EXPECT_EQ(clip.DeviceToString(), "");
        clip.mCeilingLane->Changer.SetValue(-12.0, true);
        clip.mRatioLane->Value = 42.0;
        SetFlatCurve(*clip.mSoftnessLane, 0.25);
        text = chain.main.DevicesToString();
    }
    EffectChain<PelvonarClipper> loaded(1000, 48000.0, false);
    loaded.Load(text);
    const PelvonarClipper* clip = loaded.Effect();
    ASSERT_NE(clip, nullptr);
    EXPECT_NEAR(clip->mCeilingLane->Changer.GetValue(true), -12.0, 1e-9);
    EXPECT_EQ(clip->mRatioLane->Value, 42.0);
    EXPECT_FALSE(clip->mSoftnessLane->UseValue);
    EXPECT_EQ(clip->mSoftnessLane->Curve.Points.back()->yperc, 0.25);
    // Saving the loaded chain again must give the same text.
    EXPECT_EQ(loaded.main.DevicesToString(), text);
}

} // namespace
} // namespace ZADRIX::test
