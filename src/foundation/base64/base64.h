#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ZADRIX
{

// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks). Empty input gives an empty text.
std::string EncodeBase64(std::string_view bytes);

// Strict decoding of the form EncodeBase64 writes: the length must be a multiple of 4, every
// character must be in the alphabet, and "=" may only close the text (one or two of them).
// Anything else gives no value; no whitespace or line breaks are tolerated.
std::optional<std::string> DecodeBase64(std::string_view text);

// The same in two steps, for a caller that decodes into memory of its own: the size a text of the
// right length and padding decodes to (none otherwise), and the decoding into out (room for that
// size), false when a character is outside the alphabet. out is written either way.
std::optional<std::size_t> Base64DecodedSize(std::string_view text);
bool DecodeBase64Into(std::string_view text, unsigned char* out);

} // namespace ZADRIX
