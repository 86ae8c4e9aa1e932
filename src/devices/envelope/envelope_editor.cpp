/*
 * Carries out the envelope device's editor hooks by passing them to an EnvelopeEditor, which owns
 * the amplitude curve's plane and builds that curve's value label. Each hook checks mEditor and
 * does nothing until ConstructEditor has made it. Construct ties the curve into the chain, draws
 * the title icon from the curve, and installs the label callbacks. Label stacks an optional pitch
 * row, read from a parent oscillator's pitch curve, above the level-and-time row. UpdateBounds
 * takes the plane's span from the chain view's data and scale bridges, so the curve zooms and
 * scrolls with the view.
 */
#include "devices/envelope/envelope_editor.h"

#include <cmath>
#include <limits>

#include "curves/data_pixel_bridge.h"
#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_context.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/effect_common/effect_editor.h"
#include "devices/oscillator/oscillator_model.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/note_text.h"
#include "foundation/number_text.h"
#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{

PelvonarEnvelope::PelvonarEnvelope() = default;
PelvonarEnvelope::~PelvonarEnvelope() = default;

void PelvonarEnvelope::ConstructEditor()
{
    mEditor = std::make_unique<EnvelopeEditor>(*this);
    mEditor->Construct();
}

void PelvonarEnvelope::Attach(IGraphics* g, int z)
{
    // Any negative z is passed on as -1.
    if (mEditor && g) mEditor->mCurve.CurvePlane.Attach(g, z < 0 ? -1 : z);
}

void PelvonarEnvelope::Remove(IGraphics*)
{
    if (mEditor) mEditor->mCurve.CurvePlane.Detach();
}

void PelvonarEnvelope::UpdateBounds()
{
    if (mEditor) mEditor->UpdateBounds();
}

void PelvonarEnvelope::OnIdle()
{
    if (mEditor) mEditor->mCurve.OnIdle();
}

void PelvonarEnvelope::Hide(bool hide)
{
    // Hiding sets the draw weight to 0 and showing sets it to 1.
    SetControlsDrawWeight(hide ? 0.f : 1.f);
}

void PelvonarEnvelope::SetControlsDrawWeight(float weight)
{
    if (mEditor) mEditor->SetControlsDrawWeight(weight);
}

bool PelvonarEnvelope::IsHidden()
{
    // Without an editor the envelope reports itself as not hidden.
    return mEditor && mEditor->mCurve.CurvePlane.Hidden;
}

EnvelopeEditor::EnvelopeEditor(PelvonarEnvelope& device) : Device(device), mCurve(device.mAmplitudeCurve) {}

TagSystem::Tag::Row EnvelopeEditor::LevelRow(double centreY, double fullScale, double y, double ms)
{
    // Example: with centreY 100, fullScale 50 and y 75, the ratio is 0.5, which reads about -6.02
    // dB.
    const float level = PelvonarEnvelope::LabelLevelDb(centreY, fullScale, y);
    const std::string time = NumToString(static_cast<float>(ms), 2, false);
    TagSystem::Tag::Row row;
    row.Texts = {Framed(" ", NumToString(level, 2, false), " dB"), Framed(" / ", time, " ms ")};
    // The time part is drawn at 14 px in the white style dimmed to 80%.
    const IText second(14.f, ScaledColor(TextStyleWhite.mFGColor, 0.8f), "Roboto-Regular", EAlign::Near,
                       EVAlign::Middle);
    row.Styles = {TextStyleWhite, second};
    // A fixed wide level text sizes the first column, so the label does not change width as the
    // level changes.
    row.LayoutTexts = {" -64.99 dB ", Framed(" / ", time, " ms ")};
    return row;
}

TagSystem::Tag::Row EnvelopeEditor::PitchRow(double p, double lo, double hi, double concertPitch)
{
    const double note = PelvonarEnvelope::LabelNote(p, lo, hi);
    const double frequency = PelvonarEnvelope::NoteFrequency(note, concertPitch);
    // The frequencies at the curve's bottom and top bound the colour scale, so the colour shows
    // where the pitch lies in the keyboard's range.
    const double low =
        PelvonarEnvelope::NoteFrequency(PelvonarEnvelope::LabelNote(0.0, lo, hi), concertPitch);
    const double high =
        PelvonarEnvelope::NoteFrequency(PelvonarEnvelope::LabelNote(1.0, lo, hi), concertPitch);
    const IColor color =
        AdjustColorComplex(GetFrequencyColor(frequency, concertPitch, low, high), 1.0f, 0.5f, 1.0f);
    TagSystem::Tag::Row row;
    row.Texts = {Framed(" ", NoteNumberToString(note, true, 2), ""),
                 Framed(" / ", NumToString(frequency, 2, false), " Hz ")};
    const IText style = TextStyleWhite.WithFGColor(color);
    row.Styles = {style, style};
    // Fixed wide sample texts size both columns, so the row keeps its width.
    row.LayoutTexts = {" F#10+88 ", " / 20000.00 Hz "};
    return row;
}

