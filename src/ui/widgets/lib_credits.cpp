/*
 * Builds a credits panel on a VarTable whose rows are Credit planes. Each Credit draws one
 * library, either as a compact strip cell or as a full row of name, web page and licence.
 * LibCredits owns the table and its scroll bridge, and each Credit keeps raw back-pointers to
 * both, which the destructor clears. SetMiniMode switches the mode, hides rows by their
 * ShowInMini/ShowInFull flags and calls UpdateItemsSize, which resets and places the bridge view,
 * sizes the rows and repaints only when its layout snapshot changed. DrawCredit also calls
 * UpdateItemsSize, so that comparison keeps a paint from always requesting another one.
 */
#include "ui/widgets/lib_credits.h"

#include <algorithm>
#include <cfloat>

#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/widgets/text_unit.h"

namespace ZADRIX
{
namespace
{

// Resolves a copy because the argument is const, and keeps only the first colour of the result for
// the solid fills and outlines below.
IColor FirstColor(const ZadrixColor& color)
{
    ZadrixColor copy = color;
    return copy.Resolve().FirstColor();
}

} // namespace

const std::vector<LibCredits::Library>& LibCredits::ShippedLibraries()
{
    // Built on the first call and shared after that. Only the first two entries and the closing
    // "[...]" show in mini mode, so the strip holds three items. "[...]" is hidden in full mode
    // and has no link or licence.
    static const std::vector<Library> libraries{
        {"VST3 SDK", "https://www.steinberg.net/developers/", "GPL-3", true, true},
        {"Cairo", "https://www.cairographics.org/", "LGPL-2.1 or MPL-1.1", true, true},
        {"FreeType", "https://freetype.org/", "FTL", false, true},
        {"HarfBuzz", "https://harfbuzz.github.io/", "MIT", false, true},
        {"ICU", "https://icu.unicode.org/", "MIT", false, true},
        {"librsvg", "https://gitlab.gnome.org/GNOME/librsvg", "LGPL-2+", false, true},
        {"kissfft", "https://github.com/mborgerding/kissfft", "BSD-3-clause", false, true},
        {"OpenSSL", "https://www.openssl.org/", "Apache-2.0", false, true},
        {"libFLAC", "https://xiph.org/flac/", "BSD-3-clause", false, true},
        {"Roboto", "https://fonts.google.com/specimen/Roboto", "Apache-2.0", false, true},
        {"Comfortaa", "https://fonts.google.com/specimen/Comfortaa", "OFL-1.1", false, true},
        {"[...]", "", "", true, false},
    };
    return libraries;
}

// ------------------------------------------------------------------ Credit

IRECT LibCredits::Credit::ContentRect(const IRECT& r)
{
    // Keeps the full width and trims 5% of the height at top and bottom: a row from T=0 to B=20
    // gives 1..19. The height is taken in double before the result is narrowed to float.
    const double h = static_cast<double>(r.B) - r.T;
    return IRECT(r.L, static_cast<float>(r.T + 0.05 * h), r.R, static_cast<float>(r.T + 0.95 * h));
}

IRECT LibCredits::Credit::LinkColumn(const IRECT& r)
{
    // The middle 40% of the width, from 30% to 70%, over the trimmed height: a row at L=0 with
    // width 200 gives 60..140. DrawCredit draws the link text here in full mode.
    const IRECT c = ContentRect(r);
    const float w = r.W();
    return IRECT(r.L + 0.3f * w, c.T, r.L + 0.7f * w, c.B);
}

void LibCredits::Credit::Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                                   const PlaneStyle* style, LayoutRect* parent, bool registerNode,
                                   bool reserved)
{
    // The hub serves the tooltip and the text unit. Table must already be set (AddCredit does
    // this) or the row height is left alone. A text unit of 0 is skipped, so a row never gets a
    // zero height from here.
    CreditHub = hub;
    ConstructAndRegister(hub, name, paramIdx, rect, style, parent, registerNode, reserved);
    RemoteFunctions();
    // DrawCredit paints the row's rounded background from the style shades itself, so the plane's
    // standard style drawing is turned off.
    DrawStyleEnabled = false;
    const float u = TextUnit(hub, 1.f);
    if (u != 0.f && Table)
    {
        Table->RowHeight = u;
        Table->UpdateVarRects();
    }
}

