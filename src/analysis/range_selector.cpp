/*
 * Shows a sample's audio, lets the user select a frame range, auditions that range and finishes it
 * into a new sample for a sampler device. Loading and auditioning run as std::async tasks:
 * StartAsyncLoad reads the file (or copies the sample's own channels) into a LoadedAudio, and
 * StartAsyncSelect cuts and resamples the selection for the preview player. OnIdle polls both
 * futures through TakeLoad and TakeSelect, then runs any requested finish and removal. Each task
 * captures the TaskGeneration value it started with, and TerminateAsyncs increments that value and
 * then waits for both tasks, so a task outlived by its sample returns empty. Selections are
 * remembered per sample key across loads.
 */
#include "analysis/range_selector.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <optional>
#include <utility>

#include "analysis/analysis_host.h"
#include "analysis/file_channels.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/pelvonar_device.h"
#include "foundation/interpolation.h"
#include "foundation/number_text.h"
#include "plugin/engine/sync_engine.h"
#include "ui/hub.h"

namespace ZADRIX
{

namespace
{

// A task's cancellation test: the generation it started with has moved on.
struct Generation
{
    // Points at the selector's counter. The destructor waits for every task through
    // TerminateAsyncs, so the counter outlives the tasks that read it.
    const std::atomic<int64_t>* Counter;
    int64_t Started;
    bool Changed() const { return Counter->load() != Started; }
};

// The frames a cut keeps: [max(start, 0), end) within the audio, and no more than limit (when given)
// from its start.
std::pair<std::size_t, std::size_t> CutRange(const LoadedAudio& audio, int32_t start, int32_t end,
                                             std::optional<long long> limit)
{
    // For example, start -10, end 500, 300 frames and limit 100 give a = 0, b = 300, and n =
    // min(300, 100) = 100.
    const auto a = static_cast<std::size_t>(std::max(start, 0));
    const std::size_t b = std::min(audio.Frames(), static_cast<std::size_t>(std::max(end, 0)));
    std::size_t n = b > a ? b - a : 0;
    if (limit && *limit >= 0) n = std::min(n, static_cast<std::size_t>(*limit));
    return {a, n};
}

} // namespace

namespace
{

// A selection bound as a frame index: clamped into [0, frames] before the conversion, so a
// selection that was never clamped (no load taken yet) never overflows it.
int32_t FrameIndex(double position, int32_t frames)
{
    const double bounded = std::clamp(position, 0.0, static_cast<double>(std::max(frames, 0)));
    // Rounds half up after clamping: 99.5 gives 100, a negative position gives 0, and any position
    // with zero frames gives 0.
    return static_cast<int32_t>(bounded + 0.5);
}

} // namespace

RangeSelector::RangeSelector()
{
    PreviewPlayer = Streamer.AddPlayer();
}

RangeSelector::~RangeSelector()
{
    // Both tasks are waited for before the members they capture are destroyed.
    TerminateAsyncs();
}

double RangeSelector::HostRate() const
{
    double rate = 0.0;
    if (HubPtr && HubPtr->Sync) rate = HubPtr->Sync->GetSampleRate();
    // Falls back to 44100 Hz when there is no hub or sync, or when the rate is non-positive or not
    // finite.
    return rate > 0.0 && std::isfinite(rate) ? rate : 44100.0;
}

std::string RangeSelector::GetSampleKey(const SampleLibrary::Sample* sample)
{
    if (!sample) return {};
    // The key comes from the unique ID first, then the path, then the address. An address key only
    // identifies the sample while that object lives.
    if (!sample->UniqueID.empty()) return sample->UniqueID;
    if (!sample->Path.empty()) return sample->Path.string();
    return "ptr:" + std::to_string(reinterpret_cast<std::uintptr_t>(sample));
}

void RangeSelector::SaveSelectionFor(const SampleLibrary::Sample* sample)
{
    const std::string key = GetSampleKey(sample);
    if (key.empty()) return;
    // The bounds are stored in order, so a range dragged from right to left comes back with start
    // ≤ end.
    SavedSelections[key] = {std::min(SelectionStart, SelectionEnd), std::max(SelectionStart, SelectionEnd)};
}

void RangeSelector::ClampSelection()
{
    const double frames = std::max(FrameCount, 0);
    // A NaN would pass every later clamp and conversion unchanged.
    SelectionStart = std::isnan(SelectionStart) ? 0.0 : std::clamp(SelectionStart, 0.0, frames);
    // A NaN end becomes the whole length, so a broken selection ends up selecting everything.
    SelectionEnd = std::isnan(SelectionEnd) ? frames : std::clamp(SelectionEnd, 0.0, frames);
}

double RangeSelector::FrameRate() const
{
    return Loaded && Loaded->Rate > 0.0 ? Loaded->Rate : HostRate();
}

double RangeSelector::SelectionMs() const
{
    // Uses the file's rate once it is loaded. For example, 44100 frames at 44100 Hz give 1000 ms.
    return std::fabs(SelectionStart - SelectionEnd) / (FrameRate() / 1000.0);
}

// ---------------------------------------------------------------- opening

void RangeSelector::Attach(IGraphics* g, DeviceManager* manager, int z)
{
    Manager = manager;
    if (g)
    {
        Panel.Attach(g, z);
        // The waveform plane sits one level above the panel and the controls two levels above. A
        // negative z gives -1 to both.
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
    // Does nothing if a load is already running.
    StartAsyncLoad();
    ResetView();
    PreviewPlayer->Enabled = true;
    PreviewPlayer->AutoRepeat = false;
    // TerminateAsyncs clears this flag, so it must be set again after any termination for the load
    // to start an audition.
    SelectAfterLoad = true;
}

void RangeSelector::LoadSample(SampleLibrary::Sample* sample, PelvonarDevice* sampler, DeviceManager* manager,
                               bool analyseAfterFinish, bool loadIntoSampler)
{
    Manager = manager;
    Sampler = sampler;
    TerminateAsyncs();
    // Saved before CurrentSample changes, because the key is taken from the outgoing sample.
    if (CurrentSample) SaveSelectionFor(CurrentSample);
    Stereo = false;
    TerminateAsyncs();
    CurrentSample = sample;
    PreviewPlayer->Enabled = true;
    AnalyseAfterFinish = analyseAfterFinish;
    LoadIntoSampler = loadIntoSampler;
    // A fresh empty LoadedAudio keeps the drawer from showing the previous sample while this one
    // loads. Finished tasks held their own shared pointers.
    Loaded = std::make_shared<LoadedAudio>();
    WaveformDrawer.Source = Loaded.get();
    RefusedText.clear();
    // Stays 0 until TakeLoad takes a loaded result.
    FrameCount = 0;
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

RangeSelector::SampleCopy RangeSelector::CopyOfSample() const
{
    SampleCopy copy;
    const SampleLibrary::Sample* sample = CurrentSample;
    if (!sample) return copy;
    // Copied on the UI side, so the load task never reads CurrentSample. A rate that is zero,
    // negative or not finite falls back to the host rate.
    copy.rate =
        sample->SampleRate > 0.0 && std::isfinite(sample->SampleRate) ? sample->SampleRate : HostRate();
    if (!sample->Channels.empty()) copy.left = sample->Channels[0];
    if (sample->Channels.size() >= 2) copy.right = sample->Channels[1];
    return copy;
}

void RangeSelector::StartAsyncLoad()
{
    if (!CurrentSample || LoadRunning) return;
    LoadRunning = true;
    const std::filesystem::path path = CurrentSample->Path;
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    // A file that is gone (or whose status cannot be read) is not an error: the sample's own data
    // is shown and cut instead.
    const bool readFile = !ec && status.type() != std::filesystem::file_type::not_found;
    // The channels are copied only when the file will not be read.
    SampleCopy copy = readFile ? SampleCopy{} : CopyOfSample();
    const Generation generation{&TaskGeneration, TaskGeneration.load()};
    LoadTask = std::async(std::launch::async,
                          [path, readFile, generation, copy = std::move(copy)]() mutable -> AsyncLoadResult
                          {
                              try
                              {
                                  if (generation.Changed()) return {};
                                  auto audio = std::make_shared<LoadedAudio>();
                                  if (readFile)
                                  {
                                      const LongFileRead read = ReadLongFile(
                                          path, kMaxFrames, [&] { return generation.Changed(); }, *audio);
                                      if (read.Result == LongFileRead::Outcome::TooLong)
                                          return {nullptr, true, read.Rate};
                                      if (read.Result != LongFileRead::Outcome::Read) return {};
                                  }
                                  else
                                  {
                                      if (copy.left.empty()) return {};
                                      // Double storage is used because these samples are already
                                      // doubles in memory.
                                      audio->Start(copy.rate, copy.right.empty() ? 1 : 2,
                                                   LoadedAudio::Storage::Double, copy.left.size());
                                      audio->Append(copy.left.data(), copy.left.size(), copy.right.data(),
                                                    copy.right.size());
                                      audio->Finish();
                                  }
                                  // Checked again, because the read may have finished just as the
                                  // generation moved on.
                                  if (generation.Changed() || audio->Frames() == 0) return {};
                                  const double rate = audio->Rate;
                                  return {std::move(audio), false, rate};
                              }
                              catch (...)
                              {
                                  return {};
                              }
                          });
}

void RangeSelector::StartAsyncSelect(int32_t start, int32_t end)
{
    // Only one audition task runs at a time. SelectListen queues the latest range while one is
    // running.
    if (!CurrentSample || SelectRunning) return;
    SelectRunning = true;
    const Generation generation{&TaskGeneration, TaskGeneration.load()};
    const double rate = HostRate();
    std::optional<long long> limit;
    // Without a library there is no limit, and the whole selection is cut.
    if (Library) limit = Library->MaxFrames();
    // The cut comes from the loaded file, which the task shares without copying it. It plays what a
    // finish would keep (at most the library's length), at the host's rate as the sampler would
    // play the finished sample.
    SelectTask =
        std::async(std::launch::async,
                   [audio = Loaded, start, end, rate, limit, generation]() -> AsyncSelResult
                   {
                       try
                       {
                           if (generation.Changed()) return {};
                           const auto [first, count] = CutRange(*audio, start, end, limit);
                           AsyncSelResult result;
                           audio->Cut(first, count, result.left, result.right);
                           if (result.left.empty()) return {};
                           if (audio->Rate != rate)
                           {
                               // The resample the sampler's cache makes of the finished
                               // sample (Sample::UpdateCache).
                               const double m =
                                   std::round(static_cast<double>(result.left.size()) * (rate / audio->Rate));
                               // A length below 1 or above INT_MAX (which InterpolateCubic's int
                               // argument cannot take) ends the task empty.
                               if (!(m >= 1.0 && m <= INT_MAX)) return {};
                               result.left = InterpolateCubic(result.left, static_cast<int>(m));
                               if (!result.right.empty())
                                   result.right = InterpolateCubic(result.right, static_cast<int>(m));
                           }
                           // A mono cut plays the same frames on both sides.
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
    // When start is past end, CutRange keeps no frames, and the task returns empty without
    // changing what plays.
    const int32_t start = FrameIndex(SelectionStart, FrameCount);
    const int32_t end = FrameIndex(SelectionEnd, FrameCount);
    if (SelectRunning)
    {
        // Only the latest range waits. An earlier queued range is overwritten.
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
    // The generation moves first, so a running task sees the change and returns early while get()
    // waits for it. The flags are cleared so that no queued select or post-load action fires
    // afterwards.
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

std::string RangeSelector::TooLongText(double rate)
{
    // A rate of 0 or below reports 0 minutes instead of dividing by it.
    const double minutes = rate > 0.0 ? static_cast<double>(kMaxFrames) / rate / 60.0 : 0.0;
    return "Too long for the range selector: it holds up to " + NumToString(minutes, 1, false) +
           " minutes of this file";
}

void RangeSelector::TakeLoad()
{
    if (!LoadRunning || !LoadTask.valid()) return;
    // A zero-length wait polls the task without blocking the idle call.
    if (LoadTask.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    AsyncLoadResult result;
    try
    {
        result = LoadTask.get();
    }
    catch (...)
    {
    }
    // A failed or stopped load leaves the previous Loaded in place and only clears LoadRunning.
    if (result.TooLong)
        RefusedText = TooLongText(result.Rate);
    else if (result.audio)
    {
        Loaded = std::move(result.audio);
        WaveformDrawer.Source = Loaded.get();
        Stereo = Loaded->Stereo();
        // The frame count is capped at INT32_MAX because FrameCount and selection indices are
        // int32_t.
        FrameCount = static_cast<int32_t>(std::min<std::size_t>(Loaded->Frames(), INT32_MAX));
        ResetView();
        if (SelectWholeOnLoad)
        {
            SelectWholeOnLoad = false;
            SelectionStart = 0.0;
            SelectionEnd = FrameCount;
        }
        // Runs after any restored selection too, so a saved range longer than this file is cut
        // back to its frames.
        ClampSelection();
        if (SelectAfterLoad)
        {
            SelectAfterLoad = false;
            // The audition starts from the just-loaded audio, because SelectListen cuts from
            // Loaded.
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
    // A result emptied by a moved generation or a failure leaves the player's current buffers
    // untouched.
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
        // The queued range starts only after the previous result has been published, so auditions
        // keep the order they were asked in.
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
        // Cleared before anything else here can reach a device that is no longer in the chain.
        Sampler = nullptr;
        if (IsAttached()) RemoveRequested = true;
    }
    TakeLoad();
    TakeSelect();
    if (FinishRequested)
    {
        // Finish runs before removal, and Finish_OnIdle sets RemoveRequested, so the panel closes
        // in the same idle call when a UI exists.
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
    // Sampler is only compared against the manager's sampler devices, never dereferenced, so a
    // device that was deleted just fails the test.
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
    SampleLibrary::Sample* made = nullptr;
    // A range must hold at least two frames: start 10 with end 12 passes, start 10 with end 11
    // does not.
    if (Library && end - 1 > start)
    {
        // Only the range (no more than the library keeps) is made into doubles for the temporary
        // sample; the library then cuts it whole, as it would cut the same range of the whole file.
        // The new sample keeps the file's rate, as a sample read from a file does.
        const auto [first, count] = CutRange(*Loaded, start, end, Library->MaxFrames());
        std::vector<double> l, r;
        Loaded->Cut(first, count, l, r);
        if (r.empty()) r = l;
        if (!l.empty() && r.size() == l.size())
        {
            SampleLibrary::Sample whole;
            whole.CacheRate = -1;
            whole.SetChannelData(l, r, Loaded->Rate);
            whole.FileName = CurrentSample->FileName;
            whole.Path = CurrentSample->Path;
            // Indices 0 to size - 1 are inclusive, so the duplicate keeps every frame of the cut.
            made = Library->DuplicateSampleWithDifferentRange(&whole, 0, static_cast<int>(l.size()) - 1);
        }
    }
    if (made)
    {
        HandOverToSampler(made);
        // Shown again, the new sample's frames are its own, at its rate.
        const double frames = made->Channels.empty() ? 0.0 : static_cast<double>(made->Channels[0].size());
        // The new sample's saved selection is its whole length, in its own frames.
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
    // Saved before the tasks end and the panel detaches, while CurrentSample still names the
    // sample on show.
    SaveSelectionFor(CurrentSample);
    TerminateAsyncs();
    if (g)
    {
        Panel.Detach();
        if (WaveformPlane.BridgePlane) WaveformPlane.BridgePlane->Detach();
        Control.Remove();
    }
    PreviewPlayer->Enabled = false;
    // Runs only when the sampler is still in the chain, so the pointer is known to be live.
    if (SamplerIsInChain() && Sampler->DeviceIsSelected()) Sampler->UpdateBounds();
}

} // namespace ZADRIX
