// The multiband device's editor side: its band view, its symbol and the device's view hooks.

#include "devices/multiband/multiband_editor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "curves/data_pixel_bridge.h"
#include "devices/chain/device_automation_editor.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager.h"
#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "ui/tables/variable.h"

namespace ZADRIX
{

namespace
{
// DrawView returns before drawing anything while DrawWeight is at or below this value, so a weight
// passed down by SetControlsDrawWeight can fade the band view out entirely.
constexpr float kMinDrawWeight = 0.01f;
// Hide dims the band view to this alpha rather than hiding its layout.
constexpr float kHiddenOpacity = 0.2f;
} // namespace

// Fills the rect black and splits it into max(bands, 1) equal cells, lighting only the selected
// one. For example, a 90-pixel rect with 3 bands gives cells 30 pixels wide.
void DrawMultibandSymbol(IGraphics& g, const IRECT& rect, int bands, int selected)
{
    g.FillRect(COLOR_BLACK, rect);
    const int n = std::max(bands, 1);
    // A selection outside the drawn cells lights the first cell.
    if (selected < 0 || selected >= n) selected = 0;
    const float width = rect.W() / static_cast<float>(n);
    for (int i = 0; i < n; ++i)
    {
        const float left = rect.L + width * static_cast<float>(i);
        // The last cell ends exactly at rect.R, so float rounding of width can leave no gap at the
        // right edge.
        const float right = i == n - 1 ? rect.R : left + width;
        const IRECT cell(left, rect.T, right, rect.B);
        g.FillRect(IColor::FromColorCodeStr(i == selected ? "#00FF00" : "#333333"), cell);
        g.DrawRect(COLOR_BLACK, cell, nullptr, 1.f);
    }
    g.DrawRect(COLOR_GRAY, rect, nullptr, 1.f);
}

// Registers the view as a plane that draws through DrawView. Right-button mouse events go to the
// data bridge, and each one sets that event's RemoteStop flag. Left-button drags move a split
// instead.
void PelvonarMultiband::MultibandUI::Construct(Hub* hub, const std::string& id, PelvonarMultiband* device)
{
    Device = device;
    ConstructAndRegister(hub, id, -1, nullptr, nullptr, nullptr, false, false);
    // A see-through layer over the curve view: the lanes' curves stay readable beneath it.
    DrawStyleEnabled = false;
    OwnFuncs.Draw.push_back(std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT& r)
                                                       { DrawView(g, r); }));
    // The right button pans and zooms the curve view behind; the left drags the nearest split.
    auto forwardedDown = [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
    {
        // A left press does nothing here; the split only moves once MouseDrag fires.
        if (!mod.R || !Device->mDataBridge) return;
        Device->mDataBridge->OnMouseDown(x, y, mod.L, mod.R);
        RemoteStop[kMouseDown] = true;
    };
    OwnFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(forwardedDown));
    OwnFuncs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT& r, float x, float y, float dx, float dy, const IMouseMod& mod)
        {
            if (mod.R)
            {
                if (Device->mDataBridge) Device->mDataBridge->OnMouseDrag(x, y, dx, dy, mod.L, mod.R);
                RemoteStop[kMouseDrag] = true;
                return;
            }
            // The pointer's x becomes a fraction of the plane's own width, 0 at the left edge and
            // 1 at the right. A zero-width rect is skipped so the division cannot be by zero.
            const IRECT area = Rect();
            if (!(area.R > area.L)) return;
            Device->DragSplitTo((x - area.L) / (area.R - area.L));
            RePaint(nullptr);
        }));
    OwnFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            if (mod.R)
            {
                if (Device->mDataBridge) Device->mDataBridge->OnMouseUp(x, y, mod.L, mod.R, true, 0.0, 0.0);
                RemoteStop[kMouseUp] = true;
                return;
            }
            // A left release marks the device changed even when no drag moved a split.
            Device->mChanged = true;
        }));
}

