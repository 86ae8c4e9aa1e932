#include "foundation/base64/base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define PELVONAR_BASE64_AVX2
#endif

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

#ifdef PELVONAR_BASE64_AVX2
// The characters of c from lo to hi. Signed comparisons: bytes from 0x80 up are negative and in no
// range.
__attribute__((target("avx2"))) inline __m256i InRange(__m256i c, char lo, char hi)
{
    return _mm256_and_si256(_mm256_cmpgt_epi8(c, _mm256_set1_epi8(static_cast<char>(lo - 1))),
                            _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(hi + 1)), c));
}

// Decodes whole blocks of 32 characters (8 groups) with AVX2, as many as the groups hold; returns how
// many groups it decoded, and false in valid when a character of those blocks is outside the
// alphabet. The same bytes as the lookups: each character's range gives the offset to its six bits,
// and the four six-bit values of a group are packed into its three bytes.
__attribute__((target("avx2"))) std::size_t DecodeBlocksAvx2(const unsigned char* in, unsigned char* out,
                                                             std::size_t groups, bool& valid)
{
    const __m256i toBytes = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, //
                                             2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i together = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    __m256i all = _mm256_set1_epi8(-1);
    std::size_t done = 0;
    for (; done + 8 <= groups; done += 8, in += 32, out += 24)
    {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        const __m256i upper = InRange(c, 'A', 'Z'), lower = InRange(c, 'a', 'z'),
                      digit = InRange(c, '0', '9');
        const __m256i plus = _mm256_cmpeq_epi8(c, _mm256_set1_epi8('+'));
        const __m256i slash = _mm256_cmpeq_epi8(c, _mm256_set1_epi8('/'));
        all = _mm256_and_si256(all, _mm256_or_si256(_mm256_or_si256(upper, lower),
                                                    _mm256_or_si256(digit, _mm256_or_si256(plus, slash))));
        // 'A' is 0, 'a' is 26, '0' is 52, '+' is 62 and '/' is 63.
        const __m256i offset =
            _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(upper, _mm256_set1_epi8(-65)),
                                            _mm256_and_si256(lower, _mm256_set1_epi8(-71))),
                            _mm256_or_si256(_mm256_and_si256(digit, _mm256_set1_epi8(4)),
                                            _mm256_or_si256(_mm256_and_si256(plus, _mm256_set1_epi8(19)),
                                                            _mm256_and_si256(slash, _mm256_set1_epi8(16)))));
        const __m256i six = _mm256_add_epi8(c, offset);
        // Pairs of six bits into twelve, pairs of twelve into the group's 24 bits, in each 32-bit lane.
        const __m256i twelve = _mm256_maddubs_epi16(six, _mm256_set1_epi32(0x01400140));
        const __m256i group = _mm256_madd_epi16(twelve, _mm256_set1_epi32(0x00011000));
        // Each group's bytes most significant first, the 24 bytes at the start.
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(group, toBytes), together);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(bytes, 1));
    }
    valid = _mm256_movemask_epi8(all) == -1;
    return done;
}

bool HasAvx2()
{
    __builtin_cpu_init(); // may run before the constructors that would have done it
    return __builtin_cpu_supports("avx2");
}
// Read before this is set (a decode from another file's static initialiser), it is false: the lookups.
const bool kHasAvx2 = HasAvx2();
#endif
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
    std::size_t g = 0;
#ifdef PELVONAR_BASE64_AVX2
    if (kHasAvx2 && whole >= 8)
    {
        bool valid = true;
        g = DecodeBlocksAvx2(in, out, whole, valid);
        if (!valid) outside = kOutside;
        in += 4 * g;
        out += 3 * g;
    }
#endif
    for (; g < whole; ++g, in += 4, out += 3)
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
