// The guarded state calls: chunk layout, validation before anything is
// applied, and the guard shared with the idle passes.
#include "framework/shell/test_plug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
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
    EXPECT_TRUE(other.host->Handler().Calls().empty()) << "nothing reaches the host inside its call";
    {
        IPlugAPIBase::RunLoopTurn turn; // the host's run loop, once the call has returned
        other.plug->FlushHostNotifications();
    }
    const auto calls = other.host->Handler().Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().kind, Host::HandlerCall::kRestartComponent);
    EXPECT_EQ(calls.back().id, static_cast<uint32>(kParamValuesChanged));

    std::vector<uint8_t> again;
    ASSERT_EQ(other.host->GetState(again), kResultOk);
    EXPECT_EQ(again, saved);
}

// The next idle pass tells the editor side of every parameter a restore brought as the restore's,
// and of one the host changed as the host's: the newest change of a parameter before the pass
// decides.
TEST(IPlugVST3State, TheNextPassTellsARestoredValueFromAHostChange)
{
    const std::vector<uint8_t> saved = Chunk({-5.0, 0.0, 50.0}, 0);
    const auto restore = [&](TestRig& rig) { EXPECT_EQ(rig.host->SetState(saved), kResultOk); };
    const auto change = [](TestRig& rig) { rig.host->Controller()->setParamNormalized(1, 0.75); };
    struct Case
    {
        const char* what;
        std::vector<std::function<void(TestRig&)>> calls;
        std::array<EParamSource, 3> heard;
    } cases[] = {
        {"a restore", {restore}, {kPresetRecall, kPresetRecall, kPresetRecall}},
        {"a restore, then a change", {restore, change}, {kPresetRecall, kHost, kPresetRecall}},
        {"a change, then a restore", {change, restore}, {kPresetRecall, kPresetRecall, kPresetRecall}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestRig rig;
        rig.plug->HandIdleToRunLoop(); // no idle thread: the pass comes when the test runs it
        for (const auto& call : c.calls)
            call(rig);
        rig.plug->ProcessIdleTasks();
        const std::vector<ParamChangeCall> heard = rig.plug->UIChanges();
        ASSERT_EQ(heard.size(), c.heard.size());
        for (std::size_t i = 0; i < heard.size(); ++i)
        {
            EXPECT_EQ(heard[i].idx, static_cast<int>(i));
            EXPECT_EQ(heard[i].source, c.heard[i]) << "parameter " << i;
        }
    }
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

// A host's stream over bytes, seekable or not, that notes every read. It may
// start part-way into its bytes, as a host's shared project stream does, and
// may announce more bytes than it holds.
class HostStream final : public IBStream
{
  public:
    HostStream(std::vector<uint8_t> bytes, bool seekable, size_t start = 0, int64 announced = -1)
        : mBytes(std::move(bytes)), mSeekable(seekable), mPos(start),
          mEnd(announced >= 0 ? announced : static_cast<int64>(mBytes.size()))
    {
    }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        ++reads;
        const size_t n =
            std::min(static_cast<size_t>(numBytes), mBytes.size() - std::min(mPos, mBytes.size()));
        if (n) std::memcpy(buffer, mBytes.data() + mPos, n);
        mPos += n;
        if (numBytesRead) *numBytesRead = static_cast<int32>(n);
        return kResultOk;
    }
    tresult PLUGIN_API write(void*, int32, int32*) override { return kNotImplemented; }
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
    {
        if (!mSeekable) return kNotImplemented;
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? static_cast<int64>(mPos) : mEnd;
        if (base + pos < 0) return kResultFalse;
        mPos = static_cast<size_t>(base + pos);
        if (result) *result = base + pos;
        return kResultOk;
    }
    tresult PLUGIN_API tell(int64* pos) override
    {
        if (!mSeekable) return kNotImplemented;
        *pos = static_cast<int64>(mPos);
        return kResultOk;
    }
    int reads = 0;

  private:
    std::vector<uint8_t> mBytes;
    bool mSeekable;
    size_t mPos;
    int64 mEnd;
};

// A project may carry a large state: the stream is read at once when it can
// tell its size, and in blocks into a chunk that grows geometrically when not.
TEST(IPlugVST3State, LargeStatesAreReadFromAnyStream)
{
    std::vector<uint8_t> bytes = Chunk({-5.0, 10.0, 25.0}, 1);
    bytes.resize(bytes.size() + (4 << 20), 0x5A); // room a bigger state text would take
    std::vector<uint8_t> shifted(7 + bytes.size(), 0xEE);
    std::copy(bytes.begin(), bytes.end(), shifted.begin() + 7);
    struct Case
    {
        const char* what;
        HostStream stream;
        int mostReads;
    };
    Case cases[] = {
        {"seekable", HostStream(bytes, true), 2},
        {"seekable, started part-way", HostStream(shifted, true, 7), 2},
        {"announcing more than it holds", HostStream(bytes, true, 0, int64(bytes.size()) + 999), 3},
        {"not seekable", HostStream(bytes, false), 1 << 20},
    };
    for (Case& c : cases)
    {
        TestRig rig;
        ASSERT_EQ(rig.host->Component()->setState(&c.stream), kResultOk) << c.what;
        EXPECT_LE(c.stream.reads, c.mostReads) << c.what;
        EXPECT_EQ(rig.plug->GetParam(0)->Value(), -5.0) << c.what;
        EXPECT_EQ(rig.plug->GetParam(2)->Value(), 25.0) << c.what;
        EXPECT_TRUE(rig.plug->IsBypassed()) << c.what;
    }

    // A stream that announces more than any state holds is refused before it is read.
    TestRig rig;
    HostStream huge(Chunk({-5.0, 10.0, 25.0}, 1), true, 0, int64(2) << 30);
    EXPECT_EQ(rig.host->Component()->setState(&huge), kResultFalse);
    EXPECT_EQ(huge.reads, 0);
    EXPECT_EQ(rig.plug->GetParam(0)->Value(), 0.0);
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

// A plug-in whose state calls need not wait for idle passes gets them answered while a pass holds
// the guard; the calls still keep apart from each other, and give up after two seconds.
TEST(IPlugVST3State, StateCallsThatNeedNoIdleGuardAreAnsweredDuringAPass)
{
    TestRig rig;
    rig.plug->waitForIdle = false;
    ASSERT_TRUE(rig.plug->TryTakeStateCallGuard()); // an idle pass in progress
    std::vector<uint8_t> bytes;
    EXPECT_EQ(rig.host->GetState(bytes), kResultOk);
    EXPECT_EQ(rig.host->SetState(Chunk({-5.0, 0.0, 50.0}, 0)), kResultOk);
    EXPECT_EQ(rig.plug->GetParam(0)->Value(), -5.0);
    rig.plug->ReleaseStateCallGuard();

    ASSERT_TRUE(rig.plug->TakeHostStateCallGuardWithTimeout()); // another state call in progress
    EXPECT_EQ(rig.host->GetState(bytes), kResultFalse);
    rig.plug->ReleaseHostStateCallGuard();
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

// The lock a host holds around its calls into a plug-in and takes again in its component handler
// (Ardour's around a preset's setState). Not recursive: taking it again on the thread that holds it
// waits for ever, as the host's own lock does.
class HostLock
{
  public:
    void Lock()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mFree.wait(lock, [this] { return !mHeld; });
        mHeld = true;
    }
    void Unlock()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mHeld = false;
        }
        mFree.notify_all();
    }

  private:
    std::mutex mMutex;
    std::condition_variable mFree;
    bool mHeld = false;
};

