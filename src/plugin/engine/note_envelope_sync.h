#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "curves/bezier_chain.h"
#include "foundation/storage.h"
#include "plugin/engine/note_envelope_dsp.h"

namespace ZADRIX
{

class IEditorDelegate;

// Keeps the envelope's four controls (host parameters 2..5 and the panel's knobs) and the editable
// envelope curve consistent, publishes the curve's bends to the DSP, and holds the envelope's switch
// and stored text. The DSP's stage targets follow the host parameters alone (HostParameters): the
// knobs show them, and the user's edits reach them through the host parameters.
// Runs on the user-interface side only, under the main object's mutex. The knob values live
// here, normalised; the panel shows them through KnobChanged.
class NoteEnvelopeSync
{
  public:
    enum EStage
    {
        kAttack = 0,
        kDecay,
        kSustain,
        kRelease
    };

    // The knobs' starting and reset values, in percent. They differ from the host parameters'
    // defaults: what an instance plays depends on what reaches it after construction.
    static constexpr std::array<double, 4> kKnobDefaultPercent{10.0, 50.0, 80.0, 20.0};
    static constexpr int kFirstEnvelopeParam = 2; // host parameter of the attack stage

    NoteEnvelopeSync(NoteEnvelopeDSP& dsp, EnvelopeShapeValues& shapes);
    NoteEnvelopeSync(const NoteEnvelopeSync&) = delete;
    NoteEnvelopeSync& operator=(const NoteEnvelopeSync&) = delete;

    // The editor curve's five points: start, then one point per stage tag.
    void InitCurve();

    // Asks for a synchronisation and runs it at once; dropped while one is under way.
    void RequestSync(bool knobsToPoints, bool pointToKnobs, bool sendToHost, BezierChain::SplinePoint* moved);
    void UpdateParams_OnIdle();
    // One synchronisation per point of the editor curve, in order, while none is pending.
    void SyncEveryPoint(bool knobsToPoints, bool pointToKnobs, bool sendToHost);

    // A host parameter 2..5 changed (editor-side notification): knob and points follow, nothing
    // is sent back to the host.
    void OnHostEnvelopeParam(int paramIndex, double normalised);

    // ---- the user's edits, from the envelope's editor
    // The user turned knob k to t (0..1).
    void OnKnobTurned(int stage, double t);
    // The user moved an editor point: the first move opens the host gesture of the point's
    // parameter, then the point's synchronisation sends the value inside it. Returns the point.
    BezierChain::SplinePoint* OnPointMoved(BezierChain::SplinePoint* point);
    // Closes the gesture a point drag opened, if any.
    void EndGesture();

    // ---- the switch; the audio thread takes it over at the next note start
    void SetOnOff(bool on);
    bool IsOnRequested() const noexcept { return DSP.IsOnRequested.load(std::memory_order_relaxed); }

    // ---- stored text: "BezierChain" (the editor curve's point chain), then "IsOn" (1 or 0)
    std::string NoteEnvelopeToString() const;
    // Restores the envelope from its element of a stored text. A missing "BezierChain" keeps the
    // curve; a missing "IsOn", or one that is not a number, keeps the switch.
    void StringToNoteEnvelope(const StorageProcessor::StorageItem& item, const std::string& source,
                              bool sendToHost);

    // ---- what the instrument's state takes over from the user's edits at the idle step
    // Sets the state-changed mark's request (not while a stored envelope is being read).
    void MarkStateChanged() noexcept;
    // A gesture ended: the state is to be published to the host.
    void RequestPublish() noexcept { PublishRequested = true; }
    bool TakeStateChanged() noexcept { return std::exchange(StateChanged, false); }
    bool TakePublishRequest() noexcept { return std::exchange(PublishRequested, false); }

    BezierChain::SplinePoint* StagePoint(int stage) const noexcept;
    static int StageTag(const BezierChain::SplinePoint* point) noexcept;
    double Knob(int stage) const noexcept { return Knobs[static_cast<std::size_t>(stage)]; }
    const NoteEnvelopeDSP& Dsp() const noexcept { return DSP; }

    BezierChain EditorCurve;
    double AttackSpan = 1.0 / 3.0, DecaySpan = 1.0 / 3.0, ReleaseSpan = 1.0 / 3.0;
    double MinGap = 1e-6;
    bool SyncPending = false;
    bool SyncKnobsToPoints = false;
    bool SyncPointToKnobs = false;
    bool SyncSendToHost = false;
    BezierChain::SplinePoint* MovedPoint = nullptr; // not owned
    bool GestureOpen = false;
    int GestureParam = -1;
    // The decay point also sets the sustain level: its drag holds the Sustain
    // parameter's gesture beside Decay's, so the host keeps what is heard.
    bool SustainGestureOpen = false;

    // Where parameter values and gestures go to the host; not owned, null sends nothing.
    IEditorDelegate* Host = nullptr;

    std::function<void(int stage, double t)> KnobChanged; // show a knob without notifying
    std::function<void()> RepaintSwitch;
    std::function<void()> RepaintCurve;

  private:
    using PointRef = std::shared_ptr<BezierChain::SplinePoint>;

    void SetKnob(int stage, double t);
    void PlaceAfterAttack(BezierChain::SplinePoint& attack, BezierChain::SplinePoint& decay,
                          BezierChain::SplinePoint& sustain,
                          BezierChain::SplinePoint& release) const noexcept;
    // The curve's update callback: the curve changed as a whole.
    void OnCurveUpdated();
    // Takes hold of the curve's start and stage points; none when the curve lacks one.
    void CaptureShape();
    // Puts the five held points back as the curve's only points, with their fixed axes.
    void KeepShape();

    NoteEnvelopeDSP& DSP;
    EnvelopeShapeValues& Shapes;
    std::array<double, 4> Knobs{kKnobDefaultPercent[0] / 100.0, kKnobDefaultPercent[1] / 100.0,
                                kKnobDefaultPercent[2] / 100.0, kKnobDefaultPercent[3] / 100.0};
    // The curve editor repairs a chain after every edit (fixed ends at x 0 and 1, every other
    // point free and deleteable, near duplicates merged). The envelope is five points with fixed
    // axes, and the decay point may rest 1e-6 from the sustain point at the same level, so the
    // envelope holds its own points and puts them back after such a repair.
    std::array<PointRef, 5> Shape; // start, attack, decay, sustain, release
    bool Reading = false;          // a stored curve is being read
    // The stage points, looked up once for a run of synchronisations, one per point of the curve:
    // each moves points but never adds, removes or re-tags one.
    std::array<BezierChain::SplinePoint*, 4> StageCache{};
    bool StageCacheValid = false;
    // Synchronises every point, the points taken last to first when reversed.
    void SyncPoints(bool knobsToPoints, bool pointToKnobs, bool sendToHost, bool reversed);
    bool StateChanged = false;
    bool PublishRequested = false;
};

} // namespace ZADRIX