void LibCredits::Credit::RemoteFunctions()
{
    // Hiding or showing a row changes how the remaining rows share the space, so the panel's sizes
    // are recomputed before the repaint.
    HideFunc = [this](bool)
    {
        if (Panel) Panel->UpdateItemsSize();
        RePaint(nullptr);
    };
    RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl& c, Plane&, const IRECT& r) { DrawCredit(g, c, r); }));
    // Placed at the front of the plane's own press handlers. In mini mode a click only opens full
    // mode and opens no page. In full mode it opens Link in the browser, then releases the pointer
    // capture. Both cases need Panel, and the second also needs a UI.
    OwnFuncs.MouseDown.insert(OwnFuncs.MouseDown.begin(),
                              std::make_shared<MouseFunc>(
                                  [this](IControl& c, Plane&, const IRECT&, float, float, const IMouseMod&)
                                  {
                                      if (!Panel) return;
                                      if (Panel->MiniMode)
                                      {
                                          Panel->SetMiniMode(false);
                                          return;
                                      }
                                      IGraphics* g = c.GetUI();
                                      if (!g) return;
                                      g->OpenURL(Link.c_str());
                                      g->ReleaseMouseCapture();
                                  }));
    RemoteFuncs.OnResize.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics&, IControl&, Plane&, const IRECT&)
        {
            if (Panel) Panel->UpdateItemsSize();
        }));
    // Each call makes a new handler that does nothing. These fill the remote lists and the front
    // of the own lists for drag, release and double click.
    auto nothingMouse = []
    {
        return std::make_shared<MouseFunc>(
            [](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) {});
    };
    auto nothingDrag = []
    {
        return std::make_shared<DragFunc>(
            [](IControl&, Plane&, const IRECT&, float, float, float, float, const IMouseMod&) {});
    };
    RemoteFuncs.MouseDown.push_back(nothingMouse());
    RemoteFuncs.MouseDrag.push_back(nothingDrag());
    RemoteFuncs.MouseUp.push_back(nothingMouse());
    RemoteFuncs.MouseDouble.push_back(nothingMouse());
    // What a click does differs between the strip and the list.
    RemoteFuncs.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT& r, float x, float y, const IMouseMod&)
        {
            // The tooltip is set only while the pointer lies within r, edges included, and only
            // when the hub offers a SetToolTip function.
            if (!Panel || !CreditHub || !CreditHub->SetToolTip || !r.ContainsEdges(x, y)) return;
            CreditHub->SetToolTip(r, Panel->MiniMode ? std::string("Lists the libraries this build uses")
                                                     : "Opens the web page of " + Name);
        }));
    RemoteFuncs.MouseOverOnce.push_back(nothingMouse());
    RemoteFuncs.MouseOut.push_back(
        std::make_shared<DrawFunc>([](IGraphics&, IControl&, Plane&, const IRECT&) {}));
    OwnFuncs.MouseDrag.insert(OwnFuncs.MouseDrag.begin(), nothingDrag());
    OwnFuncs.MouseUp.insert(OwnFuncs.MouseUp.begin(), nothingMouse());
    OwnFuncs.MouseDouble.insert(OwnFuncs.MouseDouble.begin(), nothingMouse());
}

