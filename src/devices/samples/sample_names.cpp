/*
 * Records the sample names in parts of a text together with their positions in the whole text, so
 * that Rebind can overwrite them later in place.
 */
#include "devices/samples/sample_names.h"

namespace ZADRIX
{

void SampleNameSites::Scan(std::string_view part, std::size_t offset)
{
    ForEachSampleName(part,
                      [this, offset](std::size_t at, std::string_view name)
                      {
                          Given.emplace(name);
                          // The offset turns a position within the part into a position in the
                          // whole text.
                          Sites.push_back(offset + at);
                      });
}

void SampleNameSites::Rebind(std::string& text, const SampleRenames& renames) const
{
    if (renames.empty()) return;
    for (const std::size_t at : Sites)
    {
        if (at + kSampleNameLength > text.size()) continue;
        const auto found = renames.find(std::string_view(text).substr(at, kSampleNameLength));
        // Only a replacement of the same length is written, so every other recorded site stays
        // valid.
        if (found != renames.end() && found->second.size() == kSampleNameLength)
            text.replace(at, kSampleNameLength, found->second);
    }
}

} // namespace ZADRIX
