#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "headless_editor.h"
#include "ui/context_menu.h"
#include "ui/cursor_animation.h"
#include "ui/notice.h"
#include "ui/plane_graphics.h"
#include "ui/plug_master.h"
#include "ui/text_entry_helper.h"
#include "ui/tool_tips.h"

namespace ZADRIX::test
{
namespace
{

// ---------------------------------------------------------------- tooltips

struct ToolTipFixture : ::testing::Test
{
    void SetUp() override
    {
        editor.hub.Tips = std::make_unique<ToolTips>(&editor.hub, "ToolTips");
        tips = editor.hub.Tips.get();
        editor.hub.SetToolTip = [this](const IRECT& r, const std::string& text)
        {
            tips->Tip.Rect = r;
            tips->Tip.Text = text;
        };
        editor.Open();
        const IRECT rect(100, 100, 300, 200);
        target.ConstructAndRegister(&editor.hub, "B:Target", -1, &rect, nullptr, nullptr, false);
        target.ToolTip = "Line one<br>Line two";
        target.Attach(&editor.G(), -1);
        tips->Attach(&editor.G(), -1);
    }

    // One frame every 16 ms until `ms` have passed; true when the tip showed
    // in the last frame.
    bool RunFor(int ms)
    {
        for (int t = 0; t < ms; t += 16)
        {
            editor.nowMs += 16;
            editor.Frame();
        }
        return Shown();
    }
    bool Shown() const { return tips->Overlay.Rect() == IRECT(0, 0, 1200, 500); }

