// The folder controls of the preset browser: a new folder in the current folder, renaming and
// deleting a hovered folder, each by mouse and a one-line text entry.
#include "browser/browser_drawing_editor.h"
#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "presets/plane_visibility_editor.h"
#include "presets/preset_manager.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/text_entry_helper.h"

namespace ZADRIX
{

namespace
{

// Put into the new-folder entry when it opens; a typed result equal to it is ignored, so accepting
// the default makes no folder.
constexpr const char* kNewFolderText = "New Folder";

// Wraps a plain action as a MouseFunc that ignores the control, plane, rect, coordinates and
// modifiers.
std::shared_ptr<MouseFunc> OnMouseUp(std::function<void()> f)
{
    return std::make_shared<MouseFunc>(
        [f = std::move(f)](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { f(); });
}

// Adapts a three-argument draw to the DrawFunc signature, dropping the control argument.
std::shared_ptr<DrawFunc> OnDraw(std::function<void(IGraphics&, Plane&, const IRECT&)> f)
{
    return std::make_shared<DrawFunc>([f = std::move(f)](IGraphics& g, IControl&, Plane& p, const IRECT& r)
                                      { f(g, p, r); });
}

// Sets the flag on the plane and, when the plane already has a control, on that control as well;
// the inputs call this again each time they are shown.
void SetDblAsSingleClick(Plane& plane)
{
    plane.DblAsSingleClick = true;
    if (plane.Control) plane.Control->SetDblAsSingleClick(true);
}

} // namespace

// Both inputs write to FolderNameText, which each button's mouse-up refills before its entry
// opens. The suffixes give each input its own registered name under the main plane's name, and
// both start hidden.
void PresetManager::ConstructFolderControls(PlaneStyle* style)
{
    const std::string& name = MainPlane.Name();
    for (auto [input, suffix] :
         {std::pair{&NewFolderInput, ":V_NewFolder"}, {&RenameFolderInput, ":V_RenameFolder"}})
    {
        input->ConstructAndRegister(HubPtr, name + suffix, -1, nullptr, style, nullptr, true, false);
        input->RemoteFunctions();
        input->Changer.Kind = VarChanger::kText;
        input->Changer.StringTarget = &FolderNameText;
        input->Style.BGColor.Alias = &Colours.AddFolderBG;
        input->Style.BorderColor.Alias = &Colours.AddFolderBorder;
        input->Style.TextColor.Alias = &Colours.AddFolderText;
        SetDblAsSingleClick(*input);
        input->Hide(true);
    }
}

// The entry of a folder name over an input: the input's text on the entry colours, framed by
// the entry border colour.
void PresetManager::OpenFolderEntry(Variable& input, std::function<void(const std::string&)> done)
{
    // Without a hub or its text entry helper no entry opens and done is never called.
    TextEntryHelper* entry = HubPtr ? HubPtr->TextEntry.get() : nullptr;
    if (!entry) return;
    // Starts from the input's text style, so only the entry's colours differ from the input's
    // look.
    IText text = input.Style.TextStyle;
    text.mTextEntryBGColor = BrowserDrawing::FirstColor(Colours.TextEntryBG);
    text.mTextEntryFGColor = BrowserDrawing::FirstColor(Colours.AddFolderText);
    // A null result from the entry becomes an empty string, which both done callbacks treat as no
    // change.
    entry->Create(
        &input, input.Rect(), FolderNameText, text,
        [done = std::move(done)](const char* typed) { done(typed ? typed : ""); }, 0.2f, 0.05f,
        IPattern(BrowserDrawing::FirstColor(Colours.TextEntryBorder)));
}

// The new-folder button sits in the main plane's layout; the rename button sits in the edit
// panel's layout, with the inline options.
void PresetManager::ConstructFolderButtons(PlaneStyle* style)
{
    Hub* hub = HubPtr;
    const std::string& name = MainPlane.Name();
    LayoutRect* node = MainPlane.Layout.get();
    LayoutRect* editNode = EditPanel.Layout.get();
    Colors& c = Colours;

    // Delete folder: two clicks on the folder under the mouse.
    ConstructDeleteButton(DeleteFolderButton, name + ":B_DeleteFolder", style, DeleteFolderArmed,
                          "b_trashbin_folder.svg",
                          [this]
                          {
                              // The row is looked up when the armed second click acts, so the
                              // delete applies to whatever folder row is under the mouse then; a
                              // preset row is ignored.
                              if (FileItem* item = Browser.MouseOverFileItem(); item && item->IsFolderRow())
                                  DeleteFolder(item->Path);
                          });

    // New folder.
    {
        // A copy of the shared style with the add-folder colours. As the button's only state
        // style, it gives the same look in every state.
        PlaneStyle look = *style;
        look.BGColor.Alias = &c.AddFolderBG;
        look.BorderColor.Alias = &c.AddFolderBorder;
        look.TextColor.Alias = &c.AddFolderText;
        look.BorderWidth = BorderWidths[1];
        look.Radius = 0.2f;
        look.RadiusRelative = true;
        look.BorderOn = true;
        NewFolderButton.Construct(hub, name + ":B_NewFolder", -1, nullptr, style, node, true, false);
        NewFolderButton.StateStyles = {look};
        NewFolderButton.DrawStyleEnabled = false;
        NewFolderButton.OwnFuncs.Draw.insert(
            NewFolderButton.OwnFuncs.Draw.begin(),
            OnDraw(
                [this](IGraphics& g, Plane& p, const IRECT& r)
                {
                    DrawTopRowButton(g, r, NewFolderButton.StateStyles.front(), "");
                    // The icon fills 60% of the rect and the plus 80%, at half the rect's height:
                    // a 30 by 20 rect gets an 18 by 12 icon box and a 10 pixel plus.
                    DrawIcon(g, r.GetCentredInside(0.6f * r.W(), 0.6f * r.H()), "b_newfolder.svg",
                             Colours.AddFolderText, 0.8f, 1.f);
                    const IText plus(0.5f * r.H(), BrowserDrawing::FirstColor(Colours.AddFolderText),
                                     "Roboto-Regular");
                    DrawTextInsideRect(g, r.GetCentredInside(0.8f * r.W(), 0.8f * r.H()), "+", plus, nullptr,
                                       0.9f);
                    p.RemoteStop[kDraw] = true;
                }));
        NewFolderButton.RemoteFuncs.MouseUp.push_back(OnMouseUp(
            [this]
            {
                // Each new entry starts from the default words, whatever the last entry left in
                // the shared text.
                FolderNameText = kNewFolderText;
                NewFolderButton.Hide(true);
                NewFolderInput.Hide(false);
                SetDblAsSingleClick(NewFolderInput);
                const IRECT b = NewFolderButton.Rect();
                // The input takes the button's place, twice its width and growing to the right: a
                // button from L=100 with W=40 gives an input from 100 to 180.
                NewFolderInput.Layout->SetRect(IRECT(b.L, b.T, b.L + 2.f * b.W(), b.B), true);
                OpenFolderEntry(NewFolderInput,
                                [this](const std::string& typed)
                                {
                                    // The words of the default, unchanged, are no name the user gave.
                                    if (!typed.empty() && typed != kNewFolderText) MakeFolder(typed);
                                    // Runs whether or not a folder was made, giving the button
                                    // back.
                                    CloseFolderInputs();
                                });
            }));
    }

    // Rename folder.
    {
        RenameFolderButton.Construct(hub, name + ":B_RenameFolder", -1, nullptr, style, editNode, true,
                                     false);
        RenameFolderButton.StateStyles = {*style};
        // Inserted first, so it runs before the button's other own draws. Each draw turns off the
        // state style's background and border and turns on the press effect, leaving the pencil
        // icon as the button's visible look.
        RenameFolderButton.OwnFuncs.Draw.insert(RenameFolderButton.OwnFuncs.Draw.begin(),
                                                OnDraw(
                                                    [this](IGraphics&, Plane&, const IRECT&)
                                                    {
                                                        PlaneStyle& look =
                                                            RenameFolderButton.StateStyles.front();
                                                        look.BGOn = look.BorderOn = false;
                                                        RenameFolderButton.PressEffect = true;
                                                    }));
        RenameFolderButton.RemoteFuncs.Draw.push_back(OnDraw(
            [this](IGraphics& g, Plane& p, const IRECT& r)
            { DrawIcon(g, r, "b_pencilbox.svg", Colours.PencilIcon, 0.8f, p.MouseIsOver ? 0.85f : 0.8f); }));
        RenameFolderButton.RemoteFuncs.MouseUp.push_back(OnMouseUp(
            [this]
            {
                // No row under the mouse: the click does nothing.
                FileItem* item = Browser.MouseOverFileItem();
                if (!item) return;
                // Copied by value, so the rename acts on the row that was under the mouse at the
                // click, even after the mouse moves or the list changes.
                const std::filesystem::path folder = item->Path;
                FolderNameText = folder.stem().string();
                RenameFolderInput.Hide(false);
                SetDblAsSingleClick(RenameFolderInput);
                // The row's folder and in-memory flags go to HidePanel.
                HidePanel(item->IsFolderRow(), item->IsRamFile);
                OpenFolderEntry(RenameFolderInput,
                                [this, folder](const std::string& typed)
                                {
                                    // An empty name or the unchanged stem renames nothing; the
                                    // inputs close either way.
                                    if (!typed.empty() && typed != folder.stem().string())
                                        RenameFolder(typed, folder);
                                    CloseFolderInputs();
                                });
            }));
    }
}

void PresetManager::CloseFolderInputs()
{
    if (!NewFolderInput.Hidden) NewFolderInput.Hide(true);
    if (!RenameFolderInput.Hidden) RenameFolderInput.Hide(true);
    // The new-folder button comes back only when it was hidden and the preset panel is not shown.
    if (NewFolderButton.Hidden && !Panel.IsShown()) NewFolderButton.Hide(false);
    NewFolderButton.RePaint(nullptr);
    Plane& table = Browser.FileTable.TablePlane;
    // The file table is repainted along with the button once the inputs are gone.
    table.RePaint(nullptr);
}

void PresetManager::CloseAbandonedFolderInputs()
{
    // An entry given up without a result (a click elsewhere) gives the buttons back.
    if (NewFolderInput.Hidden && RenameFolderInput.Hidden) return;
    // An entry that is still open is left alone; its done callback closes the inputs.
    if (FolderTextEntryOpen()) return;
    CloseFolderInputs();
}

} // namespace ZADRIX
