// Every device kind that compares its render copy with the device: the chain asks each render part
// about a device, and the answer must be about that device.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <vector>

#include "devices/chain/chain_fixture.h"
#include "devices/chain/device_types.h"
#include "devices/clipper/clipper_model.h"
#include "devices/disperser/disperser_model.h"
#include "devices/distortion/distortion_model.h"
#include "devices/envelope/envelope_model.h"
#include "devices/equalizer/equalizer_model.h"
#include "devices/filter/filter_model.h"
#include "devices/multiband/multiband_model.h"
#include "devices/oscillator/oscillator_model.h"
#include "devices/pitch/pitch_model.h"
#include "devices/room/room_model.h"
#include "devices/sampler/sampler_model.h"
#include "devices/samples/sample_library.h"
#include "devices/saturator/saturator_model.h"
#include "devices/tool/tool_model.h"
#include "devices/wave_design/wave_design_model.h"
#include "devices/wave_select/wave_select_model.h"

namespace ZADRIX::test
{
namespace
{

// The instance's two chains with the device classes of the kinds under test.
struct EveryKindChain : ChainFixture
{
    EveryKindChain()
    {
        context.GlobalPhase = &globalPhase;
        context.Samples = &library;
        main.RegisterDeviceType<PelvonarOscillator>();
        for (DeviceManager* chain : {&main, &designer})
        {
            chain->RegisterDeviceType<PelvonarWaveDesigner>();
            chain->RegisterDeviceType<PelvonarWaveSelector>();
            chain->RegisterDeviceType<PelvonarDistortion>();
            chain->RegisterDeviceType<PelvonarEnvelope>();
            chain->RegisterDeviceType<PelvonarPitch>();
            chain->RegisterDeviceType<PelvonarTool>();
            chain->RegisterDeviceType<PelvonarEQ>();
            chain->RegisterDeviceType<PelvonarFilter>();
            chain->RegisterDeviceType<PelvonarSampler>();
        }
        main.RegisterDeviceType<PelvonarRoom>();
        main.RegisterDeviceType<PelvonarDisperser>();
        main.RegisterDeviceType<PelvonarMultiband>();
        main.RegisterDeviceType<PelvonarSaturator>();
        main.RegisterDeviceType<PelvonarClipper>();
    }

    // A new device of kind T in the main chain, or in the wave designer's where only that one takes it.
    template <class T> PelvonarDevice* AddOfKind()
    {
        return Add<T>(nullptr, ChainAcceptsType(ChainKind::Main, T::kDeviceType) ? &main : &designer);
    }

