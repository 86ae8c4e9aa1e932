#include "analysis/range_selector.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>

#include "analysis/analysis_host.h"
#include "analysis/file_channels.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/pelvonar_device.h"
#include "plugin/engine/sync_engine.h"
#include "ui/hub.h"

namespace ZADRIX
{

namespace
{

// A task's cancellation test: the generation it started with has moved on.
struct Generation
{
    const std::atomic<int64_t>* Counter;
    int64_t Started;
    bool Changed() const { return Counter->load() != Started; }
};

// Frames [max(start, 0), min(length, end)) of a channel; nothing when the start lies past it.
std::vector<double> Cut(const std::vector<double>& channel, int32_t start, int32_t end)
{
    const std::size_t length = channel.size();
    const auto a = static_cast<std::size_t>(std::max(start, 0));
    if (a >= length) return {};
    const std::size_t b = std::max(a, std::min(length, static_cast<std::size_t>(std::max(end, 0))));
    return {channel.begin() + static_cast<std::ptrdiff_t>(a),
            channel.begin() + static_cast<std::ptrdiff_t>(b)};
}

} // namespace

// One pass over the loaded channels: the mono mix and the waveform's min/max cache are made slice by
// slice while the slice is still in the cache, with a cancellation check before each.
bool RangeSelector::MixAndBuildWaveform(const std::vector<double>& left, const std::vector<double>& right,
                                        std::vector<double>& mono, DrawCacheV2& cache,
                                        const std::function<bool()>& cancelled)
{
    const std::size_t n = right.empty() ? left.size() : std::min(left.size(), right.size());
    const int frames = static_cast<int>(std::min<std::size_t>(n, INT32_MAX));
    mono.clear();
    mono.reserve(n);
    cache.Init(frames);
    std::vector<float> slice(std::min<std::size_t>(n, kMonoCheckFrames));
    for (std::size_t start = 0; start < n; start += kMonoCheckFrames)
    {
        if (cancelled()) return false;
        const std::size_t count = std::min(kMonoCheckFrames, n - start);
        if (right.empty())
            mono.insert(mono.end(), left.begin() + static_cast<std::ptrdiff_t>(start),
                        left.begin() + static_cast<std::ptrdiff_t>(start + count));
        else
            for (std::size_t i = start; i < start + count; ++i)
                mono.push_back((left[i] + right[i]) * 0.5);
        if (start >= static_cast<std::size_t>(frames)) continue;
        const int cached =
            static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(frames) - start));
        std::copy(mono.end() - static_cast<std::ptrdiff_t>(count),
                  mono.end() - static_cast<std::ptrdiff_t>(count) + cached, slice.begin());
        cache.PushChunk(slice.data(), cached, static_cast<int64_t>(start));
    }
    return true;
}

namespace
{

// A selection bound as a frame index: clamped into [0, frames] before the conversion, so a
// selection that was never clamped (no load taken yet) never overflows it.
int32_t FrameIndex(double position, int32_t frames)
{
    const double bounded = std::clamp(position, 0.0, static_cast<double>(std::max(frames, 0)));
    return static_cast<int32_t>(bounded + 0.5);
}

} // namespace

RangeSelector::RangeSelector()
{
    PreviewPlayer = Streamer.AddPlayer();
}

RangeSelector::~RangeSelector()
{
    TerminateAsyncs();
}

double RangeSelector::HostRate() const
{
    double rate = 0.0;
    if (HubPtr && HubPtr->Sync) rate = HubPtr->Sync->GetSampleRate();
    return rate > 0.0 && std::isfinite(rate) ? rate : 44100.0;
}

std::string RangeSelector::GetSampleKey(const SampleLibrary::Sample* sample)
{
    if (!sample) return {};
    if (!sample->UniqueID.empty()) return sample->UniqueID;
    if (!sample->Path.empty()) return sample->Path.string();
    return "ptr:" + std::to_string(reinterpret_cast<std::uintptr_t>(sample));
}

void RangeSelector::SaveSelectionFor(const SampleLibrary::Sample* sample)
{
    const std::string key = GetSampleKey(sample);
    if (key.empty()) return;
    SavedSelections[key] = {std::min(SelectionStart, SelectionEnd), std::max(SelectionStart, SelectionEnd)};
}

