// Where a device's planes go, in which drawing order they are attached, and when they show.

#include <algorithm>

#include "curves/data_pixel_bridge.h"
#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_automation_editor.h"
#include "devices/chain/device_dsp.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/device_manager_editor.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/plug_master.h"

namespace ZADRIX
{

namespace
{

// Negative insert indices append.
int At(int index)
{
    // Any negative value, such as -5, becomes -1; zero and positive indices pass through
    // unchanged.
    return index < 0 ? -1 : index;
}

// Uses the master node's rect when the hub has a master. Otherwise it builds a rect at the origin
// sized by the hub's editor width and height, or 1200 by 500 when there is no hub at all.
IRECT RootRect(const Hub* hub)
{
    if (hub && hub->Master) return hub->Master->Node().Rect;
    return IRECT(0.f, 0.f, hub ? hub->EditorWidth() : 1200.f, hub ? hub->EditorHeight() : 500.f);
}

// mAttach splits lanes by this test. Lanes whose draw adjuster is on and whose UseValue is false
// go above every device plane; all the others follow the device draw plane.
bool LaneEditsCurve(const DeviceAutomation& lane)
{
    return lane.mDrawAdjuster.IsOn && !lane.UseValue;
}

} // namespace

// The device draw plane and the controls background count only when they hold a Control, so a
// frame with just its lane editors attached reads as not attached.
bool DeviceFrame::GUIAttached() const
{
    return mDeviceDraw.Control != nullptr || mControlsBackGround.Control != nullptr;
}

IRECT DeviceFrame::mGetWorkAreaRectV2(bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, bool) const
{
    const DeviceManagerEditor* editor = ManagerEditor();
    const ChainViewPort* view = editor ? editor->ViewPort : nullptr;
    // Without a data plane there is nothing to measure against, so the result is an empty IRECT.
    if (!view || !view->DataPlane) return IRECT();
    const IRECT D = view->DataPlane->Rect();
    const IRECT S = view->ScalePlane ? view->ScalePlane->Rect() : D;
    const ChainWindow* window = Window();

    float sx0 = D.L, sx1 = D.R;
    if (view->DataBridge)
    {
        // PSP and PEP are the data bridge's visible start and end as fractions of the data plane's
        // width. For example, with D.L 100, D.R 500, PSP 0.25 and PEP 0.75, the span is 200 to
        // 400.
        sx0 = static_cast<float>(D.L + (D.R - D.L) * view->DataBridge->CurrentView.PSP);
        sx1 = static_cast<float>(D.L + (D.R - D.L) * view->DataBridge->CurrentView.PEP);
    }
    float vy0 = S.T, vy1 = S.B;
    if (!view->ScaleFixed && view->ScaleBridge)
    {
        const double u0 = view->ScaleBridge->CurrentView.PSP, u1 = view->ScaleBridge->CurrentView.PEP;
        // An inverted scale measures from the bottom, so u1 gives the top. For example, with S.T
        // 0, S.B 400, u0 0.1 and u1 0.6, vy0 is 160 and vy1 is 360.
        if (view->ScaleInverted)
        {
            vy0 = static_cast<float>(S.B - (S.B - S.T) * u1);
            vy1 = static_cast<float>(S.B - (S.B - S.T) * u0);
        }
        else
        {
            vy0 = static_cast<float>(S.T + (S.B - S.T) * u0);
            vy1 = static_cast<float>(S.T + (S.B - S.T) * u1);
        }
    }
    // With a data bridge, m lies MarginFraction of the way across the data plane's width; without
    // one it lies along the height instead.
    const float a = view->DataBridge ? D.L : D.T, b = view->DataBridge ? D.R : D.B;
    const float m = a + (b - a) * view->MarginFraction;
    const float E = window ? window->WorkAreaTop : D.T;

    // f1 to f4 clamp the visible span inward to the margin, the window's WorkAreaTop, the scale
    // plane's left edge and the data plane's bottom. Clearing f5 or f6 widens the span so it
    // covers at least those bounds horizontally or vertically.
    float left = f1 ? std::max(sx0, m) : sx0;
    float top = f2 ? std::max(vy0, E) : vy0;
    float right = f3 ? std::min(sx1, S.L) : sx1;
    float bottom = f4 ? std::min(vy1, D.B) : vy1;
    if (!f5)
    {
        left = std::min(left, m);
        right = std::max(right, S.L);
    }
    if (!f6)
    {
        top = std::min(top, E);
        bottom = std::max(bottom, D.B);
    }
    return IRECT(left, top, right, bottom);
}

ZadrixColor DeviceFrame::mGetOSCColor(int index, const IRECT& r) const
{
    // With no swatches the device colour is used unchanged.
    if (mOSCColors.empty()) return mDeviceColor;
    // The index is clamped to the swatches: with 4 swatches, 7 gives 3 and -2 gives 0.
    const auto i = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(mOSCColors.size()) - 1));
    const ZadrixColor& swatch = mOSCColors[i];
    const IColor first = swatch.GetStop(0).mColor;
    // The first stop sits at the top and bottom and the second in the middle. A swatch with one
    // stop therefore gives a flat colour.
    const IColor second = swatch.NStops() > 1 ? swatch.GetStop(1).mColor : first;
    const IPattern pattern = IPattern::CreateLinearGradient(r.MW(), r.T, r.MW(), r.B,
                                                            {{first, 0.f}, {second, 0.5f}, {first, 1.f}});
    return ZadrixColor("", pattern, IBlend(EBlend::Default, 1.f), 45.f);
}

