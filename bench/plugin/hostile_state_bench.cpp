// Host states crafted from a real saved one, restored into a fresh instance through setState and
// the restore the next idle pass makes: the time, and the peak memory the restore adds. Also what
// another instance copied, and crafted clipboard files, pasted into a fresh instance.
#include "devices/chain/device_manager_editor.h"
#include "devices/chain/stored_designer_work.h"
#include "devices/oscillator/oscillator_model.h"
#include "foundation/clipboard.h"
#include "foundation/files.h"
#include "plugin/crafted_states.h"
#include "plugin/shell/pelvonar_rezi.h"
#include "plugin/zadrix_pelvonar.h"

#include "host/host_objects.h"

#include "support/process_memory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

namespace
{
using namespace ZADRIX;
using namespace ZADRIX::Testing;

const std::string& Saved()
{
    static const std::string text = []
    {
        PelvonarRezi* plug = static_cast<PelvonarRezi*>(MakePlug());
        plug->GetMain()->OnIdle();
        std::string saved = plug->GetMain()->StateTextForHost();
        plug->release();
        return saved;
    }();
    return text;
}

std::string OscillatorHead(const std::string& saved)
{
    const std::string element = DeviceElement(saved, "QX-OSC");
    return element.substr(0, element.find("<QX-GeneralOptions>")) + "</QX-OSC>";
}

std::string Crafted(int which)
{
    const std::string& saved = Saved();
    const std::string point = "<splinepoint><xperc>0.5</xperc><yperc>0.5</yperc></splinepoint>";
    const std::string aChannel = "AAAAAAAAAAA=";
    switch (which)
    {
    case 0:
        return ReplaceValues(
            saved, "WaveTableStorage",
            Repeat("<Wave><ZadrixWave>1</ZadrixWave><Pos>0.5</Pos><WFT>0</WFT></Wave>", 4000));
    case 1:
        return WithReferencedSample(saved, kEmptyInputID, "<C0></C0>") + "<Ids>" +
               Repeat(std::string(kEmptyInputID) + "</Sample>", 20000) + "</Ids>";
    case 2:
        return InsertAfterEach(saved, "<QX-OSC>", "</PointChain>", Repeat(point, 100000));
    case 3:
        return InsertAfterEach(saved, "<NoteEnvelope>", "</PointChain>", Repeat(point, 100000));
    case 4:
        return WithReferencedSample(saved, std::string(64, 'a'), Channels(80000, aChannel, aChannel));
    case 5:
        return WithReferencedSample(saved, std::string(64, 'b'),
                                    Channels(256, std::string(1 << 20, 'A'), aChannel));
    case 6:
        return "<CompareSlot>0</CompareSlot><StateA>" + Repeat("<></>", (12 << 20) / 5) + "</StateA>";
    // The largest states a host may hand over that the loads are held to (32 MB).
    case 8:
        return InsertAfterEach(saved, "<QX-OSC>", "</PointChain>", Repeat(point, 266000));
    case 9:
        return InsertAfterEach(saved, "<NoteEnvelope>", "</PointChain>", Repeat(point, 266000));
    case 10:
        return "<CompareSlot>0</CompareSlot><StateA>" + Repeat("<></>", (32 << 20) / 5) + "</StateA>";
    // Chains of copies of the saved oscillator: its head (selection, id and length) 10,000 times in
    // the sound (1.3 MB), 3000 times in each compare slot, and the whole element as many
    // times as a chain holds.
    case 11:
        return WithDevices(saved, OscillatorHead(saved), 10000);
    case 12:
        return WithDevicesInOtherSlots(WithDevices(saved, OscillatorHead(saved), 3000), OscillatorHead(saved),
                                       3000);
    case 13:
        return WithDevices(saved, DeviceElement(saved, "QX-OSC"), DeviceManager::kMaxDevices);
    // The whole oscillator as the writer stores it, 10,000 times in the sound and in its slot: 138
    // MB.
    case 14:
        return WithDevices(saved, DeviceElement(saved, "QX-OSC"), 10000);
    // The same 10,000 nested as the children of one oscillator: 138 MB.
    case 15:
    {
        const std::string oscillator = DeviceElement(saved, "QX-OSC");
        return WithDevices(saved, "<QX-OSC><Children>" + Repeat(oscillator, 10000) + "</Children></QX-OSC>",
                           1);
    }
    // One oscillator beyond the bound, each padded with 200 KB of text: 103 MB.
    case 16:
    {
        const std::string oscillator = DeviceElement(saved, "QX-OSC");
        const std::string padded = oscillator.substr(0, oscillator.size() - std::string("</QX-OSC>").size()) +
                                   "<Pad>" + std::string(200 << 10, 'x') + "</Pad></QX-OSC>";
        return WithDevices(saved, padded, DeviceManager::kMaxDevices + 1);
    }
    // Compare slot A's sound wrapped in a preset file's state element: 300 whole oscillators (4.9 MB),
    // 100,000 equalisers (1.6 MB) and 10,000 whole oscillators (161 MB).
    case 17:
        return WithSlotAWrapped(WithDevices(saved, DeviceElement(saved, "QX-OSC"), 300));
    case 18:
        return WithSlotAWrapped(WithDevices(saved, "<QX-EQ></QX-EQ>", 100000));
    case 19:
        return WithSlotAWrapped(WithDevices(saved, DeviceElement(saved, "QX-OSC"), 10000));
    // The whole oscillators of row 14 after a stray closing tag: 138 MB.
    case 20:
        return "</zz>" + WithDevices(saved, DeviceElement(saved, "QX-OSC"), 10000);
    // Libraries of 40,000 samples of one frame, each named in compare slot B: by their audio, and by
    // names that share 60 digits (11 MB each).
    case 21:
        return WithTinySamples(saved, 40000, false);
    case 22:
        return WithTinySamples(saved, 40000, true);
    default:
        return saved;
    }
}

const char* const kNames[] = {"waves_4000",
                              "old_sample_ids_20000",
                              "lane_points_100000",
                              "envelope_points_100000",
                              "channels_80000",
                              "long_channel_and_255",
                              "empty_pairs_12MB",
                              "saved",
                              "lane_points_266000",
                              "envelope_points_266000",
                              "empty_pairs_32MB",
                              "oscillators_10000",
                              "slot_oscillators_3000",
                              "oscillators_at_the_bound",
                              "whole_oscillators_10000",
                              "nested_oscillators_10000",
                              "padded_oscillators_257",
                              "wrapped_slot_oscillators_300",
                              "wrapped_slot_equalisers_100000",
                              "wrapped_slot_oscillators_10000",
                              "stray_tag_oscillators_10000",
                              "tiny_samples_40000",
                              "prefixed_sample_names_40000"};

// Each iteration restores the chunk into a fresh instance: the time of the restore, and the peak
// memory it adds.
// first: a state restored before, unmeasured.
void RestoreIntoFreshInstances(benchmark::State& state, const std::vector<uint8_t>& chunk,
                               const std::vector<uint8_t>& first = {})
{
    double added = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        PelvonarRezi* plug = static_cast<PelvonarRezi*>(MakePlug());
        ZadrixPelvonar& main = *plug->GetMain();
        main.OnIdle();
        if (!first.empty())
        {
            Host::MemoryStream earlier(first);
            plug->setState(&earlier);
            std::lock_guard<std::recursive_mutex> lock(main.Mutex);
            main.ApplyPendingState();
        }
        Host::MemoryStream stream(chunk);
        ResetPeakMemory(); // the peak from here on
        const long before = StatusBytes("VmRSS:");
        state.ResumeTiming();
        plug->setState(&stream);
        {
            std::lock_guard<std::recursive_mutex> lock(main.Mutex);
            main.ApplyPendingState();
        }
        state.PauseTiming();
        added = static_cast<double>(StatusBytes("VmHWM:") - before);
        plug->release();
        state.ResumeTiming();
    }
    state.counters["text_MiB"] = static_cast<double>(chunk.size()) / (1 << 20);
    state.counters["peak_added_MiB"] = added / (1 << 20);
}

