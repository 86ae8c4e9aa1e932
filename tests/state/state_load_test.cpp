// Loading a state text: round trips, partial loads, the older forms and damaged values.
#include "state_rig.h"

#include <gtest/gtest.h>

#include "plugin/engine/initial_preset.h"
#include "state/stored_text.h"

namespace ZADRIX::test
{
namespace
{

// A nested device text, an oscillator with an envelope child followed by a distortion, which later
// tests expect back unchanged after saving and loading.
constexpr const char* kDevices =
    "<QX-OSC><DSP-Gain>0.5</DSP-Gain><Children><QX-ENV><DSP-Mix>1</DSP-Mix></QX-ENV></Children></QX-OSC>"
    "<QX-DIST><DSP-Mix>0.25</DSP-Mix></QX-DIST>";

// Every element of both sections away from its default, samples included.
void MakeNonDefault(StateRig& r, const std::string& folder)
{
    // Every assignment below moves a value off its default, so any field that the round trip drops
    // or misreads changes the saved bytes.
    InstrumentSettings& s = r.settings;
    s.PresetsRootFolder = folder;
    s.PresetsCurrentFolder = folder;
    s.PlayPresetOnClick = true;
    s.FactoryPresetMode = 2;
    s.WorkPresetRecord =
        "<Path>/x/kick.preset</Path><IsAltered>1</IsAltered><IsRam>0</IsRam><Author>me</Author>"
        "<Tags>a|b</Tags>";
    s.MenuIsPinned = false;
    s.InvertZoom = true;
    s.MouseWheelZoom = true;
    s.MouseWheelZoomSpeed = 73;
    s.DefaultSampleBrowserPath = "/samples/kicks";
    s.DefaultSampleLengthAdaption = 2;
    s.ShowScale = false;
    s.ShowGrid = false;
    s.AutomaticScaling = true;
    s.GridSize = {1, 3, true};
    s.UIScaling = 1.1f;
    s.KeySnap = true;
    s.ShowFreqLabels = false;
    s.LabelSize = 0.75;
    s.KeepLength = true;
    s.AdvancedOscViews = true;
    s.DrawAdjusterMaster.ModeA = false;
    s.DrawAdjusterMaster.OnWeight = 0.7f;
    s.DrawAdjusterMaster.IsOn = false;
    s.GPhaseStartPerc = 0.125;
    s.GPhaseStartInverted = true;
    // The edited wave lives on the chain beside the devices, and it must reach the saved text like
    // the rest.
    r.chain.EditedWave = "<WaveTableEditState><CEWT>1</CEWT><CEW>2</CEW></WaveTableEditState>";
    s.ChainViewPort.DataBridge.CurrentView.Z = 2.5;
    s.ChainViewPort.DataBridge.CurrentView.PSP = 0.0625;
    s.WaveDesignerViewPort.ScaleBridge.CurrentView.DE = 0.75;
    s.SidePanelOpen = true;
    r.hub.Globals->ConcertPitch = 432.5;
    r.hub.Tips->Enabled = false;
    r.plug.SetEditorSize(1500, 700);
    r.engine.Limiter.store(false);
    r.envelope.SetOnOff(true);
    r.envelope.OnKnobTurned(NoteEnvelopeSync::kAttack, 0.3);
    r.envelope.OnKnobTurned(NoteEnvelopeSync::kSustain, 0.6);
    // The envelope places a curve it reads in its own way, which can differ from knob turns in the
    // last digit; read once, it stays.
    const std::string envelope = r.envelope.NoteEnvelopeToString();
    r.envelope.StringToNoteEnvelope(Item(envelope, ""), envelope, false);
    // The expression places -6 dB at (-6 + 20) / 30 = 14 / 30 ≈ 0.467 of a span running from -20
    // dB to +10 dB.
    r.plug.SendParameterValueFromUI(kParamGain, (-6.0 + 20.0) / 30.0);
    // Set here as a fraction and held as a percent: the host-restore test below shows 0.8 becoming
    // 80.
    r.plug.SetParameterValue(kParamVelocitySensitivity, 0.42);
    r.chain.Devices = kDevices;
    // A sample in the library makes the whole text carry a sample section too.
    AddSample(r.samples, 300, 0.3);
}

// The parameter picks which of the two work-area length fields is active: 0 for the milliseconds
// field and 1 for the note-value field, as the length test below confirms.
struct RoundTrip : ::testing::TestWithParam<int>
{
    // The fresh home gives the presets folders a real path.
    TempHome home;
};

// Save everything, load into a fresh instance, save again: the same bytes, whichever length field
// is the active one.
TEST_P(RoundTrip, WholeStateLoadsIntoAFreshInstanceByteForByte)
{
    const std::string folder = home.Path.string();
    StateRig a;
    MakeNonDefault(a, folder);
    ViewLoopLengths& loop = a.settings.ViewLoop;
    if (GetParam() == 0)
    {
        // The milliseconds field holds the length.
        SampleLengthMod length = loop.Selectors[0];
        // A copy of the first selector turns the text into a length using 432.5, the concert pitch
        // set above. That length then becomes the work-area length in the milliseconds field.
        length.Text = "187.5 ms";
        length.UpdateStringAndSampleLength(a.engine.Sync.Timing(), 432.5);
        loop.SetWorkAreaLength(length.Length, SampleLengthMod::kMilliseconds, a.engine.Sync.Timing(), 432.5);
    }
    else
        loop.SetWorkAreaLength(24000.0 * 4 * 3 / 8, SampleLengthMod::kBreak, a.engine.Sync.Timing(), 432.5);
    const std::string saved = a.Whole();
    // The panel is open before the load and closed after it, yet the saved bytes match, so the
    // flag is not part of the saved text.
    ASSERT_TRUE(a.settings.SidePanelOpen);

    StateRig b;
    // A whole load with LoadTiming::Now applies everything before returning, so the checks can
    // follow at once.
    b.state.LoadState(saved, kWholeLoad, InstrumentState::LoadTiming::Now, false);
    EXPECT_EQ(b.Whole(), saved);
    EXPECT_EQ(b.settings.ViewLoop.Active, GetParam());
    EXPECT_FALSE(b.settings.SidePanelOpen);
}
INSTANTIATE_TEST_SUITE_P(BothLengthFields, RoundTrip, ::testing::Values(0, 1));

TEST(StateLoad, APresetLoadLeavesTheInterfaceAndTheLibraryAlone)
{
    TempHome home;
    StateRig a;
    MakeNonDefault(a, home.Path.string());
    const std::string saved = a.Whole();

    StateRig b;
    // An undo load brings in only the work state. The interface text stays byte for byte and no
    // sample reaches the library, while the work state equals the source's.
    const std::string interfaceBefore = b.state.SaveState(kInterfaceText);
    b.state.LoadState(saved, kUndoLoad, InstrumentState::LoadTiming::Now, false);
    EXPECT_EQ(b.state.SaveState(kInterfaceText), interfaceBefore);
    EXPECT_TRUE(b.samples.Samples.empty());
    EXPECT_EQ(b.state.SaveState(kWorkStateText), a.state.SaveState(kWorkStateText));
}

TEST(StateLoad, APresetFileLoadsAsTheStateItCarries)
{
    StateRig a;
    a.chain.Devices = kDevices;
    a.settings.GPhaseStartPerc = 0.5;
    // kPresetStateText is the part that a preset file wraps; the file adds a header and a
    // PresetPlugState element around it.
    const std::string inner = a.state.SaveState(kPresetStateText);
    const std::string file = "<ZadrixPreset><PresetHeader><PresetVersion>1</PresetVersion></PresetHeader>"
                             "<PresetPlugState>" +
                             inner + "</PresetPlugState></ZadrixPreset>";
    StateRig bare, wrapped;
    bare.state.LoadState(inner, kPresetLoad, InstrumentState::LoadTiming::Now, false);
    wrapped.state.LoadState(file, kPresetLoad, InstrumentState::LoadTiming::Now, false);
    // The wrapped and bare loads must end in identical states, so the wrapper is looked through
    // rather than loaded as content.
    EXPECT_EQ(wrapped.Whole(), bare.Whole());
    EXPECT_EQ(wrapped.chain.Devices, kDevices);
}

TEST(StateLoad, SamplesMergeIntoTheLibrary)
{
    StateRig a;
    const std::string shared = AddSample(a.samples, 100, 0.4);
    const std::string theirs = AddSample(a.samples, 100, 0.5);
    // The third flag chooses the sample section, so the text carries both of a's samples.
    const std::string text = a.state.SaveState({false, false, true, false});

    StateRig b;
    const std::string ours = AddSample(b.samples, 100, 0.6);
    // This sample has the same length and value as shared, and the result shows that it gets the
    // same id, so the load finds it already present.
    AddSample(b.samples, 100, 0.4);
    b.state.LoadState(text, kPresetLoad, InstrumentState::LoadTiming::Now, false);
    // Two of b's samples plus two of a's, with one in common, make three: b's order stays and a's
    // new sample is appended.
    ASSERT_EQ(b.samples.Samples.size(), 3u);
    EXPECT_EQ(b.samples.Samples[0]->UniqueID, ours);
    EXPECT_EQ(b.samples.Samples[1]->UniqueID, shared);
    EXPECT_EQ(b.samples.Samples[2]->UniqueID, theirs);
}

TEST(StateLoad, AHostRestoreLeavesTheHostParametersAndTheEnvelopePushAlone)
{
    StateRig a;
    a.plug.SendParameterValueFromUI(kParamGain, 0.2);
    a.plug.SetParameterValue(kParamVelocitySensitivity, 0.8);
    const std::string text = a.state.SaveState(kInterfaceText);

    for (bool hostRestore : {false, true})
    {
        StateRig b;
        b.plug.Changed.clear();
        // Building LoadState_State by hand is the only way here to set HostStateRestore before
        // LoadState_Now runs.
        LoadState_State load(text, kInterfaceLoad, false);
        load.HostStateRestore = hostRestore;
        b.state.LoadState_Now(load);
        // An ordinary load pushes each host parameter once and sets velocity to 80 from the stored
        // 0.8. A host restore pushes none and leaves velocity at 0.
        EXPECT_EQ(b.plug.ChangesOf(kParamGain), hostRestore ? 0 : 1);
        EXPECT_EQ(b.plug.ChangesOf(kParamVelocitySensitivity), hostRestore ? 0 : 1);
        EXPECT_EQ(b.parameters.Value(kParamVelocitySensitivity), hostRestore ? 0.0 : 80.0);
        // A load of ours answers the host's next velocity with its own; the host's restore
        // brought the host's value, which stands.
        EXPECT_EQ(b.parameters.IgnoreNextVelocityParam.load(), !hostRestore);
    }
}

TEST(StateLoad, AStoredGlobalPhaseBecomesEveryOscillatorsOwn)
{
    StateRig rig;
    // The global phase in the text is handed to the oscillators as one recorded phase start of
    // 0.25, inverted. Then the global flag is cleared, so a save writes 0.
    rig.state.LoadState("<NoteEnvelope><IsOn>1</IsOn></NoteEnvelope><UseGlobalPhase>1</UseGlobalPhase>"
                        "<GPhaseStartPerc>0.25</GPhaseStartPerc><GPhaseStartInverted>1</GPhaseStartInverted>",
                        kUndoLoad, InstrumentState::LoadTiming::Now, false);
    ASSERT_EQ(rig.chain.PhaseStarts.size(), 1u);
    EXPECT_EQ(rig.chain.PhaseStarts[0].Fraction, 0.25);
    EXPECT_TRUE(rig.chain.PhaseStarts[0].Inverted);
    EXPECT_FALSE(rig.settings.UseGlobalPhase);
    EXPECT_EQ(ValueOf(rig.state.SaveState(kWorkStateText), "UseGlobalPhase"), "0");
}

TEST(StateLoad, OnlyTheFirstLoadOfAnInstanceRecordsAnUndoStep)
{
    StateRig rig;
    // History holds one entry from construction; the first load adds one and the second adds none.
    ASSERT_EQ(rig.state.UndoRedoSlots[0].History.size(), 1u); // the constructed state
    rig.chain.Devices.clear();
    rig.state.LoadState("<NoteEnvelope><IsOn>1</IsOn></NoteEnvelope><QX-Devices><QX-EQ></QX-EQ></QX-Devices>",
                        kPresetLoad, InstrumentState::LoadTiming::Now, false);
    EXPECT_EQ(rig.state.UndoRedoSlots[0].History.size(), 2u);
    rig.state.LoadState(
        "<NoteEnvelope><IsOn>1</IsOn></NoteEnvelope><QX-Devices><QX-ENV></QX-ENV></QX-Devices>", kPresetLoad,
        InstrumentState::LoadTiming::Now, false);
    EXPECT_EQ(rig.state.UndoRedoSlots[0].History.size(), 2u);
}

TEST(StateLoad, ADeferredLoadWaitsForTheIdleQueueAndIsListedOnce)
{
    StateRig rig;
    // Both loads are queued for the idle queue, and until it runs the setting keeps 1.0. Only one
    // function sits on the stack, and it applies the later text, 0.75.
    rig.state.LoadState("<GPhaseStartPerc>0.5</GPhaseStartPerc>", kUndoLoad,
                        InstrumentState::LoadTiming::OnIdle, false);
    rig.state.LoadState("<GPhaseStartPerc>0.75</GPhaseStartPerc>", kUndoLoad,
                        InstrumentState::LoadTiming::OnIdle, false);
    EXPECT_EQ(rig.settings.GPhaseStartPerc, 1.0);
    EXPECT_EQ(rig.idle.OnIdleFuncStack.size(), 1u);
    rig.idle.RunOnIdleFuncStack();
    EXPECT_EQ(rig.settings.GPhaseStartPerc, 0.75);
    EXPECT_TRUE(rig.idle.OnIdleFuncStack.empty());
}

// ---- the older forms

std::string OldestChain(const std::string& osc, const std::string& eq, const std::string& env)
{
    // Builds the chain the oldest form turns into: an oscillator at gain 0 whose children are an
    // equaliser and an envelope at full mix. The osc, eq and env texts are spliced into their
    // places.
    return "<QX-OSC><Children><QX-EQ><DSP-Mix>1</DSP-Mix>" + eq + "</QX-EQ><QX-ENV><DSP-Mix>1</DSP-Mix>" +
           env + "</QX-ENV></Children><DSP-Gain>0</DSP-Gain>" + osc + "</QX-OSC>";
}

TEST(StateLoad, OlderFormsBecomeTheChainTheyDescribe)
{
    // The distinct y values 0.5, 1 and 0.25 show which curve lands in which device.
    const std::string pitch = "<PointChain><splinepoint><yperc>0.5</yperc></splinepoint></PointChain>";
    const std::string gain = "<PointChain><splinepoint><yperc>1</yperc></splinepoint></PointChain>";
    const std::string eq = "<PointChain><splinepoint><yperc>0.25</yperc></splinepoint></PointChain>";
    struct Case
    {
        const char* name;
        std::string text;
        std::string chain; // the devices the chain holds afterwards
        bool envelopeOn;   // the note envelope's switch afterwards
        bool converted;    // the master draw adjuster was set up for the oldest form
    } cases[] = {
        {"current form",
         "<NoteEnvelope><IsOn>1</IsOn></NoteEnvelope><QX-Devices><QX-SAT>1</QX-SAT></QX-Devices>",
         "<QX-SAT>1</QX-SAT>", true, false},
        {"devices at the top level beside the envelope",
         "<NoteEnvelope><IsOn>1</IsOn></NoteEnvelope><QX-OSC><DSP-Gain>1</DSP-Gain></QX-OSC><QX-CLIP>2</"
         "QX-CLIP>",
         "<QX-OSC><DSP-Gain>1</DSP-Gain></QX-OSC><QX-CLIP>2</QX-CLIP>", true, false},
        {"top-level devices inside a preset file",
         "<ZadrixPreset><PresetPlugState><NoteEnvelope><IsOn>0</IsOn></NoteEnvelope><QX-CLIP>3</QX-CLIP>"
         "</PresetPlugState></ZadrixPreset>",
         "<QX-CLIP>3</QX-CLIP>", false, false},
        {"oldest form with every curve",
         "<KBStartNote>5</KBStartNote><PhaseStartPerc>0.5</PhaseStartPerc><PhaseStartInverted>1"
         "</PhaseStartInverted><FrequencySplineChain>" +
             pitch + "</FrequencySplineChain><GainSplineChain>" + gain + "</GainSplineChain><EQSpline>" + eq +
             "</EQSpline>",
         OldestChain("<KBStartNote>5</KBStartNote><BezierChain>" + pitch +
                         "</BezierChain><PhaseStartPerc>0.5</PhaseStartPerc><PhaseStartInverted>1</"
                         "PhaseStartInverted>",
                     "<EQ><EQ-Chain>" + eq + "</EQ-Chain></EQ>", "<BezierChain>" + gain + "</BezierChain>"),
         false, true},
        {"oldest form with the pitch curve alone",
         "<FrequencySplineChain>" + pitch + "</FrequencySplineChain>",
         OldestChain("<BezierChain>" + pitch + "</BezierChain>", "", ""), false, true},
        {"neither a device list nor an envelope is the oldest form, whatever else it holds",
         "<Unknown>1</Unknown>", OldestChain("", "", ""), false, true},
        {"oldest form keeping its equaliser curve as EQSplineChain",
         "<PresetPlugState><EQSplineChain>" + eq + "</EQSplineChain></PresetPlugState>",
         OldestChain("", "<EQ><EQ-Chain>" + eq + "</EQ-Chain></EQ>", ""), false, true},
    };
    for (const Case& c : cases)
    {
        StateRig rig;
        // Each case starts from a different chain, with the envelope on and the master draw
        // adjuster off at weight 0.2. So any field that a load leaves alone keeps a value the
        // expectation can tell apart.
        rig.chain.Devices = "<QX-TOOL>before</QX-TOOL>";
        rig.envelope.SetOnOff(true);
        rig.settings.DrawAdjusterMaster.IsOn = false;
        rig.settings.DrawAdjusterMaster.OnWeight = 0.2f;
        rig.state.LoadState(c.text, kPresetLoad, InstrumentState::LoadTiming::Now, false);
        EXPECT_EQ(rig.chain.Devices, c.chain) << c.name;
        EXPECT_EQ(rig.envelope.IsOnRequested(), c.envelopeOn) << c.name;
        EXPECT_EQ(rig.settings.DrawAdjusterMaster.IsOn, c.converted) << c.name;
        // Converting the oldest form switches the master draw adjuster on at weight 0.5; every
        // other form keeps 0.2.
        EXPECT_EQ(rig.settings.DrawAdjusterMaster.OnWeight, c.converted ? 0.5f : 0.2f) << c.name;
    }
}

TEST(StateLoad, TheInitialSoundBecomesAnOscillatorWithItsEqualiserAndEnvelope)
{
    StateRig rig;
    rig.envelope.SetOnOff(true);
    // The initial sound is stored in the oldest form, so a reset runs through the same conversion;
    // LastTopLevelText holds the chain it produced.
    rig.state.ResetToInit();
    const std::string initial(InitialPresetText());
    const Item root(initial, "");
    // Reads an element's inner text from the initial text, so the expectation uses the curves
    // exactly as stored.
    auto value = [&](const char* tag) { return root.GetSIByTag(tag, true)->GetValue(initial, false, false); };
    EXPECT_EQ(rig.chain.LastTopLevelText,
              OldestChain("<KBStartNote>5</KBStartNote><BezierChain>" + value("FrequencySplineChain") +
                              "</BezierChain><PhaseStartPerc>1</PhaseStartPerc>"
                              "<PhaseStartInverted>0</PhaseStartInverted>",
                          "<EQ><EQ-Chain>" + value("EQSplineChain") + "</EQ-Chain></EQ>",
                          "<BezierChain>" + value("GainSplineChain") + "</BezierChain>"));
    EXPECT_FALSE(rig.envelope.IsOnRequested());
    // The reset also sets the work-area length to a sixteenth note and the global phase start to
    // 1.
    EXPECT_EQ(rig.settings.ViewLoop.ActiveLength().Text, "1 / 16");
    EXPECT_EQ(rig.settings.GPhaseStartPerc, 1.0);
}

// Lengths count 24000 samples per beat. A quarter note is one beat and 250 ms is half a beat, so a
// beat lasts 500 ms in this rig.
TEST(StateLoad, TheWorkAreaLengthIsReadInEachOfItsForms)
{
    struct Case
    {
        const char* name;
        const char* value;
        int active;   // the active field afterwards
        double beats; // the work-area length in beats afterwards
    } cases[] = {
        {"current form, note value", "<SLMOD>1 / 8|1</SLMOD>", 1, 0.5},
        {"current form, milliseconds", "<SLMOD>250 ms|2</SLMOD>", 0, 0.5},
        {"current form without a type keeps the active field", "<SLMOD>1 / 2</SLMOD>", 1, 2.0},
        {"a type that is not a number keeps the active field", "<SLMOD>1 / 2|x</SLMOD>", 1, 2.0},
        {"oldest tagged form", "<SLM>12000|1</SLM>", 1, 0.5},
        {"oldest tagged form without a type", "<SLM>12000</SLM>", 1, 0.25},
        {"bare note value", "1 / 4", 1, 1.0},
        {"bare milliseconds", "1000 ms", 0, 2.0},
    };
    for (const Case& c : cases)
    {
        StateRig rig;
        // Each value is wrapped in ViewLoopLength, loaded as an undo load, and read back from the
        // settings.
        rig.state.LoadState(std::string("<ViewLoopLength>") + c.value + "</ViewLoopLength>", kUndoLoad,
                            InstrumentState::LoadTiming::Now, false);
        const ViewLoopLengths& loop = rig.settings.ViewLoop;
        EXPECT_EQ(loop.Active, c.active) << c.name;
        // Whatever form was read, both fields hold the same length; only the active index differs.
        EXPECT_DOUBLE_EQ(loop.Selectors[0].Length, loop.Selectors[1].Length) << c.name;
        EXPECT_DOUBLE_EQ(loop.ActiveLength().Length, c.beats * 24000.0) << c.name;
    }
}

TEST(StateLoad, AStrokeFillElementSetsTheDrawModeTheOtherWayRound)
{
    // "0" sets ModeA and "1" clears it. The rig starts from the opposite mode, so a load that
    // ignored the element would fail.
    for (const auto& [value, modeA] : {std::pair{"0", true}, {"1", false}})
    {
        StateRig rig;
        rig.settings.DrawAdjusterMaster.ModeA = !modeA;
        rig.state.LoadState(std::string("<StrokeFill>") + value + "</StrokeFill>", kInterfaceLoad,
                            InstrumentState::LoadTiming::Now, false);
        EXPECT_EQ(rig.settings.DrawAdjusterMaster.ModeA, modeA) << value;
    }
}

TEST(StateLoad, ATextWithoutElementsChangesNoSound)
{
    // Both empty text and text without tags must leave the saved work state unchanged, even under
    // a whole load.
    for (const char* text : {"", "just words"})
    {
        StateRig rig;
        rig.chain.Devices = kDevices;
        rig.envelope.SetOnOff(true);
        const std::string before = rig.state.SaveState(kWorkStateText);
        rig.state.LoadState(text, kWholeLoad, InstrumentState::LoadTiming::Now, false);
        EXPECT_EQ(rig.state.SaveState(kWorkStateText), before) << text;
    }
}

// ---- damaged values

TEST(KeptText, OnlyTextWhoseTagsCloseInOrderIsKept)
{
    // Empty text and text without tags count as well formed; an unclosed, unopened, crossed or
    // mismatched tag does not.
    struct Case
    {
        const char* text;
        bool wellFormed;
    } cases[] = {
        {"", true},
        {"plain words", true},
        {"<a>1</a><b><c>2</c></b>", true},
        {"a < b and c > d", false}, // read as a tag " b and c " that is never closed
        {"x <y <a>1</a>", true},
        {"<a>", false},
        {"</a>", false},
        {"<a><b></a></b>", false},
        {"<a>1</b>", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWellFormedTagText(c.text), c.wellFormed) << c.text;
}

TEST(StateLoad, AKeptPartThatWouldNotReadBackIsRefused)
{
    StateRig rig;
    // The first WorkPreset holds an unclosed QX-Devices tag, so the stored record stays /a; the
    // second is well formed and replaces it.
    rig.settings.WorkPresetRecord = "<Path>/a</Path>";
    rig.state.LoadState("<WorkPreset><QX-Devices><Path>/b</Path></WorkPreset>", kUndoLoad,
                        InstrumentState::LoadTiming::Now, false);
    EXPECT_EQ(rig.settings.WorkPresetRecord, "<Path>/a</Path>");
    rig.state.LoadState("<WorkPreset><Path>/b</Path></WorkPreset>", kUndoLoad,
                        InstrumentState::LoadTiming::Now, false);
    EXPECT_EQ(rig.settings.WorkPresetRecord, "<Path>/b</Path>");
}

TEST(StateLoad, DamagedValuesCountAsMissingOrAreKeptInRange)
{
    // In the table, zoom speed stays within 1 to 100, with 50 for a non-number. Concert pitch
    // falls back to 440 when unreadable and rises to 400 when too low. UIScaling is at most 1.5,
    // and 1.25 when infinite. A bad grid size gives 1 / 64, while ~1 / 3 is kept.
    struct Case
    {
        const char* element;  // the loaded interface text
        const char* tag;      // what to read back
        const char* expected; // as the next save writes it
    } cases[] = {
        {"<MouseWheelZoomSpeed>fast</MouseWheelZoomSpeed>", "MouseWheelZoomSpeed", "50"},
        {"<MouseWheelZoomSpeed>1e300</MouseWheelZoomSpeed>", "MouseWheelZoomSpeed", "100"},
        {"<MouseWheelZoomSpeed>-7</MouseWheelZoomSpeed>", "MouseWheelZoomSpeed", "1"},
        {"<ConcertPitch>abc</ConcertPitch>", "ConcertPitch", "440"},
        {"<ConcertPitch>0</ConcertPitch>", "ConcertPitch", "400"},
        {"<ConcertPitch>nan</ConcertPitch>", "ConcertPitch", "440"},
        {"<UIScaling>inf</UIScaling>", "UIScaling", "1.25"},
        {"<UIScaling>9</UIScaling>", "UIScaling", "1.5"},
        {"<GridSize>1 / 0</GridSize>", "GridSize", "1 / 64"},
        {"<GridSize>1 / 2 / 3</GridSize>", "GridSize", "1 / 64"},
        {"<GridSize>-1 / 4</GridSize>", "GridSize", "1 / 64"},
        {"<GridSize>0 / 4</GridSize>", "GridSize", "1 / 64"},
        {"<GridSize>none</GridSize>", "GridSize", "1 / 64"},
        {"<GridSize>~1 / 3</GridSize>", "GridSize", "~1 / 3"},
        {"<LoadFactoryPresets>0|0</LoadFactoryPresets>", "LoadFactoryPresets", "0|0"},
        {"<LoadFactoryPresets>1|1</LoadFactoryPresets>", "LoadFactoryPresets", "1|1"},
        {"<LoadFactoryPresets>x|y</LoadFactoryPresets>", "LoadFactoryPresets", "1|0"},
        {"<PlugWindowSize>99999999999x1e40</PlugWindowSize>", "PlugWindowSize", "3600x1500"},
        {"<PlugWindowSize>-5x10</PlugWindowSize>", "PlugWindowSize", "400x166"},
        {"<PlugWindowSize>1300</PlugWindowSize>", "PlugWindowSize", "1200x500"},
        {"<PlugWindowSize>widexhigh</PlugWindowSize>", "PlugWindowSize", "1200x500"},
        {"<LoadPlugWindowSizeFromPluginState>0</LoadPlugWindowSizeFromPluginState><PlugWindowSize>1300x600"
         "</PlugWindowSize>",
         "PlugWindowSize", "1200x500"},
        {"<Velocity>250</Velocity>", "Velocity", "100"},
        {"<Velocity>loud</Velocity>", "Velocity", "0"},
        {"<GainAdjust>-1</GainAdjust>", "GainAdjust", "1"},
        {"<GainAdjust>x</GainAdjust>", "GainAdjust", "1"},
        {"<GainAdjust>0</GainAdjust>", "GainAdjust", "0.1"}, // the gain's floor, -20 dB
        {"<LabelSize>40</LabelSize>", "LabelSize", "1.5"},
        {"<DefaultSampleLengthAdaption>7</DefaultSampleLengthAdaption>", "DefaultSampleLengthAdaption", "2"},
        {"<ShowScale>?</ShowScale>", "ShowScale", "1"},
        {"<Limiter>off</Limiter>", "Limiter", "1"},
    };
    // The window sizes in the table keep the 12:5 shape of 1200x500: 3600x1500 at the top, 400x166
    // at the bottom, and 1200x500 for a size that can't be read or that the text says not to load.
    for (const Case& c : cases)
    {
        StateRig rig;
        rig.state.LoadState(c.element, kInterfaceLoad, InstrumentState::LoadTiming::Now, false);
        // Each value is checked as the next interface save writes it, so a clamp or a fallback
        // shows as text.
        EXPECT_EQ(ValueOf(rig.state.SaveState(kInterfaceText), c.tag), c.expected) << c.element;
    }
}

} // namespace
} // namespace ZADRIX::test
