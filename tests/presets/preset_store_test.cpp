// The preset document and the store: writing, reading and replacing preset files, the names
// that may become files and folders, deleting to the trash, and loading into the work preset.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>

#include "presets_fixture.h"
#include "support/child_process.h"
#include "ui/notice.h"

namespace ZADRIX::test
{
namespace
{

int CountOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A file of the given size: the head, then a hole (zeros on reading, nothing on disk), then the
// tail, as `truncate -s` leaves a large file.
void WriteSparse(const fs::path& path, const std::string& head, std::uintmax_t size,
                 const std::string& tail = "")
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << head;
    fs::resize_file(path, size - tail.size());
    std::ofstream(path, std::ios::binary | std::ios::app) << tail;
}

// The bytes this process has asked the kernel to read so far.
std::uint64_t BytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// n opening tags of one name, without their closings.
std::string OpeningTags(std::size_t n)
{
    std::string tags;
    tags.reserve(3 * n);
    for (std::size_t i = 0; i < n; ++i)
        tags += "<a>";
    return tags;
}

// A preset whose header holds the author, with a state of the given size behind it.
std::string DocumentWithState(const std::string& author, const std::string& state)
{
    return MakePresetDocument({1, author, "t", "01-01-2025 00:00:00"}, state) + "\n";
}

// Holds a preset load's worker at the first stop question of its parse until let go, and counts
// the questions the parse asks after that.
class ParseGate
{
  public:
    StopCheck::Watcher Watcher()
    {
        return [this](const char* stage)
        {
            const std::string_view asking = stage;
            if (asking != "scan" && asking != "match" && asking != "nest") return;
            std::unique_lock<std::mutex> hold(lock);
            if (inside)
            {
                ++askedAfter;
                return;
            }
            inside = true;
            changed.notify_all();
            // The guard keeps a pick that waits for the worker from waiting for ever.
            if (!changed.wait_for(hold, kGuard, [this] { return released; })) heldPastGuard = true;
        };
    }
    // Until the worker is held; false when it never asks inside its parse (then it parses on to
    // the end, and the guard keeps a failing run from waiting for ever).
    bool WaitInside()
    {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, kGuard, [this] { return inside; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> hold(lock);
        released = true;
        changed.notify_all();
    }
    int AskedAfter()
    {
        std::lock_guard<std::mutex> hold(lock);
        return askedAfter;
    }
    // The worker went on by itself: nothing let it go within the guard.
    bool HeldPastGuard()
    {
        std::lock_guard<std::mutex> hold(lock);
        return heldPastGuard;
    }

  private:
    static constexpr auto kGuard = std::chrono::minutes(2);
    std::mutex lock;
    std::condition_variable changed;
    bool inside = false;
    bool released = false;
    bool heldPastGuard = false;
    int askedAfter = 0;
};

TEST(PresetDocument, HeaderReadsBackAndTextBehindTheEndIsIgnored)
{
    TempFolder dir{"pelvonar_document"};
    PresetManager presets;
    const std::string doc = presets.MakePreset(FakeState("x"), "Ann <b>", "techno rumble");
    EXPECT_EQ(PresetManager::GetPresetAttribute(nullptr, doc, "PresetVersion"), "1");
    EXPECT_EQ(PresetManager::GetPresetAttribute(nullptr, doc, "PresetTags"), "techno rumble");
    // Angle brackets typed by a user cannot open an element of the document.
    EXPECT_EQ(PresetManager::GetPresetAttribute(nullptr, doc, "PresetAuthor"), "Ann \u2039b\u203a");
    EXPECT_EQ(DateSortKey(PresetManager::GetPresetAttribute(nullptr, doc, "PresetDate")) > 0, true);

    struct Case
    {
        std::string file; // what is on disk
        std::string expected;
    } cases[] = {
        {doc + "\n", doc},
        {doc + "\n<PresetAuthor>late</PresetAuthor>", doc},
        // An append without the removal before it: the first document is the preset.
        {doc + "\n" + presets.MakePreset("other", "B", "t") + "\n", doc},
        {"<ZadrixPreset><PresetHeader>", "<ZadrixPreset><PresetHeader></ZadrixPreset>"},
    };
    for (const Case& c : cases)
    {
        const fs::path file = dir / "p.ZadrixPelvonarPreset";
        std::ofstream(file, std::ios::binary) << c.file;
        EXPECT_EQ(PresetManager::GetPresetData(file.string()), c.expected);
    }
    EXPECT_EQ(PresetManager::GetPresetData((dir / "missing").string()), "</ZadrixPreset>");
}

TEST(PresetDocument, HeadStopsAtTheStopTagOrTheRootEnd)
{
    TempFolder dir{"pelvonar_document"};
    const fs::path file = dir / "p.ZadrixPelvonarPreset";
    const std::string head =
        "<ZadrixPreset><PresetHeader></PresetHeader><PresetPlugState><RootNote>A1 </RootNote>"
        "<ViewLoopLength><SLMOD>1 / 8|1</SLMOD></ViewLoopLength>";
    std::ofstream(file, std::ios::binary)
        << head << std::string(200000, 'x') << "</PresetPlugState></ZadrixPreset>";
    EXPECT_EQ(ReadPresetHead(file.string(), "ViewLoopLength"), head);
    // Without the stop tag, the first document ends the head.
    std::ofstream(file, std::ios::binary) << "<ZadrixPreset>a</ZadrixPreset><ZadrixPreset><ViewLoopLength>"
                                          << "</ViewLoopLength>";
    EXPECT_EQ(ReadPresetHead(file.string(), "ViewLoopLength"), "<ZadrixPreset>a</ZadrixPreset>");
    // A reader told to stop (a scan that ends) reads nothing.
    const std::atomic<bool> stop{true};
    EXPECT_EQ(ReadPresetHead(file.string(), "ViewLoopLength", &stop), std::nullopt);
}

// The browser's columns read a bounded head whatever the file holds: a 1 GB file without a stop or
// end tag is read no further than the bound.
TEST(PresetDocument, AHeadIsReadWithinItsBound)
{
    TempFolder dir{"pelvonar_document"};
    const fs::path huge = dir / "huge.ZadrixPelvonarPreset";
    WriteSparse(huge, "<ZadrixPreset><PresetHeader><PresetAuthor>Ann</PresetAuthor>",
                std::uintmax_t{1} << 30);
    const std::uint64_t before = BytesReadSoFar();
    const std::optional<std::string> head = ReadPresetHead(huge.string(), "ViewLoopLength");
    // The counter's own file is read once more.
    EXPECT_LE(BytesReadSoFar() - before, kPresetHeadBytes + 1024);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->size(), kPresetHeadBytes + std::string("</ViewLoopLength>").size());
    // The header the head holds reads as it stands.
    const StorageProcessor::StorageItem tree(*head, "ViewLoopLength");
    EXPECT_EQ(PresetManager::GetPresetAttribute(&tree, *head, "PresetAuthor"), "Ann");
}

using Store = PresetsTest;

// The strip's reasons of a refused load.
const std::string kTooLarge = "Too large to load (over 64 MB)";
const std::string kUnreadable = "Not a file that can be read";
const std::string kEmpty = "An empty file";
const std::string kNoPreset = "No preset in the file";

// Files a user or another program may put in the presets folder: each is listed beside the others
// from a head of at most the bound, and a load either loads it (a large one off the idle thread) or
// refuses it, at once or once its worker has read it (larger than a state may be, nothing to read,
// no preset in it): a refused load leaves the work preset as it was and says why, in the strip and
// in the notice over the window. Nothing waits on the file: the idle thread reads no more than a
// small preset holds, and a parse that takes seconds is stopped where it is by a new pick or a
// teardown.
TEST_F(Store, HostileFilesInThePresetsFolder)
{
    Build();
    editor.hub.Notices = std::make_unique<Notice>(&editor.hub, "Notice");
    enum Outcome
    {
        kRefused,
        kRefusedOnceRead, // read on the worker, then refused
        kLoaded,
        kLoadedInTheBackground,
        kStoppedInsideItsParse, // read on the worker, held inside its parse while it is stopped
    };
    const std::string state = FakeState("sound");
    Write(Root() / "small.ZadrixPelvonarPreset", DocumentWithState("Small", FakeState("small")));
    struct Case
    {
        const char* name;
        std::function<void(const fs::path&)> make;
        Outcome outcome;
        std::string notice; // the strip's reason of a refusal
        const char* author; // the column the browser reads; null: not listed (no regular file)
        // What happens to the file at a stop question of its load, by stage.
        std::function<void(const fs::path&, std::string_view)> whileRead = {};
    } cases[] = {
        {"a 1 GB file of nothing", [](const fs::path& f) { WriteSparse(f, "", std::uintmax_t{1} << 30); },
         kRefused, kTooLarge, ""},
        {"a 1 GB file with a header",
         [](const fs::path& f) {
             WriteSparse(f, "<ZadrixPreset><PresetHeader><PresetAuthor>Ann</PresetAuthor>",
                         std::uintmax_t{1} << 30);
         },
         kRefused, kTooLarge, "Ann"},
        {"a document just over 64 MiB",
         [&](const fs::path& f)
         {
             const std::string doc = DocumentWithState("Big", state);
             const size_t tail = doc.find("</PresetPlugState>");
             WriteSparse(f, doc.substr(0, tail), (std::uintmax_t{64} << 20) + 1, doc.substr(tail));
         },
         kRefused, kTooLarge, "Big"},
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, kRefused, kUnreadable,
         nullptr},
        {"a link to the zero device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, kRefused,
         kUnreadable, nullptr},
        {"an empty file", [](const fs::path& f) { Write(f, ""); }, kRefused, kEmpty, ""},
        // More opening tags than a stored text of its size may hold: its parse finds no element.
        {"a document of more elements than its size holds",
         [&](const fs::path& f) { Write(f, DocumentWithState("Dense", state + OpeningTags(1'000'000))); },
         kRefused, kNoPreset, "Dense"},
        {"a large document of more elements than its size holds",
         [&](const fs::path& f) { Write(f, DocumentWithState("Denser", state + OpeningTags(2'000'000))); },
         kRefusedOnceRead, kNoPreset, "Denser"},
        {"a header past the bound",
         [&](const fs::path& f)
         {
             Write(f, "<ZadrixPreset>" + std::string(kPresetHeadBytes, ' ') +
                          DocumentWithState("Late", state).substr(14));
         },
         kLoaded, "", ""},
        {"a document of 5 MiB",
         [&](const fs::path& f)
         { Write(f, DocumentWithState("Five", state + std::string(std::size_t{5} << 20, 'Q'))); },
         kLoadedInTheBackground, "", "Five"},
        // Nested elements as densely as a text may hold them, past the size read on the worker (a
        // user's 66 MB of them take seconds to scan; this is 5.6 MB).
        {"a document costly to parse",
         [&](const fs::path& f)
         {
             const std::string doc = DocumentWithState("Costly", state);
             const size_t tail = doc.find("</PresetPlugState>");
             std::ofstream out(f, std::ios::binary);
             out << doc.substr(0, tail);
             constexpr std::size_t kElements = 800'000, kBlock = 100'000;
             std::string block;
             for (std::size_t i = 0; i < kBlock; ++i)
                 block += "<a>";
             for (std::size_t i = 0; i < kElements / kBlock; ++i)
                 out << block;
             block.clear();
             for (std::size_t i = 0; i < kBlock; ++i)
                 block += "</a>";
             for (std::size_t i = 0; i < kElements / kBlock; ++i)
                 out << block;
             out << doc.substr(tail);
         },
         kStoppedInsideItsParse, "", "Costly"},
        // 3 MiB when it is picked, 8 MiB by the time its read has begun (a user's grew to 63 MB).
        {"a document that grows while it is read",
         [&](const fs::path& f)
         {
             const std::string doc = DocumentWithState("Grows", state);
             Write(f, doc.substr(0, doc.find("</PresetPlugState>")) + "<Filler>" +
                          std::string(std::size_t{3} << 20, 'Q'));
         },
         kLoadedInTheBackground, "", "Grows",
         [grown = false](const fs::path& f, std::string_view stage) mutable
         {
             if (grown || stage != "read on the idle thread") return;
             grown = true;
             std::ofstream(f, std::ios::binary | std::ios::app)
                 << std::string(std::size_t{5} << 20, 'Q') << "</Filler></PresetPlugState></ZadrixPreset>\n";
         }},
        // 5 MiB when it is picked, past 64 MiB once its worker has begun to read it.
        {"a document that grows past the bound while its worker reads it",
         [&](const fs::path& f)
         { Write(f, DocumentWithState("Balloon", state + std::string(std::size_t{5} << 20, 'Q'))); },
         kRefusedOnceRead, kTooLarge, "Balloon",
         [grown = false](const fs::path& f, std::string_view stage) mutable
         {
             if (grown || stage != "read") return;
             grown = true;
             fs::resize_file(f, (std::uintmax_t{64} << 20) + 1);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path file = Root() / (std::string(c.name) + ".ZadrixPelvonarPreset");
        c.make(file);
        presets->HeadCache.Clear();
        Open(Root());
        FileBrowser::FileItem* row = Row(c.name);
        EXPECT_EQ(row != nullptr, c.author != nullptr);
        // A row a listing made before something else took the file's place.
        FileBrowser::FileItem unlisted = NewRow(c.name);
        if (!row) row = &unlisted;
        if (c.author) EXPECT_EQ(row->GetAttributeValue("Author"), c.author);
        EXPECT_LE(presets->HeadCache.HeldBytes(), presets->HeadCache.Size() * (kPresetHeadBytes + 1024));

        presets->Work.Path = Root() / "before.ZadrixPelvonarPreset";
        presets->Work.IsAltered = true;
        presets->PlugStateText.clear();
        presets->PlugStateLoadPending = false;
        // The idle thread's read asks before each block of 64 KiB.
        int readOnIdle = 0;
        ParseGate gate;
        const StopCheck::Watcher parse = gate.Watcher();
        presets->WatchLoadStops = [&](const char* stage)
        {
            if (std::string_view(stage) == "read on the idle thread") ++readOnIdle;
            if (c.whileRead) c.whileRead(file, stage);
            if (c.outcome == kStoppedInsideItsParse) parse(stage);
        };
        editor.hub.Notices->Show("");
        presets->LoadPreset(*row);
        const fs::path before = Root() / "before.ZadrixPelvonarPreset";
        // A refused load leaves the work preset as it was, and says why.
        auto refusedAsItWas = [&]
        {
            EXPECT_EQ(presets->Work.Path, before);
            EXPECT_TRUE(presets->Work.IsAltered);
            EXPECT_EQ(presets->LoadNoticeText(), c.notice + ": " + c.name);
            const std::string& notice = editor.hub.Notices->Text();
            EXPECT_NE(notice.find(c.name), std::string::npos) << notice;
            EXPECT_FALSE(presets->PlugStateLoadPending);
        };
        const bool refused = c.outcome == kRefused;
        const bool inBackground = c.outcome == kLoadedInTheBackground ||
                                  c.outcome == kStoppedInsideItsParse || c.outcome == kRefusedOnceRead;
        if (refused)
            refusedAsItWas();
        else
        {
            EXPECT_EQ(presets->Work.Path, file);
            EXPECT_FALSE(presets->Work.IsAltered);
            EXPECT_EQ(presets->LoadNoticeText(), "");
        }
        EXPECT_EQ(presets->BackgroundLoad.Pending(), inBackground);
        EXPECT_EQ(presets->PlugStateLoadPending, c.outcome == kLoaded);
        EXPECT_LE(readOnIdle, static_cast<int>(PresetManager::kLoadInBackgroundBytes >> 16) + 1);
        if (c.outcome == kStoppedInsideItsParse)
        {
            ASSERT_TRUE(gate.WaitInside()) << "the parse asks for no stop";
            // Another pick while the worker is held inside the parse: it does not wait for it.
            presets->LoadPreset(*Row("small"));
            EXPECT_FALSE(gate.HeldPastGuard()) << "the pick waited for the worker";
            EXPECT_TRUE(presets->PlugStateLoadPending);
            EXPECT_NE(presets->PlugStateText.find("<Sound>small</Sound>"), std::string::npos);
            EXPECT_FALSE(presets->BackgroundLoad.Pending());
            gate.Release();
            presets->StopWorkers();
            EXPECT_LE(gate.AskedAfter(), 2);

            // A teardown's stop while it is held there: the worker ends at its next question.
            ParseGate again;
            presets->WatchLoadStops = again.Watcher();
            presets->LoadPreset(*row);
            ASSERT_TRUE(again.WaitInside());
            presets->BackgroundLoad.Drop();
            again.Release();
            presets->StopWorkers();
            EXPECT_LE(again.AskedAfter(), 2);
            presets->WatchLoadStops = {};
            fs::remove(file);
            continue;
        }
        presets->BackgroundLoad.Wait();
        presets->WatchLoadStops = {};
        presets->OnIdle();
        if (refused || c.outcome == kRefusedOnceRead) refusedAsItWas();
        const bool loaded = c.outcome == kLoaded || c.outcome == kLoadedInTheBackground;
        EXPECT_EQ(presets->PlugStateLoadPending, loaded);
        EXPECT_EQ(presets->PlugStateText.find("<Sound>sound</Sound>") != std::string::npos, loaded);
        fs::remove(file);
    }
}

// A large preset is read on a worker: the pick returns at once, with the work preset bound, and
// the idle step applies it once read. A newer pick wins over a read still running.
TEST_F(Store, ALargePresetLoadsOffTheIdleThread)
{
    Build();
    const std::string filler(PresetManager::kLoadInBackgroundBytes, 'Q');
    Write(Root() / "large.ZadrixPelvonarPreset", DocumentWithState("Ann", FakeState("large") + filler));
    Write(Root() / "other large.ZadrixPelvonarPreset", DocumentWithState("Bo", FakeState("other") + filler));
    Write(Root() / "small.ZadrixPelvonarPreset", DocumentWithState("Cy", FakeState("small")));
    Open(Root());

    presets->LoadPreset(*Row("large"));
    EXPECT_EQ(presets->Work.GetName(), "large");
    EXPECT_FALSE(presets->PlugStateLoadPending);
    presets->BackgroundLoad.Wait();
    presets->OnIdle();
    EXPECT_TRUE(presets->PlugStateLoadPending);
    EXPECT_NE(presets->PlugStateText.find("<Sound>large</Sound>"), std::string::npos);
    EXPECT_EQ(presets->Work.Author, "Ann");
    EXPECT_EQ(presets->Browser.GetSelected(), Row("large"));

    struct Case
    {
        const char* second;
        const char* sound;
    } cases[] = {{"small", "small"}, {"other large", "other"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.second);
        presets->PlugStateLoadPending = false;
        presets->LoadPreset(*Row("large"));
        presets->LoadPreset(*Row(c.second));
        presets->BackgroundLoad.Wait();
        presets->OnIdle();
        EXPECT_EQ(presets->Work.GetName(), c.second);
        EXPECT_NE(presets->PlugStateText.find(std::string("<Sound>") + c.sound + "</Sound>"),
                  std::string::npos);
    }
}

// A scan told to stop while it reads a preset's head does not wait for the file, and keeps nothing
// of what it read.
TEST_F(Store, AScanStoppedInsideAReadKeepsNothingOfIt)
{
    Build();
    WriteSparse(Root() / "huge.ZadrixPelvonarPreset", "", std::uintmax_t{1} << 30);
    std::mutex lock;
    std::condition_variable reached;
    bool inside = false;
    FileBrowser& browser = presets->Browser;
    browser.FileItemSetupFunc = [&](FileBrowser::FileItem& row)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            inside = true;
        }
        reached.notify_one();
        // The stop arrives while the row is being read.
        while (!browser.CancelWorker.load())
            std::this_thread::yield();
        presets->ReadRowAttributes(row);
    };
    browser.UpdateFileList(Root(), Root(), "", "");
    browser.UpdateFileList_OnIdle();
    {
        std::unique_lock<std::mutex> hold(lock);
        reached.wait(hold, [&] { return inside; });
    }
    browser.StopWorker();
    EXPECT_EQ(presets->HeadCache.Size(), 0u);
}

