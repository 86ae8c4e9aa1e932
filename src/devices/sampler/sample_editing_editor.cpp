/*
 * Links a sampler's modifier values to the screen in two ways. Four read-out rows in the device's
 * lane table show start, end, speed and pitch, and each can be dragged or typed into. A control
 * plane over the oscillogram carries handles that move, crop and stretch the placed sample. Every
 * edit goes through Modifier.modifyCurrentValues and sets Modifier.modified. The device is
 * signalled through mNeedsUpdateFunc while a drag runs and through mChanged when it ends.
 * Read-outs use milliseconds at the modifier's fixed unit rate, while handles are drawn and
 * dragged in samples at the host rate. The gain curve's plane ignores the mouse and only gets the
 * events this control plane forwards to it.
 */
#include "devices/sampler/sample_editing_editor.h"

#include <algorithm>
#include <cmath>

#include "curves/data_pixel_bridge.h"
#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/pelvonar_device.h"
#include "devices/effect_common/effect_editor.h"
#include "foundation/drawing/image_drawing.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/note_text.h"
#include "foundation/number_text.h"
#include "foundation/program_globals.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/text_entry_helper.h"

namespace ZADRIX
{
namespace
{
// The widest start text expected. Only the start row fits the shared read-out style to this
// string, so all four rows draw at that one size whatever their values.
constexpr const char* kFitText = "Start: 20000.00 ms";

// Indexed by Readout, so the order must stay start, end, speed, pitch.
const char* const kTips[SampleEditing::kReadoutCount] = {
    "Sample Start:<br>- Click: Enter a value<br>- Left-drag: Broad adjustment<br>- Right-drag: Fine "
    "adjustment",
    "Sample End:<br>- Click: Enter a value<br>- Left-drag: Broad adjustment<br>- Right-drag: Fine adjustment",
    "Sample Speed:<br>- Click: Enter a value<br>- Left-drag: Broad adjustment<br>- Right-drag: Fine "
    "adjustment",
    "Pitch (based on playback speed):<br>- Click: Enter a value<br>- Left-drag: Broad adjustment<br>- "
    "Right-drag: "
    "Fine adjustment",
};

bool InsideEdges(const IRECT& r, float x, float y)
{
    return x >= r.L && x <= r.R && y >= r.T && y <= r.B;
}

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
double RoundHalfAway(double v)
{
    return std::round(v);
}
} // namespace

std::string ReadoutNumber(double value)
{
    return NumToString(value, 2, false);
}

SampleEditing::SampleEditing(PelvonarDevice& device, SampleModifier& modifier, CurveEditor& curve,
                             BezierChain& gain, const std::string& prefix)
    : Device(device), Modifier(modifier), Curve(curve), Gain(gain), Prefix(prefix),
      ReadoutTextStyle(TextStyleWhite)
{
}

// ---------------------------------------------------------------- read-outs

double SampleEditing::HostRate() const
{
    // Tries the hub's rate, then the global SampleRate, then the modifier's unit rate. A zero,
    // negative or NaN rate fails each test and falls through to the next source.
    double rate = 0.0;
    ReadHubSampleRate(Device.mHub, rate);
    if (!(rate > 0)) rate = SampleRate.load(std::memory_order_relaxed);
    if (!(rate > 0)) rate = SampleModifier::kUnitRate;
    return rate;
}

double SampleEditing::SamplesToMs(double samples) const
{
    // At 48000 Hz, 4800 samples are 100 ms.
    return samples / (HostRate() / 1000.0);
}

double SampleEditing::UnitsToMs(double units)
{
    // Uses the fixed unit rate, not the host rate, so read-outs and typed values do not depend on
    // the host's rate.
    return units / (SampleModifier::kUnitRate / 1000.0);
}

double SampleEditing::MsToUnits(double ms)
{
    return ms * (SampleModifier::kUnitRate / 1000.0);
}

double SampleEditing::SamplesPerUnit() const
{
    return SampleModifier::SamplesPerUnit(HostRate());
}

double SampleEditing::SpeedPercent() const
{
    // A stretch of 2 reads as 50%; a stretch of 0.5 reads as 200%.
    return 100.0 / Modifier.values.stretch;
}

double SampleEditing::PitchCents() const
{
    // A stretch of 0.5 gives 1200 · log2(2) = 1200 cents. Scaling by 100, rounding and dividing
    // again keeps two decimals.
    const double cents = 1200.0 * std::log2(1.0 / Modifier.values.stretch);
    return RoundHalfAway(cents * 100.0) / 100.0;
}

std::string SampleEditing::ReadoutText(Readout r) const
{
    const SampleModifier::Values& v = Modifier.values;
    switch (r)
    {
    case kStart:
        return Framed("Start: ", ReadoutNumber(UnitsToMs(v.placeStart)), " ms");
    case kEnd:
        return Framed("End: ", ReadoutNumber(UnitsToMs(v.placeEnd)), " ms");
    case kSpeed:
        return Framed("Speed: ", ReadoutNumber(SpeedPercent()), " %");
    default:
        return Framed("Pitch: ", PitchOffsetCentsToString(PitchCents()), "");
    }
}

void SampleEditing::ApplyReadout(Readout r, double value, bool leftDown)
{
    SampleModifier::Values& v = Modifier.values;
    // Non-finite input leaves the values untouched and does not set modified.
    if (!std::isfinite(value)) return;
    switch (r)
    {
    case kStart:
        // Start and end edits are skipped while sampleLength is negative.
        if (Modifier.sampleLength < 0) return;
        // The modifier takes a change, not a target, so the current start is subtracted from the
        // new value.
        Modifier.modifyCurrentValues(MsToUnits(value) - v.placeStart, SampleModifier::Action::Move, true);
        break;
    case kEnd:
        if (Modifier.sampleLength < 0) return;
        Modifier.modifyCurrentValues(MsToUnits(value) - v.placeEnd, SampleModifier::Action::Crop, false);
        break;
    case kSpeed:
    case kPitch:
    {
        double speed = value;
        if (r == kPitch)
        {
            // A left drag snaps to whole semitones and a right drag keeps fractions. For example,
            // 2.4 snaps to 2, which gives 100 · 2^(2/12) ≈ 112.25%.
            const double semitones = leftDown ? RoundHalfAway(value) : value;
            speed = std::exp2(semitones / 12.0) * 100.0;
        }
        if (!(speed > 0) || !std::isfinite(speed)) return;
        // The placement length change that makes the placed length equal to the crop length · 100
        // / speed. For example, with a 1000-unit crop placed over 1000 units, 200% speed gives a
        // target of 500 and a change of -500.
        const double amount = (v.cropEnd - v.cropStart) * 100.0 / speed - (v.placeEnd - v.placeStart);
        if (!std::isfinite(amount)) return;
        Modifier.modifyCurrentValues(amount, SampleModifier::Action::Placement, false);
        break;
    }
    default:
        return;
    }
    // Only the modifier is marked here; the callers decide when to set the device's mChanged.
    Modifier.modified = true;
}

// Records the value at the press so that ReadoutDrag adds each step to it, rather than to a value
// re-derived from the modifier. Pitch is kept in semitones.
void SampleEditing::ReadoutPress(Readout r)
{
    const SampleModifier::Values& v = Modifier.values;
    switch (r)
    {
    case kStart:
        startEditMs = UnitsToMs(v.placeStart);
        break;
    case kEnd:
        endEditMs = UnitsToMs(v.placeEnd);
        break;
    case kSpeed:
        speedEditPercent = SpeedPercent();
        break;
    default:
        pitchEditSemitones = PitchCents() / 100.0;
        break;
    }
}

void SampleEditing::ReadoutDrag(Readout r, float dY, const IMouseMod& mod)
{
    switch (r)
    {
    case kStart:
        // Subtracting dY makes an upward drag raise the value: 1 ms per pixel for start and end,
        // and 1% per pixel for speed.
        startEditMs -= dY;
        ApplyReadout(r, startEditMs, mod.L);
        break;
    case kEnd:
        endEditMs -= dY;
        ApplyReadout(r, endEditMs, mod.L);
        break;
    case kSpeed:
        speedEditPercent -= dY;
        ApplyReadout(r, speedEditPercent, mod.L);
        break;
    default:
        // 0.02 semitones per pixel, so 50 pixels move the pitch one semitone.
        pitchEditSemitones += -0.02 * dY;
        ApplyReadout(r, pitchEditSemitones, mod.L);
        break;
    }
    // Every drag step repaints and requests an update; mChanged waits for the release.
    RepaintEdited();
    Device.mNeedsUpdateFunc();
}

void SampleEditing::ReadoutRelease(Readout r, bool dragged, const IMouseMod& mod)
{
    if (dragged)
    {
        // Re-applies the last dragged value and sets mChanged, so a drag ends as one recorded
        // change. Indexing by r relies on the Readout order.
        const double values[] = {startEditMs, endEditMs, speedEditPercent, pitchEditSemitones};
        ApplyReadout(r, values[r], mod.L);
        Device.mChanged = true;
        return;
    }
    Hub* hub = Device.mHub;
    const std::shared_ptr<VarTable::Var> row = ReadoutRows[r].lock();
    // A press without a drag opens text entry over the row. Nothing opens if the hub, its text
    // entry, its UI or the row is missing.
    if (!hub || !hub->TextEntry || !hub->GetUI() || !row || !row->RowPlane) return;
    IText style = Callbacks.EntryStyle ? Callbacks.EntryStyle() : ReadoutTextStyle;
    hub->TextEntry->Create(
        this, row->RowPlane->Rect(), ReadoutText(r), style,
        [this, r](const char* typed)
        {
            // A null entry is passed as an empty string, and the view repaints only when
            // ReadoutEntry accepts the text.
            if (ReadoutEntry(r, typed ? typed : "")) RepaintEdited();
        },
        0.2f, 0.05f, IPattern(COLOR_TRANSPARENT));
}

bool SampleEditing::ReadoutEntry(Readout r, const std::string& text)
{
    double value = 0.0;
    if (r == kPitch)
    {
        // Pitch text is read by the pitch parser, not as a plain number.
        value = PitchOffSetStringToDouble(text);
        if (!std::isfinite(value)) return false;
        // Typed semitones apply as typed, fractions included.
        ApplyReadout(r, value, false);
    }
    else
    {
        // Only the first number is used; any further numbers are ignored.
        const std::vector<double> numbers = StringToDoubleVector(text);
        // A number that is not finite counts as missing.
        if (numbers.empty() || !std::isfinite(numbers.front())) return false;
        ApplyReadout(r, numbers.front(), false);
    }
    // An accepted entry counts as a finished edit, so mChanged and the update request come
    // together.
    Device.mChanged = true;
    Device.mNeedsUpdateFunc();
    return true;
}

void SampleEditing::RepaintEdited()
{
    RepaintLaneTable(Device);
    ControlPlane.RePaint(nullptr);
    CurvePlane()->RePaint(nullptr);
}

void SampleEditing::InstallReadout(Plane& plane, Readout r)
{
    PlaneFuncs& f = plane.RemoteFuncs;
    f.Draw.push_back(std::make_shared<DrawFunc>(
        [this, r](IGraphics& g, IControl&, Plane& p, const IRECT& rect)
        {
            const IRECT text = rect.GetCentredInside(rect.W() * 0.9f, rect.H());
            if (r == kStart)
            {
                // Only the start row refits the shared style, so the other rows use whatever size
                // it last set.
                ReadoutTextStyle = GetTextStyleFitInRect(g, text, kFitText, &ReadoutTextStyle, 1.f);
                ReadoutTextStyle.mAlign = EAlign::Near;
            }
            const std::string shown = ReadoutText(r);
            if (r == kPitch)
            {
                IRECT bounds;
                // Pitch text wider than its row goes through DrawTextInsideRect instead, which is
                // why the pitch plane is not layered.
                if (MeasureText(g, ReadoutTextStyle, shown, bounds) > text.W())
                {
                    DrawTextInsideRect(g, text, shown, ReadoutTextStyle);
                    return;
                }
            }
            g.DrawText(ReadoutTextStyle, shown.c_str(), text);
        }));
    f.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this, r](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { ReadoutPress(r); }));
    f.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this, r](IControl&, Plane&, const IRECT&, float, float, float, float dY, const IMouseMod& mod)
        { ReadoutDrag(r, dY, mod); }));
    f.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this, r](IControl&, Plane& p, const IRECT&, float, float, const IMouseMod& mod)
        { ReadoutRelease(r, p.DragStarted, mod); }));
    f.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this, r](IControl&, Plane& p, const IRECT&, float x, float y, const IMouseMod&)
        {
            if (Device.mHub && InsideEdges(p.Rect(), x, y)) Device.mHub->SetToolTip(p.Rect(), kTips[r]);
        }));
}

