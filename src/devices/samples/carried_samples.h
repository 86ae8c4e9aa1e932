// The samples a copied device, wave or wavetable takes along to another instance. A copy's text names
// its samples by their identifiers alone (a wave's cycle, a sampler's recording), and the instance it
// is pasted into holds only its own: a designed wave whose sample is missing there is made again from
// its designer chain, on the thread that pastes, and a sampler stays silent. So a copy appends the
// samples its text names, as a host's state carries those in use, and a paste takes them into its
// library before it reads any of the text; an older copy without them pastes as it always did.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "devices/samples/sample_library.h"
#include "foundation/storage.h"

namespace ZADRIX
{

// The element a copy appends after what it copied, holding "Sample" elements as a library stores them.
inline constexpr const char* kCarriedSamplesTag = "SampleLibrary";

// The most samples one copy carries and one paste takes. A designed wave's sample is a cycle of 2,048
// values, some 22 KB as text, so a clipboard file holds at most some 760 of them, and a device's
// samplers add one each. Bounded for the paste's sake: every wave a paste reads looks its sample up
// among the library's, so a crafted text of many tiny samples would cost waves x samples.
inline constexpr std::size_t kMaxCarriedSamples = 1024;

// The element to append to content: each sample of library that content names, once, while the
// element fits in room bytes, kMaxCarriedSamples at most. The waves' own samples (a "UniqueID"
// element names them) come first, the others (samplers', and those the samplers of a wave's
// designer chain name) after, the shortest first within each, so that a long recording never
// crowds out the single cycles. Empty when none is carried.
std::string CarriedSamplesElement(SampleLibrary& library, const std::string& content, std::size_t room);

// What a paste takes of the samples a clipboard text carries: those the rest of the text names that
// the library does not hold with the same audio, kMaxCarriedSamples at most, each only where its audio
// is what it is named by (samples are named by their content: a name alone proves nothing). Each
// carried element is read once at most, and one that nothing names is not read at all, so a paste
// costs what its text holds.
class CarriedSamples
{
  public:
    CarriedSamples() = default;
    // From root, the parsed text, with its carried element among its top-level elements.
    CarriedSamples(const StorageProcessor::StorageItem& root, const std::string& text,
                   const SampleLibrary* library);

    bool Holds(const std::string& id) const { return Ids.count(id) > 0; }
    std::size_t Count() const noexcept { return Samples.size(); }
    // Moves them into library, and writes into text (the text they were found in) the name each was
    // taken in under where the library held the name it came with for other audio: the waves and
    // samplers read after find them there. Root's positions hold for the text.
    void AddTo(SampleLibrary& library, std::string& text);

  private:
    std::vector<SampleLibrary::Sample> Samples;
    SampleNameSet Ids;
    SampleNameSites Named; // where the rest of the text names samples
};

} // namespace ZADRIX
