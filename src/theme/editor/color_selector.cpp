/*
 * Runs the floating editor for one gradient stop. Construct registers the selector, its map, the
 * map cursor and the hex field, and wires their change callbacks. Init points the editor at a stop
 * through a weak pointer and reads its colour into Hue, MapX, MapY and Alpha. The mouse callbacks
 * and the value rows change those fields. UpdateColor then turns the fields back into a colour,
 * writes it into the stop, has the panel recompute its outputs and refreshes the hex text. Every
 * area is recomputed from the selector's rect through Parts, which keeps drawing and hit testing
 * in step.
 */
#include "theme/editor/color_selector.h"

#include <algorithm>

#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"
#include "theme/color_manager.h"
#include "theme/editor/theme_editor_panel.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{

namespace
{

void SetRect(Plane& plane, const IRECT& rect)
{
    plane.Layout->SetRect(rect, false);
}

float Clamp01(float v)
{
    return std::clamp(v, 0.f, 1.f);
}

} // namespace

ColorSelectorPlane::Parts::Parts(const IRECT& r)
{
    const float L = r.L, T = r.T, R = r.R, B = r.B;
    // Every area is measured in u, 7.5% of the width. For a 200-wide selector, u is 15: the header
    // runs from 7.5 to 22.5 below the top, and the map runs from 41.25 below the top to 67.5 above
    // the bottom.
    const float u = 0.075f * r.W();
    Unit = u;
    Header = IRECT(L + 0.5f * u, T + 0.5f * u, R - 0.5f * u, T + 1.5f * u);
    Close = IRECT(R - 1.35f * u, T + 0.65f * u, R - 0.65f * u, T + 1.35f * u);
    HexRow = IRECT(L + 0.6f * u, T + 1.6f * u, R - 0.6f * u, T + 2.4f * u);
    // The hex field takes the middle 40% of the hex row, at the row's full height.
    HexField = HexRow.GetCentredInside(0.4f * HexRow.W(), HexRow.H());
    Swatch = IRECT(R - 2.0f * u, T + 1.7f * u, R - 0.7f * u, T + 2.3f * u);
    Map = IRECT(L + 0.5f * u, T + 2.75f * u, R - 0.5f * u, B - 4.5f * u);
    // The four rows below the map are each 0.8u high with 0.2u gaps: hue, brightness, saturation
    // and alpha from the top down, the last one ending 0.6u above the bottom.
    Hue = IRECT(L + 0.6f * u, B - 4.4f * u, R - 0.6f * u, B - 3.6f * u);
    Bri = IRECT(L + 0.6f * u, B - 3.4f * u, R - 0.6f * u, B - 2.6f * u);
    Sat = IRECT(L + 0.6f * u, B - 2.4f * u, R - 0.6f * u, B - 1.6f * u);
    Alpha = IRECT(L + 0.6f * u, B - 1.4f * u, R - 0.6f * u, B - 0.6f * u);
}