void RangeSelector::ClampSelection()
{
    const double frames = std::max(FrameCount, 0);
    // A NaN would pass every later clamp and conversion unchanged.
    SelectionStart = std::isnan(SelectionStart) ? 0.0 : std::clamp(SelectionStart, 0.0, frames);
    SelectionEnd = std::isnan(SelectionEnd) ? frames : std::clamp(SelectionEnd, 0.0, frames);
}

double RangeSelector::SelectionMs() const
{
    return std::fabs(SelectionStart - SelectionEnd) / (HostRate() / 1000.0);
}

// ---------------------------------------------------------------- opening

void RangeSelector::Attach(IGraphics* g, DeviceManager* manager, int z)
{
    Manager = manager;
    if (g)
    {
        Panel.Attach(g, z);
        if (WaveformPlane.BridgePlane) WaveformPlane.BridgePlane->Attach(g, z < 0 ? -1 : z + 1);
        Control.Attach(g, z < 0 ? -1 : z + 2);
        SetBounds();
    }
    if (CurrentSample)
    {
        const auto saved = SavedSelections.find(GetSampleKey(CurrentSample));
        if (saved != SavedSelections.end())
        {
            SelectionStart = saved->second.first;
            SelectionEnd = saved->second.second;
        }
        else
            SelectWholeOnLoad = true;
    }
    StartAsyncLoad();
    ResetView();
    PreviewPlayer->Enabled = true;
    PreviewPlayer->AutoRepeat = false;
    SelectAfterLoad = true;
}

void RangeSelector::LoadSample(SampleLibrary::Sample* sample, PelvonarDevice* sampler, DeviceManager* manager,
                               bool analyseAfterFinish, bool loadIntoSampler)
{
    Manager = manager;
    Sampler = sampler;
    TerminateAsyncs();
    if (CurrentSample) SaveSelectionFor(CurrentSample);
    Stereo = false;
    TerminateAsyncs();
    CurrentSample = sample;
    PreviewPlayer->Enabled = true;
    AnalyseAfterFinish = analyseAfterFinish;
    LoadIntoSampler = loadIntoSampler;
    Left = std::make_shared<std::vector<double>>();
    Right = std::make_shared<std::vector<double>>();
    Waveform.clear();
    FrameCount = 0;
    WaveformDrawer.BuildCacheV2(Waveform);
    ResetView();
    RepaintAll();
    const auto saved = SavedSelections.find(GetSampleKey(sample));
    if (saved != SavedSelections.end())
    {
        SelectionStart = saved->second.first;
        SelectionEnd = saved->second.second;
    }
    else
        SelectWholeOnLoad = true;
    SelectAfterLoad = true;
    if (loadIntoSampler) LoadIntoSamplerNow();
    StartAsyncLoad();
}

// ---------------------------------------------------------------- tasks

RangeSelector::SampleCopy RangeSelector::CopyOfSampleAtHostRate() const
{
    SampleCopy copy;
    SampleLibrary::Sample* sample = CurrentSample;
    if (!sample) return copy;
    const double rate = static_cast<int>(HostRate());
    const std::vector<std::vector<double>>* source = &sample->Channels;
    if (sample->SampleRate != rate)
    {
        if (sample->CacheRate != rate) sample->UpdateCache(rate);
        source = &sample->Cache;
    }
    if (!source->empty()) copy.left = (*source)[0];
    if (source->size() >= 2) copy.right = (*source)[1];
    return copy;
}

void RangeSelector::StartAsyncLoad()
{
    if (!CurrentSample || LoadRunning) return;
    LoadRunning = true;
    const std::filesystem::path path = CurrentSample->Path;
    const int rate = static_cast<int>(HostRate());
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    // A file that is gone (or whose status cannot be read) is not an error: the sample's own data
    // is shown and cut instead.
    const bool readFile = !ec && status.type() != std::filesystem::file_type::not_found;
    SampleCopy copy = readFile ? SampleCopy{} : CopyOfSampleAtHostRate();
    const Generation generation{&TaskGeneration, TaskGeneration.load()};
    LoadTask =
        std::async(std::launch::async,
                   [path, rate, readFile, generation, copy = std::move(copy)]() mutable -> AsyncLoadResult
                   {
                       try
                       {
                           if (generation.Changed()) return {};
                           AsyncLoadResult result;
                           if (readFile)
                           {
                               std::vector<std::vector<double>> channels =
                                   ReadChannelsAtRate(path, rate, [&] { return generation.Changed(); });
                               if (generation.Changed() || channels.empty()) return {};
                               result.left = std::move(channels[0]);
                               if (channels.size() >= 2) result.right = std::move(channels[1]);
                           }
                           else
                           {
                               result.left = std::move(copy.left);
                               result.right = std::move(copy.right);
                           }
                           if (!MixAndBuildWaveform(result.left, result.right, result.mono, result.cache,
                                                    [&] { return generation.Changed(); }))
                               return {};
                           return result;
                       }
                       catch (...)
                       {
                           return {};
                       }
                   });
}

