// The editor's paint: line, fill, handles with their glow, segment highlights and
// the work-area border revealed around the pointer.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "curves/data_pixel_bridge.h"
#include "curves/editor/curve_editor.h"
#include "foundation/drawing/image_drawing.h"
#include "foundation/drawing/picture_key.h"
#include "framework/graphics/box_blur.h"
#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{

namespace
{

// Pressed segments are padded by this ratio times half the dot's width.
constexpr float kGoldenRatio = 1.618033988749895f;
// Once the handle cache holds more than this many entries it is cleared whole on the next handle
// drawn.
constexpr int kMaxCachedHandles = 256;

IColor Resolved(ZadrixColor& color)
{
    return color.Resolve().FirstColor();
}

// Channels are multiplied by 0.2 and truncated, so 200 becomes 40, and the alpha is kept.
IColor Darkened(const IColor& c)
{
    auto channel = [](int v) { return std::clamp(static_cast<int>(v * 0.2f), 0, 255); };
    return IColor(c.A, channel(c.R), channel(c.G), channel(c.B));
}

IRECT ClippedTo(const IRECT& r, const IGraphics& g)
{
    // The rect is clamped to the graphics' pixel bounds.
    return IRECT(std::max(r.L, 0.f), std::max(r.T, 0.f), std::min(r.R, static_cast<float>(g.Width())),
                 std::min(r.B, static_cast<float>(g.Height())));
}

bool EqualsOrOverlaps(const IRECT& a, const IRECT& b)
{
    // Only a strict overlap counts, so rects that merely touch do not. A 0,0,10,10 rect and a
    // 10,0,20,10 rect give false. Equal rects count even when they have no area.
    return a == b || (a.L < b.R && b.L < a.R && a.T < b.B && b.T < a.B);
}

// The dark halo every drawing of the editor casts.
IShadow CurveShadow(float blur, bool foreground)
{
    // The blur is in device pixels, so callers multiply by the total scale. The offset is zero and
    // the opacity 0.5.
    return IShadow(IPattern(IColor::FromColorCodeStr("#16113f")), blur, 0.f, 0.f, 0.5f, foreground);
}

IRECT Joined(const IRECT& a, const IRECT& b)
{
    // A b without positive width and height, including a NaN or an empty intersection, never
    // enlarges a. An empty a simply takes b.
    if (!(b.W() > 0.f) || !(b.H() > 0.f)) return a;
    return a.Empty() ? b : a.Union(b);
}

} // namespace

// Painting runs in a fixed order. The pressed-segment mark and the points are drawn directly. Then
// a single layer collects the selection frame, the tags, the line, the hovered segment and the
// work-area border, and that layer gets the shadow. Afterwards the hover state is recorded for
// RePaintHover.
void CurveEditor::Draw(IGraphics& g, IControl&, Plane& p, const IRECT& P)
{
    // A hover left behind when the pointer went elsewhere.
    const int action = Chain.MouseAction;
    // The check treats action values from RubberBand to SelectionVerticalAdjuster as one numeric
    // range of gestures during which the hover is kept.
    if (Chain.Settings.ClearHoverOnLeave &&
        !(action >= BezierChain::RubberBand && action <= BezierChain::SelectionVerticalAdjuster) &&
        Chain.MultiSelection.empty() && !Chain.MenuOpen)
    {
        float mx = 0.f, my = 0.f;
        g.GetMouseLocation(mx, my);
        // The pointer counts as near while it is inside the plane or a mouse button is held.
        const bool near = P.ContainsEdges(mx, my) || p.MouseMod.L || p.MouseMod.R;
        const bool hovered = HubPtr && HubPtr->MouseOverPlane == &CurvePlane;
        // Repainting only after a change keeps a curve the pointer left from redrawing forever.
        if (!(near && hovered) && Chain.ActivePoint)
        {
            Chain.ActivePoint = nullptr;
            Chain.SelectionCopies.clear();
            RePaint();
        }
    }

    DrawBezierHighlight(g, true);
    DrawPoints(g);

    // A part drawn again (a hover) is the clip's extents, half a pixel of slack for rounding.
    const IRECT drawArea = g.GetDrawArea().GetPadded(0.5f / g.GetTotalScale());
    // A part repaint is one whose clip does not hold the whole plane as clipped to the graphics.
    const bool part = !drawArea.Contains(ClippedTo(P, g));
    g.StartLayer(nullptr, ClippedTo(P, g));
    // The shadowed layer keeps the whole plane's pixels (a layer of another size would lie on other
    // pixels); of a part, only what casts a shadow into it is drawn: the part and the shadow's reach.
    if (part) g.PathClipRegion(drawArea.GetPadded(ShadowReach(g)));
    // While simplifying, neither the selection frame nor the tags are drawn.
    if (!Chain.SimplifyActive)
    {
        DrawSelectionArea(g);
        Tags.DrawTags(g, P, true, false);
    }
    // The two DBL_MAX values mean no x window, which DrawBezierLines tests for.
    if (Chain.Settings.ShowLine) DrawBezierLines(g, true, nullptr, nullptr, -DBL_MAX, DBL_MAX, nullptr);
    DrawBezierHighlight(g, false);
    if (!Chain.SimplifyActive)
    {
        DrawWorkAreaBounds(g, P);
        Tags.DrawTags(g, P, false, true);
    }
    ILayerPtr layer = g.EndLayer();
    // The blur is a quarter of the text-size unit in device pixels, the same reach ShadowReach
    // assumes.
    g.ApplyLayerDropShadow(layer, CurveShadow(TextSize(0.25f) * g.GetTotalScale(), true));
    g.DrawLayer(layer, nullptr);

    DrawnHoverOnly = HoverOnly();
    DrawnHover = DrawnHoverOnly ? HoverPicture(g) : IRECT();
    // A part drawn again must have held all the hover shows; else all of it is drawn next time.
    const IRECT held = DrawnHover.Intersect(P);
    // When the recorded hover reaches outside this part, a full repaint is asked for, so
    // RePaintHover never erases a hover it only partly drew.
    if (part && DrawnHoverOnly && !held.Empty() && !drawArea.Contains(held)) RePaint();
}