void BM_HostileStateRestore(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    state.SetLabel(kNames[which]);
    RestoreIntoFreshInstances(state, Chunk(Crafted(which)));
}
BENCHMARK(BM_HostileStateRestore)->DenseRange(0, 16)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HostileStateRestore)->DenseRange(17, 22)->Unit(benchmark::kMillisecond)->Iterations(1);

// Chains that cost little text and much render: restored as above, then idle passes until the first
// render of the loaded sound has been handed over. The time and the peak memory of both together.
struct CraftedChainRow
{
    const char* name;
    std::string (*chain)(const std::string& saved);
    const char* length = ""; // the work length ("16000.00 ms|2"); empty: the saved sound's
    // Rendered at the saved sound's length when the build's check only proves that the program runs
    // (PELVONAR_BENCH_CHECK set): at its own length it takes seconds and up to gigabytes.
    bool heavy = false;
};

// An oscillator, then band splits each in the shown band of the one before, the innermost holding an
// equaliser: levels + 1 levels.
template <int Levels> std::string NestedBandSplits(const std::string& saved)
{
    return WithDevices(saved,
                       "<QX-OSC></QX-OSC>" + Repeat("<QX-MB><Children>", Levels) + "<QX-EQ></QX-EQ>" +
                           Repeat("</Children></QX-MB>", Levels),
                       1);
}

