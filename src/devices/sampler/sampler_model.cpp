/*
 * The sampler device's model: storage of its browser mode, the rule for adapting the work area to
 * a loaded sample, the default gain curve, and loading samples by library pointer, by path or from
 * the clipboard. A path load reads the file through the library, adds it there and passes the
 * library's pointer to the pointer load, which may resize the work area and then calls SetSample
 * to size the modifier in units. DeviceToString writes the entries that StorageItemToDevice reads
 * back. RequestLoad only queues a load, and CarryOutLoadRequest performs it on the chain's next
 * idle step.
 */
#include "devices/sampler/sampler_model.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "devices/chain/device_context.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/sampler_services.h"
#include "devices/chain/stored_values.h"
#include "foundation/clipboard.h"
#include "foundation/number_text.h"

namespace ZADRIX
{

// ---------------------------------------------------------------- browser mode

std::string SampleBrowserMode::SBOToString() const
{
    return MakeStorageString("Mode", NumToString<int>(Mode, 0, false));
}

void SampleBrowserMode::StringToSBO(const std::string& text)
{
    const StorageProcessor::StorageItem root(text, "");
    int mode = Mode;
    // Mode keeps its current value when the "Mode" entry is missing or does not read.
    if (ReadStoredInt(root, text, "Mode", mode)) Mode = mode;
}

double AdaptedWorkAreaLength(double ms, double rate)
{
    // Worked example: a 2000 ms file at 48000 Hz gives 96000 frames, provided kMaxAdaptMs is at
    // least 2000. Longer files are capped at kMaxAdaptMs.
    return rate / 1000.0 * std::min(SampleBrowserMode::kMaxAdaptMs, ms);
}

bool ModeAdaptsWorkArea(int mode, double adapted, double current)
{
    // The !(x > 0) form also rejects NaN, as do zero and negative lengths. kFit always adapts.
    // kExtend only grows the work area, so with adapted 96000 and current 120000 it returns false.
    // Any other mode never adapts.
    if (!std::isfinite(adapted) || !(adapted > 0)) return false;
    if (mode == SampleBrowserMode::kFit) return true;
    return mode == SampleBrowserMode::kExtend && adapted > current;
}

// ---------------------------------------------------------------- device

void PelvonarSampler::Construct(Hub* hub, DeviceContext* main, DataPixelBridge* bridge,
                                DeviceManager* manager)
{
    mBridge = bridge;
    mRender = std::make_shared<dsp>();
    mRender->Construct(this);
    ConstructDevice(hub, kName, -1, nullptr, nullptr, nullptr, false, false, kSampler, this, mRender.get(),
                    main, manager);
    mOSCColorIndex = 1;

    // Full gain across the sample, falling to silence at both ends.
    mGainCurve.SetFixedStartAndEndPoint(true, false, true, false, false);
    // The curve starts silent, rises to full gain at kInnerStart, holds it to kInnerEnd and falls
    // silent again at the end.
    if (!mGainCurve.Points.empty()) mGainCurve.Points.front()->yperc = 0.0;
    mGainCurve.AddPoint(kInnerStart, 1.0, 0.5, 0.5, false, false, true, {}, {}, true);
    mGainCurve.AddPoint(kInnerEnd, 1.0, 0.5, 0.5, false, false, true, {}, {}, true);
    mGainCurve.SortAndRefresh();
    // The sort comes first so that back() is the end point and not an inner point.
    if (!mGainCurve.Points.empty()) mGainCurve.Points.back()->yperc = 0.0;
    mGainCurve.Bridge = bridge;
    // Every edit of the curve asks for a render: an editor's as it is made, and each update.
    mGainCurve.UpdateFunc = [this] { mNeedsUpdateFunc(); };
    AskOnEditsOf(mGainCurve, mCurveFitAsks);

    // Without services, Mode keeps its initial value.
    if (const SamplerServices* services = Services()) mBrowserMode.Mode = services->DefaultBrowserMode();
    mConstructEditorFunc = [this] { ConstructEditor(); };
}

SampleLibrary* PelvonarSampler::Library() const
{
    // Both lookups give null while there is no main context, and callers then skip library or
    // service work.
    return mMain ? mMain->Samples : nullptr;
}

SamplerServices* PelvonarSampler::Services() const
{
    return mMain ? mMain->Sampler : nullptr;
}

double PelvonarSampler::RenderRate() const
{
    double rate = 0.0;
    ReadHubSampleRate(mHub, rate);
    // The fallback order is: the hub's rate when positive, then the sample's own rate, then 48000.
    if (rate > 0) return rate;
    return mSample && mSample->SampleRate > 0 ? mSample->SampleRate : 48000.0;
}

const std::vector<double>& PelvonarSampler::ChannelAtRate(SampleLibrary::Sample& sample, int c, double rate)
{
    sample.NormaliseChannels();
    if (sample.SampleRate == rate || !(rate > 0))
    {
        // The index is clamped: a negative c reads channel 0, and c = 3 on a stereo sample reads
        // channel 1.
        const std::size_t index =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(c, 0)), sample.Channels.size() - 1);
        return sample.Channels[index];
    }
    // The resample cache is rebuilt only when its rate differs from the one asked for.
    if (sample.CacheRate != rate) sample.UpdateCache(rate);
    static const std::vector<double> kNone;
    // An empty cache yields a static empty vector, so the caller still gets a valid reference.
    if (sample.Cache.empty()) return kNone;
    const std::size_t index =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(c, 0)), sample.Cache.size() - 1);
    return sample.Cache[index];
}

