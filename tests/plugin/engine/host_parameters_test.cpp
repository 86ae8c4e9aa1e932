/*
 * These tests cover the six-entry host parameter table: its names, units, defaults and normalised
 * values. They also check how HostParameters, sitting between a ParameterStore and a
 * PlaybackEngine, passes host changes into the engine's audio-path fields. Changes are dropped
 * while Ready is false or while the flag behind LoadBusy is set. A velocity sensitivity loaded
 * from state overrides the host's changes until PushVelocityToHostOnIdle sends it back to the
 * host.
 */
#include <gtest/gtest.h>

#include <vector>

#include "parameter_store.h"
#include "plugin/engine/host_parameters.h"
#include "plugin/engine/playback_engine.h"

namespace ZADRIX
{
namespace
{

struct ParametersFixture : ::testing::Test
{
    // Ready starts true here so that Change reaches the engine; the
    // NothingBeforeReadyOrDuringALoad test shows changes are ignored while it is false.
    ParametersFixture() { parameters.Ready = true; }
    void Change(int index, double value) { store.Change(index, value); }
    PlaybackEngine engine;
    HostParameters parameters{engine};
    // Members are built in declaration order, so engine must come before parameters and parameters
    // before store, since each is constructed from the one before it.
    ParameterStore store{parameters};
};

TEST(HostParameterTable, NamesRangesAndDefaults)
{
    ASSERT_EQ(kHostParameters.size(), 6u);
    EXPECT_STREQ(kHostParameters[0].Name, "Gain");
    EXPECT_STREQ(kHostParameters[1].Name, "Velocity Sensitivity");
    EXPECT_STREQ(kHostParameters[5].Name, "Release");
    EXPECT_EQ(kHostParameters[4].Default, 75.0);
    // Each case pairs a plain value with its expected normalised value at a 1e-12 tolerance. That
    // tolerance means 37.4 must give exactly 0.37 and 12.34567 exactly 0.12346, so the result is
    // not a plain division by 100. Gain 0 gives 2/3, and Release -3 gives 0.0.
    struct Case
    {
        int index;
        double value, normalised;
    } cases[] = {
        {0, 0.0, 2.0 / 3.0}, {0, 99.0, 1.0}, {1, 37.4, 0.37}, {2, 12.34567, 0.12346}, {5, -3.0, 0.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(NormalisedParameter(kHostParameters[c.index], c.value), c.normalised, 1e-12) << c.index;
}

TEST_F(ParametersFixture, DeclaresTheTableAndReadsValuesFromTheStore)
{
    for (int k = 0; k < kNumPelvonarParams; ++k)
    {
        const HostParameterSpec& spec = kHostParameters[static_cast<size_t>(k)];
        EXPECT_EQ(store.GetParam(k)->GetName(), spec.Name);
        EXPECT_EQ(store.GetParam(k)->GetLabel(), spec.Unit);
        EXPECT_EQ(store.GetParam(k)->Value(), spec.Default);
        EXPECT_EQ(parameters.Value(k), spec.Default);
    }
    // Setting the value through the store and reading it back through parameters.Value shows that
    // the value read is the store's current one.
    store.GetParam(kParamDecay)->Set(33.0);
    EXPECT_EQ(parameters.Value(kParamDecay), 33.0);
}

TEST_F(ParametersFixture, GainAndSensitivityReachTheAudioPath)
{
    Change(kParamGain, 6.5);
    EXPECT_EQ(engine.GainDb.load(), 6.5);
    EXPECT_TRUE(parameters.GainChanged.load());
    // Sensitivity arrives as a percentage and reaches the MIDI engine as a fraction: 37 becomes
    // 0.37f.
    Change(kParamVelocitySensitivity, 37.0);
    EXPECT_FLOAT_EQ(engine.Midi.VelocitySensitivity.load(), 0.37f);
}

TEST_F(ParametersFixture, NothingBeforeReadyOrDuringALoad)
{
    parameters.Ready = false;
    Change(kParamGain, 6.0);
    EXPECT_EQ(engine.GainDb.load(), 0.0);
    parameters.Ready = true;
    std::atomic<bool> busy{true};
    // LoadBusy points at an external flag; while that flag holds true, changes are not applied
    // even with Ready set.
    parameters.LoadBusy = &busy;
    Change(kParamGain, 6.0);
    EXPECT_EQ(engine.GainDb.load(), 0.0);
}

TEST_F(ParametersFixture, LoadedSensitivityWinsOverTheHost)
{
    Change(kParamVelocitySensitivity, 20.0);
    parameters.VelocityLoadedFromState(80.0);
    // After VelocityLoadedFromState, this host change of 20 is overridden and the loaded 80 stays
    // in force; PushVelocityToHost marks that the host must be told.
    Change(kParamVelocitySensitivity, 20.0); // the host's next change
    EXPECT_EQ(parameters.VelocitySensitivityPercent.load(), 80.0);
    EXPECT_TRUE(parameters.PushVelocityToHost.load());
    parameters.PushVelocityToHostOnIdle();
    // The push goes through the store exactly once. It sets the store's value to 80, clears the
    // push flag and leaves the engine at 0.8f.
    EXPECT_EQ(store.applied, 1) << "SetParameterValue applies the pushed value once";
    EXPECT_EQ(store.GetParam(kParamVelocitySensitivity)->Value(), 80.0);
    EXPECT_FALSE(parameters.PushVelocityToHost.load());
    EXPECT_FLOAT_EQ(engine.Midi.VelocitySensitivity.load(), 0.8f);
}

TEST_F(ParametersFixture, EnvelopeParametersSetTheTargets)
{
    // Attack 50 sets an envelope target of 0.5 / 3, while Sustain 40 sets a level target of 0.4.
    Change(kParamAttack, 50.0);
    EXPECT_NEAR(engine.Envelope.AttackX.GetTarget(), 0.5 / 3.0, 1e-12);
    Change(kParamSustain, 40.0);
    EXPECT_NEAR(engine.Envelope.SustainLevel.GetTarget(), 0.4, 1e-12);
}

} // namespace
} // namespace ZADRIX
