#include "foundation/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace ZADRIX
{

namespace fs = std::filesystem;

namespace
{
constexpr size_t kBlockSize = 65536;
constexpr auto kTemporaryLifetime = std::chrono::hours(24);

std::string AbsoluteEnv(const char* name)
{
    const char* v = std::getenv(name);
    if (v == nullptr || v[0] != '/') return {};
    return v;
}

fs::path WithoutTrailingSeparator(fs::path p)
{
    if (!p.has_filename() && p != p.root_path()) p = p.parent_path();
    return p;
}

// The Documents entry of user-dirs.dirs: a quoted absolute path or one that
// starts with $HOME/. Empty when absent or when it names the home folder itself,
// which is how that file says "no such folder".
std::string DocumentsFromUserDirs(const std::string& home)
{
    std::string config = AbsoluteEnv("XDG_CONFIG_HOME");
    if (config.empty())
    {
        if (home.empty()) return {};
        config = home + "/.config";
    }
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line))
    {
        const size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line.compare(at, key.size(), key) != 0) continue;
        std::string value = line.substr(at + key.size());
        if (value.size() < 2 || value.front() != '"') return {};
        const size_t close = value.find('"', 1);
        if (close == std::string::npos) return {};
        value = value.substr(1, close - 1);
        if (value.rfind("$HOME", 0) == 0)
        {
            if (home.empty()) return {};
            value = home + value.substr(5);
        }
        if (value.empty() || value.front() != '/') return {};
        const fs::path p = WithoutTrailingSeparator(fs::path(value).lexically_normal());
        if (!home.empty() && p == WithoutTrailingSeparator(fs::path(home).lexically_normal())) return {};
        return p.string();
    }
    return {};
}

fs::file_status StatusOrRaise(const fs::path& p)
{
    std::error_code ec;
    const fs::file_status st = fs::status(p, ec);
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
        throw fs::filesystem_error("status", p, ec);
    return st;
}

uint64_t MonotonicMicroseconds()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

[[noreturn]] void Raise(const char* what, const fs::path& p, int error)
{
    throw fs::filesystem_error(what, p, std::error_code(error, std::generic_category()));
}

void RemoveStaleEntries(const fs::path& folder)
{
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code timeError;
        const auto written = it->symlink_status(timeError).type() == fs::file_type::symlink
                                 ? now - kTemporaryLifetime - std::chrono::seconds(1)
                                 : fs::last_write_time(it->path(), timeError);
        if (!timeError && now - written > kTemporaryLifetime)
        {
            std::error_code removeError;
            fs::remove_all(it->path(), removeError);
        }
    }
}

void CheckExtension(const std::string& extension)
{
    if (extension.find('/') != std::string::npos || extension.find('\0') != std::string::npos)
        Raise("temporary file extension", extension, EINVAL);
}

// A file being written under a name that must not outlive a failure: closed and removed on
// every way out (an error raised, an allocation that fails) unless it is kept.
class UnfinishedFile
{
  public:
    UnfinishedFile(fs::path path, int fd) : mPath(std::move(path)), mFd(fd) {}
    UnfinishedFile(const UnfinishedFile&) = delete;
    UnfinishedFile& operator=(const UnfinishedFile&) = delete;
    ~UnfinishedFile()
    {
        if (mFd >= 0) ::close(mFd);
        if (!mKept) ::unlink(mPath.c_str());
    }
    // 0, or the error close reports (a write the disk refused late).
    int Close()
    {
        const int result = ::close(mFd);
        mFd = -1;
        return result == 0 ? 0 : errno;
    }
    void Keep() { mKept = true; }

  private:
    fs::path mPath;
    int mFd;
    bool mKept = false;
};

// 0 once every byte is written, else the error that stopped it.
int WriteAll(int fd, const char* data, size_t size)
{
    size_t written = 0;
    while (written < size)
    {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        written += static_cast<size_t>(n);
    }
    return 0;
}

