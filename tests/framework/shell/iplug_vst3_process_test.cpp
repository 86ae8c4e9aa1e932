// Processing through the VST3 interfaces: block sizes, sample sizes, pieces,
// buses, time information, parameter changes and bypass.
#include "framework/shell/test_plug.h"

#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <gtest/gtest.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace ZADRIX::Testing
{
namespace
{

TEST(IPlugVST3Process, RendersAnyBlockSizeAtEitherSampleSize)
{
    // Each case is one fresh rig: setup at 48 kHz with the given maximum block and sample size,
    // then one Process call of n frames.
    struct Case
    {
        bool use64;
        int maxBlock, n;
        // The nFrames of each ProcessBlock call, in order; empty for n = 0, where ProcessBlock is
        // not called at all.
        std::vector<int> pieces; // what ProcessBlock sees
    };
    const Case cases[] = {
        {false, 256, 0, {}},
        {false, 256, 1, {1}},
        {true, 256, 256, {256}},
        {false, 64, 150, {64, 64, 22}}, // above the host's own maximum: cut into pieces
        {true, 64, 150, {64, 64, 22}},
    };
    for (const Case& c : cases)
    {
        TestRig rig;
        ASSERT_TRUE(rig.host->Setup(48000, c.maxBlock, c.use64));
        ASSERT_TRUE(rig.host->Activate());
        ASSERT_EQ(rig.host->Process(c.n), kResultOk);
        EXPECT_EQ(rig.plug->blockSizes, c.pieces) << c.n;
        // frame counts across the whole call while i restarts in each piece, so with pieces {64,
        // 64, 22} frame 64 expects 1 and frame 149 expects 22.
        int frame = 0;
        for (int piece : c.pieces)
            for (int i = 0; i < piece; ++i, ++frame)
            {
                // Channel 0 carries piece index + 1 and channel 1 its negative, as
                // TestPlug::ProcessBlock writes them.
                ASSERT_EQ(rig.host->Output(0, frame), i + 1) << "frame " << frame;
                ASSERT_EQ(rig.host->Output(1, frame), -(i + 1)) << "frame " << frame;
            }
    }
}

TEST(IPlugVST3Process, MidiOffsetsFollowTheirPiece)
{
    TestRig rig;
    ASSERT_TRUE(rig.host->Setup(48000, 64, false));
    Host::EventList events;
    events.AddNoteOn(100, 0, 36, 1.0f);
    // Added after the note at 100 but at an earlier offset.
    events.AddNoteOn(10, 0, 37, 1.0f);
    // With a 64-frame maximum the 150 frames split as 64, 64, 22, so offset 100 lands in the
    // second piece.
    rig.host->Process(150, &events);
    ASSERT_EQ(rig.plug->midiIn.size(), 2u);
    // Delivered piece by piece, so note 37 at offset 10 in the first piece comes before note 36.
    EXPECT_EQ(rig.plug->midiIn[0].NoteNumber(), 37);
    EXPECT_EQ(rig.plug->midiIn[0].mOffset, 10);
    EXPECT_EQ(rig.plug->midiIn[1].NoteNumber(), 36);
    EXPECT_EQ(rig.plug->midiIn[1].mOffset, 100 - 64); // second piece
}

TEST(IPlugVST3Process, BusesFollowTheArrangementAndActivation)
{
    TestRig rig;
    IAudioProcessor* p = rig.host->Processor();
    SpeakerArrangement mono = SpeakerArr::kMono, stereo = SpeakerArr::kStereo, surround = SpeakerArr::k51;
    // The plug-in offers only the layouts of its "1-1 2-2" channel string, so a 5.1 output is
    // refused.
    EXPECT_EQ(p->setBusArrangements(nullptr, 0, &surround, 1), kResultFalse);
    EXPECT_EQ(p->setBusArrangements(&mono, 1, &stereo, 1), kResultFalse); // 1-2 is not offered
    EXPECT_EQ(p->setBusArrangements(&stereo, 1, &stereo, 1), kResultOk);
    // A lone mono output is accepted and leaves one output channel connected until the bus is
    // deactivated.
    EXPECT_EQ(p->setBusArrangements(nullptr, 0, &mono, 1), kResultOk);
    EXPECT_EQ(rig.plug->NOutChansConnected(), 1);
    rig.host->Component()->activateBus(kAudio, kOutput, 0, false);
    EXPECT_EQ(rig.plug->NOutChansConnected(), 0);

    ASSERT_TRUE(rig.host->Setup(44100, 32, false, 1));
    // The rig's Setup brings back one connected output channel after the bus was switched off.
    EXPECT_EQ(rig.plug->NOutChansConnected(), 1);
    rig.host->Process(8);
    // Frame 7 of the first piece carries 7 + 1 = 8.
    EXPECT_EQ(rig.host->Output(0, 7), 8.0);
    EXPECT_EQ(p->canProcessSampleSize(kSample64), kResultTrue);
    EXPECT_EQ(p->getLatencySamples(), 0u);
    EXPECT_EQ(p->getTailSamples(), kNoTail);
}

TEST(IPlugVST3Process, TimeInfoTakesOnlyValidFields)
{
    TestRig rig;
    ASSERT_TRUE(rig.host->Setup(96000, 64, false));
    // Before any context arrives the default tempo of 120 gives 60 × 96000 / 120 = 48000 samples
    // per beat.
    EXPECT_EQ(rig.plug->GetSamplesPerBeat(), 60.0 * 96000 / 120.0);
    ProcessContext& ctx = rig.host->Context();
    ctx.tempo = 150;
    ctx.timeSigNumerator = 7;
    ctx.timeSigDenominator = 8;
    ctx.cycleStartMusic = 4;
    ctx.cycleEndMusic = 8;
    ctx.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kTimeSigValid |
                ProcessContext::kCycleValid | ProcessContext::kCycleActive;
    rig.host->Process(16);
    const ITimeInfo& t = rig.plug->GetTimeInfo();
    EXPECT_EQ(t.mTempo, 150);
    EXPECT_EQ(t.mNumerator, 7);
    EXPECT_EQ(t.mDenominator, 8);
    EXPECT_EQ(t.mCycleStart, 4);
    EXPECT_EQ(t.mCycleEnd, 8);
    EXPECT_TRUE(t.mTransportIsRunning);
    EXPECT_TRUE(t.mTransportLoopEnabled);

    // With state 0 no field is flagged valid, so the tempo of 0 is dropped and the earlier 150
    // stays.
    ctx.tempo = 0; // not flagged valid: ignored
    ctx.state = 0;
    rig.host->Process(16);
    EXPECT_EQ(rig.plug->GetTempo(), 150);
    // The second 16-frame block starts at sample 16.
    EXPECT_EQ(rig.plug->GetSamplePos(), 16);
    EXPECT_FALSE(rig.plug->GetTimeInfo().mTransportIsRunning);
}

TEST(IPlugVST3Process, HostParameterChangesArriveAtTheirLastPoint)
{
    TestRig rig;
    ASSERT_TRUE(rig.host->Setup(48000, 128, false));
    Host::ParameterChanges changes;
    changes.Add(0, 3, 0.1);
    changes.Add(0, 90, 0.5);   // last point wins
    // Clamped to the block's last frame: 100 frames give offset 99.
    changes.Add(1, 500, 0.42); // offset beyond the block is clamped
    // Id 99 is outside the three parameters, so only two change calls are recorded.
    changes.Add(99, 0, 0.3);   // not a parameter
    rig.host->Process(100, nullptr, &changes);
    const auto calls = rig.plug->ParamChanges();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].idx, 0);
    EXPECT_EQ(calls[0].source, kHost);
    EXPECT_EQ(calls[0].offset, 90);
    EXPECT_EQ(calls[1].offset, 99);
    // A normalized 0.5 on Gain's range of -20 to 10 dB gives -5; 0.42 on Count's 0 to 100 gives
    // 42.
    EXPECT_DOUBLE_EQ(rig.plug->GetParam(0)->Value(), -5.0);
    EXPECT_DOUBLE_EQ(rig.plug->GetParam(1)->Value(), 42.0);

    // A zero-length block still carries parameters.
    Host::ParameterChanges more;
    more.Add(2, 0, 1.0);
    rig.host->Process(0, nullptr, &more);
    EXPECT_DOUBLE_EQ(rig.plug->GetParam(2)->Value(), 100.0);
    // The zero-length block applied its change without a ProcessBlock call, so only the first
    // block is counted.
    EXPECT_TRUE(rig.plug->blockSizes.size() == 1);
}

