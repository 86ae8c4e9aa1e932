// Construction of a browser's controls, their callbacks, the layout inside
// the main plane, attaching and hiding, and the search mode of the top bar.
#include <cmath>

#include "browser/browser_drawing_editor.h"
#include "browser/file_browser.h"
#include "browser/path_display.h"
#include "foundation/drawing/file_icons.h"
#include "foundation/drawing/image_drawing.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/files.h"
#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/text_entry_helper.h"

namespace ZADRIX
{

using namespace BrowserDrawing;
namespace fs = std::filesystem;

namespace
{

enum ButtonKind
{
    kSpeaker,
    kUp,
    kDown
};

// Moves a plane's layout node to rect; every call in this file passes true as the second argument.
void SetNode(Plane& plane, const IRECT& rect)
{
    plane.Layout->SetRect(rect, true);
}

// Places a table and, when it has one, its scroll bridge plane on the same rect, so the bridge
// always covers the table it scrolls.
void SetTableNodes(VarTable& table, const IRECT& rect)
{
    table.TablePlane.Layout->SetRect(rect, true);
    if (table.ScrollBridgePlane.BridgePlane) table.ScrollBridgePlane.BridgePlane->Layout->SetRect(rect, true);
}

} // namespace

// Puts one empty handler into each of the main plane's remote callback lists, so those lists do
// nothing for the main plane itself. The same shared objects are reused: noDraw serves Draw,
// OnResize, OnRescale and MouseOut, and noMouse serves every click and hover list.
void FileBrowser::RemoteFunctions()
{
    auto noMouse =
        std::make_shared<MouseFunc>([](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) {});
    auto noDraw = std::make_shared<DrawFunc>([](IGraphics&, IControl&, Plane&, const IRECT&) {});
    auto noDrag = std::make_shared<DragFunc>(
        [](IControl&, Plane&, const IRECT&, float, float, float, float, const IMouseMod&) {});
    PlaneFuncs& r = MainPlane.RemoteFuncs;
    r.Draw.push_back(noDraw);
    r.MouseDown.push_back(noMouse);
    r.MouseDrag.push_back(noDrag);
    r.MouseUp.push_back(noMouse);
    r.MouseDouble.push_back(noMouse);
    r.MouseOver.push_back(noMouse);
    r.MouseOverOnce.push_back(noMouse);
    r.OnResize.push_back(noDraw);
    r.OnRescale.push_back(noDraw);
    r.MouseOut.push_back(noDraw);
}

// The main plane is built first because each child is registered with its layout node as parent.
// Children get a parameter index of -1 and no rect, since their positions come from UpdateBounds.
void FileBrowser::Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                            const PlaneStyle* style, LayoutRect* parent, bool registerNode, bool reserved)
{
    HubPtr = hub;
    MainPlane.ConstructAndRegister(hub, name, paramIdx, rect, style, parent, registerNode, reserved);
    // Runs before InstallMainPlaneCallbacks, so on resize the empty handler sits first and the
    // UpdateBounds handler after it.
    RemoteFunctions();
    MainPlane.DrawStyleEnabled = false;
    InstallMainPlaneCallbacks();
    LayoutRect* node = MainPlane.Layout.get();

    FileTable.Construct(hub, name + ":VT_Files", -1, nullptr, style, node, true, false);
    InstallFileTableCallbacks();
    FolderTable.Construct(hub, name + ":VT_Folder", -1, nullptr, style, node, true, false);
    InstallFolderTableCallbacks();

    FolderIcon.ConstructAndRegister(hub, name + "P:FolderIcon", -1, nullptr, style, node, true, false);
    FolderIcon.DrawStyleEnabled = false;
    InstallFolderIconCallbacks();

    SortBar.ConstructAndRegister(hub, name + "P:SortBar", -1, nullptr, style, node, true, false);
    SortBar.DrawStyleEnabled = false;
    SortBar.Layered = true;
    SortBar.HasClipMask = true;
    SortBar.DblAsSingleClick = true;
    InstallSortBarCallbacks();

    SearchField.ConstructAndRegister(hub, name + "V:Search", -1, nullptr, style, node, true, false);
    SearchField.RemoteFunctions();
    InstallSearchFieldCallbacks();

    // Places the tables, icon, sort bar and search field inside the main plane's rect, and sets
    // search mode from whatever text the field already holds.
    UpdateBounds();

    // Each button gets the same default style for both states, so the draw callback finds the same
    // scale whether the state is 0 or 1.
    const PlaneStyle look = DefaultPlaneStyle();
    auto makeButton = [&](Button& button, const char* suffix)
    {
        button.Construct(hub, name + suffix, -1, nullptr, nullptr, node, true, false);
        button.DblAsSingleClick = true;
        button.DrawStyleEnabled = false;
        button.StateStyles = {look, look};
    };
    makeButton(SpeakerButton, "B:Speaker");
    // Active state 1 means listening is on; the speaker's draw callback dims its background to a
    // weight of 0.4 in state 0.
    if (BrowserSettings.ShowSpeakerButton) SpeakerButton.SetActiveState(1);
    InstallButtonCallbacks(SpeakerButton, BrowserSettings.SpeakerBG, BrowserSettings.SpeakerBorder, kSpeaker);
    makeButton(NextButton, "B:NextButton");
    InstallButtonCallbacks(NextButton, BrowserSettings.NextButtonBG, BrowserSettings.NextButtonBorder, kUp);
    makeButton(PrevButton, "B:PrevButton");
    InstallButtonCallbacks(PrevButton, BrowserSettings.PrevButtonBG, BrowserSettings.PrevButtonBorder, kDown);

    SpeakerButton.ToolTip = "Listen on Click:<br>- On: Plays each file as it is selected<br>- Off: Selects "
                            "files without playing them";
    // The upper arrow steps up the list, the lower one down.
    NextButton.ToolTip = "Selects the previous file";
    PrevButton.ToolTip = "Selects the next file";
    SortBar.ToolTip = "Sort Bar:<br>- Click a column: Sorts the list by it; a second click reverses the "
                      "order<br>- Drag a divider: Changes the widths of the columns";
    SearchField.ToolTip = "Search:<br>- Click: Enter a part of a name to list the matching files";
}

