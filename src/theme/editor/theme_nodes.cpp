/*
 * Draws the theme editor's node graph and turns mouse input on it into edits. Base-colour nodes,
 * output nodes and the connection layer all read and change one ColorManager through
 * Panel->Manager, which holds the selection, the clipboard and the state of a pending connection.
 * Each node's Geometry is rebuilt from the node rectangle on every paint and mouse event, so the
 * hit areas always match what was last drawn. A connection drag begins with a press on a base
 * node's port, and the layer's drag handler moves its loose end. A release on an output node hands
 * the drag to EndConnectionDrag, and a release on the layer cancels it. The angle, saturation and
 * brightness fields are Variables drawn inside a node's rectangle rather than laid out on their
 * own.
 */
#include "theme/editor/theme_nodes.h"

#include <algorithm>
#include <cmath>

#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"
#include "theme/color_manager.h"
#include "theme/editor/theme_editor_panel.h"
#include "ui/hub.h"

namespace ZADRIX
{

namespace
{

const IColor kBaseNodeFill(255, 30, 30, 30);
const IColor kOutputNodeFill(255, 35, 35, 35);
const IColor kDimName(255, 160, 160, 160);
const IColor kBoxFill(255, 60, 60, 60);
const IColor kBoxFillEmpty(255, 30, 30, 30);
const IColor kDebugOnFill(255, 50, 200, 50);
const IColor kPreviewOutline(100, 80, 80, 80);
const IColor kSelectedStopRing(255, 255, 165, 0);
const IColor kPortDragging(255, 255, 0, 255);
const IColor kWire(255, 120, 120, 120);
const IColor kLooseWire(150, 255, 255, 255);

IText NameText(const IColor& color)
{
    // Copies the default style and changes only the foreground colour, so all node text shares one
    // font and size.
    IText text = DefaultTextStyle();
    text.mFGColor = color;
    return text;
}

// The checkerboard goes down first, inset by 2 px with cells a quarter of the preview height (10
// px for a 40 px preview), so translucent stops show through the gradient; the outline is stroked
// last so it sits on top.
void DrawPreview(IGraphics& g, const IRECT& preview, const ZadrixColor& color, float angle)
{
    ThemeEditorPanel::DrawCheckerboard(g, preview.GetPadded(-2.f), 0.25f * preview.H());
    g.PathClear();
    g.PathRect(preview);
    g.PathFill(SetGradientRect(color.Pattern(), preview, angle, false));
    g.DrawRect(IPattern(kPreviewOutline), preview, nullptr, 1.f);
}

// The letter is fitted at 0.8 of the box, leaving a margin inside the 2 px rounded border.
void DrawLetterBox(IGraphics& g, const IRECT& box, const char* letter, const IColor& fill)
{
    g.FillRoundRect(IPattern(fill), box, 2.f);
    g.DrawRoundRect(IPattern(COLOR_GRAY), box, 2.f, nullptr, 1.f);
    DrawTextInsideRect(g, box, letter, NameText(COLOR_WHITE), nullptr, 0.8f);
}

} // namespace

// ------------------------------------------------------------------ inner variables

void SetupInnerVariable(Variable& variable, Hub* hub, const std::string& id, const std::string& label,
                        double* target, std::function<void()>* changed)
{
    PlaneStyle style(0.2f, IColor(255, 45, 45, 50), IBlend());
    style.TextColor = ZadrixColor(COLOR_WHITE);
    style.Shades[2] = ZadrixColor(IColor(255, 70, 70, 90));
    // The id is built by the caller from the node's name, so each node registers its own distinct
    // variable with the hub.
    variable.ConstructAndRegister(hub, id, -1, nullptr, &style, nullptr, false);
    // The variable writes its double straight into target and then calls changed; both are members
    // of the owning node, so they live exactly as long as the variable does.
    variable.Changer.Kind = VarChanger::kDouble;
    variable.Changer.DoubleTarget = target;
    variable.Changer.ChangeFunc = changed;
    // The theme follows every drag step, not only the release.
    variable.Changer.NotifyWhileDragging = true;
    variable.Name = label;
    variable.DrawText = true;
    variable.RemoteFunctions();
}

void DrawInnerVariable(Variable& variable, IGraphics& g, IControl& c, const IRECT& box)
{
    // Each inner-variable helper sets the layout rect first, because the variable has no layout of
    // its own and must draw and hit-test in whatever box the node computed for this event.
    variable.Layout->Rect = box;
    variable.Draw(g, c, variable, box);
}

void PressInnerVariable(Variable& variable, IControl& c, const IRECT& box, float x, float y,
                        const IMouseMod& mod)
{
    variable.Layout->Rect = box;
    variable.MouseDown(c, variable, box, x, y, mod);
}

void DragInnerVariable(Variable& variable, IControl& c, const IRECT& box, float x, float y, float dx,
                       float dy, const IMouseMod& mod)
{
    variable.Layout->Rect = box;
    variable.MouseDrag(c, variable, box, x, y, dx, dy, mod);
}

void ReleaseInnerVariable(Variable& variable, IControl& c, const IRECT& box, float x, float y,
                          const IMouseMod& mod)
{
    variable.Layout->Rect = box;
    variable.MouseUp(c, variable, box, x, y, mod);
}

// ------------------------------------------------------------------ base node

ColorNodePlane::Geometry::Geometry(const IRECT& r)
{
    // Vertical sizes scale with the node height H, and the title strip is split by the inner
    // width. For r = (0,0,400,100): Inner is (5,5,395,95), TitleBottom is 27.5, Name ends at x
    // 239, DebugBox spans x 241 to 276, AngleBox spans x 280 to 393, and Preview is
    // (10,32.5,361,90).
    const float H = r.H();
    Inner = IRECT(r.L + 0.05f * H, r.T + 0.05f * H, r.R - 0.05f * H, r.B - 0.05f * H);
    const float Wi = Inner.W();
    TitleBottom = r.T + 0.275f * H;
    Name = IRECT(Inner.L, Inner.T, Inner.R - 0.4f * Wi, TitleBottom);
    DebugBox = IRECT(Inner.R - 0.4f * Wi + 2.f, Inner.T + 2.f, Inner.R - 0.3f * Wi - 2.f, TitleBottom - 2.f);
    AngleBox = IRECT(Inner.R - 0.3f * Wi + 2.f, Inner.T + 2.f, Inner.R - 2.f, TitleBottom - 2.f);
    Preview = IRECT(r.L + 0.1f * H, r.T + 0.325f * H, r.R - 0.39f * H, r.B - 0.1f * H);
    // With H = 100 the port is centred at (383, 61.25) with radius 12, and PortPress (371..395,
    // 49.25..73.25) is exactly the bounding square of that circle.
    PortRadius = 0.12f * H;
    PortX = r.R - 0.17f * H;
    PortY = r.T + 0.6125f * H;
    PortPress = IRECT(r.R - 0.29f * H, r.T + 0.4925f * H, r.R - 0.05f * H, r.T + 0.7325f * H);
    // The max keeps the box at least 1 px tall; it only applies when 0.1775·H is under 1, that is
    // on nodes under about 5.6 px high. CopyBox below follows the same rule.
    PasteBox = IRECT(r.R - 0.29f * H, r.T + 0.295f * H, r.R - 0.05f * H,
                     std::max(r.T + 0.4725f * H, r.T + 0.295f * H + 1.f));
    CopyBox = IRECT(r.R - 0.29f * H, r.T + 0.7525f * H, r.R - 0.05f * H,
                    std::max(r.B - 0.07f * H, r.T + 0.7525f * H + 1.f));
    // Both depend on the preview height; for a 57.5 px preview a marker has radius 8.625 and a
    // press within 17.25 px in x picks a stop.
    StopRadius = 0.15f * Preview.H();
    PickThreshold = 0.3f * Preview.H();
}

ColorNodePlane::ColorNodePlane(Hub* hub, ThemeEditorPanel* panel, const std::string& name)
    : NodeHub(hub), Panel(panel), Name(name)
{
    ConstructAndRegister(hub, "ColorNodePlane", -1, nullptr, nullptr, nullptr, false);
    DrawStyleEnabled = false;
    // Runs on every drag step of the angle field, because NotifyWhileDragging is set. It does
    // nothing when the base no longer exists in the manager.
    AngleChanged = [this]
    {
        if (!GetBase() || !Panel) return;
        Panel->Manager->SetBaseAngle(Name, static_cast<float>(AngleValue));
        RePaint(nullptr);
    };
    SetupInnerVariable(AngleVariable, hub, "V_Angle_" + Name, "", &AngleValue, &AngleChanged);
    SetupRemotes();
}

BaseColorWrapper* ColorNodePlane::GetBase() const
{
    return Panel ? Panel->Manager->GetBase(Name) : nullptr;
}

void ColorNodePlane::SetupRemotes()
{
    // Each callback ignores its Plane argument and forwards to the private member, since the plane
    // is this node.
    RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl& c, Plane&, const IRECT& r) { Draw(g, c, r); }));
    RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl& c, Plane&, const IRECT& r, float x, float y, const IMouseMod& mod)
        { Press(c, r, x, y, mod); }));
    RemoteFuncs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl& c, Plane&, const IRECT& r, float x, float y, float dx, float dy,
               const IMouseMod& mod) { Drag(c, r, x, y, dx, dy, mod); }));
    RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl& c, Plane&, const IRECT& r, float x, float y, const IMouseMod& mod)
        { Release(c, r, x, y, mod); }));
    RemoteFuncs.MouseDouble.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT& r, float x, float y, const IMouseMod&)
        { DoubleClick(r, x, y); }));
}

