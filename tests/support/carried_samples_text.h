// A clipboard file's samples, as a copy carries them after what it copied, taken apart: the file an
// older build wrote (without them), and one whose samples hold other audio under their names.
#pragma once

#include <string>
#include <utility>

namespace ZADRIX::test
{

// What was copied, and the element of the samples carried with it (empty without one).
inline std::pair<std::string, std::string> SplitAtCarried(const std::string& file)
{
    const std::string open = "<SampleLibrary>", close = "</SampleLibrary>";
    const std::size_t at = file.rfind(open);
    if (at == std::string::npos) return {file, {}};
    const std::size_t end = file.find(close, at) + close.size();
    return {file.substr(0, at) + file.substr(end), file.substr(at, end - at)};
}

inline std::string WithoutCarried(const std::string& file)
{
    return SplitAtCarried(file).first;
}

// Every carried sample's first channel replaced by one value of silence, its name kept.
inline std::string CarriedAsOtherAudio(const std::string& file)
{
    auto [copied, carried] = SplitAtCarried(file);
    for (std::size_t at = carried.find("<C0>"); at != std::string::npos; at = carried.find("<C0>", at + 1))
    {
        const std::size_t end = carried.find("</C0>", at);
        carried.replace(at + 4, end - at - 4, "AAAAAAAAAAA=");
    }
    return copied + carried;
}

} // namespace ZADRIX::test
