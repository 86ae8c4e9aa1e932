#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ZADRIX
{

// SHA-256 of the bytes as 64 lowercase hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);
// The same of the pieces' bytes one after the other, without joining them first.
std::string Sha256Hex(std::span<const std::string_view> pieces);

} // namespace ZADRIX
