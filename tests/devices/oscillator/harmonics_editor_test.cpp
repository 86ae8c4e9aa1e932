// The harmonics editor on a headless editor: bars edited by the mouse, the options panel of one
// harmonic, inserts and removes, and the ".zdxharmo" clipboard between two oscillators.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "devices/oscillator/harmonics_editor.h"
#include "foundation/clipboard.h"
#include "foundation/files.h"
#include "foundation/storage.h"
#include "oscillator_fixture.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "theme/palette/palette.h"
#include "ui/headless_editor.h"

namespace ZADRIX::test
{
namespace
{

using Harmo = HarmonicsUI::Harmo;

// The expanded view at (100, 100)-(500, 400): its inner area runs from x 120 to 480 and y 130 to
// 370, and with eight harmonics each column is 45 wide, its bar area from y 202 down to 370.
constexpr float kLeft = 120.f;
constexpr float kSlot = 45.f;
constexpr float kBarTop = 202.f;
constexpr float kBarBottom = 370.f;

float ColumnX(int i)
{
    return kLeft + kSlot * (static_cast<float>(i) + 0.5f);
}
float YOfAmp(double amp)
{
    return kBarBottom - static_cast<float>(amp) * (kBarBottom - kBarTop);
}

IMouseMod Left()
{
    return IMouseMod(true);
}
IMouseMod Right()
{
    IMouseMod mod;
    mod.R = true;
    return mod;
}

// One oscillator and its harmonics editor with the expanded view open.
struct HarmonicsScene : HeadlessEditor
{
    explicit HarmonicsScene(PelvonarOscillator* oscillator = nullptr, PaletteColors* colors = nullptr)
    {
        osc = oscillator ? oscillator : chain.osc;
        ui = std::make_unique<HarmonicsUI>();
        ui->mMini = &mini;
        ui->Construct(&hub, "OSC", colors, osc);
        ui->ConstructMini("OSC");
        ui->ConstructExpand("OSC");
        ui->GetBoundsFunc = [] { return IRECT(100.f, 100.f, 500.f, 400.f); };
        Open();
        ui->Attach(graphics.get(), -1);
        osc->mChanged = false;
    }
    ~HarmonicsScene() override
    {
        ui.reset();
        Close();
    }

    std::vector<Harmo>& List() { return osc->mHarmonics.List; }
    HarmonicsUI::HarmoEdit& Edit() { return ui->mHarmoEdit; }
    HarmonicsUI::OptionsPanel& Panel() { return ui->mOptionsPanel; }

