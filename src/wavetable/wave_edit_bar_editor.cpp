/*
 * Draws a wavetable as a row of vertical markers, one per wave at its position, and lets the mouse
 * move, delete and add waves along that bar. Construct wires BarPlane's remote callbacks to the
 * mouse handlers and Draw. Those handlers share AnchorX, HoverIndex, DraggedWave and DeleteList:
 * hovering hit-tests AnchorX and opens the hub's context menu above the bar, a left drag moves a
 * wave, and a right drag marks waves that MouseUp removes. Menu closing is deferred: handlers only
 * set CloseMenuRequest, and OnIdle closes the menu and places the seed field beside the noise
 * entry.
 */
#include "wavetable/wave_edit_bar_editor.h"

#include <algorithm>
#include <cfloat>
#include <memory>

#include "devices/chain/stored_designer_work.h"
#include "foundation/clipboard.h"
#include "foundation/drawing/image_drawing.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/files.h"
#include "foundation/number_text.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/plug_master.h"
#include "ui/tool_tips.h"

namespace ZADRIX
{

namespace
{

// Shown for every shape entry of the add menu.
constexpr const char* kShapeTip =
    "blue waves are computed from mathematical functions, not from sampled waves";
constexpr const char* kPasteTip = "Pastes the wave that is currently in the clipboard";
constexpr const char* kPlusTip =
    "Click this plus to add a new wave to the wavetable and enter Wave Designer mode";
constexpr const char* kEditTip = "Edit this wave in the Wave Designer";
constexpr const char* kCopyTip = "Copies the current wave to the clipboard";
constexpr float kFarAway = -3.4028235e38f; // outside every menu, so a close is never refused

// Edge-inclusive point test used for every hit test here, so a point on a border counts as inside.
bool Contains(const IRECT& r, float x, float y)
{
    return r.ContainsEdges(x, y);
}

} // namespace

// Sets colours only; the bar has no hub, table or callbacks until Construct runs.
WaveTableEditor::WaveTableEditor()
    : FrameColor(COLOR_WHITE), CursorLineColor(COLOR_WHITE),
      WaveLineColor(IColor::FromColorCodeStr("00BABA")), WaveCopiesColor(IColor::FromColorCodeStr("00BABA")),
      HighlightColor(COLOR_ORANGE), ProgrammaticWaveColor(IColor::FromColorCodeStr("0000FF")),
      DesignerWaveColor(IColor::FromColorCodeStr("00FF00"))
{
}

// The serial check closes the menu only if it is still the one this bar opened, not one another
// owner has opened since.
WaveTableEditor::~WaveTableEditor()
{
    // The open menu's entries point back at this bar: a bar that goes while its menu is still up
    // takes the menu with it.
    if (MenuOpen && HubPtr && HubPtr->Menu && HubPtr->Menu->MenuSerial == OpenMenuSerial)
        HubPtr->Menu->CloseMenu(kFarAway, kFarAway);
}

// Must run before Attach and before any mouse event, because it builds BarPlane, the bridge and
// the seed field and registers the callbacks.
void WaveTableEditor::Construct(Hub* hub, WaveTable* table, const std::string& prefix)
{
    HubPtr = hub;
    Table = table;
    BarPlane.ConstructAndRegister(hub, prefix + ":WaveTableEditor", -1, nullptr, nullptr, nullptr, false,
                                  false);
    BarPlane.DrawStyleEnabled = false;
    BridgePlane.Construct(hub, prefix + ":DPB", 0, nullptr, nullptr, nullptr, false, false);
    // The bridge reads its data size through this pointer, so it always follows BridgeDataSize.
    Bridge.DataSize = &BridgeDataSize;
    // Positions 0..1 span the whole bar: no free margin around them.
    Bridge.StartMargin = 0.f;
    Bridge.EndMargin = 0.f;
    Bridge.InitView(false, false);
    SeedField.ConstructAndRegister(hub, prefix + ":V_NoiseSeed", -1, nullptr, nullptr, nullptr, false, false);
    SeedField.RemoteFunctions();
    // The seed field writes straight into NoiseSeed as an int, and the shape icons and AddShape
    // read that value.
    SeedField.Changer.Kind = VarChanger::kInt;
    SeedField.Changer.IntTarget = &NoiseSeed;
    SeedField.Changer.Setup(0, 1000, 888, 0, 200);
    InitCallbacks();
}

// Every lambda captures this, so the bar must stay at one address for as long as BarPlane can call
// them.
void WaveTableEditor::InitCallbacks()
{
    PlaneFuncs& f = BarPlane.RemoteFuncs;
    f.Draw.push_back(
        std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT&) { Draw(g); }));
    f.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        { MouseOver(x, y, mod); }));
    f.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        { MouseDown(x, y, mod); }));
    f.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, float, float, const IMouseMod& mod)
        { MouseDrag(x, y, mod); }));
    f.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { MouseUp(); }));
    f.MouseOut.push_back(
        std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT&) { MouseOut(); }));
}

