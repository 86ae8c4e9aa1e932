#include "analysis/device_chain_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "analysis/synthetic_kick.h"
#include "devices/chain/device_context.h"
#include "devices/envelope/envelope_model.h"
#include "devices/oscillator/oscillator_model.h"
#include "devices/samples/sample_modifier.h"
#include "foundation/storage.h"

namespace ZADRIX
{
namespace
{

// A sampler's device text as far as the wavetable build reads it: its sample modifier.
std::string SamplerText(bool inverted = false)
{
    SampleModifier::Values values;
    values.placeStart = 0;
    values.placeEnd = 24000;
    values.cropEnd = 24000;
    values.invert = inverted;
    return MakeStorageString("Sample-ID", "0123") + values.SampleModifierToString();
}

// A build over the synthetic kick with its own flags and a work area a little longer than the sound.
struct Build
{
    explicit Build(const test::SyntheticKick& kick = {})
    {
        build.AbortRequested = &abortRequested;
        build.Aborted = &aborted;
        build.Report = [this](const char* text) { reports.push_back(text); };
        build.SampleSignal = kick.Samples();
        build.Instrument.SampleRate = kick.Rate;
        build.Instrument.RecordLength = static_cast<int>(build.SampleSignal.size()) + 4800;
        build.SourceSamplerText = SamplerText();
    }

    // A chain-side oscillator and envelope for the fits after a successful Process.
    void UseDevices()
    {
        oscillator.Construct(nullptr, &context, nullptr, nullptr);
        envelope.Construct(nullptr, &context, nullptr, nullptr);
        build.Oscillator = &oscillator;
        build.Envelope = &envelope;
    }