// An oscillator with equalisers each the child of the one before: levels levels.
template <int Levels> std::string NestedEqualisers(const std::string& saved)
{
    return WithDevices(saved,
                       "<QX-OSC><Children>" + Repeat("<QX-EQ><Children>", Levels - 2) + "<QX-EQ></QX-EQ>" +
                           Repeat("</Children></QX-EQ>", Levels - 2) + "</Children></QX-OSC>",
                       1);
}

// An oscillator and 255 equalisers.
std::string Equalisers(const std::string& saved)
{
    return WithDevices(saved, "<QX-OSC></QX-OSC>" + Repeat("<QX-EQ></QX-EQ>", DeviceManager::kMaxDevices - 1),
                       1);
}

constexpr int kDeepest = DeviceManager::kMaxNestingDepth;
const CraftedChainRow kChains[] = {
    {"nested_multibands_6", NestedBandSplits<6>},
    // As deep as a chain holds, and one level beyond (refused).
    {"nested_multibands_32_levels", NestedBandSplits<kDeepest - 1>},
    {"nested_multibands_33_levels", NestedBandSplits<kDeepest>},
    {"nested_multibands_32_levels_at_1s", NestedBandSplits<kDeepest - 1>, "1000.00 ms|2"},
    {"nested_multibands_32_levels_at_16s", NestedBandSplits<kDeepest - 1>, "16000.00 ms|2", true},
    {"nested_equalisers_32_levels_at_1s", NestedEqualisers<kDeepest>, "1000.00 ms|2"},
    {"nested_equalisers_32_levels_at_16s", NestedEqualisers<kDeepest>, "16000.00 ms|2", true},
    {"equalisers_256_default_length", Equalisers},
    {"equalisers_256_at_10s", Equalisers, "10000.00 ms|2", true},
    {"equalisers_256_at_16s", Equalisers, "16000.00 ms|2", true},
};
constexpr int kChainRows = static_cast<int>(std::size(kChains));

std::string CraftedChain(int which)
{
    const CraftedChainRow& row = kChains[which];
    const std::string chain = row.chain(Saved());
    const bool check = row.heavy && std::getenv("PELVONAR_BENCH_CHECK");
    return *row.length && !check ? ReplaceValues(chain, "SLMOD", row.length) : chain;
}