void ColorNodePlane::Draw(IGraphics& g, IControl& c, const IRECT& r)
{
    // The body is filled before the base lookup, so a node whose base is missing still shows as an
    // empty box.
    g.FillRoundRect(IPattern(kBaseNodeFill), r, 5.f);
    const BaseColorWrapper* base = GetBase();
    if (!base || !base->Color) return;
    const ColorManager& manager = *Panel->Manager;
    const Geometry geo(r);
    const bool selected = manager.SelectedBase == Name;

    DrawTextInsideRect(g, geo.Name, base->Name, NameText(selected ? COLOR_WHITE : kDimName), nullptr, 0.6f);

    g.FillRoundRect(IPattern(base->DebugRed ? kDebugOnFill : kBoxFill), geo.DebugBox, 3.f);
    g.DrawRoundRect(IPattern(COLOR_GRAY), geo.DebugBox, 3.f, nullptr, 1.f);
    DrawTextInsideRect(g, geo.DebugBox, "TC", NameText(COLOR_WHITE), nullptr, 0.7f);

    // Reloaded on every paint so the field shows the angle the base holds now, not the last value
    // the field wrote.
    AngleValue = base->Angle;
    DrawInnerVariable(AngleVariable, g, c, geo.AngleBox);

    DrawPreview(g, geo.Preview, *base->Color, base->Angle);

    const float cy = geo.Preview.MH();
    // Each marker is three discs: black at radius+2, a ring at radius+1, and the stop colour at
    // radius. A marker is drawn as selected only when this node is the selected base and its index
    // equals SelectedStop; with StopRadius 8.625 its core grows to 15.525.
    for (int i = 0; i < base->Color->NStops(); ++i)
    {
        const IColorStop& stop = base->Color->GetStop(i);
        const bool isSelected = selected && manager.SelectedStop == i;
        const float radius = geo.StopRadius * (isSelected ? 1.8f : 1.f);
        const float x = geo.StopX(stop.mOffset);
        g.FillCircle(IPattern(COLOR_BLACK), x, cy, radius + 2.f);
        g.FillCircle(IPattern(isSelected ? kSelectedStopRing : COLOR_WHITE), x, cy, radius + 1.f);
        g.FillCircle(IPattern(stop.mColor), x, cy, radius);
    }

    // The port is highlighted only on the node that a pending connection started from.
    const bool dragging = manager.ConnectionDragActive && manager.ConnectionDragBase == Name;
    g.FillCircle(IPattern(dragging ? kPortDragging : COLOR_GRAY), geo.PortX, geo.PortY, geo.PortRadius);
    g.DrawCircle(IPattern(COLOR_BLACK), geo.PortX, geo.PortY, geo.PortRadius, nullptr, 1.f);

    DrawLetterBox(g, geo.CopyBox, "C", kBoxFill);
    // The paste box is drawn dim while the clipboard holds no colour.
    DrawLetterBox(g, geo.PasteBox, "P", manager.ClipboardColorValid ? kBoxFill : kBoxFillEmpty);
}