TEST_F(Store, AFreshHomeKeepsTheBrowserOnThePresetsFolderUntilItIsMade)
{
    // A listing without folders falls back to Documents: the first new preset would land there.
    Build({}, false);
    EXPECT_FALSE(fs::exists(Root())) << "made when first written to";
    EXPECT_EQ(presets->GetRootFolder(), Root().string());
    EXPECT_EQ(presets->GetCurrentFolder(), Root().string());
    FileBrowser::FileItem row = NewRow("kick");
    ASSERT_TRUE(presets->SavePreset(row, "", false));
    EXPECT_TRUE(fs::is_regular_file(Root() / "kick.ZadrixPelvonarPreset"));
}

TEST_F(Store, SaveWritesOneDocumentAndReplacesOnlyWithOverwrite)
{
    Build();
    fs::create_directories(Root() / "Drums");
    Open(Root() / "Drums");
    const fs::path kick = Root() / "Drums" / "kick.ZadrixPelvonarPreset";

    FileBrowser::FileItem row = NewRow("kick");
    ASSERT_TRUE(presets->SavePreset(row, "", false));
    EXPECT_TRUE(fs::is_regular_file(kick));
    EXPECT_TRUE(presets->PlugStateLoadPending);
    EXPECT_EQ(presets->Work.Path, kick);
    const std::string first = ReadFile(kick.string());
    EXPECT_EQ(CountOf(first, "<WorkPreset>"), 0) << "a preset never carries the work preset";
    EXPECT_EQ(first.back(), '\n');

    presets->PlugStateLoadPending = false;
    sound = "second";
    EXPECT_FALSE(presets->SavePreset(row, "", false));
    EXPECT_EQ(ReadFile(kick.string()), first);
    EXPECT_FALSE(presets->PlugStateLoadPending);

    ASSERT_TRUE(presets->SavePreset(row, "", true));
    const std::string second = ReadFile(kick.string());
    EXPECT_EQ(CountOf(second, "</ZadrixPreset>"), 1);
    EXPECT_NE(second.find("second"), std::string::npos);
    // The replaced preset can be had back.
    EXPECT_EQ(ReadFile((TrashFolder() / "kick.ZadrixPelvonarPreset").string()), first);
    Settle();
    EXPECT_EQ(Listed(), std::vector<std::string>{"kick"}) << "no half-written file is listed";
}

