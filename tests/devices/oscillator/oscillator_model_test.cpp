// The oscillator's model: its defaults, the change test its render asks, its stored text both
// ways with the older forms, and the reader's tolerance of damaged values.

#include <gtest/gtest.h>

#include <functional>

#include "oscillator_fixture.h"

namespace ZADRIX::test
{
namespace
{

using Harmo = PelvonarOscillator::Harmonics::Harmo;

// Loads a chain of one oscillator element holding the payload (and optionally the common part).
PelvonarOscillator* LoadOscillator(OscillatorFixture& f, const std::string& payload)
{
    // Wraps the payload first in QX-OSC and then in QX-Devices, the same nesting a saved chain
    // has, so StringToDevices reads it as a stored chain of one oscillator. The function returns
    // null unless exactly one oscillator is in the chain after the load, and every caller asserts
    // against that null.
    const std::string text = MakeStorageString("QX-Devices", MakeStorageString("QX-OSC", payload));
    // The item is built over the whole text. FindDirectChild then picks the QX-Devices element out
    // of it, which is the part StringToDevices is given.
    const StorageProcessor::StorageItem root(text, "");
    f.main.StringToDevices(text, FindDirectChild(root, "QX-Devices"));
    const auto oscillators = f.main.GetAllDevicesOfThisType<PelvonarOscillator>();
    return oscillators.size() == 1 ? oscillators.front() : nullptr;
}

// Reads a payload into an existing oscillator, as a paste onto it would.
void ReadInto(PelvonarOscillator& o, const std::string& payload)
{
    // There is only one wrapper here, because the item is handed straight to the oscillator's own
    // reader. The test on ReadsNothingWithoutItsOwnElement shows that this reader needs the QX-OSC
    // element to be present.
    const std::string text = MakeStorageString("QX-OSC", payload);
    const StorageProcessor::StorageItem root(text, "");
    o.StorageItemToDevice(root, text);
}

// This test builds a plain ChainFixture rather than an OscillatorFixture. OscillatorFixture's
// constructor would replace the table with a single sine, which would hide the three default waves
// checked below.
TEST(OscillatorModel, NewDeviceHasTheDefaults)
{
    ChainFixture f;
    auto* o = static_cast<PelvonarOscillator*>(f.main.AddDevice<PelvonarOscillator>(-1, nullptr, false));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->mType, PelvonarDevice::kOscillator);
    EXPECT_EQ(o->Name(), "OSC");
    EXPECT_FALSE(o->mRender->mIsEffect);
    EXPECT_EQ(o->mGainLane, nullptr) << "a generator has no gain lane";
    // The lowest and highest notes span 132 notes, from 0 to 131. A KBStartNote of 24 moves both
    // ends, which is why 155 is expected later in this file.
    EXPECT_EQ(o->LowestNote(), 0.0);
    EXPECT_EQ(o->HighestNote(), 131.0);
    EXPECT_EQ(o->PhaseStartPerc, 1.0);
    EXPECT_FALSE(o->PhaseStartInverted);
    EXPECT_EQ(o->mHarmonics.List, PelvonarOscillator::Harmonics::DefaultList());

    const auto& points = o->mPitchCurve.Points;
    ASSERT_EQ(points.size(), 2u);
    // The two default pitch points are written as fractions of 132, the number of notes in the 0
    // to 131 range. Worked: 115.5/132 ≈ 0.875 and 31.5/132 ≈ 0.239.
    EXPECT_DOUBLE_EQ(points.front()->yperc, 115.5 / 132.0);
    EXPECT_DOUBLE_EQ(points.back()->yperc, 31.5 / 132.0);
    EXPECT_EQ(points.front()->bxp, 0.0);
    EXPECT_EQ(points.front()->byp, 1.0);
    EXPECT_TRUE(points.front()->fixedx && points.back()->fixedx);

    const auto& waves = o->mWaveTable.Waves;
    ASSERT_EQ(waves.size(), 3u);
    EXPECT_EQ(waves[0]->WFT, WaveTable::Sine);
    EXPECT_EQ(waves[1]->WFT, WaveTable::Square);
    EXPECT_EQ(waves[2]->WFT, WaveTable::Triangle);
    EXPECT_FALSE(o->mWaveTable.SnapToFullWave);