float CurveEditor::ShadowReach(const IGraphics& g) const
{
    const float scale = g.GetTotalScale();
    // The blur's reach plus two pixels is turned back into editor units. At scale 2, a reach of 6
    // gives 4 units.
    return static_cast<float>(BoxBlurReach(TextSize(0.25f) * scale) + 2) / scale;
}

bool CurveEditor::HoverOnly() const
{
    const int a = Chain.MouseAction;
    // Only these pointer states are hover-like. Any other action, such as a drag or a rubber band,
    // makes the whole plane repaint.
    const bool pointing = a == BezierChain::NoAction || a == BezierChain::OverActivePoint ||
                          a == BezierChain::OverBezierArea || a == BezierChain::PointVerticalAdjuster ||
                          a == BezierChain::PointHorizontalAdjuster || a == BezierChain::HoverSmoothRing;
    return pointing && Chain.MultiSelection.empty() && SelectionRegion == 0 && !Chain.SimplifyActive &&
           !SmoothDragActive && !Chain.MenuOpen && !Chain.VirtualPoint.transient &&
           !Chain.Settings.ShowGuides && !LeftDown() && !CurvePlane.MouseMod.R;
}

// This gathers the same rectangles that the hover-dependent drawing paints, so RePaintHover can
// repaint just those. The handle and its halo take twice the point rect, as DrawCircleShape draws
// them. The border spot uses 4r, as DrawWorkAreaBounds does.
IRECT CurveEditor::HoverPicture(IGraphics& g)
{
    const IRECT P = PlaneRect();
    const auto& s = Chain.Settings;
    const float r = HandleRadius();
    float mx = 0.f, my = 0.f;
    g.GetMouseLocation(mx, my);
    IRECT shown;

    // The work-area border around the pointer.
    if (P.L <= mx && mx < P.R && P.T <= my && my < P.B)
        shown = Joined(shown, IRECT(mx - 4.f * r, my - 4.f * r, mx + 4.f * r, my + 4.f * r).Intersect(P));

    // The hovered segment, stroked again in full height, and the dot riding on it.
    const int c = s.FixedEnds ? 1 : 0;
    const int n = static_cast<int>(Chain.Points.size());
    if (s.ShowAreaHighlight && Chain.AreaPoint && Chain.MouseAction == BezierChain::OverBezierArea &&
        !SmoothDragActive && n > 0)
    {
        const double xm = PX2Perc(mx);
        int hovered = -1;
        // upper_bound finds the first point right of the pointer, and the one before it starts the
        // segment. With points at 0, 0.4 and 1 and the pointer at 0.5, the index is 2, so the
        // segment is 1. Past the last point the index is n-1, which the next test rejects, and
        // before the first it stays -1.
        if (xm >= Chain.Points.back()->xperc)
            hovered = n - 1;
        else if (xm >= Chain.Points.front()->xperc)
            hovered = static_cast<int>(std::upper_bound(Chain.Points.begin(), Chain.Points.end(), xm,
                                                        [](double x, const std::shared_ptr<SplinePoint>& q)
                                                        { return x < q->xperc; }) -
                                       Chain.Points.begin()) -
                      1;
        // With fixed ends, c is 1, which excludes the first segment and anything after the
        // second-to-last point.
        if (hovered >= c && hovered <= n - c - 1 && hovered < n - 1)
        {
            const float x0 = Perc2PX(Chain.Points[static_cast<size_t>(hovered)]->xperc);
            const float x1 = Perc2PX(Chain.Points[static_cast<size_t>(hovered) + 1]->xperc);
            // The pad is the larger of the line width and a quarter radius, plus one pixel.
            const float pad = std::max(s.LineWidth, 0.25f * r) + 1.f;
            shown = Joined(shown, IRECT(std::min(x0, x1) - pad, P.T, std::max(x0, x1) + pad, P.B));
            shown = Joined(shown, IRECT(mx, my, mx, my).GetPadded(pad).Intersect(P));
        }
    }

    // The active point's handle with its halo, and its adjusters.
    if (const SplinePoint* active = Chain.ActivePoint)
    {
        const IRECT rect = GetPointRect(active);
        if (s.ShowPoints)
            shown = Joined(shown, IRECT(rect.MW() - rect.W(), rect.MH() - rect.H(), rect.MW() + rect.W(),
                                        rect.MH() + rect.H()));
        if (s.ShowAdjusters && !Chain.MenuOpen && !Chain.SimplifyActive)
            for (int kind = 0; kind < 4; ++kind)
                shown = Joined(shown, GetAdjusterRect(rect, kind, INT_MIN).GetNormalized().GetPadded(1.f));
    }

    // The hover label and the active point's own label.
    if (!Chain.SimplifyActive) shown = Joined(shown, Tags.HoverArea(g, P));
    // An empty result stays empty, which tells RePaintHover that nothing follows the pointer.
    return shown.Empty() ? shown : shown.GetPadded(ShadowReach(g) + 1.f);
}

