#pragma once

#include <array>
#include <memory>
#include <string>

#include "curves/editor/curve_editor.h"
#include "devices/oscillator/harmonics_editor.h"
#include "devices/oscillator/oscillator_model.h"
#include "devices/oscillator/root_note_editor.h"
#include "theme/zadrix_color.h"
#include "ui/plane.h"
#include "ui/widgets/keyboard.h"
#include "wavetable/wave_table_gui_editor.h"

namespace ZADRIX
{

class IGraphics;
class DataPixelBridge;
struct ChainViewPort;
struct ChainWindow;

// Links the oscillator's wavetable panel's colours, and those of the menu its edit bar opens, to
// the palette's "Devices.OSC.WaveTable.*" keys (alias links, so that theme changes follow).
void SetupOSCWaveTableStyle(WaveTableEditorGUI& panel, const ChainWindow* window, Hub* hub);

// The oscillator's planes in the editor: the pitch curve over the chain view with the piano keys
// of its note range beside it, the phase-start marker above the view, the rows of its lane table
// (the wave preview, the harmonics bars and its two lanes), the wavetable panel and the harmonics
// editor in the side panel, and the device's icon.
class OscillatorEditor
{
  public:
    static constexpr const char* kPhaseStartId = "Plane:PhaseStart";
    // The pitch curve's own colour and the factor of its darker companion.
    static constexpr const char* kCurveColor = "#FFB300";
    static constexpr float kDarkerCurve = 0.7f;
    // Where a plane goes while its device is not the selected one.
    static constexpr IRECT kOffScreen{-10.f, -10.f, -9.f, -9.f};
    // The 3-D view's home: its angles and zoom.
    static constexpr double kHomeRotX = 17.0;
    static constexpr double kHomeRotY = 45.0;
    static constexpr double kHomeZoom = 1.5;

    // --- geometry, pure so that it can be checked without an editor ---

    // The rectangle a bridge's data range covers at its current zoom: along its axis from the
    // pixel of data position 0 to that of N, across it the bridge's whole rectangle.
    static IRECT ZoomedSpan(const DataPixelBridge& bridge);
    // The marker box for phase start p on time axis C: a box half as wide as tall (size s)
    // hanging from the top of the view, moved into the visible view (whose right end is also
    // bounded by scaleLeft), of which the lower 90 % is returned.
    static IRECT PhaseStartBox(const DataPixelBridge& C, double p, float s, float scaleLeft);
    // The side panel's two halves inside panel P for an editor area of W x H: the wavetable panel
    // at the top, the harmonics editor at the bottom, each 0.9 of the usable width and 0.475 of
    // its height.
    static IRECT SidePanelHalf(const IRECT& P, float W, float H, bool top);
    // The note a pitch-curve height stands for on a keyboard of span keys from first.
    static double NoteOfHeight(double y, double first, double span) { return first + span * y - 0.5; }
    // The height of the centre of the key of note n.
    static double HeightOfNote(double n, double first, double span);

    explicit OscillatorEditor(PelvonarOscillator& device);
    OscillatorEditor(const OscillatorEditor&) = delete;
    OscillatorEditor& operator=(const OscillatorEditor&) = delete;
    void Construct();

    // --- the device's operations ---
    void Attach(IGraphics* g, int z);
    void Remove(IGraphics* g);
    void UpdateBounds();
    void OnIdle();
    void Hide(bool hide);
    void SetControlsDrawWeight(float weight);
    bool IsHidden() const;
    IRECT GetPhaseStartAdjusterRect() const;
    void AfterLoad();

    // --- the phase-start marker ---
    void DrawPhaseStart(IGraphics& g, const IRECT& r);
    void DrawPhaseLine(IGraphics& g);
    void PhaseStartPress(float x, float y);
    void PhaseStartDrag(float x);
    void PhaseStartRelease();

    // --- the keys ---
    // The keys follow the keyboard's start note; the key of the selected pitch point is pressed.
    void SyncKeys();
    void MarkSelectedKey();
    // A press on key index (-1 or any index off the keys: nothing happens).
    void KeyPress(int index);
    void KeyDrag(float x, float y);
    void KeyHover();

    // --- the value tags ---
    TagSystem::Tag PointerTag(Point p) const;
    TagSystem::Tag PointTag(Point p) const;
    double NoteAtPixelY(float y) const;

    // --- the side panel and the wave preview row ---
    IRECT WaveTableBounds() const;
    IRECT HarmonicsBounds() const;
    void OpenSidePanel();
    void CloseSidePanel();
    void DrawPreview(IGraphics& g, const IRECT& r);
    void PreviewPress(float x, float y);
    void PreviewOver(float x, float y);
    void PreviewOut();
    void DrawIcon(IGraphics& g, const IRECT& r);
    // The morph lane's value changed.
    void MorphChanged();

    PelvonarOscillator& Device;
    Plane mPhaseStart;                // "Plane:PhaseStart"
    CurveEditor mCurve;               // "OSC:BezierChain"
    KeyBoard mKeyBoard;               // "KeyBoard"
    std::shared_ptr<Plane> mPreview;  // "OSC:WTE_RemoteWave", shared with its row
    std::shared_ptr<Plane> mHarmoRow; // "OSC:OSC-Harmonics", shared with its row
    HarmonicsUI mHarmonics;           // the bars in the row and in the side panel
    WaveTableEditorGUI mPanel;        // "OSC:WaveTableEditor", over the model's table
    RootNoteEditor mRootNote;         // "OSC:RootNoteAdjuster"
    bool mPhaseStartDrag = false;     // a press inside the marker box is held
    ZadrixColor mPhaseStartColor;     // marker outline, line and inverted fill
    // Panel, RootNote, RootNote.Highlight, PhaseAdjuster.BG, Harmonics.PlusMinus,
    // Harmonics.Expanded.BG.
    std::array<ZadrixColor, 6> mSettingsColors;

  private:
    const ChainViewPort* ViewPort() const;
    DataPixelBridge* KeyBridge() const;
    IRECT SidePanelRect() const;
    IGraphics* Graphics() const;
    double FirstNote() const;
    double Span() const;
    float TextSize(float factor) const;
    void RepaintCurve();
    void RepaintKeys();
    void MovePhaseStartPlane();
};

} // namespace ZADRIX
