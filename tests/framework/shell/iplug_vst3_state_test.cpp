// The guarded state calls: chunk layout, validation before anything is
// applied, and the guard shared with the idle passes.
#include "framework/shell/test_plug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <future>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace ZADRIX::Testing
{
namespace
{

std::vector<uint8_t> Chunk(std::initializer_list<double> params, int32_t bypass, bool withBypass = true)
{
    std::vector<uint8_t> bytes;
    for (double v : params)
    {
        uint8_t b[8];
        std::memcpy(b, &v, 8);
        bytes.insert(bytes.end(), b, b + 8);
    }
    if (withBypass)
    {
        uint8_t b[4];
        std::memcpy(b, &bypass, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    return bytes;
}

TEST(IPlugVST3State, SavesParamsThenTheBypassWordAndRestoresThem)
{
    TestRig rig;
    IEditController* c = rig.host->Controller();
    c->setParamNormalized(0, 0.5);
    c->setParamNormalized(IPlugVST3::kBypassParamID, 1.0);
    std::vector<uint8_t> saved;
    ASSERT_EQ(rig.host->GetState(saved), kResultOk);
    EXPECT_EQ(saved, Chunk({-5.0, 0.0, 50.0}, 1));

    TestRig other;
    other.host->Handler().Clear();
    ASSERT_EQ(other.host->SetState(saved), kResultOk);
    EXPECT_DOUBLE_EQ(other.plug->GetParam(0)->Value(), -5.0);
    EXPECT_TRUE(other.plug->IsBypassed());
    EXPECT_EQ(other.plug->restores, 1);
    const auto changes = other.plug->ParamChanges();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].source, kPresetRecall);
    const auto calls = other.host->Handler().Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().kind, Host::HandlerCall::kRestartComponent);
    EXPECT_EQ(calls.back().id, static_cast<uint32>(kParamValuesChanged));

    std::vector<uint8_t> again;
    ASSERT_EQ(other.host->GetState(again), kResultOk);
    EXPECT_EQ(again, saved);
}

TEST(IPlugVST3State, MalformedChunksAreRefusedWithNothingApplied)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> noBypass = Chunk({1.0, 2.0, 3.0}, 0, false);
    std::vector<uint8_t> shortBypass = Chunk({1.0, 2.0, 3.0}, 0);
    shortBypass.pop_back();
    const Case cases[] = {
        {"empty", {}},
        {"two parameters", Chunk({1.0, 2.0}, 0)},
        {"no bypass word", noBypass},
        {"three bytes of bypass word", shortBypass},
    };
    for (const Case& c : cases)
    {
        TestRig rig;
        EXPECT_EQ(rig.host->SetState(c.bytes), kResultFalse) << c.what;
        EXPECT_EQ(rig.plug->GetParam(0)->Value(), 0.0) << c.what;
        EXPECT_TRUE(rig.plug->ParamChanges().empty()) << c.what;
        EXPECT_EQ(rig.plug->restores, 0) << c.what;
    }
}

TEST(IPlugVST3State, NonNumbersInTheParameterBlockKeepDefaults)
{
    TestRig rig;
    ASSERT_EQ(rig.host->SetState(Chunk({std::nan(""), 1e300, -1.0 / 0.0}, 0)), kResultOk);
    EXPECT_EQ(rig.plug->GetParam(0)->Value(), 0.0);   // NaN -> default
    EXPECT_EQ(rig.plug->GetParam(1)->Value(), 100.0); // huge -> clamped
    EXPECT_EQ(rig.plug->GetParam(2)->Value(), 50.0);  // infinity -> default
}

TEST(IPlugVST3State, AThrowingStateCallFailsAndReleasesTheGuard)
{
    TestRig rig;
    std::vector<uint8_t> saved;
    ASSERT_EQ(rig.host->GetState(saved), kResultOk);
    rig.plug->throwInState = true;
    std::vector<uint8_t> bytes;
    EXPECT_EQ(rig.host->GetState(bytes), kResultFalse);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(rig.host->SetState(Chunk({-5.0, 0.0, 50.0}, 1)), kResultFalse);
    EXPECT_EQ(rig.plug->GetParam(0)->Value(), 0.0);
    EXPECT_FALSE(rig.plug->IsBypassed());
    rig.plug->throwInState = false;
    EXPECT_TRUE(rig.plug->TryTakeStateCallGuard()); // released on the throwing paths
    rig.plug->ReleaseStateCallGuard();
}

TEST(IPlugVST3State, NullStreamsAreInvalid)
{
    TestRig rig;
    EXPECT_EQ(rig.host->Component()->getState(nullptr), kInvalidArgument);
    EXPECT_EQ(rig.host->Component()->setState(nullptr), kInvalidArgument);
}

// A state call waits for an idle pass that holds the guard, and gives up
// after two seconds.
TEST(IPlugVST3State, StateCallsGiveUpWhileAnIdlePassHoldsTheGuard)
{
    TestRig rig;
    std::atomic<bool> release{false};
    std::atomic<bool> holding{false};
    rig.plug->SetIdleAction(
        [&]
        {
            holding = true;
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            holding = false;
        });
    ASSERT_TRUE(Eventually([&] { return holding.load(); }));
    std::vector<uint8_t> bytes;
    EXPECT_EQ(rig.host->GetState(bytes), kResultFalse);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(rig.host->SetState(Chunk({-5.0, 0.0, 50.0}, 0)), kResultFalse);
    EXPECT_EQ(rig.plug->GetParam(0)->Value(), 0.0);
    EXPECT_TRUE(holding.load());

    rig.plug->SetIdleAction(nullptr);
    release = true;
    ASSERT_TRUE(Eventually([&] { return !holding.load(); }));
    EXPECT_EQ(rig.host->GetState(bytes), kResultOk);
}

// A state call that finds a short idle pass running waits for it instead of failing.
TEST(IPlugVST3State, StateCallsWaitOutAShortIdlePass)
{
    TestRig rig;
    rig.plug->idleHoldMs = 300;
    ASSERT_TRUE(Eventually([&] { return rig.plug->inIdle.load() > 0; }));
    std::vector<uint8_t> bytes;
    EXPECT_EQ(rig.host->GetState(bytes), kResultOk);
    rig.plug->idleHoldMs = 0;
}

// An idle tick that finds the guard held skips the whole pass.
TEST(IPlugVST3State, IdleTicksSkipWhileTheGuardIsHeld)
{
    TestRig rig;
    rig.host->Component()->terminate(); // no fallback thread: ticks only when we call them
    ASSERT_TRUE(rig.plug->TryTakeStateCallGuard());
    rig.plug->QueueParamChangeForUIForTest(1);
    rig.plug->ProcessIdleTasks();
    EXPECT_EQ(rig.plug->idlePasses.load(), 0);
    EXPECT_TRUE(rig.plug->UIChanges().empty());
    rig.plug->ReleaseStateCallGuard();
    rig.plug->ProcessIdleTasks();
    EXPECT_EQ(rig.plug->idlePasses.load(), 1);
    ASSERT_EQ(rig.plug->UIChanges().size(), 1u);
    EXPECT_EQ(rig.plug->UIChanges()[0].idx, 1);
}

} // namespace
} // namespace ZADRIX::Testing
