// The pitch device: its lane, the semitone snap and grid of the pitch lines, the stored text of
// older versions, and the render's pitch and length.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "devices/effect_common/effect_fixture.h"
#include "devices/effect_common/expect_lane.h"
#include "devices/pitch/pitch_lines.h"
#include "devices/pitch/pitch_model.h"

namespace ZADRIX::test
{
namespace
{

constexpr double kRate = 48000.0;

// The frequency of a periodic signal over [from, to), from its rising zero crossings.
double MeasuredFrequency(const std::vector<double>& s, std::size_t from, std::size_t to)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        if (s[i - 1] < 0.0 && s[i] >= 0.0)
        {
            const double t = static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
    if (crossings < 2) return 0.0;
    return kRate * (crossings - 1) / (last - first);
}

TEST(PitchLane, TableAndConversions)
{
    EffectChain<PelvonarPitch> chain;
    PelvonarPitch& pitch = *chain.Effect();
    ASSERT_EQ(pitch.mDeviceAutomations.size(), 5u);
    ExpectLane(*pitch.mDeviceAutomations[4],
               {"PITCH:DA_Pitch", "Pitch", "Pitch", "st", 0.0, 1.0, 0.5, 0.5, 0.5, 300, 0.4, 1.0}, 0.0);
    // A new device follows its curve, flat at no shift; dragged values move in whole semitones.
    EXPECT_FALSE(pitch.mPitchLane->UseValue);
    EXPECT_TRUE(pitch.mPitchLane->Curve.Settings.KeySnap);
    const VarChanger& changer = pitch.mPitchLane->Changer;
    EXPECT_TRUE(changer.RoundOnDrag);
    EXPECT_EQ(changer.DragRoundDecimals, 0);
    EXPECT_EQ(pitch.mPitchLane->Title, "Pitch (semitones):");

    VarChanger& binding = pitch.mPitchLane->Changer;
    binding.SetValue(12.0, true);
    EXPECT_DOUBLE_EQ(pitch.mPitchLane->Value, 1.0);
    binding.SetValue(-30.0, true); // typed values are clamped
    EXPECT_DOUBLE_EQ(pitch.mPitchLane->Value, 0.0);
    binding.SetValue(-3.0, true);
    EXPECT_DOUBLE_EQ(binding.GetValue(true), -3.0);
    EXPECT_EQ(pitch.DeviceToString(), "");
}

TEST(PitchLines, GetSnapYTable)
{
    struct Case
    {
        double y, snapped;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0.5, 0.5},                                                          // no shift
        {1.0 / 48.0, 0.0},                                                   // exactly midway goes down
        {0.03, 1.0 / 24.0},                                                  // up to the next semitone
        {0.52, 0.5},        {0.99, 1.0}, {1.0, 1.0}, {0.0, 0.0}, {1.2, 1.2}, // outside 0..1: unchanged
        {-0.1, -0.1},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(PitchLinesModel::getSnapY(c.y), c.snapped) << c.y;
    EXPECT_TRUE(std::isnan(PitchLinesModel::getSnapY(nan)));
}

TEST(PitchLines, GridLabelsAndHandleDrag)
{
    EXPECT_EQ(PitchLinesModel::LineLabel(12), "+12");
    EXPECT_EQ(PitchLinesModel::LineLabel(0), "0");
    EXPECT_EQ(PitchLinesModel::LineLabel(-7), "-7");
    EXPECT_DOUBLE_EQ(PitchLinesModel::LineY(100.0, 340.0, 0), 100.0);
    EXPECT_DOUBLE_EQ(PitchLinesModel::LineY(100.0, 340.0, 12), 220.0);
    EXPECT_DOUBLE_EQ(PitchLinesModel::LineY(100.0, 340.0, 24), 340.0);
    // A drag down by the whole area lowers by 24 semitones; with the right button by 2.4.
    EXPECT_NEAR(PitchLinesModel::DraggedSemitones(0.0, 240.0, 240.0, false), -24.0, 1e-5);
    EXPECT_NEAR(PitchLinesModel::DraggedSemitones(0.0, 240.0, 240.0, true), -2.4, 1e-5);
    EXPECT_NEAR(PitchLinesModel::DraggedSemitones(5.0, -20.0, 240.0, false), 7.0, 1e-5);
    // An area of no height moves nothing.
    EXPECT_NEAR(PitchLinesModel::DraggedSemitones(5.0, 30.0, 0.0, false), 5.0, 1e-5);
}

TEST(PitchText, OlderForms)
{
    std::string text;
    {
        EffectChain<PelvonarPitch> chain;
        text = chain.main.DevicesToString();
    }
    // Older versions kept the mix and the curve in the device's own part.
    const std::string curve = MakeStorageString(
        "BezierChain",
        MakeStorageString("PointChain", "<splinepoint><xperc>0</xperc><yperc>1</yperc></splinepoint>"
                                        "<splinepoint><xperc>1</xperc><yperc>0</yperc></splinepoint>"));
    const std::size_t end = text.rfind("</QX-PTCH>");
    const std::string older = text.substr(0, end) + "<DSP-Mix>0.5</DSP-Mix>" + curve + text.substr(end);
    EffectChain<PelvonarPitch> loaded(1000, kRate, false);
    loaded.Load(older);
    ASSERT_NE(loaded.Effect(), nullptr);
    EXPECT_EQ(loaded.Effect()->mMixVolLane->Value, 0.5);
    const auto& points = loaded.Effect()->mPitchLane->Curve.Points;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points.front()->yperc, 1.0);
    EXPECT_EQ(points.back()->yperc, 0.0);
}

TEST(PitchRender, OctavesKeepTheLength)
{
    struct Case
    {
        const char* name;
        double semitones; // NaN: a new device, following its flat curve
        double frequency;
    };
    const Case cases[] = {
        {"new", std::nan(""), 440.0}, {"octave up", 12.0, 880.0}, {"octave down", -12.0, 220.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EffectChain<PelvonarPitch> chain(24000, kRate);
        const std::size_t length = static_cast<std::size_t>(chain.Length());
        chain.Play(Sine(440.0, kRate, length, 0.5));
        PelvonarPitch& pitch = *chain.Effect();
        if (!std::isnan(c.semitones))
        {
            pitch.mPitchLane->Changer.SetValue(c.semitones, true);
            pitch.mPitchLane->UseValue = true;
        }
        const Stereo out = chain.Render();
        ASSERT_EQ(out.L.size(), length);
        ASSERT_EQ(out.R.size(), length);
        ASSERT_TRUE(AllFinite(out.L) && AllFinite(out.R));
        const double f = MeasuredFrequency(out.L, 4000, 20000);
        EXPECT_NEAR(f, c.frequency, 0.01 * c.frequency);
        EXPECT_NEAR(MeasuredFrequency(out.R, 4000, 20000), f, 1e-9);
    }
}

} // namespace
} // namespace ZADRIX::test
