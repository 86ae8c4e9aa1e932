// The main window's layout table as the layout manager uses it when planes register.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "editor/layout_table.h"
#include "ui/headless_editor.h"
#include "ui/plane.h"
#include "ui/plane_graphics.h"

namespace ZADRIX::test
{
namespace
{

// The main window's table is installed before any plane registers. Registered returns the
// rectangle a plane holds after registering: the table's rectangle if its name is found, otherwise
// its start.
struct LayoutTable : ::testing::Test
{
    LayoutTable() { editor.hub.LayoutMan->StoredLayouts = MainWindowLayoutTable(); }
    // A plane registered under the name, starting on rect.
    IRECT Registered(const std::string& name, const IRECT& start = IRECT(1, 2, 3, 4),
                     bool registerNode = true)
    {
        // Through unique_ptr each Plane keeps its address while the vector grows.
        planes.emplace_back(std::make_unique<Plane>());
        // registerNode false registers the plane without a table lookup.
        planes.back()->ConstructAndRegister(&editor.hub, name, -1, &start, nullptr, nullptr, registerNode);
        return planes.back()->Rect();
    }
    HeadlessEditor editor;
    std::vector<std::unique_ptr<Plane>> planes;
};

void ExpectRect(const IRECT& r, float l, float t, float rr, float b)
{
    EXPECT_FLOAT_EQ(r.L, l);
    EXPECT_FLOAT_EQ(r.T, t);
    EXPECT_FLOAT_EQ(r.R, rr);
    EXPECT_FLOAT_EQ(r.B, b);
}

TEST_F(LayoutTable, HoldsEveryNameOnceUnderItsParent)
{
    // Names are unique, and each parent comes before its children, so the table can be built from
    // the top down.
    const auto& rows = MainWindowLayoutRows();
    ASSERT_EQ(rows.size(), 118u);
    std::set<std::string> seen;
    for (const LayoutTableRow& row : rows)
    {
        EXPECT_TRUE(seen.insert(row.Name).second) << row.Name;
        if (row.Parent) EXPECT_TRUE(seen.count(row.Parent)) << row.Name << " before its parent";
    }
    const auto& table = editor.hub.LayoutMan->StoredLayouts->Entries();
    ASSERT_EQ(table.front().Name, "PlugMaster");
    ASSERT_EQ(table.front().Children.front().Name, "PlugMaster:PlugBounds");
    EXPECT_EQ(table.front().Children.front().Children.front().Name, "VT:DebugMenu");
}

TEST_F(LayoutTable, NamesMatchExactly)
{
    struct Case
    {
        const char* name;
        bool found;
    };
    // Lookups are exact: a missing or extra colon, an extra separator or a change of case is a
    // miss, and a miss keeps the start rectangle 1, 2, 3, 4.
    const Case cases[] = {
        {"P_ViewControl:", true},
        {"P_ViewControl", false},
        {"P_ViewControl::", false},
        {"PresetManager:FileBrowserP:FolderIcon", true},
        {"PresetManager:FileBrowser:P:FolderIcon", false},
        {"PresetManager:FileBrowserP:FolderIcon:", false},
        {"p_viewcontrol:", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const IRECT r = Registered(c.name);
        EXPECT_EQ(planes.back()->Layout->FoundInTable, c.found);
        if (!c.found) ExpectRect(r, 1, 2, 3, 4);
    }
    ExpectRect(Registered("P_ViewControl:"), 1054.0242f, 43.5174f, 1106.5768f, 54.573f);
    ExpectRect(Registered("PresetManager:FileBrowserP:FolderIcon"), 162.7912f, 51.4742f, 185.4915f, 74.1744f);
}

TEST_F(LayoutTable, UnregisteredPlanesAreNeverLookedUp)
{
    // Without the lookup even a name the table holds keeps its start rectangle; registered
    // normally, it gets the table's rectangle.
    ExpectRect(Registered("B:Undo", IRECT(1, 2, 3, 4), false), 1, 2, 3, 4);
    EXPECT_FALSE(planes.back()->Layout->FoundInTable);
    ExpectRect(Registered("B:Undo"), 18.5212f, 66, 61.1199f, 82);
}

// Rectangles beyond the design space are taken as they stand, whatever the editor's size.
TEST_F(LayoutTable, RectanglesAreAppliedUnclipped)
{
    // At 600 x 250 the rectangles still extend past the editor, with a negative top and a size of
    // 1800 x 750.
    editor.SetEditorSize(600, 250);
    ExpectRect(Registered("BackGround2"), 0, 0, 1203.0029f, 503.0066f);
    ExpectRect(Registered("EQ:EQ:BezierChain"), 161.3729f, -569.1057f, 1177.5204f, 1129.4308f);
    ExpectRect(Registered("S:EQ:BezierChain"), 161.3729f, -604.7144f, 1177.5204f, 1186.7144f);
    ExpectRect(Registered("Mix-Vol:BezierChain:V_SimplifyTolerance"), 0, 0, 1800, 750);
}

// A node that already lies where the table says, to two decimals, is left alone; one that does
// not has its control moved and told so.
TEST_F(LayoutTable, EqualToTwoDecimalsLeavesTheControlUntouched)
{
    editor.Open();
    struct Case
    {
        IRECT start;
        bool moves;
    };
    const Case cases[] = {
        {IRECT(18.524f, 66.004f, 61.1249f, 81.996f), false},
        {IRECT(18.53f, 66.f, 61.1199f, 82.f), true},
    };
    for (const Case& c : cases)
    {
        Plane plane;
        // The plane registers under B:Redo without a lookup and is then renamed, so LoadFor reads
        // B:Undo's 18.5212, 66, 61.1199, 82. The first start rounds to the same values on every
        // edge; the second has 18.53 against 18.52 on the left edge, so it moves.
        plane.ConstructAndRegister(&editor.hub, "B:Redo", -1, &c.start, nullptr, nullptr, false);
        plane.Layout->Name = "B:Undo";
        int resized = 0;
        plane.RemoteFuncs.OnResize.push_back(
            std::make_shared<DrawFunc>([&](IGraphics&, IControl&, Plane&, const IRECT&) { ++resized; }));
        plane.Attach(&editor.G(), -1);
        // A first frame is drawn, and the counter is reset so that only LoadFor's resize is
        // counted.
        editor.Frame();
        resized = 0;
        EXPECT_TRUE(editor.hub.LayoutMan->LoadFor(*plane.Layout));
        // A move changes the control's rectangle, calls OnResize once and leaves a dirty area; a
        // node left in place does none of these.
        EXPECT_EQ(plane.Control->GetRECT() == c.start, !c.moves);
        EXPECT_EQ(resized, c.moves ? 1 : 0);
        EXPECT_EQ(plane.Control->GetDirtyArea() == IRECT(), !c.moves);
        // Detached before the plane goes out of scope at the end of each case.
        plane.Detach();
    }
}

} // namespace
} // namespace ZADRIX::test
