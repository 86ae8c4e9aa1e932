// The per-frame overlay's control: it covers the whole window above the data area, and drawing all
// of it on every frame would repaint the window on every frame. It asks for a frame only where its
// picture (the rendered kick behind the chain, the global phase line) has changed.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "editor/main_window/z_indexes.h"
#include "framework/graphics/igraphics.h"
#include "plugin/zadrix_pelvonar.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{

namespace
{

// What the overlay shows, compared frame by frame.
struct OverlayPicture
{
    bool Waveform = false;
    DataPixelBridge::View View;
    IRECT WaveRect;
    float Baseline = 0.f, Gain = 0.f, Weight = 0.f;
    bool Envelope = false;
    // Main.OverlayGeneration, so a change in it alone rebuilds the cached layer even when every
    // other field is equal.
    uint64_t Generation = 0;
    bool Phase = false;
    IRECT PhaseRect;
    bool PhaseHover = false;

    // Views count as equal by Z, PSP, PEP, DS and DE only; any other member of View does not
    // count.
    bool operator==(const OverlayPicture& o) const
    {
        const auto sameView = [](const DataPixelBridge::View& a, const DataPixelBridge::View& b)
        { return a.Z == b.Z && a.PSP == b.PSP && a.PEP == b.PEP && a.DS == b.DS && a.DE == b.DE; };
        return Waveform == o.Waveform && sameView(View, o.View) && WaveRect == o.WaveRect &&
               Baseline == o.Baseline && Gain == o.Gain && Weight == o.Weight && Envelope == o.Envelope &&
               Generation == o.Generation && Phase == o.Phase && PhaseRect == o.PhaseRect &&
               PhaseHover == o.PhaseHover;
    }
    // Returns the union of the rectangles of the parts shown, or an empty rectangle when neither
    // part is shown.
    IRECT Area() const
    {
        IRECT area;
        if (Waveform) area = WaveRect;
        if (Phase) area = area.Empty() ? PhaseRect : area.Union(PhaseRect);
        return area;
    }
};

class SirPaintAlotControl final : public Plane::Graphics
{
  public:
    SirPaintAlotControl(ZadrixPelvonar& main, Plane* plane, const IRECT& bounds, int paramIdx)
        : Plane::Graphics(plane, bounds, paramIdx), Main(main)
    {
    }

    // Each animation tick runs PaintTick with the control's graphics, but only while the control
    // is attached to one.
    void Animate() override
    {
        if (IGraphics* g = GetUI()) Main.PaintTick(*g);
    }

    // The rendered kick behind the chain: drawn into a layer once per picture, which every repaint
    // of a part of the window blits while the picture stays.
    void DrawWaveform(IGraphics& g, DataDrawer& drawer)
    {
        const OverlayPicture now = Picture();
        // The layer is rebuilt when there is none, when the graphics no longer holds it, or when
        // the picture differs from the one it was drawn for.
        if (!Cached || !g.CheckLayer(Cached) || !(now == CachedPicture))
        {
            Cached = nullptr;
            const IRECT area = WaveformArea(drawer);
            // An empty area, e.g. when the data's start and end clamp to the same pixel, leaves
            // Cached null and draws nothing for this frame.
            if (!(area.W() > 0.f) || !(area.H() > 0.f)) return;
            g.StartLayer(nullptr, area, true);
            IRECT r = area;
            drawer.DrawData(&g, r, drawer.LayerBlend, nullptr);
            Cached = g.EndLayer();
            CachedPicture = now;
        }
        IBlend blend = drawer.LayerBlend;
        // The layer is blitted at LayerBlend's weight times the drawer's CurrentWeight at the
        // moment of drawing.
        blend.mWeight *= drawer.CurrentWeight;
        g.DrawLayer(Cached, &blend);
    }

    // When the picture changes, the union of the old and new areas is marked dirty, so the old
    // picture is cleared and the new one is drawn; mDirty is set only if one of the two areas is
    // non-empty.
    bool IsDirty() override
    {
        const OverlayPicture now = Picture();
        if (!(now == Last))
        {
            const IRECT before = Last.Area(), after = now.Area();
            AddToDirtyArea(before.Empty() ? after : (after.Empty() ? before : before.Union(after)));
            mDirty = mDirty || !before.Empty() || !after.Empty();
            Last = now;
        }
        return IControl::IsDirty();
    }

