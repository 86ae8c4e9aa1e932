/*
 * Keeps the preset panel's inputs, save button, backdrop and frame in step with the browser and
 * writes the typed preset through the owning PresetManager. Construct builds the controls once;
 * Show attaches them on top when opening, or flags them for removal by the owner's idle step when
 * closing, and swaps which browser buttons are visible. SetBounds lays the inputs over the anchor
 * row's column cells and runs on every backdrop draw and resize. Typing trims the text and
 * refreshes the button through UpdateButtons, and the button's click runs UpdatePreset, which
 * saves and closes on success. The target row is held weakly and counts only while the owner still
 * lists it.
 */
#include <algorithm>
#include <limits>
#include <system_error>

#include "browser/path_display.h"
#include "framework/graphics/igraphics.h"
#include "presets/plane_visibility_editor.h"
#include "presets/preset_manager.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/plug_master.h"

namespace ZADRIX
{

namespace fs = std::filesystem;

namespace
{

// The field rows are built from, and laid over, the browser's columns minus these three.
bool IsEditableColumn(const std::string& column)
{
    return column != "Date" && column != "Note" && column != "Length";
}

// The text cut to at most n characters, never inside a UTF-8 sequence.
std::string FirstCharacters(const std::string& text, int n)
{
    size_t at = 0;
    // Continuation bytes (10xxxxxx) are skipped with their lead byte, so "héllo" with n = 2 stops
    // at byte 3 and gives "hé"; shorter text comes back whole.
    for (int count = 0; at < text.size(); ++count)
    {
        if (count == n) return text.substr(0, at);
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return text;
}

bool IsPreset(const FileBrowser::FileItem* item)
{
    // A factory (RAM) row counts as a preset even when it is flagged as a folder.
    return item && (item->IsRamFile || !item->IsFolder);
}

void SetIgnoreMouse(Plane& plane, bool ignore)
{
    plane.IgnoreMouse = ignore;
    // The control may not exist yet or may be detached; the plane's flag is set either way.
    if (plane.Control) plane.Control->SetIgnoreMouse(ignore);
}

} // namespace

std::shared_ptr<FileBrowser::FileItem> PresetPanel::Target()
{
    std::shared_ptr<FileBrowser::FileItem> target = TargetRow.lock();
    // A row the last rescan dropped is gone, even while something still holds it.
    if (target && Owner && !Owner->IsListed(target.get())) target.reset();
    // Clearing the weak reference means later calls skip the listing check.
    if (!target) TargetRow.reset();
    return target;
}

PresetPanel::AttributeMod* PresetPanel::Field(const std::string& column)
{
    for (const auto& row : FieldRows)
        if (row->Name == column) return row.get();
    return nullptr;
}

void PresetPanel::Construct(Hub* hub, const std::string& name, PlaneStyle* style)
{
    // Changes the caller's style in place; the inputs share it and the button copies it below.
    style->Radius = 0.1f;
    style->RadiusRelative = true;
    HubPtr = hub;
    Style = style;
    PresetManager::Colors& c = Owner->Colours;

    // The backdrop covers the editor area (see SetBounds) and is the layout parent of the frame,
    // inputs and button.
    Backdrop.ConstructAndRegister(hub, name + "P_BG", -1, nullptr, style, nullptr, true, false);
    Backdrop.DrawStyleEnabled = false;
    // A click on the backdrop, anywhere outside the controls, closes the panel without saving.
    Backdrop.RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { Show(false, true); }));
    auto layout =
        std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT&) { SetBounds(); });
    Backdrop.RemoteFuncs.Draw.push_back(layout);
    Backdrop.RemoteFuncs.OnResize.push_back(layout);
    LayoutRect* node = Backdrop.Layout.get();

    // No style of its own; its background follows the owner's panel colour through the alias.
    PanelBox.ConstructAndRegister(hub, name + ":P_PresetPanelBG", -1, nullptr, nullptr, node, true, false);
    PanelBox.Style.BGColor.Alias = &c.PanelBG;
    PanelBox.DrawStyleEnabled = true;

    // Moving the mouse onto the browser's sort bar also closes the panel and drops the table's
    // hover.
    Owner->Browser.SortBar.RemoteFuncs.MouseOverOnce.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            Owner->Browser.FileTable.Hovered.reset();
            Show(false, true);
        }));

    for (const FileBrowser::Attribute& column : Owner->Browser.AttributeProto)
    {
        // Every other column is skipped, so FieldRows follows the editable columns in browser
        // order.
        if (!IsEditableColumn(column.Name)) continue;
        auto row = std::make_shared<AttributeMod>();
        AttributeMod* field = row.get();
        Variable& input = field->Input;
        input.ConstructAndRegister(hub, name + ":V_" + column.Name, -1, nullptr, style, node, true, false);
        input.RemoteFunctions();
        input.Style.BGColor.Alias = &c.PanelVarBG;
        input.Style.BorderColor.Alias = &c.PanelVarBorder;
        input.Style.TextColor.Alias = &c.PanelVarText;
        input.Changer.Kind = VarChanger::kText;
        // The input edits Text directly; the callback below trims it again after each interaction.
        input.Changer.StringTarget = &field->Text;
        input.MaxTextLength = kMaxNameLength;
        input.DblAsSingleClick = true;
        field->Name = column.Name;
        input.Changer.UserInteractedFunc = [this, field]
        {
            field->Input.UserInteracted = true;
            // Re-cuts the text to 100 characters without splitting a UTF-8 sequence, then
            // refreshes the button's label and enablement.
            field->Text = FirstCharacters(field->Input.Changer.GetString(), kMaxNameLength);
            UpdateButtons();
            field->Input.RePaint(nullptr);
            Backdrop.RePaint(nullptr);
        };
        input.RePaint(nullptr);
        FieldRows.push_back(std::move(row));
    }

    SaveButton.Construct(hub, name + ":B_SavePreset", -1, nullptr, nullptr, node, true, false);
    PlaneStyle look = *style;
    look.Text = "Save";
    look.ContentScale = 0.8f;
    look.BGColor.Alias = &c.PanelButtonBG;
    look.BorderColor.Alias = &c.PanelButtonBorder;
    look.TextColor.Alias = &c.PanelButtonText;
    // One state style: the label set here is replaced by UpdateButtons.
    SaveButton.StateStyles = {look};
    SaveButton.DblAsSingleClick = true;
    SaveButton.RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            // The style's content scale is lowered on each release.
            SaveButton.StateStyles.front().ContentScale = 0.7f;
            UpdatePreset();
        }));
    SaveButton.RePaint(nullptr);

    // Closed until shown: nothing of it takes the mouse or hides the browser's options.
    for (Plane* p : {&Backdrop, &PanelBox, static_cast<Plane*>(&SaveButton)})
        p->Hide(true);
    for (const auto& row : FieldRows)
        row->Input.Hide(true);
}

