/*
 * Builds and runs the settings rows of WaveGUI. construct makes four on/off rows and a blend row
 * in a VarTable, each bound to a flag member and to an action that calls Edit. Edit writes the
 * flag to the single wave, or through SetAll to every wave of the table, and then calls
 * AfterEditFunc. UpdateValues reads the flags back from the wave or table whenever no left drag is
 * under way, so the rows follow changes made elsewhere. mRemoteFunctions turns the own plane into
 * a proxy that passes each event to the row table's plane. With an Owner, the rows are drawn into
 * a layer that shows only while hovered or while a blend is typed, and otherwise a gear icon is
 * drawn below the owner's snap button.
 */
#include "wavetable/wave_gui_editor.h"

#include <algorithm>

#include "foundation/drawing/image_drawing.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/number_text.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/layout_manager.h"
#include "ui/tables/variable.h"
#include "ui/text_entry_helper.h"
#include "ui/tool_tips.h"
#include "wavetable/wave_table_gui_editor.h"

namespace ZADRIX
{

namespace
{
// Returns the row's plane as a Variable only for value rows; a null or non-variable row gives
// null, so every caller checks the result before touching Changer.
Variable* VariableOf(const VarTable::VarPtr& row)
{
    // Value rows are always Variables.
    return row && row->IsVariableRow ? static_cast<Variable*>(row->RowPlane.get()) : nullptr;
}
} // namespace

WaveGUI::WaveGUI() = default;
WaveGUI::~WaveGUI() = default;

void WaveGUI::construct(Hub* hub, const std::string& name, WaveTable::Wave* wave, const PlaneStyle& style)
{
    Wave = wave;
    // The icon is loaded only when the hub has an image manager; without one, SettingsIcon stays
    // null and DrawIcon draws nothing.
    if (hub && hub->ImageMan) SettingsIcon = hub->ImageMan->Load("b_settings.svg", false);
    RowTable.Construct(hub, name + ":VT_WaveGUI", -1, nullptr, &style, nullptr, false, false);
    ConstructAndRegister(hub, name + ":PL_WaveGUI", -1, nullptr, nullptr, nullptr, false);
    // Reads the flags before the rows are added, so each row starts from the wave's or table's
    // current state rather than from the member defaults.
    UpdateValues();

    // The rows keep pointers to these std::function members and to the flag members, which is why
    // WaveGUI's copy operations are deleted.
    Action_WaveNormalized = [this] { Edit(WaveSettings::Setting::Normalize); };
    Action_WaveInverted = [this] { Edit(WaveSettings::Setting::Invert); };
    Action_WaveZeroOffset = [this] { Edit(WaveSettings::Setting::ZeroOffset); };
    Action_WaveSymmetry = [this] { Edit(WaveSettings::Setting::Symmetric); };
    Action_WaveBlend = [this] { Edit(WaveSettings::Setting::Blend); };

    // Ties each on/off row's label to the flag it edits and the action it fires, so one loop
    // builds all four rows.
    struct Flag
    {
        const char* text;
        bool* member;
        std::function<void()>* action;
    };
    const Flag flags[] = {{"Normalize", &Normalize, &Action_WaveNormalized},
                          {"Invert", &Invert, &Action_WaveInverted},
                          {"ZC Match", &ZeroOffset, &Action_WaveZeroOffset},
                          {"Symmetric", &Symmetric, &Action_WaveSymmetry}};
    Rows.clear();
    for (const Flag& flag : flags)
    {
        // Rows keeps the rows in this order: Normalize, Invert, ZC Match, Symmetric, then Blend at
        // index 4, which RowsVisible and the count pairing rely on.
        VarTable::VarPtr row = RowTable.AddVar(true, flag.text, flag.member, 1.0);
        if (Variable* v = VariableOf(row))
        {
            // The reset gesture of a row switches it on.
            v->Changer.Default = 1.0;
            v->Changer.ChangeFunc = flag.action;
        }
        Rows.push_back(row);
    }
    // Blend stores 0..0.5, and the transforms below show and accept it scaled by
    // kBlendDisplayFactor: a stored 0.25 shows as 50 with a % sign, and typing 50 stores 0.25.
    VarTable::VarPtr blend = RowTable.AddVar(true, "Blend", &Blend, 0.0, 0.5, Blend, 2);
    if (Variable* v = VariableOf(blend))
    {
        VarChanger& changer = v->Changer;
        changer.Setup(0.0, 0.5, Blend, 2, 300);
        changer.ChangeFunc = &Action_WaveBlend;
        // Notifying while dragging applies the blend to the wave or table on every drag step, not
        // only on release; with RoundOnDrag off, the dragged value stays unrounded.
        changer.NotifyWhileDragging = true;
        changer.RoundOnDrag = false;
        changer.ValueOutTransformFunc = [](double x) { return x * kBlendDisplayFactor; };
        changer.ValueInTransformFunc = [](double x) { return x / kBlendDisplayFactor; };
        changer.ValueToStringFunc = [](double shown) { return NumToString(shown, 2) + " %"; };
    }
    Rows.push_back(blend);
    // The five rows share their table's height at every layout. A height kept from the first layout
    // belongs to whatever rectangle the owner gave first: an oscillator lays its panel out while
    // its side panel is still opening, a pixel high, and the rows then drew as slivers without
    // labels (or, kept from a larger panel, ran out of the table), and the scroll view shrank to them.
    RowTable.TableSettings.FitRowsToTable = true;
    RowTable.ScrollBridge.InitView(false, false);

    // These hooks exist only in table mode inside a panel, so Owner must be set before construct;
    // otherwise the rows draw plainly with no gear, counts or tooltip.
    if (Owner)
    {
        PlaneFuncs& own = RowTable.TablePlane.OwnFuncs;
        // Inserted at the front so the layer opens before the table plane's other own draw
        // functions; the remote draw below closes it, so everything drawn in between forms one
        // layer that can be hidden as a whole.
        own.Draw.insert(own.Draw.begin(), std::make_shared<DrawFunc>(
                                              [this](IGraphics& g, IControl&, Plane& p, const IRECT&)
                                              {
                                                  g.StartLayer(nullptr, p.Rect());
                                                  RowTable.ScrollBridge.InitView(false, false);
                                                  // Values are not re-read during a left drag, so the
                                                  // row being dragged is not overwritten by a
                                                  // read-back in the middle of the gesture.
                                                  if (!(p.MouseIsDown && p.MouseMod.L)) UpdateValues();
                                              }));
        PlaneFuncs& remote = RowTable.TablePlane.RemoteFuncs;
        remote.Draw.push_back(std::make_shared<DrawFunc>(
            [this](IGraphics& g, IControl&, Plane&, const IRECT&)
            {
                // Count texts are drawn before the layer closes, so they appear and vanish with
                // the rows.
                DrawCounts(g);
                const bool visible = RowsVisible();
                ILayerPtr layer = g.EndLayer();
                // A hidden layer is still drawn, at zero opacity, and the gear icon takes its
                // place until the rows are hovered or a blend is being typed.
                const IBlend blend(EBlend::Default, visible ? 1.f : 0.f);
                if (layer) g.DrawLayer(layer, &blend);
                if (!visible) DrawIcon(g);
            }));
        // Leaving the table or releasing the mouse reads the values back, which catches the end of
        // a drag that the draw hook skipped.
        auto update = [this] { UpdateValues(); };
        remote.MouseOut.push_back(
            std::make_shared<DrawFunc>([update](IGraphics&, IControl&, Plane&, const IRECT&) { update(); }));
        remote.MouseUp.push_back(std::make_shared<MouseFunc>(
            [update](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { update(); }));
        remote.MouseOver.push_back(std::make_shared<MouseFunc>(
            [this](IControl&, Plane& p, const IRECT&, float x, float y, const IMouseMod&)
            {
                // No tooltip is posted without a hub or tips, or when the point lies outside the
                // table plane's rectangle.
                if (!HubPtr || !HubPtr->Tips || !p.Rect().ContainsEdges(x, y)) return;
                // The rows unfold where the gear was: the text about them stands beside them.
                HubPtr->Tips->Post(p.Rect(), ToolTipText(), p.Rect());
            }));
    }
    mRemoteFunctions();
}

void WaveGUI::UpdateValues()
{
    WaveSettings::Values values;
    // Blend is seeded with the current member, so if the read leaves it alone the row keeps its
    // value; with neither a wave nor a table it falls back to 0.
    values.Blend = Blend;
    if (Wave)
        WaveSettings::ReadWave(*Wave, values);
    else if (Table)
        WaveSettings::ReadTable(*Table, values);
    else
        values.Blend = 0.0;
    Normalize = values.Normalize;
    Invert = values.Invert;
    ZeroOffset = values.ZeroOffset;
    Symmetric = values.Symmetric;
    Blend = values.Blend;
    // The count texts are moved out; DrawCounts and ToolTipText treat a non-empty list as table
    // mode.
    CountTexts = std::move(values.CountTexts);
}

void WaveGUI::mRemoteFunctions()
{
    // Each event reaching the own plane is passed to the row table's plane, with that plane in
    // place of the own one, so the rows react wherever the own plane is laid out.
    PlaneFuncs& f = RemoteFuncs;
    // Every function added here reaches the table through this, so the editor must outlive the own
    // plane's function lists.
    auto table = [this]() -> Plane& { return RowTable.TablePlane; };
    f.Draw.push_back(std::make_shared<DrawFunc>(
        [this, table](IGraphics& g, IControl& c, Plane& p, const IRECT& r)
        {
            // The table plane and its scroll plane take the own plane's rectangle on every draw,
            // so the rows follow the own plane when the owner moves or resizes it.
            RowTable.TablePlane.Layout->SetRect(p.Rect(), true);
            if (RowTable.ScrollBridgePlane.BridgePlane)
                RowTable.ScrollBridgePlane.BridgePlane->Layout->SetRect(p.Rect(), true);
            Style.BGOn = false;
            RowTable.ScrollBridge.InitView(false, false);
            // Only single-wave mode reads values here; table mode does it in the draw hook set up
            // in construct.
            if (!(p.MouseIsDown && p.MouseMod.L) && !Owner) UpdateValues();
            table().Draw(g, c, table(), r);
        }));
    f.MouseDown.push_back(std::make_shared<MouseFunc>(
        [table](IControl& c, Plane&, const IRECT& r, float x, float y, const IMouseMod& mod)
        { table().MouseDown(c, table(), r, x, y, mod); }));
    f.MouseDrag.push_back(std::make_shared<DragFunc>(
        [table](IControl& c, Plane&, const IRECT& r, float x, float y, float dx, float dy,
                const IMouseMod& mod) { table().MouseDrag(c, table(), r, x, y, dx, dy, mod); }));
    f.MouseDouble.push_back(std::make_shared<MouseFunc>(
        [table](IControl& c, Plane&, const IRECT& r, float x, float y, const IMouseMod& mod)
        { table().MouseDouble(c, table(), r, x, y, mod); }));
    f.MouseOver.push_back(std::make_shared<MouseFunc>(
        [table](IControl& c, Plane&, const IRECT& r, float x, float y, const IMouseMod& mod)
        { table().MouseOver(c, table(), r, x, y, mod); }));
    f.MouseOverOnce.push_back(std::make_shared<MouseFunc>(
        [table](IControl& c, Plane&, const IRECT& r, float x, float y, const IMouseMod& mod)
        { table().MouseOverOnce(c, table(), r, x, y, mod); }));
    f.OnResize.push_back(std::make_shared<DrawFunc>([table](IGraphics& g, IControl& c, Plane&, const IRECT& r)
                                                    { table().OnResize(g, c, table(), r); }));
    f.OnRescale.push_back(std::make_shared<DrawFunc>(
        [table](IGraphics& g, IControl& c, Plane&, const IRECT& r) { table().OnRescale(g, c, table(), r); }));
    f.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this, table](IControl& c, Plane&, const IRECT& r, float x, float y, const IMouseMod& mod)
        {
            table().MouseUp(c, table(), r, x, y, mod);
            // Single-wave mode reads the values back after each release; table mode has its own
            // MouseUp hook.
            if (!Owner) UpdateValues();
        }));
    f.MouseOut.push_back(std::make_shared<DrawFunc>(
        [this, table](IGraphics& g, IControl& c, Plane&, const IRECT& r)
        {
            table().MouseOut(g, c, table(), r);
            if (!Owner) UpdateValues();
        }));
}

