// The preset browser: its construction, the six attribute columns and their reader, row
// selection, the inline options on the hovered row, the buttons, the factory-preset control, and
// attaching, removing and hiding.
#include <algorithm>
#include <cmath>
#include <limits>

#include "browser/browser_drawing_editor.h"
#include "browser/path_display.h"
#include "foundation/drawing/image_drawing.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/files.h"
#include "foundation/geometry.h"
#include "foundation/note_text.h"
#include "framework/graphics/igraphics.h"
#include "presets/plane_visibility_editor.h"
#include "presets/preset_document.h"
#include "presets/preset_manager.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/plug_master.h"
#include "ui/text_entry_helper.h"

namespace ZADRIX
{

namespace fs = std::filesystem;

namespace
{

using Item = FileBrowser::FileItem;

constexpr const char* kFactoryToolTip =
    "Factory Presets:<br> - Factory Presets off: Shows only User Presets<br> - Factory Presets only: Shows "
    "only Factory Presets<br> - Factory Presets mixed: Shows both Factory and User Presets";

// Callers treat a null result as "not a file row" and do nothing.
Item* ItemOfRow(const VarTable::VarPtr& row)
{
    return FileBrowser::ItemOf(row);
}

// A note name's number, or below every note when the text names none ("-").
double NoteKey(const std::string& text)
{
    // A text TextEntryIsNote rejects becomes NaN. Any non-finite number maps to negative infinity,
    // so rows without a note sort first and compare equal to each other.
    const double n = TextEntryIsNote(text) ? StringToNoteNumber(text) : std::nan("");
    return std::isfinite(n) ? n : -std::numeric_limits<double>::infinity();
}

// Adapts a callback that takes only the plane and coordinates to the MouseFunc signature, dropping
// the control, rect and modifiers.
std::shared_ptr<MouseFunc> OnMouse(std::function<void(Plane&, float, float)> f)
{
    return std::make_shared<MouseFunc>([f = std::move(f)](IControl&, Plane& p, const IRECT&, float x, float y,
                                                          const IMouseMod&) { f(p, x, y); });
}

// Adapts a draw-shaped callback. It is also used for the OnResize and MouseOut lists, which take
// the same signature.
std::shared_ptr<DrawFunc> OnDraw(std::function<void(IGraphics&, Plane&, const IRECT&)> f)
{
    return std::make_shared<DrawFunc>([f = std::move(f)](IGraphics& g, IControl&, Plane& p, const IRECT& r)
                                      { f(g, p, r); });
}

// A copy of style with its colours pointing at the given ones (null: left as they are).
PlaneStyle Coloured(const PlaneStyle& style, ZadrixColor* bg, ZadrixColor* border, ZadrixColor* text)
{
    // The aliases point into the caller's colour objects (here, members of Colours), so the
    // returned look must not outlive them.
    PlaneStyle look = style;
    if (bg) look.BGColor.Alias = bg;
    if (border) look.BorderColor.Alias = border;
    if (text) look.TextColor.Alias = text;
    return look;
}

// A button with one look, the plane's own drawing of it switched off where the owner draws.
void OneLook(Button& button, const PlaneStyle& look)
{
    // Any state styles the button had are replaced by this single look.
    button.StateStyles = {look};
}

// Puts a draw callback ahead of the button's own drawing of its look.
void PreDraw(Button& button, std::function<void(IGraphics&, Plane&, const IRECT&)> f)
{
    // Inserted at the front of OwnFuncs.Draw, so it runs before callbacks already there. Several
    // PreDraw calls run newest first.
    button.OwnFuncs.Draw.insert(button.OwnFuncs.Draw.begin(), OnDraw(std::move(f)));
}

// Replaces the plane's control by a new one at z (negative: on top).
void Reattach(Plane& plane, IGraphics* g, int z)
{
    // Any negative z is passed on as -1.
    plane.Attach(g, z < 0 ? -1 : z);
}

void Detach(Plane& plane)
{
    plane.Detach();
}

bool IsFolder(const fs::path& path)
{
    std::error_code ec;
    // Uses the error_code form of status, so a missing or unreadable path gives false instead of
    // throwing.
    return fs::is_directory(fs::status(path, ec));
}

} // namespace

// ---------------------------------------------------------------- colours

PresetManager::Colors::Colors()
{
    auto set = [](ZadrixColor& c, const IColor& v) { c = ZadrixColor(v); };
    // IColor takes alpha first, so none is fully transparent. It serves for borders and
    // backgrounds that stay invisible until a palette sets them.
    const IColor deep(255, 0x15, 0x0f, 0x45), none(0, 0, 0, 0), white(255, 255, 255, 255);
    const IColor violet(255, 0x55, 0x3E, 0x8B), blue(255, 0x42, 0x55, 0xe6), field(255, 0x22, 0x18, 0x4a);
    // Each group below gets one base value by its role. DeleteBG and FactoryBG get their own
    // values at the end.
    for (ZadrixColor* c : {&RemotePrevBG, &RemoteNextBG, &NavButtonBG, &PanelBG, &PanelVarBG})
        set(*c, deep);
    for (ZadrixColor* c : {&NavButtonBorder, &RemoteNameBG, &RemoteSaveBorder, &AddPresetBorder,
                           &PanelVarBorder, &PanelButtonBorder, &ActionBorder, &EditBG, &EditBorder,
                           &AddFolderBorder, &DeleteBorder, &FactoryBorder})
        set(*c, none);
    for (ZadrixColor* c :
         {&NavButtonArrow, &RemoteNameText, &RemoteSaveText, &AddPresetText, &PanelBorder, &PanelVarText,
          &PanelVarTEText, &PanelVarTEBorder, &PanelButtonText, &ActionText, &EditText, &AddFolderText,
          &TextEntryBorder, &TextEntryText, &DeleteText, &FactoryText, &PencilIcon, &TrashIcon, &ChipIcon})
        set(*c, white);
    for (ZadrixColor* c : {&RemoteSaveBG, &PanelButtonBG})
        set(*c, violet);
    for (ZadrixColor* c : {&AddPresetBG, &ActionBG, &AddFolderBG})
        set(*c, blue);
    for (ZadrixColor* c : {&PanelVarTEBG, &TextEntryBG})
        set(*c, field);
    set(DeleteBG, IColor(255, 0x55, 0, 0));
    set(FactoryBG, IColor(255, 0x0d, 0x0d, 0x6c));
}

const std::vector<PresetManager::PaletteLink>& PresetManager::PaletteLinks()
{
    using C = Colors;
    // Built once and shared by every caller. It maps each themeable member to its palette key.
    // PencilIcon, TrashIcon, ChipIcon, EditBorder, EditText, DeleteBorder and DeleteText have no
    // key here, so they keep the values the constructor gives them.
    static const std::vector<PaletteLink> links{
        {&C::RemotePrevBG, "Presets.Remote.Prev.BG"},
        {&C::RemoteNextBG, "Presets.Remote.Next.BG"},
        {&C::NavButtonBG, "Presets.NavButton.BG"},
        {&C::NavButtonBorder, "Presets.NavButton.Border"},
        {&C::NavButtonArrow, "Presets.NavButton.Arrow"},
        {&C::RemoteNameBG, "Presets.Remote.Name.BG"},
        {&C::RemoteNameText, "Presets.Remote.Name.Text"},
        {&C::RemoteSaveBG, "Presets.Remote.Save.BG"},
        {&C::RemoteSaveBorder, "Presets.Remote.Save.Border"},
        {&C::RemoteSaveText, "Presets.Remote.Save.Text"},
        {&C::AddPresetBG, "Presets.AddPreset.Button.BG"},
        {&C::AddPresetBorder, "Presets.AddPreset.Button.Border"},
        {&C::AddPresetText, "Presets.AddPreset.Button.Text"},
        {&C::PanelBG, "Presets.Panel.BG"},
        {&C::PanelBorder, "Presets.Panel.Border"},
        {&C::PanelVarText, "Presets.Panel.Var.Text"},
        {&C::PanelVarBG, "Presets.Panel.Var.BG"},
        {&C::PanelVarBorder, "Presets.Panel.Var.Border"},
        {&C::PanelVarTEText, "Presets.Panel.Var.TE.Text"},
        {&C::PanelVarTEBG, "Presets.Panel.Var.TE.BG"},
        {&C::PanelVarTEBorder, "Presets.Panel.Var.TE.Border"},
        {&C::PanelButtonText, "Presets.Panel.NewButton.Text"},
        {&C::PanelButtonBG, "Presets.Panel.NewButton.BG"},
        {&C::PanelButtonBorder, "Presets.Panel.NewButton.Border"},
        {&C::ActionText, "Presets.Action.Text"},
        {&C::ActionBG, "Presets.Action.BG"},
        {&C::ActionBorder, "Presets.Action.Border"},
        {&C::EditBG, "Presets.Button.Edit.BG"},
        {&C::AddFolderBG, "Presets.AddFolder.BG"},
        {&C::AddFolderBorder, "Presets.AddFolder.Border"},
        {&C::AddFolderText, "Presets.AddFolder.Text"},
        {&C::TextEntryBG, "Presets.Variable.TE.BG"},
        {&C::TextEntryBorder, "Presets.Variable.TE.Border"},
        {&C::TextEntryText, "Presets.Variable.TE.Text"},
        {&C::DeleteBG, "Presets.Button.Delete.BG"},
        {&C::FactoryBG, "Presets.FactoryPresets.BG"},
        {&C::FactoryBorder, "Presets.FactoryPresets.Border"},
        {&C::FactoryText, "Presets.FactoryPresets.Text"},
    };
    return links;
}

// ---------------------------------------------------------------- construction

void PresetManager::RemoteFunctions()
{
    MainPlane.RemoteFuncs.OnResize.push_back(OnDraw([](IGraphics&, Plane&, const IRECT&) {}));
}

void PresetManager::Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                              PlaneStyle* style, LayoutRect* parent, bool registerNode, bool reserved)
{
    HubPtr = hub;
    MainPlane.ConstructAndRegister(hub, name, paramIdx, rect, style, parent, registerNode, reserved);
    RemoteFunctions();
    // The main plane draws no style and ignores the mouse, both as a plane and on its control if
    // it already has one.
    MainPlane.DrawStyleEnabled = false;
    MainPlane.IgnoreMouse = true;
    if (MainPlane.Control) MainPlane.Control->SetIgnoreMouse(true);
    PlaneStyle fallback = DefaultPlaneStyle();
    // The fallback is a local copy, but a style the caller passed in is written to on the next
    // line, so the caller's style changes too.
    if (!style) style = &fallback;
    // Every plane built from the caller's style below shows its text entries on its base colour.
    style->TextStyle.mTextEntryBGColor = style->BGColor.Resolve().FirstColor();
    // The factory control's colours alias Colours, so palette changes reach the control without
    // rebuilding it.
    FactoryButtonStyle.BGColor.Alias = &Colours.FactoryBG;
    FactoryButtonStyle.BorderColor.Alias = &Colours.FactoryBorder;

    LayoutRect* node = MainPlane.Layout.get();
    Browser.Construct(hub, name + ":FileBrowser", -1, nullptr, style, node, true, false);
    // The extension is built with its leading dot and lowercased.
    Browser.FileExtensions = {LowercaseASCII("." + MakePresetFileType())};
    InstallBrowserCallbacks();

    // Set before SetStandardRootFolder, so the work preset already knows its owner while the root
    // folder is set up.
    Work.Owner = this;
    // One listing is asked for, at the end: a browser runs only the newest request it holds.
    SetStandardRootFolder(false);

    using Compare = std::function<bool(const Item&, const Item&)>;
    // Builds a comparator for the named column from LessLowercase, so Name, Author and Tags all
    // sort case-insensitively.
    auto byText = [](const char* column) -> Compare
    {
        return [column](const Item& a, const Item& b)
        { return LessLowercase(a.GetAttributeValue(column), b.GetAttributeValue(column)); };
    };
    Browser.DefineAttribute("Name", 0.7f, byText("Name"));
    Browser.DefineAttribute("Author", 0.5f, byText("Author"));
    Browser.DefineAttribute("Tags", 1.0f, byText("Tags"));
    // Lengths by the time they stand for, whatever unit shows them.
    Browser.DefineAttribute(
        "Length", 0.3f,
        [hub](const Item& a, const Item& b)
        {
            // The pitch and timing are read on every comparison, so sorting follows the current
            // tempo and rate. Rows without a length come first. For example, at 48 kHz, 10 ms (480
            // samples) sorts before 50 Hz (960 samples).
            const double pitch = hub && hub->Globals ? hub->Globals->ConcertPitch : 440.0;
            const HostTiming timing = HubTiming(hub);
            const double lowest = -std::numeric_limits<double>::infinity();
            return LengthSortValue(a.GetAttributeValue("Length"), timing, pitch).value_or(lowest) <
                   LengthSortValue(b.GetAttributeValue("Length"), timing, pitch).value_or(lowest);
        });
    Browser.DefineAttribute(
        "Note", 0.3f,
        [](const Item& a, const Item& b)
        { return NoteKey(a.GetAttributeValue("Note")) < NoteKey(b.GetAttributeValue("Note")); });
    // Dates by time: day first as they are shown would sort the first of every month together.
    Browser.DefineAttribute(
        "Date", 0.3f,
        [](const Item& a, const Item& b)
        { return DateSortKey(a.GetAttributeValue("Date")) < DateSortKey(b.GetAttributeValue("Date")); });

    // Every row the browser sets up gets its columns from ReadRowAttributes, which runs on the
    // scan worker.
    Browser.FileItemSetupFunc = [this](Item& row) { ReadRowAttributes(row); };
    Browser.FileTable.SelectFunc = [this](const VarTable::VarPtr& row)
    {
        Item* item = ItemOfRow(row);
        if (!item) return;
        // RAM rows and file rows load the preset, and a click with listen-on-click active also
        // asks for an audition. Only a stored folder row opens the folder.
        if (item->IsRamFile || !item->IsFolder)
        {
            LoadPreset(*item);
            if (ListenOnClickActive) AuditionRequested = true;
            return;
        }
        // Lists the folder's contents under the same root, so navigation stays inside the presets
        // tree.
        Browser.UpdateFileList(Browser.RootFolder, item->Path, "", "");
    };

    Panel.Construct(hub, name + ":PresetPanel", style);
    // The panel starts hidden and opens only from the add or edit buttons.
    Panel.Show(false, true);

    ConstructFolderControls(style);
    ConstructButtons(style);

    // The factory mode is applied before the single listing request that follows, so the first
    // listing already reflects it.
    SetShowFactoryPresets(FactoryPresetMode, false);
    RequestListing();
}

