// The preset browser listing a folder of 200 one-megabyte presets (the scan worker's part and the
// idle step's take-over), listing beside a 1 GB file and stopping a scan inside it, loading the
// largest factory preset with its render, loading a preset file larger than a state may be and a
// 60 MB one, a save with the reload that follows it, a preset costly to parse (read on the worker,
// stopped inside its parse by a teardown or a new pick) or that grows while it is read, and one whose
// chain holds more devices than a chain takes.
#include "support/process_memory.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "foundation/files.h"
#include "foundation/program_globals.h"
#include "plugin/engine/initial_preset.h"
#include "plugin/shell/pelvonar_rezi.h"
#include "presets/factory_presets.h"
#include "presets/preset_document.h"
#include "presets/preset_manager.h"
#include "state/state_sections.h"
#include "ui/headless_editor.h"

namespace ZADRIX
{
namespace
{

namespace fs = std::filesystem;
using Item = FileBrowser::FileItem;

// The fixed number of rounds a measurement takes; one when the build's check only proves that the
// program runs (PELVONAR_BENCH_CHECK set).
int Rounds(int measured)
{
    return std::getenv("PELVONAR_BENCH_CHECK") ? 1 : measured;
}

// A temporary HOME whose Documents folder holds the presets folder, made once per run.
const fs::path& Home()
{
    static const fs::path home = []
    {
        const fs::path p =
            fs::temp_directory_path() / ("pelvonar-bench-presets-" + std::to_string(::getpid()));
        fs::create_directories(p / "Documents");
        ::setenv("HOME", p.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        std::atexit(
            []
            {
                std::error_code ec;
                fs::remove_all(
                    fs::temp_directory_path() / ("pelvonar-bench-presets-" + std::to_string(::getpid())), ec);
            });
        return p;
    }();
    return home;
}

// 200 presets of one megabyte each: a real head, then a megabyte of sample data.
const fs::path& BigFolder()
{
    static const fs::path folder = []
    {
        const fs::path f = Home() / "Documents" / "Zadrix" / "PelvonarPresets" / "Big";
        fs::create_directories(f);
        const std::string head(FactoryPresetDocument(0).substr(0, 2000));
        const std::string samples(1 << 20, 'Q');
        for (int i = 0; i < 200; ++i)
        {
            std::ofstream out(f / ("Kick " + std::to_string(i) + ".ZadrixPelvonarPreset"), std::ios::binary);
            out << head << "<SampleLibrary>" << samples
                << "</SampleLibrary></PresetPlugState></ZadrixPreset>\n";
        }
        return f;
    }();
    return folder;
}

// The memory the process holds, in bytes.
double ResidentBytes()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// A file of the given size whose bytes are the text, then a hole (zeros on reading, nothing on
// disk), then the tail.
void WriteSparse(const fs::path& path, const std::string& text, std::uintmax_t size, const std::string& tail)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    fs::resize_file(path, size - tail.size());
    std::ofstream(path, std::ios::binary | std::ios::app) << tail;
}

// A presets folder holding a real preset beside a 1 GB file without a stop or end tag, as
// `truncate -s 1G` leaves one.
const fs::path& LargeFileFolder()
{
    static const fs::path folder = []
    {
        const fs::path f = Home() / "Documents" / "Zadrix" / "PelvonarPresets" / "Large";
        fs::create_directories(f);
        std::ofstream(f / "kick.ZadrixPelvonarPreset", std::ios::binary) << FactoryPresetDocument(0) << "\n";
        WriteSparse(f / "huge.ZadrixPelvonarPreset", "", std::uintmax_t{1} << 30, "");
        return f;
    }();
    return folder;
}

// The preset browser as the instrument sets it up, without an open editor.
struct Browser : test::HeadlessEditor
{
    Browser()
    {
        Home();
        SampleRate.store(48000.0);
        SamplesPerBeat.store(24000.0);
        presets.AttributeStopTag = "ViewLoopLength";
        presets.AddPresetAttributes = LengthAndNoteReader(presets.LengthSelectors);
        presets.AddHardcodedPresets = [] { return GetFactoryPresets(); };
        PlaneStyle style = DefaultPlaneStyle();
        presets.Construct(&hub, "PresetManager", -1, nullptr, &style, &hub.Master->Node(), true, false);
        // Every column read is counted by the thread it runs on.
        presets.Browser.FileItemSetupFunc = [this](Item& row)
        {
            (std::this_thread::get_id() == idleThread ? readsOnIdle : readsOnWorker)++;
            presets.ReadRowAttributes(row);
        };
    }
    void Scan(const fs::path& folder)
    {
        presets.Browser.UpdateFileList(folder.parent_path(), folder, "", "");
        presets.Browser.UpdateFileList_OnIdle();
        presets.Browser.Worker.join();
    }
    PresetManager presets;
    std::thread::id idleThread = std::this_thread::get_id();
    std::atomic<int> readsOnIdle{0}, readsOnWorker{0};
};

// The scan worker's part: listing the folder and reading each preset's columns, first with every
// head read from disk, then from the heads read before.
void BM_ListPresetsOnWorker200x1MB(benchmark::State& state)
{
    const fs::path& folder = BigFolder();
    Browser b;
    const bool cached = state.range(0) != 0;
    for (auto _ : state)
    {
        if (!cached)
        {
            state.PauseTiming();
            b.presets.HeadCache.Clear();
            state.ResumeTiming();
        }
        b.Scan(folder);
        state.PauseTiming();
        b.presets.Browser.OnIdle();
        b.presets.Browser.OnIdle();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(b.presets.Browser.FileTable.TopLevel().size());
}
BENCHMARK(BM_ListPresetsOnWorker200x1MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The idle step that takes the finished listing over; it reads no file.
void BM_ListPresetsTakeOverOnIdle200x1MB(benchmark::State& state)
{
    const fs::path& folder = BigFolder();
    Browser b;
    for (auto _ : state)
    {
        state.PauseTiming();
        b.Scan(folder);
        const int before = b.readsOnIdle.load();
        state.ResumeTiming();
        b.presets.OnIdle();
        b.presets.OnIdle(); // the sort of the rows taken over
        state.PauseTiming();
        if (b.readsOnIdle.load() != before) state.SkipWithError("a preset was read on the idle thread");
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(b.presets.Browser.FileTable.TopLevel().size());
    state.counters["reads_on_idle"] = b.readsOnIdle.load();
}
BENCHMARK(BM_ListPresetsTakeOverOnIdle200x1MB)->Unit(benchmark::kMillisecond);

// The browser's listing of a folder that holds a 1 GB file beside a preset, with the factory presets:
// from the request to the rows shown, each head read anew; and what the process holds afterwards.
void BM_ListBesideA1GBPresetFile(benchmark::State& state)
{
    const fs::path& folder = LargeFileFolder();
    Browser b;
    const double before = ResidentBytes();
    for (auto _ : state)
    {
        state.PauseTiming();
        b.presets.HeadCache.Clear();
        state.ResumeTiming();
        b.Scan(folder);
        b.presets.Browser.OnIdle();
    }
    state.counters["rows"] = static_cast<double>(b.presets.Browser.FileTable.TopLevel().size());
    state.counters["rss_growth_MiB"] = (ResidentBytes() - before) / (1 << 20);
}
BENCHMARK(BM_ListBesideA1GBPresetFile)->Unit(benchmark::kMillisecond)->Iterations(Rounds(3));

// A browser whose scan is inside the 1 GB file goes (an instance's teardown): from the stop to the
// worker joined.
void BM_StopScanInsideA1GBPresetFile(benchmark::State& state)
{
    const fs::path& folder = LargeFileFolder();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto b = std::make_unique<Browser>();
        std::mutex lock;
        std::condition_variable reached;
        bool inside = false;
        // The browser itself, not the pointer that lets go of it before it goes.
        PresetManager& presets = b->presets;
        presets.Browser.FileItemSetupFunc = [&](Item& row)
        {
            if (row.Name == "huge")
            {
                std::lock_guard<std::mutex> hold(lock);
                inside = true;
                reached.notify_one();
            }
            presets.ReadRowAttributes(row);
        };
        b->presets.Browser.UpdateFileList(folder.parent_path(), folder, "", "");
        b->presets.Browser.UpdateFileList_OnIdle();
        {
            std::unique_lock<std::mutex> hold(lock);
            reached.wait(hold, [&] { return inside; });
        }
        const auto stop = std::chrono::steady_clock::now();
        b.reset();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - stop).count());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StopScanInsideA1GBPresetFile)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Rounds(3));

// Loading a 300 MB preset file (a real head, then 300 MB of sample data): the time the idle thread
// spends in the load, and what the process holds afterwards.
void BM_LoadA300MBPresetFile(benchmark::State& state)
{
    const fs::path folder = Home() / "Documents" / "Zadrix" / "PelvonarPresets" / "Oversized";
    fs::create_directories(folder);
    const fs::path file = folder / "oversized.ZadrixPelvonarPreset";
    const std::string document(FactoryPresetDocument(0));
    const std::string head = document.substr(0, document.find("</PresetPlugState>")) + "<SampleLibrary>";
    WriteSparse(file, head, std::uintmax_t{300} << 20, "</SampleLibrary></PresetPlugState></ZadrixPreset>\n");
    Browser b;
    const double before = ResidentBytes();
    for (auto _ : state)
    {
        state.PauseTiming();
        Item row;
        row.Browser = &b.presets.Browser;
        row.Setup(file);
        b.presets.PlugStateText.clear();
        state.ResumeTiming();
        b.presets.LoadPreset(row);
    }
    state.counters["state_MiB"] = static_cast<double>(b.presets.PlugStateText.size()) / (1 << 20);
    state.counters["rss_growth_MiB"] = (ResidentBytes() - before) / (1 << 20);
    fs::remove(file);
}
BENCHMARK(BM_LoadA300MBPresetFile)->Unit(benchmark::kMillisecond)->Iterations(Rounds(1));

// One instance without a host, its idle passes run here.
struct Instance
{
    Instance() : plug(MakePlug()), main(*static_cast<PelvonarRezi*>(plug)->GetMain())
    {
        Home();
        main.Request.Take(main.ResetToInitPending).LetGo();
        SampleRate.store(48000.0);
        SamplesPerBeat.store(24000.0);
    }
    ~Instance() { plug->release(); }
    // Idle passes until the main chain has rendered what it was given.
    void Settle()
    {
        Processor& p = main.MainChain.mProcessor;
        for (int pass = 0; pass < 50; ++pass)
        {
            main.OnIdle();
            if (!p.mRendering && !p.mRenderRequested) return;
            p.WaitForRender();
        }
    }
    void Load(const std::string& text)
    {
        main.State.LoadState(text, kPresetLoad, InstrumentState::LoadTiming::Now, false);
        Settle();
    }
    IPlugVST3* plug;
    ZadrixPelvonar& main;
};

std::size_t LargestFactoryPreset()
{
    std::size_t largest = 0;
    for (std::size_t i = 1; i < kFactoryPresetTable.size(); ++i)
        if (FactoryPresetDocument(i).size() > FactoryPresetDocument(largest).size()) largest = i;
    return largest;
}

// Loading the largest factory preset until its sound is rendered, after another sound.
void BM_LoadLargestFactoryPresetWithRender(benchmark::State& state)
{
    Instance instance;
    const std::size_t largest = LargestFactoryPreset();
    const std::string document(FactoryPresetDocument(largest));
    const std::string other(FactoryPresetDocument(largest == 0 ? 1 : 0));
    for (auto _ : state)
    {
        state.PauseTiming();
        instance.Load(other);
        state.ResumeTiming();
        instance.Load(document);
    }
    state.SetLabel(kFactoryPresetTable[largest].Name);
    state.counters["bytes"] = static_cast<double>(document.size());
}
BENCHMARK(BM_LoadLargestFactoryPresetWithRender)->Unit(benchmark::kMillisecond);

// Picks the preset file in an instance that holds another sound, once per iteration, as a click on
// its row does: the click's part (the preset manager's load), the longest idle pass until the state
// is loaded (the editor waits for each), and the time until it is.
void TimePicks(benchmark::State& state, Instance& instance, const fs::path& file)
{
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::duration<double, std::milli>;
    PresetManager& presets = instance.main.Presets;
    double click = 0, longest = 0, loaded = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        instance.Load(std::string(FactoryPresetDocument(1)));
        Item row;
        row.Browser = &presets.Browser;
        row.Setup(file);
        presets.PlugStateText.clear();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        presets.LoadPreset(row);
        click += Ms(Clock::now() - t0).count();
        double pass = 0;
        do
        {
            const auto p0 = Clock::now();
            instance.main.OnIdle();
            pass = std::max(pass, Ms(Clock::now() - p0).count());
        } while (presets.PlugStateText.empty() || presets.PlugStateLoadPending);
        longest = std::max(longest, pass);
        loaded += Ms(Clock::now() - t0).count();
        state.PauseTiming();
        instance.Settle();
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["click_ms"] = click / n;
    state.counters["longest_idle_pass_ms"] = longest;
    state.counters["loaded_ms"] = loaded / n;
}

// A 60 MB preset (a factory sound with 60 MB of sample data in its state) picked.
void BM_LoadA60MBPresetFile(benchmark::State& state)
{
    Instance instance;
    const fs::path folder = Home() / "Documents" / "Zadrix" / "PelvonarPresets" / "Large60";
    fs::create_directories(folder);
    const fs::path file = folder / "large.ZadrixPelvonarPreset";
    {
        const std::string document(FactoryPresetDocument(0));
        const size_t end = document.find("</PresetPlugState>");
        std::ofstream out(file, std::ios::binary);
        out << document.substr(0, end) << "<Filler>" << std::string(std::size_t{60} << 20, 'Q') << "</Filler>"
            << document.substr(end) << "\n";
    }
    TimePicks(state, instance, file);
    fs::remove(file);
}
BENCHMARK(BM_LoadA60MBPresetFile)->Unit(benchmark::kMillisecond)->Iterations(Rounds(3));

// Saving the current sound as a user preset, then the reload of the captured state that the next
// idle step serves, with its render.
void BM_SavePresetWithReload(benchmark::State& state)
{
    Instance instance;
    instance.Load(std::string(FactoryPresetDocument(0)));
    Hub& hub = *instance.main.HubPtr;
    PresetManager presets;
    presets.SendPlugState = [&] { presets.PlugStateText = instance.main.State.SaveState(kPresetStateText); };
    PlaneStyle style = DefaultPlaneStyle();
    presets.Construct(&hub, "BenchPresets", -1, nullptr, &style, &hub.Master->Node(), true, false);
    presets.EnsurePresetsFolder();
    presets.SetStandardRootFolder(false);
    for (auto _ : state)
    {
        Item row;
        row.Browser = &presets.Browser;
        row.Setup(presets.MakePresetPath("bench"));
        row.AddAttribute("Name", "bench");
        row.AddAttribute("Author", "me");
        row.AddAttribute("Tags", "kick");
        if (!presets.SavePreset(row, "", true)) state.SkipWithError("the save was refused");
        presets.PlugStateLoadPending = false;
        instance.Load(presets.PlugStateText);
    }
}
BENCHMARK(BM_SavePresetWithReload)->Unit(benchmark::kMillisecond);

// The factory "808" with count nested elements in its state: count opening tags, then as many
// closing ones. Seven bytes an element (9.4 million: 66 MB, the most tags a text of that size may
// hold, so the scan refuses it at the end of its reach), or eight with a byte of value each (8.2
// million: a document the scan takes whole, and the parse builds every element).
const fs::path& CostlyPreset(bool withValues)
{
    static fs::path paths[2];
    fs::path& path = paths[withValues ? 1 : 0];
    if (!path.empty()) return path;
    const fs::path folder = Home() / "Documents" / "Zadrix" / "PelvonarPresets" / "Costly";
    fs::create_directories(folder);
    path = folder / (withValues ? "costly with values.ZadrixPelvonarPreset" : "costly.ZadrixPelvonarPreset");
    const std::string document(FactoryPresetDocument(0));
    const size_t end = document.find("</PresetPlugState>");
    const std::size_t count = withValues ? 8'200'000 : 9'400'000;
    std::ofstream out(path, std::ios::binary);
    out << document.substr(0, end);
    // Nested 512 deep at a time: a text nested deeper than a stored text may is refused before it is
    // parsed, and this one is to be parsed whole.
    constexpr std::size_t kDepth = 512;
    const std::string open = withValues ? "<a>x" : "<a>";
    for (std::size_t run = 0; run < count / kDepth; ++run)
    {
        for (std::size_t i = 0; i < kDepth; ++i)
            out << open;
        for (std::size_t i = 0; i < kDepth; ++i)
            out << "</a>";
    }
    out << document.substr(end) << "\n";
    return path;
}

// The costly preset of 8.2 million elements picked (the worker parsed it; the pass takes the tree).
void BM_LoadACostlyPresetFile(benchmark::State& state)
{
    Instance instance;
    const fs::path& file = CostlyPreset(true);
    TimePicks(state, instance, file);
}
BENCHMARK(BM_LoadACostlyPresetFile)->Unit(benchmark::kMillisecond)->Iterations(Rounds(1));

// Counts the stop questions of one stage and tells, once, when the n-th has been asked.
struct StageLatch
{
    StageLatch(std::string stage, int n) : Stage(std::move(stage)), N(n) {}
    StopCheck::Watcher Watcher()
    {
        return [this](const char* asking)
        {
            if (Stage != asking) return;
            std::lock_guard<std::mutex> lock(Lock);
            if (++Asked == N) Reached.notify_all();
        };
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(Lock);
        Reached.wait(lock, [this] { return Asked >= N; });
    }
    const std::string Stage;
    const int N;
    std::mutex Lock;
    std::condition_variable Reached;
    int Asked = 0;
};

Item RowOf(Browser& b, const fs::path& file)
{
    Item row;
    row.Browser = &b.presets.Browser;
    row.Setup(file);
    return row;
}

// The worker's read and parse of a costly preset, from the pick until its result is ready.
void BM_CostlyPresetReadOnTheWorker(benchmark::State& state)
{
    const fs::path& file = CostlyPreset(state.range(0) != 0);
    Browser b;
    for (auto _ : state)
    {
        Item row = RowOf(b, file);
        b.presets.LoadPreset(row);
        b.presets.BackgroundLoad.Wait();
        state.PauseTiming();
        b.presets.OnIdle();
        state.ResumeTiming();
    }
    state.SetLabel(state.range(0) != 0 ? "8.2 M elements with values" : "9.4 M nested elements");
    state.counters["file_MiB"] = static_cast<double>(fs::file_size(file)) / (1 << 20);
}
BENCHMARK(BM_CostlyPresetReadOnTheWorker)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Rounds(1));

// What waits for a costly preset's worker once it is inside the parse (the n-th question of the
// stage): the teardown's stop (argument 0), or the pick of another preset (1), measured from the
// call to its return.
void BM_CostlyPresetStoppedInside(benchmark::State& state)
{
    const bool pick = state.range(0) != 0;
    const char* const stages[] = {"scan", "nest"};
    const char* stage = stages[state.range(1)];
    const fs::path& file = CostlyPreset(true);
    const fs::path small =
        Home() / "Documents" / "Zadrix" / "PelvonarPresets" / "Costly" / "small.ZadrixPelvonarPreset";
    std::ofstream(small, std::ios::binary) << FactoryPresetDocument(1) << "\n";
    Browser b;
    for (auto _ : state)
    {
        StageLatch latch(stage, static_cast<int>(state.range(2)));
        b.presets.WatchLoadStops = latch.Watcher();
        Item row = RowOf(b, file);
        b.presets.LoadPreset(row);
        latch.Wait();
        const auto t0 = std::chrono::steady_clock::now();
        if (pick)
        {
            Item other = RowOf(b, small);
            b.presets.LoadPreset(other);
        }
        else
            b.presets.StopWorkers();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        b.presets.StopWorkers();
        b.presets.WatchLoadStops = {};
    }
    state.SetLabel(std::string(pick ? "a new pick" : "teardown") + " inside " + stage);
}
BENCHMARK(BM_CostlyPresetStoppedInside)
    ->ArgsProduct({{0, 1}, {0, 1}, {1, 1000, 1900}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Rounds(3));

// A preset of 3 MiB when it is picked that grows to 63 MB while the idle thread reads it: the
// pick's time on the idle thread.
void BM_PickAPresetThatGrowsWhileRead(benchmark::State& state)
{
    const fs::path folder = Home() / "Documents" / "Zadrix" / "PelvonarPresets" / "Growing";
    fs::create_directories(folder);
    const fs::path file = folder / "growing.ZadrixPelvonarPreset";
    const std::string document(FactoryPresetDocument(0));
    const size_t end = document.find("</PresetPlugState>");
    const std::string head = document.substr(0, end) + "<Filler>";
    const std::string rest =
        std::string(std::size_t{60} << 20, 'Q') + "</Filler>" + document.substr(end) + "\n";
    Browser b;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << head << std::string(std::size_t{3} << 20, 'Q');
        bool grown = false;
        b.presets.WatchLoadStops = [&](const char* stage)
        {
            if (grown || std::string(stage) != "read on the idle thread") return;
            grown = true;
            state.PauseTiming();
            std::ofstream(file, std::ios::binary | std::ios::app) << rest;
            state.ResumeTiming();
        };
        Item row = RowOf(b, file);
        state.ResumeTiming();
        b.presets.LoadPreset(row);
        state.PauseTiming();
        b.presets.WatchLoadStops = {};
        b.presets.BackgroundLoad.Wait();
        b.presets.OnIdle();
        state.ResumeTiming();
    }
    fs::remove(file);
}
BENCHMARK(BM_PickAPresetThatGrowsWhileRead)->Unit(benchmark::kMillisecond)->Iterations(Rounds(3));

// A preset whose chain holds 300 devices, more than a chain takes, picked in an instance that holds
// the initial sound: 300 equalisers (Arg 0, read on the idle thread) or 300 whole oscillators of the
// initial sound padded to be read on the worker (Arg 1). The time until the instance is settled again
// (the load refused, or built and rendered), and the peak memory that adds.
void BM_PickAPresetBeyondTheDeviceBound(benchmark::State& state)
{
    const bool oscillators = state.range(0) == 1;
    const fs::path folder = Home() / "Documents" / "Zadrix" / "PelvonarPresets" / "Bound";
    fs::create_directories(folder);
    const fs::path file =
        folder / (oscillators ? "oscillators.ZadrixPelvonarPreset" : "equalisers.ZadrixPelvonarPreset");
    double added = 0;
    std::size_t devices = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto instance = std::make_unique<Instance>();
        instance->Load(std::string(InitialPresetText()));
        {
            const std::string sound = instance->main.State.SaveState(kPresetStateText);
            std::string device = "<QX-EQ></QX-EQ>";
            if (oscillators)
            {
                const size_t at = sound.find("<QX-OSC>"), end = sound.find("</QX-OSC>", at);
                device = sound.substr(at, end + 9 - at);
            }
            const size_t open = sound.find("<QX-Devices>") + 12, close = sound.find("</QX-Devices>");
            std::string chain;
            for (int i = 0; i < 300; ++i)
                chain += device;
            std::string state300 = sound.substr(0, open) + chain + sound.substr(close);
            if (oscillators && state300.size() <= PresetManager::kLoadInBackgroundBytes)
                state300 +=
                    "<Filler>" + std::string(PresetManager::kLoadInBackgroundBytes, 'Q') + "</Filler>";
            std::ofstream(file, std::ios::binary | std::ios::trunc)
                << MakePresetDocument({1, "a", "t", "01-01-2025 00:00:00"}, state300) << "\n";
        }
        PresetManager& presets = instance->main.Presets;
        Item row;
        row.Browser = &presets.Browser;
        row.Setup(file);
        Testing::ResetPeakMemory(); // the peak from here on
        const long before = Testing::StatusBytes("VmRSS:");
        state.ResumeTiming();
        presets.LoadPreset(row);
        presets.BackgroundLoad.Wait();
        instance->Settle();
        if (presets.PlugStateLoadPending) instance->Settle();
        state.PauseTiming();
        added = static_cast<double>(Testing::StatusBytes("VmHWM:") - before);
        devices = instance->main.MainChain.GetRenderedDevices().size();
        instance.reset();
        state.ResumeTiming();
    }
    state.SetLabel(oscillators ? "oscillators_300" : "equalisers_300");
    state.counters["file_MiB"] = static_cast<double>(fs::file_size(file)) / (1 << 20);
    state.counters["peak_added_MiB"] = added / (1 << 20);
    state.counters["devices"] = static_cast<double>(devices);
    fs::remove(file);
}
BENCHMARK(BM_PickAPresetBeyondTheDeviceBound)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(Rounds(1));

} // namespace
} // namespace ZADRIX

BENCHMARK_MAIN();