std::vector<IRECT> WaveGUI::GetVarRects() const
{
    // Expired rows are skipped, so the list can be shorter than Rows; the remaining rectangles
    // keep the order of Rows.
    std::vector<IRECT> rects;
    for (const auto& weak : Rows)
        if (const VarTable::VarPtr row = weak.lock()) rects.push_back(row->Rect);
    return rects;
}

void WaveGUI::Hide(bool hide)
{
    // The row table's planes are separate from the own plane, so they are hidden with it
    // explicitly.
    Plane::Hide(hide);
    RowTable.Hide(hide);
}

void WaveGUI::AttachTable(IGraphics& g, int z)
{
    RowTable.Attach(&g, z);
}

void WaveGUI::Detach()
{
    // Detaches the table plane, then the scroll plane only if one exists, then the own plane.
    RowTable.TablePlane.Detach();
    if (RowTable.ScrollBridgePlane.BridgePlane) RowTable.ScrollBridgePlane.BridgePlane->Detach();
    Plane::Detach();
}

bool WaveGUI::TableAttached() const
{
    // Counts as attached as soon as either plane has a control, including a table whose scroll
    // plane alone is attached.
    return RowTable.TablePlane.Control != nullptr ||
           (RowTable.ScrollBridgePlane.BridgePlane && RowTable.ScrollBridgePlane.BridgePlane->Control);
}

