// The oscillator in a chain that has an editor, on a headless graphics context: the drawing order of
// its planes and the rows of its lane table, the phase-start marker under the mouse, the keys that
// set the pitch of the selected curve point, the value tags, the side panel and the harmonics
// editor it owns.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "devices/chain_editor/editor_fixture.h"
#include "devices/effect_common/effect_editor.h"
#include "devices/effect_common/wave_preview_editor.h"
#include "devices/oscillator/oscillator_editor.h"
#include "devices/oscillator/oscillator_model.h"
#include "foundation/note_text.h"
#include "foundation/storage.h"

namespace ZADRIX::test
{
namespace
{

// One selected oscillator over the chain view (10, 70)-(930, 490), with the keyboard strip on the
// view's left: 132 keys from (0, 70) to (10, 490), note 0 at the bottom.
struct OscillatorEditorFixture : EditorFixture
{
    static constexpr float kStripTop = 70.f;
    static constexpr float kStripBottom = 490.f;

    OscillatorEditorFixture()
    {
        keyStrip.Construct();
        keyStrip.Horizontal = false;
        keyStrip.Inverted = true;
        keyStrip.StartMargin = keyStrip.EndMargin = 0.f;
        keyStrip.SetRect(IRECT(0.f, kStripTop, 10.f, kStripBottom));
        keyStrip.InitView(false, false);
        window.KeyStripBridge = &keyStrip;
        context.GlobalPhase = &globalPhase;
        main.RegisterDeviceType<PelvonarOscillator>();
        osc = static_cast<PelvonarOscillator*>(main.AddDevice<PelvonarOscillator>(-1, nullptr, true));
        // Its editor, built on first need.
        editor_ = osc && osc->EditorFrame() ? osc->mEditor.get() : nullptr;
    }

    IGraphics& OpenLaidOut()
    {
        IGraphics& g = Open();
        osc->UpdateBounds();
        Layout();
        return g;
    }

    // The pixel height of the centre of key i.
    static float KeyY(int i)
    {
        return kStripBottom -
               (static_cast<float>(i) + 0.5f) / PelvonarOscillator::kKeyCount * (kStripBottom - kStripTop);
    }

    void Click(float x, float y)
    {
        editor.Move(x, y);
        editor.Press(x, y);
        editor.Release(x, y);
    }

    void DragFromTo(float x0, float y0, float x1, float y1)
    {
        editor.Move(x0, y0);
        editor.Press(x0, y0);
        // In steps, each past the plane's drag threshold on its own.
        const int steps = 4;
        float x = x0, y = y0;
        for (int i = 1; i <= steps; ++i)
        {
            const float nx = x0 + (x1 - x0) * static_cast<float>(i) / steps;
            const float ny = y0 + (y1 - y0) * static_cast<float>(i) / steps;
            editor.Drag(nx, ny, nx - x, ny - y);
            x = nx;
            y = ny;
        }
        editor.Release(x1, y1);
    }

