#pragma once

#include <array>
#include <functional>

#include "curves/bezier_chain.h"
#include "plugin/engine/note_envelope_dsp.h"

namespace ZADRIX
{

// Keeps the envelope's four controls (host parameters 2..5 and the panel's knobs), the editable
// envelope curve and the DSP targets consistent. Runs on the user-interface side only, under the
// main object's mutex. The knobs are held here as normalised values; the panel shows them
// through KnobChanged.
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

    NoteEnvelopeSync(NoteEnvelopeDSP& dsp, EnvelopeShapeValues& shapes);

    // The editor curve's five points: start, then one point per stage tag.
    void InitCurve();

    // Asks for a synchronisation and runs it at once; dropped while one is under way.
    void RequestSync(bool knobsToPoints, bool pointToKnobs, bool sendToHost, BezierChain::SplinePoint* moved);
    void UpdateParams_OnIdle();

    // A host parameter 2..5 changed (editor-side notification): knob and points follow, nothing
    // is sent back to the host.
    void OnHostEnvelopeParam(int paramIndex, double normalised);

    // The user turned knob k to t (0..1).
    void OnKnobTurned(int stage, double t);

    BezierChain::SplinePoint* StagePoint(int stage) const noexcept;
    static int StageTag(const BezierChain::SplinePoint* point) noexcept;
    double Knob(int stage) const noexcept { return Knobs[static_cast<std::size_t>(stage)]; }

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

    std::function<void(int stage, double t)> KnobChanged; // show a knob without notifying
    std::function<void(int paramIndex, double normalised)> SendParameterValueFromUI;
    std::function<void()> RepaintSwitch;
    std::function<void()> RepaintCurve;

  private:
    void SetKnob(int stage, double t);
    void PlaceAfterAttack(BezierChain::SplinePoint& attack, BezierChain::SplinePoint& decay,
                          BezierChain::SplinePoint& sustain,
                          BezierChain::SplinePoint& release) const noexcept;

    NoteEnvelopeDSP& DSP;
    EnvelopeShapeValues& Shapes;
    std::array<double, 4> Knobs{0.1, 0.1, 0.75, 0.1};
};

} // namespace ZADRIX
