/*
 * Gives drawing tests a headless 400 by 200 context with one full-size control that draws a
 * function the test supplies. Tests call Paint and then read pixels back with Pixel.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "framework/graphics/igraphics.h"

namespace ZADRIX::test
{

// A headless editor of 400 x 200 with the bundled font, and a control that
// draws whatever the test hands it.
struct DrawingFixture : ::testing::Test
{
    struct Canvas : IControl
    {
        explicit Canvas(const IRECT& r) : IControl(r) {}
        void Draw(IGraphics& g) override
        {
            if (Func) Func(g);
        }
        std::function<void(IGraphics&)> Func;
    };

    void SetUp() override
    {
        graphics = MakeGraphics(delegate, 400, 200);
        graphics->LoadFont("Roboto-Regular",
                           "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf");
        canvas = new Canvas(IRECT(0, 0, 400, 200));
        graphics->AttachControl(canvas);
    }

    void Paint(std::function<void(IGraphics&)> f)
    {
        canvas->Func = std::move(f);
        // Marking the control dirty makes the frame that follows redraw it with the new function.
        canvas->SetDirty(false);
        graphics->OnFrame();
    }

    IColor Pixel(int x, int y) const
    {
        cairo_surface_t* surface = graphics->GetBackBuffer();
        // cairo requires a flush before its image data is read directly.
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const uint32_t v =
            reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x];
        const int a = static_cast<int>(v >> 24);
        // The buffer holds premultiplied colour, so each channel is divided by alpha: alpha 128
        // with stored red 64 gives 64 * 255 / 128 = 127, and a transparent pixel reads zero
        // everywhere.
        auto un = [a](uint32_t c)
        { return a == 0 ? 0 : static_cast<int>(c * 255 / static_cast<uint32_t>(a)); };
        return IColor(a, un((v >> 16) & 0xFF), un((v >> 8) & 0xFF), un(v & 0xFF));
    }

    // Declared before graphics, so it is built first and destroyed last.
    IGEditorDelegate delegate{400, 200};
    std::unique_ptr<IGraphics> graphics;
    Canvas* canvas = nullptr;
};

} // namespace ZADRIX::test