    std::atomic<bool> abortRequested{false};
    std::atomic<bool> aborted{false};
    std::vector<std::string> reports;
    DeviceChainBuild build;
    DeviceContext context;
    PelvonarOscillator oscillator;
    PelvonarEnvelope envelope;
};

TEST(DeviceChainBuild, WorkerReportsEachStageAndStoresBothDevices)
{
    Build b;
    ASSERT_TRUE(b.build.Process());
    EXPECT_FALSE(b.aborted.load());
    EXPECT_EQ(b.reports,
              (std::vector<std::string>{"Analyzing Signal", "Building Envelopes", "Applying Phase",
                                        "Finalizing Curves", "Building Wavetable", "Store oscillator"}));
    EXPECT_EQ(b.build.OscillatorText.rfind("<QX-OSC>", 0), 0u);
    EXPECT_EQ(b.build.EnvelopeText.rfind("<QX-ENV>", 0), 0u);
    // The private devices are gone with the worker.
    EXPECT_EQ(b.build.Oscillator, nullptr);
    EXPECT_EQ(b.build.Envelope, nullptr);
    EXPECT_GE(b.build.ZeroCrossings.size(), 2u);
    EXPECT_EQ(b.build.Roi.AnchorStart, b.build.Result.startSample);
    EXPECT_EQ(b.build.Roi.AnchorEnd, b.build.Result.endSample);
    // The pitch curve falls: a kick's sweep.
    ASSERT_GE(b.build.PitchPoints.size(), 3u);
    EXPECT_GT(b.build.PitchPoints.front().y, b.build.PitchPoints.back().y);
}

TEST(DeviceChainBuild, PeakSetsTheOscillatorsVolume)
{
    test::SyntheticKick kick;
    kick.Peak = 0.5;
    // The analysis normalises to the largest sample, which the sweep reaches only nearly.
    Build b(kick);
    double peak = 0.0;
    for (double x : b.build.SampleSignal)
        peak = std::max(peak, std::fabs(x));
    for (double& x : b.build.SampleSignal)
        x *= 0.5 / peak;
    ASSERT_TRUE(b.build.Process());
    EXPECT_NEAR(b.build.Peak, 0.5, 1e-6);

    DeviceContext context;
    PelvonarOscillator stored;
    stored.Construct(nullptr, &context, nullptr, nullptr);
    const StorageProcessor::StorageItem root(b.build.OscillatorText, "");
    ASSERT_FALSE(root.children.empty());
    stored.mStringToDevice(*root.children.front(), b.build.OscillatorText);
    EXPECT_NEAR(stored.mMixVolLane->Value, -6.0206, 1e-3);
    EXPECT_DOUBLE_EQ(stored.PhaseStartPerc, std::clamp(b.build.PhaseStartPerc, 0.0, 1.0));
}

TEST(DeviceChainBuild, SoundWithoutTwoCrossingsAbortsAfterTheAnalysis)
{
    Build b;
    // One slow bump: no half cycle to measure.
    std::vector<double> bump(4800, 0.0);
    for (std::size_t i = 0; i < 2400; ++i)
        bump[1000 + i] = std::sin(3.141592653589793 * static_cast<double>(i) / 2400.0);
    b.build.SampleSignal = bump;
    EXPECT_FALSE(b.build.Process());
    EXPECT_TRUE(b.aborted.load());
    EXPECT_EQ(b.reports, std::vector<std::string>{"Analyzing Signal"});
    EXPECT_TRUE(b.build.OscillatorText.empty());
}

// Whatever a sampler holds, the worker ends: with finite devices or with an abort, never with a
// crash or a text of infinities.
TEST(DeviceChainBuild, HostileSignalsEndInDevicesOrAnAbort)
{
    const std::vector<double> kick = test::SyntheticKick{}.Samples();
    struct Case
    {
        const char* name;
        std::vector<double> signal;
    };
    std::vector<double> spiked = kick, clipped = kick, offset = kick, huge(48000 * 6);
    spiked[spiked.size() / 2] = std::numeric_limits<double>::quiet_NaN();
    spiked[spiked.size() / 3] = std::numeric_limits<double>::infinity();
    for (double& x : clipped)
        x = std::clamp(x * 40.0, -1.0, 1.0);
    for (double& x : offset)
        x += 0.5;
    for (std::size_t i = 0; i < huge.size(); ++i)
        huge[i] = kick[i % kick.size()];
    const Case cases[] = {
        {"empty", {}},
        {"one frame", {0.5}},
        {"a few frames", {0.0, 0.9, -0.9, 0.9, -0.9, 0.0}},
        {"silent", std::vector<double>(24000, 0.0)},
        {"denormal", std::vector<double>(24000, 1e-310)},
        {"not finite", spiked},
        {"clipped", clipped},
        {"offset", offset},
        {"six seconds", huge},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Build b;
        b.build.SampleSignal = c.signal;
        b.build.Instrument.RecordLength = std::max<int>(1, static_cast<int>(c.signal.size()));
        const bool built = b.build.Process();
        EXPECT_EQ(built, !b.aborted.load());
        if (!built) continue;
        EXPECT_TRUE(std::isfinite(b.build.PhaseStartPerc));
        for (const std::string* text : {&b.build.OscillatorText, &b.build.EnvelopeText})
        {
            EXPECT_FALSE(text->empty());
            for (const char* bad : {">nan", ">-nan", ">inf", ">-inf"})
                EXPECT_EQ(text->find(bad), std::string::npos) << bad;
        }
    }
}

TEST(DeviceChainBuild, CancelEndsTheWorkerWithoutDevices)
{
    Build b;
    b.abortRequested = true;
    EXPECT_FALSE(b.build.Process());
    EXPECT_TRUE(b.aborted.load());
    EXPECT_TRUE(b.build.OscillatorText.empty());
}

// Full-scale white noise, the same on every run.
std::vector<double> Noise(std::size_t length)
{
    std::vector<double> x(length);
    std::uint32_t seed = 12345;
    for (double& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<double>(seed) / 2147483648.0 - 1.0;
    }
    return x;
}

// A stop raised at any question of any stage ends the worker there: the run is cancelled without
// device texts, the stage (and the fit beside it) asks at most a few more times on its way out, and
// no later stage runs.
// Each stage is stopped at its first, middle and last question of a run without a stop; the flag is
// raised from inside the question, so the point of the stop does not depend on timing. The short
// kick reaches every stage; a second of noise, fitted exactly, leaves curves of thousands of points,
// whose repairs and texts then ask in the middle of their walks.
TEST(DeviceChainBuild, AStopAtAnyQuestionOfAnyStageEndsTheWorkerThere)
{
    test::SyntheticKick kick;
    kick.Seconds = 0.2;
    struct Case
    {
        const char* name;
        std::vector<double> signal;
        bool exactFits;
        std::vector<std::string> stages; // the stages stopped; all that ask when empty
    };
    const Case cases[] = {
        {"kick", kick.Samples(), false, {}},
        {"noise",
         Noise(48000),
         true,
         {"curves", "pitch repair", "gain repair", "oscillator text", "envelope text"}},
    };
    auto makeBuild = [](const Case& c)
    {
        auto b = std::make_unique<Build>();
        b->build.SampleSignal = c.signal;
        b->build.Instrument.RecordLength = static_cast<int>(c.signal.size()) + 4800;
        b->build.Options.SmoothPitch = !c.exactFits;
        b->build.Options.SmoothEnvelope = !c.exactFits;
        return b;
    };
    auto sideBySide = [](const std::string& a, const std::string& b)
    { return (a == "pitch fit" || a == "gain fit") && (b == "pitch fit" || b == "gain fit"); };
    std::map<std::string, int> kickCounts;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The stages by name, each with its number of questions in a whole run.
        std::map<std::string, int> asked;
        {
            const auto whole = makeBuild(c);
            std::mutex mutex;
            whole->build.WatchStops = [&](const char* stage)
            {
                const std::lock_guard lock(mutex);
                ++asked[stage];
            };
            ASSERT_TRUE(whole->build.Process());
        }
        std::vector<std::string> stages = c.stages;
        if (stages.empty())
        {
            for (const auto& [name, count] : asked)
                stages.push_back(name);
            EXPECT_EQ(stages,
                      (std::vector<std::string>{
                          "bands",         "crossings",   "curves",        "envelope text", "envelopes",
                          "gain envelope", "gain fit",    "gain repair",   "morph fit",     "oscillator text",
                          "phase",         "phase start", "pitch curve",   "pitch fit",     "pitch repair",
                          "points",        "ribbon",      "ribbon centre", "ribbon filter", "signal",
                          "tail",          "texts",       "wavetable"}));
            kickCounts = asked;
        }
        else
            // The long curves ask inside their walks, beyond the kick's questions on entering them.
            for (const std::string& stage : stages)
                EXPECT_GT(asked[stage], kickCounts[stage] + 1) << stage;

        for (const std::string& stage : stages)
        {
            const int count = asked[stage];
            for (const int at : {1, (count + 1) / 2, count})
            {
                SCOPED_TRACE(stage + " at question " + std::to_string(at) + " of " + std::to_string(count));
                const auto b = makeBuild(c);
                std::mutex mutex;
                int seen = 0;
                bool raised = false;
                std::vector<std::string> after;
                b->build.WatchStops = [&](const char* asking)
                {
                    const std::lock_guard lock(mutex);
                    if (raised)
                        after.push_back(asking);
                    else if (stage == asking && ++seen == at)
                    {
                        b->abortRequested = true;
                        raised = true;
                    }
                };
                EXPECT_FALSE(b->build.Process());
                EXPECT_TRUE(raised);
                EXPECT_TRUE(b->aborted.load());
                EXPECT_TRUE(b->build.OscillatorText.empty());
                EXPECT_TRUE(b->build.EnvelopeText.empty());
                for (const std::string& later : after)
                {
                    EXPECT_TRUE(later == stage || sideBySide(later, stage)) << later;
                    EXPECT_LE(std::count(after.begin(), after.end(), later), 6) << later;
                }
            }
        }
    }
}

TEST(DeviceChainBuild, ExactPitchFitKeepsEveryPointAndSmoothingThinsIt)
{
    Build b;
    ASSERT_TRUE(b.build.Process());
    b.UseDevices();
    b.build.Options.SmoothPitch = false;
    ASSERT_TRUE(b.build.UpdateDeviceCurves());
    const auto& exact = b.oscillator.mPitchCurve.Points;
    ASSERT_EQ(exact.size(), b.build.PitchPoints.size());
    EXPECT_EQ(exact.front()->xperc, 0.0);
    EXPECT_EQ(exact.back()->xperc, 1.0);
    for (std::size_t i = 0; i + 1 < exact.size(); ++i)
    {
        const auto& p = *exact[i];
        const auto& q = *exact[i + 1];
        if (q.yperc == p.yperc) continue;
        EXPECT_EQ(p.bxp, 1.0) << i;
        EXPECT_EQ(p.byp, q.yperc < p.yperc ? 1.0 : 0.0) << i;
    }

    const std::size_t exactCount = exact.size();
    b.build.Options.SmoothPitch = true;
    std::size_t previous = exactCount;
    for (const float amount : {0.001f, 0.005f, 0.02f})
    {
        b.build.Options.PitchSmoothAmount = amount;
        ASSERT_TRUE(b.build.UpdateDeviceCurves());
        const auto& points = b.oscillator.mPitchCurve.Points;
        EXPECT_LE(points.size(), previous) << amount;
        EXPECT_LT(points.size(), exactCount) << amount;
        EXPECT_EQ(points.front()->xperc, 0.0);
        EXPECT_EQ(points.back()->xperc, 1.0);
        EXPECT_TRUE(points.front()->fixedx && !points.front()->deleteable);
        EXPECT_TRUE(points.back()->fixedx && !points.back()->deleteable);
        previous = points.size();
    }
}

TEST(DeviceChainBuild, EnvelopeIsPinnedToZeroAtTheRegionsEnds)
{
    Build b;
    ASSERT_TRUE(b.build.Process());
    b.UseDevices();
    ASSERT_TRUE(b.build.UpdateDeviceCurves());
    const auto& points = b.envelope.mAmplitudeCurve.Points;
    const double L = b.build.Instrument.RecordLength;
    for (const uint64_t anchor : {b.build.Roi.AnchorStart, b.build.Roi.AnchorEnd})
    {
        const double x = static_cast<double>(anchor) / L;
        const auto it = std::find_if(points.begin(), points.end(),
                                     [x](const auto& p) { return std::fabs(p->xperc - x) <= 1e-4; });
        ASSERT_NE(it, points.end()) << anchor;
        EXPECT_EQ((*it)->yperc, 0.0);
        EXPECT_EQ((*it)->smooth, 0.0);
        EXPECT_TRUE((*it)->fixedx);
        EXPECT_FALSE((*it)->deleteable);
    }
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
    {
        if (points[i]->yperc <= 1e-6)
            EXPECT_EQ(points[i]->smooth, 0.0) << i;
        else
            EXPECT_EQ(points[i]->smooth, 0.02f) << i;
    }
}

TEST(DeviceChainBuild, FixStartAndFixEndAddFlatEnds)
{
    const std::vector<Point> points{{0.2, 0.7}, {0.6, 0.3}};
    const std::vector<Point> fixed = DeviceChainBuild::FixEnd(DeviceChainBuild::FixStart(points));
    ASSERT_EQ(fixed.size(), 4u);
    EXPECT_EQ(fixed.front().x, 0.0);
    EXPECT_EQ(fixed.front().y, 0.7);
    EXPECT_EQ(fixed.back().x, 1.0);
    EXPECT_EQ(fixed.back().y, 0.3);
    EXPECT_TRUE(DeviceChainBuild::FixStart({}).empty());
    EXPECT_EQ(DeviceChainBuild::FixStart({{0.0, 0.5}}).size(), 1u);
}

TEST(DeviceChainBuild, FrequencyMapsOntoTheOscillatorsKeys)
{
    DeviceChainBuild build;
    DeviceContext context;
    PelvonarOscillator oscillator;
    oscillator.Construct(nullptr, &context, nullptr, nullptr);
    // A4 is note 69: the inverse of the oscillator's own key mapping.
    const double y = build.FrequencyToY(440.0, oscillator.LowestNote(), oscillator.HighestNote());
    EXPECT_NEAR(y, oscillator.CurveYOfNote(69.0), 1e-12);
    build.Instrument.RecordLength = 0;
    EXPECT_EQ(build.TimeToX(1.0), 0.0);
    build.Instrument.RecordLength = 48000;
    build.Instrument.SampleRate = 48000;
    EXPECT_DOUBLE_EQ(build.TimeToX(0.25), 0.25);
}

// ---------------------------------------------------------------- wavetable

struct WaveBuild : Build
{
    WaveBuild()
    {
        UseDevices();
        build.Instrument.RecordLength = 4800;
        build.Instrument.DesignLength = 4096;
    }

