#include "devices/samples/sample_library.h"

#include "foundation/base64/base64.h"
#include "foundation/number_text.h"
#include "foundation/text_utils.h"

#include <bit>
#include <cmath>
#include <cstring>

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

// A number that does not read as a finite number counts as missing.
double ReadNumberOr(const StorageProcessor::StorageItem& item, const std::string& text,
                    const std::string& tag, double fallback)
{
    double value = 0;
    if (TryStringToDouble(item.GetVal(text, tag), value) && std::isfinite(value)) return value;
    return fallback;
}
} // namespace

std::string SampleLibrary::LibraryToString()
{
    std::string value;
    for (const auto& sample : Samples)
        value += SampleToString(sample.get());
    return MakeStorageString("SampleLibrary", value);
}

std::string SampleLibrary::SampleToString(Sample* sample)
{
    std::string value = MakeStorageString("UniqueID", sample->UniqueID);
    value += MakeStorageTextString("FileName", sample->FileName);
    value += MakeStorageString("SampleRate", NumToString(sample->SampleRate, 16, true));
    value += MakeStorageString("ms", NumToString(sample->ms, 16, true));
    value += MakeStorageString("ChannelData", SampleDataToChannelString(sample));
    return MakeStorageString("Sample", value);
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

SampleLibrary SampleLibrary::StringToLibrary(const StorageProcessor::StorageItem& item,
                                             const std::string& text, bool clear)
{
    if (clear) Samples.clear();
    if (const StorageProcessor::StorageItem* library = item.GetSIByTag("SampleLibrary", false))
    {
        std::vector<const StorageProcessor::StorageItem*> found;
        library->GetAllSIWithTag("Sample", &found);
        for (const auto* element : found)
        {
            Sample sample = StringToSample(element->GetValue(text, false, false));
            AddSampleToLibrary(sample);
        }
    }
    LibraryChangedFunc();
    return *this;
}

SampleLibrary::Sample SampleLibrary::StringToSample(const std::string& text)
{
    const StorageProcessor::StorageItem root(text, "");
    const StorageProcessor::StorageItem* item = root.GetSIByTag("Sample", false);
    if (item == nullptr) item = &root;
    Sample sample;
    sample.FileName = item->GetVal(text, "FileName");
    sample.SampleRate = ReadNumberOr(*item, text, "SampleRate", 0);
    sample.Channels = ChannelStringToSampleData(item->GetVal(text, "ChannelData"));
    sample.ms = ReadNumberOr(*item, text, "ms", 0);
    sample.SetUniqueID();
    return sample;
}

std::vector<std::vector<double>> SampleLibrary::ChannelStringToSampleData(const std::string& text)
{
    const StorageProcessor::StorageItem root(text, "");
    std::vector<std::vector<double>> channels;
    for (std::size_t i = 0;; ++i)
    {
        const StorageProcessor::StorageItem* element = root.GetSIByTag(ChannelTag(i), false);
        if (element == nullptr || element == &root) break;
        std::vector<double> channel;
        if (const auto bytes = DecodeBase64(element->GetValue(text, false, false)))
        {
            channel.resize(bytes->size() / sizeof(double));
            if (!channel.empty()) std::memcpy(channel.data(), bytes->data(), channel.size() * sizeof(double));
        }
        channels.push_back(std::move(channel));
    }
    return channels;
}

void SampleLibrary::SanitizeSampleData::MigrateStorage(std::string& text)
{
    Init();
    if (text.find(EmptyInputID) == std::string::npos) return;
    static const std::string kOpen = "<Sample>", kClose = "</Sample>", kEmptyChannel = "<C0></C0>";
    std::size_t p = 0;
    while (true)
    {
        const std::size_t h = text.find(EmptyInputID, p);
        if (h == std::string::npos) break;
        const std::size_t s = text.rfind(kOpen, h);
        const std::size_t e = text.find(kClose, h);
        if (e == std::string::npos) break;
        if (s != std::string::npos)
        {
            const std::size_t c = text.find(kEmptyChannel, s);
            if (c != std::string::npos && c < e)
                text.replace(c, kEmptyChannel.size(), "<C0>" + SilentChannelBase64 + "</C0>");
            const std::size_t e2 = text.find(kClose, s);
            const std::size_t i = text.find(EmptyInputID, s);
            if (e2 != std::string::npos && i != std::string::npos && i < e2)
                text.replace(i, EmptyInputID.size(), SilentSampleID);
        }
        const std::size_t n = text.find(kClose, h);
        if (n == std::string::npos) break;
        p = n + kClose.size();
    }
    text = StringReplace(text, EmptyInputID, SilentSampleID);
}

} // namespace ZADRIX
