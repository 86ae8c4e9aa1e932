#include "plugin/engine/note_envelope_sync.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/number_text.h"
#include "framework/shell/iplug_editor_delegate.h"

namespace ZADRIX
{

namespace
{
// The envelope's points in chain order: start, then the stages. The start point and the
// release point stay at level 0, the attack point at 1; the x of the start and the sustain
// point and the levels of those three are fixed.
struct ShapeRow
{
    double x, y;
    bool fixedx, fixedy;
    int tag;
};
constexpr ShapeRow kShapeRows[] = {{0.0, 0.0, true, true, -1},
                                   {0.1, 1.0, false, true, NoteEnvelopeSync::kAttack},
                                   {0.3, 0.6, false, false, NoteEnvelopeSync::kDecay},
                                   {0.6, 0.6, true, false, NoteEnvelopeSync::kSustain},
                                   {0.8, 0.0, false, true, NoteEnvelopeSync::kRelease}};

constexpr const char* kCurveTag = "BezierChain";
constexpr const char* kOnTag = "IsOn";
} // namespace

NoteEnvelopeSync::NoteEnvelopeSync(NoteEnvelopeDSP& dsp, EnvelopeShapeValues& shapes)
    : DSP(dsp), Shapes(shapes)
{
    InitCurve();
    EditorCurve.UpdateFunc = [this] { OnCurveUpdated(); };
}

void NoteEnvelopeSync::InitCurve()
{
    while (!EditorCurve.Points.empty())
        EditorCurve.SafeErase(EditorCurve.Points.end() - 1);
    auto& settings = EditorCurve.Settings;
    // Exactly its five points, on a linear time axis, evaluated as the DSP evaluates its own.
    settings.AllowAddPoint = false;
    settings.VirtualMidPoints = false;
    settings.SmoothEnabled = false;
    settings.LogScale = false;
    settings.LogScaleSwitchable = false;
    // x and y 0..1 take the inner 80 % of the curve's plane.
    EditorCurve.XRange[0] = 0.1;
    EditorCurve.XRange[1] = 0.9;
    EditorCurve.YRange[0] = 0.9;
    EditorCurve.YRange[1] = 0.1;
    for (const ShapeRow& row : kShapeRows)
    {
        std::vector<double> attributes;
        if (row.tag >= 0) attributes.push_back(row.tag);
        EditorCurve.AddPoint(row.x, row.y, 0.5, 0.5, row.fixedx, row.fixedy, false, {}, attributes, true);
    }
    // Building the curve is no edit: nothing to update, no change of the state to mark.
    EditorCurve.ActivePoint = EditorCurve.LastActivePoint = nullptr;
    EditorCurve.UpdatePending = false;
    CaptureShape();
}

void NoteEnvelopeSync::CaptureShape()
{
    Shape = {};
    auto& points = EditorCurve.Points;
    if (points.empty() || StageTag(points.front().get()) != -1) return;
    std::array<PointRef, 5> found{points.front()};
    for (int stage = kAttack; stage <= kRelease; ++stage)
    {
        const auto it = std::find_if(points.begin(), points.end(),
                                     [stage](const PointRef& p) { return StageTag(p.get()) == stage; });
        if (it == points.end()) return;
        found[static_cast<std::size_t>(stage) + 1] = *it;
    }
    Shape = found;
}

void NoteEnvelopeSync::KeepShape()
{
    if (!Shape[0]) return;
    auto& points = EditorCurve.Points;
    auto held = [this](const BezierChain::SplinePoint* p)
    { return std::any_of(Shape.begin(), Shape.end(), [p](const PointRef& s) { return s.get() == p; }); };
    EditorCurve.EraseWhere([&held](const BezierChain::SplinePoint& p) { return !held(&p); });
    for (const PointRef& s : Shape)
        if (std::none_of(points.begin(), points.end(), [&s](const PointRef& p) { return p == s; }))
            points.push_back(s);
    for (std::size_t i = 0; i < Shape.size(); ++i)
    {
        BezierChain::SplinePoint& p = *Shape[i];
        const ShapeRow& row = kShapeRows[i];
        p.fixedx = row.fixedx;
        p.fixedy = row.fixedy;
        p.deleteable = false;
        if (row.fixedy) p.yperc = row.y;
        if (i == 0) p.xperc = row.x;
    }
    EditorCurve.SortAndRefresh();
}

void NoteEnvelopeSync::OnCurveUpdated()
{
    // A stored curve being read synchronises itself once it is in place.
    if (Reading) return;
    MarkStateChanged();
    KeepShape();
    if (!SyncPending) SyncEveryPoint(false, true, false);
    if (RepaintSwitch) RepaintSwitch();
}

void NoteEnvelopeSync::SyncEveryPoint(bool knobsToPoints, bool pointToKnobs, bool sendToHost)
{
    if (EditorCurve.Points.empty() || SyncPending) return;
    SyncPoints(knobsToPoints, pointToKnobs, sendToHost, false);
}

void NoteEnvelopeSync::SyncPoints(bool knobsToPoints, bool pointToKnobs, bool sendToHost, bool reversed)
{
    std::vector<BezierChain::SplinePoint*> points;
    for (const auto& p : EditorCurve.Points)
        points.push_back(p.get());
    if (reversed) std::reverse(points.begin(), points.end());
    StageCacheValid = false;
    for (int stage = kAttack; stage <= kRelease; ++stage)
        StageCache[static_cast<std::size_t>(stage)] = StagePoint(stage);
    StageCacheValid = true;
    struct Invalidate
    {
        bool& Valid;
        ~Invalidate() { Valid = false; }
    } invalidate{StageCacheValid};
    for (BezierChain::SplinePoint* p : points)
    {
        if (SyncPending) break;
        RequestSync(knobsToPoints, pointToKnobs, sendToHost, p);
    }
}

void NoteEnvelopeSync::MarkStateChanged() noexcept
{
    if (!Reading) StateChanged = true;
}

int NoteEnvelopeSync::StageTag(const BezierChain::SplinePoint* point) noexcept
{
    if (!point || point->dblattri.empty()) return -1;
    // A stored attribute can hold any number: one no int can hold names no stage, and is no
    // start point's missing tag either.
    const double tag = point->dblattri.front();
    constexpr double kBelow = static_cast<double>(std::numeric_limits<int>::min()) - 1.0;
    constexpr double kAbove = static_cast<double>(std::numeric_limits<int>::max()) + 1.0;
    if (!(tag > kBelow && tag < kAbove)) return std::numeric_limits<int>::min();
    return static_cast<int>(tag);
}

BezierChain::SplinePoint* NoteEnvelopeSync::StagePoint(int stage) const noexcept
{
    if (StageCacheValid && stage >= kAttack && stage <= kRelease)
        return StageCache[static_cast<std::size_t>(stage)];
    for (const auto& p : EditorCurve.Points)
        if (StageTag(p.get()) == stage) return p.get();
    return nullptr;
}

void NoteEnvelopeSync::SetKnob(int stage, double t)
{
    Knobs[static_cast<std::size_t>(stage)] = std::clamp(t, 0.0, 1.0);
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
    if (SustainGestureOpen && stage == kSustain) return;   // ... or the decay point, which sets it
    SetKnob(stage, normalised);
    RequestSync(true, true, false, StagePoint(stage));
}

void NoteEnvelopeSync::OnKnobTurned(int stage, double t)
{
    if (stage < kAttack || stage > kRelease) return;
    MarkStateChanged();
    if (SyncPending) return;
    Knobs[static_cast<std::size_t>(stage)] = std::clamp(t, 0.0, 1.0);
    RequestSync(true, false, true, StagePoint(stage));
}

BezierChain::SplinePoint* NoteEnvelopeSync::OnPointMoved(BezierChain::SplinePoint* point)
{
    const int tag = StageTag(point);
    if (tag < kAttack || tag > kRelease) return point;
    const int param = tag + kFirstEnvelopeParam;
    if (!GestureOpen || GestureParam != param)
    {
        // One drag can move points of several stages (a selection of points): each parameter's
        // gesture is closed before the next opens, so the host never holds one open.
        EndGesture();
        if (Host) Host->BeginInformHostOfParamChangeFromUI(param);
        GestureOpen = true;
        GestureParam = param;
    }
    if (tag == kDecay && !SustainGestureOpen)
    {
        if (Host) Host->BeginInformHostOfParamChangeFromUI(kSustain + kFirstEnvelopeParam);
        SustainGestureOpen = true;
    }
    if (!SyncPending)
    {
        MarkStateChanged();
        RequestSync(false, true, true, point);
    }
    return point;
}

void NoteEnvelopeSync::EndGesture()
{
    if (SustainGestureOpen)
    {
        if (Host) Host->EndInformHostOfParamChangeFromUI(kSustain + kFirstEnvelopeParam);
        SustainGestureOpen = false;
    }
    if (!GestureOpen) return;
    if (Host) Host->EndInformHostOfParamChangeFromUI(GestureParam);
    GestureOpen = false;
    GestureParam = -1;
}

void NoteEnvelopeSync::SetOnOff(bool on)
{
    DSP.SetOnRequested(on);
    if (RepaintCurve) RepaintCurve();
    if (RepaintSwitch) RepaintSwitch();
}

std::string NoteEnvelopeSync::NoteEnvelopeToString() const
{
    return MakeStorageString(kCurveTag, EditorCurve.PointChainToString()) +
           MakeStorageString(kOnTag, NumToString(IsOnRequested(), 0, false));
}

void NoteEnvelopeSync::StringToNoteEnvelope(const StorageProcessor::StorageItem& item,
                                            const std::string& source, bool sendToHost)
{
    if (const StorageProcessor::StorageItem* curve = item.GetSIByTag(kCurveTag, false))
    {
        Reading = true;
        EditorCurve.StorageItemToPointChain(*curve, source, true, false, true);
        Reading = false;
        CaptureShape();
        KeepShape();
        // The knobs, the bends and, unless the host restores its own state (which brings the
        // host parameters with it), host parameters 2..5 and so the DSP's stage targets follow
        // the loaded curve. The attack point's synchronisation places the later points from the
        // decay and release knobs, so those knobs take their values from the loaded points first:
        // the points are taken last to first. The loader suspends change marking while it runs,
        // so this marks no change of the state.
        if (!SyncPending) SyncPoints(false, true, sendToHost, true);
    }
    // The mark of a damaged text must not switch the envelope off: only a number counts.
    const std::string on = item.GetVal(source, kOnTag);
    double value = 0.0;
    if (!on.empty() && TryStringToDouble(on, value) && !std::isnan(value)) SetOnOff(value != 0.0);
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
        decay->yperc = sustain->yperc = std::clamp(Knobs[kSustain], 0.0, 1.0);
    }

