// The longest sounds a musician makes, exported as a DAW exports them: the factory sounds with the
// most devices at the longest work length the length field takes (8 bars: 16 s at 120 BPM) at
// 192 kHz, and a chain of 22 of their devices at 16 s at 48 kHz. Each renders whole, with no
// notice, and plays from the export's first block. Slow under the sanitizers: the Release build
// runs them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crafted_states.h"
#include "host/host_commands.h"
#include "host/host_objects.h"
#include "host/plugin_instance.h"
#include "presets/factory_presets.h"
#include "support/pelvonar_rig.h"
#include "support/temp_folder.h"
#include "ui/notice.h"

namespace ZADRIX::Testing
{
namespace
{

std::string FactoryDocument(const std::string& name)
{
    for (std::size_t i = 0; i < kFactoryPresetTable.size(); ++i)
        if (name == kFactoryPresetTable[i].Name) return std::string(FactoryPresetDocument(i));
    ADD_FAILURE() << "no factory preset " << name;
    return {};
}

// The document at the longest work length the length field takes.
std::string AtEightBars(const std::string& document)
{
    return ReplaceValues(document, "SLMOD", "8 / 1|1");
}

std::size_t DevicesIn(const std::string& document)
{
    std::size_t count = 0;
    for (std::size_t at = document.find("<DeviceID>"); at != std::string::npos;
         at = document.find("<DeviceID>", at + 1))
        ++count;
    return count;
}

struct Case
{
    const char* Name;
    std::string Document;
    double Rate;
};

TEST(LongSounds, TheLargestSoundsRenderWholeAtTheLongestWorkLength)
{
    test::OwnHome home{"pelvonar_long_sounds"};
    const std::string rumb07 = FactoryDocument("rumb 07");
    const Case cases[] = {
        {"rumb 07 at 192 kHz", AtEightBars(rumb07), 192000.0},
        {"rumb 03 at 192 kHz", AtEightBars(FactoryDocument("rumb 03")), 192000.0},
        {"rumb 07's chain twice over at 48 kHz", AtEightBars(ChainTwice(rumb07)), 48000.0},
    };
    ASSERT_EQ(DevicesIn(cases[2].Document), 22u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        PelvonarRig rig;
        rig.plug->HandIdleToRunLoop();
        Host::PluginInstance& host = *rig.host;
        ASSERT_TRUE(host.Setup(c.Rate, 512, false, 2, true));
        ASSERT_TRUE(host.Activate());
        ASSERT_TRUE(Host::LoadPresetDocument(host, c.Document));
        // The first block of an export waits for the load and its render.
        Host::EventList note;
        note.AddNoteOn(0, 0, 36, 1.0f);
        ASSERT_EQ(host.Process(512, &note), Steinberg::kResultOk);
        double first = 0.0;
        for (int i = 0; i < 512; ++i)
            first = std::max(first, std::abs(host.Output(0, i)));
        EXPECT_GT(first, 1e-3) << "the export starts with the sound";

        ZadrixPelvonar& main = rig.Main();
        const auto record = static_cast<std::size_t>(16 * c.Rate);
        EXPECT_EQ(main.MainChain.mRecordLength, static_cast<int>(record));
        EXPECT_EQ(main.HubPtr->Notices->Text(), "");
        RenderHandOver& kick = main.MainChain.mProcessor.mHandOver;
        ASSERT_EQ(kick.PlayingLeft()->Samples.size(), record);
        double late = 0.0; // past the first second
        for (std::size_t i = static_cast<std::size_t>(c.Rate); i < record; ++i)
            late = std::max(late, std::abs(kick.PlayingLeft()->Samples[i]));
        EXPECT_GT(late, 1e-4) << "the sound goes on over the work length";
    }
}

} // namespace
} // namespace ZADRIX::Testing
