// The main window's computed rectangles: at 1200 x 500 with the defaults they are the layout
// table's design rectangles; other sizes keep the proportions.
#include "editor/main_window/window_layout.h"

#include <gtest/gtest.h>

namespace ZADRIX::WindowLayout
{
namespace
{

// The design size, 1200 x 500; the expected rectangles in the first test are given at this size,
// and the second test checks a window scaled 2.5 times wider and 3 times taller.
constexpr IRECT kDesign(0.f, 0.f, 1200.f, 500.f);
constexpr std::array<float, 4> kFactors{0.8f, 0.12f, 1.5f, 2.2f};
constexpr float kTextUnit = 500.f / 618.034f * 25.f; // the text unit at 1200 x 500

// The 2e-3 pixel tolerance on each edge absorbs expected values written to four decimals, and the
// label names the failing rectangle.
void ExpectRect(const IRECT& got, const IRECT& want, const char* what)
{
    EXPECT_NEAR(got.L, want.L, 2e-3) << what;
    EXPECT_NEAR(got.T, want.T, 2e-3) << what;
    EXPECT_NEAR(got.R, want.R, 2e-3) << what;
    EXPECT_NEAR(got.B, want.B, 2e-3) << what;
}

TEST(WindowLayout, AtTheDesignSizeEveryRectangleIsTheTables)
{
    const IRECT menu = MenuRect(kDesign);
    // The inset is 7.2949 on every side except the right, so the bottom is 500 minus 7.2949.
    ExpectRect(menu, IRECT(7.2949f, 7.2949f, 125.f, 492.7051f), "Plane:MenuBorder");
    EXPECT_NEAR(MenuInset(kDesign), 7.2949f, 1e-4);
    ExpectRect(BackgroundLogoRect(kDesign), IRECT(550.f, 225.f, 650.f, 275.f), "the logo");

    const IRECT closed = MenuSidePanelRect(menu, 60.f + 0.05f * 440.f, false, kFactors[3]);
    const Margins m = DataMargins(kDesign, menu, closed, 1200.f);
    EXPECT_NEAR(m.Start, 0.134478f, 1e-6);
    EXPECT_NEAR(m.End, 0.018733f, 1e-6);

    const IRECT options = OptionsRect(kDesign, menu, 12.f);
    ExpectRect(options, IRECT(125.f, 12.f, 960.f, 488.f), "Plane:Options");
    const OptionsTabs tabs = OptionsTabRects(options, IRECT(92.5717f, 12.f, 121.6134f, 58.f));
    ExpectRect(tabs.Presets, IRECT(125.f, 12.f, 153.75f, 103.3438f), "B:S:Presets");
    ExpectRect(tabs.Config, IRECT(125.f, 106.7303f, 153.75f, 198.0741f), "B:S:Config");
    const auto config = OptionsConfigRect(kDesign, options, tabs);
    ASSERT_TRUE(config.has_value());
    // The page sits 12 pixels right of the tabs (153.75 + 12 = 165.75) and ends 12 pixels inside
    // the options plane (960 - 12 = 948).
    ExpectRect(*config, IRECT(165.75f, 65.8195f, 948.f, 434.1805f), "Plane:OptionsConfig");

    const IRECT data(0.f, 60.f, 1200.f, 500.f);
    const double start = 1200.0 * m.Start, end = 1200.0 * (1.0 - m.End);
    ExpectRect(KeyBoardRect(data, menu.W(), start, menu, closed, false),
               IRECT(131.9467f, 60.f, 154.4263f, 500.f), "KeyboardPixelBridge");
    const IRECT pixelView(static_cast<float>(start), 60.f, static_cast<float>(end), 500.f);
    // The handle's right edge lands on the data end, 1177.5204, and it is 11 wide, half of the 22
    // passed as 0.05 x 440.
    ExpectRect(GPhaseStartRect(60.f, start, end, 1.0, 0.05f * 440.f, pixelView),
               IRECT(1166.5204f, 62.2f, 1177.5204f, 82.f), "Plane:GPhaseStart");

    const MasterOut out = MasterOutRects(kDesign, 1.25f, kFactors, 0.2f * kTextUnit);
    ExpectRect(out.Outer, IRECT(1046.7251f, 7.2949f, 1192.7051f, 55.9549f), "P:Limiter (outer)");
    ExpectRect(out.Velocity, IRECT(1132.8533f, 9.7279f, 1185.4061f, 22.8661f), "V:Velocity");
    ExpectRect(out.GainAdjuster, IRECT(1123.3677f, 38.9254f, 1160.1508f, 53.5219f), "Variable:GainAdjuster");
    ExpectRect(out.Limiter, IRECT(1167.1569f, 38.9254f, 1184.673f, 53.5219f), "P:Limiter (inner)");
    ExpectRect(out.StrokeFill, IRECT(1054.0242f, 21.1143f, 1106.5768f, 42.1355f), "B:StrokeFill");
    ExpectRect(out.ViewControl, IRECT(1054.0242f, 43.5174f, 1106.5768f, 54.573f), "P_ViewControl:");
}

TEST(WindowLayout, OtherSizesKeepTheProportions)
{
    const IRECT big(0.f, 0.f, 3000.f, 1500.f);
    // Both values are three times the design values (7.2949 and 125), matching the height ratio
    // 1500 / 500 rather than the width ratio 2.5.
    EXPECT_NEAR(MenuInset(big), 21.885f, 1e-3);
    EXPECT_NEAR(MenuRect(big).R, 375.f, 1e-3) << "the menu is 375 wide";
    // The master-out block's header: 0.12 x sc x the height, sc the scaling clamped into 1..2.
    for (auto [scaling, sc] : {std::pair{1.25f, 1.f}, {3.f, 2.f}, {0.5f, 1.f}, {1.875f, 1.5f}})
    {
        const MasterOut out = MasterOutRects(big, scaling, kFactors, 0.f);
        EXPECT_NEAR(out.Outer.B, 0.12f * sc * 1500.f, 1e-3) << scaling;
    }
    // With no width left beside the tabs the configuration page keeps its place.
    const IRECT options = OptionsRect(big, MenuRect(big), 0.f);
    // Tabs that cover the whole options plane leave no width, so no page rectangle comes back.
    EXPECT_FALSE(OptionsConfigRect(big, options, OptionsTabs{options, options}));
    // The keyboard strip never starts left of an open side panel, which starts at the menu.
    const IRECT menu = MenuRect(kDesign);
    // The open panel runs from the menu's right edge, 125, out to 400.
    const IRECT open = MenuSidePanelRect(menu, 82.f, true, 2.2f);
    EXPECT_FLOAT_EQ(open.R, 400.f);
    // A start of 150 lies left of the open panel, so the strip is pushed out to the panel's right
    // edge.
    const IRECT strip = KeyBoardRect(IRECT(0.f, 60.f, 1200.f, 500.f), menu.W(), 150.0, menu, open, false);
    EXPECT_FLOAT_EQ(strip.L, open.R);
}

TEST(WindowLayout, ThePinnedMenusMargins)
{
    // A menu 100 pixels wide ending at 110, no side panel, a data area 1000 pixels wide.
    const IRECT menu(10.f, 0.f, 110.f, 400.f);
    const Margins m =
        DataMargins(IRECT(0.f, 0.f, 1000.f, 400.f), menu, IRECT(110.f, 0.f, 110.f, 400.f), 1000.f);
    // In pixels the end margin is 19.0983 and the start is 140.9017, 30.9017 past the menu's right
    // edge at 110.
    EXPECT_NEAR(m.End, 0.0190983f, 1e-6);
    EXPECT_NEAR(m.Start, 0.1409017f, 1e-6);
}

TEST(WindowLayout, ThePhaseHandleStaysInsideTheDataView)
{
    const IRECT pv(200.f, 60.f, 900.f, 500.f);
    for (double perc : {-1.0, 0.0, 0.5, 1.0, 2.0})
    {
        // Fractions outside 0..1 still keep the handle inside pv and 11 wide, half the 22 passed.
        const IRECT h = GPhaseStartRect(40.f, 200.0, 900.0, perc, 22.f, pv);
        EXPECT_GE(h.L, pv.L) << perc;
        EXPECT_LE(h.R, pv.R) << perc;
        EXPECT_GE(h.T, pv.T) << perc;
        EXPECT_NEAR(h.W(), 11.f, 1e-4);
    }
}

} // namespace
} // namespace ZADRIX::WindowLayout
