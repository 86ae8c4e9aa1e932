/*
 * Builds and runs the theme editor window. Its parts are the panel, the graph layer, the base and
 * output lists with their search fields, a row of buttons, two splitters, a resize grip, a
 * clipboard swatch and the colour selector. The constructor wires every plane's callbacks once.
 * Attach puts the planes on screen, and UpdateBounds places them from a Bounds computed from the
 * panel rect and the screen's shorter side. Closing and hiding the selector only set flags. OnIdle
 * serves those flags, reached through the hub's idle queue, together with the manager's dialog and
 * file work and the redraw after outputs change. SyncList keeps each list's rows in step with the
 * manager's names.
 */
#include "theme/editor/theme_editor_panel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "plugin/engine/idle_queue.h"
#include "theme/color_functions.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{

namespace
{

const IColor kButtonHover(255, 60, 60, 60);
const IColor kButtonFill(255, 40, 40, 40);
const IColor kButtonOutline(255, 100, 100, 100);
const IColor kDebugRedFill(255, 200, 40, 40);
const IColor kCloseHover(255, 230, 20, 20);
const IColor kHeaderFill(255, 18, 18, 18);
const IColor kHeaderLine(255, 40, 40, 40);
const IColor kPreviewFill(255, 20, 20, 20);
const IColor kMutedText(255, 100, 100, 100);

IText Label(const IColor& color)
{
    IText text = DefaultTextStyle();
    text.mFGColor = color;
    return text;
}

template <class F> std::shared_ptr<DrawFunc> DrawCallback(F f)
{
    return std::make_shared<DrawFunc>(std::move(f));
}

template <class F> std::shared_ptr<MouseFunc> MouseCallback(F f)
{
    return std::make_shared<MouseFunc>(std::move(f));
}

template <class F> std::shared_ptr<DragFunc> DragCallback(F f)
{
    return std::make_shared<DragFunc>(std::move(f));
}

void SetRect(Plane& plane, const IRECT& rect)
{
    plane.Layout->SetRect(rect, false);
}

} // namespace

// ------------------------------------------------------------------ layout

ThemeEditorPanel::Bounds::Bounds(const IRECT& p, float side, float baseListWidth, float outputListWidth)
{
    // The header is 4% of the shorter screen side but never under 25: a side of 1000 gives 40.
    Header = std::max(25.f, 0.04f * side);
    const float E = p.T + Header;
    Graph = IRECT(p.L, E, p.R, p.B);
    const float w = p.W();
    const float m = 0.005f * w;
    // Each column takes its width fraction of the panel, inset by a margin of 0.5% of the panel
    // width.
    BaseColumn = IRECT(p.L + m, E + m, p.L + baseListWidth * w - m, p.B - m);
    OutputColumn = IRECT(p.R - outputListWidth * w + m, E + m, p.R - m, p.B - m);
    BaseSearch = IRECT(BaseColumn.L, BaseColumn.T, BaseColumn.R, BaseColumn.T + Header);
    BaseList = IRECT(BaseColumn.L, BaseColumn.T + Header, BaseColumn.R, BaseColumn.B);
    OutputSearch = IRECT(OutputColumn.L, OutputColumn.T, OutputColumn.R, OutputColumn.T + Header);
    OutputList = IRECT(OutputColumn.L, OutputColumn.T + Header, OutputColumn.R, OutputColumn.B);
    RowHeight = 0.09f * side;
    Grip = IRECT(p.R - 0.04f * side, p.B - 0.04f * side, p.R, p.B);

    // h is the header less 4, and N is the clipboard swatch width, at least 50. O holds five
    // buttons and P the swatch plus the close button. When O+P exceeds the usable width, f shrinks
    // both. Header 40 gives h 36, N 72, O 370 and P 118; a usable width of 396 then gives f of
    // about 0.81 and buttons about 60 wide.
    const float h = Header - 4.f;
    const float N = std::max(50.f, 2.f * h);
    const float O = 5.f * N + 10.f;
    const float P = h + N + 10.f;
    const float S = p.L + 2.f, Q = p.R - 2.f;
    const float f = O + P > Q - S ? (Q - S) / (O + P) : 1.f;
    const float s = O * f / 5.f;
    for (int i = 0; i < 5; ++i)
        Buttons[i] = IRECT(p.L + 3.f + i * s, p.T + 3.f, p.L + 1.f + (i + 1) * s, E - 3.f);
    const float closeSide = std::max(1.f, 0.8f * h);
    const float cx = Q - h / 2.f, cy = p.T + Header / 2.f;
    Close = IRECT(cx - closeSide / 2.f, cy - closeSide / 2.f, cx + closeSide / 2.f, cy + closeSide / 2.f);
    // X is where the swatch and close block begins; the global controls fill the space between the
    // buttons and that block.
    const float X = Q - P * f;
    ClipboardPreview = IRECT(X + 2.f, p.T + 4.f, X + N - 2.f, E - 4.f);
    GlobalControls = IRECT(S + O * f + 5.f, p.T + 2.f, X - 5.f, E - 2.f);

    const float z = std::max(2.f, 0.005f * side);
    // Each splitter is a strip z wide centred on the edge its list shares with the graph.
    BaseSplitter = IRECT(BaseList.R - z / 2.f, BaseList.T, BaseList.R + z / 2.f, BaseList.B);
    OutputSplitter = IRECT(OutputList.L - z / 2.f, OutputList.T, OutputList.L + z / 2.f, OutputList.B);
}

