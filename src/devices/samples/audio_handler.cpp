#include "devices/samples/audio_handler.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <istream>
#include <memory>
#include <new>
#include <optional>

namespace ZADRIX
{
namespace
{
constexpr double kScale8 = 0.0078125;
constexpr double kScale16 = 3.0517578125e-05;
constexpr double kScale24 = 1.1920928955078125e-07;
constexpr double kScale32 = 4.656612873077393e-10;
constexpr std::uint16_t kFormatPCM = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// Every standard sub-format identifier of an extensible header ends so after its format code.
constexpr unsigned char kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// A cursor over a seekable stream that knows the stream's size, so that every chunk size and
// every skip is checked against the bytes that really exist before anything is allocated. Small
// reads are served from a block of its own: a header of many small fields or chunks costs one read
// of the stream per block, and the stream is positioned only when the cursor left the block.
class ByteReader
{
  public:
    static constexpr std::size_t kBlockBytes = 16 * 1024;

    explicit ByteReader(std::istream& in) : mIn(in)
    {
        mIn.clear();
        mIn.seekg(0, std::ios::end);
        const auto end = mIn.tellg();
        mSize = end > 0 ? static_cast<std::uint64_t>(end) : 0;
        mIn.clear();
        mIn.seekg(0, std::ios::beg);
        mStreamAtPos = true;
    }

    std::uint64_t Size() const { return mSize; }
    std::uint64_t Pos() const { return mPos; }
    std::uint64_t Remaining() const { return mSize - mPos; }
    bool AtEnd() const { return mPos >= mSize; }

    // Positions past the end are held at the end: a skip beyond the data simply ends the chunk loop.
    void SetPos(std::uint64_t pos) { mPos = std::min(pos, mSize); }
    void Skip(std::uint64_t n) { SetPos(n > Remaining() ? mSize : mPos + n); }

    std::size_t Read(void* dst, std::size_t n)
    {
        auto* out = static_cast<unsigned char*>(dst);
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, Remaining()));
        std::size_t got = 0;
        while (got < want)
        {
            if (mPos < mBlockStart || mPos >= mBlockStart + mBlockSize)
            {
                // A large read goes straight to its destination; a small one fills the block.
                if (want - got >= kBlockBytes)
                {
                    const std::size_t arrived = StreamRead(out + got, want - got);
                    got += arrived;
                    mPos += arrived;
                    break;
                }
                if (!FillBlock()) break;
            }
            const auto offset = static_cast<std::size_t>(mPos - mBlockStart);
            const std::size_t take = std::min(want - got, mBlockSize - offset);
            std::memcpy(out + got, mBlock.get() + offset, take);
            got += take;
            mPos += take;
        }
        if (got < want) mPos = mSize; // the stream ended early: treat what is left as absent
        return got;
    }

    bool ReadTag(char (&tag)[4]) { return Read(tag, 4) == 4; }

    // A field that returns fewer bytes than asked counts as 0.
    std::uint64_t ReadLE(int bytes)
    {
        unsigned char b[8] = {};
        if (Read(b, static_cast<std::size_t>(bytes)) < static_cast<std::size_t>(bytes)) return 0;
        std::uint64_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | b[i];
        return v;
    }
    std::uint64_t ReadBE(int bytes)
    {
        unsigned char b[8] = {};
        if (Read(b, static_cast<std::size_t>(bytes)) < static_cast<std::size_t>(bytes)) return 0;
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | b[i];
        return v;
    }

  private:
    bool FillBlock()
    {
        if (!mBlock) mBlock = std::make_unique_for_overwrite<unsigned char[]>(kBlockBytes);
        mBlockStart = mPos;
        mBlockSize = StreamRead(mBlock.get(),
                                static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, Remaining())));
        return mBlockSize > 0;
    }

    // Reads at the cursor, positioning the stream only when it stands elsewhere.
    std::size_t StreamRead(unsigned char* dst, std::size_t n)
    {
        if (!mStreamAtPos || mStreamPos != mPos)
        {
            mIn.clear();
            mIn.seekg(static_cast<std::streamoff>(mPos), std::ios::beg);
        }
        mIn.read(reinterpret_cast<char*>(dst), static_cast<std::streamsize>(n));
        const auto arrived = static_cast<std::size_t>(std::max<std::streamsize>(mIn.gcount(), 0));
        mStreamAtPos = arrived == n;
        mStreamPos = mPos + arrived;
        return arrived;
    }

    std::istream& mIn;
    std::uint64_t mSize = 0;
    std::uint64_t mPos = 0;
    std::unique_ptr<unsigned char[]> mBlock; // kBlockBytes, of which mBlockSize from mBlockStart on
    std::uint64_t mBlockStart = 0;
    std::size_t mBlockSize = 0;
    std::uint64_t mStreamPos = 0; // where the stream stands, when mStreamAtPos
    bool mStreamAtPos = false;
};

