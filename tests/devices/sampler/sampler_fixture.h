// A main chain with samplers, headless: the instrument's library, a stand-in for what the sampler
// asks of the main object (work area, range selector, analysis, browser defaults) that records
// the calls, and small WAV files written into a temporary folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "devices/chain/sampler_services.h"
#include "devices/effect_common/effect_fixture.h"
#include "devices/sampler/sampler_model.h"
#include "devices/samples/audio_file_builder.h"
#include "support/temp_folder.h"

namespace ZADRIX::test
{

// Each service the sampler asks of its main object is answered from a public field, and each call
// is recorded in a field or counter. A test can set the answers first and read back what the
// sampler asked for.
struct FakeSamplerServices : SamplerServices
{
    double WorkAreaLength() const override { return WorkArea; }
    // Besides recording the length and display type, this passes the length to the linked chain as
    // its record length, rounded to whole samples, so the next render covers the new work area.
    // With no chain set, only the fields change.
    void SetWorkAreaLength(double samples, int displayType) override
    {
        WorkArea = samples;
        LastDisplayType = displayType;
        ++WorkAreaChanges;
        if (Chain) Chain->SetRecordLength(static_cast<int>(std::lround(samples)));
    }
    bool RangeSelectorIsOpen() const override { return RangeOpen; }
    void AttachRangeSelector(IGraphics&, DeviceManager&, int z) override { AttachedAt = z; }
    // The sample is appended on every call, null included, so Shown holds one entry per call in
    // call order.
    void RangeSelectorLoadSample(SampleLibrary::Sample* sample, PelvonarDevice&, DeviceManager&, bool loadNow,
                                 bool fromDrop) override
    {
        Shown.push_back(sample);
        LastLoadNow = loadNow;
        LastFromDrop = fromDrop;
    }
    bool AnalysisPanelShown() const override { return AnalysisShown; }
    void ShowAnalyzePanel(bool show, PelvonarDevice&) override
    {
        AnalysisShown = show;
        ++AnalysisToggles;
    }
    int DefaultBrowserMode() const override { return DefaultMode; }
    std::filesystem::path DefaultBrowserPath() const override { return BrowserPath; }
    void PlayAfterRender() override { ++Plays; }

    DeviceManager* Chain = nullptr;
    double WorkArea = 48000;
    int LastDisplayType = -1;
    int WorkAreaChanges = 0;
    bool RangeOpen = false;
    // Starts at -2 so a test can tell a sampler that never attached the range selector from one
    // that passed any z, -1 included.
    int AttachedAt = -2;
    std::vector<SampleLibrary::Sample*> Shown;
    bool LastLoadNow = false, LastFromDrop = false;
    bool AnalysisShown = false;
    int AnalysisToggles = 0;
    int DefaultMode = 0;
    std::filesystem::path BrowserPath;
    int Plays = 0;
};

// A WAV of 16-bit frames, one value list per channel (all of the same length).
inline std::string Wav16(const std::vector<std::vector<double>>& channels, std::uint32_t rate)
{
    using namespace AudioFileBuilder;
    std::string data;
    const std::size_t frames = channels.empty() ? 0 : channels[0].size();
    // Frames are interleaved: for each frame index, one little-endian 16-bit value per channel, in
    // channel order. With no channels the data is empty.
    for (std::size_t f = 0; f < frames; ++f)
        for (const auto& c : channels)
            data += LE16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c[f] * 32767.0))));
    // Format 1 is integer PCM, and the channel count is the number of value lists.
    return Wav(1, static_cast<std::uint16_t>(channels.size()), rate, 16, data);
}

inline std::vector<double> Ramp(std::size_t n, double from = -0.9, double to = 0.9)
{
    std::vector<double> r(n);
    for (std::size_t i = 0; i < n; ++i)
        r[i] = from +
               (to - from) * static_cast<double>(i) / static_cast<double>(std::max<std::size_t>(n - 1, 1));
    return r;
}

struct SamplerChain : EffectChain<PelvonarSampler>
{
    explicit SamplerChain(int record = 48000, double rate = 48000.0, bool build = true)
        : EffectChain<PelvonarSampler>(record, rate, false)
    {
        // The library and services are wired into the context before Add, so the sampler finds
        // them when it is created.
        context.Samples = &library;
        context.Sampler = &services;
        services.Chain = &main;
        services.WorkArea = record;
        library.MaxSeconds = 20.0;
        if (build) Add();
    }

    PelvonarSampler* Add()
    {
        return static_cast<PelvonarSampler*>(main.AddDevice<PelvonarSampler>(-1, nullptr, false));
    }
    PelvonarSampler* Sampler(std::size_t i = 0) const
    {
        const auto all = main.GetAllDevicesOfThisType<PelvonarSampler>();
        // Samplers are counted in the chain's device order, and an index past the end gives null.
        return i < all.size() ? all[i] : nullptr;
    }

    std::filesystem::path Put(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path path = temp.Path() / name;
        AudioFileBuilder::WriteFile(path, bytes);
        return path;
    }

    // A library sample of the given channels at rate, as a file read would make it.
    SampleLibrary::Sample* Stored(const std::vector<std::vector<double>>& channels, double rate,
                                  const std::string& name = "s.wav")
    {
        const auto sample =
            library.PathToSample(Put(name, Wav16(channels, static_cast<std::uint32_t>(rate))));
        if (!sample) return nullptr;
        // A copy of the read sample is added, and the library's own sample is returned; this is
        // null when the file could not be read.
        SampleLibrary::Sample copy = *sample;
        return library.AddSampleToLibrary(copy);
    }

    SampleLibrary library;
    FakeSamplerServices services;
    TempFolder temp{"pelvonar_sampler"};
};

} // namespace ZADRIX::test
