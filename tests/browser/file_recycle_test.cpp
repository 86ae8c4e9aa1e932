#include "browser/file_recycle.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sys/stat.h>
#include <thread>

#include "browser_fixture.h"
#include "foundation/files.h"
#include "support/child_process.h"

namespace ZADRIX::test
{
namespace
{

// A temporary HOME whose trash lies on the same mount as the files.
class Trash : public TempFolder
{
  protected:
    // Saves whichever of HOME and XDG_DATA_HOME are set before overwriting them, so TearDown can
    // restore them; XDG_DATA_HOME is removed so the trash location follows HOME alone.
    void SetUp() override
    {
        TempFolder::SetUp();
        // Only variables that are present are stored; one that was absent gets no entry and so
        // stays unset after TearDown.
        for (const char* name : {"HOME", "XDG_DATA_HOME"})
            if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
        home = Folder("home");
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        // This is only a path: nothing creates the trash here, so a test that needs files/ or
        // info/ in advance makes them itself.
        trash = home / ".local/share/Trash";
    }
    // Both variables are unset first, so one that was absent before the test is absent again
    // afterwards; only the saved ones are set back.
    void TearDown() override
    {
        ::unsetenv("HOME");
        ::unsetenv("XDG_DATA_HOME");
        for (const auto& [name, value] : saved)
            ::setenv(name.c_str(), value.c_str(), 1);
        TempFolder::TearDown();
    }
    // Reads the record for a trashed entry, whose file in info/ is its trashed name plus
    // ".trashinfo".
    std::string Info(const std::string& name)
    {
        return ReadFile((trash / "info" / (name + ".trashinfo")).string());
    }

