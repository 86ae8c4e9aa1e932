/*
 * Tests the built-in palette. A fixed table of rows gives each key a base colour, an output and a
 * member colour. SetupPalette registers these keys with a ColorManager, loads the default theme
 * and writes the derived colours into PaletteColors. The tests cover the table's order and key
 * grammar, the reset theme text and how it reads back, the exact colours the engine derives, which
 * members a base reaches, the one member that two keys share, and how far one instance's edits
 * reach. Members are compared through their serialised text, so any change to a colour or a name
 * counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "theme/color_functions.h"
#include "theme/palette/palette.h"

namespace ZADRIX
{
namespace
{

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    // std::getline drops the newline, so a final newline adds no empty last line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Hex(const IColor& c)
{
    return IColorToHexString(c);
}

// A fresh engine (with its demonstration theme) and a fresh set of members,
// set up with a Documents folder that a test can change.
struct Palette : ::testing::Test
{
    void SetUp() override
    {
        // The lambda reads documents at each call, so a test can change the folder after the
        // set-up.
        SetupPalette(engine, colors, [this] { return documents; });
    }

    // Member colours as text, one per member.
    std::vector<std::string> Snapshot() const
    {
        // Each entry holds the serialised colour plus "/" and the name, so a change of either
        // shows in a comparison.
        std::vector<std::string> all;
        for (const ZadrixColor& m : colors.Members)
            all.push_back(ColorManager::SerializeColor(m) + "/" + m.Name);
        return all;
    }

    // Looks the member up through its row, which is the path used for a shared member.
    const ZadrixColor& Member(std::string_view key) { return colors.ForRow(PaletteRowOf(key)); }

    std::string documents = "/home/u/Documents";
    ColorManager engine;
    PaletteColors colors;
};

TEST_F(Palette, SetUpRegistersEveryKeyInRowOrderAndLoadsItsTheme)
{
    // One output, one base and one connection for each row of the table.
    ASSERT_EQ(engine.OutputColors.size(), kPaletteRows.size());
    ASSERT_EQ(engine.BaseColors().size(), kPaletteRows.size());
    EXPECT_EQ(engine.Connections().size(), kPaletteRows.size());
    std::map<const ZadrixColor*, int> bindings;
    for (size_t row = 0; row < kPaletteRows.size(); ++row)
    {
        EXPECT_EQ(engine.OutputColors[row].Name, kPaletteRows[row].Key);
        EXPECT_EQ(engine.BaseColors()[row].Name, kPaletteRows[row].Key);
        // Counts the number of keys bound to each member.
        ++bindings[engine.OutputColors[row].Target];
    }
    // There are fewer members than rows because one member is bound by two keys.
    EXPECT_EQ(bindings.size(), kPaletteMemberCount); // every member bound
    EXPECT_EQ(bindings[&colors["Presets.Variable.TE.Text"]], 2);
    EXPECT_EQ(&colors["Presets.Variable.TE.Text"], &colors["Presets.Panel.Var.TE.Text"]);

    for (const GraphConnection& c : engine.Connections())
        EXPECT_NE(c.BaseName, "DeviceCtrl.BG.Off");
    // DeviceCtrl.BG.Off feeds no output, but its own output is fed by DeviceCtrl.BG.On, with the
    // negative saturation and brightness offsets from the table.
    const GraphConnection* off = engine.GetFeedingConnection("DeviceCtrl.BG.Off");
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(off->BaseName, "DeviceCtrl.BG.On");
    EXPECT_EQ(off->Saturation, -16.8889f);
    EXPECT_EQ(off->Brightness, -50.2223f);

    EXPECT_EQ(engine.SkinExtension, "ZadrixPelvonarSkin");
    EXPECT_EQ(engine.SkinExtension.size(), 18u);
}

TEST(PaletteRegistration, RegistrationAloneComputesNothing)
{
    ColorManager engine;
    PaletteColors colors;
    engine.api.ClearBaseColors();
    engine.api.ClearOutputColors();
    // Registration alone leaves every colour black and every member with no alias. Each base gets
    // the default angle of 45 and feeds only its own output.
    RegisterPaletteKeys(engine.api, colors);
    ASSERT_EQ(engine.OutputColors.size(), 365u);
    ASSERT_EQ(engine.BaseColors().size(), 365u);
    ASSERT_EQ(engine.Connections().size(), 365u);
    const ZadrixColor black;
    for (size_t row = 0; row < 365; ++row)
    {
        EXPECT_EQ(engine.OutputColors[row].Color, black);
        EXPECT_EQ(*engine.BaseColors()[row].Color, black);
        EXPECT_EQ(engine.BaseColors()[row].Angle, 45.f);
        EXPECT_EQ(engine.Connections()[row].BaseName, engine.Connections()[row].OutputName);
    }
    for (const ZadrixColor& m : colors.Members)
    {
        EXPECT_EQ(m, black);
        EXPECT_EQ(m.Alias, nullptr);
    }
}

// The runs in which the keys are registered, stated apart from the table.
TEST(PaletteRows, StandInTheirRegistrationRuns)
{
    // Each run is a key prefix and the number of consecutive rows it covers. The optional without
    // prefix excludes a sub-group that has a run of its own further on. The counts add up to 365.
    struct Run
    {
        const char* prefix;
        const char* without;
        size_t count;
    } runs[] = {
        {"Presets.", nullptr, 74},
        {"Menu.", "Menu.DeviceControls.DA.", 12},
        {"Options.", nullptr, 10},
        {"MasterOut.DrawAdj.", nullptr, 4},
        {"Plug.", nullptr, 4},
        {"DeviceManager.Menu.", nullptr, 5},
        {"DeviceCtrl.", "DeviceCtrl.DrawAdj.", 13},
        {"MasterOut.", "MasterOut.DrawAdj.", 17},
        {"Menu.DeviceControls.DA.", nullptr, 16},
        {"DeviceCtrl.DrawAdj.", nullptr, 3},
        {"Devices.EQ.", nullptr, 30},
        {"Devices.OSC.", nullptr, 57},
        {"Devices.Distortion.", nullptr, 23},
        {"Devices.WaveSelector.", nullptr, 3},
        {"Devices.Saturator.", nullptr, 10},
        {"Devices.Multiband.DA.", nullptr, 2},
        {"Devices.Clipper.DA.", nullptr, 2},
        {"Devices.Room.DA.", nullptr, 3},
        {"Devices.Sampler.", nullptr, 45},
        {"UI.RangeSelector.", nullptr, 10},
        {"UI.STD.", nullptr, 10},
        {"Devices.Multiband.", "Devices.Multiband.DA.", 4},
        {"Devices.Pitch.", nullptr, 1},
        {"Devices.Room.", "Devices.Room.DA.", 1},
        {"Devices.Tool.", nullptr, 2},
        {"Devices.WaveDesigner.", nullptr, 1},
        {"UI.Tags.", nullptr, 3},
    };
    size_t row = 0;
    for (const Run& run : runs)
        for (size_t k = 0; k < run.count; ++k, ++row)
        {
            ASSERT_LT(row, kPaletteRows.size());
            const std::string key(kPaletteRows[row].Key);
            // rfind(prefix, 0) == 0 tests whether the key starts with the prefix. The messages
            // give rows counted from 1.
            EXPECT_EQ(key.rfind(run.prefix, 0), 0u) << "row " << row + 1 << " " << key;
            if (run.without)
            {
                EXPECT_NE(key.rfind(run.without, 0), 0u) << "row " << row + 1 << " " << key;
            }
        }
    EXPECT_EQ(row, kPaletteRows.size());
    EXPECT_EQ(kPaletteRows.front().Key, "Presets.Panel.BG");
    // Index 96 is the first row after the first three runs (74 + 12 + 10).
    EXPECT_EQ(kPaletteRows[96].Key, "MasterOut.DrawAdj.BG");
    EXPECT_EQ(kPaletteRows[361].Key, "Devices.WaveDesigner.LineHighlight");
    EXPECT_EQ(kPaletteRows.back().Key, "UI.Tags.Border");
}

TEST(PaletteRows, KeysFollowTheirGrammar)
{
    std::set<std::string_view> seen;
    std::map<std::string, int> roles;
    int background = 0, fileBrowser = 0;
    for (const PaletteRow& row : kPaletteRows)
    {
        const std::string key(row.Key);
        // The set rejects a repeated key, so every key must be unique.
        EXPECT_TRUE(seen.insert(row.Key).second) << key;
        EXPECT_GE(key.size(), 7u) << key;
        EXPECT_LE(key.size(), 49u) << key;
        EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](char c) { return std::isalnum(c) || c == '.'; }));
        const auto components = std::count(key.begin(), key.end(), '.') + 1;
        EXPECT_GE(components, 2) << key;
        EXPECT_LE(components, 6) << key;
        // Counts the last dot-separated component of each key as its role.
        ++roles[key.substr(key.rfind('.') + 1)];
        background += key.find("Background") != std::string::npos;
        fileBrowser += key.rfind("Presets.FB.", 0) == 0;
    }
    EXPECT_EQ(roles["BG"], 101);
    EXPECT_EQ(roles["Border"], 62);
    EXPECT_EQ(roles["Text"], 46);
    EXPECT_EQ(background, 5);
    EXPECT_EQ(fileBrowser, 36);
}

TEST_F(Palette, ResetTextIsTheDefaultThemeLineByLine)
{
    // Written only when asked for, and then what the engine held after the set-up.
    EXPECT_EQ(engine.ResetThemeCode(), engine.api.SaveTheme());
    // The reset text has two header lines, then one SetBaseColor line per row, in table order.
    const std::vector<std::string> lines = Lines(engine.ResetThemeCode());
    ASSERT_EQ(lines.size(), 2 + kPaletteRows.size());
    EXPECT_EQ(lines[0], "ColorManager::Theme T;");
    EXPECT_EQ(lines[1], "");
    for (size_t row = 0; row < kPaletteRows.size(); ++row)
        EXPECT_EQ(lines[2 + row].find("T.SetBaseColor(\"" + std::string(kPaletteRows[row].Key) + "\""), 0u);

    // Samples that cover a two-stop gradient, a fully transparent colour with a non-zero
    // brightness offset and an off-0 single stop. They also cover a base feeding two outputs and
    // one feeding none.
    const char* literal[] = {
        R"(T.SetBaseColor("Presets.Panel.BG", GetGradient({IColorStop(WebColor("#ff0f0d33"),0.f),IColorStop(WebColor("#ff1d1a5c"),1.f)}, 70.3334f), {{"Presets.Panel.BG",0.f,0.f}});)",
        R"(T.SetBaseColor("Presets.Panel.Border", GetGradient({IColorStop(WebColor("#00000000"),0.f)}, 45.f), {{"Presets.Panel.Border",0.f,-45.3333f}});)",
        R"(T.SetBaseColor("Presets.Action.Border", GetGradient({IColorStop(WebColor("#00423b78"),0.977202f)}, 176.f), {{"Presets.Action.Border",0.f,0.f}});)",
        R"(T.SetBaseColor("DeviceCtrl.BG.On", GetGradient({IColorStop(WebColor("#ff1d1765"),0.f),IColorStop(WebColor("#ff271f8b"),0.481908f),IColorStop(WebColor("#ff1e1766"),0.976699f)}, 0.f), {{"DeviceCtrl.BG.On",0.f,0.f},{"DeviceCtrl.BG.Off",-16.8889f,-50.2223f}});)",
        R"(T.SetBaseColor("DeviceCtrl.BG.Off", GetGradient({IColorStop(WebColor("#ff000000"),0.f)}, 45.f), {});)",
        R"(T.SetBaseColor("Plug.ToolTips.BG", GetGradient({IColorStop(WebColor("#ff14102b"),0.f),IColorStop(WebColor("#ff1d1d5b"),1.f)}, -45.f), {{"Plug.ToolTips.BG",0.f,0.f}});)",
    };
    for (const char* line : literal)
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

TEST_F(Palette, ResetTextReadsBackToTheTable)
{
    ColorManager::Theme read;
    // Reading the reset text back must reproduce the table exactly, down to the float offsets and
    // the wiring.
    read.FromCode(engine.ResetThemeCode());
    ASSERT_EQ(read.Bases.size(), kPaletteRows.size());
    for (size_t row = 0; row < kPaletteRows.size(); ++row)
    {
        const PaletteRow& expected = kPaletteRows[row];
        const ColorManager::Theme::BaseData& base = read.Bases[row];
        EXPECT_EQ(base.Name, expected.Key);
        EXPECT_EQ(base.Color.Angle, expected.Angle) << base.Name;
        ASSERT_EQ(base.Color.NStops(), expected.StopCount()) << base.Name;
        for (int i = 0; i < expected.StopCount(); ++i)
        {
            EXPECT_EQ(Hex(base.Color.GetStop(i).mColor), expected.Stops[i].Color) << base.Name;
            EXPECT_EQ(base.Color.GetStop(i).mOffset, expected.Stops[i].Position) << base.Name;
        }
        const PaletteWiring wiring = PaletteWiringOf(expected.Key);
        ASSERT_EQ(base.Connections.size(), static_cast<size_t>(wiring.Count)) << base.Name;
        for (int i = 0; i < wiring.Count; ++i)
        {
            EXPECT_EQ(base.Connections[i].OutputName, wiring.Wires[i].Output);
            EXPECT_EQ(base.Connections[i].Saturation, wiring.Wires[i].Saturation);
            EXPECT_EQ(base.Connections[i].Brightness, wiring.Wires[i].Brightness);
        }
    }
}

// The members' colours that the design quotes pin the engine's arithmetic down.
TEST_F(Palette, MembersHoldTheDerivedColours)
{
    // An empty hex string means that only the offset of that stop is checked; the alphas of
    // Menu.DeviceControls.Border are checked after the loop.
    struct Case
    {
        const char* key;
        std::vector<std::pair<const char*, float>> stops;
        float angle;
    } cases[] = {
        {"Presets.Panel.BG", {{"#ff0e0c33", 0.f}, {"", 1.f}}, 70.3334f},
        {"Menu.MainButton.BG",
         {{"#ff232072", 0.242038f}, {"#ff252178", 0.487356f}, {"#ff2a2588", 0.732674f}},
         45.f},
        {"Options.Knob", {{"#ff3c36a9", 0.f}}, 45.f},
        {"Menu.SVGIcons", {{"#ffffffff", 0.f}}, 45.f},
        {"Menu.DeviceControls.Border", {{"", 0.156033f}, {"", 0.48245f}, {"", 0.845521f}}, 69.6f},
        {"Plug.ToolTips.BG", {{"", 0.f}, {"", 1.f}}, -45.f},
        {"DeviceCtrl.BG.Off", {{"#ff141232", 0.f}, {"#ff1b1845", 0.481908f}, {"#ff141232", 0.976699f}}, 0.f},
        {"DeviceCtrl.Border.WTD", {{"#ff0096ff", 0.f}, {"#ff0e2651", 1.f}}, 87.2222f},
        {"Devices.Sampler.Info.BG", {{"#ff19144b", 0.f}}, 0.f},
        {"Devices.Sampler.TextEntry.BG", {{"#ff19144b", 0.f}}, 0.f},
        {"Devices.Sampler.RootButton.BG", {{"#ff1b1854", 0.f}}, 45.f},
        {"UI.RangeSelector.AnalyzeBG", {{"#ff8800ff", 0.f}, {"#ff00c7ff", 0.5f}, {"#fffeff00", 1.f}}, 226.f},
        {"UI.RangeSelector.Waveform", {{"#ff00f7b5", 0.f}}, 0.f},
        {"Devices.EQ.Line.Default", {{"#2400ff7f", 0.00433701f}}, 45.f},
        {"Presets.Panel.Border", {{"#00000000", 0.f}}, 45.f},
        {"Presets.Variable.TE.Text", {{"#ffffffff", 0.f}}, 45.f},
        // Stated as designed: the typed seed of the distortion is black on black.
        {"Devices.Distortion.WaveTable.Seed.TE.Color", {{"#ff000000", 0.f}}, 45.f},
        {"Devices.Distortion.WaveTable.Seed.TE.BG", {{"#ff000000", 0.f}}, 45.f},
    };
    for (const Case& c : cases)
    {
        const ZadrixColor& m = Member(c.key);
        ASSERT_EQ(m.NStops(), static_cast<int>(c.stops.size())) << c.key;
        for (size_t i = 0; i < c.stops.size(); ++i)
        {
            // The empty string is skipped here, so its colour is left to the later checks.
            if (*c.stops[i].first)
            {
                EXPECT_EQ(Hex(m.GetStop(static_cast<int>(i)).mColor), c.stops[i].first)
                    << c.key << " stop " << i;
            }
            EXPECT_EQ(m.GetStop(static_cast<int>(i)).mOffset, c.stops[i].second) << c.key;
        }
        EXPECT_EQ(m.Angle, c.angle) << c.key;
    }
    const ZadrixColor& border = Member("Menu.DeviceControls.Border");
    EXPECT_EQ(border.GetStop(0).mColor.A, 94);
    EXPECT_EQ(border.GetStop(1).mColor.A, 145);
    EXPECT_EQ(border.GetStop(2).mColor.A, 126);
    // The bases keep the table's values.
    EXPECT_EQ(Hex(engine.GetBase("DeviceCtrl.Border.WTD")->Color->GetStop(0).mColor), "#ff0094fa");
    // The base keeps #ff0f0d33 while its member reads #ff0e0c33, because each derived channel is
    // one step lower.
    EXPECT_EQ(Hex(engine.GetBase("Presets.Panel.BG")->Color->GetStop(0).mColor), "#ff0f0d33");
}

TEST_F(Palette, MembersFedWithoutOffsetsKeepAlphaPositionsAndAngleAndLoseAtMostOneStep)
{
    int lowered = 0;
    for (size_t row = 0; row < kPaletteRows.size(); ++row)
    {
        const PaletteRow& r = kPaletteRows[row];
        // These keys are skipped: the three whose members are not the plain table colour, and the
        // row whose member shows the other key's colour.
        if (r.Key == "Presets.Panel.Border" || r.Key == "DeviceCtrl.Border.WTD" ||
            r.Key == "DeviceCtrl.BG.Off" || row == kSharedMemberOwnerRow)
            continue;
        const ZadrixColor& m = colors.ForRow(row);
        ASSERT_EQ(m.NStops(), r.StopCount()) << r.Key;
        EXPECT_EQ(m.Angle, r.Angle) << r.Key;
        for (int i = 0; i < r.StopCount(); ++i)
        {
            const IColor want = WebColor(r.Stops[i].Color);
            const IColor got = m.GetStop(i).mColor;
            EXPECT_EQ(got.A, want.A) << r.Key;
            EXPECT_EQ(m.GetStop(i).mOffset, r.Stops[i].Position) << r.Key;
            for (auto [g, w] : {std::pair{got.R, want.R}, {got.G, want.G}, {got.B, want.B}})
            {
                // Each channel either matches or is one below, which allows for the truncation
                // when the colour is derived through the engine.
                EXPECT_TRUE(g == w || g == w - 1) << r.Key << " " << Hex(got) << " from " << Hex(want);
                lowered += g == w - 1;
            }
        }
    }
    EXPECT_GT(lowered, 0); // the truncation is real, and expected
}

// Swaps one base for a solid colour, counts the members that change, then restores the base and
// checks that all members return.
TEST_F(Palette, ChangingOneBaseChangesOnlyTheMembersItFeeds)
{
    struct Case
    {
        const char* base;
        int changed;
    } cases[] = {
        {"Menu.VL.TE.BG", 1},
        {"Devices.EQ.SpectrumButton.BG", 1},
        {"Devices.OSC.WaveTable.Seed.BG", 1},
        {"DeviceCtrl.BG.On", 2},
        {"DeviceCtrl.BG.Off", 0},
        {"Presets.Panel.Var.TE.Text", 0}, // the shared member shows the later key
        {"Presets.Variable.TE.Text", 1},
    };
    for (const Case& c : cases)
    {
        const std::vector<std::string> before = Snapshot();
        ZadrixColor& base = *engine.GetBase(c.base)->Color;
        const ZadrixColor saved = base;
        base.SetIPattern(IPattern(IColor(255, 1, 200, 3)));
        engine.UpdateAllOutputs();
        const std::vector<std::string> after = Snapshot();
        int changed = 0;
        for (size_t i = 0; i < before.size(); ++i)
            changed += before[i] != after[i];
        EXPECT_EQ(changed, c.changed) << c.base;
        // Restoring the copy and updating again must bring back every member exactly, so the next
        // case starts clean.
        base = saved;
        engine.UpdateAllOutputs();
        EXPECT_EQ(Snapshot(), before) << c.base;
    }
}

TEST_F(Palette, ThemesReachTheSharedMemberThroughTheLaterKey)
{
    auto solid = [](const IColor& c) { return ZadrixColor(c); };
    ColorManager::Theme theme;
    // Both keys bound to the shared member get different colours, which shows which one wins.
    theme.SetBaseColor("Presets.Panel.Var.TE.Text", solid({255, 255, 0, 0}),
                       {{"Presets.Panel.Var.TE.Text", 0, 0}});
    theme.SetBaseColor("Presets.Variable.TE.Text", solid({255, 0, 0, 255}),
                       {{"Presets.Variable.TE.Text", 0, 0}});
    engine.api.LoadTheme(theme);
    // The member takes the later key's blue, while the earlier key's output keeps its own red.
    EXPECT_EQ(colors["Presets.Panel.Var.TE.Text"].GetStop(0).mColor, IColor(255, 0, 0, 255));
    EXPECT_EQ(engine.GetOutput("Presets.Panel.Var.TE.Text")->Color.GetStop(0).mColor, IColor(255, 255, 0, 0));

    ColorManager::Theme unfed;
    // With no connection, the output is left unfed.
    unfed.SetBaseColor("Presets.Variable.TE.Text", solid({255, 0, 0, 255}), {});
    engine.api.LoadTheme(unfed);
    // An unfed member becomes a colour named Empty, with no stops and an angle of 90.
    EXPECT_EQ(colors["Presets.Variable.TE.Text"].Name, "Empty");
    EXPECT_EQ(colors["Presets.Variable.TE.Text"].NStops(), 0);
    EXPECT_EQ(colors["Presets.Variable.TE.Text"].Angle, 90.f);
}

TEST_F(Palette, UnknownOutputKeysStayUnbound)
{
    const std::vector<std::string> before = Snapshot();
    ColorManager::Theme theme;
    theme.SetBaseColor("Extra", ZadrixColor(IColor(255, 1, 2, 3)),
                       {{"Not.A.Key", 0, 0}, {"presets.panel.bg", 0, 0}});
    engine.api.LoadTheme(theme);
    EXPECT_EQ(engine.OutputColors.size(), kPaletteRows.size() + 2);
    // Unknown keys still get outputs, but with no target, so no member changes.
    EXPECT_EQ(engine.GetOutput("Not.A.Key")->Target, nullptr);
    EXPECT_EQ(engine.GetOutput("presets.panel.bg")->Target, nullptr);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(Palette, ResetRightAfterTheSetUpChangesNoMember)
{
    const std::vector<std::string> before = Snapshot();
    // Reset straight after the set-up changes nothing, and every member is left linked through an
    // alias.
    engine.Reset();
    EXPECT_EQ(Snapshot(), before);
    for (const ZadrixColor& m : colors.Members)
        EXPECT_NE(m.Alias, nullptr);
}

TEST_F(Palette, RunningTheSetUpAgainGivesTheSameState)
{
    const std::vector<std::string> before = Snapshot();
    const std::string text = engine.ResetThemeCode();
    // Running the set-up a second time on the same engine and members must give the same state and
    // text.
    SetupPalette(engine, colors, [this] { return documents; });
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(engine.ResetThemeCode(), text);
    EXPECT_EQ(engine.OutputColors.size(), kPaletteRows.size());
    for (size_t row = 0; row < kPaletteRows.size(); ++row)
    {
        // Members link to the node that wrote them last.
        const size_t writer = row == kSharedMemberOwnerRow ? kSharedMemberRow : row;
        // For the shared member's owner row, the member links to the output of the row that shares
        // it.
        EXPECT_EQ(&colors.ForRow(row).Resolve(), &engine.OutputColors[writer].Color) << kPaletteRows[row].Key;
    }
}

// Every instance starts from one copy of the default theme's bases and connections; an edit or a
// theme load in one instance gives it its own and reaches every colour that instance draws with (a
// colour linked to a member, a copy of a member made before the edit), and no other instance.
TEST(PaletteInstances, AnEditReachesItsOwnInstanceOnly)
{
    struct Instance
    {
        Instance()
        {
            // An empty documents path; these instances never touch the skin folder.
            SetupPalette(engine, colors, [] { return std::string(); });
        }
        ColorManager engine;
        PaletteColors colors;
    };
    const IColor green(255, 1, 200, 3), blue(255, 0, 0, 255);
    struct Case
    {
        const char* what;
        void (*edit)(ColorManager&, const IColor&);
        IColor expected;
    } cases[] = {
        {"a stop edited in the node graph",
         [](ColorManager& e, const IColor& c)
         {
             e.GetBase("Presets.Panel.BG")->Color->SetIPattern(IPattern(c));
             e.UpdateAllOutputs();
         },
         green},
        {"a theme text loaded",
         [](ColorManager& e, const IColor& c)
         {
             e.api.LoadTheme(
                 std::string(R"(T.SetBaseColor("Presets.Panel.BG", GetGradient({IColorStop(WebColor(")") +
                 IColorToHexString(c) + R"("),0.f)}, 45.f), {{"Presets.Panel.BG",0.f,0.f}});)");
         },
         blue},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto edited = std::make_unique<Instance>();
        auto other = std::make_unique<Instance>();
        // A fresh instance starts out sharing the default graph.
        EXPECT_TRUE(edited->engine.SharesGraph());
        const ZadrixColor before = other->colors["Presets.Panel.BG"];
        ZadrixColor linked; // as a plane's style links its colour to the palette
        // Links to the member through its alias instead of copying it.
        linked.Alias = &edited->colors["Presets.Panel.BG"];
        linked.Resolve();
        // Taken before the edit. Resolving it after the edit must still give the edited colour,
        // because it follows the member.
        const ZadrixColor copied = edited->colors["Presets.Panel.BG"];

        c.edit(edited->engine, c.expected);

        EXPECT_FALSE(edited->engine.SharesGraph());
        EXPECT_EQ(edited->colors["Presets.Panel.BG"].FirstColor(), c.expected);
        EXPECT_EQ(linked.Resolve().FirstColor(), c.expected);
        ZadrixColor copy = copied;
        EXPECT_EQ(copy.Resolve().FirstColor(), c.expected);
        // The other instance still shares the graph, and its member is unchanged by the edit.
        EXPECT_TRUE(other->engine.SharesGraph());
        EXPECT_EQ(other->colors["Presets.Panel.BG"], before);
        // The shared bases keep the table's colour.
        EXPECT_EQ(Hex(std::as_const(other->engine).GetBase("Presets.Panel.BG")->Color->FirstColor()),
                  "#ff0f0d33");
        EXPECT_TRUE(other->engine.SharesGraph());
        // An instance made after the edit still starts from the table's colour, so the edit did
        // not reach the shared default.
        const Instance later;
        EXPECT_EQ(later.colors["Presets.Panel.BG"], before);
        EXPECT_NE(edited->colors["Presets.Panel.BG"], before);
    }
}

TEST_F(Palette, SkinsFolderAsksForTheDocumentsFolderEveryTime)
{
    struct Case
    {
        const char* documents;
        const char* folder;
    } cases[] = {
        {"/home/u/Documents", "/home/u/Documents/Zadrix/PelvonarSkins"},
        {"/home/u/Documents/", "/home/u/Documents/Zadrix/PelvonarSkins"},
        {"", "Zadrix/PelvonarSkins"},
    };
    for (const Case& c : cases)
    {
        // The trailing slash is not doubled, and an empty documents folder gives a relative path.
        documents = c.documents;
        EXPECT_EQ(engine.GetSkinFolder(), c.folder);
    }
}

TEST(PaletteLookup, KeysNameTheirRowsMembers)
{
    PaletteColors colors;
    // The first key names the first member and the last key names the last one.
    EXPECT_EQ(&colors["Presets.Panel.BG"], &colors.Members[0]);
    EXPECT_EQ(&colors["UI.Tags.Border"], &colors.Members[kPaletteMemberCount - 1]);
    EXPECT_EQ(&colors["Presets.Button.Edit.BG"], &colors.ForRow(PaletteRowOf("Presets.Button.Edit.BG")));
    // An unknown key returns the row count, one past the last row.
    EXPECT_EQ(PaletteRowOf("No.Such.Key"), kPaletteRows.size());
}

} // namespace
} // namespace ZADRIX
