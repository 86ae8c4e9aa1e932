// Where texts name samples. A sample's name is 64 lowercase hexadecimal digits, and a text names a
// sample where such a name is an element's whole value: a wave's "UniqueID", a sampler's "Sample-ID",
// in the sound's chain and in the designer chains stored inside its waves alike.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ZADRIX
{

inline constexpr std::size_t kSampleNameLength = 64;

constexpr bool IsSampleNameDigit(char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Calls found(at, name) for every element value of text that is a sample's name, at in text, in the
// order met. A name's digits cover exactly one index that is one short of a multiple of the name's
// length: the text is read at those indices, and around one only where it holds a digit, no further
// than a name's length each way. So a text costs about a 64th of its bytes and its runs of digits.
template <typename Found> void ForEachSampleName(std::string_view text, Found&& found)
{
    const std::size_t n = text.size();
    for (std::size_t probe = kSampleNameLength - 1; probe < n; probe += kSampleNameLength)
    {
        if (!IsSampleNameDigit(text[probe])) continue;
        std::size_t from = probe;
        while (from > 0 && probe - from < kSampleNameLength && IsSampleNameDigit(text[from - 1]))
            --from;
        std::size_t end = probe + 1;
        while (end < n && end - from <= kSampleNameLength && IsSampleNameDigit(text[end]))
            ++end;
        if (end - from != kSampleNameLength || from == 0 || text[from - 1] != '>' || end >= n ||
            text[end] != '<')
            continue;
        found(from, text.substr(from, kSampleNameLength));
    }
}

// What matching samples against the names texts give took: the bytes of text scanned for names, and
// the names looked up among them. A match scans each text once and looks each sample up once, so it
// costs their sum, never their product; a caller that asks is told.
struct SampleNameMatchCost
{
    std::size_t BytesScanned = 0;
    std::size_t Lookups = 0;

    SampleNameMatchCost& operator+=(const SampleNameMatchCost& other) noexcept
    {
        BytesScanned += other.BytesScanned;
        Lookups += other.Lookups;
        return *this;
    }
};

// Names looked up as views, without a string made for each.
struct SampleNameHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept
    {
        return std::hash<std::string_view>{}(name);
    }
};
using SampleNameSet = std::unordered_set<std::string, SampleNameHash, std::equal_to<>>;
// The same as views into the text that gives them, which must stand while the set is used.
using SampleNameViews = std::unordered_set<std::string_view>;

// The names some texts give, for samples to be matched against: each text scanned once, then each
// sample looked up. What that took is counted by the scan and the lookup themselves, so that what a
// caller reports of a match is the work done, however the caller goes about it. The names are views
// into the texts, which stand while they are asked for.
class SampleNameMatch
{
  public:
    void Scan(std::string_view text)
    {
        ForEachSampleName(text, [this](std::size_t, std::string_view name) { Named.insert(name); });
        Took.BytesScanned += text.size();
    }
    bool Names(std::string_view name)
    {
        ++Took.Lookups;
        return Named.count(name) > 0;
    }
    const SampleNameMatchCost& Cost() const noexcept { return Took; }

  private:
    SampleNameViews Named;
    SampleNameMatchCost Took;
};

// The names samples were taken in under in place of the names a text gave them (the library held
// those for other audio): what the text names by the first, it names by the second.
using SampleRenames = std::unordered_map<std::string, std::string, SampleNameHash, std::equal_to<>>;

// The sample names a text gives and where it gives them, found in one pass over the parts scanned, so
// that the names samples were taken in under are written where the text gave the others without
// another search. The names are views into the text: it stands, unchanged but by Rebind, while they
// are asked for.
class SampleNameSites
{
  public:
    // Adds the names of part, which stands at offset in the whole text.
    void Scan(std::string_view part, std::size_t offset = 0);
    bool Names(std::string_view name) const { return Given.count(name) > 0; }
    const SampleNameViews& All() const noexcept { return Given; }
    // Writes into text, the whole text the parts were scanned in, each name's new name where it stands.
    // Names are all of one length: a parsed tree of the text keeps its positions.
    void Rebind(std::string& text, const SampleRenames& renames) const;

  private:
    SampleNameViews Given;
    std::vector<std::size_t> Sites; // where each name stands in the whole text
};

} // namespace ZADRIX
