/*
 * Turns paths into the browser's labels, asking the disk whether a path is an existing folder and
 * treating a bare root apart. SamePath turns any exception from the foundation's comparison into
 * false.
 */
#include "browser/path_display.h"

#include "foundation/files.h"

#include <system_error>

namespace ZADRIX
{

namespace fs = std::filesystem;

namespace
{

bool IsRootAlone(const fs::path& path)
{
    return !path.root_path().empty() && path.relative_path().empty();
}

// A path that cannot be examined counts as no folder.
bool IsExistingFolder(const fs::path& path)
{
    std::error_code ec;
    return fs::is_directory(fs::status(path, ec)) && !ec;
}

} // namespace

std::string PathDisplayShortForm(fs::path path)
{
    // A bare root gives its root name plus "/": "/" on POSIX, and "C:/" for "C:\".
    if (IsRootAlone(path)) return path.root_name().string() + "/";
    std::string result;
    if (IsExistingFolder(path))
        result = path.has_filename() ? path.filename().string() : path.parent_path().filename().string();
    else
        result = path.string();
    return result.empty() ? path.string() : result;
}

std::string PathDisplayFull(fs::path path)
{
    if (IsRootAlone(path)) return path.root_name().string() + "/";
    std::string result = path.string();
    if (!result.empty() && result.back() != '/' && IsExistingFolder(path)) result += '/';
    return result;
}

bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b)
{
    try
    {
        return PathsAreEqualAndValid(a, b);
    }
    catch (...)
    {
        return false;
    }
}

} // namespace ZADRIX
