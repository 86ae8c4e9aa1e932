// The editor's size rules and its text unit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/editor_resizing.h"
#include "support/pelvonar_rig.h"
#include "support/temp_folder.h"
#include "ui/context_menu.h"
#include "ui/cursor_animation.h"
#include "ui/headless_editor.h"
#include "ui/hub.h"
#include "ui/notice.h"
#include "ui/plane_graphics.h"
#include "ui/tool_tips.h"

namespace ZADRIX::test
{
namespace
{

TEST(EditorSize, RequestsAreLimited)
{
    struct Case
    {
        int w, h; // requested
        int displayW, displayH;
        float scale;
        int expectW, expectH;
        bool unchanged;
    };
    const Case cases[] = {
        {500, 200, 2560, 1440, 1.f, 600, 250, false},
        {1200, 500, 2560, 1440, 1.f, 1200, 500, true},
        {800, 900, 2560, 1440, 1.f, 800, 800, false}, // taller than wide: a square
        {300, 500, 2560, 1440, 1.f, 600, 300, false}, // cut to the width first, then the minimums
        {2000, 1000, 1440, 900, 1.f, 1368, 855, false},
        {2000, 1000, 2880, 1800, 2.f, 1368, 855, false}, // device pixels at the window's scale
        {5000, 3000, 0, 0, 1.f, 5000, 3000, true},       // an unknown display sets no upper limit
        {5000, 3000, 1440, -1, 1.f, 5000, 3000, true},
        {5000, 3000, 1440, 900, 0.f, 1368, 855, false}, // an unusable scale counts as 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        int w = c.w, h = c.h;
        EXPECT_EQ(ConstrainEditorSize(w, h, c.displayW, c.displayH, c.scale), c.unchanged);
        EXPECT_EQ(w, c.expectW);
        EXPECT_EQ(h, c.expectH);
    }
}

// The height decides while it is below 6.18034 times the width.
TEST(EditorSize, TextUnitFollowsTheWindow)
{
    struct Case
    {
        int w, h;
        float unit;
    };
    for (const Case& c : {Case{1200, 500, 20.2254f}, Case{3000, 1500, 60.6763f}, Case{100, 1000, 25.f}})
    {
        HeadlessEditor editor(c.w, c.h);
        PlugMaster master(&editor.hub, "PlugMaster");
        EXPECT_NEAR(master.GetTextSize(1.f), c.unit, 1e-3) << c.w << " x " << c.h;
        EXPECT_NEAR(master.GetTextSize(2.f), 2.f * c.unit, 2e-3);
        EXPECT_EQ(master.PlugBoundsRect->Name, "PlugMaster:PlugBounds");
        EXPECT_EQ(master.PlugBoundsRect->Rect, IRECT(0, 0, c.w, c.h));
    }
}

// The overlays end the control list after every re-attach (the window's attachment, the options page
// opening and closing): a notice above everything the window brought, then the menu, the cursor's
// arrows while they run, and the tool tips on top, so a tip over a notice is drawn above it.
TEST(EditorOverlays, EndTheControlListWithTheToolTipsOnTop)
{
    OwnHome home{"pelvonar_overlays"};
    Testing::PelvonarRig rig{Testing::Hosting::kUnhosted};
    ZadrixPelvonar& main = rig.Main();
    std::unique_ptr<IGraphics> g = Testing::OpenMainWindow(rig);
    ASSERT_TRUE(main.IsAttached);
    const auto last = [&](int n)
    {
        std::vector<std::string> names;
        for (int i = std::max(0, g->NControls() - n); i < g->NControls(); ++i)
        {
            const auto* c = dynamic_cast<const Plane::Graphics*>(g->GetControl(i));
            names.push_back(c && c->OwnerPlane ? c->OwnerPlane->Name() : "another control");
        }
        return names;
    };
    const Hub& hub = *main.HubPtr;
    const std::string notice = hub.Notices->Overlay.Name(), menu = hub.Menu->Overlay.Name(),
                      arrows = hub.Cursor->Overlay.Name(), tips = hub.Tips->Overlay.Name();
    const std::vector<std::string> idle{notice, menu, tips};
    EXPECT_EQ(last(3), idle) << "the window attached";
    for (bool show : {true, false})
    {
        main.SetShowOptions(show);
        EXPECT_EQ(last(3), idle) << "options page " << (show ? "shown" : "hidden");
    }
    hub.Cursor->SetDrawArrows(IRECT(500, 200, 520, 220));
    main.PlugMasterReAttach();
    EXPECT_EQ(last(4), (std::vector<std::string>{notice, menu, arrows, tips}));
    rig.plug->CloseGraphics();
}

} // namespace
} // namespace ZADRIX::test
