#include "foundation/files.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace ZADRIX
{
namespace
{
namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class Files : public ::testing::Test
{
  protected:
    fs::path Write(const std::string& name, const std::string& content)
    {
        const fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    test::TempFolder temp{"pelvonar-files"};
    fs::path dir = temp.Path();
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
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, dir / ("pelvonar-" + std::to_string(::getuid())));
    EXPECT_THROW(CreateTempFile("x", ".zdxdev"), fs::filesystem_error);
    EXPECT_TRUE(fs::is_empty(elsewhere));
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

    // A folder that cannot be written leaves the old file as it was.
    fs::permissions(dir / "presets", fs::perms::owner_read | fs::perms::owner_exec);
    if (::access((dir / "presets").c_str(), W_OK) != 0) // root can write anyway
    {
        EXPECT_THROW(WriteFileAtomically(p.string(), "<Preset>3</Preset>"), fs::filesystem_error);
        EXPECT_EQ(ReadFile(p.string()), "<Preset>2</Preset>");
    }
    fs::permissions(dir / "presets", fs::perms::owner_all);

    Write("blocker", "file");
    EXPECT_THROW(WriteFileAtomically((dir / "blocker" / "x").string(), "y"), fs::filesystem_error);
    EXPECT_THROW(WriteFileAtomically((dir / "presets").string() + "/", "y"), fs::filesystem_error);
}
} // namespace
} // namespace ZADRIX