using Call = Host::HandlerCall;

// A component handler that takes the host's lock for every call and notes what it was told.
class LockingHandler final : public IComponentHandler, public IComponentHandler2
{
  public:
    explicit LockingHandler(HostLock& lock) : mLock(lock) {}
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IComponentHandler2::iid))
            *obj = static_cast<IComponentHandler2*>(this);
        else if (FUnknownPrivate::iidEqual(iid, IComponentHandler::iid) ||
                 FUnknownPrivate::iidEqual(iid, FUnknown::iid))
            *obj = static_cast<IComponentHandler*>(this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API beginEdit(ParamID id) override { return Note(Call::kBeginEdit, id); }
    tresult PLUGIN_API performEdit(ParamID id, ParamValue) override { return Note(Call::kPerformEdit, id); }
    tresult PLUGIN_API endEdit(ParamID id) override { return Note(Call::kEndEdit, id); }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        return Note(Call::kRestartComponent, static_cast<uint32>(flags));
    }
    tresult PLUGIN_API setDirty(TBool) override { return Note(Call::kSetDirty, 0); }
    tresult PLUGIN_API requestOpenEditor(FIDString) override { return kResultFalse; }
    tresult PLUGIN_API startGroupEdit() override { return Note(Call::kStartGroupEdit, 0); }
    tresult PLUGIN_API finishGroupEdit() override { return Note(Call::kFinishGroupEdit, 0); }

    std::vector<std::pair<Call::Kind, uint32>> Kinds()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mKinds;
    }

    // Runs while an edit holds the lock: the host answering the edit with a call of its own.
    std::function<void()> OnEdit;

  private:
    tresult Note(Call::Kind kind, uint32 id)
    {
        mLock.Lock();
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mKinds.emplace_back(kind, id);
        }
        if (kind == Call::kPerformEdit && OnEdit) OnEdit();
        mLock.Unlock();
        return kResultOk;
    }
    HostLock& mLock;
    std::mutex mMutex;
    std::vector<std::pair<Call::Kind, uint32>> mKinds;
};