// Any negative z is passed on as -1.
void WaveTableEditor::Attach(IGraphics& g, int z)
{
    BarPlane.Attach(&g, z < 0 ? -1 : z);
}

// ------------------------------------------------------------------ geometry

IGraphics* WaveTableEditor::UI() const
{
    return HubPtr ? HubPtr->GetUI() : nullptr;
}

float WaveTableEditor::Unit() const
{
    // Text size from the master, or 1 without one; it is the size unit for marker strips, menu
    // cells and tooltip boxes.
    return HubPtr && HubPtr->Master ? HubPtr->Master->GetTextSize() : 1.f;
}

IRECT WaveTableEditor::ViewRect() const
{
    return Bridge.GetPixelViewRect(false);
}

// Maps a pixel x to a table position: 0 at the view's start (PSP across the bar), 1 at its end
// (PEP). With L=100, W=400, PSP=0 and PEP=1, x0=100 and x1=500, so x=300 gives 0.5. The result is
// not clamped; a zero span returns 0 instead of dividing by zero.
double WaveTableEditor::PosAt(double x) const
{
    const IRECT& p = BarPlane.Rect();
    const auto x0 = static_cast<float>(p.L + p.W() * Bridge.CurrentView.PSP);
    const auto x1 = static_cast<float>(p.L + p.W() * Bridge.CurrentView.PEP);
    if (x1 == x0) return 0.0;
    return (x - static_cast<double>(x0)) / (static_cast<double>(x1) - static_cast<double>(x0));
}

// Inverse of PosAt with the same end points: in that example, pos 0.5 gives x=300.
float WaveTableEditor::MarkerX(double pos) const
{
    const IRECT& p = BarPlane.Rect();
    const auto x0 = static_cast<float>(p.L + p.W() * Bridge.CurrentView.PSP);
    const auto x1 = static_cast<float>(p.L + p.W() * Bridge.CurrentView.PEP);
    return static_cast<float>(x0 + (static_cast<double>(x1) - x0) * pos);
}

// A strip half a unit wide centred on the marker and as tall as the bar; with Unit 16 it spans x-4
// to x+4. A null wave gives an empty rect.
IRECT WaveTableEditor::GetWaveRect(const WaveTable::Wave* wave) const
{
    if (!wave) return IRECT();
    const IRECT& p = BarPlane.Rect();
    const float x = MarkerX(wave->Pos);
    const float q = Unit() / 4.f;
    return IRECT(x - q, p.T, x + q, p.B);
}

// Null for a missing table, an index out of range or an empty slot.
WaveTable::Wave* WaveTableEditor::WaveAt(int32_t i) const
{
    if (!Table || i < 0 || static_cast<size_t>(i) >= Table->Waves.size()) return nullptr;
    return Table->Waves[static_cast<size_t>(i)].get();
}

// Tests AnchorX at the bar's vertical centre, so only the horizontal position matters. Where
// strips overlap, the first wave in table order wins; HoverIndex stays -1 when none is hit.
void WaveTableEditor::HitTest()
{
    HoverIndex = -1;
    if (!Table) return;
    const float cy = BarPlane.Rect().MH();
    for (size_t i = 0; i < Table->Waves.size(); ++i)
    {
        const WaveTable::Wave* wave = Table->Waves[i].get();
        if (wave && Contains(GetWaveRect(wave), AnchorX, cy))
        {
            HoverIndex = static_cast<int32_t>(i);
            return;
        }
    }
}

// While this holds, OnIdle and AwayTest leave the menu open.
bool WaveTableEditor::SeedFieldEditing() const
{
    return SeedField.MouseIsDown || SeedField.Changer.TextEntryOpen;
}

void WaveTableEditor::DetachSeedField()
{
    SeedField.Detach();
}

