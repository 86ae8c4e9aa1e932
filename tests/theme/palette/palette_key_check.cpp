// Compiled, not run: a palette key is checked while the code that names it
// compiles, so a misspelt key never reaches a running editor.
#include "theme/palette/palette.h"

int main()
{
    ZADRIX::PaletteColors colors;
#ifdef PALETTE_KEY_KNOWN
    return colors["Devices.EQ.Point"].NStops();
#else
    return colors["Devices.EQ.Points"].NStops();
#endif
}