    GlobalPhaseStart globalPhase;
    SampleLibrary library;
};

struct Kind
{
    const char* Name;
    std::function<PelvonarDevice*(EveryKindChain&)> Add;
    std::function<void(PelvonarDevice&)> Edit; // a change of something the render reads
};

template <class T> Kind KindOf(const char* name, void (*edit)(T&))
{
    return {name, [](EveryKindChain& f) { return f.AddOfKind<T>(); },
            [edit](PelvonarDevice& device) { edit(static_cast<T&>(device)); }};
}

// The unchanged test of a render part judges the device it is given: no device and a device of
// another kind have changed; of two devices of one kind, only the edited one has.
TEST(DeviceKinds, TheUnchangedTestJudgesTheDeviceItIsGiven)
{
    const Kind kinds[] = {
        KindOf<PelvonarOscillator>("oscillator", [](PelvonarOscillator& d) { d.KBStartNote = 2.0; }),
        KindOf<PelvonarWaveDesigner>("wave designer",
                                     [](PelvonarWaveDesigner& d) { d.mCurve.Points.back()->yperc = 0.4; }),
        KindOf<PelvonarWaveSelector>("wave select", [](PelvonarWaveSelector& d) { d.mGrab.WaveStart = 0.5; }),
        KindOf<PelvonarDistortion>("distortion",
                                   [](PelvonarDistortion& d) { d.mWaveTable.SnapToFullWave = true; }),
        KindOf<PelvonarEnvelope>("envelope",
                                 [](PelvonarEnvelope& d) { d.mAmplitudeCurve.Points.back()->yperc = 0.4; }),
        KindOf<PelvonarPitch>("pitch", [](PelvonarPitch& d) { d.mPitchLane->Value = 0.25; }),
        KindOf<PelvonarTool>("tool", [](PelvonarTool& d) { d.mModifier.values.placeStart = 100.0; }),
        KindOf<PelvonarEQ>("equaliser", [](PelvonarEQ& d) { d.PreserveSymmetry = !d.PreserveSymmetry; }),
        KindOf<PelvonarFilter>("filter", [](PelvonarFilter& d) { d.order = 2; }),
        KindOf<PelvonarSampler>("sampler", [](PelvonarSampler& d) { d.mModifier.values.placeStart = 100.0; }),
    };
    EveryKindChain f;
    // Two devices of each kind: the first keeps its state, the second is edited after the copy.
    std::vector<PelvonarDevice*> kept, edited;
    for (const Kind& kind : kinds)
    {
        kept.push_back(kind.Add(f));
        edited.push_back(kind.Add(f));
        ASSERT_NE(kept.back(), nullptr) << kind.Name;
        ASSERT_NE(edited.back(), nullptr) << kind.Name;
    }
    f.main.SaveDeviceStates();
    f.designer.SaveDeviceStates();
    for (std::size_t i = 0; i < std::size(kinds); ++i)
        kinds[i].Edit(*edited[i]);

    for (std::size_t i = 0; i < std::size(kinds); ++i)
    {
        const std::function<bool(PelvonarDevice*)>& keptTest = kept[i]->mDSP->mIsEqualFunc;
        const std::function<bool(PelvonarDevice*)>& editedTest = edited[i]->mDSP->mIsEqualFunc;
        ASSERT_TRUE(keptTest && editedTest) << kinds[i].Name;
        PelvonarDevice* anotherKind = kept[(i + 1) % std::size(kinds)];
        struct Case
        {
            const char* Given;
            bool Unchanged;
            bool Answer;
        };
        const Case cases[] = {
            {"no device", false, keptTest(nullptr)},
            {"a device of another kind", false, keptTest(anotherKind)},
            {"its own device right after the copy", true, keptTest(kept[i])},
            {"its own device after an edit", false, editedTest(edited[i])},
            {"an edited device of its kind", false, keptTest(edited[i])},
        };
        for (const Case& c : cases)
            EXPECT_EQ(c.Answer, c.Unchanged) << kinds[i].Name << ", given " << c.Given;
    }
}

// What the devices keep from one render to the next only so that the next reuses it (their lanes'
// curves, filter coefficients, transforms, the sampler's and the tool's modified audio, the bands of
// a split) is let go once the chain keeps more than its budget, and every kind renders the same sound
// in fresh storage: kept, let go, let go again, and kept again give one sound, sample for sample.
TEST(DeviceKinds, WhatTheyKeepBetweenRendersIsLetGoWithoutChangingTheSound)
{
    EveryKindChain f;
    f.main.SetRecordLength(12000);
    std::vector<double> kick(9000);
    for (std::size_t i = 0; i < kick.size(); ++i)
        kick[i] = std::sin(0.03 * static_cast<double>(i)) * std::exp(-0.0004 * static_cast<double>(i));
    SampleLibrary::Sample* sample = f.library.AddSampleToLibrary("kick.wav", ChainFixture::kRate, kick, {});
    std::vector<PelvonarDevice*> devices = {f.Add<PelvonarOscillator>(), f.Add<PelvonarSampler>()};
    static_cast<PelvonarSampler*>(devices.back())->LoadSample(sample, false, false);
    auto* split = f.Add<PelvonarMultiband>();
    devices.push_back(split);
    devices.push_back(f.Add<PelvonarRoom>(split)); // in the split's current band
    devices.insert(devices.end(),
                   {f.Add<PelvonarEnvelope>(), f.Add<PelvonarEQ>(), f.Add<PelvonarFilter>(),
                    f.Add<PelvonarDistortion>(), f.Add<PelvonarPitch>(), f.Add<PelvonarTool>(),
                    f.Add<PelvonarDisperser>(), f.Add<PelvonarSaturator>(), f.Add<PelvonarClipper>()});
    for (PelvonarDevice* device : devices)
    {
        ASSERT_NE(device, nullptr);
        // Every lane on its curve, so that every lane is evaluated for the render.
        for (const auto& lane : device->mDeviceAutomations)
            lane->UseValue = false;
    }
    ChainProcessor& chain = f.main.mProcessor.mEngine.mChainProcessor;
    auto render = [&f]
    {
        EXPECT_TRUE(f.Render());
        EXPECT_TRUE(f.audio.Take());
        return std::make_pair(f.audio.Left, f.audio.Right);
    };
    auto kept = [&devices]
    {
        std::size_t bytes = 0;
        for (const PelvonarDevice* device : devices)
            bytes += device->mDSP->KeptWorkBytes();
        return bytes;
    };
    const auto sound = render();
    double peak = 0.0;
    for (double v : sound.first)
        peak = std::max(peak, std::abs(v));
    ASSERT_GT(peak, 0.01);
    const std::size_t keptBytes = kept();
    EXPECT_GT(keptBytes, 12000u * sizeof(double) * devices.size()) << "each device keeps a buffer or more";

    chain.mMaxKeptWork = 0;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        EXPECT_TRUE(render() == sound);
        for (const PelvonarDevice* device : devices)
            EXPECT_EQ(device->mDSP->KeptWorkBytes(), 0u) << device->Name();
        EXPECT_EQ(chain.mKeptWork, 0u);
    }
    chain.mMaxKeptWork = kMaxKeptWorkBytes;
    EXPECT_TRUE(render() == sound);
    EXPECT_EQ(kept(), keptBytes);
    EXPECT_EQ(chain.mKeptWork, keptBytes);
}

} // namespace
} // namespace ZADRIX::test
