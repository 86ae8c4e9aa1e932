#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/shell/iplug_editor_delegate.h"
#include "plugin/engine/note_envelope_sync.h"
#include "wired_envelope.h"

namespace ZADRIX
{
namespace
{

// The host side of the envelope's edits: every value sent is recorded and echoed back as the
// framework does (the editor-side notification of the change).
struct EchoingHost : IEditorDelegate
{
    void SendParameterValueFromUI(int k, double v) override
    {
        sent.push_back({k, v});
        if (echo) echo->OnHostEnvelopeParam(k, v);
    }
    void BeginInformHostOfParamChangeFromUI(int k) override { gestures.push_back(k); }
    void EndInformHostOfParamChangeFromUI(int k) override { gestures.push_back(-k); }

    NoteEnvelopeSync* echo = nullptr;
    std::vector<std::pair<int, double>> sent;
    std::vector<int> gestures; // k opens parameter k's gesture, -k closes it
};

struct SyncFixture : ::testing::Test
{
    SyncFixture()
    {
        dsp.Init(&shapes, "NoteEnvelope:Env_DSP");
        host.echo = &sync;
        sync.Host = &host;
    }
    EnvelopeShapeValues shapes{};
    NoteEnvelopeDSP dsp;
    NoteEnvelopeSync sync{dsp, shapes};
    EchoingHost host;
    std::vector<std::pair<int, double>>& sent = host.sent;
    const double third = 1.0 / 3.0;
};

TEST_F(SyncFixture, HostParameterMovesKnobAndPointsButSendsAndAppliesNothing)
{
    const double target = dsp.AttackX.GetTarget();
    sync.OnHostEnvelopeParam(2, 0.5);
    EXPECT_EQ(sync.Knob(NoteEnvelopeSync::kAttack), 0.5);
    auto* attack = sync.StagePoint(NoteEnvelopeSync::kAttack);
    EXPECT_NEAR(attack->xperc, 0.5 * third, 1e-12);
    EXPECT_NEAR(sync.StagePoint(NoteEnvelopeSync::kSustain)->xperc, 0.5 * third + third, 1e-12);
    EXPECT_NEAR(sync.StagePoint(NoteEnvelopeSync::kDecay)->yperc, sync.Knob(NoteEnvelopeSync::kSustain),
                1e-12);
    EXPECT_EQ(dsp.AttackX.GetTarget(), target) << "the host parameters set the targets themselves";
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(sync.SyncPending);
}

TEST_F(SyncFixture, KnobTurnSendsOnceDespiteTheEcho)
{
    sync.OnKnobTurned(NoteEnvelopeSync::kDecay, 0.5);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], std::make_pair(3, 0.5));
    const auto* attack = sync.StagePoint(NoteEnvelopeSync::kAttack);
    EXPECT_NEAR(sync.StagePoint(NoteEnvelopeSync::kDecay)->xperc, attack->xperc + 0.5 * third, 1e-12);
}

TEST_F(SyncFixture, DraggedPointsMoveTheirKnobs)
{
    struct Case
    {
        int stage;
        double dx, y;
        int knob;
        double expected;
        int param;
    } cases[] = {
        {NoteEnvelopeSync::kRelease, 0.5, -1, NoteEnvelopeSync::kRelease, 0.5, 5},
        {NoteEnvelopeSync::kSustain, 0.0, 0.3, NoteEnvelopeSync::kSustain, 0.3, 4},
        {NoteEnvelopeSync::kDecay, 0.25, 0.6, NoteEnvelopeSync::kDecay, 0.25, 3},
    };
    for (const auto& c : cases)
    {
        sent.clear();
        auto* p = sync.StagePoint(c.stage);
        const double base = c.stage == NoteEnvelopeSync::kRelease
                                ? sync.StagePoint(NoteEnvelopeSync::kSustain)->xperc
                                : sync.StagePoint(NoteEnvelopeSync::kAttack)->xperc;
        if (c.dx > 0.0) p->xperc = base + c.dx * third;
        if (c.y >= 0.0) p->yperc = c.y;
        sync.RequestSync(false, true, true, p);
        EXPECT_NEAR(sync.Knob(c.knob), c.expected, 1e-9) << c.stage;
        // The decay point also carries the sustain level: both reach the host.
        ASSERT_EQ(sent.size(), c.stage == NoteEnvelopeSync::kDecay ? 2u : 1u) << c.stage;
        EXPECT_EQ(sent[0].first, c.param);
        if (c.stage == NoteEnvelopeSync::kDecay)
        {
            EXPECT_EQ(sent[1], std::make_pair(4, 0.6));
        }
    }
    EXPECT_NEAR(sync.Knob(NoteEnvelopeSync::kSustain), 0.6, 1e-12) << "the decay drag sets the level too";
    EXPECT_NEAR(sync.StagePoint(NoteEnvelopeSync::kSustain)->yperc, 0.6, 1e-12);
}

