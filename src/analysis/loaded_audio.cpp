/*
 * Keeps one or two channels of audio, each in the storage kind chosen at Start, and builds a
 * min/max summary of their mean as frames arrive. Append stores frames and summarises every whole
 * 64-frame bucket that both channels hold, collecting the pairs in Pending. Finish summarises the
 * last partial bucket and pushes all pairs into the DrawCacheV2 at once. MinMax answers the
 * waveform drawer from that summary for wide ranges, and from the frames themselves for narrow
 * ranges or while no summary is built. The calls go Start, any number of Appends, then Finish.
 */
#include "analysis/loaded_audio.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ZADRIX
{

namespace
{

// A sample of up to 16 bits times this is a whole number in [-32768, 32767].
constexpr double kInt16Scale = 32768.0;
// The summary and the short scans mix the channels this many frames at a time (whole buckets).
constexpr std::size_t kMixFrames = 64 * LoadedAudio::kBucketFrames;

} // namespace

// ---------------------------------------------------------------- one channel

void LoadedAudio::Channel::Start(Storage storage, std::size_t reserve)
{
    // All three vectors are emptied, so only the one matching Kind ever holds samples.
    Kind = storage;
    Narrow = {};
    Single = {};
    Full = {};
    switch (Kind)
    {
    case Storage::Int16:
        Narrow.reserve(reserve);
        break;
    case Storage::Float:
        Single.reserve(reserve);
        break;
    case Storage::Double:
        Full.reserve(reserve);
        break;
    }
}

void LoadedAudio::Channel::Append(const double* values, std::size_t count)
{
    switch (Kind)
    {
    case Storage::Int16:
        // Rounds to the nearest step of 1/32768: 0.5 becomes 16384, -1.0 becomes -32768, and 1.0
        // (32768) is clamped to 32767.
        for (std::size_t i = 0; i < count; ++i)
            Narrow.push_back(
                static_cast<std::int16_t>(std::clamp(std::lround(values[i] * kInt16Scale), -32768L, 32767L)));
        break;
    case Storage::Float:
        // Narrowed to float, which the Storage notes say keeps 24-bit samples exactly.
        for (std::size_t i = 0; i < count; ++i)
            Single.push_back(static_cast<float>(values[i]));
        break;
    case Storage::Double:
        Full.insert(Full.end(), values, values + count);
        break;
    }
}

std::size_t LoadedAudio::Channel::Size() const
{
    switch (Kind)
    {
    case Storage::Int16:
        return Narrow.size();
    case Storage::Float:
        return Single.size();
    case Storage::Double:
        break;
    }
    return Full.size();
}

double LoadedAudio::Channel::At(std::size_t i) const
{
    switch (Kind)
    {
    case Storage::Int16:
        // Reverses the Append scaling: 16384 / 32768 = 0.5.
        return Narrow[i] / kInt16Scale;
    case Storage::Float:
        return Single[i];
    case Storage::Double:
        break;
    }
    return Full[i];
}

// The caller must keep first + count within Size(), because no bound is checked here.
void LoadedAudio::Channel::CopyTo(std::size_t first, std::size_t count, double* out) const
{
    switch (Kind)
    {
    case Storage::Int16:
        for (std::size_t i = 0; i < count; ++i)
            out[i] = Narrow[first + i] / kInt16Scale;
        break;
    case Storage::Float:
        for (std::size_t i = 0; i < count; ++i)
            out[i] = Single[first + i];
        break;
    case Storage::Double:
        std::copy_n(Full.begin() + static_cast<std::ptrdiff_t>(first), count, out);
        break;
    }
}

// ---------------------------------------------------------------- the audio

LoadedAudio::Storage LoadedAudio::StorageFor(int bitsPerSample)
{
    // 8- and 16-bit files get Int16. 24- and 32-bit files, and a zero or negative bit depth, get
    // Float.
    return bitsPerSample > 0 && bitsPerSample <= 16 ? Storage::Int16 : Storage::Float;
}

void LoadedAudio::Start(double rate, int channels, Storage storage, std::size_t frames)
{
    Rate = rate;
    // A six-channel file keeps only its first two channels, and a channel count of 0 is treated as
    // 1.
    Channels = std::clamp(channels, 1, 2);
    Left.Start(storage, frames);
    // A mono file reserves nothing for Right.
    Right.Start(storage, Channels > 1 ? frames : 0);
    Summary = {};
    Summarised = 0;
    Pending = {};
}

void LoadedAudio::Append(const double* left, std::size_t leftCount, const double* right,
                         std::size_t rightCount)
{
    Left.Append(left, leftCount);
    if (Stereo()) Right.Append(right, rightCount);
    const std::size_t frames = Frames();
    // Only whole buckets are summarised here. With 200 frames, the summary reaches 192, and the
    // last 8 frames wait for more frames or for Finish.
    Summarise(frames - frames % kBucketFrames);
}

void LoadedAudio::Finish()
{
    // Summarising up to the end takes in the partial last bucket, so Summarised need no longer be
    // a multiple of 64. That is why Finish must come last.
    Summarise(Frames());
    Summary = {};
    // With no frames at all, the summary stays unbuilt and MinMax scans the (empty) frames
    // instead.
    if (!Pending.empty())
    {
        const auto entries = static_cast<int>(Pending.size());
        Summary.Init(entries);
        Summary.PushChunk(Pending.data(), entries, 0);
    }
    Pending = {};
}

std::size_t LoadedAudio::Frames() const
{
    return Stereo() ? std::min(Left.Size(), Right.Size()) : Left.Size();
}

double LoadedAudio::Mono(std::size_t i) const
{
    return Stereo() ? (Left.At(i) + Right.At(i)) * 0.5 : Left.At(i);
}

void LoadedAudio::Cut(std::size_t first, std::size_t count, std::vector<double>& left,
                      std::vector<double>& right) const
{
    const std::size_t frames = Frames();
    const std::size_t a = std::min(first, frames);
    // A first index past the end gives a = frames and n = 0, so both outputs end up empty.
    const std::size_t n = std::min(count, frames - a);
    left.resize(n);
    Left.CopyTo(a, n, left.data());
    right.clear();
    if (Stereo())
    {
        right.resize(n);
        Right.CopyTo(a, n, right.data());
    }
}

// The buckets from the last summarised frame up to `to` (a bucket boundary, or the end).
void LoadedAudio::Summarise(std::size_t to)
{
    // The chunks start at Summarised, a multiple of 64, and kMixFrames is a whole number of
    // buckets, so every bucket lies inside one chunk.
    std::vector<double> left(kMixFrames), right(kMixFrames);
    for (std::size_t first = Summarised; first < to; first += kMixFrames)
    {
        const std::size_t count = std::min(kMixFrames, to - first);
        Left.CopyTo(first, count, left.data());
        if (Stereo()) Right.CopyTo(first, count, right.data());
        for (std::size_t b = 0; b < count; b += kBucketFrames)
        {
            float lo = std::numeric_limits<float>::max();
            float hi = std::numeric_limits<float>::lowest();
            // Only the final bucket passed by Finish can be shorter than 64 frames.
            for (std::size_t i = b; i < std::min(count, b + kBucketFrames); ++i)
            {
                const auto v = static_cast<float>(Stereo() ? (left[i] + right[i]) * 0.5 : left[i]);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            Pending.push_back(lo);
            Pending.push_back(hi);
        }
    }
    // Taking the max means a call with a smaller `to` never moves Summarised backwards.
    Summarised = std::max(Summarised, to);
}

void LoadedAudio::MinMax(int64_t first, int64_t last, float& min, float& max) const
{
    // An empty or out-of-range request returns these sentinels unchanged: min is the largest float
    // and max the lowest.
    min = std::numeric_limits<float>::max();
    max = std::numeric_limits<float>::lowest();
    const int64_t n = Size();
    first = std::max<int64_t>(first, 0);
    last = std::min(last, n - 1);
    if (last < first) return;
    const auto B = static_cast<int64_t>(kBucketFrames);
    // This covers the whole buckets holding first and last. For example, first 100 and last 300
    // read entries 2 to 9 (buckets 1 to 4, frames 64 to 319), so up to 63 extra frames on each
    // side can widen the answer.
    if (last - first + 1 > 2 * B && Summary.IsBuilt())
    {
        Summary.QueryMinMax(2 * (first / B), 2 * (last / B) + 1, min, max);
        return;
    }
    // Narrow ranges are scanned in 128-frame chunks held on the stack.
    constexpr std::size_t kScan = 2 * kBucketFrames;
    double left[kScan], right[kScan];
    for (auto from = static_cast<std::size_t>(first); from <= static_cast<std::size_t>(last); from += kScan)
    {
        const std::size_t count = std::min(kScan, static_cast<std::size_t>(last) + 1 - from);
        Left.CopyTo(from, count, left);
        if (Stereo()) Right.CopyTo(from, count, right);
        for (std::size_t i = 0; i < count; ++i)
        {
            const auto v = static_cast<float>(Stereo() ? (left[i] + right[i]) * 0.5 : left[i]);
            min = std::min(min, v);
            max = std::max(max, v);
        }
    }
}

} // namespace ZADRIX