void WaveTableEditor::ShowToolTip(const IRECT& r, const std::string& text) const
{
    if (!HubPtr || !HubPtr->Tips) return;
    HubPtr->Tips->Tip.Rect = r;
    HubPtr->Tips->Tip.Text = text;
}

// Position under the anchor while the mouse is over the bar or over the current menu, otherwise
// -1. It is not clamped to 0..1.
double WaveTableEditor::GetMouseOverWTPos() const
{
    const bool onMenu = HubPtr && HubPtr->Menu &&
                        Contains(HubPtr->Menu->CurrentMenu.Rect, BarPlane.MousePos.x, BarPlane.MousePos.y);
    if (BarPlane.MouseIsOver || onMenu) return PosAt(AnchorX);
    return -1.0;
}

// ------------------------------------------------------------------ drawing

void WaveTableEditor::Draw(IGraphics& g)
{
    const IRECT& p = BarPlane.Rect();
    const IRECT v = ViewRect();
    const float w = v.W();
    // The frame is 10% wider than the view, 5% on each side: with w=200 it runs from v.L-10 to
    // v.L+210.
    const float left = v.L - 0.05f * w;
    g.DrawRoundRect(FrameColor.Resolve(), IRECT(left, v.T, left + 1.1f * w, v.B), 0.2f * p.H(), nullptr,
                    0.02f * Unit());
    // The cursor line shows only when the menu is open with no wave hovered, marking where an
    // added wave would land.
    if (HoverIndex == -1 && MenuOpen)
        g.DrawLine(CursorLineColor.Resolve(), AnchorX, p.T, AnchorX, p.B, nullptr, 1.f);
    DrawWaves(g);
}

void WaveTableEditor::DrawWaves(IGraphics& g)
{
    if (!Table || Table->Waves.empty()) return;
    const IRECT& p = BarPlane.Rect();
    for (size_t i = 0; i < Table->Waves.size(); ++i)
    {
        const WaveTable::Wave* wave = Table->Waves[i].get();
        if (!wave) continue;
        const float x = MarkerX(wave->Pos);
        const bool marked =
            std::find(DeleteList.begin(), DeleteList.end(), static_cast<int32_t>(i)) != DeleteList.end();
        // During a drag the dragged wave is highlighted by identity; otherwise the hovered index
        // is.
        const bool highlighted = DraggedWave ? wave == DraggedWave : static_cast<int32_t>(i) == HoverIndex;
        // Precedence: a delete mark (red, 3 px), then the highlight (3 px), then a 1 px line
        // coloured by wave kind: Sampled in the designer colour, any other in the programmatic
        // colour.
        if (marked)
            g.DrawLine(IPattern(COLOR_RED), x, p.T, x, p.B, nullptr, 3.f);
        else if (highlighted)
            g.DrawLine(HighlightColor.Resolve(), x, p.T, x, p.B, nullptr, 3.f);
        else
            g.DrawLine(wave->WFT == WaveTable::Sampled ? DesignerWaveColor.Resolve()
                                                       : ProgrammaticWaveColor.Resolve(),
                       x, p.T, x, p.B, nullptr, 1.f);
    }
}

// ------------------------------------------------------------------ mouse

void WaveTableEditor::MouseOver(float x, float y, const IMouseMod& mod)
{
    // Moves with a button held are left to MouseDrag.
    if (mod.L || mod.R) return;
    const IRECT& p = BarPlane.Rect();
    AnchorX = x;
    // MouseOverFunc fires only while x lies within the view rect, tested at the bar's centre
    // height.
    if (Contains(ViewRect(), x, p.MH())) MouseOverFunc();
    // During a drag, hit testing and the menu are frozen, so the dragged wave keeps its highlight
    // and the menu is not rebuilt.
    if (!DraggedWave)
    {
        HitTest();
        UpdateContextMenu(x, y);
    }
    BarPlane.RePaint(nullptr);
    if (Contains(p, x, y)) ShowToolTip(p, kToolTip);
}

void WaveTableEditor::MouseDown(float x, float y, const IMouseMod& mod)
{
    AnchorX = x;
    if (!DraggedWave) HitTest();
    // Each press drops the previous marks.
    DeleteList.clear();
    const IRECT& p = BarPlane.Rect();
    if (mod.R)
    {
        // A right press marks the hovered wave at once, so a right click without a drag deletes it
        // on release if the mouse is still in the bar.
        if (HoverIndex >= 0) DeleteList.push_back(HoverIndex);
    }
    else if (HoverIndex >= 0 && p.T < y && y < p.B)
        CloseMenuRequest = true; // grabbing a wave closes the hover menu; the first drag step takes it
}

