/*
 * Tests fitting text to a rect, measuring, shortening with an ellipsis, and drawing inside a rect
 * through the fixture's back buffer. The fitted size follows whichever of height or width binds
 * first, and drawing reports through a flag whether the text had to be shortened.
 */
#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "foundation/drawing/text_drawing.h"

namespace ZADRIX::test
{
namespace
{

using TextDrawing = DrawingFixture;

TEST_F(TextDrawing, ShortTextIsSizedByHeightLongTextByWidth)
{
    IGraphics& g = *graphics;
    const IRECT rect(0, 0, 300, 30);
    const float shortSize = GetTextStyleFitInRect(g, rect, "Hi", nullptr, 1.f).mSize;
    const float longSize =
        GetTextStyleFitInRect(g, rect, "A considerably longer label that cannot fit", nullptr, 1.f).mSize;
    IRECT bounds;
    IText fitted = DefaultTextStyle();
    fitted.mSize = shortSize;
    MeasureText(g, fitted, "Hi", bounds);
    // The short word is sized so its bounds fill the 30-pixel height; the long label is sized so
    // its width fills the 300 pixels, which gives it the smaller size.
    EXPECT_NEAR(bounds.H(), 30.f, 0.05f);
    fitted.mSize = longSize;
    MeasureText(g, fitted, "A considerably longer label that cannot fit", bounds);
    EXPECT_NEAR(bounds.W(), 300.f, 0.1f);
    EXPECT_LT(longSize, shortSize);
    // Empty text takes the rect height times the factor, 30 * 0.5 = 15, with the default font.
    EXPECT_EQ(GetTextStyleFitInRect(g, rect, "", nullptr, 0.5f).mSize, 15.f);
    EXPECT_EQ(GetTextStyleFitInRect(g, rect, "", nullptr, 0.5f).mFont, "Roboto-Regular");
}

TEST_F(TextDrawing, MeasureEdgeCases)
{
    IGraphics& g = *graphics;
    IRECT bounds(1, 2, 3, 4);
    // The bounds start non-empty, so the test shows that measuring empty text clears them.
    EXPECT_EQ(MeasureText(g, DefaultTextStyle(), "", bounds), 0.f);
    EXPECT_TRUE(bounds.Empty());
    IText tiny = DefaultTextStyle();
    tiny.mSize = 0.2f;
    IText one = DefaultTextStyle();
    one.mSize = 1.f;
    IRECT b1, b2;
    EXPECT_FLOAT_EQ(MeasureText(g, tiny, "abc", b1), MeasureText(g, one, "abc", b2));
}

TEST_F(TextDrawing, ShorteningEndsOnACharacterBoundary)
{
    IGraphics& g = *graphics;
    IText style = DefaultTextStyle();
    style.mSize = 20.f;
    const std::string text =
        "\xC3\xA9t\xC3\xA9 \xC3\xA0 l'\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC";
    // At each width from 20 to 197 in steps of 3, the result must end in "...", begin with a
    // byte-for-byte prefix of the text, and measure narrower than the width.
    for (float width = 20.f; width < 200.f; width += 3.f)
    {
        const std::string shortened = ShortenTextToWidth(g, text, style, width);
        ASSERT_GE(shortened.size(), 3u);
        EXPECT_EQ(shortened.substr(shortened.size() - 3), "...");
        const std::string prefix = shortened.substr(0, shortened.size() - 3);
        EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0);
        if (prefix.size() < text.size())
        {
            // A UTF-8 continuation byte gives 0x80 under the mask 0xC0; the byte after the prefix
            // must not be one, so the cut falls between whole characters.
            EXPECT_NE(static_cast<unsigned char>(text[prefix.size()]) & 0xC0, 0x80) << width;
        }
        IRECT bounds;
        if (!prefix.empty())
        {
            // When nothing but the ellipsis is left, it is not held to the width.
            EXPECT_LT(g.MeasureText(style, shortened.c_str(), bounds), width);
        }
    }
}

TEST_F(TextDrawing, TruncatedFlagTellsWhetherTheTextFitAtTheSmallestSize)
{
    IText style = DefaultTextStyle();
    style.mFGColor = COLOR_WHITE;
    style.mAlign = EAlign::Near;
    bool fits = true, longOne = false;
    Paint(
        [&](IGraphics& g)
        {
            DrawTextInsideRect(g, IRECT(0, 0, 200, 20), "Gain", style, nullptr, 1.f, false, "", 0.8, 1.0,
                               nullptr, false, &fits);
            DrawTextInsideRect(g, IRECT(0, 50, 200, 70), "A much longer text than the row can hold at all",
                               style, nullptr, 1.f, false, "", 0.8, 1.0, nullptr, false, &longOne);
        });
    // "Gain" fits the 200 by 20 row, so its flag is cleared; the long text does not fit and sets
    // its flag.
    EXPECT_FALSE(fits);
    EXPECT_TRUE(longOne);
    // The shortened text reaches close to the right edge and never past it.
    bool inkNearEnd = false;
    for (int x = 150; x < 200; ++x)
        for (int y = 50; y < 70; ++y)
            inkNearEnd |= Pixel(x, y).R > 128;
    EXPECT_TRUE(inkNearEnd);
    // Column 201 lies past the 200-pixel rect, so ink there would mean the shortened text overran
    // it.
    for (int y = 50; y < 70; ++y)
        EXPECT_LT(Pixel(201, y).R, 10);
}

TEST_F(TextDrawing, NothingForTinyOrOutsideRectangles)
{
    IText style = DefaultTextStyle();
    style.mFGColor = COLOR_WHITE;
    Paint(
        [&](IGraphics& g)
        {
            DrawTextInsideRect(g, IRECT(10, 10, 10.5f, 40), "X", style);
            // The first rect is half a pixel wide and the second starts at x 500, beyond the
            // 400-pixel canvas; neither may leave ink in the scanned region.
            DrawTextInsideRect(g, IRECT(500, 10, 600, 40), "X", style);
        });
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 50; ++y)
            ASSERT_LT(Pixel(x, y).R, 10);
}

TEST_F(TextDrawing, RowsAtTheSizeOfTheWorstFittingPiece)
{
    IText style = DefaultTextStyle();
    style.mFGColor = COLOR_WHITE;
    // The text is split at the separator passed last and laid out in rows; "a" must ink the upper
    // half and "b" the lower.
    Paint([&](IGraphics& g)
          { DrawTextInsideRect(g, IRECT(0, 0, 100, 100), "a||b", style, nullptr, 1.f, false, "|"); });
    auto inkRows = [&](int top, int bottom)
    {
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 100; ++x)
                if (Pixel(x, y).R > 128) return true;
        return false;
    };
    EXPECT_TRUE(inkRows(0, 50));   // "a"
    EXPECT_TRUE(inkRows(50, 100)); // "b"
}

} // namespace
} // namespace ZADRIX::test
