// Writes a C++ source that holds the factory preset documents of a folder as byte arrays, in the
// order of the factory table, behind FactoryPresetDocument(index). Run by the build.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "presets/factory_preset_table.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: pelvonar-embed-presets <presets folder> <output.cpp>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::string out = "// Generated from resources/presets by pelvonar-embed-presets; do not edit.\n"
                      "#include \"presets/factory_presets.h\"\n\nnamespace ZADRIX\n{\nnamespace\n{\n";
    static const char* kHex = "0123456789abcdef";
    const auto& table = ZADRIX::kFactoryPresetTable;
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        const std::filesystem::path file = folder / (std::string(table[i].Name) + ".ZadrixPelvonarPreset");
        std::ifstream in(file, std::ios::binary);
        if (!in)
        {
            std::fprintf(stderr, "pelvonar-embed-presets: %s is missing\n", file.c_str());
            return 1;
        }
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        out += "const unsigned char kPreset" + std::to_string(i) + "[] = {";
        for (std::size_t b = 0; b < bytes.size(); ++b)
        {
            if (b % 24 == 0) out += "\n";
            const auto v = static_cast<unsigned char>(bytes[b]);
            out += "0x";
            out += kHex[v >> 4];
            out += kHex[v & 15];
            out += ',';
        }
        out += "};\n";
    }
    out += "} // namespace\n\nstd::string_view FactoryPresetDocument(std::size_t index) noexcept\n{\n"
           "    switch (index)\n    {\n";
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        const std::string n = std::to_string(i);
        out += "    case " + n + ":\n        return {reinterpret_cast<const char*>(kPreset" + n +
               "), sizeof kPreset" + n + "};\n";
    }
    out += "    default:\n        return {};\n    }\n}\n\n} // namespace ZADRIX\n";
    // Written only when it changed, so an unchanged set compiles nothing again.
    const std::filesystem::path target = argv[2];
    {
        std::ifstream old(target, std::ios::binary);
        const std::string before((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
        if (before == out) return 0;
    }
    std::ofstream f(target, std::ios::binary | std::ios::trunc);
    f << out;
    return f ? 0 : 1;
}