// Bypass switched on fades the output out over kBypassFadeMs, then tells the plug-in once and
// processes nothing until it goes off; switched off, processing goes on at full level at once. MIDI
// passes through while it holds; during the fade a note-on passes on unplayed with its release, and
// the plug-in takes the rest (the release of a key it holds).
TEST(IPlugVST3Process, BypassFadesOutThenSilencesAndPassesMidiThrough)
{
    constexpr double kLevel = 0.5;
    // 48000 × 5 / 1000 = 240 frames, the fade length used in the expected ramp below.
    constexpr int kFade = 240; // 5 ms at 48 kHz
    static_assert(IPlugVST3::kBypassFadeMs == 5.0);
    TestRig rig;
    rig.plug->level = kLevel;
    ASSERT_TRUE(rig.host->Setup(48000, 64, true));
    Host::ParameterChanges on;
    on.Add(IPlugVST3::kBypassParamID, 0, 1.0);
    Host::EventList events, out;
    events.AddNoteOn(5, 2, 40, 0.5f);
    // Key 41 was never started in this block, so its release goes to the plug-in rather than out.
    events.AddNoteOff(9, 2, 41);
    events.AddNoteOff(12, 2, 40);
    rig.host->Process(32, &events, &on, &out);
    EXPECT_TRUE(rig.plug->IsBypassed());
    EXPECT_EQ(rig.host->Controller()->getParamNormalized(IPlugVST3::kBypassParamID), 1.0);
    ASSERT_EQ(out.Events().size(), 2u) << "the note passed on with its release";
    EXPECT_EQ(out.Events()[0].type, Event::kNoteOnEvent);
    EXPECT_EQ(out.Events()[0].sampleOffset, 5);
    EXPECT_EQ(out.Events()[1].type, Event::kNoteOffEvent);
    EXPECT_EQ(out.Events()[1].sampleOffset, 12);
    ASSERT_EQ(rig.plug->midiIn.size(), 1u) << "the plug-in's own key's release";
    EXPECT_EQ(rig.plug->midiIn[0].StatusMsg(), IMidiMsg::kNoteOff);
    EXPECT_EQ(rig.plug->midiIn[0].mData1, 41);

    std::vector<double> faded;
    for (int i = 0; i < 32; ++i)
        faded.push_back(rig.host->Output(0, i));
    // 32 + 6 × 64 = 416 samples; the ramp reaches 0 at sample 239 and stays there.
    for (int block = 0; block < 6; ++block)
    {
        rig.host->Process(64);
        for (int i = 0; i < 64; ++i)
            faded.push_back(rig.host->Output(0, i));
    }
    for (int i = 0; i < static_cast<int>(faded.size()); ++i)
        ASSERT_NEAR(faded[static_cast<std::size_t>(i)], kLevel * std::max(0.0, 1.0 - (i + 1.0) / kFade),
                    1e-12)
            << i;
    EXPECT_EQ(rig.plug->bypassFadedOut, 1);
    const std::size_t processed = rig.plug->blockSizes.size();
    // The fade ends inside the fourth 64-frame block (frames 224 to 287), so 1 + 4 blocks were
    // rendered and the last two were not.
    EXPECT_EQ(processed, 5u) << "processed until the fade's end";

    Host::EventList later, passed;
    later.AddNoteOn(3, 0, 36, 1.0f);
    rig.host->Process(64, &later, nullptr, &passed);
    // Once faded out, the note-on goes straight to the output events.
    EXPECT_EQ(passed.Events().size(), 1u);
    EXPECT_EQ(rig.plug->midiIn.size(), 1u) << "nothing reaches the plug-in once faded out";

    Host::ParameterChanges off;
    off.Add(IPlugVST3::kBypassParamID, 0, 0.0);
    rig.host->Process(64, nullptr, &off);
    // Bypass off after a complete fade restarts at full level with no ramp.
    EXPECT_EQ(rig.host->Output(0, 0), kLevel) << "at full level at once";
    EXPECT_EQ(rig.plug->blockSizes.size(), processed + 1);

    // Off again before the fade ends: the output comes back in at the fade's pace, nothing forgotten.
    rig.host->Process(64, nullptr, &on);
    rig.host->Process(64, nullptr, &off);
    // Switched off mid-fade, the gain climbs one step per frame from where it stopped, so frame 0
    // is 1 − 63/240 and frame 63 is back at full.
    EXPECT_NEAR(rig.host->Output(0, 0), kLevel * (1.0 - 63.0 / kFade), 1e-12);
    EXPECT_NEAR(rig.host->Output(0, 63), kLevel, 1e-12);
    rig.host->Process(64);
    EXPECT_EQ(rig.host->Output(0, 0), kLevel);
    // The interrupted fade never completed, so the faded-out notice still counts only the first
    // one.
    EXPECT_EQ(rig.plug->bypassFadedOut, 1);
}

TEST(IPlugVST3Process, AThrowingRenderLeavesSilenceAndTheHostUntouched)
{
    TestRig rig;
    ASSERT_TRUE(rig.host->Setup(48000, 64, false));
    rig.plug->throwInProcess = true;
    // The exception thrown after ProcessBlock wrote its ramp is not passed to the host, and the
    // call still reports success.
    EXPECT_EQ(rig.host->Process(64), kResultOk);
    // Output is silent even though ProcessBlock wrote frame 10 before throwing.
    EXPECT_EQ(rig.host->Output(0, 10), 0.0);
}

} // namespace
} // namespace ZADRIX::Testing
