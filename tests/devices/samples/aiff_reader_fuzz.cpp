// Any bytes given to the AIFF reader.
#include "reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return ZADRIX::test::FuzzAudioReader(data, size,
                                         [](std::istream& in, bool headerOnly)
                                         { return ZADRIX::AudioHandler::ReadAIFF(in, headerOnly); });
}
