// 32-bit float WAV files.
#pragma once

#include <string>
#include <vector>

namespace ZADRIX::Host
{

// channels[c][i]; all channels the same length. False when the file cannot be written.
bool WriteFloatWav(const std::string& path, const std::vector<std::vector<float>>& channels, int sampleRate);

} // namespace ZADRIX::Host
