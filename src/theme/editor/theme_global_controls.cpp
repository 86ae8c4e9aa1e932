/*
 * Connects the header's two global offset values and the two list splitters to the theme editor
 * panel. The offset plane splits its rect into a saturation half and a brightness half. A press
 * picks a half, drags go to that half's variable, and a release ends the edit. Each change writes
 * the offset into the colour manager and recomputes every output. A splitter drag turns the
 * pointer's x into a clamped width fraction of the panel, then asks the panel to lay itself out
 * again.
 */
#include "theme/editor/theme_global_controls.h"

#include <algorithm>

#include "framework/graphics/igraphics.h"
#include "theme/color_manager.h"
#include "theme/editor/theme_editor_panel.h"
#include "theme/editor/theme_nodes.h"

namespace ZADRIX
{

// ------------------------------------------------------------------ global offsets

void GlobalControlsPlane::Construct(Hub* hub, ThemeEditorPanel* panel)
{
    ControlsHub = hub;
    Panel = panel;
    ConstructAndRegister(hub, "GlobalControlsPlane", -1, nullptr, nullptr, nullptr, true);
    DrawStyleEnabled = false;
    // Each callback copies the variable's value into the manager before UpdateAllOutputs, so the
    // recolouring uses the new offset.
    SatChanged = [this]
    {
        if (!Panel) return;
        Panel->Manager->GlobalSaturation = static_cast<float>(GlobalSatValue);
        Panel->Manager->UpdateAllOutputs();
        RePaint(nullptr);
    };
    BriChanged = [this]
    {
        if (!Panel) return;
        Panel->Manager->GlobalBrightness = static_cast<float>(GlobalBriValue);
        Panel->Manager->UpdateAllOutputs();
        RePaint(nullptr);
    };
    // The variables edit GlobalSatValue and GlobalBriValue in place and run the matching callback
    // on change.
    SetupInnerVariable(SatVariable, hub, "V_GlobalSat", "G.Sat", &GlobalSatValue, &SatChanged);
    SetupInnerVariable(BriVariable, hub, "V_GlobalBri", "G.Bri", &GlobalBriValue, &BriChanged);
    SetupRemotes();
}

void GlobalControlsPlane::SetupRemotes()
{
    RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl& c, Plane&, const IRECT& r)
        {
            if (!Panel) return;
            // Reloaded from the manager on every draw, so offsets changed elsewhere in the engine
            // show without a callback.
            GlobalSatValue = Panel->Manager->GlobalSaturation;
            GlobalBriValue = Panel->Manager->GlobalBrightness;
            DrawInnerVariable(SatVariable, g, c, SatRect(r));
            DrawInnerVariable(BriVariable, g, c, BriRect(r));
        }));
    RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl& c, Plane&, const IRECT& r, float x, float y, const IMouseMod& mod)
        {
            if (!Panel) return;
            // A press in the middle gap hits neither half, starts no edit and only repaints.
            if (SatRect(r).Contains(x, y))
            {
                SatEditing = true;
                PressInnerVariable(SatVariable, c, SatRect(r), x, y, mod);
            }
            else if (BriRect(r).Contains(x, y))
            {
                BriEditing = true;
                PressInnerVariable(BriVariable, c, BriRect(r), x, y, mod);
            }
            RePaint(nullptr);
        }));
    RemoteFuncs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl& c, Plane&, const IRECT& r, float x, float y, float dx, float dy,
               const IMouseMod& mod)
        {
            // Drags are ignored unless a press inside one of the halves started an edit.
            if (!Panel || !(SatEditing || BriEditing)) return;
            if (SatEditing) DragInnerVariable(SatVariable, c, SatRect(r), x, y, dx, dy, mod);
            if (BriEditing) DragInnerVariable(BriVariable, c, BriRect(r), x, y, dx, dy, mod);
            RePaint(nullptr);
        }));
    RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl& c, Plane&, const IRECT& r, float x, float y, const IMouseMod& mod)
        {
            // Runs even without a panel and clears both flags, so a later drag cannot carry on a
            // finished edit.
            if (SatEditing) ReleaseInnerVariable(SatVariable, c, SatRect(r), x, y, mod);
            if (BriEditing) ReleaseInnerVariable(BriVariable, c, BriRect(r), x, y, mod);
            SatEditing = BriEditing = false;
        }));
}

// ------------------------------------------------------------------ splitters

float ResizeHandle::ClampListFraction(float f, float other)
{
    // Example: with other at 0.4, m is 0.4, so f is clamped to [0.1, 0.4] and 0.6 becomes 0.4.
    // When other exceeds 0.7, m drops below 0.1 and the range becomes [m, 0.1].
    const float m = 0.8f - other;
    const float lo = std::min(m, 0.1f), hi = std::max(m, 0.1f);
    return f < lo ? lo : f > hi ? hi : f;
}

void ResizeHandle::Construct(Hub* hub, ThemeEditorPanel* panel)
{
    HandleHub = hub;
    Panel = panel;
    ConstructAndRegister(hub, IsBase ? "ResizeBase" : "ResizeOut", -1, nullptr, nullptr, nullptr, true);
    DrawStyleEnabled = false;
    SetupRemotes();
}

void ResizeHandle::SetupRemotes()
{
    RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT& r) {
            // Translucent white while hovered or dragged, fully transparent otherwise.
            g.FillRect(IPattern(MouseIsOver || Dragging ? IColor(100, 255, 255, 255) : IColor(0, 0, 0, 0)),
                       r);
        }));
    // Hover changes only the highlight, so entering and leaving just repaint.
    RemoteFuncs.MouseOver.push_back(std::make_shared<MouseFunc>(
        [](IControl&, Plane& p, const IRECT&, float, float, const IMouseMod&) { p.RePaint(nullptr); }));
    RemoteFuncs.MouseOut.push_back(std::make_shared<DrawFunc>(
        [](IGraphics&, IControl&, Plane& p, const IRECT&) { p.RePaint(nullptr); }));
    RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { Dragging = true; }));
    RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            Dragging = false;
            RePaint(nullptr);
        }));
    RemoteFuncs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float, float, float, const IMouseMod&)
        {
            if (!Dragging || !Panel) return;
            const IRECT p = Panel->Panel.Rect();
            // Written as a negation so that a zero, negative or NaN width also stops the division
            // below.
            if (!(p.W() > 0.f)) return;
            // The base fraction is measured from the panel's left edge and the output fraction
            // from its right. For example, with L 100, W 500 and x 300, f is 0.4.
            if (IsBase)
                Panel->BaseListWidth = ClampListFraction((x - p.L) / p.W(), Panel->OutputListWidth);
            else
                Panel->OutputListWidth = ClampListFraction((p.R - x) / p.W(), Panel->BaseListWidth);
            // Recomputes the layout from the new fractions so the lists and the graph follow the
            // drag.
            Panel->UpdateBounds();
        }));
}

} // namespace ZADRIX
