/*
 * A MidiEngine built on a SyncEngine is driven here through a harness. Each block's messages are
 * queued with ProcessMidiMsg, then AudioThread is called once per sample index. Two records are
 * compared: the note events the engine exposes in NoteOns and NoteOffs at each sample, and the
 * messages it sends out through the Capture callback. The scenarios cover offsets, velocity
 * sensitivity, retriggers, monophonic pitch changes, transport stops and full input queues.
 */
#include <gtest/gtest.h>

#include <vector>

#include "plugin/engine/midi_engine.h"
#include "plugin/engine/sync_engine.h"

namespace ZADRIX
{
namespace
{

// Out is one message as sent by the engine: sample offset, status byte and two data bytes.
struct Out
{
    int offset, status, d1, d2;
    bool operator==(const Out&) const = default;
};
// Event is one note event read back at a given sample; note-offs are recorded with velocity 0.
struct Event
{
    int sample;
    bool on;
    int note, channel, velocity;
    bool operator==(const Event&) const = default;
};

// Capture is the engine's send callback; context is the harness's sent vector, passed as void*.
void Capture(void* context, const IMidiMsg& m) noexcept
{
    static_cast<std::vector<Out>*>(context)->push_back({m.mOffset, m.mStatus, m.mData1, m.mData2});
}

struct MidiHarness
{
    // sync and sent are declared before midi, so both exist when midi is built with pointers to
    // them.
    MidiHarness() : midi(&sync, Capture, &sent) {}

    // Feeds one block's messages, runs n samples and records the events.
    void Block(const std::vector<IMidiMsg>& in, int n)
    {
        for (const auto& m : in)
            midi.ProcessMidiMsg(m);
        for (int i = 0; i < n; ++i)
        {
            midi.AudioThread(i);
            // NoteOns and NoteOffs are read after every sample, so each event is stamped with the
            // sample in which it appeared.
            for (int k = 0; k < midi.NoteOns.Size(); ++k)
                events.push_back(
                    {i, true, midi.NoteOns[k].Note, midi.NoteOns[k].Channel, midi.NoteOns[k].Velocity});
            for (int k = 0; k < midi.NoteOffs.Size(); ++k)
                events.push_back({i, false, midi.NoteOffs[k].Note, midi.NoteOffs[k].Channel, 0});
        }
    }