void SampleEditing::AddReadoutRows(const PlaneStyle& rowStyle)
{
    // Only the pitch id carries Prefix; the other three ids are fixed.
    const std::string ids[kReadoutCount] = {"P_SampleStart", "P_SampleEnd", "P_SampleSpeed",
                                            Prefix + ":P_SpeedOffset"};
    for (int r = 0; r < kReadoutCount; ++r)
    {
        auto plane = std::make_shared<Plane>();
        plane->ConstructAndRegister(Device.mHub, ids[r], -1, nullptr, &rowStyle, nullptr, false);
        // The pitch text is measured against its row on every paint; the others draw through a
        // cached layer.
        if (r == kPitch) plane->Layered = false;
        InstallReadout(*plane, static_cast<Readout>(r));
        // The row is kept, as a weak pointer, only when AddVar returns one; ReadoutRelease checks
        // that it is still alive.
        if (const VarTable::VarPtr row =
                Device.mFrame->mLaneTable.AddVar(ids[r], plane, -1, nullptr, false, false))
        {
            row->HeightFactor = 0.8;
            ReadoutRows[r] = row;
        }
    }
}

// ---------------------------------------------------------------- buttons

void SampleEditing::ConstructButtons(const PlaneStyle& buttonStyle)
{
    Hub* hub = Device.mHub;
    // Each button gets one state style carrying its label and a tooltip shown while the pointer is
    // inside its edges.
    auto setup = [&](Button& button, const char* suffix, const char* label, const char* tip)
    {
        button.Construct(hub, Prefix + suffix, -1, nullptr, nullptr, nullptr, false, false);
        PlaneStyle look = buttonStyle;
        look.Text = label;
        button.StateStyles.assign(1, look);
        button.RemoteFuncs.MouseOver.push_back(std::make_shared<MouseFunc>(
            [hub, tip](IControl&, Plane& p, const IRECT&, float x, float y, const IMouseMod&)
            {
                if (hub && InsideEdges(p.Rect(), x, y)) hub->SetToolTip(p.Rect(), tip);
            }));
    };
    setup(ResetButton, ":B_ResetSample", "Reset", "Resets the sample to its original state");
    setup(InvertButton, ":B_InvertPhase", "Inv", "Inverts the phase of the sample");
    ResetButton.RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { Callbacks.Reset(); }));
    InvertButton.RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { ToggleInvert(); }));
    // The look shows the inversion; without audio to invert the button is not drawn.
    InvertButton.OwnFuncs.Draw.insert(InvertButton.OwnFuncs.Draw.begin(),
                                      std::make_shared<DrawFunc>(
                                          [this](IGraphics&, IControl&, Plane& p, const IRECT&)
                                          {
                                              // Put at the front of the button's own draw list, so
                                              // the blend weight and the draw stop are set before
                                              // the entries after it. An inverted sample gives a
                                              // weight of 0.2, otherwise 1.
                                              if (!InvertButton.StateStyles.empty())
                                                  InvertButton.StateStyles[0].BGBlend.mWeight =
                                                      Modifier.values.invert ? 0.2f : 1.f;
                                              if (!Callbacks.HasSample()) p.OwnStop[kDraw] = true;
                                          }));
}