    // A sine of period 100 whose cycles start at the even crossings 0, 100, 200, ...
    static std::vector<double> Sine(std::size_t cycles, double level)
    {
        std::vector<double> x(cycles * 100 + 1);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = level * std::sin(2.0 * 3.141592653589793 * static_cast<double>(i) / 100.0);
        return x;
    }
    static std::vector<double> Crossings(std::size_t cycles)
    {
        std::vector<double> z;
        for (std::size_t k = 0; k <= 2 * cycles; ++k)
            z.push_back(50.0 * static_cast<double>(k));
        return z;
    }
};

TEST(DeviceChainBuild, WavetableTakesEvenlySpreadCyclesWithTheirDesignerTexts)
{
    WaveBuild b;
    b.build.Options.MaxWaves = 3;
    const std::vector<double> signal = WaveBuild::Sine(9, 0.8);
    ASSERT_TRUE(b.build.buildWaveTableFromZCs(signal, WaveBuild::Crossings(9)));
    const auto& waves = b.oscillator.mWaveTable.Waves;
    ASSERT_EQ(waves.size(), 3u);
    const double positions[] = {0.0, 0.5, 1.0};
    const double starts[] = {0.0, 400.0, 800.0}; // kept cycles 0, 4 and 8
    for (std::size_t i = 0; i < 3; ++i)
    {
        const WaveTable::Wave& wave = *waves[i];
        EXPECT_EQ(wave.WFT, WaveTable::Sampled);
        EXPECT_EQ(wave.Pos, positions[i]);
        EXPECT_TRUE(wave.NormalizeWave && wave.ZeroOffset);
        EXPECT_DOUBLE_EQ(wave.WaveBlend, 0.05);
        EXPECT_EQ(wave.LibrarySample, nullptr);

        // The designer text: the sampler copy moved so the cycle starts at 20 % of the render,
        // and the wave select device's grab around it.
        const std::string& text = wave.WaveDesignerStorage;
        const StorageProcessor::StorageItem root(text, "");
        const auto* designer = root.GetSIByTag("OSCWaveDesigner", false);
        ASSERT_NE(designer, nullptr);
        const auto* sampler = designer->GetSIByTag("QX-SMPLR", false);
        ASSERT_NE(sampler, nullptr);
        std::string values = sampler->GetVal(text, "SampleModifier");
        SampleModifier::Values moved;
        moved.StringToSampleModifier(values);
        const double move = 0.2 * 4096 - starts[i];
        EXPECT_DOUBLE_EQ(moved.placeStart, move);
        EXPECT_FALSE(moved.invert);
        const auto* selector = designer->GetSIByTag("QX-WS", false);
        ASSERT_NE(selector, nullptr);
        const auto* grab = selector->GetSIByTag("WaveGrab", true);
        ASSERT_NE(grab, nullptr);
        EXPECT_NEAR(grab->GetValAsDouble(text, "WaveStart"), 0.2, 1e-12);
        EXPECT_NEAR(grab->GetValAsDouble(text, "WaveEnd"), (starts[i] + 100.0 + move) / 4096.0, 1e-12);
    }
    // The morph lane steps through the waves from the first cycle's centre to the last one's.
    const auto& morph = b.oscillator.mWaveTableMorphLane->Curve.Points;
    ASSERT_GE(morph.size(), 2u);
    EXPECT_EQ(morph.front()->xperc, 0.0);
    EXPECT_NEAR(morph.front()->yperc, 1.0, 1e-9);
    EXPECT_NEAR(morph.back()->yperc, 0.0, 1e-9);
}

// The sampler values the first wave's designer chain stores: where the copy of its cycle plays.
SampleModifier::Values FirstWaveSampler(const WaveBuild& b)
{
    const std::string& text = b.oscillator.mWaveTable.Waves[0]->WaveDesignerStorage;
    std::string values =
        StorageProcessor::StorageItem(text, "").GetSIByTag("QX-SMPLR", true)->GetVal(text, "SampleModifier");
    SampleModifier::Values stored;
    stored.StringToSampleModifier(values);
    return stored;
}

TEST(DeviceChainBuild, WavetableEdgeCases)
{
    {
        // A negative first half: the copy plays upside down, so every wave starts upwards.
        WaveBuild b;
        const std::vector<double> signal = WaveBuild::Sine(1, -0.8);
        ASSERT_TRUE(b.build.buildWaveTableFromZCs(signal, WaveBuild::Crossings(1)));
        ASSERT_EQ(b.oscillator.mWaveTable.Waves.size(), 1u);
        EXPECT_EQ(b.oscillator.mWaveTable.Waves[0]->Pos, 0.0); // a single wave at morph 0
        const SampleModifier::Values moved = FirstWaveSampler(b);
        EXPECT_TRUE(moved.invert);
    }
    {
        // At 96 kHz the analysed signal counts twice the samples of the sampler's stored positions,
        // which count samples at 48 kHz at every rate: the cycle still lands at 20 % of the render.
        WaveBuild b;
        b.build.Instrument.SampleRate = 96000.0;
        ASSERT_TRUE(b.build.buildWaveTableFromZCs(WaveBuild::Sine(1, 0.8), WaveBuild::Crossings(1)));
        ASSERT_EQ(b.oscillator.mWaveTable.Waves.size(), 1u);
        const SampleModifier::Values moved = FirstWaveSampler(b);
        EXPECT_DOUBLE_EQ(moved.placeStart, 0.2 * 4096 / 2.0);
    }
    {
        // Cycles below 0.005 are no waves; nothing kept leaves the table empty, still a success.
        WaveBuild b;
        ASSERT_TRUE(b.build.buildWaveTableFromZCs(WaveBuild::Sine(4, 0.004), WaveBuild::Crossings(4)));
        EXPECT_TRUE(b.oscillator.mWaveTable.Waves.empty());
    }
    {
        // Fewer than three crossings leave the table as it was.
        WaveBuild b;
        const std::size_t before = b.oscillator.mWaveTable.Waves.size();
        ASSERT_TRUE(b.build.buildWaveTableFromZCs(WaveBuild::Sine(1, 0.8), {0.0, 50.0}));
        EXPECT_EQ(b.oscillator.mWaveTable.Waves.size(), before);
    }
    {
        // "Max Waves" 1 with many cycles: one wave, the first cycle.
        WaveBuild b;
        b.build.Options.MaxWaves = 1;
        ASSERT_TRUE(b.build.buildWaveTableFromZCs(WaveBuild::Sine(6, 0.8), WaveBuild::Crossings(6)));
        ASSERT_EQ(b.oscillator.mWaveTable.Waves.size(), 1u);
        EXPECT_EQ(b.oscillator.mWaveTable.Waves[0]->Pos, 0.0);
    }
    {
        // A cancel before a wave ends the build.
        WaveBuild b;
        b.abortRequested = true;
        EXPECT_FALSE(b.build.buildWaveTableFromZCs(WaveBuild::Sine(4, 0.8), WaveBuild::Crossings(4)));
    }
}

} // namespace
} // namespace ZADRIX
