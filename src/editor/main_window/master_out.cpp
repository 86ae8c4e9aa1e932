// The master-out block's controls beside the gain and the limiter: the velocity sensitivity, the
// master oscillogram's adjuster ("B:StrokeFill") with the graph-style pictures every adjuster
// draws, and the area that resets the devices' views.
#include <algorithm>
#include <cmath>

#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager_editor.h"
#include "editor/main_window/callbacks.h"
#include "editor/main_window/master_out_text.h"
#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "plugin/zadrix_pelvonar.h"
#include "ui/cursor_animation.h"
#include "ui/hub.h"
#include "ui/image_manager.h"
#include "ui/plane_graphics.h"
#include "ui/tool_tips.h"
#include "ui/widgets/text_unit.h"

namespace ZADRIX
{

using namespace MainWindowCallbacks;

namespace
{

const IColor kResetColor(255, 0x4d, 0x3f, 0x7b); // "#4d3f7b"

// Returns a w by h rectangle centred on r; e.g. r = (0, 0, 10, 4) with w = 2 and h = 1 gives (4,
// 1.5, 6, 2.5).
IRECT Centred(const IRECT& r, float w, float h)
{
    return IRECT(r.MW() - w / 2.f, r.MH() - h / 2.f, r.MW() + w / 2.f, r.MH() + h / 2.f);
}

} // namespace

// Builds the velocity-sensitivity variable under the limiter's second plane as a double changer on
// VelocitySensitivity. Every change, whether typed or dragged, goes through VelocityChangedFunc to
// the parameters and back, and the variable's picture is the label drawn by DrawVelocityLabel.
void ZadrixPelvonar::SetupVelocityControl()
{
    Hub* hub = HubPtr.get();
    Variable& v = VelocityVariable;
    v.ConstructAndRegister(hub, "V:Velocity", -1, nullptr, &ButtonStyle, LimiterPlane2.Layout.get(), true);
    v.RemoteFunctions();
    v.Changer.Kind = VarChanger::kDouble;
    v.Changer.DoubleTarget = &VelocitySensitivity;
    // The percent is stored, ChangeVelocitySensitivity runs, and the value is read back, so the
    // field shows what the parameter holds after the change and not necessarily the value that was
    // entered.
    VelocityChangedFunc = [this]
    {
        Parameters.VelocitySensitivityPercent.store(VelocitySensitivity);
        Parameters.ChangeVelocitySensitivity();
        VelocitySensitivity = Parameters.VelocitySensitivityPercent.load();
    };
    v.Changer.ChangeFunc = &VelocityChangedFunc;
    // The changer's range is 0 to 100, matching the whole percent that VelocityText shows.
    v.Changer.Setup(0.0, 100.0, 0.0, 0, 200);
    v.Style.BGColor.Alias = &Colors["MasterOut.Velocity.BG"];
    v.Style.BorderColor.Alias = &Colors["MasterOut.Velocity.Border"];
    v.Style.TextColor.Alias = &Colors["MasterOut.Gain.Color"];
    v.Style.Shades[0] = ZadrixColor(COLOR_TRANSPARENT);
    v.Style.Shades[2].Alias = &Colors["MasterOut.Velocity.Slider"];
    // The variable's own text is off because DrawVelocityLabel draws "VEL " and the value itself.
    v.DrawText = false;
    // Inserted at the front so the label draws first; it runs the remote draw functions itself,
    // confined to the bottom tenth, and then sets RemoteStop[kDraw].
    v.OwnFuncs.Draw.insert(
        v.OwnFuncs.Draw.begin(),
        Draw([this](IGraphics& g, IControl& c, Plane& p, const IRECT& r) { DrawVelocityLabel(g, c, p, r); }));
    v.RemoteFuncs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, float, float, const IMouseMod&)
        {
            // Every step reaches the host at once, in whole percent.
            VelocitySensitivity = std::trunc(VelocityVariable.Changer.GetValue(true));
            // std::trunc drops the fraction toward zero, e.g. 42.7 becomes 42, before the change
            // is pushed.
            VelocityChangedFunc();
        }));
}

