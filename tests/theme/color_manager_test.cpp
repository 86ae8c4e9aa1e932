/*
 * Tests ColorManager, which computes named output colours from base colours through connections
 * that carry saturation and brightness offsets. Most tests start from an engine with its bases and
 * outputs cleared and wire a base, an output and a connection with Wire. They then call
 * UpdateAllOutputs or one editing call, such as a connection drag, a stop edit, a debug toggle, a
 * clipboard paste or a theme load. Afterwards they read back the bases, the output nodes and the
 * registered ZadrixColor members, whose Alias links them to their output node's colour. Other
 * tests check the short colour text that SerializeColor writes and DeserializeColor reads.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/clipboard.h"
#include "support/temp_folder.h"
#include "theme/color_functions.h"
#include "theme/color_manager.h"
#include "theme/color_theme.h"

namespace ZADRIX
{
namespace
{

// The pattern's end points do not matter to these tests; the angle that outputs compare is the one
// stored in the ZadrixColor.
ZadrixColor Solid(const IColor& c, float angle = 45.f)
{
    IPattern p = IPattern::CreateLinearGradient(0.f, 0.f, 100.f, 0.f);
    p.AddStop(c, 0.f);
    return ZadrixColor("", p, IBlend(), angle);
}

ZadrixColor TwoStops(const IColor& a, float pa, const IColor& b, float pb, float angle = 45.f)
{
    IPattern p = IPattern::CreateLinearGradient(0.f, 0.f, 100.f, 0.f);
    p.AddStop(a, pa);
    p.AddStop(b, pb);
    return ZadrixColor("", p, IBlend(), angle);
}

// Stop lists compare by colour and offset alone, which keeps the expectations free of pattern
// geometry.
std::vector<IColorStop> Stops(const IPattern& p)
{
    return ColorManager::StopsOf(p);
}

// An engine emptied of its demonstration theme.
struct EmptyEngine : ::testing::Test
{
    // A constructed engine holds the demonstration theme (see the next test), so both lists are
    // cleared to leave each test with only what it wires.
    EmptyEngine()
    {
        engine.api.ClearBaseColors();
        engine.api.ClearOutputColors();
    }

    // A base named name with one connection into output.
    void Wire(const std::string& base, const ZadrixColor& color, const std::string& output, float sat = 0.f,
              float bri = 0.f)
    {
        // Only a new base takes the colour and its angle. When the base exists, its colour stays
        // as it is and only the output and the connection are added.
        if (!engine.GetBase(base))
        {
            engine.AddBase(base, color.Angle);
            *engine.GetBase(base)->Color = color;
        }
        if (!engine.GetOutput(output)) engine.AddOutput(output);
        // Connections are appended, and order matters: only the first connection into an output
        // feeds it.
        engine.Connections().push_back({base, output, sat, bri});
    }

    ColorManager engine;
};

TEST(ColorManagerSeed, FreshEngineHoldsTheDemonstrationThemeAndItsText)
{
    // Built directly rather than through the fixture, so the demonstration theme is still in
    // place.
    ColorManager engine;
    std::vector<std::string> bases, outputs;
    for (const BaseColorWrapper& b : engine.BaseColors())
        bases.push_back(b.Name);
    for (const OutputGraphNode& o : engine.OutputColors)
        outputs.emplace_back(o.Name);
    std::vector<std::string> expectBases{"Deep Ocean", "Neon Life"},
        expectOutputs{"Main Background", "Accent Button"};
    for (int n = 3; n <= 10; ++n)
    {
        expectBases.push_back("Base " + std::to_string(n));
        expectOutputs.push_back("Output " + std::to_string(n));
    }
    EXPECT_EQ(bases, expectBases);
    EXPECT_EQ(outputs, expectOutputs);
    EXPECT_TRUE(engine.Connections().empty());
    // The reset text is a save of the seeded theme, so resetting a fresh engine changes nothing.
    EXPECT_EQ(engine.ResetThemeCode(), engine.api.SaveTheme());
    EXPECT_EQ(engine.GetBase("Deep Ocean")->Angle, 135.f);
    EXPECT_EQ(Stops(*engine.GetBase("Deep Ocean")->Color).size(), 3u);
    EXPECT_EQ(engine.SkinExtension, "zskin");
    EXPECT_EQ(engine.GetSkinFolder(), "");
}

// The search is split on whitespace, and each word must appear somewhere in the name, ignoring
// case and word order. An empty or all-blank search matches every name.
TEST(ColorManagerSearch, WordsMatchAnywhereIgnoringCase)
{
    struct Case
    {
        const char* name;
        const char* search;
        bool match;
    } cases[] = {
        {"Presets.Panel.BG", "  panel bg \t", true},
        {"Presets.Panel.BG", "panel xyz", false},
        {"Presets.Panel.BG", "", true},
        {"Presets.Panel.BG", "    ", true},
        {"Presets.Panel.BG", "BG   presets", true},
        {"Presets.Panel.BG", "border", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesSearch(c.name, c.search), c.match) << c.search;
}

// The offsets are percentages. The connection's offset and the global offset are added, and the
// colour is scaled by 1 + sum / 100 in saturation or value, clamped to 0 to 1. Worked: red at 128
// with brightness +100 gives a factor of 2, so the value is 1 and red reads 255. Brightness -50
// plus global +50 gives a factor of exactly 1. Saturation -50 on pure blue leaves saturation 0.5,
// which gives (127, 127, 255).
TEST_F(EmptyEngine, OffsetsScaleSaturationAndValueOfEveryStop)
{
    struct Case
    {
        IColor base;
        float sat, bri, globalSat, globalBri;
        IColor expected;
    } cases[] = {
        {{255, 255, 0, 0}, 0, 0, 0, 0, {255, 255, 0, 0}},        // factors of exactly 1
        {{255, 255, 0, 0}, -100, 0, 0, 0, {255, 255, 255, 255}}, // grey at the base's value
        {{255, 255, 0, 0}, 0, -100, 0, 0, {255, 0, 0, 0}},
        {{255, 128, 0, 0}, 0, 100, 0, 0, {255, 255, 0, 0}},  // value doubled, clamped at 1
        {{255, 255, 0, 0}, 0, -50, 0, 50, {255, 255, 0, 0}}, // global and own offsets add up to 1
        {{255, 255, 0, 0}, 0, 0, -100, 0, {255, 255, 255, 255}},
        {{255, 255, 0, 0}, 0, 0, 0, -100, {255, 0, 0, 0}},
        {{255, 0, 0, 255}, -50, 0, 0, 0, {255, 127, 127, 255}},
        {{255, 0, 0, 255}, -150, 0, 0, 0, {255, 255, 255, 255}}, // below 0: grey
        {{77, 0, 0, 255}, 0, 0, 0, 0, {77, 0, 0, 255}},          // alpha passes
    };
    ZadrixColor member;
    // On an empty engine, registering a member also creates a black base of the same name and one
    // connection from K into K. The loop edits that connection at index 0.
    engine.api.AddOutputColor("K", &member);
    for (const Case& c : cases)
    {
        *engine.GetBase("K")->Color = Solid(c.base);
        engine.Connections()[0].Saturation = c.sat;
        engine.Connections()[0].Brightness = c.bri;
        engine.GlobalSaturation = c.globalSat;
        engine.GlobalBrightness = c.globalBri;
        // Recomputes every output from the current bases, connection offsets and global offsets.
        // Without this call the member would still hold its previous colour.
        engine.UpdateAllOutputs();
        EXPECT_EQ(member.GetStop(0).mColor, c.expected) << c.sat << " " << c.bri << " " << c.globalBri;
    }
}

TEST_F(EmptyEngine, OutputsKeepPositionsAlphaAndTakeTheBaseAngle)
{
    ZadrixColor member;
    engine.api.AddOutputColor("K", &member);
    *engine.GetBase("K")->Color = TwoStops({128, 255, 255, 255}, 0.25f, {10, 0, 0, 0}, 0.75f, 30.f);
    engine.GetBase("K")->Angle = 70.f;
    engine.UpdateAllOutputs();
    const std::vector<IColorStop> stops = Stops(member);
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0], IColorStop(IColor(128, 255, 255, 255), 0.25f));
    EXPECT_EQ(stops[1], IColorStop(IColor(10, 0, 0, 0), 0.75f));
    EXPECT_EQ(member.Angle, 70.f);
    // OutputsChanged is raised by the update and tells the rest of the program that the colours
    // moved.
    EXPECT_TRUE(engine.OutputsChanged);
}

TEST_F(EmptyEngine, BoundMemberKeepsItsColourAndLinksToItsOutput)
{
    // Registering a member that already holds a colour seeds its base with that colour, so the
    // first update returns the same red.
    ZadrixColor member = Solid({255, 255, 0, 0});
    engine.api.AddOutputColor("A", &member);
    engine.UpdateAllOutputs();
    OutputGraphNode& output = *engine.GetOutput("A");
    EXPECT_EQ(member.GetStop(0).mColor, IColor(255, 255, 0, 0));
    EXPECT_EQ(member.Alias, &output.Color);
    EXPECT_EQ(output.Color.GetStop(0).mColor, IColor(255, 255, 0, 0));
    // Drawing code resolves the member and reaches the node.
    EXPECT_EQ(&member.Resolve(), &output.Color);
}

TEST_F(EmptyEngine, FirstConnectionFeedsAndUnfedOutputsTurnEmpty)
{
    ZadrixColor member;
    engine.api.AddOutputColor("K", &member);
    // Wire appends B into K after the automatic K into K connection, so this second feed is
    // ignored.
    Wire("B", Solid({255, 0, 0, 255}), "K"); // a second connection into K: ignored
    engine.UpdateAllOutputs();
    EXPECT_EQ(member.GetStop(0).mColor, IColor(255, 0, 0, 0)); // still fed by its own black base

    // A feed from a missing base keeps the last colour.
    *engine.GetBase("K")->Color = Solid({255, 0, 255, 0});
    engine.UpdateAllOutputs();
    // Renaming the base to one that does not exist leaves the output with its last computed colour
    // rather than clearing it.
    engine.Connections()[0].BaseName = "Missing";
    engine.UpdateAllOutputs();
    EXPECT_EQ(member.GetStop(0).mColor, IColor(255, 0, 255, 0));

    // With no connection at all, the output is reset to a colour named Empty, with no stops and an
    // angle of 90, and the member stays linked to the node.
    std::erase_if(engine.Connections(), [](const GraphConnection& c) { return c.OutputName == "K"; });
    engine.UpdateAllOutputs();
    EXPECT_EQ(member.Name, "Empty");
    EXPECT_EQ(member.NStops(), 0);
    EXPECT_EQ(member.Angle, 90.f);
    EXPECT_EQ(member.Alias, &engine.GetOutput("K")->Color);
}

TEST_F(EmptyEngine, ClearingOutputsCutsTheMembersLinksToFreedNodes)
{
    ZadrixColor member = Solid({255, 1, 2, 3});
    engine.api.AddOutputColor("K", &member);
    engine.UpdateAllOutputs();
    ASSERT_NE(member.Alias, nullptr);
    // Clearing the outputs nulls each member's Alias before the nodes are freed. Resolve then
    // falls back to the member itself, which still holds the last colour.
    engine.api.ClearOutputColors();
    EXPECT_EQ(member.Alias, nullptr);
    EXPECT_EQ(member.Resolve().GetStop(0).mColor, IColor(255, 1, 2, 3));
    // Registering again copies no stale link.
    engine.api.AddOutputColor("K", &member);
    // The new node's colour must not alias the member, or Resolve would loop. The link is made
    // again only by the next update.
    EXPECT_NE(engine.GetOutput("K")->Color.Alias, &member);
    engine.UpdateAllOutputs();
    EXPECT_EQ(member.Alias, &engine.GetOutput("K")->Color);
}

// LoadTheme merges. A base the theme names takes the theme's colour and angle, and its old
// connections are replaced by the theme's. Bases the theme does not name, here B, keep theirs. New
// bases such as C are appended. Outputs named only by connections, like Z, are created with no
// bound Target.
TEST_F(EmptyEngine, LoadingAThemeMergesIntoTheBasesItNames)
{
    Wire("A", Solid({255, 255, 0, 0}), "X");
    Wire("B", Solid({255, 0, 0, 255}), "Y");
    ColorManager::Theme theme;
    theme.SetBaseColor("A", Solid({255, 0, 255, 0}, 30.f), {{"Z", 10.f, -20.f}});
    theme.SetBaseColor("C", Solid({255, 9, 9, 9}), {{"X", 0.f, 0.f}});
    engine.api.LoadTheme(theme);

    EXPECT_EQ(engine.GetBase("A")->Color->GetStop(0).mColor, IColor(255, 0, 255, 0));
    EXPECT_EQ(engine.GetBase("A")->Angle, 30.f);
    // The untouched connection of B stays first, and the loaded connections follow in theme order:
    // A into Z, then C into X.
    ASSERT_EQ(engine.Connections().size(), 3u);
    EXPECT_EQ(engine.Connections()[0].BaseName, "B");
    EXPECT_EQ(engine.Connections()[1].OutputName, "Z");
    EXPECT_EQ(engine.Connections()[1].Saturation, 10.f);
    EXPECT_EQ(engine.Connections()[2].BaseName, "C");
    ASSERT_NE(engine.GetOutput("Z"), nullptr);
    EXPECT_EQ(engine.GetOutput("Z")->Target, nullptr);
    EXPECT_EQ(engine.BaseColors().back().Name, "C");
    // X lost its feed from A and is now fed by C.
    EXPECT_EQ(engine.GetOutput("X")->Color.GetStop(0).mColor, IColor(255, 9, 9, 9));
}

// When a theme names a base twice, the later entry wins its colour and its connections, and the
// engine still holds a single base A.
TEST_F(EmptyEngine, RepeatedNamesInAThemeMergeInOrder)
{
    Wire("A", Solid({255, 255, 0, 0}), "X");
    ColorManager::Theme theme;
    theme.SetBaseColor("A", Solid({255, 1, 1, 1}), {{"P", 0.f, 0.f}});
    theme.SetBaseColor("A", Solid({255, 2, 2, 2}), {{"Q", 0.f, 0.f}});
    engine.api.LoadTheme(theme);
    EXPECT_EQ(engine.BaseColors().size(), 1u);
    EXPECT_EQ(engine.GetBase("A")->Color->GetStop(0).mColor, IColor(255, 2, 2, 2));
    ASSERT_EQ(engine.Connections().size(), 1u);
    EXPECT_EQ(engine.Connections()[0].OutputName, "Q");
}

// The format is the angle, then one "|#AARRGGBB:offset" per stop, with numbers in short form: 45,
// 22.5, 0 and 1.
TEST(ColorText, WritesAngleAndStopsInShortForm)
{
    EXPECT_EQ(ColorManager::SerializeColor(TwoStops({255, 0, 0, 0}, 0.f, {255, 255, 255, 255}, 1.f)),
              "45|#ff000000:0|#ffffffff:1");
    EXPECT_EQ(ColorManager::SerializeColor(Solid({128, 16, 32, 255}, 22.5f)), "22.5|#801020ff:0");
}

// The text before the first '|' must read as a finite number, or the call returns false and leaves
// the colour untouched. The stops are read leniently. An unreadable offset reads as 0 and an
// unreadable colour as opaque black, while a part with no ':' or with two is dropped. The '#' is
// optional and a six-digit colour is opaque.
TEST(ColorText, ReadsWhatItCanAndRefusesWhatHasNoAngle)
{
    struct Case
    {
        std::string text;
        bool ok;
        float angle;
        std::vector<IColorStop> stops;
    };
    // Twenty stops with offsets 0 to 19: only the first sixteen are kept, and their offsets above
    // 1 are kept as written.
    std::string many = "10";
    for (int i = 0; i < 20; ++i)
        many += "|#ff0000:" + std::to_string(i);
    std::vector<IColorStop> sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back({IColor(255, 255, 0, 0), static_cast<float>(i)});
    const Case cases[] = {
        {"90|#ff0000:0|#80ffffff:1", true, 90.f, {{{255, 255, 0, 0}, 0.f}, {{128, 255, 255, 255}, 1.f}}},
        {"90", false, 0.f, {}},
        {"abc|#ff0000:0", false, 0.f, {}},
        {"nan|#ff0000:0", false, 0.f, {}}, // not a number counts as missing
        {"30|#ff0000", true, 30.f, {}},
        {"30|#ff0000:x|#zz:0.5|a:b:c", true, 30.f, {{{255, 255, 0, 0}, 0.f}, {{255, 0, 0, 0}, 0.5f}}},
        {" 7.5e1|ff00ff00:0.25", true, 75.f, {{{255, 0, 255, 0}, 0.25f}}},
        {many, true, 10.f, sixteen},
    };
    for (const Case& c : cases)
    {
        ZadrixColor color = Solid({255, 1, 2, 3}, 12.f);
        EXPECT_EQ(ColorManager::DeserializeColor(c.text, color), c.ok) << c.text;
        if (!c.ok)
        {
            EXPECT_EQ(color, Solid({255, 1, 2, 3}, 12.f)) << c.text; // untouched
            EXPECT_EQ(color.Angle, 12.f);
            continue;
        }
        EXPECT_EQ(color.Angle, c.angle) << c.text;
        EXPECT_EQ(Stops(color), c.stops) << c.text;
    }
}

// EndConnectionDrag without a started drag does nothing. After StartConnectionDrag, it removes
// every connection into the key, here both the automatic K into K and B into K. It then appends
// one connection from the dragged base with zero offsets, clears the drag flag and updates the
// outputs, so the count falls from 3 to 2.
TEST_F(EmptyEngine, ConnectingReplacesEveryFeedOfTheKey)
{
    ZadrixColor member;
    Wire("A", Solid({255, 255, 0, 0}), "Other");
    engine.api.AddOutputColor("K", &member);
    Wire("B", Solid({255, 0, 0, 255}), "K");
    engine.EndConnectionDrag("K"); // no drag: nothing
    EXPECT_EQ(engine.Connections().size(), 3u);

    engine.StartConnectionDrag("A");
    engine.EndConnectionDrag("K");
    ASSERT_EQ(engine.Connections().size(), 2u);
    const GraphConnection& added = engine.Connections().back();
    EXPECT_EQ(added.BaseName, "A");
    EXPECT_EQ(added.OutputName, "K");
    EXPECT_EQ(added.Saturation, 0.f);
    EXPECT_EQ(added.Brightness, 0.f);
    EXPECT_FALSE(engine.ConnectionDragActive);
    EXPECT_EQ(member.GetStop(0).mColor, IColor(255, 255, 0, 0));

    engine.StartConnectionDrag("B");
    // A cancelled drag leaves nothing to end, so the later EndConnectionDrag adds no connection
    // from B.
    engine.CancelConnectionDrag();
    engine.EndConnectionDrag("K");
    EXPECT_EQ(engine.Connections().back().BaseName, "A");
}

// SortAndSeparateStops sorts by offset, then moves stops apart by 0.001 where they coincide. The
// moved stop keeps its offset and the others give way, and the call returns the moved stop's new
// index, or -1 when none was given. Worked: with {0.5, 0.2, 0.5} and stop 2 moved, the sorted
// order holds stop 2 at 0.5 (index 1), and stop 0 is pushed up to 0.501. At offset 1 the other
// stop is pushed down instead, to 0.999.
TEST(StopEdits, SeparationKeepsTheMovedStopWhereItWasPut)
{
    struct Case
    {
        std::vector<float> offsets;
        int moved;
        std::vector<float> expected;
        int movedTo;
    } cases[] = {
        {{1.f, 1.f}, 0, {0.999f, 1.f}, 1}, // the first of {0, 1} dragged past the end
        {{0.5f, 0.2f, 0.5f}, 2, {0.2f, 0.5f, 0.501f}, 1},
        {{0.f, 0.f}, 1, {0.f, 0.001f}, 0},
        {{0.3f, 0.1f}, -1, {0.1f, 0.3f}, -1},
    };
    for (const Case& c : cases)
    {
        std::vector<IColorStop> stops;
        for (size_t i = 0; i < c.offsets.size(); ++i)
            stops.push_back({IColor(255, static_cast<int>(i), 0, 0), c.offsets[i]});
        const int movedTo = ColorManager::SortAndSeparateStops(stops, c.moved);
        EXPECT_EQ(movedTo, c.movedTo);
        ASSERT_EQ(stops.size(), c.expected.size());
        for (size_t i = 0; i < stops.size(); ++i)
            EXPECT_FLOAT_EQ(stops[i].mOffset, c.expected[i]) << i;
        if (c.moved >= 0)
        {
            EXPECT_EQ(stops[static_cast<size_t>(movedTo)].mColor.R, c.moved); // identity kept
        }
    }
}

TEST_F(EmptyEngine, StopsAreMovedAddedAndRemovedWithinBounds)
{
    ZadrixColor member;
    Wire("A", TwoStops({255, 255, 0, 0}, 0.f, {255, 0, 0, 255}, 1.f), "K");
    engine.api.AddOutputColor("M", &member);
    // The automatic connection created for M is pointed at A, so M is fed by the base being
    // edited.
    engine.Connections().back().BaseName = "A";
    engine.SelectedBase = "A";
    engine.SelectedStop = 0;

    // 1.5 is clamped to 1, where it meets the other stop. That stop is pushed down to 0.999, the
    // moved stop sorts to index 1, and SelectedStop follows it.
    EXPECT_EQ(engine.MoveStop("A", 0, 1.5f), 1);
    EXPECT_EQ(engine.SelectedStop, 1);
    std::vector<IColorStop> stops = Stops(*engine.GetBase("A")->Color);
    EXPECT_FLOAT_EQ(stops[0].mOffset, 0.999f);
    EXPECT_EQ(stops[1].mColor, IColor(255, 255, 0, 0));
    EXPECT_EQ(member.GetStop(1).mColor, IColor(255, 255, 0, 0)); // outputs follow every step

    // AddStop inserts an opaque white stop at the given offset, and it sorts first here because
    // the other stops sit at 0.999 and 1.
    EXPECT_TRUE(engine.AddStop("A", 0.5f));
    stops = Stops(*engine.GetBase("A")->Color);
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_EQ(stops[0], IColorStop(IColor(255, 255, 255, 255), 0.5f));

    // Removing a stop clears the selection to -1.
    EXPECT_TRUE(engine.RemoveStop("A", 0));
    EXPECT_EQ(engine.SelectedStop, -1);
    EXPECT_TRUE(engine.RemoveStop("A", 0));
    EXPECT_FALSE(engine.RemoveStop("A", 0)); // the last stop stays
    EXPECT_EQ(engine.GetBase("A")->Color->NStops(), 1);

    // Starting from one stop, fifteen adds reach the limit of sixteen.
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(engine.AddStop("A", i / 15.f));
    EXPECT_FALSE(engine.AddStop("A", 0.5f)); // sixteen is the most
    EXPECT_EQ(engine.GetBase("A")->Color->NStops(), 16);
}

TEST_F(EmptyEngine, DebugBoxTwiceRestoresTheExactColour)
{
    ZadrixColor elsewhere = Solid({255, 3, 3, 3});
    Wire("A", TwoStops({255, 10, 20, 30}, 0.1f, {200, 40, 50, 60}, 0.9f, 33.f), "K");
    ZadrixColor& color = *engine.GetBase("A")->Color;
    color.Name = "Mine";
    color.Alias = &elsewhere;
    const ZadrixColor before = color;

    // The debug view swaps in a red colour named Red and keeps the angle. The second toggle
    // restores the pattern, the name and the Alias exactly as they were before.
    engine.ToggleBaseDebugRed("A");
    EXPECT_EQ(color.Name, "Red");
    EXPECT_EQ(color.Angle, 33.f);
    engine.ToggleBaseDebugRed("A");
    EXPECT_EQ(static_cast<const IPattern&>(color), static_cast<const IPattern&>(before));
    EXPECT_EQ(color.Name, "Mine");
    EXPECT_EQ(color.Alias, &elsewhere);
    EXPECT_EQ(color.Angle, 33.f);
}

// Any mix of the node's and the panel's debug views: a save always writes the
// real colours, the backup and reset texts never hold a debug colour, and once
// both views are off the bases are as they were.
TEST_F(EmptyEngine, DebugViewsNeverLeakIntoSavedTexts)
{
    enum Step
    {
        kNode,
        kGlobal
    };
    const std::vector<std::vector<Step>> sequences = {
        {kNode, kNode},
        {kGlobal, kGlobal},
        {kNode, kGlobal, kGlobal, kNode},
        {kGlobal, kNode, kGlobal, kNode},
        {kNode, kGlobal, kNode, kGlobal},
        {kGlobal, kNode, kNode, kGlobal},
    };
    for (const std::vector<Step>& sequence : sequences)
    {
        // Each sequence rebuilds the two bases from scratch, so what one sequence leaves behind
        // does not reach the next.
        engine.api.ClearBaseColors();
        engine.api.ClearOutputColors();
        Wire("A", TwoStops({255, 10, 20, 30}, 0.f, {255, 40, 50, 60}, 1.f, 20.f), "K");
        Wire("B", Solid({255, 1, 2, 3}), "L");
        engine.UpdateAllOutputs();
        const std::string original = engine.api.SaveTheme();
        for (Step step : sequence)
        {
            if (step == kNode)
                engine.ToggleBaseDebugRed("A");
            else
                engine.ToggleDebugRed("", "");
            EXPECT_EQ(engine.api.SaveTheme(), original);
            // The backup is either empty or the real saved text, never text that holds the red
            // debug colour.
            EXPECT_EQ(engine.DebugRedBackup.empty() ? original : engine.DebugRedBackup, original);
        }
        EXPECT_FALSE(engine.DebugRedOn);
        EXPECT_FALSE(engine.GetBase("A")->DebugRed);
        EXPECT_EQ(engine.api.SaveTheme(), original);
        EXPECT_EQ(Stops(*engine.GetBase("A")->Color),
                  Stops(TwoStops({255, 10, 20, 30}, 0.f, {255, 40, 50, 60}, 1.f)));
        EXPECT_EQ(engine.GetBase("A")->Color->Angle, 20.f);
        EXPECT_EQ(engine.GetOutput("K")->Color.GetStop(1).mColor.R, 40);
        // After the panel's toggle, the reset text is the wired theme rather than the
        // demonstration theme, so it is checked only for sequences that use it.
        if (std::count(sequence.begin(), sequence.end(), kGlobal) > 0)
        {
            EXPECT_EQ(engine.ResetThemeCode(), original);
        }
    }
}

TEST_F(EmptyEngine, GlobalDebugRedPaintsOnlyWhatTheSearchesMatch)
{
    ZadrixColor member;
    Wire("Keep", Solid({255, 1, 2, 3}), "Out.Keep");
    Wire("Red.Me", Solid({255, 4, 5, 6}), "Out.Red");
    engine.UpdateAllOutputs();
    // The first search picks bases and the second picks outputs. Only Red.Me matches "red", and
    // its output follows it to red.
    engine.ToggleDebugRed("red", "nothing matches");
    EXPECT_EQ(engine.GetBase("Keep")->Color->GetStop(0).mColor, IColor(255, 1, 2, 3));
    EXPECT_EQ(engine.GetBase("Red.Me")->Color->Name, "Red");
    EXPECT_EQ(engine.GetOutput("Out.Red")->Color.GetStop(0).mColor, IColor(255, 255, 0, 0));
    engine.ToggleDebugRed("red", "nothing matches");
    EXPECT_EQ(engine.GetBase("Red.Me")->Color->GetStop(0).mColor, IColor(255, 4, 5, 6));
}

// Wires two bases with different colours and angles. GetClipBoardPath with an argument sets the
// clipboard file, and it is emptied both on entry and on exit so that one test's file never
// reaches another.
struct ClipboardEngine : EmptyEngine
{
    ClipboardEngine()
    {
        Wire("A", TwoStops({255, 255, 0, 0}, 0.f, {255, 0, 0, 255}, 1.f, 30.f), "X");
        Wire("B", Solid({255, 9, 9, 9}), "Y");
        GetClipBoardPath(std::string());
    }
    ~ClipboardEngine() override { GetClipBoardPath(std::string()); }
};

TEST_F(ClipboardEngine, PasteTakesStopsAndAngleIntoTheBaseAndItsAngle)
{
    // Copying marks the internal clipboard valid and writes a file with the .zadrixcolor
    // extension.
    engine.CopyBaseColor("A");
    EXPECT_TRUE(engine.ClipboardColorValid);
    EXPECT_EQ(std::filesystem::path(GetClipBoardPath()).extension(), ".zadrixcolor");
    ASSERT_TRUE(engine.PasteBaseColor("B"));
    const BaseColorWrapper& b = *engine.GetBase("B");
    EXPECT_EQ(Stops(*b.Color), Stops(*engine.GetBase("A")->Color));
    EXPECT_EQ(b.Color->Angle, 30.f);
    // Pasting sets both the colour's angle and the wrapper's Angle, and the outputs take the
    // wrapper's Angle.
    EXPECT_EQ(b.Angle, 30.f); // outputs fed from B are laid at the pasted angle
    EXPECT_EQ(engine.GetOutput("Y")->Color.Angle, 30.f);
}

TEST_F(ClipboardEngine, PasteReadsAColourFileAndFallsBackToTheInternalClipboard)
{
    // Nothing has been copied and no file is set, so the paste fails and B keeps its grey.
    EXPECT_FALSE(engine.PasteBaseColor("B")); // nothing anywhere
    EXPECT_EQ(engine.GetBase("B")->Color->GetStop(0).mColor, IColor(255, 9, 9, 9));

    const test::TempFolder temp("theme_paste_test");
    const std::filesystem::path dir = temp.Path();
    const std::string colorFile = (dir / "c.zadrixcolor").string();
    // The file holds the same short text that SerializeColor writes.
    std::ofstream(colorFile) << "60|#ff00ff00:0";
    GetClipBoardPath(colorFile);
    ASSERT_TRUE(engine.PasteBaseColor("B"));
    EXPECT_EQ(engine.GetBase("B")->Color->GetStop(0).mColor, IColor(255, 0, 255, 0));
    EXPECT_EQ(engine.GetBase("B")->Angle, 60.f);
    EXPECT_TRUE(engine.ClipboardColorValid);

    // A foreign file, or one that does not read: the internal clipboard.
    for (const char* name : {"c.txt", "bad.zadrixcolor"})
    {
        const std::string path = (dir / name).string();
        std::ofstream(path) << "no colour here";
        GetClipBoardPath(path);
        *engine.GetBase("B")->Color = Solid({255, 1, 1, 1});
        ASSERT_TRUE(engine.PasteBaseColor("B"));
        EXPECT_EQ(engine.GetBase("B")->Color->GetStop(0).mColor, IColor(255, 0, 255, 0)) << name;
    }
}

} // namespace
} // namespace ZADRIX