void ColorSelectorPlane::Construct(Hub* hub, ThemeEditorPanel* panel)
{
    SelectorHub = hub;
    Panel = panel;
    ConstructAndRegister(hub, "ColorSelectorPlane", -1, nullptr, nullptr, nullptr, true);
    DrawStyleEnabled = false;
    ColorMap.ConstructAndRegister(hub, "ColorSelectorPlane:ColorMap", -1, nullptr, nullptr, nullptr, true);
    // The map and the cursor ignore the mouse, so presses reach the selector plane, whose
    // MouseDown handles every area itself.
    ColorMap.IgnoreMouse = true;
    ColorMap.DrawStyleEnabled = false;
    MapCursor.ConstructAndRegister(hub, "ColorSelectorPlane:MapCursor", -1, nullptr, nullptr, nullptr, true);
    MapCursor.IgnoreMouse = true;
    MapCursor.DrawStyleEnabled = false;

    PlaneStyle hexStyle(0.2f, IColor(255, 45, 45, 50), IBlend());
    hexStyle.TextColor = ZadrixColor(COLOR_WHITE);
    HexField.ConstructAndRegister(hub, "ColorSelectorPlane:HexVar", -1, nullptr, &hexStyle, nullptr, true);
    HexField.Changer.Kind = VarChanger::kText;
    HexField.Changer.StringTarget = &HexText;
    HexField.Changer.ChangeFunc = &HexChanged;
    HexField.RemoteFunctions();
    // ChangeFunc holds the address of HexChanged, so assigning the function after the field is
    // wired still takes effect. A hex edit replaces the stop's whole colour, including alpha,
    // while each slider changes only one component.
    HexChanged = [this]
    {
        if (!HasValidStop()) return;
        const IColor color = WebColor(HexText);
        WriteStop(color);
        ReadColor(color);
        Alpha = color.A;
        AfterEdit();
        RepaintAll();
    };

    SetupInnerVariable(SatVariable, hub, "ColorSelectorPlane:V_Sat", "Sat", &SatPercent, &SatChanged);
    SetupInnerVariable(BriVariable, hub, "ColorSelectorPlane:V_Bri", "Bri", &BriPercent, &BriChanged);
    SetupInnerVariable(AlphaVariable, hub, "ColorSelectorPlane:V_Alpha", "A", &AlphaNumber, &AlphaChanged);
    SatChanged = [this]
    {
        // The saturation percent maps -100..100 onto MapX 0..1: -100 gives 0, 0 gives 0.5 and 100
        // gives 1.
        MapX = static_cast<float>((SatPercent + 100.0) / 200.0);
        UpdateColor();
        RePaint(nullptr);
    };
    BriChanged = [this]
    {
        // Brightness is inverted because MapY grows downward: 100 gives MapY 0, which is full
        // value, and -100 gives 1.
        MapY = static_cast<float>(1.0 - (BriPercent + 100.0) / 200.0);
        UpdateColor();
        RePaint(nullptr);
    };
    AlphaChanged = [this]
    {
        Alpha = static_cast<int>(AlphaNumber);
        UpdateColor();
        RePaint(nullptr);
    };
    SetupRemotes();
}

void ColorSelectorPlane::AttachPlane(IGraphics& g)
{
    for (Plane* plane : {static_cast<Plane*>(this), &ColorMap, &MapCursor, static_cast<Plane*>(&HexField)})
    {
        // Each plane is detached before it is attached, so a repeated call does not attach it
        // twice and the four end up attached again in this order.
        plane->Detach();
        plane->Attach(&g, -1);
    }
}

void ColorSelectorPlane::DetachPlanes()
{
    for (Plane* plane : {static_cast<Plane*>(this), &ColorMap, &MapCursor, static_cast<Plane*>(&HexField)})
        plane->Detach();
}

bool ColorSelectorPlane::HasValidStop() const
{
    const std::shared_ptr<ZadrixColor> color = EditedColor.lock();
    // A gradient freed by a reset makes lock() return null, so this also covers a reset between
    // Init and the call.
    return color && StopIndex >= 0 && StopIndex < color->Resolve().NStops();
}

IColor ColorSelectorPlane::CurrentColor() const
{
    // MapY holds 1 minus value, so it is flipped back here. For example, MapX 0.3, MapY 0.2 and
    // Hue 120 give HSV (120, 0.3, 0.8).
    return HSVToColor({Hue, Clamp01(MapX), Clamp01(1.f - MapY)}, Alpha);
}

void ColorSelectorPlane::ReadColor(const IColor& color)
{
    const HSV hsv = ColorToHSV(color);
    MapX = static_cast<float>(hsv.s);
    MapY = static_cast<float>(1.0 - hsv.v);
    Hue = static_cast<float>(hsv.h);
}