void FileBrowser::InstallMainPlaneCallbacks()
{
    // Inserted at the front of the own draw list, so the background fill and one-pixel border lie
    // under anything else that list draws.
    MainPlane.OwnFuncs.Draw.insert(MainPlane.OwnFuncs.Draw.begin(),
                                   std::make_shared<DrawFunc>(
                                       [this](IGraphics& g, IControl&, Plane&, const IRECT& r)
                                       {
                                           g.FillRect(IPattern(FirstColor(BrowserSettings.BG)), r);
                                           g.DrawRect(IPattern(FirstColor(BrowserSettings.Border)), r,
                                                      nullptr, 1.f);
                                       }));
    // Each resize of the main plane lays out all the children again.
    MainPlane.RemoteFuncs.OnResize.push_back(
        std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT&) { UpdateBounds(); }));
}

void FileBrowser::InstallFolderIconCallbacks()
{
    // Search mode counts as on while the field is being edited or while any text is left in it.
    // The close icon therefore still shows after editing ends with text in place.
    auto searchMode = [this] { return SearchActive || !SearchText.empty(); };
    auto atRoot = [this] { return SamePath(CurrentFolder, RootFolder); };

    FolderIcon.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this, searchMode, atRoot](IGraphics& g, IControl&, Plane& p, const IRECT& r)
        {
            PlaneStyle look = DefaultPlaneStyle();
            look.BorderOn = true;
            look.BorderWidth = 1.f;
            // On hover, the background takes the first colour of the setting scaled by 1.1;
            // otherwise it aliases the setting, so later changes to the setting show up.
            if (p.MouseIsOver)
                look.BGColor = ZadrixColor(Scaled(FirstColor(BrowserSettings.FolderIconBG), 1.1f));
            else
                look.BGColor.Alias = &BrowserSettings.FolderIconBG;
            look.BorderColor.Alias = &BrowserSettings.FolderIconBorder;
            look.DrawStyle(g, r);

            const IRECT q = r.GetScaledAboutCentre(0.9f);
            // In search mode only the close icon is drawn, at half size, with no back arrow.
            if (searchMode())
            {
                const ISVG svg =
                    LoadIcon(g, "b_close", SVGStr_Close(FirstColor(BrowserSettings.CloseIconColor)));
                if (svg.IsValid()) DrawSVGScaledAndPositioned(g, q, svg, nullptr, 0.5f, 0.5f, 0.5f);
                return;
            }
            // Below the root a "<" is drawn first and the new-folder icon over it; at the root
            // only the folder icon is drawn. Both icons use 0.7 scale.
            if (!atRoot())
            {
                DrawTextInsideRect(g, q, "<", TextStyleWhite, nullptr, 0.5f);
            }
            const char* text = atRoot() ? SVGStr_Folder(FirstColor(BrowserSettings.FolderIconColor))
                                        : SVGStr_NewFolder(FirstColor(BrowserSettings.FolderIconColor));
            const ISVG svg = LoadIcon(g, atRoot() ? "b_folder" : "b_newfolder", text);
            if (svg.IsValid()) DrawSVGScaledAndPositioned(g, q, svg, nullptr, 0.7f, 0.5f, 0.5f);
        }));

    FolderIcon.RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this, searchMode, atRoot](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            // A click in search mode clears the bound text and leaves search mode only if the
            // field then reads empty. The list is then rebuilt with empty paths and no filter.
            if (searchMode())
            {
                // Clears only when the changer is a text changer with a target.
                // InstallSearchFieldCallbacks sets both, so normally the text is emptied and
                // SetSearchInActive runs.
                if (SearchField.Changer.Kind == VarChanger::kText && SearchField.Changer.StringTarget)
                    SearchField.Changer.StringTarget->clear();
                if (SearchField.Changer.GetString().empty())
                    SetSearchInActive();
                else
                    SetSearchActive();
                UpdateFileList("", "", "", "");
                return;
            }
            // Below the root, a click lists the root folder again.
            if (!atRoot())
            {
                UpdateFileList(RootFolder, RootFolder, "", "");
                return;
            }
            // The folder dialog never holds the idle step up: its answer comes
            // in a later frame, and only while this browser still exists.
            IGraphics* g = HubPtr ? HubPtr->GetUI() : nullptr;
            if (!g) return;
            WDL_String start(RootFolder.string().c_str());
            g->PromptForDirectory(
                start,
                [alive = std::weak_ptr<FileBrowser*>(Alive)](const WDL_String&, const WDL_String& path)
                {
                    // Locking fails once Alive is gone, and a pointer that was nulled is caught by
                    // the second test. An empty path is ignored; otherwise the chosen folder
                    // becomes both the root and the current folder.
                    auto self = alive.lock();
                    if (!self || !*self || path.GetLength() == 0) return;
                    const fs::path chosen(path.Get());
                    (*self)->UpdateFileList(chosen, chosen, "", "");
                });
        }));

    FolderIcon.RemoteFuncs.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this, searchMode, atRoot](IControl&, Plane& p, const IRECT& r, float x, float y, const IMouseMod&)
        {
            // Repaints on every mouse-over event so the hover shade follows the pointer; the
            // tooltip is posted only while the point lies inside the edges.
            p.RePaint(nullptr);
            if (!r.ContainsEdges(x, y)) return;
            // The text follows the same three cases as the icon drawing: search mode, then at the
            // root, then below it.
            PostToolTip(r, searchMode() ? "Cancel Search"
                           : atRoot()   ? "Select Root Folder"
                                        : "Return to Root Folder");
        }));
}