void DeviceFrame::mUpdateDataDrawerBounds()
{
    const DeviceManagerEditor* editor = ManagerEditor();
    const ChainViewPort* view = editor ? editor->ViewPort : nullptr;
    if (!view || !view->DataPlane) return;
    const IRECT area = view->DataPlane->Rect();
    mDeviceDraw.Layout->SetRect(area, true);
    mOscillogram.Rect = area;
    // With only f5 and f6 set, the span is the plain visible view range, with no clamping and no
    // widening.
    const IRECT span = mGetWorkAreaRectV2(false, false, false, false, true, true, false);
    if (area.H() > 0.f)
        mOscillogram.BaselinePosition = ((span.B - span.T) / 2.f + span.T - area.T) / (area.B - area.T);
    mOscillogram.Gain = view->VerticalZoom;
    // The gradient is laid over the root rect, so it runs over the root's height rather than the
    // data plane's.
    mOscillogram.Color = mGetOSCColor(Device.mOSCColorIndex, RootRect(Device.mHub));
    // The oscillogram uses the swatch as a plain pattern: no alias or name, a full-weight default
    // blend and a 45 degree angle.
    mOscillogram.Color.Alias = nullptr;
    mOscillogram.Color.Name.clear();
    mOscillogram.Color.Blend = IBlend(EBlend::Default, 1.f);
    mOscillogram.Color.Angle = 45.f;
    if (!mDeviceDraw.Hidden) mDeviceDraw.RePaint(nullptr);
}

