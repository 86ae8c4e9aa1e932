// The stand-in scene of the plug-in's editor, opened and closed on headless
// graphics contexts: it is built at every opening and gone at every close.
#include "editor/stand_in_window.h"
#include "framework/graphics/igraphics.h"
#include "host/plugin_instance.h"
#include "plugin/shell/pelvonar_rezi.h"
#include "ui/text_entry_helper.h"

#include <gtest/gtest.h>

namespace ZADRIX::Testing
{
namespace
{

struct Rig
{
    Rig()
    {
        plug = static_cast<PelvonarRezi*>(MakePlug());
        std::string error;
        host = Host::PluginInstance::Adopt(static_cast<Steinberg::Vst::IComponent*>(plug), error);
    }
    StandInWindow& StandIn() { return *plug->GetMain()->StandIn; }
    PelvonarRezi* plug;
    std::unique_ptr<Host::PluginInstance> host;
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
