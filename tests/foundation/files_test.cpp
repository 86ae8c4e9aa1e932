#include "foundation/files.h"
#include "support/temp_folder.h"

#include "support/child_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ZADRIX
{
namespace
{
namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards; the temporary-folder variables a test
// sets are put back.
class Files : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        for (auto& [name, value] : saved)
            if (const char* v = std::getenv(name)) value = v;
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved)
        {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }
    fs::path Write(const std::string& name, const std::string& content)
    {
        const fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    test::TempFolder temp{"pelvonar-files"};
    fs::path dir = temp.Path();
    std::pair<const char*, std::optional<std::string>> saved[2] = {{"TMPDIR", {}}, {"XDG_RUNTIME_DIR", {}}};
};

TEST_F(Files, ReadFileStopsAtAMarkerAcrossBlocks)
{
    // The marker starts 3 bytes before the first 64 KiB block ends.
    const std::string head(65536 - 3, 'x');
    const std::string marker = "</Head>";
    const std::string content = head + marker + std::string(100000, 'y') + marker;
    const std::string p = Write("big.txt", content).string();

    EXPECT_EQ(ReadFile(p, marker, true), head);
    EXPECT_EQ(ReadFile(p, marker, false), head + marker);
    EXPECT_EQ(ReadFile(p, "", true), content);
    EXPECT_EQ(ReadFile(p, "not there", true), content);
    EXPECT_EQ(ReadFile(p, std::string(1, 'y'), false), head + marker + "y");
    EXPECT_EQ(ReadFile((dir / "missing").string(), "", true), "");
    EXPECT_EQ(ReadFile(dir.string(), "", true), "");

    const std::string small = Write("small.txt", "ab").string();
    EXPECT_EQ(ReadFile(small, "abc", true), "ab");
    EXPECT_EQ(ReadFile(small, "b", false), "ab");
}

// What stands at a path with the right name is read only when it is a regular file within the
// cap: a FIFO would block the reader until someone writes, a device or a huge file would be read
// until memory runs out. Nothing here waits.
TEST_F(Files, HostileFilesAtAPathAreRefusedWithoutWaiting)
{
    constexpr std::uintmax_t kCap = 1 << 20;
    const fs::path fifo = dir / "QX-OSC.zdxdev";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path zero = dir / "zero.zdxwt";
    fs::create_symlink("/dev/zero", zero);
    const fs::path sparse = dir / "Pelvonar.Zadrix";
    {
        std::ofstream(sparse, std::ios::binary) << "<";
        fs::resize_file(sparse, kCap + 1);
    }
    const fs::path folder = dir / "folder.zdxwave";
    fs::create_directories(folder);
    const fs::path linked = dir / "linked.zdxdev";
    fs::create_symlink(Write("real.txt", "<QX-OSC>1</QX-OSC>"), linked);

    struct Case
    {
        fs::path path;
        std::optional<std::string> expected;
    } cases[] = {
        {fifo, std::nullopt},
        {zero, std::nullopt},
        {sparse, std::nullopt},
        {folder, std::nullopt},
        {dir / "missing", std::nullopt},
        {linked, "<QX-OSC>1</QX-OSC>"},
        {Write("exact.txt", std::string(kCap, 'x')), std::string(kCap, 'x')},
        {Write("empty.txt", ""), std::string()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadRegularFile(c.path.string(), kCap), c.expected) << c.path;
    // The plain reader and its marker search (the clipboard tests) refuse the same things.
    EXPECT_EQ(ReadFile(fifo.string()), "");
    EXPECT_EQ(ReadFile(zero.string(), "never there"), "");
    EXPECT_EQ(ReadFile(linked.string(), "1", false), "<QX-OSC>1");
}

// A head ends at the marker (kept), wherever the blocks it is read in split it, or at the bound;
// what stands behind either is not read. A FIFO or a device reads as empty, a reader told to stop
// as none.
TEST_F(Files, AHeadEndsAtTheMarkerOrTheBound)
{
    const std::string marker = "</Stop>";
    const std::string across(4093, 'x'); // the marker straddles the first 4 KiB
    struct Case
    {
        std::string content, stop;
        std::size_t bound;
        std::string expected;
    } cases[] = {
        {"ab</Stop>cd", marker, 100, "ab</Stop>"},
        {across + marker + "y", marker, 10000, across + marker},
        {std::string(9000, 'x'), marker, 5000, std::string(5000, 'x')},
        {"ab</Stop>cd", marker, 4, "ab</"},
        {"abcdef", "", 3, "abc"},
        {"", marker, 10, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadFileHead(Write("head.txt", c.content).string(), c.stop, c.bound), c.expected)
            << c.content.size() << " bytes, bound " << c.bound;

    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero");
    EXPECT_EQ(ReadFileHead(fifo.string(), marker, 100), "");
    EXPECT_EQ(ReadFileHead((dir / "zero").string(), marker, 100), "");
    const std::atomic<bool> stop{true};
    EXPECT_EQ(ReadFileHead(Write("head.txt", "ab").string(), marker, 100, &stop), std::nullopt);
}

TEST_F(Files, AddLineToFileCreatesFoldersAndAppends)
{
    const fs::path p = dir / "new" / "deeper" / "log.txt";
    AddLineToFile(p.string(), "one");
    AddLineToFile(p.string(), "two");
    EXPECT_EQ(ReadFile(p.string()), "one\ntwo\n");

    Write("blocker", "file");
    EXPECT_THROW(AddLineToFile((dir / "blocker" / "x.txt").string(), "z"), fs::filesystem_error);
}

TEST_F(Files, PathPredicates)
{
    const fs::path file = Write("sub/inner/b.ZdxWt", "w");
    const fs::path sub = dir / "sub";

    EXPECT_TRUE(PathIsValid(file));
    EXPECT_TRUE(PathIsValid(sub));
    EXPECT_FALSE(PathIsValid(""));
    EXPECT_FALSE(PathIsValid(dir / "missing"));
    EXPECT_FALSE(PathIsValid(file / "below-a-file"));

    struct ExtensionCase
    {
        const char* path;
        const char* extension;
        bool has;
    };
    const ExtensionCase extensions[] = {
        {"/x/b.ZdxWt", ".zdxwt", true}, {"/x/b", "", true},
        {"/x/b.wav", ".wa", false},     {"/x.d/b", ".d", false},
        {"/x/a.b.AIFF", ".aiff", true}, {"/x/b.wav", "", false},
    };
    for (const ExtensionCase& c : extensions)
        EXPECT_EQ(FileHasExtension(c.path, c.extension), c.has) << c.path << " " << c.extension;

    EXPECT_TRUE(FileIsInFolder(sub, sub, true));
    EXPECT_FALSE(FileIsInFolder(file, sub, false));
    EXPECT_TRUE(FileIsInFolder(file, sub, true));
    EXPECT_TRUE(FileIsInFolder(file, sub / "inner", false));
    EXPECT_TRUE(FileIsInFolder(file, (sub / "inner").string() + "/", false));
    EXPECT_FALSE(FileIsInFolder(file, dir / "nowhere", true));
    EXPECT_FALSE(FileIsInFolder(file, file, true));
    // ".." leaves the folder however the text is written.
    EXPECT_FALSE(FileIsInFolder(sub / ".." / "escaped.txt", sub, true));
    EXPECT_FALSE(FileIsInFolder(sub / "inner" / ".." / ".." / "x", sub, true));
    EXPECT_TRUE(FileIsInFolder(sub / "." / "inner" / "x", sub, true));

    EXPECT_TRUE(PathsAreEqualAndValid(dir / "ghost.txt", dir / "ghost.txt"));
    EXPECT_FALSE(PathsAreEqualAndValid(dir / "ghost.txt", dir / "other.txt"));
    EXPECT_TRUE(PathsAreEqualAndValid(sub, sub / "inner" / ".."));
    EXPECT_FALSE(PathsAreEqualAndValid(sub, dir / "missing"));
}

TEST_F(Files, DocumentsFolder)
{
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    EXPECT_EQ(getDocumentsDir(), (dir / "Documents").string());
    EXPECT_FALSE(fs::exists(dir / "Documents")); // not created by asking

    Write("config/user-dirs.dirs",
          "# comment\nXDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(getDocumentsDir(), (dir / "Dokumente").string());

    Write("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
    EXPECT_EQ(getDocumentsDir(), "/srv/docs");

    // "$HOME/" means the user has no such folder: fall back.
    Write("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n");
    EXPECT_EQ(getDocumentsDir(), (dir / "Documents").string());

    Write("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=relative/docs\n");
    EXPECT_EQ(getDocumentsDir(), (dir / "Documents").string());

    setenv("HOME", "relative-home", 1);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(getDocumentsDir(), "");
    unsetenv("HOME");
    EXPECT_EQ(getDocumentsDir(), "");
}

TEST_F(Files, TemporaryFilesArePrivateAndExclusive)
{
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    const std::string a = CreateTempFile("<Device>1</Device>", ".zdxdev");
    const std::string b = CreateTempFile("second", ".zdxdev");
    EXPECT_NE(a, b);
    EXPECT_EQ(ReadFile(a), "<Device>1</Device>\n");
    EXPECT_TRUE(FileHasExtension(a, ".zdxdev"));

    const fs::path folder = GetPrivateTemporaryFolder();
    EXPECT_EQ(fs::path(a).parent_path(), folder);
    EXPECT_EQ(folder.parent_path(), dir);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The name is the monotonic microsecond count.
    EXPECT_GT(std::stoull(fs::path(a).stem().string()), 0u);

    const fs::path tmpFolder = GetTemporaryFilePath();
    EXPECT_TRUE(fs::is_directory(tmpFolder));
    EXPECT_EQ(tmpFolder.parent_path(), folder);

    EXPECT_THROW(CreateTempFile("x", "/../../escape"), fs::filesystem_error);
}

TEST_F(Files, PrivateFolderThatIsNotOursIsRefused)
{
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    fs::create_directories(dir / "tmp");
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, dir / ("pelvonar-" + std::to_string(::getuid())));
    const std::string file = CreateTempFile("x", ".zdxdev");
    EXPECT_EQ(fs::path(file).parent_path().parent_path(), dir / "tmp");
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// Another local user may have taken the name of our folder in a shared folder first: then the
// next place is tried, $XDG_RUNTIME_DIR, then TMPDIR, then /tmp, each only when its folder is
// ours, and a TMPDIR that is relative or missing is passed over.
TEST_F(Files, PrivateFolderFallsBackToTheNextPlace)
{
    const std::string own = "pelvonar-" + std::to_string(::getuid());
    fs::create_directories(dir / "run" / "elsewhere");
    fs::create_directory_symlink(dir / "run" / "elsewhere", dir / "run" / own);
    fs::create_directories(dir / "tmp");
    struct Case
    {
        const char* what;
        const char* runtime; // under dir; null: unset
        const char* tmp;     // as given; "@" stands for dir
        fs::path expected;
    };
    const Case cases[] = {
        {"runtime folder taken", "run", "@/tmp", dir / "tmp" / own},
        {"runtime folder missing", "missing", "@/tmp", dir / "tmp" / own},
        {"runtime folder usable", "tmp", "/nonexistent", dir / "tmp" / own},
        {"TMPDIR relative", nullptr, "relative/tmp", fs::path("/tmp") / own},
        {"TMPDIR missing", nullptr, "@/missing", fs::path("/tmp") / own},
        {"both taken or missing", "run", "@/missing", fs::path("/tmp") / own},
    };
    for (const Case& c : cases)
    {
        if (c.runtime)
            setenv("XDG_RUNTIME_DIR", (dir / c.runtime).c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::string tmp = c.tmp;
        if (tmp[0] == '@') tmp = dir.string() + tmp.substr(1);
        setenv("TMPDIR", tmp.c_str(), 1);
        fs::path folder;
        EXPECT_NO_THROW(folder = GetPrivateTemporaryFolder()) << c.what;
        EXPECT_EQ(folder, c.expected) << c.what;
        EXPECT_NO_THROW(CreateTempFile("x", ".zdxdev")) << c.what;
    }
    EXPECT_TRUE(fs::is_empty(dir / "run" / "elsewhere"));

    // A folder of that name that belongs to another user is not ours either.
    if (::getuid() == 0)
    {
        const std::string nobodys = "pelvonar-" + std::to_string(test::UnprivilegedUid());
        fs::create_directories(dir / "shared" / nobodys);
        fs::permissions(dir / "shared", fs::perms::all);
        const auto asNobody = [&]
        {
            setenv("XDG_RUNTIME_DIR", (dir / "shared").c_str(), 1);
            setenv("TMPDIR", (dir / "tmp").c_str(), 1);
            EXPECT_EQ(GetPrivateTemporaryFolder(), dir / "tmp" / nobodys);
        };
        EXPECT_TRUE(test::RunInChild({.unprivileged = true, .folder = dir / "tmp"}, asNobody));
    }
}

TEST_F(Files, PrivateFolderModeIsTightened)
{
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    const fs::path folder = dir / ("pelvonar-" + std::to_string(::getuid()));
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::all);
    EXPECT_EQ(GetPrivateTemporaryFolder(), folder);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::mask, fs::perms::owner_all);
}

TEST_F(Files, OldTemporaryFilesAreCleaned)
{
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    const std::string old = CreateTempFile("old", ".zdxwt");
    const std::string recent = CreateTempFile("recent", ".zdxwt");
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(25));
    const std::string fresh = CreateTempFile("new", ".zdxwt");
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(fresh));
}

} // namespace
} // namespace ZADRIX