// ------------------------------------------------------------------ construction

ThemeEditorPanel::ThemeEditorPanel(Hub* hub, ColorManager& manager) : PanelHub(hub), Manager(&manager)
{
    // 1. the graph layer
    Graph.Construct(hub, this);

    // 2. the lists; a change of their rows' places redraws the wires
    PlaneStyle listStyle(0.f, IColor(255, 12, 12, 14), IBlend());
    BaseList.Construct(hub, "BaseList", -1, nullptr, &listStyle, nullptr, false, false);
    OutputList.Construct(hub, "OutputList", -1, nullptr, &listStyle, nullptr, false, false);
    for (auto [list, rects] : {std::pair{&BaseList, &mBaseRowRects}, {&OutputList, &mOutputRowRects}})
    {
        list->TableSettings.SelectOnClick = true;
        // The wires of the graph run between rows, so the graph is repainted only when the row
        // rects differ from the last ones seen. Init-captures copy the two pointers, because C++17
        // lambdas cannot capture structured bindings.
        list->VarRectUpdateFunc = [this, list = list, rects = rects]
        {
            std::vector<IRECT> now;
            for (const VarTable::VariableAndRect& entry : list->VarRects)
                now.push_back(entry.Rect);
            if (now == *rects) return;
            *rects = std::move(now);
            if (!Graph.Hidden) Graph.RePaint(nullptr);
        };
    }
    // Selecting a base row scrolls that row into view.
    BaseList.SelectFunc = [this](VarTable::VarPtr) { BaseList.MoveSelectedItemInView(); };

    // 3. the search fields
    mSearchChanged = [this] { UpdateListVars(); };
    for (auto [field, id, label, text] :
         {std::tuple{&SearchBase, "SearchBase", "Search Base...", &BaseSearch},
          {&SearchOutput, "SearchOutput", "Search Output...", &OutputSearch}})
    {
        PlaneStyle style(0.2f, IColor(255, 28, 28, 32), IBlend());
        style.TextColor = ZadrixColor(IColor(255, 200, 200, 200));
        field->ConstructAndRegister(hub, id, -1, nullptr, &style, nullptr, true);
        field->Changer.Kind = VarChanger::kText;
        field->Changer.StringTarget = text;
        // Both fields share mSearchChanged, so an edit in either refilters both lists.
        field->Changer.ChangeFunc = &mSearchChanged;
        field->Name = label;
        field->ValueFirst = false;
        field->RemoteFunctions();
    }

    // 4. the idle work
    OnIdleFunc = [this] { OnIdle(); };
    // The queued callback holds only a weak pointer to mAlive. Once the panel is gone, lock()
    // fails; during destruction, the pointer has already been nulled. Either way the callback then
    // does nothing.
    if (hub && hub->Idle)
        hub->Idle->OnIdleFuncs.push_back(
            [alive = std::weak_ptr<ThemeEditorPanel*>(mAlive)]
            {
                if (auto panel = alive.lock(); panel && *panel) (*panel)->OnIdleFunc();
            });

    // 5. the grip and the buttons
    Resizer.ConstructAndRegister(hub, "Resizer", -1, nullptr, nullptr, nullptr, true);
    Resizer.DrawStyleEnabled = false;
    Resizer.RemoteFuncs.Draw.push_back(DrawCallback(
        [this](IGraphics& g, IControl&, Plane&, const IRECT& r)
        {
            const float s = 0.75f * r.W();
            // The grip is a triangle in the corner, three quarters of the grip's side long, and
            // white while under the mouse.
            g.FillTriangle(IPattern(Resizer.MouseIsOver ? COLOR_WHITE : IColor(100, 200, 200, 200)), r.R, r.B,
                           r.R, r.B - s, r.R - s, r.B);
        }));
    Resizer.RemoteFuncs.MouseOver.push_back(MouseCallback(
        [](IControl&, Plane& p, const IRECT&, float, float, const IMouseMod&) { p.RePaint(nullptr); }));
    Resizer.RemoteFuncs.MouseOut.push_back(
        DrawCallback([](IGraphics&, IControl&, Plane& p, const IRECT&) { p.RePaint(nullptr); }));
    Resizer.RemoteFuncs.MouseDrag.push_back(DragCallback(
        [this](IControl&, Plane&, const IRECT&, float, float, float dx, float dy, const IMouseMod&)
        {
            const IRECT p = Panel.Rect();
            // The panel grows by the drag step but never below 100 by 100. The grip follows to a
            // 20-pixel square at the new corner.
            SetRect(Panel, IRECT(p.L, p.T, std::max(p.L + 100.f, p.R + dx), std::max(p.T + 100.f, p.B + dy)));
            const IRECT q = Panel.Rect();
            SetRect(Resizer, IRECT(q.R - 20.f, q.B - 20.f, q.R, q.B));
        }));

    AddButton(SaveButton, "SaveButton", "Save",
              [this]
              {
                  // Save acts at once, while Save As and Load only set flags on the manager.
                  Manager->SaveToSkinsFolder();
                  Panel.RePaint(nullptr);
              });
    AddButton(SaveAsButton, "SaveAsButton", "Save As", [this] { Manager->SaveAsRequested = true; });
    AddButton(LoadButton, "LoadButton", "Load", [this] { Manager->LoadRequested = true; });
    AddButton(ResetButton, "ResetButton", "Reset", [this] { Manager->Reset(); });
    AddButton(DebugRedButton, "DebugRedButton", "Debug Red",
              [this] { Manager->ToggleDebugRed(BaseSearch, OutputSearch); });
    // Closing is left to OnIdle, which detaches every plane and clears both lists.
    AddButton(CloseButton, "CloseButton", "X", [this] { CloseRequested = true; });

    // the global controls, the splitters, the selector and the clipboard preview
    GlobalControls.Construct(hub, this);
    BaseSplitter.Construct(hub, this);
    OutputSplitter.Construct(hub, this);
    Selector.Construct(hub, this);
    ClipboardPreview.ConstructAndRegister(hub, "ClipboardPreview", -1, nullptr, nullptr, nullptr, true);
    ClipboardPreview.DrawStyleEnabled = false;
    ClipboardPreview.RemoteFuncs.Draw.push_back(DrawCallback(
        [this](IGraphics& g, IControl&, Plane&, const IRECT& r) { DrawClipboardPreview(g, r); }));

    // 6. the panel
    Panel.ConstructAndRegister(hub, "ColorManager", -1, nullptr, nullptr, nullptr, true);
    Panel.DrawStyleEnabled = false;
    RemoteFunctions();

    ToggleUIFunc = [this]
    {
        // An open panel closes through the same request; a closed one is attached only when the
        // hub has a UI.
        if (IsOpen())
            CloseRequested = true;
        else if (IGraphics* g = PanelHub ? PanelHub->GetUI() : nullptr)
            Attach(*g);
    };
    Manager->View = this;
}

