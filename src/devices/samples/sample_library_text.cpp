#include "devices/samples/sample_library.h"

#include "foundation/base64/base64.h"
#include "foundation/number_text.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ZADRIX
{
namespace
{
// "C0", "C1", ...: built by appending, which also keeps GCC 12's -Wrestrict false positive away.
std::string ChannelTag(std::size_t index)
{
    std::string tag = "C";
    tag += std::to_string(index);
    return tag;
}

using Item = StorageProcessor::StorageItem;

// A number that does not read as a finite number counts as missing.
double ReadNumberOr(const Item& item, const std::string& text, const std::string& tag, double fallback)
{
    double value = 0;
    if (TryStringToDouble(item.GetVal(text, tag), value) && std::isfinite(value)) return value;
    return fallback;
}

// The first direct child of that name, when its value is not empty (as a lookup without recursion).
const Item* DirectChild(const Item& item, const std::string& name)
{
    const std::string key = "<" + name + ">";
    for (const auto& child : item.children)
        if (child->tag == key) return child->GetValueLength(false) > 0 ? child.get() : nullptr;
    return nullptr;
}

// An element's value (without its tags) as a view into the text it was parsed from.
std::string_view ValueView(const Item& item, const std::string& text)
{
    const int32_t length = item.GetValueLength(false);
    if (length <= 0 || item.start < 0) return {};
    const std::size_t from = static_cast<std::size_t>(item.start) + item.GetTagName().size() + 2;
    if (from >= text.size()) return {};
    return std::string_view(text).substr(from, static_cast<std::size_t>(length));
}

// Base64 as the encoder writes it: strictly formed (DecodeBase64 checks that) and with the bits the
// last character carries beyond the bytes all zero, so that encoding the bytes gives it back.
bool EndsCanonically(std::string_view base64)
{
    const std::size_t n = base64.size();
    if (n < 4 || base64[n - 1] != '=') return true;
    const bool two = base64[n - 2] == '=';
    const char last = base64[n - (two ? 3 : 2)];
    int value = 63;
    if (last >= 'A' && last <= 'Z')
        value = last - 'A';
    else if (last >= 'a' && last <= 'z')
        value = last - 'a' + 26;
    else if (last >= '0' && last <= '9')
        value = last - '0' + 52;
    else if (last == '+')
        value = 62;
    return (value & (two ? 0xF : 0x3)) == 0;
}

// What SampleToString writes before the channels, and after them.
std::string SampleTextHead(const SampleLibrary::Sample& sample)
{
    std::string head = "<Sample>";
    head += MakeStorageString("UniqueID", sample.UniqueID);
    head += MakeStorageTextString("FileName", sample.FileName);
    head += MakeStorageString("SampleRate", NumToString(sample.SampleRate, 16, true));
    head += MakeStorageString("ms", NumToString(sample.ms, 16, true));
    head += "<ChannelData>";
    return head;
}
constexpr std::string_view kSampleTextTail = "</ChannelData></Sample>";

// The size of the channel elements SampleToString writes for the sample's channels.
std::size_t ChannelTextSize(const SampleLibrary::Sample& sample)
{
    std::size_t size = 0;
    for (std::size_t c = 0; c < sample.Channels.size(); ++c)
        size += 2 * ChannelTag(c).size() + 5 + 4 * ((sample.Channels[c].size() * sizeof(double) + 2) / 3);
    return size;
}

// Whether the kept text is still what SampleToString would write: the same fields before the
// channels (the id covers their content) and the size the channels give.
bool StoredTextHolds(const SampleLibrary::Sample& sample)
{
    if (!sample.StoredText) return false;
    const std::string& text = *sample.StoredText;
    const std::string head = SampleTextHead(sample);
    return text.compare(0, head.size(), head) == 0 &&
           text.size() == head.size() + ChannelTextSize(sample) + kSampleTextTail.size();
}
} // namespace

bool SampleLibrary::Sample::WrittenAs(const StorageProcessor::StorageItem& element,
                                      const std::string& text) const
{
    if (!StoredText || element.start < 0 || element.end < element.start ||
        static_cast<std::size_t>(element.end) >= text.size())
        return false;
    return std::string_view(text).substr(static_cast<std::size_t>(element.start),
                                         static_cast<std::size_t>(element.end - element.start) + 1) ==
           *StoredText;
}

std::string SampleLibrary::LibraryToString()
{
    std::string value;
    for (const auto& sample : Samples)
        value += *SampleText(sample.get());
    return MakeStorageString("SampleLibrary", value);
}

std::string SampleLibrary::SampleToString(Sample* sample)
{
    return *SampleText(sample);
}

std::shared_ptr<const std::string> SampleLibrary::SampleText(Sample* sample)
{
    sample->NormaliseChannels();
    // An unchanged sample is written as it was read or last written, without encoding it again.
    if (!StoredTextHolds(*sample))
    {
        std::string text = SampleTextHead(*sample);
        text += SampleDataToChannelString(sample);
        text += kSampleTextTail;
        sample->StoredText = std::make_shared<const std::string>(std::move(text));
    }
    return sample->StoredText;
}

std::size_t SampleLibrary::SampleTextSize(Sample* sample)
{
    sample->NormaliseChannels();
    if (StoredTextHolds(*sample)) return sample->StoredText->size();
    return SampleTextHead(*sample).size() + ChannelTextSize(*sample) + kSampleTextTail.size();
}

std::string SampleLibrary::SampleDataToChannelString(Sample* sample)
{
    static_assert(std::endian::native == std::endian::little, "channels are stored as little-endian doubles");
    sample->NormaliseChannels();
    std::string out;
    for (std::size_t c = 0; c < sample->Channels.size(); ++c)
    {
        const auto& channel = sample->Channels[c];
        const std::string_view bytes(reinterpret_cast<const char*>(channel.data()),
                                     channel.size() * sizeof(double));
        out += MakeStorageString(ChannelTag(c), EncodeBase64(bytes));
    }
    return out;
}

SampleRenames SampleLibrary::StringToLibrary(const StorageProcessor::StorageItem& item,
                                             const std::string& text, bool clear)
{
    if (clear) Samples.clear();
    SampleRenames renames;
    if (const StorageProcessor::StorageItem* library = item.GetSIByTag("SampleLibrary", false))
    {
        std::vector<const StorageProcessor::StorageItem*> found;
        library->GetAllSIWithTag("Sample", &found);
        std::unordered_map<std::string_view, const Sample*> held;
        held.reserve(Samples.size());
        for (const auto& sample : Samples)
            if (sample) held.emplace(sample->UniqueID, sample.get());
        // A later element under a bound name is left out as it would be in a library that held
        // nothing: restored again, or into a fresh instance, the text plays the same samples.
        SampleNameSet bound;
        std::vector<Sample> samples;
        samples.reserve(found.size());
        for (const auto* element : found)
        {
            const Item* id = DirectChild(*element, "UniqueID");
            const auto same = id ? held.find(ValueView(*id, text)) : held.end();
            if (same != held.end() && same->second->WrittenAs(*element, text))
            {
                bound.emplace(same->first);
                continue;
            }
            // Each other sample is read where it stands in the parsed text.
            Sample sample = ItemToSample(*element, text);
            if (!sample.UniqueID.empty() && bound.insert(sample.UniqueID).second)
                samples.push_back(std::move(sample));
        }
        renames = TakeIn(std::move(samples));
    }
    LibraryChangedFunc();
    return renames;
}

SampleLibrary::Sample SampleLibrary::StringToSample(const std::string& text)
{
    return ItemToSample(StorageProcessor::StorageItem(text, ""), text);
}

SampleLibrary::Sample SampleLibrary::ItemToSample(const StorageProcessor::StorageItem& item,
                                                  const std::string& text)
{
    // As the element's value read on its own: a "Sample" element at its top level is the sample.
    const Item* nested = DirectChild(item, "Sample");
    const Item& element = nested ? *nested : item;
    Sample sample;
    sample.FileName = element.GetVal(text, "FileName");
    sample.SampleRate = ReadNumberOr(element, text, "SampleRate", 0);
    const Item* data = DirectChild(element, "ChannelData");
    if (data) sample.Channels = ItemToSampleData(*data, text);
    sample.ms = ReadNumberOr(element, text, "ms", 0);
    // No writer of ours stores a value that is not a finite number: such a sample is damaged. It is
    // left unnamed, and so unheard, as one whose audio is not what it is named by.
    if (!sample.IsFinite())
    {
        sample.NormaliseChannels();
        return sample;
    }
    sample.SetUniqueID();
    // A sample stored under its full name (its sparse name stood for other audio where it was taken
    // in) keeps it; any other name the text gives counts for nothing.
    if (const Item* id = DirectChild(element, "UniqueID"))
        if (const std::string_view stored = ValueView(*id, text);
            stored.size() == kSampleNameLength && stored != sample.UniqueID && stored == sample.FullID())
            sample.UniqueID = stored;

    // A sample stored exactly as the writer writes it keeps its text: publishing it again encodes
    // nothing. The channels' base64 is taken as stored when it is what encoding them gives.
    if (nested || !data || item.GetTagName() != "Sample" || item.start < 0 ||
        static_cast<std::size_t>(item.end) >= text.size() || data->children.size() != sample.Channels.size())
        return sample;
    // Compared where it stands, piece by piece: the writer's text is never built here.
    const std::string_view stored = std::string_view(text).substr(
        static_cast<std::size_t>(item.start), static_cast<std::size_t>(item.end - item.start) + 1);
    std::size_t at = 0;
    const auto follows = [&stored, &at](std::string_view piece)
    {
        const std::string_view there = stored.substr(std::min(at, stored.size()), piece.size());
        // A channel's base64 is read from its place in the text: the same place holds the same bytes.
        if (there.size() != piece.size() || (there.data() != piece.data() && there != piece)) return false;
        at += piece.size();
        return true;
    };
    if (!follows(SampleTextHead(sample))) return sample;
    for (std::size_t c = 0; c < sample.Channels.size(); ++c)
    {
        const Item& channel = *data->children[c];
        const std::string tag = ChannelTag(c);
        const std::string_view base64 = ValueView(channel, text);
        if (channel.tag != "<" + tag + ">" ||
            base64.size() != 4 * ((sample.Channels[c].size() * sizeof(double) + 2) / 3) ||
            !EndsCanonically(base64) || !follows("<" + tag + ">") || !follows(base64) ||
            !follows("</" + tag + ">"))
            return sample;
    }
    if (follows(kSampleTextTail) && at == stored.size())
        sample.StoredText = std::make_shared<const std::string>(stored);
    return sample;
}

std::vector<std::vector<double>> SampleLibrary::ChannelStringToSampleData(const std::string& text)
{
    return ItemToSampleData(StorageProcessor::StorageItem(text, ""), text);
}

std::vector<std::vector<double>> SampleLibrary::ItemToSampleData(const StorageProcessor::StorageItem& root,
                                                                 const std::string& text)
{
    // The first direct child of each channel's tag, found in one pass: channel i is "C" and i in
    // decimal, as the writer names it. More channels than a file may have are never read, nor more
    // than the children could number from 0 on.
    std::vector<const StorageProcessor::StorageItem*> byIndex(
        std::min(static_cast<std::size_t>(AudioHandler::kMaxChannels), root.children.size()), nullptr);
    for (const auto& child : root.children)
    {
        const std::string& tag = child->tag;
        if (tag.size() < 4 || tag[0] != '<' || tag[1] != 'C' || tag.back() != '>') continue;
        const std::string_view digits(tag.data() + 2, tag.size() - 3);
        if (digits.size() > 1 && digits[0] == '0') continue;
        std::size_t index = 0;
        bool number = !digits.empty();
        for (char d : digits)
        {
            if (d < '0' || d > '9' || index >= byIndex.size())
            {
                number = false;
                break;
            }
            index = index * 10 + static_cast<std::size_t>(d - '0');
        }
        if (number && index < byIndex.size() && byIndex[index] == nullptr) byIndex[index] = child.get();
    }

    // Every channel is later padded to the longest: channels are read while that padding at most
    // doubles what the text itself holds, so a few bytes of text never stand for a whole sample.
    std::vector<std::vector<double>> channels;
    std::size_t longest = 0;
    std::size_t total = 0;
    for (const StorageProcessor::StorageItem* element : byIndex)
    {
        if (element == nullptr || element->GetValueLength(false) <= 0) break;
        std::vector<double> channel;
        const std::string_view base64 = ValueView(*element, text);
        if (const std::optional<std::size_t> bytes = Base64DecodedSize(base64))
        {
            // Decoded in place; bytes past the last whole double are dropped.
            channel.resize((*bytes + sizeof(double) - 1) / sizeof(double));
            if (!channel.empty() &&
                !DecodeBase64Into(base64, reinterpret_cast<unsigned char*>(channel.data())))
                channel.clear();
            channel.resize(*bytes / sizeof(double));
        }
        const std::size_t nextLongest = std::max(longest, channel.size());
        const std::size_t nextTotal = total + channel.size();
        const std::size_t frames = nextLongest > 0 ? nextLongest : std::size_t{2048};
        if (!channels.empty() && (channels.size() + 1) * frames > 2 * std::max<std::size_t>(nextTotal, 2048))
            break;
        longest = nextLongest;
        total = nextTotal;
        channels.push_back(std::move(channel));
    }
    return channels;
}

void SampleLibrary::SanitizeSampleData::MigrateStorage(std::string& text)
{
    Init();
    // Most texts hold no old id: a skipping search rules that out at a fraction of a byte each.
    if (std::search(text.begin(), text.end(),
                    std::boyer_moore_horspool_searcher(EmptyInputID.begin(), EmptyInputID.end())) ==
        text.end())
        return;
    static const std::string kOpen = "<Sample>", kClose = "</Sample>", kEmptyChannel = "<C0></C0>";

    // Every position the migration looks at, found in one pass each. The silent channel and the
    // new id hold none of these texts, so the positions hold for the rewritten text as well.
    const auto all = [&text](const std::string& what)
    {
        std::vector<std::size_t> at;
        for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
            at.push_back(p);
        return at;
    };
    const std::vector<std::size_t> opens = all(kOpen), closes = all(kClose), empties = all(kEmptyChannel),
                                   hits = all(EmptyInputID);

    // Each old sample (an id of empty input) gets the silent channel in its first empty "C0". The
    // silent channel is written into no more samples than keep the migrated text within twice the
    // stored one (one at least): a later sample keeps its empty "C0", which reads as the same
    // silent sample.
    std::vector<bool> expand(empties.size(), false);
    std::size_t budget = std::max<std::size_t>(1, text.size() / (SilentChannelBase64.size() + 1));
    std::size_t nextEmpty = 0; // the empties before it are written or passed
    std::size_t h = 0, o = 0, c = 0;
    std::size_t p = 0;
    while (true)
    {
        while (h < hits.size() && hits[h] < p)
            ++h;
        if (h == hits.size()) break;
        const std::size_t hit = hits[h];
        while (o < opens.size() && opens[o] <= hit)
            ++o;
        while (c < closes.size() && closes[c] < hit)
            ++c;
        if (c == closes.size()) break;
        const std::size_t close = closes[c];
        if (o > 0 && budget > 0)
        {
            const std::size_t open = opens[o - 1];
            std::size_t e = std::max<std::size_t>(
                nextEmpty, static_cast<std::size_t>(std::lower_bound(empties.begin(), empties.end(), open) -
                                                    empties.begin()));
            if (e < empties.size() && empties[e] < close)
            {
                expand[e] = true;
                nextEmpty = e + 1;
                --budget;
            }
        }
        p = close + kClose.size();
    }

    std::string out;
    out.reserve(text.size() + (std::count(expand.begin(), expand.end(), true)) * SilentChannelBase64.size());
    const std::string silent = "<C0>" + SilentChannelBase64 + "</C0>";
    std::size_t from = 0, e = 0, i = 0;
    while (true)
    {
        while (e < empties.size() && !expand[e])
            ++e;
        // Ids are replaced left to right without overlapping, as a plain replace would.
        while (i < hits.size() && hits[i] < from)
            ++i;
        const std::size_t nextId = i < hits.size() ? hits[i] : std::string::npos;
        const std::size_t nextChannel = e < empties.size() ? empties[e] : std::string::npos;
        if (nextId == std::string::npos && nextChannel == std::string::npos) break;
        if (nextChannel < nextId)
        {
            out.append(text, from, nextChannel - from);
            out += silent;
            from = nextChannel + kEmptyChannel.size();
            ++e;
        }
        else
        {
            out.append(text, from, nextId - from);
            out += SilentSampleID;
            from = nextId + EmptyInputID.size();
            ++i;
        }
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
}

} // namespace ZADRIX