void BM_HostileChainRender(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    state.SetLabel(kChains[which].name);
    const std::vector<uint8_t> chunk = Chunk(CraftedChain(which));
    double added = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        PelvonarRezi* plug = static_cast<PelvonarRezi*>(MakePlug());
        ZadrixPelvonar& main = *plug->GetMain();
        main.OnIdle();
        main.MainChain.mProcessor.WaitForRender();
        Host::MemoryStream stream(chunk);
        ResetPeakMemory();
        const long before = StatusBytes("VmRSS:");
        state.ResumeTiming();
        plug->setState(&stream);
        Processor& render = main.MainChain.mProcessor;
        for (int pass = 0; pass < 50; ++pass)
        {
            {
                std::lock_guard<std::recursive_mutex> lock(main.Mutex);
                main.OnIdle();
            }
            if (!render.mRendering && !render.mRenderRequested) break;
            render.WaitForRender();
        }
        state.PauseTiming();
        added = static_cast<double>(StatusBytes("VmHWM:") - before);
        plug->release();
        state.ResumeTiming();
    }
    state.counters["text_KB"] = static_cast<double>(chunk.size()) / 1024.0;
    state.counters["peak_added_MiB"] = added / (1 << 20);
}
BENCHMARK(BM_HostileChainRender)->DenseRange(0, kChainRows - 1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Wavetables of sampled waves, each designed by a chain of the wave designer. Waves whose samples are
// missing are made again when their table is read, each chain built and rendered on the thread that
// loads: 16, 64 and 256 waves of 256 equalisers, and within what a load makes again: a wave of 64
// devices, 62 of them reverbs (the most costly device there), and 16 waves of 4 devices. As many
// waves and designer devices as a table holds, with the sample they name in the state, make nothing
// again.
std::string CraftedWaves(int which)
{
    const std::string& saved = Saved();
    const std::string equalisers =
        "<QX-WS></QX-WS>" + Repeat("<QX-EQ></QX-EQ>", DeviceManager::kMaxDevices - 1);
    switch (which)
    {
    case 0:
        return WithDesignedWaves(saved, 16, equalisers);
    case 1:
        return WithDesignedWaves(saved, 64, equalisers);
    case 2:
        return WithDesignedWaves(saved, WaveTable::kMaxWaves, equalisers);
    case 3:
        return WithDesignedWaves(saved, 1,
                                 "<QX-WD></QX-WD><QX-WS></QX-WS>" + Repeat("<QX-ROOM></QX-ROOM>", 62));
    case 4:
        return WithDesignedWaves(saved, 16, "<QX-WD></QX-WD><QX-WS></QX-WS><QX-EQ></QX-EQ><QX-EQ></QX-EQ>");
    default:
    {
        static const DesignedSample sample;
        return WithDesignedWaves(sample.In(saved), WaveTable::kMaxWaves, equalisers, sample.Id);
    }
    }
}

// A sound whose first wave, its sample held, is open in the wave designer with a chain of 256
// devices: the designer's chain that a load builds again after each wave it makes.
std::string WithDesignerHolding256()
{
    static const DesignedSample sample;
    const std::string equalisers =
        "<QX-WS></QX-WS>" + Repeat("<QX-EQ></QX-EQ>", DeviceManager::kMaxDevices - 1);
    return ReplaceValues(WithDesignedWaves(sample.In(Saved()), 1, equalisers, sample.Id),
                         "WaveTableEditState", "<DeviceType>1</DeviceType><CEWT>0</CEWT><CEW>0</CEW>");
}

const char* const kWaveNames[] = {"designed_waves_16x256",
                                  "designed_waves_64x256",
                                  "designed_waves_256x256",
                                  "designed_wave_64_with_62_reverbs",
                                  "designed_waves_16x4",
                                  "designed_waves_256x256_samples_held",
                                  "designer_256_then_wave_64_with_62_reverbs"};

void BM_HostileDesignedWaves(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    state.SetLabel(kWaveNames[which]);
    if (which == 6)
        RestoreIntoFreshInstances(state, Chunk(CraftedWaves(3)), Chunk(WithDesignerHolding256()));
    else
        RestoreIntoFreshInstances(state, Chunk(CraftedWaves(which)));
}
BENCHMARK(BM_HostileDesignedWaves)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(1);

// Pastes into a fresh instance of what another instance copied: an oscillator of 20 waves of 4
// designer devices, one wave of 100 designer devices, a wavetable of 20 waves of 4 devices, each as
// this build copies it (with its waves' samples) and as an older build did (without: refused, the 80
// or 100 devices beyond what a paste makes waves again with). Then crafted clipboard files of 16 MB
// at most, the most a paste reads: one wave naming a sample of 15 MB of text, 70,000 samples the
// text names under names their audio does not hash to, 1,100 samples 256 waves name, and 200
// oscillators of 256 waves that all name one carried sample of a constant value (a cycle without
// a zero crossing, which each wave's zero offset searches for whole: when the program only proves
// it runs, 2 oscillators).
enum PasteKind
{
    kPasteDevice,
    kPasteWave,
    kPasteTable
};

struct PasteRow
{
    const char* Name;
    PasteKind Kind;
    std::string File;
};

PelvonarRezi* FreshInstance()
{
    PelvonarRezi* plug = static_cast<PelvonarRezi*>(MakePlug());
    plug->GetMain()->OnIdle();
    return plug;
}

PelvonarOscillator* FirstOscillator(ZadrixPelvonar& main)
{
    const auto found = main.MainChain.GetAllDevicesOfThisType<PelvonarOscillator>();
    return found.empty() ? nullptr : found.front();
}

// What an instance that loaded text puts on the clipboard for kind: its first oscillator, that
// oscillator's first wave, or its wavetable.
std::string CopiedIn(const std::string& text, PasteKind kind)
{
    PelvonarRezi* plug = FreshInstance();
    ZadrixPelvonar& main = *plug->GetMain();
    std::string file;
    {
        std::lock_guard<std::recursive_mutex> lock(main.Mutex);
        main.QueueHostStateText(text);
        main.OnIdle();
        PelvonarOscillator* osc = FirstOscillator(main);
        if (kind == kPasteDevice)
            main.MainChain.mEditor->CopyDeviceToClipBoard(osc);
        else if (kind == kPasteWave)
            osc->mWaveTable.Waves.front()->WaveToClipBoard();
        else
            osc->mWaveTable.WaveTableToClipBoard();
        file = ReadFile(GetClipBoardPath());
    }
    plug->release();
    return file;
}

std::string WithoutCarriedSamples(const std::string& file)
{
    const std::size_t at = file.rfind("<SampleLibrary>");
    return at == std::string::npos ? file
                                   : file.substr(0, at) + file.substr(file.find("</SampleLibrary>", at) + 16);
}

// A sample of one channel of frames values, as its element, named by its content.
std::string SampleElement(SampleLibrary& library, std::size_t frames, int seed, std::string* id)
{
    SampleLibrary::Sample sample;
    sample.SampleRate = 48000;
    sample.Channels.assign(1, std::vector<double>(frames, 0.001 * seed));
    sample.SetUniqueID();
    SampleLibrary::Sample* held = library.AddSampleToLibrary(std::move(sample));
    *id = held->UniqueID;
    return *library.SampleText(held);
}

std::string CraftedPaste(int which)
{
    const std::string oscillator = DeviceElement(Saved(), "QX-OSC");
    const std::string wave = "<QX-WS></QX-WS>";
    SampleLibrary library;
    std::string id, samples, names;
    switch (which)
    {
    case 0:
        samples = SampleElement(library, (15 << 20) / 32 * 3, 1, &id);
        return ReplaceValues(oscillator, "WaveTableStorage", DesignedWave(0.5, id, wave)) +
               "<SampleLibrary>" + samples + "</SampleLibrary>";
    case 1:
        for (int i = 0; i < 70000; ++i)
        {
            std::string own = std::to_string(i + 1);
            own.insert(0, 64 - own.size(), 'a');
            samples += "<Sample><UniqueID>" + own +
                       "</UniqueID><ChannelData><C0>AAAAAAAAAAA=</C0></ChannelData></Sample>";
            names += "<Id>" + own + "</Id>";
        }
        return oscillator + "<Ids>" + names + "</Ids><SampleLibrary>" + samples + "</SampleLibrary>";
    case 2:
    {
        std::string waves;
        for (int i = 0; i < 1100; ++i)
        {
            samples += SampleElement(library, 1, i + 1, &id);
            names += "<Id>" + id + "</Id>";
            if (i < static_cast<int>(WaveTable::kMaxWaves)) waves += DesignedWave(i / 256.0, id, wave);
        }
        return ReplaceValues(oscillator, "WaveTableStorage", waves) + "<Ids>" + names +
               "</Ids><SampleLibrary>" + samples + "</SampleLibrary>";
    }
    default:
    {
        samples = SampleElement(library, 2048, 1, &id);
        std::string waves;
        for (std::size_t i = 0; i < WaveTable::kMaxWaves; ++i)
            waves += DesignedWave(static_cast<double>(i) / 256.0, id, wave);
        const std::string full = ReplaceValues(oscillator, "WaveTableStorage", waves);
        const std::size_t oscillators = std::getenv("PELVONAR_BENCH_CHECK") ? 2 : 200;
        return "<QX-OSC><Children>" + Repeat(full, oscillators - 1) + "</Children>" + full.substr(8) +
               "<SampleLibrary>" + samples + "</SampleLibrary>";
    }
    }
}

const std::vector<PasteRow>& PasteRows()
{
    static const std::vector<PasteRow> rows = []
    {
        const std::string fourDevices = "<QX-WD></QX-WD><QX-WS></QX-WS><QX-EQ></QX-EQ><QX-EQ></QX-EQ>";
        const std::string table = DesignedTable(20, fourDevices).In(Saved());
        const std::string oneWave =
            DesignedTable(1, "<QX-WD></QX-WD><QX-WS></QX-WS>" + Repeat("<QX-EQ></QX-EQ>", 98)).In(Saved());
        const std::string device = CopiedIn(table, kPasteDevice);
        const std::string wave = CopiedIn(oneWave, kPasteWave);
        const std::string whole = CopiedIn(table, kPasteTable);
        return std::vector<PasteRow>{
            {"device_20x4_copied", kPasteDevice, device},
            {"device_20x4_without_samples", kPasteDevice, WithoutCarriedSamples(device)},
            {"wave_100_devices_copied", kPasteWave, wave},
            {"wave_100_devices_without_sample", kPasteWave, WithoutCarriedSamples(wave)},
            {"table_20x4_copied", kPasteTable, whole},
            {"table_20x4_without_samples", kPasteTable, WithoutCarriedSamples(whole)},
            {"crafted_one_sample_15MB", kPasteDevice, CraftedPaste(0)},
            {"crafted_misnamed_samples_70000", kPasteDevice, CraftedPaste(1)},
            {"crafted_named_samples_1100", kPasteDevice, CraftedPaste(2)},
            {"crafted_oscillators_200x256_one_sample", kPasteDevice, CraftedPaste(3)},
        };
    }();
    return rows;
}

void BM_PastedDesignedWaves(benchmark::State& state)
{
    const PasteRow& row = PasteRows()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(row.Name);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "pelvonar_paste_bench";
    std::filesystem::create_directories(folder);
    const char* names[] = {"QX-OSC.PelvonarDevice", "wave.zdxwave", "table.zdxwt"};
    const std::filesystem::path file = folder / names[row.Kind];
    std::ofstream(file, std::ios::binary | std::ios::trunc) << row.File;
    double added = 0, pasted = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        PelvonarRezi* plug = FreshInstance();
        ZadrixPelvonar& main = *plug->GetMain();
        {
            std::lock_guard<std::recursive_mutex> lock(main.Mutex);
            PelvonarOscillator* osc = FirstOscillator(main);
            WaveTable& table = osc->mWaveTable;
            const std::size_t samples = main.SampleStore.Samples.size();
            CopyToClipBoard(file.string());
            main.MainChain.mEditor->RequestPaste(osc, -1, true);
            std::ofstream("/proc/self/clear_refs") << "5"; // the peak from here on
            const long before = StatusBytes("VmRSS:");
            state.ResumeTiming();
            if (row.Kind == kPasteDevice)
                main.MainChain.mEditor->PasteDeviceFromClipBoard_OnIdle();
            else if (row.Kind == kPasteWave)
                table.AddWaveFromString(*ReadRegularFile(file.string(), kMaxClipboardFileBytes),
                                        StoredWavesPasteCheck(table, main.HubPtr.get(), false));
            else
                table.FileToWaveTable(file, StoredWavesPasteCheck(table, main.HubPtr.get(), true));
            state.PauseTiming();
            added = static_cast<double>(StatusBytes("VmHWM:") - before);
            pasted = main.SampleStore.Samples.size() > samples || FirstOscillator(main) != osc ? 1 : 0;
        }
        plug->release();
        state.ResumeTiming();
    }
    state.counters["file_KB"] = static_cast<double>(row.File.size()) / 1024.0;
    state.counters["peak_added_MiB"] = added / (1 << 20);
    state.counters["pasted"] = pasted;
}
BENCHMARK(BM_PastedDesignedWaves)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
