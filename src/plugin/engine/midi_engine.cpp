/*
 * Turns incoming MIDI into a per-sample schedule of note-ons and note-offs, one queue per pitch,
 * and passes every other message straight to the sink. ProcessMidiMsg queues note messages by
 * their sample offset. AudioThread is called once per sample with that sample's index. It takes in
 * the messages that are due, turns each into a pending note in its pitch's queue, then Serve sends
 * what is due and counts every pending note down. Only pitches in Active are served. Register and
 * Unregister keep that list, and ActiveIndex is only compared with -1, as a registered flag.
 * TransportStopped and a release request empty everything in between.
 */
#include "plugin/engine/midi_engine.h"

#include <algorithm>

#include "plugin/engine/sync_engine.h"

namespace ZADRIX
{

namespace
{
// The channel goes into the low four bits of these status bytes.
constexpr std::uint8_t kNoteOffStatus = 0x80;
constexpr std::uint8_t kNoteOnStatus = 0x90;

// A note held for days must not wrap its countdown into the future.
void CountDown(int& countdown) noexcept
{
    if (countdown != MidiEngine::kNoOff && countdown > INT_MIN + 1) --countdown;
}

// CountDown applied count times.
void CountDown(int& countdown, int count) noexcept
{
    if (countdown == MidiEngine::kNoOff || countdown <= INT_MIN + 1) return;
    // Worked in long long so that a large count cannot overflow an int. For example, a countdown
    // of INT_MIN+5 with a count of 10 ends at INT_MIN+1.
    countdown = static_cast<int>(
        std::max(static_cast<long long>(countdown) - count, static_cast<long long>(INT_MIN) + 1));
}

bool IsNoteOn(const IMidiMsg& m) noexcept
{
    return (m.mStatus & 0xF0) == kNoteOnStatus;
}
} // namespace

MidiEngine::MidiEngine(const SyncEngine* sync, MidiSink sink, void* sinkContext)
    : Sync(sync), Sink(sink), SinkContext(sinkContext)
{
    InitNotes();
}

// Each slot stores its own pitch, so TransportStopped can send a note-off knowing only the slot,
// and -1 marks it as not in Active.
void MidiEngine::InitNotes() noexcept
{
    for (int p = 0; p < kPitchCount; ++p)
    {
        Pitches[static_cast<std::size_t>(p)].Notes.Clear();
        Pitches[static_cast<std::size_t>(p)].ActiveIndex = -1;
        Pitches[static_cast<std::size_t>(p)].Pitch = p;
    }
}

void MidiEngine::Send(const IMidiMsg& msg) noexcept
{
    // With no sink set, every message is dropped without an error.
    if (Sink) Sink(SinkContext, msg);
}

void MidiEngine::SendNoteOff(int pitch, int channel) noexcept
{
    // The note-off has offset 0 and velocity 0. The channel is masked to 4 bits and the pitch to 7
    // bits, so the status and data bytes stay valid for any int passed in.
    Send(IMidiMsg(0, static_cast<std::uint8_t>(kNoteOffStatus | (channel & 0x0F)),
                  static_cast<std::uint8_t>(pitch & 0x7F), 0));
}

void MidiEngine::ProcessMidiMsg(const IMidiMsg& msg) noexcept
{
    // The release belongs before the first message of the block that follows the pause.
    TakeReleaseRequest();
    // This range is note-off and note-on on all 16 channels. Everything else, such as controllers,
    // goes out at once with its own offset and is never queued.
    if (msg.mStatus >= 0x80 && msg.mStatus <= 0x9F)
        InputQueue.Add(msg);
    else
        Send(msg);
}

void MidiEngine::Register(HorizontalQueue& p) noexcept
{
    if (p.ActiveIndex != -1) return;
    // Add can fail, for example when Active is full. The pitch then stays unregistered and Serve
    // does not reach its notes.
    if (Active.Add(&p)) p.ActiveIndex = Active.Size() - 1;
}

void MidiEngine::Unregister(HorizontalQueue& p) noexcept
{
    for (int k = 0; k < Active.Size(); ++k)
        if (Active[k] == &p)
        {
            Active.RemoveAt(k);
            break;
        }
    p.ActiveIndex = -1;
}

void MidiEngine::Intake(IMidiMsg msg) noexcept
{
    // One bit per channel, so TransportStopped silences only the channels that were played, plus
    // channel 0.
    UsedChannels |= static_cast<std::uint16_t>(1u << (msg.mStatus & 0x0F));
    // A note-on with velocity 0 is how many keyboards send a key release.
    if (IsNoteOn(msg) && msg.mData2 == 0)
        msg.mStatus = static_cast<std::uint8_t>(kNoteOffStatus | (msg.mStatus & 0x0F));
    if (IsNoteOn(msg))
        NoteOn(msg);
    else
        NoteOff(msg);
}

void MidiEngine::NoteOn(IMidiMsg msg) noexcept
{
    const int pitch = msg.mData1 & 0x7F;
    HorizontalQueue& p = Pitches[static_cast<std::size_t>(pitch)];
    const float sensitivity = VelocitySensitivity.load(std::memory_order_relaxed);
    // Sensitivity scales the velocity's distance from 127. With velocity 64 and sensitivity 0.5,
    // the result is 127 - 63 * 0.5 = 95.5, stored as 95. A sensitivity of 0 gives 127 for every
    // velocity, and 1 leaves the velocity unchanged.
    const float remapped = 127.0f - (127.0f - static_cast<float>(msg.mData2)) * sensitivity;
    const int velocity = std::clamp(static_cast<int>(remapped), 0, 127);
    msg.mStatus = static_cast<std::uint8_t>(kNoteOnStatus | (msg.mStatus & 0x0F));
    msg.mData1 = static_cast<std::uint8_t>(pitch);
    msg.mData2 = static_cast<std::uint8_t>(velocity);

    Note fresh;
    fresh.Note = pitch;
    fresh.State = 1;
    fresh.OnMsg = msg;

    if (p.Notes.Empty())
    {
        p.Notes.Add(fresh);
        Register(p);
        return;
    }
    Note& last = p.Notes.Back();
    if (last.OffCountdown == kNoOff) return; // held: a repeated note-on does nothing
    // A stop still counting towards a later sample is pulled forward to now, so the old note ends
    // before the new one starts.
    last.OffCountdown = std::min(last.OffCountdown, 0);
    if (last.OnCountdown < 0)
    {
        // Both countdowns fall by one per sample from 0, so Off minus On is the number of samples
        // between the note's start and its stop.
        if (static_cast<long long>(last.OffCountdown) - last.OnCountdown <= RetriggerGuard)
        {
            // Sounded for only a few samples: the note keeps sounding instead of restarting.
            p.Notes.Clear();
            // State 2 is the state a note has once its note-on is out. Serve sends no new note-on,
            // and the old note's note-off was cleared with the queue.
            fresh.State = 2;
        }
    }
    else
        p.Notes.Clear();
    p.Notes.Add(fresh);
    Register(p);
}

void MidiEngine::NoteOff(const IMidiMsg& msg) noexcept
{
    const int pitch = msg.mData1 & 0x7F;
    HorizontalQueue& p = Pitches[static_cast<std::size_t>(pitch)];
    // When no held note of this pitch is known here, the note-off still goes to the sink on its
    // channel, so a note sounding there does not hang.
    if (p.Notes.Empty() || p.Notes.Back().OffCountdown != kNoOff)
    {
        SendNoteOff(pitch, msg.mStatus & 0x0F);
        return;
    }
    Note& last = p.Notes.Back();
    if (last.OnCountdown < 0)
    {
        last.OffMsg = msg;
        last.OffCountdown = 0;
        Register(p);
        return;
    }
    // Its note-on is due in this very sample: neither is ever sent.
    p.Notes.RemoveAt(p.Notes.Size() - 1);
    // The pitch is taken out of Active as soon as nothing is left to send for it.
    if (p.Notes.Empty() && p.ActiveIndex != -1) Unregister(p);
}

void MidiEngine::TransportStopped() noexcept
{
    while (!Active.Empty())
    {
        HorizontalQueue* p = Active.Front();
        // An empty pitch has no channel to read, so its note-off goes out on channel 0.
        const int channel = p->Notes.Empty() ? 0 : p->Notes.Front().OnMsg.mStatus & 0x0F;
        SendNoteOff(p->Pitch, channel);
        Active.RemoveFront();
    }
    // Channel 0 is always included. With only channel 0 used, this sends kPitchCount note-offs on
    // top of the per-pitch ones above.
    const std::uint16_t channels = static_cast<std::uint16_t>(UsedChannels | 1u);
    for (int channel = 0; channel < 16; ++channel)
        if (channels & (1u << channel))
            for (int pitch = 0; pitch < kPitchCount; ++pitch)
                SendNoteOff(pitch, channel);
    UsedChannels = 0;
    InputQueue.Clear();
    Active.Clear();
    InitNotes();
}

void MidiEngine::TakeReleaseRequest() noexcept
{
    // The relaxed load makes the common no-request case cheap. The exchange lets only one caller
    // take a request.
    if (!ReleaseRequested.load(std::memory_order_relaxed) ||
        !ReleaseRequested.exchange(false, std::memory_order_acq_rel))
        return;
    InputQueue.Clear();
    for (int k = 0; k < Active.Size(); ++k)
    {
        auto& notes = Active[k]->Notes;
        for (int n = notes.Size() - 1; n >= 0; --n)
            if (notes[n].State == 1) notes.RemoveAt(n);
        if (notes.Empty()) continue;
        Note& last = notes.Back();
        if (last.OffCountdown != kNoOff) continue;
        // As if its key had been let go: the next serve stops it and mirrors the stop.
        last.OffMsg = IMidiMsg(0, static_cast<std::uint8_t>(kNoteOffStatus | (last.OnMsg.mStatus & 0x0F)),
                               static_cast<std::uint8_t>(last.Note), 0);
        last.OffCountdown = 0;
    }
}

void MidiEngine::AudioThread(int i) noexcept
{
    TakeReleaseRequest();
    if (Sync && Sync->Stopped) TransportStopped();
    NoteOns.Clear();
    NoteOffs.Clear();

    if (!InputQueue.Empty())
    {
        // While the earliest message is still in the future, one sample is counted off every
        // queued message. Messages due now are taken in only on a call that finds the front at
        // zero or below.
        if (InputQueue.Front().mOffset > 0)
        {
            for (int k = 0; k < InputQueue.Size(); ++k)
                --InputQueue[k].mOffset;
        }
        else
        {
            while (!InputQueue.Empty() && InputQueue.Front().mOffset <= 0)
            {
                const IMidiMsg msg = InputQueue.Front();
                InputQueue.RemoveFront();
                Intake(msg);
            }
        }
    }
    Serve(i);
}

int MidiEngine::QuietSamples() const noexcept
{
    if (InputQueue.Empty()) return INT_MAX;
    // The number of samples until the earliest queued message, or INT_MAX when none is queued. A
    // caller can pass this to SkipQuiet to jump that many samples.
    return std::max(InputQueue[0].mOffset, 0);
}

// After a sample's serve every registered pitch's front note is a held one or the pitch is empty:
// a note due to start has started, one due to stop has stopped, and a mono pitch is chosen only
// in a sample in which a note starts. So a serve without a message handed on drops the emptied
// pitches (the first time) and counts down, nothing else.
void MidiEngine::SkipQuiet(int count) noexcept
{
    if (count <= 0) return;
    NoteOns.Clear();
    NoteOffs.Clear();
    for (int k = 0; k < InputQueue.Size(); ++k)
        InputQueue[k].mOffset -= count;
    for (int k = Active.Size() - 1; k >= 0; --k)
    {
        HorizontalQueue& p = *Active[k];
        if (!p.Notes.Empty()) continue;
        Active.RemoveAt(k);
        p.ActiveIndex = -1;
    }
    for (int k = Active.Size() - 1; k >= 0; --k)
    {
        auto& notes = Active[k]->Notes;
        for (int n = 0; n < notes.Size(); ++n)
        {
            CountDown(notes[n].OnCountdown, count);
            CountDown(notes[n].OffCountdown, count);
        }
    }
}

void MidiEngine::Serve(int i) noexcept
{
    int monoPitch = -1;
    // Active is walked from its end, so RemoveAt(k) leaves the entries still to visit in place.
    for (int k = Active.Size() - 1; k >= 0; --k)
    {
        HorizontalQueue& p = *Active[k];
        while (true)
        {
            if (p.Notes.Empty())
            {
                Active.RemoveAt(k);
                p.ActiveIndex = -1;
                break;
            }
            Note& x = p.Notes.Front();
            const int channel = x.OnMsg.mStatus & 0x0F;
            // In mono mode the first pitch that starts a note in this pass wins. The front note of
            // every other pitch is made to stop in this same sample.
            if (Mono && monoPitch != -1 && x.Note != monoPitch)
            {
                x.State = 2;
                x.OffCountdown = 0;
                x.OffMsg = IMidiMsg(0, static_cast<std::uint8_t>(kNoteOffStatus | channel),
                                    static_cast<std::uint8_t>(x.Note), 0);
                NoteOffs.Add({x.Note, channel, 0});
            }
            if (x.State == 1)
            {
                if (x.OnCountdown <= 0)
                {
                    x.OnMsg.mOffset = i;
                    Send(x.OnMsg);
                    NoteOns.Add({x.Note, channel, x.OnMsg.mData2});
                    x.State = 2;
                    if (monoPitch == -1) monoPitch = x.Note;
                }
                // At most one note-on per pitch per sample. A note not yet due waits, and so does
                // anything queued behind it.
                break;
            }
            if (x.State == 2 && x.OffCountdown <= 0)
            {
                x.OffMsg.mOffset = i;
                NoteOffs.Add({x.Note, channel, 0});
                Send(x.OffMsg);
                x.State = 3;
                p.Notes.RemoveFront();
                // Once a note has stopped, the next note of the same pitch can start in this same
                // sample.
                continue;
            }
            break;
        }
    }
    for (int k = Active.Size() - 1; k >= 0; --k)
    {
        auto& notes = Active[k]->Notes;
        for (int n = 0; n < notes.Size(); ++n)
        {
            // The countdowns fall once per served sample, matching SkipQuiet, which takes off a
            // whole stretch at once.
            CountDown(notes[n].OnCountdown);
            CountDown(notes[n].OffCountdown);
        }
    }
}

} // namespace ZADRIX
