/*
 * Edits the wave select device's state, stores it as text and snapshots it for rendering. The grab
 * keeps the start and end handles as fractions 0..1 of the signal, with blend handles placed
 * inward from them by the wave's blend. PickHandle sets a drag or hover flag, and DragTo moves the
 * flagged handle, keeping the order and recomputing the blend. Before a render the dsp copies the
 * grab and the distortion flag, and IsEqual compares the device against that copy. Static helpers
 * let a wavetable's owner render a designer chain on its own thread and find the chain's last
 * active selector.
 */
#include "devices/wave_select/wave_select_model.h"

#include <algorithm>
#include <cmath>

#include "curves/data_pixel_bridge.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/stored_values.h"
#include "foundation/number_text.h"

namespace ZADRIX
{

namespace
{

double FiniteOr(double value, double fallback)
{
    // A NaN or infinite value is replaced by the fallback.
    return std::isfinite(value) ? value : fallback;
}

} // namespace

// ---------------------------------------------------------------- grab

PelvonarWaveSelector::WaveGrab::WaveGrab()
    : BlendHandleColor(IColor::FromColorCodeStr("#5927d0")), HandleColor(COLOR_WHITE),
      ActiveHandleColor(COLOR_ORANGE)
{
}

std::string PelvonarWaveSelector::WaveGrab::WaveGrabToString() const
{
    // Only the handles, the wave and the cut option are stored. The blend handles and the cut
    // positions are derived again on load or render.
    return MakeStorageString("WaveStart", NumToString(WaveStart)) +
           MakeStorageString("WaveEnd", NumToString(WaveEnd)) +
           MakeStorageString("Wave", Wave.WaveToString(false)) +
           MakeStorageString("CutAtZeroCrossing", NumToString(CutAtZeroCrossing));
}

void PelvonarWaveSelector::WaveGrab::StringToWaveGrab(const std::string& text)
{
    const StorageProcessor::StorageItem root(text, "");
    ReadStoredNumber(root, text, "WaveStart", WaveStart);
    ReadStoredNumber(root, text, "WaveEnd", WaveEnd);
    if (const auto* wave = FindDirectChild(root, "Wave")) Wave.StringToWave(*wave, text);
    ReadStoredFlag(root, text, "CutAtZeroCrossing", CutAtZeroCrossing);
    // The blend handles are placed after Sanitize, because they need an ordered span.
    Sanitize();
    UpdateBlendHandles(0);
}

void PelvonarWaveSelector::WaveGrab::Sanitize()
{
    // A NaN start becomes 0.25 and a start of 1.7 becomes 1.
    WaveStart = std::clamp(FiniteOr(WaveStart, 0.25), 0.0, 1.0);
    WaveEnd = std::clamp(FiniteOr(WaveEnd, 0.75), 0.0, 1.0);
    // Out-of-order handles are swapped: a start of 0.8 and an end of 0.3 become 0.3 and 0.8.
    if (WaveStart > WaveEnd) std::swap(WaveStart, WaveEnd);
    Wave.WaveBlend = std::clamp(FiniteOr(Wave.WaveBlend, 0.0), 0.0, kMaxWaveBlend);
}

void PelvonarWaveSelector::WaveGrab::UpdateBlendHandles(int side)
{
    const double span = WaveEnd - WaveStart;
    // The negated test also catches a NaN span. A span of kMinSpan or less puts both blend handles
    // on the ends.
    if (!(span > kMinSpan))
    {
        WaveBlendStart = WaveStart;
        WaveBlendEnd = WaveEnd;
        return;
    }
    // Example: start 0.2, end 0.6 and blend 0.25 give b = 0.1, so the blend handles land at 0.3
    // and 0.5.
    const double b = span * Wave.WaveBlend;
    if (side <= 0) WaveBlendStart = WaveStart + b;
    if (side >= 0) WaveBlendEnd = WaveEnd - b;
    // Each blend handle is kept within [WaveStart, WaveEnd].
    for (double* handle : {&WaveBlendStart, &WaveBlendEnd})
    {
        if (*handle > WaveEnd) *handle = WaveEnd;
        if (*handle <= WaveStart) *handle = WaveStart;
    }
    // Blend handles that cross meet at their midpoint.
    if (WaveBlendStart > WaveBlendEnd) WaveBlendStart = WaveBlendEnd = (WaveBlendStart + WaveBlendEnd) / 2.0;
}

bool PelvonarWaveSelector::WaveGrab::DragTo(double p, bool notify)
{
    // A NaN fraction becomes 0.
    p = std::clamp(FiniteOr(p, 0.0), 0.0, 1.0);
    const double span = WaveEnd - WaveStart;
    // The blend both blend handles stand for when one of them is at v.
    auto blendOf = [&](double distance)
    { return span > kMinSpan ? std::clamp(distance / span, 0.0, 0.5) : 0.0; };
    if (DragStart)
    {
        // The start cannot pass the end. A move that changes nothing returns false and asks for no
        // render.
        const double s = std::min(p, WaveEnd);
        if (s == WaveStart) return false;
        WaveStart = s;
        UpdateBlendHandles(0);
    }
    else if (DragEnd)
    {
        // The end cannot pass the start.
        const double e = std::max(WaveStart, p);
        if (e == WaveEnd) return false;
        WaveEnd = e;
        UpdateBlendHandles(0);
    }
    else if (DragBlendStart || DragBlendEnd)
    {
        const double v = std::clamp(p, WaveStart, WaveEnd);
        double& handle = DragBlendStart ? WaveBlendStart : WaveBlendEnd;
        if (v == handle) return false;
        handle = v;
        // Example: with start 0.2 and end 0.6, dragging the blend start to 0.35 gives t = 0.15 /
        // 0.4 = 0.375. The blend end is then placed at 0.6 - 0.15 = 0.45.
        const double t = blendOf(DragBlendStart ? v - WaveStart : WaveEnd - v);
        const int other = DragBlendStart ? 1 : -1;
        // When the blend barely changes, only the other handle is re-placed, and false is returned
        // because no render is needed.
        if (std::abs(t - Wave.WaveBlend) <= kMinSpan)
        {
            UpdateBlendHandles(other);
            return false;
        }
        Wave.WaveBlend = t;
        UpdateBlendHandles(other);
    }
    else
        return false;
    if (notify)
    {
        NeedsUpdateFunc();
        Changed = true;
    }
    return true;
}

double PelvonarWaveSelector::WaveGrab::FractionAt(const DataPixelBridge& bridge, float x)
{
    const double p0 = bridge.DataStartPixel();
    const double p1 = bridge.DataEndPixel();
    // Equal start and end pixels would divide by zero, so 0 is returned instead.
    if (!(p1 != p0)) return 0.0;
    const double f = (static_cast<double>(x) - p0) / (p1 - p0);
    // Example: p0 = 100, p1 = 500 and x = 300 give 0.5. Pixels outside the data clamp to 0 or 1.
    return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0;
}

double PelvonarWaveSelector::WaveGrab::PixelOf(const DataPixelBridge& bridge, double fraction)
{
    const double p0 = bridge.DataStartPixel();
    // The inverse of FractionAt, without clamping.
    return p0 + (bridge.DataEndPixel() - p0) * fraction;
}

void PelvonarWaveSelector::WaveGrab::OnMouseDrag(float x, float, const DataPixelBridge& bridge, bool notify)
{
    DragTo(FractionAt(bridge, x), notify);
}

IRECT PelvonarWaveSelector::WaveGrab::UpperHandleRect(double x, double T, double M, double h)
{
    return IRECT(static_cast<float>(x - h), static_cast<float>(T), static_cast<float>(x + h),
                 static_cast<float>(T + 0.75 * (M - T)));
}

IRECT PelvonarWaveSelector::WaveGrab::LowerHandleRect(double x, double T, double M, double h)
{
    return IRECT(static_cast<float>(x - h), static_cast<float>(T + 0.75 * (M - T)), static_cast<float>(x + h),
                 static_cast<float>(M));
}

bool PelvonarWaveSelector::WaveGrab::PickHandle(float x, float y, const std::function<double(double)>& px,
                                                double T, double M, double h, bool press)
{
    // The rectangle's edges count as inside.
    auto inside = [x, y](const IRECT& r) { return x >= r.L && x <= r.R && y >= r.T && y <= r.B; };
    // A blend handle overlapping a start or end handle wins, so a zero blend can still be opened.
    const struct
    {
        IRECT rect;
        bool* drag;
        bool* hover;
    } order[] = {{LowerHandleRect(px(WaveBlendStart), T, M, h), &DragBlendStart, &HoverBlendStart},
                 {LowerHandleRect(px(WaveBlendEnd), T, M, h), &DragBlendEnd, &HoverBlendEnd},
                 {UpperHandleRect(px(WaveStart), T, M, h), &DragStart, &HoverStart},
                 {UpperHandleRect(px(WaveEnd), T, M, h), &DragEnd, &HoverEnd}};
    // A press clears only the drag flags and a hover clears only the hover flags, so at most one
    // flag of each set is on.
    if (press)
        ClearDrag();
    else
        ClearHover();
    // The first handle in the list that holds the point wins.
    for (const auto& handle : order)
        if (inside(handle.rect))
        {
            *(press ? handle.drag : handle.hover) = true;
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- device

void PelvonarWaveSelector::Construct(Hub* hub, DeviceContext* main, DataPixelBridge* bridge,
                                     DeviceManager* manager)
{
    mBridge = bridge;
    mRender = std::make_shared<dsp>();
    mRender->Construct(this);
    // The chain runs this after each render to take the render's results.
    mAfterProcessFunc = [this] { AfterProcess(); };
    ConstructDevice(hub, kName, -1, nullptr, nullptr, nullptr, false, false, kWaveSelector, this,
                    mRender.get(), main, manager);
    mGrab.hub = hub;
    mGrab.Main = main;
    // A finished edit marks the device changed; a drag that needs a render asks for one through
    // the device's update hook.
    mGrab.UserInterActedFunc = [this] { mChanged = true; };
    mGrab.NeedsUpdateFunc = [this] { mNeedsUpdateFunc(); };
    // The editor is built only when this hook is run.
    mConstructEditorFunc = [this] { ConstructEditor(); };
}

std::string PelvonarWaveSelector::DeviceToString()
{
    return MakeStorageString("WaveGrab", mGrab.WaveGrabToString());
}

void PelvonarWaveSelector::StorageItemToDevice(const StorageProcessor::StorageItem& item,
                                               const std::string& text)
{
    const StorageProcessor::StorageItem* own = item.GetSIByTag(kStorageTag, false);
    // Without its own tag the stored item is ignored, and the device keeps its current values.
    if (!own) return;
    if (const auto* grab = FindDirectChild(*own, "WaveGrab"))
        mGrab.StringToWaveGrab(grab->GetValue(text, false, false));
}

std::vector<double> PelvonarWaveSelector::RenderDesignerCycle(DeviceManager& designer)
{
    const std::vector<PelvonarWaveSelector*> selectors =
        designer.GetAllDevicesOfThisType<PelvonarWaveSelector>();
    // An empty cycle is returned when the chain has no wave select device or its synchronous
    // render fails.
    if (selectors.empty() || !designer.mProcessor.RenderSynchronously()) return {};
    PelvonarWaveSelector& first = *selectors.front();
    // AfterProcess copies the render's cycle into the first device, which is then returned.
    first.AfterProcess();
    return first.mCutCycle;
}

PelvonarWaveSelector* PelvonarWaveSelector::LastActiveSelector(const DeviceManager& designer)
{
    PelvonarWaveSelector* last = nullptr;
    // Every device that is switched on replaces the previous one, so the last such device in the
    // returned list wins.
    for (PelvonarWaveSelector* selector : designer.GetAllDevicesOfThisType<PelvonarWaveSelector>())
        if (selector->mDeviceIsOn) last = selector;
    return last;
}

bool PelvonarWaveSelector::DesignsForDistortion()
{
    // Outside a wave designer chain this is always false.
    if (!mDeviceManager || !mDeviceManager->mIsWaveDesignerChain) return false;
    const PelvonarDevice* owner = mDeviceManager->GetWaveDesignerDevice();
    return owner && owner->mType == kDistortion;
}

// ---------------------------------------------------------------- render snapshot and change test

void PelvonarWaveSelector::dsp::Construct(PelvonarWaveSelector* device)
{
    mDevice = device;
    // The hook ignores the device it is passed and saves from mDevice.
    mSaveStateFunc = [this](PelvonarDevice*)
    {
        if (mDevice) SaveState(*mDevice);
    };
    mIsEqualFunc = UnchangedTestOf<PelvonarWaveSelector>(*this);
    ProcessThread = [this] { Process(); };
}

void PelvonarWaveSelector::dsp::SaveState(PelvonarWaveSelector& device)
{
    // The render works on this copy, so edits during a render do not reach it.
    grab = device.mGrab;
    distortion = device.DesignsForDistortion();
}

bool PelvonarWaveSelector::dsp::IsEqual(PelvonarWaveSelector& device) const
{
    const WaveGrab& g = device.mGrab;
    const WaveTable::Wave& a = g.Wave;
    const WaveTable::Wave& b = grab.Wave;
    // Colours, hover and drag flags, the blend handles and the cut positions are not compared, so
    // hovering or repainting never counts as a change.
    if (g.WaveStart != grab.WaveStart || g.WaveEnd != grab.WaveEnd ||
        g.UseViewZeroLine != grab.UseViewZeroLine)
        return false;
    if (a.ZeroOffset != b.ZeroOffset || a.NormalizeWave != b.NormalizeWave || a.Invert != b.Invert ||
        a.WaveBlend != b.WaveBlend || a.Symmetric != b.Symmetric || a.SymmetryUseLeft != b.SymmetryUseLeft ||
        a.NoiseSeed != b.NoiseSeed)
        return false;
    if (g.CutAtZeroCrossing != grab.CutAtZeroCrossing) return false;
    // The distortion flag is compared only in a wave designer chain; anywhere else
    // DesignsForDistortion is false anyway.
    if (device.mDeviceManager && device.mDeviceManager->mIsWaveDesignerChain)
        return distortion == device.DesignsForDistortion();
    return true;
}

} // namespace ZADRIX