void PresetPanel::SetModeFromContext()
{
    const std::shared_ptr<FileBrowser::FileItem> target = Target();
    if (!target)
    {
        CurrentMode = kNewPreset;
        return;
    }
    // A folder row cannot be updated, so selecting one still means a new preset.
    CurrentMode = target->IsFolderRow() ? kNewPreset : kExistingPreset;
}

void PresetPanel::UpdateButtons()
{
    // The label logic looks the name up by column name, while UpdatePreset takes the first row.
    const AttributeMod* nameRow = nullptr;
    for (const auto& row : FieldRows)
        if (row->Name == "Name")
        {
            nameRow = row.get();
            break;
        }
    const std::string name = nameRow ? nameRow->Text : std::string();
    std::string label;
    // A factory row is never overwritten, so editing one offers "New".
    if (CurrentMode == kExistingPreset)
    {
        if (const std::shared_ptr<FileBrowser::FileItem> target = Target())
            label = target->IsRamFile ? "New" : "Update";
        else
        {
            CurrentMode = kNewPreset;
            label = "Update";
        }
    }
    else
    {
        std::error_code ec;
        // symlink_status makes a dangling link at that path count as taken; errors read as free.
        const bool taken = !name.empty() && fs::exists(fs::symlink_status(Owner->MakePresetPath(name), ec));
        label = taken ? "Update" : "New";
    }
    // Bail out after the mode is settled when the button has no style to relabel.
    if (SaveButton.StateStyles.empty()) return;
    SaveButton.StateStyles.front().Text = label;
    const bool enabled = !name.empty();
    SaveButton.Enabled = enabled;
    SetIgnoreMouse(SaveButton, !enabled);
    // Blend 0 is used when enabled and 1 when disabled.
    SaveButton.Style.Blend = SaveButton.Blends[enabled ? 0 : 1];
    SaveButton.RePaint(nullptr);
}

