/*
 * Checks the piano keyboard widget: where each key's rectangle falls in every orientation, which
 * notes are black, which key slot a pointer position picks with and without a data-pixel bridge,
 * how a press, drag, pointer exit and release move the lit key, which octave labels show, and how
 * a pressed key is painted. The geometry, slot and label tests use widgets with no open editor.
 * The press and picture tests attach the keyboard's plane to a headless editor, and that editor's
 * pointer events then reach the keyboard.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../headless_editor.h"
#include "curves/data_pixel_bridge.h"
#include "ui/plane_graphics.h"
#include "ui/widgets/keyboard.h"

namespace ZADRIX::test
{
namespace
{

// Compares each edge within a thousandth of a pixel, because key edges are computed in floating
// point and need not land on whole pixels.
void ExpectRect(const IRECT& got, const IRECT& want)
{
    EXPECT_NEAR(got.L, want.L, 1e-3);
    EXPECT_NEAR(got.T, want.T, 1e-3);
    EXPECT_NEAR(got.R, want.R, 1e-3);
    EXPECT_NEAR(got.B, want.B, 1e-3);
}

// A 336 px square strip: 28 white places of 12 px, 48 black places of 7 px.
TEST(KeyBoardGeometry, KeysTakeTheirPlacesInAllFourOrientations)
{
    KeyBoard kb;
    // No hub, rectangle or settings are passed; the assertion after it relies on Construct leaving
    // exactly 48 keys, four octaves of notes 0 to 47.
    kb.Construct(nullptr, "KeyBoard", -1, nullptr, nullptr, nullptr, false, false);
    ASSERT_EQ(kb.Keys.size(), 48u);
    const IRECT strip(0, 0, 336, 336);
    // How far black keys reach into the strip, as a fraction of its 336 px cross size; the
    // equal-slot cases ignore it and span the full depth.
    const float depth = 0.618034f * 336.f;
    struct Case
    {
        int orientation;
        double note;
        double offset;
        bool equalSlots;
        IRECT rect;
    };
    // Worked example for orientation 90: white note 0 takes the lowest 12 px (324 to 336), and
    // black note 1 takes 7 px place 46 counted from the top (322 to 329). An offset of 2 moves
    // note 0 up by 2 x 7 = 14 px to 310..322. In orientation 180, F (note 5) is white place 3, so
    // it spans 36 to 48. With equal slots, D (note 2) takes its own 7 px band, 14 to 21. The 45
    // case expects the same rectangle as 270.
    const Case cases[] = {
        // notes rise from the bottom; black keys from the left edge
        {90, 0, 0, false, IRECT(0, 324, 336, 336)},
        {90, 1, 0, false, IRECT(0, 46 * 7, depth, 47 * 7)},
        {90, 47, 0, false, IRECT(0, 0, 336, 12)},
        {90, 0, 2, false, IRECT(0, 310, 336, 322)}, // two black-key places up
        // notes rise from left to right; black keys hang from the top
        {180, 0, 0, false, IRECT(0, 0, 12, 336)},
        {180, 47, 0, false, IRECT(324, 0, 336, 336)},
        {180, 1, 0, false, IRECT(7, 0, 14, depth)},
        {180, 5, 0, false, IRECT(36, 0, 48, 336)}, // F, the fourth white key
        {180, 1, 0, true, IRECT(7, 0, 14, 336)},   // equal bands take the full depth
        {180, 2, 0, true, IRECT(14, 0, 21, 336)},
        // notes rise from right to left; black keys stand on the bottom
        {0, 0, 0, false, IRECT(324, 0, 336, 336)},
        {0, 1, 0, false, IRECT(322, 336 - depth, 329, 336)},
        // notes rise from top to bottom; black keys from the right edge
        {270, 0, 0, false, IRECT(0, 0, 336, 12)},
        {270, 1, 0, false, IRECT(336 - depth, 7, 336, 14)},
        {45, 1, 0, false, IRECT(336 - depth, 7, 336, 14)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.orientation << " note " << c.note << " offset " << c.offset);
        // NoteOffset stays on the keyboard between cases, so each case sets it even when it is 0.
        kb.NoteOffset = c.offset;
        ExpectRect(kb.GetKeyRect(strip, c.note, c.orientation, c.equalSlots), c.rect);
    }
}

TEST(KeyBoardGeometry, BlackNotesFollowTheOctavePattern)
{
    const std::string pattern = "wbwbwwbwbwbw";
    // Runs over negative notes and notes past 127. The double modulo maps -1 to index 11, a white
    // B, where plain % would give a negative index.
    for (int note = -24; note < 132; ++note)
        EXPECT_EQ(KeyBoard::IsBlackNote(note), pattern[static_cast<size_t>((note % 12 + 12) % 12)] == 'b')
            << note;
    // 0.6 is looked up as note 1, a black key.
    EXPECT_TRUE(KeyBoard::IsBlackNote(0.6)) << "the nearest note decides";
}

// A keyboard laid along a horizontal bridge of 480 px over its 48 keys: one
// 10 px band per note.
struct KeySlotFixture : ::testing::Test
{
    void SetUp() override
    {
        bridge.Construct();
        bridge.SetRect(IRECT(0, 0, 480, 50));
        // With zero margins the bridge maps its whole 480 px to the 48 keys, so each note gets
        // exactly 10 px.
        bridge.StartMargin = bridge.EndMargin = 0.f;
        bridge.InitView(false, false);
        kb.Construct(nullptr, "KeyBoard", -1, nullptr, nullptr, nullptr, false, false);
        // Orientation 180 lays the notes left to right, so the x coordinate picks the slot.
        kb.KeyBoardSettings.Orientation = 180;
        kb.Bridge = &bridge;
    }
    DataPixelBridge bridge;
    KeyBoard kb;
};

TEST_F(KeySlotFixture, EachNoteOwnsAnEqualBandAndABoundarySelectsTheUpperNote)
{
    struct Case
    {
        float x;
        double offset;
        int slot;
    };
    // The slot is the 10 px band that x lies in, clamped to 0..47. 9.99 stays in slot 0 and 10 is
    // already slot 1; 600 and -50 clamp to the ends. With offset 2, x 35 lies in band 3 and gives
    // slot 1, while x 5 would fall below 0 and stays 0.
    const Case cases[] = {
        {0, 0, 0},    {5, 0, 0},    {9.99f, 0, 0}, {10, 0, 1}, {20, 0, 2}, {235, 0, 23},
        {475, 0, 47}, {600, 0, 47}, {-50, 0, 0},   {35, 2, 1}, {5, 2, 0}, // the offset slides the keys
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "x " << c.x << " offset " << c.offset);
        // Set in every case because the offset persists on the fixture's keyboard.
        kb.NoteOffset = c.offset;
        EXPECT_EQ(kb.XYToKeySlot(c.x, 25), c.slot);
    }
}

TEST_F(KeySlotFixture, WithoutABridgeTheKeysSpanThePlane)
{
    // With no bridge the slot comes from the plane's own rectangle, so that rectangle is set
    // before each query.
    kb.Bridge = nullptr;
    kb.KeyBoardPlane.Layout->Rect = IRECT(0, 0, 480, 50);
    EXPECT_EQ(kb.XYToKeySlot(10, 25), 1);
    kb.KeyBoardSettings.Orientation = 90; // low notes at the bottom
    kb.KeyBoardPlane.Layout->Rect = IRECT(0, 0, 50, 480);
    // In orientation 90 the count runs up from the bottom: y 475 is in the lowest 10 px band, y 0
    // in the highest.
    EXPECT_EQ(kb.XYToKeySlot(25, 475), 0);
    EXPECT_EQ(kb.XYToKeySlot(25, 0), 47);
}

TEST_F(KeySlotFixture, ExactlyThePressedKeyIsLitAndLeavingKeepsTheSlotUntilRelease)
{
    HeadlessEditor editor;
    editor.Open();
    kb.KeyBoardPlane.Layout->Rect = IRECT(0, 0, 480, 50);
    // Attaching to the editor's graphics is what routes the editor's Press, Drag and Release to
    // the keyboard plane.
    kb.KeyBoardPlane.Attach(&editor.G(), -1);
    // Lists the indices of all pressed keys, so each check proves that exactly one key is lit, or
    // none.
    auto pressed = [&]
    {
        std::vector<int> out;
        for (size_t i = 0; i < kb.Keys.size(); ++i)
            if (kb.Keys[i].Pressed) out.push_back(static_cast<int>(i));
        return out;
    };
    // x 125 lies in the 10 px band 12.
    editor.Press(125, 25);
    EXPECT_EQ(pressed(), std::vector<int>{12});
    EXPECT_EQ(kb.LastKeySlot, 12);
    editor.Drag(135, 25, 10, 0);
    EXPECT_EQ(pressed(), std::vector<int>{13}) << "the first key lets go in the step the next is taken";
    // Calls the plane's MouseOut directly to model the pointer leaving. The key goes dark, but
    // LastKeySlot stays 13 so the later release still ends that key.
    kb.KeyBoardPlane.MouseOut(editor.G(), *kb.KeyBoardPlane.Control, kb.KeyBoardPlane,
                              kb.KeyBoardPlane.Rect());
    EXPECT_TRUE(pressed().empty());
    EXPECT_EQ(kb.LastKeySlot, 13);
    editor.Release(135, 25);
    // The release sets LastKeySlot to -1, meaning no key is held.
    EXPECT_EQ(kb.LastKeySlot, -1);
}

TEST(KeyBoardLabels, TheScaleShowsTheOctavesWithinTheKeys)
{
    struct Case
    {
        size_t keys;
        std::vector<std::string> labels;
    };
    // Labels come out in rising order and only for octaves that fall within the keys, so 132 keys
    // show seven more labels than 48 keys.
    const Case cases[] = {
        {48, {"16", "32", "64"}},
        {132, {"16", "32", "64", "128", "256", "512", "1k", "2k", "4k", "8k"}},
    };
    for (const Case& c : cases)
    {
        KeyBoard kb;
        // The keys are sized and numbered by hand with no Construct call, note i at index i.
        kb.Keys.resize(c.keys);
        for (size_t i = 0; i < c.keys; ++i)
            kb.Keys[i].Note = static_cast<double>(i);
        std::vector<std::string> seen;
        // Each entry pairs a label, read through its Text, with its position along the keys.
        for (const auto& [label, p] : kb.VisibleLabels(440.0))
            seen.emplace_back(label->Text);
        EXPECT_EQ(seen, c.labels);
    }
    KeyBoard kb;
    kb.Keys.resize(48);
    for (size_t i = 0; i < 48; ++i)
        kb.Keys[i].Note = static_cast<double>(i);
    const auto labels = kb.VisibleLabels(440.0);
    ASSERT_FALSE(labels.empty());
    // The position is a fraction of the whole keyboard's length, so the first label sits about a
    // quarter of the way along 48 bands.
    EXPECT_NEAR(labels.front().second, 0.2526, 1e-4) << "the centre of the band of note value 11.62";
}

// A horizontal keyboard across the bottom of the editor, the middle D (note 26)
// pressed: white place 15 (257 to 274 px), its black neighbours at 250 to 260
// and 270 to 280 px, hanging over the upper 62 %.
struct KeyPictureFixture : ::testing::Test
{
    void SetUp() override
    {
        editor.Open();
        // The keyboard fills the bottom 100 px of the editor. Passing the rectangle and hub to
        // Construct gives the plane that place.
        const IRECT rect(0, 400, 480, 500);
        kb.Construct(&editor.hub, "KeyBoard", -1, &rect, nullptr, nullptr, false, false);
        kb.KeyBoardSettings.Orientation = 180;
        kb.KeyBoardPlane.Attach(&editor.G(), -1);
        // x 265 lies in white place 15 and y 480 below the black keys' reach, so the press lands
        // on note 26 alone.
        editor.Press(265, 480);
    }
    HeadlessEditor editor;
    KeyBoard kb;
};

TEST_F(KeyPictureFixture, APressedWhiteKeyIsLitAroundItsBlackNeighbours)
{
    ASSERT_TRUE(kb.Keys[26].Pressed);
    // A fully transparent label background lets the key colours through; the next test shows the
    // default opaque background covering them.
    kb.KeyBoardSettings.LabelBackgroundColor = ZadrixColor(IColor(0, 0, 0, 0));
    // The settings change is followed by RePaint and a frame, so the pixels read reflect it.
    kb.KeyBoardPlane.RePaint(nullptr);
    editor.Frame();
    EXPECT_EQ(editor.Pixel(265, 480), COLOR_ORANGE) << "the pressed key below the black keys";
    EXPECT_EQ(editor.Pixel(265, 430), COLOR_ORANGE) << "the pressed key between them";
    EXPECT_EQ(editor.Pixel(256, 430), COLOR_BLACK) << "the black key on the left keeps its colour";
    EXPECT_EQ(editor.Pixel(276, 430), COLOR_BLACK) << "and the one on the right";
    EXPECT_EQ(editor.Pixel(283, 480), COLOR_WHITE) << "an unpressed white key";
}

TEST_F(KeyPictureFixture, OverAnOpaqueScaleOnlyThePressedKeyShows)
{
    editor.Frame();
    // The scale's default background, which hides every unpressed key.
    const IColor background(255, 0x0F, 0x0E, 0x2C);
    EXPECT_EQ(editor.Pixel(265, 480), COLOR_ORANGE);
    EXPECT_EQ(editor.Pixel(283, 480), background);
    EXPECT_EQ(editor.Pixel(256, 430), background) << "the black neighbour is cut out of the highlight";
    // Active off plus a repaint removes the highlight as well.
    kb.KeyBoardSettings.Active = false;
    kb.KeyBoardPlane.RePaint(nullptr);
    editor.Frame();
    EXPECT_EQ(editor.Pixel(265, 480), background) << "an inactive keyboard shows no pressed key";
}

} // namespace
} // namespace ZADRIX::test