void PresetManager::InstallBrowserCallbacks()
{
    Browser.FileListUpdateCompleteFunc = [this]
    {
        // A listing ends on the work preset's row (none while the list does not show it), whatever
        // row it was asked to select when it started (a restore since may have bound another
        // preset): the strip's save writes into the selected row, and must write into the preset
        // the sound came from. Bound to no preset, the strip saves nothing.
        if (!Work.DoesExist()) return;
        // Finds the listed row for the work preset, whether it is in memory or stored, by its
        // path.
        const VarTable::VarPtr row = ListedRow({Work.IsRam, Work.Path});
        // Already selected, so nothing is changed or repainted.
        if (Browser.FileTable.Selected.lock() == row) return;
        if (!row) return Browser.FileTable.ResetSelection();
        Browser.FileTable.SetSelection(row, false);
        Browser.FileTable.MoveSelectedItemInView();
        Browser.FileTable.TablePlane.RePaint(nullptr);
    };
    // The scroll bar is a fixed two percent of the browser width.
    Browser.ScrollBarWidthFactorFunc = [] { return 0.02; };
    // Text size follows the add-preset button's height, so the list scales with the layout. The
    // browser falls back to 20 while GetTextSize is unset.
    GetTextSize = [this] { return 0.8f * AddPresetButton.Rect().H(); };
    Browser.GetTextSize = [this] { return GetTextSize ? GetTextSize() : 20.f; };

    Plane& table = Browser.FileTable.TablePlane;
    // Placed at the front of the table's draw list, so the inline options are repositioned on
    // every table draw before the rows are painted.
    table.OwnFuncs.Draw.insert(table.OwnFuncs.Draw.begin(), OnDraw([this](IGraphics& g, Plane&, const IRECT&)
                                                                   { UpdateInlineOptions(&g); }));
    // Mouse down, mouse over and wheel events also update the inline options, using the hub's UI
    // graphics (or null without a hub).
    auto inline_ = [this](Plane&, float, float) { UpdateInlineOptions(HubPtr ? HubPtr->GetUI() : nullptr); };
    table.RemoteFuncs.MouseDown.push_back(OnMouse(inline_));
    table.RemoteFuncs.MouseOver.push_back(OnMouse(inline_));
    table.RemoteFuncs.MouseWheel.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, float, float, const IMouseMod&)
        { UpdateInlineOptions(HubPtr ? HubPtr->GetUI() : nullptr); }));
}

