/*
 * Builds and runs the editor around a curve chain that it borrows and does not own. The
 * constructor points the chain's key snapping at this editor and sets up the feather icon drawer.
 * Construct, called next, registers the plane, installs the plane callbacks through
 * RemoteFunctions, loads the icons and builds the simplify tolerance slider. The mapping methods
 * turn curve fractions into pixels and back, either linearly across the plane or through the
 * chain's bridge, with an optional log warp. Points and editing flags live in the chain. OnIdle
 * drives the chain's update steps, and each editing handler reports back through TellEdited.
 */
#include "curves/editor/curve_editor.h"

#include <algorithm>
#include <cmath>

#include "curves/curve_geometry.h"
#include "curves/data_pixel_bridge.h"
#include "foundation/drawing/image_drawing.h"
#include "foundation/number_text.h"
#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/plug_master.h"
#include "ui/tables/variable.h"
#include "ui/widgets/keyboard.h"

namespace ZADRIX
{

namespace
{

// Each colour channel is multiplied by factor, truncated to int and clamped to 0..255, and the
// alpha is replaced rather than scaled. With factor 2, a channel of 100 becomes 200 and one of 180
// becomes 360, clamped to 255.
IColor Brightened(const IColor& c, float factor, int alpha)
{
    auto channel = [factor](int v) { return std::clamp(static_cast<int>(v * factor), 0, 255); };
    return IColor(alpha, channel(c.R), channel(c.G), channel(c.B));
}

// The slider's value as shown: a percentage with two decimals, not trimmed.
std::string TolerancePercentText(double shown)
{
    return NumToString(shown, 2, false) + "%";
}

} // namespace

// These are the defaults only. The fill takes violet's alpha times 0.1, truncated to int, and the
// segment highlight is violet brightened twice and opaque. Construct later overrides the point
// blend weight and most of the menu style.
CurveEditor::Look::Look()
    : PointBlend(EBlend::Default, 1.f), ActiveColor(COLOR_ORANGE), AdjusterColor(COLOR_ORANGE),
      PointColor(COLOR_VIOLET), LineColor(COLOR_VIOLET),
      SegmentHighlightColor(Brightened(COLOR_VIOLET, 2.f, 255)),
      FillColor(
          IColor(static_cast<int>(COLOR_VIOLET.A * 0.1f), COLOR_VIOLET.R, COLOR_VIOLET.G, COLOR_VIOLET.B)),
      MenuStyle(0.1f, IColor(255, 50, 50, 50), IBlend(EBlend::Default, 1.f))
{
}

// NoteRange reads the editor's LinkedKeyBoard on every call, so a keyboard linked after
// construction is still seen. It returns false with no keyboard or no keys and leaves first and
// last untouched. Otherwise it gives the notes of the first and last stored keys.
bool CurveEditor::LinkedKeys::NoteRange(double& first, double& last) const
{
    const KeyBoard* keys = Editor.LinkedKeyBoard;
    if (!keys || keys->Keys.empty()) return false;
    first = keys->Keys.front().Note;
    last = keys->Keys.back().Note;
    return true;
}

CurveEditor::CurveEditor(BezierChain& chain) : Chain(chain)
{
    Tags.Editor = this;
    // The chain keeps a pointer to a member of this editor, so the destructor must take it back.
    Chain.SnapKeys = &KeyRange;
    // The drawer fits a square of side m, the smaller of width and height, around the rect's
    // centre. It puts two triangles right of centre, the upper one at 0 degrees and the lower
    // turned 180, and the feather icon to their left. For a 40 by 20 rect, m is 20, the triangles
    // span cx+4.2 to cx+12.2, and the icon spans cx-15.8 to cx+4.2 at full square height.
    DrawSmoothFeather = [this](IGraphics& g, const IRECT& rect, const IBlend& blend)
    {
        const float m = std::min(rect.W(), rect.H());
        const float cx = rect.MW(), cy = rect.MH();
        const IRECT Q(cx - m / 2.f, cy - m / 2.f, cx + m / 2.f, cy + m / 2.f);
        const IPattern& arrows = Colors.ActiveColor.Pattern();
        DrawTriangleInRectV2(g, IRECT(cx + 0.21f * m, Q.T + 0.15f * m, cx + 0.61f * m, Q.T + 0.35f * m),
                             arrows, &blend, 0.f, 0.f);
        DrawTriangleInRectV2(g, IRECT(cx + 0.21f * m, Q.T + 0.65f * m, cx + 0.61f * m, Q.T + 0.85f * m),
                             arrows, &blend, 180.f, 0.f);
        if (FeatherIcon)
            FeatherIcon->Draw(g, IRECT(cx - 0.79f * m, Q.T, cx + 0.21f * m, Q.B), &blend, 0.7f, 1.f, 0.5f,
                              false);
    };
}

CurveEditor::~CurveEditor()
{
    // The pointer is cleared only while it is still this editor's, so a range another editor
    // installed on the same chain is left in place.
    if (Chain.SnapKeys == &KeyRange) Chain.SnapKeys = nullptr;
    // An open menu holds callbacks into this editor: close it while they can still run.
    if (Chain.MenuOpen && HubPtr && HubPtr->Menu) HubPtr->Menu->CloseMenu(-100.f, -100.f);
    // The slider is detached here, before the unique_ptr destroys it along with the other members.
    if (ToleranceVariable) ToleranceVariable->Detach();
    // A gesture's worker must not outlive the slider it reports to.
    if (Chain.SimplifyActive) Chain.EndSimplify(false);
}

void CurveEditor::Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                            const PlaneStyle* style, LayoutRect* layoutRect, bool registerNode, bool reserved)
{
    // The hub is stored before the plane is registered so that the callbacks installed below can
    // reach it.
    HubPtr = hub;
    Tags.HubPtr = hub;
    CurvePlane.ConstructAndRegister(hub, name, paramIdx, rect, style, layoutRect, registerNode, reserved);
    RemoteFunctions();
    // Double clicks add and delete points, so they must arrive as double clicks.
    CurvePlane.DblAsSingleClick = false;
    // The plane may have no control yet. The flag is set on the plane above and on the control
    // here, and the repaint runs only once the control has a UI.
    if (CurvePlane.Control)
    {
        CurvePlane.Control->SetDblAsSingleClick(false);
        if (CurvePlane.Control->GetUI()) CurvePlane.Control->SetDirty(false, -1);
    }
    CurvePlane.DragThreshold = 1;

    Colors.PointBlend.mWeight = 0.35f;
    // Without a hub or image manager both icons stay null. The feather drawer and DrawPoints check
    // FeatherIcon before drawing it.
    if (hub && hub->ImageMan)
    {
        FeatherIcon = hub->ImageMan->Load("b_feather.svg", false);
        KeySnapIcon = hub->ImageMan->Load("b_keysnapvert_orange.svg", false);
    }

    PlaneStyle& menu = Colors.MenuStyle;
    menu.BGColor = ZadrixColor(IColor(255, 0x56, 0x2c, 0x2f));
    // The menu background uses the point blend's method at a fixed weight of 0.2.
    menu.BGBlend = IBlend(Colors.PointBlend.mMethod, 0.2f);
    menu.Radius = 0.7f;
    menu.RadiusRelative = true;
    menu.BorderOn = true;
    menu.BorderColor = Colors.ActiveColor;
    // The first shade is the active colour brightened 1.2 times at alpha 76.
    menu.Shades[0] = ZadrixColor(Brightened(Colors.ActiveColor.FirstColor(), 1.2f, 76));

    ToleranceVariable = std::make_unique<Variable>();
    Variable& slider = *ToleranceVariable;
    // The slider is registered under the editor's name plus a suffix, with parameter index -1.
    slider.ConstructAndRegister(hub, name + ":V_SimplifyTolerance", -1, nullptr, nullptr, nullptr, true);
    VarChanger& changer = slider.Changer;
    changer.Kind = VarChanger::kDouble;
    // The changer writes the chain's TolerancePosition directly, so the chain reads the slider's
    // value without a copy.
    changer.DoubleTarget = &Chain.TolerancePosition;
    // The slider shows 0 to 100 and starts at 50, storing shown divided by 100 and showing stored
    // times 100. A shown 37.5 is stored as 0.375.
    changer.Setup(
        0.0, 100.0, 50.0, 0, 200, [](double shown) { return shown / 100.0; },
        [](double stored) { return stored * 100.0; });
    changer.ValueToStringFunc = [](double shown) { return TolerancePercentText(shown); };
    // The changer keeps only a pointer to this function, so it is a member that lives as long as
    // the editor. With NotifyWhileDragging, every drag step asks the chain to simplify again.
    ToleranceChanged = [this] { Chain.AskForSimplify(); };
    changer.ChangeFunc = &ToleranceChanged;
    changer.NotifyWhileDragging = true;
    slider.Name = "simplify";
    // The slider starts from a copy of the menu style and then overrides the accent and text
    // colours.
    slider.Style = Colors.MenuStyle;
    slider.Style.ExtraColor1 = Colors.ActiveColor;
    slider.Style.TextColor = ZadrixColor(COLOR_WHITE);
    slider.Style.TextStyle.mFGColor = COLOR_WHITE;
    slider.RemoteFunctions();
}

