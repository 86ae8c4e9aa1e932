// Writes the large seeds of the options-file fuzz target into the folder given: the initial sound
// as a state text and each hostile shape crafted from it.
#include "../plugin/crafted_states.h"
#include "plugin/engine/initial_preset.h"

#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    for (const auto& [name, text] : ZADRIX::Testing::CraftedStates(std::string(ZADRIX::InitialPresetText())))
        std::ofstream(std::string(argv[1]) + "/" + name, std::ios::binary) << text;
    return 0;
}
