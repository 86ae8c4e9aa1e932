/*
 * Computes SHA-256 through OpenSSL's EVP interface and renders the digest as lowercase hex. The
 * single-buffer overload wraps its bytes as a one-element span. Any OpenSSL failure yields an
 * empty string instead of a partial digest.
 */
#include "devices/samples/sample_hash.h"

#include <openssl/evp.h>

#include <memory>

namespace ZADRIX
{

std::string Sha256Hex(std::string_view bytes)
{
    // The span views only the local parameter, which outlives the call it is passed to.
    return Sha256Hex(std::span<const std::string_view>(&bytes, 1));
}

std::string Sha256Hex(std::span<const std::string_view> pieces)
{
    // Fetched once: a fetch for each hash costs more than hashing a short sample's name.
    static const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> sha256(
        EVP_MD_fetch(nullptr, "SHA256", nullptr), &EVP_MD_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Any failure here or in the updates below returns an empty string.
    if (!sha256 || !context || EVP_DigestInit_ex(context.get(), sha256.get(), nullptr) != 1) return {};
    for (const std::string_view piece : pieces)
        if (EVP_DigestUpdate(context.get(), piece.data(), piece.size()) != 1) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // SHA-256 gives a length of 32, so the string reserves 64 digits.
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i)
    {
        // The high nibble comes first, so byte 0x3a becomes "3a".
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0xF]);
    }
    return hex;
}

} // namespace ZADRIX