void DeviceFrame::mUpdateBounds()
{
    ChainWindow* window = Window();
    const IRECT R = RootRect(Device.mHub);
    mUpdateDataDrawerBounds();
    // The oscillogram is placed even when there is no device panel; the controls then keep their
    // previous rects.
    if (!window || !window->DevicePanel) return;
    const IRECT F = window->DevicePanel->Rect();
    const float w = F.W();
    mControlsBackGround.Layout->SetRect(F, true);
    mControlsBorder.Layout->SetRect(F, true);

    VarTable& lanes = mLaneTable;
    // The lane table is inset from the device panel in proportion to its width. For example, with
    // w = 200 it is inset 10 on each side, 8 at the top and 37 at the bottom.
    const IRECT laneRect(F.L + 0.05f * w, F.T + 0.04f * w, F.R - 0.05f * w, F.B - 0.185f * w);
    lanes.TablePlane.Layout->SetRect(laneRect, true);
    if (lanes.ScrollBridgePlane.BridgePlane)
        lanes.ScrollBridgePlane.BridgePlane->Layout->SetRect(laneRect, true);
    // k is the smaller of root width / 100 and root height / 618.034. For a 1000 by 618.034 root,
    // k is 1 and rows are 22.5 high.
    const float k = std::min(R.W() / 100.f, R.H() / 618.034f);
    lanes.RowHeight = 22.5f * k;
    // The lanes' names grow and shrink with the rows: 14 pixels at the design size.
    lanes.TablePlane.Style.TextStyle.mSize = 17.3f * k;
    lanes.UpdateVarRects();
    for (const VarTable::VarPtr& row : lanes.TopLevel())
        if (row)
        {
            row->WidthScale = 0.9;
            row->HeightScale = 0.9;
        }
    // This second pass applies the 0.9 width and height scales set on the top-level rows.
    lanes.UpdateVarRects();
    if (!lanes.TablePlane.Hidden) lanes.TablePlane.RePaint(nullptr);
    for (const auto& lane : Device.mDeviceAutomations)
        if (lane && lane->mEditor) lane->mEditor->UpdateBounds();

    const float C = 0.25f * w;
    // Each button is 0.175 w high and takes half the panel's width. With w = 200 they are 35 high,
    // 2 below the lane table's bottom.
    mCopyButton.Layout->SetRect(IRECT(F.L, F.B - 0.7f * C, F.L + 0.5f * w, F.B), true);
    mPasteButton.Layout->SetRect(IRECT(F.L + 0.5f * w, F.B - 0.7f * C, F.R, F.B), true);
    const DeviceManager* manager = Manager();
    const float tableBottom = manager ? manager->mDeviceTable.TablePlane.Rect().B : R.T;
    mSidePanelBG.Layout->SetRect(IRECT(R.L, tableBottom, window->SidePanelRight, R.B), true);
    Device.UpdateBounds();
}

void DeviceFrame::mAttach(IGraphics* g, int z)
{
    DeviceManagerEditor* editor = ManagerEditor();
    DeviceManager* manager = Manager();
    if (!g || !editor || !manager) return;
    // With the editor closed only a chain that already shows devices takes a new one.
    if (!manager->mDeviceTable.TablePlane.Control)
    {
        manager->mDeviceTable.UpdateVarRects();
        if (!editor->IsAttached()) return;
    }
    ChainWindow* window = Window();
    mDeviceDraw.Attach(g, At(z));
    // The controls planes are placed relative to the device panel. If it is at index 10, then i is
    // 11, the background goes to 12, the lanes to 15, copy to 17, paste to 18 and the border to
    // 19.
    const int i = 1 + DeviceManagerEditor::IndexOf(g, window ? window->DevicePanel : nullptr);
    mControlsBackGround.Attach(g, At(i + 1));
    mLaneTable.Attach(g, At(i + 4));
    mCopyButton.Attach(g, At(i + 6));
    mPasteButton.Attach(g, At(i + 7));
    mControlsBorder.Attach(g, At(i + 8));

    // Lanes that don't edit their curve follow z in order, then the device. For example, with z 5
    // and two such lanes, they go to 6 and 7 and the device to 8. With a negative z, all of them
    // append.
    int next = z < 0 ? -1 : z + 1;
    for (const auto& lane : Device.mDeviceAutomations)
        if (lane && lane->mEditor && !LaneEditsCurve(*lane))
        {
            lane->mEditor->Attach(g, next);
            if (next >= 0) ++next;
        }
    Device.Attach(g, next);
    // The curve being edited lies above every device plane.
    for (const auto& lane : Device.mDeviceAutomations)
        if (lane && lane->mEditor && LaneEditsCurve(*lane))
            lane->mEditor->Attach(g,
                                  DeviceManagerEditor::IndexOf(g, window ? window->WorkAreaLayer : nullptr));
    // Bounds are set after attaching so that the newly attached planes get their rects.
    mUpdateBounds();
    mLaneTable.UpdateVarRects();
}

