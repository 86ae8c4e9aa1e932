#include "plugin/engine/audio_streams.h"

#include <algorithm>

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
    Status = false;
}

AudioStreams::AudioStreams()
{
    ResizeRack(1, false);
}

void AudioStreams::ResizeRack(int count, bool clear)
{
    count = std::max(count, 0);
    Rack.resize(static_cast<std::size_t>(count));
    for (auto& entry : Rack)
        if (!entry) entry = MakeFreshBuffer();
    if (clear)
        for (auto& entry : Rack)
            entry->Clear();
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
        entry->Samples.resize(static_cast<std::size_t>(sampleCount), 0.0);
        entry->PeakIndex = 0;
        entry->Status = false;
        entry->Samples.shrink_to_fit();
    }
    for (std::size_t i = 0; i < Rack.size(); ++i)
        Slots[i] = Rack[i].get();
}

} // namespace ZADRIX
