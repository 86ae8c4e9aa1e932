#include "foundation/base64/base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <new>

namespace ZADRIX
{
namespace
{
// EVP_EncodeBlock and EVP_DecodeBlock take int lengths, so long inputs go through in slices
// whose sizes keep the 3-byte / 4-character groups whole.
constexpr std::size_t kEncodeSlice = 3u * (1u << 20);
constexpr std::size_t kDecodeSlice = 4u * (1u << 20);

constexpr std::array<bool, 256> MakeAlphabet()
{
    std::array<bool, 256> table{};
    for (char c = 'A'; c <= 'Z'; ++c)
        table[static_cast<unsigned char>(c)] = true;
    for (char c = 'a'; c <= 'z'; ++c)
        table[static_cast<unsigned char>(c)] = true;
    for (char c = '0'; c <= '9'; ++c)
        table[static_cast<unsigned char>(c)] = true;
    table[static_cast<unsigned char>('+')] = true;
    table[static_cast<unsigned char>('/')] = true;
    return table;
}
constexpr std::array<bool, 256> kAlphabet = MakeAlphabet();

// Counts the closing "=" and checks everything else is alphabet; -1 when the text is malformed.
int PaddingOf(std::string_view text)
{
    if (text.size() % 4 != 0) return -1;
    int padding = 0;
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    const std::size_t body = text.size() - static_cast<std::size_t>(padding);
    for (std::size_t i = 0; i < body; ++i)
        if (!kAlphabet[static_cast<unsigned char>(text[i])]) return -1;
    return padding;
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

std::optional<std::string> DecodeBase64(std::string_view text)
{
    const int padding = PaddingOf(text);
    if (padding < 0) return std::nullopt;
    try
    {
        std::string out;
        out.resize(text.size() / 4 * 3);
        std::size_t written = 0;
        for (std::size_t pos = 0; pos < text.size(); pos += kDecodeSlice)
        {
            const std::size_t n = std::min(kDecodeSlice, text.size() - pos);
            const int got = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                            reinterpret_cast<const unsigned char*>(text.data() + pos),
                                            static_cast<int>(n));
            if (got < 0) return std::nullopt;
            written += static_cast<std::size_t>(got);
        }
        // EVP_DecodeBlock counts the padding as decoded zero bytes.
        out.resize(written - static_cast<std::size_t>(padding));
        return out;
    }
    catch (const std::bad_alloc&)
    {
        return std::nullopt;
    }
}

} // namespace ZADRIX