// Draws one curve per band, sampled every 2 pixels, then a white line at each split and the band
// labels between the lines. The curves require mSplitLow and mSplitHigh; mSplitMid may be missing.
void PelvonarMultiband::MultibandUI::DrawView(IGraphics& g, const IRECT& rect)
{
    if (DrawWeight <= kMinDrawWeight || !Device || !Device->mSplitLow || !Device->mSplitHigh) return;
    if (!(rect.R > rect.L)) return;
    const IBlend blend(EBlend::Default, DrawWeight);
    const int bands = Device->mNumBands;
    const std::vector<double> splits = Device->CurrentSplits();
    const double rate = Device->HostSampleRate();
    const std::vector<std::string>& colors = BandColors(bands);

    std::vector<float> previousX(static_cast<std::size_t>(bands), -1.f),
        previousY(static_cast<std::size_t>(bands), -1.f);
    for (float x = rect.L; x < rect.R; x += 2.f)
    {
        const double hz = FrequencyOfViewFraction((x - rect.L) / (rect.R - rect.L));
        // This converts hertz to radians per sample. For example, 441 Hz at 44100 Hz gives w =
        // 2π·0.01 ≈ 0.0628.
        const double w = 2.0 * std::numbers::pi * hz / rate;
        for (int j = 0; j < bands; ++j)
        {
            const double value = BandResponse(j, bands, splits, w, rate);
            // The band's squared response maps linearly onto the height: 1 lands at rect.T and 0
            // at rect.B, so a band at 0.5 sits halfway up.
            const float y = static_cast<float>(rect.B - (rect.B - rect.T) * value);
            const std::size_t k = static_cast<std::size_t>(j);
            // The -1 starting values mean the first x of each band only records a point; lines
            // begin at the second sample.
            if (previousX[k] > 0.f && previousY[k] > 0.f)
                g.DrawLine(IColor::FromColorCodeStr(colors[k].c_str()), previousX[k], previousY[k], x, y,
                           &blend, 2.f);
            previousX[k] = x;
            previousY[k] = y;
        }
    }

    std::vector<float> markers;
    for (double split : splits)
    {
        // A split outside the view's frequency range is drawn at the nearest edge.
        const double fraction = ViewFractionOfFrequency(std::clamp(split, kViewLowHz, kViewHighHz));
        const float x = static_cast<float>(rect.L + (rect.R - rect.L) * fraction);
        markers.push_back(x);
        g.DrawLine(COLOR_WHITE, x, rect.T, x, rect.B, &blend, 1.f);
    }

    const std::vector<std::string>& labels = BandLabels(bands);
    const IText style = TextStyleWhite.WithAlign(EAlign::Near);
    for (int j = 0; j < bands; ++j)
    {
        const std::size_t k = static_cast<std::size_t>(j);
        // Band j spans from the previous split marker plus 5 pixels (the left edge for band 0) to
        // its own marker (rect.R for the last band). A label is skipped when that span is not
        // wider than the text plus 10 pixels.
        const float start = (j == 0 ? rect.L : (k - 1 < markers.size() ? markers[k - 1] : rect.R)) + 5.f;
        const float end = k < markers.size() ? markers[k] : rect.R;
        IRECT measured;
        const float width = g.MeasureText(style, labels[k].c_str(), measured);
        if (end - start <= width + 10.f) continue;
        const IRECT box(start, rect.T + 10.f - style.mSize / 2.f, start + width + 10.f,
                        rect.T + 10.f + style.mSize / 2.f);
        g.DrawText(style, labels[k].c_str(), box, &blend);
    }
}

// ---------------------------------------------------------------- the device's editor side

// Here, where the band view's type is complete.
PelvonarMultiband::PelvonarMultiband() = default;
PelvonarMultiband::~PelvonarMultiband() = default;