// The curve is sampled once per pixel column and drawn as a stroked polyline or as a filled area
// down to the bottom of the area. The rendered layer is cached under a key built from every input.
void CurveEditor::DrawBezierLines(IGraphics& g, bool stroke, const IPattern* pattern, const float* width,
                                  double fromPx, double toPx, const IRECT* area)
{
    if (Chain.Points.empty()) return;
    IRECT A = area ? *area : PlaneRect();
    if (!(A.W() > 0.f) || !(A.H() > 0.f)) return;
    // Nothing is drawn while the plane lies wholly outside the editor.
    if (!EqualsOrOverlaps(PlaneRect(), EditorRect())) return;
    const bool window = !(fromPx == -DBL_MAX && toPx == DBL_MAX);
    double left = window ? fromPx : A.L;
    double right = window ? toPx : A.R;

    std::function<double(double)> xToPixel, yToPixel, pixelToY;
    // An explicit area uses its own linear mapping with smoothing forced on, after the smooth
    // points are recomputed. The bridge and the log warp are bypassed.
    if (area)
    {
        BezierChain::UpdateSmoothPoints(nullptr, &Chain.Points);
        xToPixel = [A](double x) { return A.L + (A.R - A.L) * x; };
        yToPixel = [A](double y) { return A.T + (A.B - A.T) * (1.0 - y); };
        pixelToY = [this, A](double px)
        { return BezierChain::GetYPercByXPerc((px - A.L) / (A.R - A.L), &Chain.Points, true); };
    }
    else
    {
        xToPixel = [this](double x) { return Perc2PX(x); };
        yToPixel = [this](double y) { return PercToPY(y); };
        pixelToY = [this](double px) { return GetYPercByPX(px, nullptr); };
        if (Chain.Bridge)
        {
            // With a bridge, the columns are limited to the pixels of curve fractions 0 to 1.
            left = std::max(window ? fromPx : -DBL_MAX, static_cast<double>(Perc2PX(0.0)));
            right = std::min(window ? toPx : DBL_MAX, static_cast<double>(Perc2PX(1.0)));
        }
    }
    // Edges round outwards to whole columns inside the graphics. A left of 10.4 and a right of
    // 99.2 become 10 and 100, so 91 columns are sampled, both ends included.
    left = std::max(std::floor(left), 0.0);
    right = std::min(std::ceil(right), static_cast<double>(g.Width()));
    const double top = std::max(static_cast<double>(A.T), 0.0);
    const double bottom = std::min(static_cast<double>(A.B), static_cast<double>(g.Height()));
    if (!(right > left) || !(bottom > top)) return;
    const IRECT drawn(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                      static_cast<float>(bottom));

    // One point a pixel column.
    std::vector<float> ys;
    ys.reserve(static_cast<std::size_t>(right - left) + 1);
    for (double px = left; px <= right; px += 1.0)
    {
        // A NaN passes through the clamp and is then drawn at curve value 0.
        const double y = std::clamp(pixelToY(px), 0.0, 1.0);
        ys.push_back(static_cast<float>(yToPixel(std::isnan(y) ? 0.0 : y)));
    }
    const IPattern& paint =
        pattern ? *pattern
                : (stroke ? Colors.LineColor.Resolve().Pattern() : Colors.FillColor.Resolve().Pattern());
    const float lineWidth = width ? *width : Chain.Settings.LineWidth;

    // The key mixes the graphics object, the scale, the drawn edges, the area bottom, the mode,
    // the width, the paint and every sampled y. Any change in the picture yields a new key, and an
    // equal key redraws the stored layer.
    PictureKey mixed;
    const IGraphics* graphics = &g;
    mixed.Value(graphics);
    mixed.Value(g.GetTotalScale());
    for (const double edge : {left, right, top, bottom})
        mixed.Value(edge);
    mixed.Value(A.B);
    mixed.Value(stroke);
    mixed.Value(lineWidth);
    mixed.Pattern(paint);
    mixed.Mix(ys.data(), ys.size() * sizeof(float));
    const std::uint64_t key = mixed.Get();
    if (auto found =
            std::find_if(Lines.begin(), Lines.end(), [key](const DrawnLine& d) { return d.Key == key; });
        found != Lines.end())
    {
        g.DrawLayer(found->Layer, nullptr);
        return;
    }

    g.StartLayer(nullptr, drawn);
    g.PathClear();
    for (std::size_t i = 0; i < ys.size(); ++i)
    {
        const float px = static_cast<float>(left + static_cast<double>(i));
        // A fill starts at the area's bottom, so the path closes into a polygon under the curve.
        if (i == 0) g.PathMoveTo(px, stroke ? ys[i] : A.B);
        g.PathLineTo(px, ys[i]);
    }
    if (stroke)
        g.PathStroke(paint, lineWidth, IStrokeOptions(), nullptr);
    else
    {
        g.PathLineTo(static_cast<float>(right), A.B);
        g.PathClose();
        g.PathFill(paint, IFillOptions(true, EFillRule::Winding), nullptr);
    }
    g.PathClear();
    ILayerPtr layer = g.EndLayer();
    g.DrawLayer(layer, nullptr);
    // A line and a filled area may be drawn in one repaint: two pictures are kept.
    constexpr std::size_t kLinesKept = 2;
    // When full, the oldest picture is dropped first.
    if (Lines.size() >= kLinesKept) Lines.erase(Lines.begin());
    Lines.push_back({key, std::move(layer)});
}

