/*
 * Tests the browser's scanning helpers. These split and match search words, and ListFolder
 * collects folders plus files with chosen extensions, one level deep or recursively, and can be
 * cancelled. FolderChain lists the folders from a root down to the current one.
 * CompleteFileListRequest fills a request's root, current folder, search and selection from the
 * browser's folders and HOME. Names turns results into sorted paths relative to a base, with a
 * trailing "/" for each folder, so the order of a listing does not matter.
 */
#include "browser/folder_scan.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

#include "browser_fixture.h"
#include "support/child_process.h"

namespace ZADRIX::test
{
namespace
{

using Scan = TempFolder;

// Folders get a trailing "/" so a folder and a file of the same name stay distinct in the
// comparison.
std::vector<std::string> Names(const std::vector<FileListType>& entries, const fs::path& base)
{
    std::vector<std::string> names;
    for (const FileListType& e : entries)
        names.push_back(fs::path(e.Path).lexically_relative(base).string() + (e.IsFolder ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

// SearchWords splits on spaces and tabs and lowercases each word. ContainsAnyWord matches when any
// word occurs anywhere in the text, ignoring ASCII case: "kickdrum" matches "kick". An empty word
// list matches nothing.
TEST(SearchText, WordsAreLowercasedAndAnyOneMatches)
{
    EXPECT_EQ(SearchWords("  Kick\tSNARE  "), (std::vector<std::string>{"kick", "snare"}));
    EXPECT_TRUE(SearchWords(" \t ").empty());
    // "Ä" stays as it is; only "B" becomes "b".
    EXPECT_EQ(LowercaseASCII("ÄBc"), "Äbc"); // only ASCII letters change
    const auto words = SearchWords("kick snare");
    EXPECT_TRUE(ContainsAnyWord("Big SNARE 02", words));
    EXPECT_TRUE(ContainsAnyWord("kickdrum", words));
    EXPECT_FALSE(ContainsAnyWord("hat", words));
    EXPECT_FALSE(ContainsAnyWord("hat", {}));
}

// Extensions match regardless of case but only whole: "a.wave", "wav" and ".wav" are not listed.
// Folders are listed whatever their name, as "Sub.wav" shows. A dangling link and the two looped
// links are dropped, while a link to a matching file is kept under its own name.
TEST_F(Scan, ListingTakesFoldersAndMatchingFilesOnly)
{
    File("A.WAV");
    File("b.Wav");
    File("c.aif");
    File("a.wave");
    File("wav");
    File(".wav");
    File("notes.txt");
    Folder("Sub.wav");
    File("Sub.wav/inner.wav");
    Folder("Deep/Deeper");
    File("Deep/Deeper/kick.wav");
    fs::create_symlink(dir / "nowhere.wav", dir / "dangling.wav");
    fs::create_symlink(dir / "Deep", dir / "LinkToDeep");
    fs::create_symlink(dir / "loop1.wav", dir / "loop2.wav");
    fs::create_symlink(dir / "loop2.wav", dir / "loop1.wav");
    fs::create_symlink(dir / "b.Wav", dir / "link.wav");

    const std::vector<std::string> wav = {".wav", ".aif"};
    std::atomic<bool> cancel{false};
    std::vector<FileListType> one;
    // Not recursive, so only the top level is listed.
    EXPECT_TRUE(ListFolder(dir, false, wav, cancel, one));
    EXPECT_EQ(Names(one, dir), (std::vector<std::string>{"A.WAV", "Deep/", "LinkToDeep/", "Sub.wav/", "b.Wav",
                                                         "c.aif", "link.wav"}));

    std::vector<FileListType> all;
    EXPECT_TRUE(ListFolder(dir, true, wav, cancel, all));
    // Links to folders are listed but not entered.
    EXPECT_EQ(Names(all, dir), (std::vector<std::string>{"A.WAV", "Deep/", "Deep/Deeper/",
                                                         "Deep/Deeper/kick.wav", "LinkToDeep/", "Sub.wav/",
                                                         "Sub.wav/inner.wav", "b.Wav", "c.aif", "link.wav"}));

    std::vector<FileListType> foldersOnly;
    // With no extensions, only folders are listed.
    EXPECT_TRUE(ListFolder(dir, false, {}, cancel, foldersOnly));
    EXPECT_EQ(Names(foldersOnly, dir), (std::vector<std::string>{"Deep/", "LinkToDeep/", "Sub.wav/"}));

    // Cancelled before the call: it returns false and adds nothing.
    cancel = true;
    std::vector<FileListType> none;
    EXPECT_FALSE(ListFolder(dir, true, wav, cancel, none));
    EXPECT_TRUE(none.empty());
}

// A folder with no permissions is still listed, but its contents are not, and listing it directly
// succeeds with nothing in it.
TEST_F(Scan, AnUnreadableSubfolderIsPassedOver)
{
    File("open/a.wav");
    File("closed/b.wav");
    File("z.wav");
    fs::permissions(dir / "closed", fs::perms::none);
    const fs::path base = dir;
    // Permissions do not stop the superuser: the listing runs as an ordinary user.
    ChildOptions options;
    options.unprivileged = true;
    EXPECT_TRUE(RunInChild(options,
                           [base]
                           {
                               std::atomic<bool> cancel{false};
                               std::vector<FileListType> all, inside;
                               EXPECT_TRUE(ListFolder(base, true, {".wav"}, cancel, all));
                               EXPECT_TRUE(ListFolder(base / "closed", false, {".wav"}, cancel, inside));
                               EXPECT_TRUE(inside.empty());
                               EXPECT_EQ(Names(all, base), (std::vector<std::string>{"closed/", "open/",
                                                                                     "open/a.wav", "z.wav"}));
                           }));
}

// The chain runs from the root to the current folder, both included; when root and current are the
// same, it holds the root alone.
TEST_F(Scan, FolderChainRunsFromTheRootAndAlwaysEnds)
{
    const fs::path c = Folder("a/b/c");
    std::atomic<bool> cancel{false};
    std::vector<fs::path> chain;
    EXPECT_TRUE(FolderChain(dir, c, cancel, chain));
    EXPECT_EQ(chain, (std::vector<fs::path>{dir, dir / "a", dir / "a/b", c}));

    EXPECT_TRUE(FolderChain(dir, dir, cancel, chain));
    EXPECT_EQ(chain, (std::vector<fs::path>{dir}));

    // A current folder outside the root ends the walk at the file-system root.
    const fs::path other = Folder("x/y");
    // other is dir/x/y, which is not under dir/a, so the chain goes from dir/a to "/" and then
    // down to other, at least three entries.
    EXPECT_TRUE(FolderChain(dir / "a", other, cancel, chain));
    ASSERT_GE(chain.size(), 3u);
    EXPECT_EQ(chain.front(), dir / "a");
    EXPECT_EQ(chain[1], fs::path("/"));
    EXPECT_EQ(chain.back(), other);

    cancel = true;
    EXPECT_FALSE(FolderChain(dir / "a", other, cancel, chain));
}

// Each case's braces give root, current folder, search and select path. A selection inside the
// root sets the current folder to its folder and clears the search; outside the root, its folder
// becomes root and current. A current folder outside the root gets its parent as root. Missing
// folders fall back to the browser's root, and with no browser folders the result is
// HOME/Documents.
TEST_F(Scan, RequestsAreCompletedFromTheBrowsersFolders)
{
    const fs::path root = Folder("root");
    const fs::path sub = Folder("root/sub");
    const fs::path outside = Folder("elsewhere/inner");
    const fs::path file = File("root/sub/kick.wav");
    const fs::path gone = dir / "gone";
    const fs::path docs = Folder("home/Documents");
    // Removed so that only HOME decides the Documents fallback in the last case.
    for (const char* name : {"XDG_CONFIG_HOME"})
        ::unsetenv(name);
    const char* oldHome = std::getenv("HOME");
    // Copied because setenv may invalidate the pointer getenv returned.
    const std::string keptHome = oldHome ? oldHome : "";
    ::setenv("HOME", (dir / "home").c_str(), 1);

    struct Case
    {
        const char* what;
        UpdateFileListRequest in;
        fs::path browserRoot, browserCurrent;
        UpdateFileListRequest out;
    } cases[] = {
        {"select path inside the root", {"", "", "kick", file}, root, root, {root, sub, "", file}},
        {"select path outside the root",
         {"", "", "s", outside / "x.wav"},
         root,
         root,
         {outside, outside, "", outside / "x.wav"}},
        {"select path whose folder is gone", {"", "", "s", gone / "x.wav"}, root, sub, {root, root, "s", ""}},
        {"current inside the root", {"", sub, "", ""}, root, root, {root, sub, "", ""}},
        {"current outside the root", {"", outside, "", ""}, root, root, {dir / "elsewhere", outside, "", ""}},
        {"invalid current", {"", gone, "", ""}, root, sub, {root, root, "", ""}},
        {"current equal to root", {sub, sub, "", ""}, root, root, {sub, sub, "", ""}},
        {"root only", {sub, "", "k", ""}, root, root, {sub, sub, "k", ""}},
        {"invalid root", {gone, "", "", ""}, root, sub, {root, root, "", ""}},
        {"nothing keeps the folders", {"", "", "", ""}, root, sub, {root, sub, "", ""}},
        {"nothing and no browser folders", {"", "", "", ""}, "", "", {docs, docs, "", ""}},
    };
    for (const Case& c : cases)
    {
        const UpdateFileListRequest r = CompleteFileListRequest(c.in, c.browserRoot, c.browserCurrent);
        EXPECT_EQ(r.RootFolder, c.out.RootFolder) << c.what;
        EXPECT_EQ(r.CurrentFolder, c.out.CurrentFolder) << c.what;
        EXPECT_EQ(r.Search, c.out.Search) << c.what;
        EXPECT_EQ(r.SelectPath, c.out.SelectPath) << c.what;
    }
    // Puts HOME back as it was, or removes it if it was absent.
    if (oldHome)
        ::setenv("HOME", keptHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

} // namespace
} // namespace ZADRIX::test
