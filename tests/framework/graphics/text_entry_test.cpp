/*
 * Checks the text entry that CreateTextEntry opens on a control: typing, committing with Return,
 * cancelling with Escape, the length limit and UTF-8 editing. It also covers how clicks, the
 * wheel, removing the owner and drawing interact with the entry. SetUp attaches a RecordingControl
 * named owner, opens an entry holding "ab" and clears the log, so each test sees only what its own
 * input causes. Type sends one key through IGraphics::OnKeyDown, and results are read as the
 * owner's "text ..." log lines.
 */
#include "test_support.h"

#include <gtest/gtest.h>

namespace ZADRIX::test
{
namespace
{

class TextEntryTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        AddFontPaths(g);
        g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
        owner = static_cast<RecordingControl*>(
            g.AttachControl(new RecordingControl(log, "owner", {0, 0, 200, 100})));
        // The limit counts characters; MaximumLengthCountsCharactersNotBytes depends on it being
        // 5.
        owner->SetTextEntryLength(5);
        g.CreateTextEntry(*owner, IText(14), IRECT(10, 10, 150, 30), "ab", 0);
        log.clear();
    }
    void Type(const char* s, int vk = 0) { g.OnKeyDown(0, 0, IKeyPress(s, vk)); }

    std::vector<std::string> log;
    RecordingDelegate dlg;
    IGraphics g{dlg, 200, 100};
    RecordingControl* owner = nullptr;
};

TEST_F(TextEntryTest, TypingReplacesTheOpeningSelectionAndEnterCommitsOnce)
{
    EXPECT_TRUE(g.IsInTextEntry());
    // The opening text starts selected, so the first typed character replaces "ab".
    Type("x");
    Type("y");
    Type("", kVK_RETURN);
    Type("", kVK_RETURN);
    // The second Return finds no entry and goes to the control under the pointer.
    EXPECT_EQ(log, (std::vector<std::string>{"owner text xy", "owner key"}));
    EXPECT_FALSE(g.IsInTextEntry());
}

TEST_F(TextEntryTest, EscapeGivesBackTheOpeningText)
{
    Type("z");
    Type("", kVK_ESCAPE);
    EXPECT_EQ(log, (std::vector<std::string>{"owner text ab"}));
}

TEST_F(TextEntryTest, MaximumLengthCountsCharactersNotBytes)
{
    // End moves the caret past "ab", so typing appends instead of replacing.
    Type("", kVK_END);
    for (const char* s : {"\xc3\xa4", "\xe2\x82\xac", "c", "d", "e"})
        Type(s);
    Type("", kVK_RETURN);
    // a, b, ä, € and c make five characters in eight bytes, so d and e are rejected.
    EXPECT_EQ(log, (std::vector<std::string>{"owner text ab\xc3\xa4\xe2\x82\xac"
                                             "c"}));
}

TEST_F(TextEntryTest, BackspaceRemovesAWholeUtf8Character)
{
    Type("", kVK_END);
    // Starting from "ab€": Backspace removes all three bytes of €, Left steps back over b, and
    // Delete removes b, leaving "a".
    Type("\xe2\x82\xac");
    Type("", kVK_BACK);
    Type("", kVK_LEFT);
    Type("", kVK_DELETE);
    Type("", kVK_RETURN);
    EXPECT_EQ(log, (std::vector<std::string>{"owner text a"}));
}

TEST_F(TextEntryTest, ShiftArrowSelectsAndTypingReplaces)
{
    Type("", kVK_HOME);
    // Home, then a shifted Right, selects "a"; typing Q replaces it, giving "Qb".
    g.OnKeyDown(0, 0, IKeyPress("", kVK_RIGHT, true));
    Type("Q");
    Type("", kVK_RETURN);
    EXPECT_EQ(log, (std::vector<std::string>{"owner text Qb"}));
}

TEST_F(TextEntryTest, ClickOutsideOrWheelEndsWithOpeningText)
{
    Type("z");
    // (190, 90) lies inside the owner but outside the entry rectangle.
    g.OnMouseDown(Point(190, 90));
    g.OnMouseUp(Point(190, 90));
    EXPECT_EQ(log.front(), "owner text ab");
    EXPECT_EQ(std::count(log.begin(), log.end(), "owner down"), 0) << "the click is taken by the entry";

    // The click ended the first entry, so a new one is opened for the wheel case.
    g.CreateTextEntry(*owner, IText(14), IRECT(10, 10, 150, 30), "cd", 0);
    log.clear();
    g.OnMouseWheel(50, 50, IMouseMod(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"owner text cd"}));
}

TEST_F(TextEntryTest, RemovingTheOwnerClosesTheEntrySilently)
{
    // Removing the owner destroys it; the entry closes without sending any text.
    g.RemoveControl(owner);
    EXPECT_FALSE(g.IsInTextEntry());
    EXPECT_EQ(log, (std::vector<std::string>{"owner destroyed"}));
}

TEST_F(TextEntryTest, EntryIsDrawnOnTop)
{
    g.OnFrame();
    // (140, 20) lies inside the entry rectangle, 10 to 150 by 10 to 30, which is drawn over the
    // owner.
    const Pixel p = PixelAt(g.GetBackBuffer(), 140, 20);
    EXPECT_EQ(p.r, 255) << "white entry background";
}

} // namespace
} // namespace ZADRIX::test