ThemeEditorPanel::~ThemeEditorPanel()
{
    *mAlive = nullptr;
    // View is cleared only while it still points at this panel.
    if (Manager && Manager->View == this) Manager->View = nullptr;
    DetachAll();
}

void ThemeEditorPanel::AddButton(Plane& button, const char* id, const char* label,
                                 std::function<void()> action)
{
    button.ConstructAndRegister(PanelHub, id, -1, nullptr, nullptr, nullptr, true);
    button.DrawStyleEnabled = false;
    // The close button is recognised by address. It gets a red fill only under the mouse, while
    // the other buttons are always filled and outlined. Debug Red is filled red while the debug
    // mode is on.
    const bool close = &button == &CloseButton;
    button.RemoteFuncs.Draw.push_back(DrawCallback(
        [this, &button, label, close](IGraphics& g, IControl&, Plane&, const IRECT& r)
        {
            const float radius = 0.2f * r.H();
            IText text = Label(COLOR_WHITE);
            if (close)
            {
                if (button.MouseIsOver) g.FillRoundRect(IPattern(kCloseHover), r, radius);
            }
            else
            {
                const bool debugOn = &button == &DebugRedButton && Manager->DebugRedOn;
                g.FillRoundRect(IPattern(debugOn              ? kDebugRedFill
                                         : button.MouseIsOver ? kButtonHover
                                                              : kButtonFill),
                                r, radius);
                g.DrawRoundRect(IPattern(kButtonOutline), r, radius, nullptr, 1.f);
            }
            DrawTextInsideRect(g, r, label, text, nullptr, 0.5f);
        }));
    button.RemoteFuncs.MouseOver.push_back(MouseCallback(
        [this, close](IControl&, Plane& p, const IRECT&, float, float, const IMouseMod&)
        {
            p.RePaint(nullptr);
            if (close) Panel.RePaint(nullptr);
        }));
    button.RemoteFuncs.MouseOut.push_back(
        DrawCallback([](IGraphics&, IControl&, Plane& p, const IRECT&) { p.RePaint(nullptr); }));
    button.RemoteFuncs.MouseUp.push_back(MouseCallback(
        [action = std::move(action)](IControl&, Plane& p, const IRECT&, float, float, const IMouseMod&)
        {
            // The action runs on mouse up; the button is repainted afterwards so its look follows
            // any state the action changed.
            action();
            p.RePaint(nullptr);
        }));
}

