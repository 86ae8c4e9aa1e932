// Whole-chain renders: how a tree of devices mixes, the silent chain and the tail fade.

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "chain_fixture.h"
#include "devices/chain/render_bound.h"
#include "devices/dsp/render_buffer.h"
#include "foundation/note_text.h"
#include "foundation/program_globals.h"
#include "framework/shell/iplug_api_base.h"
#include "ui/notice.h"

namespace ZADRIX::test
{
namespace
{

TestGenerator* Generator(ChainFixture& f, double level, PelvonarDevice* parent = nullptr)
{
    auto* g = f.Add<TestGenerator>(parent);
    g->Level = level;
    return g;
}

TestHalfEffect* AddToBand(ChainFixture& f, TestBandSplit* split, int band)
{
    split->ShowBand(band);
    auto* effect = f.Add<TestHalfEffect>(split);
    split->ShowBand(0);
    return effect;
}

TEST(ChainMixing, TreeTable)
{
    struct Case
    {
        const char* name;
        std::function<void(ChainFixture&)> build;
        double expected; // every sample of the record, both channels
    };
    const Case cases[] = {
        {"one generator", [](ChainFixture& f) { Generator(f, 1.0); }, 1.0},
        {"a series: the effect halves what came before",
         [](ChainFixture& f)
         {
             Generator(f, 1.0);
             f.Add<TestHalfEffect>();
         },
         0.5},
        {"an effect before the generator works on silence",
         [](ChainFixture& f)
         {
             f.Add<TestHalfEffect>();
             Generator(f, 1.0);
         },
         1.0},
        {"generators add",
         [](ChainFixture& f)
         {
             Generator(f, 1.0);
             Generator(f, 0.25);
         },
         1.25},
        {"children replace their parent's output",
         [](ChainFixture& f) { f.Add<TestHalfEffect>(Generator(f, 1.0)); }, 0.5},
        {"a parent switched off silences its children",
         [](ChainFixture& f)
         {
             Generator(f, 1.0);
             auto* off = f.Add<TestHalfEffect>();
             off->mDeviceIsOn = false;
             Generator(f, 0.25, off);
         },
         1.0},
        {"only soloed devices sound",
         [](ChainFixture& f)
         {
             Generator(f, 1.0);
             f.main.SetDeviceSolo(Generator(f, 0.25), true, false);
         },
         0.25},
        {"a soloed device sounds even when switched off",
         [](ChainFixture& f)
         {
             Generator(f, 1.0);
             auto* g = Generator(f, 0.25);
             g->mDeviceIsOn = false;
             f.main.SetDeviceSolo(g, true, false);
         },
         0.25},
        {"a soloed child under an unsoloed parent is silent",
         [](ChainFixture& f) { f.main.SetDeviceSolo(f.Add<TestHalfEffect>(Generator(f, 1.0)), true, false); },
         0.0},
        {"soloing a parent with its sub-tree",
         [](ChainFixture& f)
         {
             auto* g = Generator(f, 1.0);
             f.Add<TestHalfEffect>(g);
             Generator(f, 0.25);
             f.main.SetDeviceSolo(g, true, true);
         },
         0.5},
        {"a generator child under a mix-0 effect is still heard",
         [](ChainFixture& f)
         {
             Generator(f, 1.0);
             auto* dry = f.Add<TestHalfEffect>();
             dry->mMixVolLane->Value = 0.0;
             Generator(f, 0.25, dry);
         },
         1.25},
        {"a band split sums its bands",
         [](ChainFixture& f)
         {
             Generator(f, 1.0);
             AddToBand(f, f.Add<TestBandSplit>(), 0);
         },
         0.25 * 0.5 + 0.75},
        {"devices of the band not shown are rendered too",
         [](ChainFixture& f)
         {
             Generator(f, 1.0);
             AddToBand(f, f.Add<TestBandSplit>(), 1);
         },
         0.25 + 0.75 * 0.5},
        {"a soloed split hears only its branches with soloed devices",
         [](ChainFixture& f)
         {
             f.main.SetDeviceSolo(Generator(f, 1.0), true, false);
             auto* split = f.Add<TestBandSplit>();
             AddToBand(f, split, 0);
             auto* soloed = AddToBand(f, split, 1);
             f.main.SetDeviceSolo(split, true, false);
             f.main.SetDeviceSolo(soloed, true, false);
         },
         0.75 * 0.5},
    };
    for (const Case& c : cases)
    {
        ChainFixture f;
        c.build(f);
        ASSERT_TRUE(f.Render()) << c.name;
        ASSERT_TRUE(f.audio.Take()) << c.name;
        ASSERT_EQ(f.audio.Left.size(), 1000u) << c.name;
        EXPECT_NEAR(f.audio.Left.front(), c.expected, 1e-12) << c.name;
        // Up to the 3 ms that fade a loud end out.
        EXPECT_NEAR(f.audio.Left[1000 - 145], c.expected, 1e-12) << c.name;
        EXPECT_EQ(f.audio.Left, f.audio.Right) << c.name;
        EXPECT_NEAR(f.audio.Peak, c.expected, 1e-12) << c.name;
    }
}

// Band splits nested each in the shown band of the one before: every device is built once into
// the processing tree, whatever the depth, and the chain sounds as the mixing rules say. A split's
// shown band listed as its own chain as well as its branch once doubled the tree at every level.
TEST(ChainMixing, NestedBandSplitsBuildEachDeviceOnce)
{
    constexpr int kLevels = 6;
    ChainFixture f;
    Generator(f, 1.0);
    PelvonarDevice* parent = nullptr;
    for (int level = 0; level < kLevels; ++level)
        parent = f.Add<TestBandSplit>(parent);
    ASSERT_NE(f.Add<TestHalfEffect>(parent), nullptr);
    ASSERT_TRUE(f.Render());
    ASSERT_TRUE(f.audio.Take());

    std::set<const ChainProcessor::ProcItem*> nodes;
    std::size_t deviceNodes = 0;
    std::function<void(const ChainProcessor::ProcItem&)> walk = [&](const ChainProcessor::ProcItem& node)
    {
        if (!nodes.insert(&node).second) return;
        if (node.mDevice) ++deviceNodes;
        for (const auto& child : node.mChain)
            walk(*child);
        for (const auto& branch : node.mBranches)
            walk(*branch);
    };
    walk(*f.main.mProcessor.mEngine.mChainProcessor.mRoot);
    EXPECT_EQ(deviceNodes, static_cast<std::size_t>(kLevels) + 2);

    // Innermost, the shown band is halved; each split passes its other band as it is.
    double expected = TestBandSplit::kBandShare[0] * 0.5 + TestBandSplit::kBandShare[1];
    for (int level = 1; level < kLevels; ++level)
        expected = TestBandSplit::kBandShare[0] * expected + TestBandSplit::kBandShare[1];
    EXPECT_NEAR(f.audio.Left.front(), expected, 1e-12);
    EXPECT_EQ(f.audio.Left, f.audio.Right);
}

TEST(ChainMixing, EmptyChainRendersSilence)
{
    ChainFixture f;
    ASSERT_TRUE(f.Render());
    ASSERT_TRUE(f.audio.Take());
    EXPECT_EQ(f.audio.Left, std::vector<double>(1000, 0.0));
    EXPECT_EQ(f.audio.Right, std::vector<double>(1000, 0.0));
    EXPECT_EQ(f.main.mProcessor.mPeak, 0.0);
}

TEST(ChainMixing, OscillogramsShowEachDeviceAndTheChain)
{
    ChainFixture f;
    auto* g = Generator(f, 0.5);
    auto* half = f.Add<TestHalfEffect>();
    auto* split = f.Add<TestBandSplit>();
    split->ShowBand(1);
    int afterRender = 0, ready = 0;
    g->mAfterProcessFunc = [&afterRender] { ++afterRender; };
    f.main.mProcessor.AudioReady = [&ready] { ++ready; };
    ASSERT_TRUE(f.Render());
    EXPECT_EQ(afterRender, 1);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(g->mRender.mDrawAudio, std::vector<double>(1000, 0.5));
    EXPECT_EQ(half->mRender.mDrawAudio, std::vector<double>(1000, 0.25));
    EXPECT_EQ(split->mRender.mDrawAudio, std::vector<double>(1000, 0.25 * 0.75)) << "the band shown";
    const std::vector<double>& chain = f.main.mProcessor.mDrawAudio;
    ASSERT_EQ(chain.size(), 1000u);
    EXPECT_EQ(std::vector<double>(chain.begin(), chain.end() - 144), std::vector<double>(856, 0.25))
        << "the played signal, up to its faded end";
    EXPECT_EQ(chain.back(), 0.0);
    EXPECT_TRUE(f.main.mProcessor.mDrawAudioChanged);
}

// The plug-in's idle side hears of a finished render at once: the render task wakes it (here a
// run loop's descriptor), so the hand-over does not wait for the next idle tick. A render asked for
// outside a pass asks for one too (a device's add asks for its render); inside the pass that starts
// the render nothing wakes it again.
TEST(ChainRender, AFinishedRenderWakesTheIdleSide)
{
    struct Plug : IPlugAPIBase
    {
        Plug() : IPlugAPIBase(Config{}) {}
        void SendToHost(const HostNotification&) override {}
        void OnIdle() override
        {
            if (Pass) Pass();
        }
        std::function<void()> Pass;
    } plug;
    plug.HandIdleToRunLoop();
    ASSERT_GE(plug.IdleWakeFd(), 0);
    auto woken = [&]
    {
        pollfd p{plug.IdleWakeFd(), POLLIN, 0};
        return poll(&p, 1, 0) == 1;
    };
    ChainFixture f;
    f.hub.PlugAPI = &plug;
    Generator(f, 0.5);
    EXPECT_TRUE(woken()) << "the added device asks for its render's pass";
    plug.OnIdleWakeFd(); // taken with nothing to do yet
    EXPECT_FALSE(woken());
    bool handedOver = false;
    plug.Pass = [&]
    {
        f.main.OnIdle();
        handedOver = f.main.mProcessor.Process().HandedOver || handedOver; // starts the render
    };
    f.main.mProcessor.UpdateKick();
    EXPECT_TRUE(woken()) << "the request asks for a pass";
    plug.OnIdleWakeFd();
    f.main.mProcessor.WaitForRender();
    EXPECT_TRUE(woken()) << "the finished render asks for the pass that hands it over";
    plug.Pass = [&] { handedOver = f.main.mProcessor.Process().HandedOver || handedOver; };
    plug.OnIdleWakeFd();
    EXPECT_TRUE(handedOver);
}

// A render writes into the buffers of the render before it when the length stays or comes down
// (no fresh memory), and lets go of what a very long sound needed once the length has come down
// to a fraction of it, so that one such render does not hold its memory for the instance's life.
TEST(ChainRender, BuffersStayAtALengthAndShrinkWhenItComesDown)
{
    constexpr int kLong = 12 * 48000, kShort = 4800;
    ChainFixture f(kLong);
    TestGenerator* generator = Generator(f, 1.0);
    auto* effect = f.Add<TestHalfEffect>(generator);
    DeviceDSP& g = *generator->mDSP;
    DeviceDSP& e = *effect->mDSP;
    AudioRenderEngine& engine = f.main.mProcessor.mEngine;
    ChainProcessor::Scratch& scratch = engine.mChainProcessor.mScratch;
    auto render = [&](int length)
    {
        f.main.SetRecordLength(length);
        f.main.SaveDeviceStates();
        ASSERT_TRUE(engine.Render(&f.main, length));
        ASSERT_EQ(engine.mRenderL[length / 2], 0.5);
    };
    render(kShort);
    ASSERT_EQ(scratch.Levels.size(), 2u);
    // The sound's buffers (record and tail), then the pictures the render makes (the record).
    const std::vector<const std::vector<double>*> buffers = {
        &engine.mRenderL,        &engine.mRenderR,        &scratch.OutL, &scratch.OutR,
        &scratch.Levels[0].WetL, &scratch.Levels[0].WetR, &g.mNextDraw,  &e.mNextDraw};
    const std::size_t pictures = 2;

    render(kLong);
    std::vector<const double*> storage;
    for (const std::vector<double>* buffer : buffers)
        storage.push_back(buffer->data());
    render(kLong);
    for (std::size_t i = 0; i < buffers.size(); ++i)
        EXPECT_EQ(buffers[i]->data(), storage[i]) << "buffer " << i << " moved at the same length";
    // Down to a length whose buffers are more than half of the long one's: no new storage.
    render(kLong * 3 / 4);
    for (std::size_t i = 0; i < buffers.size(); ++i)
        EXPECT_EQ(buffers[i]->data(), storage[i]) << "buffer " << i << " moved at a shorter length";

    render(kShort);
    for (std::size_t i = 0; i < buffers.size(); ++i)
    {
        const std::size_t needed =
            static_cast<std::size_t>(kShort + (i + pictures < buffers.size() ? f.main.mTailLength : 0));
        EXPECT_EQ(buffers[i]->size(), needed) << "buffer " << i;
        EXPECT_LE(buffers[i]->capacity(), 2 * needed) << "buffer " << i << " kept the long sound's memory";
    }
}

// What a render needs only while it runs is the chain's, lent to each device in turn: after a
// render no device holds a buffer of the sound's length but what it shows (its oscillogram and the
// outputs it is drawn from), so that memory grows with the length, not with devices x length.
TEST(ChainRender, DevicesKeepOnlyWhatTheyShowAfterARender)
{
    constexpr int kLength = 48000;
    ChainFixture f(kLength);
    auto* generator = Generator(f, 1.0);
    auto* child = f.Add<TestHalfEffect>(generator);
    auto* split = f.Add<TestBandSplit>();
    auto* inBand = AddToBand(f, split, 1);
    ASSERT_TRUE(f.Render());
    ASSERT_TRUE(f.audio.Take());
    EXPECT_NEAR(f.audio.Left.front(), 0.5 * (0.25 + 0.75 * 0.5), 1e-12);
    for (PelvonarDevice* device : std::initializer_list<PelvonarDevice*>{generator, child, split, inBand})
    {
        SCOPED_TRACE(device->Name());
        const DeviceDSP& dsp = *device->mDSP;
        for (const std::vector<double>* buffer : {&dsp.mInL, &dsp.mInR, &dsp.mOutL, &dsp.mOutR})
            EXPECT_EQ(buffer->capacity(), 0u);
    }
}

TEST(ChainRenderBound, SoundAndPictureBytesTable)
{
    struct Case
    {
        const char* name;
        RenderShape shape;
        std::size_t perSample; // bytes a sample of the sound's own buffers
        bool fits;
        std::size_t pictureFactor;
    };
    constexpr std::size_t k16sAt192k = 16 * 192000, k32sAt192k = 32 * 192000, k32sAt48k = 32 * 48000;
    // 8 bars at 20 BPM: the longest work length a factory sound takes, at the highest rate.
    constexpr std::size_t k96sAt192k = 96 * 192000;
    const Case cases[] = {
        {"nothing to render", {0, 0, 0, 0, 0}, 64, true, 1},
        {"the longest factory sound at 192 kHz, one level of children",
         {k96sAt192k, 2001, 1, 0, 11},
         80,
         true,
         128},
        {"256 devices at 32 s at 192 kHz: the devices cost the sound nothing",
         {k32sAt192k, 4000, 0, 0, 256},
         64,
         true,
         1024},
        {"a band split per level, 16 levels, 16 s at 96 kHz", {k16sAt192k / 2, 0, 16, 16, 48}, 832, true, 64},
        {"8 columns of 32 nested devices at 16 s at 96 kHz",
         {k16sAt192k / 2, 2001, 31, 0, 256},
         560,
         true,
         256},
        {"32 levels of children at 32 s at 192 kHz", {k32sAt192k, 0, 32, 0, 33}, 576, false, 128},
        {"32 levels of children at 32 s at 48 kHz", {k32sAt48k, 0, 32, 0, 33}, 576, true, 32},
        {"a record of a billion samples", {std::size_t{1} << 30, 0, 0, 0, 1}, 64, false, 512},
        {"2 devices at 1 s at 48 kHz: pictures at every sample", {48000, 2400, 1, 0, 2}, 80, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SoundBytesPerSample(c.shape), c.perSample);
        EXPECT_EQ(SoundFitsTheBound(c.shape), c.fits);
        const std::size_t factor = PictureFactor(c.shape);
        EXPECT_EQ(factor, c.pictureFactor);
        EXPECT_LE(c.shape.Pictures * PictureBytes(c.shape.Record, factor), kMaxPictureBytes);
        if (factor > 2)
            EXPECT_GT(c.shape.Pictures * PictureBytes(c.shape.Record, factor / 2), kMaxPictureBytes)
                << "the finest resolution that fits";
        // Both sides of the longest record that fits.
        RenderShape longest = c.shape;
        longest.Record = LongestRecordThatFits(c.shape);
        EXPECT_TRUE(SoundFitsTheBound(longest));
        ++longest.Record;
        EXPECT_FALSE(SoundFitsTheBound(longest));
    }
}

// A sound whose own render would pass the bound (here, devices nested 8 deep at a length of 256 s
// at 48 kHz) is not rendered, before anything of the length is allocated: playback goes silent
// rather than play what was rendered at the shorter length, and the notice names the work length
// as the length field shows it and what would fit. A shorter length renders again.
TEST(ChainRenderBound, ASoundBeyondTheBoundIsNotRenderedAndSaysWhy)
{
    ChainFixture f;
    f.hub.Notices = std::make_unique<Notice>(&f.hub, "Notice");
    PelvonarDevice* parent = Generator(f, 1.0);
    for (int level = 1; level < 8; ++level)
        parent = f.Add<TestHalfEffect>(parent);
    ASSERT_TRUE(f.Render());
    ASSERT_TRUE(f.audio.Take());

    ASSERT_EQ(f.sync.SamplesPerBeat.load(), 24000.0); // 120 BPM at 48 kHz: a bar is 96,000 samples
    const RenderShape shape = f.main.mProcessor.mEngine.mChainProcessor.Shape(0, 0);
    ASSERT_EQ(shape.WetLevels, 7u);
    f.main.SetRecordLength(128 * 96000);
    EXPECT_FALSE(f.Render());
    ASSERT_TRUE(f.audio.Take()) << "nothing is handed over in place of the render";
    EXPECT_TRUE(f.audio.Left.empty() && f.audio.Right.empty()) << "playback goes silent";
    EXPECT_LT(f.main.mProcessor.mEngine.mRenderL.capacity(), 10000u);
    const std::string notice = f.hub.Notices->Text();
    EXPECT_NE(notice.find("not rendered: at a work length of 128 / 1 (256000.00 ms) at 48 kHz"),
              std::string::npos)
        << notice;
    EXPECT_NE(notice.find("more than the 2048 MiB a sound may"), std::string::npos) << notice;
    // 2 GiB at 8 + 2 x 7 doubles a sample of the record and tail, and 20 bytes more of the record.
    RenderShape fitting = shape;
    fitting.Tail = static_cast<std::size_t>(f.main.mTailLength);
    fitting.Record = LongestRecordThatFits(fitting);
    const double sixteenths = std::floor(static_cast<double>(fitting.Record) / 6000.0);
    EXPECT_NE(notice.find("up to " + SampleLengthToBreakString(sixteenths * 6000.0, 24000.0, true) + " ("),
              std::string::npos)
        << notice;

    f.main.SetRecordLength(1000);
    ASSERT_TRUE(f.Render());
    ASSERT_TRUE(f.audio.Take());
    EXPECT_NEAR(f.audio.Left.front(), 1.0 / 128.0, 1e-12);
}

// What a render holds grows with the sound's length and how deep its devices nest, not with how
// many devices there are: a chain as long as a chain takes renders at a length where every device
// holding a buffer of the sound would pass the bound many times over.
TEST(ChainRenderBound, ManyDevicesRenderAtALongLength)
{
    constexpr int kLength = 100000;
    ChainFixture f(kLength);
    Generator(f, 1.0);
    while (f.main.GetRenderedDevices().size() < static_cast<std::size_t>(DeviceManager::kMaxDevices))
        f.Add<TestHalfEffect>();
    ASSERT_TRUE(f.Render());
    ASSERT_TRUE(f.audio.Take());
    ASSERT_EQ(f.audio.Left.size(), static_cast<std::size_t>(kLength));
    EXPECT_EQ(f.audio.Left.front(), std::ldexp(1.0, 1 - DeviceManager::kMaxDevices));
}

// The devices' pictures keep within their budget: past it each holds the minimum and maximum of a
// run of samples, the same values the picture at every sample has over that run, and the
// oscillogram's drawer is given the runs. The sound is the same at any budget.
TEST(ChainRender, PicturesBeyondTheirBudgetKeepRunsOfSamples)
{
    constexpr int kLength = 10000;
    ChainFixture f(kLength);
    auto* generator = f.Add<TestGenerator>();
    generator->Level = 1.0;
    generator->Impulse = true;
    auto* half = f.Add<TestHalfEffect>(generator);
    auto* split = f.Add<TestBandSplit>();
    AddToBand(f, split, 1);
    ChainProcessor& chain = f.main.mProcessor.mEngine.mChainProcessor;
    ASSERT_TRUE(f.Render());
    ASSERT_TRUE(f.audio.Take());
    const std::vector<double> sound = f.audio.Left;
    const std::vector<double> full = half->mRender.mDrawAudio;
    ASSERT_EQ(full.size(), static_cast<std::size_t>(kLength));
    EXPECT_EQ(half->mRender.mDrawFactor, 1u);

    // Four devices' and two bands' pictures in 32 KiB: 64 samples a run.
    chain.mMaxPictureBytes = 32 << 10;
    generator->Level = 0.5;
    ASSERT_TRUE(f.Render());
    generator->Level = 1.0;
    ASSERT_TRUE(f.Render());
    ASSERT_TRUE(f.audio.Take());
    EXPECT_EQ(f.audio.Left, sound);
    const DeviceDSP& dsp = half->mRender;
    ASSERT_EQ(dsp.mDrawFactor, 64u);
    const std::size_t runs = (kLength + 63) / 64;
    ASSERT_EQ(dsp.mDrawAudio.size(), 2 * runs);
    for (std::size_t r = 0; r < runs; ++r)
    {
        const auto first = full.begin() + static_cast<std::ptrdiff_t>(64 * r);
        const auto end =
            full.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(64 * (r + 1), kLength));
        EXPECT_EQ(dsp.mDrawAudio[2 * r], *std::min_element(first, end)) << "run " << r;
        EXPECT_EQ(dsp.mDrawAudio[2 * r + 1], *std::max_element(first, end)) << "run " << r;
    }
    std::size_t held = 0;
    for (const PelvonarDevice* device : f.main.GetRenderedDevices())
    {
        const DeviceDSP& d = *device->mDSP;
        held += HeldBytes(d.mDrawAudio) + HeldBytes(d.mNextDraw);
        for (const auto* bands : {&d.mBandDraws, &d.mNextBandDraws})
            for (const std::vector<double>& band : *bands)
                held += HeldBytes(band);
    }
    EXPECT_LE(held, chain.mMaxPictureBytes);
}

// A device renders on its own as it did in the chain: the sampler's sound for the analysis, or a
// device's output in a test, without any device keeping its output after the chain's render.
TEST(ChainRender, ADeviceRenderedAloneGivesWhatItGaveInTheChain)
{
    ChainFixture f(2000);
    auto* generator = Generator(f, 0.8);
    auto* half = f.Add<TestHalfEffect>(generator);
    ASSERT_TRUE(f.Render());
    std::vector<double> L, R;
    ASSERT_TRUE(ChainProcessor::RenderDeviceAlone(generator->mRender, L, R));
    const std::size_t n = static_cast<std::size_t>(2000 + f.main.mTailLength);
    EXPECT_EQ(L, std::vector<double>(n, 0.8));
    EXPECT_EQ(R, L);
    ASSERT_TRUE(ChainProcessor::RenderDeviceAlone(half->mRender, L, R));
    EXPECT_EQ(L, std::vector<double>(n, 0.4)) << "the effect works on the signal given";
    EXPECT_EQ(half->mRender.mOutL.capacity(), 0u) << "its buffers are still the chain's";
}

TEST(ChainTailFade, Table)
{
    struct Case
    {
        const char* name;
        double rate;
        int record;
        double level;
        int window;         // 0: nothing faded
        double last = -1.0; // the record's last sample, when it differs from the level
    };
    const Case cases[] = {
        {"48 kHz fades the last 480 samples", 48000.0, 1000, 0.01, 480},
        {"44.1 kHz fades the last 441", 44100.0, 1000, 0.01, 441},
        {"a 300-sample record fades whole", 48000.0, 300, 0.01, 300},
        {"a loud end stopping off zero fades over 3 ms", 48000.0, 1000, 0.116, 144},
        {"... 133 samples at 44.1 kHz", 44100.0, 1000, -0.5, 133},
        {"a loud end that stops near zero is untouched", 48000.0, 1000, 0.5, 0, 0.0005},
        {"no sample rate, no fade", 0.0, 1000, 0.01, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<double> L(static_cast<std::size_t>(c.record) + 50, c.level);
        const auto n = static_cast<std::size_t>(c.record);
        if (c.last >= 0.0) L[n - 1] = c.last;
        std::vector<double> R = L;
        const std::vector<double> before = L;
        Processor::FadeTail(L, R, c.record, c.rate);
        EXPECT_EQ(L[n], c.level) << c.name << ": past the record";
        if (c.window == 0)
        {
            EXPECT_EQ(L, before) << c.name;
            continue;
        }
        const std::size_t first = n - static_cast<std::size_t>(c.window);
        if (first > 0)
        {
            EXPECT_EQ(L[first - 1], c.level) << c.name << ": before the window";
        }
        EXPECT_EQ(L[first], c.level) << c.name << ": the window starts at full level";
        EXPECT_EQ(L[n - 1], 0.0) << c.name << ": the last sample is exactly 0";
        EXPECT_EQ(R[n - 1], 0.0) << c.name;
        EXPECT_NEAR(L[first + static_cast<std::size_t>(c.window - 1) / 2], c.level * 0.5,
                    std::abs(c.level) * 0.01)
            << c.name;
    }

    // Through a whole render: a quiet 300-sample record arrives faded, and so does a loud one
    // cut at the record's end, over its last 3 ms.
    for (const double level : {0.01, 0.5})
    {
        ChainFixture f(300);
        Generator(f, level);
        ASSERT_TRUE(f.Render());
        ASSERT_TRUE(f.audio.Take());
        EXPECT_EQ(f.audio.Left.front(), level);
        EXPECT_EQ(f.audio.Left.back(), 0.0);
    }
}

} // namespace
} // namespace ZADRIX::test
