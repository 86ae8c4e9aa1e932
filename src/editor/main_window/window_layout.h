// The main window's proportions: the menu, its side panel, the options panel and its pages, the
// keyboard strip, the phase-start handle and the master-out block are computed from the window's
// rectangle with golden-ratio proportions rather than merely scaled. Pure functions of their
// inputs; at 1200 x 500 each gives the design rectangle of the layout table.
#pragma once

#include <array>
#include <optional>

#include "framework/graphics/igraphics_structs.h"

namespace ZADRIX::WindowLayout
{

inline constexpr double kPhi = 1.618034;
inline constexpr double kPhiDouble = 1.618033988749895;
inline constexpr double kHalfOverPhiSquared = 0.190983; // 1 / (2 phi^2)
inline constexpr double kHalfOverPhi = 0.309017;        // 1 / (2 phi)

// The menu's inset from the window's edges: min(w, h / phi^3) / (10 phi).
float MenuInset(const IRECT& window);
// A box of phi x 4 phi fitted into the top-left corner, its left, top and bottom moved in.
IRECT MenuRect(const IRECT& window);
// The menu's side panel beside the menu, from top down to the menu's bottom; empty while closed.
IRECT MenuSidePanelRect(const IRECT& menu, float top, bool open, float widthFactor);

struct Margins
{
    float Start = 0.f; // fractions of the data area's span
    float End = 0.f;
};
// The data start right of the menu and its side panel plus a golden share of the menu's width and
// end a smaller share before the window's right edge.
Margins DataMargins(const IRECT& window, const IRECT& menu, const IRECT& sidePanel, float span);

// The options panel beside the menu; buttonTop is the top of the options button.
IRECT OptionsRect(const IRECT& window, const IRECT& menu, float buttonTop);

struct OptionsTabs
{
    IRECT Presets;
    IRECT Config;
};
// The two page tabs down the options panel's left edge; button is the options button.
OptionsTabs OptionsTabRects(const IRECT& options, const IRECT& button);
// The configuration page: a 756 x 356 box centred in what the tabs leave; none when nothing is left.
std::optional<IRECT> OptionsConfigRect(const IRECT& window, const IRECT& options, const OptionsTabs& tabs);

// The keyboard strip: a fifth of the menu's width, centred a quarter menu width before the data's
// start pixel, never left of the side panel nor (with the options closed) of the menu.
IRECT KeyBoardRect(const IRECT& dataArea, float menuWidth, double dataStartPixel, const IRECT& menu,
                   const IRECT& sidePanel, bool optionsShown);

// The phase-start handle at fraction perc of the data, half as wide as the keyboard strip is high,
// kept inside the part of the data area that shows data.
IRECT GPhaseStartRect(float dataTop, double startPixel, double endPixel, double perc, float keyStripHeight,
                      const IRECT& pixelView);

struct MasterOut
{
    IRECT Outer;
    IRECT Velocity;
    IRECT NoteEnvelopeSwitch;
    IRECT GainAdjuster;
    IRECT Limiter;
    IRECT StrokeFill;
    IRECT ViewControl;
};
// The master-out block in the top right corner: textSize02 is the text unit times 0.2.
MasterOut MasterOutRects(const IRECT& window, float uiScaling, const std::array<float, 4>& layoutFactors,
                         float textSize02);

// The logo on the background until the window is attached: a tenth of the 200 x 100 box that fits r.
IRECT BackgroundLogoRect(const IRECT& r);

// A box of a x b fitted into r (scaled by the smaller ratio), at r's top-left.
IRECT FitBox(const IRECT& r, float a, float b);

} // namespace ZADRIX::WindowLayout
