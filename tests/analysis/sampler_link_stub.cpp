/*
 * Stands in for the range selector's sampler calls: each one only writes into a single shared
 * record that tests inspect, and drawing and mouse forwarding do nothing.
 */
#include "sampler_link_stub.h"
#include "analysis/range_selector.h"

namespace ZADRIX
{

test::SamplerLinkRecord& test::SamplerLink()
{
    // The record is made on the first call and never reset here, so its counts add up across every
    // test.
    static SamplerLinkRecord record;
    return record;
}

void RangeSelector::LoadIntoSamplerNow()
{
    test::SamplerLink().LoadedNow = CurrentSample;
}

void RangeSelector::HandOverToSampler(SampleLibrary::Sample* sample)
{
    test::SamplerLink().HandedOver = sample;
    test::SamplerLink().HandedOverAnalyse = AnalyseAfterFinish;
}

void RangeSelector::RemoveSamplerOptions()
{
    ++test::SamplerLink().OptionsRemoved;
}

void RangeSelector::UpdateSamplerOptions()
{
    ++test::SamplerLink().OptionsUpdated;
}

void RangeSelector::DrawSamplerOptions(IGraphics&, const IRECT&) {}

void RangeSelector::ForwardToSamplerOptions(const IRECT&, float, float, const IMouseMod&) {}

} // namespace ZADRIX