void DeviceFrame::mRemove(IGraphics* g)
{
    // This also detaches the colour row and the side panel background, which mAttach does not
    // attach.
    for (Plane* plane :
         {&mDeviceDraw, &mControlsBackGround, &mControlsBorder, &mLaneTable.TablePlane, &mColorRow,
          &mSidePanelBG, static_cast<Plane*>(&mCopyButton), static_cast<Plane*>(&mPasteButton)})
        plane->Detach();
    if (mLaneTable.ScrollBridgePlane.BridgePlane) mLaneTable.ScrollBridgePlane.BridgePlane->Detach();
    for (const auto& lane : Device.mDeviceAutomations)
        if (lane && lane->mEditor) lane->mEditor->Remove();
    Device.CloseSidePanelFunc();
    Device.Remove(g);
}

void DeviceFrame::mShowSidePanel(bool open, float width)
{
    ChainWindow* window = Window();
    // While the window's side panel is locked, nothing changes, not even the stored width.
    if (!window || window->SidePanelLocked) return;
    // A width of -1 keeps the device's stored percentage; the window then takes the device's value
    // either way.
    if (width != -1.f) Device.mSidePanelWidthPerc = width;
    window->SidePanelWidthPerc = Device.mSidePanelWidthPerc;
    Device.mSidePanelIsOpen = open;
    window->MenuSidePanelOpen = open;
    const IRECT R = RootRect(Device.mHub);
    const DeviceManager* manager = Manager();
    const float tableBottom = manager ? manager->mDeviceTable.TablePlane.Rect().B : R.T;
    mSidePanelBG.Layout->SetRect(IRECT(R.L, tableBottom, window->SidePanelRight, R.B), true);
    if (open)
    {
        // The background attaches at the side panel layer only when graphics exist, but the
        // device's open function runs regardless.
        if (IGraphics* g = Graphics())
            mSidePanelBG.Attach(g, DeviceManagerEditor::IndexOf(g, window->SidePanelLayer));
        Device.OpenSidePanelFunc();
    }
    else
    {
        mSidePanelBG.Detach();
        Device.CloseSidePanelFunc();
    }
}

void DeviceFrame::ApplyControlsDrawWeight(float weight)
{
    const ChainWindow* window = Window();
    // The requested weight is stored as given, while the device is drawn at 0.1 as long as the
    // options show.
    mControlsDrawWeight = weight;
    Device.SetControlsDrawWeight(window && window->OptionsShown ? kOptionsWeight : weight);
}

void DeviceFrame::mHide(bool hide)
{
    // The oscillogram callback runs and the data plane repaints before the planes hide or show.
    OscillogramChanged();
    const DeviceManagerEditor* editor = ManagerEditor();
    if (editor && editor->ViewPort && editor->ViewPort->DataPlane)
        editor->ViewPort->DataPlane->RePaint(nullptr);
    mControlsBackGround.Hide(hide);
    mControlsBorder.Hide(hide);
    mLaneTable.Hide(hide);
    mCopyButton.Hide(hide);
    mPasteButton.Hide(hide);
    Device.Hide(hide);
    for (const auto& lane : Device.mDeviceAutomations)
        if (lane && lane->mEditor) lane->mEditor->hide(hide);
    // A selected device is drawn at full weight, a pinned unselected one at its mInactiveWeight,
    // and any other at 0.
    const float weight = Device.DeviceIsSelected() ? 1.f : (Device.mIsPinned ? Device.mInactiveWeight : 0.f);
    mControlsDrawWeight = -1.f;
    ApplyControlsDrawWeight(weight);
}

void DeviceFrame::ShowModel()
{
    // As the last selection left every device: the selected one shown, the others hidden (their
    // lanes' curves shown as their editing state and the pin say).
    mHide(!Device.DeviceIsSelected());
}

void DeviceFrame::mHideFromTable(int mode)
{
    // The colour row is first unhidden in every mode. Mode 2 only flags an attached row; mOnIdle
    // detaches it once graphics exist. Modes 0 and 1 attach a control when none exists yet.
    mColorRow.Hide(false);
    IGraphics* g = Graphics();
    if (mode == 2)
    {
        if (mColorRow.Control) mRemoveColorRowPending = true;
    }
    else if (g && !mColorRow.Control)
        AttachColorRowControl(g);
}

