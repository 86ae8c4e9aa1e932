/*
 * Builds the 3D lines of the wavetable view, where ToSpace maps each sample, its phase and a morph
 * position into space. Rebuild assembles depth-faded copies of the morphed table spread over 0..1,
 * one line per wave, and then the morphed and position lines. Lines keeps these last two so that
 * UpdateMorphedLine and UpdatePositionLine can refill them without a full rebuild. ShowMorphedLine
 * decides which of the two lines gets points.
 */
#include "wavetable/wave_lines.h"

#include <algorithm>
#include <cmath>

namespace ZADRIX::WaveLines
{

Simple3D::Point3D ToSpace(double s, double p, double m, const Settings& settings)
{
    // Morph goes on x and phase on z, both centred on 0 by subtracting 0.5; the sample goes on y.
    // For example, m = 1 gives x = 0.5 AxisScaleX.
    return {settings.AxisScaleX * (m - 0.5), settings.AxisScaleY * s, settings.AxisScaleZ * (p - 0.5)};
}

int CopyCount(double copiesValue)
{
    const double n = std::round(copiesValue * kMaxCopies);
    // The slider stays within 0..1; anything else draws no copies rather than a flood of them.
    if (!(n >= 0.0) || n > kMaxCopies) return 0;
    return static_cast<int>(n);
}

double CopyPosition(int k, int n)
{
    // Spreads n copies evenly over 0..1 with both ends included: n = 3 gives 0, 0.5, 1; n = 2
    // gives 0 and 1; n = 1 gives 0.
    const int q = n >= 3 ? n - 1 : 1;
    return static_cast<double>(k) / static_cast<double>(q);
}

double MorphedPosition(const WaveTable& table, double wtPos)
{
    // Returns the nearest wave's position so that a snapping table's morphed line shows a whole
    // wave; a tie goes to the wave above.
    if (!table.SnapToFullWave) return wtPos;
    const WaveTable::Wave* below = nullptr;
    const WaveTable::Wave* above = nullptr;
    const WaveTable::Wave* first = nullptr;
    for (const auto& wave : table.Waves)
    {
        if (!wave) continue;
        if (!first) first = wave.get();
        if (wave->Pos <= wtPos && (!below || wave->Pos > below->Pos)) below = wave.get();
        if (wave->Pos >= wtPos && (!above || wave->Pos < above->Pos)) above = wave.get();
    }
    // No wave gives 0. With no wave on one side, the first non-null wave in list order stands in:
    // waves at 0.2 and 0.6 with wtPos 0.9 compare 0.3 below against 0.7 to 0.2, so 0.6 wins.
    if (!first) return 0.0;
    if (!below) below = first;
    if (!above) above = first;
    return std::abs(wtPos - below->Pos) < std::abs(above->Pos - wtPos) ? below->Pos : above->Pos;
}

std::vector<Simple3D::Point3D> TableLine(const WaveTable& table, double m, int snapMode,
                                         const Settings& settings)
{
    std::vector<Simple3D::Point3D> points(kPointsPerLine);
    for (int j = 0; j < kPointsPerLine; ++j)
    {
        // Phase runs from 0 to one step short of 1, so the line does not repeat the start of the
        // cycle at its end.
        const double p = static_cast<double>(j) / kPointsPerLine;
        points[static_cast<std::size_t>(j)] = ToSpace(table.GetSample(p, m, snapMode, 0), p, m, settings);
    }
    return points;
}

std::vector<Simple3D::Point3D> WaveLine(const WaveTable::Wave& wave, const Settings& settings)
{
    std::vector<Simple3D::Point3D> points(kPointsPerLine);
    for (int j = 0; j < kPointsPerLine; ++j)
    {
        const double p = static_cast<double>(j) / kPointsPerLine;
        // Uses the wave's own modified samples at its position, not the table's morph at that
        // point.
        points[static_cast<std::size_t>(j)] = ToSpace(wave.GetModifiedSample(p, 0), p, wave.Pos, settings);
    }
    return points;
}

Lines Rebuild(const WaveTable& table, const Settings& settings)
{
    Lines lines;
    const bool anyWave =
        std::any_of(table.Waves.begin(), table.Waves.end(), [](const auto& w) { return w != nullptr; });
    // A table holding only null waves gives an empty set.
    if (!anyWave) return lines;
    const int n = CopyCount(settings.CopiesValue);
    for (int k = 0; k < n; ++k)
    {
        auto copy = std::make_shared<Simple3D::Object3D>();
        copy->Points = TableLine(table, CopyPosition(k, n), 0, settings);
        copy->Color = settings.CopiesColor;
        copy->DepthFade = true;
        copy->FadeBase = kCopiesFadeBase;
        copy->Layer = kCopies;
        lines.Objects.push_back(std::move(copy));
    }
    for (const auto& wave : table.Waves)
    {
        if (!wave) continue;
        auto line = std::make_shared<Simple3D::Object3D>();
        line->Points = WaveLine(*wave, settings);
        line->Color = settings.WaveColor;
        line->Layer = kWaves;
        lines.Objects.push_back(std::move(line));
    }
    // Kept as shared pointers that are also in Objects, so later updates through Lines change the
    // same objects the set draws.
    lines.MorphedLine = std::make_shared<Simple3D::Object3D>();
    lines.MorphedLine->Color = settings.HighlightColor;
    lines.MorphedLine->Width = kSingleLineWidth;
    lines.PositionLine = std::make_shared<Simple3D::Object3D>();
    lines.PositionLine->Color = settings.PositionColor;
    lines.PositionLine->Width = kSingleLineWidth;
    lines.Objects.push_back(lines.MorphedLine);
    lines.Objects.push_back(lines.PositionLine);
    UpdateMorphedLine(*lines.MorphedLine, table, settings);
    UpdatePositionLine(*lines.PositionLine, table, settings);
    return lines;
}

void UpdateMorphedLine(Simple3D::Object3D& line, const WaveTable& table, const Settings& settings)
{
    line.Points.clear();
    // Points are cleared first, so the morphed line stays empty while it is switched off and the
    // position line takes over.
    if (!settings.ShowMorphedLine) return;
    line.Layer = kMorphed;
    line.Points =
        TableLine(table, MorphedPosition(table, settings.WTPos), table.SnapToFullWave ? 1 : 0, settings);
}

void UpdatePositionLine(Simple3D::Object3D& line, const WaveTable& table, const Settings& settings)
{
    line.Points.clear();
    if (settings.ShowMorphedLine) return;
    // A non-finite pointer position draws at 0; any other value is clamped into 0..1.
    const double m = std::isfinite(settings.MouseOverPos) ? std::clamp(settings.MouseOverPos, 0.0, 1.0) : 0.0;
    line.Layer = kPosition;
    line.Color = settings.PositionColor;
    line.Points = TableLine(table, m, 0, settings);
}

Simple3D::Object3D WaveTo3d(const WaveTable& table, const WaveTable::Wave& wave, const Settings& settings)
{
    Simple3D::Object3D line;
    // Fills only the points, sampled at the wave's position with snap mode -1; colour and layer
    // keep their defaults.
    line.Points = TableLine(table, wave.Pos, -1, settings);
    return line;
}

} // namespace ZADRIX::WaveLines
