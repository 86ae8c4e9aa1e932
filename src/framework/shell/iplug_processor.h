// The audio side of the plug-in: the hooks the audio thread calls and the
// services it may use. Everything here runs on the audio thread unless noted
// and must neither lock nor allocate.
#pragma once

#include "framework/shell/iplug_structs.h"

#include <array>
#include <atomic>

namespace ZADRIX
{

class IPlugProcessor
{
  public:
    // MIDI messages a plug-in may send out in one block; more are dropped.
    static constexpr int kMaxMidiOut = 1024;

    virtual ~IPlugProcessor() = default;

    // First thing in every process call, before anything of the block is read: the moment the block
    // came in. A host's call from another thread after it (one that ends the block's offline wait)
    // is one the block is already inside, however soon after its start it lands.
    virtual void OnBlockEntered() noexcept {}
    // Called once per block after the block's parameter changes and MIDI
    // messages. inputs and outputs hold two channels each; inputs are silent.
    virtual void ProcessBlock(sample** inputs, sample** outputs, int nFrames) {}
    // Every incoming MIDI message of the block, in offset order, before ProcessBlock.
    virtual void ProcessMidiMsg(const IMidiMsg& msg) {}
    // The host processes this block offline (an export, a render): no clock waits for it, and it
    // may wait for work that must be done before it sounds. Once per process call, before the
    // block's parameter changes, messages and audio; noteStarts: one of the block's messages is a
    // note-on with a velocity. The only hook here that may lock and wait. False when the host ended
    // the wait once the block came in (it deactivated the instance, stopped processing or tears it
    // down): the block is silent, and its parameter changes and messages are not read.
    virtual bool BeforeOfflineBlock(bool noteStarts)
    {
        (void)noteStarts;
        return true;
    }

    // A bypass switched on has faded the output out (in the block whose fade ended, after its
    // audio): what sounded is over, and the plug-in forgets it, so that processing after the bypass
    // starts from silence. Nothing is processed while the bypass holds.
    virtual void OnBypassFadedOut() noexcept {}

    // Queues a message for the host's MIDI output; only valid inside a block.
    // False when the block's output buffer is full.
    bool SendMidiMsg(const IMidiMsg& msg) noexcept;

    // Valid from construction: 44100 Hz and 120 BPM until the host says otherwise.
    // Rate and block size may be read from any thread.
    double GetSampleRate() const noexcept { return mSampleRate.load(std::memory_order_relaxed); }
    int GetBlockSize() const noexcept { return mBlockSize.load(std::memory_order_relaxed); }
    // The transport as of the current block: audio thread only.
    const ITimeInfo& GetTimeInfo() const noexcept { return mTimeInfo; }
    double GetTempo() const noexcept { return mTimeInfo.mTempo; }
    double GetSamplePos() const noexcept { return mTimeInfo.mSamplePos; }
    // Whether the host processes the current block offline: audio thread only.
    bool IsOfflineBlock() const noexcept { return mOfflineBlock; }
    // 60 * rate / tempo; 0 while the tempo is not positive.
    double GetSamplesPerBeat() const noexcept;
    // Channels of the active main output (0 when the host switched it off).
    int NOutChansConnected() const noexcept { return mOutChansConnected; }

  protected:
    std::atomic<double> mSampleRate{44100.0};
    std::atomic<int> mBlockSize{0};
    int mOutChansConnected = 2;
    ITimeInfo mTimeInfo;
    bool mOfflineBlock = false;

    std::array<IMidiMsg, kMaxMidiOut> mMidiOut{};
    int mMidiOutCount = 0;
    bool mInBlock = false;
};

} // namespace ZADRIX