void ThemeEditorPanel::RemoteFunctions()
{
    Panel.RemoteFuncs.Draw.push_back(
        DrawCallback([this](IGraphics& g, IControl&, Plane&, const IRECT& r) { DrawPanel(g, r); }));
    Panel.RemoteFuncs.MouseDown.push_back(MouseCallback(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&)
        {
            // A press on the panel outside the shown selector hides the selector, again through a
            // request that OnIdle serves.
            if (SelectorShown && !Selector.Rect().Contains(x, y)) HideSelectorRequested = true;
        }));
    Panel.RemoteFuncs.OnResize.push_back(
        DrawCallback([this](IGraphics&, IControl&, Plane&, const IRECT&) { UpdateBounds(); }));
}

// ------------------------------------------------------------------ drawing

void ThemeEditorPanel::DrawPanel(IGraphics& g, const IRECT& r)
{
    g.FillRect(IPattern(COLOR_BLACK), r);
    const float side = std::min(static_cast<float>(g.Width()), static_cast<float>(g.Height()));
    // The header uses the same formula as Bounds, so the bar lines up with the buttons laid out
    // there.
    const float header = std::max(25.f, 0.04f * side);
    g.FillRect(IPattern(kHeaderFill), IRECT(r.L, r.T, r.R, r.T + header));
    g.DrawLine(IPattern(kHeaderLine), r.L, r.T + header, r.R, r.T + header, nullptr, 1.f);

    // The outcome of the last file operation, in the gap between the lists.
    const ColorManager::FileStatus& status = Manager->LastFileStatus;
    if (!status.Text.empty())
    {
        const Bounds b(r, side, BaseListWidth, OutputListWidth);
        // The status is drawn in a strip at the panel's bottom between the two columns, 0.6 of the
        // header high and reddish when the operation failed.
        const IRECT gap(b.BaseColumn.R + 4.f, r.B - 0.6f * header, b.OutputColumn.L - 4.f, r.B - 4.f);
        IText text = Label(status.Failed ? IColor(255, 255, 110, 90) : IColor(255, 150, 150, 150));
        DrawTextInsideRect(g, gap, status.Text, text);
    }
}

