// The plug-in plays whole blocks (ProcessBlock); the engine's meaning is per sample (the transport
// follower's update and ProcessAudio for every sample). Over a table of block sizes, note
// patterns, envelope settings, parameter changes and sample rates, both give the same output to
// the bit and the same MIDI messages at the same offsets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "playback_fixture.h"
#include "plugin/engine/playback_engine.h"

namespace ZADRIX
{
namespace
{

// One MIDI message as sent, compared by its fields through the defaulted equality.
struct Sent
{
    int offset, status, d1, d2;
    bool operator==(const Sent&) const = default;
};

void Collect(void* context, const IMidiMsg& m) noexcept
{
    // context is the Side's sent vector.
    static_cast<std::vector<Sent>*>(context)->push_back({m.mOffset, m.mStatus, m.mData1, m.mData2});
}

// A kick-like render, made once for every side that plays it.
const std::vector<double>& Sweep(int n, double gain, double hz, double rate)
{
    // Keyed by every argument, so both sides and every block size share one identical vector for
    // the same render.
    static std::map<std::tuple<int, double, double, double>, std::vector<double>> made;
    std::vector<double>& v = made[{n, gain, hz, rate}];
    // A non-empty entry has been made already; a new key starts empty through operator[].
    if (!v.empty()) return v;
    v.resize(static_cast<std::size_t>(n));
    double phase = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // Unlike Kick, the pitch and amplitude decays scale with rate, so every rate plays the
        // same-length sweep.
        phase += 2.0 * 3.141592653589793 * hz * (1.0 + 3.0 * std::exp(-i / (rate / 20.0))) / rate;
        v[static_cast<std::size_t>(i)] = gain * std::sin(phase) * std::exp(-i / (rate / 4.0));
    }
    return v;
}

// One engine, driven either sample by sample or block by block.
struct Side
{
    // Each side has its own processor, render and engine, so the two share no state.
    Side(double rate, bool blockWise) : processor(rate), blocks(blockWise)
    {
        engine.Sync.SetProcessor(&processor);
        engine.Kick = &kick;
    }
    void Render(const std::vector<double>& l, const std::vector<double>& r, double peak)
    {
        kick.WriterLeft().Samples = l;
        kick.WriterRight().Samples = r;
        kick.SetWriterPeak(peak);
        kick.Publish();
    }
    void Block(int n, const std::vector<IMidiMsg>& midi, int channels)
    {
        for (const IMidiMsg& m : midi)
            engine.Midi.ProcessMidiMsg(m);
        // -7.0 marks the samples before rendering, so a sample written by one side and not by the
        // other shows as a difference.
        std::fill(left.begin(), left.begin() + n, -7.0);
        std::fill(right.begin(), right.begin() + n, -7.0);
        sample* outs[2] = {left.data(), right.data()};
        if (blocks)
            engine.ProcessBlock(&info, outs, channels, n);
        else
            for (int i = 0; i < n; ++i)
            {
                engine.Sync.UpdateSyncEngine(&info, i, n);
                engine.ProcessAudio(i, nullptr, outs, channels);
            }
        out.insert(out.end(), left.begin(), left.begin() + n);
        out.insert(out.end(), right.begin(), right.begin() + n);
        // The transport position after each block is compared too, not only the audio.
        positions.push_back(engine.Sync.PositionSamples.load());
    }