IRECT CurveEditor::GetPointRect(const SplinePoint* p) const
{
    // D is the handle's diameter. A null point returns just a D by D rect at the origin.
    const float D = 2.f * HandleRadius();
    if (!p) return IRECT(0.f, 0.f, D, D);
    float side = D;
    // With individual sizes, each point's side is scaled by its own factor.
    if (Chain.Settings.IndividualPointSize) side *= static_cast<float>(GetIndividualAutomaticSizeNorm(p));
    const float cx = Perc2PX(p->xperc);
    const float cy = static_cast<float>(PercToPY(p->yperc));
    return IRECT(cx - side / 2.f, cy - side / 2.f, cx + side / 2.f, cy + side / 2.f);
}

void CurveEditor::DrawPoints(IGraphics& g)
{
    const auto& s = Chain.Settings;
    if (!s.ShowPoints) return;
    // Sizes are updated before the smooth-drag return, so they stay current even while the points
    // are hidden.
    SetPointSizeAutomatic();
    if (SmoothDragActive) return;

    const int c = s.FixedEnds ? 1 : 0;
    const int n = static_cast<int>(Chain.Points.size());
    const int k = Chain.VirtualPoint.transient ? 1 : 0;
    // With fixed ends the first and last real points are skipped, and a transient virtual point
    // takes the final slot. With 5 points, fixed ends and a virtual point, last is 4, so slots 1
    // to 3 are real and slot 4 is the virtual point.
    const int last = n - c + k - 1;
    const IRECT controlRect = CurvePlane.Control ? CurvePlane.Control->GetRECT() : PlaneRect();
    const float thickness = s.LineWidth * (Chain.MouseAction == BezierChain::HoverSmoothRing ? 2.f : 1.f);
    for (int i = c; i <= last; ++i)
    {
        const SplinePoint* p = nullptr;
        if (k && i == last)
            p = &Chain.VirtualPoint;
        else if (i >= n)
            break;
        else
            p = Chain.Points[static_cast<size_t>(i)].get();
        const IRECT rect = GetPointRect(p);
        // An active point whose rect misses the control is drawn like any other point.
        if (p == Chain.ActivePoint && EqualsOrOverlaps(rect, controlRect))
        {
            if (s.SmoothEnabled && Chain.MouseAction == BezierChain::HoverSmoothRing && !s.SmoothLocked &&
                FeatherIcon)
                FeatherIcon->Draw(g, rect, nullptr, 0.5f, 0.5f, 0.5f, false);
            DrawCircleShape(p, rect, Resolved(Colors.ActiveColor), thickness, Colors.PointBlend, s.FillPoints,
                            1.f);
            if (s.PointOutline)
                DrawCircleShape(p, rect, Darkened(Colors.PointColor.FirstColor()), s.LineWidth * 0.5f,
                                IBlend(EBlend::Default, 1.f), false, s.PointFillFactor);
            continue;
        }
        IColor color = Resolved(Colors.PointColor);
        // The first highlight naming the point decides its colour.
        for (const BezierChain::HighLighPoint& h : Chain.HighLights)
            if (h.point == p)
            {
                color = h.color;
                break;
            }
        if (s.FillPoints)
            DrawCircleShape(p, rect, color, s.LineWidth * 0.5f, Colors.PointBlend, true, s.PointFillFactor);
        else
            DrawCircleShape(p, rect, color, s.LineWidth * 0.5f, IBlend(EBlend::Default, 1.f), false, 1.f);
        if (s.PointOutline)
            DrawCircleShape(p, rect, Darkened(color), s.LineWidth * 0.5f, IBlend(EBlend::Default, 1.f), false,
                            s.PointFillFactor);
    }

    if (SmoothDragActive || Chain.SimplifyActive) return;
    const size_t selected = Chain.MultiSelection.size();
    // Selection marks are drawn only at full blend weight, during a rubber band or with two or
    // more points selected while the left button is up.
    if (BlendWeight() == 1.f &&
        (Chain.MouseAction == BezierChain::RubberBand || (selected >= 2 && !LeftDown())))
    {
        // Rings stay readable up to ten; beyond that small dots.
        const bool dots = selected > 10;
        for (const SplinePoint* q : Chain.MultiSelection)
            DrawCircleShape(q, GetPointRect(q), Resolved(Colors.ActiveColor), s.LineWidth,
                            IBlend(EBlend::Default, 1.f), dots, dots ? 0.2f : 1.f);
    }
}