int ColorNodePlane::PickStop(const Geometry& geo, float x) const
{
    const BaseColorWrapper* base = GetBase();
    if (!base || !base->Color) return -1;
    int picked = -1;
    // Any real distance is below this start value; the threshold test is what actually bounds the
    // pick. For stops at x 10 and 361 with a threshold of 17.25, a press at x 20 picks stop 0 (d =
    // 10).
    float best = 10000.f;
    for (int i = 0; i < base->Color->NStops(); ++i)
    {
        const float d = std::fabs(x - geo.StopX(base->Color->GetStop(i).mOffset));
        if (d < best && d < geo.PickThreshold)
        {
            best = d;
            picked = i;
        }
    }
    return picked;
}

void ColorNodePlane::Press(IControl& c, const IRECT& r, float x, float y, const IMouseMod& mod)
{
    BaseColorWrapper* base = GetBase();
    if (!base || !base->Color) return;
    ThemeEditorPanel& panel = *Panel;
    ColorManager& manager = *panel.Manager;
    const Geometry geo(r);
    // Hit tests run in a fixed order and the first match wins. Stops come late because they are
    // picked by x alone: a press on the title text directly above a stop still selects that stop.
    if (geo.AngleBox.Contains(x, y))
    {
        AngleEditing = true;
        PressInnerVariable(AngleVariable, c, geo.AngleBox, x, y, mod);
        RePaint(nullptr);
    }
    else if (geo.DebugBox.Contains(x, y))
    {
        manager.ToggleBaseDebugRed(Name);
        RePaint(nullptr);
    }
    else if (geo.PortPress.Contains(x, y))
    {
        manager.StartConnectionDrag(Name);
        // The graph layer is repainted only while it is shown.
        if (!panel.Graph.Hidden) panel.Graph.RePaint(nullptr);
        RePaint(nullptr);
    }
    else if (geo.CopyBox.Contains(x, y))
    {
        manager.CopyBaseColor(Name);
        panel.ClipboardPreview.RePaint(nullptr);
        RePaint(nullptr);
    }
    else if (geo.PasteBox.Contains(x, y))
    {
        // The clipboard preview is repainted only when the paste succeeded; the node is repainted
        // in either case.
        if (manager.PasteBaseColor(Name)) panel.ClipboardPreview.RePaint(nullptr);
        RePaint(nullptr);
    }
    else if (const int stop = PickStop(geo, x); stop >= 0)
    {
        // Selecting a stop also selects this base. The list and the graph are repainted because
        // the graph draws the selected base's wires in white.
        manager.SelectedBase = Name;
        manager.SelectedStop = stop;
        panel.BaseList.TablePlane.RePaint(nullptr);
        panel.Graph.RePaint(nullptr);
        // Drag reads these to move the stop, and Release reads them to decide whether to open the
        // selector.
        DraggedStop = stop;
        StopDragging = true;
        RePaint(nullptr);
    }
    else
        PanelMoving = true;
}

