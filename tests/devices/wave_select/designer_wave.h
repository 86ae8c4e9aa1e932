// A wave as the edit bar's designer entry adds it to a table: sampled, without a cycle yet.
#pragma once

#include <memory>

#include "wavetable/wave_table.h"

namespace ZADRIX::test
{

inline WaveTable::Wave* AddDesignerWave(WaveTable& table, double pos)
{
    auto wave = std::make_shared<WaveTable::Wave>();
    wave->Library = table.Library;
    wave->Pos = pos;
    table.Waves.push_back(wave);
    table.sortWavesByPos();
    table.UpdateBufferedDSP();
    return wave.get();
}

} // namespace ZADRIX::test
