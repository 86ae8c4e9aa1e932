#include "devices/samples/sample_library.h"

#include "devices/samples/sample_hash.h"
#include "foundation/base64/base64.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace ZADRIX
{
namespace
{
constexpr std::size_t kSilentFrames = 2048;
// Rebuilds a sample's channels one at a time the way every creator does, normalising before each
// access: so a copy with two or more channels shorter than 2048 frames ends padded to 2048, while a
// single channel keeps its exact length. Stored ids depend on this shape.
template <typename Fill> void FillChannelByChannel(SampleLibrary::Sample& s, std::size_t count, Fill&& fill)
{
    s.Channels.clear();
    s.NormaliseChannels();
    s.Channels.resize(count);
    for (std::size_t c = 0; c < count; ++c)
    {
        s.NormaliseChannels();
        s.Channels[c] = fill(c);
    }
    s.NormaliseChannels();
}
} // namespace

void SampleLibrary::Sample::NormaliseChannels()
{
    if (Channels.empty()) Channels.emplace_back();
    std::size_t longest = 0;
    for (const auto& c : Channels)
        longest = std::max(longest, c.size());
    if (longest == 0) longest = kSilentFrames;
    for (auto& c : Channels)
        c.resize(longest, 0.0);
}

void SampleLibrary::Sample::SetUniqueID()
{
    static_assert(std::endian::native == std::endian::little,
                  "ids hash the little-endian bytes of each double");
    NormaliseChannels();
    const long long n = static_cast<long long>(std::min<std::size_t>(Channels[0].size(), INT_MAX));
    const long long stride = static_cast<long long>(std::max(1.0, static_cast<double>(n) / 1000.0));
    std::string bytes;
    bytes.reserve(Channels.size() * static_cast<std::size_t>((n + stride - 1) / stride) * sizeof(double));
    for (const auto& channel : Channels)
        for (long long i = 0; i < n; i += stride)
            bytes.append(reinterpret_cast<const char*>(&channel[static_cast<std::size_t>(i)]),
                         sizeof(double));
    UniqueID = Sha256Hex(bytes);
}

double SampleLibrary::Sample::GetMs() const
{
    std::error_code ec;
    if (!Path.empty() && std::filesystem::exists(Path, ec))
    {
        AudioHandler::AudioMetadata metadata;
        if (AudioHandler{}.ExtractMetadata(Path, metadata)) return metadata.DurationMs;
    }
    return ms;
}

std::optional<long long> SampleLibrary::MaxFrames() const
{
    if (!(MaxSeconds > 0)) return std::nullopt;
    return static_cast<long long>(
        std::min(std::floor(MaxSeconds * 48000.0), static_cast<double>(LLONG_MAX / 2)));
}

SampleLibrary::Sample* SampleLibrary::AddSampleToLibrary(Sample& sample)
{
    return AddOrFind(sample, false);
}

SampleLibrary::Sample* SampleLibrary::AddSampleToLibrary(Sample&& sample)
{
    return AddOrFind(sample, true);
}

SampleLibrary::Sample* SampleLibrary::AddOrFind(Sample& sample, bool take)
{
    for (const auto& stored : Samples)
    {
        if (stored->UniqueID != sample.UniqueID) continue;
        if (!sample.Path.empty() && stored->Path.empty()) stored->Path = sample.Path;
        if (sample.Path.empty() && !stored->Path.empty()) sample.Path = stored->Path;
        return stored.get();
    }
    Samples.push_back(take ? std::make_shared<Sample>(std::move(sample)) : std::make_shared<Sample>(sample));
    LibraryChangedFunc();
    return Samples.back().get();
}

void SampleLibrary::AddNewSamples(std::vector<Sample>&& samples)
{
    std::unordered_set<std::string> held;
    for (const auto& stored : Samples)
        if (stored) held.insert(stored->UniqueID);
    bool added = false;
    for (Sample& sample : samples)
        if (held.insert(sample.UniqueID).second)
        {
            Samples.push_back(std::make_shared<Sample>(std::move(sample)));
            added = true;
        }
    samples.clear();
    if (added) LibraryChangedFunc();
}

SampleLibrary::Sample* SampleLibrary::DuplicateSampleWithDifferentRange(Sample* sample, int start, int end)
{
    if (sample == nullptr) return nullptr;
    sample->NormaliseChannels();
    const long long n = static_cast<long long>(sample->Channels[0].size());
    const long long first = start < 1 ? 0 : std::min<long long>(start, n - 1);
    long long last = std::min<long long>(std::max<long long>(end, first), n - 1);
    if (const auto limit = MaxFrames(); limit && last - first + 1 > *limit) last = first + *limit - 1;
    if (first >= last) return nullptr;

    Sample copy;
    copy.FileName = sample->FileName + "_subset";
    copy.SampleRate = sample->SampleRate;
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
                             channel.resize(static_cast<std::size_t>(frames));
                             return channel;
                         });
    sample.ms = sample.SampleRate > 0
                    ? static_cast<double>(sample.Channels[0].size()) * 1000.0 / sample.SampleRate
                    : 0;
    sample.SetUniqueID();
    return sample;
}

void SampleLibrary::SanitizeSampleData::Init()
{
    if (IsInitialised) return;
    EmptyInputID = Sha256Hex("");
    Sample silent;
    silent.Channels.emplace_back();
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