void WaveGUI::SetWavesNormalized(bool value, bool notify)
{
    // Stores the flag for its row, then passes it to SetAll as 1.0 or 0.0; the other setters
    // follow the same pattern, and the blend setter passes its value unchanged.
    Normalize = value;
    SetAll(WaveSettings::Setting::Normalize, value ? 1.0 : 0.0, notify);
}

void WaveGUI::SetWavesInverted(bool value, bool notify)
{
    Invert = value;
    SetAll(WaveSettings::Setting::Invert, value ? 1.0 : 0.0, notify);
}

void WaveGUI::SetWavesZeroOffset(bool value, bool notify)
{
    ZeroOffset = value;
    SetAll(WaveSettings::Setting::ZeroOffset, value ? 1.0 : 0.0, notify);
}

void WaveGUI::SetWavesSymmetry(bool value, bool notify)
{
    Symmetric = value;
    SetAll(WaveSettings::Setting::Symmetric, value ? 1.0 : 0.0, notify);
}

void WaveGUI::SetWavesBlend(double value, bool notify)
{
    Blend = value;
    SetAll(WaveSettings::Setting::Blend, value, notify);
}

void WaveGUI::SetAll(WaveSettings::Setting setting, double value, bool notify)
{
    // Without a table nothing changes; without an owner, the table changes but no rebuild or
    // notice follows.
    if (!Table) return;
    WaveSettings::ApplyToTable(*Table, setting, value);
    if (!Owner) return;
    Owner->ReBuild();
    // With notify set, the edit bar's UserInterActedFunc is called after the rebuild.
    if (notify) Owner->EditBar.UserInterActedFunc();
}