// Makes (or finds) folder as the private folder: 0 when it is a real folder of ours that
// nobody else can enter, else the error that refuses it. In a shared folder another user
// may have made the name first.
int MakePrivateFolder(const fs::path& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    struct stat st
    {
    };
    if (::lstat(folder.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return EACCES;
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return errno;
    return 0;
}

// The file a path names once the symbolic links of its last component are followed, so a
// write replaces that file and leaves the links in place. A dangling link names the file it
// would make.
fs::path FollowLinks(fs::path p)
{
    for (int hops = 0; hops < 40; ++hops) // the kernel's own limit on a chain of links
    {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) Raise("write file", p, ec.value());
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    Raise("write file", p, ELOOP);
}
} // namespace

std::string getDocumentsDir()
{
    const std::string home = AbsoluteEnv("HOME");
    const std::string fromUserDirs = DocumentsFromUserDirs(home);
    if (!fromUserDirs.empty()) return fromUserDirs;
    if (home.empty()) return {};
    return (fs::path(home) / "Documents").string();
}

namespace
{
// A descriptor of the regular file at path, or -1. Opened without blocking: opening a FIFO for
// reading would wait for a writer. The check is made on what was opened.
int OpenRegularFile(const std::string& path, struct stat& st)
{
    if (path.empty() || path.find('\0') != std::string::npos) return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Up to size bytes into data; the count read, or -1 on an error.
ssize_t ReadSome(int fd, char* data, size_t size)
{
    while (true)
    {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

struct ClosingDescriptor
{
    int fd;
    ~ClosingDescriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};
} // namespace

std::string ReadFile(const std::string& path, const std::string& stopAt, bool excludeStop)
{
    struct stat st
    {
    };
    const ClosingDescriptor file{OpenRegularFile(path, st)};
    if (file.fd < 0) return {};
    std::string result;
    std::string carry;
    std::vector<char> block(kBlockSize);
    const size_t keep = stopAt.empty() ? 0 : stopAt.size() - 1;
    while (true)
    {
        const ssize_t n = ReadSome(file.fd, block.data(), block.size());
        if (n <= 0) break;
        const size_t got = static_cast<size_t>(n);
        if (stopAt.empty())
        {
            result.append(block.data(), got);
            continue;
        }
        std::string combined = std::move(carry);
        combined.append(block.data(), got);
        const size_t found = combined.find(stopAt);
        if (found != std::string::npos)
        {
            result.append(combined, 0, found);
            if (!excludeStop) result += stopAt;
            return result;
        }
        if (combined.size() > keep)
        {
            result.append(combined, 0, combined.size() - keep);
            carry = combined.substr(combined.size() - keep);
        }
        else
            carry = std::move(combined);
    }
    result += carry;
    return result;
}

std::optional<std::string> ReadFileHead(const std::string& path, const std::string& stopAt,
                                        std::size_t maxBytes, const std::atomic<bool>* cancel)
{
    constexpr size_t kHeadBlock = 4096;
    struct stat st
    {
    };
    const ClosingDescriptor file{OpenRegularFile(path, st)};
    if (file.fd < 0) return std::string();
    std::string head;
    while (head.size() < maxBytes)
    {
        if (cancel && cancel->load(std::memory_order_acquire)) return std::nullopt;
        const size_t from = head.size();
        const size_t want = std::min(kHeadBlock, maxBytes - from);
        head.resize(from + want);
        const ssize_t n = ReadSome(file.fd, head.data() + from, want);
        head.resize(from + (n > 0 ? static_cast<size_t>(n) : 0));
        if (n <= 0) break;
        if (stopAt.empty()) continue;
        // The marker may begin in the block before.
        const size_t searchFrom = from >= stopAt.size() ? from - stopAt.size() + 1 : 0;
        if (const size_t found = head.find(stopAt, searchFrom); found != std::string::npos)
        {
            head.resize(found + stopAt.size());
            break;
        }
    }
    return head;
}

std::optional<std::string> ReadRegularFile(const std::string& path, std::uintmax_t maxBytes, bool* larger,
                                           const StopCheck& stop)
{
    if (larger) *larger = false;
    struct stat st
    {
    };
    const ClosingDescriptor file{OpenRegularFile(path, st)};
    if (file.fd < 0 || st.st_size < 0) return std::nullopt;
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes)
    {
        if (larger) *larger = true;
        return std::nullopt;
    }
    std::string text;
    text.reserve(static_cast<size_t>(st.st_size));
    std::vector<char> block(kBlockSize);
    while (true)
    {
        if (stop()) return std::nullopt;
        const ssize_t n = ReadSome(file.fd, block.data(), block.size());
        if (n < 0) return std::nullopt;
        if (n == 0) return text;
        if (text.size() + static_cast<size_t>(n) > maxBytes)
        {
            if (larger) *larger = true;
            return std::nullopt;
        }
        text.append(block.data(), static_cast<size_t>(n));
    }
}

void AddLineToFile(const std::string& path, const std::string& line)
{
    const fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::app);
    if (!out) return;
    out << line << '\n';
    out.flush();
}

fs::path GetPrivateTemporaryFolder()
{
    const std::string name = "pelvonar-" + std::to_string(::getuid());
    // The per-user runtime folder first; the shared temporary folders after it, each only
    // when its folder of our name is ours.
    const std::string bases[] = {AbsoluteEnv("XDG_RUNTIME_DIR"), AbsoluteEnv("TMPDIR"), "/tmp"};
    fs::path refused = fs::path("/tmp") / name;
    int error = ENOENT;
    for (const std::string& base : bases)
    {
        std::error_code ec;
        if (base.empty() || !fs::is_directory(base, ec)) continue;
        const fs::path folder = fs::path(base) / name;
        const int made = MakePrivateFolder(folder);
        if (made == 0) return folder;
        refused = folder;
        error = made;
    }
    Raise("private temporary folder", refused, error);
}

fs::path GetTemporaryFilePath()
{
    const fs::path folder = GetPrivateTemporaryFolder();
    RemoveStaleEntries(folder);
    for (uint64_t count = MonotonicMicroseconds();; ++count)
    {
        const fs::path p = folder / std::to_string(count);
        if (::mkdir(p.c_str(), 0700) == 0) return p;
        if (errno != EEXIST) Raise("create temporary folder", p, errno);
    }
}

std::string CreateTempFile(const std::string& text, const std::string& extension)
{
    CheckExtension(extension);
    const fs::path folder = GetPrivateTemporaryFolder();
    RemoveStaleEntries(folder);
    for (uint64_t count = MonotonicMicroseconds();; ++count)
    {
        const fs::path p = folder / (std::to_string(count) + extension);
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            if (errno == EEXIST) continue;
            Raise("create temporary file", p, errno);
        }
        // A full disk must not leave an empty or half-written file that a paste would read.
        UnfinishedFile file(p, fd);
        int error = WriteAll(fd, text.data(), text.size());
        if (error == 0) error = WriteAll(fd, "\n", 1);
        if (error == 0) error = file.Close();
        if (error != 0) Raise("write temporary file", p, error);
        file.Keep();
        return p.string();
    }
}

bool IsSinglePathComponent(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

void WriteFileAtomically(const std::string& path, const std::string& text, NewFileAccess access)
{
    if (!fs::path(path).has_filename()) Raise("write file", path, EISDIR);
    const fs::path target = FollowLinks(path);
    if (!target.has_filename()) Raise("write file", target, EISDIR);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    fs::create_directories(folder);

    // The replaced file's permissions carry over; a new file gets the umask's default, or
    // stays its owner's alone.
    struct stat st
    {
    };
    const bool replacing = ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    const mode_t mode = replacing ? st.st_mode & 0777 : access == NewFileAccess::OwnerOnly ? 0600 : 0666;

    static std::atomic<uint64_t> counter{0};
    fs::path temporary;
    int fd = -1;
    while (fd < 0)
    {
        std::string name = ".";
        name += target.filename().string();
        name += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        temporary = folder / name;
        // Created with no more access than the final mode (under the umask), so nobody can
        // open the text while it is being written who could not read the file afterwards.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) Raise("write file", temporary, errno);
    }
    UnfinishedFile file(temporary, fd);
    // The umask may have taken bits the replaced file had.
    if (replacing && ::fchmod(fd, mode) != 0) Raise("write file", target, errno);
    if (const int error = WriteAll(fd, text.data(), text.size())) Raise("write file", target, error);
    if (::fsync(fd) != 0) Raise("write file", target, errno);
    if (const int error = file.Close()) Raise("write file", target, error);
    if (::rename(temporary.c_str(), target.c_str()) != 0) Raise("write file", target, errno);
    file.Keep();

    // The rename lives in the folder's entries: until they reach the disk, a crash can bring
    // back the old file. A folder we may not open for reading is left to the system.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        const int synced = ::fsync(folderFd);
        const int error = errno;
        ::close(folderFd);
        // EINVAL: a file system that cannot flush a folder.
        if (synced != 0 && error != EINVAL) Raise("write file", target, error);
    }
}

bool PathIsValid(const fs::path& path)
{
    if (path.empty()) return false;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec) return false;
    return st.type() == fs::file_type::directory || st.type() == fs::file_type::block ||
           st.type() == fs::file_type::regular;
}

