#include <gtest/gtest.h>

#include <vector>

#include "plugin/engine/host_parameters.h"
#include "plugin/engine/playback_engine.h"

namespace ZADRIX
{
namespace
{

struct ParametersFixture : ::testing::Test
{
    ParametersFixture()
    {
        parameters.Ready = true;
        // The framework's SetParameterValue stores the value and re-enters OnParamChange.
        parameters.SetParameterValue = [this](int index, double normalised)
        {
            sentToHost.push_back({index, normalised});
            const auto& spec = kHostParameters[static_cast<std::size_t>(index)];
            parameters.OnParamChange(index, spec.Min + normalised * (spec.Max - spec.Min), false);
        };
    }
    PlaybackEngine engine;
    HostParameters parameters{engine};
    std::vector<std::pair<int, double>> sentToHost;
};

TEST(HostParameterTable, NamesRangesAndDefaults)
{
    ASSERT_EQ(kHostParameters.size(), 6u);
    EXPECT_STREQ(kHostParameters[0].Name, "Gain");
    EXPECT_STREQ(kHostParameters[1].Name, "Velocity Sensitivity");
    EXPECT_STREQ(kHostParameters[5].Name, "Release");
    EXPECT_EQ(kHostParameters[4].Default, 75.0);
    struct Case
    {
        int index;
        double value, normalised;
    } cases[] = {
        {0, 0.0, 2.0 / 3.0}, {0, 99.0, 1.0}, {1, 37.4, 0.37}, {2, 12.34567, 0.12346}, {5, -3.0, 0.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(NormalisedParameter(kHostParameters[c.index], c.value), c.normalised, 1e-12) << c.index;
}

TEST_F(ParametersFixture, GainAndSensitivityReachTheAudioPath)
{
    parameters.OnParamChange(kParamGain, 6.5, false);
    EXPECT_EQ(engine.GainDb.load(), 6.5);
    EXPECT_TRUE(parameters.GainChanged.load());
    parameters.OnParamChange(kParamVelocitySensitivity, 37.0, false);
    EXPECT_FLOAT_EQ(engine.Midi.VelocitySensitivity.load(), 0.37f);
}

TEST_F(ParametersFixture, NothingBeforeReadyOrDuringALoad)
{
    parameters.Ready = false;
    parameters.OnParamChange(kParamGain, 6.0, false);
    EXPECT_EQ(engine.GainDb.load(), 0.0);
    parameters.Ready = true;
    std::atomic<bool> busy{true};
    parameters.LoadBusy = &busy;
    parameters.OnParamChange(kParamGain, 6.0, false);
    EXPECT_EQ(engine.GainDb.load(), 0.0);
}

TEST_F(ParametersFixture, LoadedSensitivityWinsOverTheHost)
{
    parameters.OnParamChange(kParamVelocitySensitivity, 20.0, false);
    parameters.VelocityLoadedFromState(80.0);
    parameters.OnParamChange(kParamVelocitySensitivity, 20.0, false); // the host's next change
    EXPECT_EQ(parameters.VelocitySensitivityPercent.load(), 80.0);
    EXPECT_TRUE(parameters.PushVelocityToHost.load());
    parameters.PushVelocityToHostOnIdle();
    ASSERT_EQ(sentToHost.size(), 1u);
    EXPECT_EQ(sentToHost[0], std::make_pair(1, 0.8));
    EXPECT_FALSE(parameters.PushVelocityToHost.load());
    EXPECT_FLOAT_EQ(engine.Midi.VelocitySensitivity.load(), 0.8f);
}

TEST_F(ParametersFixture, EnvelopeParametersSetTheTargetsEditorHookOnlyFromEditor)
{
    std::vector<int> editorUpdates;
    parameters.EnvelopeEditorUpdate = [&](int index, double) { editorUpdates.push_back(index); };
    parameters.OnParamChange(kParamAttack, 50.0, false);
    EXPECT_NEAR(engine.Envelope.AttackX.GetTarget(), 0.5 / 3.0, 1e-12);
    parameters.OnParamChange(kParamSustain, 40.0, true);
    EXPECT_NEAR(engine.Envelope.SustainLevel.GetTarget(), 0.4, 1e-12);
    EXPECT_EQ(editorUpdates, std::vector<int>{kParamSustain});
}

} // namespace
} // namespace ZADRIX
