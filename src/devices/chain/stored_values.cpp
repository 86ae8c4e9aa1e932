/*
 * Reads optional numbers from a parsed storage element's direct children and writes an element's
 * content out again so that it parses into the same tree. The readers stack: FindDirectChild finds
 * the tag, ReadStoredNumber parses it and refuses what is not finite, and the flag, float and int
 * readers narrow that double. WellFormedContent walks the element tree with its own stack, copying
 * text that is already well formed in unbroken runs and writing out tags or passing stray brackets
 * through StorageSafeText where it is not.
 */
#include "devices/chain/stored_values.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>
#include <vector>

#include "foundation/number_text.h"

namespace ZADRIX
{

const StorageProcessor::StorageItem* FindDirectChild(const StorageProcessor::StorageItem& item,
                                                     const std::string& tag)
{
    // A child's tag is kept with its brackets, so the lookup compares against "<tag>".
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
    // A text that does not parse, or parses to infinity or NaN, leaves out as it was.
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
    // A double that is finite but beyond float range, 1e39 say, becomes infinite here and is
    // refused.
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
    // The range is checked after truncation, so -2.7 reads as -2 and 2147483647.9 reads as INT_MAX
    // rather than being refused.
    const double truncated = std::trunc(value);
    if (truncated < static_cast<double>(INT_MIN) || truncated > static_cast<double>(INT_MAX)) return false;
    out = static_cast<int>(truncated);
    return true;
}

namespace
{

// The positions of an element's value in its text: from after the opening tag to before the
// closing one.
void ValueSpan(const StorageProcessor::StorageItem& item, std::string_view name, const std::string& text,
               long long& begin, long long& end)
{
    const long long nameLength = static_cast<long long>(name.size());
    const long long size = static_cast<long long>(text.size());
    // item.start is the opening '<', so name + 2 skips "<name>"; item.end is the closing tag's
    // last '>', so end - name - 2 lands on the closing '<'. The clamps keep both inside the text
    // and end at or after begin for damaged positions.
    begin = std::clamp<long long>(static_cast<long long>(item.start) + nameLength + 2, 0, size);
    end = std::clamp<long long>(static_cast<long long>(item.end) - nameLength - 2, begin, size);
}

} // namespace

std::string WellFormedContent(const StorageProcessor::StorageItem& item, const std::string& text,
                              const std::function<bool(const StorageProcessor::StorageItem&)>& skip)
{
    struct Frame
    {
        const StorageProcessor::StorageItem* Item;
        std::string_view Name;
        std::size_t Next;
        long long Cursor;
        long long End;
    };
    std::string out;
    // Whatever is written the same as the text it comes from is appended in runs, not piece by piece:
    // [runFrom, runTo) of text is still to be appended. A stored text written by us is one run.
    std::size_t runFrom = 0, runTo = 0;
    auto flush = [&]
    {
        out.append(text, runFrom, runTo - runFrom);
        runFrom = runTo;
    };
    auto same = [&](std::size_t from, std::size_t to)
    {
        // A piece that does not start where the current run ends closes that run; a text written
        // by us is never broken, so out is one copy of its value span.
        if (from != runTo)
        {
            flush();
            runFrom = from;
        }
        runTo = to;
    };
    auto between = [&](long long from, long long to)
    {
        if (to <= from) return;
        const std::string_view piece(text.data() + from, static_cast<std::size_t>(to - from));
        // A gap with no bracket in it is copied as it stands; one with a bracket is written
        // through StorageSafeText and breaks the run.
        if (std::none_of(piece.begin(), piece.end(), [](char c) { return c == '<' || c == '>'; }))
            return same(static_cast<std::size_t>(from), static_cast<std::size_t>(to));
        flush();
        out += StorageSafeText(std::string(piece));
    };
    // "<" + name + ">" (closing: "</" + name + ">") where the text holds it at, or written out.
    auto tag = [&](std::string_view name, bool closing, long long at)
    {
        const std::size_t from = static_cast<std::size_t>(at);
        const std::size_t size = name.size() + (closing ? 3 : 2);
        // The min keeps substr from throwing when a clamped position lies at the text's end.
        const std::string_view there = std::string_view(text).substr(std::min(from, text.size()), size);
        // A tag is copied only when the text at that position reads exactly "<name>" or "</name>";
        // otherwise it is written out fresh.
        if (there.size() == size && there.front() == '<' && there.back() == '>' &&
            (!closing || there[1] == '/') && there.substr(closing ? 2 : 1, name.size()) == name)
            return same(from, from + size);
        flush();
        out += closing ? "</" : "<";
        out += name;
        out += '>';
    };
    std::vector<Frame> stack;
    long long begin = 0, end = 0;
    ValueSpan(item, item.TagNameView(), text, begin, end);
    out.reserve(static_cast<std::size_t>(end - begin));
    // The root frame has no name, and its own tags are never written, as closing tags are written
    // only while more than one frame is open.
    stack.push_back({&item, {}, 0, begin, end});
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.Next < frame.Item->children.size())
        {
            const StorageProcessor::StorageItem& child = *frame.Item->children[frame.Next++];
            // Child positions are clamped to after the cursor and within the parent's value, so
            // children whose positions overlap or run out of order never move the walk backward or
            // past the parent.
            const long long childStart = std::clamp<long long>(child.start, frame.Cursor, frame.End);
            const long long childEnd =
                std::clamp<long long>(static_cast<long long>(child.end) + 1, childStart, frame.End);
            between(frame.Cursor, childStart);
            frame.Cursor = childEnd;
            // skip is asked only about item's direct children; a skipped child's span is already
            // passed by the cursor, so none of its text is written.
            if (stack.size() == 1 && skip && skip(child)) continue;
            const std::string_view name = child.TagNameView();
            tag(name, false, childStart);
            ValueSpan(child, name, text, begin, end);
            stack.push_back({&child, name, 0, begin, end});
            // push_back may move the frames, so frame is not used again; the next pass takes the
            // new top afresh.
            continue;
        }
        // Text after the last child, then the closing tag at End, the position of the closing '<'.
        between(frame.Cursor, frame.End);
        if (stack.size() > 1) tag(frame.Name, true, frame.End);
        stack.pop_back();
    }
    // The last pending run is appended only here.
    flush();
    return out;
}

std::string WellFormedElement(const StorageProcessor::StorageItem& item, const std::string& text)
{
    return MakeStorageString(item.GetTagName(), WellFormedContent(item, text));
}

} // namespace ZADRIX
