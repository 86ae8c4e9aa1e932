// Stored curves, views and draw adjusters arrive from host state, presets and clipboard files: any
// text must load into a whole, sorted, finite chain, a finite view and finite weights.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "curves/bezier_chain.h"
#include "curves/data_pixel_bridge.h"
#include "curves/draw_adjuster_model.h"
#include "foundation/storage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ZADRIX;
    // The fuzz bytes become one string, embedded zeros included, and the same text feeds every
    // loader below.
    const std::string text(reinterpret_cast<const char*>(data), size);

    BezierChain chain;
    chain.SetFixedStartAndEndPoint(true, false, true, false, false);
    // The selection holds the chain's first two points, so loading starts with a selection in
    // place.
    chain.MultiSelection = {chain.Points[0].get(), chain.Points[1].get()};
    chain.StringToPointChain(text, true, true, true);
    // std::abort reports a broken result to the fuzzer: fewer than two points, or ends that are
    // not at x 0 and 1.
    if (chain.Points.size() < 2 || chain.Points.front()->xperc != 0.0 || chain.Points.back()->xperc != 1.0)
        std::abort();
    for (size_t i = 1; i < chain.Points.size(); ++i)
        if (!(chain.Points[i - 1]->xperc <= chain.Points[i]->xperc)) std::abort();
    std::vector<double> out;
    BezierChain::PointVector copy = chain.GetPointChainCopy();
    // The loaded chain is sampled to 64 values and written back, so the loaded result also runs
    // through these paths.
    BezierChain::GetBezierData(&out, 64, &copy);
    const std::string again = chain.PointChainToString();

    DataPixelBridge bridge;
    bridge.SetRect(IRECT(0, 0, 400, 100));
    bridge.Construct();
    const StorageProcessor::StorageItem root(text, "");
    bridge.StringToDataPixelBridge(root, text, true);
    const DataPixelBridge::View& v = bridge.CurrentView;
    // Any non-finite Z, PSP or PEP aborts.
    if (!std::isfinite(v.Z) || !std::isfinite(v.PSP) || !std::isfinite(v.PEP)) std::abort();

    DrawAdjusterModel adjuster;
    adjuster.StringToDrawAdjuster(root, text);
    if (!std::isfinite(adjuster.OnWeight) || !std::isfinite(adjuster.OffWeight)) std::abort();
    const std::string adjusterText = adjuster.DrawAdjusterToString(-1);
    return 0;
}