void ThemeEditorPanel::DrawClipboardPreview(IGraphics& g, const IRECT& r)
{
    g.FillRoundRect(IPattern(kPreviewFill), r, 3.f);
    if (!Manager->ClipboardColorValid)
    {
        DrawTextInsideRect(g, r, "Empty", Label(kMutedText), nullptr, 0.5f);
        return;
    }
    const IRECT inner = r.GetPadded(-2.f);
    DrawCheckerboard(g, inner, 0.25f * r.H());
    const ZadrixColor& clip = Manager->ClipboardColor;
    // The clipboard gradient is laid onto the inner rect at its own angle, over a checkerboard so
    // that transparency shows.
    g.FillRect(SetGradientRect(clip.Pattern(), inner, clip.Angle, false), inner);
    g.DrawRoundRect(IPattern(COLOR_WHITE), r, 3.f, nullptr, 1.f);
}

void ThemeEditorPanel::DrawCheckerboard(IGraphics& g, const IRECT& rect, float cell)
{
    g.FillRect(IPattern(COLOR_WHITE), rect);
    // Cells are at least 2 pixels, and the rect is floored to whole pixels. Grey cells where i+j
    // is odd lie on white, and the last row and column are cut at the edge: width 10 with cell 4
    // gives 3 columns, the last 2 wide.
    cell = std::max(2.f, cell);
    const float h = std::floor(rect.B - rect.T);
    const int rows = static_cast<int>(std::ceil(h / cell));
    if (rows < 1) return;
    const float w = std::floor(rect.R - rect.L);
    const int cols = static_cast<int>(std::ceil(w / cell));
    if (cols < 1) return;
    const float x0 = std::floor(rect.L), y0 = std::floor(rect.T);
    const float xEnd = x0 + w, yEnd = y0 + h;
    const IPattern grey(IColor(255, 204, 204, 204));
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
        {
            if ((i + j) % 2 == 0) continue;
            const float x = x0 + j * cell, y = y0 + i * cell;
            g.FillRect(grey, IRECT(x, y, x + std::min(xEnd - x, cell), y + std::min(yEnd - y, cell)));
        }
}

// ------------------------------------------------------------------ lists

float ThemeEditorPanel::Unit() const
{
    // With a UI, the unit is 10% of its shorter side; without one, it is 20% of the panel's width.
    if (IGraphics* g = PanelHub ? PanelHub->GetUI() : nullptr)
        return 0.1f * static_cast<float>(std::min(g->Width(), g->Height()));
    return 0.2f * Panel.Rect().W();
}

void ThemeEditorPanel::SyncList(VarTable& list, bool bases)
{
    const std::string& search = bases ? BaseSearch : OutputSearch;
    std::vector<std::string> names;
    if (bases)
        for (const BaseColorWrapper& base : std::as_const(*Manager).BaseColors())
            names.push_back(base.Name);
    else
        for (const OutputGraphNode& output : Manager->OutputColors)
            names.emplace_back(output.Name);

    for (const std::string& name : names)
    {
        const bool match = MatchesSearch(name, search);
        // Rows are matched by name: an existing row only has its hidden flag updated, and a new
        // name gets a node plane and a row.
        if (VarTable::Var* row = list.GetVariableByName(name))
        {
            row->Hidden = !match;
            continue;
        }
        std::shared_ptr<Plane> node;
        if (bases)
            node = std::make_shared<ColorNodePlane>(PanelHub, this, name);
        else
            node = std::make_shared<OutputNodePlane>(PanelHub, this, name);
        // The list is captured by reference; both lists are members of this panel.
        node->RePaintFunc = [&list] { list.TablePlane.RePaint(nullptr); };
        VarTable::VarPtr row = list.AddVar(name, node, -1, nullptr, false, false);
        if (row) row->Hidden = !match;
    }

    const std::unordered_set<std::string> current(names.begin(), names.end());
    VarTable::VarList& rows = list.TopLevel();
    // Walking backwards lets DeleteVar remove rows without shifting those not yet visited. Rows
    // whose names the manager no longer has are removed.
    for (size_t i = rows.size(); i-- > 0;)
        if (rows[i] && !current.count(rows[i]->Name)) list.DeleteVar(rows[i], false);
}

void ThemeEditorPanel::UpdateListVars()
{
    // A closed panel's lists are left empty, since closing clears them.
    if (!IsOpen()) return;
    SyncList(BaseList, true);
    SyncList(OutputList, false);
    BaseList.UpdateVarRects();
    OutputList.UpdateVarRects();
    RepaintLists();
    // Setting OutputsChanged makes the next OnIdle have every control re-read its colours.
    Manager->OutputsChanged = true;
}