    SyncEngine sync;
    std::vector<Out> sent;
    MidiEngine midi;
    std::vector<Event> events;
};

IMidiMsg On(int offset, int note, int velocity, int channel = 0)
{
    return IMidiMsg(offset, static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(note),
                    static_cast<uint8_t>(velocity));
}
IMidiMsg Off(int offset, int note, int channel = 0)
{
    // Note-offs are sent with release velocity 64; the engine's own note-offs in the expectations
    // carry 0 instead.
    return IMidiMsg(offset, static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(note), 64);
}

struct Scenario
{
    const char* name;
    float sensitivity;
    std::vector<IMidiMsg> block;
    std::vector<Event> events;
    std::vector<Out> sent;
};

TEST(MidiEngine, Scenarios)
{
    // The velocity cases fit out = 127 - s × (127 - v). With s 0.5, 27 gives 127 - 50 = 77, and
    // with s 0.37, 100 gives 127 - 9.99, which becomes 117. A changed pitch or a late retrigger
    // shows up one sample after its offset: for example, the Off and On at 4 appear at 5, and the
    // new pitch at 9 appears at 10. A note-off for a pitch not held is sent at offset 0 with
    // velocity 0.
    const Scenario scenarios[] = {
        {"offset 5 starts at sample 5",
         1.0f,
         {On(5, 36, 100)},
         {{5, true, 36, 0, 100}},
         {{5, 0x90, 36, 100}}},
        {"sensitivity 0 plays 127", 0.0f, {On(0, 36, 10)}, {{0, true, 36, 0, 127}}, {{0, 0x90, 36, 127}}},
        {"sensitivity 0.5: 27 becomes 77",
         0.5f,
         {On(0, 36, 27)},
         {{0, true, 36, 0, 77}},
         {{0, 0x90, 36, 77}}},
        {"sensitivity 0.37: 100 becomes 117",
         0.37f,
         {On(0, 36, 100)},
         {{0, true, 36, 0, 117}},
         {{0, 0x90, 36, 117}}},
        {"repeated note-on of a held pitch does nothing",
         1.0f,
         {On(0, 36, 100), On(2, 36, 90)},
         {{0, true, 36, 0, 100}},
         {{0, 0x90, 36, 100}}},
        {"note-on and note-off at the same offset give nothing", 1.0f, {On(3, 36, 100), Off(3, 36)}, {}, {}},
        // Handed on in sample 4 (one extra sample for the sample in which the note-on was taken).
        {"retrigger within 4 samples keeps the note sounding",
         1.0f,
         {On(0, 36, 100), Off(3, 36), On(3, 36, 100)},
         {{0, true, 36, 0, 100}},
         {{0, 0x90, 36, 100}}},
        {"retrigger later stops and restarts in that sample",
         1.0f,
         {On(0, 36, 100), Off(4, 36), On(4, 36, 90)},
         {{0, true, 36, 0, 100}, {5, true, 36, 0, 90}, {5, false, 36, 0, 0}},
         {{0, 0x90, 36, 100}, {5, 0x80, 36, 64}, {5, 0x90, 36, 90}}},
        {"monophonic: a new pitch stops the held one on its own channel",
         1.0f,
         {On(0, 36, 100, 3), On(9, 38, 80, 3)},
         {{0, true, 36, 3, 100}, {10, true, 38, 3, 80}, {10, false, 36, 3, 0}, {10, false, 36, 3, 0}},
         {{0, 0x93, 36, 100}, {10, 0x93, 38, 80}, {10, 0x83, 36, 0}}},
        {"velocity-0 note-on releases the note",
         1.0f,
         {On(0, 36, 100, 2), On(5, 36, 0, 2)},
         {{0, true, 36, 2, 100}, {6, false, 36, 2, 0}},
         {{0, 0x92, 36, 100}, {6, 0x82, 36, 0}}},
        {"note-off without a held note is passed on its channel",
         1.0f,
         {Off(2, 40, 5)},
         {},
         {{0, 0x85, 40, 0}}},
        {"control change passes at once with its offset",
         1.0f,
         {IMidiMsg(7, 0xB1, 1, 64)},
         {},
         {{7, 0xB1, 1, 64}}},
    };
    for (const auto& s : scenarios)
    {
        MidiHarness h;
        h.midi.SetVelocitySensitivity(s.sensitivity);
        h.Block(s.block, 32);
        EXPECT_EQ(h.events, s.events) << s.name;
        EXPECT_EQ(h.sent, s.sent) << s.name;
    }
}

TEST(MidiEngine, TransportStopFlushesEveryUsedChannelAndForgetsNotes)
{
    MidiHarness h;
    // After four samples the note at offset 10 has not started, so the stop has to drop it from
    // the queue.
    h.Block({On(0, 36, 100, 1), On(10, 50, 100)}, 4); // 50 still queued
    h.sent.clear();
    h.sync.Stopped = true;
    h.midi.AudioThread(0);
    h.sync.Stopped = false;
    EXPECT_TRUE(h.midi.NoteOffs.Empty()) << "a stop records no note events";
    // The stop sends one note-off for the held 36 on channel 1, then a note-off for all 128
    // pitches on channel 0 and then channel 1, the two channels used.
    ASSERT_EQ(h.sent.size(), 1u + 2u * 128u);
    EXPECT_EQ(h.sent[0], (Out{0, 0x81, 36, 0}));
    for (int p = 0; p < 128; ++p)
    {
        EXPECT_EQ(h.sent[1 + p], (Out{0, 0x80, p, 0}));
        EXPECT_EQ(h.sent[129 + p], (Out{0, 0x81, p, 0}));
    }
    h.sent.clear();
    h.Block({}, 40);
    // Forty more samples pass the queued offset 10 without any output, so the stop discarded the
    // queued note.
    EXPECT_TRUE(h.sent.empty()) << "the queued note was forgotten";
}

TEST(MidiEngine, FullQueuesDropWhatDoesNotFit)
{
    MidiHarness h;
    // All 1100 note-ons have offset 1000, so none is taken before the check; the queue stops at
    // kInputCapacity and the rest are dropped.
    for (int k = 0; k < 1100; ++k)
        h.midi.ProcessMidiMsg(On(1000, k % 128, 100));
    EXPECT_EQ(h.midi.InputQueue.Size(), MidiEngine::kInputCapacity);
}

} // namespace
} // namespace ZADRIX
