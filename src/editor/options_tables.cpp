// The options page's table "VT:Options" with its ten rows, and the two developer tables that are
// built but never shown.
#include <algorithm>

#include "browser/path_display.h"
#include "devices/equalizer/eq_band_model.h"
#include "devices/equalizer/equalizer_model.h"
#include "devices/sampler/sample_browser_options_editor.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/files.h"
#include "foundation/number_text.h"
#include "foundation/program_globals.h"
#include "framework/graphics/igraphics.h"
#include "plugin/zadrix_pelvonar.h"
#include "theme/editor/theme_editor_panel.h"
#include "ui/hub.h"
#include "ui/layout_manager.h"
#include "ui/plug_master.h"
#include "ui/tables/variable.h"
#include "ui/tool_tips.h"

namespace ZADRIX
{

namespace
{
// Looks a row up by its label and returns its plane as a Variable only when the row is a variable
// row. A missing row or any other kind of row gives null. Callers therefore set changer options
// inside an if, right after the AddVar that made the row.
Variable* RowVariable(VarTable& table, const std::string& label)
{
    VarTable::Var* row = table.GetVariableByName(label);
    return row && row->IsVariableRow ? static_cast<Variable*>(row->RowPlane.get()) : nullptr;
}

// A switch row whose command-click turns it on.
void AddSwitch(VarTable& table, const std::string& label, bool* target)
{
    table.AddVar(true, label, target, 1.0);
}

// Searches the top-level rows in order and returns the first whose name matches, or null. The
// shared pointer lets the caller keep a weak reference to the row.
std::shared_ptr<VarTable::Var> RowPointer(VarTable& table, const std::string& label)
{
    for (const VarTable::VarPtr& row : table.TopLevel())
        if (row && row->Name == label) return row;
    return nullptr;
}
} // namespace

// The debug menu sits in a strip along the window's bottom edge. It spans 80 % to 85 % of the
// width and the last 2.5 % of the height. For a 1200 x 500 window at the origin this gives (960,
// 487.5) to (1020, 500). The table holds three rows: D, E and LM.
void ZadrixPelvonar::SetupDebugTables()
{
    Hub& hub = *HubPtr;
    LayoutRect* window = hub.Master->PlugBoundsRect.get();
    const IRECT w = window->Rect;
    const IRECT rect(w.L + 0.80f * w.W(), w.T + 0.975f * w.H(), w.L + 0.85f * w.W(), w.B);
    DebugMenuTable.Construct(&hub, "VT:DebugMenu", -1, &rect, nullptr, window, true, false);
    DebugMenuTable.AddVar(true, "D", &ZADRIX_Debug, 1.0);
    DebugMenuTable.AddVar(true, "E", &DebugToggleThemeEditor);
    DebugMenuTable.AddVar(true, "LM", &hub.LayoutMan->HideActionFunc);
    // The second table gets no rectangle, style, parent node or rows here.
    DebugTable.Construct(&hub, "VT:DebugTable", -1, nullptr, nullptr, nullptr, true, false);
}

// The table hangs under the options configuration node. Each row's changer is set up by looking
// the row up by label, so each lookup must come after the AddVar that creates that row.
void ZadrixPelvonar::SetupOptionsTable()
{
    Hub& hub = *HubPtr;
    LayoutRect* config = OptionsConfigNode();
    OptionsTable.Construct(&hub, "VT:Options", -1, nullptr, &OptionsStyle, config, true, false);
    OptionsTable.NameFraction = 0.7f;
    PlaneStyle& look = OptionsTable.TablePlane.Style;
    // The style refers to these palette entries rather than copying them, so later edits of the
    // entries reach the table.
    look.BGColor.Alias = &Colors["Options.BG"];
    look.BorderColor.Alias = &Colors["Options.Border"];
    look.TextColor.Alias = &Colors["Options.Text"];
    look.Shades[0].Alias = &Colors["Options.Var.BG"];
    look.Shades[1].Alias = &Colors["Options.Knob"];
    look.Shades[2].Alias = &Colors["Options.Slider"];
    look.Shades[3].Alias = &Colors["Options.SwitchOn"];
    // The rows share the table's height: one slot each and one to spare.
    OptionsTable.TablePlane.RemoteFuncs.OnResize.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics&, IControl&, Plane&, const IRECT&) { FitOptionsRows(); }));

    // Stored range is 1.0 to 1.5 with a default of 1.25 and no decimals. With the transforms
    // below, 1.25 is shown as "125 %", and a typed 130 is stored as 1.3.
    OptionsTable.AddVar(true, "UI Scaling", &Settings.UIScaling, 1.0, 1.5, 1.25, 0.0);
    if (Variable* row = RowVariable(OptionsTable, "UI Scaling"))
    {
        VarChanger& c = row->Changer;
        c.ChangeFunc = &UpdateScalingFunc;
        // The change function runs during the drag as well, so the scaling follows the mouse.
        c.NotifyWhileDragging = true;
        c.RoundOnDrag = false;
        // Stored as a factor, shown and typed as a percentage.
        c.ValueOutTransformFunc = [](double x) { return x * 100.0; };
        c.ValueInTransformFunc = [](double x) { return x / 100.0; };
        c.ValueToStringFunc = [](double shown) { return NumToString(shown, 0, false) + " %"; };
    }
    // The row exists only when the hub has tooltips. The number of rows therefore varies, and
    // FitOptionsRows counts them instead of assuming a number.
    if (hub.Tips) AddSwitch(OptionsTable, "Tooltips", &hub.Tips->Enabled);
    AddSwitch(OptionsTable, "save window size in plugin state", &Settings.LoadPlugWindowSizeFromPluginState);
    AddSwitch(OptionsTable, "Invert Zoom", &Settings.InvertZoom);
    if (Variable* row = RowVariable(OptionsTable, "Invert Zoom"))
        row->Changer.ChangeFunc = &Action_InvertZoom;
    AddSwitch(OptionsTable, "MouseWheel Zoom", &Settings.MouseWheelZoom);
    if (Variable* row = RowVariable(OptionsTable, "MouseWheel Zoom"))
        row->Changer.ChangeFunc = &Action_MouseWheelZoom;
    // The speed runs from 1 to 100 with a default of 50. It shares Action_MouseWheelZoom with the
    // switch above.
    OptionsTable.AddVar(true, "MouseWheel Zoom Speed", &Settings.MouseWheelZoomSpeed, 1.0, 100.0, 50.0, 0.0);
    if (Variable* row = RowVariable(OptionsTable, "MouseWheel Zoom Speed"))
        row->Changer.ChangeFunc = &Action_MouseWheelZoom;
    // The row is kept so FitOptionsRows can hide it while mouse-wheel zoom is off.
    MouseWheelZoomSpeedRow = RowPointer(OptionsTable, "MouseWheel Zoom Speed");
    // Ranges from 400 to 500 Hz with a default of 440 Hz.
    OptionsTable.AddVar(true, "Concert Pitch", &hub.Globals->ConcertPitch, 400.0, 500.0, 440.0, 2.0);
    if (Variable* row = RowVariable(OptionsTable, "Concert Pitch"))
    {
        row->Changer.ChangeFunc = &Action_ConcertPitch;
        // Drags move by whole hertz; a typed value keeps its two decimals.
        row->Changer.RoundOnDrag = true;
        row->Changer.DragRoundDecimals = 0;
    }
    AddSwitch(OptionsTable, "Advanced Device Oscillogram handling", &Settings.AdvancedOscViews);

    // The folder is set to the documents directory whenever the table is built. After that, only
    // SetDefaultSampleBrowserPath changes it.
    Settings.DefaultSampleBrowserPath = getDocumentsDir();
    // The folder row is a bare plane with three hooks. It draws the shortened path, opens the
    // directory chooser on a click, and shows the full path as a tooltip.
    auto folder = std::make_shared<Plane>();
    folder->ConstructAndRegister(&hub, "PL:DefaultSampleBrowserPath", -1, nullptr, nullptr, nullptr, false);
    folder->DrawStyleEnabled = false;
    folder->RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT& r) {
            DrawTextInsideRect(g, r, PathDisplayShortForm(Settings.DefaultSampleBrowserPath), TextStyleWhite);
        }));
    folder->RemoteFuncs.MouseDown.push_back(
        std::make_shared<MouseFunc>([this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
                                    { ChooseSampleBrowserFolder(); }));
    folder->RemoteFuncs.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT& r, float x, float y, const IMouseMod&)
        {
            // Over the whole row, its name too: a click there opens the chooser as well.
            if (!r.Contains(x, y)) return;
            HubPtr->SetToolTip(r, PathDisplayFull(Settings.DefaultSampleBrowserPath));
        }));
    if (VarTable::VarPtr row =
            OptionsTable.AddVar("Default Sample Browser Folder", folder, -1, nullptr, false, false))
        // Drawn like a value row: the name on the left, the plane in the value's place.
        row->SplitRow = true;

    // The row holds the shared owner. DefaultSampleLengthAdaption is a raw pointer that stays
    // valid only while the row keeps the object.
    auto adaption = std::make_shared<SampleBrowserOptions>();
    ConstructSampleLengthAdaptionControl(*adaption);
    DefaultSampleLengthAdaption = adaption.get();
    if (VarTable::VarPtr row =
            OptionsTable.AddVar("Default Sample Length Adaption", adaption, -1, nullptr, false, false))
        row->SplitRow = true;

    // Every top-level row gets the same height share of its slot and the full width.
    for (const VarTable::VarPtr& row : OptionsTable.TopLevel())
        if (row)
        {
            row->HeightScale = 0.7;
            row->WidthScale = 1.0;
        }
    // This sizes the rows now; the OnResize hook above refits them on each later resize.
    FitOptionsRows();
}

