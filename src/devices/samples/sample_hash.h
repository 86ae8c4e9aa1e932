#pragma once

#include <string>
#include <string_view>

namespace ZADRIX
{

// SHA-256 of the bytes as 64 lowercase hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

} // namespace ZADRIX
