// The equaliser editor's callbacks: how mouse, wheel and keyboard gestures reach the bands, the band
// panel and the two view bridges, and the typed entry of band values.

#include <algorithm>
#include <cctype>
#include <cmath>

#include "devices/equalizer/eq_editor.h"
#include "foundation/note_text.h"
#include "foundation/number_text.h"
#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"
#include "ui/hub.h"
#include "ui/text_entry_helper.h"

namespace ZADRIX
{

namespace
{
// Inclusive on all four edges, so a point on the border counts as inside.
bool Contains(const IRECT& r, float x, float y)
{
    return x >= r.L && x <= r.R && y >= r.T && y <= r.B;
}

// Inserts the handler at the front of the list, ahead of those already registered; Append below
// adds at the end instead.
template <class F> void InFront(FuncList<F>& list, F f)
{
    list.insert(list.begin(), std::make_shared<F>(std::move(f)));
}

template <class F> void Append(FuncList<F>& list, F f)
{
    list.push_back(std::make_shared<F>(std::move(f)));
}

// Keeps the centre and scales width and height by factor: 0.8 followed by 1.25 restores the size,
// which is what the fit-view press and release do.
IRECT Scaled(const IRECT& r, float factor)
{
    const float w = r.W() * factor, h = r.H() * factor;
    return IRECT(r.MW() - w / 2.f, r.MH() - h / 2.f, r.MW() + w / 2.f, r.MH() + h / 2.f);
}
} // namespace

void EQGUI::InstallCallbacks()
{
    // The band chain's own hooks: a band added, moved or deleted by the user.
    BandChain.RemoteAddPointEditFunc = [this](SplinePoint* p)
    {
        // A null point passes through unchanged. A new band gets all kAttributeCount attributes
        // zeroed, then bell type, Q 0.707, order 1 and the frequency at its x share.
        // SetCoefficients then computes its filter values; PanelPress also relies on it to create
        // a missing FilterMod.
        if (!p) return p;
        p->dblattri.assign(kAttributeCount, 0.0);
        p->dblattri.shrink_to_fit();
        p->dblattri[kType] = Filter::Bell;
        p->dblattri[kQ] = 0.707;
        p->dblattri[kOrder] = 1;
        p->dblattri[kFrequency] = FrequencyOfX(p->xperc);
        SetCoefficients(p, false, false, false);
        BandChain.UpdatePending = true;
        BandsChanged = true;
        return p;
    };
    BandChain.RemoteMovePointEditFunc = [this](SplinePoint* p)
    {
        // A moved band keeps its other attributes and only its frequency follows the new x; bands
        // without attributes are passed over. The move also flags an edit in progress.
        if (!p || p->dblattri.empty()) return p;
        p->dblattri[kFrequency] = FrequencyOfX(p->xperc);
        IsEditing = true;
        IsEditingFunc();
        SetCoefficients(p, false, false, false);
        BandsChanged = true;
        return p;
    };
    BandChain.RemoteDeletePointEditFunc = [this](SplinePoint* p)
    {
        // The band's FilterMod is removed from FilterMods and its userdata cleared; a band without
        // a FilterMod is still reported as deleted and flags the change.
        if (FilterMod* mod = GetFilterMod(p))
        {
            std::erase_if(FilterMods, [mod](const std::shared_ptr<FilterMod>& m) { return m.get() == mod; });
            p->userdata = nullptr;
        }
        BandChain.UpdatePending = true;
        BandsChanged = true;
        return p;
    };
    ChainEditor.CurvePlane.RePaintFunc = [this] { RePaintSpectrum(); };
    // The curve editor's repairs free the end points' heights; the anchors stay fixed.
    BandChain.UpdateFunc = [this]
    {
        // Chains of fewer than two points have no distinct ends and are left alone.
        if (BandChain.Points.size() < 2) return;
        for (SplinePoint* end : {BandChain.Points.front().get(), BandChain.Points.back().get()})
        {
            end->fixedx = end->fixedy = true;
            end->deleteable = false;
        }
    };

    FreqBridge.Update = [this]
    {
        // One update path: any move of the frequency view refreshes the scale and repaints the
        // chain and keyboard, and the gain bridge takes a copy of the same function.
        UpdateDBScale();
        RePaintPlane(ChainEditor.CurvePlane);
        RePaintPlane(Keys.KeyBoardPlane);
    };
    GainBridge.Update = FreqBridge.Update;
    // The gain bridge's init hook refits the gain range.
    GainBridge.InitFunc = [this] { FitView(false); };

    InstallFrequencyViewCallbacks();
    InstallChainCallbacks();
    InstallScaleCallbacks();
    InstallKeyboardCallbacks();
    InstallPlaneCallbacks();
}

// ---------------------------------------------------------------- the frequency view

void EQGUI::InstallFrequencyViewCallbacks()
{
    // Left-only gestures (left pressed, right not) are forwarded to the chain plane with the
    // chain's own rect, and RemoteStop keeps the view from handling them as well. Anything
    // involving the right button is left to the view.
    Plane& view = *FreqBridgePlane.BridgePlane;
    Plane& chain = ChainEditor.CurvePlane;
    // The left button edits the bands; the right pans and zooms the view.
    InFront<MouseFunc>(
        view.OwnFuncs.MouseDown,
        [&view, &chain](IControl& c, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            if (!mod.L || mod.R) return;
            chain.MouseDown(c, chain, chain.Rect(), x, y, mod);
            view.RemoteStop[kMouseDown] = true;
        });
    InFront<DragFunc>(view.OwnFuncs.MouseDrag,
                      [&view, &chain](IControl& c, Plane&, const IRECT&, float x, float y, float dx, float dy,
                                      const IMouseMod& mod)
                      {
                          if (!mod.L || mod.R) return;
                          chain.MouseDrag(c, chain, chain.Rect(), x, y, dx, dy, mod);
                          view.RemoteStop[kMouseDrag] = true;
                      });
    InFront<MouseFunc>(
        view.OwnFuncs.MouseUp,
        [&view, &chain](IControl& c, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            if (!mod.L || mod.R) return;
            chain.MouseUp(c, chain, chain.Rect(), x, y, mod);
            view.RemoteStop[kMouseUp] = true;
        });
    InFront<MouseFunc>(
        view.OwnFuncs.MouseDouble,
        [&view, &chain](IControl& c, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            if (!mod.L || mod.R) return;
            chain.MouseDouble(c, chain, chain.Rect(), x, y, mod);
            view.RemoteStop[kMouseDouble] = true;
        });
    // The chain hears the pointer's motion through the view.
    InFront<MouseFunc>(
        view.OwnFuncs.MouseOver,
        [this, &view, &chain](IControl& c, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            // The pointer is over the curve area, so the keyboard hover flag is cleared here; the
            // keyboard's own over handler sets it again.
            KeyboardHover = false;
            chain.MouseOver(c, chain, chain.Rect(), x, y, mod);
            RePaintPlane(view);
        });
    InFront<DragFunc>(view.OwnFuncs.MouseWheel,
                      [this, &view, &chain](IControl& c, Plane&, const IRECT&, float x, float y, float dx,
                                            float dy, const IMouseMod& mod)
                      {
                          // With no band current or selected the wheel stays with the view;
                          // otherwise it goes to the chain and stops there.
                          if (!CurrentBand() && !HasSelection()) return;
                          chain.MouseWheel(c, chain, chain.Rect(), x, y, dx, dy, mod);
                          view.RemoteStop[kMouseWheel] = true;
                      });
    Append<DrawFunc>(view.RemoteFuncs.Draw,
                     [this](IGraphics& g, IControl& c, Plane& p, const IRECT&)
                     {
                         // The panel position is recomputed on every view draw, before the panel
                         // is drawn, so it follows the current band.
                         SetFlyingPanelRect();
                         DrawAdjusterPanel(g, c, p);
                     });
    Append<DrawFunc>(view.RemoteFuncs.OnResize,
                     [this](IGraphics&, IControl&, Plane&, const IRECT&) { UpdateDBScale(); });
    Append<DrawFunc>(view.RemoteFuncs.MouseOut,
                     [this, &view, &chain](IGraphics& g, IControl& c, Plane&, const IRECT& r)
                     {
                         RePaintPlane(view);
                         chain.MouseOut(g, c, chain, r);
                         if (!CurrentBand() && !HasSelection())
                             for (KeyBoard::Key& key : Keys.Keys)
                                 key.Pressed = false;
                         RePaintPlane(Keys.KeyBoardPlane);
                     });
}

// ---------------------------------------------------------------- the band chain

void EQGUI::InstallChainCallbacks()
{
    Plane& chain = ChainEditor.CurvePlane;
    // The chain's handlers go in front, so the panel sees each press first; a press that lands on
    // the panel stops the chain's own handling, so no band is grabbed or added.
    InFront<MouseFunc>(chain.OwnFuncs.MouseDown,
                       [this, &chain](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
                       {
                           if (PanelPress(x, y, mod)) chain.RemoteStop[kMouseDown] = true;
                       });
    InFront<DragFunc>(chain.OwnFuncs.MouseDrag,
                      [this, &chain](IControl&, Plane&, const IRECT&, float x, float y, float dx, float dy,
                                     const IMouseMod& mod)
                      {
                          if (PanelDrag(x, y, dx, dy, mod)) chain.RemoteStop[kMouseDrag] = true;
                      });
    InFront<MouseFunc>(chain.OwnFuncs.MouseUp,
                       [this, &chain](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
                       {
                           if (PanelRelease(x, y, mod)) chain.RemoteStop[kMouseUp] = true;
                       });
    InFront<MouseFunc>(
        chain.OwnFuncs.MouseDouble,
        [this, &chain](IControl& c, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            // A right double click goes to the frequency view instead of the chain.
            if (mod.R)
            {
                Plane& view = *FreqBridgePlane.BridgePlane;
                view.MouseDouble(c, view, view.Rect(), x, y, mod);
                chain.RemoteStop[kMouseDouble] = true;
                return;
            }
            // A double click on the panel neither adds nor deletes a band.
            SetFlyingPanelRect();
            if (Contains(PanelRect, x, y)) chain.RemoteStop[kMouseDouble] = true;
        });
    InFront<MouseFunc>(chain.OwnFuncs.MouseOver,
                       [this, &chain](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&)
                       {
                           // While a panel gesture runs, or with the pointer outside the panel,
                           // the chain's own hover handling proceeds.
                           if (PanelPressed || !Contains(PanelRect, x, y)) return;
                           // Over the panel the band under it stays the current one.
                           chain.RemoteStop[kMouseOver] = true;
                           RePaintPlane(chain);
                       });
    InFront<DrawFunc>(chain.OwnFuncs.Draw,
                      [this](IGraphics&, IControl&, Plane&, const IRECT&)
                      {
                          // Bands changed since the last draw trigger one refit here; the flag is
                          // then cleared so later draws skip it.
                          if (BandsChanged)
                          {
                              FitView(false);
                              BandsChanged = false;
                          }
                          RefreshViewRect();
                          SetFlyingPanelRect();
                      });
    // After any chain drag the range is refitted, which does nothing while AutoFit is off.
    Append<DragFunc>(chain.RemoteFuncs.MouseDrag, [this](IControl&, Plane&, const IRECT&, float, float, float,
                                                         float, const IMouseMod&) { FitView(false); });
    Append<MouseFunc>(chain.RemoteFuncs.MouseOver,
                      [this, &chain](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
                      { RePaintPlane(chain); });
    // Only the vertical wheel delta reaches WheelOnBands.
    Append<DragFunc>(chain.RemoteFuncs.MouseWheel,
                     [this](IControl&, Plane&, const IRECT&, float, float, float, float dy, const IMouseMod&)
                     { WheelOnBands(dy); });
}

// ---------------------------------------------------------------- the scale strip and the view buttons

void EQGUI::InstallScaleCallbacks()
{
    Plane& strip = *GainBridgePlane.BridgePlane;
    // A drag on the scale strip switches to a manual range; a double click returns to automatic
    // fitting.
    Append<DragFunc>(strip.RemoteFuncs.MouseDrag, [this](IControl&, Plane&, const IRECT&, float, float, float,
                                                         float, const IMouseMod&) { SetScaleDragged(); });
    Append<MouseFunc>(strip.RemoteFuncs.MouseDouble, [this](IControl&, Plane&, const IRECT&, float, float,
                                                            const IMouseMod&) { ResetScale(); });

    Append<MouseFunc>(FitViewPlane.RemoteFuncs.MouseDown,
                      [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
                      {
                          // Pressing the fit button shrinks it to 80% as feedback; PressFitView
                          // grows it by 1.25 on release, back to its size.
                          FitViewPlane.Layout->SetRect(Scaled(FitViewPlane.Rect(), 0.8f), false);
                          RePaintPlane(FitViewPlane);
                      });
    Append<MouseFunc>(FitViewPlane.RemoteFuncs.MouseUp, [this](IControl&, Plane&, const IRECT&, float, float,
                                                               const IMouseMod&) { PressFitView(); });
    // Toggling the spectrum button repaints the spectrum plane, whose drawing reads the button's
    // state.
    Append<MouseFunc>(SpectrumButton.RemoteFuncs.MouseUp,
                      [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
                      { RePaintPlane(SpectrumPlane); });
}

void EQGUI::SetScaleDragged()
{
    UpdateDBScale();
    // With AutoFit off, later refits from drags and draws leave the user's range alone, and the
    // fit button appears so the user can return to fitting.
    AutoFit = false;
    HideFitView(false);
}

void EQGUI::ResetScale()
{
    UpdateDBScale();
    // AutoFit must be set before FitView, which returns at once while it is false.
    AutoFit = true;
    HideFitView(true);
    FitView(false);
}

void EQGUI::PressFitView()
{
    // Restores the size shrunk on press, then fits with AutoFit already on, in the order FitView
    // needs.
    FitViewPlane.Layout->SetRect(Scaled(FitViewPlane.Rect(), 1.25f), false);
    AutoFit = true;
    FitView(false);
    HideFitView(true);
}

// ---------------------------------------------------------------- the keyboard

void EQGUI::InstallKeyboardCallbacks()
{
    Plane& keys = Keys.KeyBoardPlane;
    // Right-button presses and drags on the keyboard go to the frequency view; left ones move
    // bands to the key under the pointer.
    Append<MouseFunc>(keys.RemoteFuncs.MouseDown,
                      [this](IControl& c, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
                      {
                          if (mod.R)
                          {
                              Plane& view = *FreqBridgePlane.BridgePlane;
                              view.MouseDown(c, view, view.Rect(), x, y, mod);
                              return;
                          }
                          KeyPress(x, y);
                      });
    Append<DragFunc>(
        keys.RemoteFuncs.MouseDrag,
        [this](IControl& c, Plane&, const IRECT&, float x, float y, float dx, float dy, const IMouseMod& mod)
        {
            if (mod.R)
            {
                Plane& view = *FreqBridgePlane.BridgePlane;
                view.MouseDrag(c, view, view.Rect(), x, y, dx, dy, mod);
                return;
            }
            KeyPress(x, y);
        });
    Append<MouseFunc>(keys.RemoteFuncs.MouseUp,
                      [this](IControl& c, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
                      {
                          Plane& view = *FreqBridgePlane.BridgePlane;
                          if (mod.R) view.MouseUp(c, view, view.Rect(), x, y, mod);
                          // The release always repaints the view, whichever button was used.
                          RePaintPlane(view);
                      });
    Append<MouseFunc>(keys.RemoteFuncs.MouseOver,
                      [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
                      {
                          // The view is repainted as the hover flag changes.
                          KeyboardHover = true;
                          if (FreqBridgePlane.BridgePlane) RePaintPlane(*FreqBridgePlane.BridgePlane);
                      });
    Append<DrawFunc>(keys.RemoteFuncs.MouseOut,
                     [this](IGraphics&, IControl&, Plane&, const IRECT&) { KeyboardHover = false; });
}

int EQGUI::KeyUnder(float x, float y) const
{
    // An empty key list gives -1 without asking the keyboard.
    if (Keys.Keys.empty()) return -1;
    return Keys.XYToKeySlot(x, y);
}

void EQGUI::KeyPress(float x, float y)
{
    const int slot = KeyUnder(x, y);
    // Slots outside the key list are ignored.
    if (slot < 0 || static_cast<std::size_t>(slot) >= Keys.Keys.size()) return;
    const double note = Keys.Keys[static_cast<std::size_t>(slot)].Note;
    const double span = HighNote() + 1.0 - LowNote();
    // centre is the middle of the key's slot as a share of the keyboard span: low note 0 and high
    // note 11 give span 12, so note 0 has a centre of 0.5/12, about 0.042.
    const double centre = 0.5 / std::abs(span) + (span != 0.0 ? (note - LowNote()) / span : 0.0);
    // A current band jumps to the key and only that key shows pressed; its frequency is
    // ConcertPitch() / 32 · 2^((note − 9) / 12), so note 69 gives exactly ConcertPitch().
    if (SplinePoint* band = CurrentBand())
    {
        for (std::size_t i = 0; i < Keys.Keys.size(); ++i)
            Keys.Keys[i].Pressed = static_cast<int>(i) == slot;
        band->xperc = centre;
        band->dblattri[kFrequency] = ConcertPitch() / 32.0 * std::pow(2.0, (note - 9.0) / 12.0);
        SetCoefficients(band, false, false, false);
        RepairBandChain();
        BandChain.UserInteracted = true;
        BandChain.EditedFunc();
        RePaintPlane(Keys.KeyBoardPlane);
        return;
    }
    // Without a current band, a selection of two or more moves as a block, so the first selected
    // band lands on the key centre and the spacing stays; a single selected band is left alone.
    const std::vector<SplinePoint*> selection = EditedBands();
    if (selection.size() >= 2)
    {
        ChainEditor.MoveMultiSelectionByPerc(centre - selection.front()->xperc, 0.0);
        for (SplinePoint* band : selection)
            SetCoefficients(band, false, false, false);
        BandChain.UserInteracted = true;
        BandChain.EditedFunc();
    }
}

// ---------------------------------------------------------------- the other planes

void EQGUI::InstallPlaneCallbacks()
{
    Append<DrawFunc>(ScalePlane.RemoteFuncs.Draw,
                     [this](IGraphics& g, IControl&, Plane&, const IRECT& r)
                     {
                         // With DrawScale off, neither the dB scale nor the frequency labels are
                         // drawn.
                         if (!Settings.DrawScale) return;
                         DBScale.Draw(g, true, true);
                         DrawEQFreqs(g, r, TextUnit(1.f));
                     });
    Append<DrawFunc>(SpectrumPlane.RemoteFuncs.Draw,
                     [this](IGraphics& g, IControl&, Plane&, const IRECT& r)
                     {
                         const IRECT plane = FrequencyPlaneRect();
                         // The spectrum is drawn only while the button is in state 1; the band
                         // fills are drawn either way.
                         if (SpectrumButton.GetActiveState() == 1)
                             DrawSpectrum(g, static_cast<float>(FreqBridge.DataStartPixel()), plane.T,
                                          static_cast<float>(FreqBridge.DataEndPixel()), plane.B, r.L, r.R,
                                          Settings.SpectrumActive.Resolve().FirstColor());
                         DrawSingleEQLines(g, r, true);
                     });
    // The button's existing draw handlers are cleared, so only the one below paints it.
    SpectrumButton.RemoteFuncs.Draw.clear();
    Append<DrawFunc>(
        SpectrumButton.RemoteFuncs.Draw,
        [this](IGraphics& g, IControl&, Plane&, const IRECT& r)
        {
            const bool on = SpectrumButton.GetActiveState() == 1;
            // The background's corner radius is 15% of the height, and the spectrum is drawn into
            // the inner 80% rect in the active or inactive colour.
            g.FillRoundRect(Settings.SpectrumButtonBG.Resolve().FirstColor(), r, 0.15f * r.H());
            const IRECT inner = Scaled(r, 0.8f);
            DrawSpectrum(g, inner.L, inner.T, inner.R, inner.B, inner.L, inner.R,
                         (on ? Settings.SpectrumActive : Settings.SpectrumInactive).Resolve().FirstColor());
        });
    Append<DrawFunc>(FitViewPlane.RemoteFuncs.Draw,
                     [this](IGraphics& g, IControl&, Plane&, const IRECT& r)
                     {
                         g.FillRoundRect(Settings.FitViewBG.Resolve().FirstColor(), r, 0.2f * r.W());
                         g.DrawRoundRect(Settings.FitViewBorder.Resolve().FirstColor(), r, 0.2f * r.W());
                         if (FitViewIcon) FitViewIcon->Draw(g, r, nullptr, 0.8f, 0.5f, 0.5f, false);
                     });
}

// ---------------------------------------------------------------- the band panel's gestures

bool EQGUI::PanelPress(float x, float y, const IMouseMod& mouse)
{
    // PanelRow is reset first, so a press that misses the panel leaves no row active.
    PanelRow = kNoRow;
    if (!CurrentBand() && !HasSelection()) return false;
    SetFlyingPanelRect();
    if (!Contains(PanelRect, x, y)) return false;
    PanelRow = PanelRowAt(x, y);
    PanelPressed = true;
    PanelDragged = false;
    // Bindings are rebuilt on every press, one per edited band, each set up against the band's
    // FilterMod values and loaded from its attributes.
    PanelBindings.clear();
    IGraphics* g = HubPtr ? HubPtr->GetUI() : nullptr;
    const bool single = CurrentBand() != nullptr;
    for (SplinePoint* band : EditedBands())
    {
        // A band without a FilterMod gets one through SetCoefficients before it is dereferenced
        // below.
        if (!GetFilterMod(band)) SetCoefficients(band, false, false, false);
        FilterMod& values = *GetFilterMod(band);
        auto b = std::make_unique<BandBindings>();
        b->Band = band;
        const std::vector<double>& a = band->dblattri;
        SetupFreq(b->Frequency, values.Frequency,
                  static_cast<int>(single ? Keys.KeyBoardPlane.Rect().W() : ChainPlaneRect().H()));
        b->Frequency.SetValue(a[kFrequency], true);
        SetupGain(b->Gain, values.Gain);
        b->Gain.SetValue(a[kGain], true);
        SetupQ(b->Q, values.Q);
        b->Q.SetValue(a[kQ], true);
        SetupOrder(b->Order, values.Order);
        b->Order.SetValue(a[kOrder], true);
        // Cut bands are the low-pass and high-pass types, and for them the Q row drives the Gain
        // binding.
        const bool cut = a[kType] == double(Filter::LowPass) || a[kType] == double(Filter::HighPass);
        switch (PanelRow)
        {
        case kFrequencyPress:
        case kNotePress:
            b->Frequency.OnMouseDown(g, x, y, mouse);
            break;
        case kGainPress:
            b->Gain.OnMouseDown(g, x, y, mouse);
            break;
        case kQPress:
            (cut ? b->Gain : b->Q).OnMouseDown(g, x, y, mouse);
            break;
        case kOrderPress:
            b->Order.OnMouseDown(g, x, y, mouse);
            break;
        default:
            break;
        }
        PanelBindings.push_back(std::move(b));
    }
    return true;
}

void EQGUI::ApplyBinding(BandBindings& b, int row)
{
    SplinePoint* band = b.Band;
    std::vector<double>& a = band->dblattri;
    // Each row writes one attribute from its binding and recomputes the band with the matching
    // SetCoefficients flag: the first flag for gain, the second for frequency, the third for Q.
    // Type and mute rows write nothing.
    const bool cut = a[kType] == double(Filter::LowPass) || a[kType] == double(Filter::HighPass);
    switch (row)
    {
    case kFrequencyPress:
    case kNotePress:
        a[kFrequency] = b.Frequency.GetValue(true);
        SetCoefficients(band, false, true, false);
        break;
    case kGainPress:
        a[kGain] = b.Gain.GetValue(true);
        SetCoefficients(band, true, false, false);
        break;
    case kQPress:
        if (cut)
        {
            // A cut band's row drags its level at the cut-off, from which its Q follows.
            a[kGain] = b.Gain.GetValue(true);
            SetCoefficients(band, true, false, false);
        }
        else
        {
            a[kQ] = b.Q.GetValue(true);
            SetCoefficients(band, false, false, true);
        }
        break;
    case kOrderPress:
        a[kOrder] = b.Order.GetValue(true);
        SetCoefficients(band, false, false, false);
        break;
    default:
        break;
    }
}

bool EQGUI::PanelDrag(float x, float y, float dx, float dy, const IMouseMod& mouse)
{
    SetFlyingPanelRect();
    // A drag counts only after a panel press that found bands.
    if (!PanelPressed || (!CurrentBand() && !HasSelection() && PanelBindings.empty())) return false;
    IsEditing = true;
    IsEditingFunc();
    PanelDragged = true;
    for (const auto& b : PanelBindings)
    {
        if (!b || !b->Band) continue;
        const bool cut = b->Band->dblattri[kType] == double(Filter::LowPass) ||
                         b->Band->dblattri[kType] == double(Filter::HighPass);
        switch (PanelRow)
        {
        case kFrequencyPress:
        case kNotePress:
            b->Frequency.OnMouseDrag(x, y, dx, dy, mouse);
            break;
        case kGainPress:
            b->Gain.OnMouseDrag(x, y, dx, dy, mouse);
            break;
        case kQPress:
            (cut ? b->Gain : b->Q).OnMouseDrag(x, y, dx, dy, mouse);
            break;
        case kOrderPress:
            b->Order.OnMouseDrag(x, y, dx, dy, mouse);
            break;
        default:
            // Type and mute rows skip the binding update, yet the drag is still reported as an
            // edit below.
            continue;
        }
        ApplyBinding(*b, PanelRow);
    }
    BandChain.UpdatePending = true;
    BandChain.UserInteracted = true;
    BandChain.EditedFunc();
    BandsChanged = true;
    return true;
}

bool EQGUI::PanelRelease(float x, float y, const IMouseMod&)
{
    // Only a press that started on the panel is finished here.
    if (!PanelPressed) return false;
    IsEditing = true;
    IsEditingFunc();
    const int row = PanelRow;
    if (row >= kFrequencyPress && row <= kOrderPress)
    {
        // A drag is applied once more on release, so the final binding values reach the bands.
        if (PanelDragged)
            for (const auto& b : PanelBindings)
                if (b && b->Band) ApplyBinding(*b, row);
        // A click without a drag opens text entry for the first bound band, which needs the hub's
        // TextEntry.
        if (!PanelDragged && !PanelBindings.empty() && HubPtr && HubPtr->TextEntry)
        {
            // A click types the row's value.
            const SplinePoint* band = PanelBindings.front()->Band;
            const std::vector<double>& a = band->dblattri;
            // Maps press values to panel rows: kFrequencyPress 1 to kFrequencyRow, kNotePress 2 to
            // kNoteRow, kGainPress 3 to kGainRow, kQPress 4 to kQRow and kOrderPress 5 to
            // kOrderRow.
            static constexpr int kKindOfRow[] = {0, kFrequencyRow, kNoteRow, kGainRow, kQRow, kOrderRow};
            IRECT box = Settings.PanelStyle.GetRadiusAndBorderPaddedRect(GetBandOptionsRect(kKindOfRow[row]),
                                                                         nullptr, true);
            // The frequency entry box is narrowed to the middle 80% of its row's width.
            if (row == kFrequencyPress)
                box = IRECT(box.MW() - 0.4f * box.W(), box.T, box.MW() + 0.4f * box.W(), box.B);
            std::string text;
            switch (row)
            {
            case kFrequencyPress:
                text = NumToString(a[kFrequency], 2, false);
                break;
            case kNotePress:
                text = NoteNumberToString(NoteOfFrequency(a[kFrequency]), false, 0);
                break;
            case kGainPress:
                // Gain text comes from the band's y share through LevelOfY, not from the gain
                // attribute, and carries a dB suffix.
                text = NumToString(LevelOfY(band->yperc), 2, false) + "dB";
                break;
            case kQPress:
                text = NumToString(a[kQ], 2, false);
                break;
            default:
                text = NumToString(static_cast<int>(a[kOrder]));
                break;
            }
            if (FilterMod* values = GetFilterMod(band))
                values->TextEntryOpen[static_cast<std::size_t>(row)] = true;
            // The row is captured for the completion handler, which applies the text, then
            // deselects all bands, repairs the chain and refits.
            FPRTextEntry = [this, row](const std::string& typed) { ApplyPanelText(row, typed); };
            const IText style(14.f, Settings.AdjusterText.Resolve().FirstColor(), "Roboto-Regular");
            HubPtr->TextEntry->Create(
                this, box, text, style,
                [this](const char* typed)
                {
                    FPRTextEntry(typed ? typed : "");
                    ChainEditor.DeselectAll();
                    BandChain.UpdatePending = true;
                    RepairBandChain();
                    FitView(false);
                },
                Settings.PanelStyle.Radius, 0.f, IPattern(Settings.AdjusterActive.Resolve().FirstColor()));
        }
    }
    else if (row == kTypePress)
    {
        // A negative type means the release missed every type icon, and no band changes.
        const int type = GetBandTypeWasSwitched(x, y);
        if (type >= 0)
            for (const auto& b : PanelBindings)
                if (b && b->Band)
                {
                    b->Band->dblattri[kType] = type;
                    SetCoefficients(b->Band, false, false, false);
                }
    }
    else if (row == kMutePress && !PanelBindings.empty() && PanelBindings.front()->Band)
    {
        // Every band takes the opposite of the first band's state.
        const double off = PanelBindings.front()->Band->dblattri[kOff] == 0.0 ? 1.0 : 0.0;
        for (const auto& b : PanelBindings)
            if (b && b->Band) b->Band->dblattri[kOff] = off;
    }
    // Every finished panel gesture ends here, whatever the row.
    AfterPanelEdit();
    return true;
}

void EQGUI::AfterPanelEdit()
{
    // Only a press on a row (any value from kFrequencyPress up) repairs the chain; the editing
    // state, row and press flag are then reset for the next gesture.
    if (PanelRow >= kFrequencyPress) RepairBandChain();
    IsEditing = false;
    PanelRow = kNoRow;
    FitView(false);
    PanelPressed = false;
    BandChain.UpdatePending = true;
    BandChain.UserInteracted = true;
    BandChain.EditedFunc();
    RefreshRequest = true;
}

void EQGUI::ApplyPanelText(int row, const std::string& typed)
{
    for (const auto& b : PanelBindings)
    {
        // A band may have gone while the entry was open; only bands still in the chain take the value.
        const bool present = b && std::any_of(BandChain.Points.begin(), BandChain.Points.end(),
                                              [&](const auto& p) { return p.get() == b->Band; });
        if (!present) continue;
        // The band's entry flags are all cleared once its entry completes.
        if (FilterMod* values = GetFilterMod(b->Band)) values->TextEntryOpen.fill(false);
        // Frequency and note rows accept either note text or a number, lowercased first so
        // TextEntryIsNote sees one case. Note text maps through the same pitch formula as
        // KeyPress; unreadable, non-finite or non-positive values leave the band as it is.
        if (row == kFrequencyPress || row == kNotePress)
        {
            std::string text = typed;
            std::transform(text.begin(), text.end(), text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            double hz = 0.0;
            if (TextEntryIsNote(text))
            {
                const double note = StringToNoteNumber(text);
                hz = ConcertPitch() / 32.0 * std::pow(2.0, (note - 9.0) / 12.0);
            }
            else if (!VarChanger::ReadTypedNumber(text, hz))
                continue;
            if (!std::isfinite(hz) || hz <= 0.0) continue;
            b->Frequency.SetValue(hz, true);
        }
        else if (row == kGainPress)
            b->Gain.OnTextEntryCompletion(typed);
        else if (row == kQPress)
        {
            const bool cut = b->Band->dblattri[kType] == double(Filter::LowPass) ||
                             b->Band->dblattri[kType] == double(Filter::HighPass);
            if (cut)
            {
                // The typed Q places a cut band's level through its table.
                double q = 0.0;
                // A cut band's typed Q is clamped to kMinQ..kMaxQ, written directly and recomputed
                // with the Q flag; the continue skips ApplyBinding, which would write the gain
                // from the Gain binding instead.
                if (!VarChanger::ReadTypedNumber(typed, q) || !(q > 0.0)) continue;
                b->Band->dblattri[kQ] = std::clamp(q, kMinQ, kMaxQ);
                SetCoefficients(b->Band, false, false, true);
                continue;
            }
            b->Q.OnTextEntryCompletion(typed);
        }
        else if (row == kOrderPress)
            b->Order.OnTextEntryCompletion(typed);
        // Other rows go through their binding and ApplyBinding, as a drag of that row would.
        ApplyBinding(*b, row);
    }
    BandChain.UserInteracted = true;
    BandChain.EditedFunc();
    RefreshRequest = true;
}

void EQGUI::WheelOnBands(float delta)
{
    for (SplinePoint* band : EditedBands())
    {
        std::vector<double>& a = band->dblattri;
        const bool cut = a[kType] == double(Filter::LowPass) || a[kType] == double(Filter::HighPass);
        // Each wheel unit moves by a fifth: a delta of 1 adds 0.2 dB to a cut band's gain, clamped
        // to ±kPanelGainRange (30 dB), or 0.2 to another band's Q, clamped to kMinQ..kMaxQ.
        if (cut)
        {
            a[kGain] = std::clamp(a[kGain] + delta / 5.0, -kPanelGainRange, kPanelGainRange);
            SetCoefficients(band, true, false, false);
        }
        else
        {
            a[kQ] = std::clamp(a[kQ] + delta / 5.0, kMinQ, kMaxQ);
            SetCoefficients(band, false, false, true);
        }
    }
    BandChain.UpdatePending = true;
    BandChain.UserInteracted = true;
    BandChain.EditedFunc();
}

} // namespace ZADRIX
