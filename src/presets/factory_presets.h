// The factory presets compiled into the program.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "presets/factory_preset_table.h"
#include "presets/preset_manager.h"

namespace ZADRIX
{

// The document of factory preset index (table order); empty past the table.
std::string_view FactoryPresetDocument(std::size_t index) noexcept;

// Every factory preset, named and ordered as the table, each with its document (one copy per
// process, shared).
std::vector<PresetManager::HardcodePreset> GetFactoryPresets();

} // namespace ZADRIX