TEST_F(SyncFixture, OpenGestureOnThatParameterIgnoresTheHost)
{
    sync.GestureOpen = true;
    sync.GestureParam = 2;
    sync.OnHostEnvelopeParam(2, 0.9);
    EXPECT_EQ(sync.Knob(NoteEnvelopeSync::kAttack), 0.1);
    sync.OnHostEnvelopeParam(5, 0.9);
    EXPECT_EQ(sync.Knob(NoteEnvelopeSync::kRelease), 0.9);
}

TEST_F(SyncFixture, BendsArePublishedToTheTargets)
{
    sync.EditorCurve.Points.front()->bxp = 0.2;
    sync.StagePoint(NoteEnvelopeSync::kSustain)->byp = 0.9;
    sync.RequestSync(false, true, false, sync.StagePoint(NoteEnvelopeSync::kSustain));
    EXPECT_EQ(shapes[0].load(), 0.2);
    EXPECT_EQ(shapes[5].load(), 0.9);
    EXPECT_EQ(dsp.AttackBxp.GetTarget(), 0.2);
    EXPECT_EQ(dsp.ReleaseByp.GetTarget(), 0.9);
}

TEST_F(SyncFixture, CurveWithoutItsPointsDoesNothing)
{
    sync.EditorCurve.Points.clear();
    sync.OnHostEnvelopeParam(3, 0.9);
    EXPECT_FALSE(sync.SyncPending);
    EXPECT_NEAR(dsp.DecayX.GetTarget(), 1e-6 + 1e-6, 1e-9) << "targets unchanged";
}

TEST_F(SyncFixture, PointDragsOfSeveralStagesKeepEveryGestureClosedOnce)
{
    // A selection of points moved together reports the attack and decay points in turn.
    auto* attack = sync.StagePoint(NoteEnvelopeSync::kAttack);
    auto* decay = sync.StagePoint(NoteEnvelopeSync::kDecay);
    for (int move = 0; move < 3; ++move)
    {
        sync.OnPointMoved(attack);
        sync.OnPointMoved(decay);
    }
    sync.OnPointMoved(decay);
    sync.EndGesture();
    sync.EndGesture();
    // The decay point's gesture holds Sustain's beside it, opened after and closed before it.
    EXPECT_EQ(host.gestures,
              (std::vector<int>{2, -2, 3, 4, -4, -3, 2, -2, 3, 4, -4, -3, 2, -2, 3, 4, -4, -3}));
    EXPECT_FALSE(sync.GestureOpen);
    EXPECT_EQ(sync.GestureParam, -1);
}

