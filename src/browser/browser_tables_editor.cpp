// The two tables of a browser beyond a table's own behaviour: their scroll
// settings, backgrounds and clip masks, the file table's scroll thumb and
// arrow keys, and what each does when its view returns to its start.
#include <cmath>

#include "browser/browser_drawing_editor.h"
#include "browser/file_browser.h"
#include "theme/color_functions.h"

namespace ZADRIX
{

using namespace BrowserDrawing;

namespace
{

// Virtual-key codes that the file table's key callback compares with IKeyPress::VK. No other key
// is consumed.
constexpr int kKeyUp = 0x26;
constexpr int kKeyDown = 0x28;

} // namespace

// True only for a vertical bridge whose rows span more pixels than the height left after the start
// and end margins. For example, a 400 px rect with margins of 0.1 each leaves 320 px, so rows
// spanning 350 px overflow. The thumb is drawn and grabbable only in that case.
bool FileBrowser::RowsOverflow() const
{
    const DataPixelBridge& b = FileTable.ScrollBridge;
    if (b.Horizontal) return false;
    const IRECT r = b.GetRect();
    const double available = r.H() * (1.0 - b.StartMargin - b.EndMargin);
    // fabs lets the end pixel lie above the start pixel, so the span is measured without regard to
    // direction.
    return std::fabs(b.DataEndPixel() - b.DataStartPixel()) > available;
}

// The grab zone is a strip at the right edge of the scroll-bar rect, a fraction w of its width
// wide. With the default 0.05 and a 200 px bar, it covers the last 10 px. The fallback equals the
// constructor's default for when the function is unset.
IRECT FileBrowser::ThumbZone() const
{
    const IRECT s = FileTable.ScrollBridge.GetScrollBarRect();
    const double w = ScrollBarWidthFactorFunc ? ScrollBarWidthFactorFunc() : 0.05;
    return IRECT(static_cast<float>(s.R - w * s.W()), s.T, s.R, s.B);
}

// The thumb is 0.35 gap wide, scaled by the right gap factor, so gap 12 and factor 1 give 4.2 px.
// Vertically it is clipped to the table plane and stops half a sort-bar height above the table's
// bottom. Clamping can leave it with zero or negative size, which the draw callback checks.
IRECT FileBrowser::ThumbRect() const
{
    const IRECT s = FileTable.ScrollBridge.GetScrollBarRect();
    const IRECT& table = FileTable.TablePlane.Rect();
    const float right = GetFileListRightGapFactor ? GetFileListRightGapFactor() : 1.f;
    return IRECT(s.R - 0.35f * Gap() * right, std::max(table.T, s.T), s.R,
                 std::min(table.B - 0.5f * SortBar.Rect().H(), s.B));
}

// Sets up the vertical bridge and the plane, then the background, thumb, thumb-drag, arrow-key and
// empty hover callbacks. InstallFileRowCallbacks runs after the background is put at the front of
// the own draw list and before the thumb is appended to the remote draw list.
void FileBrowser::InstallFileTableCallbacks()
{
    VarTable& t = FileTable;
    DataPixelBridge& b = t.ScrollBridge;
    b.Horizontal = false;
    b.Locked = false;
    b.FixedZoom = -1.0;
    b.StartMargin = b.EndMargin = 0.f;
    b.MinVisible = 0.9f;
    b.LeftDrag = b.RightDrag = true;
    b.WheelScroll = true;
    b.SnapBack = true;
    // Keeps the current selection and only scrolls it back into view. Unlike the folder table, it
    // selects nothing new.
    b.InitFunc = [this] { FileTable.MoveSelectedItemInView(); };
    t.TableSettings.RowPitch = 1.1f;
    t.TablePlane.DrawStyleEnabled = false;
    t.TablePlane.Layered = true;
    t.TablePlane.HasClipMask = true;
    // Only the two bottom corners are rounded, because the top radii are 0. By default the radius
    // is half the sort bar's height.
    t.TablePlane.ClipMaskFunc = [this](IGraphics& g, const IRECT& r)
    {
        const float radius = GetClipCornerRadius ? GetClipCornerRadius() : 0.f;
        g.FillRoundRect(IPattern(COLOR_BLACK), r, 0.f, 0.f, radius, radius);
    };

    PlaneFuncs& own = t.TablePlane.OwnFuncs;
    PlaneFuncs& remote = t.TablePlane.RemoteFuncs;
    // Inserted at the front, so the list background paints before every own draw callback already
    // in the list.
    own.Draw.insert(own.Draw.begin(), std::make_shared<DrawFunc>(
                                          [this](IGraphics& g, IControl&, Plane&, const IRECT& r)
                                          {
                                              // Resolve is called on every draw, so the colour is
                                              // read through its alias link each time, as Settings
                                              // requires.
                                              ZadrixColor& bg = BrowserSettings.FileListBG.Resolve();
                                              g.PathClear();
                                              g.PathRect(r);
                                              g.PathFill(SetGradientRect(bg.Pattern(), r, bg.Angle, false));
                                          }));
    InstallFileRowCallbacks();
    remote.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT&)
        {
            // No thumb is drawn while the rows fit.
            if (!RowsOverflow()) return;
            const Plane& plane = FileTable.TablePlane;
            // The thumb is fully opaque while it is dragged or while the mouse is inside the grab
            // zone; otherwise its weight is 0.1.
            const bool hot = ThumbDragging || (plane.MouseIsOver &&
                                               ThumbZone().ContainsEdges(plane.MousePos.x, plane.MousePos.y));
            const IBlend blend(EBlend::Default, hot ? 1.f : 0.1f);
            const IRECT thumb = ThumbRect();
            // A radius of half the shorter side gives a pill shape. The size check skips a thumb
            // that ThumbRect's clamping collapsed.
            if (thumb.W() > 0.f && thumb.H() > 0.f)
                g.FillRoundRect(IPattern(COLOR_WHITE), thumb, 0.5f * std::min(thumb.W(), thumb.H()), &blend);
        }));
    // Inserted first so a press in the grab zone is claimed before any later handler runs. Outside
    // the zone, or without overflow, the press passes through untouched.
    own.MouseDown.insert(own.MouseDown.begin(),
                         std::make_shared<MouseFunc>(
                             [this](IControl&, Plane& p, const IRECT&, float x, float y, const IMouseMod&)
                             {
                                 if (!RowsOverflow() || !ThumbZone().ContainsEdges(x, y)) return;
                                 ThumbDragging = true;
                                 p.RemoteStop[kMouseDown] = true; // no row is selected or dragged
                             }));
    remote.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, float, float dY, const IMouseMod&)
        {
            if (!ThumbDragging) return;
            DataPixelBridge& bridge = FileTable.ScrollBridge;
            // Flying is cleared on every drag step while the thumb is held, even when no move
            // follows.
            bridge.Flying = false;
            if (bridge.Horizontal) return;
            const IRECT r = bridge.GetRect();
            const double available = r.H() * (1.0 - bridge.StartMargin - bridge.EndMargin);
            const double travel = bridge.GetScrollBarRect().H();
            // Also rejects zero and NaN travel, which would divide by zero below.
            if (!(travel > 0.0)) return;
            // Mouse motion is scaled by available pixels over scroll-bar travel and negated. For
            // example, 400 px available, 200 px travel and dY 10 give d = -20, applied to both
            // ends of the view.
            const auto d = static_cast<float>(-dY * available / travel);
            bridge.MoveCurrentView(d, d, true);
        }));
    // Any release ends a thumb drag, wherever the mouse is.
    remote.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { ThumbDragging = false; }));
    remote.OnKeyDown.push_back(std::make_shared<KeyFunc>(
        [this](IGraphics&, IControl&, Plane& p, float, float, const IKeyPress& key)
        {
            // Only up and down are consumed; KeyHandled is set for them alone.
            if (key.VK != kKeyDown && key.VK != kKeyUp) return;
            SelectNextPrev(key.VK == kKeyDown);
            p.KeyHandled = true;
        }));
    own.MouseOver.push_back(
        std::make_shared<MouseFunc>([](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) {}));
    remote.MouseOut.push_back(std::make_shared<DrawFunc>([](IGraphics&, IControl&, Plane&, const IRECT&) {}));
}