void CurveEditor::DrawCircleShape(const SplinePoint* p, IRECT rect, const IColor& color, float thickness,
                                  const IBlend& blend, bool filled, float scale)
{
    // Drawing goes to the hub's UI graphics, not to a passed one, and nothing is drawn without it.
    IGraphics* g = HubPtr ? HubPtr->GetUI() : nullptr;
    if (!g || !p) return;
    const float cx = rect.MW(), cy = rect.MH();
    const float w = rect.W(), h = rect.H();
    // The area is twice the handle rect, which leaves room for the halo.
    const IRECT area(cx - w, cy - h, cx + w, cy + h);
    if (!(w > 0.f) || !(h > 0.f)) return;

    // A handle's look depends only on its size, colour and kind, so the shape and
    // its halo are rendered once and then placed wherever the handle is.
    const float total = g->GetTotalScale();
    // A change of scale or an overfull cache empties the cache before lookup.
    if (HandlesScale != total || Handles.size() > kMaxCachedHandles)
    {
        Handles.clear();
        HandlesScale = total;
    }
    // Bits 1, 2, 4 and 8 mark fixed x, fixed y, log warp and filled. A filled point with fixed y
    // has kind 10.
    const int kind = (p->fixedx ? 1 : 0) | (p->fixedy ? 2 : 0) | (LogWarpOn() ? 4 : 0) | (filled ? 8 : 0);
    // Sizes are quantised to a sixteenth of a device pixel and thickness to a sixty-fourth. Scale,
    // blend weight and method are packed into one int. Scale 1, weight 0.35 and method 0 give
    // 4096000 plus 5600, which is 4101600.
    const auto key = std::make_tuple(
        static_cast<int>(std::lround(w * total * 16.f)), static_cast<int>(std::lround(h * total * 16.f)),
        color.A, color.R, color.G, color.B, kind, static_cast<int>(std::lround(thickness * 64.f)),
        static_cast<int>(std::lround(scale * 1000.f) * 4096 + std::lround(blend.mWeight * 1000.f) * 16 +
                         static_cast<int>(blend.mMethod)));
    auto found = Handles.find(key);
    // An entry is rebuilt when it is missing or when either of its layers fails CheckLayer.
    if (found == Handles.end() || !g->CheckLayer(found->second.shape) || !g->CheckLayer(found->second.halo))
    {
        HandleDrawing drawing;
        const IRECT S(cx - scale * w / 2.f, cy - scale * h / 2.f, cx + scale * w / 2.f, cy + scale * h / 2.f);
        g->StartLayer(nullptr, area);
        if (p->fixedx || p->fixedy)
        {
            // A fixed axis shrinks the shape to 0.75 along that axis. The rounded rect's radius is
            // a third of its shorter side.
            const IRECT shape = S.GetScaledAboutCentre(p->fixedx ? 0.75f : 1.f, p->fixedy ? 0.75f : 1.f);
            const float radius = std::min(shape.W(), shape.H()) / 3.f;
            if (filled)
                g->FillRoundRect(color, shape, radius, &blend);
            else
                g->DrawRoundRect(color, shape, radius, &blend, thickness);
        }
        else
        {
            const float radius = std::min(S.W(), S.H()) / 2.f;
            // Under log warp the handle is always a ring with thickness 0.3r, whether or not it is
            // filled.
            if (LogWarpOn())
                g->DrawCircle(color, S.MW(), S.MH(), radius, &blend, 0.3f * HandleRadius());
            else if (filled)
                g->FillCircle(color, S.MW(), S.MH(), radius, &blend);
            else
                g->DrawCircle(color, S.MW(), S.MH(), radius, &blend, thickness);
        }
        drawing.shape = g->EndLayer();

        // The halo: the shape's blurred shadow with the shape itself cut out.
        g->StartLayer(nullptr, area);
        g->DrawLayer(drawing.shape, nullptr);
        ILayerPtr shadow = g->EndLayer();
        g->ApplyLayerDropShadow(shadow, CurveShadow(TextSize(0.25f) * total, false));
        g->StartLayer(nullptr, area);
        CutLayerMask(*g, shadow, drawing.shape);
        drawing.halo = g->EndLayer();
        found = Handles.insert_or_assign(key, std::move(drawing)).first;
    }
    // The halo is placed without the blend and the shape with it.
    g->DrawFittedLayer(found->second.halo, area, nullptr);
    g->DrawFittedLayer(found->second.shape, area, &blend);

    if (p->transient && !(p->fixedx || p->fixedy))
    {
        // The insertion point: four small triangles pointing outwards.
        const IRECT S(cx - scale * w / 2.f, cy - scale * h / 2.f, cx + scale * w / 2.f, cy + scale * h / 2.f);
        const float cw = S.W() / 3.f, ch = S.H() / 3.f;
        auto cell = [&](int col, int row)
        { return IRECT(S.L + col * cw, S.T + row * ch, S.L + (col + 1) * cw, S.T + (row + 1) * ch); };
        const IBlend solid(EBlend::Default, 1.f);
        DrawTriangleInRectV2(*g, cell(1, 0), IPattern(color), &solid, 0.f, 0.f);
        DrawTriangleInRectV2(*g, cell(0, 1), IPattern(color), &solid, 270.f, 0.f);
        DrawTriangleInRectV2(*g, cell(2, 1), IPattern(color), &solid, 90.f, 0.f);
        DrawTriangleInRectV2(*g, cell(1, 2), IPattern(color), &solid, 180.f, 0.f);
    }
}

