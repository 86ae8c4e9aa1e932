// The 3-D lines of a wavetable as the panel's wire-frame view shows them: faint morph copies across
// the table, one line per wave, the morphed line at the panel's position and the line under the
// pointer. Pure functions of the table and the view settings, so the panel only stores and draws
// their results.
#pragma once

#include <memory>
#include <vector>

#include "wavetable/simple3d.h"
#include "wavetable/wave_table.h"

namespace ZADRIX
{

namespace WaveLines
{

inline constexpr int kPointsPerLine = 256;
inline constexpr double kMaxCopies = 300.0;
// The copies fade with their distance from the axes' origin from this base.
inline constexpr float kCopiesFadeBase = 0.2f;
inline constexpr float kSingleLineWidth = 2.f;

// The colour roles of the lines, which are also their layers.
enum Layer : int
{
    kCopies = 0,
    kWaves = 1,
    kMorphed = 2,
    kPosition = 3
};

struct Settings
{
    double AxisScaleX = 1.0;  // morph position
    double AxisScaleY = 0.33; // amplitude
    double AxisScaleZ = 1.0;  // phase
    double CopiesValue = 0.5; // the copies slider, 0..1 of kMaxCopies
    bool ShowMorphedLine = true;
    double WTPos = 0.0;         // the panel's morph position
    double MouseOverPos = -1.0; // the edit bar's position under the pointer; -1 none
    IColor CopiesColor = COLOR_WHITE;
    IColor WaveColor = COLOR_WHITE;
    IColor HighlightColor = COLOR_WHITE;
    IColor PositionColor = COLOR_WHITE;
};

// The point of a table value s at phase p and morph position m.
Simple3D::Point3D ToSpace(double s, double p, double m, const Settings& settings);

// The number of morph copies for a slider value: v x 300, nearest, halves away from zero; none
// for a value that is not a number or below 0.
int CopyCount(double copiesValue);
// The morph position of copy k of n: k / (n - 1), or k for fewer than three.
double CopyPosition(int k, int n);

// The position the morphed line is read at: WTPos, or with the table's snap the Pos of the nearest
// wave (the one below only when strictly nearer); 0 for a table without waves.
double MorphedPosition(const WaveTable& table, double wtPos);

// One line of 256 points at morph position m read through the table with the given snap argument.
std::vector<Simple3D::Point3D> TableLine(const WaveTable& table, double m, int snapMode,
                                         const Settings& settings);
// One line of 256 points of a wave alone, with its modifiers.
std::vector<Simple3D::Point3D> WaveLine(const WaveTable::Wave& wave, const Settings& settings);

// Every line of the view: the copies, one line per wave, then the morphed line and the position
// line (refilled by the two functions below). Empty for a table without waves.
struct Lines
{
    std::vector<std::shared_ptr<Simple3D::Object3D>> Objects;
    std::shared_ptr<Simple3D::Object3D> MorphedLine;
    std::shared_ptr<Simple3D::Object3D> PositionLine;
};
Lines Rebuild(const WaveTable& table, const Settings& settings);
void UpdateMorphedLine(Simple3D::Object3D& line, const WaveTable& table, const Settings& settings);
void UpdatePositionLine(Simple3D::Object3D& line, const WaveTable& table, const Settings& settings);
// The line of one wave of the table (the table's own snap), white and unfaded.
Simple3D::Object3D WaveTo3d(const WaveTable& table, const WaveTable::Wave& wave, const Settings& settings);

} // namespace WaveLines

} // namespace ZADRIX
