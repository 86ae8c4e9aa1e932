/*
 * Checks text measurement and drawing with fonts loaded from disk, and the loading, caching and
 * drawing of PNG and SVG images, on small IGraphics contexts. TextTest loads Roboto and Comfortaa
 * in SetUp and stops if either fails. ImageTest writes its files into a temporary folder that
 * SetUp adds as a resource path. Drawing is checked by attaching a LambdaControl, running one
 * OnFrame and sampling the back buffer with PixelAt.
 */
#include "support/temp_folder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace ZADRIX::test
{
namespace
{

class TextTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        AddFontPaths(g);
        ASSERT_TRUE(g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf"));
        ASSERT_TRUE(g.LoadFont("Comfortaa", "Comfortaa-Regular.ttf"));
    }
    RecordingDelegate dlg;
    IGraphics g{dlg, 200, 60};
};

TEST_F(TextTest, MissingFontFileIsRefused)
{
    // A file name that no resource path resolves is refused.
    EXPECT_FALSE(g.LoadFont("Nope", "no-such-font.ttf"));
    const char junk[] = "not a font";
    // The overload that takes bytes in memory refuses data that is not a font.
    EXPECT_FALSE(g.LoadFont("Junk", junk, sizeof(junk)));
}

TEST_F(TextTest, BoundsScaleLinearlyWithSize)
{
    for (const char* font : {"Roboto-Regular", "Comfortaa"})
    {
        IRECT b10(0, 0, 0, 0), b20(0, 0, 0, 0), b37(0, 0, 0, 0);
        // The string mixes ASCII, an accented capital and a space, so every kind of glyph has to
        // scale.
        const float w10 =
            g.MeasureText(IText(10, COLOR_BLACK, font, EAlign::Near, EVAlign::Top), "Kick Ä fi", b10);
        const float w20 =
            g.MeasureText(IText(20, COLOR_BLACK, font, EAlign::Near, EVAlign::Top), "Kick Ä fi", b20);
        g.MeasureText(IText(37, COLOR_BLACK, font, EAlign::Near, EVAlign::Top), "Kick Ä fi", b37);
        EXPECT_GT(w10, 10.f) << font;
        // The width scales with the size: 20 gives twice the width of 10, and 37 gives 3.7 times,
        // within 1e-3.
        EXPECT_NEAR(w20, 2 * w10, 1e-3) << font;
        EXPECT_NEAR(b20.W(), 2 * b10.W(), 1e-3) << font;
        EXPECT_NEAR(b20.H(), 2 * b10.H(), 1e-3) << font;
        EXPECT_NEAR(b37.W(), 3.7 * b10.W(), 1e-3) << font;
    }
}

TEST_F(TextTest, AlignmentPlacesTheBoxAndRotationTurnsIt)
{
    // The area is 180 by 40, centred at (100, 30).
    const IRECT area(10, 10, 190, 50);
    struct Case
    {
        EAlign align;
        EVAlign valign;
    } cases[] = {
        {EAlign::Near, EVAlign::Top}, {EAlign::Center, EVAlign::Middle}, {EAlign::Far, EVAlign::Bottom}};
    for (const Case& c : cases)
    {
        // b starts as the area, and MeasureText replaces it with the text box placed inside it by
        // the alignment.
        IRECT b = area;
        // A null font name asks for the default face.
        const float w = g.MeasureText(IText(14, COLOR_BLACK, nullptr, c.align, c.valign), "Pelvonar", b);
        EXPECT_NEAR(b.W(), w, 1e-4);
        if (c.align == EAlign::Near)
        {
            EXPECT_EQ(b.L, area.L);
        }
        if (c.align == EAlign::Center)
        {
            EXPECT_NEAR(b.MW(), area.MW(), 1e-4);
        }
        if (c.align == EAlign::Far)
        {
            EXPECT_EQ(b.R, area.R);
        }
        if (c.valign == EVAlign::Top)
        {
            EXPECT_EQ(b.T, area.T);
        }
        if (c.valign == EVAlign::Middle)
        {
            EXPECT_NEAR(b.MH(), area.MH(), 1e-4);
        }
        if (c.valign == EVAlign::Bottom)
        {
            EXPECT_EQ(b.B, area.B);
        }
    }
    IRECT flat = area, turned = area;
    g.MeasureText(IText(14), "Pelvonar", flat);
    // At 270 degrees the box turns a quarter turn, so its width and height swap while its centre
    // stays put.
    g.MeasureText(IText(14).WithAngle(270.f), "Pelvonar", turned);
    EXPECT_NEAR(turned.W(), flat.H(), 1e-3);
    EXPECT_NEAR(turned.H(), flat.W(), 1e-3);
    EXPECT_NEAR(turned.MW(), flat.MW(), 1e-3) << "rotation about the box centre";
}

TEST_F(TextTest, UnknownFontFallsBackAndTextIsDrawnInsideItsBox)
{
    IRECT a(0, 0, 0, 0), b(0, 0, 0, 0);
    // An unknown font name measures exactly as Roboto-Regular does.
    EXPECT_EQ(g.MeasureText(IText(12, COLOR_BLACK, "NoSuchFont"), "abc", a),
              g.MeasureText(IText(12, COLOR_BLACK, "Roboto-Regular"), "abc", b));

    g.AttachControl(new LambdaControl(g.GetBounds(),
                                      [](IGraphics& gr, IControl&)
                                      {
                                          gr.DrawText(
                                              IText(30, COLOR_WHITE, "Comfortaa", EAlign::Near, EVAlign::Top),
                                              "HH", IRECT(10, 10, 190, 50));
                                      }));
    // One frame draws the attached control into the back buffer.
    g.OnFrame();
    IRECT box(10, 10, 190, 50);
    // Measuring the same text in the same rectangle gives the box the drawn glyphs should stay
    // inside.
    g.MeasureText(IText(30, COLOR_WHITE, "Comfortaa", EAlign::Near, EVAlign::Top), "HH", box);
    int lit = 0, litOutside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
        {
            const bool on = PixelAt(g.GetBackBuffer(), x, y).r > 128;
            // Pixel centres are tested against the box padded by one pixel, which leaves room for
            // antialiased edges.
            const bool inside = box.GetPadded(1).Contains(x + 0.5f, y + 0.5f);
            lit += on && inside;
            litOutside += on && !inside;
        }
    EXPECT_GT(lit, 100);
    EXPECT_EQ(litOutside, 0);
}

class ImageTest : public ::testing::Test
{
  protected:
    void SetUp() override { g.AddResourcePath(dir.string()); }
    TempFolder temp{"pelvonar_img"};
    std::filesystem::path dir = temp.Path();
    RecordingDelegate dlg;
    IGraphics g{dlg, 40, 20};
};

TEST_F(ImageTest, PngLoadsOnceAndDrawsFitted)
{
    // A 4 by 2 image whose left 2 by 2 square is opaque white and whose right half stays
    // transparent.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 2);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, 0, 2, 2);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, (dir / "icon.png").c_str());
    cairo_surface_destroy(s);

    IBitmap b = g.LoadBitmap("icon.png");
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(b.W(), 4);
    EXPECT_EQ(b.H(), 2);
    // Loading the same name again returns the same surface and does not decode the file again.
    EXPECT_EQ(g.LoadBitmap("icon.png").GetSurface(), b.GetSurface()) << "cached per context";
    EXPECT_FALSE(g.LoadBitmap("missing.png").IsValid());

    g.AttachControl(new LambdaControl(g.GetBounds(), [b](IGraphics& gr, IControl&)
                                      { gr.DrawFittedBitmap(b, IRECT(0, 0, 40, 20)); }));
    g.OnFrame();
    // The 4 by 2 image fits the 40 by 20 area exactly, so the white half covers x from 0 to 20: x
    // 5 is white and x 35 is not.
    EXPECT_GT(PixelAt(g.GetBackBuffer(), 5, 10).r, 250);
    EXPECT_LT(PixelAt(g.GetBackBuffer(), 35, 10).r, 5);
}

TEST_F(ImageTest, SvgSizesCachingAndDrawing)
{
    // The first document declares 820 by 500 but paints only its left 410 units white. The second
    // has only a viewBox, from which its 140 by 141 size comes.
    const std::string sized =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="820" height="500"><rect width="410" height="500" fill="#fff"/></svg>)";
    const std::string viewBoxOnly =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 140 141"><rect width="140" height="141" fill="#fff"/></svg>)";
    ISVG a = g.LoadSVG("a", sized.c_str(), static_cast<int>(sized.size()));
    ASSERT_TRUE(a.IsValid());
    EXPECT_EQ(a.W(), 820);
    EXPECT_EQ(a.H(), 500);
    ISVG v = g.LoadSVG("v", viewBoxOnly.c_str(), static_cast<int>(viewBoxOnly.size()));
    ASSERT_TRUE(v.IsValid());
    EXPECT_EQ(v.W(), 140);
    EXPECT_EQ(v.H(), 141);
    // A cut-off document fails to parse and gives an invalid ISVG.
    EXPECT_FALSE(g.LoadSVG("bad", "<svg", 4).IsValid());

    std::string recoloured = sized;
    // The same name with other bytes: the fill changes to red, which still reads as full red.
    recoloured.replace(recoloured.find("#fff"), 4, "#ff0000");
    ISVG b = g.LoadSVG("a", recoloured.c_str(), static_cast<int>(recoloured.size()));
    EXPECT_NE(a.GetHandle(), b.GetHandle()) << "one name, other content: another document";
    // The same name and the same bytes give back the first handle.
    EXPECT_EQ(g.LoadSVG("a", sized.c_str(), static_cast<int>(sized.size())).GetHandle(), a.GetHandle());

    std::ofstream(dir / "b_copy.svg") << viewBoxOnly;
    // Loading by file name goes through the resource path that SetUp added.
    EXPECT_TRUE(g.LoadSVG("b_copy.svg").IsValid());

    g.AttachControl(new LambdaControl(g.GetBounds(),
                                      [b](IGraphics& gr, IControl&)
                                      {
                                          // The fitted document spans x 3.6 to 36.4, and its white
                                          // half ends at 20, so x 10 is lit while x 25 and x 2 are
                                          // not.
                                          gr.DrawSVG(
                                              b, IRECT(0, 0, 40, 20)); // 820x500 fitted: 32.8 x 20, centred
                                      }));
    g.OnFrame();
    EXPECT_GT(PixelAt(g.GetBackBuffer(), 10, 10).r, 250);
    EXPECT_LT(PixelAt(g.GetBackBuffer(), 25, 10).r, 5) << "right half of the document is empty";
    EXPECT_LT(PixelAt(g.GetBackBuffer(), 2, 10).r, 5) << "left of the centred document";
}

} // namespace
} // namespace ZADRIX::test