// Draws the label into a layer that is blended at OverlayOpacity; nothing is drawn while the
// changer's text entry is open, so the label never sits over the entry.
void ZadrixPelvonar::DrawVelocityLabel(IGraphics& g, IControl& c, Plane& p, const IRECT& r)
{
    if (VelocityVariable.Changer.TextEntryOpen) return;
    g.StartLayer(nullptr, r);
    IText style = p.Style.TextStyle;
    style.mFGColor = Resolved(p.Style.TextColor);
    // The size is the one that fits "VEL 100%", the widest text, into the right 83 % of the
    // rectangle, so the font does not change size as the value changes.
    style = GetTextStyleFitInRect(g, IRECT(r.R - 0.83f * r.W(), r.T, r.R, r.B), "VEL 100%", &style, 1.f);
    // A non-finite size or one below 1, e.g. from a rectangle with no height, is raised to 1.
    if (!std::isfinite(style.mSize) || style.mSize < 1.f) style.mSize = 1.f;
    IRECT labelBounds, valueBounds;
    const float a = MeasureText(g, style, "VEL ", labelBounds);
    const float b = MeasureText(g, style, "100%", valueBounds);
    const float ha = labelBounds.H(), hb = valueBounds.H();
    const float mid = r.T + r.H() / 2.f;
    // The value box is as wide as "100%" (not the value shown), right at r.R and vertically
    // centred; the label box sits directly to its left, centred on the same middle, and far
    // alignment keeps both texts against their right edges.
    const IRECT value(r.R - b, mid - hb / 2.f, r.R, mid + hb / 2.f);
    const IRECT label(value.L - a, value.MH() - ha / 2.f, value.L, value.MH() + ha / 2.f);
    IText near = style;
    near.mAlign = EAlign::Far;
    g.DrawText(near, "VEL ", label);
    g.DrawText(near, VelocityText(VelocitySensitivity).c_str(), value);
    // The sign fills the space from r.L to the label's left edge, over the middle 80 % of the
    // label's height.
    if (DrawVeloSign) DrawVeloSign(g, IRECT(r.L, label.T + 0.1f * ha, label.L, label.T + 0.9f * ha));
    // The variable's own bar, in the bottom tenth only.
    p.CallRemoteDrawFuncs(g, c, p, IRECT(r.L, r.B - 0.1f * r.H(), r.R, r.B), 0, 0);
    p.RemoteStop[kDraw] = true;
    ILayerPtr layer = g.EndLayer();
    // OverlayOpacity is clamped to [0, 1] before it becomes the layer's weight.
    const IBlend blend(EBlend::Default, std::clamp(OverlayOpacity, 0.f, 1.f));
    g.DrawLayer(layer, &blend);
}

// Slots 0 and 1 draw the filled and line pictures, which are loaded only when the hub has an image
// manager; a picture that is not loaded leaves its slot drawing nothing. Slot 2 draws a thin bar
// for the off state, and the master look points at all three.
void ZadrixPelvonar::SetupGraphStyles()
{
    Hub* hub = HubPtr.get();
    if (hub->ImageMan)
    {
        LineGraphImage = hub->ImageMan->Load("linegraph.svg", false);
        FilledGraphImage = hub->ImageMan->Load("filledgraph.svg", false);
    }
    auto image = [](ImageManager::Image* picture)
    {
        return [picture](IGraphics& g, const IRECT& r, const IBlend& blend)
        {
            if (picture) picture->Draw(g, r, &blend, 0.9f, 0.5f, 0.5f, false);
        };
    };
    GraphStyleDrawFuncs[0] = image(FilledGraphImage);
    GraphStyleDrawFuncs[1] = image(LineGraphImage);
    GraphStyleDrawFuncs[2] = [this](IGraphics& g, const IRECT& r, const IBlend& blend)
    {
        // The bar is 90 % of the width and 1 pixel high, and its corner radius is half the smaller
        // side, so both ends are fully round.
        const IRECT bar = Centred(r, 0.9f * r.W(), 1.f);
        g.FillRoundRect(Resolved(Colors["Menu.SVGIcons"]), bar, 0.5f * std::min(bar.W(), bar.H()), &blend);
    };
    // The look keeps pointers into GraphStyleDrawFuncs, so that array must stay at its address for
    // as long as the look is drawn.
    DrawAdjuster& look = DrawAdjusterMasterLook;
    look.HubPtr = hub;
    look.DrawFuncA = &GraphStyleDrawFuncs[0];
    look.DrawFuncB = &GraphStyleDrawFuncs[1];
    look.DrawFuncOff = &GraphStyleDrawFuncs[2];
    look.LampAreaColor.Alias = &Colors["MasterOut.DrawAdj.BG"];
    look.BarColor.Alias = &Colors["MasterOut.DrawAdj.OnOff"];
    look.LampOnColor.Alias = &Colors["MasterOut.DrawAdj.On"];
    look.LampOffColor.Alias = &Colors["MasterOut.DrawAdj.Off"];
}

