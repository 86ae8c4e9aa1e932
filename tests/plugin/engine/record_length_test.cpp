/*
 * Checks the built-in preset text by its length, opening tag and two lines it must contain, and
 * checks PlanRecordLength against a table in which each row gives the six inputs and the expected
 * validity, render length, stretch choice and ratio.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string_view>

#include "plugin/engine/initial_preset.h"
#include "plugin/engine/record_length.h"

namespace ZADRIX
{
namespace
{

TEST(InitialPreset, IsTheBuiltInText)
{
    const auto text = InitialPresetText();
    EXPECT_EQ(text.size(), 3821u);
    EXPECT_EQ(text.substr(0, 28), "<ZadrixPreset><PresetHeader>");
    EXPECT_NE(text.find("<RootNote>D0 </RootNote>"), std::string_view::npos);
    EXPECT_NE(
        text.find("<dblattri>3|294.5560072474284539|2.4924563036106586|1|-6.0926675796508789|0</dblattri>"),
        std::string_view::npos);
}

TEST(RecordLength, PlanNeverStretchesByANonFiniteRatio)
{
    struct Case
    {
        double previous, next;
        bool waveDesign, stretchMode, loading, rateChanged;
        bool valid;
        int renderLength;
        bool stretch;
        // A fractional next length rounds up: 24000.2 renders 24001 samples, stretched by
        // 48000/24001; wave design with next 0 renders 4096.
        double ratio;
    } cases[] = {
        {48000, 24000.2, false, true, false, false, true, 24001, true, 48000.0 / 24001},
        {48000, 24000, false, false, false, false, true, 24000, false, 1.0},
        {48000, 24000, false, true, true, false, true, 24000, false, 1.0},
        {48000, 24000, false, true, false, true, true, 24000, false, 1.0},
        {-DBL_MAX, 1000, false, true, false, false, true, 1000, true, 1.0},
        {48000, 0, false, true, false, false, false, 0, false, 1.0},   // tempo 0: length 0
        {48000, NAN, false, true, false, false, false, 0, false, 1.0}, // no number
        {INFINITY, 1000, false, true, false, false, true, 1000, false, 1.0},
        {0, 1000, false, true, false, false, true, 1000, false, 1.0},
        {48000, 0, true, true, false, false, true, 4096, true, 48000.0 / 4096},
    };
    for (const auto& c : cases)
    {
        const auto plan =
            PlanRecordLength(c.previous, c.next, c.waveDesign, c.stretchMode, c.loading, c.rateChanged);
        EXPECT_EQ(plan.Valid, c.valid) << c.previous << " " << c.next;
        // Invalid rows, such as a zero or NaN next length, check only Valid.
        if (!c.valid) continue;
        EXPECT_EQ(plan.RenderLength, c.renderLength);
        EXPECT_EQ(plan.Stretch, c.stretch) << c.previous << " " << c.next;
        // Compared within a few ulps, since the expected ratios are themselves divisions.
        EXPECT_DOUBLE_EQ(plan.Ratio, c.ratio);
    }
}

} // namespace
} // namespace ZADRIX
