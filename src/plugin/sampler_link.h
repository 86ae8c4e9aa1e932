// What the samplers of both chains ask of the main object: the work area's length, the range
// selector and the sample analysis, the defaults of their browsers and the playing of one render
// after a listen-on-click.
#pragma once

#include "devices/chain/sampler_services.h"

namespace ZADRIX
{

class ZadrixPelvonar;

class SamplerLink : public SamplerServices
{
  public:
    explicit SamplerLink(ZadrixPelvonar& main) : Main(main) {}

    double WorkAreaLength() const override;
    void SetWorkAreaLength(double samples, int displayType) override;
    bool RangeSelectorIsOpen() const override;
    void AttachRangeSelector(IGraphics& g, DeviceManager& chain, int z) override;
    void RangeSelectorLoadSample(SampleLibrary::Sample* sample, PelvonarDevice& sampler, DeviceManager& chain,
                                 bool analyseAfterFinish, bool loadIntoSampler) override;
    bool AnalysisPanelShown() const override;
    void ShowAnalyzePanel(bool show, PelvonarDevice& sampler) override;
    int DefaultBrowserMode() const override;
    std::filesystem::path DefaultBrowserPath() const override;
    void PlayAfterRender() override { PlayAfterRenderPending = true; }

    // Set by a listen-on-click; the idle step plays the next render the main chain hands over.
    bool PlayAfterRenderPending = false;

  private:
    ZadrixPelvonar& Main;
};

} // namespace ZADRIX
