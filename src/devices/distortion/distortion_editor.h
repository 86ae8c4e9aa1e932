#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "devices/distortion/distortion_model.h"
#include "ui/plane.h"
#include "wavetable/wave_table_gui_editor.h"

namespace ZADRIX
{

struct ChainWindow;

// Links the distortion's wavetable panel and its edit bar to the distortion's palette keys (each a
// link, so a theme change restyles the panel at its next draw). Without a palette nothing changes.
void SetupDistortionWaveTableStyle(const ChainWindow* window, WaveTableEditorGUI& panel);

// The distortion's planes in the editor: the preview row of its table below its lanes, which
// opens and closes the side panel and switches the table's snap to whole waves, and the wavetable
// panel shown in the side panel. The panel edits the model's table; the model keeps the panel's
// stored 3-D view as text, which the editor loads into the view and writes back after a gesture.
class DistortionEditor
{
  public:
    // Narrower side panels than this are taken as none.
    static constexpr float kMinPanelWidth = 100.f;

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

    // What the device's own operations do with the panel.
    void Attach();
    void Remove(IGraphics* g);
    void UpdateBounds();
    void OnIdle();
    void Hide(bool hide);
    // The side panel's rectangle, in which the panel lies.
    IRECT PanelBounds() const;
    // The model's stored view into the panel, then a rebuild (after a load or a paste).
    void LoadFromModel();

    PelvonarDistortion& Device;
    std::shared_ptr<Plane> mPreview; // "DISTORT:WTE_RemoteWave", shared with its row
    WaveTableEditorGUI mPanel;       // "DISTORT:WaveTableEditor", over the model's table
};

} // namespace ZADRIX