void ColorSelectorPlane::Init(std::shared_ptr<ZadrixColor> color, int stopIndex, const IRECT& anchor)
{
    EditedColor = color;
    StopIndex = stopIndex;
    // Drag flags are cleared so that a drag begun on an earlier stop does not carry on into the
    // new one.
    MapDragging = HueDragging = SatDragging = BriDragging = AlphaDragging = false;
    if (HasValidStop())
    {
        const IColor stop = color->Resolve().GetStop(stopIndex).mColor;
        Alpha = stop.A;
        ReadColor(stop);
        HexText = IColorToHexString(stop);
    }
    // Placement happens only while Placed is false, and HideSelector clears it. A selector the
    // user has moved therefore stays where it is when another stop is chosen while it is shown.
    if (!Placed)
    {
        const float U = Panel ? Panel->Unit() : 0.f;
        // With a panel, the size is 4.05 by 5.1 of the panel's Unit(); without one, it is a fixed
        // 202 by 255.
        const float w = Panel ? 4.05f * U : 202.f, h = Panel ? 5.1f * U : 255.f;
        IRECT r;
        if (Panel)
        {
            // The selector sits just right of the base list, centred vertically on the anchor, and
            // is then shifted back inside the panel. Left and top shifts run last, so they win
            // when the selector is larger than the panel. For example, anchor centre 50, height
            // 200 and panel top 0 give a top of -50, which is moved down by 50.
            const float left = Panel->BaseList.TablePlane.Rect().R;
            const float cy = anchor.MH();
            r = IRECT(left, cy - h / 2.f, left + w, cy + h / 2.f);
            const IRECT p = Panel->Panel.Rect();
            if (r.R > p.R) r = r.GetTranslated(p.R - r.R, 0.f);
            if (r.B > p.B) r = r.GetTranslated(0.f, p.B - r.B);
            if (r.L < p.L) r = r.GetTranslated(p.L - r.L, 0.f);
            if (r.T < p.T) r = r.GetTranslated(0.f, p.T - r.T);
        }
        else
        {
            const float ax = anchor.MW();
            r = IRECT(ax - w / 2.f, anchor.T, ax + w / 2.f, anchor.T + h);
        }
        SetRect(*this, r);
        for (Plane* plane :
             {static_cast<Plane*>(this), &ColorMap, &MapCursor, static_cast<Plane*>(&HexField)})
        {
            plane->Hidden = false;
            if (plane->Control) plane->Control->Hide(false);
        }
        Placed = true;
    }
    Relayout();
    RepaintAll();
}

void ColorSelectorPlane::Relayout()
{
    // The cursor shares the map's rect, so DrawCursor can take its own rect as the map.
    const Parts parts(Rect());
    SetRect(ColorMap, parts.Map);
    SetRect(MapCursor, parts.Map);
    SetRect(HexField, parts.HexField);
}

void ColorSelectorPlane::RepaintAll()
{
    ColorMap.RePaint(nullptr);
    MapCursor.RePaint(nullptr);
    HexField.RePaint(nullptr);
    RePaint(nullptr);
}

void ColorSelectorPlane::WriteStop(const IColor& color)
{
    const std::shared_ptr<ZadrixColor> edited = EditedColor.lock();
    if (!edited) return;
    // The stops are copied, one is changed, and the pattern is rebuilt through StopsPattern. The
    // index is checked against the copy because WriteStop can be reached without a prior
    // HasValidStop.
    std::vector<IColorStop> stops = ColorManager::StopsOf(edited->Resolve());
    if (StopIndex < 0 || StopIndex >= static_cast<int>(stops.size())) return;
    stops[static_cast<size_t>(StopIndex)].mColor = color;
    edited->SetIPattern(ColorManager::StopsPattern(stops));
}

void ColorSelectorPlane::AfterEdit()
{
    if (!Panel) return;
    Panel->Manager->UpdateAllOutputs();
    Panel->BaseList.TablePlane.RePaint(nullptr);
}

void ColorSelectorPlane::UpdateColor()
{
    if (!HasValidStop()) return;
    const IColor color = CurrentColor();
    WriteStop(color);
    AfterEdit();
    // The hex text follows the sliders, so the field always shows the colour just written.
    HexText = IColorToHexString(color);
    HexField.RePaint(nullptr);
    MapCursor.RePaint(nullptr);
}

void ColorSelectorPlane::UpdateHue(float position)
{
    // A position of 0..1 across the strip becomes 0..360 degrees. The map is redrawn as well,
    // since its pure-hue corner changes.
    Hue = position * 360.f;
    UpdateColor();
    ColorMap.RePaint(nullptr);
}

