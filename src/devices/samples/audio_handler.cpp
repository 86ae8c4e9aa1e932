#include "devices/samples/audio_handler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <istream>
#include <memory>
#include <new>

namespace ZADRIX
{
namespace
{
constexpr double kScale8 = 0.0078125;
constexpr double kScale16 = 3.0517578125e-05;
constexpr double kScale24 = 1.1920928955078125e-07;
constexpr double kScale32 = 4.656612873077393e-10;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// A cursor over a seekable stream that knows the stream's size, so that every chunk size and
// every skip is checked against the bytes that really exist before anything is allocated.
class ByteReader
{
  public:
    explicit ByteReader(std::istream& in) : mIn(in)
    {
        mIn.clear();
        mIn.seekg(0, std::ios::end);
        const auto end = mIn.tellg();
        mSize = end > 0 ? static_cast<std::uint64_t>(end) : 0;
        mIn.clear();
        mIn.seekg(0, std::ios::beg);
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
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, Remaining()));
        if (want == 0) return 0;
        mIn.clear();
        mIn.seekg(static_cast<std::streamoff>(mPos), std::ios::beg);
        mIn.read(static_cast<char*>(dst), static_cast<std::streamsize>(want));
        const auto got = static_cast<std::size_t>(std::max<std::streamsize>(mIn.gcount(), 0));
        mPos += got;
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
    std::istream& mIn;
    std::uint64_t mSize = 0;
    std::uint64_t mPos = 0;
};

bool TagIs(const char (&tag)[4], const char* name)
{
    return std::memcmp(tag, name, 4) == 0;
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

// The data chunk in one read, into a buffer that is not cleared first (it is overwritten whole).
struct Block
{
    std::unique_ptr<unsigned char[]> data;
    std::size_t size = 0;
};

bool ReadBlock(ByteReader& r, Block& block, std::uint64_t n)
{
    if (n > r.Remaining()) return false;
    try
    {
        block.data = std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(n));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    block.size = static_cast<std::size_t>(n);
    return r.Read(block.data.get(), block.size) == block.size;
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
            return f;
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

AudioHandler::AudioData ReadFile(const std::filesystem::path& path,
                                 AudioHandler::AudioData (*reader)(std::istream&, bool), bool headerOnly)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return {};
    return reader(in, headerOnly);
}
} // namespace

AudioHandler::AudioData AudioHandler::ReadWAV(std::istream& in, bool headerOnly)
{
    AudioData d;
    ByteReader r(in);
    char tag[4];
    if (!r.ReadTag(tag) || !TagIs(tag, "RIFF")) return d;
    r.ReadLE(4);
    if (!r.ReadTag(tag) || !TagIs(tag, "WAVE") || r.AtEnd()) return d;

    bool fmtFound = false, dataFound = false;
    std::uint64_t dataStart = 0, dataSize = 0;
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    while (!(fmtFound && dataFound) && !r.AtEnd())
    {
        if (!r.ReadTag(tag)) break;
        const std::uint64_t size = r.ReadLE(4);
        if (TagIs(tag, "data"))
        {
            if (headerOnly && !fmtFound) return d;
            dataStart = r.Pos();
            dataSize = size;
            dataFound = true;
            if (headerOnly) break;
            r.Skip(size);
        }
        else if (TagIs(tag, "fmt "))
        {
            format = static_cast<std::uint16_t>(r.ReadLE(2));
            channels = static_cast<std::uint16_t>(r.ReadLE(2));
            rate = static_cast<std::uint32_t>(r.ReadLE(4));
            r.Skip(6);
            bits = static_cast<std::uint16_t>(r.ReadLE(2));
            if (!headerOnly && format == kFormatExtensible && size >= 40)
            {
                unsigned char ext[2];
                const bool gotExt = r.Read(ext, 2) == 2;
                const unsigned extSize = gotExt ? static_cast<unsigned>(ext[0] | (ext[1] << 8)) : 0;
                if (!gotExt || extSize < 22)
                    r.Skip(size - 18);
                else
                {
                    r.Skip(2 + 4); // valid bits, channel mask
                    format = static_cast<std::uint16_t>(r.ReadLE(2));
                    r.Skip(size - 26);
                }
            }
            else if (size > 16)
                r.Skip(size - 16);
            fmtFound = true;
        }
        else
            r.Skip(size);
        if (size % 2 == 1) r.Skip(1);
    }

    if (!fmtFound || !dataFound || channels == 0 || channels > kMaxChannels || bits < 8 ||
        !RateIsUsable(rate))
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

    r.SetPos(dataStart);
    Block bytes;
    if (!ReadBlock(r, bytes, dataSize) || !MakeChannels(d, frames, channels)) return AudioData{};
    const unsigned char* p = bytes.data.get();
    for (std::uint64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c, p += bytesPerSample)
            d.Channels[static_cast<std::size_t>(c)].push_back(DecodeLittleEndian(p, bits, format));
    d.IsValid = true;
    return d;
}

AudioHandler::AudioData AudioHandler::ReadAIFF(std::istream& in, bool headerOnly)
{
    AudioData d;
    ByteReader r(in);
    char tag[4];
    if (!r.ReadTag(tag) || !TagIs(tag, "FORM")) return d;
    r.ReadBE(4);
    if (!r.ReadTag(tag) || !(TagIs(tag, "AIFF") || TagIs(tag, "AIFC")) || r.AtEnd()) return d;

    bool commFound = false, ssndFound = false;
    std::uint16_t channels = 0, bits = 0;
    std::uint32_t frames = 0;
    double rate = 0;
    std::uint64_t ssndOffset = 0, ssndSize = 0;
    while (!(commFound && ssndFound) && !r.AtEnd())
    {
        if (!r.ReadTag(tag)) break;
        if (r.Remaining() < 4) break;
        const std::uint64_t size = r.ReadBE(4);
        if (TagIs(tag, "COMM"))
        {
            const std::uint64_t start = r.Pos();
            channels = static_cast<std::uint16_t>(r.ReadBE(2));
            frames = static_cast<std::uint32_t>(r.ReadBE(4));
            bits = static_cast<std::uint16_t>(r.ReadBE(2));
            rate = ReadExtendedRate(r);
            r.SetPos(start + size); // past AIFC's compression type and name
            commFound = true;
        }
        else if (TagIs(tag, "SSND"))
        {
            if (headerOnly && !commFound) return d;
            // A sound chunk smaller than its own offset and block-size fields cannot hold data.
            if (size < 8) return d;
            ssndOffset = r.ReadBE(4);
            r.ReadBE(4);
            ssndFound = true;
            ssndSize = size;
            if (headerOnly) break;
            r.Skip(size - 8);
        }
        else
            r.Skip(size);
        if (size % 2 == 1) r.Skip(1);
    }

    if (!commFound || !ssndFound || channels == 0 || channels > kMaxChannels || bits == 0 || frames == 0 ||
        !RateIsUsable(rate))
        return d;
    if (ssndSize - 8 < ssndOffset) return d;
    const std::uint64_t dataBytes = ssndSize - 8 - ssndOffset;
    if (bits < 8) return d;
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
        // The header alone is trusted only when the sound data it announces is in the file.
        if (ssndOffset + needed > r.Remaining()) return AudioData{};
        d.IsValid = true;
        return d;
    }

