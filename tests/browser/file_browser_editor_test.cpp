/*
 * Drives a file browser inside a headless editor and checks what the user sees and touches: plane
 * names, default colours, layout at a fixed text size, where controls are inserted, sort-bar
 * columns and divider drags, stepping through files by key and button, row clicks, the folder
 * icon, scrolling, tooltips and drawing in an owner's colours. The Editor fixture builds the
 * browser over a temporary folder with text size 20 and a 600 by 400 rect. Tests that need pixels
 * or mouse events call Open before Show, because Show draws a frame only once graphics exist. Show
 * lists a folder and calls Settle before the checks read the tables.
 */
#include <cstdlib>
#include <functional>
#include <future>

#include "browser_fixture.h"
#include "ui/headless_editor.h"
#include "ui/plane_graphics.h"
#include "ui/tool_tips.h"

namespace ZADRIX::test
{
namespace
{

using Item = FileBrowser::FileItem;

// Compares each of the four edges within the tolerance, so layout values computed in floats, such
// as 51.2 or 109.83, still match their expected rects.
bool Near(const IRECT& a, const IRECT& b, float tolerance = 0.01f)
{
    return std::fabs(a.L - b.L) <= tolerance && std::fabs(a.T - b.T) <= tolerance &&
           std::fabs(a.R - b.R) <= tolerance && std::fabs(a.B - b.B) <= tolerance;
}

// Formats a rect as (L, T, R, B) for failure messages; the bottom edge goes through std::to_string
// directly.
std::string RectText(const IRECT& r)
{
    return Numbered("(", r.L) + Numbered(", ", r.T) + Numbered(", ", r.R) + ", " + std::to_string(r.B) + ")";
}

// A browser in a headless editor with the text size fixed at 20.
class Editor : public TempFolder
{
  protected:
    // The hub gets a ToolTips object so the hover tests can read Tip.Text, and the browser is then
    // laid out at 600 by 400.
    void SetUp() override
    {
        TempFolder::SetUp();
        editor.hub.Tips = std::make_unique<ToolTips>(&editor.hub, "ToolTips");
        Build(IRECT(0.f, 0.f, 600.f, 400.f));
    }
    // Replaces any earlier browser, so a test can rebuild it with the speaker switch off. The text
    // size is pinned at 20 so the layout numbers below stay fixed, and only .wav files are listed.
    void Build(const IRECT& rect, bool speaker = true)
    {
        b = std::make_unique<FileBrowser>();
        b->BrowserSettings.ShowSpeakerButton = speaker;
        b->Construct(&editor.hub, "SampleFileBrowser", -1, nullptr, nullptr, &editor.hub.Master->Node(),
                     false, false);
        b->GetTextSize = [] { return 20.f; };
        b->FileExtensions = {".wav"};
        // The rect is set on the main plane's layout first, and UpdateBounds then places every
        // part inside it.
        b->MainPlane.Layout->SetRect(rect, true);
        b->UpdateBounds();
    }
    // Attaches the browser's controls after index 0 and draws one frame, so the planes have their
    // rects before any mouse event is sent.
    void Open()
    {
        editor.Open();
        b->Attach(&editor.G(), 0);
        editor.Frame();
    }
    // Lists the given folder and shows it.
    void Show(const fs::path& folder)
    {
        // Root and current folder are both the given folder, with no search text and no path to
        // select.
        b->UpdateFileList(folder, folder, "", "");
        Settle(*b);
        // A frame is drawn only when an editor has been opened; tests without graphics still get a
        // settled listing.
        if (editor.graphics) editor.Frame();
    }
    // Finds a top-level row by its item's name and returns null when none matches, so callers
    // dereference it only for names known to be listed.
    VarTable::VarPtr Row(const std::string& name)
    {
        for (const VarTable::VarPtr& row : b->FileTable.TopLevel())
            if (ItemOf(row)->Name == name) return row;
        return nullptr;
    }
    // Gives an empty string when nothing is selected, which lets the cases compare against "" for
    // no selection.
    std::string SelectedName() const
    {
        const Item* item = b->GetSelected();
        return item ? item->Name : "";
    }

