// What a chain of real devices holds while it renders, against the account of render_bound.h.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "devices/chain/chain_fixture.h"
#include "devices/chain/render_bound.h"
#include "devices/equalizer/equalizer_model.h"
#include "devices/oscillator/oscillator_model.h"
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

// A render holds at its height its account: the sound's own buffers, the devices' pictures and what
// they keep between renders within their budgets, and one device's work beyond them while it
// renders. That grows with the length and the nesting, not with the devices: chains as wide as a
// chain takes (equalisers, each with a filter of its own on a transform longer than the sound) hold
// within their account and a fixed margin, render after render, once every hand-over slot holds a
// sound.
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
        ChainProcessor& chain = f.main.mProcessor.mEngine.mChainProcessor;
        chain.mMaxPictureBytes = 4 << 20;
        chain.mMaxKeptWork = 8 << 20;
        const long long base = LiveHeapBytes();
        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE(round);
            ResetPeakHeapBytes();
            ASSERT_TRUE(f.Render());
            const RenderShape shape = chain.Shape(static_cast<std::size_t>(f.main.mRecordLength),
                                                  static_cast<std::size_t>(f.main.mTailLength));
            const long long account = static_cast<long long>(SoundBytes(shape) + chain.mMaxPictureBytes +
                                                             chain.mMaxKeptWork + chain.mLargestDeviceWork);
            EXPECT_LE(PeakHeapBytes() - base, account + kMargin)
                << "account " << (account >> 20) << " MiB, largest device "
                << (chain.mLargestDeviceWork >> 20) << " MiB";
            // The audio thread plays each render, so that the renders fill every slot in turn.
            f.main.mProcessor.mHandOver.TakeNewest();
        }
    }
}

} // namespace
} // namespace ZADRIX::test