void SampleEditing::ToggleInvert()
{
    // With no sample loaded the toggle does nothing.
    if (!Callbacks.HasSample()) return;
    Modifier.values.invert = !Modifier.values.invert;
    Device.mChanged = true;
    Device.mNeedsUpdateFunc();
    ControlPlane.RePaint(nullptr);
    InvertButton.RePaint(nullptr);
}

void SampleEditing::LayoutButtonRow(const IRECT& row, const std::vector<Plane*>& buttons)
{
    if (buttons.empty()) return;
    // Each button is a third of the row wide, with gaps of 10% of the row's height, and the last
    // one stretches to the row's right edge. For example, a row 300 wide and 30 high with two
    // buttons gives 0–100 and 103–300.
    const float w = row.W() / 3.f;
    const float gap = 0.1f * row.H();
    float left = row.L;
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
        const bool last = i + 1 == buttons.size();
        const float right = last ? row.R : left + w;
        buttons[i]->Layout->SetRect(IRECT(left, row.T, right, row.B), true);
        left = right + gap;
    }
}

// ---------------------------------------------------------------- the control plane

float SampleEditing::Unit() const
{
    return TextUnit(Device.mHub);
}

void SampleEditing::Band(float& y0, float& yM, float& yB) const
{
    const IRECT& o = Device.mFrame->mOscillogram.Rect;
    // y0 is the baseline, BaselinePosition of the way down the oscillogram, and yM lies halfway
    // from it to the bottom. For example, with a top of 0, a bottom of 100 and 0.6, y0 is 60, yM
    // is 80 and yB is 100.
    y0 = o.T + (o.B - o.T) * Device.mFrame->mOscillogram.BaselinePosition;
    yB = o.B;
    yM = yB - (yB - y0) / 2.f;
}

