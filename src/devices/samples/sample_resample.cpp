#include "devices/samples/sample_library.h"

#include "foundation/interpolation.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace ZADRIX
{
namespace
{
// A resample cache longer than this is not built (its entries stay empty): only a sample whose
// stored rate is absurd asks for more, and would otherwise exhaust memory on the idle thread.
constexpr double kMaxCacheFrames = 1 << 25;

// Whether a stored rate is one a sample can have: no reader takes a file below the lowest audio
// rate, nor makes a sample below it, so only a damaged text holds one, and a short sample at such a
// rate would still ask for a cache of millions of frames (2048 frames at 4 Hz: 24.6 M at 48 kHz).
bool RateCanBeResampled(double rate)
{
    return rate >= AudioHandler::kMinSampleRate;
}
} // namespace

void SampleLibrary::Sample::SetChannelData(std::vector<double>& left, std::vector<double>& right, double rate)
{
    Channels.clear();
    Channels.push_back(left);
    Channels.push_back(right);
    SilenceNonFinite();
    if (Channels[0] == Channels[1]) Channels.pop_back();
    SampleRate = rate;
    UpdateCache(rate);
    SetUniqueID();
}

void SampleLibrary::Sample::UpdateCache(double rate)
{
    NormaliseChannels();
    const std::size_t cached = std::min<std::size_t>(Channels.size(), 2);
    if (Cache.size() < cached) Cache.resize(cached);
    const double n = static_cast<double>(Channels[0].size());
    const double m = RateCanBeResampled(SampleRate) ? std::round(n * (rate / SampleRate)) : 0.0;
    const bool usable = std::isfinite(m) && m >= 0 && m <= kMaxCacheFrames;
    for (std::size_t c = 0; c < cached; ++c)
        Cache[c] = usable ? InterpolateCubic(Channels[c], static_cast<int>(m)) : std::vector<double>{};
    CacheRate = rate;
}

SampleLibrary::Sample* SampleLibrary::AddSampleToLibrary(const std::string& name, double rate,
                                                         const std::vector<double>& left,
                                                         const std::vector<double>& right)
{
    Sample sample;
    sample.FileName = name;
    std::vector<double> l = left;
    std::vector<double> r = right.empty() ? left : right;
    sample.SetChannelData(l, r, rate);
    sample.ms = sample.SampleRate > 0
                    ? static_cast<double>(sample.Channels[0].size()) * 1000.0 / sample.SampleRate
                    : 0;
    return AddSampleToLibrary(sample);
}

std::vector<std::vector<double>> SampleLibrary::PathToChannelData(const std::filesystem::path& path,
                                                                  double rate) const
{
    AudioHandler::AudioData data = Handler.ReadAudioFile(path, false);
    if (!data.IsValid) return {};
    if (std::abs(rate - data.SampleRate) < 1e-10) return std::move(data.Channels);
    std::vector<std::vector<double>> out;
    for (const auto& channel : data.Channels)
    {
        const double m = std::round(static_cast<double>(channel.size()) * (rate / data.SampleRate));
        if (!std::isfinite(m) || m < 0 || m > INT_MAX) return {};
        out.push_back(InterpolateCubic(channel, static_cast<int>(m)));
    }
    return out;
}

} // namespace ZADRIX
