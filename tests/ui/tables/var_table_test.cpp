/*
 * Drives a VarTable inside a headless editor and checks its row tree, selection, layout, control
 * order and mouse handling. Tree checks cover insertion and deletion around plus rows, lookups and
 * random edits. The mouse checks include presses, drags, plus-row clicks and drag reordering with
 * the owner's veto. TableFixture builds a fresh table before each test. Add inserts untyped rows
 * with empty planes, and Order lays the table out and spells the visible order. CheckInvariants
 * walks every list after each random step so that a broken tree is caught at the step that broke
 * it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <set>
#include <string>

#include "../headless_editor.h"
#include "ui/plane_graphics.h"
#include "ui/tables/var_table.h"
#include "ui/tables/variable.h"
#include "ui/text_entry_helper.h"

namespace ZADRIX::test
{
namespace
{

using VarPtr = VarTable::VarPtr;
using VarList = VarTable::VarList;

// A table at (100, 50, 400, 450) in a headless editor; its style has square
// corners so that rows start at the table's edge.
struct TableFixture : ::testing::Test
{
    // Installs the text entry helper before opening the editor, then builds the default 300 x 400
    // table.
    void SetUp() override
    {
        editor.hub.TextEntry = std::make_unique<TextEntryHelper>(&editor.hub);
        editor.Open();
        Build(IRECT(100, 50, 400, 450), 0.f);
    }

    // Replaces any earlier table; assigning the unique_ptr destroys the previous one.
    // RadiusRelative is off, so the radius of 10 used by RoundedCornersKeepRowsInside yields the
    // 10/pi inset checked there.
    void Build(const IRECT& rect, float radius)
    {
        PlaneStyle style = DefaultPlaneStyle();
        style.Radius = radius;
        style.RadiusRelative = false;
        table = std::make_unique<VarTable>();
        table->Construct(&editor.hub, "VT_Test", -1, &rect, &style, nullptr, false, false);
        table->Attach(&editor.G(), -1);
    }

    // Index -1 appends, and a null parent inserts at the top level.
    VarPtr Add(const std::string& name, int index = -1, VarPtr parent = nullptr)
    {
        return table->AddVar(name, std::make_shared<Plane>(), index, std::move(parent), false, false);
    }

    // Row names of the laid-out list, plus rows as "+".
    std::string Order()
    {
        // VarRects is filled only by layout, so Order lays out first; typed AddVar alone leaves it
        // empty.
        table->UpdateVarRects();
        std::string out;
        for (auto& e : table->VarRects)
            if (VarPtr v = e.Var.lock()) out += v->IsPlus ? "+" : v->Name;
        return out;
    }

    HeadlessEditor editor;
    std::unique_ptr<VarTable> table;
};

// ---------------------------------------------------------------- tree

TEST_F(TableFixture, TypedRowsAddNoPlusRowsAndNoLayoutGeneralInsertionDoesBoth)
{
    table->TableSettings.PlusRows = true;
    double gain = 0.0;
    table->AddVar(true, "Gain", &gain, -10, 10, 0, 2);
    // A typed AddVar does not lay out, so VarRects is still empty at this point.
    EXPECT_TRUE(table->VarRects.empty());
    EXPECT_EQ(table->TopLevel().size(), 1u);
    Add("A");
    EXPECT_EQ(Order(), "+GainA+"); // the typed row keeps no plus row of its own
}

TEST_F(TableFixture, InsertionAndDeletionAroundPlusRows)
{
    table->TableSettings.PlusRows = true;
    Add("A");
    Add("B");
    EXPECT_EQ(Order(), "+A+B+");
    // The result is "+A+X+B+", so a plus row at the requested index pushes the insertion one slot
    // further down.
    Add("X", 2); // index 2 holds the plus row after A: goes one further down
    EXPECT_EQ(Order(), "+A+X+B+");
    // An index past the end appends.
    Add("Y", 99);
    EXPECT_EQ(Order(), "+A+X+B+Y+");
    // In "+A+X+B+" index 3 is X, and deleting it also removes the plus row that followed it.
    table->DeleteVar(table->TopLevel()[3], false);
    EXPECT_EQ(Order(), "+A+B+Y+");
    EXPECT_TRUE(table->Changed);
    // Index 1 is always the first real row, because index 0 is the leading plus row.
    while (table->TopLevel().size() > 1)
        table->DeleteVar(table->TopLevel()[1], false);
    EXPECT_TRUE(table->TopLevel().empty()); // no lone plus row is left
}

TEST_F(TableFixture, LookupsAndTreeQueries)
{
    VarPtr a = Add("A");
    VarPtr b = Add("B", -1, a);
    VarPtr c = Add("C", -1, b);
    EXPECT_EQ(table->GetVariableByName("B"), nullptr); // not top level
    EXPECT_EQ(table->GetVariableByName("A"), a.get());
    EXPECT_EQ(table->GetVariableByName("missing"), nullptr);
    // A grandchild counts as a child, so the check covers any depth below the first row.
    EXPECT_TRUE(table->IsChildOf(a, c));
    EXPECT_FALSE(table->IsChildOf(c, a));
    // Hiding B puts B itself and everything under it beneath a hidden row, while A above it is
    // unaffected.
    b->Hidden = true;
    EXPECT_TRUE(table->IsChildOfHidden(b));
    EXPECT_TRUE(table->IsChildOfHidden(c));
    EXPECT_FALSE(table->IsChildOfHidden(a));
    VarList parents;
    // The chain starts at the row itself and climbs to the top-level row; Root is not included.
    table->GetAllParents(&parents, c);
    EXPECT_EQ(parents, (VarList{c, b, a}));
    // A null entry is collected as-is and not descended into. The rest come depth first: each row
    // before its children.
    a->CurrentList()->push_back(nullptr);
    VarList all;
    table->GetAllChildren(&all, &table->TopLevel());
    EXPECT_EQ(all, (VarList{a, b, c, nullptr}));
    // PlaneToVar maps a row's plane back to the row that owns it.
    EXPECT_EQ(table->PlaneToVar(c->RowPlane.get(), nullptr), c);
}

// Walks every list: each row stands in exactly one list, its parent is the
// row holding that list, and plus rows lead every list and follow every row.
void CheckInvariants(VarTable& t, const VarPtr& owner, const VarList& list, std::set<VarTable::Var*>& seen)
{
    // The rules hold only with PlusRows on, as in the random test that calls this. A non-empty
    // list starts with a plus row, and a list is never a lone plus row.
    if (!list.empty())
    {
        EXPECT_TRUE(list.front()->IsPlus);
        EXPECT_FALSE(list.size() == 1 && list.front()->IsPlus);
    }
    for (size_t i = 0; i < list.size(); ++i)
    {
        const VarPtr& row = list[i];
        ASSERT_TRUE(row);
        // Every row reached here is recorded in seen, and the caller compares that count with the
        // laid-out rows.
        EXPECT_TRUE(seen.insert(row.get()).second) << "a row stands in two lists";
        // For the top level the owner is the table's Root.
        EXPECT_EQ(row->Parent.lock(), owner);
        if (!row->IsPlus)
        {
            EXPECT_TRUE(i + 1 < list.size() && list[i + 1]->IsPlus) << row->Name;
        }
        // Recurses into plus rows too, whose lists must satisfy the same rules.
        CheckInvariants(t, row, *row->CurrentList(), seen);
    }
}

TEST_F(TableFixture, InvariantsHoldAfterRandomInsertDeleteAndReorder)
{
    table->TableSettings.PlusRows = true;
    table->TableSettings.DragReorder = true;
    for (unsigned seed = 1; seed <= 4; ++seed)
    {
        table->Clear();
        std::mt19937 rng(seed);
        int made = 0;
        for (int step = 0; step < 200; ++step)
        {
            VarList all, rows;
            table->GetAllChildren(&all, &table->TopLevel());
            for (auto& v : all)
                if (!v->IsPlus) rows.push_back(v);
            // With no rows yet an insert is forced. Otherwise ops 0 and 1 insert (half the draws),
            // op 2 deletes and op 3 moves.
            const unsigned op = rows.empty() ? 0 : rng() % 4;
            if (op <= 1)
            {
                // About a third of the inserts go to the top level.
                VarPtr parent = (rows.empty() || rng() % 3 == 0) ? nullptr : rows[rng() % rows.size()];
                const VarList& list = parent ? *parent->CurrentList() : table->TopLevel();
                // The index ranges from -1 to list.size(): with 5 entries, rng() % 7 - 1 gives
                // -1..5, so both appending and a past-the-end index are drawn.
                const int index = static_cast<int>(rng() % (list.size() + 2)) - 1;
                Add(std::string("r") + std::to_string(made++), index, parent);
            }
            else if (op == 2)
                table->DeleteVar(rows[rng() % rows.size()], false);
            else
            {
                VarPtr moved = rows[rng() % rows.size()];
                VarPtr target = all[rng() % all.size()];
                // Skips dropping a row onto itself or into its own subtree, since IsChildOf(moved,
                // target) is true when target lies below moved.
                if (target == moved || table->IsChildOf(moved, target)) continue;
                table->UpdateVarRects();
                table->Selected = moved;
                table->DropTarget = target;
                // Mode 1 drops into the slot of a plus row, and mode 2 drops onto a row and makes
                // the moved row its child.
                table->DropMode = target->IsPlus ? 1 : 2;
                table->DropPending = true;
                table->UpdateDragItem_OnIdle();
            }
            std::set<VarTable::Var*> seen;
            CheckInvariants(*table, table->Root, table->TopLevel(), seen);
            table->UpdateVarRects();
            // Each distinct row in the lists gets exactly one laid-out rect, hidden ones included.
            EXPECT_EQ(table->VarRects.size(), seen.size());
            // Stops at the first broken step so that a single fault does not flood the output with
            // follow-on failures.
            if (HasFailure()) return;
        }
    }
}

// ---------------------------------------------------------------- selection

TEST_F(TableFixture, SelectionStepsOverPlusRows)
{
    table->TableSettings.PlusRows = true;
    VarPtr a = Add("A");
    Add("B");
    VarPtr c = Add("C");
    table->ResetSelection();
    std::vector<std::string> told;
    table->SelectFunc = [&](VarPtr v) { told.push_back(v->Name); };

    table->MoveSelection(1, true, true); // no selection: the first laid-out row, a plus row, then A
    EXPECT_EQ(table->Selected.lock(), a);
    table->Selected = c;
    table->MoveSelection(1, true, true); // past the end: wraps, steps over the leading plus row
    EXPECT_EQ(table->Selected.lock(), a);
    // Stepping back from A wraps to C, passing over the trailing and leading plus rows.
    table->MoveSelection(-1, true, false);
    EXPECT_EQ(table->Selected.lock(), c);
    table->MoveSelection(1, false, false); // clamped on the trailing plus row: stays
    EXPECT_EQ(table->Selected.lock(), c);

    table->Clear();
    table->OnIdle(); // an empty table with plus rows gets one plus row
    ASSERT_EQ(Order(), "+");
    table->MoveSelection(1, true, true); // ends although every row is a plus row
    // The selection stays empty rather than landing on the lone plus row.
    EXPECT_TRUE(table->Selected.expired());
}

TEST_F(TableFixture, FirstOrLastSkipsPlusRowsAndOneRowGetsNone)
{
    VarPtr only = Add("Only");
    // A single row gets no selection.
    table->SetOneSelectedOrFirstOrLast(nullptr, true);
    EXPECT_TRUE(table->Selected.expired());
    VarPtr second = Add("Second");
    // With false and two rows, the last row is chosen.
    table->SetOneSelectedOrFirstOrLast(nullptr, false);
    EXPECT_EQ(table->Selected.lock(), second);
}

// ---------------------------------------------------------------- layout

TEST_F(TableFixture, LayoutNumbers)
{
    // The table is rebuilt 200 px high, from 50 to 250.
    Build(IRECT(100, 50, 400, 250), 0.f);
    double v[5] = {};
    for (int i = 0; i < 4; ++i)
        table->AddVar(true, "R" + std::to_string(i), &v[i], 0, 1, 0, 2);
    table->UpdateVarRects();
    EXPECT_FLOAT_EQ(table->RowHeight, 50.f);
    table->AddVar(true, "R4", &v[4], 0, 1, 0, 2);
    table->UpdateVarRects();
    // Adding a fifth row keeps the height of 50 instead of shrinking every row.
    EXPECT_FLOAT_EQ(table->RowHeight, 50.f);

    table->RowHeight = 20.f;
    table->TableSettings.RowPitch = 1.5f;
    // The rows start 30 px apart, which is 20 x 1.5.
    table->UpdateVarRects();
    EXPECT_FLOAT_EQ(table->VarRects[0].Rect.T, 60.f);
    EXPECT_FLOAT_EQ(table->VarRects[1].Rect.T, 90.f);

    table->TableSettings.RowPitch = 1.f;
    table->TopLevel()[1]->Hidden = true;
    table->TopLevel()[2]->HeightFactor = 0.1;
    table->TopLevel()[3]->WidthScale = 0.5;
    // A hidden row gets height 0, and a height factor of 0.1 gives 20 x 0.1 = 2 px. A width scale
    // of 0.5 gives half the 300 px width, 150, centred at the table's middle, (100 + 400) / 2 =
    // 250.
    table->UpdateVarRects();
    EXPECT_FLOAT_EQ(table->VarRects[1].Rect.H(), 0.f);
    EXPECT_FLOAT_EQ(table->VarRects[2].Rect.T, 70.f); // right after the hidden row
    EXPECT_FLOAT_EQ(table->VarRects[2].Rect.H(), 2.f);
    EXPECT_FLOAT_EQ(table->VarRects[3].Rect.W(), 150.f);
    EXPECT_FLOAT_EQ(table->VarRects[3].Rect.MW(), 250.f);

    // A resize from 200 to 400 pixels high doubles the row height.
    Plane& p = table->TablePlane;
    // The first call sets the 200 px size, so the second one sees the height double and scales the
    // row height from 20 to 40.
    p.OnResize(editor.G(), *p.Control, p, IRECT(100, 50, 400, 250));
    p.OnResize(editor.G(), *p.Control, p, IRECT(100, 50, 400, 450));
    EXPECT_FLOAT_EQ(table->RowHeight, 40.f);
}

TEST_F(TableFixture, RoundedCornersKeepRowsInside)
{
    Build(IRECT(100, 50, 400, 250), 10.f);
    double v = 0;
    table->AddVar(true, "R", &v, 0, 1, 0, 2);
    table->UpdateVarRects();
    // A radius of 10 gives an inset of 10 / pi, about 3.18 px, on the left, top and right.
    const float inset = 10.f / std::numbers::pi_v<float>;
    EXPECT_NEAR(table->VarRects[0].Rect.L, 100.f + inset, 1e-3);
    EXPECT_NEAR(table->VarRects[0].Rect.T, 50.f + inset, 1e-3);
    EXPECT_NEAR(table->VarRects[0].Rect.R, 400.f - inset, 1e-3);
}

TEST_F(TableFixture, AttachPlacesTheTableJustAboveItsBridge)
{
    IGraphics& g = editor.G();
    auto index = [&](Plane& p) { return g.GetControlIdx(p.Control); };
    table->Attach(&g, -1); // on top: both at the end
    EXPECT_EQ(index(table->TablePlane), g.NControls() - 1);
    EXPECT_EQ(index(*table->ScrollBridgePlane.BridgePlane), g.NControls() - 2);
    // Re-attaching at 1 moves the same two controls: the bridge to index 1 and the table just
    // after it.
    table->Attach(&g, 1);
    EXPECT_EQ(index(*table->ScrollBridgePlane.BridgePlane), 1);
    EXPECT_EQ(index(table->TablePlane), 2);
}

// ---------------------------------------------------------------- interaction

TEST_F(TableFixture, PressSelectsAndForwardsDragTellsTheRow)
{
    double gain = 0;
    bool on = false;
    // With 40 px rows starting at the table top y = 50, y = 70 falls in Gain and y = 110 in On.
    table->RowHeight = 40.f;
    VarPtr g = table->AddVar(true, "Gain", &gain, 0, 100, 0, 2);
    VarPtr t = table->AddVar(true, "On", &on, 0.0);
    int selected = 0;
    table->SelectFunc = [&](VarPtr) { ++selected; };
    editor.Frame();

    editor.Press(350, 110, IMouseMod(false, true)); // right button scrolls, never selects
    editor.Release(350, 110, IMouseMod(false, true));
    EXPECT_TRUE(table->Selected.expired());

    // A plain press flips the bool at once and selects its row.
    editor.Press(350, 110);
    EXPECT_TRUE(on);
    EXPECT_EQ(table->Selected.lock(), t);
    editor.Release(350, 110);

    editor.Press(350, 70);
    // Forty 1 px steps upward make a vertical drag over Gain's 0..100 range.
    for (int d = 1; d <= 40; ++d)
        editor.Drag(350, 70.f - d, 0, -1);
    editor.Release(350, 30);
    EXPECT_GT(gain, 10.0);
    EXPECT_EQ(table->Selected.lock(), g);
    // One notification came for On and one for Gain; the right-button press gave none.
    EXPECT_EQ(selected, 2);
    EXPECT_TRUE(static_cast<Variable&>(*g->RowPlane).UserInteracted);
}

// A bool row's default is what a command-click restores, whichever way the value stands.
TEST_F(TableFixture, ACommandClickOnASwitchRowRestoresItsDefault)
{
    struct Case
    {
        double def;
        bool before, after;
    };
    const Case cases[] = {{1.0, false, true}, {1.0, true, true}, {0.0, true, false}, {0.0, false, false}};
    // The mouse modifier is built with the left button down and C set.
    IMouseMod command(true);
    command.C = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "default " << c.def << ", from " << c.before);
        bool value = c.before;
        VarPtr row = table->AddVar(true, "Switch", &value, c.def);
        ASSERT_TRUE(row && row->IsVariableRow);
        VarChanger& changer = static_cast<Variable&>(*row->RowPlane).Changer;
        EXPECT_EQ(changer.Default, c.def);
        // Calls the row's changer directly with no graphics pointer, bypassing the table's mouse
        // routing.
        changer.OnMouseDown(nullptr, 0.f, 0.f, command);
        EXPECT_EQ(value, c.after);
        // The row binds the loop's local value, so it is deleted before that variable ends with
        // the iteration.
        table->DeleteVar(row, false);
    }
}

// The plus rows share one plane (a chain of devices keeps one a device); a click on any of them
// reports the slot after that row.
TEST_F(TableFixture, PlusRowsShareOnePlaneAndAClickReportsTheSlotAfterTheRowClicked)
{
    table->TableSettings.PlusRows = true;
    table->RowHeight = 40.f;
    Add("A");
    Add("B");
    const VarList& rows = table->TopLevel();
    ASSERT_EQ(Order(), "+A+B+");
    // Index 0, 2 and 4 are the three plus rows of "+A+B+", and all three point at one plane.
    EXPECT_EQ(rows[0]->RowPlane, rows[2]->RowPlane);
    EXPECT_EQ(rows[2]->RowPlane, rows[4]->RowPlane);
    VarPtr reportedParent;
    int reportedIndex = -1;
    table->PlusClickFunc = [&](float, float, VarPtr parent, int index)
    {
        reportedParent = parent;
        reportedIndex = index;
    };
    table->ResetSelection();
    table->UpdateVarRects();
    // Clicks the plus rows at 2, 4 and 0, so the reported slot cannot come from the last click.
    for (const std::size_t row : {std::size_t{2}, std::size_t{4}, std::size_t{0}})
    {
        SCOPED_TRACE(row);
        const IRECT plus = rows[row]->Rect;
        reportedParent.reset();
        editor.Press(plus.MW(), plus.MH());
        editor.Release(plus.MW(), plus.MH());
        EXPECT_EQ(reportedParent, table->Root);
        // The reported slot is the clicked row's index plus one: the plus row at 2 reports 3, and
        // the one at 0 reports 1.
        EXPECT_EQ(reportedIndex, static_cast<int>(row) + 1);
        // A plus-row click leaves nothing selected but records the row in Pressed.
        EXPECT_TRUE(table->Selected.expired());
        EXPECT_EQ(table->Pressed.lock(), rows[row]);
    }
}

TEST_F(TableFixture, DragReorderOutcomes)
{
    table->TableSettings.DragReorder = true;
    table->RowHeight = 40.f;
    VarPtr a = Add("A");
    VarPtr b = Add("B");
    Add("C");
    // B carries a second child list; it must survive B's move.
    auto other = std::make_shared<VarTable::SubChain>();
    other->Name = "band 2";
    other->Vars.push_back(std::make_shared<VarTable::Var>("X", std::make_shared<Plane>(), true, false));
    b->SubChains.push_back(other);
    int reorders = 0;
    table->AfterReorderFunc = [&] { ++reorders; };
    table->UpdateVarRects();

    // Selects the moved row and lays out, then aims at the centre of the target's sub-item rect.
    auto dropOnSubItem = [&](const VarPtr& moved, const VarPtr& target)
    {
        table->Selected = moved;
        table->UpdateVarRects();
        const IRECT sub = table->GetSubItemRect(target);
        table->SetDragTarget(sub.MW(), sub.MH());
    };

    dropOnSubItem(a, a); // onto itself
    EXPECT_TRUE(table->DropTarget.expired());

    // Dropping B onto A's sub-item targets A in mode 2, making B a child of A.
    dropOnSubItem(b, a);
    ASSERT_EQ(table->DropTarget.lock(), a);
    EXPECT_EQ(table->DropMode, 2);
    table->Changed = false;
    table->DropPending = true;
    table->UpdateDragItem_OnIdle();
    // No plus rows here, so the depth-first order A, B, C shows B nested under A.
    EXPECT_EQ(Order(), "ABC");
    EXPECT_TRUE(table->Changed);
    EXPECT_EQ(reorders, 1);
    // The moved row is taken from Selected rather than b, and its parent must now be A.
    VarPtr movedB = table->Selected.lock();
    ASSERT_TRUE(movedB);
    EXPECT_EQ(movedB->Parent.lock(), a);
    ASSERT_EQ(movedB->SubChains.size(), 2u);
    ASSERT_EQ(movedB->SubChains[1]->Vars.size(), 1u);
    EXPECT_EQ(movedB->SubChains[1]->Vars[0]->Parent.lock(), movedB)
        << "a row of the list not shown belongs to the moved row, not to the one it replaced";

    // B, now A's child, is a descendant of A, so dropping A onto it finds no target.
    dropOnSubItem(a, movedB); // onto its own child
    EXPECT_TRUE(table->DropTarget.expired());
}

// The owner is asked about every drop before anything moves, with the list the row would join:
// a drop it refuses keeps every row where it was and reports no reorder.
TEST_F(TableFixture, AMoveTheOwnerRefusesLeavesEveryRowWhereItWas)
{
    table->TableSettings.PlusRows = true;
    table->TableSettings.DragReorder = true;
    table->RowHeight = 40.f;
    struct Rows
    {
        VarPtr a, b, child; // A, then B with its child C
    };
    using Pick = std::function<VarPtr(const Rows&)>;
    struct Case
    {
        const char* name;
        Pick moved, target;
        Pick parent;       // the list the row would join (the root's for the top level)
        std::string moves; // the order once the move is taken
    };
    // Dropping A onto C makes it C's child, so the order is +,B,+,C,+,A,+,+,+. The last three plus
    // rows close C's, B's and the top level's lists. With C moved out, B's list becomes empty and
    // keeps no lone plus row.
    const Case cases[] = {
        {"onto a row", [](const Rows& r) { return r.a; }, [](const Rows& r) { return r.child; },
         [](const Rows& r) { return r.child; }, "+B+C+A+++"},
        {"between rows of a child list", [](const Rows& r) { return r.a; },
         [](const Rows& r) { return r.b->CurrentList()->back(); }, [](const Rows& r) { return r.b; },
         "+B+C+A++"},
        {"between rows of the top level", [](const Rows& r) { return r.child; },
         [this](const Rows&) { return table->TopLevel().front(); },
         [this](const Rows&) { return table->Root; }, "+C+A+B+"},
    };
    for (const Case& c : cases)
        for (const bool accept : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (accept ? ", taken" : ", refused"));
            table->Clear();
            Rows rows;
            rows.a = Add("A");
            rows.b = Add("B");
            rows.child = Add("C", -1, rows.b);
            const std::string before = Order();
            int reorders = 0;
            table->AfterReorderFunc = [&] { ++reorders; };
            VarPtr asked, askedParent;
            // Records what the owner is asked and answers with the case's accept flag.
            table->AcceptMoveFunc = [&](const VarPtr& moved, const VarPtr& parent)
            {
                asked = moved;
                askedParent = parent;
                return accept;
            };
            const VarPtr target = c.target(rows);
            table->Selected = c.moved(rows);
            table->DropTarget = target;
            table->DropMode = target->IsPlus ? 1 : 2;
            table->DropPending = true;
            table->Changed = false;
            table->UpdateDragItem_OnIdle();
            EXPECT_EQ(asked, c.moved(rows));
            EXPECT_EQ(askedParent, c.parent(rows));
            // A refused drop leaves the exact order recorded before it.
            EXPECT_EQ(Order(), accept ? c.moves : before);
            EXPECT_EQ(table->Changed, accept);
            EXPECT_EQ(reorders, accept ? 1 : 0);
            // The drop target is cleared whether the move is taken or refused.
            EXPECT_TRUE(table->DropTarget.expired());
        }
}

TEST_F(TableFixture, DroppingNextToItselfIsNoMove)
{
    table->TableSettings.PlusRows = true;
    table->TableSettings.DragReorder = true;
    table->RowHeight = 40.f;
    VarPtr a = Add("A");
    Add("B");
    table->Selected = a;
    table->UpdateVarRects();
    // The plus rows at 0 and 2 surround A, so dropping A there would leave it where it is, and no
    // target is set.
    for (size_t i : {0u, 2u}) // the plus rows before and after A
    {
        const IRECT plus = table->TopLevel()[i]->Rect;
        table->SetDragTarget(plus.MW(), plus.MH());
        EXPECT_TRUE(table->DropTarget.expired()) << i;
    }
    // Index 4 is the plus row after B in "+A+B+".
    const IRECT far = table->TopLevel()[4]->Rect; // the plus row after B
    table->SetDragTarget(far.MW(), far.MH());
    EXPECT_EQ(table->DropMode, 1);
    table->DropPending = true;
    table->UpdateDragItem_OnIdle();
    EXPECT_EQ(Order(), "+B+A+");
}

TEST_F(TableFixture, RowsThatOutliveTheirTableStaySafe)
{
    table->TableSettings.PlusRows = true;
    double v = 0;
    VarPtr value = table->AddVar(true, "V", &v, 0, 1, 0, 2);
    Add("A");
    VarPtr plus = table->TopLevel().front();
    ASSERT_TRUE(plus->IsPlus);
    int clicks = 0;
    table->PlusClickFunc = [&](float, float, VarPtr, int) { ++clicks; };
    // Destroys the table while the test still holds the value row and a plus row.
    table.reset();
    value->RowPlane->RePaint(nullptr); // would reach the gone table
    Plane& p = *plus->RowPlane;
    // Firing the plus plane's mouse-down handlers after the table is gone must not reach
    // PlusClickFunc.
    p.CallRemoteMouseDownFuncs(*editor.G().GetControl(0), p, p.Rect(), 1, 1, IMouseMod(true), 0, 0);
    EXPECT_EQ(clicks, 0);
}

} // namespace
} // namespace ZADRIX::test
