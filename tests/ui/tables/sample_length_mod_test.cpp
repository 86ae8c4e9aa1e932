/*
 * Tests SampleLengthMod, which reads text as a bar fraction, milliseconds, hertz or a note name
 * and turns it into a length in samples. The length is worked out from the host timing and the
 * concert pitch. The tests check the type found for each text, the clamping to a shortest length
 * of 1/32 bar and a longest of 1024 bars, and stepping with EditValue. They also check the stored
 * string forms, including an older tag format. Text that cannot be read leaves the previous text,
 * type and length in place.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/tables/sample_length_mod.h"

namespace ZADRIX::test
{
namespace
{

// 120 beats per minute at 48 kHz: 24000 samples per beat, 96000 per bar.
constexpr HostTiming kTiming{48000.0, 24000.0};

struct LengthFixture : ::testing::Test
{
    void SetUp() override
    {
        // Each test starts from a quarter bar, 24000 samples.
        length.Text = "1 / 4";
        length.UpdateStringAndSampleLength(kTiming, 440.0);
    }

    SampleLengthMod length;
};

TEST_F(LengthFixture, ClassificationAndLimits)
{
    struct Case
    {
        const char* typed;
        double concertPitch;
        int type;
        double samples;
        const char* shown; // nullptr: not checked
    };
    const Case cases[] = {
        {"1 / 4", 440, SampleLengthMod::kBreak, 24000, "1 / 4"},
        {"1", 440, SampleLengthMod::kBreak, 96000, "1 / 1"},
        {"100 ms", 440, SampleLengthMod::kMilliseconds, 4800, "100.00 ms"},
        {"10 hz", 440, SampleLengthMod::kHertz, 4800, nullptr},
        {"50 hz", 440, SampleLengthMod::kHertz, 3000, nullptr}, // 960 limited to 1 / 32 bar
        {"0 ms", 440, SampleLengthMod::kMilliseconds, 3000, nullptr},
        {"0 hz", 440, SampleLengthMod::kHertz, 96000.0 * 1024, nullptr}, // infinite: the longest
        {"A4", 440, SampleLengthMod::kNote, 48000.0 / 440.0, "A4 "},
        {"A4", 432, SampleLengthMod::kNote, 48000.0 / 432.0, nullptr},
        {"1 / 64", 440, SampleLengthMod::kBreak, 3000, "1 / 32"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.typed);
        SampleLengthMod l;
        l.Text = k.typed;
        EXPECT_EQ(l.GetInputType(k.typed), k.type);
        l.UpdateStringAndSampleLength(kTiming, k.concertPitch);
        EXPECT_EQ(l.Type, k.type);
        // The tolerance is relative, so cases as far apart as 109 and 98 million samples share one
        // check.
        EXPECT_NEAR(l.Length, k.samples, 1e-6 * k.samples);
        if (k.shown)
        {
            EXPECT_EQ(l.Text, k.shown);
        }
    }
}

TEST_F(LengthFixture, InvalidTextKeepsTheLengthAndType)
{
    EXPECT_EQ(length.GetInputType("xyz"), SampleLengthMod::kInvalid);
    length.Text = "xyz";
    length.UpdateStringAndSampleLength(kTiming, 440.0);
    // The failed update keeps the fixture's type and its 24000 samples.
    EXPECT_EQ(length.Type, SampleLengthMod::kBreak);
    EXPECT_DOUBLE_EQ(length.Length, 24000.0);
}

TEST_F(LengthFixture, SteppingByType)
{
    struct Case
    {
        const char* start;
        bool up;
        int steps;
        IMouseMod mod;
        const char* shown;
    };
    const Case cases[] = {
        {"1 / 4", true, 2, IMouseMod(true), "1 / 1"},
        {"1 / 4", false, 1, IMouseMod(true), "1 / 8"},
        {"100 ms", true, 1, IMouseMod(true), "101.00 ms"},
        {"100 ms", true, 1, IMouseMod(), "110.00 ms"},
        {"1 / 32", false, 3, IMouseMod(true), "1 / 32"}, // held at the shortest
        {"C-1", false, 12, IMouseMod(true), "C-2 "},
        {"C-1", true, 12, IMouseMod(true), "C0 -38"}, // a stepped note is limited
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.start);
        SampleLengthMod l;
        l.Text = k.start;
        l.UpdateStringAndSampleLength(kTiming, 440.0);
        const double before = l.Length;
        l.EditValue(k.up, k.steps, k.mod, kTiming, 440.0);
        EXPECT_EQ(l.Text, k.shown);
        // PreviousLength keeps the length from before the edit.
        EXPECT_DOUBLE_EQ(l.PreviousLength, before);
    }
}

TEST_F(LengthFixture, StoredFormsRoundTripAndMalformedOnesChangeNothing)
{
    // The stored form is the text and the type number, joined by a bar inside the tag.
    EXPECT_EQ(length.GetStorage(), "<SLMOD>1 / 4|1</SLMOD>");

    SampleLengthMod hertz;
    hertz.Text = "10 hz";
    hertz.UpdateStringAndSampleLength(kTiming, 440.0);
    SampleLengthMod restored;
    restored.SetStorage(hertz.GetStorage(), kTiming, 440.f);
    EXPECT_EQ(restored.Type, SampleLengthMod::kHertz);
    EXPECT_DOUBLE_EQ(restored.Length, 4800.0);

    SampleLengthMod old;
    // The older tag holds a sample count: 12000 samples at 48 kHz is 250 ms.
    old.SetStorage("<SLM>12000 2</SLM>", kTiming, 440.f);
    EXPECT_EQ(old.Type, SampleLengthMod::kMilliseconds);
    EXPECT_EQ(old.Text, "250.00 ms");

    // A quarter bar follows a tempo change when re-read.
    restored.SetStorage("<SLMOD>1 / 4|1</SLMOD>", kTiming, 440.f);
    // At 12000 samples per beat, a quarter bar becomes 12000 samples.
    restored.UpdateStringAndSampleLength({48000.0, 12000.0}, 440.0);
    EXPECT_DOUBLE_EQ(restored.Length, 12000.0);

    // The text decides: a stored type that is missing or unreadable is only a lost hint.
    for (const char* text : {"<SLMOD>1 / 8</SLMOD>", "<SLMOD>1 / 8|x</SLMOD>", "<SLMOD>1 / 8|2</SLMOD>"})
    {
        SCOPED_TRACE(text);
        // Each string starts from a copy of the fixture's quarter bar.
        SampleLengthMod l = length;
        l.SetStorage(text, kTiming, 440.f);
        EXPECT_EQ(l.Text, "1 / 8");
        EXPECT_EQ(l.Type, SampleLengthMod::kBreak);
        // Whatever the type field holds, the text gives a break of 1/8, that is 96000 / 8 = 12000
        // samples.
        EXPECT_DOUBLE_EQ(l.Length, 12000.0);
    }

    // Each of these, including an unclosed tag, must leave the copy exactly as it was.
    const char* malformed[] = {"<SLMOD>|</SLMOD>",     "<SLM>5</SLM>", "<SLM>abc</SLM>",
                               "<SLMOD>xyz|1</SLMOD>", "<SLM></SLM>",  "nothing stored here",
                               "<SLMOD>1 / 8|1"};
    for (const char* text : malformed)
    {
        SCOPED_TRACE(text);
        SampleLengthMod l = length;
        l.SetStorage(text, kTiming, 440.f);
        EXPECT_EQ(l.Text, "1 / 4");
        EXPECT_EQ(l.Type, SampleLengthMod::kBreak);
        EXPECT_DOUBLE_EQ(l.Length, 24000.0);
    }
}

} // namespace
} // namespace ZADRIX::test