void PresetManager::ReadRowAttributes(Item& row)
{
    std::string text;
    if (row.IsRamFile)
    {
        // A RAM row without data leaves text empty and returns at the check below, leaving the
        // row's attributes untouched.
        if (const std::string* data = row.GetRamFileData()) text = *data;
    }
    else if (!row.IsFolder)
    {
        // A scan that is told to stop does not wait for the file; the row it reads is not shown.
        const std::atomic<bool>* cancel = row.Browser ? &row.Browser->CancelWorker : nullptr;
        const std::string& stop = AttributeStopTag;
        std::optional<std::string> head = HeadCache.Get(row.Path, [&stop, cancel](const fs::path& p)
                                                        { return ReadPresetHead(p.string(), stop, cancel); });
        // A cancelled read returns before the attributes are cleared, so the row keeps whatever it
        // held.
        if (!head) return;
        text = std::move(*head);
    }
    // A stored row always has a text: an unreadable file or a folder reads as the end tag alone.
    if (!row.IsRamFile && text.empty()) text = kPresetEndTag;
    if (text.empty()) return;

    // The order of the columns matters: UpdatePresetInputFields copies them into the panel's
    // fields by position. So Name, Author and Tags must stay first and in this order.
    row.Attributes.clear();
    row.AddAttribute("Name", row.Name);
    const StorageProcessor::StorageItem tree(text, AttributeStopTag);
    row.AddAttribute("Author", GetPresetAttribute(&tree, text, "PresetAuthor"));
    row.AddAttribute("Tags", GetPresetAttribute(&tree, text, "PresetTags"));
    // The extra columns ("Length" and "Note" from the reader, when one is set) go between Tags and
    // Date.
    for (const Attribute& a : AddPresetAttributes(tree, text))
        row.AddAttribute(a.Name, a.Value);
    row.AddAttribute("Date", GetPresetAttribute(&tree, text, "PresetDate"));
}

