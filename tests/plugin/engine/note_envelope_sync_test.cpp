#include <gtest/gtest.h>

#include <vector>

#include "plugin/engine/note_envelope_sync.h"

namespace ZADRIX
{
namespace
{

struct SyncFixture : ::testing::Test
{
    SyncFixture()
    {
        dsp.Init(&shapes, "NoteEnvelope:Env_DSP");
        sync.SendParameterValueFromUI = [this](int k, double v)
        {
            sent.push_back({k, v});
            sync.OnHostEnvelopeParam(k, v); // the framework echoes the edit back
        };
    }
    EnvelopeShapeValues shapes{};
    NoteEnvelopeDSP dsp;
    NoteEnvelopeSync sync{dsp, shapes};
    std::vector<std::pair<int, double>> sent;
    const double third = 1.0 / 3.0;
};

TEST_F(SyncFixture, HostParameterMovesKnobPointsAndTargetsButSendsNothing)
{
    sync.OnHostEnvelopeParam(2, 0.5);
    EXPECT_EQ(sync.Knob(NoteEnvelopeSync::kAttack), 0.5);
    auto* attack = sync.StagePoint(NoteEnvelopeSync::kAttack);
    EXPECT_NEAR(attack->xperc, 0.5 * third, 1e-12);
    EXPECT_NEAR(sync.StagePoint(NoteEnvelopeSync::kSustain)->xperc, 0.5 * third + third, 1e-12);
    EXPECT_NEAR(sync.StagePoint(NoteEnvelopeSync::kDecay)->yperc, 0.75, 1e-12);
    EXPECT_NEAR(dsp.AttackX.GetTarget(), 0.5 * third, 1e-12);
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
        ASSERT_EQ(sent.size(), 1u) << c.stage;
        EXPECT_EQ(sent[0].first, c.param);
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

} // namespace
} // namespace ZADRIX
