#include "analysis/analysis_icons.h"

namespace ZADRIX::AnalysisIcons
{

// Two arrows chasing each other round a rectangle.
const char* const kLoop =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" )"
    R"(stroke="#fff" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round">)"
    R"(<path d="M4 11V9a3 3 0 0 1 3-3h11"/><path d="M15 3l3 3-3 3"/>)"
    R"(<path d="M20 13v2a3 3 0 0 1-3 3H6"/><path d="M9 21l-3-3 3-3"/></svg>)";

// A tick in a circle.
const char* const kFinish =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" )"
    R"(stroke="#fff" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round">)"
    R"(<circle cx="12" cy="12" r="9"/><path d="M7.5 12.5l3 3 6-6.5"/></svg>)";

// A four-pointed star with a small one beside it.
const char* const kSparkle =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" )"
    R"(stroke="#fff" stroke-width="1.6" stroke-linejoin="round">)"
    R"(<path d="M10 3l1.8 5.2L17 10l-5.2 1.8L10 17l-1.8-5.2L3 10l5.2-1.8z"/>)"
    R"(<path d="M18 14l.8 2.2L21 17l-2.2.8L18 20l-.8-2.2L15 17l2.2-.8z"/></svg>)";

} // namespace ZADRIX::AnalysisIcons
