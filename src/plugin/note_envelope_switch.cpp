/*
 * Draws the envelope's switch and handles its mouse input. Layout splits the switch's rectangle
 * into a preview on the left 65 % and an ON/OFF button on the right 30 %, leaving a gap between
 * them. Draw builds the hover highlight, the curve preview and the box into one layer, blended at
 * the master-output opacity. A mouse-up either asks the panel to open or close, which the
 * envelope's OnIdle serves, or toggles the envelope and publishes. Construct links switch and
 * envelope both ways, and each destructor undoes its side.
 */
#include <algorithm>
#include <cfloat>
#include <memory>

#include "framework/graphics/igraphics.h"
#include "plugin/note_envelope_editor.h"
#include "theme/palette/palette.h"
#include "ui/hub.h"

namespace ZADRIX
{

namespace
{
constexpr float kPreviewShare = 0.65f;
constexpr float kButtonShare = 0.3f;
// A hovered button is drawn at 99 % of the button's width instead of 90 %, so it seems to grow
// under the pointer.
constexpr float kButtonScaleHovered = 0.99f;
constexpr float kButtonScale = 0.9f;
constexpr float kHoverWeight = 0.5f;
} // namespace

NoteEnvelope::AttachSwitch::~AttachSwitch()
{
    // The envelope repaints its switch: it must not reach one that is gone.
    if (Envelope && Envelope->Switch == this) Envelope->Switch = nullptr;
}

void NoteEnvelope::AttachSwitch::Construct(Hub* hub, NoteEnvelope* envelope, const std::string& name,
                                           Plane* parent, bool)
{
    HubPtr = hub;
    Envelope = envelope;
    // The envelope learns its switch here, so its repaints reach this plane.
    if (envelope) envelope->Switch = this;
    SwitchPlane.ConstructAndRegister(hub, name + ":Plane", -1, nullptr, nullptr,
                                     parent ? parent->Layout.get() : nullptr, false);
    SwitchPlane.DrawStyleEnabled = false;

    PlaneFuncs& f = SwitchPlane.RemoteFuncs;
    f.Draw.push_back(
        std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT& r) { Draw(g, r); }));
    f.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&) { MouseUp(x, y); }));
    f.OnResize.push_back(
        std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT& r) { Layout(r); }));
    f.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&) { MouseOver(x, y); }));
    // The first layout uses the plane's present rectangle; later ones come with each resize.
    Layout(SwitchPlane.Rect());
}

float NoteEnvelope::AttachSwitch::Opacity() const
{
    // Without the main window's value, the default of 0.95 is used. Either value is clamped into
    // 0..1.
    return std::clamp(MasterOutOpacity ? *MasterOutOpacity : kDefaultMasterOutOpacity, 0.f, 1.f);
}

void NoteEnvelope::AttachSwitch::Layout(const IRECT& r)
{
    // With a width of 100, the preview runs L..L + 65 and the button R - 30..R.
    PreviewRect = IRECT(r.L, r.T, r.L + kPreviewShare * r.W(), r.B);
    ButtonRect = IRECT(r.R - kButtonShare * r.W(), r.T, r.R, r.B);
}

void NoteEnvelope::AttachSwitch::Draw(IGraphics& g, const IRECT& r)
{
    if (!Envelope) return;
    NoteEnvelope& env = *Envelope;
    const IRECT area(std::max(r.L, 0.f), std::max(r.T, 0.f), std::min(r.R, static_cast<float>(g.Width())),
                     std::min(r.B, static_cast<float>(g.Height())));
    // A switch lying wholly off the graphics draws nothing.
    if (!(area.W() > 0.f) || !(area.H() > 0.f)) return;
    ZadrixColor curve = env.Colors["MasterOut.NoteEnv.Curve"];
    // The envelope's CurveColor is refreshed here too, as the box drawn below reads it.
    env.CurveColor = curve.Resolve().FirstColor();
    const bool on = env.Model.IsOnRequested();
    const FloatPoint& mouse = SwitchPlane.MousePos;
    const bool overPreview = SwitchPlane.MouseIsOver && PreviewRect.ContainsEdges(mouse.x, mouse.y);
    const bool overButton = SwitchPlane.MouseIsOver && ButtonRect.ContainsEdges(mouse.x, mouse.y);

    g.StartLayer(nullptr, area);
    if (overPreview)
    {
        const IColor c = env.CurveColor;
        const IBlend half(EBlend::Default, kHoverWeight);
        // On hover, the preview is filled with the curve colour at half its channel values and
        // blended at half weight.
        g.FillRoundRect(IPattern(IColor(c.A, c.R / 2, c.G / 2, c.B / 2)), PreviewRect,
                        0.2f * std::min(PreviewRect.W(), PreviewRect.H()), &half);
    }

    // The envelope curve over its whole range, drawn into the preview.
    g.StartLayer(nullptr, area);
    const IPattern pattern(env.CurveColor);
    const float thickness = 0.05f * env.TextSize();
    env.EditorCurve.DrawBezierLines(g, true, &pattern, &thickness, -DBL_MAX, DBL_MAX, &PreviewRect);
    ILayerPtr preview = g.EndLayer();
    const IBlend previewBlend(EBlend::Default, on ? kOnWeight : kOffWeight);
    g.DrawLayer(preview, &previewBlend);

    const float scale = overButton ? kButtonScaleHovered : kButtonScale;
    // The box is scaled in width only, so it keeps the switch's full height.
    const IRECT box = ButtonRect.GetScaledAboutCentre(scale, 1.f);
    env.DrawOnSwitch(g, on, on ? "ON" : "OFF", &box);

    ILayerPtr whole = g.EndLayer();
    // Everything is blended together at the master-output opacity.
    const IBlend outer(EBlend::Default, Opacity());
    g.DrawLayer(whole, &outer);
}

void NoteEnvelope::AttachSwitch::MouseUp(float x, float y)
{
    if (!Envelope) return;
    NoteEnvelope& env = *Envelope;
    // The preview only sets a request flag; the panel opens or closes at the envelope's next
    // OnIdle.
    if (PreviewRect.ContainsEdges(x, y))
    {
        if (env.IsOpen())
            env.CloseRequested = true;
        else
            env.OpenRequested = true;
    }
    else if (ButtonRect.ContainsEdges(x, y))
    {
        env.SetOnOff(!env.Model.IsOnRequested());
        env.Model.MarkStateChanged();
        env.Model.RequestPublish();
    }
}

void NoteEnvelope::AttachSwitch::MouseOver(float x, float y)
{
    if (HubPtr)
    {
        if (PreviewRect.ContainsEdges(x, y))
            HubPtr->SetToolTip(PreviewRect, kPreviewTip);
        else if (ButtonRect.ContainsEdges(x, y))
            HubPtr->SetToolTip(ButtonRect, kButtonTip);
    }
    // The switch repaints on every mouse move, so the hover states follow the pointer.
    SwitchPlane.RePaint(nullptr);
}

} // namespace ZADRIX