void PresetManager::ConstructButtons(PlaneStyle* style)
{
    Hub* hub = HubPtr;
    const std::string& name = MainPlane.Name();
    LayoutRect* node = MainPlane.Layout.get();
    Colors& c = Colours;

    // Add preset.
    {
        PlaneStyle look = Coloured(*style, &c.AddPresetBG, &c.AddPresetBorder, &c.AddPresetText);
        // Each top-row control takes its border width from BorderWidths: index 0 here, index 2 for
        // the factory control.
        look.BorderWidth = BorderWidths[0];
        look.Radius = 0.2f;
        look.RadiusRelative = true;
        look.BorderOn = true;
        // The button is built from the caller's style, and then its single look is replaced by the
        // coloured one.
        AddPresetButton.Construct(hub, name + ":B_AddPreset", -1, nullptr, style, node, true, false);
        OneLook(AddPresetButton, look);
        AddPresetButton.DrawStyleEnabled = false;
        PreDraw(AddPresetButton,
                [this](IGraphics& g, Plane& p, const IRECT& r)
                {
                    // DrawTopRowButton takes the look by value, so its radius, scale and text
                    // overrides last only for this draw and leave the stored look unchanged.
                    DrawTopRowButton(g, r, AddPresetButton.StateStyles.front(), "+");
                    p.RemoteStop[kDraw] = true;
                });
        AddPresetButton.RemoteFuncs.MouseUp.push_back(OnMouse(
            [this](Plane&, float, float)
            {
                // Only the Name, Author and Tags fields are filled from the work preset. Other
                // rows keep their text.
                for (const auto& row : Panel.FieldRows)
                {
                    std::string value;
                    if (row->Name == "Name")
                        value = Work.GetName();
                    else if (row->Name == "Author")
                        value = Work.Author;
                    else if (row->Name == "Tags")
                        value = Work.Tags;
                    else
                        continue;
                    row->Text = value;
                }
                // With no target row, the panel is in new-preset mode and saves a new preset
                // instead of editing one.
                Panel.TargetRow.reset();
                Panel.CurrentMode = PresetPanel::kNewPreset;
                Panel.Show(true, false);
                Panel.UpdateButtons();
            }));
    }

    // The backdrop of the inline options.
    {
        // The backdrop starts off-screen and hidden until UpdateInlineOptions places it next to a
        // hovered row.
        const IRECT away(-100.f, -100.f, -50.f, -50.f);
        EditPanelStyle = Coloured(*style, &c.ActionBG, &c.ActionBorder, nullptr);
        EditPanelStyle.BorderOn = true;
        EditPanel.ConstructAndRegister(hub, name + ":P_EditPanel", -1, &away, &EditPanelStyle, node, false,
                                       false);
        EditPanel.Hide(true);
    }
    // The edit and delete buttons are built as children of the backdrop's layout. This is why
    // HidePanel shows the backdrop before them.
    LayoutRect* editNode = EditPanel.Layout.get();

    // Edit preset.
    {
        EditPresetButton.Construct(hub, name + "B_EditPreset", -1, nullptr, style, editNode, true, false);
        OneLook(EditPresetButton, Coloured(*style, &c.ActionBG, &c.ActionBorder, &c.EditText));
        PreDraw(EditPresetButton,
                [this](IGraphics&, Plane&, const IRECT&)
                {
                    // Each draw turns the look's background and border off, so only the pencil
                    // icon drawn afterwards shows.
                    PlaneStyle& look = EditPresetButton.StateStyles.front();
                    look.BGOn = look.BorderOn = false;
                    EditPresetButton.PressEffect = true;
                });
        EditPresetButton.RemoteFuncs.Draw.push_back(OnDraw(
            [this](IGraphics& g, Plane& p, const IRECT& r)
            {
                const float scale = EditPresetButton.StateStyles.front().Scale;
                // The icon is scaled by the look's Scale about the centre, and it is slightly more
                // opaque while hovered.
                DrawIcon(g, r.GetScaledAboutCentre(scale), "b_pencilbox.svg", Colours.PencilIcon, 0.8f,
                         p.MouseIsOver ? 0.85f : 0.8f);
            }));
        EditPresetButton.RemoteFuncs.MouseUp.push_back(OnMouse(
            [this](Plane&, float, float)
            {
                // Acts on the selected row. UpdateInlineOptions shows this button only when the
                // hovered row is the selected one.
                VarTable::VarPtr row = Browser.FileTable.Selected.lock();
                Item* item = ItemOfRow(row);
                if (!item) return;
                Panel.TargetRow = std::static_pointer_cast<Item>(row);
                Panel.SetModeFromContext();
                UpdatePresetInputFields(*item);
                // Runs before Panel.Show. Once the panel is shown, UpdateInlineOptions hides every
                // inline option until it closes.
                HidePanel(item->IsFolderRow(), item->IsRamFile);
                Panel.Show(true, true);
            }));
    }

    // Delete preset: two clicks on the selected preset.
    ConstructDeleteButton(DeletePresetButton, name + ":B_DeletePreset", style, DeletePresetArmed,
                          "b_trashbin.svg",
                          [this]
                          {
                              // Reached only on the second click, which acts on whatever row is
                              // selected then.
                              Item* item = Browser.GetSelected();
                              if (!item) return;
                              DeletePreset(*item, true);
                              // Every panel field is emptied, so a panel opened next does not show
                              // the deleted preset's values.
                              for (const auto& row : Panel.FieldRows)
                                  row->Text.clear();
                              Panel.Show(false, true);
                          });

    ConstructFolderButtons(style);

    // The factory-preset control.
    {
        PlaneStyle look = FactoryButtonStyle;
        look.TextColor.Alias = &c.FactoryText;
        // The look copies FactoryButtonStyle, so it keeps the background and border aliases set in
        // Construct and adds the text colour.
        look.BorderWidth = BorderWidths[2];
        look.Radius = 0.2f;
        look.RadiusRelative = true;
        look.BorderOn = true;
        FactoryPresetsButton.Construct(hub, name + ":B_FactoryPresets", -1, nullptr, &FactoryButtonStyle,
                                       node, true, false);
        OneLook(FactoryPresetsButton, look);
        FactoryPresetsButton.DrawStyleEnabled = false;
        // A quick double click counts as two single clicks, so each one moves to the next mode.
        FactoryPresetsButton.DblAsSingleClick = true;
        FactoryPresetsButton.ToolTip = kFactoryToolTip;
        // All the tooltips are set here, after ConstructFolderButtons above.
        AddPresetButton.ToolTip = "Saves the current sound as a new preset";
        EditPresetButton.ToolTip = "Edits the name and tags of the selected preset";
        DeletePresetButton.ToolTip = "Deletes the selected preset on a second click";
        NewFolderButton.ToolTip = "Creates a new folder";
        RenameFolderButton.ToolTip = "Renames this folder";
        DeleteFolderButton.ToolTip = "Deletes this folder on a second click";
        PreDraw(FactoryPresetsButton,
                [this](IGraphics& g, Plane& p, const IRECT& r)
                {
                    // The whole control is drawn by DrawFactoryControl, which also records the
                    // mode hit rects that ClickFactoryControl reads.
                    DrawFactoryControl(g, r);
                    p.RemoteStop[kDraw] = true;
                });
        // The mode changes on mouse down, not on release.
        FactoryPresetsButton.RemoteFuncs.MouseDown.push_back(
            OnMouse([this](Plane&, float x, float y) { ClickFactoryControl(x, y); }));
        FactoryPresetsButton.RemoteFuncs.OnResize.push_back(OnDraw(
            [this](IGraphics&, Plane&, const IRECT&)
            {
                const IRECT own = FactoryPresetsButton.Rect();
                const IRECT folder = NewFolderButton.Rect();
                // The control sits on the folder buttons' row and extends ten of their heights
                // left from its own right edge. For example, a 20-high folder button gives a
                // 200-wide control.
                FactoryPresetsButton.Layout->SetRect(
                    IRECT(own.R - 10.f * folder.H(), folder.T, own.R, folder.B), true);
            }));
    }
}