void CurveEditor::DropCachedDrawings()
{
    // Only the handle cache is cleared, and the stored line pictures are kept.
    Handles.clear();
}

int CurveEditor::IndexOf(const SplinePoint* p) const
{
    if (!p) return -1;
    const PointVector& v = Chain.Points;
    // A binary search finds the first point at p's x, and the scan among equal x values picks p by
    // identity. This fast path relies on the points being sorted by xperc.
    auto it = std::lower_bound(v.begin(), v.end(), p->xperc,
                               [](const std::shared_ptr<SplinePoint>& q, double x) { return q->xperc < x; });
    for (; it != v.end() && (*it)->xperc == p->xperc; ++it)
        if (it->get() == p) return static_cast<int>(it - v.begin());
    // Points out of order (mid-gesture) are found by identity alone.
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].get() == p) return static_cast<int>(i);
    return -1;
}

IRECT CurveEditor::GetBezierArea(const SplinePoint* p, bool fullHeight) const
{
    const IRECT plane = PlaneRect();
    const int i = IndexOf(p);
    const Point a = PixelOf(p);
    // A point that is last or not found gives a zero-width rect at its own pixel, either full
    // height or a single point.
    if (i < 0 || i + 1 >= static_cast<int>(Chain.Points.size()))
        return fullHeight ? IRECT(static_cast<float>(a.x), plane.T, static_cast<float>(a.x), plane.B)
                          : IRECT(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.x),
                                  static_cast<float>(a.y));
    const Point b = PixelOf(Chain.Points[static_cast<size_t>(i) + 1].get());
    IRECT box(static_cast<float>(std::min(a.x, b.x)), static_cast<float>(std::min(a.y, b.y)),
              static_cast<float>(std::max(a.x, b.x)), static_cast<float>(std::max(a.y, b.y)));
    if (fullHeight)
    {
        box.T = plane.T;
        box.B = plane.B;
    }
    return box;
}

