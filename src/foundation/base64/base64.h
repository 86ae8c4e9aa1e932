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

} // namespace ZADRIX
