// Writes the seeds of the whole-instrument fuzz target into the folder given: the initial sound's
// saved text and each hostile shape crafted from it.
#include "../crafted_states.h"
#include "plugin/shell/pelvonar_rezi.h"
#include "plugin/zadrix_pelvonar.h"

#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    ZADRIX::PelvonarRezi* plug = static_cast<ZADRIX::PelvonarRezi*>(ZADRIX::MakePlug());
    plug->GetMain()->OnIdle();
    const std::string saved = plug->GetMain()->StateTextForHost();
    plug->release();
    for (const auto& [name, text] : ZADRIX::Testing::CraftedStates(saved))
        std::ofstream(std::string(argv[1]) + "/" + name, std::ios::binary) << text;
    return 0;
}
