/*
 * Checks the browser's model without drawing: folder fallbacks, column attributes, in-memory
 * files, the background scan and its hand-over to the tables, search, sorting, stopping scans,
 * memory per row and the stored-state string. The Browser fixture points HOME at a home folder
 * inside the test folder, so the Documents fallback lands there, and restores HOME afterwards.
 * Scans run on b.Worker. Tests drive them with UpdateFileList followed by OnIdle or Settle, and
 * use a Gate inside FileItemSetupFunc to hold the worker at a chosen row while the main thread
 * makes requests or checks.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "browser_fixture.h"
#include "foundation/storage.h"
#include "support/allocation_counter.h"
#include "ui/headless_editor.h"

namespace ZADRIX::test
{
namespace
{

using Item = FileBrowser::FileItem;

// A browser constructed on a hub without an open editor, listing .wav files.
class Browser : public TempFolder
{
  protected:
    void SetUp() override
    {
        TempFolder::SetUp();
        // The old HOME is saved before it is replaced, so that TearDown can put it back.
        if (const char* h = std::getenv("HOME")) oldHome = h;
        ::setenv("HOME", Folder("home").c_str(), 1);
        docs = Folder("home/Documents");
        w = Folder("work");
        Make(b);
    }
    void TearDown() override
    {
        // An empty saved value means HOME was unset, so it is unset again rather than set to
        // empty.
        if (oldHome.empty())
            ::unsetenv("HOME");
        else
            ::setenv("HOME", oldHome.c_str(), 1);
        TempFolder::TearDown();
    }
    void Make(FileBrowser& browser)
    {
        browser.Construct(&editor.hub, "SampleFileBrowser", -1, nullptr, nullptr, &editor.hub.Master->Node(),
                          false, false);
        browser.MainPlane.Layout->SetRect(IRECT(0.f, 0.f, 600.f, 400.f), true);
        browser.UpdateBounds();
        browser.FileExtensions = {".wav"};
    }
    // Renders each attribute as Name=Value in stored order, so a whole attribute list can be
    // compared at once.
    static std::vector<std::string> Values(const Item& item)
    {
        std::vector<std::string> v;
        for (const auto& a : item.Attributes)
            v.push_back(a.Name + "=" + a.Value);
        return v;
    }

    fs::path WFile(const std::string& relative, const std::string& content = "x")
    {
        return File("work/" + relative, content);
    }
    fs::path WFolder(const std::string& relative) { return Folder("work/" + relative); }

    std::string oldHome;
    fs::path docs;
    fs::path w; // the folder the tests browse; HOME lies beside it
    HeadlessEditor editor;
    FileBrowser b;
};

TEST_F(Browser, FolderSettersKeepAValidFolderOrFallBackToDocuments)
{
    // This browser is never constructed: the setters alone decide the folders. A missing folder
    // with no earlier valid one falls back to Documents.
    FileBrowser fresh;
    fresh.SetCurrentFolder(w / "missing");
    EXPECT_EQ(fresh.CurrentFolder, docs);
    const fs::path kicks = WFolder("Kicks");
    fresh.SetCurrentFolder(kicks);
    // Once a valid folder is set, a missing one is ignored and the earlier folder is kept.
    fresh.SetCurrentFolder(w / "missing");
    EXPECT_EQ(fresh.CurrentFolder, kicks);
    fresh.SetRootFolder(kicks);
    EXPECT_EQ(fresh.RootFolder, kicks);
}

TEST_F(Browser, AttributesFollowTheColumns)
{
    b.DefineAttribute("Name", 1.f, [](const Item& x, const Item& y) { return x.Name < y.Name; });
    b.DefineAttribute("Author", 0.5f, [](const Item&, const Item&) { return false; });
    b.DefineAttribute("Tags", 2.f, [](const Item&, const Item&) { return true; });
    Item item;
    item.Browser = &b;
    item.AddAttribute("Tags", "kick deep");
    item.AddAttribute("Author", "me");
    // An attribute without a defined column is dropped, so only Tags and Author are kept.
    item.AddAttribute("Unknown", "dropped");
    ASSERT_EQ(item.Attributes.size(), 2u);
    // The width comes from the column definition, where Tags was defined at 2, and the comparator
    // comes with it.
    EXPECT_EQ(item.Attributes[0].Width, 2.f);
    EXPECT_TRUE(item.Attributes[0].Compare(item, item));

    // Normalizing reorders the attributes into definition order and adds Name with an empty value.
    item.NormalizeAttributesToProto();
    EXPECT_EQ(Values(item), (std::vector<std::string>{"Name=", "Author=me", "Tags=kick deep"}));
    EXPECT_EQ(item.GetAttributeValue("Author"), "me");
    // Asking for an undefined attribute gives an empty string, not an error.
    EXPECT_EQ(item.GetAttributeValue("Length"), "");

    // Two in-memory files share a name; an item set up under that name gets the first one's data.
    b.AddRamFile({"Factory", "one"});
    b.AddRamFile({"Factory", "two"});
    Item ram;
    ram.Browser = &b;
    ram.SetupAsRAMFile("Factory");
    ASSERT_NE(ram.GetRamFileData(), nullptr);
    EXPECT_EQ(*ram.GetRamFileData(), "one");
    // A name with no in-memory file leaves the item without data.
    ram.SetupAsRAMFile("Other");
    EXPECT_EQ(ram.GetRamFileData(), nullptr);
}

TEST_F(Browser, AScanListsFoldersFirstAndTheChainFromTheRoot)
{
    // The upper-case extension still matches, while c.txt, the extension-less wav and the dangling
    // link are all left out.
    WFile("A.WAV");
    WFile("b.wav");
    WFile("c.txt");
    WFile("wav");
    WFolder("Drums");
    WFile("Drums/kick.wav");
    fs::create_symlink(w / "nowhere.wav", w / "dangling.wav");
    int completed = 0;
    b.FileListUpdateCompleteFunc = [&] { ++completed; };
    b.UpdateFileList(w, w, "", "");
    Settle(b);
    EXPECT_EQ(completed, 1);
    // Folders come first, and the files follow without their extension.
    EXPECT_EQ(Listed(b), (std::vector<std::string>{"Drums", "A", "b"}));
    EXPECT_EQ(FolderBar(b), (std::vector<std::string>{w.filename().string()}));
    // Progress reaches 1 once the scan has completed.
    EXPECT_EQ(b.Progress.load(), 1.f);
    EXPECT_FALSE(b.SortBar.AlwaysDirty);

    b.UpdateFileList(w, w / "Drums", "", "");
    Settle(b);
    EXPECT_EQ(Listed(b), (std::vector<std::string>{"kick"}));
    EXPECT_EQ(FolderBar(b), (std::vector<std::string>{w.filename().string(), "Drums"}));
    EXPECT_EQ(b.CurrentFolder, w / "Drums");
    // The current folder's button is the selected one.
    VarTable::VarPtr selected = b.FolderTable.Selected.lock();
    ASSERT_TRUE(selected);
    EXPECT_EQ(static_cast<FileBrowser::FileFolder*>(selected->RowPlane.get())->Name, "Drums");

    // A current folder outside the root makes its parent the root.
    const fs::path outside = TempFolder::Folder("elsewhere/inner");
    b.UpdateFileList(w / "Drums", outside, "", "");
    Settle(b);
    EXPECT_EQ(b.RootFolder, dir / "elsewhere");
    EXPECT_EQ(FolderBar(b), (std::vector<std::string>{"elsewhere", "inner"}));
}

TEST_F(Browser, RowsComeInHandOverOrderAndAreSortedOneStepLater)
{
    b.ShowDiskFiles = false;
    b.ShowRamFiles = true;
    for (const char* name : {"c", "a", "b"})
        b.AddRamFile({name, name});
    b.UpdateFileList(w, w, "", "");
    b.UpdateFileList_OnIdle(); // starts the scan
    // Joining the worker directly means the next OnIdle finds the scan finished and takes its rows
    // over in one go.
    b.Worker.join();
    b.OnIdle(); // takes it over
    EXPECT_EQ(Listed(b), (std::vector<std::string>{"c", "a", "b"}));
    // Handed-over rows appear in the order they were made, with a sort queued for the next idle
    // call.
    EXPECT_TRUE(b.SortPending);
    b.OnIdle();
    EXPECT_EQ(Listed(b), (std::vector<std::string>{"a", "b", "c"}));
    // In-memory files only: no folder bar, and it takes no clicks.
    EXPECT_FALSE(b.FolderTable.TablePlane.DrawEnabled);
    EXPECT_TRUE(b.FolderTable.TablePlane.IgnoreMouse);
    for (const VarTable::VarPtr& row : b.FileTable.TopLevel())
        EXPECT_TRUE(ItemOf(row)->IsRamFile);
}

TEST_F(Browser, ASelectPathIsSelectedWithoutTheCallback)
{
    WFile("Kicks/boom.wav");
    WFile("Kicks/thud.wav");
    b.UpdateFileList(w, w, "", "");
    Settle(b);
    int selections = 0;
    b.FileTable.SelectFunc = [&](VarTable::VarPtr) { ++selections; };

    Item elsewhere;
    elsewhere.Path = w / "Kicks/thud.wav";
    // An item that is not in the listing makes the browser open its folder and select it there.
    // The callback does not run, and the stored select path is cleared once it is done.
    b.SetSelected(&elsewhere);
    Settle(b);
    EXPECT_EQ(b.CurrentFolder, w / "Kicks");
    ASSERT_NE(b.GetSelected(), nullptr);
    EXPECT_EQ(b.GetSelected()->Name, "thud");
    EXPECT_EQ(selections, 0);
    EXPECT_TRUE(b.LastRequest.SelectPath.empty());

    // Selecting the selected item again does nothing at all.
    b.SetSelected(b.GetSelected());
    EXPECT_EQ(selections, 0);
    // A listed item is selected at once, with the callback.
    b.SetSelected(b.GetFileItemByPath(w / "Kicks/boom.wav"));
    EXPECT_EQ(b.GetSelected()->Name, "boom");
    EXPECT_EQ(selections, 1);

    // A path that is not listed leaves the current selection untouched, whatever the second
    // argument says.
    b.SelectFileItemByPath(w / "Kicks/none.wav", true);
    EXPECT_EQ(b.GetSelected()->Name, "boom");
}

TEST_F(Browser, ASearchListsTheTreeByNameOrAttributeAndHidesTheFolderBar)
{
    WFile("Kick 01.wav");
    WFile("deep/SNARE.wav");
    WFile("deep/hat.wav");
    WFile("deep/tagged.wav");
    WFolder("kicks folder");
    WFile("other.wav");
    b.DefineAttribute("Name", 1.f, [](const Item& x, const Item& y) { return x.Name < y.Name; });
    b.DefineAttribute("Tags", 1.f, [](const Item& x, const Item& y) { return x.Name < y.Name; });
    b.FileItemSetupFunc = [](Item& item)
    {
        item.AddAttribute("Name", item.Name);
        if (item.Name == "tagged") item.AddAttribute("Tags", "acoustic snare");
    };
    // A two-word search lists, across subfolders and regardless of case, every folder or file
    // whose name or attribute contains either word. The deep folder, hat and other are left out.
    b.UpdateFileList(w, w, "kick snare", "");
    Settle(b);
    EXPECT_EQ(Listed(b), (std::vector<std::string>{"kicks folder", "Kick 01", "SNARE", "tagged"}));
    // Asked for by a caller, not typed: the folder bar stays.
    EXPECT_FALSE(b.SearchActive);

    b.SearchText = "kick snare";
    // Typed through SearchChangedFunc, the same search marks itself active and hides the folder
    // bar.
    b.SearchChangedFunc();
    Settle(b);
    EXPECT_TRUE(b.SearchActive);
    EXPECT_FALSE(b.FolderTable.TablePlane.DrawEnabled);

    b.SearchText.clear();
    b.SearchChangedFunc();
    Settle(b);
    EXPECT_FALSE(b.SearchActive);
    EXPECT_TRUE(b.FolderTable.TablePlane.DrawEnabled);
    // With the search cleared, the plain listing of the work folder comes back and the folder bar
    // shows again.
    EXPECT_EQ(Listed(b), (std::vector<std::string>{"deep", "kicks folder", "Kick 01", "other"}));
}

TEST_F(Browser, AnOwnersHookThatThrowsKeepsItsItem)
{
    WFile("a.wav");
    b.DefineAttribute("Name", 1.f, [](const Item& x, const Item& y) { return x.Name < y.Name; });
    b.FileItemSetupFunc = [](Item& item)
    {
        item.AddAttribute("Name", item.Name);
        throw std::runtime_error("owner failed");
    };
    b.UpdateFileList(w, w, "", "");
    Settle(b);
    ASSERT_EQ(Listed(b), (std::vector<std::string>{"a"}));
    // The item is kept with the attribute it was given before the hook threw.
    EXPECT_EQ(Values(*ItemOf(b.FileTable.TopLevel().front())), (std::vector<std::string>{"Name=a"}));
}

// Holds the scan worker inside the owner's hook until the test lets it go.
struct Gate
{
    // Counts the entry and wakes any WaitEntered, then blocks the calling worker until Open. The
    // predicate wait also returns at once if Open came first.
    void Enter()
    {
        std::unique_lock<std::mutex> lock(m);
        ++entered;
        cv.notify_all();
        cv.wait(lock, [this] { return open; });
    }
    // Blocks the test thread until at least one worker has entered.
    void WaitEntered()
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [this] { return entered > 0; });
    }
    // Sets open under the lock before notifying, so a worker waiting in Enter cannot miss it.
    void Open()
    {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
    std::mutex m;
    std::condition_variable cv;
    int entered = 0;
    bool open = false;
};

TEST_F(Browser, RequestsDuringAScanGiveOneMoreScanOfTheLast)
{
    for (const char* folder : {"one", "two", "three"})
        WFile(std::string(folder) + "/x.wav");
    WFile("start.wav");
    WFile("start2.wav");
    Gate gate;
    b.FileItemSetupFunc = [&](Item&) { gate.Enter(); };
    int completed = 0;
    b.FileListUpdateCompleteFunc = [&] { ++completed; };
    b.UpdateFileList(w, w, "", "");
    // The first idle call starts the scan, which then stops in the gate at its first row.
    b.OnIdle();
    gate.WaitEntered();
    // Three requests arrive while the worker is held; each newer one takes the place of the one
    // before.
    b.UpdateFileList(w, w / "one", "", "");
    b.UpdateFileList(w, w / "two", "", "");
    b.UpdateFileList(w, w / "three", "", "");
    gate.Open();
    Settle(b);
    // The first scan was stopped unshown; only the last request ran after it.
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(b.CurrentFolder, w / "three");
    EXPECT_EQ(b.LastRequest.CurrentFolder, w / "three");
    EXPECT_EQ(gate.entered, 2); // one entry of the stopped scan, one of the last
}

TEST_F(Browser, AStoppedScanLeavesTheTablesAsTheyWere)
{
    WFile("keep.wav");
    WFile("next/a.wav");
    WFile("next/b.wav");
    b.UpdateFileList(w, w, "", "");
    Settle(b);
    // Each row is handed over as it is made: the scan that is stopped has handed its first over.
    b.ScanHandOverInterval = std::chrono::milliseconds(0);
    Gate gate;
    std::atomic<int> calls{0};
    b.FileItemSetupFunc = [&](Item&)
    {
        // Only the second row's setup blocks, so the first row has already been handed over by
        // then.
        if (++calls == 2) gate.Enter();
    };
    b.UpdateFileList(w, w / "next", "", "");
    b.OnIdle();
    gate.WaitEntered();
    b.UpdateFileList(w, w, "", ""); // asks to stop the running scan
    b.OnIdle();                     // before the worker has seen the stop: nothing of it is shown
    // Still the earlier listing of the work folder, the folder next first: nothing from the
    // stopped scan reaches the tables.
    EXPECT_EQ(Listed(b), (std::vector<std::string>{"next", "keep"}));
    EXPECT_EQ(b.CurrentFolder, w);
    gate.Open();
    b.Worker.join();
    b.OnIdle(); // acknowledges the stopped scan
    EXPECT_EQ(Listed(b), (std::vector<std::string>{"next", "keep"}));
    EXPECT_EQ(b.CurrentFolder, w);
    // The queued scan of the work folder then runs and lists the same rows.
    Settle(b);
    EXPECT_EQ(Listed(b), (std::vector<std::string>{"next", "keep"}));
}

// A long listing shows its first rows while the scan goes on: the rows made so far are handed over,
// shown and sorted, and the rows that follow are merged into their order.
TEST_F(Browser, RowsShowWhileTheScanGoesOnAndMergeIntoTheirOrder)
{
    for (int i = 0; i < 20; ++i)
        WFile(Numbered("k", (i * 7) % 20 + 10) + ".wav");
    b.ScanHandOverInterval = std::chrono::milliseconds(0); // each row as soon as it is made
    Gate gate;
    std::atomic<int> calls{0};
    b.FileItemSetupFunc = [&](Item&)
    {
        if (++calls == 11) gate.Enter();
    };
    int completed = 0;
    b.FileListUpdateCompleteFunc = [&] { ++completed; };
    b.UpdateFileList(w, w, "", "");
    b.OnIdle();         // starts the scan
    gate.WaitEntered(); // the eleventh row is being made: ten were handed over
    b.OnIdle();         // shows them
    b.OnIdle();         // sorts them
    const std::vector<std::string> first = Listed(b);
    EXPECT_EQ(first.size(), 10u);
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
    // The worker is still busy and nothing is completed, yet the first ten rows are already listed
    // and sorted.
    EXPECT_TRUE(b.WorkerBusy.load());
    EXPECT_EQ(b.CurrentFolder, w);
    EXPECT_EQ(completed, 0);

    gate.Open();
    Settle(b);
    std::vector<std::string> expected;
    for (int i = 10; i < 30; ++i)
        expected.push_back(Numbered("k", i));
    // The remaining ten are merged in, giving k10 to k29 in order, with a single completion.
    EXPECT_EQ(Listed(b), expected);
    EXPECT_EQ(completed, 1);
}

// A listed file holds what its row shows and little else: under a kilobyte with the sampler's two
// columns, counted over a listing of 2000 files.
TEST_F(Browser, AListedFileHoldsUnderAKilobyte)
{
    constexpr int kFiles = 2000;
    for (int i = 0; i < kFiles; ++i)
        WFile(Numbered("Kick sample ", 10000 + i) + ".wav");
    // Builds a comparator that orders items by one named attribute's text.
    const auto byValue = [](const char* name)
    {
        return [name](const Item& a, const Item& c)
        { return a.GetAttributeValue(name) < c.GetAttributeValue(name); };
    };
    b.DefineAttribute("Name", 1.f, byValue("Name"));
    b.DefineAttribute("Length", 0.3f, byValue("Length"));
    b.FileItemSetupFunc = [](Item& item)
    {
        item.AddAttribute("Name", fs::path(item.Path).filename().string());
        item.AddAttribute("Length", "00:01.250");
    };
    // Live heap is measured before the listing, so the difference covers the 2000 rows and
    // whatever they hold.
    const long long before = LiveHeapBytes();
    b.UpdateFileList(w, w, "", "");
    Settle(b);
    ASSERT_EQ(Listed(b).size(), static_cast<std::size_t>(kFiles));
    // The average growth per listed file has to stay under 1024 bytes.
    EXPECT_LT(static_cast<double>(LiveHeapBytes() - before) / kFiles, 1024.0);
}

TEST_F(Browser, DestroyingDuringALargeSearchStopsTheWorker)
{
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 3; ++j)
            WFile(Numbered("tree/f", i) + Numbered("/kick", j) + ".wav");
    auto browser = std::make_unique<FileBrowser>();
    browser->FileExtensions = {".wav"};
    std::atomic<int> calls{0};
    std::atomic<bool> started{false};
    FileBrowser* raw = browser.get();
    browser->FileItemSetupFunc = [&](Item&)
    {
        // Only the first call blocks; any later call just counts.
        if (calls++ > 0) return;
        started = true;
        started.notify_all();
        // Returns once the destructor asks the scan to stop.
        while (!raw->CancelWorker.load())
            std::this_thread::yield();
    };
    browser->UpdateFileList(w, w, "kick", "");
    browser->OnIdle();
    // Waits until the worker has entered the hook before the browser is destroyed.
    started.wait(false);
    // Destruction sets CancelWorker and waits for the worker, which leaves after the first row, so
    // the hook is never entered a second time.
    browser.reset();
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(Browser, SortingPutsFoldersFirstAndUsesTheColumnsComparator)
{
    std::vector<std::string> calls;
    b.DefineAttribute("Length", 1.f,
                      [&](const Item& x, const Item& y)
                      {
                          calls.push_back(x.Name + "<" + y.Name);
                          return std::stod(x.GetAttributeValue("Length")) <
                                 std::stod(y.GetAttributeValue("Length"));
                      });
    auto make = [&](const std::string& name, bool folder, bool ram, const std::string& length)
    {
        auto item = std::make_unique<Item>();
        item->Browser = &b;
        item->Name = name;
        item->IsFolder = folder;
        item->IsRamFile = ram;
        if (!length.empty()) item->AddAttribute("Length", length);
        return item;
    };
    const auto folder = make("zeta", true, false, "");
    const auto ramFolder = make("alpha", true, true, "");
    const auto shortFile = make("b", false, false, "1");
    const auto longFile = make("a", false, false, "9");
    const auto noLength = make("B", false, false, "");
    const auto accented = make("\xc3\xa9t\xc3\xa9", false, false, "");
    const auto prefix = make("Bee", false, false, "");

    // Folders come first in both directions, while an in-memory folder is not treated as a folder
    // row. Names compare byte by byte, so B sorts before b, b before the escaped-byte name, and B
    // before Bee when ascending. By Length the column's comparator decides, and an item missing
    // the value falls back to names.
    struct Case
    {
        std::string attribute;
        bool ascending;
        const Item *a, *b;
        bool before;
    } cases[] = {
        {"Name", true, folder.get(), shortFile.get(), true},
        {"Name", false, folder.get(), shortFile.get(), true},
        {"Name", true, shortFile.get(), folder.get(), false},
        {"Name", false, ramFolder.get(), folder.get(), false}, // an in-memory item is no folder row
        {"Name", true, noLength.get(), shortFile.get(), true}, // byte-wise: "B" before "b"
        {"Name", true, shortFile.get(), accented.get(), true},
        {"Name", true, noLength.get(), prefix.get(), true},
        {"Name", false, prefix.get(), noLength.get(), true},
        {"Length", true, shortFile.get(), longFile.get(), true},
        {"Length", false, longFile.get(), shortFile.get(), true},
        {"Length", true, noLength.get(), shortFile.get(), true}, // one without the column: by name
    };
    for (const Case& c : cases)
    {
        b.SortAttribute = c.attribute;
        b.SortAscending = c.ascending;
        EXPECT_EQ(b.SortsBefore(*c.a, *c.b), c.before) << c.attribute << " " << c.a->Name << " " << c.b->Name;
    }
    calls.clear();
    b.SortAttribute = "Length";
    b.SortAscending = false;
    // Descending calls the column's comparator once, with the two items swapped.
    b.SortsBefore(*longFile, *shortFile);
    // Descending asks the column with the items swapped.
    EXPECT_EQ(calls, (std::vector<std::string>{"b<a"}));
}

TEST_F(Browser, StoredStateRestoresFoldersAndSelection)
{
    WFile("Kicks/boom.wav");
    WFile("Kicks/thud.wav");
    WFolder("Kicks/More");
    b.UpdateFileList(w, w / "Kicks", "", "");
    Settle(b);
    b.SelectFileItemByPath(w / "Kicks/thud.wav", false);
    // The speaker state is stored as ListenOnClick, so switching it off shows up as 0 in the text.
    b.SpeakerButton.SetActiveState(0);
    const std::string text = b.FileBrowserToStorageString();
    EXPECT_EQ(text.find(w.string()), std::string::npos); // folders are stored scrambled
    EXPECT_NE(text.find("<ListenOnClick>0</ListenOnClick>"), std::string::npos);

    FileBrowser restored;
    Make(restored);
    // The restored browser gets the same root, current folder, selection and speaker state once
    // the queued scan has settled.
    restored.StorageStringToFileBrowser(text, true);
    Settle(restored);
    EXPECT_EQ(restored.RootFolder, w);
    EXPECT_EQ(restored.CurrentFolder, w / "Kicks");
    ASSERT_NE(restored.GetSelected(), nullptr);
    EXPECT_EQ(restored.GetSelected()->Name, "thud");
    EXPECT_EQ(restored.SpeakerButton.GetActiveState(), 0);

    // Unchanged folders: the entry is selected at once, no scan is asked for.
    b.SelectFileItemByPath(w / "Kicks/boom.wav", false);
    b.StorageStringToFileBrowser(text, true);
    // Restoring into a browser that already shows those folders selects the stored entry at once,
    // with no scan queued.
    EXPECT_TRUE(b.PendingRequests.empty());
    EXPECT_EQ(b.GetSelected()->Name, "thud");

    // A selected folder row is stored as no selection.
    b.SelectFileItemByPath(w / "Kicks/More", false);
    ASSERT_TRUE(b.GetSelected() && b.GetSelected()->IsFolder);
    const StorageProcessor::StorageItem parsed(b.FileBrowserToStorageString(), "");
    // With a folder row selected, the stored text has no SelectPath tag at all.
    EXPECT_EQ(parsed.GetSIByTag("SelectPath", false), nullptr);
}

TEST_F(Browser, StoredStateReadsPlainPathsFilterForAndRefusesDamage)
{
    const fs::path kicks = WFolder("Kicks");
    // Scrambles a path with the given key the way stored folders are written.
    auto scrambled = [&](const std::string& path, const std::string& key)
    { return FileBrowser::xorEncryptDecrypt(path, key, true); };
    struct Case
    {
        const char* what;
        std::string text;
        fs::path root; // empty: nothing restored, no scan
        std::string search;
    } cases[] = {
        {"plain folders with a filter",
         "<RootFolder>" + w.string() + "</RootFolder><CurrentFolder>" + kicks.string() +
             "</CurrentFolder><FilterFor>kick</FilterFor>",
         w, "kick"},
        {"search wins over filter",
         "<RootFolder>" + kicks.string() + "</RootFolder><Search>a</Search><FilterFor>b</FilterFor>", kicks,
         "a"},
        {"damaged base64", "<RootFolder>@@@=</RootFolder>", "", ""},
        {"a NUL inside",
         "<RootFolder>" + scrambled(w.string() + std::string(1, '\0') + "x", b.PathKey) + "</RootFolder>", "",
         ""},
        {"another key", "<RootFolder>" + scrambled(w.string(), "OtherKey0123456789abcdef") + "</RootFolder>",
         "", ""},
        {"a folder since deleted",
         "<RootFolder>" + scrambled((w / "gone").string(), b.PathKey) + "</RootFolder>", "", ""},
        {"nothing", "", "", ""},
    };
    // Each case loads into a fresh browser. An empty root means the text restores nothing and
    // queues no scan, whether it is damaged, decodes to a NUL, uses another key, names a deleted
    // folder or is empty.
    for (const Case& c : cases)
    {
        FileBrowser fresh;
        Make(fresh);
        fresh.StorageStringToFileBrowser(c.text, true);
        if (c.root.empty())
        {
            EXPECT_TRUE(fresh.PendingRequests.empty()) << c.what;
            EXPECT_TRUE(fresh.RootFolder.empty()) << c.what;
            continue;
        }
        ASSERT_FALSE(fresh.PendingRequests.empty()) << c.what;
        EXPECT_EQ(fresh.RootFolder, c.root) << c.what;
        EXPECT_EQ(fresh.PendingRequests.back().Search, c.search) << c.what;
    }

    struct Listen
    {
        const char* value;
        int before, after;
    } listens[] = {{"0", 1, 0}, {"1", 0, 1}, {"2.5", 0, 1}, {"abc", 1, 1}, {"nan", 0, 0}, {"", 1, 1}};
    for (const Listen& l : listens)
    {
        b.SpeakerButton.SetActiveState(l.before);
        b.StorageStringToFileBrowser(std::string("<ListenOnClick>") + l.value + "</ListenOnClick>", false);
        EXPECT_EQ(b.SpeakerButton.GetActiveState(), l.after) << l.value;
    }
}

TEST(PathScrambling, IsItsOwnInverseAndRefusesWhatIsNoBase64)
{
    const std::string key = "Qm7Vx2LpR9tKc4Wz8NhJ3fYd";
    // Every sample scrambles to something different from itself and comes back unchanged with the
    // same key.
    for (const std::string plain : {"/", "/home/a user/Samples/Kick 01.wav", "/\xc3\xa9t\xc3\xa9/x", "a"})
    {
        const std::string scrambled = FileBrowser::xorEncryptDecrypt(plain, key, true);
        EXPECT_NE(scrambled, plain);
        EXPECT_EQ(FileBrowser::xorEncryptDecrypt(scrambled, key, false), plain);
    }
    // Text that is not well-formed base64 unscrambles to an empty string: empty input, a wrong
    // length, misplaced padding, a bad character, data after padding or a trailing space.
    for (const std::string bad : {"", "abc", "ab=c", "a*bc", "YQ==YQ==", "YQ= "})
        EXPECT_EQ(FileBrowser::xorEncryptDecrypt(bad, key, false), "") << bad;
    // Scrambling an empty string gives an empty string.
    EXPECT_EQ(FileBrowser::xorEncryptDecrypt("", key, true), "");
}

} // namespace
} // namespace ZADRIX::test
