// The render base of one device: lane reads, the gain, pan, width and mix stages, the stop check
// and the change test against the snapshot.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "chain_fixture.h"

namespace ZADRIX::test
{
namespace
{

// A lane snapshot: a static value, or curve data when data is given.
struct Lane
{
    // Read as the lane's static value; SetLanes puts the lane in value mode only when data is
    // empty.
    double value = 0.0;
    // Curve samples; any non-empty vector turns UseValue off, so the lane is read per sample from
    // here.
    std::vector<double> data = {};
};

// Replaces the DSP's snapshots with fresh states in vector order, so a lane's index in the list is
// its index in mLaneStates. Which index means which lane depends on the device kind set here.
void SetLanes(DeviceDSP& dsp, bool effect, const std::vector<Lane>& lanes)
{
    dsp.mIsEffect = effect;
    // Cleared first, so the new lanes start at index 0 and no snapshot from an earlier call stays
    // behind.
    dsp.mLaneStates.clear();
    for (const Lane& lane : lanes)
    {
        auto state = std::make_shared<DeviceAutomation::State>();
        state->Value = lane.value;
        state->UseValue = lane.data.empty();
        state->Data = lane.data;
        dsp.mLaneStates.push_back(state);
    }
}

// Each case sets its lanes, sends one sample per channel through GainPanWidth and checks both
// channels. Curve lanes give a fraction from 0 to 1. Static lanes are in their own units: gain in
// dB, pan from -1 to 1, width in percent.
TEST(DeviceStages, GainPanWidthTable)
{
    // 10^(30/20) = 10^1.5, about 31.62, the linear factor the top of a gain curve is expected to
    // apply; down30 is its inverse, about 0.0316.
    const double up30 = std::pow(10.0, 30.0 / 20.0);
    const double down30 = std::pow(10.0, -30.0 / 20.0);
    struct Case
    {
        const char* name;
        bool effect;
        std::vector<Lane> lanes; // effect: mix, gain, pan, width; generator: volume, pan, width
        double inL, inR;
        double outL, outR;
    };
    // Worked cases: -6 dB static gives 10^-0.3, about 0.501. A pan curve at 0.25 leaves the left
    // and halves the right, -0.2 to -0.1. Width 0 puts the mid, (0.3 + -0.1) / 2 = 0.1, on both
    // channels. Width at a half keeps half the side, giving 0.1 ± 0.1. Two channels both near
    // 1e-10 pass unchanged, while one such channel beside 0.4 is still mixed.
    const Case cases[] = {
        {"generator at unity is unchanged", false, {{0}, {0}, {100}}, 0.3, -0.2, 0.3, -0.2},
        {"gain curve at its middle is 0 dB", true, {{1}, {0, {0.5}}, {0}, {100}}, 0.3, -0.2, 0.3, -0.2},
        {"gain curve at its top is +30 dB",
         true,
         {{1}, {0, {1.0}}, {0}, {100}},
         0.3,
         -0.2,
         0.3 * up30,
         -0.2 * up30},
        {"gain curve at its bottom is -30 dB",
         true,
         {{1}, {0, {0.0}}, {0}, {100}},
         0.3,
         -0.2,
         0.3 * down30,
         -0.2 * down30},
        {"static gain in dB",
         true,
         {{1}, {-6}, {0}, {100}},
         1.0,
         1.0,
         std::pow(10.0, -0.3),
         std::pow(10.0, -0.3)},
        {"pan hard left silences the right", true, {{1}, {0}, {-1}, {100}}, 0.3, -0.2, 0.3, 0.0},
        {"pan curve at a quarter halves the right",
         true,
         {{1}, {0}, {0, {0.25}}, {100}},
         0.3,
         -0.2,
         0.3,
         -0.1},
        {"width 0 makes both channels the mid", true, {{1}, {0}, {0}, {0}}, 0.3, -0.1, 0.1, 0.1},
        {"width 0 with a silent left", false, {{0}, {0}, {0}}, 1e-10, 0.4, 0.2, 0.2},
        {"both channels silent stay as they are", false, {{0}, {0}, {0}}, 1e-10, -1e-10, 1e-10, -1e-10},
        {"width curve at a half", true, {{1}, {0}, {0}, {0, {0.5}}}, 0.3, -0.1, 0.2, 0.0},
    };
    // A fresh DSP per case keeps snapshots from one case out of the next. The one-sample buffers
    // mean only curve point 0 is read.
    for (const Case& c : cases)
    {
        DeviceDSP dsp;
        SetLanes(dsp, c.effect, c.lanes);
        std::vector<double> L{c.inL}, R{c.inR};
        dsp.GainPanWidth(L, R);
        EXPECT_NEAR(L[0], c.outL, 1e-12) << c.name;
        EXPECT_NEAR(R[0], c.outR, 1e-12) << c.name;
    }
}

TEST(DeviceStages, CurveReadInTheTailHoldsItsLastValue)
{
    DeviceDSP dsp;
    // 1000 points at 0.5, which is 0 dB, with only point 999 at the top, +30 dB.
    std::vector<double> gain(1000, 0.5);
    gain.back() = 1.0;
    SetLanes(dsp, true, {{1}, {0, gain}, {0}, {100}});
    // 2501 samples, so samples 1000 to 2500 lie past the curve's last point.
    std::vector<double> L(2501, 1.0), R(2501, 1.0);
    dsp.GainPanWidth(L, R);
    // Sample 998 reads its own point, 0.5, and keeps unity gain.
    EXPECT_NEAR(L[998], 1.0, 1e-12);
    EXPECT_NEAR(L[2500], std::pow(10.0, 1.5), 1e-9) << "sample 2500 reads curve point 999";
}

TEST(DeviceStages, MixAndVolumeTable)
{
    struct Case
    {
        const char* name;
        bool effect;
        Lane mix;
        double dry, wet; // the running signal and the device's output before the mix stage
        double result;
    };
    // Worked cases: an effect crossfades, so a mix curve at 0.25 gives 0.8*0.75 + 0.4*0.25 = 0.7.
    // A generator instead adds to the running signal, 0.8 + 0.5 = 1.3. A generator's volume curve
    // at 0 scales its output by -30 dB, 10^-1.5, before the sum.
    const Case cases[] = {
        {"effect at mix 0 leaves the chain signal", true, {0}, 0.8, 0.5, 0.8},
        {"effect at mix 1 becomes its output", true, {1}, 0.8, 0.5, 0.5},
        {"effect mix from its curve", true, {0, {0.25}}, 0.8, 0.4, 0.8 * 0.75 + 0.4 * 0.25},
        {"generator adds its output", false, {0}, 0.8, 0.5, 1.3},
        {"generator volume from its curve (-30 dB at 0)", false, {0, {0.0}}, 0.0, 1.0, std::pow(10.0, -1.5)},
    };
    for (const Case& c : cases)
    {
        DeviceDSP dsp;
        // The same four lanes serve both kinds; only the first, the mix or volume lane, changes
        // between cases.
        SetLanes(dsp, c.effect, {c.mix, {0}, {0}, {100}});
        std::vector<double> wetL{c.wet}, wetR{c.wet}, L{c.dry}, R{c.dry};
        // Attenuation is applied to the device's output first, then MixAudio combines it with the
        // running signal. L and R are passed twice, and the result is read back from them.
        dsp.ApplyMixAttenuation(wetL, wetR);
        dsp.MixAudio(L, L, wetL, R, R, wetR);
        EXPECT_NEAR(L[0], c.result, 1e-12) << c.name;
        EXPECT_NEAR(R[0], c.result, 1e-12) << c.name;
    }
}

TEST(DeviceStages, LaneReadRule)
{
    struct Case
    {
        const char* name;
        bool useValue, valueOnly;
        std::vector<double> data;
        bool evaluated, statics;
    };
    // Curve mode needs evaluation unless the lane is value-only. A lane counts as static in value
    // mode, when value-only, or while its curve data is still empty. A curve lane before
    // evaluation is therefore both.
    const Case cases[] = {
        {"value mode", true, false, {0.2}, false, true},
        {"curve mode", false, false, {0.2}, true, false},
        {"value-only lane stored in curve mode", false, true, {0.2}, false, true},
        {"curve mode before evaluation", false, false, {}, true, true},
    };
    for (const Case& c : cases)
    {
        DeviceAutomation::State s;
        s.UseValue = c.useValue;
        s.ValueOnly = c.valueOnly;
        s.Data = c.data;
        EXPECT_EQ(s.NeedsEvaluation(), c.evaluated) << c.name;
        EXPECT_EQ(s.IsStatic(), c.statics) << c.name;
    }

    // Evaluation fills curve lanes only, at the record length.
    ChainFixture f(64);
    auto* effect = f.Add<TestHalfEffect>();
    effect->mPanLane->UseValue = false;
    effect->mWidthLane->UseValue = false;
    effect->mWidthLane->ValueOnly = true;
    // Snapshots are taken here, after the mode changes, so EvaluateLanes sees the modes as set
    // above.
    f.main.SaveDeviceStates();
    effect->mRender.EvaluateLanes();
    // Index 0 is the mix lane left in value mode, 2 the pan lane switched to curve, and 3 the
    // width lane in curve mode but value-only.
    EXPECT_TRUE(effect->mRender.mLaneStates[0]->Data.empty()) << "value mode";
    EXPECT_EQ(effect->mRender.mLaneStates[2]->Data.size(), 64u) << "curve mode";
    EXPECT_TRUE(effect->mRender.mLaneStates[3]->Data.empty()) << "value-only";
}

TEST(DeviceStages, StopDuringTheHookFailsTheDevice)
{
    // The hook raises the stop flag itself, so the stop check after the hook fails the device, and
    // Process_Single returns false.
    DeviceDSP dsp;
    bool stop = false;
    dsp.mShouldStop = [&stop] { return stop; };
    dsp.ProcessThread = [&stop] { stop = true; };
    // The render length: the 4-sample signal below is grown to these 10 samples.
    dsp.mSignalLength = 10;
    std::vector<double> L, R;
    EXPECT_FALSE(dsp.Process_Single(L, R));

    // Unstopped, an effect starts from its input and a generator from silence. The hook reads the
    // signal given as its input, lent for the hook alone; a generator is lent none.
    stop = false;
    std::vector<double> input;
    // Copies what the hook is lent, to compare after the call has taken it back.
    dsp.ProcessThread = [&dsp, &input] { input = dsp.mInL; };
    L.assign(4, 0.5);
    R.assign(4, 0.5);
    EXPECT_TRUE(dsp.Process_Single(L, R));
    EXPECT_EQ(L.size(), 10u);
    // The effect's output starts as its input: 0.5 over the original 4 samples and zero in the 6
    // added after them.
    EXPECT_EQ(dsp.mOutL[3], 0.5);
    EXPECT_EQ(dsp.mOutL[9], 0.0);
    EXPECT_EQ(input, L);
    EXPECT_EQ(L[3], 0.5) << "the signal is given back";
    // An empty mInL after the call shows the signal went back to L instead of staying lent.
    EXPECT_TRUE(dsp.mInL.empty());
    // As a generator, the same call starts from silence and lends no input, which leaves the
    // copied input empty.
    dsp.mIsEffect = false;
    EXPECT_TRUE(dsp.Process_Single(L, R));
    EXPECT_EQ(dsp.mOutL[3], 0.0);
    EXPECT_TRUE(input.empty());
    EXPECT_EQ(L[3], 0.5);
}

TEST(DeviceStages, ChangeTestAgainstTheSnapshot)
{
    struct Case
    {
        const char* name;
        std::function<void(ChainFixture&, TestGenerator&)> edit;
        bool equal;
    };
    const Case cases[] = {
        {"on switch", [](ChainFixture&, TestGenerator& g) { g.mDeviceIsOn = false; }, true},
        {"solo switch", [](ChainFixture&, TestGenerator& g) { g.mDeviceIsSolo = true; }, true},
        {"a curve point",
         [](ChainFixture&, TestGenerator& g) { g.mPanLane->Curve.Points.back()->yperc = 0.2; }, false},
        {"a static value", [](ChainFixture&, TestGenerator& g) { g.mWidthLane->Value = 50.0; }, false},
        {"a lane's mode", [](ChainFixture&, TestGenerator& g) { g.mPanLane->UseValue = false; }, false},
        {"the sample rate", [](ChainFixture& f, TestGenerator&) { f.processor.SetRate(44100.0); }, false},
        {"the record length", [](ChainFixture& f, TestGenerator&) { f.main.SetRecordLength(2000); }, false},
        {"the type's own state", [](ChainFixture&, TestGenerator& g) { g.Level = 0.5; }, false},
    };
    for (const Case& c : cases)
    {
        ChainFixture f;
        auto* generator = f.Add<TestGenerator>();
        f.main.SaveDeviceStates();
        // Equal right after saving, so any difference seen below comes from the edit alone.
        ASSERT_TRUE(generator->mRender.mIsEqual(generator)) << c.name;
        c.edit(f, *generator);
        EXPECT_EQ(generator->mRender.mIsEqual(generator), c.equal) << c.name;
    }
}

} // namespace
} // namespace ZADRIX::test
