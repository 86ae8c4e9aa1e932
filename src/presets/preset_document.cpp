/*
 * Builds and reads preset documents: one root element holding a header (version, author, tags,
 * date) followed by the plugin state. MakePresetDocument nests storage strings. ReadPresetDocument
 * and ReadPresetHead load a whole file or a bounded head of it. TakePresetDocumentApart and
 * PresetHeaderValue parse such text into a storage tree and pull values out by tag, passing the
 * same text to GetValue that was parsed.
 */
#include "presets/preset_document.h"

#include "foundation/files.h"
#include "foundation/number_text.h"

namespace ZADRIX
{

std::string MakePresetDocument(const PresetHeader& header, const std::string& state)
{
    std::string head;
    // The version is stored as a plain storage string, while author, tags and date go through
    // MakeStorageTextString.
    head += MakeStorageString("PresetVersion", NumToString(header.Version));
    head += MakeStorageTextString("PresetAuthor", header.Author);
    head += MakeStorageTextString("PresetTags", header.Tags);
    head += MakeStorageTextString("PresetDate", header.Date);
    // The header is written before the state, so a head read that stops at the header's closing
    // tag already holds every header field.
    return MakeStorageString(kPresetRootTag, MakeStorageString("PresetHeader", head) +
                                                 MakeStorageString("PresetPlugState", state));
}

std::string ReadPresetDocument(const std::string& path)
{
    return ReadFile(path, kPresetEndTag, true) + kPresetEndTag;
}

std::optional<std::string> ReadPresetHead(const std::string& path, const std::string& stopTag,
                                          const std::atomic<bool>* cancel)
{
    const std::string stop = "</" + stopTag + ">";
    // An empty optional from ReadFileHead, such as after cancellation, is passed straight back
    // unchanged.
    std::optional<std::string> head = ReadFileHead(path, stop, kPresetHeadBytes, cancel);
    if (!head) return head;
    // A document without the stop element ends at its root's end; a second one behind it is not
    // this preset's.
    if (const size_t end = head->find(kPresetEndTag); end != std::string::npos)
        head->resize(end + std::char_traits<char>::length(kPresetEndTag));
    // A head cut at the bound reads as the document up to there: the stop tag ends the parse and
    // every element still open with it.
    else if (head->size() == kPresetHeadBytes && !head->ends_with(stop))
        *head += stop;
    return head;
}

PresetDocumentParts TakePresetDocumentApart(const std::string& text, const StopCheck& stop)
{
    PresetDocumentParts parts;
    const StorageProcessor::StorageItem parsed(text, "", stop);
    // A raised stop returns empty parts instead of reading values from a half-built tree.
    if (stop.Raised()) return parts;
    const StorageProcessor::StorageItem* root = parsed.GetSIByTag(kPresetRootTag, false);
    // Text without the root element is searched from its top level.
    if (!root) root = &parsed;
    if (const auto* state = root->GetSIByTag("PresetPlugState", false))
        parts.State = state->GetValue(text, false, false);
    if (const auto* header = root->GetSIByTag("PresetHeader", false))
    {
        if (const auto* author = header->GetSIByTag("PresetAuthor", false))
            parts.Author = author->GetValue(text, false, false);
        if (const auto* tags = header->GetSIByTag("PresetTags", false))
            parts.Tags = tags->GetValue(text, false, false);
    }
    return parts;
}

std::string PresetHeaderValue(const StorageProcessor::StorageItem* tree, const std::string& text,
                              const std::string& element)
{
    StorageProcessor::StorageItem parsed;
    // The text is parsed locally only when no tree is given; parsed outlives the lookups because
    // tree points into it.
    if (!tree)
    {
        parsed = StorageProcessor::StorageItem(text, "PresetHeader");
        tree = &parsed;
    }
    // Unlike TakePresetDocumentApart, there is no fallback to the top level here: text without the
    // root element yields an empty string.
    const auto* root = tree->GetSIByTag(kPresetRootTag, false);
    const auto* header = root ? root->GetSIByTag("PresetHeader", false) : nullptr;
    const auto* value = header ? header->GetSIByTag(element, false) : nullptr;
    return value ? value->GetValue(text, false, false) : std::string();
}

std::string PresetFileType(const std::string& productName)
{
    // For example, productName "Synth" gives "ZadrixSynthPreset".
    return "Zadrix" + productName + "Preset";
}

} // namespace ZADRIX
