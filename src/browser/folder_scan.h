// The parts of a folder scan that need no browser: completing a request,
// listing a folder, the folder chain and the search words. Every function
// here may run on a scan worker; none raises on a file-system error.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace ZADRIX
{

// What a scan is asked for: the root of the folder bar, the folder to list,
// the search text as typed, and an entry to select once the result is shown.
struct UpdateFileListRequest
{
    std::filesystem::path RootFolder;
    std::filesystem::path CurrentFolder;
    std::string Search;
    std::filesystem::path SelectPath;
};

// One accepted disk entry of a listing.
struct FileListType
{
    std::string Path;
    bool IsFolder = false;
};

// ASCII A-Z to a-z; every other byte (UTF-8 included) stays.
std::string LowercaseASCII(std::string text);

// The lowercased search text split at white space; none for a blank text.
std::vector<std::string> SearchWords(const std::string& search);

// Whether any word occurs in the lowercased text.
bool ContainsAnyWord(const std::string& text, const std::vector<std::string>& words);

// Fills the gaps of a request from the browser's root and current folder, so
// that its current folder always lies inside its root: a path to select
// whose folder exists moves there and drops the search; a current folder
// outside the root makes its parent (or itself) the root; an invalid one
// falls back to the root; an empty root becomes the browser's root or the
// Documents folder. Runs on the user-interface thread; tests single paths only.
UpdateFileListRequest CompleteFileListRequest(const UpdateFileListRequest& request,
                                              const std::filesystem::path& browserRoot,
                                              const std::filesystem::path& browserCurrent);

// The folders from root down to current, root first (root as given, the
// others canonical). The walk up from current ends at root, at the
// file-system root (when current does not lie inside root) or when cancel is
// set; false then, and chain holds what was found.
bool FolderChain(const std::filesystem::path& root, const std::filesystem::path& current,
                 const std::atomic<bool>& cancel, std::vector<std::filesystem::path>& chain);

// Appends the folders and files of folder (all levels below it when
// recursive, never following links to folders) in the order the file system
// gives them. A folder is always taken; a regular file when its lowercased
// extension equals one of lowercaseExtensions (each with its dot). Entries
// whose status cannot be had (dangling links, loops, no permission) are
// skipped; a folder that cannot be read ends the listing of that folder
// (one level) or is passed over (recursive). False when cancel was seen.
bool ListFolder(const std::filesystem::path& folder, bool recursive,
                const std::vector<std::string>& lowercaseExtensions, const std::atomic<bool>& cancel,
                std::vector<FileListType>& out);

} // namespace ZADRIX
