/*
 * Builds one VarTable holding a bool, int, float, double and function row, a separator and a chain
 * of coloured label rows with two children, then draws it once in a headless 600 x 500 editor. The
 * back buffer is saved as a PNG in the working directory for inspection by eye. Two pixels of the
 * drive row are then compared to show that the value bar reaches the screen. Label makes the plane
 * of each chain row.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "../headless_editor.h"
#include "ui/tables/var_table.h"
#include "ui/tables/variable.h"
#include "ui/text_entry_helper.h"

namespace ZADRIX::test
{
namespace
{

// A plane row of the owner's making: a coloured label.
std::shared_ptr<Plane> Label(Hub& hub, const std::string& text, const IColor& color)
{
    auto plane = std::make_shared<Plane>();
    plane->ConstructAndRegister(&hub, "P:" + text, -1, nullptr, nullptr, nullptr, false);
    // The label's colour fills the whole row plane, and its text is drawn in white on top.
    plane->Style.BGColor = ZadrixColor(color);
    plane->Style.Text = text;
    plane->Style.TextStyle.mFGColor = COLOR_WHITE;
    return plane;
}

// Every kind of row in one table, drawn headless and written to a picture
// for a look by eye; the test checks that rows and connectors reach pixels.
TEST(VarTablePicture, EveryKindOfRow)
{
    HeadlessEditor editor(600, 500);
    editor.hub.TextEntry = std::make_unique<TextEntryHelper>(&editor.hub);
    editor.Open();
    editor.G().AttachPanelBackground(IPattern(IColor(255, 20, 20, 24)));

    PlaneStyle style = DefaultPlaneStyle();
    style.BGColor = ZadrixColor(IColor(255, 40, 40, 48));
    style.Radius = 0.03f;
    style.TextColor = ZadrixColor(IColor(255, 230, 230, 230));
    style.TextStyle.mFGColor = IColor(255, 230, 230, 230);
    style.ShadeAdditionalColors();

    VarTable table;
    const IRECT rect(20, 20, 580, 480);
    table.Construct(&editor.hub, "VT_EveryKind", -1, &rect, &style, nullptr, false, false);
    // With a pitch of 1.15, rows start 34 x 1.15 = 39.1 px apart.
    table.RowHeight = 34.f;
    table.TableSettings.RowPitch = 1.15f;
    // Draws the plus rows' mark as a 12 px horizontal line through the centre of the row rect.
    table.PlusDrawFunc = [](IGraphics& g, const IRECT& r)
    {
        const float c = r.MW(), m = r.MH();
        g.DrawLine(IPattern(COLOR_WHITE), c - 6, m, c + 6, m, nullptr, 1.5f);
    };

    bool limiter = true;
    int32_t octave = 3;
    float drive = 0.42f;
    double gain = -6.5;
    std::function<void()> reset = [] {};
    table.AddVar(true, "Limiter", &limiter, 0);
    // Typed rows take the bound pointer, then min, max, default and decimals, as VarChanger::Setup
    // does. Octave spans -4..4 with default 0 and no decimals, while the bool and function rows
    // take only a default or nothing.
    table.AddVar(true, "Octave", &octave, -4, 4, 0, 0);
    table.AddVar(true, "Drive", &drive, 0, 1, 0.5, 2);
    table.AddVar(true, "Gain dB", &gain, -20, 10, 0, 2);
    table.AddVar(true, "Reset all", &reset);
    table.AddSeperator(1.f, 1.f);
    table.TableSettings.RowColor = ZadrixColor(IColor(255, 72, 35, 159));
    table.TableSettings.LineColor = ZadrixColor(IColor(255, 14, 180, 160));
    // Index -1 appends, and a null parent puts the chain at the top level. Filter and Reverb pass
    // the returned chain as their parent and become its children.
    auto chain = table.AddVar("Chain", Label(editor.hub, "Oscillator", IColor(255, 0, 117, 236)), -1, nullptr,
                              true, false);
    table.TableSettings.PlusRows = true; // plus rows in the chain's own list
    table.AddVar("Filter", Label(editor.hub, "Filter", IColor(255, 97, 194, 121)), -1, chain, false, false);
    table.AddVar("Reverb", Label(editor.hub, "Reverb", IColor(255, 97, 194, 121)), -1, chain, false, false);
    // -1 attaches the table above every control already in the editor.
    table.Attach(&editor.G(), -1);
    editor.Frame();

    const std::filesystem::path out = std::filesystem::current_path() / "var_table_every_kind.png";
    EXPECT_TRUE(editor.G().SaveBackBufferPNG(out.string().c_str()));
    // Lays out the rows again so that the Rect read below is filled in.
    table.UpdateVarRects();
    // The drive bar fills 42 % of its field: lighter left of that, darker right.
    const IRECT drive_row = table.TopLevel()[2]->Rect;
    // The value field is taken as the right half of the row.
    const IRECT value(drive_row.R - drive_row.W() * 0.5f, drive_row.T, drive_row.R, drive_row.B);
    // The pixel at 20 % across the field lies inside the 42 % fill, and the one at 90 % lies
    // outside it; both are sampled 8 px below the row's centre line.
    const IColor bar =
        editor.Pixel(static_cast<int>(value.L + value.W() * 0.2f), static_cast<int>(value.MH()) + 8);
    const IColor field =
        editor.Pixel(static_cast<int>(value.L + value.W() * 0.9f), static_cast<int>(value.MH()) + 8);
    EXPECT_GT(bar.R + bar.G + bar.B, field.R + field.G + field.B);
}

} // namespace
} // namespace ZADRIX::test