void DeviceFrame::mHideDataDrawer(bool hide)
{
    mDeviceDraw.Hide(hide);
    if (!hide)
    {
        const DeviceManagerEditor* editor = ManagerEditor();
        if (editor && editor->ViewPort) mOscillogram.Gain = editor->ViewPort->VerticalZoom;
        mOscillogram.Color = mGetOSCColor(Device.mOSCColorIndex, RootRect(Device.mHub));
        mOscillogram.NeedsRepaint = true;
    }
    if (!mDeviceDraw.Hidden) mDeviceDraw.RePaint(nullptr);
}

void DeviceFrame::ShowOscillogram()
{
    const DeviceDSP* dsp = Device.mDSP;
    // With a draw factor above 1, the runs picture becomes the source and the cache is emptied. A
    // negative signal length is passed as 0.
    if (dsp && dsp->mDrawFactor > 1)
    {
        // A picture of runs answers for its ranges itself; a cache of it would only copy it.
        mOscillogramRuns.Show(&dsp->mDrawAudio, std::max(dsp->mSignalLength, 0), dsp->mDrawFactor);
        mOscillogram.Source = &mOscillogramRuns;
        mOscillogram.Cache = DrawCacheV2();
        return;
    }
    // Otherwise the drawer has no runs source and rebuilds its cache from its own Signal, if it
    // has one.
    mOscillogram.Source = nullptr;
    if (mOscillogram.Signal) mOscillogram.BuildCacheV2(*mOscillogram.Signal);
}

void DeviceFrame::OscillogramRendered()
{
    ShowOscillogram();
    mOscillogram.NeedsRepaint = true;
    if (!mDeviceDraw.Hidden) mDeviceDraw.RePaint(nullptr);
}

void DeviceFrame::mOnIdle()
{
    if (Graphics() && mRemoveColorRowPending)
    {
        mRemoveColorRowPending = false;
        mColorRow.Detach();
    }
    for (const auto& lane : Device.mDeviceAutomations)
        if (lane && lane->mEditor) lane->mEditor->mCurve.OnIdle();
    // The counter is compared before it increments, so the paste button updates every
    // kPasteButtonSteps + 1 idle calls. With 3 steps, the update comes on the fourth call and the
    // count restarts at 0.
    if (mIdleCounter++ > DeviceManagerEditor::kPasteButtonSteps - 1)
    {
        mUpdatePasteButton();
        mIdleCounter = 0;
    }
    Device.OnIdle();
    SetEnvAndEQConnectedToParentOSC();
}

void DeviceFrame::SetEnvAndEQConnectedToParentOSC()
{
    // Devices other than envelopes and equalisers keep mParentOscillator as it is.
    if (Device.mType != PelvonarDevice::kEnvelope && Device.mType != PelvonarDevice::kEQ) return;
    PelvonarDevice* parent = Device.GetParent();
    mParentOscillator = parent && parent->mType == PelvonarDevice::kOscillator ? parent : nullptr;
}

void DeviceFrame::SetButtonActive(Button& button, bool active)
{
    // The plane and its attached control both stop taking the mouse. The 0.2 weight is also set on
    // every state style, so hover and press looks stay dimmed too.
    button.Disabled = !active;
    button.IgnoreMouse = !active;
    if (button.Control) button.Control->SetIgnoreMouse(!active);
    const float opacity = active ? 1.f : 0.2f;
    button.Style.Blend.mWeight = opacity;
    for (PlaneStyle& look : button.StateStyles)
        look.Blend.mWeight = opacity;
}

void DeviceFrame::mUpdatePasteButton()
{
    // An unselected device leaves mPastePossible and the button as they were.
    if (!Device.DeviceIsSelected()) return;
    const DeviceManagerEditor* editor = ManagerEditor();
    // Pasting is possible only when the clipboard holds a device of this device's type.
    mPastePossible = editor && editor->DeviceInClipBoard() == Device.mType;
    SetButtonActive(mPasteButton, mPastePossible);
    mPasteButton.RePaint(nullptr);
}

} // namespace ZADRIX
