#include "foundation/base64/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace ZADRIX;

namespace
{
struct Vector
{
    std::string plain;
    std::string encoded;
};

// RFC 4648, section 10.
const Vector kRfcVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};
} // namespace

TEST(Base64, RfcVectorsBothWays)
{
    for (const auto& v : kRfcVectors)
    {
        EXPECT_EQ(EncodeBase64(v.plain), v.encoded) << v.plain;
        const auto decoded = DecodeBase64(v.encoded);
        ASSERT_TRUE(decoded.has_value()) << v.encoded;
        EXPECT_EQ(*decoded, v.plain);
    }
}

TEST(Base64, BinaryRoundTripKeepsEveryByteAndUsesBothExtraCharacters)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    bytes += std::string("\0\0\xff", 3);
    const std::string text = EncodeBase64(bytes);
    EXPECT_NE(text.find('+'), std::string::npos);
    EXPECT_NE(text.find('/'), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    const auto back = DecodeBase64(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, bytes);
}

TEST(Base64, LongInputCrossesTheSliceBoundaries)
{
    // Longer than one encoder slice and not a multiple of 3.
    std::string bytes(3u * (1u << 20) + 7, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 131u);
    const std::string text = EncodeBase64(bytes);
    EXPECT_EQ(text.size(), 4 * ((bytes.size() + 2) / 3));
    const auto back = DecodeBase64(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, bytes);
}

// Decoding into the caller's memory: the size first, then every byte, at each length of the last group.
TEST(Base64, DecodingIntoMemoryOfTheCaller)
{
    for (std::size_t n = 0; n < 40; ++n)
    {
        std::string bytes(n, '\0');
        for (std::size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<char>(0xA5 ^ (i * 37u));
        const std::string text = EncodeBase64(bytes);
        const std::optional<std::size_t> size = Base64DecodedSize(text);
        ASSERT_EQ(size, n);
        std::string out(n, '\0');
        EXPECT_TRUE(DecodeBase64Into(text, reinterpret_cast<unsigned char*>(out.data()))) << n;
        EXPECT_EQ(out, bytes) << n;
    }
    EXPECT_FALSE(Base64DecodedSize("Zg=").has_value());
    unsigned char out[3];
    EXPECT_FALSE(DecodeBase64Into("Z-==", out));
    EXPECT_FALSE(DecodeBase64Into("Zm9v Zg==", out));
}

TEST(Base64, SilentChannelOf16384ZeroBytes)
{
    const std::string text = EncodeBase64(std::string(16384, '\0'));
    EXPECT_EQ(text, std::string(21846, 'A') + "==");
}

TEST(Base64, MalformedInputIsRefused)
{
    const char* const bad[] = {
        "Zg",        // length not a multiple of 4
        "Zg=",       // same
        "Zm9vY",     // same
        "Zg=a",      // padding in the middle
        "Z===",      // three padding characters
        "====",      // padding only
        "=Zg=",      // padding first
        "Zm9v Zg==", // blank
        "Zm9v\nZg=", // line break
        "Zm9-",      // URL-safe alphabet is not this alphabet
        "Zm9_",      //
        "Zm9.",      // outside any alphabet
        "Zg==Zg==",  // padding before more data
    };
    for (const char* text : bad)
        EXPECT_FALSE(DecodeBase64(text).has_value()) << text;
    EXPECT_FALSE(DecodeBase64(std::string("Zm\0v", 4)).has_value());
    EXPECT_FALSE(DecodeBase64(std::string("Zm9\xc3", 4)).has_value());
}

// Every byte at every place of a text long enough for the decoder's blocks of 32 characters and the
// groups after them: an alphabet character decodes to its six bits there, any other byte is refused
// (but the padding at the end).
TEST(Base64, EveryByteAtEveryPlaceOfALongText)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string plain;
    for (int i = 0; i < 81; ++i)
        plain += static_cast<char>(i * 97 + 13);
    const std::string encoded = EncodeBase64(plain);
    ASSERT_EQ(encoded.size(), 108u);
    // Six bits a character, most significant first.
    const auto reference = [&alphabet](const std::string& text)
    {
        std::string bytes;
        uint32_t bits = 0;
        int count = 0;
        for (char c : text)
        {
            bits = bits << 6 | static_cast<uint32_t>(alphabet.find(c));
            if ((count += 6) >= 8)
            {
                count -= 8;
                bytes += static_cast<char>(bits >> count & 0xFF);
            }
        }
        return bytes;
    };
    ASSERT_EQ(reference(encoded), plain);
    for (std::size_t at = 0; at < encoded.size(); ++at)
        for (int b = 0; b < 256; ++b)
        {
            if (b == '=' && at + 2 >= encoded.size()) continue; // padding there
            std::string text = encoded;
            text[at] = static_cast<char>(b);
            const std::optional<std::string> decoded = DecodeBase64(text);
            if (alphabet.find(static_cast<char>(b)) == std::string::npos)
            {
                EXPECT_FALSE(decoded.has_value()) << at << " " << b;
                continue;
            }
            ASSERT_TRUE(decoded.has_value()) << at << " " << b;
            EXPECT_EQ(*decoded, reference(text)) << at << " " << b;
        }
}
