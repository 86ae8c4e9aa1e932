#pragma once

#include <functional>
#include <string>

#include "foundation/storage.h"

namespace ZADRIX
{

// The first direct child of item with the tag, or null; an element with an empty value counts
// as missing. Unlike a tag lookup it never answers with item itself.
const StorageProcessor::StorageItem* FindDirectChild(const StorageProcessor::StorageItem& item,
                                                     const std::string& tag);

// Readers of stored device texts take every tag as optional: each reads a direct child of item
// and returns false, leaving out alone, when the tag is missing, empty or holds no finite number.
bool ReadStoredNumber(const StorageProcessor::StorageItem& item, const std::string& text,
                      const std::string& tag, double& out);
bool ReadStoredFlag(const StorageProcessor::StorageItem& item, const std::string& text,
                    const std::string& tag, bool& out);
bool ReadStoredFloat(const StorageProcessor::StorageItem& item, const std::string& text,
                     const std::string& tag, float& out);
// An int is the number truncated toward zero; a number outside the int range counts as missing.
bool ReadStoredInt(const StorageProcessor::StorageItem& item, const std::string& text, const std::string& tag,
                   int& out);

// The content of item (its child elements and the text between them) written out again so that
// it parses into the same elements: text outside elements has "<" and ">" replaced, so a damaged
// stored part kept for writing back cannot change the structure of the text around it. Direct
// children for which skip returns true are left out. Works without recursion at any depth.
std::string
WellFormedContent(const StorageProcessor::StorageItem& item, const std::string& text,
                  const std::function<bool(const StorageProcessor::StorageItem&)>& skip = nullptr);
// The element itself, tags included, written the same way.
std::string WellFormedElement(const StorageProcessor::StorageItem& item, const std::string& text);

} // namespace ZADRIX