void PresetPanel::UpdatePreset()
{
    // An empty name writes nothing and leaves the panel open.
    if (FieldRows.empty() || FieldRows.front()->Text.empty()) return;
    const std::string name = FieldRows.front()->Text;
    const fs::path target = Owner->MakePresetPath(name);

    // An edited user preset saved under another name replaces its old file, which goes to the
    // trash once the new one is written; factory and folder rows stay.
    fs::path replaced;
    if (const std::shared_ptr<FileBrowser::FileItem> row = Target())
    {
        // Only a user file edited in existing mode is replaced; a new preset typed over a selected
        // row keeps that row.
        if (!row->IsRamFile && !row->IsFolder && CurrentMode == kExistingPreset) replaced = row->Path;
    }
    else
        CurrentMode = kNewPreset;

    FileBrowser::FileItem temporary;
    temporary.Browser = &Owner->Browser;
    temporary.Setup(target);
    // Setup may fill attributes from the path; the typed field rows replace them all.
    temporary.Attributes.clear();
    for (const auto& row : FieldRows)
        temporary.AddAttribute(row->Name, row->Text);
    // A refused or failed save leaves the panel open with what the user typed.
    if (!Owner->SavePreset(temporary, "", true)) return;
    // The old file is retired only after the save succeeded and only if the name changed its path.
    if (!replaced.empty() && !SamePath(replaced, target)) Owner->RetirePresetFile(replaced);
    Show(false, true);
}

void PresetPanel::Show(bool show, bool anchored)
{
    // Without a UI nothing is attached, hidden or rearranged.
    IGraphics* g = HubPtr ? HubPtr->GetUI() : nullptr;
    if (!g) return;
    // Closing only flags removal; the owner's idle step detaches the controls, so this call never
    // detaches them.
    if (show)
        Attach(g, std::numeric_limits<int>::max());
    else
        Owner->PanelRemovalPending = true;
    Anchored = anchored;
    SetModeFromContext();
    FileBrowser& browser = Owner->Browser;
    // The table ignores the mouse while the panel is open and takes it back when it closes.
    SetIgnoreMouse(browser.FileTable.TablePlane, show);

    FileBrowser::FileItem* selected = browser.GetSelected();
    if (show)
    {
        SetHidden(PanelBox, false);
        SetHidden(Backdrop, false);
        SetBounds();
        if (IsPreset(selected))
        {
            Owner->EditPanel.DrawEnabled = false;
            SetHidden(Owner->EditPresetButton, true);
            SetHidden(Owner->DeletePresetButton, true);
            // Anchored over the row, the selected row is flagged invalid until close; a top-row
            // panel leaves it valid.
            selected->IsValid = !anchored;
        }
    }
    else
    {
        SetBounds();
        SetHidden(PanelBox, true);
        SetHidden(Backdrop, true);
        if (IsPreset(selected)) selected->IsValid = true;
        // Closing resets the flag on every top-level row, not only the selected one.
        for (const VarTable::VarPtr& row : browser.FileTable.TopLevel())
            if (row) FileBrowser::ItemOf(row)->IsValid = true;
        Owner->EditPanel.DrawEnabled = true;
        SetHidden(Owner->EditPresetButton, false);
        SetHidden(Owner->DeletePresetButton, false);
    }
    for (const auto& row : FieldRows)
        SetHidden(row->Input, !show);
    SetHidden(SaveButton, !show);

    Plane* topRow[] = {&Owner->FactoryPresetsButton, &Owner->AddPresetButton, &Owner->NewFolderButton};
    // Over the top row the frame stays hidden and the inputs take the place of the factory, add
    // and new-folder buttons.
    if (show && !anchored)
    {
        SetHidden(PanelBox, true);
        for (Plane* p : topRow)
            SetHidden(*p, true);
    }
    else if (!show)
        for (Plane* p : topRow)
            SetHidden(*p, false);

    browser.FileTable.TablePlane.RePaint(nullptr);
    Owner->UpdateInlineOptions(g);
}

