// The note envelope inside one hosted instance: host automation reaches the sound at once and
// the envelope's knobs and points in the next idle tick, without going back to the host; an edit
// in the panel reaches the host once. The test's thread is the host's main thread and runs every
// idle tick itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "host/plugin_instance.h"
#include "support/pelvonar_rig.h"
#include "support/temp_folder.h"

using namespace Steinberg;

namespace ZADRIX::Testing
{
namespace
{

struct EnvelopeInstance : ::testing::Test
{
    EnvelopeInstance()
    {
        rig.plug->HandIdleToRunLoop(); // no idle thread of the instance's own
        EXPECT_TRUE(rig.host->Setup(48000, 64, false));
        EXPECT_TRUE(rig.host->Activate());
        rig.host->Handler().Clear();
    }
    ZadrixPelvonar& Main() { return rig.Main(); }
    double Knob(int stage)
    {
        std::lock_guard<std::recursive_mutex> lock(Main().Mutex);
        return Main().EnvelopeModel.Knob(stage);
    }
    // The calls beside the state's announcements: a publication re-announces every parameter in
    // one group edit and marks the project changed, and on a loaded machine the initial sound's
    // announcement can arrive while a test runs.
    std::vector<Host::HandlerCall> OwnCalls()
    {
        using Call = Host::HandlerCall;
        std::vector<Call> own;
        bool inGroup = false;
        for (const Call& call : rig.host->Handler().Calls())
        {
            if (call.kind == Call::kStartGroupEdit) inGroup = true;
            if (!inGroup && call.kind != Call::kSetDirty) own.push_back(call);
            if (call.kind == Call::kFinishGroupEdit) inGroup = false;
        }
        return own;
    }
    void Automate(int param, double normalised)
    {
        Host::ParameterChanges changes;
        changes.Add(static_cast<Vst::ParamID>(param), 10, normalised);
        ASSERT_EQ(rig.host->Process(64, nullptr, &changes), kResultOk);
    }

    test::OwnHome home{"pelvonar_envelope"};
    PelvonarRig rig;
    const double third = 1.0 / 3.0;
};

TEST_F(EnvelopeInstance, KnobsAndPointsStartAtTheHostsValues)
{
    // The host's defaults (10, 10, 75, 10 %), not the knobs' own (10, 50, 80, 20 %).
    const double expected[] = {0.1, 0.1, 0.75, 0.1};
    for (int stage = NoteEnvelopeSync::kAttack; stage <= NoteEnvelopeSync::kRelease; ++stage)
        EXPECT_NEAR(Knob(stage), expected[stage], 1e-12) << stage;
    std::lock_guard<std::recursive_mutex> lock(Main().Mutex);
    EXPECT_NEAR(Main().EnvelopeModel.StagePoint(NoteEnvelopeSync::kSustain)->yperc, 0.75, 1e-12);
    EXPECT_DOUBLE_EQ(Main().NoteEnv.DecayKnob.Value, 10.0);
    // The activation loaded the initial sound, whose state has the envelope switched off.
    EXPECT_FALSE(Main().EnvelopeModel.IsOnRequested());
}

TEST_F(EnvelopeInstance, HostAutomationIsHeardAtOnceAndShownInTheNextIdleTick)
{
    NoteEnvelopeDSP& dsp = Main().Engine.Envelope;
    // What the sound takes at once, and where the stage's point then stands in the curve.
    struct Case
    {
        int param;
        double normalised;
        const SmoothedValue* target;
        double targetValue;
        bool pointX; // the point's x follows (else its level)
        double pointValue;
    } cases[] = {{kParamAttack, 0.5, &dsp.AttackX, 0.5 * third, true, 0.5 * third},
                 {kParamSustain, 0.2, &dsp.SustainLevel, 0.2, false, 0.2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.param);
        const int stage = c.param - kParamAttack;
        const double before = Knob(stage);
        Automate(c.param, c.normalised);
        EXPECT_NEAR(c.target->GetTarget(), c.targetValue, 1e-12);
        EXPECT_EQ(Knob(stage), before) << "the editor side hears of it in the idle tick";

        rig.plug->ProcessIdleTasks();
        EXPECT_NEAR(Knob(stage), c.normalised, 1e-12);
        EXPECT_NEAR(c.target->GetTarget(), c.targetValue, 1e-12);
        std::lock_guard<std::recursive_mutex> lock(Main().Mutex);
        EXPECT_NEAR(Main().NoteEnv.KnobOf(stage).Value, 100.0 * c.normalised, 1e-9);
        const BezierChain::SplinePoint* point = Main().EnvelopeModel.StagePoint(stage);
        EXPECT_NEAR(c.pointX ? point->xperc : point->yperc, c.pointValue, 1e-12);
    }
    EXPECT_TRUE(OwnCalls().empty()) << "nothing goes back to the host";
}

TEST_F(EnvelopeInstance, APanelEditReachesTheHostOnceAndIsNotFollowedBack)
{
    {
        IPlugAPIBase::RunLoopTurn turn; // the panel's events run on the host's run loop
        std::lock_guard<std::recursive_mutex> lock(Main().Mutex);
        Main().EnvelopeModel.OnKnobTurned(NoteEnvelopeSync::kDecay, 0.25);
    }
    using Call = Host::HandlerCall;
    const std::vector<Call> calls = OwnCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, Call::kBeginEdit);
    EXPECT_EQ(calls[1].kind, Call::kPerformEdit);
    EXPECT_NEAR(calls[1].value, 0.25, 1e-12);
    EXPECT_EQ(calls[2].kind, Call::kEndEdit);
    for (const Call& call : calls)
        EXPECT_EQ(call.id, static_cast<uint32>(kParamDecay));
    EXPECT_NEAR(rig.plug->GetParam(kParamDecay)->Value(), 25.0, 1e-9);

    for (int tick = 0; tick < 3; ++tick)
        rig.plug->ProcessIdleTasks();
    // The idle tick publishes the changed state; beside that nothing more goes to the host.
    EXPECT_EQ(OwnCalls().size(), 3u);
    EXPECT_EQ(Knob(NoteEnvelopeSync::kDecay), 0.25);
}

} // namespace
} // namespace ZADRIX::Testing
