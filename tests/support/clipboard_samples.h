// What a copy from another instance brings: designed cycles as the wave designer leaves them, and the
// clipboard file's carried samples taken apart (the file an older build wrote, without them, and one
// whose samples hold other audio under their names).
#pragma once

#include <cmath>
#include <cstddef>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "devices/samples/sample_library.h"
#include "foundation/clipboard.h"
#include "foundation/files.h"
#include "wavetable/wave_table.h"

namespace ZADRIX::test
{

// A designed cycle: a 48 kHz "WaveTableWave" sample of one channel of frames values, harmonic cycles
// of a sine, named by its content.
inline SampleLibrary::Sample DesignedCycle(std::size_t frames, int harmonic, double gain = 1.0)
{
    SampleLibrary::Sample cycle;
    cycle.FileName = "WaveTableWave";
    cycle.SampleRate = 48000;
    cycle.Channels.assign(1, std::vector<double>(frames));
    for (std::size_t k = 0; k < frames; ++k)
        cycle.Channels[0][k] = gain * std::sin(6.283185307179586 * harmonic * static_cast<double>(k) /
                                               static_cast<double>(frames));
    cycle.SetUniqueID();
    return cycle;
}

// The table's render hook counting into renders each wave the wave designer makes again.
inline void CountDesignerRenders(WaveTable& table, int& renders)
{
    table.mCallbacks.RenderDesignerFunc = [&renders]
    {
        ++renders;
        return std::vector<double>(600, 0.25);
    };
}

// What was copied, and the element of the samples carried with it (empty without one).
inline std::pair<std::string, std::string> SplitAtCarried(const std::string& file)
{
    const std::string open = "<SampleLibrary>", close = "</SampleLibrary>";
    const std::size_t at = file.rfind(open);
    if (at == std::string::npos) return {file, {}};
    const std::size_t end = file.find(close, at) + close.size();
    return {file.substr(0, at) + file.substr(end), file.substr(at, end - at)};
}

inline std::string AsCopied(const std::string& file)
{
    return file;
}

inline std::string WithoutCarried(const std::string& file)
{
    return SplitAtCarried(file).first;
}

// Every carried sample's first channel replaced by one value of silence, its name kept.
inline std::string CarriedAsOtherAudio(const std::string& file)
{
    auto [copied, carried] = SplitAtCarried(file);
    for (std::size_t at = carried.find("<C0>"); at != std::string::npos; at = carried.find("<C0>", at + 1))
    {
        const std::size_t end = carried.find("</C0>", at);
        carried.replace(at + 4, end - at - 4, "AAAAAAAAAAA=");
    }
    return copied + carried;
}

// The clipboard's file rewritten by how, as a paste will find it.
inline void RewriteClipboardFile(std::string (*how)(const std::string&))
{
    const std::string path = GetClipBoardPath();
    const std::string file = how(ReadFile(path));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
}

} // namespace ZADRIX::test
