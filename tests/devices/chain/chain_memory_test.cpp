// What a chain of real devices holds while it renders, against the account of render_bound.h.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "devices/chain/chain_fixture.h"
#include "devices/chain/render_bound.h"
#include "devices/disperser/disperser_model.h"
#include "devices/equalizer/equalizer_model.h"
#include "devices/oscillator/oscillator_model.h"
#include "devices/pitch/pitch_model.h"
#include "devices/room/room_model.h"
#include "devices/samples/sample_library.h"
#include "support/allocation_counter.h"

namespace ZADRIX::test
{
namespace
{

struct OscillatorsAndEqualisers : ChainFixture
{
    explicit OscillatorsAndEqualisers(int length) : ChainFixture(length)
    {
        context.GlobalPhase = &globalPhase;
        context.Samples = &library;
        main.RegisterDeviceType<PelvonarOscillator>();
        main.RegisterDeviceType<PelvonarEQ>();
        main.RegisterDeviceType<PelvonarPitch>();
        main.RegisterDeviceType<PelvonarDisperser>();
        main.RegisterDeviceType<PelvonarRoom>();
    }

    // An equaliser with a band of its own, so that no two filter alike.
    PelvonarDevice* AddEqualiser(PelvonarDevice* parent = nullptr)
    {
        auto* eq = Add<PelvonarEQ>(parent);
        eq->Bands().AddEQBand(100.0 + 10.0 * static_cast<double>(++equalisers), Filter::Bell, 2.0, 3.0, 1,
                              false);
        return eq;
    }