void CurveEditor::RePaint()
{
    CurvePlane.RePaint(nullptr);
}

void CurveEditor::RePaintHover()
{
    IGraphics* g = HubPtr ? HubPtr->GetUI() : nullptr;
    // Between whole pixels a unit, a layer cut to a part lies on other pixels than the whole one
    // and its picture differs by a few levels: there the plane is drawn whole.
    if (!g || g->GetTotalScale() != std::floor(g->GetTotalScale()) || !DrawnHoverOnly || !HoverOnly())
        return RePaint();
    const IRECT now = HoverPicture(*g);
    // The repaint covers the hover as last drawn and as it is now, so the old spot is erased and
    // the new one drawn. If either is empty the other alone is used, and if both are empty nothing
    // is repainted.
    const IRECT changed = now.Empty() ? DrawnHover : DrawnHover.Empty() ? now : now.Union(DrawnHover);
    if (!changed.Empty()) CurvePlane.RePaintArea(changed);
}

void CurveEditor::OnIdle()
{
    // The flag and the point count are taken before the chain's idle step, which can clear the
    // flag or change the points. Either change repaints the plane.
    const bool updating = Chain.UpdatePending;
    const size_t before = Chain.Points.size();
    Chain.OnIdle();
    if (updating || before != Chain.Points.size()) RePaint();
    Tags.OnIdle();
    // The slider is removed only once a UI exists. Until then the flag stays set and the removal
    // is tried again on the next idle.
    if (Chain.RemoveToleranceControl && HubPtr && HubPtr->GetUI())
    {
        if (ToleranceVariable) ToleranceVariable->Detach();
        Chain.RemoveToleranceControl = false;
    }
}

