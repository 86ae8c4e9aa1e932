/*
 * Lays out and draws a curve editor's value labels. DrawTags first runs the point-tag pass: it
 * measures one sample label, gathers the handle squares of the points that overlap the curve
 * plane, and places one label per handle through PlaceLabelsPerTarget. Those placements are cached
 * in Placements until the area, the label size, the anchors or the spacing change. The hover pass
 * then uses PlaceHoverLabel to pick the labelled pixel and a place beside it; the active point's
 * cached place takes precedence. HoverArea repeats the same measurements without drawing, reading
 * the cache the last point pass left, and OnIdle polls the show callbacks.
 */
#include "curves/editor/tag_system.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "curves/editor/curve_editor.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/text_utils.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"

namespace ZADRIX
{

namespace
{

// Divides the label unit to give the hover label's start distance, so a unit of 20 gives about
// 12.36.
constexpr float kGoldenRatio = 1.618033988749895f;

bool EqualsOrOverlaps(const IRECT& a, const IRECT& b)
{
    // Edges that only touch do not overlap, but two identical rectangles always match, even empty
    // ones.
    return a == b || (a.L < b.R && b.L < a.R && a.T < b.B && b.T < a.B);
}

bool Placed(const IRECT& r)
{
    // An all-zero rectangle, which marks a failed placement, counts as not placed.
    return r.R - r.L > 0.f && r.B - r.T > 0.f;
}

// A label's box moved inside the area; where it is larger, its right and bottom edges win.
IRECT KeptInside(IRECT box, const IRECT& area)
{
    // The edges are checked left, top, right, bottom in turn. A box from -5 to 115 in an area from
    // 0 to 100 moves to 0..120 and then to -20..100.
    if (box.L < area.L) box.Translate(area.L - box.L, 0.f);
    if (box.T < area.T) box.Translate(0.f, area.T - box.T);
    if (box.R > area.R) box.Translate(area.R - box.R, 0.f);
    if (box.B > area.B) box.Translate(0.f, area.B - box.B);
    return box;
}

// The leader's width, from the editor's text size.
float LeaderWidth(float textSize)
{
    // A text size of 25 gives a width of 2.
    return std::floor(0.1f * textSize);
}

} // namespace

std::vector<IRECT> PlaceLabelsPerTarget(const IRECT& area, const IRECT& label,
                                        const std::vector<IRECT>& targets, float startDistance, float padding,
                                        PointF anchorFractions, PointF labelAnchor,
                                        const std::vector<IRECT>& obstacles)
{
    LabelPlacementConfig config;
    config.angleStep = 15.f;
    // Candidate distances grow by a tenth of the start distance, up to the area's diagonal.
    config.distanceStep = 0.1f * startDistance;
    config.maxDistance = std::hypot(area.W(), area.H());
    config.labelAnchor = labelAnchor;
    std::vector<IRECT> placed(targets.size(), IRECT());
    // The negated comparison also rejects a NaN step. A start distance of 0.01 or less, or no
    // targets, yields only all-zero rectangles.
    if (!(config.distanceStep > 0.001f) || targets.empty()) return placed;
    // With fractions of 0.9 and 0.9 in an area spanning 0..200 by 0..100, the anchor is (180, 90).
    const PointF anchor{area.L + area.W() * anchorFractions.x, area.T + area.H() * anchorFractions.y};
    std::vector<IRECT> avoid;
    for (size_t k = 0; k < targets.size(); ++k)
    {
        // The avoid list is rebuilt for each target: the obstacles, every label placed so far
        // (unplaced ones skipped), and all targets, this one included.
        avoid = obstacles;
        for (const IRECT& r : placed)
            if (Placed(r)) avoid.push_back(r);
        avoid.insert(avoid.end(), targets.begin(), targets.end());
        placed[k] =
            FindOptimalLabelPosition(targets[k], label, avoid, anchor, startDistance, padding, config, area);
    }
    return placed;
}

TagSystem::TagSystem() : LabelStyle(0.1f, IColor(255, 50, 50, 50), IBlend(EBlend::Default, 1.f)) {}

float TagSystem::Unit() const
{
    // Without an editor the unit is TextSizeFactor times about 20.23.
    return Editor ? Editor->TextSize(TextSizeFactor) : TextSizeFactor * 25.f * 500.f / 618.034f;
}

IRECT TagSystem::GetLabelRect() const
{
    const float a = Unit();
    // Both sides carry the factor 3 times 1.618034 times 0.8. A unit of 20 gives a label of about
    // 77.7 by 7.77.
    return IRECT(0.f, 0.f, a * 3.f * 1.618034f * 0.8f, a * 0.3f * 1.618034f * 0.8f);
}

IRECT TagSystem::DrawTag(IGraphics& g, const IRECT& area, const IRECT& label, float fontSize,
                         PlaneStyle& style, const std::vector<Tag::Row>& rows, bool useTexts, bool draw)
{
    // A font size that is NaN, infinite or below 1 becomes 1.
    const float size = std::isfinite(fontSize) && fontSize >= 1.f ? fontSize : 1.f;
    // Measuring always uses this one font; each cell's own style is applied only when drawing,
    // with its size overridden.
    IText measure(size, COLOR_WHITE, "Roboto-Regular", EAlign::Center, EVAlign::Middle);

    struct Cell
    {
        IRECT rect;
        const std::string* text;
        const IText* style;
    };
    std::vector<Cell> cells;
    float rowTop = label.T;
    float width = 0.f;
    for (const Tag::Row& row : rows)
    {
        float cursor = label.L;
        float lastHeight = 0.f;
        for (size_t j = 0; j < row.Texts.size(); ++j)
        {
            const std::string& shown = row.Texts[j];
            // LayoutTexts are measured unless useTexts is set or the row has none, so the label's
            // size does not change while its values do.
            const std::string& measured = useTexts || row.LayoutTexts.empty() ? shown : row.LayoutTexts[j];
            IRECT bounds;
            const std::string utf8 = ToUTF8(measured);
            // An empty text is not measured, and its cell keeps the default bounds.
            if (!utf8.empty()) g.MeasureText(measure, utf8.c_str(), bounds);
            // Cells run left to right from the label's left edge, and each row advances by its
            // last cell's height.
            const IRECT cell(cursor, rowTop, cursor + bounds.W(), rowTop + bounds.H());
            cells.push_back({cell, &shown, j < row.Styles.size() ? &row.Styles[j] : &TextStyleWhite});
            cursor = cell.R;
            lastHeight = bounds.H();
        }
        // The block is as wide as its widest row.
        width = std::max(width, cursor - label.L);
        rowTop += lastHeight;
    }
    const IRECT block(label.L, label.T, label.L + width, rowTop);
    // The padding is 0.15 of the font size on each side: size 10 turns a 50 by 12 block into 53 by
    // 15.
    const IRECT box = block.GetPadded(0.15f * size);
    // In measure-only mode the box sits at the label's own position and has not been moved inside
    // the area.
    if (!draw) return box;

    const float radius = style.Radius;
    // The corner radius is divided by the row count while the background is drawn (6 with 3 rows
    // gives 2), then restored, so the shared LabelStyle is left unchanged.
    style.Radius = rows.empty() ? radius : radius / static_cast<float>(rows.size());
    // Cells are drawn into a layer at their unmoved coordinates; only the finished layer is moved
    // inside the area.
    g.StartLayer(nullptr, box);
    style.DrawStyle(g, box);
    style.Radius = radius;
    for (const Cell& cell : cells)
    {
        IText text = *cell.style;
        // A cell keeps its style's colour and font, but the size and near alignment are forced.
        text.mSize = size;
        text.mAlign = EAlign::Near;
        const std::string utf8 = ToUTF8(*cell.text);
        if (!utf8.empty()) g.DrawText(text, utf8.c_str(), cell.rect, nullptr);
    }
    ILayerPtr layer = g.EndLayer();
    g.DrawFittedLayer(layer, KeptInside(box, area), nullptr);
    return box;
}

void TagSystem::DrawTags(IGraphics& g, const IRECT& area, bool pointTags, bool hoverTag)
{
    if (!Editor) return;
    BezierChain& chain = Editor->Chain;
    // No tags are drawn while the bezier area is pressed or a rubber band is dragged.
    if (chain.MouseAction == BezierChain::PressedBezierArea || chain.MouseAction == BezierChain::RubberBand)
        return;
    // The callback is asked only when the pass is requested and the callback exists; otherwise the
    // answer is true.
    const bool showPoint = pointTags && callbacks.ShowPointTagsFunc ? callbacks.ShowPointTagsFunc() : true;
    const bool showHover = hoverTag && callbacks.ShowHoverTagFunc ? callbacks.ShowHoverTagFunc() : true;
    const float r = Editor->HandleRadius();
    const float a = Unit();
    IRECT remembered = IRECT::MakeNone();
    bool haveRemembered = false;

    // With more than kMaxTaggedPoints points, the point pass is skipped entirely.
    if (pointTags && callbacks.PointTagFunc && showPoint && chain.Points.size() <= kMaxTaggedPoints)
    {
        const IRECT nominal = GetLabelRect();
        // One sample tag, taken at the plane's middle pixel, is measured once; every point label
        // is placed at that size.
        const Tag sample = callbacks.PointTagFunc(Point{Editor->Perc2PX(0.5), Editor->PercToPY(0.5)});
        const float fontSize = nominal.H() * sample.SizeFactor;
        const IRECT measured = DrawTag(g, area, nominal, fontSize, LabelStyle, sample.rows, false, false);

        std::vector<IRECT> anchors;
        std::vector<BezierChain::SplinePoint*> anchored;
        const IRECT plane = Editor->CurvePlane.Rect();
        for (const auto& p : chain.Points)
        {
            const float cx = Editor->Perc2PX(p->xperc);
            const float cy = static_cast<float>(Editor->PercToPY(p->yperc));
            const IRECT square(cx - r, cy - r, cx + r, cy + r);
            // Only handles whose square overlaps the curve plane get a label. anchors and anchored
            // stay index-aligned.
            if (!EqualsOrOverlaps(square, plane)) continue;
            anchors.push_back(square);
            anchored.push_back(p.get());
        }
        // Returning here also skips the hover pass.
        if (anchors.empty()) return;

        const float spacing = 0.125f * a;
        PlacementCache& cache = Placements;
        // Placement is recomputed only when one of its inputs changed; otherwise the cached
        // rectangles are reused.
        if (!cache.valid || cache.area != area || cache.label != measured || cache.anchors != anchors ||
            cache.spacing != spacing)
        {
            // The start distance is the text size at factor 1, and there are no extra obstacles.
            cache.placed = PlaceLabelsPerTarget(area, measured, anchors, Editor->TextSize(1.f), spacing,
                                                PreferredPosition, LabelAnchor, {});
            cache.area = area;
            cache.label = measured;
            cache.anchors = anchors;
            cache.spacing = spacing;
            cache.valid = true;
        }
        // The points and the font size are refreshed on every pass, because HoverArea reads them.
        cache.points.assign(anchored.begin(), anchored.end());
        cache.fontSize = fontSize;
        for (size_t k = 0; k < anchored.size(); ++k)
        {
            const IRECT& box = cache.placed[k];
            BezierChain::SplinePoint* p = anchored[k];
            // Unplaced labels and transient points are skipped.
            if (!Placed(box) || p->transient) continue;
            // The active point's label is not drawn here; its place is kept so that the hover
            // label can take it.
            if (p == chain.ActivePoint)
            {
                remembered = box;
                haveRemembered = true;
                continue;
            }
            // Each tag is asked for at its anchor's centre pixel and measured by its real texts.
            const Tag tag = callbacks.PointTagFunc(Point{anchors[k].MW(), anchors[k].MH()});
            DrawTag(g, area, box, fontSize, LabelStyle, tag.rows, true, true);
        }
    }

    HoverLabel hover;
    if (!hoverTag || !showHover || !PlaceHoverLabel(g, area, hover) || !hover.found) return;
    // The active point's place wins over the hover label's own placement.
    const IRECT box = haveRemembered ? remembered : hover.flying;
    // The leader runs from the labelled pixel to the box centre.
    if (hover.leader)
        g.DrawLine(COLOR_ORANGE, static_cast<float>(hover.x), static_cast<float>(hover.y), box.MW(), box.MH(),
                   nullptr, LeaderWidth(Editor->TextSize(1.f)));
    DrawTag(g, area, box, hover.fontSize, LabelStyle, hover.tag.rows, false, true);
}

bool TagSystem::PlaceHoverLabel(IGraphics& g, const IRECT& area, HoverLabel& out)
{
    BezierChain& chain = Editor->Chain;
    // The pointer counts as hovering only when the hub reports the curve plane under it.
    const bool hovered = Editor->HubPtr && Editor->HubPtr->MouseOverPlane == &Editor->CurvePlane;
    if (!callbacks.HoverTagFunc || !(hovered || chain.ActivePoint) || chain.MultiSelection.size() > 1 ||
        (chain.ActivePoint && chain.ActivePoint->transient))
        return false;
    // An active point without a multi-selection is labelled at its own position. Otherwise the
    // pointer is labelled, including when one point is multi-selected.
    if (chain.ActivePoint && chain.MultiSelection.empty())
    {
        out.x = Editor->Perc2PX(chain.ActivePoint->xperc);
        out.y = Editor->PercToPY(chain.ActivePoint->yperc);
    }
    else
    {
        float mx = 0.f, my = 0.f;
        g.GetMouseLocation(mx, my);
        out.x = mx;
        out.y = my;
        if (chain.MouseAction == BezierChain::OverBezierArea)
        {
            // Over the bezier area the label snaps onto the curve at the pointer's x, and a leader
            // is drawn.
            out.y = Editor->PercToPY(Editor->GetYPercByPX(out.x, &g));
            out.leader = true;
        }
    }
    const float r = Editor->HandleRadius();
    const float a = Unit();
    const IRECT nominal = GetLabelRect();
    out.tag = callbacks.HoverTagFunc(Point{out.x, out.y});
    out.fontSize = nominal.H() * out.tag.SizeFactor;
    const IRECT measured = DrawTag(g, area, nominal, out.fontSize, LabelStyle, out.tag.rows, false, false);
    const IRECT square(static_cast<float>(out.x) - r, static_cast<float>(out.y) - r,
                       static_cast<float>(out.x) + r, static_cast<float>(out.y) + r);
    // The single target is the handle square; the start distance is a over the golden ratio, and
    // the padding is a.
    const std::vector<IRECT> placed = RectMultiFlyingLabel(area, measured, {square}, a / kGoldenRatio, a,
                                                           PreferredPosition, LabelAnchor, {});
    // found only says the placement returned something; the front rectangle may still be all zero.
    out.found = !placed.empty();
    if (out.found) out.flying = placed.front();
    // True even when no place was found; callers check found.
    return true;
}

IRECT TagSystem::HoverArea(IGraphics& g, const IRECT& area)
{
    IRECT shown;
    auto add = [&shown](const IRECT& r)
    {
        // Only placed rectangles are added, so the result stays empty when nothing is shown.
        if (Placed(r)) shown = shown.Empty() ? r : shown.Union(r);
    };
    if (!Editor) return shown;
    BezierChain& chain = Editor->Chain;
    if (chain.MouseAction == BezierChain::PressedBezierArea || chain.MouseAction == BezierChain::RubberBand)
        return shown;
    const bool showPoint = callbacks.ShowPointTagsFunc ? callbacks.ShowPointTagsFunc() : true;
    const bool showHover = callbacks.ShowHoverTagFunc ? callbacks.ShowHoverTagFunc() : true;

    // The active point's place among the point labels, as the last point-tag pass found it.
    IRECT own;
    const PlacementCache& cache = Placements;
    // The active point's place is read from the cache only if the cache was built for this same
    // area. If the point appears more than once, the last match wins.
    if (chain.ActivePoint && !chain.ActivePoint->transient && callbacks.PointTagFunc && showPoint &&
        chain.Points.size() <= kMaxTaggedPoints && cache.valid && cache.area == area)
        for (size_t k = 0; k < cache.points.size() && k < cache.placed.size(); ++k)
            if (cache.points[k] == chain.ActivePoint && Placed(cache.placed[k])) own = cache.placed[k];
    if (Placed(own))
    {
        // Drawn as a point label when the point is no longer active.
        const float cx = Editor->Perc2PX(chain.ActivePoint->xperc);
        const float cy = static_cast<float>(Editor->PercToPY(chain.ActivePoint->yperc));
        const Tag tag = callbacks.PointTagFunc(Point{cx, cy});
        // The label is measured with the point's tag texts at the cached font size and kept inside
        // the area, as DrawTags draws point labels.
        add(KeptInside(DrawTag(g, area, own, cache.fontSize, LabelStyle, tag.rows, true, false), area));
    }

    HoverLabel hover;
    if (!showHover || !PlaceHoverLabel(g, area, hover) || !hover.found) return shown;
    // The leader box is padded by one pixel more than the line width.
    const float leader = LeaderWidth(Editor->TextSize(1.f)) + 1.f;
    // The hover label is measured at both places the hover pass may use, its own placement and the
    // active point's.
    for (const IRECT& at : {hover.flying, own})
    {
        if (!Placed(at)) continue;
        const IRECT drawn =
            KeptInside(DrawTag(g, area, at, hover.fontSize, LabelStyle, hover.tag.rows, false, false), area);
        add(drawn);
        if (hover.leader)
        {
            const float x = static_cast<float>(hover.x), y = static_cast<float>(hover.y);
            // The leader's bounding box runs between the labelled pixel and the label centre.
            add(IRECT(std::min(x, at.MW()), std::min(y, at.MH()), std::max(x, at.MW()), std::max(y, at.MH()))
                    .GetPadded(leader));
        }
    }
    return shown;
}

void TagSystem::OnIdle()
{
    bool changed = false;
    if (callbacks.ShowPointTagsFunc)
    {
        const bool now = callbacks.ShowPointTagsFunc();
        // Either answer differing from the last one triggers a repaint. The stored answers update
        // even without an editor.
        changed |= now != ShowPointTagsLast;
        ShowPointTagsLast = now;
    }
    if (callbacks.ShowHoverTagFunc)
    {
        const bool now = callbacks.ShowHoverTagFunc();
        changed |= now != ShowHoverTagLast;
        ShowHoverTagLast = now;
    }
    if (changed && Editor) Editor->RePaint();
}

} // namespace ZADRIX
