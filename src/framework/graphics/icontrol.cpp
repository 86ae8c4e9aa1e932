/*
 * Provides the behaviour shared by all controls. Each control holds value slots, each binding a
 * normalised value to a host parameter index, plus a draw rect, a hit rect and a dirty area
 * collected for repaint. Geometry, visibility and value changes all go through SetDirty or
 * AddToDirtyArea, which grow the dirty area by union until SetClean resets it. SetDirty with an
 * action clamps values to 0..1, sends bound ones to the delegate and peers, then runs the action
 * function.
 */
#include "framework/graphics/icontrol.h"

#include "framework/graphics/ig_editor_delegate.h"
#include "framework/graphics/igraphics.h"

#include <algorithm>

namespace ZADRIX
{

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction action)
    : mRECT(bounds), mTargetRECT(bounds), mActionFunc(std::move(action))
{
    mVals.push_back({paramIdx, 0.0});
}

IControl::IControl(const IRECT& bounds, const std::initializer_list<int>& params, IActionFunction action)
    : mRECT(bounds), mTargetRECT(bounds), mActionFunc(std::move(action))
{
    for (int p : params)
        mVals.push_back({p, 0.0});
    // An empty list still gives one unbound slot, so NVals() is at least 1.
    if (mVals.empty()) mVals.push_back({kNoParameter, 0.0});
}

IControl::~IControl() = default;

void IControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
    if (!mMouseIsOver)
    {
        mMouseIsOver = true;
        // Passes false, so hover only repaints: no values are sent and no action runs.
        SetDirty(false);
    }
}

void IControl::OnMouseOut()
{
    if (mMouseIsOver)
    {
        mMouseIsOver = false;
        SetDirty(false);
    }
}

void IControl::OnDropMultiple(const std::vector<const char*>& paths)
{
    // Only the first path reaches OnDrop.
    if (!paths.empty()) OnDrop(paths.front());
}

void IControl::Animate()
{
    if (mAnimationFunc) mAnimationFunc(this);
}

bool IControl::IsDirty()
{
    return mDirty;
}

bool IControl::IsHit(float x, float y) const
{
    return mTargetRECT.Contains(x, y);
}

void IControl::AddToDirtyArea(const IRECT& r)
{
    if (r.Empty()) return;
    // The union is the enclosing rect, so it also covers any gap: (0,0,10,10) with (20,0,30,10)
    // gives (0,0,30,10).
    mDirtyArea = mDirtyArea.Empty() ? r : mDirtyArea.Union(r);
}

void IControl::SetRECT(const IRECT& bounds)
{
    const IRECT old = mRECT;
    mRECT = bounds;
    // Cleared because the pointer may no longer be inside the new rect.
    mMouseIsOver = false;
    // OnResize sees the new rect before the dirty area grows; the old rect is added too, so the
    // vacated area repaints.
    OnResize();
    if (mRECT != old)
    {
        AddToDirtyArea(old);
        AddToDirtyArea(mRECT);
    }
}

void IControl::SetTargetAndDrawRECTs(const IRECT& bounds)
{
    const IRECT old = mRECT;
    mRECT = bounds;
    mTargetRECT = bounds;
    mMouseIsOver = false;
    OnResize();
    if (mRECT != old)
    {
        AddToDirtyArea(old);
        AddToDirtyArea(mRECT);
    }
}

void IControl::UpdateDirtyAreaForRectChange(const IRECT& oldRect)
{
    if (oldRect != mRECT)
    {
        AddToDirtyArea(oldRect);
        AddToDirtyArea(mRECT);
    }
}

void IControl::Hide(bool hide)
{
    if (mHide != hide)
    {
        mHide = hide;
        SetDirty(false);
    }
}

void IControl::SetDisabled(bool disable)
{
    if (mDisabled != disable)
    {
        mDisabled = disable;
        SetDirty(false);
    }
}

double IControl::GetValue(int valIdx) const
{
    // An out-of-range index reads as 0.0 rather than failing.
    if (valIdx < 0 || valIdx >= NVals()) return 0.0;
    return mVals[static_cast<size_t>(valIdx)].mValue;
}

void IControl::SetValue(double value, int valIdx)
{
    if (valIdx < 0 || valIdx >= NVals()) return;
    mVals[static_cast<size_t>(valIdx)].mValue = value;
}

void IControl::SetValueFromDelegate(double value, int valIdx)
{
    // An equal value skips the repaint, so repeated automation of the same value costs nothing.
    if (GetValue(valIdx) != value)
    {
        SetValue(value, valIdx);
        SetDirty(false, valIdx);
    }
}

void IControl::SetValueFromUserInput(double value, int valIdx)
{
    SetValue(value, valIdx);
    SetDirty(true, valIdx);
}

int IControl::GetParamIdx(int valIdx) const
{
    if (valIdx < 0 || valIdx >= NVals()) return kNoParameter;
    return mVals[static_cast<size_t>(valIdx)].mParamIdx;
}

void IControl::SetParamIdx(int paramIdx, int valIdx)
{
    if (valIdx >= 0 && valIdx < NVals()) mVals[static_cast<size_t>(valIdx)].mParamIdx = paramIdx;
}

int IControl::LinkedToParam(int paramIdx) const
{
    for (int i = 0; i < NVals(); ++i)
        if (mVals[static_cast<size_t>(i)].mParamIdx == paramIdx) return i;
    return kNoValIdx;
}

void IControl::SetDirty(bool triggerAction, int valIdx)
{
    // A one-value control ignores valIdx, so kNoValIdx still means slot 0; with several values, a
    // negative index means every slot.
    const int idx = NVals() == 1 ? 0 : valIdx;
    // Clamps through the virtual SetValue, so subclass overrides see the clamped value.
    auto clampOne = [this](int i) { SetValue(std::clamp(GetValue(i), 0.0, 1.0), i); };
    if (idx < 0)
        for (int i = 0; i < NVals(); ++i)
            clampOne(i);
    else
        clampOne(idx);

    mDirty = true;
    AddToDirtyArea(mRECT);

    if (!triggerAction) return;
    auto send = [this](int i)
    {
        const int p = GetParamIdx(i);
        // Unbound slots send nothing, but the action below still runs.
        if (p < 0) return;
        if (mDelegate) mDelegate->SendParameterValueFromUI(p, GetValue(i));
        if (mGraphics) mGraphics->UpdatePeers(this, i);
    };
    if (idx < 0)
        for (int i = 0; i < NVals(); ++i)
            send(i);
    else
        send(idx);
    // The action runs once per call, however many values were sent.
    if (mActionFunc) mActionFunc(this);
}

void IControl::SetClean()
{
    mDirty = false;
    mDirtyArea = IRECT();
}

} // namespace ZADRIX