void ThemeEditorPanel::OutputColorsChanged()
{
    if (IsOpen() && !OutputList.TablePlane.Hidden) OutputList.TablePlane.RePaint(nullptr);
}

void ThemeEditorPanel::RepaintLists()
{
    for (VarTable* list : {&BaseList, &OutputList})
        if (!list->TablePlane.Hidden) list->TablePlane.RePaint(nullptr);
}

namespace
{

IRECT NodeRect(const VarTable& list, const std::string& name)
{
    // Only rows with a RowPlane count; an unknown name gives an empty rect at the origin.
    for (const VarTable::VarPtr& row : list.TopLevel())
        if (row && row->RowPlane && row->Name == name) return row->Rect;
    return IRECT(0.f, 0.f, 0.f, 0.f);
}

bool RowHidden(const VarTable& list, const std::string& name)
{
    // An unknown name counts as shown.
    for (const VarTable::VarPtr& row : list.TopLevel())
        if (row && row->Name == name) return row->Hidden;
    return false;
}

} // namespace

IRECT ThemeEditorPanel::GetBaseNodeRect(const std::string& name) const
{
    return NodeRect(BaseList, name);
}

IRECT ThemeEditorPanel::GetOutputNodeRect(const std::string& name) const
{
    return NodeRect(OutputList, name);
}

bool ThemeEditorPanel::BaseRowHidden(const std::string& name) const
{
    return RowHidden(BaseList, name);
}

bool ThemeEditorPanel::OutputRowHidden(const std::string& name) const
{
    return RowHidden(OutputList, name);
}

// ------------------------------------------------------------------ attach, layout, idle

void ThemeEditorPanel::Attach(IGraphics& g)
{
    // The panel is attached first and the graph next, then the lists, which are filled right
    // after, and then the buttons and controls.
    Panel.Attach(&g, -1);
    Graph.Attach(&g, -1);
    for (VarTable* list : {&BaseList, &OutputList})
        list->Attach(&g, -1);
    UpdateListVars();
    for (Plane* plane : {&SaveButton, &SaveAsButton, &LoadButton, &ResetButton, &DebugRedButton, &CloseButton,
                         static_cast<Plane*>(&SearchBase), static_cast<Plane*>(&SearchOutput), &Resizer,
                         static_cast<Plane*>(&GlobalControls), static_cast<Plane*>(&BaseSplitter),
                         static_cast<Plane*>(&OutputSplitter), &ClipboardPreview})
        plane->Attach(&g, -1);
    UpdateBounds();
}

void ThemeEditorPanel::UpdateBounds()
{
    IGraphics* g = PanelHub ? PanelHub->GetUI() : nullptr;
    if (!g) return;
    const float W = static_cast<float>(g->Width()), H = static_cast<float>(g->Height());
    const float side = std::min(W, H);
    if (CenterPanel)
    {
        CenterPanel = false;
        // The first layout centres a panel as wide as the shorter side and half as tall: a 1600 by
        // 900 screen gives 900 by 450 at (350, 225).
        SetRect(Panel, IRECT(W / 2.f - side / 2.f, H / 2.f - side / 4.f, W / 2.f + side / 2.f,
                             H / 2.f + side / 4.f));
    }
    const Bounds b(Panel.Rect(), side, BaseListWidth, OutputListWidth);
    SetRect(Graph, b.Graph);
    SetRect(SearchBase, b.BaseSearch);
    SetRect(SearchOutput, b.OutputSearch);
    for (auto [list, rect] : {std::pair{&BaseList, b.BaseList}, {&OutputList, b.OutputList}})
    {
        SetRect(list->TablePlane, rect);
        // The list scrolls through this plane: it takes presses beside its rows.
        if (list->ScrollBridgePlane.BridgePlane) SetRect(*list->ScrollBridgePlane.BridgePlane, rect);
    }
    BaseList.RowHeight = OutputList.RowHeight = b.RowHeight;
    SetRect(Resizer, b.Grip);
    Plane* buttons[] = {&SaveButton, &SaveAsButton, &LoadButton, &ResetButton, &DebugRedButton};
    for (int i = 0; i < 5; ++i)
        SetRect(*buttons[i], b.Buttons[i]);
    SetRect(CloseButton, b.Close);
    SetRect(ClipboardPreview, b.ClipboardPreview);
    SetRect(GlobalControls, b.GlobalControls);
    // The global controls are shown only when wider than 100. The plane and its control are hidden
    // or shown only when that state changes.
    const bool showControls = b.GlobalControls.W() > 100.f;
    if (GlobalControls.Hidden == showControls)
    {
        GlobalControls.Hide(!showControls);
        if (GlobalControls.Control) GlobalControls.Control->Hide(!showControls);
    }
    SetRect(BaseSplitter, b.BaseSplitter);
    SetRect(OutputSplitter, b.OutputSplitter);
    BaseList.UpdateVarRects();
    OutputList.UpdateVarRects();
}

