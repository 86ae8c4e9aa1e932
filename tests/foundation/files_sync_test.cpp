// What an atomic write asks of the disk, in order. This program puts its own fsync
// and rename in front of the C library's: they note each call while noting is on
// and pass every call on.
#include "foundation/files.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
std::atomic<bool> noting{false};
std::mutex callsMutex;
std::vector<std::string> calls;

void Note(std::string call)
{
    if (!noting.load()) return;
    std::lock_guard lock(callsMutex);
    calls.push_back(std::move(call));
}

std::string Inode(ino_t inode)
{
    return std::to_string(static_cast<unsigned long long>(inode));
}
} // namespace

extern "C" int fsync(int fd)
{
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    struct stat st
    {
    };
    if (fstat(fd, &st) == 0) Note((S_ISDIR(st.st_mode) ? "fsync folder " : "fsync file ") + Inode(st.st_ino));
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    static const auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    Note("rename");
    return real(from, to);
}

namespace ZADRIX
{
namespace
{
namespace fs = std::filesystem;

// The new text reaches the disk before the rename, and the rename itself after it: the folder
// that holds the file (through a link, the folder of the file it names) is flushed last.
TEST(AtomicWrite, FlushesTheFileThenRenamesThenFlushesItsFolder)
{
    const test::TempFolder temp("pelvonar-sync");
    const fs::path dir = temp.Path();
    fs::create_directories(dir / "real");
    fs::create_directories(dir / "links");
    fs::create_symlink("../real/target", dir / "links" / "link");
    const auto inode = [](const fs::path& p)
    {
        struct stat st
        {
        };
        return ::stat(p.c_str(), &st) == 0 ? Inode(st.st_ino) : std::string("none");
    };
    for (const fs::path& written : {dir / "real" / "target", dir / "links" / "link"})
    {
        calls.clear();
        noting = true;
        WriteFileAtomically(written.string(), "text");
        noting = false;
        const std::vector<std::string> expected = {"fsync file " + inode(dir / "real" / "target"), "rename",
                                                   "fsync folder " + inode(dir / "real")};
        EXPECT_EQ(calls, expected) << written;
    }
}
} // namespace
} // namespace ZADRIX
