#include "wavetable/wave_table.h"

#include <cmath>

namespace ZADRIX
{

double WaveTable::DSP::ReadWave(std::size_t index, double p, int tableIndex) const noexcept
{
    const Wave& w = Waves[index];
    if (w.WFT != Sampled) return WaveFunctions(w.WFT, p, w.NoiseSeed);
    if (tableIndex < 0 || static_cast<std::size_t>(tableIndex) >= w.Tables.size()) return 0.0;
    const std::vector<double>& table = w.Tables[static_cast<std::size_t>(tableIndex)];
    if (table.empty()) return 0.0;
    const std::size_t n = table.size();
    const double x = p * static_cast<double>(n);
    const double fx = std::floor(x);
    std::size_t k = static_cast<std::size_t>(fx) % n;
    const std::size_t k1 = (k + 1) % n;
    const double a = table[k], b = table[k1];
    // A jump of more than 0.1 across the seam is a real edge of the cycle, not something to smooth.
    if (k == n - 1 && std::abs(a - b) > 0.1) return a;
    return a + (b - a) * (x - fx);
}

double WaveTable::DSP::WrapPhase(double phase) noexcept
{
    // The fractional part, negative phases wrapped into 0..1: the same value fmod and a shift give,
    // at a fraction of its cost on the per-sample path of every render.
    const double p = std::isfinite(phase) ? phase - std::floor(phase) : 0.0;
    return p >= 1.0 ? 0.0 : p;
}

WaveTable::DSP::Place WaveTable::DSP::PlaceOf(double pos) const noexcept
{
    const std::size_t count = Waves.size();
    // Lower bound: the first wave whose position is not below pos.
    std::size_t lo = 0, hi = count;
    while (lo < hi)
    {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (Waves[mid].Pos < pos)
            lo = mid + 1;
        else
            hi = mid;
    }
    Place place{lo, count};
    if (lo < count && Waves[lo].Pos == pos)
        place.Alone = lo;
    else if (lo == 0)
        place.Alone = 0;
    else if (lo >= count)
        place.Alone = count - 1;
    return place;
}

double WaveTable::DSP::getSample(double phase, double pos, int snapMode, int tableIndex,
                                 bool forward) noexcept
{
    const std::size_t count = Waves.size();
    if (count == 0) return 0.0;
    const double p = WrapPhase(phase);
    const bool snap = snapMode == -1 ? SnapToFullWave : snapMode != 0;
    const auto [i, single] = PlaceOf(pos);
    if (single < count)
    {
        if (snap) LastWaveIndex = static_cast<std::int32_t>(single);
        return ReadWave(single, p, tableIndex);
    }

    const std::size_t below = i - 1, above = i;
    const double t = (pos - Waves[below].Pos) / (Waves[above].Pos - Waves[below].Pos);
    if (snap)
    {
        // Whole waves only: the choice is made just after the cycle boundary in the direction of play.
        if (forward && p < 0.1)
        {
            const std::size_t choice = t > 0.5 ? above : below;
            LastWaveIndex = static_cast<std::int32_t>(choice);
            return ReadWave(choice, p, tableIndex);
        }
        if (!forward && p > 0.9)
        {
            const std::size_t choice = 1 - t > 0.5 ? below : above;
            LastWaveIndex = static_cast<std::int32_t>(choice);
            return ReadWave(choice, p, tableIndex);
        }
        const bool remembered = LastWaveIndex >= 0 && static_cast<std::size_t>(LastWaveIndex) < count;
        return ReadWave(remembered ? static_cast<std::size_t>(LastWaveIndex) : below, p, tableIndex);
    }
    const double a = ReadWave(below, p, tableIndex);
    const double b = ReadWave(above, p, tableIndex);
    return a + (b - a) * t;
}

WaveTable::DSP::FixedRead WaveTable::DSP::FixedReadAt(double pos, int snapMode) noexcept
{
    FixedRead read;
    const std::size_t count = Waves.size();
    // An empty table reads 0 everywhere: a wave-less fixed read.
    if (count == 0)
    {
        read.Fixed = true;
        read.Deterministic = true;
        return read;
    }
    const bool snap = snapMode == -1 ? SnapToFullWave : snapMode != 0;
    const auto [i, single] = PlaceOf(pos);
    if (single < count)
    {
        if (snap) LastWaveIndex = static_cast<std::int32_t>(single);
        read.Lower = read.Upper = single;
    }
    else
    {
        // Between two waves a snapping read follows the cycle's boundaries: not fixed.
        if (snap) return read;
        read.Alone = false;
        read.Lower = i - 1;
        read.Upper = i;
        read.T = (pos - Waves[i - 1].Pos) / (Waves[i].Pos - Waves[i - 1].Pos);
    }
    read.Fixed = true;
    read.Deterministic = Waves[read.Lower].WFT != Noise && Waves[read.Upper].WFT != Noise;
    return read;
}

double WaveTable::DSP::ReadFixed(const FixedRead& read, double phase, int tableIndex) const noexcept
{
    if (Waves.empty()) return 0.0;
    const double p = WrapPhase(phase);
    if (read.Alone) return ReadWave(read.Lower, p, tableIndex);
    const double a = ReadWave(read.Lower, p, tableIndex);
    const double b = ReadWave(read.Upper, p, tableIndex);
    return a + (b - a) * read.T;
}

void WaveTable::DSP::ReadFixedBlock(const FixedRead& read, const double* phases, double* out,
                                    std::size_t count, int tableIndex) const noexcept
{
    // A sine alone, the table of a new oscillator and of most kicks: a run of the series.
    if (read.Alone && read.Lower < Waves.size() && Waves[read.Lower].WFT == Sine)
    {
        SineOfPhases(phases, out, count);
        return;
    }
    for (std::size_t j = 0; j < count; ++j)
        out[j] = ReadFixed(read, phases[j], tableIndex);
}

} // namespace ZADRIX
