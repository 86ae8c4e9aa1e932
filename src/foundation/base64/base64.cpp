#include "foundation/base64/base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>

namespace ZADRIX
{
namespace
{
// EVP_EncodeBlock takes int lengths, so long inputs go through in slices whose sizes keep the
// 3-byte groups whole.
constexpr std::size_t kEncodeSlice = 3u * (1u << 20);

// Each character's six bits; kNotInAlphabet for every other byte.
constexpr uint8_t kNotInAlphabet = 0x40;
constexpr std::array<uint8_t, 256> MakeAlphabet()
{
    std::array<uint8_t, 256> table{};
    table.fill(kNotInAlphabet);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (uint8_t i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = i;
    return table;
}
constexpr std::array<uint8_t, 256> kAlphabet = MakeAlphabet();

// The same six bits already at their place in a group's 24 bits (the first character's at the
// top), and bit 31 for a byte outside the alphabet: a group is four lookups or-ed together.
constexpr uint32_t kOutside = 0x80000000u;
constexpr std::array<uint32_t, 256> MakePlaced(int shift)
{
    std::array<uint32_t, 256> table{};
    for (std::size_t c = 0; c < 256; ++c)
        table[c] = kAlphabet[c] == kNotInAlphabet ? kOutside : static_cast<uint32_t>(kAlphabet[c]) << shift;
    return table;
}
constexpr std::array<uint32_t, 256> kPlaced0 = MakePlaced(18), kPlaced1 = MakePlaced(12),
                                    kPlaced2 = MakePlaced(6), kPlaced3 = MakePlaced(0);

// Counts the closing "=" of a text whose length is a multiple of 4; -1 otherwise.
int PaddingOf(std::string_view text)
{
    if (text.size() % 4 != 0) return -1;
    if (text.empty() || text.back() != '=') return 0;
    return text[text.size() - 2] == '=' ? 2 : 1;
}
} // namespace

std::string EncodeBase64(std::string_view bytes)
{
    try
    {
        std::string out;
        out.resize(4 * ((bytes.size() + 2) / 3));
        std::size_t written = 0;
        for (std::size_t pos = 0; pos < bytes.size(); pos += kEncodeSlice)
        {
            const std::size_t n = std::min(kEncodeSlice, bytes.size() - pos);
            const int got = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                            reinterpret_cast<const unsigned char*>(bytes.data() + pos),
                                            static_cast<int>(n));
            if (got < 0) return {};
            written += static_cast<std::size_t>(got);
        }
        out.resize(written);
        return out;
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

std::optional<std::size_t> Base64DecodedSize(std::string_view text)
{
    const int padding = PaddingOf(text);
    if (padding < 0) return std::nullopt;
    return text.size() / 4 * 3 - static_cast<std::size_t>(padding);
}

bool DecodeBase64Into(std::string_view text, unsigned char* out)
{
    const int padding = PaddingOf(text);
    if (padding < 0) return false;
    // One pass: the alphabet check rides on the lookups (a byte outside it sets bit 31 of its
    // group, or bit 6 in the padded last group).
    const std::size_t groups = text.size() / 4;
    const std::size_t whole = padding == 0 ? groups : groups - 1;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    uint32_t invalid = 0;
    uint32_t outside = 0;
    for (std::size_t g = 0; g < whole; ++g, in += 4, out += 3)
    {
        const uint32_t v = kPlaced0[in[0]] | kPlaced1[in[1]] | kPlaced2[in[2]] | kPlaced3[in[3]];
        outside |= v;
        out[0] = static_cast<unsigned char>(v >> 16);
        out[1] = static_cast<unsigned char>(v >> 8);
        out[2] = static_cast<unsigned char>(v);
    }
    if (outside & kOutside) return false;
    if (padding > 0)
    {
        const uint32_t a = kAlphabet[in[0]], b = kAlphabet[in[1]];
        const uint32_t c = padding == 1 ? kAlphabet[in[2]] : 0;
        invalid |= a | b | c;
        const uint32_t v = a << 18 | b << 12 | c << 6;
        out[0] = static_cast<unsigned char>(v >> 16);
        if (padding == 1) out[1] = static_cast<unsigned char>(v >> 8);
    }
    return (invalid & kNotInAlphabet) == 0;
}

std::optional<std::string> DecodeBase64(std::string_view text)
{
    const std::optional<std::size_t> size = Base64DecodedSize(text);
    if (!size) return std::nullopt;
    try
    {
        std::string out(*size, '\0');
        if (!DecodeBase64Into(text, reinterpret_cast<unsigned char*>(out.data()))) return std::nullopt;
        return out;
    }
    catch (const std::bad_alloc&)
    {
        return std::nullopt;
    }
}

} // namespace ZADRIX
