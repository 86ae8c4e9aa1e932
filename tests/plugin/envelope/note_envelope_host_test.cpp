// The note envelope's switch and panel in our host's editor under Xvfb, driven by real X events.
// gtest first: the X11 headers define macros its headers use as names.
#include <gtest/gtest.h>

#include "../../support/host_editor_fixture.h"

#include <algorithm>
#include <string>

namespace ZADRIX::test
{
namespace
{

// No options file of the user's decides the first sound.
using NoteEnvelopeHostTest = HostEditorTest;

TEST_F(NoteEnvelopeHostTest, PanelOpensEditsAndClosesAndTheSwitchLights)
{
    // The switch sits in the master-out block at the top right (1106, 24, 1185, 36): the preview is
    // its left 65 %, the button its right 30 %. The panel opens over (300, 125, 900, 375); its
    // curve's attack point starts at (348, 145) and its ON/OFF box sits near (825, 153).
    const std::string script =
        "wait 600; move 1000 480; wait 200; shot " + Path("closed.png") +
        "; move 1130 30; down 1130 30; up 1130 30; wait 200; move 1000 480; wait 100; shot " +
        Path("open.png") +
        "; move 348 145; wait 100; down 348 145; drag 352 145; drag 390 145; drag 420 145;"
        " up 420 145; wait 200; shot " +
        Path("edited.png") +
        "; move 825 153; down 825 153; up 825 153; wait 200; down 60 100; up 60 100;"
        " wait 200; move 1000 480; wait 100; shot " +
        Path("closed_on.png");
    ASSERT_EQ(RunHost({"--seconds", "0.1", "--script", script}), 0);
    const Shot closed(Path("closed.png")), open(Path("open.png")), edited(Path("edited.png")),
        closedOn(Path("closed_on.png"));
    for (const Shot* s : {&closed, &open, &edited, &closedOn})
        ASSERT_TRUE(s->Ok());

    // Open: the panel's background covers the middle of the editor.
    EXPECT_GT(open.Changed(closed, 300, 125, 900, 375, 0), 50000);
    // The attack point dragged to the right: the curve changed, the panel stayed.
    EXPECT_GT(edited.Changed(open, 330, 125, 870, 325, 0), 500);
    EXPECT_EQ(edited.Changed(open, 860, 340, 895, 370, 0), 0) << "the panel's corner";
    // The initial sound has the envelope switched off: its preview is drawn at 0.3 over the
    // master-out block's dark background. Switched on and closed: the panel is gone and the
    // preview is drawn in full.
    EXPECT_EQ(closedOn.Changed(closed, 620, 130, 1150, 370, 0), 0);
    const int off = closed.MaxGreen(1107, 25, 1156, 36), on = closedOn.MaxGreen(1107, 25, 1156, 36);
    EXPECT_GT(on, 150);
    EXPECT_GT(off, 0.25 * on);
    EXPECT_LT(off, 0.45 * on);
}

} // namespace
} // namespace ZADRIX::test
