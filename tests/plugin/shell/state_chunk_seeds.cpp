// Writes the large seed of the state chunk fuzz target into the folder given: a
// host chunk that carries a 1 MB state text, the six parameters and the bypass word.
#include "foundation/large_state_text.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    const std::string text = ZADRIX::test::LargeStateText(1 << 20);
    std::string chunk(4, '\0');
    const auto length = static_cast<int32_t>(text.size());
    std::memcpy(chunk.data(), &length, 4);
    chunk += text;
    for (const double value : {0.0, 50.0, 0.0, 100.0, 100.0, 10.0})
        chunk.append(reinterpret_cast<const char*>(&value), sizeof value);
    chunk.append(4, '\0');
    std::ofstream(std::string(argv[1]) + "/state_1MB", std::ios::binary) << chunk;
    return 0;
}
