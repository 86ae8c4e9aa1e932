#include "ui/tool_tips.h"

#include <algorithm>

#include "foundation/drawing/text_drawing.h"
#include "foundation/geometry.h"
#include "foundation/text_utils.h"
#include "framework/graphics/igraphics.h"
#include "ui/context_menu.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/plug_master.h"

namespace ZADRIX
{

namespace
{
// The most frames a second the stillness window keeps positions for.
constexpr size_t kMaxFramesPerSecond = 240;
} // namespace

ToolTips::ToolTips(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                   const PlaneStyle* style, LayoutRect*, bool, bool)
    : Style(DefaultPlaneStyle())
{
    Construct(hub, name, paramIdx, rect, style);
}

void ToolTips::Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                         const PlaneStyle* style)
{
    HubPtr = hub;
    ConstructOverlay(Overlay, hub, name, paramIdx, rect, style);
    RemoteFunctions();
    Overlay.Layered = false;
    Overlay.IgnoreMouse = true;
    if (Overlay.Control) Overlay.Control->SetIgnoreMouse(true);
    Style.BorderOn = true;
    Style.BGBlend.mWeight = 1.f;
}

void ToolTips::RemoteFunctions()
{
    auto& remote = Overlay.RemoteFuncs;
    remote.Draw.push_back(
        std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT&) { OnFrame(g); }));
    auto noMouse =
        std::make_shared<MouseFunc>([](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) {});
    auto noDrag = std::make_shared<DragFunc>(
        [](IControl&, Plane&, const IRECT&, float, float, float, float, const IMouseMod&) {});
    for (auto* list :
         {&remote.MouseDown, &remote.MouseUp, &remote.MouseDouble, &remote.MouseOver, &remote.MouseOverOnce})
        list->push_back(noMouse);
    for (auto* list : {&remote.MouseDrag, &remote.MouseWheel})
        list->push_back(noDrag);
}

void ToolTips::UpdateMousePoints(float x, float y, int delayMs, int64_t nowNs)
{
    MousePoints.push_back({x, y, nowNs});
    // The window spans the delay in time, whatever the frame rate: counted in frames it would hold
    // a move for longer than the delay where frames come slower than 60 a second.
    const int64_t since = nowNs - static_cast<int64_t>(std::max(0, delayMs)) * 1'000'000;
    size_t drop = 0;
    while (drop + 1 < MousePoints.size() && MousePoints[drop].t < since)
        ++drop;
    // A clock that stands still (a stalled host) must not let the window grow without end.
    const size_t cap =
        std::max<size_t>(1, static_cast<size_t>(std::max(0, delayMs)) * kMaxFramesPerSecond / 1000);
    drop = std::max(drop, MousePoints.size() > cap ? MousePoints.size() - cap : size_t{0});
    MousePoints.erase(MousePoints.begin(), MousePoints.begin() + static_cast<std::ptrdiff_t>(drop));
}

void ToolTips::RestartRest()
{
    Still = false;
    MousePoints.clear();
}

void ToolTips::Set(const IRECT& rect, const std::string& text)
{
    const bool same = Tip.Rect == rect && Tip.Text == text;
    Tip.Rect = rect;
    Tip.Text = text;
    NoteOwner();
    if (!same) RestartRest();
}

void ToolTips::Post(const IRECT& rect, const std::string& text, const IRECT& clear)
{
    Tip.Rect = rect;
    Tip.Text = text;
    mClearFor = Tip;
    mClear = clear;
    NoteOwner();
}

void ToolTips::NoteOwner()
{
    const IGraphics* g = HubPtr ? HubPtr->GetUI() : nullptr;
    mOwner = g ? g->GetMouseOver() : nullptr;
    mOwnerFor = Tip;
}

bool ToolTips::OwnerLeft(IGraphics& g) const
{
    // A tip written without a post (or in place of the posted one) has no control to follow.
    if (!mOwner || !(Tip.Rect == mOwnerFor.Rect && Tip.Text == mOwnerFor.Text)) return false;
    // The pointer rests, so no event says which control is under it now: the context is asked.
    const int under = g.GetMouseControlIdx(MouseX, MouseY, true);
    return under < 0 || g.GetControl(under) != mOwner;
}

std::vector<IRECT> ToolTips::KeepClear() const
{
    std::vector<IRECT> areas;
    if (HubPtr && HubPtr->Menu && HubPtr->Menu->IsOpen())
        if (const IRECT menu = HubPtr->Menu->ShownBox(); !menu.Empty()) areas.push_back(menu);
    // The area holds for the tip it came with; a later tip written in place of it has none.
    if (!(mClear == IRECT::MakeNone()) && Tip.Rect == mClearFor.Rect && Tip.Text == mClearFor.Text)
        areas.push_back(mClear);
    return areas;
}

