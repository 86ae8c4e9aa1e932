#include "plugin/engine/note_envelope_sync.h"

#include <algorithm>

namespace ZADRIX
{

namespace
{
double Clamp01(double v) noexcept
{
    return std::min(std::max(v, 0.0), 1.0);
}
constexpr int kFirstEnvelopeParam = 2;
} // namespace

NoteEnvelopeSync::NoteEnvelopeSync(NoteEnvelopeDSP& dsp, EnvelopeShapeValues& shapes)
    : DSP(dsp), Shapes(shapes)
{
    InitCurve();
}

void NoteEnvelopeSync::InitCurve()
{
    EditorCurve.Points.clear();
    EditorCurve.Settings.AllowAddPoint = false;
    struct Row
    {
        double x, y;
        bool fixedx, fixedy;
        int tag;
    };
    constexpr Row rows[] = {{0.0, 0.0, true, true, -1},
                            {0.1, 1.0, false, true, kAttack},
                            {0.3, 0.6, false, false, kDecay},
                            {0.6, 0.6, true, false, kSustain},
                            {0.8, 0.0, false, true, kRelease}};
    for (const Row& row : rows)
    {
        std::vector<double> attributes;
        if (row.tag >= 0) attributes.push_back(row.tag);
        EditorCurve.AddPoint(row.x, row.y, 0.5, 0.5, row.fixedx, row.fixedy, false, {}, attributes, true);
    }
}

int NoteEnvelopeSync::StageTag(const BezierChain::SplinePoint* point) noexcept
{
    return (point && !point->dblattri.empty()) ? static_cast<int>(point->dblattri.front()) : -1;
}

BezierChain::SplinePoint* NoteEnvelopeSync::StagePoint(int stage) const noexcept
{
    for (const auto& p : EditorCurve.Points)
        if (StageTag(p.get()) == stage) return p.get();
    return nullptr;
}

void NoteEnvelopeSync::SetKnob(int stage, double t)
{
    Knobs[static_cast<std::size_t>(stage)] = Clamp01(t);
    if (KnobChanged) KnobChanged(stage, Knobs[static_cast<std::size_t>(stage)]);
}

void NoteEnvelopeSync::RequestSync(bool knobsToPoints, bool pointToKnobs, bool sendToHost,
                                   BezierChain::SplinePoint* moved)
{
    // The knob and point updates a synchronisation makes must not start another one.
    if (SyncPending) return;
    SyncPending = true;
    SyncKnobsToPoints = knobsToPoints;
    SyncPointToKnobs = pointToKnobs;
    SyncSendToHost = sendToHost;
    MovedPoint = moved;
    UpdateParams_OnIdle();
}

void NoteEnvelopeSync::OnHostEnvelopeParam(int paramIndex, double normalised)
{
    const int stage = paramIndex - kFirstEnvelopeParam;
    if (stage < kAttack || stage > kRelease) return;
    if (GestureOpen && GestureParam == paramIndex) return; // the user is dragging this very point
    SetKnob(stage, normalised);
    RequestSync(true, true, false, StagePoint(stage));
}

void NoteEnvelopeSync::OnKnobTurned(int stage, double t)
{
    if (stage < kAttack || stage > kRelease) return;
    Knobs[static_cast<std::size_t>(stage)] = Clamp01(t);
    RequestSync(true, false, true, StagePoint(stage));
}

void NoteEnvelopeSync::PlaceAfterAttack(BezierChain::SplinePoint& attack, BezierChain::SplinePoint& decay,
                                        BezierChain::SplinePoint& sustain,
                                        BezierChain::SplinePoint& release) const noexcept
{
    const double g = MinGap;
    const double sEnd = attack.xperc + DecaySpan;
    decay.xperc = attack.xperc + (sEnd - attack.xperc) * Knobs[kDecay];
    decay.xperc = std::min(1.0 - 2.0 * g, std::max(decay.xperc, attack.xperc + g));
    sustain.xperc = std::min(1.0 - g, std::max(sEnd, decay.xperc + g));
    release.xperc = sustain.xperc + ReleaseSpan * Knobs[kRelease];
    release.xperc = std::min(1.0, std::max(release.xperc, sustain.xperc + g));
}

void NoteEnvelopeSync::UpdateParams_OnIdle()
{
    if (RepaintSwitch) RepaintSwitch();
    if (!SyncPending) return;
    BezierChain::SplinePoint* attack = StagePoint(kAttack);
    BezierChain::SplinePoint* decay = StagePoint(kDecay);
    BezierChain::SplinePoint* sustain = StagePoint(kSustain);
    BezierChain::SplinePoint* release = StagePoint(kRelease);
    if (!attack || !decay || !sustain || !release || EditorCurve.Points.empty())
    {
        SyncPending = false;
        return;
    }
    const double g = MinGap;

    if (SyncKnobsToPoints)
    {
        attack->xperc = std::min(1.0 - 3.0 * g, std::max(Knobs[kAttack] * AttackSpan, g));
        PlaceAfterAttack(*attack, *decay, *sustain, *release);
        decay->yperc = sustain->yperc = Clamp01(Knobs[kSustain]);
    }

    const int movedTag = StageTag(MovedPoint);
    if (SyncPointToKnobs && movedTag >= kAttack && movedTag <= kRelease)
    {
        switch (movedTag)
        {
        case kAttack:
            attack->xperc = Clamp01(std::min(AttackSpan, std::max(attack->xperc, g)));
            PlaceAfterAttack(*attack, *decay, *sustain, *release);
            SetKnob(kAttack, AttackSpan == 0.0 ? 0.0 : attack->xperc / AttackSpan);
            break;
        case kDecay:
        {
            decay->xperc = Clamp01(std::min(sustain->xperc - g, std::max(decay->xperc, attack->xperc + g)));
            decay->yperc = Clamp01(decay->yperc);
            sustain->yperc = decay->yperc;
            const double w = std::min(sustain->xperc, std::max(attack->xperc + DecaySpan, attack->xperc + g));
            const double t = (w > attack->xperc + g && w != attack->xperc)
                                 ? (decay->xperc - attack->xperc) / (w - attack->xperc)
                                 : 0.0;
            SetKnob(kDecay, t);
            SetKnob(kSustain, sustain->yperc);
            break;
        }
        case kSustain:
            sustain->yperc = Clamp01(sustain->yperc);
            decay->yperc = sustain->yperc;
            SetKnob(kSustain, sustain->yperc);
            break;
        case kRelease:
        {
            release->xperc = Clamp01(std::max(release->xperc, sustain->xperc + g));
            const double w = std::min(1.0, std::max(sustain->xperc + ReleaseSpan, sustain->xperc + g));
            const double t = (w > sustain->xperc + g && sustain->xperc != w)
                                 ? (release->xperc - sustain->xperc) / (w - sustain->xperc)
                                 : 0.0;
            SetKnob(kRelease, t);
            break;
        }
        }
    }

    if (SyncSendToHost && movedTag >= kAttack && movedTag <= kRelease && SendParameterValueFromUI)
        SendParameterValueFromUI(movedTag + kFirstEnvelopeParam, Knobs[static_cast<std::size_t>(movedTag)]);

    const BezierChain::SplinePoint* start = EditorCurve.Points.front().get();
    const double bends[6] = {start->bxp, start->byp, attack->bxp, attack->byp, sustain->bxp, sustain->byp};
    for (std::size_t k = 0; k < Shapes.size(); ++k)
        Shapes[k].store(bends[k]);
    if (RepaintCurve) RepaintCurve();
    DSP.UpdateState(Knobs[kAttack], Knobs[kDecay], Knobs[kSustain], Knobs[kRelease]);

    MovedPoint = nullptr;
    SyncPending = SyncKnobsToPoints = SyncPointToKnobs = SyncSendToHost = false;
    if (RepaintSwitch) RepaintSwitch();
}

} // namespace ZADRIX
