#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "browser/file_browser.h"
#include "devices/samples/audio_handler.h"
#include "foundation/time_text.h"
#include "framework/graphics/igraphics.h"
#include "ui/headless_editor.h"

namespace ZADRIX
{
namespace
{

namespace fs = std::filesystem;
using Item = FileBrowser::FileItem;

// prefix followed by the number; kept out of line, which spares GCC 12 a
// false alarm about literal + std::to_string.
template <class Number> std::string Numbered(std::string prefix, Number n)
{
    prefix += std::to_string(n);
    return prefix;
}

// A folder of 10,000 sample files and 20 subfolders, made once per run.
const fs::path& SampleFolder()
{
    static const fs::path folder = []
    {
        const fs::path p = fs::temp_directory_path() / (Numbered("pelvonar-bench-browser-", ::getpid()));
        fs::create_directories(p);
        for (int i = 0; i < 20; ++i)
            fs::create_directories(p / (Numbered("Folder ", i)));
        for (int i = 0; i < 10000; ++i)
            std::ofstream(p / (Numbered("Kick ", (i * 7919) % 10000) + ".wav"));
        std::atexit(
            []
            {
                std::error_code ec;
                fs::remove_all(fs::temp_directory_path() / (Numbered("pelvonar-bench-browser-", ::getpid())),
                               ec);
            });
        return p;
    }();
    return folder;
}

// A browser in an editor (open or not) with the sampler's two columns.
struct Scene : test::HeadlessEditor
{
    explicit Scene(bool open)
    {
        browser.Construct(&hub, "SampleFileBrowser", -1, nullptr, nullptr, &hub.Master->Node(), false, false);
        browser.MainPlane.Layout->SetRect(IRECT(0, 0, 600, 500), true);
        browser.UpdateBounds();
        browser.FileExtensions = {".wav"};
        browser.DefineAttribute("Name", 1.f, [](const Item& a, const Item& b) { return a.Name < b.Name; });
        browser.DefineAttribute("Length", 0.3f,
                                [](const Item& a, const Item& b)
                                { return a.GetAttributeValue("Length") < b.GetAttributeValue("Length"); });
        browser.FileItemSetupFunc = [](Item& item)
        {
            item.AddAttribute("Name", item.Name);
            item.AddAttribute("Length", std::to_string(item.Name.size() * 37 % 900) + " ms");
        };
        if (!open) return;
        Open(COLOR_BLACK);
        browser.Attach(graphics.get(), 0);
    }
    ~Scene() override { Close(); }
    // Starts a scan of the folder and waits for the worker: off the idle step.
    void Scan(const fs::path& folder)
    {
        browser.UpdateFileList(folder, folder, "", "");
        browser.UpdateFileList_OnIdle();
        browser.Worker.join();
    }

