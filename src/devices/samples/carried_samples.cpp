/*
 * Builds, and on paste reads back, the element of samples a clipboard text carries along.
 * CarriedSamplesElement finds every sample name in the copied text and looks each one up in the
 * library. It ranks the matches and joins their stored texts until the byte budget runs out. The
 * CarriedSamples constructor scans only the text outside that element and parses just the "Sample"
 * children that this text names. It skips those the library already holds with the same audio.
 * AddTo then moves the kept samples into the library and rewrites names in the same text, so it
 * must follow the constructor on an unchanged text.
 */
#include "devices/samples/carried_samples.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace ZADRIX
{
namespace
{

using Item = StorageProcessor::StorageItem;

constexpr std::string_view kWaveIdTag = "<UniqueID>";

// Whether the name at in text is a "UniqueID" element's: a wave's own sample.
bool NamesAWave(std::string_view text, std::size_t at)
{
    // The size check keeps at - size from wrapping when a name sits at the very start of the text.
    return at >= kWaveIdTag.size() && text.substr(at - kWaveIdTag.size(), kWaveIdTag.size()) == kWaveIdTag;
}

} // namespace

std::string CarriedSamplesElement(SampleLibrary& library, const std::string& content, std::size_t room)
{
    const std::string open = std::string("<") + kCarriedSamplesTag + ">";
    const std::string close = std::string("</") + kCarriedSamplesTag + ">";
    // With room no larger than the two tags, no sample could fit, so nothing is built.
    if (room <= open.size() + close.size()) return {};

    // The keys view the library samples' own UniqueID strings, so the map holds only while the
    // library is left unchanged during this call.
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
    // Maps each sample to its slot in candidates, so a sample named several times is one candidate
    // whose Order is its first mention.
    std::unordered_map<SampleLibrary::Sample*, std::size_t> placed;
    ForEachSampleName(content,
                      [&](std::size_t site, std::string_view id)
                      {
                          const bool wave = NamesAWave(content, site);
                          const auto found = held.find(id);
                          if (found == held.end()) return;
                          // A sample named first by a sampler and later inside "<UniqueID>" stays
                          // one candidate, and its Wave becomes true.
                          const auto [at, added] = placed.emplace(found->second, candidates.size());
                          if (added)
                              candidates.push_back({found->second, wave,
                                                    library.SampleTextSize(found->second),
                                                    candidates.size()});
                          else
                              candidates[at->second].Wave = candidates[at->second].Wave || wave;
                      });
    // std::sort is not stable, so Order breaks ties in size and keeps the result the same on every
    // run.
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b)
              {
                  if (a.Wave != b.Wave) return a.Wave;
                  return a.Bytes != b.Bytes ? a.Bytes < b.Bytes : a.Order < b.Order;
              });

    // This cannot wrap, because of the check on room above.
    std::size_t left = room - open.size() - close.size();
    std::string value;
    std::size_t carried = 0;
    for (const Candidate& candidate : candidates)
    {
        // A sample that does not fit is skipped rather than ending the loop. With 30 KB left, a 22
        // KB wave fits and leaves 8 KB. A second 22 KB wave is then skipped, but a 5 KB sampler
        // recording after it still fits.
        if (candidate.Bytes > left || carried == kMaxCarriedSamples) continue;
        ++carried;
        value += *library.SampleText(candidate.Sample);
        left -= candidate.Bytes;
    }
    // Leaves out an empty element when nothing fit.
    return value.empty() ? std::string() : open + value + close;
}

CarriedSamples::CarriedSamples(const Item& root, const std::string& text, const SampleLibrary* library)
{
    const Item* carried = root.GetSIByTag(kCarriedSamplesTag, false);
    // Gives up when there is no carried element, when the lookup answered with root itself, or
    // when its positions are unusable.
    if (!carried || carried == &root || carried->start < 0 || carried->end < carried->start) return;

    // The names the rest of the text gives, and where.
    const std::string_view whole(text);
    const std::size_t from = std::min(static_cast<std::size_t>(carried->start), whole.size());
    // The end position is inclusive, hence the +1. Both bounds are clamped so substr never runs
    // past the text.
    const std::size_t to = std::min(static_cast<std::size_t>(carried->end) + 1, whole.size());
    Named.Scan(whole.substr(0, from));
    Named.Scan(whole.substr(to), to);
    SampleNameViews wanted = Named.All();
    std::unordered_map<std::string_view, const SampleLibrary::Sample*> held;
    if (library)
        for (const auto& sample : library->Samples)
            if (sample) held.emplace(sample->UniqueID, sample.get());

    SampleLibrary reader;
    for (const auto& child : carried->children)
    {
        // Once every wanted name is settled, the remaining children are never parsed.
        if (wanted.empty() || Samples.size() == kMaxCarriedSamples) break;
        if (!child || child->tag != "<Sample>" || child->GetValueLength(false) <= 0) continue;
        const std::string id = child->GetVal(text, "UniqueID");
        // A name is erased once it is settled, so a second element with the same UniqueID is
        // skipped.
        const auto want = wanted.find(id);
        if (want == wanted.end()) continue;
        // The library's own sample as this instance wrote it: the same audio, read no further.
        const auto own = held.find(id);
        const SampleLibrary::Sample* same = own == held.end() ? nullptr : own->second;
        // An exact match with the library's written form skips parsing the element altogether.
        if (same && same->WrittenAs(*child, text))
        {
            wanted.erase(want);
            continue;
        }
        SampleLibrary::Sample sample = reader.ItemToSample(*child, text);
        // The name is kept when the parsed ID differs, so a later element under that name can
        // still supply it.
        if (sample.UniqueID != id) continue;
        wanted.erase(want);
        // Other audio under a name the library holds is taken in under a name of its own.
        if (same && same->SameAudio(sample)) continue;
        Ids.insert(id);
        Samples.push_back(std::move(sample));
    }
}

void CarriedSamples::AddTo(SampleLibrary& library, std::string& text)
{
    // Clearing afterwards makes a second AddTo add nothing, and Holds answers false from then on.
    Named.Rebind(text, library.TakeIn(std::move(Samples)));
    Samples.clear();
    Ids.clear();
}

} // namespace ZADRIX