namespace ZADRIX
{
namespace
{
TEST_F(Files, SinglePathComponents)
{
    for (const char* good : {"Kick 1", "a.b", "...", "Ünïcode", ".hidden"})
        EXPECT_TRUE(IsSinglePathComponent(good)) << good;
    for (const std::string& bad : {std::string(""), std::string("."), std::string(".."), std::string("a/b"),
                                   std::string("/"), std::string("a\0b", 3)})
        EXPECT_FALSE(IsSinglePathComponent(bad)) << bad;
}

TEST_F(Files, AtomicWriteReplacesWholeFilesOnly)
{
    const fs::path p = dir / "presets" / "Kick.zdxpreset";
    WriteFileAtomically(p.string(), "<Preset>1</Preset>");
    EXPECT_EQ(ReadFile(p.string()), "<Preset>1</Preset>");
    WriteFileAtomically(p.string(), "<Preset>2</Preset>");
    EXPECT_EQ(ReadFile(p.string()), "<Preset>2</Preset>");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "presets"))
        ++entries;
    EXPECT_EQ(entries, 1u); // no temporary file left behind

    // A folder that cannot be written leaves the old file as it was (as a user: root could write).
    const auto asUser = [&]
    {
        fs::permissions(dir / "presets", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(WriteFileAtomically(p.string(), "<Preset>3</Preset>"), fs::filesystem_error);
        EXPECT_EQ(ReadFile(p.string()), "<Preset>2</Preset>");
        fs::permissions(dir / "presets", fs::perms::owner_all);
    };
    EXPECT_TRUE(test::RunInChild({.unprivileged = true, .folder = dir / "presets"}, asUser));

    Write("blocker", "file");
    EXPECT_THROW(WriteFileAtomically((dir / "blocker" / "x").string(), "y"), fs::filesystem_error);
    EXPECT_THROW(WriteFileAtomically((dir / "presets").string() + "/", "y"), fs::filesystem_error);
}
size_t Entries(const fs::path& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
        ++n;
    return n;
}

fs::perms Permissions(const fs::path& p)
{
    return fs::status(p).permissions() & fs::perms::mask;
}

// The atomic write runs as an ordinary user: a root test would pass where a user is refused.
TEST_F(Files, AtomicWriteKeepsTheModeOfTheFileItReplaces)
{
    const auto asUser = [&]
    {
        ::umask(022);
        for (const mode_t mode : {0600, 0444, 0640, 0755})
        {
            const fs::path p = dir / ("kept-" + std::to_string(mode));
            WriteFileAtomically(p.string(), "old");
            ASSERT_EQ(::chmod(p.c_str(), mode), 0);
            WriteFileAtomically(p.string(), "new");
            EXPECT_EQ(ReadFile(p.string()), "new") << std::oct << mode;
            EXPECT_EQ(Permissions(p), static_cast<fs::perms>(mode)) << std::oct << mode;
        }
    };
    EXPECT_TRUE(test::RunInChild({.unprivileged = true, .folder = dir}, asUser));
}

// A new file gets the umask's default, or stays its owner's alone where it holds what nobody
// else should read.
TEST_F(Files, AtomicWriteOfANewFile)
{
    const auto asUser = [&]
    {
        const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
        ::umask(022);
        WriteFileAtomically((dir / "shared").string(), "x");
        EXPECT_EQ(Permissions(dir / "shared"), ownerOnly | fs::perms::group_read | fs::perms::others_read);
        WriteFileAtomically((dir / "private").string(), "x", NewFileAccess::OwnerOnly);
        EXPECT_EQ(Permissions(dir / "private"), ownerOnly);
        ::umask(077);
        WriteFileAtomically((dir / "strict").string(), "x");
        EXPECT_EQ(Permissions(dir / "strict"), ownerOnly);
    };
    EXPECT_TRUE(test::RunInChild({.unprivileged = true, .folder = dir}, asUser));
}

// A link is written through: the file it names gets the text (by a rename in that file's own
// folder), and the link stays a link.
TEST_F(Files, AtomicWriteGoesThroughLinks)
{
    const auto asUser = [&]
    {
        fs::create_directories(dir / "real");
        fs::create_directories(dir / "links");
        const fs::path target = dir / "real" / "target.zdxpreset";
        WriteFileAtomically(target.string(), "old");
        ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
        fs::create_symlink("../real/target.zdxpreset", dir / "links" / "relative");
        fs::create_symlink(target, dir / "links" / "absolute");
        fs::create_symlink("relative", dir / "links" / "chain");
        fs::create_symlink("../real/new.zdxpreset", dir / "links" / "dangling");
        for (const char* link : {"relative", "absolute", "chain"})
        {
            WriteFileAtomically((dir / "links" / link).string(), link);
            EXPECT_TRUE(fs::is_symlink(dir / "links" / link)) << link;
            EXPECT_EQ(ReadFile(target.string()), link) << link;
            EXPECT_EQ(Permissions(target), fs::perms::owner_read | fs::perms::owner_write) << link;
        }
        WriteFileAtomically((dir / "links" / "dangling").string(), "made");
        EXPECT_TRUE(fs::is_symlink(dir / "links" / "dangling"));
        EXPECT_EQ(ReadFile((dir / "real" / "new.zdxpreset").string()), "made");
        EXPECT_EQ(Entries(dir / "links"), 4u); // no temporary file left behind
        EXPECT_EQ(Entries(dir / "real"), 2u);

        fs::create_symlink("loop", dir / "links" / "loop");
        EXPECT_THROW(WriteFileAtomically((dir / "links" / "loop").string(), "x"), fs::filesystem_error);
    };
    EXPECT_TRUE(test::RunInChild({.unprivileged = true, .folder = dir}, asUser));
}

// A disk that fills during a write: the write fails, the old file stays whole, and no
// temporary or half-written file is left behind.
TEST_F(Files, FullDiskLeavesNothingHalfWritten)
{
    const fs::path small = dir / "small";
    fs::create_directories(small);
    const auto onFullDisk = [&]
    {
        const std::string big(1 << 20, 'x');
        const fs::path p = small / "Kick.zdxpreset";
        WriteFileAtomically(p.string(), "<Preset>1</Preset>");
        EXPECT_THROW(WriteFileAtomically(p.string(), big), fs::filesystem_error);
        EXPECT_EQ(ReadFile(p.string()), "<Preset>1</Preset>");

        setenv("XDG_RUNTIME_DIR", small.c_str(), 1);
        EXPECT_THROW(CreateTempFile(big, ".zdxdev"), fs::filesystem_error);
        const fs::path folder = GetPrivateTemporaryFolder();
        EXPECT_EQ(folder.parent_path(), small);
        EXPECT_TRUE(fs::is_empty(folder));
        EXPECT_EQ(Entries(small), 2u); // the preset and the private folder
    };
    EXPECT_TRUE(
        test::RunInChild({.unprivileged = true, .fullBytes = 64 * 1024, .folder = small}, onFullDisk));
}
} // namespace
} // namespace ZADRIX