    // Pairs of variable name and the value it had at SetUp.
    std::vector<std::pair<std::string, std::string>> saved;
    fs::path home, trash;
};

TEST_F(Trash, NamesAreTakenInTurnAndNothingIsReplaced)
{
    struct Case
    {
        std::string file;
        // Each is written with "old " plus its name, so an overwrite would show in its content.
        std::vector<std::string> present; // already in the trash
        std::string expected;
    } cases[] = {
        {"kick.wav", {}, "kick.wav"},
        {"kick.wav", {"kick.wav"}, "kick 1.wav"},
        {"kick.wav", {"kick.wav", "kick 1.wav"}, "kick 2.wav"},
        {"a.b.wav", {"a.b.wav", "a.b 1.wav"}, "a.b 2.wav"},
        {".hidden", {".hidden"}, ".hidden 1"},
        {"noext", {"noext"}, "noext 1"},
    };
    // Advances once per case and is passed to Numbered when naming the source folder, so each
    // case's source sits in its own folder.
    int round = 0;
    for (const Case& c : cases)
    {
        // Clearing and remaking files/ and info/ keeps each case independent of the one before.
        fs::remove_all(trash);
        fs::create_directories(trash / "files");
        fs::create_directories(trash / "info");
        for (const std::string& name : c.present)
            File("home/.local/share/Trash/files/" + name, "old " + name);
        const fs::path source = File(Numbered("src", round++) + "/" + c.file, "new");
        ASSERT_TRUE(FileRecycle(source)) << c.file;
        EXPECT_FALSE(fs::exists(source));
        EXPECT_EQ(ReadFile((trash / "files" / c.expected).string()), "new") << c.file;
        // Every entry already in the trash must keep its old content: nothing is replaced.
        for (const std::string& name : c.present)
            EXPECT_EQ(ReadFile((trash / "files" / name).string()), "old " + name);
    }
}

// The Path line holds the source's absolute path with a space written as %20 and a percent sign as
// %25. DeletionDate follows in the form YYYY-MM-DDThh:mm:ss, and the info folder is made with mode
// 0700.
TEST_F(Trash, TrashInfoHoldsTheEncodedPathAndTheTime)
{
    const fs::path source = File("my samples/kick 100%.wav");
    ASSERT_TRUE(FileRecycle(source));
    const std::string info = Info("kick 100%.wav");
    const std::string escaped = (dir / "my%20samples/kick%20100%25.wav").string();
    // rfind from position 0 equals 0 only if the record begins with the header, then the Path
    // line, then the DeletionDate key, in that order.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + escaped + "\nDeletionDate=", 0), 0u) << info;
    // The regex is anchored at the end, so the date line must be the last line and end with a
    // newline.
    EXPECT_TRUE(
        std::regex_search(info, std::regex("\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$")))
        << info;
    struct stat st
    {
    };
    ASSERT_EQ(::stat((trash / "info").c_str(), &st), 0);
    // Only the permission bits are compared, not the file type bits.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A trailing separator must not empty the name: "Drums/" is trashed as "Drums", and Path records
// it without the slash. The second call finds "Drums" taken and uses "Drums 1".
TEST_F(Trash, FoldersMoveWholeAndTrailingSeparatorsNameTheFolder)
{
    File("Drums/kick.wav", "k");
    File("Drums/sub/snare.wav", "s");
    ASSERT_TRUE(FileRecycle((dir / "Drums").string() + "/"));
    EXPECT_FALSE(fs::exists(dir / "Drums"));
    EXPECT_EQ(ReadFile((trash / "files/Drums/sub/snare.wav").string()), "s");
    EXPECT_NE(Info("Drums").find("Path=" + (dir / "Drums").string() + "\n"), std::string::npos);

    File("Drums/kick.wav", "k2");
    ASSERT_TRUE(FileRecycle(dir / "Drums"));
    EXPECT_EQ(ReadFile((trash / "files/Drums 1/kick.wav").string()), "k2");
}

// Each refused call must return false and leave everything in place: no HOME and no XDG_DATA_HOME,
// a missing file, an empty path, "/", the home folder with or without a trailing slash, the trash
// and its files folder.
TEST_F(Trash, RefusesWhatCannotOrMustNotGo)
{
    const fs::path file = File("keep.wav");
    ::unsetenv("HOME");
    EXPECT_FALSE(FileRecycle(file)); // no HOME and no XDG_DATA_HOME
    EXPECT_TRUE(fs::exists(file));
    ::setenv("HOME", home.c_str(), 1);

    EXPECT_FALSE(FileRecycle(dir / "missing.wav"));
    EXPECT_FALSE(FileRecycle(""));
    EXPECT_FALSE(FileRecycle("/"));
    EXPECT_FALSE(FileRecycle(home));
    EXPECT_FALSE(FileRecycle(home.string() + "/"));
    // Making the folders means the next two paths exist, so their refusal cannot come from their
    // being missing.
    fs::create_directories(trash / "files");
    EXPECT_FALSE(FileRecycle(trash));
    EXPECT_FALSE(FileRecycle(trash / "files"));
    EXPECT_TRUE(fs::exists(home));
    EXPECT_TRUE(fs::exists(trash / "files"));
    EXPECT_TRUE(fs::exists(file));
}

// With XDG_DATA_HOME set, the trash is data/Trash even though HOME is also set.
TEST_F(Trash, XdgDataHomeNamesTheTrash)
{
    const fs::path data = Folder("data");
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ASSERT_TRUE(FileRecycle(File("a.wav")));
    EXPECT_TRUE(fs::exists(data / "Trash/files/a.wav"));
    EXPECT_TRUE(fs::exists(data / "Trash/info/a.wav.trashinfo"));
}

// Two threads each trash 40 files, all named kick.wav but each with distinct content. Afterwards
// 80 distinct contents in files/ and 80 records in info/ show that no name was handed out twice
// and nothing was overwritten.
TEST_F(Trash, TwoThreadsTrashingTheSameNameLoseNothing)
{
    constexpr int kFiles = 40;
    std::vector<fs::path> left, right;
    for (int i = 0; i < kFiles; ++i)
    {
        left.push_back(File(Numbered("left", i) + "/kick.wav", Numbered("L", i)));
        right.push_back(File(Numbered("right", i) + "/kick.wav", Numbered("R", i)));
    }
    bool leftOk = true, rightOk = true;
    std::thread a(
        [&]
        {
            for (const fs::path& p : left)
                leftOk = FileRecycle(p) && leftOk;
        });
    std::thread b(
        [&]
        {
            for (const fs::path& p : right)
                rightOk = FileRecycle(p) && rightOk;
        });
    a.join();
    b.join();
    EXPECT_TRUE(leftOk);
    EXPECT_TRUE(rightOk);

    // A set collapses equal contents, so an overwritten file would leave fewer than 2 * kFiles
    // entries.
    std::set<std::string> contents;
    size_t infos = 0;
    for (const auto& entry : fs::directory_iterator(trash / "files"))
        contents.insert(ReadFile(entry.path().string()));
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(trash / "info"))
        ++infos;
    EXPECT_EQ(contents.size(), 2u * kFiles);
    EXPECT_EQ(infos, 2u * kFiles);
}

TEST_F(Trash, AnotherMountUsesItsOwnTrash)
{
    // /dev/shm is a mount of its own on most systems; without it there is nothing to show.
    struct stat shm
    {
    }, here{};
    // Skips unless /dev/shm exists, lies on a different device from the test folder and is
    // writable.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(dir.c_str(), &here) != 0 || shm.st_dev == here.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable mount";
    // The process id in the name keeps test runs that happen at the same time apart.
    const fs::path folder = fs::path("/dev/shm") / (Numbered("pelvonar-trash-", ::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "other.wav") << "o";
    // The per-user trash at the top of /dev/shm, named .Trash- followed by the user id.
    const fs::path mountTrash = fs::path("/dev/shm") / (Numbered(".Trash-", ::getuid()));
    // Recorded so that cleanup removes the mount's trash folder only if this test created it.
    const bool hadTrash = fs::exists(mountTrash);
    const bool moved = FileRecycle(folder / "other.wav");
    // Cleanup takes an error_code so a failed removal does not throw; the folder goes before the
    // checks, which only look at the trash.
    std::error_code ec;
    fs::remove_all(folder, ec);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(fs::exists(mountTrash / "files" / "other.wav"));
    const std::string info = ReadFile((mountTrash / "info" / "other.wav.trashinfo").string());
    // On a mount's own trash the path is relative to the mount's top.
    EXPECT_NE(info.find("Path=" + folder.lexically_relative("/dev/shm").string() + "/other.wav\n"),
              std::string::npos)
        << info;
    // Removes only the two entries this test added, leaving anything else in a shared trash alone.
    fs::remove(mountTrash / "files" / "other.wav", ec);
    fs::remove(mountTrash / "info" / "other.wav.trashinfo", ec);
    if (!hadTrash) fs::remove_all(mountTrash, ec);
}

// A mount of its own for the test (a small tmpfs in a child's private mount table), so that trash
// folders made at its top concern no other test.
class OtherMount : public Trash
{
  protected:
    // Runs body with mount mounted; skips where the child may not mount.
    void OnOtherMount(const std::function<void()>& body)
    {
        // A fresh empty folder, which the child mounts with fullBytes set to 1 << 20 (1048576).
        mount = Folder("mount");
        // The fixture's folder, whose device the child compares with the mount's.
        const fs::path here = dir;
        const bool ran = RunInChild({.fullBytes = 1 << 20, .folder = mount},
                                    [&]
                                    {
                                        struct stat top
                                        {
                                        }, base{};
                                        // If mount shares a device with the test folder, no mount
                                        // took place; body is skipped and the test passes without
                                        // checks.
                                        if (::stat(mount.c_str(), &top) != 0 ||
                                            ::stat(here.c_str(), &base) != 0 || top.st_dev == base.st_dev)
                                            return; // no mount of its own: nothing to show
                                        body();
                                    });
        EXPECT_TRUE(ran);
    }
    // Set afresh on each OnOtherMount call.
    fs::path mount;
};

// A file reached through a link to a folder on another mount goes to that mount's trash, at its
// top, with its path relative to the top; not into a trash beside the link's target.
TEST_F(OtherMount, AFolderLinkedFromElsewhereUsesTheTrashOfItsOwnMount)
{
    OnOtherMount(
        [&]
        {
            fs::create_directories(mount / "kits" / "808");
            std::ofstream(mount / "kits" / "808" / "kick.wav") << "k";
            const fs::path link = home / "linked";
            fs::create_symlink(mount / "kits" / "808", link);
            // The file is named through the link in home, but its folder lives on the other mount.
            ASSERT_TRUE(FileRecycle(link / "kick.wav"));
            const fs::path own = mount / (".Trash-" + std::to_string(::getuid()));
            EXPECT_TRUE(fs::exists(own / "files" / "kick.wav"));
            // No trash may be made in the linked folder itself.
            EXPECT_FALSE(fs::exists(mount / "kits" / "808" / (".Trash-" + std::to_string(::getuid()))));
            const std::string info = ReadFile((own / "info" / "kick.wav.trashinfo").string());
            EXPECT_NE(info.find("Path=kits/808/kick.wav\n"), std::string::npos) << info;
        });
}

// An administrator's shared trash at the mount's top (a folder with the sticky bit) holds a folder
// per user, which comes before the user's own .Trash-$uid; a shared trash without the sticky bit,
// or a link standing for it, is not used.
TEST_F(OtherMount, TheAdministratorsStickyTrashComesFirst)
{
    OnOtherMount(
        [&]
        {
            const std::string uid = std::to_string(::getuid());
            struct Case
            {
                const char* what;
                std::function<void()> prepare;
                // The trash folder the case expects, relative to the mount's top.
                fs::path expected; // relative to the mount
            } cases[] = {
                {"sticky",
                 [&]
                 {
                     // 01777 gives full rights plus the sticky bit, so the trash used is
                     // .Trash/<uid>.
                     fs::create_directories(mount / ".Trash");
                     ::chmod((mount / ".Trash").c_str(), 01777);
                 },
                 fs::path(".Trash") / uid},
                {"not sticky",
                 [&]
                 {
                     // The same folder without the sticky bit is passed over in favour of
                     // .Trash-<uid>.
                     fs::create_directories(mount / ".Trash");
                     ::chmod((mount / ".Trash").c_str(), 0777);
                 },
                 ".Trash-" + uid},
                {"a link",
                 [&]
                 {
                     // A sticky folder reached through a link named .Trash is not used either.
                     fs::create_directories(mount / "elsewhere");
                     ::chmod((mount / "elsewhere").c_str(), 01777);
                     fs::create_symlink(mount / "elsewhere", mount / ".Trash");
                 },
                 ".Trash-" + uid},
            };
            for (const Case& c : cases)
            {
                // Every case clears .Trash, elsewhere and .Trash-<uid> so that no earlier case's
                // folder is picked.
                for (const char* name : {".Trash", "elsewhere"})
                    fs::remove_all(mount / name);
                fs::remove_all(mount / (".Trash-" + uid));
                c.prepare();
                // Remade each round because the previous round moved it away.
                std::ofstream(mount / "snare.wav") << "s";
                ASSERT_TRUE(FileRecycle(mount / "snare.wav")) << c.what;
                EXPECT_TRUE(fs::exists(mount / c.expected / "files" / "snare.wav")) << c.what;
                EXPECT_NE(ReadFile((mount / c.expected / "info" / "snare.wav.trashinfo").string())
                              .find("Path=snare.wav\n"),
                          std::string::npos)
                    << c.what;
            }
        });
}

} // namespace
} // namespace ZADRIX::test