void ColorSelectorPlane::SetupRemotes()
{
    ColorMap.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT& r) { DrawMap(g, r); }));
    MapCursor.RemoteFuncs.Draw.push_back(
        std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT&) { DrawCursor(g); }));
    RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl& c, Plane&, const IRECT& r) { Draw(g, c, r); }));

    RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl& c, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            const Parts parts(Rect());
            // Areas are tested in order, and Close lies inside Header, so it must come first. A
            // press outside every area starts a move, so the selector can be dragged by any free
            // part.
            if (parts.Close.Contains(x, y))
            {
                // Hiding is only requested here; the panel's OnIdle detaches the selector later,
                // outside this callback.
                if (Panel) Panel->HideSelectorRequested = true;
            }
            else if (parts.Header.Contains(x, y))
                Moving = true;
            else if (parts.Map.Contains(x, y))
            {
                MapDragging = true;
                // Both coordinates are fractions of the map clamped to 0..1, so dragging past an
                // edge holds the colour at that extreme.
                MapX = Clamp01((x - parts.Map.L) / parts.Map.W());
                MapY = Clamp01((y - parts.Map.T) / parts.Map.H());
                UpdateColor();
            }
            else if (parts.Hue.Contains(x, y))
            {
                HueDragging = true;
                UpdateHue(Clamp01((x - parts.Hue.L) / parts.Hue.W()));
            }
            else if (parts.Sat.Contains(x, y))
            {
                SatDragging = true;
                // The value rows use Variable's own press and drag handling, which sets
                // SatPercent, BriPercent or AlphaNumber and calls the matching change function.
                PressInnerVariable(SatVariable, c, parts.Sat, x, y, mod);
            }
            else if (parts.Bri.Contains(x, y))
            {
                BriDragging = true;
                PressInnerVariable(BriVariable, c, parts.Bri, x, y, mod);
            }
            else if (parts.Alpha.Contains(x, y))
            {
                AlphaDragging = true;
                PressInnerVariable(AlphaVariable, c, parts.Alpha, x, y, mod);
            }
            else
                Moving = true;
            RePaint(nullptr);
        }));

    RemoteFuncs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl& c, Plane&, const IRECT&, float x, float y, float dx, float dy, const IMouseMod& mod)
        {
            const Parts parts(Rect());
            if (MapDragging)
            {
                MapX = Clamp01((x - parts.Map.L) / parts.Map.W());
                MapY = Clamp01((y - parts.Map.T) / parts.Map.H());
                UpdateColor();
            }
            else if (HueDragging)
                UpdateHue(Clamp01((x - parts.Hue.L) / parts.Hue.W()));
            else if (SatDragging || BriDragging || AlphaDragging)
            {
                // A press sets at most one of the three flags, so this chain picks the row that
                // was pressed.
                Variable& v = SatDragging ? SatVariable : BriDragging ? BriVariable : AlphaVariable;
                DragInnerVariable(v, c,
                                  SatDragging   ? parts.Sat
                                  : BriDragging ? parts.Bri
                                                : parts.Alpha,
                                  x, y, dx, dy, mod);
                RePaint(nullptr);
            }
            else if (Moving)
            {
                // The selector moves by the drag step, and its child planes follow through
                // Relayout.
                SetRect(*this, Rect().GetTranslated(dx, dy));
                Relayout();
                RepaintAll();
            }
        }));

    RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl& c, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            const Parts parts(Rect());
            // The release goes only to the row being dragged; after that, every drag flag is
            // cleared.
            if (SatDragging) ReleaseInnerVariable(SatVariable, c, parts.Sat, x, y, mod);
            if (BriDragging) ReleaseInnerVariable(BriVariable, c, parts.Bri, x, y, mod);
            if (AlphaDragging) ReleaseInnerVariable(AlphaVariable, c, parts.Alpha, x, y, mod);
            MapDragging = HueDragging = SatDragging = BriDragging = AlphaDragging = Moving = false;
        }));

    RemoteFuncs.MouseDouble.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&)
        {
            const Parts parts(Rect());
            bool applied = true;
            // A double-click resets a row: saturation to MapX 0.5 (0%), brightness to MapY 0.5
            // (0%), and alpha to 255.
            if (parts.Sat.Contains(x, y))
                MapX = 0.5f;
            else if (parts.Bri.Contains(x, y))
                MapY = 0.5f;
            else if (parts.Alpha.Contains(x, y))
                Alpha = 255;
            else
                applied = false;
            if (!applied) return;
            UpdateColor();
            RePaint(nullptr);
        }));
}

