// Writes the factory presets into a folder (the repository's resources/presets), one document per
// preset named after it, and prints each one's size and how it is made.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "factory_presets/factory_builder.h"
#include "presets/factory_preset_table.h"

int main(int argc, char** argv)
{
    using namespace ZADRIX;
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: pelvonar-factory-presets <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (std::size_t i = 0; i < kFactoryPresetTable.size(); ++i)
    {
        const std::string document = Factory::BuildFactoryPreset(i);
        const std::filesystem::path file =
            folder / (std::string(kFactoryPresetTable[i].Name) + ".ZadrixPelvonarPreset");
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << document;
        if (!out)
        {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
        std::printf("%-18s %8zu bytes  %s\n", kFactoryPresetTable[i].Name, document.size(),
                    Factory::FactoryRecipeSummary(i));
    }
    return 0;
}