double PelvonarSampler::LengthInUnits(SampleLibrary::Sample& sample)
{
    sample.NormaliseChannels();
    if (!(sample.SampleRate > 0)) return 0.0;
    // Rounded as the resample cache rounds its length: at the unit rate this is the cache's.
    const double frames = static_cast<double>(sample.Channels[0].size());
    // For example, 44100 frames at 44100 Hz give exactly kUnitRate units.
    return std::round(frames * (SampleModifier::kUnitRate / sample.SampleRate));
}

double PelvonarSampler::RecordInUnits() const
{
    return GetSignalLength() / SampleModifier::SamplesPerUnit(RenderRate());
}

void PelvonarSampler::SetSample(SampleLibrary::Sample* sample)
{
    mSample = sample;
    if (!sample) return;
    // The render's channel is made ready now, on the idle thread, as the render will read it.
    ChannelAtRate(*sample, 0, RenderRate());
    // Counted in units, not in frames at the render rate: a host rate set up before or after this
    // changes nothing of what the sample plays.
    const double n = std::clamp(LengthInUnits(*sample), 0.0, static_cast<double>(INT_MAX));
    // The length is clamped to INT_MAX before the cast because sampleLength is an int.
    mModifier.sampleLength = static_cast<int>(n);
    // m is the sample's length cut to the record and never below 0. Place and crop both span 0..m,
    // and stretch is reset.
    const double m = std::max(std::min(n, RecordInUnits()), 0.0);
    SampleModifier::Values& v = mModifier.values;
    v.placeStart = 0.0;
    v.placeEnd = m;
    v.cropStart = 0.0;
    v.cropEnd = m;
    v.stretch = 1.0;
}

void PelvonarSampler::LoadSample(SampleLibrary::Sample* sample, bool adapt, bool analyse)
{
    if (adapt && sample)
        if (SamplerServices* services = Services())
        {
            // The adaption uses the hub's rate when it has one, otherwise RenderRate.
            double rate = 0.0;
            ReadHubSampleRate(mHub, rate);
            if (!(rate > 0)) rate = RenderRate();
            const double length = AdaptedWorkAreaLength(sample->GetMs(), rate);
            // The adaption comes first, so the sample is set up over the new record.
            if (ModeAdaptsWorkArea(mBrowserMode.Mode, length, services->WorkAreaLength()))
                services->SetWorkAreaLength(length, 5);
        }
    SetSample(sample);
    mChanged = true;
    UpdateVT_Controls();
    mNeedsUpdateFunc();
    // The flags reloadRangeSelector and toggleAnalysis are only set here; the parts that read them
    // act on them later.
    if (const SamplerServices* services = Services(); services && services->RangeSelectorIsOpen())
        reloadRangeSelector = true;
    if (analyse) toggleAnalysis = true;
}

bool PelvonarSampler::LoadSample(const std::filesystem::path& path, bool adapt, bool analyse)
{
    SampleLibrary* library = Library();
    if (!library) return false;
    std::filesystem::path file = path;
    if (file.empty())
    {
        // An empty path means the clipboard. The load fails unless the clipboard holds an audio
        // file path.
        if (!ClipBoardPathIsAudioFile()) return false;
        file = GetClipBoardPath();
    }
    std::optional<SampleLibrary::Sample> sample = library->PathToSample(file);
    if (!sample) return false;
    // The sample is added to the library, and the library's pointer, not the local copy, is
    // loaded.
    LoadSample(library->AddSampleToLibrary(*sample), adapt, analyse);
    return true;
}

