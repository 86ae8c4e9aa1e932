// The wave design device: the default cycle rendered as a periodic signal, the periodic signal's
// law on synthetic data, the stored curve and the record-length hook.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "devices/chain/chain_renderer.h"
#include "devices/wave_select/wave_designer_fixture.h"
#include "foundation/storage.h"

namespace ZADRIX::test
{
namespace
{

constexpr int kN = 4096;
constexpr int kTail = 2001;

TEST(WaveDesign, DefaultCycleRendersAsASteadyPeriodicSignal)
{
    DesignerChain chain;
    PelvonarWaveDesigner* design = chain.Design();
    ASSERT_NE(design, nullptr);
    ASSERT_EQ(design->mCurve.Points.size(), 4u);
    ASSERT_TRUE(chain.RenderDesigner());
    std::vector<double> out, right;
    ASSERT_TRUE(ChainProcessor::RenderDeviceAlone(*design->mRender, out, right));
    ASSERT_EQ(out.size(), static_cast<std::size_t>(kN + kTail));
    EXPECT_EQ(right, out);

    // The cycle's fixed ends are zeros; its quarter and three quarters are the extremes.
    EXPECT_NEAR(out[1024], 0.0, 1e-9);
    EXPECT_NEAR(out[3071], 0.0, 1e-9);
    EXPECT_NEAR(out[1024 + 2047 / 4], 1.0, 0.01);
    EXPECT_NEAR(out[1024 + 3 * 2047 / 4], -1.0, 0.01);
    for (std::size_t n = 0; n + 2047 < out.size(); ++n)
        ASSERT_NEAR(out[n], out[n + 2047], 1e-12) << n;
    for (double v : out)
        ASSERT_LE(std::abs(v), 1.0);
}

TEST(WaveDesign, PeriodicSignalLaw)
{
    // A ramp over the whole signal: the cycle is its middle half resampled.
    std::vector<double> data(kN);
    for (int i = 0; i < kN; ++i)
        data[static_cast<std::size_t>(i)] = static_cast<double>(i) / (kN - 1);
    const std::vector<double> out =
        PelvonarWaveDesigner::dsp::PeriodicSignal(data, kN, kTail, 0.25, 0.75, {});
    ASSERT_EQ(out.size(), static_cast<std::size_t>(kN + kTail));
    // Sample s + k is the cycle at phase k / (c - 1); the part before continues it backwards.
    EXPECT_DOUBLE_EQ(out[1024], -1.0);
    EXPECT_DOUBLE_EQ(out[1024 + 2047], 1.0);
    EXPECT_NEAR(out[0], 2.0 * 1023.0 / 2047.0 - 1.0, 1e-12);

    struct Case
    {
        const char* name;
        int n;
        double start, end;
    };
    const Case degenerate[] = {
        {"cycle shorter than two samples", 4, 0.25, 0.5},
        {"no signal", 0, 0.25, 0.75},
        {"range not a number", kN, std::numeric_limits<double>::quiet_NaN(), 0.75},
    };
    for (const Case& c : degenerate)
    {
        SCOPED_TRACE(c.name);
        const std::vector<double> silent =
            PelvonarWaveDesigner::dsp::PeriodicSignal(data, c.n, 10, c.start, c.end, {});
        for (double v : silent)
            EXPECT_EQ(v, 0.0);
    }
    // A stop request ends the render without a signal.
    EXPECT_TRUE(
        PelvonarWaveDesigner::dsp::PeriodicSignal(data, kN, kTail, 0.25, 0.75, [] { return true; }).empty());
}

TEST(WaveDesign, StoredCurveReloadsAndAMissingCurveKeepsTheCurrentOne)
{
    DesignerChain chain;
    PelvonarWaveDesigner* design = chain.Design();
    design->mCurve.Points[1]->yperc = 0.8;
    const std::string stored = design->DeviceToString();

    DesignerChain other;
    PelvonarWaveDesigner* loaded = other.Design();
    const std::string wrapped = MakeStorageString(PelvonarWaveDesigner::kStorageTag, stored);
    loaded->StorageItemToDevice(StorageProcessor::StorageItem(wrapped, ""), wrapped);
    EXPECT_DOUBLE_EQ(loaded->mCurve.Points[1]->yperc, 0.8);
    // The ends stay held at zero after a load, so the reloaded cycle writes the same text.
    for (const auto* end : {loaded->mCurve.Points.front().get(), loaded->mCurve.Points.back().get()})
        EXPECT_TRUE(end->fixedy);
    EXPECT_EQ(loaded->DeviceToString(), stored);

    const std::string empty =
        MakeStorageString(PelvonarWaveDesigner::kStorageTag, MakeStorageString("Other", "1"));
    loaded->StorageItemToDevice(StorageProcessor::StorageItem(empty, ""), empty);
    EXPECT_DOUBLE_EQ(loaded->mCurve.Points[1]->yperc, 0.8);
    EXPECT_EQ(loaded->mCurve.Points.size(), 4u);
}

TEST(WaveDesign, RecordLengthHook)
{
    struct Case
    {
        const char* name;
        bool changed;
        double factor;
        double expectInner;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"unchanged", false, 2.0, 0.25},
        {"doubled", true, 2.0, 0.5},
        {"factor not a number", true, nan, 0.25},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DesignerChain chain;
        PelvonarWaveDesigner* design = chain.Design();
        design->UpdateRecordLength(c.changed, c.factor);
        EXPECT_DOUBLE_EQ(design->mCurve.Points[1]->xperc, c.expectInner);
        EXPECT_DOUBLE_EQ(design->mCurve.Points.front()->xperc, 0.0);
        EXPECT_DOUBLE_EQ(design->mCurve.Points.back()->xperc, 1.0);
    }
}

} // namespace
} // namespace ZADRIX::test
