#include "devices/samples/sample_modifier.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ZADRIX;
using Action = SampleModifier::Action;

TEST(SampleModifierText, DefaultsAndRoundTrip)
{
    SampleModifier::Values v;
    EXPECT_EQ(v.SampleModifierToString(), "<SampleModifier>0|100|0|100|1|0</SampleModifier>");
    v.placeStart = -12.5;
    v.placeEnd = 48000.25;
    v.cropStart = 3;
    v.cropEnd = 96000;
    v.stretch = 0.1;
    v.invert = true;
    std::string text = v.SampleModifierToString();
    SampleModifier::Values back;
    back.StringToSampleModifier(text);
    EXPECT_EQ(back.placeStart, -12.5);
    EXPECT_EQ(back.placeEnd, 48000.25);
    EXPECT_EQ(back.cropStart, 3);
    EXPECT_EQ(back.cropEnd, 96000);
    EXPECT_EQ(back.stretch, 0.1);
    EXPECT_TRUE(back.invert);
}

TEST(SampleModifierText, ReaderTakesFiveOrSixNumbersAndRefusesDamage)
{
    struct Case
    {
        const char* text;
        bool changes;
        bool invert;
    };
    const Case cases[] = {
        {"0|100|0|100|1", true, true},          // five numbers keep invert
        {"0|100|0|100|1|0|7", true, false},     // sixth sets it, seventh ignored
        {"1 2 3 4", false, true},               // four numbers change nothing
        {"0|100|0|100|-inf|0", false, true},    // not finite: counts as missing, nothing changes
        {"0|100|0|1e999|1|0", false, true},     // so does a number beyond any double
        {"0|100|0|1e300|1|-nan", true, true},   // a sixth that is not finite keeps the inversion
        {"0|100|0|1e300|1|0", true, false},     // finite sizes are taken: renders write only a part
        {"a0;b100;c0;d100;e1;f0", true, false}, // separators are free
    };
    for (const auto& c : cases)
    {
        SampleModifier::Values v;
        v.placeEnd = 55;
        v.invert = true;
        std::string text = c.text;
        v.StringToSampleModifier(text);
        EXPECT_EQ(v.placeEnd == 100, c.changes) << c.text;
        EXPECT_EQ(v.invert, c.invert) << c.text;
    }
}

TEST(SampleModifierEdit, CropPlacementAndMove)
{
    SampleModifier m;
    m.sampleLength = 1000;
    m.values.stretch = 2;
    m.values.cropStart = 0;
    m.values.cropEnd = 100;
    m.values.placeStart = 0;
    m.values.placeEnd = 200;

    m.modifyCurrentValues(100, Action::Crop, false); // 50 frames at stretch 2
    EXPECT_EQ(m.values.cropEnd, 150);
    EXPECT_EQ(m.values.placeEnd, 300);
    EXPECT_EQ(m.values.stretch, 2);

    m.modifyCurrentValues(-10, Action::Crop, true); // below frame 0: dropped whole
    EXPECT_EQ(m.values.cropStart, 0);
    EXPECT_EQ(m.values.placeStart, 0);

    m.modifyCurrentValues(25, Action::Move, true);
    EXPECT_EQ(m.values.placeStart, 25);
    EXPECT_EQ(m.values.placeEnd, 325);

    m.modifyCurrentValues(1000, Action::Placement, true); // past the end: one sample before it
    EXPECT_EQ(m.values.placeStart, 324);
    EXPECT_DOUBLE_EQ(m.values.stretch, 1.0 / 150);

    m.modifyCurrentValues(-1000, Action::Placement, false); // before the start: one sample after it
    EXPECT_EQ(m.values.placeEnd, 325);
    EXPECT_EQ(m.values.moveDelta + m.values.cropStartDelta + m.values.cropEndDelta +
                  m.values.placeStartDelta + m.values.placeEndDelta,
              0);

    SampleModifier unknown; // sampleLength -1: every crop edit is dropped
    unknown.modifyCurrentValues(10, Action::Crop, true);
    unknown.modifyCurrentValues(-10, Action::Crop, false);
    EXPECT_EQ(unknown.values.cropStart, 0);
    EXPECT_EQ(unknown.values.cropEnd, 100);
}

TEST(SampleModifierEdit, EmptyCropSpanKeepsAFiniteStretch)
{
    SampleModifier m;
    m.sampleLength = 0;
    m.values.cropStart = 0;
    m.values.cropEnd = 0;
    m.values.placeEnd = 0;
    m.values.stretch = 1;
    m.modifyCurrentValues(10, Action::Placement, false);
    m.modifyCurrentValues(5, Action::Move, true);
    EXPECT_TRUE(std::isfinite(m.values.stretch));
    EXPECT_EQ(m.values.stretch, 1);
    EXPECT_EQ(m.values.placeEnd, 15);
    EXPECT_EQ(m.values.SampleModifierToString().find("inf"), std::string::npos);
}
