// The samples a copy takes along: which of those its text names fit in the room a clipboard file
// leaves (the waves' single cycles before any recording), and which a paste takes (named by the rest
// of the text, not held yet, and holding the audio they are named by).
#include "devices/samples/carried_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace ZADRIX
{
namespace
{

using Item = StorageProcessor::StorageItem;

// A one-channel sample of frames values, different for each seed.
SampleLibrary::Sample* Held(SampleLibrary& library, std::size_t frames, int seed)
{
    SampleLibrary::Sample sample;
    sample.FileName = "s" + std::to_string(seed);
    sample.SampleRate = 48000;
    sample.Channels.assign(1, std::vector<double>(frames));
    for (std::size_t k = 0; k < frames; ++k)
        sample.Channels[0][k] = std::sin(0.001 * static_cast<double>((seed + 1) * (k + 1)));
    sample.SetUniqueID();
    return library.AddSampleToLibrary(sample);
}

// The identifiers of the samples an element carries, in order.
std::vector<std::string> CarriedIds(const std::string& element)
{
    std::vector<std::string> ids;
    const Item root(element, "");
    if (const Item* carried = root.GetSIByTag(kCarriedSamplesTag, false))
        for (const auto& sample : carried->children)
            ids.push_back(sample->GetVal(element, "UniqueID"));
    return ids;
}

// A device that names a long recording (a sampler's), a short one (a designer chain's sampler's),
// two single cycles of its waves and a sample the library does not hold: what it carries in the room
// left. The cycles go first, whatever else is shorter; a recording that does not fit stays behind
// and crowds out nothing.
TEST(CarriedSamples, TheWavesCyclesGoFirstAndWhatDoesNotFitStaysBehind)
{
    SampleLibrary library;
    SampleLibrary::Sample* recording = Held(library, 60000, 1);
    SampleLibrary::Sample* shortOne = Held(library, 100, 2);
    SampleLibrary::Sample* first = Held(library, 2048, 3);
    SampleLibrary::Sample* second = Held(library, 2048, 4);
    Held(library, 2048, 5); // named by nothing
    const std::string content = "<QX-SMPLR><Sample-ID>" + recording->UniqueID + "</Sample-ID></QX-SMPLR>" +
                                "<Wave><UniqueID>" + first->UniqueID + "</UniqueID><Designer><Sample-ID>" +
                                shortOne->UniqueID + "</Sample-ID></Designer></Wave><Wave><UniqueID>" +
                                second->UniqueID + "</UniqueID></Wave><Wave><UniqueID>" + first->UniqueID +
                                "</UniqueID></Wave><Sample-ID>" + std::string(64, 'c') + "</Sample-ID>";
    const std::size_t cycle = library.SampleTextSize(first);
    const std::size_t tags = 2 * std::string(kCarriedSamplesTag).size() + 5;
    EXPECT_EQ(cycle, library.SampleText(first)->size());
    struct Case
    {
        const char* what;
        std::size_t room;
        std::vector<std::string> carried;
    };
    const Case cases[] = {
        {"room for all",
         16 << 20,
         {first->UniqueID, second->UniqueID, shortOne->UniqueID, recording->UniqueID}},
        {"room for all but the recording",
         tags + 2 * cycle + library.SampleTextSize(shortOne),
         {first->UniqueID, second->UniqueID, shortOne->UniqueID}},
        {"room for the two cycles", tags + 2 * cycle + 10, {first->UniqueID, second->UniqueID}},
        {"room for one", tags + cycle, {first->UniqueID}},
        {"room for less than a cycle", tags + cycle - 1, {shortOne->UniqueID}},
        {"room for none", tags + library.SampleTextSize(shortOne) - 1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string element = CarriedSamplesElement(library, content, c.room);
        EXPECT_LE(element.size(), c.room);
        EXPECT_EQ(CarriedIds(element), c.carried);
        EXPECT_EQ(element.empty(), c.carried.empty());
    }
}

// A paste takes a carried sample the rest of its text names and its library lacks, where its audio
// is what it is named by: an element under another sample's name is passed over for a later one that
// holds it, and the paste takes kMaxCarriedSamples at most.
TEST(CarriedSamples, APasteTakesOnlyNamedSamplesThatHoldWhatTheyAreNamedBy)
{
    SampleLibrary theirs, ours;
    SampleLibrary::Sample* wanted = Held(theirs, 2048, 1);
    SampleLibrary::Sample* unnamed = Held(theirs, 2048, 2);
    SampleLibrary::Sample* held = Held(theirs, 2048, 3);
    SampleLibrary::Sample* misnamed = Held(theirs, 2048, 4);
    Held(ours, 2048, 3);
    const std::string misnamedText = *theirs.SampleText(misnamed);
    const std::string forged = misnamedText.substr(0, misnamedText.find(misnamed->UniqueID)) +
                               wanted->UniqueID +
                               misnamedText.substr(misnamedText.find(misnamed->UniqueID) + 64);
    std::string text = "<Wave><UniqueID>" + wanted->UniqueID + "</UniqueID></Wave><Wave><UniqueID>" +
                       held->UniqueID + "</UniqueID></Wave><SampleLibrary>" + forged +
                       *theirs.SampleText(unnamed) + *theirs.SampleText(held) + *theirs.SampleText(wanted) +
                       "</SampleLibrary>";
    const Item root(text, "");
    CarriedSamples carried(root, text, &ours);
    EXPECT_EQ(carried.Count(), 1u);
    EXPECT_TRUE(carried.Holds(wanted->UniqueID));
    EXPECT_FALSE(carried.Holds(unnamed->UniqueID));
    int changes = 0;
    ours.LibraryChangedFunc = [&changes] { ++changes; };
    carried.AddTo(ours, text);
    ASSERT_EQ(ours.Samples.size(), 2u);
    EXPECT_EQ(ours.Samples.back()->Channels, wanted->Channels);
    EXPECT_EQ(changes, 1);

    // As many tiny samples as waves name, beyond what a paste takes.
    SampleLibrary many;
    std::string waves, samples;
    for (std::size_t i = 0; i < kMaxCarriedSamples + 8; ++i)
    {
        SampleLibrary::Sample* sample = Held(many, 1, static_cast<int>(i));
        waves += "<UniqueID>" + sample->UniqueID + "</UniqueID>";
        samples += *many.SampleText(sample);
    }
    ASSERT_EQ(many.Samples.size(), kMaxCarriedSamples + 8);
    const std::string crafted = waves + "<SampleLibrary>" + samples + "</SampleLibrary>";
    EXPECT_EQ(CarriedSamples(Item(crafted, ""), crafted, nullptr).Count(), kMaxCarriedSamples);
}

// A carried sample under a name the library holds: the library's own audio (as this library wrote it,
// or under another file name) is not taken again; other audio under that name (a value the name does
// not hash) is taken under a name of its own, and the text the paste reads next names it by that;
// one holding a value that is not a finite number is damaged, and nothing is taken.
TEST(CarriedSamples, OtherAudioUnderAHeldNameIsTakenUnderANameOfItsOwn)
{
    struct Case
    {
        const char* what;
        std::string fileName; // empty: the library's own text
        double frame1;        // a value the name does not hash (2048 frames: every second counts)
        bool taken;
    };
    const double own = std::sin(0.001 * 2 * 2); // what Held(…, 1) holds at frame 1
    const Case cases[] = {
        {"as the library wrote it", "", own, false},
        {"the same audio under another file name", "other.wav", own, false},
        {"other audio", "s1", 0.75, true},
        {"NaN", "s1", std::nan(""), false},
        {"minus infinity", "s1", -INFINITY, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SampleLibrary ours;
        SampleLibrary::Sample* held = Held(ours, 2048, 1);
        ASSERT_EQ(held->Channels[0][1], own);
        SampleLibrary::Sample brought = *held;
        brought.StoredText.reset();
        brought.FileName = c.fileName;
        brought.Channels[0][1] = c.frame1;
        brought.SetUniqueID();
        ASSERT_EQ(brought.UniqueID, held->UniqueID);
        SampleLibrary theirs;
        const std::string element =
            c.fileName.empty() ? *ours.SampleText(held) : *theirs.SampleText(&brought);
        const std::string name = held->UniqueID;
        std::string text =
            "<Wave><UniqueID>" + name + "</UniqueID></Wave><SampleLibrary>" + element + "</SampleLibrary>";
        const Item root(text, "");
        CarriedSamples carried(root, text, &ours);
        EXPECT_EQ(carried.Count(), c.taken ? 1u : 0u);
        carried.AddTo(ours, text);
        ASSERT_EQ(ours.Samples.size(), c.taken ? 2u : 1u);
        const std::string named = c.taken ? brought.FullID() : name;
        EXPECT_EQ(text.rfind("<Wave><UniqueID>" + named + "</UniqueID></Wave>", 0), 0u)
            << text.substr(0, 100);
        if (!c.taken) continue;
        EXPECT_EQ(ours.Samples.back()->UniqueID, named);
        EXPECT_EQ(ours.Samples.back()->Channels, brought.Channels);
        EXPECT_EQ(ours.Samples.front().get(), held);
    }
}

} // namespace
} // namespace ZADRIX