    FileBrowser browser;
};

// The worker's part of listing 10,000 files: reading the folder, the owner's
// attributes and the rows. Runs off the idle step.
void BM_ScanOnWorker10k(benchmark::State& state)
{
    const fs::path& folder = SampleFolder();
    Scene scene(false);
    for (auto _ : state)
    {
        scene.Scan(folder);
        state.PauseTiming();
        scene.browser.OnIdle(); // takes the result over, outside the measurement
        scene.browser.OnIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScanOnWorker10k)->Unit(benchmark::kMillisecond);

// The idle step that takes a finished scan of 10,000 files over (the rows of
// the previous listing go at the same time).
void BM_TakeOverOnIdle10k(benchmark::State& state)
{
    const fs::path& folder = SampleFolder();
    Scene scene(false);
    scene.Scan(folder);
    scene.browser.OnIdle();
    scene.browser.OnIdle();
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.Scan(folder);
        state.ResumeTiming();
        scene.browser.OnIdle();
        state.PauseTiming();
        scene.browser.OnIdle(); // the sort of the next step, measured below
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(scene.browser.FileTable.TopLevel().size());
}
BENCHMARK(BM_TakeOverOnIdle10k)->Unit(benchmark::kMillisecond);

// The idle step that sorts 10,000 rows by a column.
void BM_SortOnIdle10k(benchmark::State& state)
{
    const fs::path& folder = SampleFolder();
    Scene scene(false);
    scene.Scan(folder);
    scene.browser.OnIdle();
    scene.browser.OnIdle();
    bool ascending = true;
    for (auto _ : state)
    {
        scene.browser.SortAttribute = state.range(0) ? "Length" : "Name";
        scene.browser.SortAscending = ascending = !ascending;
        scene.browser.SortPending = true;
        scene.browser.SortFileList_OnIdle();
    }
}
BENCHMARK(BM_SortOnIdle10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One whole frame of a browser whose file table lists 1,000 rows.
void BM_FrameWith1000Rows(benchmark::State& state)
{
    const fs::path folder =
        SampleFolder().parent_path() / (Numbered("pelvonar-bench-browser-1000-", ::getpid()));
    fs::create_directories(folder);
    for (int i = 0; i < 1000; ++i)
        std::ofstream(folder / (Numbered("Snare ", i) + ".wav"));
    {
        Scene scene(true);
        scene.Scan(folder);
        for (int i = 0; i < 4; ++i)
            scene.browser.OnIdle();
        scene.graphics->OnFrame();
        for (auto _ : state)
        {
            scene.graphics->SetAllControlsDirty();
            scene.browser.FileTable.TablePlane.RePaint(scene.graphics.get());
            scene.browser.SortBar.RePaint(scene.graphics.get());
            scene.graphics->OnFrame();
        }
        state.counters["rows"] = static_cast<double>(scene.browser.FileTable.TopLevel().size());
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}
BENCHMARK(BM_FrameWith1000Rows)->Unit(benchmark::kMillisecond);

// A folder of 100,000 WAV files of 10 ms each, made once per run: hard links to a few files (a
// file takes 65,000 links at most), so their data takes no disk.
const fs::path& HundredThousandWavs()
{
    static const fs::path folder = []
    {
        const fs::path p = fs::temp_directory_path() / (Numbered("pelvonar-bench-browser-100k-", ::getpid()));
        fs::create_directories(p / "files");
        const auto le16 = [](unsigned v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
        const auto le32 = [&](unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); };
        const std::string data(960, '\0'); // 480 frames, 16-bit mono
        // The check that the program runs lists a thousand.
        const int files = std::getenv("PELVONAR_BENCH_CHECK") ? 1000 : 100000;
        constexpr int kLinks = 25000;
        for (int i = 0; i < files; ++i)
        {
            const fs::path source = p / (Numbered("source ", i / kLinks) + ".wav");
            if (i % kLinks == 0)
                std::ofstream(source, std::ios::binary)
                    << "RIFF" << le32(36 + data.size()) << "WAVEfmt " << le32(16) << le16(1) << le16(1)
                    << le32(48000) << le32(96000) << le16(2) << le16(16) << "data" << le32(data.size())
                    << data;
            fs::create_hard_link(source, p / "files" / (Numbered("Kick ", (i * 7919) % files) + ".wav"));
        }
        std::atexit(
            []
            {
                std::error_code ec;
                fs::remove_all(
                    fs::temp_directory_path() / (Numbered("pelvonar-bench-browser-100k-", ::getpid())), ec);
            });
        return p / "files";
    }();
    return folder;
}

// The sampler's browser (its two columns, each row's name and length from the file's header) over
// a folder of 100,000 files, as the idle step sees it: the measurement runs from the request to the
// last rows shown and sorted; counters give the seconds until the first rows show, and the heap a
// listed file holds (bytes per row).
void BM_SamplerBrowser100k(benchmark::State& state)
{
    const fs::path& folder = HundredThousandWavs();
    using Clock = std::chrono::steady_clock;
    double firstRows = 0.0, bytesPerRow = 0.0;
    std::size_t rows = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>(false);
        FileBrowser& b = scene->browser;
        b.AttributeProto.clear();
        b.DefineAttribute("Name", 1.f,
                          [](const Item& a, const Item& c)
                          { return a.GetAttributeValue("Name") < c.GetAttributeValue("Name"); });
        b.DefineAttribute("Length", 0.3f,
                          [](const Item& a, const Item& c)
                          { return a.GetAttributeValue("Length") < c.GetAttributeValue("Length"); });
        b.FileItemSetupFunc = [](Item& item)
        {
            AudioHandler::AudioMetadata metadata;
            AudioHandler{}.ExtractMetadata(item.Path, metadata);
            item.AddAttribute("Name", metadata.FileName);
            item.AddAttribute(
                "Length", GetMillisecondsAsClockString(metadata.DurationMs, Minutes, Milliseconds, false));
        };
        malloc_trim(0);
        const std::size_t heapBefore = mallinfo2().uordblks;
        state.ResumeTiming();

        const Clock::time_point start = Clock::now();
        b.UpdateFileList(folder, folder, "", "");
        firstRows = -1.0;
        do
        {
            // The idle step's pace, finer: it runs every 20 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            b.OnIdle();
            if (firstRows < 0.0 && !b.FileTable.TopLevel().empty())
                firstRows = std::chrono::duration<double>(Clock::now() - start).count();
        } while (b.WorkerBusy.load() || !b.PendingRequests.empty());
        b.OnIdle(); // the sort of the last rows

        state.PauseTiming();
        rows = b.FileTable.TopLevel().size();
        bytesPerRow = rows ? (static_cast<double>(mallinfo2().uordblks) - static_cast<double>(heapBefore)) /
                                 static_cast<double>(rows)
                           : 0.0;
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["first_rows_s"] = firstRows;
    state.counters["bytes_per_row"] = bytesPerRow;
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SamplerBrowser100k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
} // namespace ZADRIX

BENCHMARK_MAIN();