// ---------------------------------------------------------------- icons

void PresetManager::DrawIcon(IGraphics& g, const IRECT& rect, const char* file, ZadrixColor& colour,
                             float scale, float opacity)
{
    // Icon sources are cached by file name for the life of the manager.
    auto known = IconTexts.find(file);
    if (known == IconTexts.end())
    {
        // An icon that cannot be found now is looked for again at the next draw.
        const std::string path = g.FindResource(file);
        if (path.empty()) return;
        // A found resource is read once. If the read gives an empty text, that empty text is
        // cached, and the check below then skips the icon on every draw.
        known = IconTexts.emplace(file, ReadFile(path)).first;
    }
    if (known->second.empty()) return;
    std::string recoloured;
    // The SVG is recoloured on every call, so a palette change shows at the next draw.
    _SVGWithColor(recoloured, known->second, BrowserDrawing::FirstColor(colour));
    const ISVG svg = BrowserDrawing::LoadIcon(g, file, recoloured.c_str());
    if (!svg.IsValid()) return;
    const IBlend blend(EBlend::Default, opacity);
    // The icon is centred in rect at the given scale, with the given opacity.
    DrawSVGScaledAndPositioned(g, rect, svg, &blend, scale, 0.5f, 0.5f);
}

void PresetManager::ConstructDeleteButton(Button& button, const std::string& id, PlaneStyle* style,
                                          bool& armed, const char* icon, std::function<void()> act)
{
    PlaneStyle look = Coloured(*style, &Colours.DeleteBG, &Colours.DeleteBorder, &Colours.DeleteText);
    look.ContentScale = 0.7f;
    // The background stays off until the first click arms the button.
    look.BGOn = false;
    // Like the edit button, it hangs under the inline-options backdrop.
    button.Construct(HubPtr, id, -1, nullptr, style, EditPanel.Layout.get(), true, false);
    OneLook(button, look);
    // The second click of a quick double click deletes like any other second click.
    button.DblAsSingleClick = true;
    if (button.Control) button.Control->SetDblAsSingleClick(true);
    // The opacity is shared between the pre-draw and draw callbacks. The shared_ptr keeps it alive
    // as long as either callback.
    auto opacity = std::make_shared<float>(0.95f);
    PreDraw(button,
            [opacity](IGraphics&, Plane& p, const IRECT&) { *opacity = p.MouseIsOver ? 1.f : 0.95f; });
    button.RemoteFuncs.Draw.push_back(OnDraw([this, icon, opacity](IGraphics& g, Plane&, const IRECT& r)
                                             { DrawIcon(g, r, icon, Colours.TrashIcon, 0.7f, *opacity); }));
    // The first click arms (the background shows it), the second acts; leaving disarms.
    button.RemoteFuncs.MouseUp.push_back(OnMouse(
        [&button, &armed, act = std::move(act)](Plane&, float, float)
        {
            PlaneStyle& shown = button.StateStyles.front();
            armed = !armed;
            shown.BGOn = armed;
            if (!armed) act();
        }));
    button.RemoteFuncs.MouseOut.push_back(OnDraw(
        [&button, &armed](IGraphics&, Plane&, const IRECT&)
        {
            // The mouse leaving disarms the button, so a later single click only arms it again.
            armed = false;
            button.StateStyles.front().BGOn = false;
        }));
}

