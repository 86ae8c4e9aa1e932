// The note envelope inside one hosted instance: host automation reaches the sound at once and
// the envelope's knobs and points in the next idle tick, without going back to the host; an edit
// in the panel reaches the host once; a restore shows the envelope as it was stored. The test's
// thread is the host's main thread and runs every idle tick itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/host_commands.h"
#include "host/plugin_instance.h"
#include "state/state_sections.h"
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

// The envelope's element of a state text, or nothing.
std::string EnvelopeOf(const std::string& text)
{
    const std::size_t from = text.find("<NoteEnvelope>"), to = text.find("</NoteEnvelope>");
    return from == std::string::npos || to == std::string::npos ? std::string()
                                                                : text.substr(from, to - from);
}

// An instance that takes a restore, with no idle thread of its own: its passes run where a case
// puts them, after the first one, which loads the initial sound wherever it would have run.
struct RestoredInstance
{
    RestoredInstance()
    {
        rig.plug->HandIdleToRunLoop();
        rig.plug->ProcessIdleTasks();
    }
    std::string SavedEnvelope()
    {
        std::lock_guard<std::recursive_mutex> lock(rig.Main().Mutex);
        return EnvelopeOf(rig.Main().State.SaveState(kWorkStateText));
    }
    PelvonarRig rig;
};

using Step = std::function<void(RestoredInstance&, const std::vector<uint8_t>&)>;
const Step kRestore = [](RestoredInstance& to, const std::vector<uint8_t>& state)
{ ASSERT_EQ(to.rig.host->SetState(state), kResultOk); };
const Step kActivate = [](RestoredInstance& to, const std::vector<uint8_t>&)
{
    ASSERT_TRUE(to.rig.host->Setup(48000, 64, false));
    ASSERT_TRUE(to.rig.host->Activate());
};
const Step kPass = [](RestoredInstance& to, const std::vector<uint8_t>&) { to.rig.plug->ProcessIdleTasks(); };

// A restore followed by a save gives the envelope as it was stored, byte for byte, wherever the
// idle passes fall among the host's calls: before the activation that applies a restore made
// before the first block, after it, or inside the restore, between the text it hands over and the
// marks it raises for its parameters, where the instance's own idle thread may run one. The
// stored points lie between the parameters' 0.001 % steps, where a drag leaves them: placed anew
// from the parameters, they would move.
TEST_F(EnvelopeInstance, ARestoreSavesTheEnvelopeAsStoredWhereverThePassesFall)
{
    {
        IPlugAPIBase::RunLoopTurn turn; // the panel's events run on the host's run loop
        std::lock_guard<std::recursive_mutex> lock(Main().Mutex);
        NoteEnvelopeSync& envelope = Main().EnvelopeModel;
        const struct
        {
            int stage;
            double x, y;
        } drags[] = {{NoteEnvelopeSync::kAttack, 0.0712345678901234, 1.0},
                     {NoteEnvelopeSync::kDecay, 0.2345678901234567, 0.6543210987654321}};
        for (const auto& drag : drags)
        {
            BezierChain::SplinePoint* point = envelope.StagePoint(drag.stage);
            point->xperc = drag.x;
            point->yperc = drag.y;
            envelope.OnPointMoved(point);
        }
        envelope.EndGesture();
    }
    rig.plug->ProcessIdleTasks(); // publishes the edited state
    std::vector<uint8_t> state;
    ASSERT_EQ(rig.host->GetState(state), kResultOk);
    const std::string stored = EnvelopeOf(Main().StateTextForHost());
    ASSERT_NE(stored.find("<xperc>0.0712345678901234</xperc>"), std::string::npos);

    // What setState does, with a pass of the instance's idle thread running beside it: the text
    // is handed over and the parameters are in place; the pass hears of the marks raised so far
    // (not the attack's, which comes after the pass has looked at it) and then loads the text;
    // the next pass hears of the attack's.
    const Step passInsideRestore = [](RestoredInstance& to, const std::vector<uint8_t>& bytes)
    {
        IByteChunk chunk;
        chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
        ASSERT_GT(to.rig.plug->ReadHostChunk(chunk, 0, EChunkRead::kRestore), 0);
        for (int param = 0; param < kNumPelvonarParams; ++param)
            to.rig.plug->OnParamChange(param, kPresetRecall, -1);
        for (int param = kParamDecay; param <= kParamRelease; ++param)
            to.rig.plug->OnParamChangeUI(param, kPresetRecall);
        to.rig.plug->ProcessIdleTasks();
        to.rig.plug->OnParamChangeUI(kParamAttack, kPresetRecall);
    };
    const struct
    {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"a pass, then the activation", {kRestore, kPass, kActivate}},
        {"the activation, then a pass", {kRestore, kActivate, kPass}},
        {"a pass inside the restore", {passInsideRestore, kPass, kActivate}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RestoredInstance to;
        for (const Step& step : c.steps)
            step(to, state);
        EXPECT_EQ(to.SavedEnvelope(), stored);
    }
}

// A restore whose text the instrument refuses changes nothing, the envelope included, wherever
// its pass falls; one whose text is empty brings the parameters alone, and the envelope shows them.
TEST_F(EnvelopeInstance, ARestoreShowsItsParametersOnlyWhenItBringsNoText)
{
    Automate(kParamAttack, 0.375);
    Automate(kParamSustain, 0.5);
    std::vector<uint8_t> state;
    ASSERT_EQ(rig.host->GetState(state), kResultOk);
    const struct
    {
        const char* what;
        std::string text;
        std::vector<Step> steps;
    } cases[] = {
        {"refused, a pass first", "<Nothing>1</Nothing>", {kRestore, kPass, kActivate}},
        {"refused, the activation first", "<Nothing>1</Nothing>", {kRestore, kActivate, kPass}},
        {"empty, a pass first", "", {kRestore, kPass, kActivate}},
        {"empty, the activation first", "", {kRestore, kActivate, kPass}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> restored = state;
        ASSERT_TRUE(Host::ReplaceStateText(restored, c.text));
        RestoredInstance to;
        const std::string before = to.SavedEnvelope();
        for (const Step& step : c.steps)
            step(to, restored);
        if (!c.text.empty())
        {
            EXPECT_EQ(to.SavedEnvelope(), before);
            continue;
        }
        std::lock_guard<std::recursive_mutex> lock(to.rig.Main().Mutex);
        const NoteEnvelopeSync& envelope = to.rig.Main().EnvelopeModel;
        EXPECT_NEAR(envelope.Knob(NoteEnvelopeSync::kAttack), 0.375, 1e-12);
        EXPECT_NEAR(envelope.Knob(NoteEnvelopeSync::kSustain), 0.5, 1e-12);
        EXPECT_NEAR(envelope.StagePoint(NoteEnvelopeSync::kAttack)->xperc, 0.375 * third, 1e-12);
        EXPECT_NEAR(envelope.StagePoint(NoteEnvelopeSync::kSustain)->yperc, 0.5, 1e-12);
    }
}

} // namespace
} // namespace ZADRIX::Testing
