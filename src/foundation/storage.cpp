#include "foundation/storage.h"

#include "foundation/number_text.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace ZADRIX
{

namespace
{
// Positions are held in 32 bits; anything past this is never scanned.
constexpr size_t kMaxScanned = static_cast<size_t>(std::numeric_limits<int32_t>::max()) - 1;

// A closing tag by "name>", the part it shares with its opening tag, and the position of its ">".
struct Closing
{
    std::string_view rest;
    int32_t pos;
};

// Thrown by a comparison that finds the stop raised: a sort of millions of tags is one call, and
// this is the way out of it.
struct SortStopped
{
};

// less, asking stop once every StopCheck::kInterval comparisons.
template <class Less> auto AskingWhileSorting(Less less, const StopCheck& stop, std::size_t& calls)
{
    return [less, &stop, &calls](const auto& a, const auto& b)
    {
        if (++calls % StopCheck::kInterval == 0 && stop()) throw SortStopped{};
        return less(a, b);
    };
}

// The matching of a text whose tags do not nest, with its stray tags resolved. Tags of
// different names never affect each other, so every opening and every closing kept from
// the scan is put in order by name (and position), and each name is matched on its own: a
// closing closes the newest open element of its name, and the stray tags of a name
// touch only the elements of that name. However the tags of a hostile text cross, the
// cost is that ordering, never a walk over all tags per tag. With only given, the tags of other
// names are left as the scan closed them: a name with no tag left open and no closing kept has
// nothing to match. False on a stop, with tags half matched.
bool MatchByName(std::vector<StorageProcessor::Parser::Tag>& tags, const std::vector<Closing>& closings,
                 int32_t stopAt, const StopCheck& stop,
                 const std::unordered_set<std::string_view>* only = nullptr)
{
    if (stop()) return false;
    // 16 bytes a tag: the name's first 8 bytes, most significant first, so most comparisons of
    // short names never reach the bytes themselves; the position; and where the name is (an
    // opening's index into tags, or a closing's into closings, as -1 - index).
    struct Token
    {
        uint64_t prefix;
        int32_t pos;
        int32_t ref;
    };
    const auto nameOf = [&tags, &closings](const Token& t) -> std::string_view
    {
        return t.ref >= 0 ? tags[static_cast<size_t>(t.ref)].OpeningTag.substr(1)
                          : closings[static_cast<size_t>(-1 - t.ref)].rest;
    };
    const auto make = [](std::string_view name, int32_t pos, int32_t ref)
    {
        uint64_t prefix = 0;
        for (size_t i = 0; i < 8; ++i)
            prefix = prefix << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
        return Token{prefix, pos, ref};
    };
    // Names ordered by prefix, length and then bytes: any total order that keeps each
    // name together will do.
    const auto nameOrder = [&nameOf](const Token& a, const Token& b)
    {
        if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
        const std::string_view na = nameOf(a), nb = nameOf(b);
        if (na.size() != nb.size()) return na.size() < nb.size() ? -1 : 1;
        return na.size() <= 8 ? 0 : na.compare(nb);
    };
    std::vector<Token> tokens;
    tokens.reserve(tags.size() + closings.size());
    for (size_t k = 0; k < tags.size(); ++k)
    {
        if (stop(k)) return false;
        const std::string_view name = tags[k].OpeningTag.substr(1);
        if (only && !only->contains(name)) continue;
        tokens.push_back(make(name, tags[k].start, static_cast<int32_t>(k)));
    }
    for (size_t k = 0; k < closings.size(); ++k)
    {
        if (stop(k)) return false;
        tokens.push_back(make(closings[k].rest, closings[k].pos, -1 - static_cast<int32_t>(k)));
    }
    // The tokens of each name together, in the order of their positions. A text of the few
    // names a stored text uses has each name looked up once a token and its tokens gathered by
    // name; a sort of millions of tokens of one long name would compare its bytes at every step.
    // A text of very many names (a hostile one) is sorted instead.
    constexpr std::size_t kMaxGatheredNames = std::size_t{1} << 16;
    const std::size_t openingTokens = tokens.size() - closings.size();
    std::unordered_map<std::string_view, uint32_t> ids;
    std::vector<uint32_t> idOf;
    idOf.reserve(tokens.size());
    for (size_t k = 0; k < tokens.size(); ++k)
    {
        if (stop(k)) return false;
        const auto [named, fresh] = ids.try_emplace(nameOf(tokens[k]), static_cast<uint32_t>(ids.size()));
        if (fresh && ids.size() > kMaxGatheredNames) break;
        idOf.push_back(named->second);
    }
    if (idOf.size() == tokens.size())
    {
        // Openings come before closings in tokens, each in the order of their positions: a name's
        // openings and closings are gathered apart and merged.
        std::vector<size_t> from(ids.size() + 1, 0), openings(ids.size(), 0);
        for (size_t k = 0; k < idOf.size(); ++k)
        {
            ++from[idOf[k] + 1];
            if (k < openingTokens) ++openings[idOf[k]];
        }
        for (size_t i = 0; i < ids.size(); ++i)
            from[i + 1] += from[i];
        std::vector<size_t> at(from.begin(), from.end() - 1);
        std::vector<Token> gathered(tokens.size());
        for (size_t k = 0; k < tokens.size(); ++k)
        {
            if (stop(k)) return false;
            gathered[at[idOf[k]]++] = tokens[k];
        }
        const auto byPosition = [](const Token& a, const Token& b) { return a.pos < b.pos; };
        for (size_t i = 0; i < ids.size(); ++i)
        {
            if (stop(i)) return false;
            const auto first = gathered.begin() + static_cast<std::ptrdiff_t>(from[i]);
            std::inplace_merge(first, first + static_cast<std::ptrdiff_t>(openings[i]),
                               gathered.begin() + static_cast<std::ptrdiff_t>(from[i + 1]), byPosition);
        }
        tokens.swap(gathered);
    }
    else
    {
        // Positions are distinct, so the order is total.
        try
        {
            std::size_t comparisons = 0;
            std::sort(tokens.begin(), tokens.end(),
                      AskingWhileSorting(
                          [&nameOrder](const Token& a, const Token& b)
                          {
                              const int order = nameOrder(a, b);
                              return order != 0 ? order < 0 : a.pos < b.pos;
                          },
                          stop, comparisons));
        }
        catch (const SortStopped&)
        {
            return false;
        }
    }

    std::vector<int32_t> stack;
    std::vector<int32_t> elements;      // indexes into tags, in vector order
    std::vector<int32_t> strayOpenings; // starts, ascending
    std::vector<int32_t> strayClosings; // positions, ascending
    // A name's tokens are walked a few times over; one name may hold all of them.
    std::size_t steps = 0;
    for (size_t first = 0; first < tokens.size();)
    {
        size_t last = first + 1;
        while (last < tokens.size() && nameOrder(tokens[last], tokens[first]) == 0)
            ++last;
        if (stop(steps++)) return false;

        stack.clear();
        strayClosings.clear();
        for (size_t i = first; i < last; ++i)
        {
            if (stop(steps++)) return false;
            const Token& t = tokens[i];
            if (t.ref >= 0)
            {
                // Elements the scan already closed are never open again here.
                if (tags[static_cast<size_t>(t.ref)].end == -1) stack.push_back(t.ref);
            }
            else if (!stack.empty())
            {
                tags[static_cast<size_t>(stack.back())].end = t.pos;
                stack.pop_back();
            }
            else
                strayClosings.push_back(t.pos);
        }
        // The stop tag ends every element still open.
        if (stopAt >= 0)
            for (int32_t k : stack)
                tags[static_cast<size_t>(k)].end = stopAt;

        elements.clear();
        strayOpenings.clear();
        for (size_t i = first; i < last; ++i)
        {
            if (stop(steps++)) return false;
            const int32_t k = tokens[i].ref;
            if (k < 0) continue;
            if (tags[static_cast<size_t>(k)].end == -1)
                strayOpenings.push_back(tags[static_cast<size_t>(k)].start);
            else
                elements.push_back(k);
        }

        // A stray opening tag is absorbed by the next element of its name: each element takes
        // the earliest stray opening after the end of the element of its name before it, when
        // that lies before its own start.
        if (!strayOpenings.empty())
        {
            for (size_t j = 0; j < elements.size(); ++j)
            {
                if (stop(steps++)) return false;
                StorageProcessor::Parser::Tag& t = tags[static_cast<size_t>(elements[j])];
                auto next = strayOpenings.begin();
                if (j > 0)
                    next = std::upper_bound(next, strayOpenings.end(),
                                            tags[static_cast<size_t>(elements[j - 1])].end);
                if (next != strayOpenings.end() && *next < t.start) t.start = *next;
            }
        }
        // A stray closing tag extends the nearest earlier element of its name: each element
        // takes the last stray closing before the start of the element of its name after it,
        // when that lies after its own end.
        if (!strayClosings.empty())
        {
            for (size_t j = 0; j < elements.size(); ++j)
            {
                if (stop(steps++)) return false;
                StorageProcessor::Parser::Tag& t = tags[static_cast<size_t>(elements[j])];
                auto past = strayClosings.end();
                if (j + 1 < elements.size())
                    past = std::lower_bound(strayClosings.begin(), past,
                                            tags[static_cast<size_t>(elements[j + 1])].start);
                if (past != strayClosings.begin() && *std::prev(past) > t.end) t.end = *std::prev(past);
            }
        }
        first = last;
    }

    // Openings that nothing closed are no elements.
    tags.erase(std::remove_if(tags.begin(), tags.end(),
                              [](const StorageProcessor::Parser::Tag& t) { return t.end == -1; }),
               tags.end());
    return true;
}
} // namespace

std::string MakeStorageString(const std::string& tag, const std::string& value)
{
    std::string s;
    s.reserve(tag.size() * 2 + value.size() + 5);
    s += '<';
    s += tag;
    s += '>';
    s += value;
    s += "</";
    s += tag;
    s += '>';
    return s;
}

std::string MakeStorageString(const std::string& tag, std::string&& value)
{
    std::string s = std::move(value);
    // One allocation at most, as with a copy; none when the value has the room.
    s.reserve(s.size() + tag.size() * 2 + 5);
    s.insert(0, tag.size() + 2, '<'); // room for the opening tag: the value moves once
    s.replace(1, tag.size(), tag);
    s[tag.size() + 1] = '>';
    s += "</";
    s += tag;
    s += '>';
    return s;
}

std::string StorageSafeText(const std::string& text)
{
    if (text.find_first_of("<>") == std::string::npos) return text;
    std::string s;
    s.reserve(text.size() + 8);
    for (char c : text)
    {
        if (c == '<')
            s += "\xE2\x80\xB9"; // U+2039
        else if (c == '>')
            s += "\xE2\x80\xBA"; // U+203A
        else
            s += c;
    }
    return s;
}

std::string MakeStorageTextString(const std::string& tag, const std::string& text)
{
    return MakeStorageString(tag, StorageSafeText(text));
}

void StorageProcessor::Parser::buildTagMap(std::string_view text, std::vector<Tag>& tags,
                                           const std::string& stopTag, Watch* watch, const StopCheck& stop)
{
    const StopCheck scanStop = stop.In("scan");
    const std::string_view src(text.data(), std::min(text.size(), kMaxScanned));
    const size_t n = src.size();
    tags.reserve(n / 40);
    // A stored element takes at least 8 bytes ("<a>1</a>"). A text with more opening or closing
    // tags than one per 8 bytes is no stored text: it is read as holding no element, before its
    // tags and their tree could hold more than a small multiple of the text.
    const size_t maxTags = n / 8 + 64;
    size_t closingTags = 0;
    const auto refuse = [&tags]
    {
        tags.clear();
        tags.shrink_to_fit();
    };

    // While every closing tag closes the newest open element, that element is the one a
    // search back through the tags would find. From the first closing tag that does not,
    // the closings are kept and matched by name once the scan is done.
    std::vector<size_t> open; // indexes into tags of the open elements, oldest first
    bool nested = true;
    std::vector<Closing> pending;
    int32_t stopAt = -1;
    // Once the tags no longer nest as written, open holds them as they most plausibly nest, for
    // the watch alone (the matching by name decides the elements): how many elements of each name
    // it holds, so that a closing tag finds whether it closes one without a walk down the stack.
    std::unordered_map<std::string_view, size_t> openByName;
    const auto nameOf = [&tags](size_t k) { return tags[k].OpeningTag.substr(1); };
    // Closes open's newest element for the watch; false when the watch ends the scan.
    const auto closeNewest = [&](size_t closingStart)
    {
        const Tag& closed = tags[open.back()];
        if (!nested) --openByName[nameOf(open.back())];
        open.pop_back();
        return !watch || watch->Closed(open.size(), closingStart == static_cast<size_t>(closed.start) +
                                                                        closed.OpeningTag.size());
    };

    // The text since the last tag, and that tag when it opened an element: a long run of text is
    // only allowed as the whole value of one element.
    size_t textFrom = 0;
    std::string_view lastOpening;

    size_t p = 0;
    size_t gt = std::string_view::npos; // first ">" at or after the last u, reused while still ahead
    size_t lt = src.find('<');          // first "<" at or after p
    size_t steps = 0;
    while (p < n)
    {
        if (scanStop(steps++)) return refuse();
        const size_t u = lt;
        if (u == std::string_view::npos) break;
        if (gt == std::string_view::npos || gt < u)
        {
            gt = src.find('>', u);
            if (gt == std::string_view::npos) break;
        }
        const size_t e = gt;
        // The next "<" after u: either inside this tag (which it then starts over) or the first
        // one after it, where the next search would begin.
        const size_t nextLt = src.find('<', u + 1);
        lt = nextLt;
        if (nextLt < e)
        {
            p = nextLt;
            continue;
        }
        const std::string_view tagText = src.substr(u, e - u + 1);
        const bool opening = tagText.size() < 2 || tagText[1] != '/';
        const std::string_view rest = opening ? std::string_view() : src.substr(u + 2, e - u - 1);
        if (u - textFrom > kMaxTextBesideElements &&
            (opening || lastOpening.empty() || lastOpening.substr(1) != rest))
            return refuse();
        textFrom = e + 1;
        lastOpening = opening ? tagText : std::string_view();
        if (opening)
        {
            if (tags.size() == maxTags) return refuse();
            if (watch && !watch->Opened(tagText, open.size())) return refuse();
            open.push_back(tags.size());
            tags.push_back(Tag{tagText, static_cast<int32_t>(u), -1});
            if (!nested) ++openByName[tagText.substr(1)];
        }
        else
        {
            if (++closingTags > maxTags) return refuse();
            if (nested && !open.empty() && nameOf(open.back()) == rest)
            {
                tags[open.back()].end = static_cast<int32_t>(e);
                if (!closeNewest(u)) return refuse();
            }
            else
            {
                if (nested)
                {
                    nested = false;
                    if (watch) watch->NestingEnds();
                    for (size_t k : open)
                        ++openByName[nameOf(k)];
                }
                pending.push_back(Closing{rest, static_cast<int32_t>(e)});
                const auto named = openByName.find(rest);
                if (named != openByName.end() && named->second > 0)
                {
                    // Every element opened inside the newest of this name closes with it.
                    bool closedIt = false;
                    while (!closedIt)
                    {
                        closedIt = nameOf(open.back()) == rest;
                        if (!closeNewest(u)) return refuse();
                    }
                }
            }
            if (!stopTag.empty() && rest.size() == stopTag.size() + 1 && rest.back() == '>' &&
                rest.substr(0, stopTag.size()) == stopTag)
            {
                stopAt = static_cast<int32_t>(e);
                break;
            }
        }
        p = e + 1;
    }
    if (stopAt < 0 && n - textFrom > kMaxTextBesideElements) return refuse();

    if (nested)
    {
        if (stopAt >= 0)
            for (size_t k : open)
                tags[k].end = stopAt;
        if (stopAt >= 0 || open.empty()) return;
        // Only the names of the elements left open have anything to match.
        std::unordered_set<std::string_view> names;
        for (size_t k : open)
            names.insert(nameOf(k));
        if (!MatchByName(tags, pending, stopAt, stop.In("match"), &names)) refuse();
        return;
    }
    if (!MatchByName(tags, pending, stopAt, stop.In("match"))) refuse();
}

StorageProcessor::StorageItem StorageProcessor::Parser::GetStructure(const std::string& text,
                                                                     std::vector<Tag>* tags)
{
    std::vector<Tag> own;
    if (tags == nullptr || tags->empty())
    {
        buildTagMap(text, own, "");
        tags = &own;
    }
    return Nest(*tags);
}

StorageProcessor::StorageItem StorageProcessor::Parser::GetParts(const std::string& text,
                                                                 std::span<const std::string_view> tops)
{
    std::vector<Tag> tags;
    buildTagMap(text, tags, "");
    return Nest(tags, tops);
}

StorageProcessor::StorageItem StorageProcessor::Parser::Nest(std::vector<Tag>& scanned,
                                                             std::span<const std::string_view> tops,
                                                             const StopCheck& wholeStop)
{
    const StopCheck stop = wholeStop.In("nest");
    if (stop()) return StorageItem();
    std::vector<Tag>* tags = &scanned;
    // The scan lists the elements by their starts unless stray openings moved some.
    const auto byStart = [](const Tag& a, const Tag& b) { return a.start < b.start; };
    if (!std::is_sorted(tags->begin(), tags->end(), byStart))
    {
        try
        {
            std::size_t comparisons = 0;
            std::stable_sort(tags->begin(), tags->end(), AskingWhileSorting(byStart, stop, comparisons));
        }
        catch (const SortStopped&)
        {
            return StorageItem();
        }
    }

    // Each element's parent, its place in the block (-1 when left out), and how many children each
    // will have, so every list of children is allocated once at its size. Filled element by element
    // (a parent comes before its children), so that a stop is seen before memory for millions of
    // elements has been touched.
    const size_t count = tags->size();
    std::vector<int32_t> parent;
    std::vector<int32_t> place;
    std::vector<int32_t> childCount;
    parent.reserve(count);
    place.reserve(count);
    childCount.reserve(count + 1);
    int32_t rootChildren = 0;
    const auto childrenOf = [&](int32_t k) -> int32_t&
    { return k == static_cast<int32_t>(count) ? rootChildren : childCount[static_cast<size_t>(k)]; };
    int32_t kept = 0;
    {
        std::vector<int32_t> open; // indexes of the elements that enclose the current one
        for (size_t k = 0; k < count; ++k)
        {
            if (stop(k)) return StorageItem();
            const Tag& t = (*tags)[k];
            while (!open.empty() && (*tags)[static_cast<size_t>(open.back())].end < t.start)
                open.pop_back();
            const int32_t up = open.empty() ? static_cast<int32_t>(count) : open.back();
            parent.push_back(up);
            const bool in =
                open.empty() ? tops.empty() || std::find(tops.begin(), tops.end(), t.OpeningTag) != tops.end()
                             : place[static_cast<size_t>(up)] >= 0;
            place.push_back(in ? kept++ : -1);
            childCount.push_back(0);
            if (in) ++childrenOf(up);
            open.push_back(static_cast<int32_t>(k));
            // Refused here, before the tree of a text millions of elements deep has been made.
            if (open.size() > kMaxNestingDepth) return StorageItem();
        }
    }
    childCount.push_back(rootChildren); // [count] is the root's

    StorageItem root;
    if (kept == 0) return root;
    // Every node in one block; k's parent comes before k, so its list is in place when k joins it.
    struct NodeBlock
    {
        std::weak_ptr<const void> Self;
        std::vector<StorageItem> Nodes;
    };
    auto block = std::make_shared<NodeBlock>();
    block->Self = block;
    // Room for every node, each made as its turn comes: a stop ends the making there.
    block->Nodes.reserve(static_cast<size_t>(kept));
    const std::weak_ptr<const void>* home = &block->Self;
    std::vector<StorageItem>& nodes = block->Nodes;
    root.children.reserve(static_cast<size_t>(childCount[count]));
    for (size_t k = 0; k < count; ++k)
    {
        if (place[k] < 0) continue;
        if (stop(nodes.size())) return StorageItem();
        const Tag& t = (*tags)[k];
        StorageItem& node = nodes.emplace_back(); // at place[k]: places are handed out in this order
        node.tag.assign(t.OpeningTag);
        node.start = t.start;
        node.end = t.end;
        node.Block = home;
        node.children.reserve(static_cast<size_t>(childCount[k]));
        StorageItem& up = parent[k] == static_cast<int32_t>(count)
                              ? root
                              : nodes[static_cast<size_t>(place[static_cast<size_t>(parent[k])])];
        // Owning nothing: the block is kept by the root and by every copy of a node.
        up.children.emplace_back(std::shared_ptr<StorageItem>(), &node);
    }
    root.Keep = std::move(block);
    return root;
}

StorageProcessor::StorageItem::StorageItem(std::string tag_, int32_t start_, int32_t end_)
    : tag(std::move(tag_)), start(start_), end(end_)
{
}

StorageProcessor::StorageItem::StorageItem(const StorageItem& other)
    : tag(other.tag), start(other.start), end(other.end), children(other.children),
      Keep(other.Keep    ? other.Keep
           : other.Block ? other.Block->lock()
                         : nullptr)
{
}

// A node moved out of its block holds the block itself: the block's reference it pointed to may go
// before the node does.
StorageProcessor::StorageItem::StorageItem(StorageItem&& other) noexcept
    : tag(std::move(other.tag)), start(other.start), end(other.end), children(std::move(other.children)),
      Keep(other.Keep || !other.Block ? std::move(other.Keep) : other.Block->lock())
{
}

StorageProcessor::StorageItem& StorageProcessor::StorageItem::operator=(StorageItem&& other) noexcept
{
    if (this == &other) return *this;
    std::shared_ptr<const void> keep =
        other.Keep || !other.Block ? std::move(other.Keep) : other.Block->lock();
    tag = std::move(other.tag);
    start = other.start;
    end = other.end;
    children = std::move(other.children);
    Keep = std::move(keep);
    Block = nullptr;
    return *this;
}

StorageProcessor::StorageItem& StorageProcessor::StorageItem::operator=(const StorageItem& other)
{
    if (this == &other) return *this;
    std::shared_ptr<const void> keep = other.Keep ? other.Keep : other.Block ? other.Block->lock() : nullptr;
    tag = other.tag;
    start = other.start;
    end = other.end;
    children = other.children;
    Keep = std::move(keep);
    Block = nullptr;
    return *this;
}

StorageProcessor::StorageItem::StorageItem(const std::string& text, const std::string& stopTag,
                                           const StopCheck& stop)
{
    std::vector<Parser::Tag> tags;
    Parser::buildTagMap(text, tags, stopTag, nullptr, stop);
    // Not GetStructure: a text the scan refused would be scanned once more for nothing.
    *this = Parser::Nest(tags, {}, stop);
}

StorageProcessor::StorageItem::~StorageItem()
{
    std::vector<std::shared_ptr<StorageItem>> pending = std::move(children);
    while (!pending.empty())
    {
        std::shared_ptr<StorageItem> node = std::move(pending.back());
        pending.pop_back();
        if (node.use_count() == 1)
            for (auto& child : node->children)
                pending.push_back(std::move(child));
    }
}

std::string StorageProcessor::StorageItem::GetTagName() const
{
    return std::string(TagNameView());
}

std::string_view StorageProcessor::StorageItem::TagNameView() const noexcept
{
    const std::string_view t(tag);
    if (t.size() >= 2 && t.front() == '<' && t.back() == '>') return t.substr(1, t.size() - 2);
    return t;
}

int32_t StorageProcessor::StorageItem::GetValueLength(bool withTags) const
{
    // 64-bit arithmetic: the root spans the whole 32-bit range.
    const int64_t nameLength = static_cast<int64_t>(TagNameView().size());
    const int64_t length = withTags ? int64_t{end} - start + 1 : int64_t{end} - start - 2 * (nameLength + 2);
    return static_cast<int32_t>(std::clamp<int64_t>(length, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

std::string StorageProcessor::StorageItem::GetValue(const std::string& text, bool withTags, bool utf8) const
{
    const int32_t length = GetValueLength(withTags);
    if (length <= 0 || start < 0) return {};
    const size_t from = static_cast<size_t>(start) + (withTags ? 0 : TagNameView().size() + 2);
    std::string value = text.substr(from, static_cast<size_t>(length));
    return utf8 ? ToUTF8(value) : value;
}

std::string_view StorageProcessor::StorageItem::GetValueView(const std::string& text) const
{
    const int32_t length = GetValueLength(false);
    if (length <= 0 || start < 0) return {};
    const size_t from = static_cast<size_t>(start) + TagNameView().size() + 2;
    if (from >= text.size()) return {};
    return std::string_view(text).substr(from, static_cast<size_t>(length));
}

double StorageProcessor::StorageItem::GetValueAsDouble(const std::string& text) const
{
    const std::string value = GetValue(text, false, false);
    return value.empty() ? 0.0 : StringToDouble(value);
}

const StorageProcessor::StorageItem* StorageProcessor::StorageItem::GetSIByTag(std::string name,
                                                                               bool recursive) const
{
    if (TagNameView() == name) return this;
    const std::string key = "<" + name + ">";
    if (children.empty()) return nullptr;
    if (!recursive)
    {
        for (const auto& child : children)
            if (child->tag == key) return child->GetValueLength(false) > 0 ? child.get() : nullptr;
        return nullptr;
    }
    // Depth first with an explicit stack (a stored text may nest very deep). An
    // empty match ends the search among its siblings only; the level above goes on.
    struct Level
    {
        const StorageItem* node;
        size_t next;
    };
    std::vector<Level> stack{{this, 0}};
    while (!stack.empty())
    {
        Level& level = stack.back();
        if (level.next >= level.node->children.size())
        {
            stack.pop_back();
            continue;
        }
        const StorageItem* child = level.node->children[level.next++].get();
        if (child->tag == key)
        {
            if (child->GetValueLength(false) > 0) return child;
            stack.pop_back();
            continue;
        }
        if (child->TagNameView() == name) return child;
        if (child->children.empty()) continue;
        // Into a level's last child, that level has nothing left to search: its place is taken, so
        // a deep chain of single children (millions, in a hostile text) is walked in no room.
        if (level.next >= level.node->children.size())
            level = {child, 0};
        else
            stack.push_back({child, 0});
    }
    return nullptr;
}

const StorageProcessor::StorageItem* StorageProcessor::StorageItem::GetChild(std::string_view name) const
{
    for (const auto& child : children)
    {
        const std::string& t = child->tag;
        if (t.size() == name.size() + 2 && t.front() == '<' && t.back() == '>' &&
            t.compare(1, name.size(), name) == 0)
            return child->GetValueLength(false) > 0 ? child.get() : nullptr;
    }
    return nullptr;
}

std::string StorageProcessor::StorageItem::GetVal(const std::string& text, const std::string& name) const
{
    const StorageItem* item = GetSIByTag(name, false);
    return item ? item->GetValue(text, false, false) : std::string();
}

double StorageProcessor::StorageItem::GetValAsDouble(const std::string& text, const std::string& name) const
{
    const StorageItem* item = GetSIByTag(name, false);
    return item ? item->GetValueAsDouble(text) : 0.0;
}

std::vector<const StorageProcessor::StorageItem*>
StorageProcessor::StorageItem::GetAllSIWithTag(std::string name, std::vector<const StorageItem*>* found) const
{
    std::vector<const StorageItem*> result;
    std::vector<const StorageItem*>& out = found ? *found : result;
    // Pre-order: a node before its children, children in order.
    std::vector<const StorageItem*> pending{this};
    while (!pending.empty())
    {
        const StorageItem* node = pending.back();
        pending.pop_back();
        if (node->TagNameView() == name && node->GetValueLength(false) > 0) out.push_back(node);
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            pending.push_back(it->get());
    }
    return result;
}

bool StorageProcessor::StorageItem::HasOneOfTheseChildren(std::vector<std::string> names,
                                                          bool recursive) const
{
    std::vector<const StorageItem*> pending;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        pending.push_back(it->get());
    while (!pending.empty())
    {
        const StorageItem* node = pending.back();
        pending.pop_back();
        if (std::find(names.begin(), names.end(), node->TagNameView()) != names.end()) return true;
        if (recursive)
            for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
                pending.push_back(it->get());
    }
    return false;
}

std::string StorageProcessor::StorageItem::GetValueFilteredString(const std::string& text,
                                                                  const std::string& childTag) const
{
    if (start == -1 || end == -1) return {};
    bool any = false;
    int32_t first = 0;
    int32_t last = 0;
    for (const auto& child : children)
    {
        if (child->tag != childTag) continue;
        first = any ? std::min(first, child->start) : child->start;
        last = any ? std::max(last, child->end) : child->end;
        any = true;
    }
    if (!any) return GetValue(text, true, false);

    auto cut = [&text](int64_t from, int64_t toInclusive) -> std::string
    {
        const int64_t size = static_cast<int64_t>(text.size());
        if (from >= size || toInclusive < from) return {};
        const int64_t to = std::min(toInclusive, size - 1);
        return text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from + 1));
    };
    if (start < first && last < end) return cut(start, int64_t{first} - 1) + cut(int64_t{last} + 1, end);
    return cut(start, end);
}

} // namespace ZADRIX