// Chunks a WAV or AIFF header may hold before its format and sound are both found: real files
// carry a few dozen at most, while an empty chunk takes 8 bytes, so a file of a few megabytes could
// otherwise make every header read walk millions.
constexpr int kMaxChunks = 1024;

bool TagIs(const char (&tag)[4], const char* name)
{
    return std::memcmp(tag, name, 4) == 0;
}

// The sample containers the decoders know; anything else would decode as silence or noise.
bool BitsAreDecodable(unsigned bits)
{
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

bool RateIsUsable(double rate)
{
    return std::isfinite(rate) && rate >= AudioHandler::kMinSampleRate &&
           rate <= AudioHandler::kMaxSampleRate;
}

// The 80-bit extended float of an AIFF "COMM" chunk: 2 bytes sign and exponent, 8 bytes mantissa.
// The sign bit is deliberately left in the exponent: such a rate comes out absurd and is refused.
double ReadExtendedRate(ByteReader& r)
{
    unsigned char b[10];
    if (r.Read(b, 10) < 10) return 44100.0;
    const int exponent = (b[0] << 8) | b[1];
    std::uint64_t mantissa = 0;
    for (int i = 2; i < 10; ++i)
        mantissa = (mantissa << 8) | b[i];
    return std::ldexp(static_cast<double>(mantissa) * std::ldexp(1.0, -63), exponent - 16383);
}

// Room for frames x channels values, filled by the decoder; nothing when the allocation fails.
bool MakeChannels(AudioHandler::AudioData& d, std::uint64_t frames, int channels)
{
    try
    {
        d.Channels.resize(static_cast<std::size_t>(channels));
        for (auto& channel : d.Channels)
            channel.reserve(static_cast<std::size_t>(frames));
        return true;
    }
    catch (const std::bad_alloc&)
    {
        d.Channels.clear();
        return false;
    }
}

double DecodeLittleEndian(const unsigned char* p, int bits, std::uint16_t format)
{
    switch (bits)
    {
    case 8:
        return (static_cast<int>(p[0]) - 128) * kScale8;
    case 16:
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8))) * kScale16;
    case 24:
    {
        std::int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
        if (v & 0x800000) v -= 0x1000000;
        return v * kScale24;
    }
    case 32:
    {
        const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                (static_cast<std::uint32_t>(p[2]) << 16) |
                                (static_cast<std::uint32_t>(p[3]) << 24);
        if (format == kFormatFloat)
        {
            float f;
            std::memcpy(&f, &u, sizeof f);
            // A non-finite sample would pass every later gain and clamp unchanged and reach the host.
            return std::isfinite(f) ? f : 0.0;
        }
        return static_cast<std::int32_t>(u) * kScale32;
    }
    default:
        return 0.0;
    }
}