// The folder bar scrolls horizontally, pinned to its start margin, without snap back and with a
// slower wheel.
void FileBrowser::InstallFolderTableCallbacks()
{
    VarTable& t = FolderTable;
    DataPixelBridge& b = t.ScrollBridge;
    b.Horizontal = true;
    b.Locked = false;
    b.FixedZoom = -1.0;
    b.StartMargin = b.EndMargin = 0.f;
    b.MinVisible = 0.9f;
    b.PinToStartMargin = true;
    b.LeftDrag = b.RightDrag = true;
    b.WheelScroll = true;
    b.SnapBack = false;
    b.InitFunc = [this]
    {
        // On init, the last top-level row is selected with notification and scrolled into view.
        VarTable::VarList& rows = FolderTable.TopLevel();
        // An empty bar or a null last row leaves the selection as it is.
        if (rows.empty() || !rows.back()) return;
        FolderTable.SetSelection(rows.back(), true);
        FolderTable.MoveSelectedItemInView();
    };
    t.TableSettings.WheelSpeed = 0.2f;
    t.NameFraction = 1.f;
    t.TablePlane.DrawStyleEnabled = false;
    t.TablePlane.HasClipMask = true;

    // The bridge plane's first shade becomes transparent, but only when that plane exists.
    if (const auto& second = t.ScrollBridgePlane.BridgePlane)
        second->Style.Shades[0] = ZadrixColor(COLOR_TRANSPARENT);
    PlaneStyle& style = t.TablePlane.Style;
    style.Radius = 0.f;
    const IColor c = FirstColor(style.Shades[1]);
    // A 45-degree gradient from the second shade's first colour to that colour scaled by 0.7, laid
    // over a fixed 1200 by 500 rect.
    style.BGColor = ZadrixColor("", GetGradient(c, Scaled(c, 0.7f), 45.f, IRECT(0.f, 0.f, 1200.f, 500.f)),
                                IBlend(), 45.f);
    // Alias is cleared so the background is not read through a palette link; the blend weight is
    // set to 0.
    style.BGColor.Alias = nullptr;
    style.BGBlend.mWeight = 0.f;

    PlaneFuncs& remote = t.TablePlane.RemoteFuncs;
    remote.OnResize.push_back(std::make_shared<DrawFunc>([](IGraphics&, IControl&, Plane&, const IRECT&) {}));
    // Leaving the bar repaints it.
    remote.MouseOut.push_back(std::make_shared<DrawFunc>([](IGraphics&, IControl&, Plane& p, const IRECT&)
                                                         { p.RePaint(nullptr); }));
    t.TablePlane.ClipMaskFunc = [this](IGraphics& g, const IRECT& r)
    {
        // Corners round by a fifth of the height, so a 30 px bar gets 6 px.
        const float radius = 0.2f * r.H();
        const DataPixelBridge& bridge = FolderTable.ScrollBridge;
        // For example, L 100, W 500 and PSP -0.2 give a start of 0. That lies left of a plane
        // starting at 100, so the fade applies when FadeFolderBarEdge is on.
        const double start = r.L + r.W() * bridge.CurrentView.PSP;
        if (bridge.Horizontal && start < FolderTable.TablePlane.Rect().L && BrowserSettings.FadeFolderBarEdge)
        {
            const IColor clear(0, 0, 0, 0);
            // Clear at the left edge and opaque from a tenth of the width onward, so buttons
            // scrolled past the left edge fade out.
            const IPattern fade = IPattern::CreateLinearGradient(
                r.L, r.MH(), r.R, r.MH(), {{clear, 0.f}, {COLOR_BLACK, 0.1f}, {COLOR_BLACK, 1.f}});
            g.FillRoundRect(fade, r, radius);
            return;
        }
        // Otherwise the mask is a plain opaque rounded rect.
        g.FillRoundRect(IPattern(COLOR_BLACK), r, radius);
    };
}

} // namespace ZADRIX