void RangeSelector::StartAsyncSelect(int32_t start, int32_t end)
{
    if (!CurrentSample || SelectRunning) return;
    SelectRunning = true;
    const Generation generation{&TaskGeneration, TaskGeneration.load()};
    // The cut comes from the loaded channels, which the task shares without copying them.
    SelectTask = std::async(std::launch::async,
                            [left = Left, right = Right, start, end, generation]() -> AsyncSelResult
                            {
                                try
                                {
                                    if (generation.Changed()) return {};
                                    AsyncSelResult result{Cut(*left, start, end), Cut(*right, start, end)};
                                    if (result.right.empty()) result.right = result.left;
                                    if (generation.Changed()) return {};
                                    return result;
                                }
                                catch (...)
                                {
                                    return {};
                                }
                            });
}

void RangeSelector::SelectListen()
{
    if (!CurrentSample) return;
    PreviewPlayer->Enabled = true;
    const int32_t start = FrameIndex(SelectionStart, FrameCount);
    const int32_t end = FrameIndex(SelectionEnd, FrameCount);
    if (SelectRunning)
    {
        PendingSelectStart = start;
        PendingSelectEnd = end;
        SelectPending = true;
    }
    else
        StartAsyncSelect(start, end);
    Control.ControlPlane.RePaint(nullptr);
    if (WaveformPlane.BridgePlane) WaveformPlane.BridgePlane->RePaint(nullptr);
}

void RangeSelector::TerminateAsyncs()
{
    TaskGeneration.fetch_add(1);
    SelectPending = false;
    SelectAfterLoad = false;
    SelectWholeOnLoad = false;
    if (LoadTask.valid())
    {
        try
        {
            LoadTask.get();
        }
        catch (...)
        {
        }
    }
    LoadRunning = false;
    if (SelectTask.valid())
    {
        try
        {
            SelectTask.get();
        }
        catch (...)
        {
        }
    }
    SelectRunning = false;
    PreviewPlayer->PlayRequested = false;
}

// ---------------------------------------------------------------- idle

