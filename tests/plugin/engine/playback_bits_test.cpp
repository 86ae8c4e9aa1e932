// The playback step, sample for sample, over a table of envelope settings and note
// sequences: every output sample and every MIDI message sent, hashed bit by bit. The
// expected hashes were taken from the engine before its per-sample work moved to note and
// parameter changes (the two cases in which a note cuts a sounding kick since that kick
// crossfades into the new note); a change to a single bit of output shows here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "playback_fixture.h"
#include "plugin/engine/playback_engine.h"

namespace ZADRIX
{
namespace
{

// 64-bit FNV-1a: each value is folded in as eight bytes, lowest first, each xored in and then
// multiplied by the prime.
struct Hasher
{
    uint64_t Value = 1469598103934665603ull;
    void Add(uint64_t v)
    {
        for (int b = 0; b < 8; ++b)
        {
            Value ^= (v >> (8 * b)) & 0xFF;
            Value *= 1099511628211ull;
        }
    }
    void Add(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        Add(bits);
    }
};

void Record(void* context, const IMidiMsg& msg) noexcept
{
    // context is the Hasher handed to PlaybackEngine at construction.
    auto* h = static_cast<Hasher*>(context);
    // Packs a MIDI message into one value: the offset from bit 24 up, then status, data1 and data2
    // one byte each. The offset passes through uint32_t so it does not sign-extend into the high
    // bits.
    h->Add(static_cast<uint64_t>(static_cast<uint32_t>(msg.mOffset)) << 24 |
           static_cast<uint64_t>(msg.mStatus) << 16 | static_cast<uint64_t>(msg.mData1) << 8 | msg.mData2);
}

// A kick-like render: a decaying falling sine.
std::vector<double> Kick(int n, double gain, double hz)
{
    std::vector<double> v(static_cast<std::size_t>(n));
    double phase = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // Pitch starts at 3 × hz and falls toward hz with a 2000-sample time constant; amplitude
        // decays with 9000 samples. The step assumes 48 kHz even when the harness runs at another
        // rate.
        phase += 2.0 * 3.141592653589793 * hz * (1.0 + 2.0 * std::exp(-i / 2000.0)) / 48000.0;
        v[static_cast<std::size_t>(i)] = gain * std::sin(phase) * std::exp(-i / 9000.0);
    }
    return v;
}

// The block loop of the plug-in, with the MIDI output and every output sample hashed.
struct BitsHarness
{
    explicit BitsHarness(double rate = 48000.0) : processor(rate)
    {
        engine.Sync.SetProcessor(&processor);
        engine.Kick = &kick;
        // Every case starts with this render already published, so a note has something to play.
        Render(Kick(30000, 0.9, 60.0), Kick(30000, 0.7, 61.0));
    }
    void Render(const std::vector<double>& l, const std::vector<double>& r, double peak = 1.0)
    {
        kick.WriterLeft().Samples = l;
        kick.WriterRight().Samples = r;
        kick.SetWriterPeak(peak);
        // The writer side is filled first and only then published to the engine as one hand-over.
        kick.Publish();
    }
    void Block(int n, const std::vector<IMidiMsg>& midi = {})
    {
        // All of a block's MIDI is queued before its first sample; each message carries its offset
        // inside the block.
        for (const auto& m : midi)
            engine.Midi.ProcessMidiMsg(m);
        sample* outs[2] = {left.data(), right.data()};
        for (int i = 0; i < n; ++i)
        {
            // The transport follower is updated for each sample before that sample is rendered.
            engine.Sync.UpdateSyncEngine(&info, i, n);
            engine.ProcessAudio(i, nullptr, outs, 2);
        }
        // Hashed only after the whole block, left before right for each sample.
        for (int i = 0; i < n; ++i)
        {
            hash.Add(left[static_cast<std::size_t>(i)]);
            hash.Add(right[static_cast<std::size_t>(i)]);
        }
    }
    // n samples in blocks of 512.
    void Play(int n)
    {
        // The last block takes the remainder: 10000 gives 19 blocks of 512 and one of 272.
        for (; n > 0; n -= 512)
            Block(std::min(n, 512));
    }
    void Envelope(double a, double d, double s, double r)
    {
        engine.Envelope.SetOnRequested(true);
        // The settings are set without starting a note; they sound from the next note-on.
        engine.Envelope.UpdateState(a, d, s, r);
    }
    static IMidiMsg On(int offset, int velocity = 127, int note = 36)
    {
        // 0x90 is a note-on on the first channel, and the default note is 36.
        return IMidiMsg(offset, 0x90, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity));
    }
    static IMidiMsg Off(int offset, int note = 36)
    {
        return IMidiMsg(offset, 0x80, static_cast<uint8_t>(note), 0);
    }

