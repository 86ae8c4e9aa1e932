/*
 * Tests the stored text of the note envelope: NoteEnvelopeToString writes the curve inside
 * BezierChain and then the switch inside IsOn. StringToNoteEnvelope reads that text back into the
 * curve, the knobs and the switch. Envelope wraps WiredEnvelope, and Load wraps a text in a
 * NoteEnvelope element and parses it as state. sendToHost selects between a host restore, which
 * sends nothing and leaves the stage targets alone, and a preset or undo load, which sends the
 * stages to the host so the targets follow through its parameters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/engine/note_envelope_sync.h"
#include "wired_envelope.h"

namespace ZADRIX
{
namespace
{

// One instance's envelope: its DSP part, the host parameters that set its stage targets and the
// model the editor and the stored text work on.
struct Envelope : WiredEnvelope
{
    // Syncs every point from the knobs at construction, so the stage points agree with the knobs
    // before any save or load.
    Envelope() { model.SyncEveryPoint(true, true, false); }
    // Reads text as the value of the state's "NoteEnvelope" element.
    void Load(const std::string& text, bool sendToHost)
    {
        // The same element name the state uses, so the item found below is the one a real load
        // would get.
        const std::string state = "<NoteEnvelope>" + text + "</NoteEnvelope>";
        const StorageProcessor::StorageItem root(state, "");
        const StorageProcessor::StorageItem* item = root.GetSIByTag("NoteEnvelope", false);
        // Inside a void helper, a failed ASSERT returns from Load only; the calling test then
        // fails.
        ASSERT_NE(item, nullptr);
        model.StringToNoteEnvelope(*item, state, sendToHost);
    }

    // Aliases, so the tests read as model and host rather than as the WiredEnvelope member names.
    NoteEnvelopeSync& model = sync;
    RecordingStore& host = store;
};

TEST(NoteEnvelopeText, IsTheCurveThenTheSwitch)
{
    Envelope e;
    for (const bool on : {true, false})
    {
        e.model.SetOnOff(on);
        // The text is exactly the curve's own chain string, followed by the switch written as 1 or
        // 0.
        EXPECT_EQ(e.model.NoteEnvelopeToString(), "<BezierChain>" + e.model.EditorCurve.PointChainToString() +
                                                      "</BezierChain><IsOn>" + (on ? "1" : "0") + "</IsOn>");
    }
    // Each stage point carries its tag into the text.
    const std::string text = e.model.NoteEnvelopeToString();
    // The four stage points carry tags 0 to 3 as dblattri values; only the tags are checked, not
    // the point coordinates.
    for (const char* tag : {"<dblattri>0</dblattri>", "<dblattri>1</dblattri>", "<dblattri>2</dblattri>",
                            "<dblattri>3</dblattri>"})
        EXPECT_NE(text.find(tag), std::string::npos) << tag;
}

TEST(NoteEnvelopeText, RoundTripRestoresCurveKnobsTargetsAndSwitch)
{
    Envelope saved;
    saved.model.OnKnobTurned(NoteEnvelopeSync::kAttack, 0.42);
    saved.model.OnKnobTurned(NoteEnvelopeSync::kSustain, 0.3);
    // The bend is set directly on the point, with no sync; the text still carries it because the
    // curve is written as it stands.
    saved.model.StagePoint(NoteEnvelopeSync::kSustain)->byp = 0.8; // a drawn bend
    saved.model.OnKnobTurned(NoteEnvelopeSync::kRelease, 0.65);
    saved.model.SetOnOff(false);
    const std::string text = saved.model.NoteEnvelopeToString();

    Envelope loaded;
    // Loaded starts on, so its switching off can only come from the saved text.
    loaded.model.SetOnOff(true);
    // Read before the load, to show that a load without sendToHost leaves this target alone.
    const double sustainTarget = loaded.dsp.SustainLevel.GetTarget();
    loaded.Load(text, false);
    // Writing again gives the same text, so nothing is lost or reordered.
    EXPECT_EQ(loaded.model.NoteEnvelopeToString(), text);
    EXPECT_FALSE(loaded.model.IsOnRequested());
    for (int stage = 0; stage < 4; ++stage)
        EXPECT_NEAR(loaded.model.Knob(stage), saved.model.Knob(stage), 1e-12) << stage;
    // The bend alone reaches its target even without sending, unlike the stage targets checked
    // below.
    EXPECT_EQ(loaded.dsp.ReleaseByp.GetTarget(), 0.8);
    EXPECT_TRUE(loaded.host.sent.empty()) << "the host's own restore sends nothing back";
    EXPECT_EQ(loaded.dsp.SustainLevel.GetTarget(), sustainTarget) << "the host's restore brings the stages";

    Envelope pushed;
    pushed.Load(text, true);
    // Sent as parameter indices in the order release, sustain, decay, attack.
    EXPECT_EQ(pushed.host.sent, (std::vector<int>{5, 4, 3, 2})) << "a preset or undo step sets the host";
    // Member pointers compare each stage target of the pushed load with the saved instance's
    // target.
    for (const auto target :
         {&NoteEnvelopeDSP::AttackX, &NoteEnvelopeDSP::DecayX, &NoteEnvelopeDSP::SustainEndX,
          &NoteEnvelopeDSP::ReleaseX, &NoteEnvelopeDSP::ReleaseByp})
        EXPECT_NEAR((pushed.dsp.*target).GetTarget(), (saved.dsp.*target).GetTarget(), 1e-9);
    // Sustain 0.3 arrives through the host parameter, not from the text directly.
    EXPECT_NEAR(pushed.dsp.SustainLevel.GetTarget(), 0.3, 1e-12);
}

TEST(NoteEnvelopeText, SwitchFollowsOnlyANumber)
{
    struct Case
    {
        const char* text;
        bool before, after;
    } cases[] = {
        {"<IsOn>1</IsOn>", false, true},    {"<IsOn>0</IsOn>", true, false},
        {"<IsOn>2</IsOn>", false, true},    {"<Other>1</Other>", true, true}, // missing: the switch stays
        {"<Other>1</Other>", false, false}, {"<IsOn></IsOn>", true, true},
        {"<IsOn>on</IsOn>", true, true}, // not a number counts as missing: a damaged text keeps it on
        {"<IsOn>nan</IsOn>", true, true},
    };
    for (const Case& c : cases)
    {
        Envelope e;
        e.model.SetOnOff(c.before);
        // Loaded without sending, since only the switch is under test.
        e.Load(c.text, false);
        EXPECT_EQ(e.model.IsOnRequested(), c.after) << c.text;
    }
}

TEST(NoteEnvelopeText, CurveWithoutStageTagsLeavesKnobsAndTargets)
{
    Envelope e;
    const double attack = e.model.Knob(NoteEnvelopeSync::kAttack);
    const double target = e.dsp.AttackX.GetTarget();
    // A valid curve of two points whose splinepoints carry no stage tag.
    e.Load("<BezierChain><PointChain><splinepoint><xperc>0</xperc><yperc>0.5</yperc></splinepoint>"
           "<splinepoint><xperc>1</xperc><yperc>0.2</yperc></splinepoint></PointChain></BezierChain>",
           true);
    // The curve itself is replaced by the two loaded points.
    EXPECT_EQ(e.model.EditorCurve.Points.size(), 2u);
    EXPECT_EQ(e.model.Knob(NoteEnvelopeSync::kAttack), attack);
    EXPECT_EQ(e.dsp.AttackX.GetTarget(), target);
    // Even with sendToHost true, nothing is sent without stage points.
    EXPECT_TRUE(e.host.sent.empty());
}

} // namespace
} // namespace ZADRIX
