// The stand-in scene of the plug-in's editor, opened and closed on headless
// graphics contexts: its planes are built at every opening and gone at every close.
#include "editor/stand_in_window.h"
#include "framework/graphics/igraphics.h"
#include "plugin/shell/pelvonar_rezi.h"
#include "support/pelvonar_rig.h"
#include "ui/text_entry_helper.h"

#include <gtest/gtest.h>

namespace ZADRIX::Testing
{
namespace
{

struct Rig : PelvonarRig
{
    StandInWindow& StandIn() { return *Main().StandIn; }
};

TEST(StandInWindow, BuiltAtEveryOpeningAndReleasedAtClose)
{
    Rig rig;
    EXPECT_FALSE(rig.StandIn().IsAttached()); // constructed without an editor
    int controls = -1;
    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<IGraphics> g = rig.plug->OpenGraphics();
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(rig.StandIn().IsAttached());
        if (controls < 0) controls = g->NControls();
        EXPECT_EQ(g->NControls(), controls) << "no control left over from an earlier opening";
        EXPECT_GT(controls, 5);
        g->OnFrame();
        rig.plug->CloseGraphics();
        EXPECT_FALSE(rig.StandIn().IsAttached());
    }
    // The services are the instance's: the text entry's idle work is listed once,
    // however often the editor opened.
    std::lock_guard<std::recursive_mutex> lock(rig.Main().Mutex);
    EXPECT_EQ(rig.Main().Idle.OnIdleFuncs.size(), 1u);
}

TEST(StandInWindow, EditsOutliveTheEditorAndAnOpenEntryClosesWithIt)
{
    Rig rig;
    std::unique_ptr<IGraphics> g = rig.plug->OpenGraphics();
    ASSERT_NE(g, nullptr);
    g->OnFrame();
    // A double click on the title opens its text entry; the editor closes
    // before the entry ends, and the entry's control must not outlive its helper.
    g->OnMouseDblClick(200.f, 55.f, IMouseMod(true));
    g->OnFrame();
    EXPECT_TRUE(g->IsInTextEntry());
    rig.StandIn().Title = "Kick 02";
    rig.plug->CloseGraphics();
    g.reset();

    g = rig.plug->OpenGraphics();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(rig.StandIn().Title, "Kick 02");
    EXPECT_FALSE(g->IsInTextEntry());
    g->OnFrame();
    rig.plug->CloseGraphics();
}

} // namespace
} // namespace ZADRIX::Testing