    const int movedTag = StageTag(MovedPoint);
    const double sustainBefore = Knobs[static_cast<std::size_t>(kSustain)];
    if (SyncPointToKnobs && movedTag >= kAttack && movedTag <= kRelease)
    {
        switch (movedTag)
        {
        case kAttack:
            attack->xperc = std::clamp(std::min(AttackSpan, std::max(attack->xperc, g)), 0.0, 1.0);
            PlaceAfterAttack(*attack, *decay, *sustain, *release);
            SetKnob(kAttack, AttackSpan == 0.0 ? 0.0 : attack->xperc / AttackSpan);
            break;
        case kDecay:
        {
            decay->xperc =
                std::clamp(std::min(sustain->xperc - g, std::max(decay->xperc, attack->xperc + g)), 0.0, 1.0);
            decay->yperc = std::clamp(decay->yperc, 0.0, 1.0);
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
            sustain->yperc = std::clamp(sustain->yperc, 0.0, 1.0);
            decay->yperc = sustain->yperc;
            SetKnob(kSustain, sustain->yperc);
            break;
        case kRelease:
        {
            release->xperc = std::clamp(std::max(release->xperc, sustain->xperc + g), 0.0, 1.0);
            const double w = std::min(1.0, std::max(sustain->xperc + ReleaseSpan, sustain->xperc + g));
            const double t = (w > sustain->xperc + g && sustain->xperc != w)
                                 ? (release->xperc - sustain->xperc) / (w - sustain->xperc)
                                 : 0.0;
            SetKnob(kRelease, t);
            break;
        }
        }
    }

    if (SyncSendToHost && movedTag >= kAttack && movedTag <= kRelease && Host)
    {
        Host->SendParameterValueFromUI(movedTag + kFirstEnvelopeParam,
                                       Knobs[static_cast<std::size_t>(movedTag)]);
        // The decay point carries the sustain level: the host's Sustain must follow it,
        // or the project would reload with the old level.
        if (movedTag == kDecay && Knobs[static_cast<std::size_t>(kSustain)] != sustainBefore)
            Host->SendParameterValueFromUI(kSustain + kFirstEnvelopeParam,
                                           Knobs[static_cast<std::size_t>(kSustain)]);
    }

    const BezierChain::SplinePoint* start = EditorCurve.Points.front().get();
    const double bends[6] = {start->bxp, start->byp, attack->bxp, attack->byp, sustain->bxp, sustain->byp};
    for (std::size_t k = 0; k < Shapes.size(); ++k)
        Shapes[k].store(bends[k]);
    if (RepaintCurve) RepaintCurve();
    // The stage targets are the host parameters' alone: a knob the user moved has reached them
    // above, and one that follows the host may hold a value the host has replaced meanwhile.
    DSP.UpdateShape();

    MovedPoint = nullptr;
    SyncPending = SyncKnobsToPoints = SyncPointToKnobs = SyncSendToHost = false;
    if (RepaintSwitch) RepaintSwitch();
}

} // namespace ZADRIX
