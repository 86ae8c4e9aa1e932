#pragma once

#include <vector>

#include "plugin/engine/playback_engine.h"

namespace ZADRIX
{

// The framework processor as the host set it up: the one store of the sample rate.
struct RateProcessor : IPlugProcessor
{
    explicit RateProcessor(double rate) { mSampleRate = rate; }
    // The next blocks are processed offline, as the plug-in class marks them.
    void SetOfflineBlocks(bool offline) { mOfflineBlock = offline; }
    // The tempo of the host's last block, as the plug-in class keeps it.
    void SetTempo(double tempo) { mTimeInfo.mTempo = tempo; }
};

// Drives a PlaybackEngine sample by sample (the transport follower, then the playback step, for
// every sample) or a block at a time; MIDI messages are queued before their block.
struct PlaybackHarness
{
    static constexpr double kRate = 48000.0;

    explicit PlaybackHarness(double rate = kRate) : processor(rate)
    {
        engine.Sync.SetProcessor(&processor);
        engine.Kick = &kick;
        left.assign(4096, 0.0);
        right.assign(4096, 0.0);
    }

    void Render(const std::vector<double>& l, const std::vector<double>& r, double peak = 1.0)
    {
        kick.WriterLeft().Samples = l;
        kick.WriterRight().Samples = r;
        kick.SetWriterPeak(peak);
        kick.Publish();
    }

    // Runs n samples (n <= 4096) and returns them appended to the recorded output.
    void Block(int n, const std::vector<IMidiMsg>& midi = {}, int channels = 2)
    {
        for (const auto& m : midi)
            engine.Midi.ProcessMidiMsg(m);
        sample* outs[2] = {left.data(), right.data()};
        if (BlockWise)
            engine.ProcessBlock(&info, outs, channels, n);
        else
            for (int i = 0; i < n; ++i)
            {
                engine.Sync.UpdateSyncEngine(&info, i, n);
                engine.ProcessAudio(i, nullptr, outs, channels);
            }
        recordedLeft.insert(recordedLeft.end(), left.begin(), left.begin() + n);
        recordedRight.insert(recordedRight.end(), right.begin(), right.begin() + n);
    }

    static IMidiMsg NoteOn(int offset, int velocity = 127, int note = 36)
    {
        return IMidiMsg(offset, 0x90, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity));
    }
    static IMidiMsg NoteOff(int offset, int note = 36)
    {
        return IMidiMsg(offset, 0x80, static_cast<uint8_t>(note), 0);
    }

    bool BlockWise = false; // ProcessBlock, as the plug-in plays, instead of sample by sample
    RateProcessor processor{kRate};
    RenderHandOver kick; // as the main chain holds it
    PlaybackEngine engine;
    ITimeInfo info;
    std::vector<sample> left, right;
    std::vector<sample> recordedLeft, recordedRight;
};

} // namespace ZADRIX