void WaveGUI::Edit(WaveSettings::Setting setting)
{
    // When both Wave and Table are set, the wave's field is written first, and then every wave of
    // the table through SetAll with notify on.
    if (Wave)
    {
        switch (setting)
        {
        case WaveSettings::Setting::Normalize:
            Wave->NormalizeWave = Normalize;
            break;
        case WaveSettings::Setting::Invert:
            Wave->Invert = Invert;
            break;
        case WaveSettings::Setting::ZeroOffset:
            Wave->ZeroOffset = ZeroOffset;
            break;
        case WaveSettings::Setting::Symmetric:
            Wave->Symmetric = Symmetric;
            break;
        case WaveSettings::Setting::Blend:
            Wave->WaveBlend = Blend;
            break;
        }
    }
    if (Table)
    {
        switch (setting)
        {
        case WaveSettings::Setting::Normalize:
            SetWavesNormalized(Normalize, true);
            break;
        case WaveSettings::Setting::Invert:
            SetWavesInverted(Invert, true);
            break;
        case WaveSettings::Setting::ZeroOffset:
            SetWavesZeroOffset(ZeroOffset, true);
            break;
        case WaveSettings::Setting::Symmetric:
            SetWavesSymmetry(Symmetric, true);
            break;
        case WaveSettings::Setting::Blend:
            SetWavesBlend(Blend, true);
            break;
        }
    }
    // Runs last, even when neither Wave nor Table is set; the check skips an empty function.
    if (AfterEditFunc) AfterEditFunc();
}