IRECT ToolTips::EditorRect() const
{
    return EditorArea(HubPtr);
}

bool ToolTips::OnFrame(IGraphics& g)
{
    g.GetMouseLocation(MouseX, MouseY);
    const int delay = static_cast<int>(ShowDelay);
    const int64_t now = HubPtr ? HubPtr->NowNs() : SystemNowNs();
    UpdateMousePoints(MouseX, MouseY, delay, now);

    double minX = DBL_MAX, maxX = -DBL_MAX, minY = DBL_MAX, maxY = -DBL_MAX;
    for (const MousePoint& point : MousePoints)
    {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    const double extent = std::max(maxX - minX, maxY - minY);

    bool drawn = false;
    Box = IRECT::MakeNone();
    if (extent < 5.0 && Enabled)
    {
        if (!Still)
        {
            Still = true;
            ActiveDelay = delay;
            Suppressed = false;
            // The rest began at the oldest position of the window, where the pointer came to rest,
            // not now, when the window has just let go of the move before it.
            StillSince = MousePoints.front().t;
        }
        if (!Suppressed && StillSince != 0 && ActiveDelay > 0 &&
            (now - StillSince) / 1'000'000 / ActiveDelay >= 1)
        {
            Overlay.Layout->SetRect(EditorRect(), true);
            if (Tip.Rect.ContainsEdges(MouseX, MouseY) && !OwnerLeft(g))
            {
                DrawToolTip(g, &Tip);
                drawn = true;
            }
        }
    }
    else
    {
        Still = false;
        Suppressed = true;
        // The rest starts again once tips are turned on again.
        if (!Enabled) MousePoints.clear();
    }
    if (!drawn) Overlay.Layout->SetRect(IRECT(-1.f, -1.f, 1.f, 1.f), true);
    return drawn;
}

void ToolTips::DrawToolTip(IGraphics& g, ToolTip* tip)
{
    if (!tip) return;
    IText style = DefaultTextStyle();
    style.mFGColor = Style.TextColor.Resolve().GetStop(0).mColor;
    style.mAlign = EAlign::Near;

    const IRECT editor = EditorRect();
    const float L = ReferenceLength(editor);
    style.mSize = TextScale * L * 0.25f * 0.5f;

    std::vector<std::string> lines = SeperateString(tip->Text, "<br>");
    if (lines.empty()) lines.push_back(tip->Text);
    const std::string* longest = &lines.front();
    for (const std::string& line : lines)
        if (line.size() > longest->size()) longest = &line;
    IRECT bounds;
    MeasureText(g, style, *longest, bounds);
    const float blockW = bounds.W();
    const float blockH = bounds.H() * static_cast<float>(lines.size());
    const IRECT label = IRECT(0.f, 0.f, blockW, blockH).GetScaledAboutCentre(1.1f);
    const float anchorSide = L * 0.25f;
    const IRECT anchor(MouseX - anchorSide / 2.f, MouseY - anchorSide / 2.f, MouseX + anchorSide / 2.f,
                       MouseY + anchorSide / 2.f);

    // Placed in the editor less the box's margin, so the box is never cut at the window's edge. A tip
    // that finds no place beside the pointer off its menu stays away rather than cover it.
    const std::vector<IRECT> placed =
        RectMultiFlyingLabel(editor.GetPadded(-anchorSide / 2.f), label, {anchor}, 2.f * anchorSide,
                             anchorSide, PointF{0.5f, 0.5f}, PointF{0.5f, 0.5f}, KeepClear());
    if (placed.empty()) return;
    const IRECT& P = placed.front();
    const IRECT box = P.GetPadded(anchorSide / 2.f);
    Box = box;
    Style.DrawStyle(g, box);
    const IRECT textRect(P.MW() - blockW / 2.f, P.MH() - blockH / 2.f, P.MW() + blockW / 2.f,
                         P.MH() + blockH / 2.f);
    DrawTextInsideRect(g, textRect, tip->Text, style, nullptr, 0.8f, false, "<br>", -DBL_MAX, DBL_MAX,
                       nullptr, false, nullptr);
}

void ToolTips::Attach(IGraphics* g, int z)
{
    Overlay.Attach(g, z < 0 ? -1 : z);
    if (Overlay.Control) Overlay.Control->SetIgnoreMouse(true);
}

} // namespace ZADRIX
