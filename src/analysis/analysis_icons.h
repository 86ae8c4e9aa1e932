// The icons of the analysis panels, compiled into the program as SVG texts in "#fff" so that they
// take the colour of their button.
#pragma once

namespace ZADRIX::AnalysisIcons
{

// Names under which the graphics context keeps them, and their texts.
inline constexpr const char* kLoopName = "LoopSVG";
inline constexpr const char* kFinishName = "b_finish.svg";
inline constexpr const char* kSparkleName = "b_sparkle.svg";
extern const char* const kLoop;
extern const char* const kFinish;
extern const char* const kSparkle;

} // namespace ZADRIX::AnalysisIcons