// ---------------------------------------------------------------- the factory-preset control

void PresetManager::DrawFactoryControl(IGraphics& g, const IRECT& r)
{
    const PlaneStyle& look = FactoryPresetsButton.StateStyles.front();
    const float w = r.W(), h = r.H();
    const IPattern bg = BrowserDrawing::PatternOf(Colours.FactoryBG);
    const IPattern border = BrowserDrawing::PatternOf(Colours.FactoryBorder);
    const IColor text = BrowserDrawing::FirstColor(Colours.FactoryText);
    // Corners are a fifth of the smaller side, as on the other top-row buttons.
    g.FillRoundRect(bg, r, 0.2f * std::min(w, h));
    if (look.BorderOn) g.DrawRoundRect(border, r, 0.2f * std::min(w, h), nullptr, look.BorderWidth);

    const float y0 = r.T + 0.1f * h, y1 = r.T + 0.9f * h;
    // The title and chip are shown at half opacity while factory presets are off.
    const IBlend titleBlend(EBlend::Default, FactoryPresetMode != kFactoryOff ? 1.f : 0.5f);
    DrawIcon(g, IRECT(r.L + 0.05f * w, y0, r.L + 0.15f * w, y1), "b_chip.svg", Colours.ChipIcon, 0.7f,
             titleBlend.mWeight);
    IText title(0.5f * h, text, "Roboto-Regular");
    DrawTextInsideRect(g, IRECT(r.L + 0.15f * w, y0, r.L + 0.5f * w, y1), "Factory Presets", title,
                       &titleBlend, 0.9f);

    const float a = r.L + 0.55f * w, b = r.L + 0.95f * w, d = b - a;
    // Modes take the right part of the control (55 to 95 percent of its width), split 27, 42 and
    // 27 percent with 2 percent gaps. For example, a width of 200 gives Off 110–131.6, Mixed
    // 133.2–166.8 and Only 168.4–190. The rects are stored for clicks, so a click maps to a mode
    // only after a draw.
    FactoryModeHitRects = {IRECT(a, y0, a + 0.27f * d, y1), IRECT(a + 0.29f * d, y0, a + 0.71f * d, y1),
                           IRECT(a + 0.73f * d, y0, b, y1)};
    static constexpr const char* kLabels[] = {"Off", "Mixed", "Only"};
    IText base(0.5f * h, text, "Roboto-Regular");
    // One text style, fitted to "Mixed" in the middle rect, is used for all three labels so they
    // match in size.
    const IText label = GetTextStyleFitInRect(g, FactoryModeHitRects[1], "Mixed", &base, 0.6f);
    for (int i = 0; i < 3; ++i)
    {
        const IRECT& s = FactoryModeHitRects[static_cast<size_t>(i)];
        const float radius = 0.2f * std::min(s.W(), s.H());
        g.FillRoundRect(bg, s, radius);
        if (look.BorderOn) g.DrawRoundRect(border, s, radius, nullptr, look.BorderWidth);
        // Mode i is highlighted with label kLabels[i], so the mode numbers follow the order Off,
        // Mixed, Only.
        const IBlend blend(EBlend::Default, FactoryPresetMode == i ? 1.f : 0.5f);
        g.DrawText(label, kLabels[i], s, &blend);
    }
}