float CurveEditor::TextSize(float factor) const
{
    // The master's text size is preferred. Otherwise a quarter of the reference length of the
    // editor's size is used, or of 1200 by 500 without a hub.
    if (HubPtr && HubPtr->Master) return factor * HubPtr->Master->GetTextSize();
    const float w = HubPtr ? HubPtr->EditorWidth() : 1200.f;
    const float h = HubPtr ? HubPtr->EditorHeight() : 500.f;
    return factor * 0.25f * ReferenceLength(IRECT(0.f, 0.f, w, h));
}

float CurveEditor::HandleRadius() const
{
    // With PointSize 1 and a text size of 20, r is 0.7 times 20, which is 14 pixels.
    return kHandleRadiusFactor * TextSize(Chain.Settings.PointSize);
}

IRECT CurveEditor::PlaneRect() const
{
    return CurvePlane.Rect();
}

IRECT CurveEditor::EditorRect() const
{
    // This is the master node's rect, or else a rect at the origin of the editor's size, or of
    // 1200 by 500 without a hub.
    if (HubPtr && HubPtr->Master) return HubPtr->Master->Node().Rect;
    return IRECT(0.f, 0.f, HubPtr ? HubPtr->EditorWidth() : 1200.f, HubPtr ? HubPtr->EditorHeight() : 500.f);
}

void CurveEditor::TellEdited()
{
    // Each plane handler that may edit calls this afterwards. The owner is told only when the
    // chain has an update pending or the user interacted.
    if (Chain.UpdatePending || Chain.UserInteracted) Chain.EditedFunc();
}

bool CurveEditor::Attached() const
{
    return CurvePlane.Control && CurvePlane.Control->GetUI();
}

float CurveEditor::BlendWeight() const
{
    // The plane style's blend weight is scaled by the plane's alpha. DrawPoints marks
    // multi-selections only when this is exactly 1.
    return CurvePlane.Style.Blend.mWeight * CurvePlane.Alpha;
}

bool CurveEditor::LeftDown() const
{
    return CurvePlane.MouseMod.L;
}

bool CurveEditor::LogWarpOn() const
{
    // The warp applies only when log scale is both switchable and switched on.
    return Chain.Settings.LogScaleSwitchable && Chain.Settings.LogScale;
}

// ---------------------------------------------------------------- mapping

