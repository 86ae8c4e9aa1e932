/*
 * Names, compares and stores samples so that equal audio is held once in the library. Creators
 * such as PathToSample and DuplicateSampleWithDifferentRange fill channels through
 * FillChannelByChannel and then call SetUniqueID. AddSampleToLibrary and TakeIn pass each sample
 * to AddOrFind. AddOrFind looks the name up, switches to FullID when that name is held for
 * different audio, and otherwise appends the sample as a shared Sample. LibraryChangedFunc runs
 * only when Samples actually grew, and MaxFrames bounds both file reads and range copies.
 */
#include "devices/samples/sample_library.h"

#include "devices/samples/sample_hash.h"
#include "foundation/base64/base64.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace ZADRIX
{
namespace
{
// Length each channel gets when every channel is empty, so an empty sample is stored as a short
// silence.
constexpr std::size_t kSilentFrames = 2048;
// One byte appended to FullID's input, making it 8k+1 bytes long where SparseName's input is
// always a multiple of 8.
constexpr std::string_view kFullNameMark = "F";

// The sparse name of normalised channels: SHA-256 of every (frames / 1000)-th value of each.
std::string SparseName(const std::vector<std::vector<double>>& channels)
{
    static_assert(std::endian::native == std::endian::little,
                  "ids hash the little-endian bytes of each double");
    // Frames are counted from channel 0 and capped at INT_MAX; callers normalise first, so every
    // other channel is at least that long and the indexing below stays in range.
    const long long n = static_cast<long long>(std::min<std::size_t>(channels[0].size(), INT_MAX));
    // The stride truncates: 2048 frames give stride 2 and 1024 values per channel, while 999
    // frames give stride 1 and every value.
    const long long stride = static_cast<long long>(std::max(1.0, static_cast<double>(n) / 1000.0));
    std::string bytes;
    // ceil(n / stride) values per channel, 8 bytes each: exactly what the loop appends.
    bytes.reserve(channels.size() * static_cast<std::size_t>((n + stride - 1) / stride) * sizeof(double));
    for (const auto& channel : channels)
        for (long long i = 0; i < n; i += stride)
            bytes.append(reinterpret_cast<const char*>(&channel[static_cast<std::size_t>(i)]),
                         sizeof(double));
    // The rate is not hashed, so the same values at two rates share one sparse name; AddOrFind
    // tells them apart with SameAudio.
    return Sha256Hex(bytes);
}

// Rebuilds a sample's channels one at a time the way every creator does, normalising before each
// access: so a copy with two or more channels shorter than 2048 frames ends padded to 2048, while a
// single channel keeps its exact length. Stored ids depend on this shape.
template <typename Fill> void FillChannelByChannel(SampleLibrary::Sample& s, std::size_t count, Fill&& fill)
{
    // Starts from one silent channel of 2048 zeros; resize then adds empty channels after it, or
    // with count 0 removes it, so the final normalise restores one silent channel.
    s.Channels.clear();
    s.NormaliseChannels();
    s.Channels.resize(count);
    for (std::size_t c = 0; c < count; ++c)
    {
        s.NormaliseChannels();
        // The filled channel replaces whatever padding the previous normalise gave it.
        s.Channels[c] = fill(c);
    }
    s.NormaliseChannels();
}
} // namespace

void SampleLibrary::Sample::NormaliseChannels()
{
    // A sample never has zero channels after this, which SparseName and the range copy rely on
    // when they read Channels[0].
    if (Channels.empty()) Channels.emplace_back();
    std::size_t longest = 0;
    for (const auto& c : Channels)
        longest = std::max(longest, c.size());
    // Example: channel sizes 3 and 5 both become 5, padded with 0.0; all-empty channels all become
    // 2048 zeros.
    if (longest == 0) longest = kSilentFrames;
    for (auto& c : Channels)
        c.resize(longest, 0.0);
}

void SampleLibrary::Sample::SetUniqueID()
{
    // Normalising first gives SparseName a channel 0 and equal lengths to index.
    NormaliseChannels();
    UniqueID = SparseName(Channels);
}

std::string SampleLibrary::Sample::FullID() const
{
    static_assert(std::endian::native == std::endian::little,
                  "names hash the little-endian bytes of numbers");
    // The rate, the count of channels and each channel's length and values; then one byte, which
    // keeps the input off a whole number of values.
    std::vector<std::uint64_t> lengths;
    lengths.reserve(Channels.size() + 2);
    // The rate's raw bits, so 0.0 and -0.0 give different names.
    lengths.push_back(std::bit_cast<std::uint64_t>(SampleRate));
    lengths.push_back(Channels.size());
    for (const auto& channel : Channels)
        lengths.push_back(channel.size());
    std::vector<std::string_view> pieces;
    pieces.reserve(2 * Channels.size() + 3);
    // Rate and channel count come first, then each channel's length and its raw doubles: one
    // 3-frame channel gives 16 + 8 + 24 + 1 = 49 bytes.
    pieces.emplace_back(reinterpret_cast<const char*>(lengths.data()), 2 * sizeof(std::uint64_t));
    for (std::size_t c = 0; c < Channels.size(); ++c)
    {
        pieces.emplace_back(reinterpret_cast<const char*>(&lengths[c + 2]), sizeof(std::uint64_t));
        pieces.emplace_back(reinterpret_cast<const char*>(Channels[c].data()),
                            Channels[c].size() * sizeof(double));
    }
    pieces.emplace_back(kFullNameMark);
    return Sha256Hex(pieces);
}

bool SampleLibrary::Sample::SameAudio(const Sample& other) const
{
    // Bitwise, as the names hash bits: a rate of 0.0 and one of -0.0 count as different.
    if (std::bit_cast<std::uint64_t>(SampleRate) != std::bit_cast<std::uint64_t>(other.SampleRate) ||
        Channels.size() != other.Channels.size())
        return false;
    // All lengths are checked before any data, so the memcmp below never reads past the shorter
    // channel.
    for (std::size_t c = 0; c < Channels.size(); ++c)
        if (Channels[c].size() != other.Channels[c].size()) return false;
    for (std::size_t c = 0; c < Channels.size(); ++c)
        if (!Channels[c].empty() && std::memcmp(Channels[c].data(), other.Channels[c].data(),
                                                Channels[c].size() * sizeof(double)) != 0)
            return false;
    return true;
}

bool SampleLibrary::Sample::IsFinite() const
{
    // A value is not finite where its exponent's bits are all set: only there does adding one to
    // the exponent carry into the sign's bit. Without a branch a value, a channel is looked at in
    // one vectorised pass.
    constexpr std::uint64_t kExponent = 0x7ff0000000000000ULL;
    constexpr std::uint64_t kExponentOne = 0x0010000000000000ULL;
    constexpr std::uint64_t kSign = 0x8000000000000000ULL;
    for (const auto& channel : Channels)
    {
        std::uint64_t carries = 0;
        for (const double v : channel)
            carries |= (std::bit_cast<std::uint64_t>(v) & kExponent) + kExponentOne;
        if ((carries & kSign) != 0) return false;
    }
    return true;
}

void SampleLibrary::Sample::SilenceNonFinite()
{
    for (auto& channel : Channels)
        for (double& v : channel)
            if (!std::isfinite(v)) v = 0.0;
}

double SampleLibrary::Sample::GetMs() const
{
    std::error_code ec;
    // The error_code form keeps a missing or unreadable path from throwing; any failure falls back
    // to the stored ms.
    if (!Path.empty() && std::filesystem::exists(Path, ec))
    {
        AudioHandler::AudioMetadata metadata;
        if (AudioHandler{}.ExtractMetadata(Path, metadata)) return metadata.DurationMs;
    }
    return ms;
}

std::optional<long long> SampleLibrary::MaxFrames() const
{
    // Written as a negation so that a NaN MaxSeconds also means no limit.
    if (!(MaxSeconds > 0)) return std::nullopt;
    // Example: 2.5 s gives 120000 frames. The cap at LLONG_MAX / 2 keeps the cast defined and
    // leaves room to add a frame index to the limit.
    return static_cast<long long>(
        std::min(std::floor(MaxSeconds * 48000.0), static_cast<double>(LLONG_MAX / 2)));
}

SampleLibrary::Sample* SampleLibrary::AddSampleToLibrary(Sample& sample)
{
    return AddOne(sample, false);
}

SampleLibrary::Sample* SampleLibrary::AddSampleToLibrary(Sample&& sample)
{
    return AddOne(sample, true);
}

SampleLibrary::Sample* SampleLibrary::AddOne(Sample& sample, bool take)
{
    const std::size_t before = Samples.size();
    Sample* taken = AddOrFind(sample, take,
                              [this](std::string_view name) -> Sample*
                              {
                                  for (const auto& stored : Samples)
                                      if (stored && stored->UniqueID == name) return stored.get();
                                  return nullptr;
                              });
    // Only an appended sample counts as a change; finding an existing one calls nothing.
    if (Samples.size() != before) LibraryChangedFunc();
    return taken;
}

template <typename Held>
SampleLibrary::Sample* SampleLibrary::AddOrFind(Sample& sample, bool take, Held&& held)
{
    // An empty id marks a damaged sample, which is never added or matched.
    if (sample.UniqueID.empty()) return nullptr;
    Sample* stored = held(std::string_view(sample.UniqueID));
    // A full name hashes everything: the sample it finds holds the same audio.
    if (stored && !stored->SameAudio(sample))
    {
        // The kept text carries the old id, so it is dropped and written afresh on the next
        // SampleText.
        sample.UniqueID = sample.FullID();
        sample.StoredText.reset();
        stored = held(std::string_view(sample.UniqueID));
    }
    if (stored)
    {
        // Whichever of the two has a path lends it to the other; when both hold one, each keeps
        // its own.
        if (!sample.Path.empty() && stored->Path.empty()) stored->Path = sample.Path;
        if (sample.Path.empty() && !stored->Path.empty()) sample.Path = stored->Path;
        return stored;
    }
    // Each sample lives in its own shared allocation, so pointers and views of its UniqueID stay
    // valid as Samples grows.
    Samples.push_back(take ? std::make_shared<Sample>(std::move(sample)) : std::make_shared<Sample>(sample));
    return Samples.back().get();
}

SampleRenames SampleLibrary::TakeIn(std::vector<Sample>&& samples)
{
    // The library's names, and whether a sample of this text has bound the name already.
    struct Held
    {
        Sample* Stored;
        bool Bound;
    };
    // Keys view the stored samples' UniqueID strings, which stay put because each Sample is
    // allocated on its own.
    std::unordered_map<std::string_view, Held> held;
    held.reserve(Samples.size() + samples.size());
    for (const auto& stored : Samples)
        if (stored) held.emplace(stored->UniqueID, Held{stored.get(), false});
    const auto find = [&held](std::string_view name) -> Sample*
    {
        const auto found = held.find(name);
        return found == held.end() ? nullptr : found->second.Stored;
    };
    SampleRenames renames;
    const std::size_t before = Samples.size();
    for (Sample& sample : samples)
    {
        if (sample.UniqueID.empty()) continue;
        const auto found = held.find(sample.UniqueID);
        // A later incoming sample under a name an earlier one bound is skipped without being
        // added.
        if (found != held.end() && found->second.Bound) continue;
        // The name as the library holds it: a view that stays when the sample takes another.
        const std::string_view name = found == held.end() ? std::string_view() : found->first;
        const std::size_t count = Samples.size();
        // AddOrFind may move the sample away or rename it, so only taken and the view name are
        // used afterwards.
        Sample* taken = AddOrFind(sample, true, find);
        if (!taken) continue;
        // A newly appended sample's name is bound at once, so a later duplicate of it is skipped.
        if (Samples.size() != count) held.emplace(taken->UniqueID, Held{taken, true});
        if (name.empty()) continue;
        Held& named = held.find(name)->second;
        named.Bound = true;
        // Differs only where the held name stood for other audio and the sample went in under its
        // full name.
        if (taken != named.Stored) renames.emplace(name, taken->UniqueID);
    }
    // The moved-from samples are dropped so the caller is left with no hollow entries.
    samples.clear();
    if (Samples.size() != before) LibraryChangedFunc();
    return renames;
}

SampleLibrary::Sample* SampleLibrary::DuplicateSampleWithDifferentRange(Sample* sample, int start, int end)
{
    if (sample == nullptr) return nullptr;
    sample->NormaliseChannels();
    const long long n = static_cast<long long>(sample->Channels[0].size());
    // Example: 1000 frames, start 100 and end 5000 give first 100 and last 999, so 900 frames; a
    // 480-frame limit then makes last 579.
    const long long first = start < 1 ? 0 : std::min<long long>(start, n - 1);
    long long last = std::min<long long>(std::max<long long>(end, first), n - 1);
    if (const auto limit = MaxFrames(); limit && last - first + 1 > *limit) last = first + *limit - 1;
    // A single-frame range gives no copy.
    if (first >= last) return nullptr;

    Sample copy;
    copy.FileName = sample->FileName + "_subset";
    copy.SampleRate = sample->SampleRate;
    // Two or more channels shorter than 2048 frames come out padded, while ms below still counts
    // only the range's frames.
    FillChannelByChannel(copy, sample->Channels.size(),
                         [&](std::size_t c)
                         {
                             const auto& source = sample->Channels[c];
                             return std::vector<double>(source.begin() + first, source.begin() + last + 1);
                         });
    copy.ms = copy.SampleRate > 0 ? static_cast<double>(last - first + 1) / copy.SampleRate * 1000.0 : 0;
    copy.SetUniqueID();
    copy.Path = sample->Path;
    return AddSampleToLibrary(copy);
}

std::optional<SampleLibrary::Sample> SampleLibrary::PathToSample(const std::filesystem::path& path)
{
    // Only the frames the library keeps are read and decoded.
    const auto limit = MaxFrames();
    // With no limit the handler's all-frames value is passed, and the min below then leaves
    // NumFrames as read.
    const std::uint64_t maxFrames = limit ? static_cast<std::uint64_t>(*limit) : AudioHandler::kAllFrames;
    AudioHandler::AudioData data = Handler.ReadAudioFile(path, false, maxFrames);
    if (!data.IsValid || data.Channels.empty()) return std::nullopt;

    Sample sample;
    sample.FileName = path.filename().string();
    sample.SampleRate = data.SampleRate;
    sample.Path = path;
    const std::uint64_t frames = std::min<std::uint64_t>(data.NumFrames, maxFrames);
    FillChannelByChannel(sample, data.Channels.size(),
                         [&](std::size_t c)
                         {
                             auto channel = std::move(data.Channels[c]);
                             // Truncates a longer channel to the frame count or pads a shorter one
                             // with zeros.
                             channel.resize(static_cast<std::size_t>(frames));
                             return channel;
                         });
    // Taken from the filled channel 0, so several short channels report their padded 2048-frame
    // length.
    sample.ms = sample.SampleRate > 0
                    ? static_cast<double>(sample.Channels[0].size()) * 1000.0 / sample.SampleRate
                    : 0;
    sample.SetUniqueID();
    // Returned, not added: the caller decides whether it enters the library.
    return sample;
}

void SampleLibrary::SanitizeSampleData::Init()
{
    if (IsInitialised) return;
    // The id MigrateStorage searches for in old texts: the hash of empty input.
    EmptyInputID = Sha256Hex("");
    Sample silent;
    silent.Channels.emplace_back();
    // SetUniqueID normalises the empty channel to 2048 zeros, so the id and base64 below are those
    // of that silent channel.
    silent.SetUniqueID();
    SilentSampleID = silent.UniqueID;
    const auto& channel = silent.Channels[0];
    SilentChannelBase64 = EncodeBase64(
        std::string_view(reinterpret_cast<const char*>(channel.data()), channel.size() * sizeof(double)));
    IsInitialised = true;
}

SampleLibrary::SanitizeSampleData& SampleLibrary::GetSanitizer()
{
    // Shared by every instance in the process; the static's initialisation is thread-safe, and
    // its fields never change afterwards.
    static SanitizeSampleData sanitizer = []
    {
        SanitizeSampleData s;
        s.Init();
        return s;
    }();
    return sanitizer;
}

} // namespace ZADRIX