IRECT CurveEditor::GetBezierPointRect(const SplinePoint* p) const
{
    const IRECT A = GetBezierArea(p, false);
    // bxp and byp place the dot as fractions of the segment's box. In a box from 100 to 200, a bxp
    // of 0.5 puts it at 150.
    const float cx = A.L + (A.R - A.L) * static_cast<float>(p->bxp);
    const float cy = A.T + (A.B - A.T) * static_cast<float>(p->byp);
    const float s = 0.8f * HandleRadius();
    return IRECT(cx - s / 2.f, cy - s / 2.f, cx + s / 2.f, cy + s / 2.f);
}

void CurveEditor::DrawBezierHighlight(IGraphics& g, bool firstPass)
{
    if (SmoothDragActive) return;
    const auto& s = Chain.Settings;
    const int c = s.FixedEnds ? 1 : 0;
    const int n = static_cast<int>(Chain.Points.size());

    // The first pass, drawn under the shadowed layer, marks a pressed segment. The second pass,
    // inside the layer, strokes the hovered segment and its dot.
    if (s.ShowAreaHighlight && Chain.AreaPoint)
    {
        // The segment under the pointer, found once for the whole pass.
        int hovered = -1;
        double hoveredY = 0.0;
        const float mx = CurvePlane.MousePos.x;
        // The hovered segment is looked up only on the second pass and only while the pointer is
        // over a segment.
        if (!firstPass && Chain.MouseAction == BezierChain::OverBezierArea && n > 0)
        {
            const double xm = PX2Perc(mx);
            if (xm >= Chain.Points.back()->xperc)
                hovered = n - 1;
            else if (xm >= Chain.Points.front()->xperc)
            {
                auto it = std::upper_bound(Chain.Points.begin(), Chain.Points.end(), xm,
                                           [](double x, const std::shared_ptr<SplinePoint>& q)
                                           { return x < q->xperc; });
                hovered = static_cast<int>(it - Chain.Points.begin()) - 1;
            }
            hoveredY = BezierChain::GetYPercByXPerc(xm, &Chain.Points, s.SmoothEnabled);
        }
        // The loop skips the fixed end points.
        for (int i = c; i <= n - c - 1; ++i)
        {
            SplinePoint* p = Chain.Points[static_cast<size_t>(i)].get();
            if (firstPass && Chain.MouseAction == BezierChain::PressedBezierArea && p == Chain.AreaPoint)
            {
                const IRECT hr = GetBezierPointRect(p);
                g.DrawCircle(Resolved(Colors.ActiveColor), hr.MW(), hr.MH(), std::min(hr.W(), hr.H()) / 2.f,
                             nullptr, 1.f);
                // The box is padded by 1.618 times half the dot width. With r of 10 the dot is 8
                // pixels wide and the pad is about 6.47.
                const IRECT area = GetBezierArea(p, false).GetPadded(kGoldenRatio * hr.W() / 2.f);
                const IBlend faint(EBlend::Default, Colors.PointBlend.mWeight * 0.5f);
                g.FillRoundRect(Resolved(Colors.AdjusterColor), area, hr.W(), &faint);
            }
            // Requiring i below n-1 ensures a next point exists for the stroked window.
            if (!firstPass && hovered == i && i < n - 1)
            {
                // The highlight is either the line colour adjusted by 1.5 or the segment highlight
                // colour.
                IPattern pattern = s.HighlightFromLineColor
                                       ? AdjustColorPattern(Colors.LineColor.Resolve().Pattern(), 1.5f, false)
                                       : IPattern(Colors.SegmentHighlightColor.Resolve().Pattern());
                float width = s.LineWidth;
                DrawBezierLines(g, true, &pattern, &width, Perc2PX(p->xperc),
                                Perc2PX(Chain.Points[static_cast<size_t>(i) + 1]->xperc), nullptr);
                g.FillCircle(Resolved(Colors.ActiveColor), mx, static_cast<float>(PercToPY(hoveredY)),
                             0.25f * HandleRadius(), nullptr);
            }
        }
    }

    if (s.ShowAdjusters && !Chain.MenuOpen && !Chain.SimplifyActive)
    {
        // With no active point, or with the pointer outside a multi-selection, the adjusters frame
        // the expanded selection rather than a point.
        if (!Chain.ActivePoint || Chain.MouseAction == BezierChain::MultiSelectionOutside)
            DrawAdjusters(g, GetExpandedSelectionAreaRect(), false, false);
        else
            DrawAdjusters(g, GetPointRect(Chain.ActivePoint), Chain.ActivePoint->fixedx,
                          Chain.ActivePoint->fixedy);
    }
}

