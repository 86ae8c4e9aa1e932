#include "devices/samples/carried_samples.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace ZADRIX
{
namespace
{

using Item = StorageProcessor::StorageItem;

constexpr std::size_t kIdLength = 64;
constexpr std::string_view kWaveIdTag = "<UniqueID>";

bool IsIdDigit(char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Every element value in text that is a sample's identifier (64 lowercase hexadecimal digits), in
// the order met, and whether a "UniqueID" element holds it (a wave's own sample). One pass: the digits
// after one '>' end before the next.
template <typename Found> void ForEachNamedId(std::string_view text, Found&& found)
{
    for (std::size_t at = text.find('>'); at != std::string_view::npos; at = text.find('>', at + 1))
    {
        const std::size_t from = at + 1;
        std::size_t end = from;
        while (end < text.size() && end - from <= kIdLength && IsIdDigit(text[end]))
            ++end;
        if (end - from != kIdLength || end >= text.size() || text[end] != '<') continue;
        const bool wave = from >= kWaveIdTag.size() &&
                          text.substr(from - kWaveIdTag.size(), kWaveIdTag.size()) == kWaveIdTag;
        found(text.substr(from, kIdLength), wave);
    }
}

} // namespace

std::string CarriedSamplesElement(SampleLibrary& library, const std::string& content, std::size_t room)
{
    const std::string open = std::string("<") + kCarriedSamplesTag + ">";
    const std::string close = std::string("</") + kCarriedSamplesTag + ">";
    if (room <= open.size() + close.size()) return {};

    std::unordered_map<std::string_view, SampleLibrary::Sample*> held;
    for (const auto& sample : library.Samples)
        if (sample) held.emplace(sample->UniqueID, sample.get());
    struct Candidate
    {
        SampleLibrary::Sample* Sample;
        bool Wave;
        std::size_t Bytes;
        std::size_t Order;
    };
    std::vector<Candidate> candidates;
    std::unordered_map<SampleLibrary::Sample*, std::size_t> placed;
    ForEachNamedId(content,
                   [&](std::string_view id, bool wave)
                   {
                       const auto found = held.find(id);
                       if (found == held.end()) return;
                       const auto [at, added] = placed.emplace(found->second, candidates.size());
                       if (added)
                           candidates.push_back({found->second, wave, library.SampleTextSize(found->second),
                                                 candidates.size()});
                       else
                           candidates[at->second].Wave = candidates[at->second].Wave || wave;
                   });
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b)
              {
                  if (a.Wave != b.Wave) return a.Wave;
                  return a.Bytes != b.Bytes ? a.Bytes < b.Bytes : a.Order < b.Order;
              });

    std::size_t left = room - open.size() - close.size();
    std::string value;
    std::size_t carried = 0;
    for (const Candidate& candidate : candidates)
    {
        if (candidate.Bytes > left || carried == kMaxCarriedSamples) continue;
        ++carried;
        value += *library.SampleText(candidate.Sample);
        left -= candidate.Bytes;
    }
    return value.empty() ? std::string() : open + value + close;
}

CarriedSamples::CarriedSamples(const Item& root, const std::string& text, const SampleLibrary* library)
{
    const Item* carried = root.GetSIByTag(kCarriedSamplesTag, false);
    if (!carried || carried == &root || carried->start < 0 || carried->end < carried->start) return;

    // The names the rest of the text gives, less those the library holds already.
    std::unordered_set<std::string> wanted;
    const std::string_view whole(text);
    const std::size_t from = std::min(static_cast<std::size_t>(carried->start), whole.size());
    const std::size_t to = std::min(static_cast<std::size_t>(carried->end) + 1, whole.size());
    const auto want = [&wanted](std::string_view id, bool) { wanted.emplace(id); };
    ForEachNamedId(whole.substr(0, from), want);
    ForEachNamedId(whole.substr(to), want);
    if (library)
        for (const auto& sample : library->Samples)
            if (sample) wanted.erase(sample->UniqueID);

    SampleLibrary reader;
    for (const auto& child : carried->children)
    {
        if (wanted.empty() || Samples.size() == kMaxCarriedSamples) break;
        if (!child || child->tag != "<Sample>" || child->GetValueLength(false) <= 0) continue;
        const std::string id = child->GetVal(text, "UniqueID");
        if (wanted.count(id) == 0) continue;
        SampleLibrary::Sample sample = reader.ItemToSample(*child, text);
        if (sample.UniqueID != id) continue;
        wanted.erase(id);
        Ids.insert(id);
        Samples.push_back(std::move(sample));
    }
}

void CarriedSamples::AddTo(SampleLibrary& library)
{
    library.AddNewSamples(std::move(Samples));
    Samples.clear();
    Ids.clear();
}

} // namespace ZADRIX