void EnvelopeEditor::Construct()
{
    // The curve's key is the device name followed by ":BezierChain".
    ConstructDeviceCurve(Device, mCurve, Device.mAmplitudeCurve,
                         std::string(PelvonarEnvelope::kName) + ":BezierChain");

    // The title icon is the curve itself.
    Device.mFrame->mDeviceIconDrawFunc = [this](IGraphics& g, const IRECT& r)
    {
        // The line width is 5% of the hub's text unit, and the curve is drawn into the central 80%
        // of the icon.
        const float width = 0.05f * TextUnit(Device.mHub);
        const IRECT area = r.GetScaledAboutCentre(0.8f);
        // The lowest and highest doubles leave the x range open, so the whole curve is drawn.
        mCurve.DrawBezierLines(g, true, nullptr, &width, std::numeric_limits<double>::lowest(),
                               std::numeric_limits<double>::max(), &area);
    };

    // The value label while the window's labels are on.
    SetupDeviceCurveTags(Device, mCurve);
    mCurve.Tags.callbacks.PointTagFunc = [this](Point p) { return Label(p); };
    // Hovering shows the same label as a point.
    mCurve.Tags.callbacks.HoverTagFunc = mCurve.Tags.callbacks.PointTagFunc;
}

TagSystem::Tag EnvelopeEditor::Label(Point p) const
{
    TagSystem::Tag tag;
    // Under an oscillator, first that oscillator's pitch at the same time.
    const PelvonarDevice* parent = Device.mFrame ? Device.mFrame->mParentOscillator : nullptr;
    // The static_cast below depends on this type check; without an oscillator parent, the label
    // has only the level row.
    if (parent && parent->mType == PelvonarDevice::kOscillator && parent->mDeviceObject)
    {
        const auto& oscillator = *static_cast<const PelvonarOscillator*>(parent->mDeviceObject);
        float x = static_cast<float>(p.x);
        // With a point selected, the pitch is read at that point's x rather than at the pointer's.
        if (const BezierChain::SplinePoint* selected = Device.mAmplitudeCurve.ActivePoint)
            x = mCurve.Perc2PX(selected->xperc);
        // Both curves run over the record on the same time axis.
        const double height =
            BezierChain::GetYPercByXPerc(mCurve.PX2Perc(x), &oscillator.mPitchCurve.Points, true);
        tag.rows.push_back(PitchRow(height, oscillator.LowestNote(), oscillator.HighestNote(),
                                    ReadHubConcertPitch(Device.mHub)));
    }
    const IRECT r = mCurve.CurvePlane.Rect();
    // The curve shows gain 0 at its middle and 1 at its top.
    const double centre = (r.T + r.B) / 2.0;
    // Example: a plane from T 0 to B 200 has its centre line at 100 and its full scale 100 pixels
    // away.
    const double fullScale = (r.B - r.T) / 2.0;
    const ChainViewPort* view = ChainViewPortOf(Device);
    double rate = 0.0;
    ReadHubSampleRate(Device.mHub, rate);
    double ms = 0.0;
    // Dividing the bridge's data position by rate/1000 gives milliseconds; at 48000 Hz a position
    // of 24000 reads 500 ms. Without a view, a bridge or a positive rate, the time stays 0.
    if (view && view->DataBridge && rate > 0.0) ms = view->DataBridge->PixelToData(p.x) / (rate / 1000.0);
    tag.rows.push_back(LevelRow(centre, fullScale, p.y, ms));
    const ChainWindow* window = ChainWindowOf(Device);
    tag.SizeFactor = window ? window->TagScale() : 1.f;
    return tag;
}

void EnvelopeEditor::UpdateBounds()
{
    const ChainViewPort* view = ChainViewPortOf(Device);
    // Without a view or a data plane, the bounds are left as they were.
    if (!view || !view->DataPlane) return;
    IRECT r = view->DataPlane->Rect();
    // The horizontal span follows the data bridge's pixel view.
    if (view->DataBridge)
    {
        const IRECT data = view->DataBridge->GetPixelViewRect(false);
        r.L = data.L;
        r.R = data.R;
    }
    // The vertical span follows the scale bridge only when the scale is not fixed; otherwise the
    // data plane's own top and bottom are kept.
    if (view->ScaleBridge && !view->ScaleFixed)
    {
        const IRECT scale = view->ScaleBridge->GetPixelViewRect(false);
        r.T = scale.T;
        r.B = scale.B;
    }
    Plane& plane = mCurve.CurvePlane;
    plane.Layout->SetRect(r, true);
    // The plane is clipped to the work area after its layout is set.
    ClipToWorkArea(Device, plane);
    // Only a visible curve is repainted.
    if (!plane.Hidden) mCurve.RePaint();
}

void EnvelopeEditor::SetControlsDrawWeight(float weight)
{
    SetDeviceCurveWeight(mCurve, Device.mAmplitudeCurve, weight);
}

} // namespace ZADRIX
