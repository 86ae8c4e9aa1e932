// The wave designer in our host's editor, driven by real X events: a saved sound whose oscillator
// has a designed wave open in the designer shows the designer chain in the main window, with the
// switch under the master-out block; a click on the switch swaps back to the main chain and another
// brings the designer again. gtest first: the X11 headers define macros its headers use as names.
#include <gtest/gtest.h>

#include "../support/host_editor_fixture.h"

#include <string>

namespace ZADRIX::test
{
namespace
{

std::string Tag(const std::string& tag, const std::string& value)
{
    return "<" + tag + ">" + value + "</" + tag + ">";
}

std::string Wave(const char* pos, const char* type, const std::string& extra = "")
{
    return Tag("Wave", Tag("ZadrixWave", "1") + Tag("Pos", pos) + Tag("WFT", type) + extra);
}

// One oscillator whose table holds a sine, a designed wave (its cycle is rendered from its chain
// when the sound loads) and a triangle; the designed wave is the edited one, with the designer open.
std::string DesignedSound()
{
    const std::string chain =
        Tag("OSCWaveDesigner",
            Tag("QX-WD", Tag("DeviceID", "00000000000000a1")) +
                Tag("QX-WS", Tag("DeviceID", "00000000000000a2") +
                                 Tag("WaveGrab", Tag("WaveStart", "0.3") + Tag("WaveEnd", "0.55"))));
    const std::string table =
        Tag("WaveTableStorage", Wave("0", "0") + Wave("0.5", "6", Tag("WaveDesignerStorage", chain)) +
                                    Wave("1", "3") + Tag("SnapToFullWave", "0"));
    const std::string osc =
        Tag("QX-OSC", Tag("DeviceID", "00000000000000b1") +
                          Tag("OSCWaveTableEditor", Tag("WaveTableEditorGUI", Tag("WaveTable", table))));
    return Tag("NoteEnvelope", Tag("IsOn", "1")) + Tag("QX-Devices", osc) +
           Tag("WaveDesignerEditState",
               Tag("WaveTableEditState", Tag("DeviceType", "1") + Tag("CEWT", "0") + Tag("CEW", "1") +
                                             Tag("WaveDesignerIsOpen", "1")));
}

// Pixels of the switch's left edge (under the master-out block) in the border's colour.
int BorderPixels(const Shot& shot)
{
    int n = 0;
    for (int y = 70; y < 96; ++y)
        for (int x = 1044; x < 1052; ++x)
            n += shot.Near(x, y, 0x16d2bc);
    return n;
}

class WaveDesignerHostTest : public HostEditorTest
{
  protected:
    void SetUp() override
    {
        HostEditorTest::SetUp();
        StartWith(DesignedSound());
    }
};

TEST_F(WaveDesignerHostTest, TheSwitchSwapsTheDesignerChainAndTheMainChain)
{
    // The stored sound opens with the designer; the switch under the master-out block twice.
    const std::string script = "wait 600; move 600 300; wait 400; shot " + Path("open.png") +
                               Click(1120, 82) + "; move 600 300; wait 400; shot " + Path("closed.png") +
                               Click(1120, 82) + "; move 600 300; wait 400; shot " + Path("again.png");
    ASSERT_EQ(RunHost({"--seconds", "0.2", "--script", script}), 0);
    const Shot open(Path("open.png")), closed(Path("closed.png")), again(Path("again.png"));
    for (const Shot* s : {&open, &closed, &again})
        ASSERT_TRUE(s->Ok());

    // Open: the switch's border and its green miniature, and the design curve over the view.
    EXPECT_GT(BorderPixels(open), 10);
    EXPECT_GT(open.MaxGreen(1090, 68, 1150, 96), 150);
    EXPECT_GT(open.Changed(closed, 200, 70, 1000, 480), 500) << "the designer's view against the main one";
    // Closed: the main chain's single tile in place of the designer's two, no border.
    EXPECT_EQ(BorderPixels(closed), 0);
    EXPECT_GT(open.Changed(closed, 255, 14, 330, 52), 300) << "the designer's second tile";
    // Open again: as it was.
    EXPECT_LT(again.Changed(open, 0, 0, 1200, 500), 200);
}

} // namespace
} // namespace ZADRIX::test
