#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/stop_check.h"

namespace ZADRIX
{

// "<" + tag + ">" + value + "</" + tag + ">". The value goes in as it stands, so a
// nested section can be passed as the value of its parent.
std::string MakeStorageString(const std::string& tag, const std::string& value);
// The same around a value the caller gives up, wrapped where it stands: a long nested section (a
// curve of many points, megabytes of text) is not copied again by every element around it.
std::string MakeStorageString(const std::string& tag, std::string&& value);

// Tag text has no escaping: a user text holding "<" or ">" could otherwise add or
// close elements when read back. Text values (names, paths, free text) go through
// this before they are stored; numbers and nested sections do not need it.
std::string StorageSafeText(const std::string& text);

// MakeStorageString with the value passed through StorageSafeText.
std::string MakeStorageTextString(const std::string& tag, const std::string& text);

struct StorageProcessor
{
    struct StorageItem;

    struct Parser
    {
        struct Tag
        {
            std::string_view OpeningTag; // into the scanned text, brackets included
            int32_t start = 0;           // index of the opening "<"
            int32_t end = -1;            // index of the closing tag's ">", -1 while open
        };

        // No stored text nests its elements this deep (the factory sounds 13, a chain of devices
        // nested as deep as a load reads them about 110): a text whose tree would is no stored text
        // and holds no element, so no reader of a tree meets one millions of elements deep.
        static constexpr std::size_t kMaxNestingDepth = 1024;
        // Text beside elements (before, between or after them, not an element's whole value) is a
        // few bytes in a stored text (12 at most in the factory sounds); long values (a sample's
        // channels) stand alone in their elements. A text with a run beside its elements longer
        // than any padding a test or a hand would put there holds no element.
        static constexpr std::size_t kMaxTextBesideElements = std::size_t{16} << 20;

        // What a scan shows of the elements as their tags come (a reader that counts a few kinds of
        // element learns of them before any tree is built, and may end the scan there). While the
        // tags nest as written (every closing tag closes the newest open element), it hears
        // exactly the elements the tree will hold. From the first closing tag that does not, it
        // hears them as they most plausibly nest: a closing tag closes the newest open element of
        // its name with every element opened inside it, and one whose name is not open closes
        // nothing. A stray tag therefore hides nothing that follows it.
        struct Watch
        {
            virtual ~Watch() = default;
            // An element opens: its opening tag (brackets included) and the number of elements
            // open around it. False ends the scan.
            virtual bool Opened(std::string_view tag, std::size_t depth) = 0;
            // The newest open element closes, at the depth it opened at; empty: nothing stands
            // between its tags. False ends the scan.
            virtual bool Closed(std::size_t depth, bool empty) = 0;
            // The first closing tag that is not the newest open element's: from here on the tags
            // nest otherwise than as written, and what the watch hears is their likeliest nesting.
            virtual void NestingEnds() {}
        };

        // Fills tags (passed empty) with every element the scan recognises. An empty
        // stopTag scans to the end; otherwise the scan ends at the closing tag of
        // stopTag and every element still open ends there too. A watch that ends the scan, a
        // stop, or a text beyond the bounds above, leaves tags empty; the scan asks stop under
        // "scan", and the matching of a text whose tags cross under "match".
        static void buildTagMap(std::string_view text, std::vector<Tag>& tags, const std::string& stopTag,
                                Watch* watch = nullptr, const StopCheck& stop = {});

        // Nests the elements by their starts. A null or empty tags scans the text first.
        static StorageItem GetStructure(const std::string& text, std::vector<Tag>* tags);
        // Nests the elements of a finished scan (sorting tags by their starts); no tags, no element,
        // and none either when they nest deeper than kMaxNestingDepth.
        // With tops given, only the top-level elements whose opening tags (brackets included) are
        // among them come into the tree, each with everything it holds, as a whole scan nests them.
        // Asks stop under "nest"; a stop gives no element.
        static StorageItem Nest(std::vector<Tag>& tags, std::span<const std::string_view> tops = {},
                                const StopCheck& stop = {});
        // The tree of text's top-level elements with those opening tags (a text of which a reader
        // takes a few parts: the rest is scanned for its tags but never built).
        static StorageItem GetParts(const std::string& text, std::span<const std::string_view> tops);
    };

    // One node of a parsed text. Holds positions only: every getter that returns a
    // value must be given the same text the tree was built from.
    //
    // The nodes of a parsed text live in one block, not one allocation each: the pointers in
    // children of a parsed node own nothing, and the tree's root and every copy of any of its
    // nodes keep the whole block alive. Children added by hand own their nodes as before.
    struct StorageItem
    {
        std::string tag = "Root";
        int32_t start = -1;
        int32_t end = 2147483647;
        std::vector<std::shared_ptr<StorageItem>> children;

        StorageItem() = default;
        StorageItem(std::string tag_, int32_t start_, int32_t end_);
        StorageItem(const StorageItem& other);
        StorageItem(StorageItem&& other) noexcept;
        StorageItem& operator=(const StorageItem& other);
        StorageItem& operator=(StorageItem&& other) noexcept;
        // Frees the subtree without recursion: a stored text may nest very deep.
        ~StorageItem();
        // Builds the tree of text and becomes its root. A stop (asked all the way through: a text
        // of tens of megabytes takes seconds) leaves the root without children.
        StorageItem(const std::string& text, const std::string& stopTag, const StopCheck& stop = {});

        std::string GetTagName() const;
        // The same name as a view into the item's tag (no copy), for comparing and measuring.
        std::string_view TagNameView() const noexcept;
        int32_t GetValueLength(bool withTags) const;
        std::string GetValue(const std::string& text, bool withTags, bool utf8) const;
        // The value (without its tags) where it stands in text: no copy; empty as GetValue's.
        std::string_view GetValueView(const std::string& text) const;
        double GetValueAsDouble(const std::string& text) const;
        const StorageItem* GetSIByTag(std::string name, bool recursive) const;
        // The first direct child named name, or null; an element with an empty value counts as
        // missing. Unlike GetSIByTag it never answers with the item itself.
        const StorageItem* GetChild(std::string_view name) const;
        std::string GetVal(const std::string& text, const std::string& name) const;
        double GetValAsDouble(const std::string& text, const std::string& name) const;
        std::vector<const StorageItem*> GetAllSIWithTag(std::string name,
                                                        std::vector<const StorageItem*>* found) const;
        bool HasOneOfTheseChildren(std::vector<std::string> names, bool recursive) const;
        std::string GetValueFilteredString(const std::string& text, const std::string& childTag) const;

      private:
        friend struct Parser;
        std::shared_ptr<const void> Keep; // the block this item's parsed children live in
        // For a node inside a block: the block's own weak reference to itself, kept in the block. A
        // plain pointer: a node is built and freed without touching the block's counts.
        const std::weak_ptr<const void>* Block = nullptr;
    };
};

} // namespace ZADRIX
