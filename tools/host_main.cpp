// pelvonar-host: loads a VST3 bundle the way a DAW does and drives it from the command line.
#include "host/host_commands.h"

#include <cstdio>
#include <iostream>

int main(int argc, char** argv)
{
    // Line-buffered so a sanitizer's early exit cannot swallow the report.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<std::string> args(argv + 1, argv + argc);
    return ZADRIX::Host::RunHostCommand(args, std::cout, std::cerr);
}
