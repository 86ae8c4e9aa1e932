/*
 * Checks the plain value types shared by the shell: MIDI message decoding and building, the
 * transport defaults, and the byte chunk used for state. The chunk tests cover little-endian
 * numbers and length-prefixed strings. They also cover reads that report -1 on any bad position or
 * length, zero-filled resizing, and growth that reallocates only a few times. Finally they cover
 * Share, which hands out the current buffer without copying it, while later changes to the chunk
 * leave those bytes as they were.
 */
#include "framework/shell/iplug_structs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace ZADRIX
{
namespace
{

TEST(IMidiMsg, DecodesStatusChannelNoteAndVelocity)
{
    struct Case
    {
        uint8_t status, d1, d2;
        IMidiMsg::EStatusMsg kind;
        int channel, note, velocity;
    };
    // The high nibble picks the kind and the low nibble the channel, so 0x9F is a note-on on
    // channel 15. Note numbers are reported only for note and poly messages, and velocity only for
    // note on and off; other messages report -1. Channel still reads the low nibble of 0xF8,
    // giving 8.
    const Case cases[] = {
        {0x90, 36, 127, IMidiMsg::kNoteOn, 0, 36, 127},
        {0x9F, 60, 0, IMidiMsg::kNoteOn, 15, 60, 0}, // velocity 0 stays a note-on
        {0x83, 61, 64, IMidiMsg::kNoteOff, 3, 61, 64},
        {0xA1, 40, 90, IMidiMsg::kPolyAftertouch, 1, 40, -1},
        {0xB2, 7, 100, IMidiMsg::kControlChange, 2, -1, -1},
        {0xE0, 0, 64, IMidiMsg::kPitchWheel, 0, -1, -1},
        {0xF8, 0, 0, IMidiMsg::kNone, 8, -1, -1},
        {0x40, 0, 0, IMidiMsg::kNone, 0, -1, -1},
    };
    for (const Case& c : cases)
    {
        const IMidiMsg m(5, c.status, c.d1, c.d2);
        EXPECT_EQ(m.StatusMsg(), c.kind) << int(c.status);
        EXPECT_EQ(m.Channel(), c.channel) << int(c.status);
        EXPECT_EQ(m.NoteNumber(), c.note) << int(c.status);
        EXPECT_EQ(m.Velocity(), c.velocity) << int(c.status);
    }
}

TEST(IMidiMsg, MakersBuildNoteMessagesAndClearResets)
{
    IMidiMsg m;
    // Channel 9 combines with the note-on kind to give status 0x99.
    m.MakeNoteOnMsg(36, 100, 17, 9);
    EXPECT_EQ(m.mStatus, 0x99);
    EXPECT_EQ(m.mData1, 36);
    EXPECT_EQ(m.mData2, 100);
    EXPECT_EQ(m.mOffset, 17);
    // The channel here is 0, giving 0x80, and the velocity is 0.
    m.MakeNoteOffMsg(36, 3);
    EXPECT_EQ(m.mStatus, 0x80);
    EXPECT_EQ(m.mData2, 0);
    m.Clear();
    EXPECT_EQ(m.mStatus, 0);
    EXPECT_EQ(m.mOffset, 0);
    EXPECT_EQ(m.StatusMsg(), IMidiMsg::kNone);
}

TEST(ITimeInfo, StartsAt120Bpm44Stopped)
{
    const ITimeInfo t;
    EXPECT_EQ(t.mTempo, 120.0);
    EXPECT_EQ(t.mNumerator, 4);
    EXPECT_EQ(t.mDenominator, 4);
    EXPECT_EQ(t.mSamplePos, 0.0);
    EXPECT_EQ(t.mPPQPos, 0.0);
    EXPECT_FALSE(t.mTransportIsRunning);
    EXPECT_FALSE(t.mTransportLoopEnabled);
}

TEST(IByteChunk, StoresNumbersLittleEndianAndReadsThemBack)
{
    IByteChunk c;
    const int32_t i = 0x01020304;
    const double d = -1.25;
    // Put returns the chunk's new size, not the bytes written: 4 after the int32, then 12 after
    // the 8-byte double.
    EXPECT_EQ(c.Put(&i), 4);
    EXPECT_EQ(c.Put(&d), 12);
    ASSERT_EQ(c.Size(), 12);
    // The low byte is stored first, so byte 0 holds 0x04 and byte 3 holds 0x01.
    EXPECT_EQ(c.GetData()[0], 0x04);
    EXPECT_EQ(c.GetData()[3], 0x01);

    int32_t i2 = 0;
    double d2 = 0;
    // Get takes a start position and returns the position just past what it read, so reads can
    // chain.
    EXPECT_EQ(c.Get(&i2, 0), 4);
    EXPECT_EQ(c.Get(&d2, 4), 12);
    EXPECT_EQ(i2, i);
    EXPECT_EQ(d2, d);
}

TEST(IByteChunk, StringsCarryALengthAndNoTerminator)
{
    IByteChunk c;
    // Each string is a 4-byte length plus its bytes, with no terminator: "kick" takes 4 + 4 = 8
    // bytes, and the empty string adds just its length, reaching 12.
    EXPECT_EQ(c.PutStr("kick"), 8);
    EXPECT_EQ(c.PutStr(""), 12);
    std::string a, b;
    EXPECT_EQ(c.GetStr(a, 0), 8);
    EXPECT_EQ(c.GetStr(b, 8), 12);
    EXPECT_EQ(a, "kick");
    EXPECT_EQ(b, "");
}

TEST(IByteChunk, ReadsPastTheEndOrWithBadLengthsFail)
{
    IByteChunk c;
    const int32_t negative = -5, tooLong = 100;
    c.Put(&negative);
    c.Put(&tooLong);
    c.PutBytes("ab", 2);
    std::string s = "unchanged";
    double d = 0;
    struct Case
    {
        int result;
    };
    // The chunk holds 10 bytes: a length of -5, a length of 100, then 2 bytes. Both length reads
    // therefore fail, and every bad read returns -1 without touching s.
    const Case cases[] = {
        {c.GetStr(s, 0)},        // negative length
        {c.GetStr(s, 4)},        // length beyond the end
        {c.GetStr(s, -1)},       // negative position
        {c.Get(&d, 4)},          // 8 bytes wanted, 6 there
        {c.GetBytes(&d, 1, 10)}, // at the end
        {c.GetBytes(&d, -1, 0)}, // negative size
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.result, -1);
    EXPECT_EQ(s, "unchanged");
    EXPECT_EQ(c.GetBytes(&d, 0, 10), 10); // an empty read at the end is fine
}

TEST(IByteChunk, ResizeZeroFillsAndClearEmpties)
{
    IByteChunk c;
    c.PutBytes("xyz", 3);
    // Resize returns the new size, keeps the existing bytes and zeroes the added ones; a negative
    // size gives 0.
    EXPECT_EQ(c.Resize(5000), 5000);
    EXPECT_EQ(c.GetData()[2], 'z');
    EXPECT_EQ(c.GetData()[4999], 0);
    EXPECT_EQ(c.Resize(-3), 0);
    c.PutBytes("q", 1);
    c.Clear();
    EXPECT_EQ(c.Size(), 0);
}

// A state chunk read piece by piece from a host's stream must not be copied
// again at every small step of growth.
TEST(IByteChunk, GrowsGeometrically)
{
    IByteChunk c;
    const uint8_t piece[128] = {};
    int moves = 0;
    const uint8_t* data = nullptr;
    // 4 MiB in 128-byte pieces is 32768 appends. Counting pointer changes bounds the
    // reallocations, and at most 16 allows only geometric growth.
    for (int i = 0; i < (4 << 20) / 128; ++i)
    {
        c.PutBytes(piece, 128);
        if (c.GetData() != data) ++moves;
        data = c.GetData();
    }
    EXPECT_EQ(c.Size(), 4 << 20);
    EXPECT_LE(moves, 16);
}

// A restored state is handed on as it was read, without a copy; whatever the chunk does afterwards
// leaves the shared bytes as they were, and the chunk keeps its own bytes too.
TEST(IByteChunk, SharedBytesNeverChangeAfterwards)
{
    struct Case
    {
        const char* what;
        std::function<void(IByteChunk&)> change;
        std::string chunkAfter;
    };
    // Each case starts from a fresh "kick" chunk, changes it one way, and then checks the shared
    // bytes and the chunk's own bytes separately; even a changed temporary copy must leave both
    // alone.
    const Case cases[] = {
        {"bytes appended", [](IByteChunk& c) { c.PutBytes("!", 1); }, "kick!"},
        {"a byte written in place", [](IByteChunk& c) { c.GetData()[0] = 'K'; }, "Kick"},
        {"grown", [](IByteChunk& c) { c.Resize(6); }, std::string("kick\0\0", 6)},
        {"cut", [](IByteChunk& c) { c.Resize(2); }, "ki"},
        {"emptied and refilled", [](IByteChunk& c) { c.Clear(), c.PutBytes("snare", 5); }, "snare"},
        {"a copy of it changed", [](IByteChunk& c) { IByteChunk(c).PutBytes("?", 1); }, "kick"},
    };
    for (const Case& k : cases)
    {
        IByteChunk c;
        c.PutBytes("kick", 4);
        const uint8_t* before = std::as_const(c).GetData();
        // Share must return the chunk's current buffer itself, not a duplicate.
        const std::shared_ptr<const uint8_t> shared = c.Share();
        EXPECT_EQ(shared.get(), before) << k.what << ": shared without a copy";
        k.change(c);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(shared.get()), 4), "kick") << k.what;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(std::as_const(c).GetData()), c.Size()),
                  k.chunkAfter)
            << k.what;
    }
    // An empty chunk has nothing to share and gives null.
    EXPECT_EQ(IByteChunk().Share(), nullptr);
}

} // namespace
} // namespace ZADRIX