void CurveEditor::DrawWorkAreaBounds(IGraphics& g, const IRECT& P)
{
    float mx = 0.f, my = 0.f;
    g.GetMouseLocation(mx, my);
    // Nothing is drawn while the pointer is outside the plane.
    if (P.Empty() || !(P.L <= mx && mx < P.R && P.T <= my && my < P.B)) return;
    const float reach = 4.f * HandleRadius();
    const IRECT spot = IRECT(mx - reach, my - reach, mx + reach, my + reach).Intersect(P);
    if (!(spot.W() > 0.f) || !(spot.H() > 0.f)) return;

    IColor border = Resolved(Colors.LineColor);
    // The border is the line colour at alpha 75, drawn only inside the spot.
    border.A = 75;
    g.StartLayer(nullptr, spot);
    g.DrawRect(border, P, nullptr, TextSize(0.07f));
    ILayerPtr frame = g.EndLayer();

    g.StartLayer(nullptr, spot);
    g.PathClear();
    g.PathCircle(mx, my, reach);
    // The mask fades radially from black at the pointer to transparent at the reach. ClipLayerMask
    // combines it with the border layer.
    g.PathFill(IPattern::CreateRadialGradient(mx, my, reach, {{COLOR_BLACK, 0.f}, {COLOR_TRANSPARENT, 1.f}}),
               IFillOptions(false, EFillRule::Winding), nullptr);
    ILayerPtr mask = g.EndLayer();
    ClipLayerMask(g, frame, mask, nullptr, nullptr);
}

} // namespace ZADRIX