void ColorSelectorPlane::Draw(IGraphics& g, IControl& c, const IRECT& r)
{
    // Laying out on every draw keeps the child planes in step when the rect changed without a drag
    // of the selector.
    Relayout();
    const Parts parts(r);
    const float u = parts.Unit;
    g.FillRoundRect(IPattern(IColor(255, 30, 30, 30)), r, 0.2f * u);
    g.DrawRoundRect(IPattern(COLOR_GRAY), r, 0.2f * u, nullptr, 1.f);
    g.FillRoundRect(IPattern(IColor(255, 50, 50, 50)), parts.Header, 0.2f * u, 0.2f * u, 0.f, 0.f);
    IText text = DefaultTextStyle();
    text.mFGColor = COLOR_WHITE;
    DrawTextInsideRect(g, parts.Close, "X", text, nullptr, 0.8f);

    const bool valid = HasValidStop();
    if (valid)
    {
        if (Panel) ThemeEditorPanel::DrawCheckerboard(g, parts.Swatch.GetPadded(-0.1f * u), 0.2f * u);
        const std::shared_ptr<ZadrixColor> edited = EditedColor.lock();
        g.FillRoundRect(IPattern(edited->Resolve().GetStop(StopIndex).mColor), parts.Swatch, 0.2f * u);
        g.DrawRoundRect(IPattern(COLOR_WHITE), parts.Swatch, 0.2f * u, nullptr, 1.f);
    }

    // The three row values are refreshed from MapX, MapY and Alpha before drawing, which is how
    // edits from the map or the hex field reach the rows. For example, MapX 0.75 shows saturation
    // 50.
    SatPercent = (MapX - 0.5) * 200.0;
    BriPercent = (0.5 - MapY) * 200.0;
    AlphaNumber = Alpha;
    DrawInnerVariable(BriVariable, g, c, parts.Bri);
    DrawInnerVariable(SatVariable, g, c, parts.Sat);
    DrawInnerVariable(AlphaVariable, g, c, parts.Alpha);

    IPattern strip = IPattern::CreateLinearGradient(parts.Hue.L, parts.Hue.MH(), parts.Hue.R, parts.Hue.MH());
    // Seven stops at i/6 space the six hue sectors evenly, with red at both ends so that hue 0 and
    // hue 360 match.
    const IColor hues[] = {{255, 255, 0, 0}, {255, 255, 255, 0}, {255, 0, 255, 0}, {255, 0, 255, 255},
                           {255, 0, 0, 255}, {255, 255, 0, 255}, {255, 255, 0, 0}};
    for (int i = 0; i < 7; ++i)
        strip.AddStop(hues[i], i / 6.f);
    g.FillRect(strip, parts.Hue);
    if (valid)
    {
        // The marker's x is Hue's share of 360 along the strip, drawn 4 pixels wide.
        const float x = parts.Hue.L + parts.Hue.W() * Hue / 360.f;
        g.FillRect(IPattern(COLOR_WHITE), IRECT(x - 2.f, parts.Hue.T, x + 2.f, parts.Hue.B));
    }
}

void ColorSelectorPlane::DrawMap(IGraphics& g, const IRECT& r) const
{
    // White blends to the pure hue left to right, then black fades in from top to bottom over it.
    // This matches MapX as saturation and MapY as 1 minus value.
    const IColor pure = HSVToColor({Hue, 1.0, 1.0}, 255);
    g.FillRect(IPattern::CreateLinearGradient(r.L, r.MH(), r.R, r.MH(), {{COLOR_WHITE, 0.f}, {pure, 1.f}}),
               r);
    g.FillRect(IPattern::CreateLinearGradient(r.MW(), r.T, r.MW(), r.B,
                                              {{IColor(0, 0, 0, 0), 0.f}, {IColor(255, 0, 0, 0), 1.f}}),
               r);
}

void ColorSelectorPlane::DrawCursor(IGraphics& g) const
{
    const IRECT map = MapCursor.Rect();
    const float x = map.L + MapX * map.W(), y = map.T + MapY * map.H();
    // Two concentric rings keep the cursor visible on both light and dark parts of the map.
    g.DrawCircle(IPattern(COLOR_WHITE), x, y, 5.f, nullptr, 2.f);
    g.DrawCircle(IPattern(COLOR_BLACK), x, y, 4.f, nullptr, 1.f);
}

} // namespace ZADRIX
