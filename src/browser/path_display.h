#pragma once

#include <filesystem>
#include <string>

namespace ZADRIX
{

// The label of a folder: its last component ("Kicks" for /data/Kicks and
// /data/Kicks/), "/" for the root. A file, or a path that names nothing on
// disk, shows its whole text. Never raises.
std::string PathDisplayShortForm(std::filesystem::path path);

// The whole path, with a trailing "/" when it names an existing folder.
// Never raises.
std::string PathDisplayFull(std::filesystem::path path);

// Whether a and b name the same file or folder; a path that cannot be read
// (gone, no access) is the same as nothing. Never raises.
bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace ZADRIX