void SampleEditing::VisibleRange(float& vL, float& vR) const
{
    const ChainViewPort* port = ChainViewPortOf(Device);
    const DataPixelBridge* bridge = port ? port->DataBridge : nullptr;
    const IRECT rect = bridge ? bridge->GetRect() : ControlPlane.Rect();
    // The visible range starts the bridge's margin into its own rectangle.
    vL = rect.L + (bridge ? bridge->StartMargin : 0.f) * rect.W();
    // The right edge stops at the scale plane, so the scale is not counted as visible.
    vR = port && port->ScalePlane ? port->ScalePlane->Rect().L : rect.R;
}

float SampleEditing::DataToPixel(double data) const
{
    const ChainViewPort* port = ChainViewPortOf(Device);
    // Falls back to the gain curve's bridge; with neither bridge every position maps to 0.
    const DataPixelBridge* bridge = port && port->DataBridge ? port->DataBridge : Gain.Bridge;
    return bridge ? static_cast<float>(bridge->DataToPixel(data)) : 0.f;
}

IRECT SampleEditing::GetSamplePosRect() const
{
    float y0 = 0, yM = 0, yB = 0;
    Band(y0, yM, yB);
    const IRECT r(sampleLeftPx, y0, sampleRightPx, yM);
    IRECT body = r.GetCentredInside(r.W() * 0.9f, r.H() * 0.9f);
    const float U = Unit();
    // The body is normally 90% of the band. When 5% of its width exceeds one text unit, the side
    // inset shrinks to half a unit. For example, a width of 400 with a unit of 10 gives an inset
    // of 5 instead of 20.
    if (0.05f * r.W() > U) body = IRECT(r.L + U / 2.f, body.T, r.R - U / 2.f, body.B);
    return body;
}

