// Small value types shared by the plug-in shell and the instrument: MIDI
// messages, the host's transport snapshot, the state byte chunk and the
// parameter-change sources.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace ZADRIX
{

// Audio sample type handed to ProcessBlock; the shell converts 32-bit host
// buffers to and from it.
using sample = double;

// Parameter index meaning "no parameter" (e.g. a control bound to nothing).
inline constexpr int kNoParameter = -1;

// Where a parameter change came from.
enum EParamSource
{
    kReset,
    kHost,
    kPresetRecall,
    kUI,
    kDelegate,
    kNumParamSources
};

// One short MIDI message, placed at a sample offset inside the current block.
struct IMidiMsg
{
    enum EStatusMsg
    {
        kNone = 0,
        kNoteOff = 8,
        kNoteOn = 9,
        kPolyAftertouch = 10,
        kControlChange = 11,
        kProgramChange = 12,
        kChannelAftertouch = 13,
        kPitchWheel = 14
    };

    int mOffset = 0;
    uint8_t mStatus = 0;
    uint8_t mData1 = 0;
    uint8_t mData2 = 0;

    IMidiMsg() = default;
    IMidiMsg(int offset, uint8_t status, uint8_t data1, uint8_t data2)
        : mOffset(offset), mStatus(status), mData1(data1), mData2(data2)
    {
    }

    // kNone for anything that is not a channel message (system bytes 0xF0..0xFF, running data).
    EStatusMsg StatusMsg() const
    {
        const unsigned high = mStatus >> 4;
        return (high >= kNoteOff && high <= kPitchWheel) ? static_cast<EStatusMsg>(high) : kNone;
    }
    int Channel() const { return mStatus & 0x0F; }

    // -1 unless the message is a note on, note off or poly pressure.
    int NoteNumber() const
    {
        switch (StatusMsg())
        {
        case kNoteOn:
        case kNoteOff:
        case kPolyAftertouch:
            return mData1;
        default:
            return -1;
        }
    }
    // -1 unless the message is a note on or note off.
    int Velocity() const
    {
        const EStatusMsg s = StatusMsg();
        return (s == kNoteOn || s == kNoteOff) ? mData2 : -1;
    }

    void MakeNoteOnMsg(int noteNumber, int velocity, int offset, int channel = 0)
    {
        Set(offset, kNoteOn, channel, noteNumber, velocity);
    }
    void MakeNoteOffMsg(int noteNumber, int offset, int channel = 0)
    {
        Set(offset, kNoteOff, channel, noteNumber, 0);
    }
    void Clear() { *this = IMidiMsg(); }

  private:
    void Set(int offset, EStatusMsg status, int channel, int data1, int data2)
    {
        mOffset = offset;
        mStatus = static_cast<uint8_t>((status << 4) | (channel & 0x0F));
        mData1 = static_cast<uint8_t>(data1 & 0x7F);
        mData2 = static_cast<uint8_t>(data2 & 0x7F);
    }
};

// The host's transport as of the start of the current block. Before the
// first block it reads 120 BPM, 4/4, stopped at position 0.
struct ITimeInfo
{
    double mTempo = 120.0;    // beats per minute
    double mSamplePos = 0.0;  // samples since the project start
    double mPPQPos = 0.0;     // quarter notes since the project start
    double mLastBar = 0.0;    // quarter-note position of the current bar's start
    double mCycleStart = 0.0; // loop start, quarter notes
    double mCycleEnd = 0.0;   // loop end, quarter notes
    int mNumerator = 4;
    int mDenominator = 4;
    bool mTransportIsRunning = false;
    bool mTransportLoopEnabled = false;
};

// A growable byte buffer for state. Numbers are stored little-endian whatever
// the machine; readers return the position after what they read, or -1 when
// the chunk is too short, so a truncated chunk is never read past its end.
//
// The bytes can be shared without a copy (Share): a state of many megabytes
// read from a host's stream is handed on as it lies. A chunk whose bytes are
// shared copies them before it changes them, so what was shared never changes.
class IByteChunk
{
  public:
    static constexpr int kGrowth = 4096;

    IByteChunk() = default;
    // Copies share the bytes until either side changes them.
    IByteChunk(const IByteChunk& other) = default;
    IByteChunk& operator=(const IByteChunk& other) = default;
    IByteChunk(IByteChunk&& other) noexcept
        : mBlock(std::move(other.mBlock)), mSize(std::exchange(other.mSize, 0))
    {
    }
    IByteChunk& operator=(IByteChunk&& other) noexcept
    {
        mBlock = std::move(other.mBlock);
        mSize = std::exchange(other.mSize, 0);
        return *this;
    }

    // Appends size bytes; returns the new size.
    int PutBytes(const void* data, int size);

    template <class T> int Put(const T* value)
    {
        static_assert(std::is_arithmetic_v<T>, "Put stores numbers only");
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, value, sizeof(T));
        ToLittleEndian(bytes, sizeof(T));
        return PutBytes(bytes, sizeof(T));
    }

    // A 32-bit length followed by the bytes, without terminator.
    int PutStr(const std::string& text);

    // Copies size bytes from pos; returns pos + size, or -1 when they are not all there.
    int GetBytes(void* out, int size, int pos) const;

    template <class T> int Get(T* value, int pos) const
    {
        static_assert(std::is_arithmetic_v<T>, "Get reads numbers only");
        uint8_t bytes[sizeof(T)];
        const int next = GetBytes(bytes, sizeof(T), pos);
        if (next < 0) return -1;
        ToLittleEndian(bytes, sizeof(T));
        std::memcpy(value, bytes, sizeof(T));
        return next;
    }

    // Reads a PutStr text; a negative length or one running past the end fails with -1.
    int GetStr(std::string& text, int pos) const;

    int Size() const { return static_cast<int>(mSize); }
    // Bytes the chunk holds room for without growing.
    int Capacity() const { return mBlock ? static_cast<int>(mBlock->capacity) : 0; }
    // Writable bytes: shared bytes are copied first.
    uint8_t* GetData();
    const uint8_t* GetData() const { return mBlock ? mBlock->data : nullptr; }

    // New bytes are zero. Capacity grows in whole steps of kGrowth, at least doubling.
    int Resize(int newSize);
    // As Resize, but new bytes are left as they are, for a caller that writes every one of them
    // straight away (a read from a stream): fresh memory is not written twice.
    int ResizeForOverwrite(int newSize);
    void Clear();

    // The bytes as they are now, without a copy, valid for as long as the owner returned lives
    // (null while the chunk has never held any); later changes to the chunk do not reach them.
    std::shared_ptr<const uint8_t> Share() const;

  private:
    static void ToLittleEndian(uint8_t* bytes, size_t n)
    {
        if constexpr (std::endian::native == std::endian::big)
        {
            for (size_t i = 0; i < n / 2; ++i)
                std::swap(bytes[i], bytes[n - 1 - i]);
        }
    }

    // Memory from malloc, so that a large block grows by realloc, which moves its pages rather
    // than copying them.
    struct Block
    {
        uint8_t* data = nullptr;
        size_t capacity = 0;
        Block() = default;
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;
        ~Block() { std::free(data); }
    };
    // Room for at least `wanted` bytes in a block of this chunk's own.
    void MakeRoom(size_t wanted);

    std::shared_ptr<Block> mBlock;
    size_t mSize = 0;
};

} // namespace ZADRIX