void PresetManager::ClickFactoryControl(float x, float y)
{
    int mode = -1;
    // The first rect containing the point wins, with its edges counted as inside.
    for (int i = 0; i < 3 && mode < 0; ++i)
        if (FactoryModeHitRects[static_cast<size_t>(i)].ContainsEdges(x, y)) mode = i;
    // Anywhere else on the control steps through the modes.
    if (mode < 0) mode = (FactoryPresetMode + 1) % 3;
    SetShowFactoryPresets(mode, true);
    FactoryPresetsButton.RePaint(nullptr);
}

// ---------------------------------------------------------------- inline options

bool PresetManager::FolderTextEntryOpen() const
{
    const TextEntryHelper* entry = HubPtr ? HubPtr->TextEntry.get() : nullptr;
    if (!entry || !entry->IsOpen()) return false;
    // True only while the hub's text entry is open and owned by one of the two folder inputs.
    return entry->Owner == static_cast<const void*>(&NewFolderInput) ||
           entry->Owner == static_cast<const void*>(&RenameFolderInput);
}

void PresetManager::UpdateInlineOptions(IGraphics*)
{
    Plane* planes[] = {&EditPanel, &RenameFolderButton, &DeleteFolderButton, &EditPresetButton,
                       &DeletePresetButton};
    auto hideAll = [&planes]
    {
        for (Plane* p : planes)
            SetHidden(*p, true);
    };
    // While the main plane is hidden, a folder name is being typed, or the panel is open, no
    // inline option shows.
    if (MainPlane.Hidden || FolderTextEntryOpen() || Panel.IsShown())
    {
        hideAll();
        return;
    }
    VarTable& table = Browser.FileTable;
    // The row rects are refreshed before they are read, so the hovered row and its rect match the
    // current scroll.
    table.UpdateVarRects();
    Item* item = Browser.MouseOverFileItem();
    if (!item)
    {
        hideAll();
        return;
    }
    const IRECT rowRect = item->Rect;
    const std::vector<IRECT> cells = Browser.GetColumnRects(rowRect);
    // The row's place must be settled: a scroll may still be moving it.
    bool settled = false;
    // The last VarRects entry for the item decides. An item with no entry counts as unsettled.
    for (const VarTable::VariableAndRect& entry : table.VarRects)
        if (const VarTable::VarPtr var = entry.Var.lock(); var && var.get() == item)
            settled = entry.Rect == rowRect;
    // Returning here leaves the options as they were. The next draw or mouse event tries again.
    if (!settled || cells.empty()) return;

    // The options start at the second column's left edge, or the first column's when there is only
    // one.
    const float x0 = cells.size() >= 2 ? cells[1].L : cells[0].L;
    // The buttons are two row heights wide, with a gap of a fifth of that. For example, a row 20
    // high gives buttons at x0 to x0+40 and x0+48 to x0+88.
    const float h = rowRect.H(), w = 2.f * h;
    const IRECT first(x0, rowRect.T, x0 + w, rowRect.B);
    const IRECT second(x0 + 1.2f * w, rowRect.T, x0 + 2.2f * w, rowRect.B);
    if (item->IsFolderRow())
    {
        RenameFolderButton.Layout->SetRect(first, true);
        DeleteFolderButton.Layout->SetRect(second, true);
        // The rename input covers the first two cells, so the folder name is typed over the row
        // itself.
        RenameFolderInput.Layout->SetRect(cells.size() >= 2 ? RectOutline(cells[0], cells[1]) : cells[0],
                                          true);
        // The backdrop is the outline of both buttons, enlarged by a tenth about its centre.
        EditPanel.Layout->SetRect(RectScale(RectOutline(first, second), 1.1, 1.1, 0.5, 0.5), true);
        HidePanel(true, false);
        return;
    }
    // A preset row shows its options only when it is hovered and selected. A folder row shows them
    // whenever it is hovered.
    if (item == Browser.GetSelected())
    {
        EditPresetButton.Layout->SetRect(first, true);
        DeletePresetButton.Layout->SetRect(second, true);
        HidePanel(false, item->IsRamFile);
        EditPanel.Layout->SetRect(RectScale(RectOutline(first, second), 1.1, 1.1, 0.5, 0.5), true);
        return;
    }
    hideAll();
}

