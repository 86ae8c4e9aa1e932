/*
 * Maps the sample indices of a data set to pixels along one axis of a rectangle, and lets the user
 * pan, zoom and fling that mapping. The whole mapping lives in CurrentView: Z is the share of the
 * extent that the data spans, PSP and PEP are the extent fractions where the data starts and ends,
 * and DS and DE give the rectangle's edges as fractions of the data span. Initialising, panning,
 * zooming and gliding all describe their goal as data shown between two pixels and build the view
 * through ShowDataFromToIn, which applies the limits and the correction hook. The mouse handlers
 * record the view at a press so that a change is reported once per gesture, and OnIdle advances a
 * released fling.
 */
#include "curves/data_pixel_bridge.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "foundation/number_text.h"

namespace ZADRIX
{

namespace
{

// A released glide slows along (1 - t / 4 s) to this power and stops after 4 s.
constexpr double kGlideMs = 4000.0;
constexpr double kGlideDecayPower = 1.618033988749895;
// A gesture counts as a change of view beyond these.
constexpr double kChangedZoomFraction = 0.01;
constexpr double kChangedPlacement = 0.01;

bool Finite(const DataPixelBridge::View& v)
{
    return std::isfinite(v.Z) && std::isfinite(v.PSP) && std::isfinite(v.PEP) && std::isfinite(v.DS) &&
           std::isfinite(v.DE);
}

} // namespace

DataPixelBridge::DataPixelBridge() : DataSize(&OwnDataSize) {}

void DataPixelBridge::Construct()
{
    // Resets the bridge's own count to 100, takes DataSize back from any outside count, drops a
    // glide and builds the initial view without calling InitFunc.
    OwnDataSize = 100;
    DataSize = &OwnDataSize;
    StopGlide();
    InitView(true, false);
}

int64_t DataPixelBridge::Now() const
{
    // An injected Clock replaces the steady clock; OnIdle treats both as nanoseconds.
    if (Clock) return Clock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double DataPixelBridge::AxisStart() const noexcept
{
    const IRECT r = GetRect();
    // Fraction 0 lies at the left, at the bottom of an inverted vertical axis, and at the top
    // otherwise; AxisDirection makes the inverted axis count upward.
    return Horizontal ? r.L : (Inverted ? r.B : r.T);
}

double DataPixelBridge::AxisDirection() const noexcept
{
    return Horizontal || !Inverted ? 1.0 : -1.0;
}

double DataPixelBridge::Extent() const noexcept
{
    const IRECT r = GetRect();
    return Horizontal ? static_cast<double>(r.R) - r.L : static_cast<double>(r.B) - r.T;
}

double DataPixelBridge::FractionToPixel(double f) const noexcept
{
    return AxisStart() + AxisDirection() * Extent() * f;
}

double DataPixelBridge::PixelToFraction(double c) const noexcept
{
    const double E = Extent();
    return E != 0.0 ? AxisDirection() * (c - AxisStart()) / E : 0.0;
}

double DataPixelBridge::PixelToData(double pixel) const noexcept
{
    const double span = CurrentView.PEP - CurrentView.PSP;
    if (span == 0.0) return 0.0;
    // With PSP 0.1 and PEP 0.9, a pixel at fraction 0.5 lies halfway through the data and maps to
    // N / 2.
    return (PixelToFraction(pixel) - CurrentView.PSP) / span * GetDataSize();
}

double DataPixelBridge::DataToPixel(double data) const noexcept
{
    const int32_t N = GetDataSize();
    if (N <= 0) return DataStartPixel();
    return FractionToPixel(CurrentView.PSP + (CurrentView.PEP - CurrentView.PSP) * data / N);
}

double DataPixelBridge::DataFractionAt(float x, float y) const noexcept
{
    const double span = CurrentView.PEP - CurrentView.PSP;
    if (span == 0.0) return 0.0;
    return (PixelToFraction(Horizontal ? x : y) - CurrentView.PSP) / span;
}

void DataPixelBridge::StopGlide() noexcept
{
    Flying = false;
    Hold = false;
    HoldStepTaken = false;
}

void DataPixelBridge::ApplyLimits(View& candidate)
{
    const double span = candidate.PEP - candidate.PSP;
    // r is how much of the extent the data must keep on screen: MinVisible, or half the span when
    // the span is shorter. With MinVisible 0.1 and a span of 0.5, a start at 0.95 is pulled back
    // to 0.9 and the end to 1.4.
    const double r = span > MinVisible ? MinVisible : span / 2.0;
    if (candidate.PSP > 1.0 - r)
    {
        candidate.PSP = 1.0 - r;
        candidate.PEP = 1.0 - r + span;
    }
    else if (candidate.PEP < r)
    {
        candidate.PEP = r;
        candidate.PSP = r - span;
    }
    // With pinning on, data that fits between the margins always starts at StartMargin, whatever
    // the pan.
    if (PinToStartMargin && span <= 1.0 - (static_cast<double>(StartMargin) + EndMargin))
    {
        candidate.PSP = StartMargin;
        candidate.PEP = StartMargin + span;
    }
}

void DataPixelBridge::ShowDataFromToIn(double d0, double d1, double p0, double p1, bool notify, bool raw)
{
    const double N = GetDataSize();
    const double E = Extent();
    // Without data, without extent (a hidden or collapsed plane) or with a degenerate
    // pair there is no mapping; the view stays as it was rather than turning NaN.
    if (!(N > 0.0) || !(E > 0.0) || d0 == d1 || p0 == p1 || !std::isfinite(d0) || !std::isfinite(d1) ||
        !std::isfinite(p0) || !std::isfinite(p1))
        return;
    const double dir = AxisDirection();
    View candidate;
    // Z is the share of the extent that the whole data spans at this scale: with E = 1000 and N =
    // 100, showing samples 0..100 from pixel 100 to 900 gives Z = 0.8.
    candidate.Z = (dir * (p1 - p0) / (d1 - d0)) / (E / N);
    const double samplesPerPixel = (1.0 / candidate.Z) * (N / E);
    // S and P extend the given pair to the pixels of sample 0 and sample N. In the example they
    // equal the given pixels, so PSP = 0.1 and PEP = 0.9, and with L = 0 the edges give DS =
    // -0.125 and DE = 1.125.
    const float S = static_cast<float>(p0 - dir * d0 / samplesPerPixel);
    const float P = static_cast<float>(p1 + dir * (N - d1) / samplesPerPixel);
    if (!std::isfinite(S) || !std::isfinite(P) || S == P) return;
    candidate.PSP = PixelToFraction(S);
    candidate.PEP = PixelToFraction(P);
    const IRECT r = GetRect();
    const double e1 = Horizontal ? r.L : r.B;
    const double e2 = Horizontal ? r.R : r.T;
    candidate.DS = (e1 - S) / (static_cast<double>(P) - S);
    candidate.DE = (e2 - S) / (static_cast<double>(P) - S);
    // raw skips the limits and the correction hook; every call in this file passes false.
    if (!raw)
    {
        ApplyLimits(candidate);
        CorrectViewFunc(&candidate);
    }
    CurrentView = candidate;
    if (notify) Update();
}

void DataPixelBridge::MoveCurrentView(float startShift, float endShift, bool notify)
{
    if (startShift != 0.0f || endShift != 0.0f)
    {
        const double dir = AxisDirection();
        // Shifts are multiplied by AxisDirection, so a positive shift always moves toward larger
        // fractions, which is upward on an inverted axis.
        ShowDataFromToIn(0.0, GetDataSize(), DataStartPixel() + dir * startShift,
                         DataEndPixel() + dir * endShift, false, false);
    }
    if (notify) Update();
}

void DataPixelBridge::InitView(bool notify, bool callInit)
{
    StopGlide();
    CurrentView = View{1.0, 0.0, 1.0, 0.0, 1.0};
    const double E = Extent();
    if (FixedZoom > 0.0)
    {
        CurrentView.Z = CurrentView.PEP = CurrentView.DE = FixedZoom;
        // With a fixed zoom both ends move by the start margin, which keeps the span at FixedZoom
        // times the extent; otherwise the ends move inward so the data sits between the margins.
        MoveCurrentView(static_cast<float>(StartMargin * E), static_cast<float>(StartMargin * E), notify);
    }
    else
        MoveCurrentView(static_cast<float>(StartMargin * E), static_cast<float>(-EndMargin * E), notify);
    if (callInit) InitFunc();
}

void DataPixelBridge::AdjustView(float x, float y, float dx, float dy)
{
    if (Locked) return;
    const double N = GetDataSize();
    const double E = Extent();
    if (!(N > 0.0) || !(E > 0.0)) return;
    double zoom;
    if (FixedZoom > 0.0)
        zoom = FixedZoom;
    else
    {
        double q = Horizontal ? dy : dx;
        if (InvertZoom) q = -q;
        // Each unit of drag across the axis (dy on a horizontal bridge) changes the zoom by one
        // percent of itself.
        const double z = CurrentView.Z + q * CurrentView.Z / 100.0;
        // deepest is the zoom at which each pixel holds MinSamplesPerPixel samples; the zoom stays
        // between it and MinZoom, in whichever order they fall.
        const double deepest = N / (static_cast<double>(MinSamplesPerPixel) * E);
        zoom = std::clamp(z, std::min<double>(MinZoom, deepest), std::max<double>(MinZoom, deepest));
    }
    const double span = zoom * E;
    const double c = Horizontal ? x : y;
    const double dir = AxisDirection();
    const double m = GrabFraction;
    // The span is placed so the grabbed data fraction stays under the pointer: with E = 1000, zoom
    // 2 and a grab of 0.25 at pixel 400, the data is shown from -100 to 1900.
    ShowDataFromToIn(0.0, N, c - dir * m * span, c + dir * (1.0 - m) * span, false, false);
}

void DataPixelBridge::MakeDragFly(float x, float y, double velocityX, double velocityY, bool notify)
{
    // The release point's data fraction becomes the anchor that OnIdle keeps under the moving
    // glide position.
    GrabFraction = DataFractionAt(x, y);
    Flying = false;
    if (FlyEnabled)
    {
        Flying = true;
        GlideVelocityX = velocityX;
        GlideVelocityY = velocityY;
        GlidePositionX = x;
        GlidePositionY = y;
        GlideStartTime = LastStepTime = Now();
    }
    else
    {
        Hold = false;
        HoldStepTaken = false;
    }
    if (notify) Update();
}

void DataPixelBridge::OnIdle()
{
    if (!Flying)
    {
        Hold = false;
        HoldStepTaken = false;
        return;
    }
    if (SnapBack && BelowSnapBackZoom())
    {
        InitView(true, true);
        Flying = false;
        Hold = false;
        return;
    }
    const int64_t now = Now();
    double k = 1.0;
    if (GlideStartTime != 0)
    {
        // Elapsed time is cut to whole milliseconds and scaled by the 4 s glide; at 2 s, t = 0.5
        // and the speed factor is about 0.33.
        const double t = static_cast<double>((now - GlideStartTime) / 1000000) / kGlideMs;
        if (t > 0.0) k = std::pow(std::max(0.0, 1.0 - t), kGlideDecayPower);
    }
    const double dt = LastStepTime != 0 ? static_cast<double>(now - LastStepTime) / 1e6 : 0.0;
    // Once Hold is seen, HoldStepTaken stays set until the glide state is cleared, so the glide
    // keeps full speed and never times out.
    const bool undamped = Hold || HoldStepTaken;
    if (Hold) HoldStepTaken = true;
    const double factor = undamped ? 1.0 : k;
    if (Horizontal)
        GlidePositionX += factor * dt * GlideVelocityX;
    else
        GlidePositionY += factor * dt * GlideVelocityY;
    // With no drag the zoom is kept, and AdjustView only re-places the view around the glide
    // position, which moves along the axis alone.
    AdjustView(static_cast<float>(GlidePositionX), static_cast<float>(GlidePositionY), 0.0f, 0.0f);
    Update();
    LastStepTime = now;
    if (GlideStartTime != 0 && !HoldStepTaken)
    {
        const double t = static_cast<double>((Now() - GlideStartTime) / 1000000) / kGlideMs;
        if (t >= 1.0) Flying = false;
    }
    RePaintPlane();
}

double DataPixelBridge::PixelDistanceToDataDistance(double pixels) const
{
    const double span = std::fabs(DataEndPixel() - DataStartPixel());
    if (span == 0.0) return 0.0;
    // With 1000 samples over 500 pixels, 10 pixels are 20 samples; the result is negated on an
    // inverted axis.
    const double d = pixels * GetDataSize() / span;
    return Horizontal || !Inverted ? d : -d;
}

void DataPixelBridge::ShiftPointInViewByPX(double a, double b, bool notify)
{
    const double S = DataStartPixel();
    const double P = DataEndPixel();
    if (P == S) return;
    auto shifted = [&](double pixel)
    {
        // Each pixel becomes twice its fraction of the data span, folded so that the second half
        // counts like the first: 0.2 and 0.7 both give 0.4.
        double f = (pixel - S) / (P - S);
        if (f > 0.5) f -= 0.5;
        return 2.0 * f;
    };
    const double ga = shifted(a);
    const double gb = shifted(b);
    if (ga == 0.0) return;
    // With S = 0, P = 1000, a = 200 and b = 300: ga = 0.4, gb = 0.6 and r = 250, so the start
    // moves out by 250 pixels and so does the end.
    const double r = 0.5 * std::fabs(P - S) * (gb - ga) / ga;
    MoveCurrentView(static_cast<float>(-r), static_cast<float>(r), notify);
}

IRECT DataPixelBridge::GetPixelViewRect(bool unclipped) const
{
    double S = DataStartPixel();
    double P = DataEndPixel();
    if (S > P) std::swap(S, P);
    const IRECT r = GetRect();
    const double lo = Horizontal ? r.L : r.T;
    const double hi = Horizontal ? r.R : r.B;
    if (!unclipped)
    {
        S = std::clamp(S, lo, hi);
        P = std::clamp(P, lo, hi);
    }
    return Horizontal ? IRECT(S, r.T, P, r.B) : IRECT(r.L, S, r.R, P);
}

IRECT DataPixelBridge::GetInitPVR()
{
    // Builds the initial view on the live view, reads its unclipped rectangle and restores the
    // saved view; the stopped glide stays stopped.
    const View saved = CurrentView;
    StopGlide();
    CurrentView = View{1.0, 0.0, 1.0, 0.0, 1.0};
    const double E = Extent();
    if (FixedZoom > 0.0)
    {
        CurrentView.Z = CurrentView.PEP = CurrentView.DE = FixedZoom;
        MoveCurrentView(static_cast<float>(StartMargin * E), static_cast<float>(StartMargin * E), false);
    }
    else
        MoveCurrentView(static_cast<float>(StartMargin * E), static_cast<float>(-EndMargin * E), false);
    const IRECT initial = GetPixelViewRect(true);
    CurrentView = saved;
    return initial;
}

bool DataPixelBridge::IsVirgin(float tolerance)
{
    const IRECT initial = GetInitPVR();
    const double S = DataStartPixel();
    const double P = DataEndPixel();
    if (Horizontal)
    {
        const double width = initial.W();
        // An initial rectangle without size gives nothing to compare with, so any view counts as
        // initial.
        if (width <= 0.0) return true;
        const double centre = initial.MW();
        // A data span within the initial rectangle, widened by the tolerance about its centre,
        // counts as initial: width 800 centred on 500 with tolerance 0.1 allows 60 to 940. A
        // vertical bridge checks only the size ratio.
        if (S >= centre - (1.0 + tolerance) * width / 2.0 && P <= centre + (1.0 + tolerance) * width / 2.0)
            return true;
        const double ratio = (P - S) / width;
        return ratio >= 1.0 - tolerance && ratio <= 1.0 + tolerance;
    }
    const double height = initial.H();
    if (height <= 0.0) return true;
    const double ratio = std::fabs(P - S) / height;
    return ratio >= 1.0 - tolerance && ratio <= 1.0 + tolerance;
}

IRECT DataPixelBridge::GetScrollBarRect() const
{
    if (Horizontal) return IRECT::MakeNone();
    const IRECT r = GetRect();
    const double H = r.H();
    const double trackTop = r.T + StartMargin * H;
    const double trackBottom = r.B - EndMargin * H;
    const double track = trackBottom - trackTop;
    double dT = DataStartPixel();
    double dB = DataEndPixel();
    if (dT > dB) std::swap(dT, dB);
    double span = dB - dT;
    if (span == 0.0) span = 1e-6;
    // The thumb covers the share of the track that the visible track is of the data: data exactly
    // on the track fills it, and data twice as tall starting at the track's top gives a thumb over
    // the top half.
    return IRECT(r.L, trackTop + track * (trackTop - dT) / span, r.R,
                 trackBottom + track * (trackBottom - dB) / span);
}

std::string DataPixelBridge::DataPixelBridgeToString() const
{
    auto number = [](double v) { return NumToString(v, 16, true); };
    return MakeStorageString("Z", number(CurrentView.Z)) + MakeStorageString("PSP", number(CurrentView.PSP)) +
           MakeStorageString("PEP", number(CurrentView.PEP)) +
           MakeStorageString("DS", number(CurrentView.DS)) + MakeStorageString("DE", number(CurrentView.DE));
}

bool DataPixelBridge::ParseStoredNumber(const std::string& value, double& out)
{
    double v = 0.0;
    // An empty or unreadable value leaves out unchanged and reports false, so the field keeps its
    // default.
    if (value.empty() || !TryStringToDouble(value, v)) return false;
    out = v;
    return true;
}

void DataPixelBridge::StringToDataPixelBridge(const StorageProcessor::StorageItem& item,
                                              const std::string& text, bool notify)
{
    auto read = [&](const char* tag, double& value)
    {
        const StorageProcessor::StorageItem* found = item.GetSIByTag(tag, false);
        return found && ParseStoredNumber(found->GetValue(text, false, false), value);
    };
    View v;
    v.Z = 1.0;
    v.DE = 0.0;
    bool hasPSP = false;
    bool hasPEP = false;
    bool bad = false;
    double value = 0.0;
    if (read("Z", value)) v.Z = value;
    if (read("PSP", value))
    {
        v.PSP = value;
        hasPSP = true;
    }
    if (read("PEP", value))
    {
        v.PEP = value;
        hasPEP = true;
    }
    if (read("DS", value)) v.DS = value;
    if (read("DE", value)) v.DE = value;
    // A missing end follows from the start and the zoom, and the other way round.
    if (!hasPSP && hasPEP) v.PSP = v.PEP - v.Z;
    // For example, PSP 0.1 and Z 0.8 with no PEP give a PEP of 0.9.
    if (!hasPEP) v.PEP = v.PSP + v.Z;
    // A view that is not finite or has no extent maps nothing; it would be stored
    // again as it is, so the initial view takes its place.
    bad = !Finite(v) || !(v.Z > 0.0) || v.PEP == v.PSP;
    if (bad)
    {
        InitView(notify, false);
        return;
    }
    // A stored view is taken as it is, without ApplyLimits or CorrectViewFunc.
    CurrentView = v;
    if (notify) Update();
}

bool DataPixelBridge::ButtonCondition(bool left, bool right) const noexcept
{
    return (left && LeftDrag) || (right && RightDrag);
}

bool DataPixelBridge::BelowSnapBackZoom() const noexcept
{
    // The view snaps back when the data takes up less than the room between the margins; margins
    // of 0.05 and 0.1 give a threshold of Z = 0.85.
    return CurrentView.Z < 1.0 - static_cast<double>(StartMargin) - EndMargin;
}

bool DataPixelBridge::ViewChangedSincePress() const noexcept
{
    // Zoom is compared relative to the press zoom, while the placements are compared in absolute
    // fractions of the extent.
    return std::fabs(CurrentView.Z - PressView.Z) > kChangedZoomFraction * std::fabs(PressView.Z) ||
           std::fabs(CurrentView.PSP - PressView.PSP) > kChangedPlacement ||
           std::fabs(CurrentView.PEP - PressView.PEP) > kChangedPlacement;
}

void DataPixelBridge::OnMouseDown(float x, float y, bool left, bool right)
{
    // The buttons are recorded even when neither of them drives the view.
    PressLeft = left;
    PressRight = right;
    if (!ButtonCondition(left, right)) return;
    PressView = CurrentView;
    GrabFraction = DataFractionAt(x, y);
    StopGlide();
}

void DataPixelBridge::OnMouseDrag(float x, float y, float dx, float dy, bool left, bool right)
{
    if (!ButtonCondition(left, right)) return;
    AdjustView(x, y, dx, dy);
    Update();
}

void DataPixelBridge::OnMouseUp(float x, float y, bool left, bool right, bool moved, double velocityX,
                                double velocityY)
{
    if (!ButtonCondition(left, right)) return;
    if (moved)
    {
        // Velocities are bounded to the float range because the glide positions they drive are
        // passed on as float.
        const double limit = std::numeric_limits<float>::max();
        MakeDragFly(x, y, std::clamp(velocityX, -limit, limit), std::clamp(velocityY, -limit, limit), false);
    }
    // A snap-back goes through InitView, whose StopGlide also ends the fling that was just
    // started.
    if (SnapBack && BelowSnapBackZoom()) InitView(true, true);
    CorrectViewFuncOnRelease(&CurrentView);
    Update();
    if (ViewChangedSincePress()) ViewChangedByUserFunc();
}

void DataPixelBridge::OnMouseDblClick(float x, float y, bool left, bool right)
{
    // The press view is taken before the reset, so the change test compares against the view as it
    // was before the double click.
    PressView = CurrentView;
    if (ButtonCondition(left, right)) InitView(true, true);
    if (ViewChangedSincePress()) ViewChangedByUserFunc();
}

void DataPixelBridge::OnMouseWheel(float x, float y, float delta, bool shift)
{
    // The first wheel event opens a gesture and records its starting view; OnMouseWheelEnd closes
    // the gesture and reports a change once.
    if (!WheelGestureOpen)
    {
        PressView = CurrentView;
        WheelGestureOpen = true;
    }
    if (MouseWheelZoom && WheelZoomAllowed)
    {
        // With shift held, both ends pan by s; otherwise the pointer's data fraction is grabbed
        // and AdjustView zooms by -s on a horizontal bridge and by delta on a vertical one.
        const float s = static_cast<float>(MouseWheelZoomSpeed) * delta * 0.5f;
        if (shift)
        {
            MoveCurrentView(s, s, true);
            Update();
        }
        else
        {
            GrabFraction = DataFractionAt(x, y);
            AdjustView(x, y + s, delta, -s);
            Update();
        }
    }
    // Scrolling is independent of zooming and pans both ends by the raw delta.
    if (WheelScroll) MoveCurrentView(delta, delta, true);
}

void DataPixelBridge::OnMouseWheelEnd()
{
    if (SnapBack && BelowSnapBackZoom()) InitView(true, true);
    if (WheelGestureOpen)
    {
        WheelGestureOpen = false;
        if (ViewChangedSincePress()) ViewChangedByUserFunc();
    }
}

void DataPixelBridge::OnResize()
{
    // A resize re-applies the limits and the correction to the current view without notifying.
    View candidate = CurrentView;
    ApplyLimits(candidate);
    CorrectViewFunc(&candidate);
    CurrentView = candidate;
}

} // namespace ZADRIX