void FileBrowser::InstallSearchFieldCallbacks()
{
    // The field edits SearchText directly. After each change SearchChangedFunc relists the current
    // folder under the root, filtered by the text. It is a member because the changer keeps its
    // address; a local would go out of scope.
    SearchField.Changer.Kind = VarChanger::kText;
    SearchField.Changer.StringTarget = &SearchText;
    SearchChangedFunc = [this] { UpdateFileList(RootFolder, CurrentFolder, SearchText, ""); };
    SearchField.Changer.ChangeFunc = &SearchChangedFunc;

    SearchField.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT& r)
        {
            // While the hub's text entry belongs to this field, the magnifier is skipped so it
            // does not overlay the typing.
            if (HubPtr && HubPtr->TextEntry && HubPtr->TextEntry->Owner == static_cast<void*>(&SearchField))
                return;
            const ISVG svg =
                LoadIcon(g, "b_magnifier", SVGStr_Magnifier(FirstColor(BrowserSettings.SearchIconColor)));
            if (!svg.IsValid()) return;
            // The icon sits in the middle 80% of the height, fully opaque when the field is empty
            // and faint at 0.1 while text is present.
            const IRECT band(r.L, r.T + 0.1f * r.H(), r.R, r.T + 0.9f * r.H());
            const IBlend blend(EBlend::Default, SearchText.empty() ? 1.f : 0.1f);
            DrawSVGScaledAndPositioned(g, band, svg, &blend, 0.8f, 0.5f, 0.5f);
        }));
    // Inserted first, so a click enters search mode before any other own handler of the field
    // runs.
    SearchField.OwnFuncs.MouseDown.insert(
        SearchField.OwnFuncs.MouseDown.begin(),
        std::make_shared<MouseFunc>([this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
                                    { SetSearchActive(); }));
}