void WaveTableEditor::MouseDrag(float x, float y, const IMouseMod& mod)
{
    const IRECT& p = BarPlane.Rect();
    const float cy = p.MH();
    AnchorX = x;
    // The wave is held by identity; one that left the table meanwhile is let go.
    if (DraggedWave && (!Table || std::none_of(Table->Waves.begin(), Table->Waves.end(),
                                               [this](const auto& w) { return w.get() == DraggedWave; })))
        DraggedWave = nullptr;
    if (!DraggedWave) HitTest();

    // A right drag marks every wave whose marker centre lies between the press x and the current
    // x. The list is rebuilt on each step, so narrowing the span unmarks waves.
    if (mod.R)
    {
        DeleteList.clear();
        const float lo = std::min(BarPlane.MouseDownPos.x, x);
        const float hi = std::max(BarPlane.MouseDownPos.x, x);
        if (Table)
            for (size_t i = 0; i < Table->Waves.size(); ++i)
            {
                const WaveTable::Wave* wave = Table->Waves[i].get();
                if (!wave) continue;
                const float c = GetWaveRect(wave).MW();
                if (lo <= c && c <= hi && p.T <= cy && cy <= p.B)
                    DeleteList.push_back(static_cast<int32_t>(i));
            }
        BarPlane.RePaint(nullptr);
        if (y < p.T || y > p.B) DeleteList.clear(); // leaving the bar above or below cancels the marking
        return;
    }

    // The first left-drag step grabs the hovered wave; with none hovered, nothing moves.
    if (!DraggedWave)
    {
        DraggedWave = WaveAt(HoverIndex);
        if (!DraggedWave)
        {
            BarPlane.RePaint(nullptr);
            return;
        }
    }
    // Clamped to the ends, so dragging past either end leaves the wave there: PosAt 1.3 becomes
    // 1.0. The value is then rounded to float precision.
    const double pos = std::clamp(PosAt(x), 0.0, 1.0);
    DraggedWave->Pos = static_cast<double>(static_cast<float>(pos));
    AnchorX = x;
    if (Contains(ViewRect(), x, cy)) MouseOverFunc();
    // Rebuilt on each step, so the table's buffered data follows the moving wave.
    Table->UpdateBufferedDSP();
    UpdateFunc();
    BarPlane.RePaint(nullptr);
}

// With no marks, this ends a drag: a real drag over a wave reports the interaction, and the wave
// is let go. With marks, the waves are deleted only if the release happens inside the bar.
void WaveTableEditor::MouseUp()
{
    if (DeleteList.empty())
    {
        if (BarPlane.DragStarted && HoverIndex >= 0)
        {
            UserInterActedFunc();
            UpdateFunc();
        }
        BarPlane.RePaint(nullptr);
        DraggedWave = nullptr;
        return;
    }
    if (HubPtr && Table && Contains(BarPlane.Rect(), HubPtr->LastMouseX, HubPtr->LastMouseY))
    {
        std::vector<int32_t> doomed = DeleteList;
        // Sorted descending and deduplicated: marks {1,3,1} become {3,1}, so wave 3 is removed
        // before wave 1 and no index is removed twice.
        std::sort(doomed.begin(), doomed.end(), std::greater<>());
        doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
        // Descending, so the indices still to come stay valid.
        for (const int32_t i : doomed)
            if (i >= 0 && static_cast<size_t>(i) < Table->Waves.size())
                Table->RemoveWaveAt(static_cast<unsigned>(i));
        // Indices have shifted, so the hover is found again.
        if (!DraggedWave) HitTest();
        UserInterActedFunc();
        UpdateFunc();
    }
    DeleteList.clear();
    BarPlane.RePaint(nullptr);
}

// Leaving the bar into the menu changes nothing; only leaving the view too fires MouseOutFunc.
void WaveTableEditor::MouseOut()
{
    if (!UI() || !HubPtr) return;
    const float mx = HubPtr->LastMouseX;
    const float my = HubPtr->LastMouseY;
    if (HubPtr->Menu && Contains(HubPtr->Menu->CurrentMenu.Rect, mx, my)) return;
    if (!Contains(ViewRect(), mx, my))
    {
        MouseOutFunc();
        BarPlane.RePaint(nullptr);
    }
}

