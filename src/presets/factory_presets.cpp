/*
 * Builds the list of factory presets by pairing each table row's name with the document
 * FactoryPresetDocument gives for the same index. The documents become shared strings once, on the
 * first call. Each later call builds a new list whose entries share those strings.
 */
#include "presets/factory_presets.h"

#include <memory>
#include <string>

namespace ZADRIX
{

std::vector<PresetManager::HardcodePreset> GetFactoryPresets()
{
    // The documents never change: one copy for the process, shared by every instance's list.
    static const std::vector<std::shared_ptr<const std::string>> documents = []
    {
        std::vector<std::shared_ptr<const std::string>> all;
        all.reserve(kFactoryPresetTable.size());
        for (std::size_t i = 0; i < kFactoryPresetTable.size(); ++i)
            all.push_back(std::make_shared<const std::string>(FactoryPresetDocument(i)));
        return all;
    }();
    std::vector<PresetManager::HardcodePreset> presets;
    presets.reserve(kFactoryPresetTable.size());
    for (std::size_t i = 0; i < kFactoryPresetTable.size(); ++i)
        presets.emplace_back(kFactoryPresetTable[i].Name, documents[i]);
    return presets;
}

} // namespace ZADRIX
