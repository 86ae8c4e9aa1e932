// Writes the large seeds of the tag-text fuzz target into the folder given: a
// state text of 1 MB, and 1 MB of the crossed, stray and unclosed tags whose
// matching once cost a walk over every tag per tag.
#include "foundation/large_state_text.h"

#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    const std::string folder = argv[1];
    std::ofstream(folder + "/state_1MB", std::ios::binary) << ZADRIX::test::LargeStateText(1 << 20);

    std::string crossed;
    const char* const pieces[] = {"<a>", "</b>", "<></><>", "<a></a>", "</a>"};
    for (const char* piece : pieces)
        for (std::size_t start = crossed.size(); crossed.size() - start < (1 << 20) / 5;)
            crossed += piece;
    std::ofstream(folder + "/crossed_1MB", std::ios::binary) << crossed;
    return 0;
}
