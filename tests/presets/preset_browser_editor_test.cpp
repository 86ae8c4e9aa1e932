// The preset browser in a headless editor: inline options on the hovered row, two-click deletion,
// the factory-preset control, the folder inputs, the preset panel and the strip.
#include <climits>

#include "framework/graphics/icontrol.h"
#include "presets_fixture.h"
#include "support/test_paths.h"
#include "ui/plane_graphics.h"

namespace ZADRIX::test
{
namespace
{

using Item = FileBrowser::FileItem;

// Builds a disk preset for the fixture from the fake state of `sound`, with author "Ann" and tags
// "deep", and appends a trailing newline to what MakePreset returns.
std::string Doc(PresetManager& p, const std::string& sound)
{
    return p.MakePreset(FakeState(sound), "Ann", "deep") + "\n";
}

// Fixture with a headless editor whose browser lists three disk rows (the folder Drums and the
// presets kick and snare under Root()) and one in-memory preset, 808. Every helper drives the
// editor the way a pointer would and then runs a frame.
class BrowserEditor : public PresetsTest
{
  protected:
    void SetUp() override
    {
        editor.Open();
        // The icons, as the bundle has them.
        editor.G().AddResourcePath(PELVONAR_TEST_RESOURCE_DIR);
        // The only hard-coded preset is named 808, with a minimal document that has just an author
        // and a sound. The factory-mode cases below expect it alone when the list is set to
        // factory only.
        Build({{"808", "<ZadrixPreset><PresetHeader><PresetAuthor>Zadrix</PresetAuthor></PresetHeader>"
                       "<PresetPlugState><Sound>808</Sound></PresetPlugState></ZadrixPreset>\n"}});
        PresetManager& p = *presets;
        // Fixed rects keep the row and button positions that the tests compute the same from run
        // to run. The browser ends at x 990 and y 470, so a click at (1100, 480) falls outside it.
        p.AddPresetButton.Layout->SetRect(IRECT(10, 10, 50, 40), true);
        p.NewFolderButton.Layout->SetRect(IRECT(60, 10, 100, 40), true);
        p.FactoryPresetsButton.Layout->SetRect(IRECT(690, 10, 990, 40), true);
        p.Browser.MainPlane.Layout->SetRect(IRECT(10, 50, 990, 470), true);
        p.Browser.UpdateBounds();
        p.Attach(&editor.G(), 1);
        Write(Root() / "kick.ZadrixPelvonarPreset", Doc(p, "kick"));
        Write(Root() / "snare.ZadrixPelvonarPreset", Doc(p, "snare"));
        fs::create_directories(Root() / "Drums");
        // The files are written after Attach, so this Open is what lists them. The frame after it
        // lets the first idle step fill the table.
        Open(Root());
        Frame();
    }
    // The manager's idle step runs before the editor frame, so the frame draws what that step
    // changed.
    void Frame()
    {
        presets->OnIdle();
        editor.Frame();
    }
    // The rects are refreshed first, because they go stale when the list or hover changes. A row
    // is found by comparing the object behind each weak pointer with the item Row returns. A row
    // that is not on show adds a non-fatal failure and gives an empty rect.
    IRECT RowRect(const std::string& name, bool inMemory = false)
    {
        presets->Browser.FileTable.UpdateVarRects();
        const Item* item = Row(name, inMemory);
        for (const VarTable::VariableAndRect& entry : presets->Browser.FileTable.VarRects)
            if (const auto var = entry.Var.lock(); var && var.get() == item) return entry.Rect;
        ADD_FAILURE() << name << " is not on show";
        return {};
    }
    void Hover(const IRECT& r)
    {
        editor.Move(r.MW(), r.MH());
        Frame();
    }
    // The move comes before the press, so hover state is set as it would be for a real pointer.
    void Click(const IRECT& r)
    {
        editor.Move(r.MW(), r.MH());
        editor.Press(r.MW(), r.MH());
        editor.Release(r.MW(), r.MH());
        Frame();
    }
    void Select(const std::string& name, bool inMemory = false)
    {
        Click(RowRect(name, inMemory));
        // A fatal assertion in this void helper leaves only the helper; the test that calls it
        // goes on.
        ASSERT_NE(presets->Browser.GetSelected(), nullptr);
        ASSERT_EQ(presets->Browser.GetSelected()->Name, name);
    }
    static bool Shown(const Plane& p) { return !p.Hidden; }
};

TEST_F(BrowserEditor, InlineOptionsFollowTheHoveredRow)
{
    PresetManager& p = *presets;
    Select("kick");
    const IRECT row = RowRect("kick");
    Hover(row);
    const std::vector<IRECT> cells = p.Browser.GetColumnRects(row);
    // The options start at the left of the second column, and each is twice the row height wide.
    // With a row 20 high, w is 40: edit spans x0..x0+40 and delete spans x0+48..x0+88, which
    // leaves a gap of 0.2w.
    const float x0 = cells[1].L, h = row.H(), w = 2 * h;
    EXPECT_TRUE(Shown(p.EditPresetButton));
    EXPECT_TRUE(Shown(p.DeletePresetButton));
    EXPECT_FALSE(Shown(p.RenameFolderButton));
    EXPECT_EQ(p.EditPresetButton.Rect(), IRECT(x0, row.T, x0 + w, row.B));
    EXPECT_EQ(p.DeletePresetButton.Rect(), IRECT(x0 + 1.2f * w, row.T, x0 + 2.2f * w, row.B));

    // Options show only on the row that is both hovered and selected.
    Hover(RowRect("snare"));
    EXPECT_FALSE(Shown(p.EditPresetButton)) << "not the selected row";
    EXPECT_FALSE(Shown(p.EditPanel));

    Hover(RowRect("Drums"));
    EXPECT_TRUE(Shown(p.RenameFolderButton));
    EXPECT_TRUE(Shown(p.DeleteFolderButton));
    EXPECT_FALSE(Shown(p.EditPresetButton));

    Select("808", true);
    Hover(RowRect("808", true));
    EXPECT_TRUE(Shown(p.EditPresetButton));
    EXPECT_FALSE(Shown(p.DeletePresetButton)) << "a factory preset cannot be deleted";
}

// The first click only arms the delete and lights the button. Moving the pointer onto another row
// disarms it. A second click while armed moves the file to the trash and resets the work preset's
// name to "-".
TEST_F(BrowserEditor, DeleteTakesTwoClicksAndLeavingDisarms)
{
    PresetManager& p = *presets;
    Select("kick");
    Hover(RowRect("kick"));
    const IRECT del = p.DeletePresetButton.Rect();
    Click(del);
    EXPECT_TRUE(p.DeletePresetArmed);
    EXPECT_TRUE(p.DeletePresetButton.StateStyles.front().BGOn);
    // Out and back: the next click arms again.
    Hover(RowRect("snare"));
    EXPECT_FALSE(p.DeletePresetArmed);
    Hover(RowRect("kick"));
    Click(del);
    EXPECT_TRUE(p.DeletePresetArmed);
    // While the delete is armed, the file is still on disk.
    EXPECT_TRUE(fs::exists(Root() / "kick.ZadrixPelvonarPreset"));
    Click(del);
    EXPECT_FALSE(p.DeletePresetArmed);
    EXPECT_FALSE(p.DeletePresetButton.StateStyles.front().BGOn);
    EXPECT_FALSE(fs::exists(Root() / "kick.ZadrixPelvonarPreset"));
    EXPECT_TRUE(fs::exists(TrashFolder() / "kick.ZadrixPelvonarPreset"));
    EXPECT_EQ(p.Work.GetName(), "-");
}

TEST_F(BrowserEditor, FactoryControlKeepsTheModeClicked)
{
    PresetManager& p = *presets;
    Frame();
    // Hit rects are indexed by mode: 0 is disk only, 1 is mixed and 2 is factory only. The cases
    // are clicked out of order, so each click changes the mode. The last case leaves mode 1 in
    // force.
    const auto hits = p.FactoryModeHitRects;
    struct Case
    {
        IRECT at;
        int mode;
        std::vector<std::string> listed;
    } cases[] = {
        {hits[0], 0, {"Drums", "kick", "snare"}},
        {hits[2], 2, {"808"}},
        {hits[1], 1, {"Drums", "808", "kick", "snare"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        editor.Press(c.at.MW(), c.at.MH());
        editor.Release(c.at.MW(), c.at.MH());
        // Settle comes before Frame, so the listing is rebuilt before it is read.
        Settle();
        Frame();
        EXPECT_EQ(p.FactoryPresetMode, c.mode);
        EXPECT_EQ(Listed(), c.listed);
    }
    // The title steps on from the mode in force.
    const IRECT control = p.FactoryPresetsButton.Rect();
    // A click at 30% of the control's width, with mixed (1) in force, steps the mode on to 2.
    editor.Press(control.L + 0.3f * control.W(), control.MH());
    editor.Release(control.L + 0.3f * control.W(), control.MH());
    EXPECT_EQ(p.FactoryPresetMode, 2);
    // The folder bar takes clicks again once disk rows are back.
    p.SetShowFactoryPresets(PresetManager::kFactoryMixed, true);
    Settle();
    EXPECT_FALSE(p.Browser.FolderTable.TablePlane.IgnoreMouse);
}

TEST_F(BrowserEditor, NewFolderNamesOnlyWhatWasTyped)
{
    PresetManager& p = *presets;
    struct Case
    {
        std::string typed;
        bool made;
    } cases[] = {
        {"", false}, {"New Folder", false}, {"new folder", true}, {"New Folder 2", true}, {"a/b", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        Click(p.NewFolderButton.Rect());
        EXPECT_TRUE(Shown(p.NewFolderInput));
        EXPECT_FALSE(Shown(p.NewFolderButton));
        EXPECT_EQ(p.NewFolderInput.Rect().W(), 2 * p.NewFolderButton.Rect().W());
        EXPECT_EQ(p.FolderNameText, "New Folder");
        ASSERT_TRUE(editor.hub.TextEntry->OnDone);
        // No inline option while a name is typed.
        Hover(RowRect("Drums"));
        EXPECT_FALSE(Shown(p.RenameFolderButton));
        // OnDone is called directly, as a finished entry would call it. RemovePending and OnIdle
        // then close the entry, so the button shows again.
        editor.hub.TextEntry->OnDone(c.typed.c_str());
        editor.hub.TextEntry->RemovePending = true;
        editor.hub.TextEntry->OnIdle();
        // The check is skipped for an empty name, because Root() / "" is the root itself and is
        // always a directory.
        if (!c.typed.empty())
        {
            EXPECT_EQ(fs::is_directory(Root() / c.typed), c.made);
        }
        EXPECT_FALSE(Shown(p.NewFolderInput));
        EXPECT_TRUE(Shown(p.NewFolderButton));
        Settle();
    }
}

TEST_F(BrowserEditor, PanelLabelsAndWritesPresets)
{
    PresetManager& p = *presets;
    PresetPanel& panel = p.Panel;
    auto setName = [&](const std::string& text)
    {
        PresetPanel::AttributeMod* name = panel.Field("Name");
        ASSERT_NE(name, nullptr);
        name->Input.Changer.OnTextEntryCompletion(text);
    };
    auto label = [&] { return panel.SaveButton.StateStyles.front().Text; };

    Click(p.AddPresetButton.Rect());
    EXPECT_TRUE(panel.IsShown());
    EXPECT_FALSE(panel.Anchored);
    EXPECT_EQ(panel.Field("Name")->Text, "-") << "the work preset's name";
    // The save label reads "New" for a name that no file has, and "Update" once a preset of that
    // name exists in the folder.
    setName("fresh");
    EXPECT_EQ(label(), "New");
    setName("kick");
    EXPECT_EQ(label(), "Update") << "a preset of that name is in the folder";
    setName("");
    EXPECT_TRUE(panel.SaveButton.IgnoreMouse) << "no name, no save";
    // Names are cut to 100 characters: 150 typed leaves 100.
    setName(std::string(150, 'x'));
    EXPECT_EQ(panel.Field("Name")->Text.size(), 100u);

    // A save that is refused keeps the panel open with what was typed.
    setName("a/b");
    Click(panel.SaveButton.Rect());
    EXPECT_TRUE(panel.IsShown());
    EXPECT_EQ(panel.Field("Name")->Text, "a/b");

    // Saving over a preset of the same name keeps the old one in the trash.
    setName("kick");
    // `sound` feeds the fake state, so the new file holds "new kick" and can be told apart from
    // the trashed file, which holds "<Sound>kick".
    sound = "new kick";
    Click(panel.SaveButton.Rect());
    EXPECT_FALSE(panel.IsShown());
    EXPECT_NE(ReadFile((Root() / "kick.ZadrixPelvonarPreset").string()).find("new kick"), std::string::npos);
    EXPECT_NE(ReadFile((TrashFolder() / "kick.ZadrixPelvonarPreset").string()).find("<Sound>kick"),
              std::string::npos);
    EXPECT_EQ(panel.SaveButton.StateStyles.front().ContentScale, 0.7f);
    Settle();
    Frame();

    // Editing a user preset and saving it under a new name renames it.
    Select("snare");
    Hover(RowRect("snare"));
    // The edit button anchors the panel to the row and fills in its name. Saving under a new name
    // writes the new file and moves the old one to the trash.
    Click(p.EditPresetButton.Rect());
    EXPECT_TRUE(panel.Anchored);
    EXPECT_EQ(panel.Field("Name")->Text, "snare");
    EXPECT_EQ(label(), "Update");
    setName("snare 2");
    Click(panel.SaveButton.Rect());
    EXPECT_TRUE(fs::exists(Root() / "snare 2.ZadrixPelvonarPreset"));
    EXPECT_FALSE(fs::exists(Root() / "snare.ZadrixPelvonarPreset"));
    EXPECT_TRUE(fs::exists(TrashFolder() / "snare.ZadrixPelvonarPreset"));
    Settle();
    Frame();

    // A click beside the panel closes it without writing.
    Click(p.AddPresetButton.Rect());
    setName("never");
    Click(IRECT(1100, 480, 1110, 490));
    EXPECT_FALSE(panel.IsShown());
    EXPECT_FALSE(fs::exists(Root() / "never.ZadrixPelvonarPreset"));
}

TEST_F(BrowserEditor, StripShowsTheWorkPresetAndStepsThroughTheList)
{
    PresetManager& p = *presets;
    PresetRemoteControl& strip = p.RemoteControl;
    // The strip is built here with the editor hub's master node, because the fixture does not
    // build it.
    strip.Construct(&p, &editor.hub, "PresetManager:PresetRemoteControl", -1, nullptr, nullptr,
                    &editor.hub.Master->Node(), true, false);
    strip.MainPlane.Layout->SetRect(IRECT(400, 440, 600, 470), true);
    // Without the control it should sit under, the strip goes on top of everything.
    const int before = editor.G().NControls();
    // Attaching at -1 adds five controls after those already there. The main plane comes first, at
    // `before`, and the save button comes last, at before+4.
    strip.Attach(&editor.G(), -1);
    ASSERT_EQ(editor.G().NControls(), before + 5);
    EXPECT_EQ(editor.G().GetControlIdx(strip.SaveButton.Control), before + 4);
    EXPECT_EQ(editor.G().GetControlIdx(strip.MainPlane.Control), before);

    EXPECT_EQ(strip.DisplayText(), "-");
    p.Work.IsAltered = true;
    EXPECT_EQ(strip.DisplayText(), "-") << "no star without a preset";
    Select("kick");
    EXPECT_EQ(strip.DisplayText(), "kick");
    p.Work.IsAltered = true;
    EXPECT_EQ(strip.DisplayText(), "*kick");

    const IRECT r = strip.MainPlane.Rect();
    const float h = r.H();
    // The strip's rect is 400..600 by 440..470, so h is 30. The name display then starts at 433,
    // and the save button spans 433..567 across and 443..467 down.
    strip.SetBounds(true, false);
    EXPECT_EQ(strip.NameDisplay.Rect().L, r.L + 1.1f * h);
    EXPECT_EQ(strip.SaveButton.Rect(), IRECT(r.L + 1.1f * h, r.T + 0.1f * h, r.R - 1.1f * h, r.T + 0.9f * h));
    strip.SetBounds(false, false);

    // Next steps to the next preset row in the next idle step and loads it.
    p.PlugStateLoadPending = false;
    const IRECT next = strip.NextButton.Rect();
    editor.Move(next.MW(), next.MH());
    editor.Press(next.MW(), next.MH());
    editor.Release(next.MW(), next.MH());
    // A click on next only records the step. The frame's idle step then moves the selection to the
    // next row, resets StripStep to -1 and requests a load.
    EXPECT_EQ(p.StripStep, 1);
    Frame();
    EXPECT_EQ(p.StripStep, -1);
    EXPECT_EQ(p.Browser.GetSelected()->Name, "snare");
    EXPECT_TRUE(p.PlugStateLoadPending);

    // A name wider than the display is cut and told in full on hover.
    fs::rename(Root() / "snare.ZadrixPelvonarPreset",
               Root() / "a name far too long for the strip of the main window.ZadrixPelvonarPreset");
    // The work path follows the renamed file, and RePaint plus a frame measure the new name
    // against the display's width.
    p.Work.Path = Root() / "a name far too long for the strip of the main window.ZadrixPelvonarPreset";
    strip.NameDisplay.RePaint(nullptr);
    Frame();
    EXPECT_TRUE(strip.NameIsCut);
    std::string told;
    editor.hub.SetToolTip = [&told](const IRECT&, const std::string& text) { told = text; };
    const IRECT name = strip.NameDisplay.Rect();
    editor.Move(name.MW(), name.MH());
    EXPECT_EQ(told, "a name far too long for the strip of the main window");

    // A preset larger than a state may be is refused unread: the strip tells so, in full on hover,
    // until the work preset changes.
    const fs::path huge = Root() / "huge.ZadrixPelvonarPreset";
    Write(huge, "");
    // The file is 64 MiB plus one byte (67108865 bytes), just over the limit. It is refused from
    // its size alone, so no load is requested.
    fs::resize_file(huge, (std::uintmax_t{64} << 20) + 1);
    Open(Root());
    p.PlugStateLoadPending = false;
    Click(RowRect("huge"));
    EXPECT_FALSE(p.PlugStateLoadPending);
    // The list shows the preset the instrument stands on selected again.
    ASSERT_NE(p.Browser.GetSelected(), nullptr);
    // After the refusal, the selection goes back to the row of the preset that is loaded.
    EXPECT_EQ(p.Browser.GetSelected()->Path, p.Work.Path);
    const std::string notice = "Too large to load (over 64 MB): huge";
    EXPECT_EQ(strip.ShownText, notice);
    ASSERT_TRUE(strip.NameIsCut);
    editor.Move(name.MW() + 1.f, name.MH());
    EXPECT_EQ(told, notice);
    // Any change of the work preset, here a flip of the altered flag, replaces the notice.
    p.Work.IsAltered = !p.Work.IsAltered;
    Frame();
    EXPECT_NE(strip.ShownText, notice);
}

// The whole browser drawn: rows, the factory control with the mode in force, the inline options of
// the selected preset and the strip; with PELVONAR_KEEP_SHOTS set to a folder, a picture of it.
TEST_F(BrowserEditor, DrawsItsParts)
{
    PresetManager& p = *presets;
    // Colours as a theme would give them.
    FileBrowser::Settings& c = p.Browser.BrowserSettings;
    // Fixed colours stand in for a theme, so the saved picture uses plain text, list and line
    // colours.
    const IColor text(255, 230, 230, 240), list(255, 24, 18, 60), line(255, 90, 80, 150);
    for (ZadrixColor* colour : {&c.FileListText, &c.FolderText, &c.SortBarText, &c.FileListSelectedText,
                                &c.SearchFieldText, &c.FolderSelectedText})
        *colour = ZadrixColor(text);
    for (ZadrixColor* colour : {&c.BG, &c.FileListBG, &c.SortBarBG, &c.FolderBG, &c.SearchFieldBG})
        *colour = ZadrixColor(list);
    for (ZadrixColor* colour : {&c.FileListSelectedBG, &c.FileListHoverBG, &c.FolderSelectedBG, &c.Border})
        *colour = ZadrixColor(line);
    PresetRemoteControl& strip = p.RemoteControl;
    strip.Construct(&p, &editor.hub, "PresetManager:PresetRemoteControl", -1, nullptr, nullptr,
                    &editor.hub.Master->Node(), true, false);
    strip.MainPlane.Layout->SetRect(IRECT(400, 474, 700, 498), true);
    strip.Attach(&editor.G(), -1);
    Select("kick");
    p.Work.IsAltered = true;
    Hover(RowRect("kick"));
    editor.G().SetAllControlsDirty();
    // Two frames are run, so controls changed while the first frame drew are drawn again in the
    // second, before the shot.
    Frame();
    Frame();
    EXPECT_EQ(strip.ShownText, "*kick") << "the star shows once the sound changed";
    // The selected "Mixed" segment is drawn at full strength, the others at half.
    const IRECT mixed = p.FactoryModeHitRects[1];
    EXPECT_GT(mixed.W(), 0.f);
    // A picture is written only when PELVONAR_KEEP_SHOTS names a folder. Without it, the test
    // checks state only.
    if (const char* keep = std::getenv("PELVONAR_KEEP_SHOTS"))
        editor.G().SaveBackBufferPNG((fs::path(keep) / "preset_browser.png").c_str());
    // The edit button is clicked while its row is hovered, so the second shot shows the panel
    // anchored to the row.
    Click(p.EditPresetButton.Rect());
    editor.G().SetAllControlsDirty();
    Frame();
    if (const char* keep = std::getenv("PELVONAR_KEEP_SHOTS"))
        editor.G().SaveBackBufferPNG((fs::path(keep) / "preset_browser_panel.png").c_str());
    EXPECT_TRUE(p.Panel.IsShown());
}

} // namespace
} // namespace ZADRIX::test