void ColorNodePlane::Drag(IControl& c, const IRECT& r, float x, float y, float dx, float dy,
                          const IMouseMod& mod)
{
    ThemeEditorPanel& panel = *Panel;
    ColorManager& manager = *panel.Manager;
    const Geometry geo(r);
    // The branches below are independent ifs. While a connection is pending, the layer is
    // repainted each step so the loose wire follows the pointer.
    if (manager.ConnectionDragActive) panel.Graph.RePaint(nullptr);
    if (AngleEditing)
    {
        DragInnerVariable(AngleVariable, c, geo.AngleBox, x, y, dx, dy, mod);
        RePaint(nullptr);
    }
    if (StopDragging)
    {
        const BaseColorWrapper* base = GetBase();
        // Checked again on every step, because the stop list can change between the press and this
        // drag.
        if (base && base->Color && DraggedStop >= 0 && DraggedStop < base->Color->NStops())
        {
            // The offset is the x position across the preview, clamped to 0..1; with L = 10, W =
            // 351 and x = 185.5 it is 0.5. DraggedStop takes the index MoveStop returns, so later
            // steps address the stop at the index the manager reports.
            if (geo.Preview.W() > 1.f)
                DraggedStop = manager.MoveStop(Name, DraggedStop,
                                               std::clamp((x - geo.Preview.L) / geo.Preview.W(), 0.f, 1.f));
            else
                manager.UpdateAllOutputs();
            RePaint(nullptr);
        }
    }
    if (PanelMoving) panel.MovePanel(dx, dy);
}

