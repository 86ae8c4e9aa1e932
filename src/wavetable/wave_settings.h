// The values behind the per-wave settings rows (normalise, invert, zero-crossing match, symmetry,
// blend): read from one wave or summed up over a whole table, and an edit applied to every wave
// of a table. The rows themselves belong to the panel that shows them.
#pragma once

#include <string>
#include <vector>

#include "wavetable/wave_table.h"

namespace ZADRIX
{

namespace WaveSettings
{

enum class Setting
{
    Normalize,
    Invert,
    ZeroOffset,
    Symmetric,
    Blend
};

struct Values
{
    bool Normalize = false;
    bool Invert = false;
    bool ZeroOffset = false;
    bool Symmetric = false;
    double Blend = 0.0;
    // Over a table: "k/n" for each flag (k waves of n have it), then "" when every blend is the
    // same or "*" when they differ. Empty for a single wave or a table without waves.
    std::vector<std::string> CountTexts;
};

// The values of one wave.
void ReadWave(const WaveTable::Wave& wave, Values& values);
// The values of a table: a flag is on when more than half of the waves have it; the blend is the
// common one, or stays as it was when the waves differ. A table without waves reads all off.
void ReadTable(const WaveTable& table, Values& values);
// What a row shows of its count text: nothing when all or none of the waves agree ("0/n", "n/n"),
// else the text itself.
std::string ShownCount(const std::string& countText);
// Sets the field of every wave of the table, recomputes each wave, re-sorts the table and rebuilds
// its audio-side copy.
void ApplyToTable(WaveTable& table, Setting setting, double value);

} // namespace WaveSettings

} // namespace ZADRIX
