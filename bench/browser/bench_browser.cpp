#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>

#include "browser/file_browser.h"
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

} // namespace
} // namespace ZADRIX

BENCHMARK_MAIN();