std::string WaveGUI::ShownCountText(std::size_t row) const
{
    // Returns empty when there is no table or the row has no count text, and DrawCounts then skips
    // that row.
    if (!Table || row >= CountTexts.size()) return {};
    return WaveSettings::ShownCount(CountTexts[row]);
}

std::string WaveGUI::ToolTipText() const
{
    // Gives the table tip only when a table is bound and its counts were read; a table with an
    // empty count list gets the single-wave tip.
    return Table && !CountTexts.empty() ? kTableTip : kWaveTip;
}

bool WaveGUI::RowsVisible() const
{
    // Hovering the table plane is enough to show the rows.
    if (RowTable.TablePlane.MouseIsOver) return true;
    // Typing a blend keeps the rows up while the pointer is elsewhere.
    const VarTable::VarPtr blend = Rows.size() == 5 ? Rows[4].lock() : nullptr;
    const Variable* v = VariableOf(blend);
    return v && v->Changer.TextEntryOpen;
}

void WaveGUI::DrawCounts(IGraphics& g)
{
    if (!Table || CountTexts.empty()) return;
    const std::vector<IRECT> rects = GetVarRects();
    // Pairs count text i with rectangle i and stops at the shorter of the two lists.
    for (std::size_t i = 0; i < CountTexts.size() && i < rects.size(); ++i)
    {
        const std::string text = ShownCountText(i);
        if (text.empty()) continue;
        const IRECT& r = rects[i];
        // The count sits in the row's top-right corner, covering the right 30 % of its width and
        // the top half of its height: a row 100 wide and 20 high at (0,0) gives the corner
        // (70,0)-(100,10).
        const IRECT corner(r.R - 0.3f * r.W(), r.T, r.R, r.T + 0.5f * r.H());
        IText style = TextStyleWhite;
        style.mAlign = EAlign::Far;
        style.mVAlign = EVAlign::Top;
        DrawTextInsideRect(g, corner, text, style);
    }
}

void WaveGUI::DrawIcon(IGraphics& g)
{
    // Needs both the loaded icon and an owner, because the icon's place comes from the owner's
    // buttons.
    if (!SettingsIcon || !Owner) return;
    const IRECT snap = Owner->SnapButton.Rect();
    const float gap = Owner->CopyButton.Rect().L - snap.R;
    // The icon takes the snap button's width and height and sits below it, using the horizontal
    // gap between the snap and copy buttons as its vertical gap: snap (10,10)-(30,30) with copy
    // starting at x 34 gives a gap of 4 and the icon (10,34)-(30,54).
    IconRect = IRECT(snap.L, snap.B + gap, snap.R, 2.f * snap.B - snap.T + gap);
    ZadrixColor back = Owner->SettingsBackColor;
    ZadrixColor tint = Owner->SettingsIconColor;
    // Rounded background with corner radius a fifth of the shorter side.
    g.FillRoundRect(IPattern(back.Resolve().FirstColor()), IconRect,
                    0.2f * std::min(IconRect.W(), IconRect.H()));
    // A layer filled with the tint and a layer holding the icon are combined by ClipLayerMask, so
    // the tint shows where the icon is drawn.
    g.StartLayer(nullptr, IconRect);
    g.FillRect(tint.Resolve().FirstColor(), IconRect);
    ILayerPtr content = g.EndLayer();
    g.StartLayer(nullptr, IconRect);
    SettingsIcon->Draw(g, IconRect, nullptr, 0.6f, 0.5f, 0.5f, false);
    ILayerPtr mask = g.EndLayer();
    ClipLayerMask(g, content, mask, &IconRect, nullptr);
}

} // namespace ZADRIX
