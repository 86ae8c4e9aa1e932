/*
 * Implements the adjuster's press, drag and release logic and its stored text, with the three
 * pointer handlers sharing PressActive, WeightDragArmed and WeightDragged. A press on the left
 * part, or any press while OnLocked, arms a weight drag, while a press on the right part flips
 * IsOn at once. DragWeight then moves a weight, and MouseUp either closes a drag or treats the
 * press as a click on the left part. MouseUp does nothing unless MouseDown set PressActive first.
 */
#include "curves/draw_adjuster_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/number_text.h"

namespace ZADRIX
{

namespace
{

// All four edges count as inside, so a point on the shared border of the two parts falls in the
// left part, which is tested first.
bool ContainsWithEdges(const IRECT& r, float x, float y)
{
    return x >= r.L && x <= r.R && y >= r.T && y <= r.B;
}

} // namespace

IRECT DrawAdjusterModel::LeftPart(const IRECT& r) const
{
    const double w = static_cast<double>(r.R) - r.L;
    // Example: r from 0 to 100 with BarFraction 0.7 gives a left part 0..70 and a right part
    // 70..100.
    return IRECT(r.L, r.T, static_cast<float>(r.L + BarFraction * w), r.B);
}

IRECT DrawAdjusterModel::RightPart(const IRECT& r) const
{
    const double w = static_cast<double>(r.R) - r.L;
    return IRECT(static_cast<float>(r.R - (1.0 - BarFraction) * w), r.T, r.R, r.B);
}

void DrawAdjusterModel::MouseDown(float x, float y)
{
    WeightDragArmed = false;
    WeightDragged = false;
    // While OnLocked every press arms a drag, so the right part never toggles IsOn.
    if (ContainsWithEdges(LeftPart(HitRect), x, y) || OnLocked)
        WeightDragArmed = true;
    else if (ContainsWithEdges(RightPart(HitRect), x, y))
    {
        IsOn = !IsOn;
        UpdateFunc();
        OnOffFunc();
        Toggled = true;
    }
    PressActive = true;
}

void DrawAdjusterModel::DragWeight(bool dragged, float dy, float unit)
{
    if (!dragged || !WeightDragArmed) return;
    // Switching on first makes this same call move OnWeight rather than OffWeight.
    if (SwitchOnByDrag && !IsOn && !OnLocked)
    {
        IsOn = true;
        OnOffFunc();
    }
    // Without a positive unit (no editor to measure) the drag cannot be scaled.
    const bool scalable = unit > 0.f && std::isfinite(unit);
    if (IsOn || OnLocked)
    {
        // Example: unit 40, OnWeight 0.1 and dy -20 (pointer moved up) give 0.1 + 0.5 = 0.6,
        // clamped to 0.1..1.
        if (!OnWeightFixed && scalable) OnWeight = std::clamp(OnWeight - dy / unit, 0.1f, 1.0f);
    }
    else if (scalable)
        OffWeight = std::clamp(OffWeight - dy / unit, 0.1f, 1.0f);
    // Set even when the drag could not be scaled, so MouseUp still treats the gesture as a drag
    // and skips the click action.
    WeightDragged = true;
    UpdateFunc();
}

void DrawAdjusterModel::MouseUp(float x, float y)
{
    if (!PressActive) return;
    if (WeightDragged)
    {
        Toggled = true;
        UpdateFunc();
    }
    else if (ContainsWithEdges(LeftPart(HitRect), x, y) || OnLocked)
    {
        // ToggleOnClick flips IsOn. Otherwise an adjuster that is on switches mode, and one that
        // is off is switched on.
        if (ToggleOnClick)
        {
            IsOn = !IsOn;
            OnOffFunc();
        }
        else if (IsOn || OnLocked)
            ModeA = !ModeA;
        else
        {
            IsOn = true;
            OnOffFunc();
        }
        Toggled = true;
        UpdateFunc();
    }
    // Cleared so that the next press starts with no drag state.
    WeightDragArmed = false;
    WeightDragged = false;
    PressActive = false;
}

std::string DrawAdjusterModel::DrawAdjusterToString(int isOnOverride) const
{
    // Example: an override of 2 writes "1", and 0 writes "0".
    const bool isOn = isOnOverride == -1 ? IsOn : isOnOverride > 0;
    return MakeStorageString("ModeA", NumToString(ModeA)) +
           MakeStorageString("OnWeight", NumToString(OnWeight)) +
           MakeStorageString("OffWeight", NumToString(OffWeight)) +
           MakeStorageString("IsOn", NumToString(isOn)) +
           MakeStorageString("OnLocked", NumToString(OnLocked));
}

void DrawAdjusterModel::StringToDrawAdjuster(const StorageProcessor::StorageItem& item,
                                             const std::string& text)
{
    // A value that is not a number counts as missing: a damaged preset keeps the
    // defaults instead of failing the whole load.
    auto read = [&](const char* tag, double& value)
    {
        const StorageProcessor::StorageItem* found = item.GetSIByTag(tag, false);
        if (!found) return false;
        double v = 0.0;
        if (!TryStringToDouble(found->GetValue(text, false, false), v) || !std::isfinite(v)) return false;
        value = v;
        return true;
    };
    // Weights are taken as they are, only kept within what a float holds.
    auto toFloat = [](double value)
    {
        // The clamp keeps the cast in range, since converting a double beyond float range is
        // undefined.
        return static_cast<float>(std::clamp<double>(value, std::numeric_limits<float>::lowest(),
                                                     std::numeric_limits<float>::max()));
    };
    double v = 0.0;
    // Any nonzero number counts as true.
    if (read("ModeA", v)) ModeA = v != 0.0;
    if (read("OnWeight", v)) OnWeight = toFloat(v);
    if (read("OffWeight", v)) OffWeight = toFloat(v);
    if (read("IsOn", v)) IsOn = v != 0.0;
    if (read("OnLocked", v)) OnLocked = v != 0.0;
}

} // namespace ZADRIX
