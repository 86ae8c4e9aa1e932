/*
 * Drives the equaliser editor, EQGUI, on a headless editor, so that its view fitting, plane
 * attachment, panel layout, band creation and deletion, and drawing can be checked without a
 * window. EditorFixture constructs the editor on the headless hub and then sets its keys and
 * bounds. Tests that draw open the headless graphics, attach controls and run a frame. They then
 * read pixels and compare them with the background pixel at (5, 5).
 */
#include "devices/equalizer/eq_editor.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../../ui/headless_editor.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{
namespace
{

// An equaliser editor on a headless editor's hub, laid out over most of the window.
struct EditorFixture
{
    static constexpr IRECT kArea{20.f, 40.f, 980.f, 440.f};
    static constexpr int kKeyboard = 40;
    static constexpr int kScale = 50;

    EditorFixture()
    {
        eq.Construct(&editor.hub, "EQ:EQ", &kArea, nullptr);
        eq.SetKeys(0.0, 131.0);
        eq.SetBounds(kArea, kKeyboard, kScale);
    }

    test::HeadlessEditor editor;
    EQGUI eq;
};

TEST(EQEditor, FitViewFollowsTheBands)
{
    EditorFixture f;
    EXPECT_NEAR(f.eq.TopLevel(), 7.0, 1e-3) << "only the anchors: at least 7 dB are shown";
    EXPECT_NEAR(f.eq.LevelAtRow(f.eq.RowOfLevel(-7.0)), -7.0, 1e-4);

    f.eq.AddEQBand(1000.0, Filter::Bell, 1.0, 12.0, 1, false);
    f.eq.FitView(false);
    EXPECT_NEAR(f.eq.TopLevel(), 13.1, 1e-3) << "a +12 dB bell and 1.1 dB of room";
    // The band's point lies on the row of its level.
    const auto* band = f.eq.BandChain.Points[1].get();
    // y runs upward: y = 1 is the rect's top T and y = 0 its bottom B, so this row is where the
    // band's point is drawn.
    const double row = f.eq.ChainRect.T + (f.eq.ChainRect.B - f.eq.ChainRect.T) * (1.0 - band->yperc);
    EXPECT_NEAR(f.eq.LevelAtRow(row), 12.0, 1e-3);

    const double gain = 3.0;
    f.eq.EditEQBand(f.eq.BandChain.Points[1].get(), nullptr, nullptr, nullptr, &gain, nullptr, nullptr);
    f.eq.FitView(true);
    EXPECT_NEAR(f.eq.TopLevel(), 13.1, 1e-3) << "growing only never narrows";
    f.eq.FitView(false);
    EXPECT_NEAR(f.eq.TopLevel(), 7.0, 1e-3);

    // Dragging the scale turns the automatic fit off, so the later FitView keeps the 20 dB set by
    // hand. Pressing fit-view turns the fit back on, hides the button and refits to 7 dB.
    f.eq.SetScaleDragged();
    EXPECT_FALSE(f.eq.AutoFit);
    EXPECT_FALSE(f.eq.FitViewPlane.Hidden) << "the fit-view button shows once the user zoomed";
    f.eq.SetScaleMaxDB(20.0);
    f.eq.FitView(false);
    EXPECT_NEAR(f.eq.TopLevel(), 20.0, 1e-3) << "without the automatic fit nothing changes";
    f.eq.PressFitView();
    EXPECT_TRUE(f.eq.AutoFit);
    EXPECT_TRUE(f.eq.FitViewPlane.Hidden);
    EXPECT_NEAR(f.eq.TopLevel(), 7.0, 1e-3);
}

// Attach puts the eight planes among twelve existing controls. At z 10 they take indices 10 to 17.
// At z -3, three planes append at 12 to 14, and inserting the other five at 0 to 4 then moves
// those three to 17 to 19.
TEST(EQEditor, AttachPlacesThePlanesInOrder)
{
    struct Case
    {
        int z;
        // Where each of the eight planes ends up, counting the twelve controls that were there.
        std::vector<int> expected;
    };
    const Case cases[] = {
        {10, {10, 11, 12, 13, 14, 15, 16, 17}},
        // The first three append (at -1), the others go to 0 to 4 and push everything after them.
        {-3, {17, 18, 19, 0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        EditorFixture f;
        IGraphics& g = f.editor.Open();
        // Fills the graphics with controls that draw nothing until there are twelve, so the insert
        // positions can be counted.
        while (g.NControls() < 12)
            g.AttachControl(std::make_unique<test::FuncControl>(IRECT(), [](IGraphics&, const IRECT&) {}));
        f.eq.Attach(&g, c.z);
        const auto planes = f.eq.Planes();
        for (std::size_t k = 0; k < planes.size(); ++k)
        {
            ASSERT_NE(planes[k]->Control, nullptr) << k;
            EXPECT_EQ(g.GetControlIdx(planes[k]->Control), c.expected[k]) << "z " << c.z << ", plane " << k;
        }
        // After Remove, each plane's control pointer must be null again.
        f.eq.Remove(&g);
        for (Plane* plane : planes)
            EXPECT_EQ(plane->Control, nullptr);
    }
}

TEST(EQEditor, PanelRowsAndTypeButtons)
{
    EditorFixture f;
    // For a 100 by 100 panel, the six rows span 90 % of its height, from 105 to 195.
    f.eq.PanelRect = IRECT(100.f, 100.f, 200.f, 200.f);
    // Six rows inside 90 % of the panel.
    EXPECT_FLOAT_EQ(f.eq.GetBandOptionsRect(EQGUI::kFrequencyRow).T, 105.f);
    EXPECT_FLOAT_EQ(f.eq.GetBandOptionsRect(EQGUI::kMuteRow).B, 195.f);
    EXPECT_FLOAT_EQ(f.eq.GetBandOptionsRect(EQGUI::kQRow).R, f.eq.GetBandOptionsRect(EQGUI::kOrderRow).L);
    // An index past the rows gives a rect whose right edge is below -1e30.
    EXPECT_LT(f.eq.GetBandOptionsRect(99).R, -1e30f);
    // High-pass leftmost, low-pass rightmost.
    EXPECT_LT(f.eq.GetTypeRect(Filter::HighPass).L, f.eq.GetTypeRect(Filter::LowShelf).L);
    EXPECT_GT(f.eq.GetTypeRect(Filter::LowPass).L, f.eq.GetTypeRect(Filter::HighShelf).L);
    const IRECT bell = f.eq.GetTypeRect(Filter::Bell);
    EXPECT_EQ(f.eq.GetBandTypeWasSwitched(bell.MW(), bell.MH()), Filter::Bell);
    // A shared edge goes to the lower index.
    const IRECT bandPass = f.eq.GetTypeRect(Filter::BandPass);
    EXPECT_EQ(f.eq.GetBandTypeWasSwitched(bandPass.R, bandPass.MH()), Filter::BandPass);
    // -1 means the point lies outside every type button.
    EXPECT_EQ(f.eq.GetBandTypeWasSwitched(50.f, 50.f), -1);
}

TEST(EQEditor, NewBandsAreBellsAndDeletedBandsLoseTheirRecords)
{
    EditorFixture f;
    // A point added straight to the chain becomes a bell with Q 0.707 and order 1. Its frequency
    // comes from its x, and its gain from its y: 0.6 gives 6 dB on the ±30 dB axis. It gets one
    // record in FilterMods.
    auto* band = f.eq.BandChain.AddPoint(0.5, 0.6, 0.5, 0.5, false, false, true, {}, {}, true);
    ASSERT_EQ(band->dblattri.size(), EQModel::kAttributeCount);
    EXPECT_EQ(band->dblattri[EQModel::kType], Filter::Bell);
    EXPECT_EQ(band->dblattri[EQModel::kQ], 0.707);
    EXPECT_EQ(band->dblattri[EQModel::kOrder], 1.0);
    EXPECT_NEAR(band->dblattri[EQModel::kFrequency], f.eq.FrequencyOfX(0.5), 1e-9);
    EXPECT_NEAR(band->dblattri[EQModel::kGain], 6.0, 1e-4);
    ASSERT_EQ(f.eq.FilterMods.size(), 1u);
    // Deleting the point through the chain's delete callback frees its record and clears its
    // userdata.
    f.eq.BandChain.RemoteDeletePointEditFunc(band);
    EXPECT_TRUE(f.eq.FilterMods.empty());
    EXPECT_EQ(band->userdata, nullptr);
}

// Only the combined curve is drawn, into a 600 by 200 box. With no bands it lies on the middle
// row, 0 dB. A +12 dB bell lifts it off that row at 1 kHz, whose column is x times the box width
// from the left edge, and leaves it in place at x 150.
TEST(EQEditor, CombinedCurveIntoARectangle)
{
    EditorFixture f;
    IGraphics& g = f.editor.Open();
    const IRECT box(100.f, 100.f, 700.f, 300.f);
    g.AttachControl(std::make_unique<test::FuncControl>(box, [&f](IGraphics& gr, const IRECT& r)
                                                        { f.eq.DrawEQLine(gr, r, true); }));
    f.editor.Frame();
    auto painted = [&](float x, float y)
    {
        const IColor background = f.editor.Pixel(5, 5);
        const IColor c = f.editor.Pixel(static_cast<int>(x), static_cast<int>(y));
        return c.R != background.R || c.G != background.G || c.B != background.B;
    };
    EXPECT_TRUE(painted(400.f, box.MH())) << "no bands: a line on the 0 dB row";
    EXPECT_FALSE(painted(400.f, box.MH() - 20.f));

    // A boost lifts the curve at its frequency only.
    const double x = f.eq.XOfFrequency(1000.0);
    f.eq.AddEQBand(1000.0, Filter::Bell, 4.0, 12.0, 1, false);
    // The controls are marked dirty so that the next frame redraws them with the new band.
    g.SetAllControlsDirty();
    f.editor.Frame();
    const float column = static_cast<float>(box.L + x * box.W());
    EXPECT_FALSE(painted(column, box.MH()));
    EXPECT_TRUE(painted(150.f, box.MH())) << "far below the bell the curve stays at 0 dB";
}

// Every plane draws: bands of each kind, a muted one, a spectrum and the panel beside a band.
TEST(EQEditor, DrawsEveryPlane)
{
    EditorFixture f;
    IGraphics& g = f.editor.Open();
    f.eq.Attach(&g, -1);
    f.eq.AddEQBand(200.0, Filter::LowPass, 0.707, -3.0, 4, false);
    auto* bell = f.eq.AddEQBand(2000.0, Filter::Bell, 2.0, 8.0, 1, false);
    f.eq.AddEQBand(8000.0, Filter::Notch, 3.0, 0.0, 1, true);
    // Twelve spectrum values for each of the 132 keys, all set to 0.001.
    f.eq.Spectrum.assign(132 * 12, 0.001f);
    f.eq.BandChain.ActivePoint = bell;
    f.editor.Frame();
    // The panel rect is placed after a frame drawn with the bell as the active point. The pixel at
    // its centre is then compared with a frame drawn with no active point.
    f.eq.SetFlyingPanelRect();
    EXPECT_GT(f.eq.PanelRect.W(), 0.f) << "the panel floats beside the current band";
    const int px = static_cast<int>(f.eq.PanelRect.MW()), py = static_cast<int>(f.eq.PanelRect.MH());
    const IColor withPanel = f.editor.Pixel(px, py);
    f.eq.BandChain.ActivePoint = nullptr;
    g.SetAllControlsDirty();
    f.editor.Frame();
    const IColor without = f.editor.Pixel(px, py);
    EXPECT_TRUE(withPanel.R != without.R || withPanel.G != without.G || withPanel.B != without.B)
        << "the panel is drawn only beside a current band";
}

} // namespace
} // namespace ZADRIX
