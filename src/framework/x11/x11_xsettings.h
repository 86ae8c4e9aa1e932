// Desktop settings published by an XSettings manager (the _XSETTINGS_S<n> selection).
#pragma once

#include <cstddef>

typedef struct _XDisplay Display;

namespace ZADRIX
{

// The integer setting `name` in an _XSETTINGS_SETTINGS property; `fallback` when it is
// absent, not an integer, or the data is cut short.
int FindXSettingsInt(const unsigned char* data, size_t size, const char* name, int fallback);

// The desktop's double-click time in ms; 400 without a manager that sets one.
int ReadDoubleClickTimeMs(Display* display);

// The desktop's font resolution ("Xft/DPI") in dots per inch; 0 without a manager that sets one.
double ReadXSettingsDpi(Display* display);

} // namespace ZADRIX
