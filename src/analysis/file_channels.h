// Reading a whole audio file for the range selector, which may be minutes long, so that a reader
// who no longer wants it can stop it and so that it is never held as doubles: the file comes in
// slices, each kept in the file's own precision as it arrives, with a stop test between them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "analysis/loaded_audio.h"

namespace ZADRIX
{

struct LongFileRead
{
    enum class Outcome
    {
        Read,       // audio holds the file
        Unreadable, // missing, not audio, or not decodable
        Stopped,    // stop answered true between two slices
        TooLong,    // more than the frames asked for: refused before its samples were read
    };
    Outcome Result = Outcome::Unreadable;
    double Rate = 0.0;        // Hz, from the header (also for a refused file)
    std::uint64_t Frames = 0; // frames per channel the header announced
};

// The first two channels of the audio file at its own rate, values as SampleLibrary::PathToSample
// reads them, into audio. A file of more than maxFrames frames is refused.
LongFileRead ReadLongFile(const std::filesystem::path& path, std::uint64_t maxFrames,
                          const std::function<bool()>& stop, LoadedAudio& audio);

} // namespace ZADRIX
