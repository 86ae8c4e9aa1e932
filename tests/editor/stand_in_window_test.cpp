// The stand-in scene of the plug-in's editor, opened and closed on headless
// graphics contexts: its planes are built at every opening and gone at every close.
#include "editor/stand_in_window.h"
#include "framework/graphics/igraphics.h"
#include "plugin/shell/pelvonar_rezi.h"
#include "support/pelvonar_rig.h"
#include "ui/text_entry_helper.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <cstdlib>

namespace ZADRIX::Testing
{
namespace
{

// Unhosted: the editor's calls come from the test's thread, as a host makes them from
// its UI thread, with no idle thread of the instance's own beside them.
struct Rig : PelvonarRig
{
    Rig() : PelvonarRig(Hosting::kUnhosted) {}
    StandInWindow& StandIn() { return *Main().StandIn; }
};

TEST(StandInWindow, BuiltAtEveryOpeningAndReleasedAtClose)
{
    Rig rig;
    EXPECT_FALSE(rig.StandIn().IsAttached()); // constructed without an editor
    int controls = -1;
    const size_t idleFunctions = rig.Main().Idle.OnIdleFuncs.size();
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
    // The services are the instance's: their idle work (the text entry's among it)
    // is listed once, however often the editor opened.
    std::lock_guard<std::recursive_mutex> lock(rig.Main().Mutex);
    EXPECT_EQ(rig.Main().Idle.OnIdleFuncs.size(), idleFunctions);
    EXPECT_GE(idleFunctions, 1u);
}

IColor BackBufferPixel(IGraphics& g, int x, int y)
{
    cairo_surface_t* surface = g.GetBackBuffer();
    cairo_surface_flush(surface);
    const double s = g.GetTotalScale();
    const auto* row = cairo_image_surface_get_data(surface) +
                      static_cast<int>(y * s) * cairo_image_surface_get_stride(surface);
    const uint32_t v = reinterpret_cast<const uint32_t*>(row)[static_cast<int>(x * s)];
    return IColor(static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 255),
                  static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255));
}

// A number row shows the whole range its bar fills: the track beyond the bar's
// end stands out from the table; so does a switched-off toggle's track.
TEST(StandInWindow, SliderAndToggleTracksAreVisible)
{
    Rig rig;
    rig.StandIn().Limiter = false;
    std::unique_ptr<IGraphics> g = rig.plug->OpenGraphics();
    ASSERT_NE(g, nullptr);
    g->OnFrame();
    auto differs = [](const IColor& a, const IColor& b)
    { return std::abs(a.R - b.R) + std::abs(a.G - b.G) + std::abs(a.B - b.B) > 30; };
    const IColor table = BackBufferPixel(*g, 700, 420);  // empty table area
    const IColor track = BackBufferPixel(*g, 1140, 134); // Drive at 0.35: right end of its field
    const IColor bar = BackBufferPixel(*g, 900, 134);    // inside the filled part
    EXPECT_TRUE(differs(track, table));
    EXPECT_TRUE(differs(bar, track));
    const IColor offTrack = BackBufferPixel(*g, 1035, 56); // right half of the Limiter's track
    EXPECT_TRUE(differs(offTrack, BackBufferPixel(*g, 1070, 56)));
    rig.plug->CloseGraphics();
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