TEST_F(SyncFixture, RepairedCurveGetsItsFivePointsBack)
{
    // The decay point dragged onto the sustain point: at the same level and 1e-6 to its left,
    // which the curve's repair after the drag would merge away.
    sync.SyncEveryPoint(true, true, false);
    auto* decay = sync.StagePoint(NoteEnvelopeSync::kDecay);
    auto* sustain = sync.StagePoint(NoteEnvelopeSync::kSustain);
    decay->xperc = 1.0;
    sync.OnPointMoved(decay);
    EXPECT_NEAR(decay->xperc, sustain->xperc - sync.MinGap, 1e-12);
    sync.EndGesture();
    sync.EditorCurve.RepairPointChain(true);
    ASSERT_EQ(sync.StagePoint(NoteEnvelopeSync::kSustain), nullptr) << "the repair merged the sustain point";
    sync.EditorCurve.Update(true);

    const auto& points = sync.EditorCurve.Points;
    ASSERT_EQ(points.size(), 5u);
    struct Row
    {
        int tag;
        bool fixedx, fixedy;
    } rows[] = {{-1, true, true}, {0, false, true}, {1, false, false}, {2, true, false}, {3, false, true}};
    for (size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_EQ(NoteEnvelopeSync::StageTag(points[i].get()), rows[i].tag) << i;
        EXPECT_EQ(points[i]->fixedx, rows[i].fixedx) << i;
        EXPECT_EQ(points[i]->fixedy, rows[i].fixedy) << i;
        EXPECT_FALSE(points[i]->deleteable) << i;
    }
    EXPECT_EQ(sync.StagePoint(NoteEnvelopeSync::kSustain), sustain);
    EXPECT_GT(sync.Knob(NoteEnvelopeSync::kDecay), 0.999);
    EXPECT_LT(sync.Knob(NoteEnvelopeSync::kDecay), 1.0);
}

// A host change is heard at once and stays: whatever the editor side does before it has heard of
// the change (or while it hears of it with the value it read a moment before) leaves the host's
// value in the targets. An idle pass that took the old value while the host set a new one would
// otherwise play the next note with the old one.
TEST(NoteEnvelopeOwnership, TheEditorSideNeverUndoesAHostChange)
{
    const double third = 1.0 / 3.0;
    struct Case
    {
        const char* what;
        std::function<void(NoteEnvelopeSync&)> editorSide;
    } cases[] = {
        {"the notification, with the value read before the change",
         [](NoteEnvelopeSync& s) { s.OnHostEnvelopeParam(kParamAttack, 0.1); }},
        {"the user turns another knob",
         [](NoteEnvelopeSync& s) { s.OnKnobTurned(NoteEnvelopeSync::kRelease, 0.5); }},
        {"the user drags another point",
         [](NoteEnvelopeSync& s)
         {
             BezierChain::SplinePoint* sustain = s.StagePoint(NoteEnvelopeSync::kSustain);
             sustain->yperc = 0.5;
             s.OnPointMoved(sustain);
             s.EndGesture();
         }},
        {"the panel opens", [](NoteEnvelopeSync& s) { s.SyncEveryPoint(true, true, false); }},
        {"a bend is drawn",
         [](NoteEnvelopeSync& s)
         {
             BezierChain::SplinePoint* sustain = s.StagePoint(NoteEnvelopeSync::kSustain);
             sustain->byp = 0.9;
             s.RequestSync(false, true, false, sustain);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WiredEnvelope e;
        ASSERT_NEAR(e.engine.Envelope.AttackX.GetTarget(), 0.1 * third, 1e-12);
        e.store.Change(kParamAttack, 100.0);
        ASSERT_NEAR(e.engine.Envelope.AttackX.GetTarget(), third, 1e-12) << "heard at once";
        c.editorSide(e.sync);
        EXPECT_NEAR(e.engine.Envelope.AttackX.GetTarget(), third, 1e-12);
    }
}

// The editor's own edits reach the targets through the host parameters they set.
TEST(NoteEnvelopeOwnership, TheEditorsEditsAreHeardThroughTheHostParameters)
{
    WiredEnvelope e;
    e.sync.OnKnobTurned(NoteEnvelopeSync::kSustain, 0.4);
    EXPECT_EQ(e.store.GetParam(kParamSustain)->Value(), 40.0);
    EXPECT_NEAR(e.engine.Envelope.SustainLevel.GetTarget(), 0.4, 1e-12);
    BezierChain::SplinePoint* sustain = e.sync.StagePoint(NoteEnvelopeSync::kSustain);
    sustain->yperc = 0.25;
    e.sync.OnPointMoved(sustain);
    e.sync.EndGesture();
    EXPECT_EQ(e.store.GetParam(kParamSustain)->Value(), 25.0);
    EXPECT_NEAR(e.engine.Envelope.SustainLevel.GetTarget(), 0.25, 1e-12);
}

} // namespace
} // namespace ZADRIX