float CurveEditor::Perc2PX(double x) const
{
    // The log warp is applied before any mapping. Without a bridge the fraction spans the plane
    // linearly, so 0.25 on a plane from 100 to 500 gives 200. With a bridge the fraction is placed
    // inside XRange and scaled to a data index. For XRange 0.2 to 0.6, 0.5 gives 0.4, which is
    // index 400 of 1000, and the bridge turns that into a pixel.
    const double s = LogWarpOn() ? CurveGeometry::LogWarp(x) : x;
    if (!Chain.Bridge)
    {
        const IRECT r = PlaneRect();
        return static_cast<float>(r.L + s * (r.R - r.L));
    }
    const double d = Chain.XRange[0] + s * (Chain.XRange[1] - Chain.XRange[0]);
    return static_cast<float>(Chain.Bridge->DataToPixel(d * Chain.Bridge->GetDataSize()));
}

// This inverts Perc2PX, but unlike PX2Perc it neither clamps the data fraction at 0 nor undoes the
// log warp. A plane of zero width, empty data or a zero XRange span all give 0.
double CurveEditor::UnclampedPX2Perc(float px) const
{
    double f = 0.0;
    if (!Chain.Bridge)
    {
        const IRECT r = PlaneRect();
        return r.R != r.L ? (px - r.L) / (static_cast<double>(r.R) - r.L) : 0.0;
    }
    const int32_t N = Chain.Bridge->GetDataSize();
    f = N > 0 ? Chain.Bridge->PixelToData(px) / N : 0.0;
    const double span = Chain.XRange[1] - Chain.XRange[0];
    return span != 0.0 ? (f - Chain.XRange[0]) / span : 0.0;
}

double CurveEditor::PX2Perc(float px) const
{
    double f = 0.0;
    if (!Chain.Bridge)
    {
        const IRECT r = PlaneRect();
        f = r.R != r.L ? (px - r.L) / (static_cast<double>(r.R) - r.L) : 0.0;
    }
    else
    {
        const int32_t N = Chain.Bridge->GetDataSize();
        f = N > 0 ? Chain.Bridge->PixelToData(px) / N : 0.0;
        // Data left of index 0 clamps to fraction 0, yet the result can still be negative. With
        // XRange 0.2 to 0.6, a fraction of 0 maps to -0.5.
        f = std::max(f, 0.0);
        const double span = Chain.XRange[1] - Chain.XRange[0];
        f = span != 0.0 ? (f - Chain.XRange[0]) / span : 0.0;
    }
    // The unwarp runs in both branches, so this inverts Perc2PX including the log warp.
    return LogWarpOn() ? CurveGeometry::LogUnwarp(f) : f;
}

double CurveEditor::PercToPY(double y) const
{
    const IRECT r = PlaneRect();
    const double top = Chain.YRange[0], bottom = Chain.YRange[1];
    // YRange[0] is the top value and YRange[1] the bottom. With YRange 1 to 0 on a plane from 0 to
    // 200, y 0.25 becomes 0.25, inverted to 0.75, which is pixel 150.
    return r.T + (static_cast<double>(r.B) - r.T) * (1.0 - (bottom + (top - bottom) * y));
}

double CurveEditor::PYToPerc(double py) const
{
    const IRECT r = PlaneRect();
    const double top = Chain.YRange[0], bottom = Chain.YRange[1];
    // This is the inverse of PercToPY, so pixel 150 gives back 0.25 in that example. A zero-height
    // plane is read as the top, and equal top and bottom values give 0.
    const double s = r.T == r.B ? 1.0 : 1.0 - (py - r.T) / (static_cast<double>(r.B) - r.T);
    return top == bottom ? 0.0 : (s - bottom) / (top - bottom);
}

double CurveEditor::GetYPercByPX(double px, IGraphics* g) const
{
    // The pixel becomes a clamped, unwarped curve x before the chain evaluates it with the current
    // smoothing setting.
    return BezierChain::GetYPercByXPerc(PX2Perc(static_cast<float>(px)), &Chain.Points,
                                        Chain.Settings.SmoothEnabled, g);
}

Point CurveEditor::PixelOf(const SplinePoint* p) const
{
    // Both coordinates are rounded through float, matching the float pixels the drawing code works
    // in.
    return {static_cast<double>(static_cast<float>(Perc2PX(p->xperc))),
            static_cast<double>(static_cast<float>(PercToPY(p->yperc)))};
}

// ---------------------------------------------------------------- highlights

void CurveEditor::AddHighLight(const std::string& id, SplinePoint* point, const IColor& color)
{
    Chain.AddHighLight(id, point, color);
    // The highlight shows at once. DrawPoints colours a point with the first highlight that names
    // it.
    RePaint();
}

