// What the range selector asks of its sampler: the whole sample at once after a drop, the finished
// range through the sampler's deferred load, and the sampler's work-area options, which the play
// control shows and forwards clicks to. Every call checks first that the sampler is still a device
// of its chain; a deleted one is never reached.

#include "analysis/range_selector.h"
#include "devices/sampler/sampler_editor.h"
#include "devices/sampler/sampler_model.h"

namespace ZADRIX
{

namespace
{

PelvonarSampler* AsSampler(PelvonarDevice* device)
{
    return device && device->mType == PelvonarDevice::kSampler ? static_cast<PelvonarSampler*>(device)
                                                               : nullptr;
}

} // namespace

void RangeSelector::LoadIntoSamplerNow()
{
    if (!SamplerIsInChain()) return;
    if (PelvonarSampler* sampler = AsSampler(Sampler)) sampler->LoadSample(CurrentSample, false, false);
}

void RangeSelector::HandOverToSampler(SampleLibrary::Sample* sample)
{
    if (!SamplerIsInChain()) return;
    if (PelvonarSampler* sampler = AsSampler(Sampler))
        sampler->RequestLoad({true, sample, {}, true, AnalyseAfterFinish});
}

void RangeSelector::RemoveSamplerOptions()
{
    if (!SamplerIsInChain()) return;
    if (PelvonarSampler* sampler = AsSampler(Sampler); sampler && sampler->mEditor)
        sampler->mEditor->mOptions.Detach();
}

void RangeSelector::UpdateSamplerOptions()
{
    if (!SamplerIsInChain()) return;
    if (PelvonarSampler* sampler = AsSampler(Sampler); sampler && sampler->mEditor)
        sampler->mEditor->UpdateSBOBounds();
}

void RangeSelector::DrawSamplerOptions(IGraphics& g, const IRECT& rect)
{
    if (!SamplerIsInChain()) return;
    if (PelvonarSampler* sampler = AsSampler(Sampler); sampler && sampler->mEditor)
        sampler->mEditor->mOptions.DrawOptions(g, rect);
}

std::string RangeSelector::SamplerOptionsToolTip() const
{
    if (!SamplerIsInChain()) return {};
    if (PelvonarSampler* sampler = AsSampler(Sampler); sampler && sampler->mEditor)
        return sampler->mEditor->mOptions.ToolTip;
    return {};
}

void RangeSelector::ForwardToSamplerOptions(const IRECT& rect, float x, float y, const IMouseMod&)
{
    if (!SamplerIsInChain()) return;
    if (PelvonarSampler* sampler = AsSampler(Sampler); sampler && sampler->mEditor)
    {
        SampleBrowserOptions& options = sampler->mEditor->mOptions;
        options.UpdateModeRects(rect);
        options.Select(x, y);
    }
}

} // namespace ZADRIX