double DecodeBigEndian(const unsigned char* p, int bits)
{
    switch (bits)
    {
    case 8:
        return static_cast<std::int8_t>(p[0]) * kScale8;
    case 16:
        return static_cast<std::int16_t>(static_cast<std::uint16_t>((p[0] << 8) | p[1])) * kScale16;
    case 24:
    {
        std::int32_t v = (p[0] << 16) | (p[1] << 8) | p[2];
        if (v & 0x800000) v -= 0x1000000;
        return v * kScale24;
    }
    case 32:
    {
        const std::uint32_t u = (static_cast<std::uint32_t>(p[0]) << 24) |
                                (static_cast<std::uint32_t>(p[1]) << 16) |
                                (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
        return static_cast<std::int32_t>(u) * kScale32;
    }
    default:
        return 0.0;
    }
}

// The sample frames in slices: a long file is decoded as it is read, so no copy of its bytes is
// held whole and each slice is decoded while it is still in the cache. With a sink the channels
// hold one slice at a time.
template <typename Decode>
bool ReadFrames(ByteReader& r, AudioHandler::AudioData& d, std::uint64_t frames, int channels,
                int bytesPerSample, const AudioHandler::FrameSink* sink, Decode decode)
{
    constexpr std::uint64_t kSliceFrames = 16384;
    const auto frameBytes = static_cast<std::uint64_t>(channels) * static_cast<std::uint64_t>(bytesPerSample);
    if (frames > r.Remaining() / frameBytes ||
        !MakeChannels(d, sink ? std::min(frames, kSliceFrames) : frames, channels))
        return false;
    try
    {
        std::vector<unsigned char> bytes(
            static_cast<std::size_t>(std::min(frames, kSliceFrames) * frameBytes));
        for (std::uint64_t done = 0; done < frames;)
        {
            const auto n = static_cast<std::size_t>(std::min(kSliceFrames, frames - done));
            const auto size = static_cast<std::size_t>(n * frameBytes);
            if (r.Read(bytes.data(), size) != size) return false;
            for (int c = 0; c < channels; ++c)
            {
                auto& channel = d.Channels[static_cast<std::size_t>(c)];
                const std::size_t old = channel.size();
                channel.resize(old + n); // within the reserved length
                double* out = channel.data() + old;
                const unsigned char* p = bytes.data() + static_cast<std::size_t>(c) * bytesPerSample;
                for (std::size_t i = 0; i < n; ++i, p += frameBytes)
                    out[i] = decode(p);
            }
            done += n;
            if (sink)
            {
                if (!(*sink)(d.Channels)) return false;
                for (auto& channel : d.Channels)
                    channel.clear();
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

// What the frames of a FLAC stream must agree with: its stream information.
struct FlacStreamInfo
{
    unsigned Rate = 0;
    int Channels = 0;
    int Bits = 0;
    std::uint64_t TotalFrames = 0; // 0: the stream did not say
    unsigned MaxFrameBytes = 0;    // 0: the stream did not say
};

// The CRC-8 (polynomial 0x07) of a frame header and the CRC-16 (polynomial 0x8005) of a whole frame,
// both without reflection and starting from 0.
template <typename T, T Polynomial> constexpr std::array<T, 256> CrcTable()
{
    constexpr int kShift = 8 * sizeof(T) - 8;
    std::array<T, 256> table{};
    for (unsigned i = 0; i < 256; ++i)
    {
        T c = static_cast<T>(i << kShift);
        for (int k = 0; k < 8; ++k)
            c = static_cast<T>((c & (T{1} << (8 * sizeof(T) - 1))) ? (c << 1) ^ Polynomial : c << 1);
        table[i] = c;
    }
    return table;
}
constexpr auto kCrc8 = CrcTable<std::uint8_t, 0x07>();
constexpr auto kCrc16 = CrcTable<std::uint16_t, 0x8005>();

std::uint8_t FlacCrc8(const unsigned char* p, std::size_t n)
{
    std::uint8_t c = 0;
    for (std::size_t i = 0; i < n; ++i)
        c = kCrc8[c ^ p[i]];
    return c;
}

std::uint16_t FlacCrc16(const unsigned char* p, std::size_t n)
{
    std::uint16_t c = 0;
    for (std::size_t i = 0; i < n; ++i)
        c = static_cast<std::uint16_t>((c << 8) ^ kCrc16[(c >> 8) ^ p[i]]);
    return c;
}

// The header of one FLAC frame: where its samples stand in the stream and how many it holds.
struct FlacFrameHeader
{
    bool VariableBlocks = false; // Number counts samples, not frames
    std::uint64_t Number = 0;
    std::uint32_t BlockSize = 0;
};

// The frame header at p (n bytes available), when its fields are well formed, its CRC-8 holds and it
// fits the stream information.
std::optional<FlacFrameHeader> ParseFlacFrameHeader(const unsigned char* p, std::size_t n,
                                                    const FlacStreamInfo& info)
{
    if (n < 6 || p[0] != 0xFF || (p[1] & 0xFE) != 0xF8 || (p[3] & 1) != 0) return std::nullopt;
    FlacFrameHeader h;
    h.VariableBlocks = (p[1] & 1) != 0;
    const unsigned blockCode = p[2] >> 4, rateCode = p[2] & 0xF, channelCode = p[3] >> 4,
                   bitsCode = (p[3] >> 1) & 7;
    if (blockCode == 0 || rateCode == 15 || channelCode > 10 || bitsCode == 3) return std::nullopt;
    if ((channelCode < 8 ? static_cast<int>(channelCode) + 1 : 2) != info.Channels) return std::nullopt;
    constexpr int kBits[8] = {0, 8, 12, 0, 16, 20, 24, 32};
    if (bitsCode != 0 && kBits[bitsCode] != info.Bits) return std::nullopt;

    // The frame or sample number, coded as UTF-8 is (up to 36 bits in 7 bytes).
    std::size_t i = 4;
    const unsigned lead = p[i++];
    int more = 0;
    std::uint64_t number = 0;
    if (lead < 0x80)
        number = lead;
    else if (lead >= 0xC0 && lead < 0xFF)
    {
        more = lead >= 0xFE   ? 6
               : lead >= 0xFC ? 5
               : lead >= 0xF8 ? 4
               : lead >= 0xF0 ? 3
               : lead >= 0xE0 ? 2
                              : 1;
        number = lead & (0x3Fu >> more);
    }
    else
        return std::nullopt;
    if (!h.VariableBlocks && more > 5) return std::nullopt; // frame numbers have 31 bits
    for (int k = 0; k < more; ++k, ++i)
    {
        if (i >= n || (p[i] & 0xC0) != 0x80) return std::nullopt;
        number = (number << 6) | (p[i] & 0x3F);
    }
    h.Number = number;

    if (blockCode == 6 || blockCode == 7)
    {
        const std::size_t size = blockCode == 6 ? 1 : 2;
        if (i + size > n) return std::nullopt;
        h.BlockSize = (size == 1 ? p[i] : (p[i] << 8) | p[i + 1]) + 1u;
        i += size;
    }
    else
        h.BlockSize = blockCode == 1  ? 192u
                      : blockCode < 8 ? 576u << (blockCode - 2)
                                      : 256u << (blockCode - 8);

    constexpr unsigned kRates[12] = {0,     88200, 176400, 192000, 8000,  16000,
                                     22050, 24000, 32000,  44100,  48000, 96000};
    unsigned rate = rateCode < 12 ? kRates[rateCode] : 0;
    if (rateCode >= 12)
    {
        const std::size_t size = rateCode == 12 ? 1 : 2;
        if (i + size > n) return std::nullopt;
        const unsigned v = size == 1 ? p[i] : (p[i] << 8) | p[i + 1];
        rate = rateCode == 12 ? v * 1000 : rateCode == 13 ? v : v * 10;
        i += size;
    }
    if (rateCode != 0 && rate != info.Rate) return std::nullopt;

    if (i >= n || FlacCrc8(p, i) != p[i]) return std::nullopt;
    return h;
}

// The largest frame a stream can hold: 65535 samples of 8 channels stored verbatim at 32 bits (33 for
// a side channel), with its header and footer.
constexpr std::uint64_t kMaxFlacFrameBytes = 65535ull * 8 * 33 / 8 + 32;
// Places in the last frames that look like a frame header checked against the end of the stream: a
// stream's last frame is found at the first or second, while a crafted tail of look-alikes could
// otherwise make the search read the whole tail once for each.
constexpr int kMaxFlacEndChecks = 64;

// The length of a stream whose stream information does not give it (an encoder that could not seek
// back to write it): the number of the last frame's first sample plus its block size. The last frame
// is the one whose CRC-16 covers everything from its header to the stream's end; the first frame's
// block size is every frame's but the last in a stream of fixed blocks. 0 when the stream does not
// end in a whole frame. The reader's cursor is left where it was.
std::uint64_t FlacLengthFromLastFrame(ByteReader& r, std::uint64_t audioStart, const FlacStreamInfo& info)
{
    const std::uint64_t resume = r.Pos();
    auto readAt = [&r](std::uint64_t pos, std::vector<unsigned char>& into, std::uint64_t size)
    {
        into.resize(static_cast<std::size_t>(size));
        r.SetPos(pos);
        into.resize(r.Read(into.data(), into.size()));
    };
    std::uint64_t total = 0;
    try
    {
        std::vector<unsigned char> bytes;
        readAt(audioStart, bytes, 32);
        const auto first = ParseFlacFrameHeader(bytes.data(), bytes.size(), info);
        const std::uint64_t audioBytes = r.Size() - std::min(audioStart, r.Size());
        const std::uint64_t window =
            std::min(audioBytes, info.MaxFrameBytes > 0
                                     ? std::min<std::uint64_t>(info.MaxFrameBytes, kMaxFlacFrameBytes)
                                     : kMaxFlacFrameBytes);
        if (first) readAt(r.Size() - window, bytes, window);
        // The smallest frame: a header of 6 bytes, a subframe of 1 and the CRC-16.
        constexpr std::size_t kMinFrameBytes = 9;
        const std::size_t n = first ? bytes.size() : 0;
        if (n >= kMinFrameBytes)
        {
            const std::uint16_t crc = static_cast<std::uint16_t>((bytes[n - 2] << 8) | bytes[n - 1]);
            int checks = 0;
            for (std::size_t p = n - kMinFrameBytes + 1; p-- > 0 && checks < kMaxFlacEndChecks;)
            {
                if (bytes[p] != 0xFF) continue;
                const auto last = ParseFlacFrameHeader(bytes.data() + p, n - p, info);
                // In a stream of fixed blocks only the last block may be shorter than the first.
                if (!last || last->VariableBlocks != first->VariableBlocks ||
                    (!last->VariableBlocks && last->BlockSize > first->BlockSize))
                    continue;
                ++checks;
                if (FlacCrc16(bytes.data() + p, n - 2 - p) != crc) continue;
                total = last->VariableBlocks ? last->Number + last->BlockSize
                                             : last->Number * first->BlockSize + last->BlockSize;
                break;
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        total = 0;
    }
    r.SetPos(resume);
    return total;
}

// The decoder's view of one read: its callbacks feed it the stream's bytes and collect the stream
// information and the decoded frames (or only count them).
struct FlacReading
{
    FlacReading(ByteReader& in, AudioHandler::AudioData& out) : In(in), Out(out) {}

    ByteReader& In;
    AudioHandler::AudioData& Out;
    bool KeepSamples = true;
    const AudioHandler::FrameSink* Sink = nullptr; // takes the kept samples of each frame
    bool InfoSeen = false;
    bool Failed = false;
    FlacStreamInfo Info;
    std::uint64_t Wanted = 0;   // frames the read is to decode
    std::uint64_t Decoded = 0;  // frames decoded so far
    std::uint64_t RunBytes = 0; // bytes read since the last frame (or the stream's start)
    double Scale = 0.0;         // 1 / 2^(bits - 1)

    // No stream runs this far without a frame: a frame takes about 2 MB at most and a metadata block
    // 16 MB. Past it the bytes are not a stream (zeros after a valid header, say) and are not read.
    static constexpr std::uint64_t kMaxBytesWithoutFrame = std::uint64_t{64} << 20;

    static FlacReading& Of(void* data) { return *static_cast<FlacReading*>(data); }

    static FLAC__StreamDecoderReadStatus Read(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                              void* data)
    {
        FlacReading& self = Of(data);
        // A read that already failed ends here: otherwise the decoder would search the rest of the
        // file for a frame, byte by byte.
        if (*bytes == 0 || self.Failed) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        *bytes = self.In.Read(buffer, *bytes);
        self.RunBytes += *bytes;
        if (self.RunBytes > kMaxBytesWithoutFrame)
        {
            self.Failed = true;
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }
        return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                           : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }
    static FLAC__StreamDecoderSeekStatus Seek(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
    {
        FlacReading& self = Of(data);
        if (offset > self.In.Size()) return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
        self.In.SetPos(offset);
        return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
    }
    static FLAC__StreamDecoderTellStatus Tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
    {
        *offset = Of(data).In.Pos();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }
    static FLAC__StreamDecoderLengthStatus Length(const FLAC__StreamDecoder*, FLAC__uint64* length,
                                                  void* data)
    {
        *length = Of(data).In.Size();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }
    static FLAC__bool Eof(const FLAC__StreamDecoder*, void* data) { return Of(data).In.AtEnd(); }

    static void Metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
    {
        FlacReading& self = Of(data);
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO || self.InfoSeen) return;
        self.InfoSeen = true;
        const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
        self.Info = {info.sample_rate, static_cast<int>(info.channels),
                     static_cast<int>(info.bits_per_sample), info.total_samples, info.max_framesize};
        if (!RateIsUsable(info.sample_rate) || self.Info.Channels <= 0 ||
            self.Info.Channels > AudioHandler::kMaxChannels || self.Info.Bits < 4 || self.Info.Bits > 32)
            self.Failed = true;
    }

    static FLAC__StreamDecoderWriteStatus Write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                const FLAC__int32* const buffer[], void* data)
    {
        FlacReading& self = Of(data);
        // Every frame must match the stream information it belongs to.
        if (!self.InfoSeen || self.Failed || self.Wanted == 0 ||
            static_cast<int>(frame->header.channels) != self.Info.Channels ||
            static_cast<int>(frame->header.bits_per_sample) != self.Info.Bits)
        {
            self.Failed = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        self.RunBytes = 0;
        const std::uint64_t take =
            std::min<std::uint64_t>(frame->header.blocksize, self.Wanted - self.Decoded);
        if (self.KeepSamples)
        {
            try
            {
                for (int c = 0; c < self.Info.Channels; ++c)
                {
                    auto& channel = self.Out.Channels[static_cast<std::size_t>(c)];
                    for (std::uint64_t i = 0; i < take; ++i)
                        channel.push_back(buffer[c][i] * self.Scale);
                }
            }
            catch (const std::bad_alloc&)
            {
                self.Failed = true;
                return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
            }
        }
        self.Decoded += take;
        if (self.KeepSamples && self.Sink)
        {
            if (!(*self.Sink)(self.Out.Channels))
            {
                self.Failed = true;
                return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
            }
            for (auto& channel : self.Out.Channels)
                channel.clear();
        }
        // Enough: the rest of the file is neither decoded nor read.
        if (self.Decoded >= self.Wanted) return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
    {
        Of(data).Failed = true;
    }
};

using Reader = AudioHandler::AudioData (*)(std::istream&, bool, std::uint64_t,
                                           const AudioHandler::FrameSink*);

AudioHandler::AudioData ReadFile(const std::filesystem::path& path, Reader reader, bool headerOnly,
                                 std::uint64_t maxFrames)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return {};
    return reader(in, headerOnly, maxFrames, nullptr);
}

// The frames a full read decodes: what the file holds, cut to the read's limit.
std::uint64_t FramesToDecode(std::uint64_t frames, std::uint64_t maxFrames)
{
    return std::min(frames, maxFrames);
}
} // namespace

AudioHandler::AudioData AudioHandler::ReadWAV(std::istream& in, bool headerOnly, std::uint64_t maxFrames,
                                              const FrameSink* sink)
{
    AudioData d;
    ByteReader r(in);
    char tag[4];
    if (!r.ReadTag(tag) || !TagIs(tag, "RIFF")) return d;
    r.ReadLE(4);
    if (!r.ReadTag(tag) || !TagIs(tag, "WAVE") || r.AtEnd()) return d;

    // The header-only read walks the same chunks and makes the same checks as the full read, so
    // the two agree on every file; only the samples are left unread.
    bool fmtFound = false, dataFound = false, formatKnown = false;
    std::uint64_t dataStart = 0, dataSize = 0;
    std::uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    std::uint32_t rate = 0;
    for (int walked = 0; !(fmtFound && dataFound) && !r.AtEnd(); ++walked)
    {
        if (walked == kMaxChunks) return d;
        if (!r.ReadTag(tag)) break;
        const std::uint64_t size = r.ReadLE(4);
        if (TagIs(tag, "data"))
        {
            dataStart = r.Pos();
            dataSize = size;
            dataFound = true;
            r.Skip(size);
        }
        else if (TagIs(tag, "fmt "))
        {
            const std::uint64_t start = r.Pos();
            format = static_cast<std::uint16_t>(r.ReadLE(2));
            channels = static_cast<std::uint16_t>(r.ReadLE(2));
            rate = static_cast<std::uint32_t>(r.ReadLE(4));
            r.Skip(4); // byte rate
            blockAlign = static_cast<std::uint16_t>(r.ReadLE(2));
            bits = static_cast<std::uint16_t>(r.ReadLE(2));
            // A chunk too short for its fields borrowed them from whatever follows it.
            formatKnown = size >= 16 && (format == kFormatPCM || format == kFormatFloat);
            if (format == kFormatExtensible && size >= 40)
            {
                const std::uint64_t extSize = r.ReadLE(2);
                const std::uint64_t validBits = r.ReadLE(2);
                r.Skip(4); // channel mask
                format = static_cast<std::uint16_t>(r.ReadLE(2));
                unsigned char tail[sizeof kSubFormatTail] = {};
                const bool gotTail = r.Read(tail, sizeof tail) == sizeof tail;
                // Only the standard PCM and float sub-formats, whose samples fill their
                // containers from the top, so a 20-bit sample reads as 24 bits.
                formatKnown = extSize >= 22 && gotTail &&
                              std::memcmp(tail, kSubFormatTail, sizeof tail) == 0 &&
                              (format == kFormatPCM || format == kFormatFloat) && validBits <= bits;
            }
            r.SetPos(start + size);
            fmtFound = true;
        }
        else
            r.Skip(size);
        if (size % 2 == 1) r.Skip(1);
    }

    if (!fmtFound || !dataFound || !formatKnown || channels == 0 || channels > kMaxChannels ||
        !RateIsUsable(rate))
        return d;
    // 32-bit float or integer PCM in whole containers, frames as wide as their channels' samples.
    if (!BitsAreDecodable(bits) || (format == kFormatFloat && bits != 32) ||
        blockAlign != std::uint32_t{channels} * (bits / 8u))
        return d;
    // The data chunk must lie inside the file before its size is trusted for anything.
    if (dataSize > r.Size() - std::min(dataStart, r.Size())) return d;
    const int bytesPerSample = bits / 8;
    const std::uint64_t total = dataSize / static_cast<std::uint64_t>(bytesPerSample);
    if (channels > total) return d;
    const std::uint64_t frames = total / channels;

    d.SampleRate = rate;
    d.NumChannels = channels;
    d.BitsPerSample = bits;
    d.NumFrames = frames;
    if (headerOnly)
    {
        d.IsValid = true;
        return d;
    }

    const std::uint64_t decoded = FramesToDecode(frames, maxFrames);
    r.SetPos(dataStart);
    if (!ReadFrames(r, d, decoded, channels, bytesPerSample, sink,
                    [bits, format](const unsigned char* p) { return DecodeLittleEndian(p, bits, format); }))
        return AudioData{};
    d.IsValid = true;
    return d;
}

AudioHandler::AudioData AudioHandler::ReadAIFF(std::istream& in, bool headerOnly, std::uint64_t maxFrames,
                                               const FrameSink* sink)
{
    AudioData d;
    ByteReader r(in);
    char tag[4];
    if (!r.ReadTag(tag) || !TagIs(tag, "FORM")) return d;
    r.ReadBE(4);
    if (!r.ReadTag(tag) || !(TagIs(tag, "AIFF") || TagIs(tag, "AIFC")) || r.AtEnd()) return d;
    const bool aifc = TagIs(tag, "AIFC");

    // One walk for both reads, so they agree on every file: the chunks in any order, the first
    // sound chunk giving both the sizes and the samples.
    bool commFound = false, ssndFound = false, uncompressed = false;
    std::uint16_t channels = 0, bits = 0;
    std::uint32_t frames = 0;
    double rate = 0;
    std::uint64_t ssndStart = 0, ssndSize = 0, ssndOffset = 0;
    for (int walked = 0; !(commFound && ssndFound) && !r.AtEnd(); ++walked)
    {
        if (walked == kMaxChunks) return d;
        if (!r.ReadTag(tag)) break;
        if (r.Remaining() < 4) break;
        const std::uint64_t size = r.ReadBE(4);
        const std::uint64_t start = r.Pos();
        if (TagIs(tag, "COMM"))
        {
            channels = static_cast<std::uint16_t>(r.ReadBE(2));
            frames = static_cast<std::uint32_t>(r.ReadBE(4));
            bits = static_cast<std::uint16_t>(r.ReadBE(2));
            rate = ReadExtendedRate(r);
            // AIFF is big-endian integer PCM; AIFC says so with "NONE" or "twos". Any other
            // compression ("sowt" little-endian, floats, A-law, ...) would decode as noise.
            char compression[4] = {};
            uncompressed =
                size >= 18 && (!aifc || (size >= 22 && r.ReadTag(compression) &&
                                         (TagIs(compression, "NONE") || TagIs(compression, "twos"))));
            r.SetPos(start + size);
            commFound = true;
        }
        else if (TagIs(tag, "SSND") && !ssndFound)
        {
            // A sound chunk smaller than its own offset and block-size fields, or larger than what
            // is left of the file, cannot be read.
            if (size < 8 || size > r.Remaining()) return d;
            ssndOffset = r.ReadBE(4);
            r.ReadBE(4);
            ssndStart = start + 8;
            ssndSize = size;
            ssndFound = true;
            r.SetPos(start + size);
        }
        else
            r.Skip(size);
        if (size % 2 == 1) r.Skip(1);
    }

    if (!commFound || !ssndFound || !uncompressed || channels == 0 || channels > kMaxChannels ||
        !BitsAreDecodable(bits) || frames == 0 || !RateIsUsable(rate))
        return d;
    if (ssndSize - 8 < ssndOffset) return d;
    const std::uint64_t dataBytes = ssndSize - 8 - ssndOffset;
    const int bytesPerSample = bits / 8;
    const std::uint64_t needed =
        std::uint64_t{frames} * channels * static_cast<std::uint64_t>(bytesPerSample);
    if (dataBytes < needed) return d;

    d.SampleRate = rate;
    d.BitsPerSample = bits;
    d.NumChannels = channels;
    d.NumFrames = frames;
    if (headerOnly)
    {
        d.IsValid = true;
        return d;
    }

    const std::uint64_t decoded = FramesToDecode(frames, maxFrames);
    r.SetPos(ssndStart + ssndOffset);
    if (!ReadFrames(r, d, decoded, channels, bytesPerSample, sink,
                    [bits](const unsigned char* p) { return DecodeBigEndian(p, bits); }))
        return AudioData{};
    d.IsValid = true;
    return d;
}

AudioHandler::AudioData AudioHandler::ReadFLAC(std::istream& in, bool headerOnly, std::uint64_t maxFrames,
                                               const FrameSink* sink)
{
    AudioData d;
    ByteReader r(in);
    char tag[4];
    if (!r.ReadTag(tag) || !TagIs(tag, "fLaC")) return d;
    r.SetPos(0);

    FlacReading reading{r, d};
    reading.Sink = sink;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (!decoder) return d;
    const bool initialised =
        FLAC__stream_decoder_init_stream(decoder, &FlacReading::Read, &FlacReading::Seek, &FlacReading::Tell,
                                         &FlacReading::Length, &FlacReading::Eof, &FlacReading::Write,
                                         &FlacReading::Metadata, &FlacReading::Error,
                                         &reading) == FLAC__STREAM_DECODER_INIT_STATUS_OK;
    bool ok = initialised && FLAC__stream_decoder_process_until_end_of_metadata(decoder) &&
              reading.InfoSeen && !reading.Failed;
    FLAC__uint64 audioStart = 0;
    ok = ok && FLAC__stream_decoder_get_decode_position(decoder, &audioStart);

    // The length: from the stream information, else from the last frame, else counted by decoding
    // (up to the decoding limit, which also bounds what a stream may announce).
    const FlacStreamInfo& info = reading.Info;
    const std::uint64_t cap = ok ? kMaxDecodedValues / static_cast<std::uint64_t>(info.Channels) : 0;
    std::uint64_t total = ok ? info.TotalFrames : 0;
    if (ok && total == 0) total = FlacLengthFromLastFrame(r, audioStart, info);
    ok = ok && total <= cap;
    if (ok)
    {
        d.SampleRate = info.Rate;
        d.NumChannels = info.Channels;
        d.BitsPerSample = info.Bits;
        reading.Scale = std::ldexp(1.0, 1 - info.Bits);
        // A header read decodes only a stream whose length it has to count.
        reading.KeepSamples = !headerOnly;
        reading.Wanted = headerOnly ? (total > 0 ? 0 : cap) : std::min(total > 0 ? total : cap, maxFrames);
        if (reading.KeepSamples && !MakeChannels(d, total > 0 && !sink ? reading.Wanted : 0, info.Channels))
            ok = false;
    }
    if (ok && reading.Wanted > 0)
    {
        // Decoding stops by itself once the limit is reached: the write callback aborts then.
        FLAC__stream_decoder_process_until_end_of_stream(decoder);
        // Every frame up to the limit of a stream of known length; any frame of one whose length
        // is counted, unless it ran into the decoding limit.
        if (total > 0)
            ok = !reading.Failed && reading.Decoded == reading.Wanted;
        else
        {
            ok = !reading.Failed && reading.Decoded > 0 && !(reading.Decoded >= cap && maxFrames >= cap);
            total = reading.Decoded;
        }
    }
    FLAC__stream_decoder_delete(decoder);
    if (!ok) return AudioData{};
    d.NumFrames = total;
    d.IsValid = true;
    return d;
}

AudioHandler::AudioData AudioHandler::GetAudioDataWAV(const std::filesystem::path& path,
                                                      std::uint64_t maxFrames) const
{
    return ReadFile(path, &AudioHandler::ReadWAV, false, maxFrames);
}

AudioHandler::AudioData AudioHandler::GetAudioDataAIFF(const std::filesystem::path& path,
                                                       std::uint64_t maxFrames) const
{
    return ReadFile(path, &AudioHandler::ReadAIFF, false, maxFrames);
}

AudioHandler::AudioData AudioHandler::GetAudioDataFLAC(const std::filesystem::path& path,
                                                       std::uint64_t maxFrames) const
{
    return ReadFile(path, &AudioHandler::ReadFLAC, false, maxFrames);
}

AudioHandler::AudioData AudioHandler::GetAudioDataWAVHeaderOnly(const std::filesystem::path& path) const
{
    return ReadFile(path, &AudioHandler::ReadWAV, true, kAllFrames);
}

AudioHandler::AudioData AudioHandler::GetAudioDataAIFFHeaderOnly(const std::filesystem::path& path) const
{
    return ReadFile(path, &AudioHandler::ReadAIFF, true, kAllFrames);
}

AudioHandler::AudioData AudioHandler::GetAudioDataFLACHeaderOnly(const std::filesystem::path& path) const
{
    return ReadFile(path, &AudioHandler::ReadFLAC, true, kAllFrames);
}

std::string AudioHandler::SupportedExtension(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (ext == ".wav" || ext == ".aif" || ext == ".aiff" || ext == ".flac") return ext;
    return {};
}

AudioHandler::AudioData AudioHandler::ReadAudioFile(const std::filesystem::path& path, bool headerOnly,
                                                    std::uint64_t maxFrames) const
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    const std::string ext = SupportedExtension(path);
    if (ext == ".wav") return headerOnly ? GetAudioDataWAVHeaderOnly(path) : GetAudioDataWAV(path, maxFrames);
    if (ext == ".aif" || ext == ".aiff")
        return headerOnly ? GetAudioDataAIFFHeaderOnly(path) : GetAudioDataAIFF(path, maxFrames);
    if (ext == ".flac")
        return headerOnly ? GetAudioDataFLACHeaderOnly(path) : GetAudioDataFLAC(path, maxFrames);
    return {};
}

bool AudioHandler::ExtractMetadata(const std::filesystem::path& path, AudioMetadata& metadata) const
{
    const AudioData d = ReadAudioFile(path, true);
    if (!d.IsValid) return false;
    metadata.FileName = path.filename().string();
    metadata.Path = path.string();
    metadata.SampleRate = d.SampleRate;
    metadata.NumChannels = d.NumChannels;
    metadata.BitsPerSample = d.BitsPerSample;
    metadata.DurationMs = static_cast<double>(d.NumFrames) / (d.SampleRate > 0 ? d.SampleRate : 1.0) * 1000.0;
    return true;
}

} // namespace ZADRIX
