/*
 * Checks KeyPressFromHost, which turns a host key call (character, key code and modifier flags)
 * into an IKeyPress holding the virtual key, its UTF-8 text and the Shift, Control and Alt flags.
 */
#include <gtest/gtest.h>

#include "framework/x11/x11_plug_view.h"

namespace ZADRIX
{
namespace
{

TEST(X11PlugViewTest, HostKeyCallsMapToVirtualKeys)
{
    using namespace HostKeys;
    struct Case
    {
        Steinberg::char16 key;
        Steinberg::int16 keyCode, modifiers;
        int vk;
        const char* utf8;
        bool s, c, a;
    } cases[] = {
        {'c', 0, kCommandKey, kVK_C, "c", false, true, false},
        {'C', 0, kShiftKey | kControlKey, kVK_C, "C", true, true, false},
        {0, KEY_DELETE, 0, kVK_DELETE, "", false, false, false},
        {0, KEY_BACK, 0, kVK_BACK, "", false, false, false},
        {0, KEY_UP, kAlternateKey, kVK_UP, "", false, false, true},
        {0, KEY_DOWN, 0, kVK_DOWN, "", false, false, false},
        {0, KEY_ESCAPE, 0, kVK_ESCAPE, "", false, false, false},
        {0, KEY_ENTER, 0, kVK_RETURN, "", false, false, false},
        {0, KEY_F1 + 4, 0, kVK_F1 + 4, "", false, false, false},
        {0x00E4, 0, 0, kVK_NONE, "\xc3\xa4", false, false, false},
        {'7', 0, 0, kVK_0 + 7, "7", false, false, false},
    };
    for (const Case& c : cases)
    {
        // Command and Control both set C. A named key code gives its virtual key with empty text,
        // and a printable character gives its key with itself as text. A character with no key
        // gives kVK_NONE but keeps its UTF-8 text.
        const IKeyPress k = KeyPressFromHost(c.key, c.keyCode, c.modifiers);
        EXPECT_EQ(k.VK, c.vk) << static_cast<int>(c.key) << "/" << c.keyCode;
        EXPECT_STREQ(k.utf8, c.utf8) << static_cast<int>(c.key) << "/" << c.keyCode;
        EXPECT_EQ(k.S, c.s);
        EXPECT_EQ(k.C, c.c);
        EXPECT_EQ(k.A, c.a);
    }
}

} // namespace
} // namespace ZADRIX
