/*
 * Collects the library samples a device chain uses: each sampler's own sample, plus, for
 * oscillators and distortions, every wave's library sample and the samples named by samplers in
 * its stored designer chain. Results keep the order of first discovery and hold each sample once.
 * GetInUseSampleLibrary hands those samples to a new library.
 */
#include "state/samples_in_use.h"

#include <algorithm>

#include "devices/chain/device_manager.h"
#include "devices/distortion/distortion_model.h"
#include "devices/oscillator/oscillator_model.h"
#include "devices/sampler/sampler_model.h"

namespace ZADRIX
{
namespace
{
void AddOnce(std::vector<SampleLibrary::Sample*>& found, SampleLibrary::Sample* sample)
{
    // Null entries are skipped, and a linear search keeps each pointer to one entry.
    if (sample && std::find(found.begin(), found.end(), sample) == found.end()) found.push_back(sample);
}

// The samples a wave's stored designer chain names through its samplers' "Sample-ID".
void AddDesignerSamples(std::vector<SampleLibrary::Sample*>& found, const std::string& designer,
                        const SampleLibrary& library)
{
    if (designer.empty()) return;
    // The designer text is parsed again for every wave that has one.
    const StorageProcessor::StorageItem root(designer, "");
    std::vector<const StorageProcessor::StorageItem*> samplers;
    root.GetAllSIWithTag(PelvonarSampler::kStorageTag, &samplers);
    for (const StorageProcessor::StorageItem* sampler : samplers)
    {
        // Samplers with an empty value are skipped, and a lookup that yields the sampler itself
        // counts as no ID.
        if (!sampler || sampler->GetValueLength(false) == 0) continue;
        const StorageProcessor::StorageItem* id = sampler->GetSIByTag("Sample-ID", false);
        if (!id || id == sampler) continue;
        const std::string wanted = id->GetValue(designer, false, false);
        // Takes the first sample with a matching UniqueID. An ID the library lacks adds nothing.
        for (const auto& sample : library.Samples)
            if (sample->UniqueID == wanted)
            {
                AddOnce(found, sample.get());
                break;
            }
    }
}

void AddTableSamples(std::vector<SampleLibrary::Sample*>& found, const WaveTable& table,
                     const SampleLibrary& library)
{
    for (const auto& wave : table.Waves)
    {
        if (!wave) continue;
        AddOnce(found, wave->LibrarySample);
        AddDesignerSamples(found, wave->WaveDesignerStorage, library);
    }
}
} // namespace

std::vector<SampleLibrary::Sample*> SamplesInUse(const DeviceManager& chain, const SampleLibrary& library)
{
    std::vector<SampleLibrary::Sample*> found;
    for (const PelvonarSampler* sampler : chain.GetAllDevicesOfThisType<PelvonarSampler>())
        AddOnce(found, sampler->mSample);
    for (const PelvonarOscillator* osc : chain.GetAllDevicesOfThisType<PelvonarOscillator>())
        AddTableSamples(found, osc->mWaveTable, library);
    for (const PelvonarDistortion* dist : chain.GetAllDevicesOfThisType<PelvonarDistortion>())
        AddTableSamples(found, dist->mWaveTable, library);
    return found;
}

SampleLibrary GetInUseSampleLibrary(const DeviceManager& chain, const SampleLibrary& library)
{
    SampleLibrary used;
    // Found samples are passed to AddSampleToLibrary in discovery order.
    for (SampleLibrary::Sample* sample : SamplesInUse(chain, library))
        used.AddSampleToLibrary(*sample);
    return used;
}

} // namespace ZADRIX
