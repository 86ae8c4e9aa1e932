// The device chain in the main window of our host's editor, driven by real X events: devices are added from
// the plus rows' menu, one is switched off, one is copied with its copy button and pasted from the menu's
// paste entry. gtest first: the X11 headers define macros its headers use as names.
#include <gtest/gtest.h>

#include "../support/host_editor_fixture.h"

namespace ZADRIX::test
{
namespace
{

// The saved default sound has no device: the chain starts empty (a new instance otherwise starts
// from the initial sound, an oscillator).
class DeviceChainHostTest : public HostEditorTest
{
  protected:
    void SetUp() override
    {
        HostEditorTest::SetUp();
        StartWith("<NoteEnvelope><IsOn>1</IsOn></NoteEnvelope><QX-Devices></QX-Devices>");
    }
};

TEST_F(DeviceChainHostTest, AChainIsBuiltCopiedAndPasted)
{
    // At 1200 x 500 the tiles along the window's top are 78 pixels long with a plus row of 8 before
    // each; the add-device menu opens at the click with one entry every 25 pixels.
    const std::string script = "wait 600; move 600 300; wait 300; shot " + Path("empty.png") +
                               Click(130, 33) + Click(200, 71) +  // Oscillator
                               Click(216, 33) + Click(286, 147) + // Envelope
                               Click(300, 33) + Click(370, 172) + // Equalizer
                               "; move 600 300; wait 400; shot " + Path("three.png") +
                               Click(227, 20) + // the envelope's on/off
                               "; move 600 300; wait 400; shot " + Path("edited.png") +
                               Click(37, 345) +                   // the equaliser's copy button
                               Click(130, 33) + Click(230, 374) + // paste before the oscillator
                               "; move 600 300; wait 400; shot " + Path("pasted.png");
    ASSERT_EQ(RunHost({"--seconds", "0.2", "--script", script}), 0);
    const Shot empty(Path("empty.png")), three(Path("three.png")), edited(Path("edited.png")),
        pasted(Path("pasted.png"));
    for (const Shot* s : {&empty, &three, &edited, &pasted})
        ASSERT_TRUE(s->Ok());

    // Three tiles, and the selected equaliser's lanes in the device panel of the menu.
    for (int left : {137, 222, 308})
        EXPECT_GT(three.Changed(empty, left, 14, left + 72, 52), 600) << "a tile at " << left;
    EXPECT_LT(three.Changed(empty, 395, 14, 465, 52), 40) << "no fourth tile yet";
    EXPECT_GT(three.Changed(empty, 14, 118, 118, 190), 500) << "the lanes of the selected device";
    // Switched off, the envelope's tile dims; its neighbours stay as they were.
    EXPECT_GT(edited.Changed(three, 224, 26, 292, 50), 300) << "the envelope's tile";
    for (int left : {140, 310})
        EXPECT_LT(edited.Changed(three, left, 26, left + 68, 50), 40) << "the tile at " << left;
    // The paste puts a fourth tile in front: every tile moved one place to the right.
    EXPECT_GT(pasted.Changed(three, 395, 14, 465, 52), 600);
}

} // namespace
} // namespace ZADRIX::test
