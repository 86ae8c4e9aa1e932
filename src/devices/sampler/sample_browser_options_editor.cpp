/*
 * Draws the sample browser's three work-area-length choices and writes a click on one into the int
 * that Chosen points at. Construct stores the sampler, the chosen pointer, the palette and the
 * starting look, registers the plane and adds draw, hover and press callbacks to it. DrawOptions
 * and ModeAt both call UpdateModeRects first, so the mode rectangles always come from the
 * rectangle in use right then. With a sampler, the choices sit in the right half of an inset area
 * and a label fills the left half; without one they span the whole rectangle.
 */
#include "devices/sampler/sample_browser_options_editor.h"

#include "devices/chain/pelvonar_device.h"
#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "theme/palette/palette.h"

namespace ZADRIX
{
namespace
{
// Returns the first colour of the resolved key, read through a copy of the palette entry; a null
// palette gives the fallback.
IColor KeyColor(PaletteColors* colors, PaletteKey key, const IColor& fallback)
{
    if (!colors) return fallback;
    ZadrixColor copy = (*colors)[key];
    return copy.Resolve().FirstColor();
}
} // namespace

void SampleBrowserOptions::Construct(Hub* hub, const std::string& name, PelvonarDevice* sampler, int* chosen,
                                     PaletteColors* colors, const PlaneStyle& panel)
{
    Sampler = sampler;
    Chosen = chosen;
    Colors = colors;
    Panel = panel;
    ConstructAndRegister(hub, name + ":PL_BG", -1, nullptr, &panel, nullptr, false);
    DrawStyleEnabled = false;
    ToolTip =
        "Work Area Length on Select:<br>- Keep: Leaves the work area as it is<br>- Extend: Lengthens the "
        "work area to a longer sample<br>- Fit: Sets the work area to the sample's length (at most 16 s)";
    RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT& r) { DrawOptions(g, r); }));
    RemoteFuncs.MouseOver.push_back(
        std::make_shared<MouseFunc>([](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) {}));
    RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&) { Select(x, y); }));
}

// Example with a sampler and a rectangle 200 wide starting at 0: the inset runs from 10 to 190,
// the area from its middle (100) to 190, so each of the three slots is 30 wide and each mode
// rectangle is 24 wide, centred in its slot, at 80% of the area's height.
void SampleBrowserOptions::UpdateModeRects(const IRECT& rect)
{
    IRECT area = rect;
    if (Sampler)
    {
        const IRECT inner = rect.GetCentredInside(rect.W() * 0.9f, rect.H() * 0.8f);
        area = IRECT(inner.MW(), inner.T, inner.R, inner.B);
    }
    const float slot = area.W() / static_cast<float>(Modes.size());
    for (std::size_t i = 0; i < Modes.size(); ++i)
    {
        const IRECT s(area.L + slot * static_cast<float>(i), area.T,
                      area.L + slot * static_cast<float>(i + 1), area.B);
        Modes[i].Rect = s.GetCentredInside(s.W() * 0.8f, area.H() * 0.8f);
    }
}

int SampleBrowserOptions::ModeAt(float x, float y)
{
    // Rebuilt from the plane's current rectangle so the hit test matches the last layout.
    UpdateModeRects(Rect());
    for (std::size_t i = 0; i < Modes.size(); ++i)
    {
        const IRECT& r = Modes[i].Rect;
        if (x >= r.L && x <= r.R && y >= r.T && y <= r.B) return static_cast<int>(i);
    }
    return -1;
}

void SampleBrowserOptions::Select(float x, float y)
{
    const int mode = ModeAt(x, y);
    // A click between the choices, or a plane with no target int, changes nothing.
    if (mode < 0 || !Chosen) return;
    *Chosen = mode;
    // Tracked like any other edit of the device: a render request and an undo step.
    if (Sampler) Sampler->mChanged = true;
    // Repainted so the highlight moves to the new choice.
    RePaint(nullptr);
}

void SampleBrowserOptions::DrawOptions(IGraphics& g, const IRECT& rect)
{
    // The same inset that UpdateModeRects uses, so the label and the choices share one area.
    const IRECT inner = Sampler ? rect.GetCentredInside(rect.W() * 0.9f, rect.H() * 0.8f) : rect;
    PlaneStyle look = Panel;
    look.Radius = 0.2f;
    look.RadiusRelative = true;
    look.BorderOn = true;
    look.BorderWidth = 1.f;
    if (Colors)
    {
        // Followed through their links now: the plane keeps copies, not links.
        look.BGColor = (*Colors)["Devices.Sampler.Options.BG"];
        look.BGColor.Resolve();
        look.BGGradientFitsRect = true;
        look.BorderColor = (*Colors)["Devices.Sampler.Options.Border"];
        look.BorderColor.Resolve();
    }
    // The plane keeps the look drawn here, resolved colours included.
    Style = look;
    UpdateModeRects(rect);
    look.DrawBG(g, rect);
    look.DrawBorder(g, rect);

    IText text = TextStyleWhite;
    // Text is 60% of a mode's height, which is itself 80% of the area's height; with no modes the
    // size is zero.
    text.mSize = 0.6f * (Modes.empty() ? 0.f : Modes.front().Rect.H());
    const int chosen = Chosen ? *Chosen : -1;
    for (std::size_t i = 0; i < Modes.size(); ++i)
    {
        const mode& m = Modes[i];
        IText t = text;
        if (static_cast<int>(i) == chosen)
        {
            // The chosen mode gets a filled rounded rectangle, its corner radius 20% of the
            // rectangle's shorter side.
            g.FillRoundRect(IPattern(KeyColor(Colors, "Devices.Sampler.Background", IColor(255, 22, 19, 73))),
                            m.Rect, 0.2f * std::min(m.Rect.W(), m.Rect.H()));
            t.mFGColor = KeyColor(Colors, "Devices.Sampler.SelectedMode.Text", COLOR_WHITE);
        }
        else
            t.mFGColor = KeyColor(Colors, "Devices.Sampler.Text", IColor(255, 96, 94, 138));
        g.DrawText(t, m.Name.c_str(), m.Rect);
    }
    if (Sampler)
    {
        IText label = text;
        label.mFGColor = KeyColor(Colors, "Devices.Sampler.Text", IColor(255, 96, 94, 138));
        // The label takes the left half of the inset, left of the choices.
        g.DrawText(label, "work area length on select: ", IRECT(inner.L, inner.T, inner.MW(), inner.B));
    }
}

} // namespace ZADRIX
