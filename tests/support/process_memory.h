// This process's resident memory, for the benchmarks that give what a run added to it.
#pragma once

#include <fstream>
#include <string>

namespace ZADRIX::Testing
{

// A size of this process's status in bytes: "VmRSS:" now, "VmHWM:" its peak since the last reset.
inline long StatusBytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size())) * 1024;
    return 0;
}

// From here on "VmHWM:" is the peak since now.
inline void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace ZADRIX::Testing