void LibCredits::Credit::DrawCredit(IGraphics& g, IControl& control, const IRECT& r)
{
    // Runs on every paint so the sizes follow resizes and mode switches. UpdateItemsSize repaints
    // only when its layout snapshot changed, so drawing does not ask for a new paint each time.
    if (Panel) Panel->UpdateItemsSize();
    const float w = r.W(), h = r.H();
    const IRECT c = ContentRect(r);
    const IText S = TextStyleWhite;

    // Mini mode draws no background: the logo at 90% of the content rectangle about its centre,
    // otherwise the name centred.
    if (Panel && Panel->MiniMode)
    {
        if (Logo)
            Logo->Draw(g, c.GetScaledAboutCentre(0.9f), nullptr, 1.f, 0.5f, 0.5f, false, {});
        else
            DrawTextInsideRect(g, c, Name, S, nullptr, 0.8f, false, "", 0.5, 10.0, &control, false, nullptr);
        return;
    }

    // The corner radius is 20% of the shorter side: a 200 by 20 row gets 4 pixels. Shade 0 fills
    // and shade 1 outlines at width 1.
    const float radius = 0.2f * std::min(w, h);
    g.FillRoundRect(IPattern(FirstColor(Style.Shades[0])), c, radius, nullptr);
    g.DrawRoundRect(IPattern(FirstColor(Style.Shades[1])), c, radius, nullptr, 1.f);
    // The row height follows the current text unit, as in Construct, so a changed text size
    // reaches the table.
    const float u = TextUnit(CreditHub, 1.f);
    if (u != 0.f && Table)
    {
        Table->RowHeight = u;
        Table->UpdateVarRects();
    }

    // Columns over the row's width: logo 0–10%, name 10–30%, link 30–70%, licence 70–90%. The last
    // tenth stays empty.
    const IRECT logo(r.L, c.T, r.L + 0.1f * w, c.B);
    const IRECT name(r.L + 0.1f * w, c.T, r.L + 0.3f * w, c.B);
    const IRECT link = LinkColumn(r);
    const IRECT license(r.L + 0.7f * w, c.T, r.L + 0.9f * w, c.B);
    if (Logo) Logo->Draw(g, logo.GetScaledAboutCentre(0.9f), nullptr, 1.f, 0.5f, 0.5f, false, {});
    DrawTextInsideRect(g, name, Name, S, nullptr, 0.8f, false, "", 1.0, 1.0, &control, false, nullptr);
    IText A = S;
    // The link turns azure whenever the pointer is anywhere on the row's content rectangle, not
    // only over the link column.
    if (c.ContainsEdges(MousePos.x, MousePos.y)) A.mFGColor = C_Azure;
    DrawTextInsideRect(g, link, Link, A, nullptr, 0.8f, false, "", 1.0, 1.0, &control, false, nullptr);
    DrawTextInsideRect(g, license, License, S, nullptr, 0.8f, false, "", 1.0, 1.0, &control, false, nullptr);
}

// ------------------------------------------------------------------ LibCredits

LibCredits::LibCredits()
    : MiniStyle(0.1f, IColor(255, 50, 50, 50), IBlend()), FullStyle(0.1f, IColor(255, 50, 50, 50), IBlend())
{
}

LibCredits::~LibCredits()
{
    // The items are shared with the table's rows, which may outlive this panel
    // for a moment: they must not reach back into it.
    for (const auto& credit : Credits())
        credit->Panel = nullptr, credit->Table = nullptr;
}

void LibCredits::Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                           const PlaneStyle* style, LayoutRect* parent, bool, bool)
{
    CreditsHub = hub;
    // The table is built unregistered, under the panel's name plus ":VarTable"; this call ignores
    // registerNode and reserved. The bridge starts unlocked and horizontal, with wheel zoom and a
    // FixedZoom of -1, which full mode does not apply.
    Table.Construct(hub, name + ":VarTable", paramIdx, rect, style, parent, false, false);
    DataPixelBridge& bridge = Table.ScrollBridge;
    bridge.Locked = false;
    bridge.Horizontal = true;
    bridge.FixedZoom = -1.0;
    bridge.MouseWheelZoom = true;

    Plane& plane = Table.TablePlane;
    plane.DrawStyleEnabled = true;
    plane.HideFunc = [this](bool) { UpdateItemsSize(); };
    // Placed ahead of the plane's own draw handlers, so the style for the current mode is set
    // before the rest of the drawing uses it.
    plane.OwnFuncs.Draw.insert(plane.OwnFuncs.Draw.begin(),
                               std::make_shared<DrawFunc>(
                                   [this](IGraphics&, IControl&, Plane& p, const IRECT&)
                                   {
                                       if (MiniMode)
                                       {
                                           p.Style = MiniStyle;
                                           // The strip shows its background only under the pointer.
                                           p.Style.BGOn = p.MouseIsOver;
                                       }
                                       else
                                           p.Style = FullStyle;
                                   }));
    // Whenever the pointer leaves the panel, it returns to mini mode.
    plane.RemoteFuncs.MouseOut.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics&, IControl&, Plane&, const IRECT&) { SetMiniMode(true); }));
}