void ThemeEditorPanel::MovePanel(float dx, float dy)
{
    const IRECT p = Panel.Rect();
    // The panel's resize notification lays out every part anew.
    SetRect(Panel, IRECT(p.L + dx, p.T + dy, p.R + dx, p.B + dy));
}

void ThemeEditorPanel::ShowColorSelector(std::shared_ptr<ZadrixColor> color, int stopIndex,
                                         const IRECT& anchor)
{
    IGraphics* g = PanelHub ? PanelHub->GetUI() : nullptr;
    if (!g) return;
    // The selector is attached on first use. The grip is then reattached so it stays above the
    // selector.
    if (!Selector.Control) Selector.AttachPlane(*g);
    Selector.Init(std::move(color), stopIndex, anchor);
    SelectorShown = true;
    Selector.IgnoreMouse = false;
    if (Selector.Control) Selector.Control->SetIgnoreMouse(false);
    ReattachOnTop(Resizer);
}

void ThemeEditorPanel::ReattachOnTop(Plane& plane)
{
    IGraphics* g = PanelHub ? PanelHub->GetUI() : nullptr;
    if (!g || !plane.Control) return;
    plane.Detach();
    plane.Attach(g, -1);
}

void ThemeEditorPanel::HideSelector()
{
    Selector.DetachPlanes();
    SelectorShown = false;
    // Clearing Placed makes the next show place the selector beside its new anchor again.
    Selector.Placed = false;
}

void ThemeEditorPanel::DetachAll()
{
    HideSelector();
    for (Plane* plane : {&Panel, &BaseList.TablePlane, &OutputList.TablePlane, static_cast<Plane*>(&Graph),
                         &SaveButton, &SaveAsButton, &LoadButton, &ResetButton, &DebugRedButton, &CloseButton,
                         static_cast<Plane*>(&SearchBase), static_cast<Plane*>(&SearchOutput),
                         static_cast<Plane*>(&GlobalControls), static_cast<Plane*>(&BaseSplitter),
                         static_cast<Plane*>(&OutputSplitter), &ClipboardPreview, &Resizer})
        plane->Detach();
    for (VarTable* list : {&BaseList, &OutputList})
        if (list->ScrollBridgePlane.BridgePlane) list->ScrollBridgePlane.BridgePlane->Detach();
}

void ThemeEditorPanel::OnIdle()
{
    BaseList.OnIdle();
    OutputList.OnIdle();
    IGraphics* g = PanelHub ? PanelHub->GetUI() : nullptr;
    if (!g) return;

    // The status is copied before both serve calls, so a change made by either one repaints the
    // panel.
    const std::string status = Manager->LastFileStatus.Text;
    Manager->ServeDialogResults();
    Manager->ServeFileRequests(*g);
    if (Manager->LastFileStatus.Text != status) Panel.RePaint(nullptr);

    // Requests set inside mouse callbacks are served here, away from those callbacks.
    if (HideSelectorRequested)
    {
        HideSelectorRequested = false;
        HideSelector();
        ReattachOnTop(Resizer);
    }
    if (CloseRequested)
    {
        CloseRequested = false;
        DetachAll();
        // Clearing the lists makes a reopen build their rows anew through UpdateListVars. Clearing
        // the cached rects makes the first rect update after reopening repaint the graph.
        BaseList.Clear();
        OutputList.Clear();
        mBaseRowRects.clear();
        mOutputRowRects.clear();
    }
    if (Manager->OutputsChanged)
    {
        Manager->OutputsChanged = false;
        // Every plane re-reads its colours at its resize notification.
        g->ForAllControls([](IControl& control) { control.OnResize(); });
        RedrawParity = !RedrawParity;
        // Once every control has re-read its colours, all of them are marked dirty so the new
        // colours are drawn.
        g->SetAllControlsDirty();
    }
}

} // namespace ZADRIX
