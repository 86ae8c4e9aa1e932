/*
 * Feeds arbitrary bytes to the wavetable text reader, first as a whole table and then as a single
 * wave record. In between it plays 64 samples from a copy of the audio-side table and from the
 * table itself, so damaged values that survive the read are also played.
 */
#include "wavetable/wave_table.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Wavetable texts arrive from host state, presets and clipboard files: any of them may be damaged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ZADRIX::SampleLibrary library;
    ZADRIX::WaveTable table;
    table.Library = &library;
    table.mCallbacks.StringToDesignerFunc = [](const std::string&, ZADRIX::WaveTable::Wave*) {};
    table.mCallbacks.RenderDesignerFunc = [] { return std::vector<double>{0.0, 0.5, 0.0, -0.5}; };
    // One sine is in place before the read, so text that holds no wave still leaves a table with
    // something to play.
    table.AddWaveFunction(0.0, ZADRIX::WaveTable::Sine, 0);
    const ZADRIX::StorageProcessor::StorageItem root(text, "");
    table.StringToWaveTable(root, text);
    ZADRIX::WaveTable::DSP dsp = table.BufferedDSP;
    double sum = 0;
    for (int i = 0; i < 64; ++i)
        sum += dsp.getSample(i / 64.0, i / 63.0, -1, 0, true) + table.GetSample(i / 64.0, i / 63.0, -1, 0);
    (void)sum;
    table.AddWaveFromString(text);
    return 0;
}
