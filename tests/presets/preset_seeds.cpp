// Writes the large seed of the preset reader fuzz target into the folder given: a preset
// whose header is followed by zeros and no stop tag, as a large sparse file in a presets
// folder reads, up to the 1 MB to which libFuzzer cuts its inputs.
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    const std::string head = "<ZadrixPreset><PresetHeader><PresetVersion>1</PresetVersion><PresetAuthor>me"
                             "</PresetAuthor><PresetTags>t</PresetTags><PresetDate>14-07-2025 14:15:27"
                             "</PresetDate></PresetHeader><PresetPlugState><RootNote>C2 </RootNote>";
    std::ofstream(std::string(argv[1]) + "/sparse_1MB_without_stop_tag", std::ios::binary)
        << head << std::string((1 << 20) - head.size(), '\0');
    return 0;
}
