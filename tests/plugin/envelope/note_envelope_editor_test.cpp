/*
 * Tests the note envelope's editor side in a headless 1200 x 500 editor: the four knobs, the
 * curve's stage points, the attach switch on a master-output plane, and what each of them sends to
 * the host. RecordingEditor stands in for the host and logs every gesture and value in order.
 * PanelFixture binds one sync model to the playback harness's envelope DSP, builds the panel and
 * switch over it, and offers clicks, point drags, idle passes and pixel reads. Most cases call
 * Open to attach and draw the switch, then OpenPanel, because an open or close request is only
 * served by the next idle call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plugin/engine/host_parameters.h"
#include "plugin/engine/parameter_store.h"
#include "plugin/engine/playback_fixture.h"
#include "plugin/note_envelope_editor.h"
#include "theme/palette/palette.h"
#include "ui/headless_editor.h"
#include "ui/plane_graphics.h"

namespace ZADRIX::test
{
namespace
{

// A headless editor whose host side records what the envelope sends: gestures opened ('b') and
// closed ('e'), and values performed inside or outside them ('p').
struct RecordingEditor : HeadlessEditor
{
    // One call as the host side received it; 'b' and 'e' carry no value and record 0.
    struct Event
    {
        char kind;
        int param;
        double value;
    };
    void SendParameterValueFromUI(int k, double v) override { events.push_back({'p', k, v}); }
    void BeginInformHostOfParamChangeFromUI(int k) override { events.push_back({'b', k, 0.0}); }
    void EndInformHostOfParamChangeFromUI(int k) override { events.push_back({'e', k, 0.0}); }
    // Counts the recorded calls of one kind: a decay drag, for instance, yields 2 for 'b' because
    // Sustain gets its own gesture.
    int Count(char kind) const
    {
        return static_cast<int>(
            std::count_if(events.begin(), events.end(), [kind](const Event& e) { return e.kind == kind; }));
    }
    // Kept in arrival order, so a case can check that a gesture opens before its values and closes
    // after them; cases clear it before each action.
    std::vector<Event> events;
};

// The envelope as one instance holds it: the engine's DSP part, the model, the panel and the
// switch on a stand-in master-output panel at (900, 400, 1140, 460) of a 1200 x 500 editor.
struct PanelFixture : ::testing::Test
{
    // The curve colour's green channel, the baseline for MaxGreen: drawn at master-output opacity
    // it reads about 0.95 * 220 = 209.
    static constexpr int kCurveColorG = 220;

    PanelFixture()
    {
        // Colours looked up by key; the curve's green is the only channel the pixel checks read.
        colors["MasterOut.NoteEnv.Curve"] = ZadrixColor(IColor(255, 60, kCurveColorG, 200));
        colors["MasterOut.NoteEnv.SwitchText"] = ZadrixColor(IColor(255, 10, 10, 40));
        // Records the last tooltip and its rectangle, so a case can check which part of the switch
        // the pointer is over.
        editor.hub.SetToolTip = [this](const IRECT& r, const std::string& text)
        {
            tipRect = r;
            tip = text;
        };
        // The switch splits this 240 px wide rect: the preview takes the left 65 % (900 to 1056),
        // the button the right 30 % (1068 to 1140).
        const IRECT limiterRect(900.f, 400.f, 1140.f, 460.f);
        limiter.ConstructAndRegister(&editor.hub, "P:Limiter", -1, &limiterRect, nullptr, nullptr, false);
        PlaneStyle style(0.05f, IColor(255, 21, 17, 59), IBlend());
        style.BorderOn = true;
        panel.Construct(&editor.hub, "NoteEnvelope", style);
        // The switch is given both the panel it opens and the limiter plane whose rect it divides.
        noteSwitch.Construct(&editor.hub, &panel, "NENVSwitch", &limiter, false);
    }

    // The switch must be attached before the frame, or the preview is not drawn for MaxGreen to
    // read.
    void Open()
    {
        editor.Open();
        noteSwitch.Attach(&editor.G(), -1);
        editor.Frame();
    }
    void Idle() { panel.OnIdle(); }
    // A full click at one point: a move first, then press and release without travel.
    void Click(float x, float y)
    {
        editor.Move(x, y);
        editor.Press(x, y);
        editor.Release(x, y);
    }
    void ClickPreview() { Click(noteSwitch.PreviewRect.MW(), noteSwitch.PreviewRect.MH()); }
    void ClickButton() { Click(noteSwitch.ButtonRect.MW(), noteSwitch.ButtonRect.MH()); }
    // The click only sets OpenRequested; the idle call opens the panel, and the frame lays out the
    // curve so point coordinates are valid for drags.
    void OpenPanel()
    {
        ClickPreview();
        Idle();
        editor.Frame();
    }
    // A drag of a point's handle to curve fractions (x, y), in small steps.
    void DragPoint(const BezierChain::SplinePoint* p, double x, double y)
    {
        CurveEditor& c = panel.EditorCurve;
        float px = c.Perc2PX(p->xperc), py = static_cast<float>(c.PercToPY(p->yperc));
        const float tx = c.Perc2PX(x), ty = static_cast<float>(c.PercToPY(y));
        editor.Move(px, py);
        editor.Press(px, py);
        editor.Drag(px, py, 0.f, 0.f); // the first drag event only tells a move from a click
        for (int step = 1; step <= 20; ++step)
        {
            // Each step covers 1/(21 - step) of the distance still left, so all 20 steps are
            // equal: step 1 moves 1/20, step 2 moves (19/20)/19 = 1/20, and step 20 divides by 1,
            // landing exactly on the target.
            const float nx = px + (tx - px) / static_cast<float>(21 - step);
            const float ny = py + (ty - py) / static_cast<float>(21 - step);
            // The deltas passed are this step's movement, not the distance from the press.
            editor.Drag(nx, ny, nx - px, ny - py);
            px = nx;
            py = ny;
        }
        editor.Release(px, py);
        // The idle pass lets the panel catch up with the drag before the case reads knobs and
        // points.
        Idle();
    }
    BezierChain::SplinePoint* Point(int stage) { return model.StagePoint(stage); }
    // The brightest green inside r over the editor's black: the curve's line at its drawn weight.
    int MaxGreen(const IRECT& r)
    {
        // Starts one pixel inside the top and left edges and stops before the bottom and right
        // ones, so a border drawn on the rect's edge is not read as the curve.
        int best = 0;
        for (int y = static_cast<int>(r.T) + 1; y < static_cast<int>(r.B); ++y)
            for (int x = static_cast<int>(r.L) + 1; x < static_cast<int>(r.R); ++x)
                best = std::max(best, editor.Pixel(x, y).G);
        return best;
    }

    RecordingEditor editor;
    PlaybackHarness harness;
    // The model is bound to the harness engine's envelope DSP and shape values, the same objects
    // the sound is rendered with.
    NoteEnvelopeSync model{harness.engine.Envelope, harness.engine.ShapeValues};
    PaletteColors colors;
    Plane limiter;
    // Members are built in declaration order, so model and colors already exist when the panel
    // takes them.
    NoteEnvelope panel{model, colors};
    NoteEnvelope::AttachSwitch noteSwitch;
    IRECT tipRect;
    std::string tip;
    // Attack and decay each span up to a third of the curve's width: knob position times third
    // gives a point's x, e.g. attack at 10 % sits at 0.1 / 3 = 0.0333.
    const double third = 1.0 / 3.0;
};

TEST_F(PanelFixture, StartsFromTheKnobDefaultsWithPointsInPlace)
{
    // The knobs' own defaults in percent, per stage from attack to release.
    const double defaults[] = {10.0, 50.0, 80.0, 20.0};
    for (int stage = 0; stage < 4; ++stage)
        EXPECT_DOUBLE_EQ(panel.KnobOf(stage).Value, defaults[stage]) << stage;
    EXPECT_NEAR(Point(NoteEnvelopeSync::kAttack)->xperc, 0.1 * third, 1e-12);
    // The decay point sits after the attack: 0.0333 + 0.5 / 3 = 0.2.
    EXPECT_NEAR(Point(NoteEnvelopeSync::kDecay)->xperc, 0.1 * third + 0.5 * third, 1e-12);
    EXPECT_NEAR(Point(NoteEnvelopeSync::kSustain)->yperc, 0.8, 1e-12);
    // Sustain's knob reads 80 %, yet the DSP's sustain target stays 1.0.
    EXPECT_EQ(harness.engine.Envelope.SustainLevel.GetTarget(), 1.0)
        << "the stage targets are the host parameters', not the knobs'";
    EXPECT_FALSE(panel.IsOpen());
}

TEST_F(PanelFixture, TypedTimesBecomeKnobPercentages)
{
    struct Case
    {
        int stage;
        const char* typed;
        double percent, shownMs;
    } cases[] = {
        {NoteEnvelopeSync::kAttack, "1000", 59.4, 1000.0},
        {NoteEnvelopeSync::kRelease, "1000 ms", 59.4, 1000.0},
        {NoteEnvelopeSync::kDecay, "4001", 100.0, 4000.0},
        {NoteEnvelopeSync::kAttack, "99999", 100.0, 4000.0},
        {NoteEnvelopeSync::kAttack, "0", 0.0, 0.0},
        {NoteEnvelopeSync::kRelease, "-250", 0.0, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        Knob& knob = panel.KnobOf(c.stage);
        editor.events.clear();
        knob.Binding.OnTextEntryCompletion(c.typed);
        EXPECT_NEAR(knob.Value, c.percent, 0.05);
        EXPECT_NEAR(knob.Binding.GetValue(true), c.shownMs, 1e-6);
        // The shown text must begin with the whole milliseconds, e.g. "1000" for the first case.
        EXPECT_EQ(knob.ValueText().rfind(std::to_string(static_cast<int>(c.shownMs)), 0), 0u)
            << knob.ValueText();
        // The model stores each knob as a fraction, its percent divided by 100.
        EXPECT_NEAR(model.Knob(c.stage), knob.Value / 100.0, 1e-12);
        ASSERT_EQ(editor.events.size(), 1u) << "one value, outside any gesture";
        // Host parameters follow the stages in order: attack is 2, decay 3, sustain 4, release 5.
        EXPECT_EQ(editor.events[0].param, c.stage + 2);
    }
    EXPECT_NEAR(NoteEnvelope::MsToPercent(1000.0, 4000.0), 59.4, 0.05);
    // A zero maximum gives 0 rather than a division by zero.
    EXPECT_EQ(NoteEnvelope::MsToPercent(1000.0, 0.0), 0.0);
}

TEST_F(PanelFixture, PointDragsTurnKnobsInsideOneHostGesture)
{
    Open();
    OpenPanel();
    ASSERT_TRUE(panel.IsOpen());
    struct Case
    {
        int stage;
        double x, y; // where the point is dragged, in curve fractions
        int param;
    } cases[] = {
        {NoteEnvelopeSync::kAttack, 0.25, 1.0, 2},  // sideways only
        {NoteEnvelopeSync::kSustain, 0.2, 0.35, 4}, // up and down only
        {NoteEnvelopeSync::kDecay, 1.0, 0.5, 3},    // stops short of the sustain point
        {NoteEnvelopeSync::kRelease, 0.9, 0.6, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stage);
        editor.events.clear();
        const double sustainX = Point(NoteEnvelopeSync::kSustain)->xperc;
        DragPoint(Point(c.stage), c.x, c.y);
        // A decay drag also moves the sustain level, so Sustain gets its own gesture beside it.
        const bool decay = c.stage == NoteEnvelopeSync::kDecay;
        EXPECT_EQ(editor.Count('b'), decay ? 2 : 1);
        EXPECT_EQ(editor.Count('e'), decay ? 2 : 1);
        EXPECT_GE(editor.Count('p'), decay ? 2 : 1);
        ASSERT_FALSE(editor.events.empty());
        EXPECT_EQ(editor.events.front().kind, 'b');
        EXPECT_EQ(editor.events.back().kind, 'e');
        for (const auto& e : editor.events)
            EXPECT_TRUE(e.param == c.param || (decay && e.param == 4)) << e.param;
        for (int param : {c.param, 4})
        {
            if (param == 4 && !decay) continue;
            // Counts the gestures open for one parameter; it must never exceed 1 and must be back
            // at 0 by the end.
            int open = 0;
            for (const auto& e : editor.events)
            {
                if (e.param != param) continue;
                if (e.kind == 'b')
                {
                    EXPECT_EQ(open++, 0) << "one gesture at a time for " << param;
                }
                else if (e.kind == 'p')
                {
                    EXPECT_EQ(open, 1) << "values only inside the gesture of " << param;
                }
                else if (e.kind == 'e')
                {
                    EXPECT_EQ(open--, 1);
                }
            }
            EXPECT_EQ(open, 0);
        }
        EXPECT_FALSE(model.GestureOpen);
        EXPECT_FALSE(model.SustainGestureOpen);
        EXPECT_NEAR(model.Knob(c.stage) * 100.0, panel.KnobOf(c.stage).Value, 1e-9);
        // A drag never adds or removes points: the envelope keeps exactly five.
        EXPECT_EQ(model.EditorCurve.Points.size(), 5u) << "the envelope keeps its five points";
        if (c.stage == NoteEnvelopeSync::kSustain)
        {
            EXPECT_EQ(Point(c.stage)->xperc, sustainX);
            EXPECT_NEAR(Point(c.stage)->yperc, 0.35, 0.01);
            // The decay point's level is tied to the sustain level, so both share one y.
            EXPECT_EQ(Point(NoteEnvelopeSync::kDecay)->yperc, Point(c.stage)->yperc);
            EXPECT_NEAR(panel.SustainKnob.Value, 35.0, 1.0);
        }
        if (c.stage == NoteEnvelopeSync::kAttack)
        {
            EXPECT_EQ(Point(c.stage)->yperc, 1.0);
        }
        if (c.stage == NoteEnvelopeSync::kDecay)
        {
            // A decay dragged to x = 1.0 stops MinGap short of the sustain point, which still
            // exists afterwards.
            EXPECT_NEAR(Point(c.stage)->xperc, sustainX - model.MinGap, 1e-12);
            EXPECT_LT(panel.DecayKnob.Value, 100.0);
            // So the decay knob lands just under 100 %, yet above 3990 of 4000 ms.
            EXPECT_GT(panel.DecayKnob.Binding.GetValue(true), 3990.0) << "nearly the full decay time";
            EXPECT_NE(Point(NoteEnvelopeSync::kSustain), nullptr);
        }
    }
}

TEST_F(PanelFixture, HostAutomationMovesKnobAndPointWithoutEcho)
{
    Open();
    OpenPanel();
    editor.events.clear();
    // Normalised 0.5 for parameter 2 puts the attack knob at 50 % and its point at 0.5 / 3;
    // nothing is sent back to the host.
    model.OnHostEnvelopeParam(2, 0.5);
    EXPECT_DOUBLE_EQ(panel.AttackKnob.Value, 50.0);
    EXPECT_NEAR(Point(NoteEnvelopeSync::kAttack)->xperc, 0.5 * third, 1e-12);
    EXPECT_TRUE(editor.events.empty());
}

TEST_F(PanelFixture, OpenAndCloseAreServedByTheNextIdleCall)
{
    Open();
    // What lies under the panel must not hear a press that closes it.
    Plane under;
    int pressesUnder = 0;
    const IRECT underRect(0.f, 0.f, 200.f, 200.f);
    under.ConstructAndRegister(&editor.hub, "P:Under", -1, &underRect, nullptr, nullptr, false);
    under.RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [&](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { ++pressesUnder; }));
    // Attached above the switch so it would receive a press that the open panel did not swallow.
    under.Attach(&editor.G(), 1);

    ClickPreview();
    EXPECT_TRUE(panel.OpenRequested);
    EXPECT_FALSE(panel.IsOpen()) << "not before the idle call";
    Idle();
    EXPECT_TRUE(panel.IsOpen());
    for (const Plane* p : {&panel.BackgroundPlane, &panel.EditorCurve.CurvePlane, &panel.AttackKnob.KnobPlane,
                           &panel.ReleaseKnob.KnobPlane})
        EXPECT_NE(p->Control, nullptr) << p->Name();
    // A 600 x 250 rect centred in the 1200 x 500 editor: 300 to 900 across, 125 to 375 down.
    EXPECT_EQ(panel.PanelPlane.Rect(), IRECT(300.f, 125.f, 900.f, 375.f)) << "the centre quarter";

    // This point lies on the plane underneath; the open panel takes the press as a close request
    // and keeps it from that plane.
    Click(100.f, 100.f);
    EXPECT_EQ(pressesUnder, 0);
    EXPECT_TRUE(panel.CloseRequested);
    EXPECT_TRUE(panel.IsOpen());
    Idle();
    EXPECT_FALSE(panel.IsOpen());
    EXPECT_EQ(panel.BackgroundPlane.Control, nullptr);
    Click(100.f, 100.f);
    EXPECT_EQ(pressesUnder, 1) << "closed, the panel no longer covers the editor";

    // The preview toggles: open, then closed again.
    OpenPanel();
    EXPECT_TRUE(panel.IsOpen());
    ClickPreview();
    Idle();
    EXPECT_FALSE(panel.IsOpen());
}

TEST_F(PanelFixture, ReopenedPanelShowsKnobsAndPointsInAgreement)
{
    Open();
    OpenPanel();
    ClickPreview();
    Idle();
    ASSERT_FALSE(panel.IsOpen());
    // Moved without any synchronisation while closed.
    Point(NoteEnvelopeSync::kAttack)->xperc = 0.3;
    Point(NoteEnvelopeSync::kSustain)->yperc = 0.1;
    OpenPanel();
    EXPECT_NEAR(Point(NoteEnvelopeSync::kAttack)->xperc, panel.AttackKnob.Position() * third, 1e-12);
    EXPECT_NEAR(Point(NoteEnvelopeSync::kSustain)->yperc, panel.SustainKnob.Position(), 1e-12);
    EXPECT_NEAR(Point(NoteEnvelopeSync::kDecay)->xperc,
                Point(NoteEnvelopeSync::kAttack)->xperc + panel.DecayKnob.Position() * third, 1e-12);
}

TEST_F(PanelFixture, SwitchButtonTogglesAndDimsPreviewAndCurve)
{
    model.SetOnOff(true);
    Open();
    const int onGreen = MaxGreen(noteSwitch.PreviewRect);
    EXPECT_NEAR(onGreen, 0.95 * kCurveColorG, 3.0) << "the master-output opacity";

    ClickButton();
    editor.Frame();
    EXPECT_FALSE(model.IsOnRequested());
    EXPECT_TRUE(model.TakeStateChanged());
    // When switched off the curve is drawn at weight 0.3, and the preview dims in the same ratio.
    EXPECT_FLOAT_EQ(panel.EditorCurve.CurvePlane.Style.Blend.mWeight, 0.3f);
    const int offGreen = MaxGreen(noteSwitch.PreviewRect);
    EXPECT_NEAR(static_cast<double>(offGreen) / onGreen, 0.3, 0.03);

    ClickButton();
    editor.Frame();
    EXPECT_TRUE(model.IsOnRequested());
    EXPECT_FLOAT_EQ(panel.EditorCurve.CurvePlane.Style.Blend.mWeight, 1.f);
    EXPECT_EQ(MaxGreen(noteSwitch.PreviewRect), onGreen);
}

TEST_F(PanelFixture, OnOffBoxInTheCurveTogglesToo)
{
    Open();
    OpenPanel();
    ASSERT_GT(panel.SwitchRect.W(), 0.f);
    const bool before = model.IsOnRequested();
    Click(panel.SwitchRect.MW(), panel.SwitchRect.MH());
    EXPECT_NE(model.IsOnRequested(), before);
    EXPECT_EQ(model.EditorCurve.Points.size(), 5u);
}

TEST_F(PanelFixture, SwitchChangesTheSoundOnlyFromTheNextNote)
{
    // A constant kick, so that what the output shows is the envelope.
    harness.Render(std::vector<double>(48000, 1.0), std::vector<double>(48000, 1.0));
    // A 633 ms attack, from the host.
    HostParameters parameters{harness.engine};
    ParameterStore store{parameters};
    parameters.Ready = true;
    // Set through a second store bound to the same engine, so the DSP's attack target changes
    // without the model.
    store.Change(kParamAttack, 50.0);
    model.SetOnOff(true);
    Open();
    harness.Block(256, {PlaybackHarness::NoteOn(0)});
    const double rising = harness.recordedLeft.back();
    // 256 samples into a 633 ms attack, the output is still below 0.1.
    EXPECT_LT(rising, 0.1);

    ClickButton(); // off, while the note sounds
    ASSERT_FALSE(model.IsOnRequested());
    harness.Block(256);
    EXPECT_GT(harness.recordedLeft.back(), rising);
    EXPECT_LT(harness.recordedLeft.back(), 0.1) << "the sounding note keeps its envelope";

    // The note-off and the new note-on share one block; the new note starts at the full level of
    // 1.0.
    harness.Block(256, {PlaybackHarness::NoteOff(0), PlaybackHarness::NoteOn(5)});
    EXPECT_NEAR(harness.recordedLeft.back(), 1.0, 1e-9) << "the next note plays without it";
}

TEST_F(PanelFixture, SwitchTipsAreExact)
{
    Open();
    editor.Move(noteSwitch.PreviewRect.MW(), noteSwitch.PreviewRect.MH());
    EXPECT_EQ(tip, "Open Note/Midi Envelope Panel<br>");
    EXPECT_EQ(tipRect, noteSwitch.PreviewRect);
    editor.Move(noteSwitch.ButtonRect.MW(), noteSwitch.ButtonRect.MH());
    EXPECT_EQ(tip, "Switches Note/Midi Envelope ON or OFF");
    EXPECT_EQ(tipRect, noteSwitch.ButtonRect);
    // 0.65 * 240 = 156 gives the preview's right edge 1056; 0.3 * 240 = 72 gives the button's left
    // edge 1068.
    EXPECT_EQ(noteSwitch.PreviewRect, IRECT(900.f, 400.f, 900.f + 0.65f * 240.f, 460.f));
    EXPECT_EQ(noteSwitch.ButtonRect, IRECT(1140.f - 0.3f * 240.f, 400.f, 1140.f, 460.f));
}

TEST_F(PanelFixture, StateSavedOffReloadsOffWithTheDimmedPreview)
{
    model.SetOnOff(true);
    Open();
    const int onGreen = MaxGreen(noteSwitch.PreviewRect);
    model.SetOnOff(false);
    // Wrapped in its own tag so GetSIByTag can find the element, as it would within a full state
    // text.
    const std::string saved = "<NoteEnvelope>" + model.NoteEnvelopeToString() + "</NoteEnvelope>";
    // Switched back on before the reload, so only the loaded text can turn it off again.
    model.SetOnOff(true);
    editor.Frame();

    const StorageProcessor::StorageItem root(saved, "");
    const StorageProcessor::StorageItem* item = root.GetSIByTag("NoteEnvelope", false);
    ASSERT_NE(item, nullptr);
    model.StringToNoteEnvelope(*item, saved, false);
    editor.Frame();
    EXPECT_FALSE(model.IsOnRequested());
    // The reload alone must redraw the preview at about 0.3 of its switched-on green.
    EXPECT_NEAR(static_cast<double>(MaxGreen(noteSwitch.PreviewRect)) / onGreen, 0.3, 0.03);
    OpenPanel();
    EXPECT_FLOAT_EQ(panel.EditorCurve.CurvePlane.Style.Blend.mWeight, 0.3f);
}

} // namespace
} // namespace ZADRIX::test
