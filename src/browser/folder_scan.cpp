/*
 * Answers folder scans with no browser involved. CompleteFileListRequest settles which root and
 * current folder a request means. FolderChain lists the folders from that root down to the current
 * one, and ListFolder collects accepted entries through Accepted and Walk. SearchWords and
 * ContainsAnyWord give ASCII case-blind name matching. File-system errors become plain results:
 * error codes replace exceptions, and a throwing foundation predicate counts as false.
 */
#include "browser/folder_scan.h"

#include <algorithm>
#include <sstream>
#include <system_error>

#include "foundation/files.h"

namespace ZADRIX
{

namespace fs = std::filesystem;

namespace
{

// The folder predicates of the foundation raise on unusual file-system
// errors (no permission, loops); here such a path simply does not qualify.
bool Inside(const fs::path& path, const fs::path& folder)
{
    try
    {
        return FileIsInFolder(path, folder, true);
    }
    catch (...)
    {
        return false;
    }
}

bool DirectlyInside(const fs::path& path, const fs::path& folder)
{
    try
    {
        return FileIsInFolder(path, folder, false);
    }
    catch (...)
    {
        return false;
    }
}

// fs::canonical fails on a missing or unresolvable path; the path as given is then used instead.
fs::path CanonicalOr(const fs::path& p)
{
    std::error_code ec;
    fs::path c = fs::canonical(p, ec);
    return ec ? p : c;
}

bool Accepted(const fs::directory_entry& entry, const std::vector<std::string>& extensions, bool& isFolder)
{
    std::error_code ec;
    // status follows links: a link to a folder is taken as a folder, and a dangling one is
    // skipped.
    const fs::file_status st = entry.status(ec);
    if (ec) return false;
    if (fs::is_directory(st))
    {
        isFolder = true;
        return true;
    }
    if (!fs::is_regular_file(st)) return false;
    isFolder = false;
    // extension() keeps the dot: "Kick.WAV" gives ".wav", so the list must hold lowercase entries
    // with their dots.
    const std::string ext = LowercaseASCII(entry.path().extension().string());
    if (ext.empty()) return false;
    return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

template <class Iterator>
bool Walk(Iterator it, const std::vector<std::string>& extensions, const std::atomic<bool>& cancel,
          std::vector<FileListType>& out)
{
    std::error_code ec;
    for (const Iterator end; it != end; it.increment(ec))
    {
        if (ec) return true; // a folder that cannot be read further ends the listing
        // Read once per entry; on cancel, the entries appended so far stay in out.
        if (cancel.load(std::memory_order_acquire)) return false;
        bool isFolder = false;
        if (Accepted(*it, extensions, isFolder)) out.push_back({it->path().string(), isFolder});
    }
    return true;
}

} // namespace

std::string LowercaseASCII(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::vector<std::string> SearchWords(const std::string& search)
{
    std::vector<std::string> words;
    std::istringstream in(LowercaseASCII(search));
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

bool ContainsAnyWord(const std::string& text, const std::vector<std::string>& words)
{
    // An empty word list gives false, so a blank search matches no name.
    if (words.empty()) return false;
    const std::string lower = LowercaseASCII(text);
    for (const std::string& word : words)
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

UpdateFileListRequest CompleteFileListRequest(const UpdateFileListRequest& request, const fs::path& BR,
                                              const fs::path& BC)
{
    fs::path R = request.RootFolder, C = request.CurrentFolder, P = request.SelectPath;
    std::string S = request.Search;
    const bool rootGiven = !R.empty(), currentGiven = !C.empty();

    // kCurrent means the current folder is still to be judged; kRoot means only the given root is;
    // kDefaults means only empty fields get filled.
    enum Step
    {
        kCurrent,
        kRoot,
        kDefaults
    } step = kCurrent;

    if (!P.empty())
    {
        const fs::path parent = P.parent_path();
        // With browser root /data, selecting /data/Kicks/kick.wav gives current /data/Kicks and
        // root /data.
        if (PathIsValid(parent) && DirectlyInside(P, parent))
        {
            S.clear();
            C = parent;
            R = Inside(C, BR) ? BR : C;
            step = kDefaults;
        }
        else
        {
            R = C = BR;
            P.clear();
        }
    }
    if (step == kCurrent)
    {
        step = kRoot;
        if (currentGiven)
        {
            // With browser root /data, current /data/Kicks makes the root /data, and current
            // /other/x makes /other the root.
            if (!PathIsValid(C))
                R = C = BR;
            else if (C == R)
                ;
            else if (Inside(C, BR))
            {
                R = BR;
                step = kDefaults;
            }
            else
            {
                R = PathIsValid(C.parent_path()) ? C.parent_path() : C;
                step = kDefaults;
            }
        }
    }
    if (step == kRoot && rootGiven)
    {
        if (PathIsValid(R))
            C = R;
        else
            R = C = BR;
    }
    if (R.empty()) R = PathIsValid(BR) ? BR : fs::path(getDocumentsDir());
    // The browser's current folder is reused only when it exists and lies inside the chosen root.
    if (C.empty()) C = (PathIsValid(BC) && Inside(BC, R)) ? BC : R;
    return {R, C, S, P};
}

bool FolderChain(const fs::path& root, const fs::path& current, const std::atomic<bool>& cancel,
                 std::vector<fs::path>& chain)
{
    chain.clear();
    // Both ends are compared canonically, so /data/./Kicks still meets root /data; unresolvable
    // paths stay as given.
    fs::path c = CanonicalOr(current);
    const fs::path r = CanonicalOr(root);
    bool finished = true;
    while (c != r)
    {
        if (cancel.load(std::memory_order_acquire))
        {
            finished = false;
            break;
        }
        chain.push_back(c);
        // The parent of the file-system root is the root itself: a current
        // folder outside the root ends the walk there.
        const fs::path parent = c.parent_path();
        if (parent == c || parent.empty()) break;
        c = parent;
    }
    // The root as given goes first. Root /data with current /data/Kicks gives /data, /data/Kicks;
    // with current /other/x it gives /data, /, /other, /other/x.
    chain.push_back(root);
    std::reverse(chain.begin(), chain.end());
    // False only when cancel was seen.
    return finished;
}

bool ListFolder(const fs::path& folder, bool recursive, const std::vector<std::string>& extensions,
                const std::atomic<bool>& cancel, std::vector<FileListType>& out)
{
    std::error_code ec;
    if (recursive)
    {
        // One unreadable subfolder must not end a search of the whole tree.
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        // A folder that cannot be opened adds nothing; the result then reports only the cancel
        // flag.
        if (ec) return !cancel.load(std::memory_order_acquire);
        return Walk(std::move(it), extensions, cancel, out);
    }
    fs::directory_iterator it(folder, ec);
    if (ec) return !cancel.load(std::memory_order_acquire);
    return Walk(std::move(it), extensions, cancel, out);
}

} // namespace ZADRIX
