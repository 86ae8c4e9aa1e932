// The tool: placement, crop, stretch and inversion of the incoming signal, the gain curve, the
// silent tail, and its stored text.

#include <gtest/gtest.h>

#include <cmath>

#include "devices/effect_common/effect_fixture.h"
#include "devices/tool/tool_model.h"

namespace ZADRIX::test
{
namespace
{

constexpr int kRecord = 5000;

struct ToolChain : EffectChain<PelvonarTool>
{
    ToolChain() : EffectChain<PelvonarTool>(kRecord)
    {
        tool = Effect();
        input.resize(static_cast<std::size_t>(Length()));
        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] = 0.1 + 0.8 * static_cast<double>(i % 1000) / 1000.0;
        Play(input);
    }
    void FlatGain(double y)
    {
        for (const auto& point : tool->mGainCurve.Points)
            point->yperc = y;
    }
    PelvonarTool* tool = nullptr;
    std::vector<double> input;
};

TEST(ToolRender, NewToolPassesTheRecordUnderItsGainCurve)
{
    ToolChain chain;
    const SampleModifier::Values& v = chain.tool->mModifier.values;
    EXPECT_EQ(v.placeStart, 0.0);
    EXPECT_EQ(v.placeEnd, kRecord);
    EXPECT_EQ(v.cropEnd, kRecord);
    EXPECT_EQ(chain.tool->mOSCColorIndex, 1);
    const Stereo out = chain.Render();
    ASSERT_EQ(out.L.size(), chain.input.size());
    // The curve starts and ends at 0 and is 1 in between; the tail is silent.
    EXPECT_EQ(out.L[0], 0.0);
    EXPECT_EQ(out.L[kRecord - 1], 0.0);
    for (int i = 1; i < kRecord - 1; ++i)
        ASSERT_NEAR(out.L[i], chain.input[i], 1e-12) << i;
    EXPECT_EQ(Peak(std::vector<double>(out.L.begin() + kRecord, out.L.end())), 0.0);
    // The state copy gives the modifier the record as the length it crops from.
    EXPECT_EQ(chain.tool->mModifier.sampleLength, kRecord);
}

TEST(ToolRender, PlacementStretchInversionAndGain)
{
    struct Case
    {
        const char* name;
        double placeStart, cropStart, cropEnd, stretch;
        bool invert;
        double gain;
        std::size_t first, count; // where the placed signal lands
    };
    const Case cases[] = {
        {"placed at 2000", 2000, 0, 1000, 1.0, false, 1.0, 2000, 1000},
        {"stretched twice", 1000, 0, 1000, 2.0, false, 1.0, 1000, 2000},
        {"inverted at half gain", 0, 500, 1500, 1.0, true, 0.5, 0, 1000},
        {"partly before the start", -300, 0, 1000, 1.0, false, 1.0, 0, 700},
        {"cropped past the signal", 0, 9000, 9500, 1.0, false, 1.0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ToolChain chain;
        chain.FlatGain(c.gain);
        SampleModifier::Values& v = chain.tool->mModifier.values;
        v.placeStart = c.placeStart;
        v.cropStart = c.cropStart;
        v.cropEnd = c.cropEnd;
        v.stretch = c.stretch;
        v.invert = c.invert;
        const Stereo out = chain.Render();
        ASSERT_EQ(out.L.size(), chain.input.size());
        const double sign = c.invert ? -1.0 : 1.0;
        for (std::size_t i = 0; i < out.L.size(); ++i)
        {
            if (i < c.first || i >= c.first + c.count)
            {
                ASSERT_EQ(out.L[i], 0.0) << i;
                continue;
            }
            if (c.stretch != 1.0) continue; // resampled: checked by length only
            const double offset = c.placeStart < 0 ? -c.placeStart : 0.0;
            const std::size_t source = static_cast<std::size_t>(c.cropStart + offset) + (i - c.first);
            ASSERT_NEAR(out.L[i], sign * c.gain * chain.input[source], 1e-12) << i;
            ASSERT_EQ(out.R[i], out.L[i]);
        }
        if (c.stretch != 1.0)
        {
            EXPECT_NE(out.L[c.first + c.count - 2], 0.0);
        }
    }
}

// A stored tool cuts and places its input at the same times at every host rate: its values count
// samples at 48 kHz, the rate every stored text was written at.
TEST(ToolRender, AStoredPlacementKeepsItsTimesAtEveryRate)
{
    std::string text;
    {
        ToolChain chain;
        chain.FlatGain(1.0);
        // The first 50 ms of the input, played from 50 ms to 100 ms.
        chain.tool->mModifier.values = SampleModifier::Values{2400, 4800, 0, 2400, 1.0};
        text = chain.main.DevicesToString();
    }
    for (const double rate : {44100.0, 48000.0, 96000.0, 192000.0})
    {
        SCOPED_TRACE(rate);
        EffectChain<PelvonarTool> chain(static_cast<int>(std::lround(kRecord * rate / 48000.0)), rate, false);
        chain.Load(text);
        ASSERT_NE(chain.Effect(), nullptr);
        ASSERT_NE(chain.Source(), nullptr);
        std::vector<double> input(static_cast<std::size_t>(chain.Length()));
        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] = 0.1 + 0.8 * static_cast<double>(i % 1000) / 1000.0;
        chain.Play(input);
        const Stereo out = chain.Render();
        const auto at = static_cast<std::size_t>(std::lround(0.05 * rate));
        for (std::size_t i = 0; i < out.L.size(); ++i)
        {
            if (i < at || i >= 2 * at)
                ASSERT_EQ(out.L[i], 0.0) << i;
            else
                ASSERT_NEAR(out.L[i], input[i - at], 1e-9) << i;
        }
        // What an edge's drag may crop from is the record, in the same units.
        EXPECT_EQ(chain.Effect()->mModifier.sampleLength, kRecord);
    }
}

TEST(ToolText, RoundTripOlderGainAndMissingModifier)
{
    std::string text;
    {
        ToolChain chain;
        SampleModifier::Values& v = chain.tool->mModifier.values;
        v.placeStart = 250.5;
        v.stretch = 1.5;
        v.invert = true;
        chain.tool->mGainCurve.Points[1]->yperc = 0.75;
        const std::string own = chain.tool->DeviceToString();
        EXPECT_EQ(own.rfind("<BezierChain>", 0), 0u);
        EXPECT_NE(own.find("<SampleModifier>250.5|"), std::string::npos);
        text = chain.main.DevicesToString();
    }
    EffectChain<PelvonarTool> loaded(kRecord, 48000.0, false);
    loaded.Load(text);
    ASSERT_NE(loaded.Effect(), nullptr);
    const SampleModifier::Values& v = loaded.Effect()->mModifier.values;
    EXPECT_EQ(v.placeStart, 250.5);
    EXPECT_EQ(v.stretch, 1.5);
    EXPECT_TRUE(v.invert);
    ASSERT_EQ(loaded.Effect()->mGainCurve.Points.size(), 4u);
    EXPECT_EQ(loaded.Effect()->mGainCurve.Points[1]->yperc, 0.75);
    EXPECT_EQ(loaded.main.DevicesToString(), text);

    // Older texts held the mix as "DSP-Gain"; a text without a modifier keeps the whole record.
    const std::size_t modifier = text.rfind("<SampleModifier>");
    const std::size_t end = text.rfind("</QX-TOOL>");
    const std::string older = text.substr(0, modifier) + "<DSP-Gain>0.3</DSP-Gain>" + text.substr(end);
    EffectChain<PelvonarTool> old(kRecord, 48000.0, false);
    old.Load(older);
    ASSERT_NE(old.Effect(), nullptr);
    EXPECT_EQ(old.Effect()->mMixVolLane->Value, 0.3);
    EXPECT_EQ(old.Effect()->mModifier.values.placeStart, 0.0);
    EXPECT_EQ(old.Effect()->mModifier.values.cropEnd, kRecord);
}

} // namespace
} // namespace ZADRIX::test
