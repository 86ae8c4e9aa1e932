// Which of the instrument's samples the current sound uses: every sampler's sample, every wave's
// sample of the oscillators' and distortions' tables, and the samples the samplers inside the
// waves' stored designer chains name. A saved state carries these, and no others.
#pragma once

#include <vector>

#include "devices/samples/sample_library.h"

namespace ZADRIX
{

class DeviceManager;

// The samples in use, each once, in the order they are found: samplers in chain order, then the
// oscillators' waves, then the distortions' waves (a wave's own sample before those its designer
// chain names).
std::vector<SampleLibrary::Sample*> SamplesInUse(const DeviceManager& chain, const SampleLibrary& library);

// A new library (without limit or change function) of copies of the samples in use.
SampleLibrary GetInUseSampleLibrary(const DeviceManager& chain, const SampleLibrary& library);

} // namespace ZADRIX
