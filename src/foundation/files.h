#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "foundation/stop_check.h"

namespace ZADRIX
{

// The user's Documents folder: XDG_DOCUMENTS_DIR from user-dirs.dirs, else
// $HOME/Documents. Empty when neither can be had; never relative, never created here.
std::string getDocumentsDir();

// The file's bytes; with a non-empty stopAt only up to its first occurrence
// (the marker itself kept unless excludeStop). Reads in 64 KiB blocks and stops
// at the block holding the marker. Empty when the file cannot be opened or is no
// regular file (a FIFO, a device, a folder): it is opened without waiting and
// checked once open, so whatever stands at the path then is what is checked.
std::string ReadFile(const std::string& path, const std::string& stopAt = "", bool excludeStop = true);

// The beginning of a regular file, opened and checked as ReadFile does: its bytes up to and
// including the first occurrence of stopAt (when not empty), never more than maxBytes, so a huge
// file or one without the marker costs no more than a small one. Empty when the file cannot be
// opened or is no regular file. Reads in small blocks and checks cancel (when given) before each:
// none once it is set, so a reader that is told to stop is never held up by the file.
std::optional<std::string> ReadFileHead(const std::string& path, const std::string& stopAt,
                                        std::size_t maxBytes, const std::atomic<bool>* cancel = nullptr);

// The whole of a regular file of at most maxBytes, opened and checked as ReadFile
// does; none for anything else (no file, a FIFO, a device, a larger file, a read
// error). A file that grows past maxBytes while it is read is refused as well, its
// read ending there; larger (when given) tells that case and a file found larger at
// once from the others. Asks stop before each block of 64 KiB: none once it is raised.
std::optional<std::string> ReadRegularFile(const std::string& path, std::uintmax_t maxBytes,
                                           bool* larger = nullptr, const StopCheck& stop = {});

// Appends line and a line feed, creating missing parent folders (which raises
// std::filesystem::filesystem_error on failure). An unopenable file is left alone.
void AddLineToFile(const std::string& path, const std::string& line);

// The private per-user folder that holds temporary and clipboard files, mode
// 0700, named for the user in the first of $XDG_RUNTIME_DIR, TMPDIR and /tmp that
// is an absolute folder where that name is (or can be made) a real folder of ours:
// another user may have taken the name in a shared folder first. Created on first
// use; raises filesystem_error when no place will do. Entries older than a day are
// removed whenever a new one is made.
std::filesystem::path GetPrivateTemporaryFolder();

// A new, empty folder inside the private folder, named by the monotonic clock's
// count in whole microseconds.
std::filesystem::path GetTemporaryFilePath();

// A new file inside the private folder named by the monotonic clock's count in
// whole microseconds followed directly by extension (".zdxdev"), created
// exclusively with mode 0600, holding text and one line feed. Returns its path;
// on a failure (a full disk) no file is left behind.
std::string CreateTempFile(const std::string& text, const std::string& extension);

// Whether a name that came from the user or from a file (a preset, folder or
// theme name) can be used as one path component: not empty, no "/" or NUL, not
// "." or "..". Anything else could reach outside the folder it is meant for.
bool IsSinglePathComponent(const std::string& name);

// Who may read a file that WriteFileAtomically makes; a file it replaces keeps its
// own permissions.
enum class NewFileAccess
{
    UserDefault, // 0666 less the umask, like any file the user saves
    OwnerOnly,   // 0600, for files that hold what nobody else should read
};

// Replaces the file with text in one step: a new file in the same folder, then
// rename over the old one, so a crash or a full disk never leaves half a file.
// A symbolic link is written through: the file it names is replaced, in that
// file's folder, and the link stays. Creates missing parent folders. Raises
// std::filesystem::filesystem_error on failure, leaving any old file as it was;
// only flushing the folder after the rename can fail with the new text in place.
void WriteFileAtomically(const std::string& path, const std::string& text,
                         NewFileAccess access = NewFileAccess::UserDefault);

// True for an existing folder, block device or regular file. Never raises.
bool PathIsValid(const std::filesystem::path& path);

// The file name's extension from its last dot (dot included, empty when none)
// equals extension, ignoring ASCII case.
bool FileHasExtension(const std::filesystem::path& path, const std::string& extension);

// Whether file lies in folder (directly, or at any depth with recursive; the
// folder counts as lying in itself). Both are made absolute against the
// working folder and "." and ".." are resolved by name; links are not followed.
bool FileIsInFolder(const std::filesystem::path& file, const std::filesystem::path& folder, bool recursive);

// Unless one of them is an existing folder, the paths as written are compared;
// otherwise both must exist and their canonical forms are compared.
bool PathsAreEqualAndValid(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace ZADRIX
