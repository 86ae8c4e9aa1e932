#pragma once

#include <string>
#include <string_view>

#include "foundation/storage.h"

namespace ZADRIX
{

// Whether a stored text kept as it is (a part whose owner reads it later) can be written back
// inside an element without changing the elements around it: every tag in it is closed, in order.
bool IsWellFormedTagText(std::string_view text);

// A "Sample" element's stored identifier; empty when it has none.
std::string StoredSampleID(const StorageProcessor::StorageItem& sample, const std::string& text);

} // namespace ZADRIX