bool FileHasExtension(const fs::path& path, const std::string& extension)
{
    const std::string name = path.filename().string();
    const size_t dot = name.rfind('.');
    const std::string own = dot == std::string::npos ? std::string() : name.substr(dot);
    if (own.size() != extension.size()) return false;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < own.size(); ++i)
        if (lower(own[i]) != lower(extension[i])) return false;
    return true;
}

namespace
{
// Absolute, with "." and ".." resolved by name and no trailing separator, so
// "<folder>/../x" is not taken for a file inside the folder.
fs::path Normalised(const fs::path& p)
{
    return WithoutTrailingSeparator(fs::absolute(p).lexically_normal());
}
} // namespace

bool FileIsInFolder(const fs::path& file, const fs::path& folder, bool recursive)
{
    if (!fs::is_directory(StatusOrRaise(folder))) return false;
    const fs::path f = Normalised(file);
    const fs::path d = Normalised(folder);
    if (!recursive) return f.parent_path() == d;
    auto fi = f.begin();
    for (auto di = d.begin(); di != d.end(); ++di, ++fi)
    {
        if (fi == f.end() || *fi != *di) return false;
    }
    return true;
}

bool PathsAreEqualAndValid(const fs::path& a, const fs::path& b)
{
    const bool aIsFolder = fs::is_directory(StatusOrRaise(a));
    const bool bIsFolder = fs::is_directory(StatusOrRaise(b));
    if (!aIsFolder && !bIsFolder) return a == b;
    if (!PathIsValid(a) || !PathIsValid(b)) return false;
    return fs::canonical(a) == fs::canonical(b);
}

} // namespace ZADRIX
