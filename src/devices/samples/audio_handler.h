#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace ZADRIX
{

// Readers of the audio files a user can drop or pick: WAV, AIFF/AIFC and FLAC (recognised only,
// read as one second of stereo silence). Every reader faces arbitrary bytes: a file it cannot read
// gives a result whose IsValid is false, never an allocation the file cannot back.
class AudioHandler
{
  public:
    struct AudioData
    {
        bool IsValid = false;
        std::vector<std::vector<double>> Channels; // NumFrames values each; empty from header readers
        double SampleRate = 0;                     // Hz
        int BitsPerSample = 0;
        int NumChannels = 0;
        std::uint64_t NumFrames = 0;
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

    AudioData GetAudioDataWAV(const std::filesystem::path& path) const;
    AudioData GetAudioDataAIFF(const std::filesystem::path& path) const;
    AudioData GetAudioDataFLAC(const std::filesystem::path& path) const;
    AudioData GetAudioDataWAVHeaderOnly(const std::filesystem::path& path) const;
    AudioData GetAudioDataAIFFHeaderOnly(const std::filesystem::path& path) const;
    AudioData GetAudioDataFLACHeaderOnly(const std::filesystem::path& path) const;
    bool ExtractMetadata(const std::filesystem::path& path, AudioMetadata& metadata) const;
    // The reader for the file's extension; not valid for a missing file, a folder or
    // an extension we do not read.
    AudioData ReadAudioFile(const std::filesystem::path& path, bool headerOnly) const;

    // The same readers over bytes already in memory (the fuzz targets and the tests use them;
    // the file readers open the file and hand over a stream).
    static AudioData ReadWAV(std::istream& in, bool headerOnly);
    static AudioData ReadAIFF(std::istream& in, bool headerOnly);
    static AudioData ReadFLAC(std::istream& in, bool headerOnly);

    // ".wav", ".aif", ".aiff", ".flac" compared case-insensitively; empty for anything else.
    static std::string SupportedExtension(const std::filesystem::path& path);
};

} // namespace ZADRIX