// ------------------------------------------------------------------ menu placement and idle step

void WaveTableEditor::UpdateMenuRect()
{
    if (!UI() || !MenuOpen || !HubPtr || !HubPtr->Menu) return;
    // Anchors on the hovered wave's marker when there is one, otherwise on the mouse x.
    const WaveTable::Wave* hovered = HoverIndex >= 0 ? WaveAt(HoverIndex) : nullptr;
    const float anchor = hovered ? MarkerX(hovered->Pos) : HubPtr->LastMouseX;
    AnchorX = anchor;

    ContextMenu& cm = *HubPtr->Menu;
    const IRECT& p = BarPlane.Rect();
    const float w = cm.CurrentMenu.Rect.W();
    const float h = cm.CurrentMenu.Rect.H();
    // The menu is centred on the anchor with its top at the bar's top. The shifts below are
    // measured from this unshifted rect.
    const IRECT r0(anchor - w / 2.f, p.T, anchor - w / 2.f + w, p.T + h);
    IRECT r = r0;
    // With w=40 and the anchor 5 px right of p.L, r0.L is p.L-15, so the menu moves 15 px right
    // and stays inside the bar's left edge.
    if (r0.L < p.L) r = r.GetTranslated(p.L - r0.L, 0.f);
    if (r0.T < 0.f) r = r.GetTranslated(0.f, -r0.T);
    if (r0.R > p.R) r = r.GetTranslated(-(r0.R - p.R), 0.f);
    // With any positive height this moves the menu up by its height, so its bottom meets the bar's
    // top.
    if (r0.B > p.T) r = r.GetTranslated(0.f, -(r0.B - p.T));
    cm.CurrentMenu.Rect = r;
    // The rect is set on the menu, its overlay layout and its entries, then the overlay is
    // repainted.
    cm.Overlay.Layout->SetRect(r, true);
    cm.LayoutEntries();
    cm.Overlay.RePaint(nullptr);

    auto& points = cm.CurrentMenu.Points;
    const bool hasPlus = std::any_of(points.begin(), points.end(),
                                     [](const ContextMenu::MenuPoint& e) { return e.Text == "+"; });
    // The "+" entry is last in FillAddMenu. Its mouse-over handler unhides the entries that this
    // step hides again.
    if (points.size() > 1 && hasPlus)
        for (size_t i = 0; i + 1 < points.size(); ++i)
            points[i].Hidden = true; // folded down to "+" while the mouse moves along the bar
}

void WaveTableEditor::OnIdle()
{
    // Closes the menu once the mouse leaves the area MenuAreaFunc reports, unless the seed field
    // is being edited.
    if (IGraphics* g = UI(); g && HubPtr)
    {
        const IRECT area = MenuAreaFunc ? MenuAreaFunc() : IRECT();
        const float mx = HubPtr->LastMouseX;
        const float my = HubPtr->LastMouseY;
        if (!Contains(area, mx, my) && !SeedFieldEditing() && MenuOpen)
        {
            HoverIndex = -1;
            CloseMenuRequest = true;
            DetachSeedField();
            MenuIndex = kNoMenu;
        }
        auto* points = HubPtr->Menu ? &HubPtr->Menu->CurrentMenu.Points : nullptr;
        const bool addMenu = MenuOpen && points &&
                             std::any_of(points->begin(), points->end(),
                                         [](const ContextMenu::MenuPoint& e) { return e.Text == "+"; });
        // Only the add menu has a "+" entry, and only its SeededNoise entry carries the seed
        // field.
        if (addMenu)
        {
            for (const ContextMenu::MenuPoint& entry : *points)
            {
                if (entry.Text != "SeededNoise") continue;
                SeedField.Hide(entry.Hidden);
                if (entry.Hidden)
                    DetachSeedField();
                else if (!SeedField.Control)
                    SeedField.Attach(g, INT32_MAX);
                const IRECT& e = entry.Rect;
                // The field takes the entry's size, placed directly to its right, and is attached
                // with the highest z passed here.
                SeedField.Layout->SetRect(IRECT(e.R, e.T, e.R + e.W(), e.B), true);
                // It goes away once the mouse is on neither the entry nor the field and no edit is
                // running.
                if (!Contains(e, mx, my) && !Contains(SeedField.Rect(), mx, my) && !SeedFieldEditing())
                    DetachSeedField();
            }
        }
        else
            DetachSeedField();
    }
    // Every close request from the mouse handlers, AwayTest and Finish is carried out here, never
    // inside those calls.
    if (CloseMenuRequest)
    {
        CloseMenuRequest = false;
        if (HubPtr && HubPtr->Menu) HubPtr->Menu->CloseMenu(kFarAway, kFarAway);
        MouseOutFunc();
        MenuIndex = kNoMenu;
        MenuOpen = false;
        BarPlane.RePaint(nullptr);
    }
}

