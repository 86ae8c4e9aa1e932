#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "devices/distortion/distortion_model.h"
#include "ui/plane.h"

namespace ZADRIX
{

// The distortion's planes in the editor: the preview row of its table below its lanes, which
// opens and closes the side panel and switches the table's snap to whole waves.
class DistortionEditor
{
  public:
    static constexpr const char* kPreviewTip = "Opens or closes advanced options";

    // The snap box of the preview row: its top-left cell, a fifth of the row wide and a third of
    // it tall, shrunk to 90 % about its centre.
    static IRECT SnapBox(const IRECT& row);
    // The morphed wave at morph position m as a line across r (phase 0 at the left, values -1..1
    // from the bottom to the top), one point per pixel.
    static std::vector<std::pair<float, float>> MorphedWave(const WaveTable& table, double m, const IRECT& r);

    explicit DistortionEditor(PelvonarDistortion& device) : Device(device) {}
    void Construct();

    // The preview row's events.
    void DrawPreview(IGraphics& g, const IRECT& r);
    void PreviewPress(float x, float y);
    void PreviewOver(float x, float y);
    void PreviewOut();

    PelvonarDistortion& Device;
    std::shared_ptr<Plane> mPreview; // "DISTORT:WTE_RemoteWave", shared with its row
};

} // namespace ZADRIX
