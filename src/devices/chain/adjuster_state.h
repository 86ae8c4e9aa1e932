#pragma once

#include <string>

#include "foundation/storage.h"

namespace ZADRIX
{

// The stored settings of a draw adjuster (an oscillogram's or a lane curve's lamp, drawing
// mode and two draw weights), with the adjuster's own stored text.
struct AdjusterState
{
    bool ModeA = true;      // drawing mode: filled when clear, stroked when set
    float OnWeight = 0.1f;  // draw weight while on, 0.1..1
    float OffWeight = 1.0f; // draw weight while off, 0.1..1
    bool IsOn = true;
    bool OnLocked = false;

    // "ModeA", "OnWeight", "OffWeight", "IsOn", "OnLocked" without an enclosing element;
    // isOnOverride -1 writes IsOn, any other value replaces it (written as value > 0).
    std::string DrawAdjusterToString(int isOnOverride) const;
    // Reads the five tags among the direct children of item; a missing one keeps its member.
    void StringToDrawAdjuster(const StorageProcessor::StorageItem& item, const std::string& text);
};

} // namespace ZADRIX