int CurveEditor::HighLightIsThere(const std::string& id) const
{
    return Chain.HighLightIsThere(id);
}

void CurveEditor::DeleteHighLightByID(const std::string& id)
{
    Chain.DeleteHighLightByID(id);
    RePaint();
}

// ---------------------------------------------------------------- callbacks

void CurveEditor::RemoteFunctions()
{
    // Each call appends another set of entries to the plane's lists rather than replacing them.
    // The lambdas capture this editor.
    PlaneFuncs& f = CurvePlane.RemoteFuncs;
    // 1 draw
    f.Draw.push_back(std::make_shared<DrawFunc>());
    *f.Draw.back() = [this](IGraphics& g, IControl& c, Plane& p, const IRECT& r) { Draw(g, c, p, r); };
    // 2 mouse over: drop a far active point, then the hover evaluation
    f.MouseOver.push_back(std::make_shared<MouseFunc>());
    *f.MouseOver.back() = [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&)
    { OnMouseOver(x, y); };
    // 3 press; it and the other handlers that edit tell the owner of an edit at once
    f.MouseDown.push_back(std::make_shared<MouseFunc>());
    *f.MouseDown.back() = [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
    {
        OnMouseDown(x, y, mod);
        // TellEdited runs after the handler so that it sees the flags the handler just set.
        TellEdited();
    };
    // 4 drag
    f.MouseDrag.push_back(std::make_shared<DragFunc>());
    *f.MouseDrag.back() =
        [this](IControl&, Plane&, const IRECT&, float x, float y, float dx, float dy, const IMouseMod& mod)
    {
        OnMouseDrag(x, y, dx, dy, mod);
        TellEdited();
    };
    // 5 release
    f.MouseUp.push_back(std::make_shared<MouseFunc>());
    *f.MouseUp.back() = [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
    {
        OnMouseUp(x, y, mod);
        TellEdited();
    };
    // 6 double click
    f.MouseDouble.push_back(std::make_shared<MouseFunc>());
    *f.MouseDouble.back() = [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
    {
        OnMouseDouble(x, y, mod);
        TellEdited();
    };
    // 7 resize: selection areas and the line width follow the editor's size
    f.OnResize.push_back(std::make_shared<DrawFunc>());
    *f.OnResize.back() = [this](IGraphics&, IControl&, Plane&, const IRECT&) { OnResize(); };
    // 8 mouse over, second entry: let an open menu take the mouse once the pointer moved away
    f.MouseOver.push_back(std::make_shared<MouseFunc>());
    *f.MouseOver.back() = [this](IControl&, Plane& p, const IRECT&, float x, float y, const IMouseMod&)
    {
        if (!Chain.MenuOpen || !HubPtr || !HubPtr->Menu) return;
        // The overlay takes the mouse back once the pointer is 4 pixels from where it was pressed
        // on either axis. Pressed at 100,50, a pointer at 103,50 leaves the menu ignoring the
        // mouse, and one at 104,50 hands the mouse back.
        if (std::fabs(x - p.MouseDownPos.x) >= 4.f || std::fabs(y - p.MouseDownPos.y) >= 4.f)
        {
            Plane& overlay = HubPtr->Menu->Overlay;
            overlay.IgnoreMouse = false;
            if (overlay.Control) overlay.Control->SetIgnoreMouse(false);
        }
    };
    // 9 mouse over once: nothing
    f.MouseOverOnce.push_back(std::make_shared<MouseFunc>());
    *f.MouseOverOnce.back() = [](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) {};
    // 10 resize, second entry: the virtual point goes
    f.OnResize.push_back(std::make_shared<DrawFunc>());
    *f.OnResize.back() = [this](IGraphics&, IControl&, Plane&, const IRECT&)
    {
        Chain.Companions.clear();
        // DrawPoints draws the virtual point only while it is transient, so clearing the flag
        // hides the insertion point after a resize.
        Chain.VirtualPoint.transient = false;
    };
    // 11 mouse out
    f.MouseOut.push_back(std::make_shared<DrawFunc>());
    *f.MouseOut.back() = [this](IGraphics&, IControl&, Plane&, const IRECT&) { OnMouseOut(); };
    // 12 keys
    f.OnKeyDown.push_back(std::make_shared<KeyFunc>());
    *f.OnKeyDown.back() = [this](IGraphics&, IControl&, Plane& p, float, float, const IKeyPress& key)
    {
        // The plane's KeyHandled takes whatever OnKeyDown reports for this key.
        p.KeyHandled = OnKeyDown(key);
        TellEdited();
    };
}

} // namespace ZADRIX
