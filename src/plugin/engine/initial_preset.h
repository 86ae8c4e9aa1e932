#pragma once

#include <string_view>

namespace ZADRIX
{

// The built-in initial sound, loaded by ResetToInit: a preset in the older top-level state layout.
std::string_view InitialPresetText() noexcept;

} // namespace ZADRIX