void ColorNodePlane::Release(IControl& c, const IRECT& r, float x, float y, const IMouseMod& mod)
{
    PanelMoving = false;
    // When a stop was pressed and DragStarted is false, the release opens the colour selector for
    // that stop in a square 0.4 units wide, centred on the pointer.
    if (StopDragging && !DragStarted && Panel && DraggedStop >= 0)
        if (BaseColorWrapper* base = GetBase())
        {
            const float u = 0.2f * Panel->Unit();
            Panel->ShowColorSelector(base->Color, DraggedStop, IRECT(x - u, y - u, x + u, y + u));
        }
    StopDragging = false;
    if (AngleEditing)
    {
        // The variable gets its release before AngleEditing is cleared, so the final value is
        // delivered.
        ReleaseInnerVariable(AngleVariable, c, Geometry(r).AngleBox, x, y, mod);
        AngleEditing = false;
    }
}

void ColorNodePlane::DoubleClick(const IRECT& r, float x, float y)
{
    BaseColorWrapper* base = GetBase();
    if (!base || !base->Color) return;
    ColorManager& manager = *Panel->Manager;
    const Geometry geo(r);
    const int n = base->Color->NStops();
    int near = -1;
    // Unlike PickStop, this takes the first stop within the threshold, not the nearest one.
    for (int i = 0; i < n && near < 0; ++i)
        if (std::fabs(x - geo.StopX(base->Color->GetStop(i).mOffset)) < geo.PickThreshold) near = i;
    if (near >= 0)
    {
        // The last stop is never removed, so a gradient always keeps at least one.
        if (n <= 1) return;
        Panel->HideSelectorRequested = true;
        manager.RemoveStop(Name, near);
        // Cleared so that a later Release cannot open the selector for an index that may no longer
        // exist.
        DraggedStop = -1;
        RePaint(nullptr);
    }
    else if (geo.Preview.Contains(x, y))
    {
        // A stop is added only while there are 15 or fewer, so a gradient holds at most 16.
        if (n > 15) return;
        manager.AddStop(Name, std::clamp((x - geo.Preview.L) / geo.Preview.W(), 0.f, 1.f));
        RePaint(nullptr);
        PanelMoving = true;
    }
    else
        PanelMoving = true;
}

// ------------------------------------------------------------------ output node

OutputNodePlane::Geometry::Geometry(const IRECT& r, float unit)
{
    // For r = (0,0,400,100) and unit 20: title 27.5, xa 40, xb 90, h2 33.75, SatBox
    // (42,29.5,88,59.25), BriBox (42,63.25,88,93), and Preview (95,27.5,395,95); the port sits at
    // (20,61.25) with radius 15.
    const float H = r.H();
    Inner = IRECT(r.L + 0.05f * H, r.T + 0.05f * H, r.R - 0.05f * H, r.B - 0.05f * H);
    const float title = r.T + 0.275f * H;
    Name = IRECT(Inner.L, Inner.T, Inner.R, title);
    const float xa = r.L + 0.4f * H, xb = xa + 2.5f * unit;
    const float h2 = (Inner.B - title) / 2.f;
    SatBox = IRECT(xa + 2.f, title + 2.f, xb - 2.f, title + h2 - 2.f);
    BriBox = IRECT(xa + 2.f, Inner.B - h2 + 2.f, xb - 2.f, Inner.B - 2.f);
    float q = xb + 0.05f * H;
    // Keeps the preview at least 10 px wide on narrow nodes, even if it then overlaps the boxes.
    if (Inner.R - q < 10.f) q = Inner.R - 10.f;
    Preview = IRECT(q, title, Inner.R, Inner.B);
    PortRadius = 0.15f * H;
    PortX = r.L + 0.2f * H;
    PortY = r.T + 0.6125f * H;
}

