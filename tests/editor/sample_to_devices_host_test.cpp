// Sample to Devices from a dropped file in our host: the kick let go over the work area opens in
// the range selector and goes into a new sampler; "Fit" and the finish button give the sampler the
// whole kick with a work area of its length; the sampler's analyse button then builds an oscillator
// and an envelope beside it and shows the settings panel. gtest first: the X11 headers define
// macros its headers use as names.
#include <gtest/gtest.h>

#include "../support/host_editor_fixture.h"
#include "analysis/synthetic_kick.h"
#include "devices/samples/audio_file_builder.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace ZADRIX::test
{
namespace
{

class SampleToDevicesHostTest : public HostEditorTest
{
  protected:
    void SetUp() override
    {
        HostEditorTest::SetUp();
        // A saved default sound without devices: the chain starts empty, with a short work area.
        StartWith("<NoteEnvelope><IsOn>1</IsOn></NoteEnvelope><QX-Devices></QX-Devices>");
        SyntheticKick kick;
        kick.Rate = 44100.0;
        kick.Seconds = 0.3;
        std::string data;
        for (double x : kick.Samples())
            data += AudioFileBuilder::LE16(
                static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(x * 32000.0))));
        AudioFileBuilder::WriteFile(Path("kick.wav"), AudioFileBuilder::Wav(1, 1, 44100, 16, data));
    }
};

TEST_F(SampleToDevicesHostTest, ADroppedKickFinishedWithFitIsAnalysedIntoDevices)
{
    // The range selector's play control: "Fit" among the work-area options, the finish button at
    // the bottom right; the sampler's analyse button under its rows in the menu.
    const std::string script = "wait 600; drop 600 250 " + Path("kick.wav") +
                               "; wait 1500; move 600 250; shot " + Path("dropped.png") + Click(826, 113) +
                               Click(740, 415) + "; wait 1500; move 600 250; wait 300; shot " +
                               Path("held.png") + Click(36, 298) +
                               "; wait 6000; move 600 250; wait 300; shot " + Path("built.png");
    ASSERT_EQ(RunHost({"--seconds", "0.2", "--script", script}), 0);
    const Shot dropped(Path("dropped.png")), held(Path("held.png")), built(Path("built.png"));
    for (const Shot* s : {&dropped, &held, &built})
        ASSERT_TRUE(s->Ok());

    // The finish closes the selector and the sampler's End row and the work area's length read the
    // whole kick, not the short work area the drop kept.
    EXPECT_GT(held.Changed(dropped, 400, 100, 930, 430), 5000) << "the selector closed";
    EXPECT_GT(held.Changed(dropped, 22, 236, 110, 250), 20) << "the End row";
    EXPECT_GT(held.Changed(dropped, 14, 452, 118, 470), 20) << "the work area's length";
    // The analysis adds an oscillator, an envelope and the equalisers' split after the sampler
    // along the top, and its settings rows fill the side panel beside the menu.
    EXPECT_GT(built.Changed(held, 420, 14, 660, 52), 2000) << "the new devices' tiles";
    EXPECT_GT(built.Changed(held, 140, 95, 240, 475), 1000) << "the settings panel";
}

} // namespace
} // namespace ZADRIX::test
