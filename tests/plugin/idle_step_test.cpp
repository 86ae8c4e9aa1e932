// The main object's idle pass, driven by the test alone (no host idle thread):
// its steps run in their fixed order, and the reset, the host's state and the
// deferred tasks wait for what they must wait for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devices/chain/kept_device.h"
#include "framework/graphics/igraphics.h"
#include "host/host_objects.h"
#include "support/pelvonar_rig.h"
#include "support/temp_folder.h"

namespace ZADRIX::Testing
{
namespace
{

// The sounds a test names, each marked by a sampler's placement start.
const char* const kSoundNames[] = {"host", "restored", "second", "first", "newest"};

// A host's state whose sound is one sampler, named by the mark of its placement start.
std::string HostText(const std::string& name)
{
    int mark = 0;
    for (int i = 0; i < 5; ++i)
        if (name == kSoundNames[i]) mark = i + 1;
    return "<CompareSlot>0</CompareSlot><StateA><NoteEnvelope><IsOn>1</IsOn></NoteEnvelope>"
           "<QX-Devices><QX-SMPLR><SampleModifier>" +
           std::to_string(mark) + "|100|0|100|1|0</SampleModifier></QX-SMPLR></QX-Devices></StateA>";
}

struct IdlePass : ::testing::Test
{
    ZadrixPelvonar& Main() { return rig.Main(); }
    std::string Published() { return Main().State.PublishedText(); }
    // The sound the published text holds: the constructed one (no device), the initial one
    // (its oscillator) or a host's (its named device).
    std::string Sound()
    {
        const std::string text = Published();
        const std::string tag = "<SampleModifier>";
        const size_t at = text.find(tag);
        if (at != std::string::npos)
        {
            const int mark = std::atoi(text.c_str() + at + tag.size());
            return mark >= 1 && mark <= 5 ? kSoundNames[mark - 1] : "unnamed";
        }
        return text.find("<QX-OSC>") != std::string::npos ? "initial" : "constructed";
    }
    // A first audio block: the transport follower now holds host time information.
    void AudioBlock() { Main().UpdateSyncEngine(timeInfo, 0, 1); }

    ITimeInfo timeInfo; // outlives the instance, which keeps a pointer to it
    test::OwnHome home{"pelvonar_idle"};
    PelvonarRig rig{Hosting::kUnhosted};
};

TEST_F(IdlePass, StepsRunInTheirFixedOrder)
{
    ZadrixPelvonar& main = Main();
    std::vector<std::string> calls;
    auto panel = [&] { return std::string(main.NoteEnv.IsOpen() ? " panel open" : " panel closed"); };
    main.Idle.OnIdleFuncs.push_back(
        [&]
        {
            calls.push_back("queue:" + Sound() + panel());
            main.NoteEnv.OpenRequested = true; // as a click on the envelope's preview does
        });

    main.IsConstructed = false;
    main.OnIdle();
    EXPECT_TRUE(calls.empty()) << "nothing runs before the main object is ready";
    main.IsConstructed = true;
    main.OnIdle();
    EXPECT_EQ(calls, std::vector<std::string>{"queue:constructed panel closed"});
    EXPECT_EQ(Sound(), "initial");
    EXPECT_FALSE(main.NoteEnv.IsOpen()) << "no editor: the envelope's request waits";

    // For the second pass: a host state to load, a velocity to push back, a deferred
    // task, and a new sample rate that the first block of audio reports.
    main.QueueHostStateText(HostText("host"));
    main.Parameters.VelocityLoadedFromState(80.0);
    rig.plug->GetParam(kParamVelocitySensitivity)->Set(20.0);
    main.OnParamChange(kParamVelocitySensitivity);
    ASSERT_TRUE(main.Parameters.PushVelocityToHost.load());
    std::function<bool()> deferred = [&]
    {
        calls.push_back("deferred:" + Sound() + " push " +
                        std::to_string(main.Parameters.PushVelocityToHost.load()) + " length " +
                        std::to_string(main.MainChain.mRecordLength) + " flag " +
                        std::to_string(main.Engine.Sync.SampleRateChanged.load()) + panel());
        return true;
    };
    main.Idle.OnIdleFuncStack.push_back(&deferred);
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 512, 96000.0};
    ASSERT_EQ(rig.plug->setupProcessing(setup), Steinberg::kResultOk);
    AudioBlock();
    // An editor is open from now on, so the envelope can serve its request.
    std::unique_ptr<IGraphics> editor = rig.plug->OpenGraphics();
    ASSERT_TRUE(editor);

