// The distortion: its lanes, default table and stored text, the waveshaper's identities and
// half-cycle normalisation, the inverted morph curve, the change test and the designer text hooks.

#include <gtest/gtest.h>

#include <cmath>

#include "devices/distortion/distortion_model.h"
#include "devices/effect_common/effect_fixture.h"
#include "devices/effect_common/expect_lane.h"

namespace ZADRIX::test
{
namespace
{

// A table text of analytic waves: (position, type) pairs.
std::string TableText(std::initializer_list<std::pair<const char*, int>> waves)
{
    // Each pair becomes one Wave group holding a fixed ZadrixWave field, the position text exactly
    // as passed and the type as decimal text; groups follow in the order given.
    std::string value;
    for (const auto& [pos, type] : waves)
        value +=
            MakeStorageString("Wave", MakeStorageString("ZadrixWave", "1") + MakeStorageString("Pos", pos) +
                                          MakeStorageString("WFT", std::to_string(type)));
    // SnapToFullWave is always written as 0, so every table built here has snapping off.
    return MakeStorageString("WaveTableStorage", value + MakeStorageString("SnapToFullWave", "0"));
}

void SetTable(PelvonarDistortion& d, const std::string& text)
{
    // The same text serves as the storage item and as the second argument; the call replaces the
    // device's whole table, so a test sets it before rendering.
    d.mWaveTable.StringToWaveTable(StorageProcessor::StorageItem(text, ""), text);
}

struct DistortionChain : EffectChain<PelvonarDistortion>
{
    explicit DistortionChain(int record = 2000) : EffectChain<PelvonarDistortion>(record)
    {
        distortion = Effect();
        // Two tones at 48 kHz, 110 Hz at 0.6 plus 370 Hz at 0.3, so the sum never exceeds 0.9 in
        // magnitude.
        input = Sine(110.0, 48000.0, static_cast<std::size_t>(Length()), 0.6);
        const std::vector<double> second = Sine(370.0, 48000.0, input.size(), 0.3);
        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] += second[i];
        Play(input);
    }
    // Not owned here: it points into the chain, so each test uses it only while its chain exists.
    PelvonarDistortion* distortion = nullptr;
    std::vector<double> input;
};

TEST(DistortionLanes, Table)
{
    DistortionChain chain;
    const PelvonarDistortion& d = *chain.distortion;
    // Six lanes; morph and amount are the last two, both ranging 0 to 1 with default 0.
    ASSERT_EQ(d.mDeviceAutomations.size(), 6u);
    ExpectLane(*d.mDeviceAutomations[4],
               {"DISTORT:DA_WaveMorph", "WaveTableMorph", "WT", "", 0.0, 1.0, 0.0, 0.0, 1.0, 300, 0.33, 1.0},
               0.0);
    ExpectLane(*d.mDeviceAutomations[5],
               {"DISTORT:DA_Amount", "DistortionAmount", "Dist", "", 0.0, 1.0, 0.0, 0.0, 1.0, 300, 0.33, 1.0},
               0.0);
    EXPECT_EQ(d.mMorphLane->Title, "WaveTable Morph:");
    EXPECT_EQ(d.mAmountLane->Title, "Distortion Amount:");
}

TEST(DistortionTable, DefaultTableAndStoredText)
{
    // Filled inside the block so the first chain is gone before the load, which must then rebuild
    // everything from the text alone.
    std::string text;
    {
        DistortionChain chain;
        const WaveTable& table = chain.distortion->mWaveTable;
        ASSERT_EQ(table.Waves.size(), 6u);
        // EXPECT_EQ below means each stored position must equal these doubles exactly, not merely
        // within a tolerance.
        const double positions[] = {0,
                                    0.1830832660198212,
                                    0.3844791948795319,
                                    0.5858750939369202,
                                    0.7851055264472961,
                                    0.9648460149765015};
        const WaveTable::WaveFunctionType types[] = {WaveTable::Linear,      WaveTable::Steps16,
                                                     WaveTable::CosineSteps, WaveTable::SignedSquare,
                                                     WaveTable::AtanClip,    WaveTable::HardClip};
        for (std::size_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ(table.Waves[i]->Pos, positions[i]);
            EXPECT_EQ(table.Waves[i]->WFT, types[i]);
        }
        EXPECT_FALSE(table.SnapToFullWave);
        const std::string own = chain.distortion->DeviceToString();
        // rfind from 0 is a prefix test: the device's own text opens with its table group.
        EXPECT_EQ(own.rfind("<DISTWaveTableEditor><WaveTableEditorGUI><WaveTable><WaveTableStorage>", 0), 0u);
        EXPECT_NE(own.find("<Pos>0.1830832660198212</Pos>"), std::string::npos);
        // Saving two waves instead of the default lets the load below show that a stored table
        // wins over the default.
        SetTable(*chain.distortion, TableText({{"0", 4}, {"1", 0}}));
        text = chain.main.DevicesToString();
    }
    EffectChain<PelvonarDistortion> loaded(2000, 48000.0, false);
    loaded.Load(text);
    ASSERT_NE(loaded.Effect(), nullptr);
    ASSERT_EQ(loaded.Effect()->mWaveTable.Waves.size(), 2u);
    // Type 4 reads back as Saw, and saving again reproduces the text.
    EXPECT_EQ(loaded.Effect()->mWaveTable.Waves[0]->WFT, WaveTable::Saw);
    EXPECT_EQ(loaded.main.DevicesToString(), text);

    // Without its own group a stored distortion keeps the default table.
    const std::size_t own = text.rfind("<DISTWaveTableEditor>");
    // Cuts from the last DISTWaveTableEditor tag up to the closing device tag, dropping the table
    // group and keeping the rest; six waves after loading mean the default was kept.
    const std::string bare = text.substr(0, own) + text.substr(text.rfind("</QX-DIST>"));
    EffectChain<PelvonarDistortion> plain(2000, 48000.0, false);
    plain.Load(bare);
    ASSERT_NE(plain.Effect(), nullptr);
    EXPECT_EQ(plain.Effect()->mWaveTable.Waves.size(), 6u);
}

TEST(DistortionRender, Identities)
{
    struct Case
    {
        const char* name;
        std::string table;
        double amount;
    };
    // Amount 0 must pass the input for any table, and the ramp wave must pass it even at full
    // amount, sample by sample to 1e-6.
    const Case cases[] = {
        {"amount 0, default table", PelvonarDistortion::DefaultWaveTableText(), 0.0},
        {"amount 0, clipping table", TableText({{"0", 9}}), 0.0},
        {"ramp wave at amount 1", TableText({{"0", 8}}), 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DistortionChain chain;
        SetTable(*chain.distortion, c.table);
        chain.distortion->mAmountLane->Value = c.amount;
        const Stereo out = chain.Render();
        ASSERT_EQ(out.L.size(), chain.input.size());
        for (std::size_t i = 0; i < out.L.size(); ++i)
            ASSERT_NEAR(out.L[i], chain.input[i], 1e-6) << i;

        // Silence after a loud render must come out exactly zero, so nothing of the earlier signal
        // or any offset leaks through.
        chain.Play(std::vector<double>(chain.input.size(), 0.0));
        EXPECT_EQ(Peak(chain.Render().L), 0.0);
    }
}

TEST(DistortionRender, HalfCyclesAreNormalisedByTheirPeak)
{
    // A record of 9 with no tail gives exactly nine output samples, one per value of x.
    DistortionChain chain(9);
    chain.main.mTailLength = 0;
    // Signed square: the output is x |x| / |e|, e the half-cycle's peak.
    SetTable(*chain.distortion, TableText({{"0", 14}}));
    chain.distortion->mAmountLane->Value = 1.0;
    const std::vector<double> x = {0.2, 0.5, 0.3, -0.1, -0.4, -0.2, 0.0, 0.25, 0.1};
    chain.Play(x);
    const Stereo out = chain.Render();
    // The first half-cycle by its running extreme, every later one by its whole peak; a zero keeps
    // the peak before it.
    const double e[] = {0.2, 0.5, 0.5, 0.4, 0.4, 0.4, 0.4, 0.25, 0.25};
    ASSERT_EQ(out.L.size(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(out.L[i], x[i] * std::abs(x[i]) / e[i], 1e-6) << i;
}

TEST(DistortionRender, MorphCurveIsReadUpsideDown)
{
    DistortionChain chain;
    PelvonarDistortion& d = *chain.distortion;
    // Ramp at position 0 and clip at position 1 at full amount, so morph 0 and morph 1 give
    // different outputs.
    SetTable(d, TableText({{"0", 8}, {"1", 9}}));
    d.mAmountLane->Value = 1.0;
    d.mMorphLane->Value = 0.0;
    const Stereo ramp = chain.Render();
    d.mMorphLane->Value = 1.0;
    const Stereo clip = chain.Render();
    ASSERT_NE(ramp.L, clip.L);

    // A flat curve at 1 renders exactly like lane value 0, and one at 0 like lane value 1: the
    // curve is read inverted.
    SetFlatCurve(*d.mMorphLane, 1.0);
    EXPECT_EQ(chain.Render().L, ramp.L);
    SetFlatCurve(*d.mMorphLane, 0.0);
    EXPECT_EQ(chain.Render().L, clip.L);
}

TEST(DistortionModel, ChangeTestFollowsTheTableText)
{
    DistortionChain chain;
    PelvonarDistortion& d = *chain.distortion;
    chain.main.SaveDeviceStates();
    EXPECT_TRUE(d.mRender->IsEqual(d));
    // The snapshot from SaveDeviceStates first matches; flipping one wave's Invert touches only
    // the table, yet the comparison fails, so it covers the table's contents.
    d.mWaveTable.Waves[1]->Invert = true;
    EXPECT_FALSE(d.mRender->IsEqual(d));
}

TEST(DistortionDesigner, TextHooksRoundTripTheDesignerChain)
{
    DistortionChain chain;
    PelvonarDistortion& d = *chain.distortion;
    // The owner is set before InitDevices; the read hook below is checked to set it back.
    chain.designer.mOwnerDevice = &d;
    chain.designer.InitDevices();
    const std::size_t devices = chain.designer.GetAllDevices().size();
    ASSERT_GT(devices, 0u);

    // The write hook gives only the designer group: it starts with <OSCWaveDesigner> and holds no
    // QX-Devices text.
    const std::string designer = d.mWaveTable.mCallbacks.DesignerToStringFunc();
    EXPECT_EQ(designer.rfind("<OSCWaveDesigner>", 0), 0u);
    EXPECT_EQ(designer.find("QX-Devices"), std::string::npos);

    // With the chain emptied and the owner cleared, the checks below pass only if the read hook
    // restores both, and writing again gives the same text.
    chain.designer.DeleteAllDevices();
    chain.designer.mOwnerDevice = nullptr;
    d.mWaveTable.mCallbacks.StringToDesignerFunc(designer, nullptr);
    EXPECT_EQ(chain.designer.mOwnerDevice, &d);
    EXPECT_EQ(chain.designer.GetAllDevices().size(), devices);
    EXPECT_EQ(d.mWaveTable.mCallbacks.DesignerToStringFunc(), designer);

    // A text without a designer chain leaves the chain alone.
    d.mWaveTable.mCallbacks.StringToDesignerFunc("<Other>1</Other>", nullptr);
    EXPECT_EQ(chain.designer.GetAllDevices().size(), devices);

    // An edit in the table's own controls is reported as the device's edit.
    d.mChanged = false;
    d.mWaveTable.mCallbacks.UserInteractedFunc();
    EXPECT_TRUE(d.mChanged);
}

} // namespace
} // namespace ZADRIX::test
