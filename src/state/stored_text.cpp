/*
 * Checks whether kept tag text nests properly and reads the identifier stored in a sample element.
 */
#include "state/stored_text.h"

#include <vector>

namespace ZADRIX
{

bool IsWellFormedTagText(std::string_view text)
{
    // Tags as the reader finds them: a "<" with a ">" after it and no "<" between.
    std::vector<std::string_view> open;
    // Scan state: p is where the next "<" is searched from, and open is a stack of the tags still
    // open. For "<a><b></b></a>" the stack grows to a, b and then empties, so the result is true.
    // "<a></b>" fails at the first closing tag. A trailing "<" with no ">" after it ends the scan.
    size_t p = 0;
    while (true)
    {
        const size_t lt = text.find('<', p);
        if (lt == std::string_view::npos) break;
        const size_t gt = text.find('>', lt);
        if (gt == std::string_view::npos) break;
        const size_t nextLt = text.find('<', lt + 1);
        // A "<" followed by another "<" before any ">" is not a tag; the scan restarts at the
        // later "<".
        if (nextLt < gt)
        {
            p = nextLt;
            continue;
        }
        const std::string_view tag = text.substr(lt + 1, gt - lt - 1);
        if (!tag.empty() && tag.front() == '/')
        {
            if (open.empty() || open.back() != tag.substr(1)) return false;
            open.pop_back();
        }
        else
            open.push_back(tag);
        p = gt + 1;
    }
    return open.empty();
}

std::string StoredSampleID(const StorageProcessor::StorageItem& sample, const std::string& text)
{
    // A lookup that yields the sample element itself counts as no identifier.
    const StorageProcessor::StorageItem* id = sample.GetSIByTag("UniqueID", false);
    return id && id != &sample ? id->GetValue(text, false, false) : std::string();
}

} // namespace ZADRIX