void SampleEditing::UpdateHandleGeometry()
{
    float y0 = 0, yM = 0, yB = 0;
    Band(y0, yM, yB);
    handleHalfWidth = 0.5f * Unit();
    sampleBodyRect = GetSamplePosRect();
    const float w = handleHalfWidth, xL = sampleLeftPx, xR = sampleRightPx;
    // Each zone is one unit wide, centred on its edge. The crop zones use the lower half of the
    // band, from yM to yB, and the placement zones the upper half, from y0 to yM.
    cropStartZone = IRECT(xL - w, yM, xL + w, yB);
    cropEndZone = IRECT(xR - w, yM, xR + w, yB);
    placeStartZone = IRECT(xL - w, y0, xL + w, yM);
    placeEndZone = IRECT(xR - w, y0, xR + w, yM);
}

void SampleEditing::SetSampleAdjustMode(float x, float y)
{
    // During an adjustment the mode stays fixed, so dragging out of a zone keeps the same edit.
    if (adjusting) return;
    if (!Callbacks.HasSample())
    {
        sampleAdjustMode = kNone;
        return;
    }
    UpdateHandleGeometry();
    // The body is tested first, so where zones overlap it wins, and crop wins over placement.
    if (InsideEdges(sampleBodyRect, x, y))
        sampleAdjustMode = kMoveSample;
    else if (InsideEdges(cropStartZone, x, y))
        sampleAdjustMode = kCropStart;
    else if (InsideEdges(cropEndZone, x, y))
        sampleAdjustMode = kCropEnd;
    else if (InsideEdges(placeStartZone, x, y))
        sampleAdjustMode = kPlaceStart;
    else if (InsideEdges(placeEndZone, x, y))
        sampleAdjustMode = kPlaceEnd;
    else
    {
        sampleAdjustMode = kNone;
        return;
    }
    // Grabbing a handle clears the gain curve's active point.
    Gain.ActivePoint = nullptr;
}

void SampleEditing::ShowHandleToolTip() const
{
    Hub* hub = Device.mHub;
    if (!hub || !hub->SetToolTip) return;
    // The table refers to the zone members, so the tooltip always uses the geometry from the last
    // update.
    const struct
    {
        AdjustMode Mode;
        const IRECT& Zone;
        const char* Text;
    } handles[] = {
        {kMoveSample, sampleBodyRect, "Drag: Moves the sample"},
        {kCropStart, cropStartZone, "Drag: Crops the start of the sample"},
        {kCropEnd, cropEndZone, "Drag: Crops the end of the sample"},
        {kPlaceStart, placeStartZone, "Drag: Stretches the sample at its start"},
        {kPlaceEnd, placeEndZone, "Drag: Stretches the sample at its end"},
    };
    for (const auto& handle : handles)
        if (handle.Mode == sampleAdjustMode) hub->SetToolTip(handle.Zone, handle.Text);
}