    DataPixelBridge keyStrip;
    GlobalPhaseStart globalPhase;
    PelvonarOscillator* osc = nullptr;
    OscillatorEditor* editor_ = nullptr;
};

TEST(OscillatorEditor, PlanesAttachInOrderAndRowsSitBesideTheirLanes)
{
    OscillatorEditorFixture f;
    ASSERT_NE(f.editor_, nullptr);
    IGraphics& g = f.OpenLaidOut();
    OscillatorEditor& e = *f.editor_;
    EXPECT_TRUE(f.osc->EditorFrame()->mDeviceIconDrawFunc);

    f.osc->Remove(&g);
    EXPECT_EQ(e.mCurve.CurvePlane.Control, nullptr);
    EXPECT_EQ(e.mPhaseStart.Control, nullptr);
    EXPECT_EQ(e.mKeyBoard.KeyBoardPlane.Control, nullptr);
    f.osc->Attach(&g, 10);
    EXPECT_EQ(f.IndexOf(e.mCurve.CurvePlane), 10);
    EXPECT_EQ(f.IndexOf(e.mPhaseStart), 11);
    EXPECT_EQ(f.IndexOf(e.mKeyBoard.KeyBoardPlane), 12);
    EXPECT_EQ(e.mPhaseStart.Name(), "Plane:PhaseStart");
    EXPECT_EQ(e.mCurve.CurvePlane.Name(), "OSC:BezierChain");

    // After the common lanes: the wave preview, the morph lane, the harmonics and the mix lane.
    const VarTable::VarList& rows = f.osc->EditorFrame()->mLaneTable.TopLevel();
    auto rowOf = [&rows](const Plane* plane, const DeviceAutomation* lane)
    {
        const VarTable::VarPtr laneRow = lane && lane->mEditor ? lane->mEditor->mRow.lock() : nullptr;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if ((plane && rows[i]->RowPlane.get() == plane) || (laneRow && rows[i] == laneRow))
                return static_cast<int>(i);
        return -1;
    };
    const int width = rowOf(nullptr, f.osc->mWidthLane);
    ASSERT_GE(width, 0);
    EXPECT_EQ(rowOf(e.mPreview.get(), nullptr), width + 1);
    EXPECT_EQ(rowOf(nullptr, f.osc->mWaveTableMorphLane), width + 2);
    EXPECT_EQ(rowOf(e.mHarmoRow.get(), nullptr), width + 3);
    EXPECT_EQ(rowOf(nullptr, f.osc->mHarmoMixLane), width + 4);
    for (const Plane* plane : {e.mPreview.get(), e.mHarmoRow.get()})
        EXPECT_EQ(rows[static_cast<std::size_t>(rowOf(plane, nullptr))]->HeightFactor, 3.0);
    for (auto [lane, key] : {std::pair{f.osc->mWaveTableMorphLane, "Devices.OSC.DA.WaveMorph"},
                             std::pair{f.osc->mHarmoMixLane, "Devices.OSC.DA.HarmoMix"}})
        EXPECT_EQ(lane->mEditor->mLineColor.Alias, PaletteColorOf(&f.window, key)) << key;
    EXPECT_EQ(e.mPreview->Name(), "OSC:WTE_RemoteWave");
    EXPECT_EQ(e.mHarmoRow->Name(), "OSC:OSC-Harmonics");
}

TEST(OscillatorEditor, DrawWeightAndHiding)
{
    OscillatorEditorFixture f;
    f.OpenLaidOut();
    OscillatorEditor& e = *f.editor_;
    struct Case
    {
        float weight;
        bool active;
    };
    for (const Case c : {Case{0.3f, false}, Case{1.f, true}, Case{0.f, false}, Case{1.f, true}})
    {
        f.osc->SetControlsDrawWeight(c.weight);
        EXPECT_EQ(e.mKeyBoard.KeyBoardSettings.Active, c.active) << c.weight;
        EXPECT_EQ(e.mPhaseStart.IgnoreMouse, !c.active) << c.weight;
        EXPECT_EQ(e.mCurve.CurvePlane.IgnoreMouse, !c.active) << c.weight;
    }
    EXPECT_FALSE(f.osc->IsHidden());
    e.mKeyBoard.KeyBoardPlane.Hide(true);
    EXPECT_FALSE(f.osc->IsHidden()); // the curve still shows
    e.mCurve.CurvePlane.Hide(true);
    EXPECT_TRUE(f.osc->IsHidden());
}

TEST(OscillatorEditor, PhaseStartMarkerFollowsTheRecordLength)
{
    OscillatorEditorFixture f;
    f.OpenLaidOut();
    f.osc->PhaseStartPerc = 0.5;
    f.osc->UpdateBounds();
    const float before = f.osc->GetPhaseStartAdjusterRect().MW();
    EXPECT_NEAR(before, 10.f + 0.5f * 920.f, 0.5f);

    f.osc->UpdateRecordLength(false, 0.5);
    f.osc->UpdateBounds();
    EXPECT_EQ(f.osc->PhaseStartPerc, 0.5);
    EXPECT_NEAR(f.editor_->mPhaseStart.Rect().MW(), before, 0.5f);

    f.osc->UpdateRecordLength(true, 0.5);
    f.osc->UpdateBounds();
    EXPECT_EQ(f.osc->PhaseStartPerc, 0.25);
    EXPECT_NEAR(f.editor_->mPhaseStart.Rect().MW(), 10.f + 0.25f * 920.f, 0.5f);
}

TEST(OscillatorEditor, PhaseStartBoxStaysInsideTheView)
{
    DataPixelBridge time;
    time.Construct();
    time.StartMargin = time.EndMargin = 0.f;
    time.SetRect(IRECT(10.f, 70.f, 930.f, 490.f));
    time.InitView(false, false);
    struct Case
    {
        double p;
        float scaleLeft;
        float left, right; // of the box
    };
    const Case cases[] = {
        {0.0, 1000.f, 10.f, 20.f}, // would hang left of the view: moved right onto its edge
        {0.5, 1000.f, 465.f, 475.f},
        {1.0, 1000.f, 920.f, 930.f}, // moved left inside the view
        {1.0, 900.f, 890.f, 900.f},  // and left of the scale
    };
    for (const Case& c : cases)
    {
        const IRECT box = OscillatorEditor::PhaseStartBox(time, c.p, 20.f, c.scaleLeft);
        EXPECT_FLOAT_EQ(box.L, c.left) << c.p;
        EXPECT_FLOAT_EQ(box.R, c.right) << c.p;
        // The lower 90 % of a 20-pixel box hanging from the view's top.
        EXPECT_FLOAT_EQ(box.T, 72.f) << c.p;
        EXPECT_FLOAT_EQ(box.B, 90.f) << c.p;
    }
}

TEST(OscillatorEditor, PhaseStartMarkerUnderTheMouse)
{
    struct Case
    {
        const char* what;
        bool global;      // the main window's phase start is in force
        float toX;        // where the drag ends (NaN: a click)
        double perc;      // PhaseStartPerc afterwards
        bool inverted;    // PhaseStartInverted afterwards
        bool renderAsked; // mNeedsUpdate afterwards
        bool changed;     // mChanged afterwards
    };
    const float click = std::nanf("");
    const Case cases[] = {
        {"click flips the output", false, click, 1.0, true, true, true},
        {"drag past the left end", false, -200.f, 0.0, false, true, true},
        {"drag to the middle", false, 470.f, 0.5, false, true, true},
        {"drag past the right end", false, 2000.f, 1.0, false, false, true},
        {"global phase start in force", true, 470.f, 1.0, false, false, false},
        {"global phase start, click", true, click, 1.0, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OscillatorEditorFixture f;
        f.OpenLaidOut();
        f.globalPhase.UseGlobalPhase = c.global;
        const IRECT box = f.osc->GetPhaseStartAdjusterRect();
        ASSERT_GT(box.W(), 0.f);
        f.osc->mNeedsUpdate = false;
        f.osc->mChanged = false;
        if (std::isnan(c.toX))
            f.Click(box.MW(), box.MH());
        else
            f.DragFromTo(box.MW(), box.MH(), c.toX, box.MH());
        EXPECT_NEAR(f.osc->PhaseStartPerc, c.perc, 1e-3);
        EXPECT_EQ(f.osc->PhaseStartInverted, c.inverted);
        EXPECT_EQ(f.osc->mNeedsUpdate, c.renderAsked);
        EXPECT_EQ(f.osc->mChanged, c.changed);
        // The marker lies where the fraction says.
        EXPECT_EQ(f.editor_->mPhaseStart.Rect(), f.osc->GetPhaseStartAdjusterRect());
    }
}

TEST(OscillatorEditor, DoubleClickOnTheMarkerChangesNothing)
{
    OscillatorEditorFixture f;
    f.OpenLaidOut();
    const IRECT box = f.osc->GetPhaseStartAdjusterRect();
    f.editor.Move(box.MW(), box.MH());
    f.editor.G().OnMouseDblClick(box.MW(), box.MH(), IMouseMod(true));
    EXPECT_EQ(f.osc->PhaseStartPerc, 1.0);
    EXPECT_FALSE(f.osc->PhaseStartInverted);
}

TEST(OscillatorEditor, KeysSetTheHeightOfTheSelectedPoints)
{
    struct Case
    {
        const char* what;
        int key;           // the key pressed (by the mouse when on the strip, else directly)
        bool multi;        // both end points selected
        bool selected;     // the device is the selected one
        double first;      // the keyboard's start note
        double start, end; // heights of the end points afterwards (NaN: unchanged)
    };
    const double same = std::nan("");
    const double span = PelvonarOscillator::kKeyCount;
    const Case cases[] = {
        {"one point to key 60", 60, false, true, 0.0, 60.5 / span, same},
        {"one point to key 0", 0, false, true, 0.0, 0.5 / span, same},
        {"transposed keyboard", 60, false, true, 24.0, 60.5 / span, same},
        {"two points move together", 10, true, true, 0.0, same, 10.5 / span},
        {"no key under the press", -1, false, true, 0.0, same, same},
        {"past the last key", PelvonarOscillator::kKeyCount, false, true, 0.0, same, same},
        {"another device is selected", 60, false, false, 0.0, same, same},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OscillatorEditorFixture f;
        f.osc->KBStartNote = c.first;
        f.OpenLaidOut();
        BezierChain& curve = f.osc->mPitchCurve;
        BezierChain::SplinePoint* first = curve.Points.front().get();
        BezierChain::SplinePoint* last = curve.Points.back().get();
        const double start = first->yperc, end = last->yperc;
        if (c.multi) curve.MultiSelection = {first, last};
        curve.ActivePoint = first;
        if (!c.selected)
        {
            f.main.AddDevice<AnyDevice<PelvonarDevice::kSampler>>(-1, nullptr, true);
            ASSERT_FALSE(f.osc->DeviceIsSelected());
            curve.ActivePoint = first;
        }
        f.osc->mNeedsUpdate = false;
        // An oscillator that is not selected lets the mouse through its keys: its handler is called
        // directly then, as for indices off the keys.
        if (c.selected && c.key >= 0 && c.key < PelvonarOscillator::kKeyCount)
        {
            f.editor.Move(5.f, OscillatorEditorFixture::KeyY(c.key));
            f.editor.Press(5.f, OscillatorEditorFixture::KeyY(c.key));
            EXPECT_EQ(f.editor_->mKeyBoard.LastKeySlot, c.key);
        }
        else
            f.editor_->KeyPress(c.key);
        if (c.multi)
        {
            // The lower end point goes to the key; the other keeps its distance.
            EXPECT_NEAR(last->yperc, c.end, 1e-12);
            EXPECT_NEAR(first->yperc - last->yperc, start - end, 1e-12);
            continue;
        }
        const bool moved = !std::isnan(c.start);
        EXPECT_NEAR(first->yperc, moved ? c.start : start, 1e-12);
        EXPECT_EQ(last->yperc, end);
        EXPECT_EQ(f.osc->mNeedsUpdate, moved);
        if (moved)
        {
            // The key of the point is the one pressed.
            EXPECT_NEAR(OscillatorEditor::NoteOfHeight(first->yperc, c.first, span), c.first + c.key, 1e-9);
        }
    }
}

TEST(OscillatorEditor, PointLastUnderThePointerIsTheOneAKeyMoves)
{
    OscillatorEditorFixture f;
    f.OpenLaidOut();
    BezierChain& curve = f.osc->mPitchCurve;
    BezierChain::SplinePoint* point = curve.AddPoint(0.5, 0.5, 0.0, 0.0, false, false, true, {}, {}, true);
    ASSERT_NE(point, nullptr);
    curve.ActivePoint = curve.LastActivePoint = nullptr;
    f.osc->UpdateBounds();
    const float x = f.editor_->mCurve.Perc2PX(point->xperc);
    const float y = static_cast<float>(f.editor_->mCurve.PercToPY(point->yperc));
    f.editor.Move(x, y);
    ASSERT_EQ(curve.LastActivePoint, point);
    f.editor.Move(5.f, OscillatorEditorFixture::KeyY(70));
    // The curve redraws in between, away from the pointer.
    f.editor.G().SetAllControlsDirty();
    f.editor.Frame();
    f.editor.Press(5.f, OscillatorEditorFixture::KeyY(70));
    f.editor.Release(5.f, OscillatorEditorFixture::KeyY(70));
    EXPECT_NEAR(point->yperc, 70.5 / PelvonarOscillator::kKeyCount, 1e-12);
}

TEST(OscillatorEditor, KeysFollowTheStartNoteAndShowTheSelectedPoint)
{
    OscillatorEditorFixture f;
    f.OpenLaidOut();
    OscillatorEditor& e = *f.editor_;
    f.osc->KBStartNote = -12.0;
    f.osc->OnIdle();
    ASSERT_EQ(e.mKeyBoard.Keys.size(), static_cast<std::size_t>(PelvonarOscillator::kKeyCount));
    EXPECT_EQ(e.mKeyBoard.Keys.front().Note, -12.0);
    EXPECT_EQ(e.mKeyBoard.Keys.back().Note, 119.0);
    // Key i still lies at row i of the strip, whatever note it has, and is drawn there.
    EXPECT_EQ(e.mKeyBoard.XYToKeySlot(5.f, OscillatorEditorFixture::KeyY(40)), 40);
    const IRECT strip = e.mKeyBoard.GetStrip();
    for (const bool equalSlots : {true, false})
    {
        const IRECT lowest = e.mKeyBoard.GetKeyRect(strip, e.mKeyBoard.Keys.front().Note, 90, equalSlots);
        const IRECT highest = e.mKeyBoard.GetKeyRect(strip, e.mKeyBoard.Keys.back().Note, 90, equalSlots);
        EXPECT_NEAR(lowest.B, OscillatorEditorFixture::kStripBottom, 0.01f) << equalSlots;
        EXPECT_NEAR(highest.T, OscillatorEditorFixture::kStripTop, 0.01f) << equalSlots;
    }

    BezierChain& curve = f.osc->mPitchCurve;
    curve.ActivePoint = curve.Points.front().get();
    curve.ActivePoint->yperc = f.osc->CurveYOfNote(50.0);
    e.MarkSelectedKey();
    int pressed = 0;
    for (const KeyBoard::Key& key : e.mKeyBoard.Keys)
        if (key.Pressed)
        {
            ++pressed;
            EXPECT_EQ(key.Note, 50.0);
        }
    EXPECT_EQ(pressed, 1);
    curve.ActivePoint = nullptr;
    e.MarkSelectedKey();
    for (const KeyBoard::Key& key : e.mKeyBoard.Keys)
        EXPECT_FALSE(key.Pressed);
}

TEST(OscillatorEditor, PointerTagReadsTheNoteAtThePlaneEdges)
{
    OscillatorEditorFixture f;
    f.OpenLaidOut();
    OscillatorEditor& e = *f.editor_;
    const IRECT r = e.mCurve.CurvePlane.Rect();
    ASSERT_FLOAT_EQ(r.T, OscillatorEditorFixture::kStripTop);
    ASSERT_FLOAT_EQ(r.B, OscillatorEditorFixture::kStripBottom);
    struct Case
    {
        float y;
        double note;
        const char* frequency;
    };
    // Half a semitone beyond the last and the first key.
    const Case cases[] = {{r.T, 131.5, " / 16267.4 Hz"}, {r.B, -0.5, " / 7.9 Hz"}};
    for (const Case& c : cases)
    {
        EXPECT_NEAR(e.NoteAtPixelY(c.y), c.note, 1e-9) << c.y;
        const TagSystem::Tag tag = e.PointerTag(Point{100.0, static_cast<double>(c.y)});
        ASSERT_EQ(tag.rows.size(), 1u);
        ASSERT_EQ(tag.rows[0].Texts.size(), 2u);
        EXPECT_EQ(tag.rows[0].Texts[0], " " + NoteNumberToString(c.note, true, 2)) << c.y;
        EXPECT_EQ(tag.rows[0].Texts[1], c.frequency) << c.y;
        EXPECT_EQ(tag.rows[0].LayoutTexts, (std::vector<std::string>{" F#10 +8", " / 20000Hz"}));
    }
    // A point's tag adds its time: the middle of a 1000-sample record at 48 kHz.
    const float middle = static_cast<float>(f.mainView.DataToPixel(500.0));
    const TagSystem::Tag point = e.PointTag(Point{middle, static_cast<double>(r.B)});
    ASSERT_EQ(point.rows.size(), 1u);
    ASSERT_EQ(point.rows[0].Texts.size(), 3u);
    EXPECT_EQ(point.rows[0].Texts[1], " / 7.9 Hz");
    EXPECT_EQ(point.rows[0].Texts[2], " / 10.42 ms ");
    EXPECT_EQ(point.rows[0].LayoutTexts[2], " / 20.83 ms ");

    // The tags show only while the window's labels are on.
    f.window.ShowFreqLabels = false;
    EXPECT_FALSE(e.mCurve.Tags.callbacks.ShowHoverTagFunc());
    f.window.ShowFreqLabels = true;
    EXPECT_TRUE(e.mCurve.Tags.callbacks.ShowHoverTagFunc());
    EXPECT_TRUE(e.mCurve.Tags.callbacks.ShowPointTagsFunc());
}

TEST(OscillatorEditor, SidePanelHalves)
{
    // A 1200 x 500 editor: b = 1.618034 * min(741.64, 72.95) and the margin b / 16.18.
    const IRECT panel(0.f, 100.f, 400.f, 500.f);
    const float m = static_cast<float>(1.6180340051651 * (500.0 / 6.85410213470459) / 16.18033988749895);
    const float usable = 400.f - m;
    const IRECT top = OscillatorEditor::SidePanelHalf(panel, 1200.f, 500.f, true);
    const IRECT bottom = OscillatorEditor::SidePanelHalf(panel, 1200.f, 500.f, false);
    EXPECT_NEAR(top.W(), 0.9f * usable, 1e-3f);
    EXPECT_NEAR(top.L, m + 0.05f * usable, 1e-3f);
    EXPECT_FLOAT_EQ(top.T, 100.f);
    EXPECT_NEAR(top.H(), 0.475f * 400.f, 1e-3f);
    EXPECT_EQ(bottom.L, top.L);
    EXPECT_EQ(bottom.W(), top.W());
    EXPECT_FLOAT_EQ(bottom.B, 500.f);
    EXPECT_NEAR(bottom.H(), 0.475f * 400.f, 1e-3f);

    OscillatorEditorFixture f;
    f.OpenLaidOut();
    EXPECT_NE(f.editor_->HarmonicsBounds(), OscillatorEditor::kOffScreen);
    f.main.AddDevice<AnyDevice<PelvonarDevice::kSampler>>(-1, nullptr, true);
    ASSERT_FALSE(f.osc->DeviceIsSelected());
    EXPECT_EQ(f.editor_->HarmonicsBounds(), OscillatorEditor::kOffScreen);
    EXPECT_EQ(f.editor_->WaveTableBounds(), OscillatorEditor::kOffScreen);
}

TEST(OscillatorEditor, PreviewRowOpensAndClosesTheSidePanel)
{
    OscillatorEditorFixture f;
    f.OpenLaidOut();
    OscillatorEditor& e = *f.editor_;
    const IRECT row = e.mPreview->Rect();
    ASSERT_GT(row.W(), 0.f);
    const IRECT snap = WavePreview::SnapBox(row);
    const float x = row.MW(), y = row.B - 0.2f * row.H(); // away from the snap box
    ASSERT_FALSE(snap.Contains(x, y));

    f.editor.Move(x, y);
    EXPECT_EQ(f.tipText, WavePreview::kToolTip);
    f.Click(x, y);
    EXPECT_TRUE(f.osc->mSidePanelIsOpen);
    EXPECT_TRUE(e.mHarmonics.ExpandedIsOpen());
    f.Click(x, y);
    EXPECT_FALSE(f.osc->mSidePanelIsOpen);
    EXPECT_FALSE(e.mHarmonics.ExpandedIsOpen());

    const bool snapBefore = f.osc->mWaveTable.SnapToFullWave;
    f.Click(snap.MW(), snap.MH());
    EXPECT_NE(f.osc->mWaveTable.SnapToFullWave, snapBefore);
    EXPECT_FALSE(f.osc->mSidePanelIsOpen);
}

TEST(OscillatorEditor, HarmonicsEditorFollowsALoadAndItsEditsAreHeard)
{
    OscillatorEditorFixture f;
    f.OpenLaidOut();
    OscillatorEditor& e = *f.editor_;
    ASSERT_EQ(e.mHarmonics.mMini, e.mHarmoRow.get());
    ASSERT_EQ(e.mHarmonics.mOscillator, f.osc);
    EXPECT_EQ(e.mHarmonics.mHarmoEdit.Rows.size(), f.osc->mHarmonics.List.size());

    // A stored text with three harmonics: the rows follow at once, before any idle step.
    const std::string text = MakeStorageString(
        "QX-OSC", MakeStorageString("Harmonics", MakeStorageString("Hrmo", "1|0") +
                                                     MakeStorageString("Hrmo", "0|1200") +
                                                     MakeStorageString("Hrmo", "0|1901.955")));
    f.osc->StorageItemToDevice(StorageProcessor::StorageItem(text, ""), text);
    ASSERT_EQ(f.osc->mHarmonics.List.size(), 3u);
    EXPECT_EQ(e.mHarmonics.mHarmoEdit.Rows.size(), 3u);

    // A press on the second bar of the row raises it, and the next render plays it.
    ASSERT_TRUE(f.Settle(f.main));
    f.Layout();
    const IRECT bar = e.mHarmonics.mHarmoEdit.Rows[1].GetHarmoRect(false);
    ASSERT_GT(bar.H(), 0.f);
    f.osc->mNeedsUpdate = false;
    f.editor.Move(bar.MW(), bar.T + 0.25f * bar.H());
    f.editor.Press(bar.MW(), bar.T + 0.25f * bar.H());
    f.editor.Release(bar.MW(), bar.T + 0.25f * bar.H());
    EXPECT_GT(f.osc->mHarmonics.List[1].amp, 0.5);
    EXPECT_TRUE(f.osc->mNeedsUpdate);
    ASSERT_TRUE(f.Settle(f.main));
    ASSERT_EQ(f.osc->mRender->mHarmonics.size(), 3u);
    EXPECT_EQ(f.osc->mRender->mHarmonics[1].amp, f.osc->mHarmonics.List[1].amp);
}

TEST(OscillatorEditor, WaveTablePanelFollowsTheModel)
{
    OscillatorEditorFixture f;
    f.OpenLaidOut();
    OscillatorEditor& e = *f.editor_;
    WaveTableEditorGUI& panel = e.mPanel;
    EXPECT_EQ(panel.Table, &f.osc->mWaveTable);
    EXPECT_EQ(panel.BackgroundPlane.Name(), "OSC:WaveTableEditor:BGPlane");

    // Colours follow the palette by alias links.
    struct Link
    {
        ZadrixColor* color;
        const char* key;
    };
    const Link links[] = {{&panel.BackgroundColor, "Devices.OSC.WaveTable.Expanded.BG"},
                          {&panel.EditBar.WaveLineColor, "Devices.OSC.WaveTable.Wave.Line"},
                          {&panel.EditBar.HighlightColor, "Devices.OSC.WaveTable.MorphedWave"},
                          {&panel.SettingsBackColor, "Devices.OSC.WaveTable.Settings.BG"}};
    for (const Link& link : links)
        EXPECT_EQ(link.color->Alias, PaletteColorOf(&f.window, link.key)) << link.key;

    // The menu the panel's bar opens takes the oscillator's menu colours.
    f.editor.hub.Menu->CurrentMenu.Style = DefaultPlaneStyle();
    panel.EditBar.SetupContextMenu();
    EXPECT_EQ(f.editor.hub.Menu->CurrentMenu.Style.BGColor.Alias,
              PaletteColorOf(&f.window, "Devices.OSC.WaveTable.Menu.BG"));
    EXPECT_EQ(f.editor.hub.Menu->CurrentMenu.Style.BorderColor.Alias,
              PaletteColorOf(&f.window, "Devices.OSC.WaveTable.Menu.Border"));

    // The morph lane's value moves the panel's position and asks for a render.
    f.osc->mNeedsUpdate = false;
    // As when the value is typed into its row.
    f.osc->mWaveTableMorphLane->Changer.OnTextEntryCompletion("0.75");
    EXPECT_DOUBLE_EQ(panel.WTPos, 0.75);
    EXPECT_TRUE(f.osc->mNeedsUpdate);

    // The view's home, written back to the model's stored view.
    panel.View3D.rotX = 80.0;
    panel.View3D.cameraZoom = 3.0;
    panel.View3D.ResetViewFunc(panel.View3D);
    EXPECT_EQ(panel.View3D.rotX, 17.0);
    EXPECT_EQ(panel.View3D.rotY, 45.0);
    EXPECT_EQ(panel.View3D.cameraZoom, 1.5);
    Simple3D stored;
    stored.rotX = 0.0;
    stored.StringToSimple3D(f.osc->m3DViewText);
    EXPECT_EQ(stored.rotX, 17.0);

    // A loaded view reaches the panel at once.
    const std::string text = MakeStorageString(
        "QX-OSC",
        MakeStorageString(
            "OSCWaveTableEditor",
            MakeStorageString(
                "WaveTableEditorGUI",
                MakeStorageString(
                    "3DView", MakeStorageString("3DViewPort", MakeStorageString("rotX", "33") +
                                                                  MakeStorageString("rotY", "12") +
                                                                  MakeStorageString("cameraZoom", "2"))))));
    f.osc->StorageItemToDevice(StorageProcessor::StorageItem(text, ""), text);
    EXPECT_EQ(panel.View3D.rotX, 33.0);
    EXPECT_EQ(panel.View3D.rotY, 12.0);

    // The side panel holds it while it is open.
    f.osc->EditorFrame()->mShowSidePanel(true, -1.f);
    EXPECT_NE(panel.BackgroundPlane.Control, nullptr);
    f.osc->EditorFrame()->mShowSidePanel(false, -1.f);
    EXPECT_EQ(panel.BackgroundPlane.Control, nullptr);
}

TEST(OscillatorEditor, DeletedWithItsSidePanelOpenLeavesNothingBehind)
{
    OscillatorEditorFixture f;
    IGraphics& g = f.OpenLaidOut();
    f.osc->EditorFrame()->mShowSidePanel(true, -1.f);
    const IRECT box = f.osc->GetPhaseStartAdjusterRect();
    f.editor.Move(box.MW(), box.MH());
    const int before = g.NControls();
    f.main.DeleteDevice(f.osc);
    f.main.DeleteDeviceOnIdle();
    EXPECT_TRUE(f.main.GetAllDevices().empty());
    EXPECT_LT(g.NControls(), before);
    // The pointer still moves and the editor still draws where the oscillator's planes were.
    f.editor.Move(box.MW(), box.MH() + 1.f);
    f.editor.Press(5.f, OscillatorEditorFixture::KeyY(10));
    f.editor.Release(5.f, OscillatorEditorFixture::KeyY(10));
    g.SetAllControlsDirty();
    f.editor.Frame();
    for (const Plane* owner : f.ControlOwners())
    {
        if (!owner) continue;
        const std::string name = owner->Name();
        EXPECT_TRUE(name.rfind("OSC", 0) != 0 && name != "KeyBoard" && name != "Plane:PhaseStart") << name;
    }
}

} // namespace
} // namespace ZADRIX::test