// A host that holds its lock around its calls into the plug-in (a restore, a save, an activation, a
// parameter change) hears of what they changed, and of what was queued before them, once the call
// has returned, on its run loop's next turn; a notification sent from inside the call would wait
// for ever on the lock the host holds. The host's thread is a thread of the test's, so a call that
// never returns fails the test when the wait for it times out.
TEST(IPlugVST3State, HostCallsMadeUnderTheHostsLockHearTheirNewsAfterwards)
{
    using Kinds = std::vector<std::pair<Call::Kind, uint32>>;
    struct Case
    {
        const char* what;
        std::function<void(TestPlug&)> before; // on the host's thread, without the lock
        std::function<tresult(Host::PluginInstance&)> call;
        bool raisedInside; // the call itself raised news, so it asks the run loop for a turn
        Kinds heard;
    };
    const Case cases[] = {
        {"a restore",
         nullptr,
         [](Host::PluginInstance& h) {
             return h.SetState(Chunk({-5.0, 0.0, 50.0}, 0));
         },
         true,
         {{Call::kRestartComponent, static_cast<uint32>(kParamValuesChanged)}}},
        {"two restores",
         nullptr,
         [](Host::PluginInstance& h)
         {
             h.SetState(Chunk({-5.0, 0.0, 50.0}, 0));
             return h.SetState(Chunk({-6.0, 0.0, 50.0}, 0));
         },
         true,
         {{Call::kRestartComponent, static_cast<uint32>(kParamValuesChanged)}}},
        {"a restore after an edit queued off the host's thread",
         [](TestPlug& plug) { std::thread([&] { plug.SendParameterValueFromUI(2, 0.25); }).join(); },
         [](Host::PluginInstance& h) {
             return h.SetState(Chunk({-5.0, 0.0, 50.0}, 0));
         },
         true,
         {{Call::kBeginEdit, 2},
          {Call::kEndEdit, 2},
          {Call::kRestartComponent, static_cast<uint32>(kParamValuesChanged)}}},
        {"a save after edits queued off the host's thread",
         [](TestPlug& plug) { std::thread([&] { plug.SetParameterValue(1, 0.5); }).join(); },
         [](Host::PluginInstance& h)
         {
             std::vector<uint8_t> bytes;
             return h.GetState(bytes);
         },
         false,
         {{Call::kPerformEdit, 1}}},
        {"a parameter change from the host after edits queued off its thread",
         [](TestPlug& plug) { std::thread([&] { plug.DirtyParametersFromUI(); }).join(); },
         [](Host::PluginInstance& h) { return h.Controller()->setParamNormalized(0, 0.5); },
         false,
         {{Call::kStartGroupEdit, 0},
          {Call::kBeginEdit, 0},
          {Call::kPerformEdit, 0},
          {Call::kEndEdit, 0},
          {Call::kBeginEdit, 1},
          {Call::kPerformEdit, 1},
          {Call::kEndEdit, 1},
          {Call::kBeginEdit, 2},
          {Call::kPerformEdit, 2},
          {Call::kEndEdit, 2},
          {Call::kFinishGroupEdit, 0},
          {Call::kSetDirty, 0}}},
        {"an activation whose work edits a parameter",
         [](TestPlug& plug) { plug.activateAction = [&plug] { plug.SetParameterValue(1, 0.5); }; },
         [](Host::PluginInstance& h) { return h.Component()->setActive(true); },
         true,
         {{Call::kPerformEdit, 1}}},
    };
    for (const Case& c : cases)
    {
        HostLock hostLock;
        LockingHandler handler(hostLock);
        std::promise<tresult> returned;
        std::future<tresult> result = returned.get_future();
        bool turnAsked = false;
        Kinds heardInside, heardAfter;
        std::thread hostThread(
            [&]
            {
                TestRig rig; // initialised here: this is the host's main thread
                rig.plug->HandIdleToRunLoop();
                rig.host->Controller()->setComponentHandler(&handler);
                if (c.before) c.before(*rig.plug);
                hostLock.Lock();
                const tresult r = c.call(*rig.host);
                hostLock.Unlock();
                heardInside = handler.Kinds();
                returned.set_value(r);
                turnAsked = Readable(rig.plug->IdleWakeFd());
                rig.plug->OnIdleWakeFd(); // the run loop's next turn
                heardAfter = handler.Kinds();
                rig.host->Controller()->setComponentHandler(nullptr);
            });
        if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
        {
            ADD_FAILURE() << c.what << ": the call never returned, waiting on the host's own lock";
            hostLock.Unlock(); // let the stuck call finish so the thread can end
        }
        hostThread.join();
        EXPECT_EQ(result.get(), kResultOk) << c.what;
        EXPECT_TRUE(heardInside.empty()) << c.what;
        EXPECT_EQ(turnAsked, c.raisedInside) << c.what;
        EXPECT_EQ(heardAfter, c.heard) << c.what;
    }
}