  private:
    OverlayPicture Picture() const
    {
        OverlayPicture p;
        // ActiveViewPort must point at a view port whenever the overlay is asked for its picture.
        const ViewPort& port = *Main.ActiveViewPort;
        const DrawAdjusterModel& master = Main.Settings.DrawAdjusterMaster;
        p.Waveform = master.IsOn && port.Drawer.Signal && !port.Drawer.Signal->empty();
        if (p.Waveform)
        {
            p.View = port.DataBridge.CurrentView;
            p.WaveRect = port.Drawer.Rect;
            p.Baseline = port.Drawer.BaselinePosition;
            p.Gain = port.Drawer.Gain;
            p.Weight = master.OnWeight;
            p.Envelope = !master.ModeA;
            p.Generation = Main.OverlayGeneration;
        }
        p.Phase = Main.Settings.UseGlobalPhase && !Main.GPhaseStartPlane.Hidden;
        if (p.Phase)
        {
            // The line sits at GPhaseStartPerc between the view's start and end pixels; e.g. L =
            // 100, W = 1000, PSP = 0, PEP = 0.5 and perc 0.5 give start 100, end 600 and x 350, in
            // a 2-pixel strip from the phase plane's bottom to the scale view's bottom.
            const IRECT area = port.DataPlane.BridgePlane->Rect();
            const double start = area.L + area.W() * port.DataBridge.CurrentView.PSP;
            const double end = area.L + area.W() * port.DataBridge.CurrentView.PEP;
            const float x = static_cast<float>(start + (end - start) * Main.Settings.GPhaseStartPerc);
            p.PhaseRect = IRECT(x - 1.f, Main.GPhaseStartPlane.Rect().B, x + 1.f,
                                port.ScaleBridge.GetPixelViewRect(false).B);
            p.PhaseHover = Main.GPhaseStartPlane.MouseIsOver;
        }
        return p;
    }

    // The drawer's rectangle between the data's start and end pixels, in whole pixels.
    static IRECT WaveformArea(const DataDrawer& drawer)
    {
        // A drawer with no bridge gives an empty area, which DrawWaveform skips.
        if (!drawer.Bridge) return {};
        const IRECT bridge = drawer.Bridge->GetRect();
        double start = drawer.Bridge->DataStartPixel(), end = drawer.Bridge->DataEndPixel();
        if (start > end) std::swap(start, end);
        const double lo = std::max(bridge.L, drawer.Rect.L), hi = std::min(bridge.R, drawer.Rect.R);
        // The clamp is to the overlap of the bridge and the drawer; max(lo, hi) keeps the range
        // valid when they do not overlap, and then both ends fall on lo. For example, with a
        // bridge from 0 to 500, a drawer from 50 to 400 and data from -20.7 to 450.2, the result
        // runs from 50 to 400.
        start = std::trunc(std::clamp(start, lo, std::max(lo, hi)));
        end = std::trunc(std::clamp(end, lo, std::max(lo, hi)));
        return IRECT(static_cast<float>(start), drawer.Rect.T, static_cast<float>(end), drawer.Rect.B);
    }

    ZadrixPelvonar& Main;
    OverlayPicture Last;
    ILayerPtr Cached;
    OverlayPicture CachedPicture;
};

} // namespace

// The overlay draws from its cached layer; any other control draws the drawer directly, after
// marking it for repaint.
void PaintOverlayWaveform(IGraphics& g, IControl& control, DataDrawer& drawer)
{
    if (auto* overlay = dynamic_cast<SirPaintAlotControl*>(&control))
        overlay->DrawWaveform(g, drawer);
    else
    {
        drawer.NeedsRepaint = true;
        drawer.JustPaint(control, g);
    }
}

// The plane's previous control is detached first. The new control takes the plane's rectangle,
// both the plane and its layout point to it, and it is attached at the work area's z position.
void ZadrixPelvonar::AttachSirPaintAlot(IGraphics& g)
{
    SirPaintAlotPlane.Detach();
    auto* control = new SirPaintAlotControl(*this, &SirPaintAlotPlane, SirPaintAlotPlane.Rect(),
                                            SirPaintAlotPlane.ParamIdx);
    SirPaintAlotPlane.Control = control;
    SirPaintAlotPlane.Layout->Control = control;
    g.AttachControl(control, kNoTag, "", Layers.ZI_WORKAREA.Position(g));
}

} // namespace ZADRIX
