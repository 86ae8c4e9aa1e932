// The wave select device: its grab's stored text and the clamps on load, the handle drags and
// picks, the change test, and the cut of the designer's default cycle through a whole chain.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "devices/chain/chain_renderer.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/wave_select/wave_cut.h"
#include "devices/wave_select/wave_designer_fixture.h"
#include "foundation/storage.h"
#include "ui/tables/variable.h"

namespace ZADRIX::test
{
namespace
{

using Grab = PelvonarWaveSelector::WaveGrab;

// Builds stored grab text in the order a grab writes it: start, end, then a nested Wave element
// holding the blend and a fixed WFT value, then the cut flag. Each field is passed as raw text so
// the cases can feed non-numbers and out-of-range values.
std::string GrabText(const std::string& start, const std::string& end, const std::string& blend,
                     const std::string& cut)
{
    return MakeStorageString("WaveStart", start) + MakeStorageString("WaveEnd", end) +
           MakeStorageString("Wave", MakeStorageString("WaveBlend", blend) + MakeStorageString("WFT", "6")) +
           MakeStorageString("CutAtZeroCrossing", cut);
}

// A fresh grab writes 0.25, 0.75 and a cut flag of 1. The test also checks the order start, end,
// wave, cut by comparing the positions where each element is found.
TEST(WaveGrab, FreshGrabStoresItsDefaultsInOrder)
{
    const Grab grab;
    const std::string text = grab.WaveGrabToString();
    const std::size_t start = text.find("<WaveStart>0.25</WaveStart>");
    const std::size_t end = text.find("<WaveEnd>0.75</WaveEnd>");
    const std::size_t wave = text.find("<Wave>");
    const std::size_t cut = text.find("<CutAtZeroCrossing>1</CutAtZeroCrossing>");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(cut, std::string::npos);
    EXPECT_LT(start, end);
    EXPECT_LT(end, wave);
    EXPECT_LT(wave, cut);
    // The grab embeds its wave as the text WaveToString(false) produces for a fresh wave.
    EXPECT_NE(text.find(Grab().Wave.WaveToString(false)), std::string::npos);
}

TEST(WaveGrab, StoredTextIsClampedOrderedAndKeptWhereNotANumber)
{
    struct Case
    {
        const char* name;
        std::string text;
        double start, end, blend;
        bool cut;
    };
    // Worked cases: a start of 0.9 and an end of 0.2 load swapped as 0.2 and 0.9. A blend of 3
    // clamps to 0.5, and −1 clamps to 0. Text that does not parse, and inf or nan, leave the field
    // at its value before the load.
    const Case cases[] = {
        {"round trip", GrabText("0.1", "0.6", "0.2", "0"), 0.1, 0.6, 0.2, false},
        {"outside 0..1", GrabText("-3", "7", "0.1", "1"), 0.0, 1.0, 0.1, true},
        {"start after end", GrabText("0.9", "0.2", "0", "1"), 0.2, 0.9, 0.0, true},
        {"blend beyond a half", GrabText("0.25", "0.75", "3", "1"), 0.25, 0.75, 0.5, true},
        {"negative blend", GrabText("0.25", "0.75", "-1", "1"), 0.25, 0.75, 0.0, true},
        {"not numbers keep the fields", GrabText("abc", "", "x", "1"), 0.3, 0.7, 0.0, true},
        {"infinite", GrabText("inf", "nan", "0", "1"), 0.3, 0.7, 0.0, true},
        {"empty text keeps everything", "", 0.3, 0.7, 0.0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Grab grab;
        // These values differ from the 0.25 and 0.75 defaults, so a case that keeps the fields is
        // told apart from one that resets them.
        grab.WaveStart = 0.3;
        grab.WaveEnd = 0.7;
        grab.StringToWaveGrab(c.text);
        EXPECT_DOUBLE_EQ(grab.WaveStart, c.start);
        EXPECT_DOUBLE_EQ(grab.WaveEnd, c.end);
        EXPECT_DOUBLE_EQ(grab.Wave.WaveBlend, c.blend);
        EXPECT_EQ(grab.CutAtZeroCrossing, c.cut);
        // The blend handles are placed from the loaded blend, inside the selection.
        EXPECT_LE(grab.WaveStart, grab.WaveBlendStart);
        EXPECT_LE(grab.WaveBlendStart, grab.WaveBlendEnd);
        EXPECT_LE(grab.WaveBlendEnd, grab.WaveEnd);
    }
}

TEST(WaveGrab, DragsKeepTheHandlesInOrder)
{
    enum Target
    {
        Start,
        End,
        BlendStart,
        BlendEnd
    };
    struct Case
    {
        const char* name;
        double start, end, blend;
        Target target;
        double to;
        double expectStart, expectEnd, expectBlend, expectBlendStart, expectBlendEnd;
        bool changed;
    };
    // Example for "blend end sets the blend from its side": the selection 0.2..0.6 is 0.4 wide,
    // and the blend end dragged to 0.5 is 0.1 from the end. That gives a blend of 0.1 / 0.4 = 0.25
    // and a blend start of 0.2 + 0.25 × 0.4 = 0.3. In the half-blend case the handles already sit
    // at 0.4, so dragging the start onto itself reports no change.
    const Case cases[] = {
        {"start past the end stops there", 0.25, 0.75, 0.2, Start, 0.9, 0.75, 0.75, 0.2, 0.75, 0.75, true},
        {"end below the start stops there", 0.25, 0.75, 0.0, End, 0.1, 0.25, 0.25, 0.0, 0.25, 0.25, true},
        {"blend of a half meets in the middle", 0.2, 0.6, 0.5, Start, 0.2, 0.2, 0.6, 0.5, 0.4, 0.4, false},
        // The crossed handles meet at their mean; the next drawing places both at the middle.
        {"blend start beyond the middle is a half", 0.2, 0.6, 0.0, BlendStart, 0.55, 0.2, 0.6, 0.5, 0.475,
         0.475, true},
        {"blend end sets the blend from its side", 0.2, 0.6, 0.0, BlendEnd, 0.5, 0.2, 0.6, 0.25, 0.3, 0.5,
         true},
        {"an empty selection keeps the blend", 0.4, 0.4, 0.0, BlendStart, 0.7, 0.4, 0.4, 0.0, 0.4, 0.4,
         false},
        {"drag outside the view clamps", 0.25, 0.75, 0.0, Start, -2.0, 0.0, 0.75, 0.0, 0.0, 0.75, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Grab grab;
        int renders = 0;
        grab.NeedsUpdateFunc = [&renders] { ++renders; };
        grab.WaveStart = c.start;
        grab.WaveEnd = c.end;
        grab.Wave.WaveBlend = c.blend;
        // Places the blend handles from the blend before the drag, so each case starts from
        // handles that agree with its blend.
        grab.UpdateBlendHandles(0);
        grab.DragStart = c.target == Start;
        grab.DragEnd = c.target == End;
        grab.DragBlendStart = c.target == BlendStart;
        grab.DragBlendEnd = c.target == BlendEnd;
        // With the second argument true, a drag that moves something returns true. It then asks
        // for exactly one render through NeedsUpdateFunc and sets Changed. A drag that moves
        // nothing does neither.
        EXPECT_EQ(grab.DragTo(c.to, true), c.changed);
        EXPECT_DOUBLE_EQ(grab.WaveStart, c.expectStart);
        EXPECT_DOUBLE_EQ(grab.WaveEnd, c.expectEnd);
        EXPECT_NEAR(grab.Wave.WaveBlend, c.expectBlend, 1e-12);
        EXPECT_NEAR(grab.WaveBlendStart, c.expectBlendStart, 1e-12);
        EXPECT_NEAR(grab.WaveBlendEnd, c.expectBlendEnd, 1e-12);
        EXPECT_EQ(renders, c.changed ? 1 : 0);
        EXPECT_EQ(grab.Changed, c.changed);
    }
}

// With the second argument false the start still moves to 0.3 and DragTo returns true. No render
// is requested and Changed stays false.
TEST(WaveGrab, DragBeforeTheThresholdAsksForNoRender)
{
    Grab grab;
    int renders = 0;
    grab.NeedsUpdateFunc = [&renders] { ++renders; };
    grab.DragStart = true;
    EXPECT_TRUE(grab.DragTo(0.3, false));
    EXPECT_DOUBLE_EQ(grab.WaveStart, 0.3);
    EXPECT_EQ(renders, 0);
    EXPECT_FALSE(grab.Changed);
}

TEST(WaveGrab, PressPicksTheBlendHandleWhereHandlesOverlap)
{
    Grab grab; // blend 0: each blend handle sits under its start or end handle
    // Maps a fraction of the selection to pixels, so the start handle sits at x = 250 and the end
    // handle at x = 750.
    auto px = [](double f) { return 1000.0 * f; };
    const double T = 0.0, M = 100.0, h = 5.0; // start and end handles 0..75, blend handles 75..100
    struct Case
    {
        const char* name;
        float x, y;
        bool hit;
        bool Grab::*flag;
    };
    // Along the height, y below 75 picks a start or end handle and y from 75 to 100 picks a blend
    // handle; y = 75 itself goes to the blend handle. x may be up to 5 px off the handle. A y of
    // 101 is past M and misses.
    const Case cases[] = {
        {"upper part of the start", 250.f, 10.f, true, &Grab::DragStart},
        {"lower part of the start", 252.f, 90.f, true, &Grab::DragBlendStart},
        {"edge of the end handle", 755.f, 75.f, true, &Grab::DragBlendEnd},
        {"upper part of the end", 745.f, 0.f, true, &Grab::DragEnd},
        {"between the handles", 500.f, 50.f, false, nullptr},
        {"below the zero line", 250.f, 101.f, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same grab serves every case. A miss after a hit expects all four flags false, so
        // PickHandle clears the flags before it picks.
        EXPECT_EQ(grab.PickHandle(c.x, c.y, px, T, M, h, true), c.hit);
        const bool flags = grab.DragStart || grab.DragEnd || grab.DragBlendStart || grab.DragBlendEnd;
        EXPECT_EQ(flags, c.hit);
        if (c.flag)
        {
            EXPECT_TRUE(grab.*(c.flag));
        }
    }
}

TEST(WaveSelectDevice, EditsAreReportedThroughTheChangedFlagAndTheChangeTest)
{
    DesignerChain chain;
    PelvonarWaveSelector* select = chain.Select();
    ASSERT_NE(select, nullptr);
    // SaveState takes a snapshot of what the cut reads; IsEqual compares the device against that
    // snapshot.
    select->mRender->SaveState(*select);
    ASSERT_TRUE(select->mRender->IsEqual(*select));

    // What the cut does not read does not ask for a render.
    select->mGrab.WaveBlendStart = 0.4;
    // Blend handle positions, hover state and handle colour are left out of the comparison, so
    // editing them requests no render.
    select->mGrab.HoverStart = true;
    select->mGrab.HandleColor = ZadrixColor(COLOR_RED);
    EXPECT_TRUE(select->mRender->IsEqual(*select));

    struct Case
    {
        const char* name;
        void (*edit)(Grab&);
    };
    const Case cases[] = {
        {"start", [](Grab& g) { g.WaveStart = 0.3; }},
        {"end", [](Grab& g) { g.WaveEnd = 0.7; }},
        {"cut option", [](Grab& g) { g.CutAtZeroCrossing = false; }},
        {"normalise", [](Grab& g) { g.Wave.NormalizeWave = true; }},
        {"blend", [](Grab& g) { g.Wave.WaveBlend = 0.1; }},
        {"symmetry side", [](Grab& g) { g.Wave.SymmetryUseLeft = false; }},
        {"noise seed", [](Grab& g) { g.Wave.NoiseSeed = 1; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh snapshot for each case, so the comparison sees only that case's edit.
        select->mRender->SaveState(*select);
        c.edit(select->mGrab);
        EXPECT_FALSE(select->mRender->IsEqual(*select));
    }

    // A programmatic drag sets Changed but does not mark the device as interacted with by the
    // user.
    select->mGrab.DragEnd = true;
    select->mGrab.DragTo(0.6, true);
    EXPECT_FALSE(select->GetUserInteracted());
    EXPECT_TRUE(select->mGrab.Changed);
}

// The rows of the device's editor (built when it is first shown) bind to the grab's fields.
TEST(WaveSelectDevice, ControlRowsEditTheGrabAndAskForARender)
{
    DesignerChain chain;
    // Builds the editor, so the device's frame and its lane table rows exist before they are
    // looked up.
    DeviceManagerEditor::ConstructFor(chain.designer, nullptr);
    PelvonarWaveSelector* select = chain.Select();
    ASSERT_NE(select, nullptr);
    ASSERT_NE(select->EditorFrame(), nullptr);
    // A fresh device's wave has every modifier off; the rows only bind to it.
    const WaveTable::Wave& wave = select->mGrab.Wave;
    // Every modifier starts off, so setting a row to 1 must turn its field on.
    EXPECT_FALSE(wave.NormalizeWave || wave.Invert || wave.ZeroOffset || wave.Symmetric);
    EXPECT_EQ(wave.WaveBlend, 0.0);
    struct Case
    {
        const char* row;
        double shown;
        std::function<bool(const Grab&)> applied;
        const char* text;
    };
    // A shown blend of 300 clamps to 100 %, which stores a blend of 0.5.
    const Case cases[] = {
        {PelvonarWaveSelector::kCutRow, 0.0, [](const Grab& g) { return !g.CutAtZeroCrossing; }, "OFF"},
        {"Normalize", 1.0, [](const Grab& g) { return g.Wave.NormalizeWave; }, "ON"},
        {"Invert", 1.0, [](const Grab& g) { return g.Wave.Invert; }, "ON"},
        {"ZC Match", 1.0, [](const Grab& g) { return g.Wave.ZeroOffset; }, "ON"},
        {"Symmetric", 1.0, [](const Grab& g) { return g.Wave.Symmetric; }, "ON"},
        // Blend is shown in percent of its half cycle: 50 % is a quarter of the cycle.
        {"Blend", 50.0, [](const Grab& g) { return g.Wave.WaveBlend == 0.25; }, "50 %"},
        {"Blend", 300.0, [](const Grab& g) { return g.Wave.WaveBlend == 0.5; }, "100 %"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.row);
        VarTable::Var* row = select->mFrame->mLaneTable.GetVariableByName(c.row);
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(row->RowPlane);
        VarChanger& changer = static_cast<Variable&>(*row->RowPlane).Changer;
        // Clears the device's change mark and takes a new snapshot, so each row is checked for its
        // own effect.
        select->mChanged = false;
        select->mRender->SaveState(*select);
        changer.SetValue(c.shown, true);
        // Runs the row's post-change hook; the hook is what sets mChanged on the device.
        changer.CheckForPostChangeFuncCall(true);
        EXPECT_TRUE(c.applied(select->mGrab));
        EXPECT_EQ(changer.GetString(), c.text);
        EXPECT_TRUE(select->mChanged);
        EXPECT_FALSE(select->mRender->IsEqual(*select));
    }
}

TEST(WaveSelectDevice, DesignerChainCutsOneCycleOfTheDrawnWave)
{
    DesignerChain chain;
    ASSERT_NE(chain.Design(), nullptr);
    PelvonarWaveSelector* select = chain.Select();
    ASSERT_NE(select, nullptr);
    // Renders the designer chain, which fills the select device's cut cycle, cut points and
    // display.
    ASSERT_TRUE(chain.RenderDesigner());

    // The default cycle sits at 1024..3071 with period 2047; its crossings snap the handles.
    ASSERT_EQ(select->mCutCycle.size(), static_cast<std::size_t>(WaveCut::kCycleLength));
    // The cut points are stored as fractions of 4096 samples: 1024 / 4096 = 0.25, and 3071 / 4096
    // is about 0.7498. Each is checked to within one sample.
    EXPECT_NEAR(select->mGrab.CutStart * 4096, 1024.0, 1.0);
    EXPECT_NEAR(select->mGrab.CutEnd * 4096, 3071.0, 1.0);
    // The cycle starts near zero, reaches +1 at index 512 and −1 at index 1536, each peak within
    // 0.02.
    EXPECT_NEAR(select->mCutCycle[0], 0.0, 1e-3);
    EXPECT_NEAR(select->mCutCycle[512], 1.0, 0.02);
    EXPECT_NEAR(select->mCutCycle[1536], -1.0, 0.02);

    // The display repeats the cycle from a quarter of the signal on, on both channels.
    const std::vector<double>& display = select->mRender->display;
    ASSERT_EQ(display.size(), 4096u);
    EXPECT_DOUBLE_EQ(display[1024], select->mRender->cycle[0]);
    // Checks that each sample equals the one 2048 later across the whole display.
    for (std::size_t n = 0; n + 2048 < display.size(); ++n)
        ASSERT_EQ(display[n], display[n + 2048]) << n;
    std::vector<double> L, R;
    // The same L and R buffers are reused. After the select device renders alone, both channels
    // equal its display sample for sample.
    ASSERT_TRUE(ChainProcessor::RenderDeviceAlone(*chain.Design()->mRender, L, R));
    ASSERT_TRUE(ChainProcessor::RenderDeviceAlone(*select->mRender, L, R));
    EXPECT_EQ(L, display);
    EXPECT_EQ(R, display);
}

TEST(WaveSelectDevice, OwnersTakeTheCycleOfTheDesignerChain)
{
    DesignerChain chain;
    // Renders the designer's cycle without going through a select device. The result matches the
    // cycle the select device already holds.
    const std::vector<double> cycle = PelvonarWaveSelector::RenderDesignerCycle(chain.designer);
    ASSERT_EQ(cycle.size(), static_cast<std::size_t>(WaveCut::kCycleLength));
    EXPECT_EQ(cycle, chain.Select()->mCutCycle);

    // A second select device: the last one switched on gives the edited wave its cycle.
    auto* second = static_cast<PelvonarWaveSelector*>(
        chain.designer.AddDevice<PelvonarWaveSelector>(-1, nullptr, false)->mDeviceObject);
    // A newly added select device that is switched on is the one returned. Switching it off falls
    // back to the first one.
    EXPECT_EQ(PelvonarWaveSelector::LastActiveSelector(chain.designer), second);
    second->mDeviceIsOn = false;
    EXPECT_EQ(PelvonarWaveSelector::LastActiveSelector(chain.designer), chain.Select());

    DesignerChain empty;
    // Devices are removed only when the idle step runs, so all three calls are needed before the
    // chain is really empty. An empty chain yields an empty cycle and no selector.
    empty.designer.DeleteAllDevices();
    empty.designer.DeleteDeviceOnIdle();
    empty.designer.OnIdle();
    EXPECT_TRUE(PelvonarWaveSelector::RenderDesignerCycle(empty.designer).empty());
    EXPECT_EQ(PelvonarWaveSelector::LastActiveSelector(empty.designer), nullptr);
}

TEST(WaveSelectDevice, StoredDeviceReloadsItsGrab)
{
    std::string stored;
    {
        // The first chain lives only inside this block, so the values checked below can come only
        // from the stored text.
        DesignerChain chain;
        PelvonarWaveSelector* select = chain.Select();
        select->mGrab.WaveStart = 0.3;
        select->mGrab.WaveEnd = 0.6;
        select->mGrab.CutAtZeroCrossing = false;
        select->mGrab.Wave.Invert = true;
        stored = chain.designer.DevicesToString();
    }
    DesignerChain chain;
    const StorageProcessor::StorageItem root(stored, "");
    // StringToDevices takes both the whole stored text and the parsed "QX-Devices" element found
    // in it.
    const StorageProcessor::StorageItem* devices = root.GetSIByTag("QX-Devices", false);
    ASSERT_NE(devices, nullptr);
    chain.designer.StringToDevices(stored, devices);
    PelvonarWaveSelector* select = chain.Select();
    ASSERT_NE(select, nullptr);
    EXPECT_DOUBLE_EQ(select->mGrab.WaveStart, 0.3);
    EXPECT_DOUBLE_EQ(select->mGrab.WaveEnd, 0.6);
    EXPECT_FALSE(select->mGrab.CutAtZeroCrossing);
    EXPECT_TRUE(select->mGrab.Wave.Invert);
}

} // namespace
} // namespace ZADRIX::test