// A host may answer an edit at once with a call of its own into the plug-in, holding the lock its
// handler took (a host that applies an edit by restoring a state): what that call raises waits for
// the run loop's next turn as well, though the edit came from one.
TEST(IPlugVST3State, ACallTheHostMakesWhileAnsweringAnEditHearsItsNewsAfterwards)
{
    HostLock hostLock;
    LockingHandler handler(hostLock);
    std::promise<void> returned;
    std::future<void> done = returned.get_future();
    std::vector<std::pair<Call::Kind, uint32>> heard;
    std::thread hostThread(
        [&]
        {
            TestRig rig; // initialised here: this is the host's main thread
            rig.plug->HandIdleToRunLoop();
            rig.host->Controller()->setComponentHandler(&handler);
            handler.OnEdit = [&] { rig.host->SetState(Chunk({-5.0, 0.0, 50.0}, 0)); };
            {
                IPlugAPIBase::RunLoopTurn turn; // an editor event
                rig.plug->SetParameterValue(1, 0.5);
            }
            handler.OnEdit = nullptr;
            returned.set_value();
            rig.plug->OnIdleWakeFd(); // the run loop's next turn
            heard = handler.Kinds();
            rig.host->Controller()->setComponentHandler(nullptr);
        });
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the edit never returned: the restore's notice waits on the host's own lock";
        hostLock.Unlock(); // let the stuck call finish so the thread can end
    }
    hostThread.join();
    EXPECT_EQ(heard, (std::vector<std::pair<Call::Kind, uint32>>{
                         {Call::kPerformEdit, 1},
                         {Call::kRestartComponent, static_cast<uint32>(kParamValuesChanged)}}));
}

} // namespace
} // namespace ZADRIX::Testing