// bg and border are captured by reference, so the drawing follows later changes to those settings.
// The settings and the button must outlive the callback.
void FileBrowser::InstallButtonCallbacks(Button& button, ZadrixColor& bg, ZadrixColor& border, int kind)
{
    button.OwnFuncs.Draw.insert(
        button.OwnFuncs.Draw.begin(),
        std::make_shared<DrawFunc>(
            [this, &button, &bg, &border, kind](IGraphics& g, IControl&, Plane& p, const IRECT& r)
            {
                // The state indexes StateStyles. Construct gives each button two styles, so states
                // 0 and 1 are in range.
                const int state = button.GetActiveState();
                const float scale =
                    button.StateStyles.empty() ? 1.f : button.StateStyles[static_cast<size_t>(state)].Scale;
                const IRECT q = r.GetScaledAboutCentre(scale);
                PlaneStyle look = DefaultPlaneStyle();
                look.BorderOn = true;
                look.BGGradientFitsRect = true;
                look.BorderWidth *= 0.5f;
                look.BGColor.Alias = &bg;
                look.BorderColor.Alias = &border;
                if (kind == kSpeaker) look.BGBlend.mWeight = state == 0 ? 0.4f : 1.f;
                look.DrawStyle(g, q);

                if (kind == kSpeaker)
                {
                    const ISVG svg = LoadIcon(g, "b_loudness",
                                              SVGStr_Loudness(FirstColor(BrowserSettings.SpeakerIconColor)));
                    if (svg.IsValid()) DrawSVGScaledAndPositioned(g, q, svg, &look.BGBlend, 0.8f, 0.5f, 0.5f);
                }
                else
                {
                    // The triangle box is 0.8s wide and 0.4s tall around the centre, where s is
                    // the shorter side. For example, a 20 by 30 rect gives a 16 by 8 box. kUp
                    // draws at 0 degrees and kDown turned by 180.
                    const float s = std::min(q.W(), q.H());
                    const IRECT t(q.MW() - 0.4f * s, q.MH() - 0.2f * s, q.MW() + 0.4f * s, q.MH() + 0.2f * s);
                    const IBlend full(EBlend::Default, 1.f);
                    DrawTriangleInRectV2(g, t, IPattern(COLOR_WHITE), &full, kind == kUp ? 0.f : 180.f, 0.f);
                }
                p.RemoteStop[kDraw] = true; // only this drawing shows
            }));
    // The speaker gets no click handler here; changing its state is left to Button.
    if (kind == kSpeaker) return;
    button.RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this, kind](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        { SelectNextPrev(kind == kDown); }));
}