// ------------------------------------------------------------------ the hover menu

void WaveTableEditor::UpdateContextMenu(float x, float)
{
    if (!Table || !HubPtr || !HubPtr->Menu) return;
    const IRECT v = ViewRect();
    const float u = Unit();
    // The menu survives a quarter unit beyond either end of the view; further out, a close is
    // requested.
    if (x < v.L - u / 4.f || x > v.R + u / 4.f)
    {
        CloseMenuRequest = true;
        return;
    }
    // Hovering the same wave, or still nothing, only moves the open menu instead of rebuilding it.
    if (HoverIndex == MenuIndex)
    {
        UpdateMenuRect();
        return;
    }
    MenuIndex = HoverIndex;

    ContextMenu::Menu menu;
    if (HoverIndex < 0)
        FillAddMenu(menu);
    else if (const WaveTable::Wave* wave = WaveAt(HoverIndex))
    {
        // Only a wave made in the wave designer can be edited there or copied; any other opens empty.
        if (!wave->WaveDesignerStorage.empty()) FillWaveMenu(menu);
    }
    else
        return;

    // Cells are 1.6 units wide and 0.8 units tall, stacked upward from the bar's top. With Unit 20
    // and the 8-entry add menu (6 shapes, paste, plus), that is 32 px wide and 128 px tall.
    const float c = 0.8f * u;
    const float t = BarPlane.Rect().T;
    menu.Rect = IRECT(x - c, t - static_cast<float>(menu.Points.size()) * c, x + c, t);
    menu.Style = PlaneStyle(0.1f, IColor(255, 50, 50, 50), IBlend());
    menu.CoversEditor = false;
    menu.OnClose = [this](float, float) { BarPlane.RePaint(nullptr); };
    // Each draw of the menu runs AwayTest, so closing follows the mouse even when it is outside
    // the bar.
    menu.DrawFunc = [this](IGraphics&, IControl&, Plane&, const IRECT&) { AwayTest(); };

    MenuOpen = true;
    HubPtr->Menu->SetContextMenu(menu);
    // Recorded so the destructor closes only this menu.
    OpenMenuSerial = HubPtr->Menu->MenuSerial;
    SetupContextMenu();
    BarPlane.RePaint(nullptr);
}

void WaveTableEditor::AwayTest()
{
    if (!UI() || !HubPtr || !HubPtr->Menu) return;
    const float mx = HubPtr->LastMouseX;
    const float my = HubPtr->LastMouseY;
    if (Contains(HubPtr->Menu->CurrentMenu.Rect, mx, my) || Contains(ViewRect(), mx, my)) return;
    // Over the seed field the menu stays, but not with ShaperShapes.
    if (SeedField.Control && Contains(SeedField.Rect(), mx, my) && !ShaperShapes) return;
    // Even away from the menu, it stays while a wave is hovered or the seed is being edited.
    if (HoverIndex == -1 && !SeedFieldEditing()) CloseMenuRequest = true;
}

ContextMenu::MenuPoint WaveTableEditor::Entry(const std::string& name, std::function<void()> action,
                                              ContextMenu::MenuPoint::EntryDrawFunc draw,
                                              const std::string& tip)
{
    // Each entry shows its tip in a square one unit wide centred on the mouse.
    auto hover = [this, tip](float x, float y, const IMouseMod&)
    {
        const float h = Unit() / 2.f;
        ShowToolTip(IRECT(x - h, y - h, x + h, y + h), tip);
    };
    return ContextMenu::MenuPoint(name, std::move(action), std::move(draw), IBlend(), false, false, nullptr,
                                  nullptr, nullptr, hover, false);
}