void SampleEditing::DrawAdjusterTriangles(IGraphics& g, float x)
{
    const float U = Unit();
    float mx = 0.f, my = 0.f;
    g.GetMouseLocation(mx, my);
    // A box 3 units wide and 1 unit tall, centred on the edge at the mouse's height, with a
    // triangle in the outer 30% on each side.
    const IRECT box(x - 1.5f * U, my - U / 2.f, x + 1.5f * U, my + U / 2.f);
    const IPattern orange(COLOR_ORANGE);
    const float h = box.H() * 0.7f;
    const IRECT left(box.L, box.MH() - h / 2.f, box.L + 0.3f * box.W(), box.MH() + h / 2.f);
    const IRECT right(box.R - 0.3f * box.W(), box.MH() - h / 2.f, box.R, box.MH() + h / 2.f);
    DrawTriangleInRectV2(g, left, orange, nullptr, -90.f, 0.f);
    DrawTriangleInRectV2(g, right, orange, nullptr, 90.f, 0.f);
}

void SampleEditing::DrawHandles(IGraphics& g)
{
    if (!Callbacks.HasSample()) return;
    // Drawn where the render puts the audio: its placement in samples at the host's rate.
    const SampleModifier::Values v = SampleModifier::AtRate(Modifier.values, HostRate());
    const float pS = DataToPixel(std::trunc(v.placeStart));
    const float pE = DataToPixel(std::trunc(v.placeEnd));
    float vL = 0.f, vR = 0.f;
    VisibleRange(vL, vR);
    // The signed pixel distance by which an edge lies outside the view, negative on the left and
    // positive on the right. The first drag step of a trim uses it.
    leftOverflowPx = pS < vL ? pS - vL : 0.0;
    rightOverflowPx = pE > vR ? pE - vR : 0.0;
    // The upper bound is max(vL, vR) so clamp's low-not-above-high precondition holds even when
    // the range is inverted.
    sampleLeftPx = std::clamp(pS, vL, std::max(vL, vR));
    sampleRightPx = std::clamp(pE, vL, std::max(vL, vR));
    UpdateHandleGeometry();

    float y0 = 0, yM = 0, yB = 0;
    Band(y0, yM, yB);
    const float t = 0.05f * Unit();
    const IColor plain = TextStyleWhite.mFGColor;
    // Order: place start, place end, crop start, crop end; the highlight indices below follow it.
    const IColor lines[4] = {plain, plain, plain, plain}; // place start, place end, crop start, crop end
    float widths[4] = {t, t, t, t};
    IColor colors[4] = {lines[0], lines[1], lines[2], lines[3]};
    auto highlight = [&](int i)
    {
        colors[i] = COLOR_ORANGE;
        widths[i] = 2.f * t;
    };
    switch (sampleAdjustMode)
    {
    case kMoveSample:
        g.DrawRoundRect(IPattern(COLOR_ORANGE), sampleBodyRect,
                        0.2f * std::min(sampleBodyRect.W(), sampleBodyRect.H()), nullptr, 2.f * t);
        break;
    case kCropStart:
    case kPlaceStart:
        highlight(sampleAdjustMode == kPlaceStart ? 0 : 2);
        DrawAdjusterTriangles(g, sampleLeftPx);
        break;
    case kCropEnd:
    case kPlaceEnd:
        highlight(sampleAdjustMode == kPlaceEnd ? 1 : 3);
        DrawAdjusterTriangles(g, sampleRightPx);
        break;
    default:
        break;
    }
    // Placement edges are solid in the upper half, crop edges dotted in the lower half.
    g.DrawLine(IPattern(colors[0]), sampleLeftPx, y0, sampleLeftPx, yM, nullptr, widths[0]);
    g.DrawLine(IPattern(colors[1]), sampleRightPx, y0, sampleRightPx, yM, nullptr, widths[1]);
    g.DrawDottedLine(IPattern(colors[2]), sampleLeftPx, yM, sampleLeftPx, yB, nullptr, widths[2], 4.f);
    g.DrawDottedLine(IPattern(colors[3]), sampleRightPx, yM, sampleRightPx, yB, nullptr, widths[3], 4.f);
    UpdateBezierBounds();
}

void SampleEditing::UpdateBezierBounds()
{
    // Unlike DrawHandles, this does not truncate the placement, and the curve's plane spans it
    // from the work area's top down to the baseline.
    const SampleModifier::Values v = SampleModifier::AtRate(Modifier.values, HostRate());
    float left = 0.f, right = 0.f;
    if (const DataPixelBridge* bridge = Gain.Bridge)
    {
        left = static_cast<float>(bridge->DataToPixel(v.placeStart));
        right = static_cast<float>(bridge->DataToPixel(v.placeEnd));
    }
    float top = 0.f;
    if (Device.mFrame)
        top = Device.mFrame->mGetWorkAreaRectV2(false, true, false, false, false, false, false).T;
    float y0 = 0, yM = 0, yB = 0;
    Band(y0, yM, yB);
    CurvePlane()->Layout->SetRect(IRECT(left, top, right, y0), true);
}

