// Any byte string is a tag text: reading it must never crash, hang or raise
// anything but a number field's own errors.
#include "foundation/storage.h"

#include <algorithm>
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

// What the walk may spend, so that its cost stays near the parser's on a large text: every
// value cut from a deep nesting is nearly the whole text, and a query over a whole subtree
// asked of every node would cost the node count squared, in the harness alone.
struct Budget
{
    int nodes = 2000;
    int subtreeQueries = 16;
    size_t valueBytes = size_t{32} << 20;
};

void Walk(const StorageProcessor::StorageItem& node, const std::string& text, const std::string& firstTag,
          Budget& budget)
{
    int32_t previousStart = node.start;
    for (const auto& child : node.children)
    {
        if (--budget.nodes < 0) return;
        Check(child->start > previousStart);
        Check(child->start >= 0 && child->end > child->start);
        Check(static_cast<size_t>(child->end) < text.size());
        previousStart = child->start;

        const size_t whole = static_cast<size_t>(std::max(child->GetValueLength(true), 0));
        if (whole <= budget.valueBytes)
        {
            budget.valueBytes -= whole;
            // The copies end before the walk goes deeper.
            Check(child->GetValue(text, false, false).size() <= child->GetValue(text, true, false).size());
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
        }
        const size_t nodeWhole = static_cast<size_t>(std::max(node.GetValueLength(true), 0));
        if (nodeWhole <= budget.valueBytes)
        {
            budget.valueBytes -= nodeWhole;
            (void)node.GetValueFilteredString(text, child->tag);
        }
        const std::string name = child->GetTagName();
        const auto* found = node.GetSIByTag(name, false);
        Check(found == nullptr || found->GetValueLength(false) > 0);
        if (found && static_cast<size_t>(found->GetValueLength(false)) <= budget.valueBytes)
        {
            budget.valueBytes -= static_cast<size_t>(found->GetValueLength(false));
            (void)node.GetVal(text, name);
        }
        if (budget.subtreeQueries > 0)
        {
            --budget.subtreeQueries;
            (void)node.GetSIByTag(name, true);
            (void)child->GetAllSIWithTag(firstTag, nullptr);
            (void)child->HasOneOfTheseChildren({firstTag, name}, true);
        }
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
    Budget budget;
    Walk(root, input, firstTag, budget);
    (void)root.GetSIByTag(firstTag, true);
    (void)root.GetAllSIWithTag(firstTag, nullptr);
    return 0;
}