void WaveTableEditor::FillAddMenu(ContextMenu::Menu& menu)
{
    using T = WaveTable::WaveFunctionType;
    // The shaper list has no SeededNoise, so the seed field appears only with the ordinary shapes.
    const std::vector<T> shapes =
        ShaperShapes ? std::vector<T>{WaveTable::Linear,      WaveTable::HardClip,    WaveTable::TanhClip,
                                      WaveTable::AtanClip,    WaveTable::CosineSteps, WaveTable::Steps16,
                                      WaveTable::SignedSquare}
                     : std::vector<T>{WaveTable::Sine,     WaveTable::Cosine, WaveTable::Square,
                                      WaveTable::Triangle, WaveTable::Saw,    WaveTable::SeededNoise};
    for (const T t : shapes)
    {
        const bool seeded = t == WaveTable::SeededNoise;
        ContextMenu::MenuPoint e = Entry(
            seeded ? "SeededNoise" : "", [this, t] { AddShape(t); },
            [this, t](IGraphics& g, const IRECT& r, const IBlend& b) { DrawShapeIcon(g, r, b, t); },
            kShapeTip);
        e.CustomDraw = seeded; // named for the seed field, drawn as its curve all the same
        // Every entry but "+" starts hidden; resting on "+" shows them.
        e.Hidden = true;
        menu.Points.push_back(std::move(e));
    }

    ContextMenu::MenuPoint paste = Entry(
        "", [this] { Paste(); },
        [](IGraphics& g, const IRECT& r, const IBlend&)
        {
            const IBlend faded(EBlend::Default, 0.5f);
            // The icon fades to half when the clipboard holds no wave, and Paste then does
            // nothing.
            const bool has = WaveTable::Wave::ClipBoardHasWave();
            const ISVG svg = g.LoadSVG("b_paste.svg", "px", 72.f);
            DrawSVGScaledAndPositioned(g, r, svg, has ? nullptr : &faded, 0.7f, 0.5f, 0.5f);
        },
        kPasteTip);
    paste.Hidden = true;
    menu.Points.push_back(std::move(paste));

    ContextMenu::MenuPoint plus = Entry(
        "+", [this] { AddDesignerWave(); }, nullptr, kPlusTip);
    // This replaces the hover that Entry made, so it shows the tip itself.
    plus.OnMouseOver = [this](float x, float y, const IMouseMod&)
    {
        // Resting on "+" unfolds the column of shapes above it.
        if (HubPtr && HubPtr->Menu)
            for (ContextMenu::MenuPoint& e : HubPtr->Menu->CurrentMenu.Points)
                e.Hidden = false;
        const float h = Unit() / 2.f;
        ShowToolTip(IRECT(x - h, y - h, x + h, y + h), kPlusTip);
    };
    menu.Points.push_back(std::move(plus));
}

void WaveTableEditor::FillWaveMenu(ContextMenu::Menu& menu)
{
    auto icon = [](const char* file, float scale)
    {
        return [file, scale](IGraphics& g, const IRECT& r, const IBlend&)
        { DrawSVGScaledAndPositioned(g, r, g.LoadSVG(file, "px", 72.f), nullptr, scale, 0.5f, 0.5f); };
    };
    menu.Points.push_back(Entry(
        "", [this] { EditHovered(); }, icon("b_pencilbox.svg", 0.7f), kEditTip));
    menu.Points.push_back(Entry(
        "", [this] { CopyHovered(); }, icon("b_copy.svg", 0.6f), kCopyTip));
}

