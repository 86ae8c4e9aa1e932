// The library text from outside: channels read in one pass within the readers' bound, padding that
// never stands for more than the text holds, and the migration of old empty samples in one pass.
#include "devices/samples/sample_library.h"

#include <gtest/gtest.h>

#include <string>

namespace ZADRIX
{
namespace
{

const char* const kEmptyInputID = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::string Repeat(const std::string& unit, size_t times)
{
    std::string s;
    s.reserve(unit.size() * times);
    for (size_t i = 0; i < times; ++i)
        s += unit;
    return s;
}

std::string ChannelElements(const std::vector<std::string>& values)
{
    std::string s;
    for (size_t i = 0; i < values.size(); ++i)
        s += "<C" + std::to_string(i) + ">" + values[i] + "</C" + std::to_string(i) + ">";
    return s;
}

// Channel texts a host state can hold: each case gives the channels read and their frames. Padding
// to the longest channel is kept to at most twice the frames the text gave.
TEST(SampleLibraryText, ChannelsFromOutsideStayWithinTheirBounds)
{
    SampleLibrary library;
    const std::string one = "AAAAAAAAAAA=";                          // one frame
    const std::string frames4096 = std::string(43688, 'A') + "AAA="; // 4096 frames
    struct Case
    {
        const char* what;
        std::vector<std::string> channels;
        size_t count;
        size_t frames;
    };
    const Case cases[] = {
        {"stereo", {frames4096, frames4096}, 2, 4096},
        {"more channels than a file may have", std::vector<std::string>(300, one), 256, 1},
        {"one long channel, many of one frame",
         [&]
         {
             std::vector<std::string> v(200, one);
             v[0] = frames4096;
             return v;
         }(),
         2, 4096},
        {"a damaged second channel", {frames4096, "not base64"}, 2, 4096},
        {"damaged channels only", std::vector<std::string>(50, "!!"), 2, 2048},
    };
    for (const Case& c : cases)
    {
        const auto channels = library.ChannelStringToSampleData(ChannelElements(c.channels));
        SampleLibrary::Sample sample;
        sample.Channels = channels;
        sample.NormaliseChannels();
        EXPECT_EQ(sample.Channels.size(), c.count) << c.what;
        EXPECT_EQ(sample.Channels[0].size(), c.frames) << c.what;
    }
}

// 80000 channel elements are found in one pass, not one search of the elements per channel.
TEST(SampleLibraryText, ManyChannelElementsAreReadAtOnce)
{
    SampleLibrary library;
    std::string text;
    for (int i = 0; i < 80000; ++i)
        text += "<C" + std::to_string(i) + ">AAAAAAAAAAA=</C" + std::to_string(i) + ">";
    EXPECT_EQ(library.ChannelStringToSampleData(text).size(), size_t{AudioHandler::kMaxChannels});
    // Names the writer never writes ("C01", "C+1") name no channel.
    EXPECT_EQ(library.ChannelStringToSampleData("<C0>AAAAAAAAAAA=</C0><C01>AAAAAAAAAAA=</C01>").size(), 1u);
}

// Each old empty sample would grow the text by a whole silent channel: the migrated text stays within
// twice the stored one, and every old sample still reads as the one silent sample.
TEST(SampleSanitizer, MigrationNeverMoreThanDoublesATextAndReadsTheSame)
{
    auto& sanitizer = SampleLibrary::GetSanitizer();
    const std::string oldSample = std::string("<Sample><UniqueID>") + kEmptyInputID +
                                  "</UniqueID><ChannelData><C0></C0></ChannelData></Sample>";
    std::string text = "<SampleLibrary>" + Repeat(oldSample, 3000) + "</SampleLibrary>";
    const size_t before = text.size();
    sanitizer.MigrateStorage(text);
    EXPECT_LE(text.size(), 2 * before + sanitizer.SilentChannelBase64.size() + 9);
    EXPECT_EQ(text.find(kEmptyInputID), std::string::npos);
    EXPECT_NE(text.find("<C0>" + sanitizer.SilentChannelBase64 + "</C0>"), std::string::npos);

    SampleLibrary library;
    library.StringToLibrary(StorageProcessor::StorageItem(text, ""), text, false);
    ASSERT_EQ(library.Samples.size(), 1u);
    EXPECT_EQ(library.Samples[0]->Channels.size(), 1u);
    EXPECT_EQ(library.Samples[0]->Channels[0], std::vector<double>(2048, 0.0));
}

// An old sample's id before each of many closing tags, all far from the one opening: every id is
// looked at once (a search back to the opening for each took minutes).
TEST(SampleSanitizer, ManyIdsAreMigratedInOnePass)
{
    auto& sanitizer = SampleLibrary::GetSanitizer();
    std::string text = "<Sample><C0></C0>" + Repeat(std::string(kEmptyInputID) + "</Sample>", 40000);
    sanitizer.MigrateStorage(text);
    EXPECT_EQ(text.find(kEmptyInputID), std::string::npos);
    EXPECT_EQ(text.find("<C0></C0>"), std::string::npos);
}

} // namespace
} // namespace ZADRIX
