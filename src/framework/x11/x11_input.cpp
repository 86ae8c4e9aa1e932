/*
 * Converts X11 keysyms and event state masks into the graphics layer's key codes and modifier
 * flags, and turns a text/uri-list into local file paths. Each function is stateless and reads
 * only its arguments, so the editor window can call them from any of its event handlers in any
 * order.
 */
#include "framework/x11/x11_input.h"

#include "framework/platform/file_uri.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <sstream>

namespace ZADRIX
{

int KeySymToVK(unsigned long ks, bool inTextEntry)
{
    // Case is folded by offset from the first letter: 'c' and 'C' both give kVK_A + 2.
    if (ks >= XK_a && ks <= XK_z) return kVK_A + static_cast<int>(ks - XK_a);
    if (ks >= XK_A && ks <= XK_Z) return kVK_A + static_cast<int>(ks - XK_A);
    if (ks >= XK_0 && ks <= XK_9) return kVK_0 + static_cast<int>(ks - XK_0);
    // Keypad digits report the same codes as the top-row digits, e.g. KP_7 gives kVK_0 + 7.
    if (ks >= XK_KP_0 && ks <= XK_KP_9) return kVK_0 + static_cast<int>(ks - XK_KP_0);
    // Function keys beyond F12 fall through to the switch and end in kVK_NONE.
    if (ks >= XK_F1 && ks <= XK_F12) return kVK_F1 + static_cast<int>(ks - XK_F1);
    switch (ks)
    {
    case XK_BackSpace:
        // Inside text entry it stays a backspace, so a field deletes to the left of the caret.
        return inTextEntry ? kVK_BACK : kVK_DELETE;
    case XK_Tab:
    // Shift+Tab arrives as ISO_Left_Tab; it is still Tab, and the shift stays visible in the state
    // mask.
    case XK_ISO_Left_Tab:
        return kVK_TAB;
    case XK_Return:
    case XK_KP_Enter:
        return kVK_RETURN;
    case XK_Shift_L:
    case XK_Shift_R:
        return kVK_SHIFT;
    case XK_Control_L:
    case XK_Control_R:
        return kVK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
        return kVK_MENU;
    case XK_Escape:
        return kVK_ESCAPE;
    case XK_space:
        return kVK_SPACE;
    case XK_Page_Up:
    case XK_KP_Page_Up:
        return kVK_PRIOR;
    case XK_Page_Down:
    case XK_KP_Page_Down:
        return kVK_NEXT;
    case XK_End:
    case XK_KP_End:
        return kVK_END;
    case XK_Home:
    case XK_KP_Home:
        return kVK_HOME;
    case XK_Left:
    case XK_KP_Left:
        return kVK_LEFT;
    case XK_Up:
    case XK_KP_Up:
        return kVK_UP;
    case XK_Right:
    case XK_KP_Right:
        return kVK_RIGHT;
    case XK_Down:
    case XK_KP_Down:
        return kVK_DOWN;
    case XK_Insert:
    case XK_KP_Insert:
        return kVK_INSERT;
    case XK_Delete:
    case XK_KP_Delete:
        return kVK_DELETE;
    default:
        return kVK_NONE;
    }
}

IMouseMod MouseModFromState(unsigned int state, unsigned int button)
{
    IMouseMod m;
    const bool super = state & Mod4Mask;
    // A press or release names its own button; motion passes 0, so dragging with button 1 held
    // reads L from Button1Mask.
    const bool left = button == Button1 || (button == 0 && (state & Button1Mask));
    const bool right = button == Button3 || (button == 0 && (state & Button3Mask));
    m.L = left;
    m.R = right || (left && super);
    m.S = state & ShiftMask;
    m.C = state & ControlMask;
    // Mod1 is read as Alt and Mod4 above as Super.
    m.A = state & Mod1Mask;
    return m;
}

void KeyModsFromState(unsigned int state, bool& shift, bool& control, bool& alt)
{
    shift = state & ShiftMask;
    control = state & ControlMask;
    alt = state & Mod1Mask;
}

std::vector<std::string> FilePathsFromUriList(const std::string& uriList)
{
    std::vector<std::string> paths;
    std::istringstream in(uriList);
    std::string line;
    while (std::getline(in, line))
    {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
            line.pop_back();
        // Blank lines and '#' comment lines are skipped.
        if (line.empty() || line[0] == '#') continue;
        const std::string p = UriToFilePath(line);
        // UriToFilePath yields empty for URIs it rejects; those are dropped and the rest of the
        // list is still read.
        if (!p.empty()) paths.push_back(p);
    }
    return paths;
}

} // namespace ZADRIX
