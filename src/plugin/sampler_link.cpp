/*
 * Answers the samplers' service calls by forwarding each one to the main object: its settings, the
 * range selector and the sample analysis. No state is held here, so each answer reflects the main
 * object at the moment of the call.
 */
#include "plugin/sampler_link.h"

#include "devices/sampler/sampler_model.h"
#include "foundation/files.h"
#include "plugin/zadrix_pelvonar.h"

namespace ZADRIX
{

double SamplerLink::WorkAreaLength() const
{
    // The length of the view loop's active entry is the work area.
    return Main.Settings.ViewLoop.ActiveLength().Length;
}

void SamplerLink::SetWorkAreaLength(double samples, int displayType)
{
    Main.SetWorkAreaLength(samples, displayType);
}

bool SamplerLink::RangeSelectorIsOpen() const
{
    return Main.RangeSelect.IsAttached();
}

void SamplerLink::AttachRangeSelector(IGraphics& g, DeviceManager& chain, int z)
{
    Main.RangeSelect.Attach(&g, &chain, z);
}

void SamplerLink::RangeSelectorLoadSample(SampleLibrary::Sample* sample, PelvonarDevice& sampler,
                                          DeviceManager& chain, bool analyseAfterFinish, bool loadIntoSampler)
{
    Main.RangeSelect.LoadSample(sample, &sampler, &chain, analyseAfterFinish, loadIntoSampler);
}

bool SamplerLink::AnalysisPanelShown() const
{
    return Main.SampleAnalysis.PanelOpen;
}

void SamplerLink::ShowAnalyzePanel(bool show, PelvonarDevice& sampler)
{
    Main.SampleAnalysis.ShowAnalyzePanel(show, &sampler);
}

int SamplerLink::DefaultBrowserMode() const
{
    return Main.Settings.DefaultSampleLengthAdaption;
}

std::filesystem::path SamplerLink::DefaultBrowserPath() const
{
    const std::string& path = Main.Settings.DefaultSampleBrowserPath;
    // An empty setting falls back to the documents directory, so a browser opened before any path
    // was chosen still starts in a real folder.
    return path.empty() ? std::filesystem::path(getDocumentsDir()) : std::filesystem::path(path);
}

} // namespace ZADRIX
