#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ZADRIX
{

// Every occurrence of `from` replaced by `to`, left to right; inserted text is
// never searched again, and a match that starts inside a UTF-8 character is left.
std::string StringReplace(std::string text, const std::string& from, const std::string& to);

// True when the first occurrence of part begins at or after start.
bool StringContains(const std::string& text, const std::string& part, int32_t start = 0);

// The non-empty pieces between delimiters; no pieces at all when the delimiter
// does not occur (or is empty).
std::vector<std::string> SeperateString(const std::string& text, const std::string& delimiter);

// The text between the first start marker and the next end marker after it.
std::string GetStringBetween(const std::string& text, const std::string& startMarker,
                             const std::string& endMarker);

// UTF-8 in normalisation form C without a byte-order mark, from UTF-8 (with or
// without a mark) or marked UTF-16 of either byte order. Ill-formed sequences
// become U+FFFD.
std::string ToUTF8(const std::string& text);

// Existing paths named in a dropped text: each starts at a "/" at the start of
// the text or after white space or ">", and runs to a line end or a character
// that cannot be part of a dropped path. Raises std::filesystem::filesystem_error
// when a status query fails for a reason other than the path not existing.
std::vector<std::filesystem::path> GetFilePathsFromText(const std::string& text);

} // namespace ZADRIX