// Every row with a plane is counted, hidden ones too, so the speed row's slot stays reserved while
// it is hidden. For example, ten rows in a 440-high table give 440 / 11 = 40 per row. With no
// rows, the one spare slot takes the whole height.
void ZadrixPelvonar::FitOptionsRows()
{
    // The speed row shows only while mouse-wheel zoom is on.
    if (auto row = MouseWheelZoomSpeedRow.lock()) row->Hidden = !Settings.MouseWheelZoom;
    size_t rows = 0;
    for (const VarTable::VarPtr& row : OptionsTable.TopLevel())
        if (row && row->RowPlane) ++rows;
    OptionsTable.RowHeight = OptionsTable.TablePlane.Rect().H() / static_cast<float>(rows + 1);
    OptionsTable.UpdateVarRects();
}

// Clears the remembered left and right buttons, then opens the host's directory prompt. The
// callback takes the instance's recursive Mutex before changing the setting. A null path is passed
// on as an empty string, which the setter ignores.
void ZadrixPelvonar::ChooseSampleBrowserFolder()
{
    Hub& hub = *HubPtr;
    hub.LastMouseMod.L = false;
    hub.LastMouseMod.R = false;
    IGraphics* g = hub.GetUI();
    if (!g) return;
    WDL_String dir;
    g->PromptForDirectory(dir,
                          [this](const WDL_String&, const WDL_String& path)
                          {
                              std::lock_guard<std::recursive_mutex> lock(Mutex);
                              SetDefaultSampleBrowserPath(path.Get() ? path.Get() : "");
                          });
}