    RateProcessor processor;
    Hasher hash;
    RenderHandOver kick;
    // Record and the hash as context, so every MIDI message the engine sends goes into the same
    // hash as the samples.
    PlaybackEngine engine{&Record, &hash};
    ITimeInfo info;
    // Block writes up to n samples into these, so n must stay at or below 4096; the scripts use at
    // most 512.
    std::vector<sample> left = std::vector<sample>(4096), right = std::vector<sample>(4096);
};

struct Case
{
    const char* name;
    uint64_t expected;
    std::function<void(BitsHarness&)> script;
    double rate = 48000.0;
};

void HeldAndReleased(BitsHarness& h)
{
    h.Envelope(0.1, 0.3, 0.75, 0.2);
    h.Block(512, {BitsHarness::On(0)});
    h.Play(10000);
    h.Block(512, {BitsHarness::Off(0)});
    h.Play(10000);
}

const Case kCases[] = {
    {"envelope off, one note", 0x1b258d732321dd49ull,
     [](BitsHarness& h)
     {
         h.Block(512, {BitsHarness::On(10)});
         h.Play(4000);
         h.Block(512, {BitsHarness::Off(100)});
         h.Play(2000);
     }},
    {"short stages, held then released", 0x3318115bc6c84930ull,
     [](BitsHarness& h)
     {
         h.Envelope(0.1, 0.3, 0.75, 0.2);
         h.Block(512, {BitsHarness::On(3, 100)});
         h.Play(20000);
         h.Block(512, {BitsHarness::Off(7)});
         h.Play(8000);
     }},
    {"no attack, long release", 0x38e31e0ccfd8d5c5ull,
     [](BitsHarness& h)
     {
         h.Envelope(0.0, 0.05, 0.4, 0.9);
         h.Block(512, {BitsHarness::On(0)});
         h.Play(3000);
         h.Block(512, {BitsHarness::Off(0)});
         h.Play(30000);
     }},
    {"long attack cut by the release", 0x2f187e5936716c81ull,
     [](BitsHarness& h)
     {
         h.Envelope(0.6, 0.5, 0.2, 0.4);
         h.Block(512, {BitsHarness::On(100, 90)});
         h.Play(6000);
         h.Block(512, {BitsHarness::Off(300)});
         h.Play(12000);
     }},
    {"bent stages", 0xaacbbbc675954311ull,
     [](BitsHarness& h)
     {
         // One bend for each of the six shape values, applied together by UpdateShape.
         const double bends[] = {0.1, 0.9, 0.8, 0.2, 0.3, 0.7};
         for (int k = 0; k < 6; ++k)
             h.engine.ShapeValues[static_cast<std::size_t>(k)].store(bends[k]);
         h.engine.Envelope.UpdateShape();
         h.Envelope(0.2, 0.4, 0.5, 0.3);
         h.Block(512, {BitsHarness::On(0)});
         h.Play(15000);
         h.Block(512, {BitsHarness::Off(0)});
         h.Play(15000);
     }},
    {"settings glide while a note sounds", 0x33571c2e2d071ca7ull,
     [](BitsHarness& h)
     {
         h.Envelope(0.1, 0.2, 0.8, 0.2);
         h.Block(512, {BitsHarness::On(0)});
         h.Play(3000);
         // Changed while the note sounds, so the glide of every stage is in the hash.
         h.engine.Envelope.UpdateState(0.3, 0.6, 0.3, 0.5);
         h.Play(6000);
         h.engine.ShapeValues[0].store(0.9);
         h.engine.Envelope.UpdateShape();
         h.engine.Envelope.UpdateState(0.3, 0.1, 0.9, 0.1);
         h.Play(3000);
         h.Block(512, {BitsHarness::Off(50)});
         h.engine.Envelope.UpdateState(0.1, 0.1, 0.1, 0.8);
         h.Play(12000);
     }},
    {"notes inside the retrigger guard and mono pitches", 0x22ce082550e4a4b9ull,
     [](BitsHarness& h)
     {
         h.Envelope(0.05, 0.2, 0.6, 0.1);
         // Off and on again two and three samples after the first on, all within one block.
         h.Block(512, {BitsHarness::On(0), BitsHarness::Off(2), BitsHarness::On(3)});
         h.Play(2000);
         h.Block(512, {BitsHarness::On(0, 110, 40), BitsHarness::On(10, 90, 43), BitsHarness::Off(200, 40)});
         h.Play(1500);
         // A note-on with velocity 0, followed by the note-off of note 36.
         h.Block(512, {BitsHarness::On(5, 0, 43), BitsHarness::Off(6, 36)});
         h.Play(3000);
     }},
    {"gain ramps and a fresh start", 0x946099aa886a8d2dull,
     [](BitsHarness& h)
     {
         h.Envelope(0.1, 0.2, 0.7, 0.3);
         h.engine.GainDb = -6.0;
         h.Block(512, {BitsHarness::On(0)});
         h.engine.GainDb = 3.0;
         h.Play(4000);
         h.engine.GainDb = -30.0;
         h.Play(4000);
         // Processing starts again from silence at another gain, with a note at its first sample.
         h.engine.GainDb = -12.0;
         // Stops whatever sounds, then starts again at the gain now set, before a fresh note.
         h.engine.StopSounding();
         h.engine.StartAtGainInForce();
         h.Block(512, {BitsHarness::On(0)});
         h.Play(1000);
     }},
    // The second render is shorter than where the kick stands: the old kick fades out over it.
    {"new render while playing, limiter on and off", 0x6ce41dcae69ccb10ull,
     [](BitsHarness& h)
     {
         h.Envelope(0.1, 0.3, 0.6, 0.2);
         h.Block(512, {BitsHarness::On(0)});
         h.Play(2000);
         h.engine.Limiter = true;
         h.Render(Kick(20000, 0.5, 70.0), Kick(20000, 0.4, 72.0), 0.5);
         h.Play(3000);
         h.engine.Limiter = false;
         // A 500-sample render, shorter than the position the playing kick has reached.
         h.Render(Kick(500, 0.8, 50.0), Kick(500, 0.8, 50.0), 0.8);
         h.Play(3000);
     }},
    {"retrigger requests", 0xc7133616b1bf7303ull,
     [](BitsHarness& h)
     {
         h.Envelope(0.1, 0.2, 0.7, 0.2);
         h.Block(512, {BitsHarness::On(0)});
         h.Play(2000);
         // Set three times at different points, once with only a 60-sample block after it.
         h.engine.RetriggerRequested = true;
         h.Play(1000);
         h.engine.RetriggerRequested = true;
         h.Block(60);
         h.engine.RetriggerRequested = true;
         h.Play(3000);
     }},
    {"transport runs, loops and stops", 0x347c7941ce68b957ull,
     [](BitsHarness& h)
     {
         h.Envelope(0.1, 0.2, 0.7, 0.2);
         // The loop runs from beat 0 to 1; mPPQPos is moved to 0.9 later, just before the loop
         // end.
         h.info.mTransportIsRunning = true;
         h.info.mTempo = 128.0;
         h.info.mTransportLoopEnabled = true;
         h.info.mCycleStart = 0.0;
         h.info.mCycleEnd = 1.0;
         h.Block(512, {BitsHarness::On(0)});
         h.Play(5000);
         h.info.mPPQPos = 0.9;
         h.Play(3000);
         h.info.mTransportIsRunning = false;
         h.Play(3000);
     }},
    {"envelope switched between notes", 0xb349bc50ed760701ull,
     [](BitsHarness& h)
     {
         h.Block(512, {BitsHarness::On(0)});
         h.Play(2000);
         // The envelope is turned on while a note already sounds, and turned off again later in
         // the case.
         h.Envelope(0.2, 0.2, 0.5, 0.2);
         h.Play(2000);
         h.Block(512, {BitsHarness::Off(0), BitsHarness::On(20)});
         h.Play(4000);
         h.engine.Envelope.SetOnRequested(false);
         h.Block(512, {BitsHarness::Off(0), BitsHarness::On(20)});
         h.Play(3000);
     }},
    {"at 44.1 kHz", 0x2f2ed79539efbc93ull, HeldAndReleased, 44100.0},
    {"at 96 kHz", 0x6f505047753b3fc4ull, HeldAndReleased, 96000.0},
};

TEST(PlaybackBits, EveryOutputSampleAndMessageAsBefore)
{
    for (const Case& c : kCases)
    {
        BitsHarness h(c.rate);
        c.script(h);
        // Prints the actual hash in hex beside the case name, so a mismatch shows which case
        // differs and by what value.
        EXPECT_EQ(h.hash.Value, c.expected) << c.name << ": 0x" << std::hex << h.hash.Value;
    }
}

} // namespace
} // namespace ZADRIX
