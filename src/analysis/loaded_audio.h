// A long audio file as the range selector holds it: its first two channels at the file's own rate,
// each in the narrowest type that keeps the file's samples exactly, and a summary of their mean
// (the drawn waveform) from which a view of minutes of audio is drawn with a few look-ups. As
// doubles at the host's rate, with a copy for the drawing, a file took a dozen times its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "curves/draw_cache_v2.h"
#include "curves/waveform_columns.h"

namespace ZADRIX
{

class LoadedAudio : public Waveform::ColumnSource
{
  public:
    // How a channel keeps its samples.
    enum class Storage
    {
        Int16,  // files of up to 16 bits: every sample is a multiple of 1 / 32768
        Float,  // 24 bits exactly, 32-bit floats exactly, 32-bit integers to 24 bits
        Double, // samples already in memory as doubles
    };

    class Channel
    {
      public:
        void Start(Storage storage, std::size_t reserve);
        void Append(const double* values, std::size_t count);
        std::size_t Size() const;
        double At(std::size_t i) const;
        // Frames [first, first + count) into out, which has room for them.
        void CopyTo(std::size_t first, std::size_t count, double* out) const;

      private:
        Storage Kind = Storage::Double;
        std::vector<std::int16_t> Narrow;
        std::vector<float> Single;
        std::vector<double> Full;
    };

    // Frames summarised by one entry pair (minimum, maximum) of the summary; a column narrower
    // than two of them is drawn from the frames themselves.
    static constexpr std::size_t kBucketFrames = 64;

    static Storage StorageFor(int bitsPerSample);

    // Empties and sizes it for a file of the rate, channel count and frames (reserved, so that a
    // long file's channels are allocated once).
    void Start(double rate, int channels, Storage storage, std::size_t frames);
    // The next frames of the first two channels (the second ignored for a one-channel file); the
    // summary follows the frames both channels hold.
    void Append(const double* left, std::size_t leftCount, const double* right, std::size_t rightCount);
    // Summarises the last, partial bucket: the audio is complete.
    void Finish();

    bool Stereo() const { return Channels > 1; }
    // Frames of the drawn waveform: the shorter channel's.
    std::size_t Frames() const;
    // The mean of both channels, or the one channel, at frame i.
    double Mono(std::size_t i) const;
    // Frames [first, first + count) of both channels, cut to the audio; right stays empty for one
    // channel.
    void Cut(std::size_t first, std::size_t count, std::vector<double>& left,
             std::vector<double>& right) const;

    int64_t Size() const override { return static_cast<int64_t>(Frames()); }
    void MinMax(int64_t first, int64_t last, float& min, float& max) const override;

    double Rate = 0.0; // Hz of the frames
    int Channels = 0;  // 1 or 2
    Channel Left, Right;
    DrawCacheV2 Summary; // entries 2k, 2k + 1: the minimum and maximum of bucket k

  private:
    void Summarise(std::size_t to);

    std::size_t Summarised = 0; // frames taken into the summary, a multiple of kBucketFrames
    std::vector<float> Pending; // entry pairs not yet pushed into the summary
};

} // namespace ZADRIX