void LibCredits::AddCredit(const std::string& name, const std::string& link, const std::string& license,
                           ImageManager::Image* logo, bool showInMini, bool showInFull)
{
    // Back-pointers are set before Construct, which reads Table to set the row height. Credits()
    // and SetMiniMode cast every row plane back to Credit, so rows of this table must only be
    // added here.
    auto credit = std::make_shared<Credit>();
    credit->Name = name;
    credit->Link = link;
    credit->License = license;
    credit->Logo = logo;
    credit->ShowInMini = showInMini;
    credit->ShowInFull = showInFull;
    credit->Table = &Table;
    credit->Panel = this;
    credit->Construct(CreditsHub, "LibCredits:" + name, -1, nullptr, nullptr, nullptr, false, false);
    Table.AddVar(name, credit, -1, nullptr, false, false);
}

void LibCredits::AddShippedCredits()
{
    // Shipped credits have no logo, so mini mode draws their names. Switching to mini mode at the
    // end applies the ShowInMini flags to the new rows.
    for (const Library& library : ShippedLibraries())
        AddCredit(library.Name, library.Link, library.License, nullptr, library.ShowInMini,
                  library.ShowInFull);
    SetMiniMode(true);
}

std::vector<std::shared_ptr<LibCredits::Credit>> LibCredits::Credits() const
{
    // Rows without a plane are skipped. The cast holds because AddCredit gives every row a Credit.
    std::vector<std::shared_ptr<Credit>> out;
    for (const VarTable::VarPtr& row : Table.TopLevel())
        if (row && row->RowPlane) out.push_back(std::static_pointer_cast<Credit>(row->RowPlane));
    return out;
}

void LibCredits::SetMiniMode(bool mini)
{
    MiniMode = mini;
    // The strip scrolls sideways with its view locked; the list scrolls vertically and may be
    // moved.
    Table.ScrollBridge.Horizontal = mini;
    Table.ScrollBridge.Locked = mini;
    for (const VarTable::VarPtr& row : Table.TopLevel())
    {
        if (!row || !row->RowPlane) continue;
        const auto& credit = static_cast<const Credit&>(*row->RowPlane);
        row->Hidden = mini ? !credit.ShowInMini : !credit.ShowInFull;
    }
    // Sizes are computed before the owner hears of the switch and again afterwards, since the
    // callback may change the panel's rectangle. The final repaint is unconditional.
    UpdateItemsSize();
    if (Func_MiniModeSwitch) Func_MiniModeSwitch(mini);
    UpdateItemsSize();
    Table.TablePlane.RePaint(nullptr);
}

float LibCredits::Extent() const
{
    // The bridge rectangle's length along the scroll axis: its width when horizontal, otherwise
    // its height.
    const IRECT r = BridgeRect();
    return Table.ScrollBridge.Horizontal ? r.W() : r.H();
}

IRECT LibCredits::BridgeRect() const
{
    // The scroll bridge's plane when it has one, otherwise the table plane.
    const auto& plane = Table.ScrollBridgePlane.BridgePlane;
    return plane ? plane->Rect() : Table.TablePlane.Rect();
}

