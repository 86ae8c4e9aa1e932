// What the range selector asked of its sampler, recorded in place of a sampler device.
#pragma once

#include "devices/samples/sample_library.h"

namespace ZADRIX::test
{

struct SamplerLinkRecord
{
    SampleLibrary::Sample* LoadedNow = nullptr;
    SampleLibrary::Sample* HandedOver = nullptr;
    bool HandedOverAnalyse = false;
    int OptionsRemoved = 0;
    int OptionsUpdated = 0;
};

SamplerLinkRecord& SamplerLink();

} // namespace ZADRIX::test
