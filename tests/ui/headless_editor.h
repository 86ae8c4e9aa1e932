#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "framework/graphics/igraphics.h"
#include "plugin/engine/idle_queue.h"
#include "ui/hub.h"
#include "ui/layout_manager.h"
#include "ui/plug_master.h"

namespace ZADRIX::test
{

// A control that draws through a function (test scenes).
struct FuncControl : IControl
{
    FuncControl(const IRECT& r, std::function<void(IGraphics&, const IRECT&)> f)
        : IControl(r), Func(std::move(f))
    {
    }
    void Draw(IGraphics& g) override { Func(g, GetRECT()); }
    std::function<void(IGraphics&, const IRECT&)> Func;
};

inline constexpr const char* kRobotoPath =
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";

// An instance's Hub with its idle queue, layout tree and whole-editor plane, a
// fake clock in milliseconds, and an editor that can be opened headless and
// closed again.
struct HeadlessEditor : IGEditorDelegate
{
    HeadlessEditor(int w = 1200, int h = 500) : IGEditorDelegate(w, h)
    {
        hub.Clock = [this] { return nowMs * 1'000'000; };
        hub.EditorDelegate = this;
        hub.Idle = &idle;
        hub.LayoutMan = std::make_unique<LayoutManager>(&hub);
        hub.Master = std::make_unique<PlugMaster>(&hub, "PlugMaster");
        hub.Master->Node().Rect = IRECT(0, 0, static_cast<float>(w), static_cast<float>(h));
    }

    ~HeadlessEditor() override { Close(); }

    IGraphics& Open(const IColor& background = COLOR_TRANSPARENT)
    {
        graphics = OpenGraphics();
        graphics->LoadFont("Roboto-Regular", kRobotoPath);
        graphics->EnableMouseOver(true);
        // The bottom control never takes mouse-over; planes sit above it.
        graphics->AttachPanelBackground(IPattern(background));
        return *graphics;
    }

    void Close()
    {
        if (!graphics) return;
        CloseGraphics();
        graphics.reset();
    }

    IGraphics& G() { return *graphics; }

    void Frame() { graphics->OnFrame(); }

    // Mouse at (x, y): motion (mouse-over), then optionally press etc.
    void Move(float x, float y, IMouseMod mod = {})
    {
        graphics->SetMouseLocation(x, y);
        graphics->OnMouseOver(x, y, mod);
    }
    void Press(float x, float y, IMouseMod mod = IMouseMod(true))
    {
        graphics->SetMouseLocation(x, y);
        graphics->OnMouseDown({IMouseInfo{x, y, 0.f, 0.f, mod}});
    }
    void Drag(float x, float y, float dX, float dY, IMouseMod mod = IMouseMod(true))
    {
        graphics->SetMouseLocation(x, y);
        graphics->OnMouseDrag({IMouseInfo{x, y, dX, dY, mod}});
    }
    void Release(float x, float y, IMouseMod mod = IMouseMod(true))
    {
        graphics->SetMouseLocation(x, y);
        graphics->OnMouseUp({IMouseInfo{x, y, 0.f, 0.f, mod}});
    }
    void Wheel(float x, float y, float d, IMouseMod mod = {})
    {
        graphics->SetMouseLocation(x, y);
        graphics->OnMouseWheel(x, y, mod, d);
    }

    // Pixel at (x, y) of the back buffer as (a, r, g, b), unpremultiplied.
    IColor Pixel(int x, int y) const;

    IdleQueue idle; // what the idle step would run
    Hub hub;
    int64_t nowMs = 1'000'000;
    std::unique_ptr<IGraphics> graphics;
};

inline IColor HeadlessEditor::Pixel(int x, int y) const
{
    cairo_surface_t* surface = graphics->GetBackBuffer();
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const double s = graphics->GetTotalScale();
    const auto* px =
        reinterpret_cast<const uint32_t*>(data + static_cast<int>(y * s) * stride) + static_cast<int>(x * s);
    const uint32_t v = *px;
    const int a = static_cast<int>(v >> 24);
    auto un = [a](uint32_t c) { return a == 0 ? 0 : static_cast<int>(c * 255 / static_cast<uint32_t>(a)); };
    return IColor(a, un((v >> 16) & 0xFF), un((v >> 8) & 0xFF), un(v & 0xFF));
}

} // namespace ZADRIX::test