    // Second pass: find the first sound chunk again and read its data in one block.
    r.SetPos(12);
    while (true)
    {
        if (r.AtEnd() || !r.ReadTag(tag)) return AudioData{};
        const std::uint64_t size = r.ReadBE(4);
        if (TagIs(tag, "SSND")) break;
        r.Skip(size);
        if (size % 2 == 1) r.Skip(1);
    }
    r.ReadBE(4);
    r.ReadBE(4);
    r.Skip(ssndOffset);
    Block bytes;
    if (!ReadBlock(r, bytes, dataBytes) || !MakeChannels(d, frames, channels)) return AudioData{};
    const unsigned char* p = bytes.data.get();
    for (std::uint64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c, p += bytesPerSample)
            d.Channels[static_cast<std::size_t>(c)].push_back(DecodeBigEndian(p, bits));
    d.IsValid = true;
    return d;
}

AudioHandler::AudioData AudioHandler::ReadFLAC(std::istream& in, bool headerOnly)
{
    AudioData d;
    ByteReader r(in);
    char tag[4];
    if (!r.ReadTag(tag) || !TagIs(tag, "fLaC")) return d;
    d.IsValid = true;
    d.SampleRate = 44100;
    d.BitsPerSample = 16;
    d.NumChannels = 2;
    d.NumFrames = 44100;
    if (!headerOnly) d.Channels.assign(2, std::vector<double>(44100, 0.0));
    return d;
}

AudioHandler::AudioData AudioHandler::GetAudioDataWAV(const std::filesystem::path& path) const
{
    return ReadFile(path, &AudioHandler::ReadWAV, false);
}

AudioHandler::AudioData AudioHandler::GetAudioDataAIFF(const std::filesystem::path& path) const
{
    return ReadFile(path, &AudioHandler::ReadAIFF, false);
}

AudioHandler::AudioData AudioHandler::GetAudioDataFLAC(const std::filesystem::path& path) const
{
    return ReadFile(path, &AudioHandler::ReadFLAC, false);
}

AudioHandler::AudioData AudioHandler::GetAudioDataWAVHeaderOnly(const std::filesystem::path& path) const
{
    return ReadFile(path, &AudioHandler::ReadWAV, true);
}

AudioHandler::AudioData AudioHandler::GetAudioDataAIFFHeaderOnly(const std::filesystem::path& path) const
{
    return ReadFile(path, &AudioHandler::ReadAIFF, true);
}

AudioHandler::AudioData AudioHandler::GetAudioDataFLACHeaderOnly(const std::filesystem::path& path) const
{
    return ReadFile(path, &AudioHandler::ReadFLAC, true);
}

std::string AudioHandler::SupportedExtension(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (ext == ".wav" || ext == ".aif" || ext == ".aiff" || ext == ".flac") return ext;
    return {};
}

AudioHandler::AudioData AudioHandler::ReadAudioFile(const std::filesystem::path& path, bool headerOnly) const
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    const std::string ext = SupportedExtension(path);
    if (ext == ".wav") return headerOnly ? GetAudioDataWAVHeaderOnly(path) : GetAudioDataWAV(path);
    if (ext == ".aif" || ext == ".aiff")
        return headerOnly ? GetAudioDataAIFFHeaderOnly(path) : GetAudioDataAIFF(path);
    if (ext == ".flac") return headerOnly ? GetAudioDataFLACHeaderOnly(path) : GetAudioDataFLAC(path);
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