    calls.clear();
    main.OnIdle();
    // The queue's every-pass functions come first, before the host state is loaded; the
    // envelope serves its panel's request after them; the deferred tasks come after the
    // load and the velocity push, before the length selectors follow the new rate and before
    // the transport's change flags are cleared.
    EXPECT_EQ(calls, (std::vector<std::string>{"queue:initial panel closed",
                                               "deferred:host push 0 length 5513 flag 1 panel open"}));
    EXPECT_EQ(main.MainChain.mRecordLength, 12000) << "a sixteenth at 120 beats per minute and 96 kHz";
    EXPECT_FALSE(main.Engine.Sync.SampleRateChanged.load());
    EXPECT_DOUBLE_EQ(rig.plug->GetParam(kParamVelocitySensitivity)->Value(), 80.0);
    rig.plug->CloseGraphics();
}

// A host that restores a project before the first idle pass: the initial sound is never
// loaded, and until the restore is applied a host save returns the restored text.
TEST_F(IdlePass, HostRestoreBeforeFirstPassWinsAndIsNeverLost)
{
    ZadrixPelvonar& main = Main();
    main.QueueHostStateText(HostText("restored"));
    EXPECT_EQ(main.StateTextForHost(), HostText("restored"));
    main.OnIdle();
    EXPECT_EQ(Sound(), "constructed") << "no reset";
    EXPECT_EQ(main.StateTextForHost(), HostText("restored"));
    main.OnIdle();
    EXPECT_EQ(Sound(), "restored");
    EXPECT_EQ(main.StateTextForHost(), Published());
}

TEST_F(IdlePass, HostRestoreIsAppliedWithoutWaitingForAudio)
{
    Main().OnIdle();
    Main().QueueHostStateText(HostText("second"));
    Main().OnIdle();
    EXPECT_EQ(Main().Engine.Sync.TimeInfo.load(), nullptr) << "no audio block yet";
    EXPECT_EQ(Sound(), "second");
}

// An activation before any idle pass (an offline render right after a project opened): the
// first block plays the restored sound.
TEST_F(IdlePass, ActivationAppliesWhatWaits)
{
    Main().QueueHostStateText(HostText("first"));
    Main().QueueHostStateText(HostText("newest"));
    Main().OnActivate();
    EXPECT_EQ(Sound(), "newest");
    Main().OnIdle();
    EXPECT_EQ(Sound(), "newest") << "the first idle pass resets nothing afterwards";
}

TEST_F(IdlePass, DeferredTasksWaitForTheFirstAudioBlockAndDropWhenDone)
{
    int runs = 0;
    std::function<bool()> task = [&] { return ++runs >= 2; };
    Main().Idle.OnIdleFuncStack.push_back(&task);
    Main().OnIdle();
    EXPECT_EQ(runs, 0);
    AudioBlock();
    for (int pass = 0; pass < 3; ++pass)
        Main().OnIdle();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(Main().Idle.OnIdleFuncStack.empty());
}

// The main chain builds the effect devices of their own classes, not the stand-ins that only keep
// a stored element.
TEST_F(IdlePass, MainChainBuildsTheEffectDevices)
{
    for (PelvonarDevice::Type type :
         {PelvonarDevice::kEnvelope, PelvonarDevice::kPitch, PelvonarDevice::kSaturator,
          PelvonarDevice::kClipper, PelvonarDevice::kDistortion, PelvonarDevice::kRoom, PelvonarDevice::kTool,
          PelvonarDevice::kDisperser})
    {
        SCOPED_TRACE(type);
        const PelvonarDevice* device = Main().MainChain.AddDeviceOfType(type, -1, nullptr, false);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(dynamic_cast<const KeptDeviceBase*>(device), nullptr);
    }
}

// The chains' idle work comes before the render trigger, so a device's request is rendered in the
// same pass; change tracking after it asks for the render of an edit that the pass found.
TEST_F(IdlePass, DeviceChainsRequestRenderAndTrackChanges)
{
    ZadrixPelvonar& main = Main();
    int handOvers = 0;
    // The first pass loads the initial sound into the chain; the device is added to it.
    main.OnIdle();
    main.MainChain.mProcessor.WaitForRender();
    main.OnIdle();
    main.MainChain.mProcessor.AudioReady = [&handOvers] { ++handOvers; };
    PelvonarDevice* device = main.MainChain.AddDeviceOfType(PelvonarDevice::kEnvelope, -1, nullptr, false);
    ASSERT_NE(device, nullptr);
    main.OnIdle();
    EXPECT_FALSE(device->mNeedsUpdate) << "turned into a request";
    EXPECT_FALSE(main.MainChain.mProcessor.mRenderRequested && !main.MainChain.mProcessor.mRendering)
        << "the request was taken up in the same pass";
    main.MainChain.mProcessor.WaitForRender();
    main.OnIdle();
    EXPECT_EQ(handOvers, 1);
    EXPECT_TRUE(main.MainChain.mProcessor.NewRenderReady());
    EXPECT_EQ(main.WaveDesignerChain.mRecordLength, 4096);

    device->mPanLane->Curve.UserInteracted = true;
    main.OnIdle();
    EXPECT_FALSE(device->mPanLane->Curve.UserInteracted) << "read by change tracking";
    EXPECT_TRUE(device->mNeedsUpdate) << "its render follows in the next pass";
    main.OnIdle();
    main.MainChain.mProcessor.WaitForRender();
    main.OnIdle();
    EXPECT_EQ(handOvers, 2);
}

// "Delete all devices" is one undo step of its own: undo brings the deleted chain back, redo
// empties it again.
TEST_F(IdlePass, DeleteAllIsOneUndoStep)
{
    ZadrixPelvonar& main = Main();
    DeviceManager& chain = main.MainChain;
    auto settle = [&]
    {
        main.OnIdle();
        chain.mProcessor.WaitForRender();
        main.OnIdle();
    };
    settle(); // the initial sound
    const size_t initial = chain.GetAllDevices().size();
    ASSERT_GT(initial, 0u);
    ASSERT_NE(chain.AddDeviceOfType(PelvonarDevice::kEnvelope, -1, nullptr, false), nullptr);
    chain.mUserInteracted = true; // as the add-device menu marks it
    settle();

    chain.mDeleteAllPending = true;
    chain.mAddUndoAfterDeleteAll = true;
    settle();
    ASSERT_TRUE(chain.GetAllDevices().empty());

    main.State.Undo();
    EXPECT_EQ(chain.GetAllDevices().size(), initial + 1) << "the chain as it was when deleted";
    settle();
    main.State.Redo();
    EXPECT_TRUE(chain.GetAllDevices().empty());
}

// The host's transport stopping (on the audio thread) asks for a render, which the next idle pass
// starts; the audio thread itself only leaves a flag.
TEST_F(IdlePass, ATransportStopAsksForARender)
{
    ZadrixPelvonar& main = Main();
    ASSERT_TRUE(rig.SettleMainChain());
    Processor& render = main.MainChain.mProcessor;
    ASSERT_FALSE(render.mRendering || render.mRenderRequested);
    // The audio path takes the settled render, so that a new one shows as ready.
    sample left = 0.0, right = 0.0;
    sample* outs[2] = {&left, &right};
    main.ProcessAudio(0, nullptr, outs, 1);
    ASSERT_FALSE(render.NewRenderReady());
    ITimeInfo playing;
    playing.mTransportIsRunning = true;
    ITimeInfo stopped;
    main.UpdateSyncEngine(playing, 0, 1);
    main.UpdateSyncEngine(stopped, 0, 1);
    EXPECT_TRUE(main.TransportStoppedPending.Asked());
    EXPECT_FALSE(render.mRendering || render.mRenderRequested || render.NewRenderReady())
        << "nothing started on the audio thread";
    main.OnIdle();
    EXPECT_FALSE(main.TransportStoppedPending.Asked());
    // Started, or already finished and handed over within the pass.
    EXPECT_TRUE(render.mRendering || render.mRenderRequested || render.NewRenderReady());
    render.WaitForRender();
}

TEST_F(IdlePass, PushesLoadedVelocityToHost)
{
    Main().Parameters.VelocityLoadedFromState(80.6);
    rig.plug->GetParam(kParamVelocitySensitivity)->Set(20.0);
    Main().OnParamChange(kParamVelocitySensitivity);
    Main().OnIdle();
    EXPECT_DOUBLE_EQ(rig.plug->GetParam(kParamVelocitySensitivity)->GetNormalized(), 0.8);
    EXPECT_FALSE(Main().Parameters.PushVelocityToHost.load());
}

// A host restore brings the velocity sensitivity the state was saved with. It stands even when a
// loaded state of ours still meant to send the host its own value, the host hears nothing back,
// and saving and restoring again changes no byte.
TEST_F(IdlePass, AHostRestoreKeepsTheVelocityItBrings)
{
    ZadrixPelvonar& main = Main();
    main.OnIdle();
    main.Parameters.VelocityLoadedFromState(80.0);
    rig.plug->GetParam(kParamVelocitySensitivity)->Set(20.0);
    main.OnParamChange(kParamVelocitySensitivity); // the host's next value: 80 is to be pushed
    ASSERT_TRUE(main.Parameters.PushVelocityToHost.load());

    Host::MemoryStream saved;
    ASSERT_EQ(rig.plug->getState(&saved), Steinberg::kResultOk);
    std::vector<uint8_t> bytes = saved.Bytes();
    // The parameters close the state, before the bypass flag: parameter 1 is the velocity.
    const double restored = 45.0;
    const size_t velocityAt = bytes.size() - sizeof(int32_t) - (kNumPelvonarParams - 1) * sizeof(double);
    std::memcpy(bytes.data() + velocityAt, &restored, sizeof restored);
    Host::MemoryStream restore(bytes);
    ASSERT_EQ(rig.plug->setState(&restore), Steinberg::kResultOk);
    main.OnIdle();
    main.OnIdle();
    EXPECT_EQ(rig.plug->GetParam(kParamVelocitySensitivity)->Value(), restored);
    EXPECT_EQ(main.Parameters.VelocitySensitivityPercent.load(), restored);
    EXPECT_FALSE(main.Parameters.PushVelocityToHost.load());
    EXPECT_FALSE(main.Parameters.IgnoreNextVelocityParam.load());

    Host::MemoryStream first;
    ASSERT_EQ(rig.plug->getState(&first), Steinberg::kResultOk);
    Host::MemoryStream again(first.Bytes());
    ASSERT_EQ(rig.plug->setState(&again), Steinberg::kResultOk);
    main.OnIdle();
    main.OnIdle();
    Host::MemoryStream second;
    ASSERT_EQ(rig.plug->getState(&second), Steinberg::kResultOk);
    EXPECT_TRUE(first.Bytes() == second.Bytes());
}

} // namespace
} // namespace ZADRIX::Testing