void PresetPanel::SetBounds()
{
    FileBrowser& browser = Owner->Browser;
    // u is the text size and sets input height and gaps; 20 is used without a master.
    const float u = HubPtr && HubPtr->Master ? HubPtr->Master->GetTextSize() : 20.f;
    IRECT anchor;
    if (Anchored)
    {
        const FileBrowser::FileItem* selected = browser.GetSelected();
        // Anchored with nothing selected, no layout changes at all.
        if (!selected) return;
        anchor = selected->Rect;
    }
    else
    {
        // The top-row anchor runs from the leftmost of the add and factory buttons to the table's
        // right edge.
        const IRECT add = Owner->AddPresetButton.Rect(), factory = Owner->FactoryPresetsButton.Rect();
        anchor = IRECT(std::min(add.L, factory.L), std::min(add.T, factory.T),
                       browser.FileTable.TablePlane.Rect().R, std::max(add.B, factory.B));
    }
    // One rect per browser column, in AttributeProto order, which the loop below relies on.
    const std::vector<IRECT> cells = browser.GetColumnRects(anchor);
    const IRECT window = EditorArea(HubPtr);
    Backdrop.Layout->SetRect(window, false);

    if (Anchored && !cells.empty())
    {
        const float h = anchor.H();
        // The frame starts 0.2 row heights left of the first cell and reaches one row height above
        // and below: for T=100, B=120 it spans 80 to 140, then is clamped to the window.
        IRECT box(cells.front().L - 0.2f * h, anchor.T - h, cells.back().R, anchor.B + h);
        box = IRECT(std::max(box.L, window.L), std::max(box.T, window.T), std::min(box.R, window.R),
                    std::min(box.B, window.B));
        if (box != PanelBox.Rect()) PanelBox.Layout->SetRect(box, false);
    }

    const float c = anchor.MH();
    size_t next = 0, fieldIndex = 0;
    const AttributeMod* lastPlaced = nullptr;
    float lastRight = 0.f;
    for (const FileBrowser::Attribute& column : browser.AttributeProto)
    {
        if (next >= cells.size()) break;
        const IRECT& cell = cells[next++];
        // A non-editable column still uses up its cell, keeping cells and columns aligned.
        if (!IsEditableColumn(column.Name)) continue;
        if (fieldIndex >= FieldRows.size()) break;
        AttributeMod& field = *FieldRows[fieldIndex++];
        // Each input is u tall around the anchor's middle, with 0.3u cut from its right as a gap.
        field.Input.Layout->SetRect(IRECT(cell.L, c - u / 2.f, cell.R - 0.3f * u, c + u / 2.f), true);
        lastPlaced = &field;
        lastRight = cell.R;
    }
    // inset is how far the first input sits inside the frame; it is zero when not anchored.
    const float inset =
        Anchored && !FieldRows.empty() ? FieldRows.front()->Input.Rect().L - PanelBox.Rect().L : 0.f;
    const float L = lastPlaced ? lastRight : 0.f;
    // The button starts at the last input's cell edge and is at most 3u wide: with u=20, L=300,
    // last cell right 500 and inset 10, limit is min(490, 360)=360 and the button spans 300 to
    // 354.
    const float limit = std::min((cells.empty() ? L : cells.back().R) - inset, L + 3.f * u);
    SaveButton.Layout->SetRect(IRECT(L, c - u / 2.f, limit - 0.3f * u, c + u / 2.f), true);
}

void PresetPanel::Attach(IGraphics* g, int z)
{
    if (!g) return;
    // Any negative z becomes -1.
    const int at = z < 0 ? -1 : z;
    Backdrop.Attach(g, at);
    for (const auto& row : FieldRows)
        row->Input.Attach(g, at);
    SaveButton.Attach(g, at);
    SetBounds();
}

void PresetPanel::Remove(IGraphics*)
{
    // PanelBox is detached here although Attach does not attach it by itself.
    PanelBox.Detach();
    Backdrop.Detach();
    for (const auto& row : FieldRows)
        row->Input.Detach();
    SaveButton.Detach();
}

} // namespace ZADRIX