// g is an inset of 0.2 text sizes and h a row height of 1.2 text sizes. With ts 10: g is 2 and h
// is 12. The icon square runs from L+2 to L+14, the folder bar from L+14 to R-26 and the search
// field over the last 24. The sort bar is 9.6 high starting at T+16, and the files fill the rest
// down to B-2.
void FileBrowser::UpdateBounds()
{
    const IRECT M = MainPlane.Rect();
    const float ts = TextSize();
    const float gap = Gap();
    const float g = 0.2f * ts;
    const float Li = M.L + g, Ti = M.T + g, Ri = M.R - g, Bi = M.B - g;
    const float h = 1.2f * ts;

    FolderBarRowRect = IRECT(Li, Ti, Li + h, Ti + h);
    SetNode(FolderIcon, FolderBarRowRect.GetScaledAboutCentre(0.9f));

    IRECT folder(Li + h + g, Ti, Ri - 2.f * h, Ti + h);
    // On a narrow plane the folder bar keeps a width of max(ts, h), even if it then overlaps the
    // search field.
    if (folder.L >= folder.R) folder.R = folder.L + std::max(ts, h);
    const IRECT sort(Li, Ti + h + g, Ri, Ti + h + g + 0.8f * h);
    const IRECT files(Li, sort.B, Ri, Bi);

    FileTable.RowHeight = ts;
    // The folder row height changes only when the candidate differs from the current value by more
    // than half a text size, so small resizes leave it alone. With ts 10 and a current height of
    // 30, candidates from 26 to 34 keep 30.
    const float candidate = std::max(2.f * ts, folder.W() / 3.f);
    const float present = FolderTable.RowHeight;
    if (candidate > present + 0.5f * ts || candidate < present - 0.5f * ts) FolderTable.RowHeight = candidate;

    SetTableNodes(FolderTable, folder);
    SetTableNodes(FileTable, files);
    SetNode(SearchField, IRECT(Ri - 2.f * h, Ti, Ri, Ti + h));
    SetNode(SortBar, sort);

    // The buttons sit in the left gap: a column 0.7w wide, starting 0.15w in, where w is 0.9 of
    // the gap. The 3ts speaker starts 20% of the way into the spare height. Next and prev follow
    // at 2ts each. Each button is trimmed by d/2 at both ends, which leaves gap/6 between them.
    const float w = 0.9f * gap;
    const float x0 = Li + 0.15f * w, x1 = x0 + 0.7f * w;
    const float H = Bi - files.T;
    const float y0 = files.T + 0.2f * (H - 3.f * ts), y1 = y0 + 3.f * ts;
    const float d = gap / 6.f;
    SetNode(SpeakerButton, IRECT(x0, y0 + d / 2.f, x1, y1 - d / 2.f));
    SetNode(NextButton, IRECT(x0, y1 + d / 2.f, x1, y1 + 2.f * ts - d / 2.f));
    SetNode(PrevButton, IRECT(x0, y1 + 2.f * ts + d / 2.f, x1, y1 + 4.f * ts - d / 2.f));

    // Runs last because both search functions read the folder table's rect, which was set just
    // above.
    if (!SearchField.Changer.GetString().empty())
        SetSearchActive();
    else
        SetSearchInActive();
}

// The folder bar's plane neither draws nor takes input while a search shows;
// whether the browser is hidden is left to Hide.
void FileBrowser::ShowFolderBar(bool shown)
{
    Plane& bar = FolderTable.TablePlane;
    bar.DrawEnabled = shown;
    bar.Disabled = !shown;
    // When the plane has a control, that control is disabled or enabled too.
    if (bar.Control) bar.Control->SetDisabled(!shown);
}

void FileBrowser::SetSearchActive()
{
    // The field widens left to the folder bar's left edge and covers it; SearchActive is set only
    // after the layout change.
    IRECT field = SearchField.Rect();
    field.L = FolderTable.TablePlane.Rect().L;
    ShowFolderBar(false);
    SetNode(SearchField, field);
    SearchField.RePaint(nullptr);
    FolderIcon.RePaint(nullptr);
    SearchActive = true;
}