    HeadlessEditor editor;
    ToolTips* tips = nullptr; // the hub owns it
    Plane target;
};

TEST_F(ToolTipFixture, ShowsAfter750msOfStillnessAndHidesOnMovement)
{
    editor.Move(150, 150);
    editor.Frame(); // the rest begins here
    editor.nowMs += 749;
    editor.Frame();
    EXPECT_FALSE(Shown());
    editor.nowMs += 1;
    editor.Frame();
    EXPECT_TRUE(Shown());
    editor.Move(156, 150);
    editor.Frame();
    EXPECT_FALSE(Shown());
}

TEST_F(ToolTipFixture, RestingOutsideTheTipAreaOrWhileDisabledShowsNothing)
{
    editor.Move(150, 150); // sets the tip area
    editor.Move(500, 400);
    editor.Frame();
    EXPECT_FALSE(RunFor(1600));
    tips->Enabled = false;
    editor.Move(150, 150);
    editor.Frame();
    EXPECT_FALSE(RunFor(1600));
    tips->Enabled = true;
    editor.Frame();
    EXPECT_FALSE(RunFor(700)); // the rest restarts when enabled again
    EXPECT_TRUE(RunFor(100));
}

// The wait runs from the frame at which the pointer came to rest, at any frame rate and for any
// delay: the positions of the move before it must not add to it.
TEST_F(ToolTipFixture, ShowsTheDelayAfterThePointerComesToRest)
{
    struct Case
    {
        float delayMs;
        int frameMs;
    };
    for (const Case& c : {Case{750.f, 16}, Case{750.f, 33}, Case{400.f, 16}, Case{1500.f, 20}})
    {
        SCOPED_TRACE(std::to_string(c.delayMs) + " ms at a frame every " + std::to_string(c.frameMs) + " ms");
        tips->ShowDelay = c.delayMs;
        for (int i = 0; i <= 20; ++i) // 8 pixels a frame into the tip's area
        {
            editor.Move(110.f + 8.f * static_cast<float>(i), 150.f);
            editor.nowMs += c.frameMs;
            editor.Frame();
        }
        const int64_t rest = editor.nowMs; // the first frame with the pointer where it rests
        while (editor.nowMs - rest < static_cast<int64_t>(c.delayMs))
        {
            ASSERT_FALSE(Shown()) << editor.nowMs - rest << " ms into the rest";
            editor.nowMs += c.frameMs;
            editor.Frame();
        }
        EXPECT_TRUE(Shown()) << "still hidden " << editor.nowMs - rest << " ms into the rest";
    }
}

// A tip posted with the rows it describes stands beside them; another tip written in its place
// later goes where it fits, rows or not.
TEST_F(ToolTipFixture, TheBoxLeavesTheAreaPostedWithItsTipFree)
{
    const IRECT rows(100, 100, 300, 200);
    editor.Move(150, 150);
    tips->Post(rows, "About the rows", rows); // after the target's own
    editor.Frame();
    ASSERT_TRUE(RunFor(800));
    EXPECT_FALSE(tips->Box == IRECT::MakeNone());
    EXPECT_FALSE(tips->Box.Intersects(rows)) << tips->Box.L << ", " << tips->Box.T;

    tips->Tip.Text = "Another"; // as a panel writes its tip
    editor.Frame();
    const float anchor = ReferenceLength(IRECT(0, 0, 1200, 500)) * 0.25f;
    EXPECT_LT(tips->Box.MH() - 150.f, 3.f * anchor) << "back beside the pointer";
    EXPECT_TRUE(tips->Box.Intersects(rows));
}

// A tip beside a control at the window's edge keeps its whole box, rounded corners and all, inside
// the window.
TEST_F(ToolTipFixture, TheBoxStaysInsideTheWindow)
{
    const IRECT window(0, 0, 1200, 500);
    for (const auto& [x, y] : {std::pair{2.f, 250.f}, {1198.f, 250.f}, {600.f, 2.f}, {600.f, 498.f}})
    {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        editor.Move(x, y);
        tips->Tip = {window, "A tip wide enough to reach beyond either edge of the window when it is "
                             "placed beside a pointer near that edge<br>and a second line"};
        editor.Frame();
        ASSERT_TRUE(RunFor(800));
        EXPECT_TRUE(window.Contains(tips->Box))
            << tips->Box.L << ", " << tips->Box.T << ", " << tips->Box.R << ", " << tips->Box.B;
    }
}

// A tip belongs to a shown control under the pointer. A control that posted its tip and was then
// moved away (laid out again while the pointer rests, as a rebuilt panel is), hidden, removed or
// destroyed leaves no tip behind, even where its old rectangle still holds the pointer; one that
// grows under the pointer keeps it.
TEST_F(ToolTipFixture, NoTipOfAControlMovedHiddenOrRemovedFromUnderThePointer)
{
    editor.hub.SetToolTip = [this](const IRECT& r, const std::string& text) { tips->Set(r, text); };
    struct Case
    {
        const char* name;
        std::function<void(std::unique_ptr<Plane>&)> change;
        bool shown;
    };
    const Case cases[] = {
        {"left where it is", [](std::unique_ptr<Plane>&) {}, true},
        {"grown under the pointer",
         [](std::unique_ptr<Plane>& p) { p->Layout->SetRect(IRECT(450, 250, 750, 450), true); }, true},
        {"moved away", [](std::unique_ptr<Plane>& p) { p->Layout->SetRect(IRECT(20, 400, 80, 460), true); },
         false},
        {"hidden", [](std::unique_ptr<Plane>& p) { p->Hide(true); }, false},
        {"removed", [](std::unique_ptr<Plane>& p) { p->Detach(); }, false},
        {"destroyed", [](std::unique_ptr<Plane>& p) { p.reset(); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const IRECT rect(500, 300, 700, 400);
        auto button = std::make_unique<Plane>();
        button->ConstructAndRegister(&editor.hub, "B:Button", -1, &rect, nullptr, nullptr, false);
        button->ToolTip = "Opens the button's panel";
        button->Attach(&editor.G(), -1);
        editor.Move(550, 350); // the button posts its tip
        ASSERT_EQ(tips->Tip.Text, "Opens the button's panel");
        c.change(button);
        editor.Frame();
        EXPECT_EQ(RunFor(800), c.shown);
        if (button) button->Detach();
        editor.Move(900, 50); // off every control: the next case posts its tip afresh
        RunFor(32);
    }
}

// ---------------------------------------------------------------- notice

// A message waits while the window is closed, shows from the first frame that draws it for
// Notice::kShowMs or until a press on it, and covers only its own box.
TEST(NoticeOverlay, ShowsFromItsFirstFrameUntilItsTimeOrAPressAndCoversOnlyItsBox)
{
    HeadlessEditor editor;
    editor.hub.Notices = std::make_unique<Notice>(&editor.hub, "Notice");
    Notice& notice = *editor.hub.Notices;
    notice.Show("First line<br>Second line");
    editor.nowMs += 60'000; // the window opens long after the message came

    editor.Open();
    notice.Attach(&editor.G(), -1);
    editor.Frame();
    const IRECT box = notice.Overlay.Rect();
    EXPECT_GT(box.W(), 10.f);
    EXPECT_LT(box.W(), 1200.f);
    EXPECT_GT(box.H(), 10.f);
    EXPECT_LT(box.H(), 250.f);
    EXPECT_NE(editor.Pixel(static_cast<int>(box.MW()), static_cast<int>(box.T) + 2), IColor(0, 0, 0, 0));

    editor.nowMs += Notice::kShowMs - 1;
    editor.Frame();
    EXPECT_EQ(notice.Text(), "First line<br>Second line");
    editor.nowMs += 1;
    editor.Frame();
    EXPECT_TRUE(notice.Text().empty());
    EXPECT_LT(notice.Overlay.Rect().W(), 3.f);

    notice.Show("Another");
    editor.Frame();
    const IRECT again = notice.Overlay.Rect();
    editor.Press(again.MW(), again.MH());
    editor.Release(again.MW(), again.MH());
    EXPECT_TRUE(notice.Text().empty());
}

// ---------------------------------------------------------------- context menu

struct MenuFixture : ::testing::Test
{
    void SetUp() override
    {
        editor.hub.Menu = std::make_unique<ContextMenu>(&editor.hub, "ContextMenu");
        menu = editor.hub.Menu.get();
        editor.Open();
        menu->Attach(&editor.G(), -1);
    }

    ContextMenu::Menu FourEntries()
    {
        ContextMenu::Menu m;
        m.Rect = IRECT(100, 100, 200, 200);
        for (int i = 0; i < 4; ++i)
            m.Points.emplace_back("Entry " + std::to_string(i),
                                  [this, i] { log.push_back("action" + std::to_string(i)); });
        m.OnClose = [this](float, float) { log.push_back("close"); };
        return m;
    }

    HeadlessEditor editor;
    ContextMenu* menu = nullptr; // the hub owns it
    std::vector<std::string> log;
};

TEST_F(MenuFixture, PressRunsTheEntrysActionThenClosesOnce)
{
    menu->SetContextMenu(FourEntries());
    editor.Frame();
    EXPECT_TRUE(menu->IsOpen());
    EXPECT_FALSE(menu->Overlay.Control->IsHidden());
    editor.Press(150, 160); // row 2 of 25-pixel rows
    editor.Release(150, 160);
    EXPECT_EQ(log, (std::vector<std::string>{"action2", "close"}));
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_TRUE(menu->Overlay.Control->IsHidden());
}

TEST_F(MenuFixture, PressOnARowBoundaryRunsExactlyOneEntry)
{
    menu->SetContextMenu(FourEntries());
    editor.Press(150, 150); // the edge shared by rows 1 and 2
    EXPECT_EQ(log, (std::vector<std::string>{"action1", "close"}));
}

TEST_F(MenuFixture, ActionThatOpensAnotherMenuLeavesItOpen)
{
    ContextMenu::Menu first = FourEntries();
    first.Points[0].Action = [this]
    {
        log.push_back("open second");
        ContextMenu::Menu second;
        second.Rect = IRECT(300, 100, 400, 150);
        second.Points.emplace_back("Only", [this] { log.push_back("second action"); });
        menu->SetContextMenu(second);
    };
    menu->SetContextMenu(first);
    editor.Press(150, 110);
    EXPECT_EQ(log, (std::vector<std::string>{"open second"}));
    ASSERT_TRUE(menu->IsOpen());
    EXPECT_EQ(menu->CurrentMenu.Points.front().Text, "Only");
}

TEST_F(MenuFixture, EntryWithItsOwnPressKeepsTheMenuOpenUntilRelease)
{
    ContextMenu::Menu m = FourEntries();
    m.Points[0].OnMouseDown = [this](float, float, const IMouseMod&) { log.push_back("down"); };
    m.Points[0].OnMouseDrag = [this](float, float, float, float, const IMouseMod&) { log.push_back("drag"); };
    m.Points[0].OnMouseUp = [this](float, float, const IMouseMod&) { log.push_back("up"); };
    menu->SetContextMenu(m);
    editor.Press(150, 110);
    EXPECT_TRUE(menu->IsOpen());
    editor.Drag(160, 110, 10, 0);
    editor.Release(160, 110);
    EXPECT_EQ(log, (std::vector<std::string>{"down", "drag", "up", "close"}));
    EXPECT_FALSE(menu->IsOpen());
}

TEST_F(MenuFixture, KeepOpenEntryProtectsClicksInsideTheMenuOnly)
{
    ContextMenu::Menu m = FourEntries();
    m.Points[0].KeepOpen = true;
    menu->SetContextMenu(m);
    editor.Press(150, 110);
    editor.Release(150, 110);
    editor.Press(150, 185);
    editor.Release(150, 185);
    EXPECT_EQ(log, (std::vector<std::string>{"action0", "action3"}));
    EXPECT_TRUE(menu->IsOpen());
    editor.Press(600, 300);
    editor.Release(600, 300);
    EXPECT_EQ(log.back(), "close");
    EXPECT_FALSE(menu->IsOpen());
}

TEST_F(MenuFixture, PressOutsideEveryEntryClosesAtRelease)
{
    menu->SetContextMenu(FourEntries());
    editor.Press(600, 300);
    EXPECT_TRUE(menu->IsOpen());
    editor.Release(600, 300);
    EXPECT_EQ(log, (std::vector<std::string>{"close"}));
}

TEST_F(MenuFixture, EditorResizeClosesWithoutOnClose)
{
    menu->SetContextMenu(FourEntries());
    editor.hub.Master->Node().SetRect(IRECT(0, 0, 1000, 400), true);
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_TRUE(log.empty());
}

TEST_F(MenuFixture, EscapeClosesTheMenuWithItsOnClose)
{
    menu->SetContextMenu(FourEntries());
    editor.Frame();
    editor.Move(500, 400); // the open menu covers the editor: keys reach it anywhere
    IKeyPress other("a", kVK_A);
    EXPECT_FALSE(editor.G().OnKeyDown(500, 400, other));
    EXPECT_TRUE(menu->IsOpen());
    IKeyPress escape("", kVK_ESCAPE);
    EXPECT_TRUE(editor.G().OnKeyDown(500, 400, escape));
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(log, (std::vector<std::string>{"close"}));
}

// A menu that opens takes the tip of what lies under it away; its entries' own tips show once the
// pointer rests on them, beside the menu.
TEST_F(MenuFixture, AMenuDropsTheTipUnderItAndShowsItsEntriesTipsBesideIt)
{
    editor.hub.Tips = std::make_unique<ToolTips>(&editor.hub, "ToolTips");
    ToolTips& tips = *editor.hub.Tips;
    tips.Attach(&editor.G(), -1);
    tips.Tip = {IRECT(0, 0, 1200, 500), "A tip"};
    auto shown = [&] { return tips.Overlay.Rect() == IRECT(0, 0, 1200, 500); };
    auto restFor = [&](int ms)
    {
        for (int t = 0; t < ms; t += 16)
        {
            editor.nowMs += 16;
            editor.Frame();
        }
    };
    editor.Move(150, 150);
    restFor(800);
    ASSERT_TRUE(shown());
    ContextMenu::Menu entries = FourEntries();
    for (int i = 0; i < 4; ++i)
        entries.Points[static_cast<size_t>(i)].OnMouseOver = [&tips, i](float x, float y, const IMouseMod&) {
            tips.Tip = {IRECT(x - 10, y - 10, x + 10, y + 10), "Entry " + std::to_string(i)};
        };
    menu->SetContextMenu(entries);
    restFor(32);
    EXPECT_FALSE(shown());
    restFor(1600);
    EXPECT_FALSE(shown()) << "the tip under the menu is gone";

    editor.Move(150, 160); // onto the third entry
    restFor(800);
    ASSERT_TRUE(shown());
    EXPECT_EQ(tips.Tip.Text, "Entry 2");
    EXPECT_FALSE(tips.Box.Intersects(menu->CurrentMenu.Rect)) << tips.Box.L << ", " << tips.Box.T;

    // Folded rows are not the menu's: the tip may stand where they would be.
    for (size_t i = 0; i < 3; ++i)
        menu->CurrentMenu.Points[i].Hidden = true;
    EXPECT_EQ(menu->ShownBox(), IRECT(100, 175, 200, 200));
    editor.Press(500, 400);
    editor.Release(500, 400);
    ASSERT_FALSE(menu->IsOpen());
}

TEST_F(MenuFixture, EmptyActionOnlyCloses)
{
    ContextMenu::Menu m = FourEntries();
    m.Points[1].Action = nullptr;
    menu->SetContextMenu(m);
    editor.Press(150, 130);
    EXPECT_EQ(log, (std::vector<std::string>{"close"}));
}

// ---------------------------------------------------------------- text entry

// Both overlays are planes of the whole editor: under the PlugMaster's node, drawn
// every frame, without a style of their own; the menu starts hidden, the tooltips
// never take the mouse.
TEST(Overlays, HangUnderThePlugMasterAndDrawEveryFrame)
{
    HeadlessEditor editor;
    editor.hub.Tips = std::make_unique<ToolTips>(&editor.hub, "ToolTips");
    editor.hub.Menu = std::make_unique<ContextMenu>(&editor.hub, "ContextMenu");
    for (const Plane* overlay : {&editor.hub.Tips->Overlay, &editor.hub.Menu->Overlay})
    {
        EXPECT_EQ(overlay->Layout->Parent.lock().get(), &editor.hub.Master->Node()) << overlay->Name();
        EXPECT_TRUE(overlay->AlwaysDirty) << overlay->Name();
        EXPECT_FALSE(overlay->DrawStyleEnabled) << overlay->Name();
    }
    EXPECT_TRUE(editor.hub.Menu->Overlay.Hidden);
    EXPECT_TRUE(editor.hub.Tips->Overlay.IgnoreMouse);
    EXPECT_FALSE(editor.hub.Tips->Overlay.Layered);
}

struct TextEntryFixture : ::testing::Test
{
    void TearDown() override { editor.Close(); }

    void Create(int& owner, const std::string& text)
    {
        entry.Create(
            &owner, IRECT(100, 100, 300, 120), text, IText(), [this](const char* s) { done.push_back(s); },
            0.2f, 0.05f, IPattern(COLOR_WHITE));
    }
    int Facilitators()
    {
        int n = 0;
        editor.G().ForAllControls(
            [&](IControl& c)
            { n += dynamic_cast<TextEntryHelper::TextEntryControlFacilitator*>(&c) ? 1 : 0; });
        return n;
    }

    HeadlessEditor editor;
    TextEntryHelper entry{&editor.hub};
    std::vector<std::string> done;
    int ownerA = 0, ownerB = 0;
};

TEST_F(TextEntryFixture, WithoutAnEditorNothingIsRecorded)
{
    Create(ownerA, "12");
    EXPECT_EQ(entry.Owner, nullptr);
    editor.Open();
    Create(ownerB, "34");
    EXPECT_EQ(entry.Owner, &ownerB);
}

TEST_F(TextEntryFixture, FrameNumbersAndCancelByAPressOutside)
{
    editor.Open();
    Create(ownerA, "initial");
    ASSERT_NE(entry.Facilitator, nullptr);
    EXPECT_FLOAT_EQ(entry.Facilitator->FrameRadius, 4.f);
    EXPECT_FLOAT_EQ(entry.Facilitator->FrameWidth, 1.f);
    EXPECT_EQ(entry.Facilitator->GetRECT(), IRECT(0, 0, 1200, 500));
    editor.Frame(); // asks the framework for its field
    EXPECT_NEAR(entry.NativeRect.L, 100 + 8 / std::numbers::pi, 1e-4);
    EXPECT_TRUE(editor.G().IsInTextEntry());
    editor.Press(150, 110, IMouseMod(true)); // inside the frame: the entry stays
    EXPECT_TRUE(done.empty());
    editor.Press(600, 300);
    ASSERT_EQ(done, (std::vector<std::string>{"initial"}));
    entry.Facilitator->OnTextEntryCompletion("typed", 0); // a late second report
    EXPECT_EQ(done.size(), 1u);
    editor.idle.RunOnIdleFuncs();
    EXPECT_EQ(entry.Facilitator, nullptr);
    EXPECT_EQ(entry.Owner, nullptr);
}

TEST_F(TextEntryFixture, ReopeningFromTheCompletionNeverStacksASecondCatcher)
{
    editor.Open();
    entry.Create(
        &ownerA, IRECT(100, 100, 300, 120), "a", IText(),
        [this](const char*)
        {
            Create(ownerB, "b"); // before the idle step removed the first
        },
        0.2f, 0.05f, IPattern(COLOR_WHITE));
    editor.Frame();
    entry.Facilitator->OnTextEntryCompletion("x", 0);
    EXPECT_EQ(Facilitators(), 1);
    editor.idle.RunOnIdleFuncs();
    editor.Frame();
    EXPECT_EQ(Facilitators(), 0);
    Create(ownerB, "b");
    EXPECT_EQ(Facilitators(), 1);
}

TEST_F(TextEntryFixture, ClosingTheEditorWithAnOpenEntryFreesTheService)
{
    editor.Open();
    Create(ownerA, "a");
    editor.Close();
    EXPECT_EQ(entry.Owner, nullptr);
    editor.Open();
    Create(ownerB, "b");
    EXPECT_EQ(entry.Owner, &ownerB);
}

TEST_F(TextEntryFixture, SecondOpenerIsIgnoredWhileAnEntryIsOpen)
{
    editor.Open();
    Create(ownerA, "a");
    Create(ownerB, "b");
    EXPECT_EQ(entry.Owner, &ownerA);
    EXPECT_EQ(entry.Text, "a");
}

// ---------------------------------------------------------------- cursor arrows

TEST(CursorAnimationTest, GeometryInA1200By500Editor)
{
    HeadlessEditor editor;
    CursorAnimation arrows(&editor.hub, "CursorAnimation");
    EXPECT_EQ(arrows.Overlay.Name(), "PL:CursorAnimation");
    arrows.Centre = {600, 250};
    const auto start = arrows.ArrowsAt(0.0);
    const auto end = arrows.ArrowsAt(1.0);
    EXPECT_NEAR(start.Upper.W(), 7.08, 0.01);
    EXPECT_NEAR(start.Upper.H(), 1.42, 0.01);
    EXPECT_NEAR(start.Upper.T - end.Upper.T, 4.25, 0.01);
    EXPECT_FLOAT_EQ(start.Opacity, 0.5f);
    EXPECT_FLOAT_EQ(end.Opacity, 0.f);
}

TEST(CursorAnimationTest, OverlayStaysInsideAndIsRemovedAfterItsRun)
{
    HeadlessEditor editor;
    CursorAnimation arrows(&editor.hub, "CursorAnimation");
    arrows.SetDrawArrows(IRECT(0, 240, 10, 260)); // no editor: nothing
    EXPECT_EQ(arrows.Overlay.Control, nullptr);
    editor.Open();
    const int before = editor.G().NControls();
    arrows.SetDrawArrows(IRECT(0, 240, 10, 260));
    EXPECT_FLOAT_EQ(arrows.Overlay.Rect().L, 0.f);
    EXPECT_NEAR(arrows.Overlay.Rect().W(), 40.45, 0.01);
    editor.Frame();
    EXPECT_TRUE(arrows.Running);
    editor.nowMs += 443;
    editor.Frame();
    arrows.OnIdle();
    EXPECT_NE(arrows.Overlay.Control, nullptr);
    editor.nowMs += 1;
    editor.Frame();
    EXPECT_TRUE(arrows.Finished);
    arrows.OnIdle();
    editor.Frame();
    EXPECT_EQ(arrows.Overlay.Control, nullptr);
    EXPECT_EQ(editor.G().NControls(), before);
}

TEST(AnimationTest, LoopModes)
{
    struct Case
    {
        int mode, maxCycles;
        std::vector<double> expected; // at 50 ms, 100, 150, 200, 250 ms
    };
    const Case cases[] = {
        {0, 0, {5, 0, 0, 0, 0}},
        {1, 0, {5, 10, 10, 10, 10}},
        {3, 2, {5, 10, 5, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Animation a;
        a.LoopMode = c.mode;
        a.MaxCycles = c.maxCycles;
        a.From = {0};
        a.To = {10};
        a.DurationMs = 100;
        a.StartMs = 0;
        a.Running = true;
        std::vector<double> got;
        for (int t = 50; t <= 250; t += 50)
            got.push_back(a.GetValues(t)[0]);
        EXPECT_EQ(got, c.expected) << "mode " << c.mode;
    }
}

} // namespace
} // namespace ZADRIX::test
