// The editor of one wavetable as the oscillator and the distortion show it: the edit bar, a
// wire-frame 3-D view of the waves with four sliders that shape it, a snap button, copy and paste
// buttons for the whole table and the per-wave settings rows. The device model owns the table; the
// panel borrows it and is rebuilt by its owner after every change.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "theme/zadrix_color.h"
#include "ui/plane.h"
#include "ui/widgets/button.h"
#include "ui/widgets/slider_ui.h"
#include "wavetable/simple3d.h"
#include "wavetable/wave_edit_bar_editor.h"
#include "wavetable/wave_gui_editor.h"
#include "wavetable/wave_lines.h"
#include "wavetable/wave_table.h"

namespace ZADRIX
{

class WaveTableEditorGUI
{
  public:
    using WaveGUI = ZADRIX::WaveGUI;

    static constexpr const char* kSnapTip = "Snapping: Locks to the closest wave in the wavetable";
    static constexpr const char* kCopyTip = "Copies the wavetable to the clipboard";
    static constexpr const char* kPasteTip = "Pastes a full wavetable from the clipboard";
    // The clipboard is asked on every this many idle steps with a graphics context.
    static constexpr int kClipboardCheckEvery = 10;
    static constexpr int64_t kSliderHoverMs = 200;
    // 0.4 times the golden ratio: the amplitude axis at the Y slider's full value.
    static constexpr double kAxisScaleYRange = 0.647213595499958;

    WaveTableEditorGUI();
    ~WaveTableEditorGUI();
    WaveTableEditorGUI(const WaveTableEditorGUI&) = delete;
    WaveTableEditorGUI& operator=(const WaveTableEditorGUI&) = delete;

    // Builds the planes over the owner's table. With a library the table gets it and starts again
    // from a sine, a square and a triangle with snapping off; without one it is left as it is.
    void Construct(Hub* hub, const std::string& name, WaveTable* table, SampleLibrary* library);
    void UpdateBounds();
    void Attach(IGraphics& g, int z);
    void Remove(IGraphics& g);
    void Hide(bool hide);
    void OnIdle();
    // After any change of the waves: re-sorts, rebuilds the audio-side copy, the lines and the views.
    void ReBuild();
    void SetWTPos(double pos);
    void ResetSliders();

    // The stored block "WaveTableEditorGUI" holding "WaveTable" and "3DView".
    std::string WaveTableEditorGUIToString() const;
    void StringToWaveTableEditorGUI(const StorageProcessor::StorageItem& item, const std::string& source);

    // The 3-D view. Its lines are built when the view is next drawn, not at every change: a
    // panel that is never shown (an instance without its editor open, a load) builds none.
    void Rebuild3DLines();
    // Builds the lines when a change left them stale and gives them the current colours: every
    // draw of View3D comes right after it.
    void Prepare3DScene();
    bool Lines3DStale() const { return LinesStale; }
    void UpdateMorphed3DLine();
    void UpdatePos3DLine();
    void Update3DColors();
    Simple3D::Object3D WaveTo3d(WaveTable::Wave* w) const;
    void Remote3DFunctions();
    // The morphed wave as a flat line across r; null colour or width select the defaults.
    void Draw2DMorphWave(IGraphics& g, const IRECT& r, const IColor* colour, const float* width) const;
    // The settings the line builders read, taken from the panel's members.
    WaveLines::Settings LineSettings() const;

    // Whether the clipboard holds a wavetable; replaceable so that a test can answer it.
    std::function<bool()> ClipBoardHasWaveTableFunc = [] { return WaveTable::ClipBoardHasWaveTable(); };
    // Whether the paste button is drawn (the clipboard check's smoothed level is at least a half).
    bool PasteShown() const;

    Hub* HubPtr = nullptr;
    ZadrixColor BackgroundColor{IColor(255, 14, 11, 37)};
    Plane View3DPlane;
    Simple3D View3D;
    Plane MorphStripPlane;
    Plane BackgroundPlane;
    WaveTable* Table = nullptr; // the owner's
    WaveTableEditor EditBar;
    bool ShowMorphedLine = true;
    double AxisScaleX = 1.0;
    double AxisScaleY = 0.33;
    double AxisScaleZ = 1.0;
    SliderUI CopiesSlider;
    SliderUI ScaleSliderX;
    SliderUI ScaleSliderY;
    SliderUI ScaleSliderZ;
    ZadrixColor AccentColor{IColor(255, 26, 21, 62)};
    ZadrixColor SettingsBackColor{IColor(255, 17, 13, 43)};
    ZadrixColor SettingsIconColor{IColor(255, 120, 119, 135)};
    ZadrixColor PositionLineColor{COLOR_WHITE};
    Button CopyButton;
    Button PasteButton;
    Button SnapButton;
    WaveGUI Settings;
    std::function<IRECT()> GetBoundsFunc = [] { return IRECT(0.f, 0.f, 100.f, 100.f); };
    double MaxCopies = WaveLines::kMaxCopies;
    std::shared_ptr<Simple3D::Object3D> MorphedLine;
    std::shared_ptr<Simple3D::Object3D> PositionLine;
    double WTPos = 0.5;
    struct HoverTimer
    {
        int64_t IntervalMs = 0;
        int64_t StampNs = 0;
    } SliderHoverTimer;
    int ClipboardCheckTicks = 0;
    float ClipboardLevel = 0.f;
    bool RotateDrag = false;
    bool ZoomDrag = false;

  private:
    void Build3DLines();
    bool LinesStale = true;
    // The look the snap button and the settings rows start from.
    static PlaneStyle ButtonStyle();
    std::array<SliderUI*, 4> Sliders();
    float CornerRadius() const;
    bool SliderHover();
    void RestartSliderTimer();
    void RepaintIfShown(Plane& plane);
    void ShowToolTip(const Plane& plane, float x, float y, const char* text) const;
    void ToggleSnap();
    void BuildButtons(const std::string& name);
    void BuildSliders(const std::string& name);
};

} // namespace ZADRIX
