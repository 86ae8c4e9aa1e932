#pragma once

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

} // namespace ZADRIX