void PresetManager::HidePanel(bool folder, bool inMemory)
{
    if (FolderTextEntryOpen() || Panel.IsShown())
    {
        for (Plane* p : {static_cast<Plane*>(&EditPanel), static_cast<Plane*>(&RenameFolderButton),
                         static_cast<Plane*>(&DeleteFolderButton), static_cast<Plane*>(&EditPresetButton),
                         static_cast<Plane*>(&DeletePresetButton)})
            SetHidden(*p, true);
        return;
    }
    // The backdrop first: showing it shows the buttons that hang under it.
    SetHidden(EditPanel, false);
    SetHidden(RenameFolderButton, !folder);
    SetHidden(DeleteFolderButton, !folder);
    SetHidden(EditPresetButton, folder);
    // A RAM preset keeps its edit button but gets no delete button.
    SetHidden(DeletePresetButton, folder || inMemory);
}

void PresetManager::UpdatePresetInputFields(Item& row)
{
    // Fields and attributes are matched by position, not by name. Only the first n are copied, and
    // any other field keeps its text.
    const size_t n = std::min(Panel.FieldRows.size(), row.Attributes.size());
    for (size_t i = 0; i < n; ++i)
    {
        PresetPanel::AttributeMod& field = *Panel.FieldRows[i];
        field.Text = row.Attributes[i].Value;
        field.Input.RePaint(nullptr);
    }
    Panel.UpdateButtons();
}

void PresetManager::InitView()
{
    // The view is reset before the selected row is scrolled into view, so the selection stays
    // visible.
    Browser.FileTable.ScrollBridge.InitView(true, false);
    Browser.FileTable.MoveSelectedItemInView();
}

// ---------------------------------------------------------------- attach, remove, hide

int PresetManager::Attach(IGraphics* g, int z)
{
    // Without graphics nothing is attached and z is returned as given, so the caller's layering
    // continues unchanged.
    if (!g) return z;
    // The user opened the presets page: from now on the folder is there to list and fill.
    if (!IsFolder(PresetsFolder()) && EnsurePresetsFolder()) SetStandardRootFolder(true);
    Reattach(MainPlane, g, z);
    // The browser goes one layer above the main plane, and its result b is the base for every
    // layer after it.
    const int b = Browser.Attach(g, z < 0 ? -1 : z + 1);
    // A negative result is passed on as -1.
    auto at = [b](int offset) { return b + offset < 0 ? -1 : b + offset; };
    Reattach(AddPresetButton, g, at(0));
    Reattach(EditPanel, g, at(1));
    Reattach(EditPresetButton, g, at(2));
    Reattach(DeletePresetButton, g, at(3));
    Reattach(NewFolderButton, g, at(4));
    Reattach(DeleteFolderButton, g, at(5));
    // The rename-folder button always goes to -1, and offset 6 is left unused.
    Reattach(RenameFolderButton, g, -1);
    Reattach(FactoryPresetsButton, g, at(7));
    // The two folder inputs take b+8 and b+9 as they are, without the negative mapping.
    NewFolderInput.Attach(g, b + 8);
    RenameFolderInput.Attach(g, b + 9);
    Panel.Attach(g, std::numeric_limits<int>::min());
    Panel.Show(false, true);
    // Attaching starts with these hidden. UpdateInlineOptions and the folder controls show them
    // when they are needed.
    for (Plane* p : {static_cast<Plane*>(&EditPanel), static_cast<Plane*>(&DeletePresetButton),
                     static_cast<Plane*>(&EditPresetButton), static_cast<Plane*>(&NewFolderInput),
                     static_cast<Plane*>(&RenameFolderInput)})
        p->Hide(true);
    // The caller gets the first layer above those used here.
    return b + 10;
}

void PresetManager::Remove(IGraphics* g)
{
    // The panel is closed before the browser and the planes lose their controls, and it is removed
    // last.
    Panel.Show(false, true);
    Browser.Remove(g);
    for (Plane* p : {&MainPlane, static_cast<Plane*>(&AddPresetButton), static_cast<Plane*>(&EditPanel),
                     static_cast<Plane*>(&EditPresetButton), static_cast<Plane*>(&DeletePresetButton),
                     static_cast<Plane*>(&NewFolderButton), static_cast<Plane*>(&DeleteFolderButton),
                     static_cast<Plane*>(&RenameFolderButton), static_cast<Plane*>(&FactoryPresetsButton),
                     static_cast<Plane*>(&NewFolderInput), static_cast<Plane*>(&RenameFolderInput)})
        Detach(*p);
    Panel.Remove(g);
}

void PresetManager::Hide(bool hidden)
{
    MainPlane.Hide(hidden);
    Browser.Hide(hidden);
    // With a UI present, the inline options are updated at once, so hiding the browser also hides
    // them through the MainPlane.Hidden check in UpdateInlineOptions.
    if (IGraphics* g = HubPtr ? HubPtr->GetUI() : nullptr) UpdateInlineOptions(g);
}

} // namespace ZADRIX
