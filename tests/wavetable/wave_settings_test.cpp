// The per-wave settings summed up over a table and applied to every wave of it.

#include <gtest/gtest.h>

#include "wavetable/wave_settings.h"

namespace ZADRIX::test
{
namespace
{

// Each pair gives one sine wave with its normalize flag and blend, placed 0.25 further along than
// the one before, so three pairs land at 0, 0.25 and 0.5.
WaveTable Table(std::initializer_list<std::pair<bool, double>> waves)
{
    WaveTable table;
    double pos = 0.0;
    for (const auto& [normalize, blend] : waves)
    {
        table.AddWaveFunction(pos, WaveTable::Sine, 0);
        table.Waves.back()->NormalizeWave = normalize;
        table.Waves.back()->WaveBlend = blend;
        pos += 0.25;
    }
    return table;
}

TEST(WaveSettings, TableReadsMajoritiesAndCounts)
{
    struct Case
    {
        const char* name;
        WaveTable table;
        bool normalize;
        std::string normalizeCount, shown, blendText;
        double blend;
    };
    const Case cases[] = {
        {"two of three", Table({{true, 0.1}, {true, 0.1}, {false, 0.1}}), true, "2/3", "2/3", "", 0.1},
        {"one of two is no majority", Table({{true, 0.2}, {false, 0.2}}), false, "1/2", "1/2", "", 0.2},
        {"all agree shows no count", Table({{true, 0.0}, {true, 0.0}}), true, "2/2", "", "", 0.0},
        {"none shows no count", Table({{false, 0.0}, {false, 0.0}}), false, "0/2", "", "", 0.0},
        {"different blends keep the value", Table({{false, 0.1}, {false, 0.3}}), false, "0/2", "", "*", 0.4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WaveSettings::Values values;
        // Preset so the last case can show that differing blends leave Blend untouched: 0.1 and
        // 0.3 disagree, so Blend stays 0.4 and the blend text becomes "*".
        values.Blend = 0.4;
        WaveSettings::ReadTable(c.table, values);
        EXPECT_EQ(values.Normalize, c.normalize);
        ASSERT_EQ(values.CountTexts.size(), 5u);
        // The normalize count is always "normalized/total"; ShownCount blanks it when all or none
        // agree, and one of two counts as no majority.
        EXPECT_EQ(values.CountTexts[0], c.normalizeCount);
        EXPECT_EQ(WaveSettings::ShownCount(values.CountTexts[0]), c.shown);
        EXPECT_EQ(values.CountTexts[4], c.blendText);
        EXPECT_DOUBLE_EQ(values.Blend, c.blend);
    }

    WaveSettings::Values empty;
    empty.Normalize = true;
    empty.Blend = 0.3;
    // An empty table resets Normalize to false and Blend to 0 and leaves no count texts at all.
    WaveSettings::ReadTable(WaveTable(), empty);
    EXPECT_FALSE(empty.Normalize);
    EXPECT_EQ(empty.Blend, 0.0);
    EXPECT_TRUE(empty.CountTexts.empty());
}

TEST(WaveSettings, AnEditReachesEveryWaveAndTheAudioSideCopy)
{
    WaveTable table = Table({{false, 0.0}, {false, 0.0}, {false, 0.0}});
    WaveSettings::ApplyToTable(table, WaveSettings::Setting::Invert, 1.0);
    for (const auto& wave : table.Waves)
        EXPECT_TRUE(wave->Invert);
    // A blend of 7.0 ends up as 0.5 on every wave.
    WaveSettings::ApplyToTable(table, WaveSettings::Setting::Blend, 7.0);
    for (const auto& wave : table.Waves)
        EXPECT_EQ(wave->WaveBlend, 0.5);
    // Applying a setting also rebuilds the buffered audio-side copy, one entry per wave.
    EXPECT_EQ(table.BufferedDSP.Waves.size(), 3u);

    WaveSettings::Values values;
    // Reading a single wave yields its own values and no count texts.
    WaveSettings::ReadWave(*table.Waves[1], values);
    EXPECT_TRUE(values.Invert);
    EXPECT_EQ(values.Blend, 0.5);
    EXPECT_TRUE(values.CountTexts.empty());
}

} // namespace
} // namespace ZADRIX::test