void RangeSelector::TakeLoad()
{
    if (!LoadRunning || !LoadTask.valid()) return;
    if (LoadTask.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    AsyncLoadResult result;
    try
    {
        result = LoadTask.get();
    }
    catch (...)
    {
    }
    if (!result.left.empty() || !result.right.empty() || !result.mono.empty())
    {
        Stereo = !result.right.empty();
        Waveform = result.mono.empty() ? result.left : std::move(result.mono);
        Left = std::make_shared<const std::vector<double>>(std::move(result.left));
        Right = std::make_shared<const std::vector<double>>(std::move(result.right));
        WaveformDrawer.Cache = std::move(result.cache);
        FrameCount = static_cast<int32_t>(std::min<std::size_t>(Waveform.size(), INT32_MAX));
        ResetView();
        if (SelectWholeOnLoad)
        {
            SelectWholeOnLoad = false;
            SelectionStart = 0.0;
            SelectionEnd = FrameCount;
        }
        ClampSelection();
        if (SelectAfterLoad)
        {
            SelectAfterLoad = false;
            SelectListen();
        }
    }
    LoadRunning = false;
    RepaintAll();
}

void RangeSelector::TakeSelect()
{
    if (!SelectRunning || !SelectTask.valid()) return;
    if (SelectTask.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    AsyncSelResult result;
    try
    {
        result = SelectTask.get();
    }
    catch (...)
    {
    }
    if (!result.left.empty() || !result.right.empty())
    {
        if (result.right.empty()) result.right = result.left;
        AudioData& left = PreviewPlayer->WriterLeft();
        AudioData& right = PreviewPlayer->WriterRight();
        left.Samples = std::move(result.left);
        right.Samples = std::move(result.right);
        left.Status = right.Status = true;
        left.PeakIndex = right.PeakIndex = 0;
        // The audio thread crossfades to the new buffers and plays them from their start.
        PreviewPlayer->Publish();
    }
    SelectRunning = false;
    if (SelectPending)
    {
        SelectPending = false;
        StartAsyncSelect(PendingSelectStart, PendingSelectEnd);
    }
    RepaintAll();
}

void RangeSelector::OnIdle()
{
    // The sampler it serves left the chain (deleted, pasted over, replaced by the analysis): the
    // panel closes, and nothing reaches the device again.
    if (Sampler && !SamplerIsInChain())
    {
        Sampler = nullptr;
        if (IsAttached()) RemoveRequested = true;
    }
    TakeLoad();
    TakeSelect();
    if (FinishRequested)
    {
        FinishRequested = false;
        Finish_OnIdle();
    }
    IGraphics* g = HubPtr ? HubPtr->GetUI() : nullptr;
    if (g && RemoveRequested)
    {
        RemoveRequested = false;
        Remove_OnIdle(g);
        if (SamplerIsInChain()) UpdateSamplerOptions();
    }
}

bool RangeSelector::SamplerIsInChain() const
{
    if (!Sampler || !Manager) return false;
    for (const PelvonarDevice* device : Manager->GetAllDevices())
        if (device->mType == PelvonarDevice::kSampler && device == Sampler) return true;
    return false;
}

void RangeSelector::Finish_OnIdle()
{
    RemoveRequested = true;
    RangeSelectedFunc();
    if (!Sampler || !SamplerIsInChain() || !CurrentSample)
    {
        CurrentSample = nullptr;
        Sampler = nullptr;
        return;
    }
    RemoveSamplerOptions();

    // The frames the audition plays, [start, end): the new sample keeps exactly these.
    const int32_t start = FrameIndex(SelectionStart, FrameCount);
    const int32_t end = FrameIndex(SelectionEnd, FrameCount);
    const std::vector<double>& left = *Left;
    const std::vector<double>& right = Stereo ? *Right : *Left;
    SampleLibrary::Sample* made = nullptr;
    if (Library && end - 1 > start)
    {
        // Only the range is copied into the temporary sample; the library then cuts it whole,
        // as it would cut the same range of the whole file.
        std::vector<double> l = Cut(left, start, end);
        std::vector<double> r = Cut(right, start, end);
        if (!l.empty() && r.size() == l.size())
        {
            SampleLibrary::Sample whole;
            whole.CacheRate = -1;
            whole.SetChannelData(l, r, HostRate());
            whole.FileName = CurrentSample->FileName;
            whole.Path = CurrentSample->Path;
            made = Library->DuplicateSampleWithDifferentRange(&whole, 0, static_cast<int>(l.size()) - 1);
        }
    }
    if (made)
    {
        HandOverToSampler(made);
        const double rate = HostRate();
        double frames = 0.0;
        if (made->SampleRate == rate && !made->Channels.empty())
            frames = static_cast<double>(made->Channels[0].size());
        else
        {
            if (made->CacheRate != rate) made->UpdateCache(rate);
            if (!made->Cache.empty()) frames = static_cast<double>(made->Cache[0].size());
        }
        SavedSelections[GetSampleKey(made)] = {0.0, frames};
        CurrentSample = made;
    }
    else
    {
        CurrentSample = nullptr;
        Sampler = nullptr;
    }
    AnalyseAfterFinish = false;
    LoadIntoSampler = false;
    PreviewPlayer->Enabled = false;
}

void RangeSelector::Remove_OnIdle(IGraphics* g)
{
    SaveSelectionFor(CurrentSample);
    TerminateAsyncs();
    if (g)
    {
        Panel.Detach();
        if (WaveformPlane.BridgePlane) WaveformPlane.BridgePlane->Detach();
        Control.Remove();
    }
    PreviewPlayer->Enabled = false;
    if (SamplerIsInChain() && Sampler->DeviceIsSelected()) Sampler->UpdateBounds();
}

} // namespace ZADRIX