// Runs through mConstructEditorFunc, which Construct sets. The symbol function reads mNumBands and
// SelectedBand at each draw, so it follows later band changes without being reinstalled.
void PelvonarMultiband::ConstructEditor()
{
    mBandView = std::make_unique<MultibandUI>();
    mBandView->Construct(mHub, "MULTIBAND:UI", this);
    if (mFrame)
        mFrame->mDeviceIconDrawFunc = [this](IGraphics& g, const IRECT& r)
        { DrawMultibandSymbol(g, r, mNumBands, SelectedBand()); };
    ConfigureBandsRow();
    for (DeviceAutomation* lane : {mSplitLow, mSplitMid, mSplitHigh})
        ShowSplitLane(lane);
}

// Turns the "Bands" lane-table row into a labelled Variable. Changing it runs OnBandsChangedFunc,
// and any user interaction marks the device changed. Without a frame or row plane, nothing is set.
void PelvonarMultiband::ConfigureBandsRow()
{
    const VarTable::VarPtr row = mFrame ? mFrame->Row(mBandsRow) : nullptr;
    if (!row || !row->RowPlane) return;
    auto& variable = static_cast<Variable&>(*row->RowPlane);
    variable.Name = " Bands";
    variable.ToolTip = "Bands:<br>- Drag: Sets the number of bands<br>- Click: Enter a value";
    variable.Changer.ChangeFunc = &OnBandsChangedFunc;
    variable.Changer.UserInteractedFunc = [this] { mChanged = true; };
}

// Copies the lane's Label into its table row so relabels made by UpdateAutomationVisibility
// appear. The row follows RowHidden. The value control shows only for a shown lane of a selected
// device.
void PelvonarMultiband::ShowSplitLane(DeviceAutomation* lane)
{
    if (!lane || !lane->mEditor) return;
    DeviceAutomationEditor& editor = *lane->mEditor;
    const bool shown = !lane->RowHidden;
    if (const VarTable::VarPtr row = editor.mRow.lock())
    {
        row->Name = lane->Label;
        row->Hidden = !shown;
    }
    editor.mRowPlane->Hide(!shown);
    editor.mValue.Hide(!(shown && DeviceIsSelected()));
}

// Showing or hiding split rows changes the table layout, so the row rects are recomputed before
// repainting.
void PelvonarMultiband::RefreshAfterBandChange()
{
    if (mDeviceManager) mDeviceManager->mDeviceTable.UpdateVarRects();
    if (mBandView) mBandView->RePaint(nullptr);
    RePaint(nullptr);
}

void PelvonarMultiband::Attach(IGraphics* g, int z)
{
    // The band view goes one layer above z. A z below -1 gives -1; for example, z = 3 gives 4 and
    // z = -5 gives -1.
    if (mBandView) mBandView->Attach(g, z < -1 ? -1 : z + 1);
}

void PelvonarMultiband::Remove(IGraphics*)
{
    if (mBandView) mBandView->Detach();
}

void PelvonarMultiband::UpdateBounds()
{
    if (!mDataBridge || !mBandView) return;
    // The band view takes the data bridge's pixel view rect, so it lies exactly over the curve
    // view.
    mBandView->Layout->SetRect(mDataBridge->GetPixelViewRect(true), false);
}

void PelvonarMultiband::Hide(bool hide)
{
    if (!mBandView) return;
    // Hiding keeps the layout shown; a hidden view is only dimmed to kHiddenOpacity and stops
    // taking the mouse.
    mBandView->Layout->Hide(false);
    mBandView->Alpha = hide ? kHiddenOpacity : 1.f;
    mBandView->IgnoreMouse = hide;
    mBandView->RePaint(nullptr);
}

void PelvonarMultiband::SetControlsDrawWeight(float weight)
{
    if (!mBandView) return;
    mBandView->DrawWeight = weight;
    mBandView->RePaint(nullptr);
}

} // namespace ZADRIX
