// A state text of about the given size for the large fuzz seeds: nested device
// sections with numbers and names, and the encoded audio of a sample library,
// as the instrument writes them.
#pragma once

#include "foundation/number_text.h"
#include "foundation/storage.h"

#include <cstddef>
#include <string>

namespace ZADRIX::test
{

inline std::string LargeStateText(std::size_t bytes)
{
    std::string devices;
    for (int i = 0; devices.size() < bytes / 2; ++i)
    {
        const std::string point =
            MakeStorageString("dblattri", "3|" + NumToString(i * 0.125) + "|0.5|1|-6|0");
        devices +=
            MakeStorageString("Device", MakeStorageString("ID", NumToHexString(i * 1.5)) +
                                            MakeStorageString("Gain", NumToString(i % 7)) +
                                            MakeStorageTextString("Name", "Osc <" + std::to_string(i) + ">") +
                                            MakeStorageString("BezierChain", point + point));
    }
    std::string audio;
    static const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; devices.size() + audio.size() < bytes; ++i)
        audio += kBase64[(i * 2654435761u) % 64];
    const std::string library =
        MakeStorageString("SampleLibrary", MakeStorageString("Sample", MakeStorageString("Data", audio)));
    return MakeStorageString("ZadrixState", MakeStorageString("DeviceChain", devices) + library);
}

} // namespace ZADRIX::test
