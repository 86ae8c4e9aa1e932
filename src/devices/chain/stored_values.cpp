#include "devices/chain/stored_values.h"

#include <climits>
#include <cmath>

#include "foundation/number_text.h"

namespace ZADRIX
{

const StorageProcessor::StorageItem* FindDirectChild(const StorageProcessor::StorageItem& item,
                                                     const std::string& tag)
{
    const std::string key = "<" + tag + ">";
    for (const auto& child : item.children)
        if (child && child->tag == key) return child->GetValueLength(false) > 0 ? child.get() : nullptr;
    return nullptr;
}

bool ReadStoredNumber(const StorageProcessor::StorageItem& item, const std::string& text,
                      const std::string& tag, double& out)
{
    const StorageProcessor::StorageItem* child = FindDirectChild(item, tag);
    if (!child) return false;
    double value = 0.0;
    if (!TryStringToDouble(child->GetValue(text, false, false), value) || !std::isfinite(value)) return false;
    out = value;
    return true;
}

bool ReadStoredFlag(const StorageProcessor::StorageItem& item, const std::string& text,
                    const std::string& tag, bool& out)
{
    double value = 0.0;
    if (!ReadStoredNumber(item, text, tag, value)) return false;
    out = value != 0.0;
    return true;
}

bool ReadStoredFloat(const StorageProcessor::StorageItem& item, const std::string& text,
                     const std::string& tag, float& out)
{
    double value = 0.0;
    if (!ReadStoredNumber(item, text, tag, value)) return false;
    const float narrowed = static_cast<float>(value);
    if (!std::isfinite(narrowed)) return false;
    out = narrowed;
    return true;
}

bool ReadStoredInt(const StorageProcessor::StorageItem& item, const std::string& text, const std::string& tag,
                   int& out)
{
    double value = 0.0;
    if (!ReadStoredNumber(item, text, tag, value)) return false;
    const double truncated = std::trunc(value);
    if (truncated < static_cast<double>(INT_MIN) || truncated > static_cast<double>(INT_MAX)) return false;
    out = static_cast<int>(truncated);
    return true;
}

} // namespace ZADRIX
