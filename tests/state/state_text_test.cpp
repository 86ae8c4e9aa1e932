// The whole-instrument state text as the writer produces it: sections, order and value forms.
#include "state_rig.h"

#include <gtest/gtest.h>

namespace ZADRIX::test
{
namespace
{

// The interface section's top-level elements in the order the writer emits them; the section cases
// compare whole lists, so a setting added to or moved in the writer must be mirrored here.
const std::vector<std::string> kInterfaceTags = {"PresetsRootFolder",
                                                 "PresetsCurrentFolder",
                                                 "PlayPresetOnClick",
                                                 "LoadFactoryPresets",
                                                 "MenuIsPinned",
                                                 "InvertZoom",
                                                 "MouseWheelZoom",
                                                 "MouseWheelZoomSpeed",
                                                 "DefaultSampleBrowserPath",
                                                 "DefaultSampleLengthAdaption",
                                                 "ShowScale",
                                                 "ShowGrid",
                                                 "AutomaticScaling",
                                                 "GridSize",
                                                 "ConcertPitch",
                                                 "UIScaling",
                                                 "ShowToolTips",
                                                 "KeySnap",
                                                 "PlugWindowSize",
                                                 "LoadPlugWindowSizeFromPluginState",
                                                 "GainAdjust",
                                                 "Limiter",
                                                 "Velocity",
                                                 "ShowFreqLabels",
                                                 "LabelSize",
                                                 "LengthMode",
                                                 "AdvancedOscViews"};
// The work state's elements in their written order; the preset and whole-state cases append
// SampleLibrary after these.
const std::vector<std::string> kWorkStateTags = {"WorkPreset",          "RootNote",
                                                 "DrawAdjusterMaster",  "ViewLoopLength",
                                                 "UseGlobalPhase",      "GPhaseStartPerc",
                                                 "GPhaseStartInverted", "NoteEnvelope",
                                                 "QX-Devices",          "WaveDesignerEditState",
                                                 "CDC-ViewPort",        "WTD-ViewPort"};

// Takes a by value, so the caller's list stays as it was, and returns a followed by b: Join({"x"},
// {"y"}) gives {"x", "y"}.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each section flag adds its elements only when set. The fourth flag on its own writes nothing,
// because it narrows a library that only the third flag turns on.
TEST(StateText, SectionsComeInTheirOrderAndOnlyWhenAskedFor)
{
    StateRig rig;
    // One sample in the library, so the cases that ask for the library have something to write.
    AddSample(rig.samples, 64, 0.1);
    struct Case
    {
        StateSections sections;
        std::vector<std::string> tags;
    } cases[] = {
        {{false, false, false, false}, {}},
        {{false, false, false, true}, {}}, // only-used samples without the library: nothing
        {kInterfaceText, kInterfaceTags},
        {kWorkStateText, kWorkStateTags},
        {kPresetStateText, Join(kWorkStateTags, {"SampleLibrary"})},
        {kWholeStateText, Join(Join(kInterfaceTags, kWorkStateTags), {"SampleLibrary"})},
        {{false, false, true, false}, {"SampleLibrary"}},
    };
    for (const Case& c : cases)
    {
        const std::string text = rig.state.SaveState(c.sections);
        // On failure the message shows the first 200 characters, enough to see which elements came
        // out.
        EXPECT_EQ(TopLevelTags(text), c.tags) << text.substr(0, 200);
        // An empty tag list must also mean an empty string, not merely text that parses to no
        // elements.
        if (c.tags.empty())
        {
            EXPECT_EQ(text, "");
        }
    }
}

TEST(StateText, ValuesAreWrittenInTheirStoredForms)
{
    StateRig rig;
    struct Case
    {
        // Changes a fresh rig before its interface text is written. In the gain case the
        // normalised value (6 + 20) / 30 comes out as the linear factor 10^(6 / 20),
        // 1.9952623149688795. The velocity value 0.37 is written as the whole percentage 37.
        std::function<void(StateRig&)> set;
        const char* tag;
        // Doubles are written with enough digits to show the stored binary value, not the shortest
        // form. For example, 441.57 reads back as 441.5699999999999932. The angle brackets in a
        // folder path are written as other characters, so the text never holds tag markers from a
        // value.
        const char* expected;
    } cases[] = {
        {[](StateRig&) {}, "MouseWheelZoomSpeed", "50"},
        {[](StateRig&) {}, "ConcertPitch", "440"},
        {[](StateRig&) {}, "UIScaling", "1.25"},
        {[](StateRig&) {}, "PlugWindowSize", "1200x500"},
        {[](StateRig&) {}, "GainAdjust", "1"},
        {[](StateRig&) {}, "LoadFactoryPresets", "1|0"},
        {[](StateRig&) {}, "GridSize", "1 / 64"},
        {[](StateRig& r) { r.settings.FactoryPresetMode = 0; }, "LoadFactoryPresets", "0|0"},
        {[](StateRig& r) { r.settings.FactoryPresetMode = 2; }, "LoadFactoryPresets", "1|1"},
        {[](StateRig& r) {
             // The third member false gives the plain form: {1, 16, false} is written "1 / 16".
             r.settings.GridSize = {1, 16, false};
         },
         "GridSize", "1 / 16"},
        {[](StateRig& r) {
             // The third member true adds a leading "~", so {1, 3, true} is written "~1 / 3".
             r.settings.GridSize = {1, 3, true};
         },
         "GridSize", "~1 / 3"},
        {[](StateRig& r) { r.settings.KeySnap = true; }, "KeySnap", "1"},
        {[](StateRig& r) { r.plug.SetEditorSize(1531, 642); }, "PlugWindowSize", "1531x642"},
        {[](StateRig& r) { r.hub.Globals->ConcertPitch = 441.57; }, "ConcertPitch", "441.5699999999999932"},
        {[](StateRig& r) { r.plug.SendParameterValueFromUI(kParamGain, (6.0 + 20.0) / 30.0); }, "GainAdjust",
         "1.9952623149688795"},
        {[](StateRig& r) { r.plug.SetParameterValue(kParamVelocitySensitivity, 0.37); }, "Velocity", "37"},
        {[](StateRig& r) { r.settings.PresetsRootFolder = "/a/<b>"; }, "PresetsRootFolder",
         "/a/\xE2\x80\xB9"
         "b\xE2\x80\xBA"},
    };
    for (const Case& c : cases)
    {
        // A new rig for each case, so one case's change cannot show up in the next.
        StateRig r;
        c.set(r);
        // ValueOf gives no value when the tag is missing, and such a result never equals the
        // expected text, so a missing element fails too.
        EXPECT_EQ(ValueOf(r.state.SaveState(kInterfaceText), c.tag), c.expected) << c.tag;
    }
}

TEST(StateText, AFreshInstanceWritesTheConstructedDefaults)
{
    StateRig rig;
    // Whole writes every section, so interface and work-state defaults are checked against one
    // text.
    const std::string text = rig.Whole();
    // ViewLoopLength's value is the raw inner text, with its nested element included. RootNote is
    // "-" because the rig's chain reports no oscillators.
    const std::pair<const char*, const char*> expected[] = {
        {"UIScaling", "1.25"},
        {"MouseWheelZoomSpeed", "50"},
        {"ShowGrid", "1"},
        {"AutomaticScaling", "0"},
        {"MenuIsPinned", "1"},
        {"InvertZoom", "0"},
        {"MouseWheelZoom", "0"},
        {"ShowScale", "1"},
        {"ShowFreqLabels", "1"},
        {"AdvancedOscViews", "0"},
        {"Limiter", "1"},
        {"LabelSize", "1"},
        {"PlugWindowSize", "1200x500"},
        {"LoadPlugWindowSizeFromPluginState", "1"},
        {"UseGlobalPhase", "0"},
        {"GPhaseStartPerc", "1"},
        {"GPhaseStartInverted", "0"},
        {"ViewLoopLength", "<SLMOD>1 / 16|1</SLMOD>"},
        {"RootNote", "-"},
    };
    for (const auto& [tag, value] : expected)
        EXPECT_EQ(ValueOf(text, tag), value) << tag;
}

TEST(StateText, OnlyTheSamplesTheDevicesUseAreWrittenWithTheWorkState)
{
    StateRig rig;
    const std::string used = AddSample(rig.samples, 64, 0.1);
    const std::string unused = AddSample(rig.samples, 64, 0.2);
    // A sampler element naming only the first sample, so the preset's library must keep it and
    // leave out the other.
    rig.chain.Devices = "<QX-SMPLR><SampleID>" + used + "</SampleID></QX-SMPLR>";

    const std::string preset = rig.state.SaveState(kPresetStateText);
    // Dereferenced directly: a preset without a SampleLibrary element is itself a failure here.
    const std::string library = *ValueOf(preset, "SampleLibrary");
    EXPECT_NE(library.find(used), std::string::npos);
    EXPECT_EQ(library.find(unused), std::string::npos);

    // The library flag without the used-only flag writes every sample, including the one no device
    // names.
    const std::string all = rig.state.SaveState({false, false, true, false});
    EXPECT_NE(all.find(unused), std::string::npos);
}

TEST(StateText, ViewPortsAreWrittenAsWithTheSidePanelClosedWhichStaysOpen)
{
    StateRig rig;
    // Moves the chain view's zoom, so the written view port differs from its default and a change
    // caused by the panel would show.
    rig.settings.ChainViewPort.DataBridge.CurrentView.Z = 2.5;
    const std::string closed = rig.state.SaveState(kWorkStateText);
    rig.settings.SidePanelOpen = true;
    // Opening the side panel leaves the written text unchanged, since view ports are written as if
    // the panel were closed.
    EXPECT_EQ(rig.state.SaveState(kWorkStateText), closed);
    // The setting itself is put back after the write.
    EXPECT_TRUE(rig.settings.SidePanelOpen);
}

TEST(RootNote, TheLowestSwitchedOnOscillatorGivesTheNote)
{
    // Fields are switched on, lowest note, highest key, curve values and the index of the linked
    // point, where -1 links none.
    auto osc = [](bool on, double lo, int hi, std::vector<double> ys, int link = -1) {
        return OscillatorPitch{on, lo, hi, std::move(ys), link};
    };
    // Keys 24..47 (24 keys): y = (note - 23.5) / 24 reaches note exactly.
    auto y = [](double note) { return (note - 23.5) / 24.0; };
    struct Case
    {
        const char* name;
        std::vector<OscillatorPitch> oscillators;
        const char* expected;
    } cases[] = {
        {"no oscillator", {}, "-"},
        {"all off", {osc(false, 24, 47, {y(36)})}, "-"},
        {"C2 and F1 give F1", {osc(true, 24, 47, {y(40), y(36)}), osc(true, 24, 47, {y(29)})}, "F1 "},
        {"an oscillator that is off does not count",
         {osc(true, 24, 47, {y(36)}), osc(false, 24, 47, {y(29)})},
         "C2 "},
        {"the linked point wins over a lower one", {osc(true, 24, 47, {y(30), y(40)}, 1)}, "E2 "},
        {"a link past the curve falls back to the lowest", {osc(true, 24, 47, {y(30), y(40)}, 5)}, "F#1 "},
        {"between semitones: whole cents", {osc(true, 24, 47, {y(36.257)})}, "C2 +26"},
        {"a curve without points is skipped", {osc(true, 24, 47, {}), osc(true, 24, 47, {y(33)})}, "A1 "},
        // A fine transposition: the notes the render plays, (47 + 1 - 24.4) y + 24.4 - 0.5.
        {"a start note between semitones", {osc(true, 24.4, 47, {0.5})}, "C2 -30"},
    };
    // In the last case (47 + 1 - 24.4) × 0.5 + 24.4 - 0.5 = 35.7, which is 30 cents below note 36,
    // giving "C2 -30". A whole note ends in a space where the cents would go.
    for (const Case& c : cases)
        EXPECT_EQ(LowestRootNote(c.oscillators), c.expected) << c.name;
}

} // namespace
} // namespace ZADRIX::test
