// The export button's file: the kick as it plays (its render over the work area, the limiter's
// normalisation and the output gain applied) in a 32-bit float stereo WAV file in the private
// temporary folder, ready for the clipboard and for a drag into another program.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ZADRIX
{

class DeviceManager;

inline constexpr const char* kKickFileName = "Pelvonar Kick.wav";

// Writes the first `length` samples of both channels, each multiplied by factor and clamped to the
// output's limits, into a new file at path. False (and no file) when there is nothing to write or
// the file cannot be written.
bool WriteKickWav(const std::string& path, const std::vector<double>& left, const std::vector<double>& right,
                  int length, double sampleRate, double factor);

// Renders the main chain's kick as it plays now and writes it into a new folder of the private
// temporary folder. Returns the file's path; none when the chain cannot render (no tempo or rate
// from the host yet, an empty chain) or the file cannot be written.
std::optional<std::string> ExportKick(DeviceManager& chain, bool limiter, double gainDb);

} // namespace ZADRIX
