#pragma once

#include <functional>
#include <string>

#include "foundation/storage.h"
#include "framework/graphics/igraphics_structs.h"

namespace ZADRIX
{

// The state of a draw adjuster: whether its owner's picture is on, which of two
// on-modes is active and the two draw weights, with the press, drag and release
// logic that changes them and the five-tag stored text. The plane-based
// DrawAdjuster (curves/editor) adds colours and drawing; model files of devices
// read and store this part alone.
class DrawAdjusterModel
{
  public:
    // A drag across this many units changes a weight by 1.
    static constexpr float kDragUnitTextSizes = 4.f;

    DrawAdjusterModel() = default;
    DrawAdjusterModel(const DrawAdjusterModel&) = default;
    DrawAdjusterModel& operator=(const DrawAdjusterModel&) = default;

    // The picture part (left) and the lamp part (right) of a rectangle.
    IRECT LeftPart(const IRECT& r) const;
    IRECT RightPart(const IRECT& r) const;

    // Pointer handlers, tested against HitRect. Drag moves a weight by dy once the
    // owner's plane reports that the pointer passed its drag threshold; unit is the
    // pixel distance that spans a weight change of 1.
    void MouseDown(float x, float y);
    void DragWeight(bool dragged, float dy, float unit);
    void MouseUp(float x, float y);

    // The five elements ModeA, OnWeight, OffWeight, IsOn, OnLocked without an
    // enclosing one. isOnOverride -1 writes IsOn as it is; otherwise a positive
    // override writes "1" and any other "0".
    std::string DrawAdjusterToString(int isOnOverride) const;
    // Reads the five elements directly below item; one that is missing, empty or
    // not a finite number leaves its member as it is.
    void StringToDrawAdjuster(const StorageProcessor::StorageItem& item, const std::string& text);

    bool IsOn = true;
    bool ModeA = true; // true: the first on-mode
    float OnWeight = 0.1f;
    float OffWeight = 1.0f;
    bool OnLocked = false; // counts as on whatever IsOn holds
    float BarFraction = 0.7f;
    bool CircleLamp = true;
    bool Toggled = false; // set after a change by the mouse; the owner reads and clears it
    bool OnWeightFixed = false;
    bool SwitchOnByDrag = true;
    bool ToggleOnClick = false;

    // Owner hooks; never empty.
    std::function<void()> UpdateFunc = [] {};
    std::function<void()> SwitchDrawFunc = [] {}; // kept for the owner, never called here
    std::function<void()> OnOffFunc = [] {};

    IRECT HitRect;
    IRECT DrawRect;
    bool PressActive = false;
    bool WeightDragArmed = false;
    bool WeightDragged = false;
};

} // namespace ZADRIX
