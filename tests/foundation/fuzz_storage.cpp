// Any byte string is a tag text: reading it must never crash, hang or raise
// anything but a number field's own errors.
#include "foundation/storage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

using ZADRIX::StorageProcessor;

namespace
{
void Check(bool ok)
{
    if (!ok) std::abort();
}

void Walk(const StorageProcessor::StorageItem& node, const std::string& text, const std::string& firstTag,
          int& budget)
{
    int32_t previousStart = node.start;
    for (const auto& child : node.children)
    {
        if (--budget < 0) return;
        Check(child->start > previousStart);
        Check(child->start >= 0 && child->end > child->start);
        Check(static_cast<size_t>(child->end) < text.size());
        previousStart = child->start;

        const std::string value = child->GetValue(text, false, false);
        const std::string whole = child->GetValue(text, true, false);
        Check(value.size() <= whole.size());
        (void)child->GetValue(text, false, true);
        try
        {
            (void)child->GetValueAsDouble(text);
        }
        catch (const std::invalid_argument&)
        {
        }
        catch (const std::out_of_range&)
        {
        }
        const std::string name = child->GetTagName();
        const auto* found = node.GetSIByTag(name, false);
        Check(found == nullptr || found->GetValueLength(false) > 0);
        (void)node.GetSIByTag(name, true);
        (void)node.GetVal(text, name);
        (void)child->GetAllSIWithTag(firstTag, nullptr);
        (void)child->HasOneOfTheseChildren({firstTag, name}, true);
        (void)node.GetValueFilteredString(text, child->tag);
        Walk(*child, text, firstTag, budget);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    // "stop\n" in front of the text picks a stop tag, as the preset header reader does.
    std::string stopTag;
    const size_t newline = input.find('\n');
    if (newline != std::string::npos && newline <= 8)
    {
        stopTag = input.substr(0, newline);
        input.erase(0, newline + 1);
    }
    const StorageProcessor::StorageItem root(input, stopTag);
    const std::string firstTag =
        root.children.empty() ? std::string("A") : root.children.front()->GetTagName();
    int budget = 2000;
    Walk(root, input, firstTag, budget);
    (void)root.GetSIByTag(firstTag, true);
    (void)root.GetAllSIWithTag(firstTag, nullptr);
    return 0;
}