void ZadrixPelvonar::SetDefaultSampleBrowserPath(const std::string& folder)
{
    // A cancelled chooser leaves the folder as it was.
    if (folder.empty()) return;
    Settings.DefaultSampleBrowserPath = folder;
    // While a state is loading, the new folder is stored but nothing is published. Otherwise the
    // interface is marked changed and the state cache is published.
    if (State.LoadingDepth != 0) return;
    State.InterfaceChanged = true;
    State.PublishStateCache(true);
}

// The control writes directly into Settings.DefaultSampleLengthAdaption. The extra mouse-down hook
// only publishes the change.
void ZadrixPelvonar::ConstructSampleLengthAdaptionControl(SampleBrowserOptions& control)
{
    // The samplers' own browser options, without a sampler: the three choices side by side over the
    // default that every new sampler copies.
    control.Construct(HubPtr.get(), "Options:DefaultSampleLengthAdaption", nullptr,
                      &Settings.DefaultSampleLengthAdaption, &Colors, SampleBrowserOptionsStyle);
    // The plane is drawn by the table that holds it.
    control.RePaintFunc = [this] { OptionsTable.TablePlane.RePaint(nullptr); };
    // The hook captures the control by reference. That is valid because the control owns the hook
    // and so outlives it.
    control.RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this, &control](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&)
        {
            // A negative ModeAt means the click hit none of the choices. Clicks during a load
            // publish nothing either.
            if (control.ModeAt(x, y) < 0 || State.LoadingDepth != 0) return;
            State.InterfaceChanged = true;
            State.PublishStateCache(true);
        }));
}

// Hiding detaches both the options and credits tables, each scroll bridge before its table.
// Showing attaches only the credits and leaves the options table where it already stands.
void ZadrixPelvonar::AttachOptionsPage(bool show)
{
    IGraphics* g = HubPtr->GetUI();
    if (!g) return;
    if (!show)
    {
        for (VarTable* table : {&OptionsTable, &Credits.Table})
        {
            if (table->ScrollBridgePlane.BridgePlane) table->ScrollBridgePlane.BridgePlane->Detach();
            table->TablePlane.Detach();
        }
        return;
    }
    // The options table stands where SetShowOptions put it; the credits go on top, under the
    // overlays, their rows built at the first showing.
    if (Credits.Table.TopLevel().empty()) Credits.AddShippedCredits();
    Credits.Table.Attach(g, -1);
    FitOptionsRows();
    // Called after the credits go on top, so whatever it re-attaches lands above them.
    PlugMasterReAttach();
}

// Copies the three zoom settings to both view ports' bridges. It also copies them to the frequency
// and gain bridges of every equalizer in the main chain; the dynamic_cast yields null for other
// devices, which are skipped.
void ZadrixPelvonar::ApplyZoomOptions()
{
    for (ViewPort* port : {&ChainViewPort, &WaveDesignerViewPort})
    {
        port->DataBridge.InvertZoom = Settings.InvertZoom;
        port->DataBridge.MouseWheelZoom = Settings.MouseWheelZoom;
        port->DataBridge.MouseWheelZoomSpeed = Settings.MouseWheelZoomSpeed;
    }
    for (PelvonarDevice* device : MainChain.GetAllDevices())
        if (auto* eq = dynamic_cast<PelvonarEQ*>(device))
            for (DataPixelBridge* bridge : {&eq->Bands().FreqBridge, &eq->Bands().GainBridge})
            {
                bridge->InvertZoom = Settings.InvertZoom;
                bridge->MouseWheelZoom = Settings.MouseWheelZoom;
                bridge->MouseWheelZoomSpeed = Settings.MouseWheelZoomSpeed;
            }
    // Refitting updates the speed row's hidden flag for the new MouseWheelZoom value before the
    // repaint.
    FitOptionsRows();
    OptionsTable.TablePlane.RePaint(nullptr);
}

} // namespace ZADRIX