    OscillatorFixture chain;
    PelvonarOscillator* osc = nullptr;
    Plane mini;
    std::unique_ptr<HarmonicsUI> ui;
};

TEST(HarmonicsLaws, FactorAndCentsAreTwoViewsOfOnePitch)
{
    struct Case
    {
        double factor;
        double cents;
    };
    const Case toCents[] = {{2.0, 1200.0}, {1.5, 1200.0 * std::log2(1.5)},
                            {0.5, 0.0},    {1024.0, 12000.0},
                            {1.0, 0.0},    {std::nan(""), 0.0}};
    for (const Case& c : toCents)
        EXPECT_NEAR(HarmonicsUI::CentsOfFactor(c.factor), c.cents, 1e-9) << c.factor;

    const Case toFactor[] = {{1.0, 0.0}, {2.0, 1200.0}, {3.0, 1901.955}, {1.5, 701.955}, {1024.0, 12000.0}};
    for (const Case& c : toFactor)
        EXPECT_DOUBLE_EQ(HarmonicsUI::FactorOfCents(c.cents), c.factor) << c.cents;
}

TEST(HarmonicsLaws, LabelsShowCentsFactorAndAmplitude)
{
    struct Case
    {
        Harmo harmo;
        std::array<std::string, 3> texts;
    };
    const Case cases[] = {
        {{1.0, 0.0}, {"0.0", "*1.0", "1.000"}},
        {{0.0, 1200.0}, {"1200.0", "*2.0", "0.000"}},
        {{0.5, 1901.955}, {"1902.0", "*3.0", "0.500"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HarmonicsUI::LabelTexts(c.harmo), c.texts) << c.harmo.cents;
}

TEST(HarmonicsLaws, ClipboardTextReadsEachFieldOnItsOwn)
{
    struct Case
    {
        const char* hrmo;
        Harmo expected;
    };
    const Case cases[] = {
        {"0.25|1200", {0.25, 1200.0}},
        {"0.25", {0.25, 0.0}}, // a missing number reads 0
        {"", {0.0, 0.0}},
        {"abc|700", {0.0, 700.0}}, // a word is no number, and the cents stay cents
        {"0.5|xyz", {0.5, 0.0}},
        {"nan|inf", {0.0, 0.0}},
        {"1e999|5", {0.0, 5.0}},
    };
    for (const Case& c : cases)
    {
        const std::string text = MakeStorageString("Harmonics", MakeStorageString("Hrmo", c.hrmo));
        const std::vector<Harmo> list = HarmonicsUI::HarmonicsOfClipboardText(text);
        ASSERT_EQ(list.size(), 1u) << c.hrmo;
        EXPECT_EQ(list[0], c.expected) << c.hrmo;
    }
}

TEST(HarmonicsEditor, ClickSetsTheBarToTheMouseHeight)
{
    HarmonicsScene s;
    ASSERT_EQ(s.Edit().Rows.size(), 8u);
    s.Press(ColumnX(2), YOfAmp(0.75), Left());
    EXPECT_NEAR(s.List()[2].amp, 0.75, 1e-6);
    EXPECT_EQ(s.Edit().Selected, 2);
    EXPECT_EQ(s.Panel().mIndex, 2);
    s.Release(ColumnX(2), YOfAmp(0.75), Left());
    for (const auto& row : s.Edit().Rows)
        EXPECT_EQ(row.Mode, 0);

    // Outside every column nothing is chosen or changed.
    const std::vector<Harmo> before = s.List();
    s.Edit().OnMouseDown(110.f, 300.f, Left(), true);
    EXPECT_EQ(s.Edit().Selected, -1);
    EXPECT_EQ(s.List(), before);
}

TEST(HarmonicsEditor, LeftSweepDrawsEveryColumnCrossedButNotOnABorder)
{
    HarmonicsScene s;
    HarmonicsUI::HarmoEdit& edit = s.Edit();
    edit.OnMouseDown(ColumnX(1), YOfAmp(0.5), Left(), true);
    for (int i : {2, 3, 4})
        edit.OnMouseDrag(ColumnX(i), YOfAmp(0.2 * i), kSlot, 0.f, Left(), true);
    // Exactly on the border of columns 5 and 6.
    edit.OnMouseDrag(kLeft + 6.f * kSlot, YOfAmp(1.0), kSlot / 2.f, 0.f, Left(), true);
    // Above the bars: the amplitude clamps to 1.
    edit.OnMouseDrag(ColumnX(7), 0.f, kSlot, 0.f, Left(), true);
    EXPECT_FALSE(s.osc->mChanged);
    edit.OnMouseUp(ColumnX(7), 0.f, Left(), true);

    const double expected[8] = {1.0, 0.5, 0.4, 0.6, 0.8, 0.0, 0.0, 1.0};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(s.List()[i].amp, expected[i], 1e-6) << i;
    EXPECT_TRUE(s.osc->mChanged);
    for (const auto& row : edit.Rows)
        EXPECT_EQ(row.Mode, 0);
}

TEST(HarmonicsEditor, RightDragFineTunesTheBarUnderTheMouse)
{
    HarmonicsScene s;
    HarmonicsUI::HarmoEdit& edit = s.Edit();
    edit.OnMouseDown(ColumnX(1), YOfAmp(0.9), Right(), true);
    EXPECT_EQ(s.List()[1].amp, 0.0); // a right press alone changes nothing
    edit.OnMouseDrag(ColumnX(3), YOfAmp(0.9), 0.f, -100.f, Right(), true);
    EXPECT_NEAR(s.List()[1].amp, 0.1, 1e-9);
    EXPECT_EQ(edit.Rows[1].Mode, 1);
    EXPECT_EQ(s.List()[3].amp, 0.0);
    edit.OnMouseDrag(ColumnX(3), YOfAmp(0.9), 0.f, 5000.f, Right(), true);
    EXPECT_EQ(s.List()[1].amp, 0.0); // clamped
    edit.OnMouseUp(ColumnX(3), YOfAmp(0.9), Right(), true);
    EXPECT_TRUE(s.osc->mChanged);
    EXPECT_EQ(edit.Rows[1].Mode, 0);
}

TEST(HarmonicsEditor, PlusDuplicatesAndMinusRemovesAtTheNextIdleStep)
{
    HarmonicsScene s;
    s.List()[3] = {0.3, 2400.0};
    s.Panel().Attach(3);
    ASSERT_EQ(s.Panel().mIndex, 3);
    const IRECT plus = s.Panel().PlusRect();
    ASSERT_GT(plus.W(), 0.f);
    s.Press(plus.MW(), plus.MH(), Left());
    s.Release(plus.MW(), plus.MH(), Left());
    EXPECT_EQ(s.List().size(), 8u); // only recorded
    s.ui->OnIdle();
    ASSERT_EQ(s.List().size(), 9u);
    EXPECT_EQ(s.List()[3], (Harmo{0.3, 2400.0}));
    EXPECT_EQ(s.List()[4], (Harmo{0.3, 2400.0}));
    EXPECT_EQ(s.Edit().Rows.size(), 9u);
    EXPECT_EQ(s.Panel().mIndex, -1);
    EXPECT_TRUE(s.osc->mChanged);

    s.Panel().Attach(0);
    const IRECT minus = s.Panel().MinusRect();
    s.Press(minus.MW(), minus.MH(), Left());
    s.ui->OnIdle();
    ASSERT_EQ(s.List().size(), 8u);
    EXPECT_EQ(s.List()[0], (Harmo{0.0, 1200.0}));

    // The last harmonic stays.
    s.List() = {Harmo{0.7, 0.0}};
    s.ui->OnIdle();
    s.Edit().RemoveIndex = 0;
    s.ui->OnIdle();
    EXPECT_EQ(s.List(), (std::vector<Harmo>{{0.7, 0.0}}));
    EXPECT_EQ(s.Edit().RemoveIndex, -1);
}

TEST(HarmonicsEditor, PanelFieldsEditCentsFactorAndAmplitude)
{
    HarmonicsScene s;
    s.Move(ColumnX(1), 250.f);
    ASSERT_EQ(s.Panel().mIndex, 1);
    EXPECT_EQ(s.Panel().mCents, 1200.0);
    EXPECT_EQ(s.Panel().mFactor, 2.0);
    EXPECT_EQ(s.Panel().mAmp, 0.0);

    struct Case
    {
        Variable HarmonicsUI::OptionsPanel::*field;
        const char* typed;
        double cents;
        double amp;
    };
    const Case cases[] = {
        {&HarmonicsUI::OptionsPanel::mFactorField, "1.5", 1200.0 * std::log2(1.5), 0.0},
        {&HarmonicsUI::OptionsPanel::mFactorField, "0.5", 0.0, 0.0},
        {&HarmonicsUI::OptionsPanel::mFactorField, "4096", 12000.0, 0.0},
        {&HarmonicsUI::OptionsPanel::mCentsField, "700", 700.0, 0.0},
        {&HarmonicsUI::OptionsPanel::mCentsField, "-5", 0.0, 0.0},
        {&HarmonicsUI::OptionsPanel::mAmpField, "0.25", 0.0, 0.25},
    };
    for (const Case& c : cases)
    {
        s.List()[1] = {0.0, 0.0};
        s.Panel().Attach(1);
        s.osc->mChanged = false;
        (s.Panel().*c.field).Changer.OnTextEntryCompletion(c.typed);
        EXPECT_NEAR(s.List()[1].cents, c.cents, 1e-9) << c.typed;
        EXPECT_NEAR(s.List()[1].amp, c.amp, 1e-12) << c.typed;
        EXPECT_NEAR(s.Panel().mCents, s.List()[1].cents, 1e-9) << c.typed;
        EXPECT_DOUBLE_EQ(s.Panel().mFactor, HarmonicsUI::FactorOfCents(s.List()[1].cents)) << c.typed;
        EXPECT_TRUE(s.osc->mChanged) << c.typed;
    }
}

TEST(HarmonicsEditor, PanelOpensAwayFromTheNearerEdgeWithItsStripTowardsTheColumn)
{
    HarmonicsScene s;
    s.Panel().Attach(7);
    const IRECT column = s.Edit().Rows[7].GetHarmoRect(true);
    const IRECT panel = s.Panel().GetOptionsPanelRect(false);
    const IRECT strip = s.Panel().GetOptionsPanelRect(true);
    EXPECT_LE(panel.R, column.R + 0.01f);
    EXPECT_LT(panel.L, column.L);
    EXPECT_NEAR(strip.R, panel.R, 0.01f);
    EXPECT_NEAR(strip.W(), 0.2f * panel.W(), 0.01f);

    s.Panel().Attach(0);
    EXPECT_GE(s.Panel().GetOptionsPanelRect(false).L, s.Edit().Rows[0].GetHarmoRect(true).L - 0.01f);
    EXPECT_NEAR(s.Panel().GetOptionsPanelRect(true).L, s.Panel().GetOptionsPanelRect(false).L, 0.01f);
}

// Whenever the list is replaced, nothing keeps an index into the old one.
TEST(HarmonicsEditor, ReplacingTheListClosesThePanelAndResetsItsIndices)
{
    HarmonicsScene s;
    TempFolder folder;
    const std::string path = (folder.Path() / "short.zdxharmo").string();
    WriteFileAtomically(path, MakeStorageString("Harmonics", MakeStorageString("Hrmo", "0.5|0") +
                                                                 MakeStorageString("Hrmo", "0.5|1200")));

    // By a paste.
    s.Panel().Attach(7);
    s.Edit().AddIndex = 7;
    CopyToClipBoard(path);
    s.ui->PasteHarmonicsFromClipBoard();
    ASSERT_EQ(s.List().size(), 2u);
    EXPECT_EQ(s.Panel().mIndex, -1);
    EXPECT_EQ(s.Panel().mPanel.Control, nullptr);
    EXPECT_EQ(s.Edit().Selected, -1);
    EXPECT_EQ(s.Edit().AddIndex, -1);
    s.ui->OnIdle();
    EXPECT_EQ(s.List().size(), 2u);

    // By a load from elsewhere, seen at the next idle step.
    s.List() = PelvonarOscillator::Harmonics::DefaultList();
    s.ui->OnIdle();
    s.Panel().Attach(6);
    s.Edit().RemoveIndex = 6;
    s.osc->mHarmonics.StringToHarmonics(MakeStorageString("Hrmo", "1|0"));
    s.ui->OnIdle();
    EXPECT_EQ(s.List(), (std::vector<Harmo>{{1.0, 0.0}}));
    EXPECT_EQ(s.Panel().mIndex, -1);
    EXPECT_EQ(s.Edit().Rows.size(), 1u);

    // A field edited after the panel closed writes nowhere.
    s.Panel().mFactorField.Changer.OnTextEntryCompletion("3");
    EXPECT_EQ(s.List(), (std::vector<Harmo>{{1.0, 0.0}}));
}

TEST(HarmonicsEditor, MiniViewEditsOnlyWhileTheExpandedViewIsClosed)
{
    HarmonicsScene s;
    s.mini.Layout->Rect = IRECT(600.f, 100.f, 700.f, 150.f);
    s.mini.Attach(s.graphics.get(), -1);
    // Inner area 605..695 by 102.5..147.5: column 1 is centred at 621.875.
    const std::vector<Harmo> before = s.List();
    s.Press(621.875f, 125.f, Left());
    s.Release(621.875f, 125.f, Left());
    EXPECT_EQ(s.List(), before);

    s.ui->mExpanded.Detach();
    s.Press(621.875f, 125.f, Left());
    EXPECT_NEAR(s.List()[1].amp, 0.5, 1e-6);
    s.Frame(); // the bars, now that the large view is closed
}

TEST(HarmonicsEditor, DrawsBarsInThePaletteColours)
{
    PaletteColors colors;
    colors["Devices.OSC.Harmonics.Background"] = ZadrixColor(IColor(255, 0, 0, 200));
    colors["Devices.OSC.Harmonics.Bar"] = ZadrixColor(IColor(255, 0, 200, 0));
    colors["Devices.OSC.Harmonics.Expanded.BG"] = ZadrixColor(IColor(255, 200, 0, 0));
    HarmonicsScene s(nullptr, &colors);
    s.Move(5.f, 5.f);
    s.Frame();
    const IColor full = s.Pixel(static_cast<int>(ColumnX(0)), 300);
    const IColor empty = s.Pixel(static_cast<int>(ColumnX(1)), 300);
    const IColor outside = s.Pixel(105, 300);
    EXPECT_GT(full.G, 150);
    EXPECT_LT(full.B, 50);
    EXPECT_GT(empty.B, 150);
    EXPECT_LT(empty.G, 50);
    EXPECT_GT(outside.R, 150);

    // Many harmonics and the options panel draw as well.
    s.List().assign(12, Harmo{0.5, 1200.0});
    s.ui->OnIdle();
    s.Panel().Attach(11);
    s.ui->RePaintExpanded();
    s.Frame();
    EXPECT_GT(s.Pixel(static_cast<int>(kLeft + 360.f / 12.f * 0.5f), 360).G, 150);
}

// A harmonic under the pointer gives its labels' place to the options panel; once the pointer has
// left and the panel is gone, its labels are drawn again (they stayed away until the next hover,
// so "1200.0" came and went as the pointer passed).
TEST(HarmonicsEditor, LabelsComeBackWhenTheOptionsPanelCloses)
{
    PaletteColors colors;
    colors["Devices.OSC.Harmonics.Bar"] = ZadrixColor(IColor(255, 0, 200, 0));
    colors["Devices.OSC.Harmonics.Expanded.BG"] = ZadrixColor(IColor(255, 200, 0, 0));
    HarmonicsScene s(nullptr, &colors);
    // The label bands lie above the bars: the cents from y 130.6 to 140.8, the amplitude from
    // 161.2 to 171.4.
    auto labelInk = [&s](int column)
    {
        int n = 0;
        for (int y = 130; y < 172; ++y)
            for (int x = static_cast<int>(kLeft + kSlot * column);
                 x < static_cast<int>(kLeft + kSlot * (column + 1)); ++x)
            {
                const IColor p = s.Pixel(x, y);
                n += p.G > 100 && p.R < 150;
            }
        return n;
    };
    s.Move(5.f, 5.f);
    s.Frame();
    const int shown = labelInk(1);
    ASSERT_GT(shown, 20) << "1200.0, *2.0 and 0.000";

    s.Move(ColumnX(1), 250.f);
    ASSERT_EQ(s.Panel().mIndex, 1);
    s.Frame();
    // Out of the view: a host draws the view before its idle step closes the panel.
    s.Move(5.f, 5.f);
    s.Frame();
    s.ui->OnIdle();
    ASSERT_EQ(s.Panel().mPanel.Control, nullptr);
    s.Frame();
    EXPECT_EQ(labelInk(1), shown);
}

// The bar area's outer corners are cut round while its straight edges stay, and the copy and paste
// buttons show their icons once the images can be found.
TEST(HarmonicsEditor, BarAreaHasRoundCornersAndTheButtonsShowIcons)
{
    PaletteColors colors;
    colors["Devices.OSC.Harmonics.Bar"] = ZadrixColor(IColor(255, 0, 200, 0));
    colors["Devices.OSC.Harmonics.Expanded.BG"] = ZadrixColor(IColor(255, 200, 0, 0));
    colors["Devices.OSC.Harmonics.OptionsPanel"] = ZadrixColor(IColor(255, 40, 40, 40));
    HarmonicsScene s(nullptr, &colors);
    s.List()[7].amp = 1.0;            // the first and the last bar full
    s.ui->CopyHarmonicsToClipBoard(); // shows the paste button
    s.Move(5.f, 5.f);
    s.G().SetAllControlsDirty();
    s.Frame();

    // The bars' outline runs from x 120 to 480 and y 202 to about 371 with corners of radius about
    // 17; the bars fill it but for 2.25 pixels at each column's sides.
    struct Case
    {
        int x, y;
        bool bar;
    };
    const Case cases[] = {
        {123, 203, false}, // top-left corner of the bar area
        {123, 369, false}, // bottom-left
        {476, 203, false}, // top-right
        {476, 369, false}, // bottom-right
        {123, 290, true},  // the middle of the left edge
        {static_cast<int>(ColumnX(0)), 203, true},
        {static_cast<int>(ColumnX(7)), 300, true},
    };
    for (const Case& c : cases)
    {
        const IColor p = s.Pixel(c.x, c.y);
        EXPECT_EQ(p.G > 150 && p.R < 50, c.bar) << c.x << "," << c.y;
        EXPECT_EQ(p.R > 150 && p.G < 50, !c.bar) << c.x << "," << c.y;
    }

    // Both buttons as drawn without their images, then with them.
    auto shot = [&s](const IRECT& r)
    {
        std::vector<IColor> pixels;
        for (int y = static_cast<int>(r.T); y < static_cast<int>(r.B); ++y)
            for (int x = static_cast<int>(r.L); x < static_cast<int>(r.R); ++x)
                pixels.push_back(s.Pixel(x, y));
        return pixels;
    };
    const IRECT buttons[2] = {s.ui->mCopyButton.Rect(), s.ui->mPasteButton.Rect()};
    const std::vector<IColor> plain[2] = {shot(buttons[0]), shot(buttons[1])};
    s.G().AddResourcePath(PELVONAR_TEST_RESOURCE_DIR);
    s.ui->mCopyButton.RePaint(&s.G());
    s.ui->mPasteButton.RePaint(&s.G());
    s.Frame();
    for (int b = 0; b < 2; ++b)
    {
        const std::vector<IColor> drawn = shot(buttons[b]);
        ASSERT_EQ(drawn.size(), plain[b].size());
        int changed = 0;
        for (std::size_t i = 0; i < drawn.size(); ++i)
            changed += std::abs(drawn[i].G - plain[b][i].G) > 30 ? 1 : 0;
        EXPECT_GT(changed, 20) << (b == 0 ? "copy" : "paste");
    }
}

TEST(HarmonicsClipboard, CopyPastesIntoASecondOscillator)
{
    HarmonicsScene first;
    first.List() = {{1.0, 0.0}, {0.125, 701.955}, {0.5, 1200.0}, {0.0625, 12000.0}};
    first.ui->OnIdle();
    first.ui->CopyHarmonicsToClipBoard();

    const std::string path = GetClipBoardPath();
    ASSERT_EQ(std::filesystem::path(path).extension(), ".zdxharmo");
    EXPECT_EQ(ReadFile(path),
              MakeStorageString("Harmonics", first.osc->mHarmonics.HarmonicsToString()) + "\n");
    EXPECT_TRUE(first.ui->HasHarmonicsInClipboard());
    EXPECT_FALSE(first.ui->mPasteButton.Hidden);

    PelvonarOscillator* other = first.chain.Add<PelvonarOscillator>();
    HarmonicsScene second(other);
    second.ui->PasteHarmonicsFromClipBoard();
    EXPECT_EQ(other->mHarmonics.List, first.List());
    EXPECT_EQ(second.Edit().Rows.size(), 4u);
    EXPECT_TRUE(other->mChanged);
}

TEST(HarmonicsClipboard, BadFilesLeaveTheListAlone)
{
    HarmonicsScene s;
    s.List()[4].amp = 0.5;
    const std::vector<Harmo> before = s.List();
    TempFolder folder;
    struct Case
    {
        const char* name;
        const char* content; // null: no file
    };
    const Case cases[] = {
        {"missing.zdxharmo", nullptr},
        {"empty.zdxharmo", ""},
        {"words.zdxharmo", "not a list"},
        {"empty-list.zdxharmo", "<Harmonics></Harmonics>"},
        {"no-hrmo.zdxharmo", "<Harmonics>1|2</Harmonics>"},
        {"other.zdxharmo", "<Other><Hrmo>1|0</Hrmo></Other>"},
        {"upper.ZDXHARMO", "<Harmonics><Hrmo>1|0</Hrmo></Harmonics>"},
        {"plain.txt", "<Harmonics><Hrmo>1|0</Hrmo></Harmonics>"},
    };
    for (const Case& c : cases)
    {
        const std::filesystem::path path = folder.Path() / c.name;
        if (c.content) std::ofstream(path) << c.content;
        CopyToClipBoard(path.string());
        s.ui->PasteHarmonicsFromClipBoard();
        EXPECT_EQ(s.List(), before) << c.name;
        EXPECT_FALSE(s.osc->mChanged) << c.name;
    }
}

TEST(HarmonicsClipboard, PasteButtonFollowsTheClipboardAtTheNextPoll)
{
    HarmonicsScene s;
    EXPECT_TRUE(s.ui->mPasteButton.Hidden); // until a poll or a copy finds harmonics
    s.ui->CopyHarmonicsToClipBoard();
    EXPECT_FALSE(s.ui->mPasteButton.Hidden);

    TempFolder folder;
    const std::filesystem::path other = folder.Path() / "kick.wav";
    std::ofstream(other) << "x";
    CopyToClipBoard(other.string());
    // The first poll comes on the 27th step after construction, then every 26th.
    for (int step = 0; step <= HarmonicsUI::kClipboardPollSteps; ++step)
        s.ui->OnIdle();
    EXPECT_TRUE(s.ui->mPasteButton.Hidden);
}

} // namespace
} // namespace ZADRIX::test