void PelvonarSampler::ResetSample()
{
    // ResetLength picks the length against the record. invert is reset only while a sample is
    // loaded, but mChanged is set either way.
    const double m = mModifier.ResetLength(RecordInUnits());
    SampleModifier::Values& v = mModifier.values;
    v.stretch = 1.0;
    v.placeStart = 0.0;
    v.placeEnd = m;
    v.cropStart = 0.0;
    v.cropEnd = m;
    mModifier.modified = true;
    UpdateVT_Controls();
    if (mSample)
    {
        v.invert = false;
        mChanged = true;
        mNeedsUpdateFunc();
    }
    mChanged = true;
}

std::string PelvonarSampler::DeviceToString()
{
    std::string text = MakeStorageString("BezierChain", mGainCurve.PointChainToString());
    // When no sample is loaded, "empty" is stored. On reading, an ID that matches no library
    // sample calls SetSample(nullptr).
    text += MakeStorageString("Sample-ID", mSample ? mSample->UniqueID : std::string("empty"));
    text += mModifier.values.SampleModifierToString();
    text += MakeStorageString("SampleBrowser", BrowserStorageText());
    text += MakeStorageString("SampleBrowserOptions", mBrowserMode.SBOToString());
    return text;
}

void PelvonarSampler::StorageItemToDevice(const StorageProcessor::StorageItem& item, const std::string& text)
{
    // Only the device's own tagged item is read. Without it nothing changes, not even the
    // controls.
    const StorageProcessor::StorageItem* own = item.GetSIByTag(kStorageTag, false);
    if (!own) return;
    ReadStoredMixAndCurve(*own, text, "DSP-Gain", mGainCurve);
    if (const auto* id = FindDirectChild(*own, "Sample-ID"))
    {
        const std::string wanted = id->GetValue(text, false, false);
        // This is a linear search by UniqueID, and the first match wins.
        SampleLibrary::Sample* found = nullptr;
        if (const SampleLibrary* library = Library())
            for (const auto& sample : library->Samples)
                if (sample->UniqueID == wanted)
                {
                    found = sample.get();
                    break;
                }
        SetSample(found);
    }
    if (const auto* modifier = FindDirectChild(*own, "SampleModifier"))
    {
        std::string value = modifier->GetValue(text, false, false);
        mModifier.values.StringToSampleModifier(value);
    }
    if (const auto* pan = FindDirectChild(*own, "Sample-Pan"))
        for (const auto& lane : mDeviceAutomations)
            if (lane->Name == "Pan")
            {
                lane->StringToDeviceAutomation(pan->GetValue(text, false, false));
                break;
            }
    if (const auto* browser = FindDirectChild(*own, "SampleBrowser"))
        SetBrowserStorageText(browser->GetValue(text, false, false));
    if (const auto* options = FindDirectChild(*own, "SampleBrowserOptions"))
        mBrowserMode.StringToSBO(options->GetValue(text, false, false));
    UpdateVT_Controls();
}

// A change of the record length leaves the sample's place and crop as they are.
void PelvonarSampler::UpdateRecordLength(bool, double) {}

void PelvonarSampler::RequestLoad(SampleLoadRequest request)
{
    // A newer request replaces any request that is still pending.
    mLoadRequest = std::move(request);
    mLoadRequest.pending = true;
    // Carried out by the chain's next idle step, which then asks for its render; an offline block
    // waits for it from now on.
    if (mDeviceManager) mDeviceManager->AskForQueuedChange();
}

void PelvonarSampler::CarryOutLoadRequest()
{
    if (!mLoadRequest.pending) return;
    SampleLoadRequest request = std::move(mLoadRequest);
    // The slot is emptied before loading, so pending is cleared even when the load fails. A
    // request carrying both a path and a sample, or neither, is dropped.
    mLoadRequest = SampleLoadRequest{};
    if (request.path.empty() && request.sample)
        LoadSample(request.sample, request.adaptLength, request.analyse);
    else if (!request.path.empty() && !request.sample)
        LoadSample(request.path, request.adaptLength, request.analyse);
}

bool PelvonarSampler::ClipboardPollDue()
{
    // The poll is due on every eleventh call. Calls one to ten see counts 0 to 9 and return false;
    // the eleventh sees 10, resets the count and returns true.
    const int before = clipboardPollCount++;
    if (before < 10) return false;
    clipboardPollCount = 0;
    return true;
}

} // namespace ZADRIX
