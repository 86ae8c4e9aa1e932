// What a sampler asks of the instrument beyond its own chain: the work area's length, the range
// selector and the sample analysis, the defaults of its browser, and the playing of one render
// after a listen-on-click. The main object implements it and hands it to the devices through
// their DeviceContext; a chain without one (a test, the designer chain of a bare instance) works
// without any of these.
#pragma once

#include <filesystem>

#include "devices/samples/sample_library.h"

namespace ZADRIX
{

class PelvonarDevice;
class DeviceManager;
class IGraphics;

class SamplerServices
{
  public:
    virtual ~SamplerServices() = default;

    // The work area's length in samples (the active length selector's) and its change: display
    // type 5 keeps the shown type; the main chain's record length follows at once.
    virtual double WorkAreaLength() const = 0;
    virtual void SetWorkAreaLength(double samples, int displayType) = 0;

    // The range selector: whether its panel is open, its attachment above the given control
    // position, and showing a sample in it for a sampler (analyseAfterFinish: the finished range is
    // analysed; loadIntoSampler: the whole sample goes into the sampler at once, as for a drop).
    virtual bool RangeSelectorIsOpen() const = 0;
    virtual void AttachRangeSelector(IGraphics& g, DeviceManager& chain, int z) = 0;
    virtual void RangeSelectorLoadSample(SampleLibrary::Sample* sample, PelvonarDevice& sampler,
                                         DeviceManager& chain, bool analyseAfterFinish,
                                         bool loadIntoSampler) = 0;

    // The sample analysis panel: shown or not, and shown or hidden for a sampler.
    virtual bool AnalysisPanelShown() const = 0;
    virtual void ShowAnalyzePanel(bool show, PelvonarDevice& sampler) = 0;

    // The defaults a new sampler's browser starts from.
    virtual int DefaultBrowserMode() const = 0;
    virtual std::filesystem::path DefaultBrowserPath() const = 0;

    // The next render the main chain hands over is played once, as a note would.
    virtual void PlayAfterRender() = 0;
};

} // namespace ZADRIX