TEST_F(Store, RefusedSavesChangeNothing)
{
    Build({{"808", "doc"}});
    const fs::path before = "/nowhere/old.ZadrixPelvonarPreset";
    struct Case
    {
        const char* what;
        std::function<FileBrowser::FileItem()> row;
    };
    fs::create_directories(Root() / "taken.ZadrixPelvonarPreset" / "inside");
    const Case cases[] = {
        {"a factory row",
         [&]
         {
             FileBrowser::FileItem row = NewRow("808");
             row.IsRamFile = true;
             return row;
         }},
        {"a folder where the file would go", [&] { return NewRow("taken"); }},
        {"an empty name", [&] { return NewRow(""); }},
        {"a name with a slash", [&] { return NewRow("../escape"); }},
        {"a dot", [&] { return NewRow("."); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        presets->Work.Path = before;
        presets->PlugStateLoadPending = false;
        FileBrowser::FileItem row = c.row();
        EXPECT_FALSE(presets->SavePreset(row, "", true));
        EXPECT_EQ(presets->Work.Path, before);
        EXPECT_FALSE(presets->PlugStateLoadPending);
    }
    EXPECT_TRUE(fs::is_directory(Root() / "taken.ZadrixPelvonarPreset" / "inside")) << "never wiped";
    EXPECT_FALSE(fs::exists(Root().parent_path() / "escape.ZadrixPelvonarPreset"));
}

// A write that fails (a folder the user may not write, a full disk) reports it, keeps the work
// preset's binding and leaves any old preset where it was.
TEST_F(Store, AFailedWriteIsReportedAndKeepsEverything)
{
    Build();
    const fs::path locked = Root() / "locked", full = Root() / "full";
    fs::create_directories(locked);
    fs::create_directories(full);
    auto attempt = [this](const fs::path& folder)
    {
        presets->Browser.CurrentFolder = folder;
        sound = "old";
        FileBrowser::FileItem row = NewRow("kick");
        ASSERT_TRUE(presets->SavePreset(row, "", true));
        const std::string before = ReadFile((folder / "kick.ZadrixPelvonarPreset").string());
        presets->Work.Path = "/was/here.ZadrixPelvonarPreset";
        presets->PlugStateLoadPending = false;
        ::chmod(folder.c_str(), 0555);
        sound = std::string(256 * 1024, 'n');
        EXPECT_FALSE(presets->SavePreset(row, "", true));
        ::chmod(folder.c_str(), 0755);
        EXPECT_EQ(presets->Work.Path, "/was/here.ZadrixPelvonarPreset");
        EXPECT_FALSE(presets->PlugStateLoadPending);
        EXPECT_EQ(ReadFile((folder / "kick.ZadrixPelvonarPreset").string()), before);
        size_t entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
            ++entries;
        EXPECT_EQ(entries, 1u) << "no part file left";
    };
    EXPECT_TRUE(RunInChild({.unprivileged = true, .folder = locked}, [&] { attempt(locked); }));
    // A full disk: the folder stays writable, the new document does not fit.
    EXPECT_TRUE(RunInChild({.fullBytes = 64 * 1024, .folder = full},
                           [&]
                           {
                               presets->Browser.CurrentFolder = full;
                               sound = "old";
                               FileBrowser::FileItem row = NewRow("kick");
                               ASSERT_TRUE(presets->SavePreset(row, "", true));
                               const fs::path kick = full / "kick.ZadrixPelvonarPreset";
                               const std::string before = ReadFile(kick.string());
                               sound = std::string(256 * 1024, 'n');
                               EXPECT_FALSE(presets->SavePreset(row, "", true));
                               EXPECT_EQ(ReadFile(kick.string()), before);
                           }));
}

TEST_F(Store, NamesAreSinglePathComponents)
{
    Build();
    struct Case
    {
        std::string name;
        bool accepted;
    } cases[] = {
        {"Drums", true}, {"New Folder 2", true}, {"", false},     {".", false},
        {"..", false},   {"a/b", false},         {"/tmp", false}, {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(presets->MakeFolder(c.name), c.accepted);
    }
    EXPECT_FALSE(presets->MakeFolder("Drums")) << "taken";
    EXPECT_FALSE(presets->RenameFolder("../out", Root() / "Drums"));
    EXPECT_FALSE(presets->RenameFolder("x", Root())) << "the root stays";
    EXPECT_TRUE(presets->RenameFolder("Kicks", Root() / "Drums"));
    EXPECT_TRUE(fs::is_directory(Root() / "Kicks"));
    EXPECT_FALSE(presets->DeleteFolder(Root()));
    EXPECT_FALSE(presets->DeleteFolder(home.Path())) << "outside the presets folder";
    EXPECT_TRUE(presets->DeleteFolder(Root() / "Kicks"));
    EXPECT_TRUE(fs::is_directory(TrashFolder() / "Kicks"));
}

TEST_F(Store, RestoredFoldersStayInsideThePresetsFolder)
{
    Build();
    fs::create_directories(Root() / "A" / "B");
    struct Case
    {
        fs::path root, current, expectedRoot, expectedCurrent;
    } cases[] = {
        {Root(), Root() / "A" / "B", Root(), Root() / "A" / "B"},
        {Root() / "A", Root() / "A" / "B", Root() / "A", Root() / "A" / "B"},
        {"/etc", "/etc", Root(), Root()},
        {Root(), Root() / ".." / "..", Root(), Root()},
        {Root() / "A", Root(), Root() / "A", Root() / "A"},
        {Root() / "gone", Root() / "gone", Root(), Root()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.root.string() + " " + c.current.string());
        presets->RestoreFolders(c.root.string(), c.current.string());
        EXPECT_EQ(presets->GetRootFolder(), c.expectedRoot.string());
        EXPECT_EQ(presets->GetCurrentFolder(), c.expectedCurrent.string());
    }
}

TEST_F(Store, DeleteGoesToTheTrashAndDetachesTheWorkPreset)
{
    Build();
    Write(Root() / "kick.ZadrixPelvonarPreset", presets->MakePreset(FakeState("a"), "me", "t") + "\n");
    Write(TrashFolder() / "kick.ZadrixPelvonarPreset", "older");
    Open(Root());
    FileBrowser::FileItem* row = Row("kick");
    ASSERT_NE(row, nullptr);
    presets->LoadPreset(*row);
    EXPECT_EQ(presets->Work.GetName(), "kick");
    presets->DeletePreset(*row, true);
    EXPECT_TRUE(fs::exists(TrashFolder() / "kick 1.ZadrixPelvonarPreset"));
    EXPECT_EQ(ReadFile((TrashFolder() / "kick.ZadrixPelvonarPreset").string()), "older");
    EXPECT_EQ(presets->Work.GetName(), "-");
    EXPECT_TRUE(presets->Work.Path.empty());
    Settle();
    EXPECT_TRUE(Listed().empty());
}

TEST_F(Store, LoadTakesTheStateAndTheHeaderWithPlaceholders)
{
    Build();
    Write(Root() / "bare.ZadrixPelvonarPreset",
          "<ZadrixPreset><PresetHeader><PresetVersion>0</PresetVersion></PresetHeader>"
          "<PresetPlugState><Sound>bare</Sound></PresetPlugState></ZadrixPreset>\n");
    Write(Root() / "full.ZadrixPelvonarPreset",
          presets->MakePreset("<Sound>full</Sound>", "Ann", "deep") + "\n");
    // User presets are listed whatever the case of their extension.
    Write(Root() / "upper.ZADRIXPELVONARPRESET", presets->MakePreset("<Sound>up</Sound>", "U", "u") + "\n");
    fs::create_directories(Root() / "Folder");
    Open(Root());
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Folder", "bare", "full", "upper"}));

    presets->Work.IsAltered = true;
    presets->LoadPreset(*Row("bare"));
    EXPECT_EQ(presets->PlugStateText, "<Sound>bare</Sound>");
    EXPECT_TRUE(presets->PlugStateLoadPending);
    EXPECT_FALSE(presets->Work.IsAltered);
    EXPECT_EQ(presets->Work.Author, "Author");
    EXPECT_EQ(presets->Work.Tags, "Tags");
    presets->LoadPreset(*Row("full"));
    EXPECT_EQ(presets->Work.Author, "Ann");
    EXPECT_EQ(presets->Work.Tags, "deep");

    // A folder row changes nothing.
    presets->PlugStateLoadPending = false;
    presets->LoadPreset(*Row("Folder"));
    EXPECT_FALSE(presets->PlugStateLoadPending);
    EXPECT_EQ(presets->Work.GetName(), "full");
}

TEST_F(Store, UpdateRewritesAUserPresetAndCopiesAFactoryPreset)
{
    const std::string factoryDoc = "<ZadrixPreset><PresetHeader><PresetAuthor>Zadrix</PresetAuthor>"
                                   "<PresetTags>basic</PresetTags></PresetHeader><PresetPlugState>"
                                   "<Sound>808</Sound></PresetPlugState></ZadrixPreset>\n";
    Build({{"808", factoryDoc}});
    ASSERT_NE(Row("808", true), nullptr);
    sound = "changed";
    presets->UpdatePreset(*Row("808", true));
    const fs::path copy = Root() / "808.ZadrixPelvonarPreset";
    ASSERT_TRUE(fs::exists(copy));
    const std::string written = ReadFile(copy.string());
    EXPECT_NE(written.find("<PresetAuthor>Zadrix</PresetAuthor>"), std::string::npos);
    EXPECT_NE(written.find("changed"), std::string::npos);
    Settle();
    ASSERT_NE(Row("808", true), nullptr) << "the factory preset stays";
    ASSERT_NE(Row("808"), nullptr);

    sound = "again";
    presets->UpdatePreset(*Row("808"));
    EXPECT_NE(ReadFile(copy.string()).find("again"), std::string::npos);
    EXPECT_TRUE(fs::exists(TrashFolder() / "808.ZadrixPelvonarPreset"));
}

TEST_F(Store, FactoryModeListsWhatItSays)
{
    Build({{"808", "<ZadrixPreset></ZadrixPreset>"}, {"thumb", "<ZadrixPreset></ZadrixPreset>"}});
    Write(Root() / "mine.ZadrixPelvonarPreset", presets->MakePreset("s", "a", "t") + "\n");
    struct Case
    {
        int mode;
        std::vector<std::string> listed;
    } cases[] = {
        {PresetManager::kFactoryOff, {"mine"}},
        {PresetManager::kFactoryOnly, {"808", "thumb"}},
        {PresetManager::kFactoryMixed, {"808", "mine", "thumb"}},
    };
    for (const Case& c : cases)
    {
        presets->SetShowFactoryPresets(c.mode, true);
        Settle();
        EXPECT_EQ(presets->FactoryPresetMode, c.mode);
        EXPECT_EQ(Listed(), c.listed);
    }
    presets->AddHardCodePresets();
    presets->AddHardCodePresets();
    EXPECT_EQ(presets->Browser.RamFiles.size(), 2u);
}

TEST_F(Store, ColumnsSortByMeaning)
{
    using Item = FileBrowser::FileItem;
    Build();
    auto compare = [this](const std::string& column)
    {
        for (const FileBrowser::Attribute& a : presets->Browser.AttributeProto)
            if (a.Name == column) return a.Compare;
        return std::function<bool(const Item&, const Item&)>();
    };
    auto item = [this](const std::string& column, const std::string& value)
    {
        Item i;
        i.Browser = &presets->Browser;
        i.AddAttribute(column, value);
        return i;
    };
    struct Case
    {
        std::string column, first, second;
        bool before; // first sorts before second
    } cases[] = {
        {"Name", "Kick", "kick", false},
        {"Name", "kick", "Kick", false},
        {"Name", "Kick", "kick 2", true},
        {"Tags", "", "basic", true},
        {"Date", "01-12-2026 00:00:00", "14-07-2025 14:15:27", false},
        {"Date", "14-07-2025 14:15:27", "14-07-2025 14:15:28", true},
        {"Date", "Factory Preset", "01-01-2000 00:00:00", true},
        {"Length", "20.00ms ", "100.00ms ", true},
        {"Length", "1/16 ", "1/8 ", true},
        {"Note", "C1 ", "F#1 ", true},
        {"Note", "-", "C-1 ", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.column + ": " + c.first + " / " + c.second);
        const auto less = compare(c.column);
        ASSERT_TRUE(less);
        EXPECT_EQ(less(item(c.column, c.first), item(c.column, c.second)), c.before);
    }
}

TEST_F(Store, HeadsAreReadOncePerFileVersion)
{
    Build();
    const fs::path file = Root() / "kick.ZadrixPelvonarPreset";
    Write(file, "one");
    int reads = 0;
    auto read = [&reads](const fs::path& p) -> std::optional<std::string>
    {
        ++reads;
        return ReadFile(p.string());
    };
    PresetHeadCache cache;
    EXPECT_EQ(cache.Get(file, read), "one");
    EXPECT_EQ(cache.Get(file, read), "one");
    EXPECT_EQ(reads, 1);
    Write(file, "three");
    EXPECT_EQ(cache.Get(file, read), "three");
    EXPECT_EQ(reads, 2);
}

// While a scan reads a slow file, the rows it has finished show, the factory presets first; the
// rest follow when the scan is done.
TEST_F(Store, RowsThatAreReadyShowWhileTheScanGoesOn)
{
    Build({{"808", "<ZadrixPreset></ZadrixPreset>"}});
    for (const char* name : {"a", "b", "c"})
        Write(Root() / (std::string(name) + ".ZadrixPelvonarPreset"),
              DocumentWithState(name, FakeState(name)));
    std::mutex lock;
    std::condition_variable changed;
    bool inside = false, release = false;
    std::vector<std::string> finished;
    // Each part goes over as soon as it is made, so what is shown is what the scan has finished.
    presets->Browser.ScanHandOverInterval = std::chrono::milliseconds(0);
    // The second file on disk the scan reads is a slow one.
    presets->Browser.FileItemSetupFunc = [&](FileBrowser::FileItem& row)
    {
        std::unique_lock<std::mutex> hold(lock);
        if (!row.IsRamFile && finished.size() == 2)
        {
            inside = true;
            changed.notify_all();
            changed.wait(hold, [&] { return release; });
        }
        hold.unlock();
        presets->ReadRowAttributes(row);
        hold.lock();
        finished.push_back(row.Name);
    };
    presets->Browser.UpdateFileList(Root(), Root(), "", "");
    presets->OnIdle(); // starts the scan
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return inside; });
    }
    presets->OnIdle();
    {
        std::lock_guard<std::mutex> hold(lock);
        ASSERT_EQ(finished.size(), 2u);
        EXPECT_EQ(finished.front(), "808");
        std::vector<std::string> shown = Listed();
        std::sort(shown.begin(), shown.end());
        std::sort(finished.begin(), finished.end());
        EXPECT_EQ(shown, finished);
        release = true;
    }
    changed.notify_all();
    Settle();
    EXPECT_EQ(Listed(), (std::vector<std::string>{"808", "a", "b", "c"}));
}