    GlobalPhaseStart globalPhase;
    SampleLibrary library;
    int equalisers = 0;
};

// The budgets of the devices' pictures and of what they keep between renders, in bytes.
struct Budgets
{
    std::size_t Pictures = 4 << 20;
    std::size_t KeptWork = 8 << 20;
};

// Renders the chain `rounds` times, each render's peak of held bytes against its account (the sound's
// own buffers, one device's stage work, the devices' pictures and what they keep between renders
// within their budgets: AccountBytes) and a fixed margin beside it.
void ExpectEachRenderWithinItsAccount(OscillatorsAndEqualisers& f, int rounds, long long margin,
                                      Budgets budgets = {})
{
    ChainProcessor& chain = f.main.mProcessor.mEngine.mChainProcessor;
    chain.mMaxPictureBytes = budgets.Pictures;
    chain.mMaxKeptWork = budgets.KeptWork;
    const long long base = LiveHeapBytes();
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE(round);
        ResetPeakHeapBytes();
        ASSERT_TRUE(f.Render());
        const RenderShape shape = chain.Shape(static_cast<std::size_t>(f.main.mRecordLength),
                                              static_cast<std::size_t>(f.main.mTailLength));
        const long long account =
            static_cast<long long>(AccountBytes(shape, chain.mMaxPictureBytes, chain.mMaxKeptWork));
        EXPECT_LE(PeakHeapBytes() - base, account + margin)
            << "account " << (account >> 20) << " MiB, stage work " << (shape.StageWork >> 20) << " MiB";
        // The audio thread plays each render, so that the renders fill every slot in turn.
        f.main.mProcessor.mHandOver.TakeNewest();
    }
}

// A render holds at its height its account. That grows with the length and the nesting, not with the
// devices: chains as wide as a chain takes (equalisers, each with a filter of its own on a transform
// longer than the sound) hold within their account and a fixed margin, render after render, once
// every hand-over slot holds a sound.
TEST(ChainMemory, WideChainsHoldWithinTheirAccount)
{
    constexpr int kLength = 100000;
    constexpr long long kMargin = 16 << 20; // snapshots, shared transforms and gains, a probe's work
    struct Case
    {
        const char* name;
        std::function<void(OscillatorsAndEqualisers&)> build;
    };
    const Case cases[] = {
        {"an oscillator and 63 equalisers in series",
         [](OscillatorsAndEqualisers& f)
         {
             f.Add<PelvonarOscillator>();
             for (int i = 0; i < 63; ++i)
                 f.AddEqualiser();
         }},
        {"16 oscillators, each holding an equaliser",
         [](OscillatorsAndEqualisers& f)
         {
             for (int i = 0; i < 16; ++i)
                 f.AddEqualiser(f.Add<PelvonarOscillator>());
         }},
        {"an oscillator holding 31 nested equalisers",
         [](OscillatorsAndEqualisers& f)
         {
             PelvonarDevice* parent = f.Add<PelvonarOscillator>();
             for (int level = 0; level < 31; ++level)
                 parent = f.AddEqualiser(parent);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OscillatorsAndEqualisers f(kLength);
        c.build(f);
        ExpectEachRenderWithinItsAccount(f, 3, kMargin);
    }
}

// The stages that work on a whole signal hold a fixed amount beside the sound's buffers, whatever its
// length: the pitch shift and the dispersion in pieces and in place, a room's reverb block by block,
// its delay lines kept within the budget like any device's work. Sounds long enough that a stage's
// copy of the signal, or rooms' lines held past the budget, would pass the margin several times.
TEST(ChainMemory, WholeSignalStagesHoldWithinTheirAccount)
{
    constexpr long long kMargin = 16 << 20;
    struct Case
    {
        const char* name;
        int length;
        std::function<void(OscillatorsAndEqualisers&)> build;
    };
    const Case cases[] = {
        {"a pitch shift along a curve of two channels that differ", 300000,
         [](OscillatorsAndEqualisers& f)
         {
             f.Add<PelvonarOscillator>();
             f.Add<PelvonarDisperser>()->mDeviceAutomations[2]->Value = 0.5; // panned
             f.Add<PelvonarPitch>()->mPitchLane->Curve.Points.back()->yperc = 0.9;
         }},
        {"dispersions, one of them along curves", 1000000,
         [](OscillatorsAndEqualisers& f)
         {
             f.Add<PelvonarOscillator>();
             f.Add<PelvonarDisperser>()->mLanes[0]->Value = 90.0;
             PelvonarDisperser* curves = f.Add<PelvonarDisperser>();
             for (DeviceAutomation* lane : {curves->mLanes[0], curves->mLanes[5]})
             {
                 lane->UseValue = false;
                 lane->Curve.Points.back()->yperc = 0.7;
             }
         }},
        {"16 large rooms", 24000,
         [](OscillatorsAndEqualisers& f)
         {
             f.Add<PelvonarOscillator>();
             for (int i = 0; i < 16; ++i)
             {
                 PelvonarRoom* room = f.Add<PelvonarRoom>();
                 room->mSizeLane->Value = 100.0;
                 room->mReverbTimeLane->Value = 1.0;
             }
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OscillatorsAndEqualisers f(c.length);
        c.build(f);
        ExpectEachRenderWithinItsAccount(f, 3, kMargin);
    }
}

// An equaliser filters the whole signal at once: while it renders it holds a transform longer than
// the sound beside the sound's buffers, and the account counts that work (the stage work). With
// budgets small enough to leave no room for it, at 600,000 samples (a transform of 2^20 points) the
// render holds some 25 MiB past the sound's buffers and the budgets, three times the margin, whether
// the equaliser stands in the chain or among a device's children: an account without the stage work
// falls short of it once every hand-over slot holds a sound.
TEST(ChainMemory, AnEqualisersWorkOnTheWholeSignalIsInTheAccount)
{
    constexpr int kLength = 600000;
    constexpr long long kMargin = 8 << 20; // snapshots, shared transforms and gains
    constexpr Budgets kSmall{1 << 20, 0};
    struct Case
    {
        const char* name;
        std::function<void(OscillatorsAndEqualisers&)> build;
    };
    const Case cases[] = {
        {"an oscillator and an equaliser",
         [](OscillatorsAndEqualisers& f)
         {
             f.Add<PelvonarOscillator>();
             f.AddEqualiser();
         }},
        {"an oscillator holding an equaliser",
         [](OscillatorsAndEqualisers& f) { f.AddEqualiser(f.Add<PelvonarOscillator>()); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OscillatorsAndEqualisers f(kLength);
        c.build(f);
        ExpectEachRenderWithinItsAccount(f, 3, kMargin, kSmall);
    }
}

} // namespace
} // namespace ZADRIX::test