// Samples the shape once per pixel across 90% of the cell, with phase i/n. A value of 1 reaches
// the top of the inner box and -1 its bottom. A 20 px cell gives iw=18, n=18 and phases 0 to
// 17/18.
void WaveTableEditor::DrawShapeIcon(IGraphics& g, const IRECT& cell, const IBlend& blend,
                                    WaveTable::WaveFunctionType t)
{
    g.PathClear();
    const float iw = 0.9f * cell.W();
    const float ix0 = cell.L + cell.W() / 2.f - iw / 2.f;
    const float ix1 = ix0 + iw;
    const float ih = 0.9f * cell.H();
    const float iy0 = cell.T + cell.H() / 2.f - ih / 2.f;
    const float iy1 = iy0 + ih;
    const float cy = (iy0 + iy1) / 2.f;
    const int n = static_cast<int>(ix1 - ix0);
    // An icon under one pixel wide gets no path, and the stroke then has nothing to draw.
    if (n >= 1)
    {
        auto yAt = [&](float phase)
        { return cy - static_cast<float>(WaveTable::WaveFunctions(t, phase, NoiseSeed)) * ih / 2.f; };
        g.PathMoveTo(ix0, yAt(0.f));
        for (int i = 1; i < n; ++i)
            g.PathLineTo(ix0 + static_cast<float>(i), yAt(static_cast<float>(i) / static_cast<float>(n)));
    }
    IStrokeOptions stroke;
    stroke.mMiterLimit = 10.f;
    stroke.mCapOption = ELineCap::Butt;
    stroke.mJoinOption = ELineJoin::Round;
    g.PathStroke(IPattern(IColor(255, 0, 128, 255)), 1.f, stroke, &blend);

    // The seed number is drawn only on the noise icon, and not while the field or the cell is
    // under the mouse.
    if (t != WaveTable::SeededNoise || SeedField.MouseIsOver) return;
    if (HubPtr && Contains(cell, HubPtr->LastMouseX, HubPtr->LastMouseY))
        return; // the field beside it shows it
    const float w = cell.W();
    const float h = cell.H();
    IText style(14.f, COLOR_ORANGE, "Roboto-Regular", EAlign::Center, EVAlign::Middle);
    // The number sits in the cell's upper right part: from 30% of its width to the right edge,
    // over the top 60% of its height.
    DrawTextInsideRect(g, IRECT(cell.L + 0.3f * w, cell.T, cell.R, cell.T + 0.6f * h),
                       NumToString(NoiseSeed, 0, false), style, nullptr, 0.8f, false, "", -DBL_MAX, DBL_MAX,
                       nullptr, false, nullptr);
}

// ------------------------------------------------------------------ menu actions

double WaveTableEditor::MenuPos() const
{
    // The menu stays up a little beyond either end of the bar; a wave added there lands on the end,
    // as a dragged one would.
    return std::clamp(PosAt(AnchorX), 0.0, 1.0);
}

// Reports the change, then asks OnIdle to close the menu.
void WaveTableEditor::Finish()
{
    UserInterActedFunc();
    UpdateFunc();
    CloseMenuRequest = true;
}

void WaveTableEditor::AddShape(WaveTable::WaveFunctionType t)
{
    if (!Table) return;
    // The shape is placed at the clamped menu position, and noise takes the current seed.
    Table->AddWaveFunction(MenuPos(), t, NoiseSeed);
    Finish();
}

void WaveTableEditor::Paste()
{
    if (!Table || !WaveTable::Wave::ClipBoardHasWave()) return;
    // The clipboard file is read with a size cap; a failed read adds nothing.
    const std::optional<std::string> record = ReadRegularFile(GetClipBoardPath(), kMaxClipboardFileBytes);
    if (!record) return;
    const std::shared_ptr<WaveTable::Wave> wave =
        Table->AddWaveFromString(*record, StoredWavesPasteCheck(*Table, HubPtr, false));
    if (!wave) return; // a record the table would not keep: nothing was added
    wave->Pos = MenuPos();
    Finish();
}

void WaveTableEditor::AddDesignerWave()
{
    // No designer wave is added once the table holds kMaxWaves.
    if (!Table || Table->Waves.size() >= WaveTable::kMaxWaves) return;
    auto wave = std::make_shared<WaveTable::Wave>();
    wave->Library = Table->Library;
    wave->Pos = MenuPos();
    Table->Waves.push_back(wave);
    // The new wave is pushed at the end, then sorted into place by position.
    Table->sortWavesByPos();
    Table->UpdateBufferedDSP();
    // The designer opens only if the table has that callback.
    if (Table->mCallbacks.OpenInDesignerFunc) Table->mCallbacks.OpenInDesignerFunc(Table, wave.get());
    Finish();
}

void WaveTableEditor::EditHovered()
{
    WaveTable::Wave* wave = WaveAt(HoverIndex);
    if (!wave) return;
    // A copy: loading the designer may rewrite the wave's own text.
    const std::string state = wave->WaveDesignerStorage;
    if (Table->mCallbacks.StringToDesignerFunc) Table->mCallbacks.StringToDesignerFunc(state, wave);
    if (Table->mCallbacks.OpenInDesignerFunc) Table->mCallbacks.OpenInDesignerFunc(Table, wave);
    Finish();
}

void WaveTableEditor::CopyHovered()
{
    // Only copies; unlike the other actions it calls no Finish, so the menu stays open.
    if (const WaveTable::Wave* wave = WaveAt(HoverIndex)) wave->WaveToClipBoard();
}

} // namespace ZADRIX
