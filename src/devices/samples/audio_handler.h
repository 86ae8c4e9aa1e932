#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace ZADRIX
{

// Readers of the audio files a user can drop or pick: WAV, AIFF/AIFC and FLAC (decoded with
// libFLAC). Every reader faces arbitrary bytes: a file it cannot read gives a result whose IsValid
// is false, never an allocation the file cannot back.
class AudioHandler
{
  public:
    struct AudioData
    {
        bool IsValid = false;
        // NumFrames values each (the frame limit of the read when that is smaller); empty from the
        // header readers.
        std::vector<std::vector<double>> Channels;
        double SampleRate = 0; // Hz
        int BitsPerSample = 0;
        int NumChannels = 0;
        std::uint64_t NumFrames = 0; // frames per channel the file holds
    };

    struct AudioMetadata
    {
        std::string FileName;
        std::string Path;
        double SampleRate = 0;
        int NumChannels = 0;
        double DurationMs = 0;
        int BitsPerSample = 0;
    };

    // Rates outside this range are refused: rate 0 would divide every length conversion by zero,
    // and tiny rates turn a short file into a resample of billions of values.
    static constexpr double kMinSampleRate = 1000.0;
    static constexpr double kMaxSampleRate = 768000.0;
    // Every channel of a library sample is padded to at least 2048 frames, so a tiny file that
    // announced tens of thousands of channels would cost gigabytes; real files stay far below this.
    static constexpr int kMaxChannels = 256;
    // A compressed file can announce far more audio than it has bytes (a FLAC block of silence
    // takes a few bytes): no read decodes more values than this, about 23 minutes of 48 kHz stereo.
    static constexpr std::uint64_t kMaxDecodedValues = std::uint64_t{1} << 27;
    // No frame limit: the whole file.
    static constexpr std::uint64_t kAllFrames = ~std::uint64_t{0};

    // The full readers read and decode no more than maxFrames frames per channel: a long file cut
    // to the library's length is never decoded whole.
    AudioData GetAudioDataWAV(const std::filesystem::path& path, std::uint64_t maxFrames = kAllFrames) const;
    AudioData GetAudioDataAIFF(const std::filesystem::path& path, std::uint64_t maxFrames = kAllFrames) const;
    AudioData GetAudioDataFLAC(const std::filesystem::path& path, std::uint64_t maxFrames = kAllFrames) const;
    AudioData GetAudioDataWAVHeaderOnly(const std::filesystem::path& path) const;
    AudioData GetAudioDataAIFFHeaderOnly(const std::filesystem::path& path) const;
    AudioData GetAudioDataFLACHeaderOnly(const std::filesystem::path& path) const;
    bool ExtractMetadata(const std::filesystem::path& path, AudioMetadata& metadata) const;
    // The reader for the file's extension; not valid for a missing file, a folder or
    // an extension we do not read.
    AudioData ReadAudioFile(const std::filesystem::path& path, bool headerOnly,
                            std::uint64_t maxFrames = kAllFrames) const;

    // Takes a full read's frames slice by slice where the result would keep them all: every
    // channel's next frames (a few thousand, the same count in each). Answering false ends the
    // read, which is then not valid. A reader that keeps a long file in a form of its own never
    // holds it as doubles.
    using FrameSink = std::function<bool(const std::vector<std::vector<double>>& slice)>;

    // The same readers over bytes already in memory (the fuzz targets and the tests use them;
    // the file readers open the file and hand over a stream). With a sink the result's channels
    // stay empty and the sink takes the frames.
    static AudioData ReadWAV(std::istream& in, bool headerOnly, std::uint64_t maxFrames = kAllFrames,
                             const FrameSink* sink = nullptr);
    static AudioData ReadAIFF(std::istream& in, bool headerOnly, std::uint64_t maxFrames = kAllFrames,
                              const FrameSink* sink = nullptr);
    // The header-only read takes the stream information; the full read decodes every frame and
    // refuses a file whose frames do not decode or fall short of what the stream information
    // announced.
    static AudioData ReadFLAC(std::istream& in, bool headerOnly, std::uint64_t maxFrames = kAllFrames,
                              const FrameSink* sink = nullptr);

    // ".wav", ".aif", ".aiff", ".flac" compared case-insensitively; empty for anything else.
    static std::string SupportedExtension(const std::filesystem::path& path);
};

} // namespace ZADRIX
