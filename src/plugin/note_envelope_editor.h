// The note envelope's view: the overlay panel with the envelope curve and its four knobs, and the
// switch in the master-output area with a live preview of the curve and an ON/OFF button. Both
// read and edit the envelope's model (NoteEnvelopeSync), which holds the curve, the knob values,
// the switch and the stored text.
#pragma once

#include <array>
#include <string>

#include "curves/editor/curve_editor.h"
#include "framework/graphics/igraphics_structs.h"
#include "plugin/engine/note_envelope_sync.h"
#include "ui/plane.h"
#include "ui/plane_style.h"
#include "ui/widgets/knob.h"

namespace ZADRIX
{

struct Hub;
class IGraphics;
struct PaletteColors;

// The envelope panel: it opens over the middle of the editor when the switch's preview is
// clicked and closes on a click outside it or on the preview again. Its planes live as long as
// the main object; their controls exist only while the panel is open.
class NoteEnvelope
{
  public:
    class AttachSwitch;

    // The ON/OFF box and the switch's preview are drawn at full weight when on, dimmed when off.
    static constexpr float kOnWeight = 1.f;
    static constexpr float kOffWeight = 0.3f;
    // Knob drag length in pixels for the whole range.
    static constexpr int kKnobDragPixels = 300;
    static constexpr double kStageTimeExponent = NoteEnvelopeDSP::kStageExponent;

    NoteEnvelope(NoteEnvelopeSync& model, PaletteColors& colors);
    ~NoteEnvelope();
    NoteEnvelope(const NoteEnvelope&) = delete;
    NoteEnvelope& operator=(const NoteEnvelope&) = delete;

    // Builds the planes, the curve's editor and the knobs, links their colours to the palette
    // and places the curve's points from the knobs. Host edits go to the hub's editor delegate.
    void Construct(Hub* hub, const std::string& name, PlaneStyle style);
    void RemoteFunctions();
    // Lays the panel out over the editor; only while the panel is open.
    void UpdateBounds();
    // Creates and attaches the seven controls at z .. z + 6 (appended where negative), then
    // brings knobs and points into agreement.
    void Attach(IGraphics* g, int z);
    void Remove_OnIdle(IGraphics* g);
    // Serves the open and close requests (while an editor exists) and the curve's idle work.
    void OnIdle();

    void SetOnOff(bool on) { Model.SetOnOff(on); }
    bool IsOpen() const { return PanelPlane.Control != nullptr; }
    // The ON/OFF box into rect, or into SwitchRect when rect is null.
    void DrawOnSwitch(IGraphics& g, bool on, const std::string& text, const IRECT* rect);

    Knob& KnobOf(int stage);

    // Shown and typed values of a time knob: the knob's percentage v and the stage time in ms
    // that the envelope plays for it.
    static double PercentToMs(double percent, double maxMs);
    static double MsToPercent(double ms, double maxMs);

    Hub* HubPtr = nullptr;
    NoteEnvelopeSync& Model;
    PaletteColors& Colors;
    IColor CurveColor{255, 0, 0, 0}; // refreshed from the palette at every draw
    Plane BackgroundPlane;           // covers the editor while open; a press on it closes the panel
    Plane PanelPlane;                // the panel's frame
    CurveEditor EditorCurve;         // the envelope curve's plane and editing
    bool OpenRequested = false;
    bool CloseRequested = false;
    Knob AttackKnob, DecayKnob, SustainKnob, ReleaseKnob;
    IRECT SwitchRect{0.f, 0.f, 0.f, 0.f}; // where the ON/OFF box was last drawn in the curve
    AttachSwitch* Switch = nullptr;       // the switch that shows this envelope; not owned

  private:
    void ConstructCurve(const std::string& name);
    void ConstructKnobs(const std::string& name);
    void DrawCurve(IGraphics& g, const IRECT& r);
    void CurveMouseUp(float x, float y);
    void RepaintSwitch();
    float TextSize() const;
    bool InUpdateBounds = false;
};

// The envelope's switch in the master-output area: the left part previews the curve and opens or
// closes the panel, the right part switches the envelope on or off.
class NoteEnvelope::AttachSwitch
{
  public:
    static constexpr float kDefaultMasterOutOpacity = 0.95f;

    AttachSwitch() = default;
    ~AttachSwitch();
    AttachSwitch(const AttachSwitch&) = delete;
    AttachSwitch& operator=(const AttachSwitch&) = delete;

    // parent: the master-output panel the switch sits on (its layout node is the switch's parent).
    void Construct(Hub* hub, NoteEnvelope* envelope, const std::string& name, Plane* parent, bool unused);
    void Attach(IGraphics* g, int z) { SwitchPlane.Attach(g, z); }
    // The blend weight of the master-output area's drawings, clamped into 0..1.
    float Opacity() const;

    Plane SwitchPlane;
    Hub* HubPtr = nullptr;
    NoteEnvelope* Envelope = nullptr;
    IRECT PreviewRect{0.f, 0.f, 0.f, 0.f};   // the left 65 %
    IRECT ButtonRect{0.f, 0.f, 0.f, 0.f};    // the right 30 %
    const float* MasterOutOpacity = nullptr; // the main window's; not owned

    static constexpr const char* kPreviewTip = "Open Note/Midi Envelope Panel<br>";
    static constexpr const char* kButtonTip = "Switches Note/Midi Envelope ON or OFF";

  private:
    void Layout(const IRECT& r);
    void Draw(IGraphics& g, const IRECT& r);
    void MouseUp(float x, float y);
    void MouseOver(float x, float y);
};

} // namespace ZADRIX