    RateProcessor processor;
    bool blocks;
    std::vector<Sent> sent;
    RenderHandOver kick;
    PlaybackEngine engine{&Collect, &sent};
    ITimeInfo info;
    std::vector<sample> left = std::vector<sample>(4096), right = std::vector<sample>(4096);
    std::vector<double> out;
    std::vector<long long> positions;
};

// Something that happens at a sample of the whole run: a MIDI message (at its offset inside the
// block holding that sample), or a change from another thread (before that block).
struct At
{
    // Index into the whole run; Play converts it to an offset within its block.
    int sample;
    IMidiMsg midi{};
    // A null change marks a MIDI event; otherwise midi is ignored.
    std::function<void(Side&)> change = nullptr;
};

IMidiMsg On(int note, int velocity = 127, int channel = 0)
{
    // Offset 0 here; Play sets the real offset when it places the message in a block.
    return IMidiMsg(0, static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(note),
                    static_cast<uint8_t>(velocity));
}
IMidiMsg Off(int note, int channel = 0)
{
    return IMidiMsg(0, static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(note), 0);
}

struct Pattern
{
    const char* name;
    int length;
    // The events for a block size (notes on a block's first and last samples depend on it).
    std::function<std::vector<At>(int block, double rate)> events;
};

const Pattern kPatterns[] = {
    {"overlapping notes and note-offs mid-block", 24000,
     [](int, double)
     {
         // Listed out of order, with 18000 after 21002; Play sorts them stably, so events at one
         // sample keep their listed order.
         return std::vector<At>{
             {100, On(36)},       {2999, On(38, 90)},  {3500, Off(36)},     {9000, Off(38)},
             {9003, On(36, 70)},  {9005, Off(36)},     {9006, On(36, 100)}, {12000, On(40, 1, 3)},
             {12000, On(43, 64)}, {12001, Off(40, 3)}, {15000, On(43, 0)},  {15000, Off(43)},
             {20000, On(50)},     {20005, Off(50)},    {20005, On(50)},     {21000, On(52)},
             {21002, Off(52)},    {21002, On(52)},     {18000, On(45)},     {18000, Off(45)},
             {18000, On(45, 50)}, {23000, Off(45)}};
     }},
    {"notes on a block's first and last samples", 30000,
     [](int block, double)
     {
         // first and last give the first and last sample of block k.
         const auto first = [block](int k) { return k * block; };
         const auto last = [block](int k) { return k * block + block - 1; };
         // Keeps the events about 2000 samples apart whatever the block size: block 7 gives k =
         // 285, and block 4096 gives k = 1.
         const int k = std::max(1, 2000 / block);
         return std::vector<At>{{first(k), On(36)},      {last(k + 1), Off(36)},  {last(3 * k), On(38, 80)},
                                {first(5 * k), Off(38)}, {first(5 * k), On(36)},  {last(7 * k), On(37, 30)},
                                {last(7 * k), Off(36)},  {first(9 * k), Off(37)}, {last(9 * k), On(36)},
                                {first(11 * k), Off(36)}};
     }},
    {"parameter changes, renders, retriggers and the transport", 40000,
     [](int, double rate)
     {
         // Changes run before the block that holds their sample, so both sides see them at the
         // same block start.
         return std::vector<At>{
             {0, {}, [](Side& s) { s.engine.GainDb = -6.0; }},
             {50, On(36)},
             {700, {}, [](Side& s) { s.engine.GainDb = 2.5; }},
             {1500, {}, [](Side& s) { s.engine.Envelope.UpdateState(0.3, 0.6, 0.3, 0.5); }},
             {2500,
              {},
              [](Side& s)
              {
                  s.engine.ShapeValues[0].store(0.9);
                  s.engine.Envelope.UpdateShape();
              }},
             {2600, {}, [](Side& s) { s.engine.Envelope.UpdateState(0.2, 0.1, 0.9, 0.1); }},
             {4000, {}, [](Side& s) { s.engine.Limiter = true; }},
             {4000,
              {},
              [rate](Side& s)
              { s.Render(Sweep(20000, 0.5, 70.0, rate), Sweep(20000, 0.4, 72.0, rate), 0.5); }},
             {6000, {}, [](Side& s) { s.engine.RetriggerRequested = true; }},
             {6050, On(36)},
             {7000, Off(36)},
             {7100, {}, [](Side& s) { s.engine.RetriggerRequested = true; }},
             {9000, {}, [](Side& s) { s.engine.Midi.SetVelocitySensitivity(0.5f); }},
             {9500, On(38, 40)},
             {10000, {}, [](Side& s) { s.engine.Limiter = false; }},
             {10000,
              {},
              [rate](Side& s) { s.Render(Sweep(600, 0.8, 50.0, rate), Sweep(600, 0.8, 50.0, rate), 0.8); }},
             {12000,
              {},
              [](Side& s)
              {
                  s.info.mTransportIsRunning = true;
                  s.info.mTempo = 128.0;
                  s.info.mTransportLoopEnabled = true;
                  s.info.mCycleStart = 0.0;
                  s.info.mCycleEnd = 1.0;
                  s.info.mPPQPos = 0.9;
              }},
             {12100, Off(38)},
             {12200, On(36)},
             {15000, {}, [](Side& s) { s.info.mPPQPos = 3.0; }},
             {18000, {}, [](Side& s) { s.info.mTransportIsRunning = false; }},
             {18100, On(36)},
             {20000, {}, [](Side& s) { s.engine.GainDb = -40.0; }},
             {22000, {}, [](Side& s) { s.engine.StartAtGainInForce(); }},
             {22000, {}, [](Side& s) { s.engine.GainDb = 0.0; }},
             {25000, {}, [](Side& s) { s.engine.Envelope.SetOnRequested(false); }},
             {25000, On(36)},
             {26000, Off(36)},
             {30000, {}, [](Side& s) { s.engine.Envelope.SetOnRequested(true); }},
             {30001, On(36)},
             {38000, Off(36)},
         };
     }},
};

struct Envelope
{
    const char* name;
    bool on;
    double a, d, s, r;
};
// An off envelope with sustain 1, then three on, including zero-attack and zero-release stages.
const Envelope kEnvelopes[] = {{"envelope off", false, 0, 0, 1, 0},
                               {"short stages", true, 0.1, 0.3, 0.75, 0.2},
                               {"no attack, no release", true, 0.0, 0.05, 0.4, 0.0},
                               {"long attack", true, 0.6, 0.5, 0.2, 0.4}};

// Plays one pattern on one side in blocks of the given size.
void Play(Side& side, const Pattern& pattern, const Envelope& envelope, int block, int channels)
{
    // Reset for each run, because the third pattern lowers it to 0.5.
    side.engine.Midi.SetVelocitySensitivity(1.0f);
    side.engine.Envelope.SetOnRequested(envelope.on);
    side.engine.Envelope.UpdateState(envelope.a, envelope.d, envelope.s, envelope.r);
    const double rate = side.processor.GetSampleRate();
    side.Render(Sweep(30000, 0.9, 60.0, rate), Sweep(30000, 0.7, 61.0, rate), 1.0);
    std::vector<At> events = pattern.events(block, rate);
    // Stable, so events at the same sample keep their listed order.
    std::stable_sort(events.begin(), events.end(),
                     [](const At& a, const At& b) { return a.sample < b.sample; });
    std::size_t next = 0;
    for (int start = 0; start < pattern.length; start += block)
    {
        // The last block is shorter when the pattern length is not a multiple of the block size.
        const int n = std::min(block, pattern.length - start);
        std::vector<IMidiMsg> midi;
        // Takes every event whose sample falls before this block's end; earlier ones were already
        // taken.
        for (; next < events.size() && events[next].sample < start + n; ++next)
        {
            const At& at = events[next];
            if (at.change)
                at.change(side);
            else
            {
                IMidiMsg m = at.midi;
                // The offset is relative to the block start: sample 2999 in blocks of 512 goes
                // into the block at 2560, at offset 439.
                m.mOffset = at.sample - start;
                midi.push_back(m);
            }
        }
        side.Block(n, midi, channels);
    }
}

// first ends at the first differing index, or at the shorter size; equal values with unequal sizes
// still return false.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b, std::size_t& first)
{
    // memcmp compares the bits, so NaNs with the same bits match and -0.0 differs from 0.0.
    for (first = 0; first < std::min(a.size(), b.size()); ++first)
        if (std::memcmp(&a[first], &b[first], sizeof(double)) != 0) return false;
    return a.size() == b.size();
}

void ExpectTheSame(const Pattern& pattern, const Envelope& envelope, double rate)
{
    // From single samples up to the whole 4096-sample buffer, with 7 not a power of two.
    for (const int block : {1, 7, 64, 512, 4096})
    {
        const std::string what = std::string(pattern.name) + ", " + envelope.name + ", block " +
                                 std::to_string(block) + ", " + std::to_string(rate);
        // The 7-sample run also covers mono output through a single channel.
        const int channels = block == 7 ? 1 : 2;
        // Two fresh sides for each block size, so no state carries over between sizes.
        Side perSample(rate, false), blockWise(rate, true);
        Play(perSample, pattern, envelope, block, channels);
        Play(blockWise, pattern, envelope, block, channels);
        std::size_t first = 0;
        ASSERT_TRUE(SameBits(perSample.out, blockWise.out, first))
            << what << ": first differing value " << first;
        ASSERT_EQ(perSample.sent, blockWise.sent) << what;
        ASSERT_EQ(perSample.positions, blockWise.positions) << what;
        // Guards against an empty comparison passing when neither side sent anything.
        ASSERT_FALSE(perSample.sent.empty()) << what;
    }
}

TEST(PlaybackBlocks, EveryBlockSizeGivesTheSampleBySampleOutputToTheBit)
{
    for (const Pattern& pattern : kPatterns)
        for (const Envelope& envelope : kEnvelopes)
            ExpectTheSame(pattern, envelope, 48000.0);
}

TEST(PlaybackBlocks, AtOtherSampleRatesToo)
{
    // Only the first and third patterns, and only the first two envelopes, at the other two rates.
    for (const double rate : {44100.0, 96000.0})
        for (const Envelope& envelope : {kEnvelopes[0], kEnvelopes[1]})
        {
            ExpectTheSame(kPatterns[0], envelope, rate);
            ExpectTheSame(kPatterns[2], envelope, rate);
        }
}

} // namespace
} // namespace ZADRIX