    struct Lane
    {
        const char* Name;
        const char* Label;
        double Min, Max, Value;
    };
    // The rows are listed in the same order as mDeviceAutomations, so row i is compared with lane
    // i. Reordering either one breaks the pairing.
    const Lane lanes[] = {{"Mix-Vol", "VOL", -30.0, 30.0, 0.0},
                          {"Pan", "PAN", -1.0, 1.0, 0.0},
                          {"Width", "WIDTH", 0.0, 100.0, 100.0},
                          {"WaveTableMorph", "WT", 0.0, 1.0, 0.0},
                          {"HarmoMix", "Mix", 0.0, 100.0, 100.0}};
    ASSERT_EQ(o->mDeviceAutomations.size(), std::size(lanes));
    ASSERT_EQ(o->mRender->mLaneStates.size(), std::size(lanes));
    for (std::size_t i = 0; i < std::size(lanes); ++i)
    {
        const DeviceAutomation& lane = *o->mDeviceAutomations[i];
        EXPECT_EQ(lane.Name, lanes[i].Name);
        EXPECT_EQ(lane.Label, lanes[i].Label);
        EXPECT_EQ(lane.Changer.Min, lanes[i].Min) << lanes[i].Name;
        EXPECT_EQ(lane.Changer.Max, lanes[i].Max) << lanes[i].Name;
        EXPECT_EQ(lane.Value, lanes[i].Value) << lanes[i].Name;
        EXPECT_TRUE(lane.UseValue) << lanes[i].Name;
    }
    // The index constants must point at the same lanes that the named members hold. Otherwise code
    // that goes by index and code that goes by member would touch different lanes.
    EXPECT_EQ(o->mDeviceAutomations[PelvonarOscillator::kWaveTableMorphLane].get(), o->mWaveTableMorphLane);
    EXPECT_EQ(o->mDeviceAutomations[PelvonarOscillator::kHarmoMixLane].get(), o->mHarmoMixLane);
    // The morph lane's value is 0, yet every point of its curve sits at the top, 1.0.
    for (const auto& point : o->mWaveTableMorphLane->Curve.Points)
        EXPECT_EQ(point->yperc, 1.0);
}

// Only what the render reads counts as a change. Lane values and points, and the root note's
// offset, leave the copy equal. The global phase start counts only while UseGlobalPhase is on.
TEST(OscillatorModel, ChangeTestSeesWhatTheRenderReadsAndNotTheLanes)
{
    struct Case
    {
        const char* Name;
        std::function<void(OscillatorFixture&)> Change;
        bool Equal;
    };
    const Case cases[] = {
        {"nothing", [](OscillatorFixture&) {}, true},
        {"the morph lane's value", [](OscillatorFixture& f) { f.osc->mWaveTableMorphLane->Value = 0.6; },
         true},
        {"a point of the mix lane",
         [](OscillatorFixture& f)
         { f.osc->mHarmoMixLane->Curve.AddPoint(0.4, 0.2, 0.5, 0.5, false, false, true, {}, {}, true); },
         true},
        {"the root note's offset", [](OscillatorFixture& f) { f.osc->mRootNote.Offset = 300.0; }, true},
        {"the concert pitch", [](OscillatorFixture& f) { f.hub.Globals->ConcertPitch = 432.0; }, false},
        {"the keyboard's start note", [](OscillatorFixture& f) { f.osc->KBStartNote = 2.0; }, false},
        {"a harmonic's amp", [](OscillatorFixture& f) { f.osc->mHarmonics.List[3].amp = 0.25; }, false},
        {"a harmonic's cents", [](OscillatorFixture& f) { f.osc->mHarmonics.List[0].cents = 5.0; }, false},
        {"one harmonic more",
         [](OscillatorFixture& f) {
             // A Harmo is {amp, cents}. The damaged-values cases confirm this order, since a lone
             // 0.5 becomes {0.5, 0.0}.
             f.osc->mHarmonics.List.push_back({0.0, 0.0});
         },
         false},
        {"a pitch-curve point", [](OscillatorFixture& f) { f.osc->mPitchCurve.Points.back()->yperc = 0.4; },
         false},
        {"the wavetable's text", [](OscillatorFixture& f) { f.osc->mWaveTable.SnapToFullWave = true; },
         false},
        {"a wave more",
         [](OscillatorFixture& f) { f.osc->mWaveTable.AddWaveFunction(0.7, WaveTable::Saw, 888); }, false},
        {"the phase start", [](OscillatorFixture& f) { f.osc->PhaseStartPerc = 0.5; }, false},
        {"the inversion", [](OscillatorFixture& f) { f.osc->PhaseStartInverted = true; }, false},
        {"the global override", [](OscillatorFixture& f) { f.globalPhase.UseGlobalPhase = true; }, false},
        {"the global phase start while unused",
         [](OscillatorFixture& f) { f.globalPhase.GPhaseStartPerc = 0.3; }, true},
        {"the record length", [](OscillatorFixture& f) { f.main.SetRecordLength(5000); }, false},
    };
    for (const Case& c : cases)
    {
        // Each case gets a fresh fixture, so no change carries over into the next case's
        // comparison.
        OscillatorFixture f;
        f.main.SaveDeviceStates();
        // This is a reference to the render's own function object. It stays valid only as long as
        // f does, which is why it is taken inside the loop.
        const auto& isEqual = f.osc->mRender->mIsEqualFunc;
        // The comparison must report equal right after SaveDeviceStates. If it did not, a case
        // that expects false would prove nothing.
        ASSERT_TRUE(isEqual(f.osc)) << "right after the copy";
        c.Change(f);
        EXPECT_EQ(isEqual(f.osc), c.Equal) << c.Name;
        f.main.SaveDeviceStates();
        // Saving again must make the comparison equal once more. This shows that the saved copy
        // takes in the field each case changed.
        EXPECT_TRUE(isEqual(f.osc)) << c.Name << ", copied again";
    }
}

TEST(OscillatorModel, StoredTextReadsBackNumberForNumber)
{
    OscillatorFixture f;
    PelvonarOscillator& o = *f.osc;
    o.mPitchCurve.AddPoint(0.3, 0.45, 0.2, 0.9, false, false, true, {}, {}, true);
    o.KBStartNote = 24.0;
    o.mRootNote.Offset = -350.25;
    // The link is stored by its position in Points. The payload below is expected to carry LinkIdx
    // 1.
    o.mRootNote.LinkedPoint = o.mPitchCurve.Points[1];
    o.mHarmonics.List[1].amp = 0.125;
    // A cents value with many digits tests that the text keeps enough precision for the exact ==
    // comparison of the lists after the reload.
    o.mHarmonics.List.push_back({0.3333333333333333, 702.5});
    OscillatorFixture::UseTable(o, {WaveTable::Sine, WaveTable::Saw, WaveTable::SeededNoise});
    o.mWaveTable.SnapToFullWave = true;
    o.PhaseStartPerc = 0.123456789;
    o.PhaseStartInverted = true;
    o.mWaveTableMorphLane->Value = 0.3;
    o.mHarmoMixLane->SetUseValue(false);
    // The whole chain's text is taken after every change is made. The reloaded chain must later
    // write out this same text.
    const std::string text = f.main.DevicesToString();

    const std::string payload = o.DeviceToString();
    EXPECT_NE(payload.find("<KBStartNote>24</KBStartNote>"), std::string::npos);
    EXPECT_NE(payload.find("<RootNote><Offset>-350.25</Offset><LinkIdx>1</LinkIdx></RootNote>"),
              std::string::npos);
    // The digits after the bar show that the stored text writes numbers without rounding them to a
    // short form.
    EXPECT_NE(payload.find("<Hrmo>0|1901.9549999999999272</Hrmo>"), std::string::npos);
    EXPECT_NE(payload.find("<Hrmo>0.125|1200</Hrmo>"), std::string::npos);
    EXPECT_NE(payload.find(
                  "<PhaseStartPerc>0.123456789</PhaseStartPerc><PhaseStartInverted>1</PhaseStartInverted>"),
              std::string::npos);
    // Using rfind with a start position of 0 is a starts-with test, so only a payload that begins
    // with the pitch curve passes.
    EXPECT_EQ(payload.rfind("<BezierChain>", 0), 0u) << "the pitch curve comes first";
    EXPECT_NE(payload.find("<OSCWaveTableEditor><WaveTableEditorGUI><WaveTable><WaveTableStorage>"),
              std::string::npos);
    EXPECT_NE(
        payload.find("<3DView><3DViewPort><RotateAroundGlobalAxis>1</RotateAroundGlobalAxis><rotX>17</rotX>"
                     "<rotY>45</rotY><cameraZoom>1.5</cameraZoom></3DViewPort></3DView>"),
        std::string::npos);

    OscillatorFixture reloaded;
    const StorageProcessor::StorageItem root(text, "");
    reloaded.main.StringToDevices(text, FindDirectChild(root, "QX-Devices"));
    // The reloaded chain must write out exactly the first text. Any field that was dropped,
    // reordered or rounded in the round trip shows up as a difference.
    EXPECT_EQ(reloaded.main.DevicesToString(), text);
    const auto copies = reloaded.main.GetAllDevicesOfThisType<PelvonarOscillator>();
    ASSERT_EQ(copies.size(), 1u);
    const PelvonarOscillator& copy = *copies.front();
    EXPECT_EQ(copy.mHarmonics.List, o.mHarmonics.List);
    EXPECT_EQ(copy.mRootNote.LinkIndex(copy.mPitchCurve), 1);
    // The expected value is 24 + 131: the stored KBStartNote shifts the top key along with the
    // bottom one.
    EXPECT_EQ(copy.HighestNote(), 155.0);
    EXPECT_EQ(copy.PhaseStartPerc, o.PhaseStartPerc);
    EXPECT_EQ(copy.mWaveTable.Waves.size(), 3u);
    EXPECT_TRUE(copy.mWaveTable.SnapToFullWave);
    // The render's buffered copy of the table has to be refreshed by the read, not only the
    // editable table.
    EXPECT_TRUE(copy.mWaveTable.BufferedDSP.SnapToFullWave) << "the render copy follows the text";
}

TEST(OscillatorModel, OlderTextsStillRead)
{
    struct Case
    {
        const char* Name;
        std::string Payload;
        std::function<void(const PelvonarOscillator&)> Check;
    };
    const std::vector<Case> cases = {
        {"DSP-Gain is the volume", "<DSP-Gain>-6</DSP-Gain>",
         [](const PelvonarOscillator& o) { EXPECT_EQ(o.mMixVolLane->Value, -6.0); }},
        {"DSP-Gain within the volume's range", "<DSP-Gain>-100</DSP-Gain>",
         [](const PelvonarOscillator& o) { EXPECT_EQ(o.mMixVolLane->Value, -30.0); }},
        {"Harmonics as a list of amps after an unused first number", "<Harmonics>1|0.5|0.25</Harmonics>",
         [](const PelvonarOscillator& o)
         {
             // The first number of the old list is skipped. The remaining numbers replace the amps
             // of the default list from index 0 onward, and every other entry keeps its defaults.
             std::vector<Harmo> expected = PelvonarOscillator::Harmonics::DefaultList();
             expected[0].amp = 0.5;
             expected[1].amp = 0.25;
             EXPECT_EQ(o.mHarmonics.List, expected);
         }},
        {"Harmonics list of one number", "<Harmonics>1</Harmonics>",
         [](const PelvonarOscillator& o)
         { EXPECT_EQ(o.mHarmonics.List, PelvonarOscillator::Harmonics::DefaultList()); }},
        {"Harmonics list of nine amps", "<Harmonics>0|1|1|1|1|1|1|1|1|1</Harmonics>",
         [](const PelvonarOscillator& o)
         {
             // Nine amps arrive for a list of eight entries, so the extra amp is dropped. The
             // cents are not taken from this text.
             ASSERT_EQ(o.mHarmonics.List.size(), 8u);
             for (const Harmo& h : o.mHarmonics.List)
                 EXPECT_EQ(h.amp, 1.0);
             EXPECT_EQ(o.mHarmonics.List[4].cents, 2786.314);
         }},
        {"KBStartNote moves every key", "<KBStartNote>24</KBStartNote>",
         [](const PelvonarOscillator& o)
         {
             EXPECT_EQ(o.LowestNote(), 24.0);
             EXPECT_EQ(o.HighestNote(), 155.0);
         }},
        {"PhaseStartInverted of any number but 0", "<PhaseStartInverted>2</PhaseStartInverted>",
         [](const PelvonarOscillator& o) { EXPECT_TRUE(o.PhaseStartInverted); }},
        {"HarmoMix outside the lanes overrides them",
         "<QX-GeneralOptions><DeviceAutomations><HarmoMix><Value>70</Value></HarmoMix></DeviceAutomations>"
         "</QX-GeneralOptions><HarmoMix><Value>40</Value><UseValue>1</UseValue></HarmoMix>",
         [](const PelvonarOscillator& o) { EXPECT_EQ(o.mHarmoMixLane->Value, 40.0); }},
        {"only the common part",
         "<QX-GeneralOptions><DeviceAutomations><HarmoMix><Value>70</Value>"
         "</HarmoMix></DeviceAutomations></QX-GeneralOptions>",
         [](const PelvonarOscillator& o)
         {
             // When only the common part is present, the lane value is read and the harmonics and
             // table keep their defaults.
             EXPECT_EQ(o.mHarmoMixLane->Value, 70.0);
             EXPECT_EQ(o.mHarmonics.List, PelvonarOscillator::Harmonics::DefaultList());
             EXPECT_EQ(o.mWaveTable.Waves.size(), 3u);
         }},
    };
    for (const Case& c : cases)
    {
        OscillatorFixture f;
        const PelvonarOscillator* o = LoadOscillator(f, c.Payload);
        ASSERT_NE(o, nullptr) << c.Name;
        // SCOPED_TRACE labels any failure raised inside the Check lambda with the case's name,
        // since those checks carry no message of their own.
        SCOPED_TRACE(c.Name);
        c.Check(*o);
    }
}

TEST(OscillatorModel, DamagedValuesReadSafely)
{
    struct Case
    {
        const char* Name;
        std::string Payload;
        std::function<void(const PelvonarOscillator&)> Check;
    };
    const std::vector<Case> cases = {
        {"a Hrmo without cents", "<Harmonics><Hrmo>0.5</Hrmo><Hrmo>0.25|700</Hrmo></Harmonics>",
         [](const PelvonarOscillator& o) {
             // A Hrmo with only one number reads its cents as 0.
             EXPECT_EQ(o.mHarmonics.List, (std::vector<Harmo>{{0.5, 0.0}, {0.25, 700.0}}));
         }},
        {"a Hrmo without numbers", "<Harmonics><Hrmo>loud</Hrmo><Hrmo></Hrmo></Harmonics>",
         [](const PelvonarOscillator& o) {
             // A Hrmo that has no numbers still adds an entry of zeros, so the number of entries
             // is the same as the number of Hrmo elements.
             EXPECT_EQ(o.mHarmonics.List, (std::vector<Harmo>{{0.0, 0.0}, {0.0, 0.0}}));
         }},
        {"a Hrmo whose amplitude is a word", "<Harmonics><Hrmo>abc|700</Hrmo></Harmonics>",
         [](const PelvonarOscillator& o) {
             // An amp that is a word reads as 0, and the cents in the same Hrmo are still read.
             EXPECT_EQ(o.mHarmonics.List, (std::vector<Harmo>{{0.0, 700.0}}));
         }},
        {"a Hrmo of no finite number", "<Harmonics><Hrmo>1e999|-inf</Hrmo></Harmonics>",
         [](const PelvonarOscillator& o) {
             // 1e999 overflows to infinity and -inf is infinite. Neither value is kept, and each
             // reads as 0.
             EXPECT_EQ(o.mHarmonics.List, (std::vector<Harmo>{{0.0, 0.0}}));
         }},
        {"a Hrmo with more numbers", "<Harmonics><Hrmo>0.5|700|3|4</Hrmo></Harmonics>",
         [](const PelvonarOscillator& o) {
             // Numbers after the second one are ignored.
             EXPECT_EQ(o.mHarmonics.List, (std::vector<Harmo>{{0.5, 700.0}}));
         }},
        {"Harmonics with something else beside Hrmo",
         "<Harmonics><Other>1</Other><Hrmo>0.5|5</Hrmo></Harmonics>",
         [](const PelvonarOscillator& o) {
             // Children other than Hrmo are skipped and do not add entries.
             EXPECT_EQ(o.mHarmonics.List, (std::vector<Harmo>{{0.5, 5.0}}));
         }},
        {"a start note that is not a number", "<KBStartNote>low</KBStartNote>",
         [](const PelvonarOscillator& o) { EXPECT_EQ(o.LowestNote(), 0.0); }},
        {"an offset beyond its range", "<RootNote><Offset>5000</Offset></RootNote>",
         [](const PelvonarOscillator& o) { EXPECT_EQ(o.mRootNote.Offset, 2400.0); }},
        {"a link index within the curve", "<RootNote><LinkIdx>1.9</LinkIdx></RootNote>",
         [](const PelvonarOscillator& o) { EXPECT_EQ(o.mRootNote.LinkIndex(o.mPitchCurve), 1); }},
    };
    for (const Case& c : cases)
    {
        OscillatorFixture f;
        const PelvonarOscillator* o = LoadOscillator(f, c.Payload);
        ASSERT_NE(o, nullptr) << c.Name;
        SCOPED_TRACE(c.Name);
        c.Check(*o);
    }
}

TEST(OscillatorModel, LinkIndexOutOfRangeClearsTheLink)
{
    struct Case
    {
        const char* LinkIdx;
        int Expected;
    };
    // Indices past the curve's two points, or below zero, clear the link to -1. "-0.5" is cut
    // toward zero and gives 0. "nan" and an empty value leave the earlier link at 1.
    const Case cases[] = {{"7", -1}, {"2", -1}, {"-1", -1}, {"-0.5", 0}, {"0", 0}, {"nan", 1}, {"", 1}};
    for (const Case& c : cases)
    {
        OscillatorFixture f;
        PelvonarOscillator& o = *f.osc;
        // The link is set to 1 before the read, so the cases that leave it alone show up as 1
        // rather than as -1.
        o.mRootNote.LinkedPoint = o.mPitchCurve.Points[1];
        // The same two points the curve has, so the read keeps the curve as it is.
        const std::string payload = "<RootNote><LinkIdx>" + std::string(c.LinkIdx) + "</LinkIdx></RootNote>";
        ReadInto(o, payload);
        // LinkIndex gives -1 when the root note has no linked point.
        EXPECT_EQ(o.mRootNote.LinkIndex(o.mPitchCurve), c.Expected) << "LinkIdx \"" << c.LinkIdx << "\"";
    }
}

TEST(OscillatorModel, ReadsNothingWithoutItsOwnElement)
{
    OscillatorFixture f;
    PelvonarOscillator& o = *f.osc;
    const std::string before = o.DeviceToString();
    const std::string text =
        "<QX-ENV><KBStartNote>24</KBStartNote><PhaseStartPerc>0</PhaseStartPerc></QX-ENV>";
    const StorageProcessor::StorageItem root(text, "");
    // Neither the root item nor its QX-ENV child (children.front()) is a QX-OSC element. For
    // either one the reader must leave every field unchanged, even though the fields inside have
    // names it knows.
    o.StorageItemToDevice(root, text);
    o.StorageItemToDevice(*root.children.front(), text);
    EXPECT_EQ(o.DeviceToString(), before);
}

TEST(OscillatorModel, NewRecordLengthKeepsPointsAndPhaseStartAtTheirTime)
{
    struct Case
    {
        bool Scale;
        double Factor;
        double InnerX;
        double PhaseStart;
    };
    // Worked example for the first row: scaling by 0.5 moves the inner point from 0.4 to 0.2 and
    // the phase start from 0.6 to 0.3. With scaling off, or with a factor of 0 or NaN, both keep
    // 0.4 and 0.6.
    const Case cases[] = {
        {true, 0.5, 0.2, 0.3}, {false, 0.5, 0.4, 0.6}, {true, 0.0, 0.4, 0.6}, {true, std::nan(""), 0.4, 0.6}};
    for (const Case& c : cases)
    {
        OscillatorFixture f;
        PelvonarOscillator& o = *f.osc;
        o.mPitchCurve.AddPoint(0.4, 0.5, 0.5, 0.5, false, false, true, {}, {}, true);
        o.PhaseStartPerc = 0.6;
        o.UpdateRecordLength(c.Scale, c.Factor);
        const auto& points = o.mPitchCurve.Points;
        ASSERT_EQ(points.size(), 3u);
        EXPECT_EQ(points.front()->xperc, 0.0);
        EXPECT_DOUBLE_EQ(points[1]->xperc, c.InnerX) << c.Factor;
        // The end points stay at 0 and 1 whatever the factor.
        EXPECT_EQ(points.back()->xperc, 1.0) << "the curve still ends with the sound";
        EXPECT_DOUBLE_EQ(o.PhaseStartPerc, c.PhaseStart) << c.Factor;
    }
}

TEST(OscillatorModel, PitchCurveEditsCountAsInteractionsOnce)
{
    OscillatorFixture f;
    EXPECT_FALSE(f.osc->GetUserInteracted());
    // GetUserInteracted reports the pitch curve's flag and also clears it. The second call
    // therefore returns false.
    f.osc->mPitchCurve.UserInteracted = true;
    EXPECT_TRUE(f.osc->GetUserInteracted());
    EXPECT_FALSE(f.osc->GetUserInteracted());
}

} // namespace
} // namespace ZADRIX::test
