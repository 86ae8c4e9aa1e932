#include "framework/x11/x11_xsettings.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace ZADRIX
{

int FindXSettingsInt(const unsigned char* data, size_t size, const char* name, int fallback)
{
    if (!data || size < 12) return fallback;
    const bool msb = data[0] == 1; // the byte order of the manager, not ours
    auto card = [&](size_t at, int bytes)
    {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<uint32_t>(data[at + i]) << (8 * (msb ? bytes - 1 - i : i));
        return v;
    };
    auto pad4 = [](size_t n) { return (n + 3) & ~size_t{3}; };
    const uint32_t count = card(8, 4);
    const size_t nameLen = std::strlen(name);
    size_t at = 12;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (size - at < 4) return fallback;
        const unsigned type = data[at];
        const size_t len = card(at + 2, 2);
        const size_t valueAt = at + 4 + pad4(len) + 4; // name, then last-change serial
        if (valueAt > size) return fallback;
        const bool match = len == nameLen && std::memcmp(data + at + 4, name, len) == 0;
        size_t valueSize = 0;
        if (type == 0)
            valueSize = 4;
        else if (type == 1)
            valueSize = size - valueAt < 4 ? size : 4 + pad4(card(valueAt, 4));
        else if (type == 2)
            valueSize = 8;
        else
            return fallback;
        if (valueSize > size - valueAt) return fallback;
        if (match) return type == 0 ? static_cast<int32_t>(card(valueAt, 4)) : fallback;
        at = valueAt + valueSize;
    }
    return fallback;
}

namespace
{
// The integer setting `name` of the screen's XSettings manager; `fallback` without a manager, without
// the setting or when the manager goes away while it is read.
int ReadXSettingsInt(Display* display, const char* name, int fallback)
{
    if (!display) return fallback;
    const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False));
    if (owner == None) return fallback;
    const Atom settings = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The owner may vanish between the two calls; the window's error handler swallows that.
    if (XGetWindowProperty(display, owner, settings, 0, 1 << 16, False, settings, &type, &format, &items,
                           &after, &data) != Success ||
        !data)
        return fallback;
    const int value = format == 8 ? FindXSettingsInt(data, items, name, fallback) : fallback;
    XFree(data);
    return value;
}
} // namespace

int ReadDoubleClickTimeMs(Display* display)
{
    constexpr int kDefault = 400;
    const int ms = ReadXSettingsInt(display, "Net/DoubleClickTime", kDefault);
    return ms > 0 && ms <= 5000 ? ms : kDefault;
}

double ReadXSettingsDpi(Display* display)
{
    // The manager gives the resolution in 1024ths of a dot per inch.
    const int dpi = ReadXSettingsInt(display, "Xft/DPI", 0);
    return dpi > 0 ? dpi / 1024.0 : 0.0;
}

} // namespace ZADRIX
