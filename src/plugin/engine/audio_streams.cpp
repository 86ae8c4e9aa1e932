/*
 * Keeps each channel's buffers: Rack owns every AudioData, and Slots holds raw pointers that are
 * re-pointed after each resize. MarkSilentTail marks where a stereo render goes quiet, giving both
 * channels one index.
 */
#include "plugin/engine/audio_streams.h"

#include <algorithm>
#include <cmath>

namespace ZADRIX
{

namespace
{
constexpr int kFreshBufferSamples = 10;

std::shared_ptr<AudioData> MakeFreshBuffer()
{
    auto data = std::make_shared<AudioData>();
    data->Samples.assign(kFreshBufferSamples, 0.0);
    return data;
}
} // namespace

void AudioData::Clear()
{
    Samples.clear();
    PeakIndex = 0;
    SilentFrom = kAudibleToTheEnd;
    Status = false;
}

void MarkSilentTail(AudioData& left, AudioData& right, double peak) noexcept
{
    // For example, a peak of 0.8 gives a level of 0.000008, and a sample counts as heard only
    // above it.
    const double level = std::abs(peak) * kSilenceBelowPeak;
    auto heard = [level](const std::vector<double>& s, std::size_t i)
    { return i < s.size() && !(std::abs(s[i]) <= level); };
    std::size_t end = std::max(left.Samples.size(), right.Samples.size());
    while (end > 0 && !heard(left.Samples, end - 1) && !heard(right.Samples, end - 1))
        --end;
    // Capped at kAudibleToTheEnd so the int cast cannot overflow; a render that is silent
    // throughout gets 0.
    const int from = static_cast<int>(std::min<std::size_t>(end, AudioData::kAudibleToTheEnd));
    left.SilentFrom = right.SilentFrom = from;
}

AudioStreams::AudioStreams()
{
    ResizeRack(1, false);
}

void AudioStreams::ResizeRack(int count, bool clear)
{
    count = std::max(count, 0);
    Rack.resize(static_cast<std::size_t>(count));
    // Existing buffers are kept; only new or null entries get a fresh buffer.
    for (auto& entry : Rack)
        if (!entry) entry = MakeFreshBuffer();
    if (clear)
        for (auto& entry : Rack)
            entry->Clear();
    // Slots is rebuilt from Rack, so it points at Rack[i] again slot by slot.
    Slots.resize(Rack.size());
    for (std::size_t i = 0; i < Rack.size(); ++i)
        Slots[i] = Rack[i].get();
}

void AudioStreams::ResizeStreams(int sampleCount, bool clear)
{
    sampleCount = std::max(sampleCount, 0);
    for (auto& entry : Rack)
    {
        if (!entry) entry = MakeFreshBuffer();
        if (clear) entry->Clear();
        // Growing pads with zeros, and shrink_to_fit gives back unused capacity.
        entry->Samples.resize(static_cast<std::size_t>(sampleCount), 0.0);
        entry->PeakIndex = 0;
        entry->SilentFrom = AudioData::kAudibleToTheEnd;
        entry->Status = false;
        entry->Samples.shrink_to_fit();
    }
    for (std::size_t i = 0; i < Rack.size(); ++i)
        Slots[i] = Rack[i].get();
}

} // namespace ZADRIX
