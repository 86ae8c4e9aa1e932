#include "plugin/sampler_link.h"

#include "devices/sampler/sampler_model.h"
#include "foundation/files.h"
#include "plugin/zadrix_pelvonar.h"

namespace ZADRIX
{

double SamplerLink::WorkAreaLength() const
{
    return Main.Settings.ViewLoop.ActiveLength().Length;
}

void SamplerLink::SetWorkAreaLength(double samples, int displayType)
{
    Main.SetWorkAreaLength(samples, displayType);
}

// The range selector's call points: until it exists no panel is open, and a sample it is asked to
// show for a drop goes straight into the sampler, with the work area's adaption, as a finished cut
// would.
bool SamplerLink::RangeSelectorIsOpen() const
{
    return false;
}

void SamplerLink::AttachRangeSelector(IGraphics&, DeviceManager&, int) {}

void SamplerLink::RangeSelectorLoadSample(SampleLibrary::Sample* sample, PelvonarDevice& sampler,
                                          DeviceManager&, bool loadNow, bool fromDrop)
{
    if (!sample || sampler.mType != PelvonarDevice::kSampler) return;
    auto& target = static_cast<PelvonarSampler&>(sampler);
    if (loadNow)
        target.LoadSample(sample, false, false);
    else if (fromDrop)
        target.mLoadRequest = {true, sample, {}, true, false};
}

// The sample analysis's call points: no panel until it exists.
bool SamplerLink::AnalysisPanelShown() const
{
    return false;
}

void SamplerLink::ShowAnalyzePanel(bool, PelvonarDevice&) {}

int SamplerLink::DefaultBrowserMode() const
{
    return Main.Settings.DefaultSampleLengthAdaption;
}

std::filesystem::path SamplerLink::DefaultBrowserPath() const
{
    const std::string& path = Main.Settings.DefaultSampleBrowserPath;
    return path.empty() ? std::filesystem::path(getDocumentsDir()) : std::filesystem::path(path);
}

} // namespace ZADRIX
