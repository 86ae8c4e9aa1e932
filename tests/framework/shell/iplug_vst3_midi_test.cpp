// MIDI into and out of the plug-in: events and controller stand-ins become
// IMidiMsg in offset order; SendMidiMsg becomes VST3 events.
#include "framework/shell/test_plug.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <gtest/gtest.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace ZADRIX::Testing
{
namespace
{

// Asks the controller's MIDI mapping for the parameter standing in for a controller on bus 0 and
// the given channel. It expects an assignment to exist and releases the mapping interface before
// returning.
ParamID Mapped(TestRig& rig, int channel, int controller)
{
    IMidiMapping* mapping = nullptr;
    EXPECT_EQ(rig.host->Controller()->queryInterface(IMidiMapping::iid, reinterpret_cast<void**>(&mapping)),
              kResultOk);
    ParamID id = 0;
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, static_cast<int16>(channel),
                                                   static_cast<CtrlNumber>(controller), id),
              kResultTrue);
    mapping->release();
    return id;
}

TEST(IPlugVST3Midi, EventsAndControllersBecomeMessagesInOffsetOrder)
{
    TestRig rig;
    ASSERT_TRUE(rig.host->Setup(48000, 256, false));
    Host::EventList events;
    // Float velocities scale to 0..127: this 1.0 gives 127, and the note-off's 0.5 gives 64.
    events.AddNoteOn(40, 3, 36, 1.0f);
    events.AddNoteOff(-5, 3, 36, 0.5f); // offsets never go negative
    events.AddNoteOn(60, 0, 38, 0.0f);  // velocity 0 stays a note-on
    Event poly{};
    poly.type = Event::kPolyPressureEvent;
    poly.sampleOffset = 70;
    // Poly pressure on channel 1, note 50, at full pressure becomes 0xA1 50 127.
    poly.polyPressure = {1, 50, 1.0f, -1};
    events.addEvent(poly);
    Host::ParameterChanges changes;
    // Controller 7 on channel 2 at 100/127 becomes 0xB2 7 100, and aftertouch at 0.5 becomes 0xD0
    // 64. Pitch bend at 1.0 with offset 999 is clamped to the last sample of the 100-sample block,
    // 99, and arrives as 0xEF with both data bytes 0x7F.
    changes.Add(Mapped(rig, 2, 7), 20, 100 / 127.0);
    changes.Add(Mapped(rig, 0, kAfterTouch), 50, 0.5);
    changes.Add(Mapped(rig, 15, kPitchBend), 999, 1.0);
    rig.host->Process(100, &events, &changes);

    struct Expect
    {
        int offset;
        uint8_t status, d1, d2;
    };
    // Events and controller changes are merged by offset, and the note-off's clamped offset of 0
    // puts it first.
    const Expect expected[] = {
        {0, 0x83, 36, 64}, {20, 0xB2, 7, 100},  {40, 0x93, 36, 127},    {50, 0xD0, 64, 0},
        {60, 0x90, 38, 0}, {70, 0xA1, 50, 127}, {99, 0xEF, 0x7F, 0x7F},
    };
    ASSERT_EQ(rig.plug->midiIn.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const IMidiMsg& m = rig.plug->midiIn[i];
        EXPECT_EQ(m.mOffset, expected[i].offset) << i;
        EXPECT_EQ(m.mStatus, expected[i].status) << i;
        EXPECT_EQ(m.mData1, expected[i].d1) << i;
        EXPECT_EQ(m.mData2, expected[i].d2) << i;
    }
}

TEST(IPlugVST3Midi, ControllerStandInsAreDescribedButNotAutomatable)
{
    TestRig rig;
    IEditController* c = rig.host->Controller();
    EXPECT_EQ(c->getParameterCount(), 3 + 1 + 16 * 130);
    ParameterInfo info{};
    ASSERT_EQ(c->getParameterInfo(c->getParameterCount() - 1, info), kResultOk);
    EXPECT_EQ(info.id, Mapped(rig, 15, kPitchBend));
    EXPECT_EQ(info.flags &
                  (ParameterInfo::kCanAutomate | ParameterInfo::kIsReadOnly | ParameterInfo::kIsHidden),
              0);
    EXPECT_EQ(c->getParameterInfo(c->getParameterCount(), info), kInvalidArgument);

    IMidiMapping* mapping = nullptr;
    c->queryInterface(IMidiMapping::iid, reinterpret_cast<void**>(&mapping));
    ParamID id = 0;
    // Only bus 0, channels 0..15 and the mapped controllers have assignments, so bus 1, channel 16
    // and program change are refused.
    EXPECT_EQ(mapping->getMidiControllerAssignment(1, 0, 7, id), kResultFalse);
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 16, 7, id), kResultFalse);
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, kCtrlProgramChange, id), kResultFalse);
    mapping->release();
}

TEST(IPlugVST3Midi, SentMessagesBecomeEventsSortedByOffset)
{
    TestRig rig;
    ASSERT_TRUE(rig.host->Setup(48000, 256, false));
    // With echoing on, the test plug-in sends out what it receives, so the output shows how sent
    // messages become events.
    rig.plug->echoMidi = true;
    Host::EventList events, out;
    Host::ParameterChanges changes;
    events.AddNoteOn(30, 4, 60, 100 / 127.0f);
    events.AddNoteOff(0, 4, 59);
    changes.Add(Mapped(rig, 1, 64), 10, 1.0);
    changes.Add(Mapped(rig, 1, kAfterTouch), 11, 0.5);
    changes.Add(Mapped(rig, 1, kPitchBend), 12, 0.5);
    rig.host->Process(64, &events, &changes, &out);

    const auto& e = out.Events();
    // Output is ordered by offset: the note-off at 0, the controller events at 10, 11 and 12, then
    // the note-on at 30.
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].type, Event::kNoteOffEvent);
    EXPECT_EQ(e[0].noteOff.pitch, 59);
    EXPECT_EQ(e[1].type, Event::kLegacyMIDICCOutEvent);
    EXPECT_EQ(e[1].midiCCOut.controlNumber, 64);
    EXPECT_EQ(e[1].midiCCOut.channel, 1);
    // The sustain controller at 1.0 goes out as 127, and aftertouch at 0.5 as 64.
    EXPECT_EQ(e[1].midiCCOut.value, 127);
    EXPECT_EQ(e[2].midiCCOut.controlNumber, kAfterTouch);
    EXPECT_EQ(e[2].midiCCOut.value, 64);
    EXPECT_EQ(e[3].midiCCOut.controlNumber, kPitchBend);
    EXPECT_EQ(e[3].midiCCOut.value, 0x00); // 8192: LSB 0, MSB 64
    EXPECT_EQ(e[3].midiCCOut.value2, 0x40);
    EXPECT_EQ(e[4].type, Event::kNoteOnEvent);
    EXPECT_EQ(e[4].sampleOffset, 30);
    EXPECT_EQ(e[4].noteOn.channel, 4);
    EXPECT_FLOAT_EQ(e[4].noteOn.velocity, 100 / 127.0f);
    // Sent messages carry no note identity, so note-ons go out with noteId -1.
    EXPECT_EQ(e[4].noteOn.noteId, -1);
}

TEST(IPlugVST3Midi, SendingOutsideABlockIsRefused)
{
    TestRig rig;
    // No block is being processed here, so SendMidiMsg returns false.
    EXPECT_FALSE(rig.plug->SendMidiMsg(IMidiMsg(0, 0x90, 60, 100)));
}

} // namespace
} // namespace ZADRIX::Testing