OutputNodePlane::OutputNodePlane(Hub* hub, ThemeEditorPanel* panel, const std::string& name)
    : NodeHub(hub), Panel(panel), Name(name)
{
    ConstructAndRegister(hub, "OutputNodePlane", -1, nullptr, nullptr, nullptr, false);
    DrawStyleEnabled = false;
    // Repaints only when the manager reports that the saturation was set; BriChanged below does
    // the same for brightness.
    SatChanged = [this]
    {
        if (Panel && Panel->Manager->SetConnectionSaturation(Name, static_cast<float>(SatValue)))
            RePaint(nullptr);
    };
    BriChanged = [this]
    {
        if (Panel && Panel->Manager->SetConnectionBrightness(Name, static_cast<float>(BriValue)))
            RePaint(nullptr);
    };
    SetupInnerVariable(SatVariable, hub, "V_Sat_" + Name, "S", &SatValue, &SatChanged);
    SetupInnerVariable(BriVariable, hub, "V_Bri_" + Name, "B", &BriValue, &BriChanged);
    SetupRemotes();
}

OutputGraphNode* OutputNodePlane::GetOutput() const
{
    return Panel ? Panel->Manager->GetOutput(Name) : nullptr;
}

void OutputNodePlane::SetupRemotes()
{
    RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl& c, Plane&, const IRECT& r)
        {
            g.FillRoundRect(IPattern(kOutputNodeFill), r, 5.f);
            const OutputGraphNode* output = GetOutput();
            if (!output) return;
            const Geometry geo(r, Panel->Unit());
            DrawTextInsideRect(g, geo.Name, std::string(output->Name), NameText(COLOR_WHITE), nullptr, 0.6f);
            // The fields are drawn only while a connection feeds this output, and they are loaded
            // from that connection on every paint.
            if (const GraphConnection* feed = Panel->Manager->GetFeedingConnection(Name))
            {
                SatValue = feed->Saturation;
                BriValue = feed->Brightness;
                DrawInnerVariable(SatVariable, g, c, geo.SatBox);
                DrawInnerVariable(BriVariable, g, c, geo.BriBox);
            }
            DrawPreview(g, geo.Preview, output->Color, output->Color.Angle);
            g.FillCircle(IPattern(COLOR_GRAY), geo.PortX, geo.PortY, geo.PortRadius);
            g.DrawCircle(IPattern(COLOR_BLACK), geo.PortX, geo.PortY, geo.PortRadius, nullptr, 1.f);
        }));
    RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl& c, Plane&, const IRECT& r, float x, float y, const IMouseMod& mod)
        {
            // Without a feeding connection a press does nothing here, so there is nothing to edit.
            if (!Panel || !Panel->Manager->GetFeedingConnection(Name)) return;
            const Geometry geo(r, Panel->Unit());
            if (geo.SatBox.Contains(x, y))
            {
                SatEditing = true;
                PressInnerVariable(SatVariable, c, geo.SatBox, x, y, mod);
            }
            else if (geo.BriBox.Contains(x, y))
            {
                BriEditing = true;
                PressInnerVariable(BriVariable, c, geo.BriBox, x, y, mod);
            }
            RePaint(nullptr);
        }));
    RemoteFuncs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl& c, Plane&, const IRECT& r, float x, float y, float dx, float dy,
               const IMouseMod& mod)
        {
            if (!Panel) return;
            const Geometry geo(r, Panel->Unit());
            if (SatEditing) DragInnerVariable(SatVariable, c, geo.SatBox, x, y, dx, dy, mod);
            if (BriEditing) DragInnerVariable(BriVariable, c, geo.BriBox, x, y, dx, dy, mod);
            RePaint(nullptr);
        }));
    RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl& c, Plane&, const IRECT& r, float x, float y, const IMouseMod& mod)
        {
            if (!Panel) return;
            const Geometry geo(r, Panel->Unit());
            if (SatEditing) ReleaseInnerVariable(SatVariable, c, geo.SatBox, x, y, mod);
            if (BriEditing) ReleaseInnerVariable(BriVariable, c, geo.BriBox, x, y, mod);
            SatEditing = BriEditing = false;
            ColorManager& manager = *Panel->Manager;
            // A release here completes a pending connection onto this output, and the graph and
            // lists are repainted to show it.
            if (manager.ConnectionDragActive)
            {
                manager.EndConnectionDrag(Name);
                Panel->Graph.RePaint(nullptr);
                Panel->RepaintLists();
            }
        }));
}

// ------------------------------------------------------------------ graph layer

