// The preset document: one line of tag text with a small header (version, author, tags, date)
// that the browser reads for its columns without the rest, and the whole instrument state. User
// presets are files of this form; the factory presets are the same documents compiled in.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>

#include "foundation/storage.h"

namespace ZADRIX
{

inline constexpr const char* kPresetRootTag = "ZadrixPreset";
inline constexpr const char* kPresetEndTag = "</ZadrixPreset>";

// The four header values of a document, as written.
struct PresetHeader
{
    int Version = 1;
    std::string Author;
    std::string Tags;
    std::string Date; // "%d-%m-%Y %H:%M:%S"
};

// The document: the header elements in their fixed order, then the state as it stands. Author and
// tags are free text and go through StorageSafeText, so that no typed text can add or close an
// element of the document.
std::string MakePresetDocument(const PresetHeader& header, const std::string& state);

// A stored preset's document: the file up to its first root end tag, which is appended again, so
// text behind it (a second document, the line feed) is dropped. An unreadable file gives the end
// tag alone.
std::string ReadPresetDocument(const std::string& path);

// The most of a stored preset the browser's columns read. The header and the state elements before
// the work-area length take a few hundred bytes in every document this program writes (the
// panel's author and tags are at most 100 characters each); anything behind the bound, and any
// file without the stop tag, costs no more than this.
inline constexpr std::size_t kPresetHeadBytes = 16 * 1024;

// The beginning of a stored preset that the browser's columns need: the file up to the first
// closing tag of stopTag or of the root, whichever comes first, each kept, and at most
// kPresetHeadBytes of it (then with the closing stop tag added, so that a parse closes there
// whatever is open). The state behind it, which may be megabytes of samples, is not read. None
// when cancel was set before the read ended (a scan being stopped).
std::optional<std::string> ReadPresetHead(const std::string& path, const std::string& stopTag,
                                          const std::atomic<bool>* cancel = nullptr);

// What a load takes from a whole document: the state (empty without one), and the header's author
// and tags where they stand (none: the load keeps its placeholders).
struct PresetDocumentParts
{
    std::string State;
    std::optional<std::string> Author;
    std::optional<std::string> Tags;
    // State parsed, where its reader parsed it (a large preset's worker): the load takes the tree as
    // it is.
    std::optional<StorageProcessor::StorageItem> StateTree;
};

// The document parsed whole; a text without the root stands for the root itself. The parse asks
// stop all the way through (a document of tens of megabytes of tags takes seconds); a stop gives
// empty parts.
PresetDocumentParts TakePresetDocumentApart(const std::string& text, const StopCheck& stop = {});

// A header element's value ("PresetVersion", "PresetAuthor", "PresetTags", "PresetDate") of a
// parsed document, or of the text parsed up to the header's end when tree is null. Empty when the
// root, the header or the element is missing.
std::string PresetHeaderValue(const StorageProcessor::StorageItem* tree, const std::string& text,
                              const std::string& element);

// "Zadrix" + product + "Preset", the file type of user presets.
std::string PresetFileType(const std::string& productName);

} // namespace ZADRIX
