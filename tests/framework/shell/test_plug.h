// A small plug-in on the shell that records what the shell calls, driven
// in-process through our host's plug-in wrapper.
#pragma once

#include "framework/shell/iplug_vst3.h"
#include "host/plugin_instance.h"
#include "support/plugin_rig.h"

#include <poll.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ZADRIX::Testing
{

struct ParamChangeCall
{
    int idx;
    EParamSource source;
    int offset;
    std::thread::id thread;
};

class TestPlug final : public IPlugVST3
{
  public:
    static Config MakeConfig()
    {
        Config c;
        c.nParams = 3;
        c.channelIOStr = "1-1 2-2";
        c.plugDoesMidiIn = true;
        c.plugDoesMidiOut = true;
        c.plugDoesChunks = true;
        c.plugType = kInstrument;
        c.plugHasUI = true;
        return c;
    }

    TestPlug() : IPlugVST3(MakeConfig())
    {
        GetParam(0)->InitDouble("Gain", 0.0, -20.0, 10.0, 0.01, "dB");
        GetParam(1)->InitInt("Count", 0, 0, 100, "%");
        GetParam(2)->InitDouble("Mix", 50.0, 0.0, 100.0, 0.001, "%");
    }
    ~TestPlug() override { StopIdle(); }

    // Writes sample index + 1 to channel 0 and its negative to channel 1, so a
    // test can see which frames of which piece were rendered; or, where `level` is set, that
    // level and its negative throughout.
    void ProcessBlock(sample**, sample** outputs, int nFrames) override
    {
        blockSizes.push_back(nFrames);
        for (int i = 0; i < nFrames; ++i)
        {
            outputs[0][i] = level != 0.0 ? level : i + 1;
            outputs[1][i] = level != 0.0 ? -level : -(i + 1);
        }
        if (throwInProcess) throw std::runtime_error("render failed");
    }
    void ProcessMidiMsg(const IMidiMsg& msg) override
    {
        midiIn.push_back(msg);
        if (echoMidi) SendMidiMsg(msg);
    }
    void OnParamChange(int idx, EParamSource source, int offset) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        paramChanges.push_back({idx, source, offset, std::this_thread::get_id()});
    }
    void OnParamChangeUI(int idx, EParamSource source) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        uiChanges.push_back({idx, source, -1, std::this_thread::get_id()});
    }
    void OnIdle() override
    {
        inIdle.fetch_add(1);
        if (idleHoldMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(idleHoldMs.load()));
        if (inIdle.load() > 1) reentered = true;
        idleThreads.store(std::this_thread::get_id());
        idlePasses.fetch_add(1);
        inIdle.fetch_sub(1);
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> lock(mutex);
            action = idleAction;
        }
        if (action) action();
    }
    // Runs at the end of every idle pass (on the idle thread) until replaced.
    void SetIdleAction(std::function<void()> action)
    {
        std::lock_guard<std::mutex> lock(mutex);
        idleAction = std::move(action);
    }
    void OnRestoreState() override { restores++; }
    void OnBypassFadedOut() noexcept override { bypassFadedOut++; }
    void OnActivate(bool) override
    {
        if (activateAction) activateAction();
    }
    bool StateCallsWaitForIdle() const override { return waitForIdle; }
    bool SerializeState(IByteChunk& chunk) const override
    {
        if (throwInState) throw std::runtime_error("state failed");
        return IPlugVST3::SerializeState(chunk);
    }
    int ReadHostChunk(const IByteChunk& chunk, int startPos, EChunkRead mode) override
    {
        if (throwInState && mode == EChunkRead::kRestore) throw std::runtime_error("state failed");
        return IPlugVST3::ReadHostChunk(chunk, startPos, mode);
    }

    std::vector<ParamChangeCall> ParamChanges()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return paramChanges;
    }
    std::vector<ParamChangeCall> UIChanges()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return uiChanges;
    }

    // Exposed for tests of the editor-side API.
    using IPlugAPIBase::FlushHostNotifications;
    void QueueParamChangeForUIForTest(int idx) { QueueParamChangeForUI(idx); }

    std::vector<int> blockSizes;
    std::vector<IMidiMsg> midiIn;
    double level = 0.0;
    int bypassFadedOut = 0;
    bool echoMidi = false;
    bool throwInProcess = false;
    bool throwInState = false;
    std::function<void()> activateAction; // runs inside setActive
    bool waitForIdle = true;
    std::atomic<int> idleHoldMs{0};
    std::atomic<int> inIdle{0};
    std::atomic<int> idlePasses{0};
    std::atomic<bool> reentered{false};
    std::atomic<std::thread::id> idleThreads{};
    int restores = 0;

  private:
    std::mutex mutex;
    std::function<void()> idleAction;
    std::vector<ParamChangeCall> paramChanges;
    std::vector<ParamChangeCall> uiChanges;
};

// A TestPlug initialised by our host's wrapper; the plug pointer borrows.
struct TestRig : PluginRig<TestPlug>
{
    TestRig() : PluginRig(new TestPlug()) {}
};

// Whether a descriptor a run loop watches (the idle wake-up) is readable now.
inline bool Readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

// Polls until pred holds or about 5 s have passed; for conditions another
// thread makes true.
template <class Pred> bool Eventually(Pred pred)
{
    for (int i = 0; i < 500; ++i)
    {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

} // namespace ZADRIX::Testing
