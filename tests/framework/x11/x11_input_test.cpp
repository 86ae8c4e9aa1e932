// gtest first: the X11 headers define macros (None, Bool) its headers use as names.
#include <gtest/gtest.h>

#include "foundation/clipboard.h"
#include "framework/x11/x11_input.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace ZADRIX
{
namespace
{

// Letters map to their upper-case ASCII code whatever the keysym's case, and digits map to their
// ASCII code. BackSpace gives 8 only inside a text entry and otherwise acts as Delete (46), Delete
// is 46 in both cases, and a dead key maps to 0, meaning no key.
TEST(X11InputTest, KeySymsMapToVirtualKeys)
{
    struct Case
    {
        unsigned long keysym;
        bool inTextEntry;
        int vk;
    } cases[] = {
        {XK_a, false, 65},         {XK_C, false, 67},         {XK_z, false, 90},       {XK_5, false, 53},
        {XK_Tab, false, 9},        {XK_Return, false, 13},    {XK_KP_Enter, true, 13}, {XK_Escape, false, 27},
        {XK_Up, false, 0x26},      {XK_Down, false, 0x28},    {XK_Delete, false, 46},  {XK_Delete, true, 46},
        {XK_BackSpace, true, 8},   {XK_BackSpace, false, 46}, {XK_Home, false, 36},    {XK_F12, false, 123},
        {XK_Control_L, false, 17}, {XK_dead_acute, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeySymToVK(c.keysym, c.inTextEntry), c.vk)
            << std::hex << c.keysym << " entry " << c.inTextEntry;
}

// Button1 sets L, Button3 sets R, and Super with Button1 sets both. With no button number, the
// held-button mask in state decides, as during a drag. Control, Shift and Mod1 set C, S and A.
TEST(X11InputTest, MouseModifiers)
{
    struct Case
    {
        unsigned state, button;
        bool L, R, S, C, A;
    } cases[] = {
        {0, Button1, true, false, false, false, false},
        {0, Button3, false, true, false, false, false},
        {Mod4Mask, Button1, true, true, false, false, false}, // Super-click: the Command-click stand-in
        {ControlMask | ShiftMask, Button1, true, false, true, true, false},
        {Mod1Mask, Button3, false, true, false, false, true},
        {Button1Mask, 0, true, false, false, false, false}, // a drag carries its held button
        {Button1Mask | Mod4Mask, 0, true, true, false, false, false},
        {0, 0, false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        const IMouseMod m = MouseModFromState(c.state, c.button);
        EXPECT_EQ(m.L, c.L) << c.state << "/" << c.button;
        EXPECT_EQ(m.R, c.R) << c.state << "/" << c.button;
        EXPECT_EQ(m.S, c.S);
        EXPECT_EQ(m.C, c.C);
        EXPECT_EQ(m.A, c.A);
    }
}

// Only file URIs with an empty or localhost host are kept, in list order. Comment lines, other
// schemes, other hosts, a broken percent escape and an escaped NUL are all skipped. Lines may end
// in CRLF or LF, and the last line may have no ending at all.
TEST(X11InputTest, UriListsGiveLocalPathsInOrder)
{
    struct Case
    {
        const char* list;
        std::vector<std::string> paths;
    } cases[] = {
        {"file:///tmp/a.wav\r\n", {"/tmp/a.wav"}},
        {"# comment\r\nfile:///a%20b/c%C3%A4.aiff\r\nhttp://x/y\r\nfile://localhost/z\r\n",
         {"/a b/c\xc3\xa4.aiff", "/z"}},
        {"file://otherhost/a\r\nfile:///bad%2\r\nfile:///nul%00x\r\n", {}},
        {"copy\nfile:///home/u/x.kick", {"/home/u/x.kick"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilePathsFromUriList(c.list), c.paths) << c.list;
}

// A path holding non-ASCII bytes, a space and URI reserved characters must come back unchanged as
// the single entry after being encoded and parsed again.
TEST(X11InputTest, FileUrisRoundTrip)
{
    const std::string path = "/x/\xc3\xa4 ?&=.txt";
    EXPECT_EQ(FilePathsFromUriList(FilePathToUri(path)), std::vector<std::string>{path});
}

} // namespace
} // namespace ZADRIX