Plane* SampleEditing::ViewPlane() const
{
    ChainViewPort* port = ChainViewPortOf(Device);
    return port ? port->ViewPlane : nullptr;
}

void SampleEditing::ForwardToCurve(int event, IControl& c, float x, float y, const IMouseMod& mod)
{
    Plane* curve = CurvePlane();
    // Uses the curve's own control when it has one, otherwise the control the event came in on.
    IControl* target = curve->Control ? static_cast<IControl*>(curve->Control) : &c;
    switch (event)
    {
    case kMouseDown:
        curve->MouseDown(*target, *curve, curve->Rect(), x, y, mod);
        break;
    case kMouseUp:
        curve->MouseUp(*target, *curve, curve->Rect(), x, y, mod);
        break;
    case kMouseDouble:
        curve->MouseDouble(*target, *curve, curve->Rect(), x, y, mod);
        break;
    case kMouseOver:
        curve->MouseOver(*target, *curve, curve->Rect(), x, y, mod);
        break;
    default:
        break;
    }
}

void SampleEditing::HandleHover(IControl& c, float x, float y, const IMouseMod& mod)
{
    SetSampleAdjustMode(x, y);
    if (sampleAdjustMode != kNone)
    {
        // While a handle is under the pointer, the curve's pending mouse action is cleared.
        Gain.MouseAction = BezierChain::kNoAction;
        CurvePlane()->RePaint(nullptr);
        ShowHandleToolTip();
    }
    else if (!adjusting)
        ForwardToCurve(kMouseOver, c, x, y, mod);
    ControlPlane.RePaint(nullptr);
}

void SampleEditing::HandlePress(IControl& c, float x, float y, const IMouseMod& mod)
{
    // A right press goes to the view plane instead of the handles and clears the mode.
    if (mod.R)
    {
        if (Plane* view = ViewPlane()) view->MouseDown(c, *view, view->Rect(), x, y, mod);
        ControlPlane.RemoteStop[kMouseDown] = true;
        sampleAdjustMode = kNone;
        return;
    }
    // A body press starts a move. An edge press also sets trimPending, so the first drag step can
    // deal with the part outside the view.
    if (sampleAdjustMode == kMoveSample)
        adjusting = true;
    else if (sampleAdjustMode == kNone)
    {
        ForwardToCurve(kMouseDown, c, x, y, mod);
        ControlPlane.RemoteStop[kMouseDown] = true;
    }
    else
    {
        trimPending = true;
        adjusting = true;
    }
}

void SampleEditing::HandleDrag(IControl& c, float x, float y, float dX, float dY, const IMouseMod& mod)
{
    const ChainViewPort* port = ChainViewPortOf(Device);
    const DataPixelBridge* bridge = port && port->DataBridge ? port->DataBridge : Gain.Bridge;
    // The view counts samples at the host's rate; the modifier its own units.
    auto dataDistance = [bridge, perUnit = SamplesPerUnit()](double px)
    {
        if (px == 0.0 || !bridge) return 0.0;
        return std::copysign(bridge->PixelDistanceToDataDistance(std::fabs(px)), px) / perUnit;
    };
    if (mod.R)
    {
        if (Plane* view = ViewPlane()) view->MouseDrag(c, *view, view->Rect(), x, y, dX, dY, mod);
        sampleAdjustMode = kNone;
    }
    else
    {
        if (trimPending)
        {
            double d = 0.0;
            // The part hidden on the far side of the grabbed edge goes first.
            if ((sampleAdjustMode == kCropStart || sampleAdjustMode == kPlaceStart) && rightOverflowPx != 0.0)
            {
                d = dataDistance(std::fabs(rightOverflowPx));
                Modifier.modifyCurrentValues(-d, SampleModifier::Action::Crop, false);
            }
            else if ((sampleAdjustMode == kCropEnd || sampleAdjustMode == kPlaceEnd) && leftOverflowPx != 0.0)
            {
                d = dataDistance(std::fabs(leftOverflowPx));
                Modifier.modifyCurrentValues(d, SampleModifier::Action::Crop, true);
            }
            if (d != 0.0) Modifier.modified = true;
            // Done once per press; the overflow values are cleared so later steps do not repeat
            // it.
            trimPending = false;
            leftOverflowPx = rightOverflowPx = 0.0;
        }
        const double d = dataDistance(dX);
        switch (sampleAdjustMode)
        {
        case kMoveSample:
            Modifier.modifyCurrentValues(d, SampleModifier::Action::Move, true);
            break;
        case kCropStart:
            Modifier.modifyCurrentValues(d, SampleModifier::Action::Crop, true);
            break;
        case kCropEnd:
            Modifier.modifyCurrentValues(d, SampleModifier::Action::Crop, false);
            break;
        case kPlaceStart:
            Modifier.modifyCurrentValues(d, SampleModifier::Action::Placement, true);
            break;
        case kPlaceEnd:
            Modifier.modifyCurrentValues(d, SampleModifier::Action::Placement, false);
            break;
        default:
            break;
        }
        // A handle drag requests an update and refreshes the controls; with no handle, the drag
        // goes to the curve.
        if (sampleAdjustMode != kNone)
        {
            if (d != 0.0) Modifier.modified = true;
            Device.mNeedsUpdateFunc();
            Callbacks.UpdateControls();
        }
        else
        {
            Plane* curve = CurvePlane();
            IControl* target = curve->Control ? static_cast<IControl*>(curve->Control) : &c;
            curve->MouseDrag(*target, *curve, curve->Rect(), x, y, dX, dY, mod);
        }
    }
    // After every drag step the curve's bounds follow the new placement.
    UpdateBezierBounds();
    ControlPlane.RePaint(nullptr);
}