    HeadlessEditor editor;
    std::unique_ptr<FileBrowser> b;
};

// The expected names follow one pattern: table planes take the owner's name, a colon and the table
// name, while other planes put a kind letter (P, V or B) between the owner's name and the colon.
TEST_F(Editor, ControlsTakeTheirOwnersNameAsPrefix)
{
    struct Case
    {
        const Plane* plane;
        const char* name;
    } cases[] = {
        {&b->MainPlane, "SampleFileBrowser"},
        {&b->FileTable.TablePlane, "SampleFileBrowser:VT_Files"},
        {&b->FolderTable.TablePlane, "SampleFileBrowser:VT_Folder"},
        {&b->FolderIcon, "SampleFileBrowserP:FolderIcon"},
        {&b->SortBar, "SampleFileBrowserP:SortBar"},
        {&b->SearchField, "SampleFileBrowserV:Search"},
        {&b->SpeakerButton, "SampleFileBrowserB:Speaker"},
        {&b->NextButton, "SampleFileBrowserB:NextButton"},
        {&b->PrevButton, "SampleFileBrowserB:PrevButton"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.plane->Name(), c.name);
    // Listening on click starts on; without the switch the button stays off.
    EXPECT_EQ(b->SpeakerButton.GetActiveState(), 1);
    // Rebuilding with ShowSpeakerButton false leaves the speaker button's state at 0.
    Build(IRECT(0.f, 0.f, 600.f, 400.f), false);
    EXPECT_EQ(b->SpeakerButton.GetActiveState(), 0);
}

TEST(BrowserSettings, SurfacesStartBlackAndSymbolsWhite)
{
    FileBrowser::Settings s;
    // Every surface colour starts as opaque black with one stop and no alias. An owner themes them
    // by setting Alias, as Palette does further down.
    const std::vector<ZadrixColor*> black{&s.BG,         &s.Border,          &s.FolderIconBG,
                                          &s.FolderText, &s.SearchFieldBG,   &s.SortBarBG,
                                          &s.FileListBG, &s.FileListHoverBG, &s.PrevButtonBorder};
    const std::vector<ZadrixColor*> white{&s.FolderIconColor, &s.SearchIconColor, &s.CloseIconColor,
                                          &s.SpeakerIconColor, &s.RamFileIconColor};
    for (ZadrixColor* c : black)
    {
        EXPECT_EQ(c->FirstColor(), IColor(255, 0, 0, 0));
        EXPECT_EQ(c->NStops(), 1);
        EXPECT_EQ(c->Alias, nullptr);
    }
    for (ZadrixColor* c : white)
        EXPECT_EQ(c->FirstColor(), IColor(255, 255, 255, 255));
    EXPECT_FALSE(s.FadeFolderBarEdge);
    EXPECT_TRUE(s.ShowSpeakerButton);
}

TEST_F(Editor, DefaultTextSizeFollowsThePlugInMaster)
{
    // Built without the fixture's text-size override, so text size and gap come from the hub's
    // master node; both are expected near 20.23.
    FileBrowser fresh;
    fresh.Construct(&editor.hub, "B", -1, nullptr, nullptr, &editor.hub.Master->Node(), false, false);
    EXPECT_NEAR(fresh.GetTextSize(), 20.23f, 0.01f); // 1200 x 500
    EXPECT_NEAR(fresh.GetGap(), 20.23f, 0.01f);
}

TEST_F(Editor, LayoutPlacesEveryPart)
{
    struct Case
    {
        const char* what;
        IRECT actual, expected;
    } cases[] = {
        {"folder icon", b->FolderIcon.Rect(), IRECT(5.2f, 5.2f, 26.8f, 26.8f)},
        {"folder row", b->FolderBarRowRect, IRECT(4.f, 4.f, 28.f, 28.f)},
        {"folder table", b->FolderTable.TablePlane.Rect(), IRECT(32.f, 4.f, 548.f, 28.f)},
        {"folder bridge", b->FolderTable.ScrollBridgePlane.BridgePlane->Rect(),
         IRECT(32.f, 4.f, 548.f, 28.f)},
        {"search field", b->SearchField.Rect(), IRECT(548.f, 4.f, 596.f, 28.f)},
        {"sort bar", b->SortBar.Rect(), IRECT(4.f, 32.f, 596.f, 51.2f)},
        {"file table", b->FileTable.TablePlane.Rect(), IRECT(4.f, 51.2f, 596.f, 396.f)},
        {"speaker", b->SpeakerButton.Rect(), IRECT(6.7f, 109.83f, 19.3f, 166.49f)},
        {"next", b->NextButton.Rect(), IRECT(6.7f, 169.83f, 19.3f, 206.49f)},
        {"previous", b->PrevButton.Rect(), IRECT(6.7f, 209.83f, 19.3f, 246.49f)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(c.actual, c.expected)) << c.what << " " << RectText(c.actual);
    EXPECT_FLOAT_EQ(b->FileTable.RowHeight, 20.f);
    // A folder button is a third of the folder table's width: (548 - 32) / 3 = 172.
    EXPECT_FLOAT_EQ(b->FolderTable.RowHeight, 172.f);

    // Typing a search widens the field over the folder bar; emptying it narrows it again.
    b->SearchText = "kick";
    b->UpdateBounds();
    EXPECT_TRUE(Near(b->SearchField.Rect(), IRECT(32.f, 4.f, 596.f, 28.f)))
        << RectText(b->SearchField.Rect());
    EXPECT_FALSE(b->FolderTable.TablePlane.DrawEnabled);
    EXPECT_TRUE(b->FolderTable.TablePlane.Disabled);
    b->SearchText.clear();
    b->UpdateBounds();
    EXPECT_TRUE(Near(b->SearchField.Rect(), IRECT(548.f, 4.f, 596.f, 28.f)));
    EXPECT_TRUE(b->FolderTable.TablePlane.DrawEnabled);
    EXPECT_FALSE(b->FolderTable.TablePlane.Disabled);

    // Hiding hides every part, the folder bar included, whatever the search state.
    for (const char* search : {"", "kick"})
    {
        b->SearchText = search;
        // Each pass hides with a different search state, so that neither the narrow nor the
        // widened search layout keeps a part visible.
        b->Hide(true);
        const std::vector<const Plane*> parts{&b->MainPlane,
                                              &b->FolderTable.TablePlane,
                                              &b->FileTable.TablePlane,
                                              &b->SearchField,
                                              &b->SortBar,
                                              &b->FolderIcon,
                                              &b->SpeakerButton,
                                              &b->NextButton,
                                              &b->PrevButton};
        for (const Plane* p : parts)
            EXPECT_TRUE(p->Hidden) << p->Name() << " '" << search << "'";
        b->Hide(false);
        EXPECT_FALSE(b->FolderTable.TablePlane.Hidden);
        // Showing again marks a relayout as pending instead of only clearing the hidden flags.
        EXPECT_TRUE(b->RelayoutPending);
    }
    b->SearchText.clear();
    b->UpdateBounds();

    // A small change of width keeps the folder buttons' length.
    b->MainPlane.Layout->SetRect(IRECT(0.f, 0.f, 620.f, 400.f), true);
    b->UpdateBounds();
    EXPECT_FLOAT_EQ(b->FolderTable.RowHeight, 172.f);
    b->MainPlane.Layout->SetRect(IRECT(0.f, 0.f, 700.f, 400.f), true);
    b->UpdateBounds();
    EXPECT_NEAR(b->FolderTable.RowHeight, 616.f / 3.f, 0.01f);

    // Too narrow for a folder bar: it overlaps the search field.
    b->MainPlane.Layout->SetRect(IRECT(0.f, 0.f, 60.f, 400.f), true);
    b->UpdateBounds();
    EXPECT_NEAR(b->FolderTable.TablePlane.Rect().W(), 24.f, 0.01f);
}

TEST_F(Editor, AttachInsertsAtTheGivenIndexes)
{
    editor.Open();
    IGraphics& g = editor.G();
    // Thirty do-nothing controls come first, so the test can see that insertion starts right after
    // the given index 10 and not at the end.
    for (int i = 0; i < 30; ++i)
        g.AttachControl(new FuncControl(IRECT(0, 0, 1, 1), [](IGraphics&, const IRECT&) {}));
    // Eleven planes land at indexes 11 to 21. The returned value is 20, one below where the folder
    // table ends up.
    EXPECT_EQ(b->Attach(&g, 10), 20);
    auto index = [&](const Plane& p) { return g.GetControlIdx(p.Control); };
    struct Case
    {
        const char* what;
        const Plane* plane;
        int expected;
    } cases[] = {
        {"main", &b->MainPlane, 11},
        {"file bridge", b->FileTable.ScrollBridgePlane.BridgePlane.get(), 12},
        {"file table", &b->FileTable.TablePlane, 13},
        {"folder bridge", b->FolderTable.ScrollBridgePlane.BridgePlane.get(), 14},
        {"search", &b->SearchField, 15},
        {"sort bar", &b->SortBar, 16},
        {"folder icon", &b->FolderIcon, 17},
        {"speaker", &b->SpeakerButton, 18},
        {"next", &b->NextButton, 19},
        {"previous", &b->PrevButton, 20},
        {"folder table", &b->FolderTable.TablePlane, 21}, // pushed up by every later insertion
    };
    for (const Case& c : cases)
        EXPECT_EQ(index(*c.plane), c.expected) << c.what;

    // Removing clears each plane's Control pointer, and the following frame draws without the
    // browser.
    b->Remove(&g);
    EXPECT_EQ(b->MainPlane.Control, nullptr);
    EXPECT_EQ(b->PrevButton.Control, nullptr);
    editor.Frame();

    // Without the speaker button one plane fewer is attached: the returned value is 19, and next
    // and previous sit one index lower.
    Build(IRECT(0.f, 0.f, 600.f, 400.f), false);
    EXPECT_EQ(b->Attach(&g, 10), 19);
    EXPECT_EQ(b->SpeakerButton.Control, nullptr);
    EXPECT_EQ(index(b->NextButton), 18);
    EXPECT_EQ(index(b->PrevButton), 19);
}

// A sort bar from x = 0 to 400, 20 high, without side gaps, columns 2 : 1 : 1.
// It stays below the folder bar, which lies above every other control.
class SortBar : public Editor
{
  protected:
    // Three columns weighted 2, 1 and 1 with zero gap make columns 0–200, 200–300 and 300–400 on
    // the 400-wide bar, each sorting by name. y is the bar's vertical middle, (32 + 52) / 2.
    void SetUp() override
    {
        Editor::SetUp();
        for (const char* name : {"Name", "Length", "Date"})
            b->DefineAttribute(name, std::string(name) == "Name" ? 2.f : 1.f,
                               [](const Item& x, const Item& y) { return x.Name < y.Name; });
        b->GetGap = [] { return 0.f; };
        Open();
        b->SortBar.Layout->SetRect(bar, true);
        editor.Frame();
    }
    const IRECT bar{0.f, 32.f, 400.f, 52.f};
    static constexpr float y = 42.f;
};

TEST_F(SortBar, DividersLieBesideTheColumnBoundaries)
{
    EXPECT_EQ(b->GetColumnRects(bar).size(), 3u);
    // Each divider is drawn 6 pixels left of its column boundary: 200 - 6 = 194 and 300 - 6 = 294.
    EXPECT_FLOAT_EQ(b->DividerX(0, bar), 194.f);
    EXPECT_FLOAT_EQ(b->DividerX(1, bar), 294.f);
    struct Case
    {
        float x;
        int divider;
    } cases[] = {{190.f, 0}, {199.f, 0}, {201.f, -1}, {288.f, 1}, {300.f, 1}, {301.f, -1}, {394.f, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(b->DividerAt(c.x, bar), c.divider) << c.x;
}

TEST_F(SortBar, HeaderClicksSortAndDividerDragsShareTheWidth)
{
    struct Step
    {
        float x;
        std::string attribute;
        bool ascending;
    } steps[] = {{100.f, "Name", false},
                 {100.f, "Name", true},
                 {250.f, "Length", true},
                 {250.f, "Length", false},
                 {201.f, "Length", true}};
    for (const Step& s : steps)
    {
        // Cleared before each click, so each step proves that its own click queued a sort.
        b->SortPending = false;
        editor.Press(s.x, y);
        editor.Release(s.x, y);
        EXPECT_EQ(b->SortAttribute, s.attribute) << s.x;
        EXPECT_EQ(b->SortAscending, s.ascending) << s.x;
        EXPECT_TRUE(b->SortPending);
    }

    // Grabbing divider 0 sorts nothing; dragging it shares the pair's width.
    b->SortPending = false;
    editor.Move(190.f, y);
    EXPECT_EQ(b->HoveredDivider, 0);
    editor.Press(190.f, y);
    EXPECT_TRUE(b->DividerDragging);
    // The dragged pair is Name and Length, 2 + 1 = 3 units over the pixels 0 to 300, so 100 pixels
    // per unit.
    EXPECT_FLOAT_EQ(b->DraggedPairWidth, 3.f);
    // The boundary follows the pointer to x = 100, so Name gets 100 / 100 = 1 unit and Length gets
    // 3 - 1 = 2. Date keeps its 1.
    editor.Drag(100.f, y, -90.f, 0.f);
    EXPECT_NEAR(b->AttributeProto[0].Width, 1.f, 1e-5f);
    EXPECT_NEAR(b->AttributeProto[1].Width, 2.f, 1e-5f);
    EXPECT_FLOAT_EQ(b->AttributeProto[2].Width, 1.f);
    editor.Drag(20.f, y, -80.f, 0.f); // stops 50 pixels from the left edge
    // Stopped at 50 pixels, Name is 0.5 unit and Length 3 - 0.5 = 2.5; the pair's total stays 3.
    EXPECT_NEAR(b->AttributeProto[0].Width, 0.5f, 1e-5f);
    EXPECT_NEAR(b->AttributeProto[1].Width, 2.5f, 1e-5f);
    editor.Release(20.f, y);
    EXPECT_FALSE(b->DividerDragging);
    EXPECT_EQ(b->DraggedDivider, -1);
    // Grabbing and releasing a divider never counts as a header click.
    EXPECT_FALSE(b->SortPending);
    // The rows' cells follow the headers at once.
    const std::vector<IRECT> cells = b->GetColumnRects(IRECT(0.f, 100.f, 50.f, 120.f));
    EXPECT_NEAR(cells[0].R, 50.f, 1e-3f);
    EXPECT_NEAR(cells[1].R, 300.f, 1e-3f);
    EXPECT_FLOAT_EQ(cells[0].T, 100.f);
}

TEST_F(Editor, ColumnCellsShareTheGappedSortBar)
{
    b->GetGap = [] { return 0.f; };
    b->SortBar.Layout->SetRect(IRECT(10.f, 0.f, 410.f, 20.f), true);
    // With no attributes defined there are no cells at all.
    EXPECT_TRUE(b->GetColumnRects(IRECT(0.f, 5.f, 100.f, 25.f)).empty());

    b->DefineAttribute("Name", 0.7f, {});
    b->DefineAttribute("Length", 0.3f, {});
    // Weights 0.7 and 0.3 of the 400-wide bar starting at x = 10 put the boundary at 10 + 280 =
    // 290.
    std::vector<IRECT> cells = b->GetColumnRects(IRECT(0.f, 5.f, 100.f, 25.f));
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_TRUE(Near(cells[0], IRECT(10.f, 5.f, 290.f, 25.f), 1e-3f)) << RectText(cells[0]);
    EXPECT_TRUE(Near(cells[1], IRECT(290.f, 5.f, 410.f, 25.f), 1e-3f)) << RectText(cells[1]);

    // Widths that add up to nothing share the row equally.
    b->AttributeProto[0].Width = b->AttributeProto[1].Width = 0.f;
    // Two equal shares of 400 give the first cell 10 to 210.
    cells = b->GetColumnRects(IRECT(0.f, 5.f, 100.f, 25.f));
    EXPECT_TRUE(Near(cells[0], IRECT(10.f, 5.f, 210.f, 25.f), 1e-3f)) << RectText(cells[0]);
}

TEST_F(Editor, RowsDrawWithoutColumnsOrWidths)
{
    for (const char* name : {"a.wav", "b.wav", "Sub/x.wav"})
        File(name);
    Open();
    Show(dir);
    // Folders come before files, and files are listed without their extension.
    ASSERT_EQ(Listed(*b), (std::vector<std::string>{"Sub", "a", "b"}));
    b->SelectFileItemByPath(dir / "a.wav", false);
    // The selected row is drawn first with no columns and then with two columns of zero width. The
    // test only checks that the selection survives both frames.
    editor.Frame(); // no columns at all
    b->DefineAttribute("Name", 0.f, {});
    b->DefineAttribute("Date", 0.f, {});
    b->FileTable.TablePlane.RePaint(nullptr);
    editor.Frame(); // columns of no width
    EXPECT_NE(b->GetSelected(), nullptr);
}

TEST_F(Editor, SelectionStepsPassOverFoldersAndWrap)
{
    for (const char* name : {"A/x.wav", "B/x.wav", "c.wav", "d.wav", "e.wav"})
        File(name);
    Show(dir);
    ASSERT_EQ(Listed(*b), (std::vector<std::string>{"A", "B", "c", "d", "e"}));
    std::vector<std::string> selected;
    // Records the name of each row passed to the select callback, to check that each step reports
    // exactly one row.
    b->FileTable.SelectFunc = [&](VarTable::VarPtr row) { selected.push_back(ItemOf(row)->Name); };
    struct Case
    {
        std::string from; // empty: no selection
        bool next;
        std::string to;
    } cases[] = {{"", true, "c"},  {"", false, "e"},  {"c", true, "d"},
                 {"e", true, "c"}, {"c", false, "e"}, {"d", false, "c"}};
    for (const Case& c : cases)
    {
        b->FileTable.ResetSelection();
        // A selection made by path does not go through SelectFunc, so only the step's own call is
        // recorded.
        if (!c.from.empty()) b->SelectFileItemByPath(dir / (c.from + ".wav"), false);
        selected.clear();
        b->SelectNextPrev(c.next);
        EXPECT_EQ(SelectedName(), c.to) << c.from << (c.next ? " next" : " previous");
        EXPECT_EQ(selected, std::vector<std::string>{c.to}) << c.from;
    }

    // The buttons: NextButton steps up, PrevButton down.
    Open();
    b->SelectFileItemByPath(dir / "d.wav", false);
    const IRECT up = b->NextButton.Rect(), down = b->PrevButton.Rect();
    editor.Press(up.MW(), up.MH());
    editor.Release(up.MW(), up.MH());
    EXPECT_EQ(SelectedName(), "c");
    editor.Press(down.MW(), down.MH());
    editor.Release(down.MW(), down.MH());
    EXPECT_EQ(SelectedName(), "d");
}

TEST_F(Editor, StepsInAListOfFoldersChangeNothing)
{
    Folder("A");
    Folder("B");
    Show(dir);
    int calls = 0;
    // With only folder rows there is no file to land on, so neither direction selects anything or
    // calls back.
    b->FileTable.SelectFunc = [&](VarTable::VarPtr) { ++calls; };
    b->SelectNextPrev(true);
    b->SelectNextPrev(false);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(b->GetSelected(), nullptr);
}

TEST_F(Editor, ArrowKeysStepThroughTheFilesAndOtherKeysGoOn)
{
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        File(name);
    Open();
    Show(dir);
    std::vector<int> passedOn;
    // Keys the browser does not use reach the hub's OnKeyPressFunc, and the test records their
    // codes here.
    editor.hub.OnKeyPressFunc = [&](Plane*, float, float, const IKeyPress& key)
    {
        passedOn.push_back(key.VK);
        return true;
    };
    int selections = 0;
    b->FileTable.SelectFunc = [&](VarTable::VarPtr) { ++selections; };
    const IRECT t = b->FileTable.TablePlane.Rect();
    // The pointer is placed over the file table, and the keys are sent at the same point.
    editor.Move(t.MW(), t.MH());
    // 0x28 moves the selection down a row and 0x26 moves it back up. Both are consumed and never
    // reach the hub.
    EXPECT_TRUE(editor.G().OnKeyDown(t.MW(), t.MH(), IKeyPress("", 0x28)));
    EXPECT_EQ(SelectedName(), "a");
    EXPECT_TRUE(editor.G().OnKeyDown(t.MW(), t.MH(), IKeyPress("", 0x28)));
    EXPECT_EQ(SelectedName(), "b");
    EXPECT_TRUE(editor.G().OnKeyDown(t.MW(), t.MH(), IKeyPress("", 0x26)));
    EXPECT_EQ(SelectedName(), "a");
    // Each arrow step runs the select callback: three steps, three calls.
    EXPECT_EQ(selections, 3);
    EXPECT_TRUE(passedOn.empty());
    editor.G().OnKeyDown(t.MW(), t.MH(), IKeyPress("k", 'K'));
    EXPECT_EQ(passedOn, std::vector<int>{'K'});
}

TEST_F(Editor, ClicksOnRowsOpenFoldersAndReplayTheSelectedFile)
{
    File("Sub/x.wav");
    File("a.wav");
    File("b.wav");
    Open();
    Show(dir);
    int selections = 0;
    b->FileTable.SelectFunc = [&](VarTable::VarPtr) { ++selections; };
    // Clicks the centre of the named row's rect with a press and release.
    auto click = [&](const std::string& name)
    {
        const IRECT r = Row(name)->Rect;
        editor.Press(r.MW(), r.MH());
        editor.Release(r.MW(), r.MH());
    };
    click("a");
    EXPECT_EQ(selections, 1); // selected, the callback ran once
    click("a");
    EXPECT_EQ(selections, 2); // pressed again: played again
    click("b");
    EXPECT_EQ(selections, 3);

    // A search is set and marked active, so the folder click is shown to clear both before opening
    // the folder.
    b->SearchText = "x";
    b->SetSearchActive();
    click("Sub");
    EXPECT_TRUE(b->SearchText.empty());
    EXPECT_FALSE(b->SearchActive);
    Settle(*b);
    // The click queues a request; only after Settle is Sub the current folder, listing its single
    // file.
    EXPECT_EQ(b->CurrentFolder, dir / "Sub");
    EXPECT_EQ(Listed(*b), (std::vector<std::string>{"x"}));
}

// A listing asked to select a file (a preset just saved) while the user picks another one before it
// is shown: the user's pick stays selected, on whichever rows it lands. The preset strip's save
// acts on the selection, and would write the sound the user picked over the file the listing
// named.
TEST_F(Editor, AListingUnderWayLeavesTheUsersPickSelected)
{
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        File(name);
    Open();
    Show(dir);
    b->FileTable.SelectFunc = [](VarTable::VarPtr) {};
    struct Case
    {
        const char* how;
        std::function<void()> pick;
        const char* picked;
    } cases[] = {
        {"a click on its row",
         [this]
         {
             const IRECT r = Row("c")->Rect;
             editor.Press(r.MW(), r.MH());
             editor.Release(r.MW(), r.MH());
         },
         "c"},
        {"a step from no selection", [this] { b->SelectNextPrev(true); }, "a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        std::promise<void> go;
        // Each case holds the scan in its first row's setup hook on a shared future until go is
        // set, so the pick happens while the listing that names b.wav is still under way.
        b->FileItemSetupFunc = [gate = go.get_future().share()](Item&) { gate.wait(); };
        // The fourth argument names b.wav as the path to select once it is listed.
        b->UpdateFileList(dir, dir, "", dir / "b.wav");
        b->OnIdle(); // the scan starts, and waits in its first row
        c.pick();
        // The pick has taken effect before the scan is released, so the check after Settle shows
        // whether the listing overrode it.
        ASSERT_EQ(SelectedName(), c.picked);
        go.set_value();
        Settle(*b);
        EXPECT_EQ(SelectedName(), c.picked);
        // The hook is cleared so that later listings are not held on a future that is already
        // ready.
        b->FileItemSetupFunc = {};
    }
}

TEST_F(Editor, FolderIconCancelsSearchesAndReturnsToTheRoot)
{
    File("Sub/x.wav");
    Open();
    Show(dir);
    // Browses into Sub under the same root, so the icon offers the way back.
    b->UpdateFileList(dir, dir / "Sub", "", "");
    Settle(*b);
    editor.Frame();
    const IRECT icon = b->FolderIcon.Rect();
    editor.Move(icon.MW(), icon.MH());
    EXPECT_EQ(editor.hub.Tips->Tip.Text, "Return to Root Folder");
    editor.Press(icon.MW(), icon.MH());
    editor.Release(icon.MW(), icon.MH());
    // The click only queues a request for the root folder; Settle carries it out.
    ASSERT_FALSE(b->PendingRequests.empty());
    EXPECT_EQ(b->PendingRequests.back().CurrentFolder, dir);
    Settle(*b);

    b->SearchText = "x";
    // Calling SearchChangedFunc stands for typing, which marks the search active, unlike a search
    // passed to UpdateFileList.
    b->SearchChangedFunc();
    Settle(*b);
    EXPECT_TRUE(b->SearchActive);
    editor.Move(icon.MW(), icon.MH() + 1.f);
    // During an active search the icon's tip offers cancelling instead of returning.
    EXPECT_EQ(editor.hub.Tips->Tip.Text, "Cancel Search");
    editor.Press(icon.MW(), icon.MH());
    editor.Release(icon.MW(), icon.MH());
    // Cancelling clears the text and the active flag at once, and queues an unsearched listing of
    // the root.
    EXPECT_TRUE(b->SearchText.empty());
    EXPECT_FALSE(b->SearchActive);
    ASSERT_FALSE(b->PendingRequests.empty());
    EXPECT_EQ(b->PendingRequests.back().Search, "");
    EXPECT_EQ(b->PendingRequests.back().CurrentFolder, dir);
    Settle(*b);
    editor.Move(icon.MW() + 1.f, icon.MH());
    // At the root with no search the icon offers choosing a new root folder.
    EXPECT_EQ(editor.hub.Tips->Tip.Text, "Select Root Folder");
}

TEST_F(Editor, AtTheRootWithoutAnEditorTheIconAsksNothing)
{
    File("a.wav");
    Show(dir);
    // No editor is opened here, so MouseDown is called directly with a local control standing in
    // for the attached one.
    FuncControl control(b->FolderIcon.Rect(), [](IGraphics&, const IRECT&) {});
    const IRECT r = b->FolderIcon.Rect();
    b->FolderIcon.MouseDown(control, b->FolderIcon, r, r.MW(), r.MH(), IMouseMod(true));
    // At the root without an editor the click queues nothing, and root and listing stay as they
    // were.
    EXPECT_TRUE(b->PendingRequests.empty());
    EXPECT_EQ(b->RootFolder, dir);
    EXPECT_EQ(Listed(*b), (std::vector<std::string>{"a"}));
}

TEST_F(Editor, TheScrollThumbScrollsWithoutSelecting)
{
    // Ten rows of which about six fit.
    Build(IRECT(0.f, 0.f, 600.f, 187.f));
    // Only in-memory files are listed, so no disk scan is involved; the 187-high rect fits about
    // six of the ten rows.
    b->ShowDiskFiles = false;
    b->ShowRamFiles = true;
    for (int i = 0; i < 10; ++i)
        b->AddRamFile({Numbered("row", i), ""});
    Open();
    Show(dir);
    ASSERT_EQ(Listed(*b).size(), 10u);
    DataPixelBridge& bridge = b->FileTable.ScrollBridge;
    const IRECT bar = bridge.GetScrollBarRect();
    const IRECT table = b->FileTable.TablePlane.Rect();
    // The thumb is shorter than the table, which means there is content to scroll.
    ASSERT_LT(bar.H(), table.H());
    // x is two pixels inside the table's right edge, over the scroll bar, and y is five pixels
    // below the thumb's top.
    const float x = table.R - 2.f, y = bar.T + 5.f;

    const double start = bridge.DataStartPixel();
    editor.Move(x, y);
    editor.Press(x, y);
    // A press on the thumb starts a thumb drag instead of selecting the row beneath it.
    EXPECT_TRUE(b->ThumbDragging);
    editor.Drag(x, y + 10.f, 0.f, 10.f);
    editor.Release(x, y + 10.f);
    EXPECT_FALSE(b->ThumbDragging);
    EXPECT_EQ(b->GetSelected(), nullptr);
    // A thumb drag scales by table height over thumb height and moves the data start the opposite
    // way. With a thumb half the table's height, 10 pixels of drag move the start by -20.
    EXPECT_NEAR(bridge.DataStartPixel() - start, -10.0 * table.H() / bar.H(), 0.01);

    // A press elsewhere selects the row under it.
    editor.Press(table.MW(), table.T + 5.f);
    editor.Release(table.MW(), table.T + 5.f);
    EXPECT_NE(b->GetSelected(), nullptr);
}

TEST_F(Editor, TheWheelScrollsTheFolderBarAFifthAsFarAsTheFileList)
{
    // Twelve nested long-named folders make the folder chain wider than the folder bar, so the bar
    // has to scroll.
    std::string deep;
    for (int i = 0; i < 12; ++i)
        deep += Numbered("Folder with a long name ", i) + "/";
    File(deep + "x.wav");
    for (int i = 0; i < 40; ++i)
        File(Numbered("f", i) + ".wav");
    Open();
    Show(dir);
    b->UpdateFileList(dir, dir / deep, "", "");
    Settle(*b);
    for (int i = 0; i < 3; ++i)
    {
        editor.Frame(); // the folder buttons fit their labels
        b->OnIdle();
    }
    // The current (last) folder's button is scrolled into view at the right.
    DataPixelBridge& bar = b->FolderTable.ScrollBridge;
    const IRECT folders = b->FolderTable.TablePlane.Rect();
    ASSERT_LT(bar.DataStartPixel(), folders.L);
    double before = bar.DataStartPixel();
    editor.Wheel(folders.MW(), folders.MH(), 1.f);
    // One wheel notch moves the folder bar 0.2 of a button length; only the distance is checked,
    // not the direction.
    EXPECT_NEAR(std::fabs(bar.DataStartPixel() - before), 0.2 * b->FolderTable.RowHeight, 0.01);

    b->UpdateFileList(dir, dir, "", "");
    Settle(*b);
    editor.Frame();
    DataPixelBridge& list = b->FileTable.ScrollBridge;
    const IRECT files = b->FileTable.TablePlane.Rect();
    before = list.DataStartPixel();
    editor.Wheel(files.MW(), files.MH(), -1.f);
    // Over the file list one notch moves exactly one row height.
    EXPECT_NEAR(std::fabs(list.DataStartPixel() - before), b->FileTable.RowHeight, 0.01);
}

TEST_F(Editor, AClippedCellShowsItsWholeValueAsTooltip)
{
    File("a.wav");
    b->DefineAttribute("Name", 1.f, [](const Item& x, const Item& y) { return x.Name < y.Name; });
    // At 0.05 against Name's 1, the Note column gets a sliver of the sort bar, too narrow for the
    // long note.
    b->DefineAttribute("Note", 0.05f, [](const Item& x, const Item& y) { return x.Name < y.Name; });
    const std::string note = "a note far too long to be shown in a narrow column";
    b->FileItemSetupFunc = [&](Item& item)
    {
        item.AddAttribute("Name", item.Name);
        item.AddAttribute("Note", note);
    };
    Open();
    Show(dir);
    editor.Frame();
    const Item* item = ItemOf(b->FileTable.TopLevel().front());
    ASSERT_EQ(item->Attributes.size(), 2u);
    // After the frames only the note's cell is marked as clipped; the name fits its column.
    EXPECT_FALSE(item->Attributes[0].TextClipped);
    EXPECT_TRUE(item->Attributes[1].TextClipped);
    const VarTable::VarPtr row = b->FileTable.TopLevel().front();
    // The cells are found the same way rows are drawn: the row rect with its left and right gaps,
    // split by the sort-bar columns.
    const std::vector<IRECT> cells = b->GetColumnRects(b->GetRectLRGapped(row->Rect));
    editor.Move(cells[1].MW(), cells[1].MH());
    EXPECT_EQ(editor.hub.Tips->Tip.Text, note);
    // The tip is cleared, so the next check sees only what hovering over the Name cell sets.
    editor.hub.Tips->Tip.Text.clear();
    editor.Move(cells[0].MW(), cells[0].MH());
    EXPECT_EQ(editor.hub.Tips->Tip.Text, "");
}

} // namespace
} // namespace ZADRIX::test

namespace ZADRIX::test
{
namespace
{

// Themes a browser the way an owner does: members linked to palette colours.
struct Palette
{
    // Points each listed setting's Alias at one of the palette's colours, as an owner's theme
    // would. Members without an entry keep their own defaults.
    explicit Palette(FileBrowser& b)
    {
        FileBrowser::Settings& s = b.BrowserSettings;
        for (auto [member, colour] : {std::pair{&s.BG, &panel},
                                      {&s.Border, &line},
                                      {&s.FolderIconBG, &button},
                                      {&s.FolderIconBorder, &line},
                                      {&s.FolderText, &text},
                                      {&s.FolderBG, &button},
                                      {&s.FolderBorder, &line},
                                      {&s.FolderSelectedText, &text},
                                      {&s.FolderSelectedBG, &accent},
                                      {&s.FolderSelectedBorder, &line},
                                      {&s.SearchFieldText, &text},
                                      {&s.SearchFieldBG, &button},
                                      {&s.SortBarBG, &bar},
                                      {&s.SortBarBorder, &line},
                                      {&s.SortBarText, &text},
                                      {&s.FileListText, &text},
                                      {&s.FileListBG, &list},
                                      {&s.FileListHoverBG, &hover},
                                      {&s.FileListSelectedBorder, &accent},
                                      {&s.SpeakerBG, &accent},
                                      {&s.SpeakerBorder, &line},
                                      {&s.NextButtonBG, &button},
                                      {&s.NextButtonBorder, &line},
                                      {&s.PrevButtonBG, &button},
                                      {&s.PrevButtonBorder, &line}})
            member->Alias = colour;
    }
    // These members are initialised before the constructor body runs, so the aliases point at
    // finished colours that live as long as the Palette.
    ZadrixColor panel{IColor(255, 30, 32, 44)}, line{IColor(255, 90, 96, 120)},
        button{IColor(255, 52, 56, 76)};
    ZadrixColor text{IColor(255, 225, 228, 240)}, accent{IColor(255, 14, 150, 140)},
        bar{IColor(255, 44, 48, 66)};
    ZadrixColor list{IColor(255, 22, 24, 34)}, hover{IColor(255, 60, 64, 90)};
};

TEST_F(Editor, DrawsItsPartsInTheOwnersColours)
{
    for (const char* name : {"Kick 01.wav", "Kick 02.wav", "Snare.wav", "Drums/a.wav", "Loops/b.wav"})
        File(name, std::string(4096, 'x'));
    Palette palette(*b);
    b->DefineAttribute("Name", 1.f, [](const Item& x, const Item& y) { return x.Name < y.Name; });
    b->DefineAttribute("Size", 0.4f, [](const Item& x, const Item& y) { return x.Name < y.Name; });
    b->FileItemSetupFunc = [](Item& item)
    {
        item.AddAttribute("Name", item.Name);
        if (!item.IsFolder) item.AddAttribute("Size", "4 KB");
    };
    Open();
    Show(dir);
    b->SelectFileItemByPath(dir / "Kick 02.wav", false);
    editor.Frame();
    // A second frame follows the first so that layout settled during the first frame is drawn.
    editor.Frame();
    // When the environment variable is set, the back buffer is saved as browser.png in that
    // folder.
    if (const char* keep = std::getenv("PELVONAR_KEEP_SHOTS"))
        editor.G().SaveBackBufferPNG((fs::path(keep) / "browser.png").c_str());

    // Two colours count as the same when each of R, G and B differs by less than 8; alpha is not
    // compared.
    auto same = [](const IColor& a, const IColor& b)
    { return std::abs(a.R - b.R) < 8 && std::abs(a.G - b.G) < 8 && std::abs(a.B - b.B) < 8; };
    const IRECT bar = b->SortBar.Rect();
    // A point 60 pixels in from the sort bar's right end carries the bar colour.
    EXPECT_TRUE(same(editor.Pixel(static_cast<int>(bar.R - 60), static_cast<int>(bar.MH())),
                     palette.bar.FirstColor()));
    const IRECT table = b->FileTable.TablePlane.Rect();
    EXPECT_TRUE(same(editor.Pixel(static_cast<int>(table.MW()), static_cast<int>(table.B - 30)),
                     palette.list.FirstColor()));
    // The folder bar's button has widened to its label and shows it.
    ASSERT_EQ(b->FolderTable.TopLevel().size(), 1u);
    const VarTable::VarPtr button = b->FolderTable.TopLevel().front();
    // Wider than 100 pixels shows that the single root button has grown to fit its label.
    EXPECT_GT(button->Rect.W(), 100.f);
    // The current folder's button is filled with the selected colour, accent, sampled 6 pixels in
    // from its left edge.
    EXPECT_TRUE(same(editor.Pixel(static_cast<int>(button->Rect.L + 6), static_cast<int>(button->Rect.MH())),
                     palette.accent.FirstColor()));
    // The selected row is highlighted.
    const IRECT selected = b->FileTable.Selected.lock()->Rect;
    // The selected row's fill is the hover colour, sampled 40 pixels in from its right end; the
    // accent goes only to its border.
    EXPECT_TRUE(same(editor.Pixel(static_cast<int>(selected.R - 40), static_cast<int>(selected.MH())),
                     palette.hover.FirstColor()));
}

} // namespace
} // namespace ZADRIX::test