// The plane hands drawing to DrawAdjusterModelWith and hands its mouse-down, mouse-up and drag to
// Settings.DrawAdjusterMaster. A toggle on mouse up marks the work state changed and publishes the
// state cache.
void ZadrixPelvonar::SetupStrokeFill()
{
    Hub* hub = HubPtr.get();
    Plane& p = StrokeFillPlane;
    p.ConstructAndRegister(hub, "B:StrokeFill", -1, nullptr, &ButtonStyle, LimiterPlane2.Layout.get(), true);
    p.DrawStyleEnabled = false;
    p.DragThreshold = 10;
    // master is a reference into Settings, and the lambdas capture it by reference, so Settings
    // must outlive the plane's functions.
    DrawAdjusterModel& master = Settings.DrawAdjusterMaster;
    p.RemoteFuncs.Draw.push_back(Draw(
        [this, &master](IGraphics& g, IControl&, Plane&, const IRECT& r)
        {
            const float none = std::numeric_limits<float>::lowest();
            DrawAdjusterModelWith(DrawAdjusterMasterLook, master, g, r, IRECT(none, none, none, none));
        }));
    p.RemoteFuncs.MouseOver.push_back(Mouse([](IControl&, Plane& plane, const IRECT&, float, float,
                                               const IMouseMod&) { plane.RePaint(nullptr); }));
    p.RemoteFuncs.MouseOverOnce.push_back(Mouse(
        [this](IControl&, Plane& plane, const IRECT&, float, float, const IMouseMod&)
        {
            if (HubPtr->Cursor) HubPtr->Cursor->SetDrawArrows(plane.Rect());
        }));
    p.RemoteFuncs.MouseDown.push_back(Mouse([&master](IControl&, Plane&, const IRECT&, float x, float y,
                                                      const IMouseMod&) { master.MouseDown(x, y); }));
    p.RemoteFuncs.MouseUp.push_back(Mouse(
        [this, &master](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&)
        {
            master.MouseUp(x, y);
            // Toggled is read and cleared here, so each toggle publishes once; while LoadingDepth
            // is nonzero the flag is still cleared but nothing is marked.
            const bool changed = master.Toggled;
            master.Toggled = false;
            if (changed && State.LoadingDepth == 0)
            {
                State.WorkStateChanged = true;
                State.PublishStateCache(true);
            }
        }));
    p.RemoteFuncs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this, &master](IControl&, Plane& plane, const IRECT&, float, float, float, float dy,
                        const IMouseMod&)
        {
            // One drag unit is kDragUnitTextSizes text units, so the drag's feel scales with the
            // editor's text size.
            master.DragWeight(plane.DragStarted, dy,
                              DrawAdjusterModel::kDragUnitTextSizes * TextUnit(HubPtr.get(), 1.f));
        }));
}

// The plane is invisible until hovered, when it shows a rounded outline with "Reset Views", shrunk
// to 90 % while pressed. Mouse up resets every view of the chain on show and adds an undo state.
void ZadrixPelvonar::SetupViewControl()
{
    Hub* hub = HubPtr.get();
    Plane& p = ViewControlPlane;
    p.ConstructAndRegister(hub, "P_ViewControl:", -1, nullptr, &ButtonStyle, LimiterPlane2.Layout.get(),
                           true);
    p.DrawStyleEnabled = false;
    p.RemoteFuncs.Draw.push_back(Draw(
        [this](IGraphics& g, IControl&, Plane& plane, const IRECT& rect)
        {
            if (!plane.MouseIsOver) return;
            const IRECT r = plane.MouseIsDown ? rect.GetScaledAboutCentre(0.9f) : rect;
            g.DrawRoundRect(kResetColor, r, 0.2f * std::min(r.W(), r.H()), nullptr,
                            0.025f * TextUnit(HubPtr.get(), 1.f));
            IText text = TextStyleWhite;
            text.mFGColor = kResetColor;
            DrawTextInsideRect(g, r, "Reset Views", text, nullptr, 0.8f);
        }));
    p.RemoteFuncs.MouseUp.push_back(Mouse(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            DeviceManager& chain =
                WaveSwitch.SwitchButton.GetActiveState() != 0 ? WaveDesignerChain : MainChain;
            if (chain.mEditor) chain.mEditor->ResetAllViews();
            State.AddUndoState(nullptr);
        }));
    p.RemoteFuncs.MouseOver.push_back(Mouse([](IControl&, Plane& plane, const IRECT&, float, float,
                                               const IMouseMod&) { plane.RePaint(nullptr); }));
    p.RemoteFuncs.MouseOver.push_back(Mouse(
        [this](IControl&, Plane& plane, const IRECT&, float x, float y, const IMouseMod&)
        {
            // The tooltip is set only while the pointer is inside the plane and the hub has a
            // SetToolTip function.
            if (plane.Rect().Contains(x, y) && HubPtr->SetToolTip)
                HubPtr->SetToolTip(plane.Rect(),
                                   "Resets all device oscillogram settings to their initial state");
        }));
}

} // namespace ZADRIX
