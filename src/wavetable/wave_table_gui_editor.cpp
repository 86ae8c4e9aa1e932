/*
 * Builds and drives the wavetable editor panel over a table the owner lends it. Construct wires
 * the edit bar's callbacks, registers the background, 3-D view and morph-strip planes, then the
 * buttons, settings rows and sliders. UpdateBounds lays all of them out as fractions of
 * GetBoundsFunc's rectangle, and Attach stacks them upward from a base z. Every change of the
 * waves goes through ReBuild, which sorts the table, refreshes its buffered DSP copy, marks the
 * 3-D lines stale and repaints. The lines themselves are built only in Prepare3DScene, at the
 * view's next draw. OnIdle polls the clipboard to show or hide the paste button and keeps the
 * slider hover timer alive.
 */
#include "wavetable/wave_table_gui_editor.h"

#include <algorithm>
#include <cmath>

#include "devices/chain/stored_designer_work.h"
#include "foundation/storage.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/layout_manager.h"
#include "ui/plug_master.h"
#include "ui/tool_tips.h"

namespace ZADRIX
{

namespace
{
// Gives the first stop of the colour at the end of its alias chain. It works on a copy, so callers
// can pass const members.
IColor Resolved(const ZadrixColor& color)
{
    // Resolving caches the end of the alias chain in the colour; a copy keeps the panel's const
    // readers const.
    ZadrixColor copy = color;
    return copy.Resolve().FirstColor();
}

// A plain single-stop colour with the first stop of color, as the buttons' background.
ZadrixColor PlainOf(const ZadrixColor& color)
{
    ZadrixColor plain(Resolved(color));
    plain.Alias = nullptr;
    return plain;
}

// Places a w-by-h rectangle inside r, with fx and fy as fractions of the free space. For example,
// r 100 wide, w 10 and fx 0.95 give a left edge of 0.95 * 90 = 85.5 and a right edge of 95.5.
IRECT Box(const IRECT& r, double w, double h, double fx, double fy)
{
    const double W = r.W(), H = r.H();
    const double l = r.L + fx * (W - w);
    const double t = r.T + fy * (H - h);
    return IRECT(static_cast<float>(l), static_cast<float>(t), static_cast<float>(l + w),
                 static_cast<float>(t + h));
}

// Adapts a two-argument lambda to the DrawFunc signature, dropping the control and rectangle
// arguments.
std::shared_ptr<DrawFunc> Draw(std::function<void(IGraphics&, Plane&)> f)
{
    return std::make_shared<DrawFunc>([f = std::move(f)](IGraphics& g, IControl&, Plane& p, const IRECT&)
                                      { f(g, p); });
}

// Does the same for mouse callbacks, passing through only the plane, the position and the
// modifiers.
std::shared_ptr<MouseFunc> Mouse(std::function<void(Plane&, float, float, const IMouseMod&)> f)
{
    return std::make_shared<MouseFunc>([f = std::move(f)](IControl&, Plane& p, const IRECT&, float x, float y,
                                                          const IMouseMod& mod) { f(p, x, y, mod); });
}
} // namespace

WaveTableEditorGUI::WaveTableEditorGUI() = default;
WaveTableEditorGUI::~WaveTableEditorGUI() = default;

// ------------------------------------------------------------------ construction

void WaveTableEditorGUI::Construct(Hub* hub, const std::string& name, WaveTable* table,
                                   SampleLibrary* library)
{
    HubPtr = hub;
    Table = table;
    // A reset needs both a table and a library; with either one null the table keeps its waves.
    const bool fresh = table && library;
    if (fresh)
    {
        table->Library = library;
        // Clearing first leaves exactly these three waves, at positions 0, 0.5 and 1.
        table->ClearWaves();
        table->AddWaveFunction(0.0, WaveTable::Sine, 888);
        table->AddWaveFunction(0.5, WaveTable::Square, 888);
        table->AddWaveFunction(1.0, WaveTable::Triangle, 888);
    }

    EditBar.Construct(hub, table, name + ":WTE");
    // Before BackgroundPlane has a layout, the menu area is an empty rectangle.
    EditBar.MenuAreaFunc = [this] { return BackgroundPlane.Layout ? BackgroundPlane.Rect() : IRECT(); };
    // Every edit made on the bar re-sorts the waves and rebuilds the panel.
    EditBar.UpdateFunc = [this] { ReBuild(); };
    // While the pointer is over the bar, the position line is shown in place of the morphed line.
    EditBar.MouseOverFunc = [this]
    {
        ShowMorphedLine = false;
        UpdatePos3DLine();
        UpdateMorphed3DLine();
    };
    EditBar.MouseOutFunc = [this]
    {
        // Leaving the bar while a wave is still hovered keeps the position line up.
        if (EditBar.HoverIndex >= 0) return;
        ShowMorphedLine = true;
        UpdatePos3DLine();
        UpdateMorphed3DLine();
    };

    BackgroundPlane.ConstructAndRegister(hub, name + ":BGPlane", -1, nullptr, nullptr, nullptr, false);
    BackgroundPlane.DrawStyleEnabled = false;

    View3DPlane.ConstructAndRegister(hub, name + ":P_3D", -1, nullptr, nullptr, nullptr, false);
    View3DPlane.HasClipMask = true;
    // The clip uses the same rounded rectangle as the background, so the 3-D lines stay inside the
    // panel's corners.
    View3DPlane.ClipMaskFunc = [this](IGraphics& g, const IRECT& r)
    {
        g.PathClear();
        g.PathRoundRect(r, CornerRadius());
        g.PathFill(IPattern(COLOR_BLACK));
    };
    Remote3DFunctions();
    View3DPlane.DrawStyleEnabled = false;
    View3DPlane.ToolTip = "3D View:<br>- Left-drag: Rotates the view<br>- Right-drag: Zooms the view<br>- "
                          "Double-click: Resets the view";

    MorphStripPlane.ConstructAndRegister(hub, name + ":RemoteWaveView", -1, nullptr, nullptr, nullptr, false);
    MorphStripPlane.DrawStyleEnabled = false;
    // The null colour and width pick the highlight colour and the default stroke.
    MorphStripPlane.RemoteFuncs.Draw.push_back(
        Draw([this](IGraphics& g, Plane& p) { Draw2DMorphWave(g, p.Rect(), nullptr, nullptr); }));

    // The buttons must exist before the snap button's state is set from the table.
    BuildButtons(name);
    // A table the owner already filled keeps its snap setting; a fresh one starts without.
    if (fresh) table->SnapToFullWave = false;
    SnapButton.SetActiveState(Table && Table->SnapToFullWave ? 1 : 0);
    ReBuild();

    // The settings rows need their owner and table before construct runs.
    Settings.Owner = this;
    Settings.Table = Table;
    Settings.construct(hub, name + "WaveGUI", nullptr, ButtonStyle());

    // The interval is set before the first stamp, and the sliders built next read this timer in
    // their hover callback.
    SliderHoverTimer.IntervalMs = kSliderHoverMs;
    RestartSliderTimer();
    BuildSliders(name);

    BackgroundPlane.RemoteFuncs.Draw.push_back(Draw(
        [this](IGraphics& g, Plane& p)
        {
            g.PathClear();
            g.PathRoundRect(p.Rect(), CornerRadius());
            // This is a copy because Resolve caches into the colour it is called on.
            ZadrixColor background = BackgroundColor;
            g.PathFill(background.Resolve().Pattern());
        }));

    // This only marks the lines stale; the first draw of the view builds them.
    Rebuild3DLines();
}

PlaneStyle WaveTableEditorGUI::ButtonStyle()
{
    PlaneStyle style(0.1f, IColor(255, 50, 50, 50), IBlend(EBlend::Default, 1.f));
    return style;
}

void WaveTableEditorGUI::BuildButtons(const std::string& name)
{
    PlaneStyle look = ButtonStyle();
    look.Text.assign(1, 'S');
    look.TextFitScale = 0.6f;
    SnapButton.Construct(HubPtr, name + ":B_SnapToFull", -1, nullptr, &look, nullptr, false, false);
    // The index in StateStyles matches SetActiveState. At 0 (off) the button is drawn at half
    // opacity. At 1 (on) it is at full opacity with orange text.
    PlaneStyle off = look;
    off.Blend = IBlend(EBlend::Default, 0.5f);
    PlaneStyle on = look;
    on.Blend = IBlend(EBlend::Default, 1.f);
    on.TextColor = ZadrixColor(COLOR_ORANGE);
    SnapButton.StateStyles = {off, on};
    // The look follows the accent colour at every draw, so a theme change restyles the button.
    SnapButton.OwnFuncs.Draw.insert(SnapButton.OwnFuncs.Draw.begin(),
                                    Draw(
                                        [this](IGraphics&, Plane&)
                                        {
                                            for (PlaneStyle& s : SnapButton.StateStyles)
                                                s.BGColor = PlainOf(AccentColor);
                                        }));
    // The snap button acts on mouse up, while the icon buttons below act on mouse down.
    SnapButton.RemoteFuncs.MouseUp.push_back(
        Mouse([this](Plane&, float, float, const IMouseMod&) { ToggleSnap(); }));
    SnapButton.RemoteFuncs.MouseOver.push_back(
        Mouse([this](Plane& p, float x, float y, const IMouseMod&) { ShowToolTip(p, x, y, kSnapTip); }));

    // Icon buttons start from the off look without the letter, so they draw at half opacity.
    PlaneStyle plain = off;
    plain.Text.clear();
    auto buildIconButton = [&](Button& button, const std::string& id, const char* icon, const char* tip,
                               std::function<void()> press)
    {
        button.Construct(HubPtr, id, -1, nullptr, &plain, nullptr, false, false);
        button.StateStyles = {plain};
        // The lambda keeps a reference to button. The buttons passed in are members, so that
        // reference lives as long as the panel.
        button.OwnFuncs.Draw.insert(button.OwnFuncs.Draw.begin(),
                                    Draw([this, &button](IGraphics&, Plane&)
                                         { button.StateStyles[0].BGColor = PlainOf(AccentColor); }));
        AppendSVGIcon(button, icon, 0.6f, 0.5f);
        button.RemoteFuncs.MouseDown.push_back(
            Mouse([press = std::move(press)](Plane&, float, float, const IMouseMod&) { press(); }));
        button.RemoteFuncs.MouseOver.push_back(
            Mouse([this, tip](Plane& p, float x, float y, const IMouseMod&) { ShowToolTip(p, x, y, tip); }));
    };
    buildIconButton(CopyButton, name + ":B_CopyWaveTable", "b_copy.svg", kCopyTip,
                    [this]
                    {
                        // Copies the table's text, along with the samples that fit, through a
                        // temporary clipboard file.
                        if (Table) Table->WaveTableToClipBoard();
                    });
    buildIconButton(PasteButton, name + ":B_PasteWaveTable", "b_paste.svg", kPasteTip,
                    [this]
                    {
                        if (!Table) return;
                        // The table changes only if the clipboard file holds a wavetable. The two
                        // callbacks then run as they do for any other edit.
                        Table->ClipBoardToWaveTable(StoredWavesPasteCheck(*Table, HubPtr, true));
                        EditBar.UserInterActedFunc();
                        EditBar.UpdateFunc();
                    });
    // ClipboardLevel starts at 0, so the button stays hidden until an idle check finds a
    // wavetable.
    PasteButton.DrawEnabled = PasteShown();
}

void WaveTableEditorGUI::BuildSliders(const std::string& name)
{
    // Resolved once here, so the sliders keep this colour, unlike the buttons, which restyle at
    // every draw.
    const IColor color = Resolved(AccentColor);
    // Returns a callback that sets the referenced scale to range times the slider value. At the
    // reset value 0.5, X and Z get 1.0 and Y gets about 0.3236.
    auto axis = [this](double& scale, double range)
    {
        return [this, &scale, range](double v)
        {
            scale = range * v;
            Rebuild3DLines();
            RepaintIfShown(View3DPlane);
        };
    };
    // The copies value is not stored here; LineSettings reads it from the slider.
    CopiesSlider.Construct(HubPtr, name + ":CopiesSlider", color,
                           [this](double)
                           {
                               Rebuild3DLines();
                               RepaintIfShown(View3DPlane);
                           });
    ScaleSliderX.Construct(HubPtr, name + ":BSlider", color, axis(AxisScaleX, 2.0));
    ScaleSliderY.Construct(HubPtr, name + ":BSlider", color, axis(AxisScaleY, kAxisScaleYRange));
    ScaleSliderZ.Construct(HubPtr, name + ":BSlider", color, axis(AxisScaleZ, 2.0));
    CopiesSlider.ToolTip = "Sets how many faint morph lines the 3D view draws between the waves";
    ScaleSliderX.ToolTip = "Stretches or squeezes the 3D view along the morph position";
    ScaleSliderY.ToolTip = "Stretches or squeezes the 3D view along the amplitude";
    ScaleSliderZ.ToolTip = "Stretches or squeezes the 3D view along the phase";
    for (SliderUI* slider : Sliders())
    {
        slider->InitCallbacks();
        slider->MouseOverFunc = [this] { return SliderHover(); };
    }
}

// UpdateBounds stacks the sliders from top to bottom in this order.
std::array<SliderUI*, 4> WaveTableEditorGUI::Sliders()
{
    return {&CopiesSlider, &ScaleSliderX, &ScaleSliderY, &ScaleSliderZ};
}

// ------------------------------------------------------------------ layout and framework

void WaveTableEditorGUI::UpdateBounds()
{
    // Nothing is laid out until the planes have layouts.
    if (!BackgroundPlane.Layout) return;
    const IRECT r = GetBoundsFunc();
    const double W = r.W(), H = r.H();
    BackgroundPlane.Layout->SetRect(r, true);
    View3DPlane.Layout->SetRect(r, true);
    MorphStripPlane.Layout->SetRect(IRECT(r.L, static_cast<float>(r.B - 0.2 * H), r.R, r.B), true);

    // The slider column sits at the top right. Each slider is 0.05H tall with gaps of 0.01H, so
    // with H = 100 the four tops are T, T+6, T+12 and T+18, ending at T+23.
    const IRECT sliderBox = Box(r, 0.1 * W, 0.2 * H, 0.95, 0.05);
    double top = sliderBox.T;
    for (SliderUI* slider : Sliders())
    {
        slider->Layout->SetRect(IRECT(sliderBox.L, static_cast<float>(top),
                                      static_cast<float>(sliderBox.L + 0.1 * W),
                                      static_cast<float>(top + 0.05 * H)),
                                true);
        // Each slider starts below the rectangle the previous one was actually given.
        top = slider->Rect().B + 0.01 * H;
    }

    // The bar is full width and 0.1H tall. Its top is at T + 0.95 * 0.9H = T + 0.855H.
    const IRECT bar = Box(r, W, 0.1 * H, 0.5, 0.95);
    EditBar.BarPlane.Layout->SetRect(bar, true);
    if (EditBar.BridgePlane.BridgePlane) EditBar.BridgePlane.BridgePlane->Layout->SetRect(bar, true);

    // The snap button is at the top left, 0.1W wide and a third of 0.2H tall.
    const IRECT snapBox = Box(r, 0.1 * W, 0.2 * H, 0.05, 0.05);
    const IRECT snap(snapBox.L, snapBox.T, static_cast<float>(snapBox.L + 0.1 * W),
                     static_cast<float>(snapBox.T + 0.2 * H / 3.0));
    SnapButton.Layout->SetRect(snap, true);
    const double S = snap.B;
    // The settings rows open 0.01H below the snap button, 0.35W wide and 0.4H tall. The button's
    // rectangle also serves as their icon area.
    const IRECT settings(snap.L, static_cast<float>(S + 0.01 * H), static_cast<float>(snap.L + 0.35 * W),
                         static_cast<float>(S + 0.01 * H + 0.4 * H));
    Settings.RowTable.TablePlane.Layout->SetRect(settings, true);
    if (Settings.RowTable.ScrollBridgePlane.BridgePlane)
        Settings.RowTable.ScrollBridgePlane.BridgePlane->Layout->SetRect(settings, true);
    Settings.IconRect = snap;

    // Copy sits to the right of snap with a gap of 0.01H, and paste follows it with no gap.
    const IRECT copy = snap.GetTranslated(static_cast<float>(snap.W() + 0.01 * H), 0.f);
    CopyButton.Layout->SetRect(copy, true);
    PasteButton.Layout->SetRect(copy.GetTranslated(copy.W(), 0.f), true);
    // This runs after the table rectangle is set, since the row rectangles are derived from it.
    Settings.RowTable.UpdateVarRects();
}

void WaveTableEditorGUI::Attach(IGraphics& g, int z)
{
    // A negative z leaves every plane at -1. Otherwise each plane gets z plus its offset, floored
    // at -1, so z = 3 puts the background at 3 and the edit bar at 13, on top.
    auto at = [z](int k) { return z < 0 ? -1 : std::max(-1, z + k); };
    BackgroundPlane.Attach(&g, at(0));
    View3DPlane.Attach(&g, at(1));
    CopiesSlider.Attach(&g, at(2));
    ScaleSliderX.Attach(&g, at(3));
    ScaleSliderY.Attach(&g, at(4));
    ScaleSliderZ.Attach(&g, at(5));
    SnapButton.Attach(&g, at(6));
    Settings.AttachTable(g, at(7));
    CopyButton.Attach(&g, at(8));
    PasteButton.Attach(&g, at(9));
    EditBar.Attach(g, at(10));
}

void WaveTableEditorGUI::Remove(IGraphics&)
{
    for (Plane* plane : {&BackgroundPlane, &View3DPlane, static_cast<Plane*>(&CopiesSlider),
                         static_cast<Plane*>(&ScaleSliderX), static_cast<Plane*>(&ScaleSliderY),
                         static_cast<Plane*>(&ScaleSliderZ), static_cast<Plane*>(&SnapButton),
                         static_cast<Plane*>(&CopyButton), static_cast<Plane*>(&PasteButton)})
        plane->Detach();
    // The settings rows still take clicks while they are not drawn: left attached, they would edit
    // a table nobody sees.
    Settings.Detach();
    EditBar.BarPlane.Detach();
}

void WaveTableEditorGUI::Hide(bool hide)
{
    for (Plane* plane : {&BackgroundPlane, &View3DPlane, static_cast<Plane*>(&CopiesSlider),
                         static_cast<Plane*>(&ScaleSliderX), static_cast<Plane*>(&ScaleSliderY),
                         static_cast<Plane*>(&ScaleSliderZ), static_cast<Plane*>(&SnapButton),
                         static_cast<Plane*>(&CopyButton), static_cast<Plane*>(&PasteButton)})
        plane->Hide(hide);
    Settings.Hide(hide);
    EditBar.BarPlane.Hide(hide);
}

void WaveTableEditorGUI::RepaintIfShown(Plane& plane)
{
    // Planes without a layout, and hidden planes, are skipped.
    if (plane.Layout && !plane.Hidden) plane.RePaint(nullptr);
}

float WaveTableEditorGUI::CornerRadius() const
{
    // The master's text size doubles as the corner radius; without a hub it is 0.
    return HubPtr && HubPtr->Master ? HubPtr->Master->GetTextSize() : 0.f;
}

void WaveTableEditorGUI::ShowToolTip(const Plane& plane, float x, float y, const char* text) const
{
    // The shared tip is set only while the point lies within the plane, edges included.
    if (!HubPtr || !HubPtr->Tips || !plane.Rect().ContainsEdges(x, y)) return;
    HubPtr->Tips->Tip.Rect = plane.Rect();
    HubPtr->Tips->Tip.Text = text;
}

// ------------------------------------------------------------------ behaviour

void WaveTableEditorGUI::ToggleSnap()
{
    if (!Table) return;
    const bool snap = !Table->SnapToFullWave;
    SnapButton.SetActiveState(snap ? 1 : 0);
    Table->SnapToFullWave = snap;
    // As every edit of the table: it rebuilds the panel, and the owner's update asks for its render.
    EditBar.UserInterActedFunc();
    EditBar.UpdateFunc();
}

void WaveTableEditorGUI::OnIdle()
{
    // The clipboard is read on the first idle step whose counter has reached kClipboardCheckEvery,
    // which is the eleventh step at start, then every tenth.
    if (HubPtr && HubPtr->GetUI())
    {
        if (ClipboardCheckTicks >= kClipboardCheckEvery)
        {
            ClipboardCheckTicks = 0;
            const float found = ClipBoardHasWaveTableFunc() ? 1.f : 0.f;
            // The level is a running average. One hit from 0 gives 0.5, which shows the button.
            // After hits at 0.5 and 0.75 the level is 0.875, and a single miss drops it to 0.4375,
            // which hides it.
            ClipboardLevel = std::clamp((ClipboardLevel + found) / 2.f, 0.f, 1.f);
            PasteButton.DrawEnabled = PasteShown();
        }
        RepaintIfShown(PasteButton);
        ++ClipboardCheckTicks;
        // A pointer anywhere over the slider column keeps the hover timer fresh.
        const IRECT column = CopiesSlider.Rect().Union(ScaleSliderZ.Rect());
        if (column.ContainsEdges(HubPtr->LastMouseX, HubPtr->LastMouseY)) RestartSliderTimer();
    }
    // The edit bar idles even without a graphics context.
    EditBar.OnIdle();
}

bool WaveTableEditorGUI::PasteShown() const
{
    return ClipboardLevel >= 0.5f;
}

void WaveTableEditorGUI::RestartSliderTimer()
{
    // Uses the hub's clock when there is a hub, otherwise the system clock, so stamps and
    // SliderHover's reads come from one source.
    SliderHoverTimer.StampNs = HubPtr ? HubPtr->NowNs() : SystemNowNs();
}

// This repaints every slider on each call. It returns true while a slider is under the mouse, or
// until IntervalMs have passed since the last restart. The nanoseconds are truncated to
// milliseconds, so 199.9 ms counts as 199 and still returns true.
bool WaveTableEditorGUI::SliderHover()
{
    bool over = false;
    for (SliderUI* slider : Sliders())
    {
        RepaintIfShown(*slider);
        over = over || slider->MouseIsOver;
    }
    if (over)
    {
        RestartSliderTimer();
        return true;
    }
    const int64_t now = HubPtr ? HubPtr->NowNs() : SystemNowNs();
    return (now - SliderHoverTimer.StampNs) / 1'000'000 < SliderHoverTimer.IntervalMs;
}

void WaveTableEditorGUI::ReBuild()
{
    if (Table)
    {
        // Sorting comes first, so UpdateBufferedDSP works on waves in position order.
        Table->sortWavesByPos();
        Table->UpdateBufferedDSP();
    }
    Rebuild3DLines();
    UpdatePos3DLine();
    UpdateMorphed3DLine();
    for (Plane* plane :
         {&View3DPlane, &MorphStripPlane, static_cast<Plane*>(&SnapButton), static_cast<Plane*>(&Settings),
          static_cast<Plane*>(&CopyButton), static_cast<Plane*>(&PasteButton)})
        RepaintIfShown(*plane);
    RepaintIfShown(Settings.RowTable.TablePlane);
}

void WaveTableEditorGUI::SetWTPos(double pos)
{
    // Not a number counts as the start.
    WTPos = pos > 0.0 ? std::min(pos, 1.0) : 0.0;
    UpdateMorphed3DLine();
    RepaintIfShown(View3DPlane);
    RepaintIfShown(MorphStripPlane);
}

void WaveTableEditorGUI::ResetSliders()
{
    for (SliderUI* slider : Sliders())
    {
        slider->Value = 0.5;
        // Firing the callback also puts the axis scales back to half of their ranges and rebuilds
        // the lines.
        if (slider->ValueChangedFunc) slider->ValueChangedFunc(0.5);
        RepaintIfShown(*slider);
    }
}

// ------------------------------------------------------------------ stored block

std::string WaveTableEditorGUI::WaveTableEditorGUIToString() const
{
    // Without a table the "WaveTable" part is stored empty.
    const std::string table = Table ? Table->WaveTableToString() : std::string();
    return MakeStorageString("WaveTableEditorGUI",
                             MakeStorageString("WaveTable", table) +
                                 MakeStorageString("3DView", View3D.Simple3DToString()));
}

void WaveTableEditorGUI::StringToWaveTableEditorGUI(const StorageProcessor::StorageItem& item,
                                                    const std::string& source)
{
    const StorageProcessor::StorageItem* block = item.GetSIByTag("WaveTableEditorGUI", false);
    // Without the block, neither the table nor the view changes.
    if (!block) return;
    if (const auto* table = block->GetSIByTag("WaveTable", false); table && Table)
        Table->StringToWaveTable(*table, source);
    if (const auto* view = block->GetSIByTag("3DView", false))
        View3D.StringToSimple3D(view->GetValue(source, false, false));
    // The loaded table may carry its own snap setting, so the button follows it before the
    // rebuild.
    SnapButton.SetActiveState(Table && Table->SnapToFullWave ? 1 : 0);
    ReBuild();
}

// ------------------------------------------------------------------ 3-D view

WaveLines::Settings WaveTableEditorGUI::LineSettings() const
{
    WaveLines::Settings s;
    s.AxisScaleX = AxisScaleX;
    s.AxisScaleY = AxisScaleY;
    s.AxisScaleZ = AxisScaleZ;
    // With the default MaxCopies the factor is 1. A smaller MaxCopies scales down the number of
    // copies at the same slider value.
    s.CopiesValue = CopiesSlider.Value * (MaxCopies / WaveLines::kMaxCopies);
    s.ShowMorphedLine = ShowMorphedLine;
    s.WTPos = WTPos;
    // -1 stands for no hovered position while the edit bar has no hub.
    s.MouseOverPos = EditBar.HubPtr ? EditBar.GetMouseOverWTPos() : -1.0;
    s.CopiesColor = Resolved(EditBar.WaveCopiesColor);
    s.WaveColor = Resolved(EditBar.WaveLineColor);
    s.HighlightColor = Resolved(EditBar.HighlightColor);
    s.PositionColor = Resolved(PositionLineColor);
    return s;
}

void WaveTableEditorGUI::Rebuild3DLines()
{
    // The draw function in Remote3DFunctions calls Prepare3DScene, which builds the lines.
    LinesStale = true;
    RepaintIfShown(View3DPlane);
}

void WaveTableEditorGUI::Prepare3DScene()
{
    if (LinesStale) Build3DLines();
    Update3DColors();
}

void WaveTableEditorGUI::Build3DLines()
{
    // Clearing the flag first lets the two updates at the end run. An empty table leaves no
    // objects and null lines, so those updates return early.
    LinesStale = false;
    View3D.Objects.clear();
    MorphedLine.reset();
    PositionLine.reset();
    if (!Table || Table->Waves.empty())
    {
        RepaintIfShown(View3DPlane);
        return;
    }
    WaveLines::Lines lines = WaveLines::Rebuild(*Table, LineSettings());
    View3D.Objects = std::move(lines.Objects);
    MorphedLine = std::move(lines.MorphedLine);
    PositionLine = std::move(lines.PositionLine);
    UpdateMorphed3DLine();
    UpdatePos3DLine();
}

void WaveTableEditorGUI::UpdateMorphed3DLine()
{
    // Stale lines are built anew, at the current position, before they are drawn.
    if (LinesStale || !MorphedLine || !Table) return;
    WaveLines::UpdateMorphedLine(*MorphedLine, *Table, LineSettings());
    // The morphed line's data is always updated, but it is repainted only while shown.
    // UpdatePos3DLine does the reverse, so only one of the pair asks for a repaint.
    if (!ShowMorphedLine) return;
    RepaintIfShown(View3DPlane);
    RepaintIfShown(MorphStripPlane);
}

void WaveTableEditorGUI::UpdatePos3DLine()
{
    if (LinesStale || !PositionLine || !Table) return;
    WaveLines::UpdatePositionLine(*PositionLine, *Table, LineSettings());
    if (ShowMorphedLine) return;
    RepaintIfShown(View3DPlane);
    RepaintIfShown(MorphStripPlane);
}

void WaveTableEditorGUI::Update3DColors()
{
    // Indexed by object layer: 0 copies, 1 wave line, 2 highlight, 3 position. Objects on any
    // other layer keep their colour.
    const IColor colors[] = {Resolved(EditBar.WaveCopiesColor), Resolved(EditBar.WaveLineColor),
                             Resolved(EditBar.HighlightColor), Resolved(PositionLineColor)};
    for (const auto& object : View3D.Objects)
        if (object && object->Layer >= 0 && object->Layer < 4) object->Color = colors[object->Layer];
}

Simple3D::Object3D WaveTableEditorGUI::WaveTo3d(WaveTable::Wave* w) const
{
    // A null wave or table yields an empty object.
    if (!w || !Table) return {};
    return WaveLines::WaveTo3d(*Table, *w, LineSettings());
}

void WaveTableEditorGUI::Remote3DFunctions()
{
    PlaneFuncs& f = View3DPlane.RemoteFuncs;
    f.Draw.push_back(Draw(
        [this](IGraphics& g, Plane& p)
        {
            Prepare3DScene();
            View3D.DrawScene(g, p.Rect(), {}, {});
        }));
    f.MouseDown.push_back(Mouse(
        [this](Plane&, float, float, const IMouseMod& mod)
        {
            // A right-button drag zooms and any other drag rotates. Dragging has effect only
            // between this press and the release.
            ZoomDrag = mod.R;
            RotateDrag = !mod.R;
        }));
    f.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, float dx, float dy, const IMouseMod&)
        {
            if (ZoomDrag || RotateDrag) View3D.Drag(ZoomDrag, dx, dy);
        }));
    f.MouseUp.push_back(
        Mouse([this](Plane&, float, float, const IMouseMod&) { RotateDrag = ZoomDrag = false; }));
    f.MouseDouble.push_back(Mouse(
        [this](Plane&, float, float, const IMouseMod&)
        {
            // The reset function is optional; without one, a double-click only repaints.
            if (View3D.ResetViewFunc) View3D.ResetViewFunc(View3D);
            RepaintIfShown(View3DPlane);
        }));
    // A resize of the view lays out the whole panel again.
    f.OnResize.push_back(Draw([this](IGraphics&, Plane&) { UpdateBounds(); }));
}

void WaveTableEditorGUI::Draw2DMorphWave(IGraphics& g, const IRECT& r, const IColor* colour,
                                         const float* width) const
{
    if (!Table) return;
    g.PathClear();
    // The strip shows the wave at the morphed position that matches WTPos.
    const double m = WaveLines::MorphedPosition(*Table, WTPos);
    const int n = WaveLines::kPointsPerLine;
    for (int i = 0; i < n; ++i)
    {
        const double s = Table->GetSample(static_cast<double>(i) / n, m, -1, 0);
        const float x = static_cast<float>(r.L + (r.R - r.L) * static_cast<double>(i) / n);
        // A sample of 1 lies 0.4 of the height above the middle and -1 lies 0.4 below it, so a
        // full-scale wave fills 80% of the strip.
        const float y = static_cast<float>((r.B - r.T) * -0.4 * s + (r.T + r.B) * 0.5);
        if (i == 0)
            g.PathMoveTo(x, y);
        else
            g.PathLineTo(x, y);
    }
    // The default stroke is 5% of the corner radius.
    const float w = width ? *width : CornerRadius() * 0.05f;
    g.PathStroke(IPattern(colour ? *colour : Resolved(EditBar.HighlightColor)), w);
}

} // namespace ZADRIX