void GraphLayer::Construct(Hub* hub, ThemeEditorPanel* panel)
{
    LayerHub = hub;
    Panel = panel;
    ConstructAndRegister(hub, "GraphLayer", -1, nullptr, nullptr, nullptr, true);
    DrawStyleEnabled = false;
    // The callbacks dereference Panel without a check, so they are installed only when a panel is
    // given.
    if (panel) SetupRemotes();
}

void GraphLayer::SetupRemotes()
{
    RemoteFuncs.Draw.push_back(
        std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT&) { Draw(g); }));
    RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&)
        {
            // A press on the empty layer drags the panel until the release.
            PanelMoving = true;
            // A press in the panel outside an open selector closes it.
            if (Panel->SelectorShown && !Panel->Selector.Rect().Contains(x, y))
                Panel->HideSelectorRequested = true;
        }));
    RemoteFuncs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, float dx, float dy, const IMouseMod&)
        {
            ColorManager& manager = *Panel->Manager;
            if (manager.ConnectionDragActive)
            {
                // Draw uses this point as the loose end of the pending wire.
                manager.ConnectionDragPoint = {x, y};
                RePaint(nullptr);
            }
            if (PanelMoving) Panel->MovePanel(dx, dy);
        }));
    RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            PanelMoving = false;
            ColorManager& manager = *Panel->Manager;
            // A pending connection that reaches this handler is cancelled, and the layer and lists
            // are repainted.
            if (manager.ConnectionDragActive)
            {
                manager.CancelConnectionDrag();
                RePaint(nullptr);
                Panel->RepaintLists();
            }
        }));
}

namespace
{

void Wire(IGraphics& g, float xs, float ys, float xe, float ye, const IColor& color, float width)
{
    // The control points sit half the horizontal distance out from each end, so the curve leaves
    // and enters horizontally. For xs = 100 and xe = 300, both control points are at x 200. fabs
    // keeps them pointing out even when the end lies left of the start.
    const float d = std::fabs(xe - xs) / 2.f;
    g.PathClear();
    g.PathMoveTo(xs, ys);
    g.PathCubicBezierTo(xs + d, ys, xe - d, ye, xe, ye);
    g.PathStroke(IPattern(color), width);
}

} // namespace

void GraphLayer::Draw(IGraphics& g)
{
    if (!Panel) return;
    const ColorManager& manager = *Panel->Manager;
    // The line width scales with the panel unit.
    const float width = 0.016f * Panel->Unit();
    const IRECT layer = Rect();
    for (const GraphConnection& c : manager.Connections())
    {
        // Connections whose base or output row is hidden are not drawn.
        if (Panel->BaseRowHidden(c.BaseName) || Panel->OutputRowHidden(c.OutputName)) continue;
        const IRECT b = Panel->GetBaseNodeRect(c.BaseName);
        const IRECT o = Panel->GetOutputNodeRect(c.OutputName);
        // The negated test also skips a rect whose width is NaN.
        if (!(b.W() > 0.f) || !(o.W() > 0.f)) continue;
        // A wire starts 5% of the base node's width inside its right edge, at mid-height, and ends
        // 5% inside the output node's left edge, at 62.5% of its height.
        const float xs = b.R - 0.05f * b.W(), ys = b.MH();
        const float xe = o.L + 0.05f * o.W(), ye = o.T + 0.625f * o.H();
        // A wire is culled only when both ends lie above the layer or both lie below it; a wire
        // that crosses the layer is still drawn.
        if ((ys < layer.T && ye < layer.T) || (ys > layer.B && ye > layer.B)) continue;
        Wire(g, xs, ys, xe, ye, c.BaseName == manager.SelectedBase ? COLOR_WHITE : kWire, width);
    }
    if (!manager.ConnectionDragActive) return;
    const IRECT b = Panel->GetBaseNodeRect(manager.ConnectionDragBase);
    // Until the layer has seen a drag the loose end has no place: nothing to draw.
    const Point end = manager.ConnectionDragPoint;
    if (!(b.W() > 0.f) || end.x < -1e30 || end.y < -1e30) return;
    // The pending wire starts from the same point on its base node as the finished wires.
    Wire(g, b.R - 0.05f * b.W(), b.MH(), static_cast<float>(end.x), static_cast<float>(end.y), kLooseWire,
         width);
}

} // namespace ZADRIX
