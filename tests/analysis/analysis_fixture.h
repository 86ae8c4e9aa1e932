// An instrument as far as the sample analysis and the range selector see it: a headless editor with
// its hub, a transport follower at 48 kHz, both device chains with the analysis's device types, the
// sample library and a main window that records what it is asked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/analysis_host.h"
#include "devices/chain/chain_fixture.h"
#include "devices/chain/device_context.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/kept_device.h"
#include "devices/envelope/envelope_model.h"
#include "devices/equalizer/equalizer_model.h"
#include "devices/oscillator/oscillator_model.h"
#include "devices/sampler/sampler_model.h"
#include "devices/samples/audio_file_builder.h"
#include "devices/samples/sample_library.h"
#include "devices/wave_design/wave_design_model.h"
#include "devices/wave_select/wave_select_model.h"
#include "plugin/engine/sync_engine.h"
#include "ui/headless_editor.h"

namespace ZADRIX::test
{

struct FakeAnalysisHost : AnalysisHost
{
    DeviceManager* MainChain() override { return Chain; }
    SampleLibrary* Samples() override { return Library; }
    PaletteColors* Colors() override { return nullptr; }
    double WorkAreaLength() const override { return WorkArea; }
    void SetGlobalPhaseStart(double position, bool inverted) override
    {
        PhaseStart = position;
        PhaseInverted = inverted;
        ++PhaseStarts;
    }
    void WaveTableChanged() override { ++WaveTableChanges; }
    IRECT MenuSidePanelRect() const override { return SidePanel; }
    void SetMenuSidePanelWidthFactor(float factor) override { WidthFactor = factor; }
    void SetMenuSidePanel(bool pinned) override { Pinned = pinned; }
    int SidePanelAnchorIndex() const override { return -1; }
    IRECT DeviceChainPanelRect() const override { return ChainPanel; }
    bool KeySnap() const override { return Snap; }
    void SetKeySnap(bool on) override { Snap = on; }
    void PixelBridgeUpdate() override {}
    void RepaintGlobalPhaseStart() override {}
    bool OptionsShown() const override { return Options; }
    uint8_t PaintState() const override { return 0; }
    ZadrixColor ViewPortWaveformColor(const DeviceManager*) const override
    {
        return ZadrixColor(COLOR_GREEN);
    }
    PlaneStyle ButtonStyle() const override { return DefaultPlaneStyle(); }
    PlaneStyle SamplerStyle() const override { return DefaultPlaneStyle(); }
    PlaneStyle OptionsStyle() const override { return DefaultPlaneStyle(); }

    DeviceManager* Chain = nullptr;
    SampleLibrary* Library = nullptr;
    double WorkArea = 48000.0;
    IRECT SidePanel{0.f, 100.f, 250.f, 500.f};
    IRECT ChainPanel{250.f, 0.f, 1200.f, 80.f};
    bool Snap = true;
    bool Pinned = false;
    float WidthFactor = 0.f;
    bool Options = false;
    double PhaseStart = -1.0;
    bool PhaseInverted = false;
    int PhaseStarts = 0;
    int WaveTableChanges = 0;
};

struct AnalysisFixture
{
    static constexpr double kRate = 48000.0;

    explicit AnalysisFixture(int recordLength = 28800)
    {
        sync.SetProcessor(&processor);
        editor.hub.Sync = &sync;
        context.MainChain = &main;
        context.WaveDesignerChain = &designer;
        context.Samples = &library;
        main.Construct(&editor.hub, &context, &mainView, DefaultPlaneStyle(), false);
        designer.Construct(&editor.hub, &context, &designerView, DefaultPlaneStyle(), true);
        main.RegisterDeviceType<PelvonarOscillator>();
        for (DeviceManager* chain : {&main, &designer})
        {
            chain->RegisterDeviceType<PelvonarEnvelope>();
            chain->RegisterDeviceType<PelvonarEQ>();
            chain->RegisterDeviceType<PelvonarSampler>();
            chain->RegisterDeviceType<PelvonarWaveDesigner>();
            chain->RegisterDeviceType<PelvonarWaveSelector>();
        }
        main.SetRecordLength(recordLength);
        designer.SetRecordLength(4096);
        host.Chain = &main;
        host.Library = &library;
    }

    // A sampler at the end of the main chain holding a sample of the signal (one channel, at the
    // fixture's rate), placed at the record's start: its sound, as the analysis reads it, is the
    // signal and silence after it.
    PelvonarSampler* AddSampler(const std::vector<double>& signal)
    {
        auto* sampler = static_cast<PelvonarSampler*>(main.AddDevice<PelvonarSampler>(-1, nullptr, false));
        SampleLibrary::Sample* sample = library.AddSampleToLibrary("kick.wav", kRate, signal, {});
        sampler->LoadSample(sample, false, false);
        return sampler;
    }

    ~AnalysisFixture()
    {
        designer.TerminateProcessThread();
        main.TerminateProcessThread();
    }

    RateProcessor processor{kRate};
    SyncEngine sync;
    HeadlessEditor editor;
    SampleLibrary library;
    DeviceContext context;
    DataPixelBridge mainView, designerView;
    DeviceManager main, designer;
    FakeAnalysisHost host;
};

// A 32-bit float WAV of the channels (all as long as the first) at a rate.
inline void WriteWav(const std::filesystem::path& path, const std::vector<std::vector<double>>& channels,
                     double rate = 48000.0)
{
    std::string data;
    const std::size_t frames = channels.empty() ? 0 : channels[0].size();
    data.reserve(frames * channels.size() * 4);
    for (std::size_t i = 0; i < frames; ++i)
        for (const auto& channel : channels)
        {
            const float v = static_cast<float>(channel[i]);
            char bytes[4];
            std::memcpy(bytes, &v, 4);
            data.append(bytes, 4);
        }
    AudioFileBuilder::WriteFile(path, AudioFileBuilder::Wav(3, static_cast<std::uint16_t>(channels.size()),
                                                            static_cast<std::uint32_t>(rate), 32, data));
}

// A ramp whose every frame tells its index: frame i holds offset + i / 1e6.
inline std::vector<double> Ramp(std::size_t frames, double offset = 0.0)
{
    std::vector<double> x(frames);
    for (std::size_t i = 0; i < frames; ++i)
        x[i] = offset + static_cast<double>(i) * 1e-6;
    return x;
}

} // namespace ZADRIX::test
