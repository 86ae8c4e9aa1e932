#include "presets/factory_presets.h"

namespace ZADRIX
{

std::vector<PresetManager::HardcodePreset> GetFactoryPresets()
{
    std::vector<PresetManager::HardcodePreset> presets;
    presets.reserve(kFactoryPresetTable.size());
    for (std::size_t i = 0; i < kFactoryPresetTable.size(); ++i)
        presets.emplace_back(kFactoryPresetTable[i].Name, std::string(FactoryPresetDocument(i)));
    return presets;
}

} // namespace ZADRIX
