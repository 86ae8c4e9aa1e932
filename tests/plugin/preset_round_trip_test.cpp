// The instrument's own preset manager: a preset saved from the sound brings that sound's chain
// back after the sound was changed, a save is one undo step bound to the file it wrote, a host's
// state carries the preset the instrument stands on, a large preset is parsed whole on its worker,
// the browser's first listing has the instrument's columns, an undo step brings its sound back with
// the preset it came from, and a refused pick leaves no trace. The browser scans and large presets
// are read on workers beside the idle passes, so this also runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "browser/browser_settle.h"
#include "devices/chain/device_manager.h"
#include "presets/factory_preset_table.h"
#include "presets/factory_presets.h"
#include "state/state_sections.h"
#include "support/allocation_counter.h"
#include "support/pelvonar_rig.h"
#include "support/stepped_clock.h"
#include "support/temp_folder.h"
#include "ui/hub.h"
#include "ui/notice.h"

namespace ZADRIX::Testing
{
namespace
{

// A home of the test's own, with a Documents folder for the presets, in place before the instance
// is made: the instance takes its folders from it, and a home another test left behind (or the
// user's) would decide where this one's presets go.
struct PresetsHome : test::OwnHome
{
    PresetsHome() : OwnHome("pelvonar_preset_trip")
    {
        std::filesystem::create_directories(Folder / "Documents");
    }
};

// Holds a worker at its first call of Hold until let go, so that idle passes run while it works
// (the read of a preset file, the scan of a listing). What it waits on is shared with the worker,
// and a gate that goes lets it go.
class WorkerGate
{
  public:
    ~WorkerGate() { Release(); }
    std::function<void()> Hold() const
    {
        return [shared = state]
        {
            std::unique_lock<std::mutex> hold(shared->Lock);
            if (shared->Inside) return;
            shared->Inside = true;
            shared->Changed.notify_all();
            shared->Changed.wait(hold, [&] { return shared->Released; });
        };
    }
    // The read of a preset file held at its first question.
    StopCheck::Watcher HoldRead() const
    {
        return [hold = Hold()](const char* stage)
        {
            if (std::string_view(stage) == "read") hold();
        };
    }
    void WaitInside()
    {
        std::unique_lock<std::mutex> hold(state->Lock);
        state->Changed.wait(hold, [this] { return state->Inside; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> hold(state->Lock);
        state->Released = true;
        state->Changed.notify_all();
    }

  private:
    struct State
    {
        std::mutex Lock;
        std::condition_variable Changed;
        bool Inside = false;
        bool Released = false;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
};

// The "808" as a user preset whose chain holds the given devices; with filler, larger than a preset
// read on the idle thread.
std::string PresetWithChain(const std::string& devices, bool large)
{
    std::string document(FactoryPresetDocument(0));
    const std::string open = "<QX-Devices>", close = "</QX-Devices>";
    const size_t from = document.find(open) + open.size();
    document.replace(from, document.find(close, from) - from, devices);
    if (large)
        document.insert(document.find("</PresetPlugState>"),
                        "<Filler>" + std::string(PresetManager::kLoadInBackgroundBytes, 'Q') + "</Filler>");
    return document + "\n";
}

// n equalisers in a row, or each inside the one before.
std::string Equalisers(int n, bool nested)
{
    std::string chain;
    for (int i = 0; i < n; ++i)
        chain = nested ? "<QX-EQ><Children>" + chain + "</Children></QX-EQ>" : chain + "<QX-EQ></QX-EQ>";
    return chain;
}

struct PresetRoundTrip : ::testing::Test
{
    ZadrixPelvonar& Main() { return rig.Main(); }

    void Settle()
    {
        Processor& p = Main().MainChain.mProcessor;
        for (int pass = 0; pass < 50; ++pass)
        {
            Main().OnIdle();
            if (!p.mRendering && !p.mRenderRequested && !Main().Presets.PlugStateLoadPending) return;
            p.WaitForRender();
        }
        ADD_FAILURE() << "the chain kept rendering";
    }

    // A pick of a large user preset (two equalisers) written to `file`, whose read `reading` holds
    // until the test lets it go: returns with the read under way.
    void PickHeldAtItsRead(const std::filesystem::path& file, WorkerGate& reading,
                           FileBrowser::FileItem& picked)
    {
        PresetManager& presets = Main().Presets;
        std::ofstream(file, std::ios::binary) << PresetWithChain(Equalisers(2, false), true);
        presets.WatchLoadStops = reading.HoldRead();
        picked.Browser = &presets.Browser;
        picked.Setup(file);
        presets.LoadPreset(picked);
        reading.WaitInside();
    }

    // The same after the first sound settled, in the presets folder: returns the file.
    std::filesystem::path PickHeldAtItsRead(WorkerGate& reading, FileBrowser::FileItem& picked)
    {
        Settle();
        PresetManager& presets = Main().Presets;
        EXPECT_TRUE(presets.EnsurePresetsFolder());
        presets.SetStandardRootFolder(false);
        const std::filesystem::path large = presets.MakePresetPath("large");
        PickHeldAtItsRead(large, reading, picked);
        return large;
    }

    // The first sound settled, and the presets folder listed with the user presets alone, in the
    // order of their names; it holds "Good", the "808" with two equalisers.
    std::filesystem::path ListUserPresets()
    {
        Settle();
        PresetManager& presets = Main().Presets;
        EXPECT_TRUE(presets.EnsurePresetsFolder());
        const std::filesystem::path folder = presets.PresetsFolder();
        Write(folder / "Good.ZadrixPelvonarPreset", PresetWithChain(Equalisers(2, false), false));
        presets.SetShowFactoryPresets(PresetManager::kFactoryOff, false);
        presets.SetStandardRootFolder(true);
        test::Settle(presets.Browser, [this] { Main().OnIdle(); });
        EXPECT_EQ(presets.GetCurrentFolder(), folder.string());
        return folder;
    }
    void Write(const std::filesystem::path& file, const std::string& text)
    {
        std::ofstream(file, std::ios::binary) << text;
    }
    // A click on a listed preset: the table selects its row, which loads it.
    void Pick(const std::filesystem::path& file)
    {
        PresetManager& presets = Main().Presets;
        test::Settle(presets.Browser, [this] { Main().OnIdle(); });
        for (const VarTable::VarPtr& listed : presets.Browser.FileTable.TopLevel())
            if (const FileBrowser::FileItem* item = FileBrowser::ItemOf(listed);
                std::filesystem::path(item->Path) == file)
                return presets.Browser.FileTable.SetSelection(listed, true);
        ADD_FAILURE() << file << " is not listed";
    }
    std::filesystem::path Selected()
    {
        const FileBrowser::FileItem* item = Main().Presets.Browser.GetSelected();
        return item ? std::filesystem::path(item->Path) : std::filesystem::path();
    }
    void UndoOrRedo(bool undo)
    {
        EXPECT_TRUE(undo ? Main().State.Undo() : Main().State.Redo());
        Settle();
    }
    // A listing of the current folder asked for, then the idle pass that starts its scan (after
    // beforePass), and during while the scan is held at its first row; then the listing is read to
    // its end. A scan still under way (or its result not yet taken) would keep the pass from starting
    // this one: the browser settles first.
    void WhileAListingIsRead(const std::function<void()>& beforePass, const std::function<void()>& during)
    {
        FileBrowser& browser = Main().Presets.Browser;
        test::Settle(browser, [this] { Main().OnIdle(); });
        WorkerGate gate;
        const std::function<void(FileBrowser::FileItem&)> setup = browser.FileItemSetupFunc;
        browser.FileItemSetupFunc = [hold = gate.Hold(), setup](FileBrowser::FileItem& row)
        {
            hold();
            setup(row);
        };
        browser.UpdateFileList("", "", "", "");
        beforePass();
        Main().OnIdle();
        // The folder holds presets: a scan the pass started stops at its first row.
        if (browser.WorkerBusy.load())
        {
            gate.WaitInside();
            during();
        }
        else
            ADD_FAILURE() << "the pass started no scan of the listing";
        gate.Release();
        browser.FileItemSetupFunc = setup;
        test::Settle(browser, [this] { Main().OnIdle(); });
    }

    PresetsHome home;
    ITimeInfo timeInfo; // outlives the instance, which keeps a pointer to it
    PelvonarRig rig{Hosting::kUnhosted};
};

TEST_F(PresetRoundTrip, ASavedPresetBringsItsSoundBack)
{
    Settle();
    PresetManager& presets = Main().Presets;
    ASSERT_TRUE(presets.EnsurePresetsFolder());
    presets.SetStandardRootFolder(true);
    const std::string saved = Main().MainChain.DevicesToString();

    FileBrowser::FileItem row;
    row.Browser = &presets.Browser;
    row.Setup(presets.MakePresetPath("mine"));
    row.AddAttribute("Name", "mine");
    row.AddAttribute("Author", "me");
    row.AddAttribute("Tags", "kick");
    const UndoRedo& history = Main().State.UndoRedoSlots[0];
    const std::size_t steps = history.History.size();
    ASSERT_TRUE(presets.SavePreset(row, "", false));
    Settle();
    EXPECT_EQ(presets.RemoteControl.DisplayText(), "mine");
    // The save loads the state it wrote once, as one undo step.
    EXPECT_FALSE(presets.PlugStateLoadPending);
    EXPECT_EQ(history.History.size(), steps + 1);
    EXPECT_EQ(Main().MainChain.DevicesToString(), saved);

    // Another sound: the factory "808".
    ASSERT_EQ(std::string(kFactoryPresetTable[0].Name), "808");
    Main().State.LoadState(std::string(FactoryPresetDocument(0)), kPresetLoad,
                           InstrumentState::LoadTiming::Now, false);
    Settle();
    ASSERT_NE(Main().MainChain.DevicesToString(), saved);

    presets.LoadPreset(row);
    Settle();
    EXPECT_EQ(Main().MainChain.DevicesToString(), saved);
    EXPECT_EQ(presets.Work.GetName(), "mine");
    // What a host saves now names the preset and the folder it lies in.
    const std::string text = Main().State.PublishedText();
    EXPECT_NE(text.find("mine.ZadrixPelvonarPreset</Path>"), std::string::npos);
    EXPECT_NE(text.find("<PresetsCurrentFolder>" + presets.GetCurrentFolder()), std::string::npos);
}

// A save from the preset panel, or from the strip (a factory preset becomes a user preset), binds the
// work preset to the file it wrote, also while a preset picked before it is still being read: the
// next idle pass loads the state it captured once, as one undo step, and that step and what a host
// saves name the new file.
TEST_F(PresetRoundTrip, ASaveIsOneUndoStepNamingTheSavedFile)
{
    Settle();
    PresetManager& presets = Main().Presets;
    ASSERT_TRUE(presets.EnsurePresetsFolder());
    presets.SetStandardRootFolder(true);
    test::Settle(presets.Browser, [this] { Main().OnIdle(); });
    const std::filesystem::path folder = presets.GetCurrentFolder();

    FileBrowser::FileItem row, picked, saved;
    WorkerGate reading;
    struct Case
    {
        const char* what;
        std::function<void()> before, save;
        std::filesystem::path expected;
    };
    // The panel's save of a new preset of the name.
    auto panelSave = [&](FileBrowser::FileItem& newRow, const char* name)
    {
        newRow.Browser = &presets.Browser;
        newRow.Setup(presets.MakePresetPath(name));
        newRow.AddAttribute("Name", name);
        ASSERT_TRUE(presets.SavePreset(newRow, "", false));
    };
    const Case cases[] = {
        {"the panel's save", [] {}, [&] { panelSave(row, "mine"); }, folder / "mine.ZadrixPelvonarPreset"},
        {"the strip's save of a factory preset",
         [&]
         {
             presets.Browser.FileTable.ResetSelection();
             for (const VarTable::VarPtr& listed : presets.Browser.FileTable.TopLevel())
                 if (FileBrowser::FileItem* item = FileBrowser::ItemOf(listed);
                     item->IsRamFile && item->Name == "808")
                     presets.Browser.FileTable.SetSelection(listed, true);
             Settle();
             ASSERT_EQ(presets.Work.GetName(), "808");
             ASSERT_TRUE(presets.Work.IsRam);
         },
         [&] { presets.PendingUpdateRow = presets.Browser.GetSelected(); },
         folder / "808.ZadrixPelvonarPreset"},
        {"the panel's save while a picked preset is read",
         [&] { PickHeldAtItsRead(folder / "large.ZadrixPelvonarPreset", reading, picked); },
         [&] { panelSave(saved, "mine too"); }, folder / "mine too.ZadrixPelvonarPreset"},
    };
    const UndoRedo& history = Main().State.UndoRedoSlots[0];
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.before();
        // The sound as it stands is the last step: only the save's binding can make a new one.
        Main().State.AddUndoState(nullptr);
        const std::size_t steps = history.History.size();
        c.save();
        Main().OnIdle();
        EXPECT_FALSE(presets.PlugStateLoadPending);
        ASSERT_TRUE(std::filesystem::is_regular_file(c.expected));
        const std::string binding = "<Path>" + c.expected.string() + "</Path>";
        ASSERT_EQ(history.History.size(), steps + 1);
        EXPECT_NE(history.History.back()->find(binding + "<IsAltered>0</IsAltered><IsRam>0</IsRam>"),
                  std::string::npos);
        EXPECT_NE(Main().State.PublishedText().find(binding), std::string::npos);
        Settle();
        EXPECT_EQ(history.History.size(), steps + 1) << "loaded once";
        // The listing the save asked for is in place before the next case picks a row from it.
        test::Settle(presets.Browser, [this] { Main().OnIdle(); });
    }
    // The pick the last save came after is not applied once read.
    reading.Release();
    presets.BackgroundLoad.Wait();
    Settle();
    EXPECT_EQ(presets.Work.Path, cases[2].expected);
}

// A preset read on its worker is parsed there whole, its state as well: the idle pass that loads it
// builds none of it, however many elements it holds (a state of millions of them takes seconds to
// parse), and the sound is the one the preset carries.
TEST_F(PresetRoundTrip, ALargePresetsStateIsParsedOnItsWorker)
{
    Settle();
    PresetManager& presets = Main().Presets;
    ASSERT_TRUE(presets.EnsurePresetsFolder());
    presets.SetStandardRootFolder(false);
    const std::string document(FactoryPresetDocument(0));
    Main().State.LoadState(document, kPresetLoad, InstrumentState::LoadTiming::Now, false);
    Settle();
    const std::string expected = Main().MainChain.DevicesToString();
    Main().State.LoadState(std::string(FactoryPresetDocument(1)), kPresetLoad,
                           InstrumentState::LoadTiming::Now, false);
    Settle();
    ASSERT_NE(Main().MainChain.DevicesToString(), expected);

    // The "808" with 200,000 elements, nested 500 deep at a time (as deep as a stored text may nest
    // comes well after), and 4 MiB of text beside its state's parts, so that it is read on the worker.
    constexpr std::size_t kElements = 200'000;
    constexpr std::size_t kDepth = 500;
    const std::filesystem::path file = presets.MakePresetPath("nested");
    {
        const size_t end = document.find("</PresetPlugState>");
        std::ofstream out(file, std::ios::binary);
        out << document.substr(0, end) << "<Filler>"
            << std::string(PresetManager::kLoadInBackgroundBytes, 'Q') << "</Filler>";
        for (std::size_t run = 0; run < kElements / kDepth; ++run)
        {
            for (std::size_t i = 0; i < kDepth; ++i)
                out << "<a>x";
            for (std::size_t i = 0; i < kDepth; ++i)
                out << "</a>";
        }
        out << document.substr(end) << "\n";
    }
    ASSERT_GT(std::filesystem::file_size(file), PresetManager::kLoadInBackgroundBytes);
    FileBrowser::FileItem row;
    row.Browser = &presets.Browser;
    row.Setup(file);
    presets.LoadPreset(row);
    ASSERT_TRUE(presets.BackgroundLoad.Pending());
    presets.BackgroundLoad.Wait();
    test::StartCountingAllocations();
    Main().OnIdle();
    const long allocations = test::StopCountingAllocations();
    EXPECT_FALSE(presets.PlugStateLoadPending);
    EXPECT_LT(allocations, static_cast<long>(kElements / 10));
    Settle();
    EXPECT_EQ(Main().MainChain.DevicesToString(), expected);
}

// A large preset's pick asks for its load while its file is read: an offline block in the meantime
// waits for the picked sound rather than playing the one before it.
TEST_F(PresetRoundTrip, APickIsWaitedForWhileItsFileIsRead)
{
    Settle();
    // A render that ended after the last pass is handed over, and its ask answered, by the next.
    for (int pass = 0; pass < 10 && Main().Loads.Outstanding(); ++pass)
    {
        Main().MainChain.mProcessor.WaitForRender();
        Main().OnIdle();
    }
    ASSERT_FALSE(Main().Loads.Outstanding());
    const std::string before = Main().MainChain.DevicesToString();
    WorkerGate reading;
    FileBrowser::FileItem picked;
    const std::filesystem::path large = PickHeldAtItsRead(reading, picked);
    PresetManager& presets = Main().Presets;
    Main().OnIdle();
    EXPECT_TRUE(Main().Loads.Outstanding()) << "asked while the file is read";
    Main().OnIdle();
    EXPECT_TRUE(Main().Loads.Outstanding()) << "still to come while the file is read";

    reading.Release();
    presets.BackgroundLoad.Wait();
    ASSERT_TRUE(rig.SettleMainChain());
    EXPECT_FALSE(Main().Loads.Outstanding());
    EXPECT_NE(Main().MainChain.DevicesToString(), before);
    EXPECT_EQ(presets.Work.Path, large);
}

// Idle passes that move nothing on are no progress: while a pick's file is held at its read, an
// offline block's wait, with an idle pass before each of its looks, gives up once a stall time of the
// test's clock has passed, and says so. (Were every pass progress, it would wait until the read ended:
// the test lets the read go after a few stall times, and the wait then ends sounding.)
TEST_F(PresetRoundTrip, IdlePassesThatMoveNothingAreNoProgress)
{
    WorkerGate reading;
    FileBrowser::FileItem picked;
    PickHeldAtItsRead(reading, picked);
    PresetManager& presets = Main().Presets;

    LoadWait& loads = Main().Loads;
    SteppedClock clock(loads);
    const LoadWait::Clock::TimePoint start = clock.Time;
    clock.AtEachWait = [&]
    {
        Main().OnIdle();
        if (clock.Time - start > 4 * loads.StallTime) reading.Release();
    };
    EXPECT_EQ(loads.Wait(), LoadWait::End::Stalled);
    EXPECT_LE(clock.Time - start, 2 * loads.StallTime);
    loads.Time = &LoadWait::Clock::Steady();
    reading.Release();
    presets.BackgroundLoad.Wait();
    ASSERT_TRUE(rig.SettleMainChain());
    EXPECT_EQ(Main().HubPtr->Notices->Text().find("An export went on without the sound"), 0u)
        << Main().HubPtr->Notices->Text();
}

// The construction asks for the first listing with the instrument's stop tag and column reader in
// place: every factory row of it has its length and note.
TEST_F(PresetRoundTrip, TheFirstListingHasTheInstrumentsColumns)
{
    PresetManager& presets = Main().Presets;
    test::Settle(presets.Browser, [this] { Main().OnIdle(); });
    int factoryRows = 0;
    for (const VarTable::VarPtr& listed : presets.Browser.FileTable.TopLevel())
    {
        const FileBrowser::FileItem* item = FileBrowser::ItemOf(listed);
        if (!item->IsRamFile) continue;
        ++factoryRows;
        SCOPED_TRACE(item->Name);
        EXPECT_FALSE(item->GetAttributeValue("Length").empty());
        EXPECT_FALSE(item->GetAttributeValue("Note").empty());
    }
    EXPECT_EQ(factoryRows, static_cast<int>(kFactoryPresetTable.size()));
}

// An undo step holds its sound with the work preset as it stood with that sound: undo and redo bring
// back the preset a pick loaded (its author and tags with it) and the mark of an edit, also an edit
// made while a pick that is then refused was being read, whether the list shows that preset's row
// selected or none (as while a listing is being read).
TEST_F(PresetRoundTrip, AnUndoStepHoldsThePresetItsSoundCameFrom)
{
    PresetManager& presets = Main().Presets;
    DeviceManager& chain = Main().MainChain;
    const std::filesystem::path folder = ListUserPresets();
    const std::filesystem::path good = folder / "Good.ZadrixPelvonarPreset";
    const std::filesystem::path refused = folder / "Refused.ZadrixPelvonarPreset";
    Write(refused, PresetWithChain(Equalisers(DeviceManager::kMaxDevices + 1, false), true));
    presets.Browser.UpdateFileList("", "", "", "");
    auto edit = [&]
    {
        ASSERT_NE(chain.AddDeviceOfType(PelvonarDevice::kEQ, -1, nullptr, false), nullptr);
        chain.mUserInteracted = true; // as the add-device menu marks it
    };

    struct Case
    {
        const char* what;
        std::function<void()> act;
        bool altered;
    };
    const Case cases[] = {
        {"a pick", [&] { Pick(good); }, false},
        {"an edit", edit, true},
        {"an edit while a pick is read and then refused",
         [&]
         {
             // The step before the edit stands on the preset unaltered.
             UndoOrRedo(true);
             ASSERT_FALSE(presets.Work.IsAltered);
             WorkerGate gate;
             presets.WatchLoadStops = gate.HoldRead();
             Pick(refused);
             gate.WaitInside();
             edit();
             Settle();
             gate.Release();
             presets.BackgroundLoad.Wait();
             presets.WatchLoadStops = {};
             Settle();
             ASSERT_NE(presets.LoadNoticeText().find("Refused"), std::string::npos);
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.act();
        Settle();
        EXPECT_EQ(presets.Work.Path, good);
        EXPECT_EQ(presets.Work.Author, "Zadrix") << "the author the preset names";
        EXPECT_EQ(presets.Work.IsAltered, c.altered);
        const std::string work = presets.Work.WorkPresetToString();
        const std::string sound = chain.DevicesToString();
        for (const bool rowSelected : {true, false})
        {
            SCOPED_TRACE(rowSelected ? "its row selected" : "no row selected");
            if (rowSelected)
                EXPECT_EQ(Selected(), good);
            else
                presets.Browser.FileTable.ResetSelection();
            UndoOrRedo(true);
            EXPECT_NE(chain.DevicesToString(), sound);
            UndoOrRedo(false);
            EXPECT_EQ(chain.DevicesToString(), sound);
            EXPECT_EQ(presets.Work.WorkPresetToString(), work);
            EXPECT_EQ(presets.RemoteControl.DisplayText(), c.altered ? "*Good" : "Good");
        }
    }
}

// A pick the instrument refuses, for its chain beyond the bounds or for holding no preset, read in
// place or on the worker, leaves no trace: after it, and after any number of undos and redos that
// follow, the instrument stands where it stood without it (the sound, the work preset and the strip
// that names it, the list's selected row, the history and what a host saves), also while the file
// is being read. A step of the strip's arrows goes on past the refused preset, and the strip's save
// then writes into the preset the sound came from, never into a refused one.
TEST_F(PresetRoundTrip, ARefusedPickLeavesNoTrace)
{
    PresetManager& presets = Main().Presets;
    InstrumentState& state = Main().State;
    const std::filesystem::path folder = ListUserPresets();
    const std::filesystem::path good = folder / "Good.ZadrixPelvonarPreset";
    const std::string noPreset = "<ZadrixPreset><PresetHeader></PresetHeader></ZadrixPreset>\n";
    const std::string beyondCount = Equalisers(DeviceManager::kMaxDevices + 1, false);
    const std::string beyondDepth = Equalisers(DeviceManager::kMaxNestingDepth + 1, true);
    struct Case
    {
        const char* what;
        std::string document;
        bool large;
        const char* notice;
    };
    const Case cases[] = {
        {"one device more than a chain takes", PresetWithChain(beyondCount, false), false,
         "Too many devices to load"},
        {"nested one level deeper than a chain takes", PresetWithChain(beyondDepth, false), false,
         "Too many devices to load"},
        {"one device too many, read on the worker", PresetWithChain(beyondCount, true), true,
         "Too many devices to load"},
        {"nested too deep, read on the worker", PresetWithChain(beyondDepth, true), true,
         "Too many devices to load"},
        {"an empty file", "", false, "An empty file"},
        {"no preset in the file", noPreset, false, "No preset in the file"},
        {"no preset in the file, read on the worker",
         noPreset + std::string(PresetManager::kLoadInBackgroundBytes, ' '), true, "No preset in the file"},
    };
    std::vector<std::filesystem::path> files;
    for (const Case& c : cases)
    {
        files.push_back(folder / ("Refused " + std::to_string(files.size() + 1) + ".ZadrixPelvonarPreset"));
        Write(files.back(), c.document);
    }
    presets.Browser.UpdateFileList("", "", "", "");

    struct Standing
    {
        std::string Sound, Work, Strip, Published;
        std::filesystem::path Selected;
        std::vector<std::string> History;
        int Position = 0;
    };
    auto standing = [&]
    {
        Standing now{Main().MainChain.DevicesToString(),
                     presets.Work.WorkPresetToString(),
                     presets.RemoteControl.DisplayText(),
                     state.PublishedText(),
                     Selected(),
                     {},
                     state.UndoRedoSlots[0].Position};
        for (const auto& step : state.UndoRedoSlots[0].History)
            now.History.push_back(*step);
        return now;
    };
    auto expectAt = [](const Standing& now, const Standing& expected, bool strip = true)
    {
        EXPECT_TRUE(now.Sound == expected.Sound) << "the sound";
        EXPECT_EQ(now.Work, expected.Work);
        if (strip)
        {
            EXPECT_EQ(now.Strip, expected.Strip);
        }
        EXPECT_TRUE(now.Published == expected.Published) << "what a host saves";
        EXPECT_EQ(now.Selected, expected.Selected);
        EXPECT_TRUE(now.History == expected.History) << "the history";
        EXPECT_EQ(now.Position, expected.Position);
    };

    // Where the instrument stands without a refused pick: on the preset, and one step back.
    Pick(good);
    Settle();
    ASSERT_EQ(presets.Work.Path, good);
    UndoOrRedo(true);
    const Standing undone = standing();
    UndoOrRedo(false);
    const Standing picked = standing();
    ASSERT_NE(undone.Sound, picked.Sound);

    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        WorkerGate gate;
        presets.WatchLoadStops = gate.HoldRead();
        Pick(files[i]);
        EXPECT_EQ(presets.BackgroundLoad.Pending(), c.large);
        if (c.large)
        {
            gate.WaitInside();
            Main().OnIdle(); // a pass while the file is being read
            EXPECT_TRUE(state.PublishedText() == picked.Published) << "what a host saves meanwhile";
            gate.Release();
            presets.BackgroundLoad.Wait();
        }
        presets.WatchLoadStops = {};
        Settle();
        expectAt(standing(), picked, false);
        EXPECT_EQ(presets.LoadNoticeText(), std::string(c.notice) + ": " + files[i].stem().string());
        for (int round = 0; round < 3; ++round)
        {
            UndoOrRedo(true);
            expectAt(standing(), undone);
            UndoOrRedo(false);
            expectAt(standing(), picked);
        }
    }

    // The strip's arrow steps on from a refused preset: to the next one, which is refused too.
    Pick(files[0]);
    Settle();
    presets.StripStep = 1;
    Settle();
    EXPECT_EQ(presets.LoadNoticeText(), "Too many devices to load: " + files[1].stem().string());
    expectAt(standing(), picked, false);
    UndoOrRedo(true);
    UndoOrRedo(false);

    // The strip's save writes the sound into the preset it came from.
    auto contents = [](const std::filesystem::path& file)
    { return (std::ostringstream() << std::ifstream(file, std::ios::binary).rdbuf()).str(); };
    std::vector<std::string> documents;
    for (const std::filesystem::path& file : files)
        documents.push_back(contents(file));
    const std::string before = contents(good);
    presets.PendingUpdateRow = presets.Browser.GetSelected();
    Settle();
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_TRUE(contents(files[i]) == documents[i]) << files[i] << " was written";
    EXPECT_NE(contents(good), before);
    EXPECT_EQ(presets.Work.Path, good);
}

// A listing asked for before a preset is picked, and read until after the pick is refused, selects
// no row for that pick: kept selected, the refused preset would be what the strip's save writes
// into.
TEST_F(PresetRoundTrip, AListingEndingAfterARefusedPickDoesNotSelectIt)
{
    PresetManager& presets = Main().Presets;
    const std::filesystem::path folder = ListUserPresets();
    const std::filesystem::path good = folder / "Good.ZadrixPelvonarPreset";
    const std::filesystem::path elsewhere = folder / "Elsewhere";
    std::filesystem::create_directories(elsewhere);
    Write(elsewhere / "Refused.ZadrixPelvonarPreset",
          PresetWithChain(Equalisers(DeviceManager::kMaxDevices + 1, false), false));
    presets.Browser.UpdateFileList("", "", "", "");
    Pick(good);
    Settle();
    ASSERT_EQ(presets.Work.Path, good);
    presets.Browser.UpdateFileList(folder, elsewhere, "", "");
    test::Settle(presets.Browser, [this] { Main().OnIdle(); });
    ASSERT_EQ(Selected(), std::filesystem::path());

    // The strip's arrow picks the refused preset in the pass that starts the listing's scan.
    WhileAListingIsRead([&] { presets.StripStep = 1; },
                        [&] { EXPECT_EQ(presets.LoadNoticeText(), "Too many devices to load: Refused"); });
    EXPECT_EQ(Selected(), std::filesystem::path());
    UndoOrRedo(true);
    UndoOrRedo(false);
    EXPECT_EQ(presets.Work.Path, good);
}

// An undo or redo step, a compare slot and a host state each bring their sound back with the preset
// it came from, whichever row the list shows selected (the row a pick or restore selected; none; or
// none while a listing is read until after the restore): the list then selects that preset's row
// (none for no preset), and the strip's save, which writes into the selected row, writes into the
// preset the sound came from and into no other.
TEST_F(PresetRoundTrip, ARestoreBindsThePresetItsTextNames)
{
    PresetManager& presets = Main().Presets;
    InstrumentState& state = Main().State;
    const std::filesystem::path folder = ListUserPresets();
    const std::filesystem::path g = folder / "Good.ZadrixPelvonarPreset";
    const std::filesystem::path h = folder / "Hard.ZadrixPelvonarPreset";

    enum class ListAtRestore
    {
        kLastSelected,
        kNoRow,
        kListingRead,
    };
    ListAtRestore list = ListAtRestore::kLastSelected;
    auto restore = [&](const std::function<void()>& act)
    {
        if (list == ListAtRestore::kNoRow) presets.Browser.FileTable.ResetSelection();
        if (list != ListAtRestore::kListingRead) return act();
        WhileAListingIsRead([] {}, act);
    };
    auto undo = [&] { restore([&] { UndoOrRedo(true); }); };
    auto redo = [&] { restore([&] { UndoOrRedo(false); }); };
    auto slot = [&](int index)
    {
        restore(
            [&, index]
            {
                state.SelectCompareSlot(index);
                Settle();
            });
    };
    auto pick = [&](const std::filesystem::path& file)
    {
        Pick(file);
        Settle();
    };

    struct Standing
    {
        std::string Sound, Work;
        std::filesystem::path Selected;
    };
    // The sound without the identifiers each load gives its devices anew.
    auto sound = [this]
    {
        std::string devices = Main().MainChain.DevicesToString();
        const std::string open = "<DeviceID>", close = "</DeviceID>";
        for (size_t at = devices.find(open); at != std::string::npos; at = devices.find(open, at))
            devices.erase(at, devices.find(close, at) + close.size() - at);
        return devices;
    };
    auto standing = [&] { return Standing{sound(), presets.Work.WorkPresetToString(), Selected()}; };
    auto expectAt = [&](const Standing& expected)
    {
        const Standing now = standing();
        EXPECT_TRUE(now.Sound == expected.Sound) << "the sound";
        EXPECT_EQ(now.Work, expected.Work);
        EXPECT_EQ(now.Selected, expected.Selected) << "the selected row";
        EXPECT_EQ(Main().Settings.WorkPresetRecord, expected.Work) << "what a save records";
    };
    auto contents = [](const std::filesystem::path& file)
    { return (std::ostringstream() << std::ifstream(file, std::ios::binary).rdbuf()).str(); };
    const std::string first = state.PublishedText();

    for (const ListAtRestore at :
         {ListAtRestore::kLastSelected, ListAtRestore::kNoRow, ListAtRestore::kListingRead})
    {
        list = at;
        SCOPED_TRACE(at == ListAtRestore::kLastSelected ? "the last selected row"
                     : at == ListAtRestore::kNoRow      ? "no row selected"
                                                        : "a listing read");
        // G and H as written, and the instance as the host first saved it: the initial sound, bound
        // to no preset.
        Write(g, PresetWithChain(Equalisers(2, false), false));
        Write(h, PresetWithChain(Equalisers(3, false), false));
        presets.Browser.UpdateFileList("", "", "", "");
        restore([&] { Main().QueueHostStateText(first), Settle(); });
        const Standing none = standing();
        ASSERT_EQ(presets.Work.GetName(), "-");
        EXPECT_EQ(none.Selected, std::filesystem::path());
        pick(g);
        const Standing onG = standing();
        pick(h);
        const Standing onH = standing();
        ASSERT_EQ(onG.Selected, g);
        ASSERT_EQ(onH.Selected, h);
        ASSERT_TRUE(onG.Sound != onH.Sound && none.Sound != onG.Sound);

        std::string hostText;
        struct Step
        {
            const char* what;
            std::function<void()> act;
            const Standing& expected;
        };
        const Step steps[] = {
            {"an undo after picks of G and H", undo, onG},
            {"a redo", redo, onH},
            {"undos past the first pick", [&] { undo(), undo(); }, none},
            {"a redo of the first pick", redo, onG},
            {"a redo of the second pick", redo, onH},
            {"the sound copied to slot B, slot B, and G picked there",
             [&]
             {
                 state.CopyToCompareSlot(1);
                 state.SelectCompareSlot(1);
                 Settle();
                 ASSERT_EQ(presets.Work.Path, h);
                 pick(g);
             },
             onG},
            {"slot A", [&] { slot(0); }, onH},
            {"slot B again", [&] { slot(1); }, onG},
            {"a host state saved in slot B, and G, then H picked in slot A",
             [&]
             {
                 hostText = state.PublishedText();
                 slot(0);
                 pick(g);
                 pick(h);
             },
             onH},
            {"the host state", [&] { restore([&] { Main().QueueHostStateText(hostText), Settle(); }); }, onG},
            {"slot A, with G and H picked there, and an undo",
             [&]
             {
                 slot(0);
                 pick(g);
                 pick(h);
                 undo();
             },
             onG},
        };
        for (const Step& step : steps)
        {
            SCOPED_TRACE(step.what);
            step.act();
            expectAt(step.expected);
        }

        // The strip's save writes G's sound into G's file; H's stays as it was.
        const std::string gBefore = contents(g), hBefore = contents(h);
        presets.PendingUpdateRow = presets.Browser.GetSelected();
        Settle();
        EXPECT_TRUE(contents(h) == hBefore) << "H was written";
        EXPECT_FALSE(contents(g) == gBefore) << "G was not written";
        EXPECT_EQ(presets.Work.Path, g);
        EXPECT_TRUE(sound() == onG.Sound);
    }
}

} // namespace
} // namespace ZADRIX::Testing
