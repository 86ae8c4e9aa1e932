// The device table's hooks (plus rows, the delete-all click, the drag threshold, reordering) and
// the add-device and delete-all menus of both chains.
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "ui/widgets/text_unit.h"

namespace ZADRIX::test
{
namespace
{

// The type of the device an entry's press adds (0: it adds none).
int TypeAddedBy(DeviceManager& chain, ContextMenu::MenuPoint& entry)
{
    // An entry that adds nothing (a blank, separator or paste entry) leaves the count unchanged
    // and yields 0. Otherwise the new device is expected to be the selected one, so its type is
    // read from the selection.
    const std::size_t before = chain.GetAllDevices().size();
    if (entry.OnMouseDown) entry.OnMouseDown(0.f, 0.f, Left());
    if (chain.GetAllDevices().size() == before) return 0;
    return chain.GetSelectedDevice()->mType;
}

TEST(DeviceTableHooks, ThePlusRowOfAnEmptyChainOpensTheMenuJustAfterIt)
{
    EditorFixture f;
    f.Open();
    // Without this idle step the table would have no rows, and the single-row assertion below
    // would fail.
    f.main.OnIdle(); // the table gives an empty chain its plus row
    f.Layout();
    ASSERT_EQ(f.main.mDeviceTable.VarRects.size(), 1u);
    const IRECT plus = f.main.mDeviceTable.VarRects[0].Rect;
    f.editor.Press(plus.MW(), plus.MH());
    f.editor.Release(plus.MW(), plus.MH());
    ContextMenu& menu = *f.editor.hub.Menu;
    ASSERT_TRUE(menu.IsOpen());
    // Index 1 with no device means the add goes to the top level. The menu's corner is the click
    // point.
    EXPECT_EQ(f.main.mEditor->mMenuIndex, 1);
    EXPECT_EQ(f.main.mEditor->mMenuDevice, nullptr);
    EXPECT_FLOAT_EQ(menu.CurrentMenu.Rect.L, plus.MW());
    EXPECT_FLOAT_EQ(menu.CurrentMenu.Rect.T, plus.MH());

    // The second entry (the oscillator) adds the device at the top level, selected.
    const IRECT entry = menu.CurrentMenu.Points[1].Rect;
    f.editor.Press(entry.MW(), entry.MH());
    f.editor.Release(entry.MW(), entry.MH());
    ASSERT_EQ(f.main.GetAllDevices().size(), 1u);
    PelvonarDevice* added = f.main.GetAllDevices().front();
    EXPECT_EQ(added->mType, PelvonarDevice::kOscillator);
    EXPECT_EQ(added->GetParent(), nullptr);
    EXPECT_TRUE(added->DeviceIsSelected());
    EXPECT_TRUE(f.main.mDeviceTable.Changed);
    EXPECT_FALSE(menu.IsOpen());
}

TEST(DeviceTableHooks, ARightReleaseInTheUpperThirdOpensDeleteAllUnlessTheViewWasCoasting)
{
    struct Case
    {
        const char* name;
        float pressAt, releaseAt; // fractions of the table's height
        bool coasting;
        bool opens;
    };
    // The menu opens only when the release lands in the upper third and the scroll is not flying.
    // The press position does not matter, as the drag from 0.9 to 0.1 shows.
    const Case cases[] = {
        {"upper third", 0.2f, 0.2f, false, true},
        {"middle", 0.5f, 0.5f, false, false},
        {"bottom", 0.9f, 0.9f, false, false},
        {"upper third while coasting", 0.2f, 0.2f, true, false},
        {"a drag from rest that ends in the upper third", 0.9f, 0.1f, false, true},
        {"a drag that ends below", 0.1f, 0.8f, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditorFixture f;
        f.Open();
        f.Add<PelvonarDevice::kOscillator>();
        f.Add<PelvonarDevice::kEnvelope>();
        f.Layout();
        const IRECT t = f.main.mDeviceTable.TablePlane.Rect();
        // Staying 20 px inside the right edge keeps the press beside the tiles rather than on one.
        const float x = t.R - 20.f; // beside the tiles
        f.main.mDeviceTable.ScrollBridge.Flying = c.coasting;
        const float y0 = t.T + c.pressAt * t.H(), y1 = t.T + c.releaseAt * t.H();
        f.editor.Press(x, y0, Right());
        // The last two numbers of Drag are the move's delta, so the drag case moves straight from
        // y0 to y1.
        if (y1 != y0) f.editor.Drag(x, y1, 0.f, y1 - y0, Right());
        f.editor.Release(x, y1, Right());
        ContextMenu& menu = *f.editor.hub.Menu;
        EXPECT_EQ(menu.IsOpen(), c.opens);
        if (!c.opens) continue;
        ASSERT_EQ(menu.CurrentMenu.Points.size(), 1u);
        // The delete-all entry only takes effect at idle. The first OnIdle reports work and
        // empties the chain, and the second reports none, so nothing stays pending.
        menu.CurrentMenu.Points[0].OnMouseDown(x, y1, Left());
        EXPECT_EQ(f.main.GetAllDevices().size(), 2u) << "nothing happens before the idle step";
        EXPECT_TRUE(f.main.OnIdle()) << "one undo step follows the deletion";
        EXPECT_TRUE(f.main.GetAllDevices().empty());
        EXPECT_FALSE(f.main.OnIdle());
    }
}

TEST(DeviceTableHooks, APressBecomesADragAfterTenPixels)
{
    EditorFixture f;
    f.Open();
    PelvonarDevice* a = f.Add<PelvonarDevice::kOscillator>();
    f.Add<PelvonarDevice::kEnvelope>();
    f.Layout();
    const IRECT label = a->EditorFrame()->mLabelRect;
    f.editor.Press(label.MW(), label.MH());
    // A 9 px move is below the threshold. The next 2 px bring the total to 11, past the 10 px the
    // test name gives.
    f.editor.Drag(label.MW() + 9.f, label.MH(), 9.f, 0.f);
    EXPECT_FALSE(f.main.mDeviceTable.Dragging);
    f.editor.Drag(label.MW() + 11.f, label.MH(), 2.f, 0.f);
    EXPECT_TRUE(f.main.mDeviceTable.Dragging) << "a drag that began with a selection press moves the row";
    f.editor.Release(label.MW() + 11.f, label.MH());
}

TEST(DeviceTableHooks, AfterAReorderTheNextRenderPlaysTheNewOrder)
{
    EditorFixture f;
    f.Open();
    // The envelope is added first. Sample 10 reads 1.0 while it precedes the oscillator and must
    // read 0.5 once it is moved behind.
    PelvonarDevice* half = f.Add<PelvonarDevice::kEnvelope>();
    PelvonarDevice* generator = f.Add<PelvonarDevice::kOscillator>();
    FakeAudioConsumer audio(f.main.mProcessor.mHandOver);
    f.main.mProcessor.UpdateKick();
    ASSERT_TRUE(f.Settle(f.main));
    ASSERT_TRUE(audio.Take());
    EXPECT_DOUBLE_EQ(audio.Left[10], 1.0) << "the effect comes first and halves silence";

    // Drag the effect onto the plus row after the generator.
    f.Layout();
    const IRECT label = half->EditorFrame()->mLabelRect;
    const std::vector<VarTable::VariableAndRect>& rows = f.main.mDeviceTable.VarRects;
    const IRECT last = rows.back().Rect;
    ASSERT_TRUE(rows.back().Var.lock()->IsPlus);
    f.editor.Press(label.MW(), label.MH());
    // Moving in 5 px steps crosses the drag threshold early and ends over the trailing plus row,
    // which the drop treats as "after the last device".
    for (float x = label.MW(); x < last.MW(); x += 5.f)
        f.editor.Drag(x, label.MH(), 5.f, 0.f);
    f.editor.Drag(last.MW(), label.MH(), 1.f, 0.f);
    f.editor.Release(last.MW(), label.MH());
    // The reorder is applied only at this idle step, before the order is checked.
    f.main.OnIdle();
    ASSERT_EQ(f.main.GetAllDevices(), (std::vector<PelvonarDevice*>{generator, half}));
    EXPECT_TRUE(f.main.mProcessor.mRenderRequested) << "a reorder asks for a render by itself";
    ASSERT_TRUE(f.Settle(f.main));
    ASSERT_TRUE(audio.Take());
    EXPECT_DOUBLE_EQ(audio.Left[10], 0.5);
    EXPECT_TRUE(f.main.GetUserInteracted());
}

TEST(DeviceMenus, EachChainOffersItsOwnTypesInTheirPlaces)
{
    using D = PelvonarDevice;
    struct Case
    {
        const char* name;
        bool designer;
        std::vector<int> types; // what each entry's press adds, 0 for none
    };
    // Both lists have 14 entries. The wave-designer chain offers kWaveDesigner and kWaveSelector
    // where the main chain offers kOscillator, and it lacks kDistortion.
    const Case cases[] = {
        {"main chain",
         false,
         {0, D::kOscillator, D::kSampler, 0, D::kEnvelope, D::kEQ, D::kPitch, D::kSaturator, D::kClipper,
          D::kDistortion, D::kRoom, 0, D::kTool, 0}},
        {"wave-designer chain",
         true,
         {0, D::kWaveDesigner, D::kWaveSelector, D::kSampler, 0, D::kEnvelope, D::kEQ, D::kPitch,
          D::kSaturator, D::kClipper, D::kRoom, 0, D::kTool, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditorFixture f;
        DeviceManager& chain = c.designer ? f.designer : f.main;
        // The chain is emptied first, and each entry is judged by the count change it causes, so
        // devices added by earlier entries do not affect later ones.
        chain.DeleteAllDevices();
        ContextMenu::Menu menu = chain.mEditor->GetAddDeviceMenu(10.f, 20.f, -1, nullptr);
        ASSERT_EQ(menu.Points.size(), c.types.size());
        std::vector<int> added;
        for (ContextMenu::MenuPoint& entry : menu.Points)
            added.push_back(TypeAddedBy(chain, entry));
        EXPECT_EQ(added, c.types);
    }
}

// With only the envelope class registered, the menu shrinks to five entries and offers no other
// type.
TEST(DeviceMenus, OnlyTypesWithAClassAreOffered)
{
    EditorFixture f;
    DeviceManager sparse;
    sparse.Construct(&f.editor.hub, &f.context, nullptr, DefaultPlaneStyle(), false);
    DeviceManagerEditor::ConstructFor(sparse, &f.viewPort);
    sparse.RegisterDeviceType<AnyDevice<PelvonarDevice::kEnvelope>>();
    ContextMenu::Menu menu = sparse.mEditor->GetAddDeviceMenu(0.f, 0.f, -1, nullptr);
    std::vector<int> added;
    for (ContextMenu::MenuPoint& entry : menu.Points)
        added.push_back(TypeAddedBy(sparse, entry));
    // blank, separator, Envelope, separator, paste
    EXPECT_EQ(added, (std::vector<int>{0, 0, PelvonarDevice::kEnvelope, 0, 0}));
}

TEST(DeviceMenus, SizeFollowsTheTextUnitAndTheScaling)
{
    struct Case
    {
        float scaling;
        float width, height; // text units
    };
    // Worked: the add menu is 8 x 14 units per unit of scaling, for example 10 x 17.5 at 1.25. The
    // delete-all menu is one row of `scaling` units high.
    for (const Case& c : {Case{1.25f, 10.f, 17.5f}, Case{1.f, 8.f, 14.f}, Case{1.5f, 12.f, 21.f}})
    {
        EditorFixture f;
        f.window.UIScaling = c.scaling;
        const float u = TextUnit(&f.editor.hub, 1.f);
        const ContextMenu::Menu menu = f.main.mEditor->GetAddDeviceMenu(30.f, 40.f, 1, nullptr);
        EXPECT_FLOAT_EQ(menu.Rect.L, 30.f);
        EXPECT_FLOAT_EQ(menu.Rect.T, 40.f);
        EXPECT_NEAR(menu.Rect.W(), c.width * u, 1e-3f);
        EXPECT_NEAR(menu.Rect.H(), c.height * u, 1e-3f);
        const ContextMenu::Menu all = f.main.mEditor->GetDeleteAllDevicesMenu(30.f, 40.f);
        EXPECT_NEAR(all.Rect.H(), c.scaling * u, 1e-3f);
    }
}

TEST(DeviceMenus, APlusRowInADevicesChildListAddsAChildJustAfterIt)
{
    EditorFixture f;
    PelvonarDevice* parent = f.Add<PelvonarDevice::kOscillator>();
    PelvonarDevice* first = f.Add<PelvonarDevice::kEnvelope>(parent);
    // Child list: plus, first, plus; the plus row before "first" gives position 1.
    ContextMenu::Menu menu = f.main.mEditor->GetAddDeviceMenu(0.f, 0.f, 1, parent);
    EXPECT_EQ(TypeAddedBy(f.main, menu.Points[4]), PelvonarDevice::kEnvelope);
    PelvonarDevice* added = f.main.GetSelectedDevice();
    EXPECT_EQ(added->GetParent(), parent);
    EXPECT_EQ(f.main.GetDeviceChildren(parent), (std::vector<PelvonarDevice*>{added, first}));

    // The paste entry only requests a paste at the same place.
    menu.Points.back().OnMouseDown(0.f, 0.f, Left());
    EXPECT_TRUE(f.main.mEditor->mPasteRequested);
    EXPECT_EQ(f.main.mEditor->mPasteTarget, parent);
    EXPECT_EQ(f.main.mEditor->mPasteIndex, 1);
    EXPECT_FALSE(f.main.mEditor->mPasteReplace);
}

} // namespace
} // namespace ZADRIX::test