void FileBrowser::SetSearchInActive()
{
    // Leaving search mode discards the text. The field shrinks back to start at the folder bar's
    // right edge, and the folder table, which was not drawn while hidden, is repainted.
    SearchText.clear();
    ShowFolderBar(true);
    IRECT field = SearchField.Rect();
    field.L = FolderTable.TablePlane.Rect().R;
    SetNode(SearchField, field);
    SearchField.RePaint(nullptr);
    FolderIcon.RePaint(nullptr);
    SearchActive = false;
    FolderTable.TablePlane.RePaint(nullptr);
}

// The speaker is hidden only when the setting shows it, matching Attach and Remove. Layout is
// redone in both cases; on showing, the selected file is scrolled into view and a relayout is
// flagged.
void FileBrowser::Hide(bool hide)
{
    MainPlane.Hide(hide);
    FileTable.Hide(hide);
    FolderTable.Hide(hide);
    SearchField.Hide(hide);
    SortBar.Hide(hide);
    FolderIcon.Hide(hide);
    if (BrowserSettings.ShowSpeakerButton) SpeakerButton.Hide(hide);
    NextButton.Hide(hide);
    PrevButton.Hide(hide);
    UpdateBounds();
    if (hide) return;
    if (GetSelected()) FileTable.MoveSelectedItemInView();
    RelayoutPending = true;
}

int FileBrowser::Attach(IGraphics* g, int z)
{
    // Maps negative indices to -1, so a z below -1 puts the early planes at -1.
    auto at = [](int index) { return index < 0 ? -1 : index; };
    // z values rise from z+1, and z+3 is left unused. With z 0 and the speaker shown, the buttons
    // take 8, 9 and 10 and 10 is returned; without the speaker, next and prev take 8 and 9 and 9
    // is returned.
    MainPlane.Attach(g, at(z + 1));
    FileTable.Attach(g, at(z + 2));
    FolderTable.Attach(g, at(z + 4));

    // These colours are set before the field attaches, so its control starts with the browser's
    // settings.
    SearchField.Style.BGColor.Alias = &BrowserSettings.SearchFieldBG;
    SearchField.Style.BorderColor.Alias = &BrowserSettings.SearchFieldBorder;
    // Our field's text entry is framed in the style's third shade and filled
    // with the style's background; the entry colours follow those.
    SearchField.Style.ExtraColor1.Alias = &BrowserSettings.SearchEntryBG;
    SearchField.Style.Shades[2].Alias = &BrowserSettings.SearchEntryBorder;
    const IColor text = FirstColor(BrowserSettings.SearchFieldText);
    // The same colour goes into both the text style and TextColor, so each path that draws the
    // field's text uses it.
    SearchField.Style.TextStyle.mFGColor = text;
    SearchField.Style.TextColor = ZadrixColor(text);
    SearchField.Attach(g, at(z + 5));

    SortBar.Attach(g, at(z + 6));
    FolderIcon.Attach(g, at(z + 7));
    int k = z + 7;
    if (BrowserSettings.ShowSpeakerButton)
    {
        SpeakerButton.Attach(g, at(z + 8));
        k = z + 8;
    }
    NextButton.Attach(g, at(k + 1));
    PrevButton.Attach(g, at(k + 2));
    UpdateBounds();
    RelayoutPending = true;
    // Returns the last index used, so a caller can attach further planes above the browser.
    return k + 2;
}

void FileBrowser::Remove(IGraphics*)
{
    // Each scroll bridge is detached before its table. The speaker is detached only under the same
    // setting that decided whether it was attached.
    if (FileTable.ScrollBridgePlane.BridgePlane) FileTable.ScrollBridgePlane.BridgePlane->Detach();
    FileTable.TablePlane.Detach();
    if (FolderTable.ScrollBridgePlane.BridgePlane) FolderTable.ScrollBridgePlane.BridgePlane->Detach();
    FolderTable.TablePlane.Detach();
    MainPlane.Detach();
    SearchField.Detach();
    SortBar.Detach();
    FolderIcon.Detach();
    if (BrowserSettings.ShowSpeakerButton) SpeakerButton.Detach();
    NextButton.Detach();
    PrevButton.Detach();
}

} // namespace ZADRIX
