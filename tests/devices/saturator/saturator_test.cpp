// The saturator: its lanes, the transfer function's properties and the peak-neutral render.

#include <gtest/gtest.h>

#include <cmath>

#include "devices/effect_common/effect_fixture.h"
#include "devices/effect_common/expect_lane.h"
#include "devices/saturator/saturator_model.h"

namespace ZADRIX::test
{
namespace
{

using Curve = PelvonarSaturator::Curve;

TEST(SaturatorLanes, Table)
{
    EffectChain<PelvonarSaturator> chain;
    PelvonarSaturator& sat = *chain.Effect();
    // Lanes 4 to 6 are the saturator's own lanes: Drive, Pressure and Shape.
    ASSERT_EQ(sat.mDeviceAutomations.size(), 7u);
    // The 0.4f widened to double is the exact value the lane entries are compared against, not
    // 0.4.
    const double share = static_cast<double>(0.4f);
    EXPECT_EQ(share, 0.4000000059604645);
    // Drive starts at 30 while its reset value and its curve stand for 50.
    ExpectLane(*sat.mDeviceAutomations[4],
               {"SAT:DA_Drive", "Drive", "Drive", "%", 0.0, 100.0, 50.0, 30.0, 0.5, 800, share, 0.8}, 30.0);
    ExpectLane(
        *sat.mDeviceAutomations[5],
        {"SAT:DA_Pressure", "Pressure", "Pressure", "%", -100.0, 100.0, 0.0, 0.0, 0.5, 800, share, 0.8}, 0.0);
    ExpectLane(*sat.mDeviceAutomations[6],
               {"SAT:DA_Shape", "Shape", "Shape", "%", -100.0, 100.0, 0.0, 0.0, 0.5, 800, share, 0.8}, 0.0);
    EXPECT_EQ(sat.DeviceToString(), "");
}

TEST(SaturatorCurve, UnitAtOneAndOddOverAParameterGrid)
{
    for (float drive : {0.0f, 30.0f, 50.0f, 100.0f})
        for (float pressure : {-100.0f, -40.0f, 0.0f, 70.0f, 100.0f})
            for (float shape : {-100.0f, -50.0f, 0.0f, 60.0f, 99.0f})
            {
                SCOPED_TRACE(testing::Message() << drive << " " << pressure << " " << shape);
                const Curve curve = Curve::FromLaneValues(drive, pressure, shape);
                // Every grid point must map 1 to 1.
                EXPECT_NEAR(curve.Saturate(1.0), 1.0, 1e-12);
                for (double x : {0.01, 0.3, 0.77, 1.4})
                {
                    const double y = curve.Saturate(x);
                    ASSERT_TRUE(std::isfinite(y));
                    // The curve is exactly odd, so it gives bitwise equal magnitudes with the
                    // opposite sign.
                    EXPECT_EQ(curve.Saturate(-x), -y);
                }
            }
}

TEST(SaturatorCurve, ShapeLimitAndDriveExtremes)
{
    // Shape 100: exponent 0, every non-zero sample becomes +-(1 + G|x|) / (1 + G); a zero keeps
    // its sign.
    const Curve square = Curve::FromLaneValues(50.0f, 40.0f, 100.0f);
    // With G = -0.2, the formula above gives Saturate(0.5) = 0.9 / 0.8 = 1.125 and Saturate(±0) =
    // ±1.25.
    const double g = square.G;
    EXPECT_DOUBLE_EQ(g, -0.2);
    EXPECT_NEAR(square.Saturate(0.5), (1.0 + g * 0.5) / (1.0 + g), 1e-12);
    EXPECT_NEAR(square.Saturate(-0.25), -(1.0 + g * 0.25) / (1.0 + g), 1e-12);
    EXPECT_NEAR(square.Saturate(0.0), 1.0 / (1.0 + g), 1e-12);
    EXPECT_NEAR(square.Saturate(-0.0), -1.0 / (1.0 + g), 1e-12);
    // These are the two ends of A over the drive range: drive 0 gives 0.1 and drive 100 gives
    // 20.1.
    EXPECT_DOUBLE_EQ(Curve::FromLaneValues(0.0f, 0.0f, 0.0f).A, 0.1);
    EXPECT_DOUBLE_EQ(Curve::FromLaneValues(100.0f, 0.0f, 0.0f).A, 20.1);
}

TEST(SaturatorRender, PeakKeptSilenceKept)
{
    EffectChain<PelvonarSaturator> chain(2000);
    PelvonarSaturator& sat = *chain.Effect();
    struct Case
    {
        double drive, pressure, shape;
        bool curve; // the shape follows a curve instead
    };
    const Case cases[] = {
        {30, 0, 0, false}, {100, -100, 100, false}, {0, 100, -100, false}, {70, 20, 0, true}};
    std::vector<double> left = Sine(220.0, 48000.0, chain.Length(), 0.8);
    std::vector<double> right = Sine(330.0, 48000.0, chain.Length(), 0.3);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.drive << " " << c.pressure << " " << c.shape);
        sat.mDriveLane->Value = c.drive;
        sat.mPressureLane->Value = c.pressure;
        sat.mShapeLane->Value = c.shape;
        // SetFlatCurve makes the shape lane follow a flat curve at 0.9; otherwise UseValue makes
        // the render read the lane's Value.
        if (c.curve)
            SetFlatCurve(*sat.mShapeLane, 0.9);
        else
            sat.mShapeLane->UseValue = true;

        chain.Play(left, right);
        Stereo out = chain.Render();
        // The loudest output channel must reach the larger input peak, which is 0.8 from the left
        // channel (the right peaks at 0.3), while the waveform itself changes.
        EXPECT_NEAR(std::max(Peak(out.L), Peak(out.R)), 0.8, 1e-12);
        EXPECT_NE(out.L, left);

        chain.Play(std::vector<double>(chain.Length(), 0.0));
        out = chain.Render();
        // Silence must render as exact silence, even in the shape-100 case, whose curve on its own
        // maps a zero to ±1/(1+G).
        EXPECT_EQ(Peak(out.L) + Peak(out.R), 0.0);
    }
}

} // namespace
} // namespace ZADRIX::test
