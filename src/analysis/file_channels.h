// Reading a whole audio file for the range selector, which may be minutes long, so that a reader
// who no longer wants it can stop it: the file comes in slices, and the resample in slices, with a
// stop test between them.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace ZADRIX
{

// Every channel of the audio file at the rate, the values SampleLibrary::PathToChannelData gives,
// without a length limit. Empty when the file is missing or unreadable, or when stop answered true
// between two slices.
std::vector<std::vector<double>> ReadChannelsAtRate(const std::filesystem::path& path, double rate,
                                                    const std::function<bool()>& stop);

} // namespace ZADRIX