// The heads kept are bounded in bytes as well as in number; a read told to stop is not kept.
TEST_F(Store, TheHeadCacheIsBoundedInBytes)
{
    Build();
    PresetHeadCache cache;
    int reads = 0;
    const std::string megabyte(std::size_t{1} << 20, 'h');
    for (int i = 0; i < 10; ++i)
    {
        const fs::path file = Root() / ("p" + std::to_string(i));
        Write(file, "x");
        EXPECT_EQ(cache.Get(file,
                            [&](const fs::path&) -> std::optional<std::string>
                            {
                                ++reads;
                                return megabyte;
                            }),
                  megabyte);
        EXPECT_LE(cache.HeldBytes(), PresetHeadCache::kMaxBytes);
        EXPECT_GE(cache.Size(), 1u);
    }
    const fs::path file = Root() / "stopped";
    Write(file, "x");
    auto stopped = [&](const fs::path&) -> std::optional<std::string>
    {
        ++reads;
        return std::nullopt;
    };
    EXPECT_EQ(cache.Get(file, stopped), std::nullopt);
    EXPECT_EQ(cache.Get(file, stopped), std::nullopt);
    EXPECT_EQ(reads, 12);
}

TEST_F(Store, LengthAndNoteColumns)
{
    struct Case
    {
        std::string state;
        std::vector<PresetAttribute> expected;
    } cases[] = {
        {"<RootNote>F#1 </RootNote><ViewLoopLength><SLMOD>350 ms|2</SLMOD></ViewLoopLength>",
         {{"Length", "350.00ms "}, {"Note", "F#1 "}}},
        {"<ViewLoopLength><SLMOD>1 / 8|1</SLMOD></ViewLoopLength>", {{"Length", "1/8 "}, {"Note", "-"}}},
        {"<ViewLoopLength>plain text</ViewLoopLength>", {{"Length", "plaintext "}, {"Note", "-"}}},
        {"<RootNote>C2 </RootNote>", {{"Note", "C2 "}}},
    };
    // The main window's millisecond field shows no decimals: the column follows it.
    SampleLengthMod ms;
    ms.Type = SampleLengthMod::kMilliseconds;
    ms.Decimals = 0;
    LengthDisplaySettings settings;
    settings.Set({ms}, sync.Timing(), 440.0);
    const std::string stored = "<ViewLoopLength><SLMOD>350 ms|2</SLMOD></ViewLoopLength>";
    const StorageProcessor::StorageItem parsed(stored, "ViewLoopLength");
    EXPECT_EQ(LengthAndNoteReader(settings)(parsed, stored).front().Value, "350ms ");
    // Before the host has played there is no rate to show a length at: the stored text stands.
    settings.Set({ms}, {0.0, 24000.0}, 440.0);
    EXPECT_EQ(LengthAndNoteReader(settings)(parsed, stored).front().Value, "350ms ");

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        const StorageProcessor::StorageItem tree(c.state, "ViewLoopLength");
        const std::vector<PresetAttribute> got =
            LengthAndNoteAttributes(tree, c.state, {}, sync.Timing(), 440.0);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(got[i].Name, c.expected[i].Name);
            EXPECT_EQ(got[i].Value, c.expected[i].Value);
        }
    }
}

} // namespace
} // namespace ZADRIX::test
