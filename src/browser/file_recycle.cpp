#include "browser/file_recycle.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace ZADRIX
{

namespace fs = std::filesystem;

namespace
{

// An environment folder counts only when absolute, as the XDG rules ask.
fs::path AbsoluteEnv(const char* name)
{
    const char* v = std::getenv(name);
    if (v == nullptr || v[0] != '/') return {};
    return fs::path(v);
}

fs::path Tidy(const fs::path& p)
{
    fs::path t = p.lexically_normal();
    if (!t.has_filename() && t != t.root_path()) t = t.parent_path();
    return t;
}

// The canonical form where it can be had, else the tidied path itself.
fs::path Resolved(const fs::path& p)
{
    std::error_code ec;
    fs::path r = fs::weakly_canonical(p, ec);
    return ec ? Tidy(p) : Tidy(r);
}

bool IsInside(const fs::path& path, const fs::path& folder)
{
    auto pi = path.begin();
    for (auto fi = folder.begin(); fi != folder.end(); ++fi, ++pi)
        if (pi == path.end() || *pi != *fi) return false;
    return true;
}

bool DeviceOf(const fs::path& p, dev_t& dev)
{
    struct stat st
    {
    };
    if (::stat(p.c_str(), &st) != 0) return false;
    dev = st.st_dev;
    return true;
}

// The device of the nearest folder of p that exists.
bool DeviceOfNearest(fs::path p, dev_t& dev)
{
    for (;;)
    {
        if (DeviceOf(p, dev)) return true;
        if (p == p.parent_path() || p.empty()) return false;
        p = p.parent_path();
    }
}

// Creates a folder (mode 0700) unless it is there; true when it is a real
// folder (not a link) afterwards.
bool EnsurePrivateFolder(const fs::path& p)
{
    if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st
    {
    };
    return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The mount's top folder: the highest folder above p on p's device.
fs::path MountTop(const fs::path& folder, dev_t dev)
{
    fs::path top = folder;
    while (top != top.root_path())
    {
        dev_t d{};
        if (!DeviceOf(top.parent_path(), d) || d != dev) break;
        top = top.parent_path();
    }
    return top;
}

// Percent-encodes everything but unreserved characters and "/".
std::string EscapePath(const std::string& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (plain)
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string LocalTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

enum class MoveResult
{
    Moved,
    Taken, // the name is in use: try the next one
    Failed
};

// One rename that never replaces an existing entry.
MoveResult MoveWithoutReplacing(const fs::path& from, const fs::path& to, bool isFolder)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return MoveResult::Moved;
    if (errno == EEXIST) return MoveResult::Taken;
    if (errno != EINVAL && errno != ENOSYS) return MoveResult::Failed;
    // A file system without the no-replace rename: a file is linked (which
    // refuses an existing name) and then unlinked at its old place.
    if (!isFolder)
    {
        if (::link(from.c_str(), to.c_str()) != 0)
            return errno == EEXIST ? MoveResult::Taken : MoveResult::Failed;
        if (::unlink(from.c_str()) != 0)
        {
            ::unlink(to.c_str());
            return MoveResult::Failed;
        }
        return MoveResult::Moved;
    }
    // A folder cannot be linked; the reserved .trashinfo keeps other trash
    // users off this name, and an entry that is there already is left alone.
    struct stat st
    {
    };
    if (::lstat(to.c_str(), &st) == 0) return MoveResult::Taken;
    return ::rename(from.c_str(), to.c_str()) == 0 ? MoveResult::Moved : MoveResult::Failed;
}

struct Trash
{
    fs::path Folder; // holds files/ and info/
    fs::path Top;    // what the Path= of a .trashinfo is relative to; empty: absolute
    fs::path Entry;  // with Top: the entry in its folder's real path, as Path= names it
};

bool FindTrash(const fs::path& entry, Trash& trash)
{
    fs::path data = AbsoluteEnv("XDG_DATA_HOME");
    const fs::path home = AbsoluteEnv("HOME");
    if (data.empty())
    {
        if (home.empty()) return false;
        data = home / ".local" / "share";
    }
    const fs::path homeTrash = Tidy(data / "Trash");

    dev_t entryDev{}, homeDev{};
    if (!DeviceOf(entry.parent_path(), entryDev)) return false;
    if (!DeviceOfNearest(homeTrash, homeDev)) return false;
    if (entryDev == homeDev)
    {
        trash.Folder = homeTrash;
        std::error_code ec;
        fs::create_directories(homeTrash.parent_path(), ec);
        return !ec && EnsurePrivateFolder(homeTrash) && EnsurePrivateFolder(homeTrash / "files") &&
               EnsurePrivateFolder(homeTrash / "info");
    }
    // The mount's top is found on the folder's real path: a folder reached through a link that
    // points into another mount lies under that mount's top, not under the link.
    std::error_code ec;
    const fs::path folder = fs::canonical(entry.parent_path(), ec);
    if (ec) return false;
    trash.Top = MountTop(folder, entryDev);
    trash.Entry = folder / entry.filename();
    const std::string uid = std::to_string(::getuid());
    // An administrator's shared trash, "$top/.Trash" (a real folder with the sticky bit), holds a
    // folder per user and comes first; without it, the user's own "$top/.Trash-$uid".
    const auto usable = [](const fs::path& p)
    {
        struct stat st
        {
        };
        return EnsurePrivateFolder(p) && ::lstat(p.c_str(), &st) == 0 && st.st_uid == ::getuid() &&
               EnsurePrivateFolder(p / "files") && EnsurePrivateFolder(p / "info");
    };
    struct stat shared
    {
    };
    const fs::path sharedTrash = trash.Top / ".Trash";
    if (::lstat(sharedTrash.c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX) != 0)
    {
        trash.Folder = sharedTrash / uid;
        if (usable(trash.Folder)) return true;
    }
    trash.Folder = trash.Top / (".Trash-" + uid);
    return usable(trash.Folder);
}

} // namespace

bool FileRecycle(const fs::path& path)
{
    if (path.empty()) return false;
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) return false;
    // "/data/Drums/" names the folder Drums, not an empty name inside it.
    const fs::path entry = Tidy(absolute);
    if (entry == entry.root_path() || !entry.has_filename()) return false;

    const fs::file_status st = fs::status(entry, ec);
    if (ec || !fs::exists(st)) return false;

    Trash trash;
    if (!FindTrash(entry, trash)) return false;

    // Neither the home folder nor the trash (or anything holding it) goes into the trash.
    const fs::path resolved = Resolved(entry);
    const fs::path home = AbsoluteEnv("HOME");
    const fs::path trashResolved = Resolved(trash.Folder);
    if ((!home.empty() && resolved == Resolved(home)) || IsInside(trashResolved, resolved) ||
        IsInside(resolved, trashResolved))
        return false;

    const fs::path name = entry.filename();
    const std::string stem = name.stem().string();
    const std::string extension = name.extension().string();
    const bool isFolder = fs::is_directory(st);
    const std::string stored =
        trash.Top.empty() ? entry.string() : trash.Entry.lexically_relative(trash.Top).string();
    const std::string info =
        "[Trash Info]\nPath=" + EscapePath(stored) + "\nDeletionDate=" + LocalTimeText() + "\n";

    for (unsigned long n = 0;; ++n)
    {
        const std::string candidate = n == 0 ? name.string() : stem + " " + std::to_string(n) + extension;
        const fs::path infoPath = trash.Folder / "info" / (candidate + ".trashinfo");
        const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            if (errno == EEXIST) continue;
            return false;
        }
        const bool written = WriteAll(fd, info);
        const bool closed = ::close(fd) == 0;
        if (!written || !closed)
        {
            ::unlink(infoPath.c_str());
            return false;
        }
        const MoveResult moved = MoveWithoutReplacing(entry, trash.Folder / "files" / candidate, isFolder);
        if (moved == MoveResult::Moved) return true;
        ::unlink(infoPath.c_str());
        if (moved == MoveResult::Failed) return false;
    }
}

} // namespace ZADRIX