void SampleEditing::HandleRelease(IControl& c, float x, float y, const IMouseMod& mod)
{
    if (mod.R)
        if (Plane* view = ViewPlane()) view->MouseUp(c, *view, view->Rect(), x, y, mod);
    if (Gain.MouseAction != BezierChain::kNoAction) ForwardToCurve(kMouseUp, c, x, y, mod);
    // Release turns the modifier's flag into the device's mChanged and clears it, so the next
    // gesture starts unmarked.
    Device.mChanged = Modifier.modified;
    Modifier.modified = false;
    adjusting = false;
    ControlPlane.RePaint(nullptr);
}

void SampleEditing::HandleDouble(IControl& c, float x, float y, const IMouseMod& mod)
{
    // A double-click on the body resets the sample; away from the handles it goes to the curve.
    if (sampleAdjustMode == kMoveSample)
        Callbacks.Reset();
    else if (sampleAdjustMode == kNone)
    {
        ForwardToCurve(kMouseDouble, c, x, y, mod);
        if (sampleAdjustMode == kMoveSample) Callbacks.Reset();
    }
}

void SampleEditing::ConstructControlPlane(const IRECT& start)
{
    ControlPlane.ConstructAndRegister(Device.mHub, Prefix + ":P_SampleControl", -1, &start, nullptr, nullptr,
                                      false);
    ControlPlane.IgnoreMouse = false;
    ControlPlane.DrawStyleEnabled = false;
    PlaneFuncs& remote = ControlPlane.RemoteFuncs;
    remote.Draw.push_back(std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT&)
                                                     { DrawHandles(g); }));
    remote.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl& c, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        { HandleHover(c, x, y, mod); }));
    PlaneFuncs& own = ControlPlane.OwnFuncs;
    // Put at the front of the plane's own lists, so the handle logic sees double-clicks and
    // presses before the entries after it.
    own.MouseDouble.insert(
        own.MouseDouble.begin(),
        std::make_shared<MouseFunc>([this](IControl& c, Plane&, const IRECT&, float x, float y,
                                           const IMouseMod& mod) { HandleDouble(c, x, y, mod); }));
    own.MouseDown.insert(own.MouseDown.begin(),
                         std::make_shared<MouseFunc>(
                             [this](IControl& c, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
                             { HandlePress(c, x, y, mod); }));
    remote.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl& c, Plane&, const IRECT&, float x, float y, float dX, float dY, const IMouseMod& mod)
        { HandleDrag(c, x, y, dX, dY, mod); }));
    remote.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl& c, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        { HandleRelease(c, x, y, mod); }));
    remote.MouseOut.push_back(
        std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT&) { HandleLeave(); }));

    // The gain curve takes the mouse only through this plane.
    Plane& curve = Curve.CurvePlane;
    // Both the plane and its control ignore the mouse, so the curve gets events only from the
    // forwarding above.
    curve.IgnoreMouse = true;
    if (curve.Control) curve.Control->SetIgnoreMouse(true);
}

} // namespace ZADRIX