LibCredits::LayoutState LibCredits::CurrentLayout() const
{
    // A snapshot of everything UpdateItemsSize sets: the view, the table rectangle, the row
    // height, each row's rectangle and hidden flag, and the mode. Null rows are left out.
    LayoutState state;
    const DataPixelBridge::View& v = Table.ScrollBridge.CurrentView;
    state.View = {v.Z, v.PSP, v.PEP, v.DS, v.DE};
    state.Rect = Table.TablePlane.Rect();
    state.RowHeight = Table.RowHeight;
    state.Mini = MiniMode;
    for (const VarTable::VarPtr& row : Table.TopLevel())
    {
        if (!row) continue;
        state.Rows.push_back(row->Rect);
        state.Hidden.push_back(row->Hidden);
    }
    return state;
}

void LibCredits::UpdateItemsSize()
{
    DataPixelBridge& bridge = Table.ScrollBridge;
    const float E = Extent();
    // The view moves without notifying: its listener repaints the table, and
    // this runs inside the table's own drawing. The layout is compared below.
    bridge.Flying = false;
    bridge.Hold = false;
    // The view restarts from zoom 1, pixels 0..1 and data 0..1 each time, so the margin moves
    // below never add up over repeated calls.
    bridge.CurrentView = DataPixelBridge::View{1.0, 0.0, 1.0, 0.0, 1.0};
    if (MiniMode)
    {
        // Mini mode insets the view by StartMargin at the start and EndMargin at the end, as
        // fractions of the extent: with an extent of 300 and margins of 0.05, 15 pixels go at each
        // end.
        bridge.FixedZoom = 0.0;
        bridge.MoveCurrentView(bridge.StartMargin * E, -bridge.EndMargin * E, false);
        // The visible items share the strip.
        Table.RowHeight = 0.f;
        Table.UpdateVarRects();
        // With a row height of 0 the strip is spread over all rows, hidden ones included. Scaling
        // by total/shown gives the visible rows that space: 12 rows with 3 shown makes each
        // visible row four times as long.
        size_t total = 0, shown = 0;
        for (const VarTable::VarPtr& row : Table.TopLevel())
            if (row) ++total, shown += row->Hidden ? 0 : 1;
        if (shown > 0 && shown < total)
        {
            Table.RowHeight *= static_cast<float>(total) / static_cast<float>(shown);
            Table.UpdateVarRects();
        }
    }
    else
    {
        // A positive FixedZoom pins zoom and both the pixel and data ends to that value. It then
        // shifts both ends by the start margin, keeping the view's length.
        if (bridge.FixedZoom > 0.0)
        {
            bridge.CurrentView.Z = bridge.CurrentView.PEP = bridge.CurrentView.DE = bridge.FixedZoom;
            bridge.MoveCurrentView(bridge.StartMargin * E, bridge.StartMargin * E, false);
        }
        else
            bridge.MoveCurrentView(bridge.StartMargin * E, -bridge.EndMargin * E, false);
        // In the list each row is one text unit high; a zero unit leaves the height as it was.
        const float u = TextUnit(CreditsHub, 1.f);
        if (u != 0.f)
        {
            Table.RowHeight = u;
            Table.UpdateVarRects();
        }
    }

    // Centres the view's pixel span on the bridge rectangle. With L=0, extent 100, PSP 0.1 and PEP
    // 0.7, the span is 10..70 and d = (50 − 30) − 10 = 10, so the span moves to 20..80.
    if (bridge.Horizontal)
    {
        const IRECT r = BridgeRect();
        const float s0 = static_cast<float>(r.L + bridge.CurrentView.PSP * E);
        const float s1 = static_cast<float>(r.L + bridge.CurrentView.PEP * E);
        const float d = (r.L + E / 2.f - (s1 - s0) / 2.f) - s0;
        bridge.MoveCurrentView(d, d, false);
    }
    Table.UpdateVarRects();

    // A repaint is requested only on the first run or when the snapshot differs, since this also
    // runs from DrawCredit while the table paints.
    const LayoutState now = CurrentLayout();
    if (!LayoutKnown || !(now == LastLayout)) Table.TablePlane.RePaint(nullptr);
    LastLayout = now;
    LayoutKnown = true;
}

} // namespace ZADRIX
