#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>

#include "devices/chain/device_automation.h"
#include "devices/chain/device_dsp.h"
#include "foundation/stop_check.h"

namespace ZADRIX
{

class PelvonarDevice;
class Processor;

// One of an effect's own lanes as its device builds it: names, range and default in the shown
// unit, the curve's end points, and how its row looks and drags.
struct EffectLaneSpec
{
    const char* RowSuffix;  // appended to the device name: the row's plane identifier
    const char* StoredName; // the lane's tag in the device text
    const char* Label;      // short label drawn on the lane; also the row's caption
    const char* Title;      // the row's switch-area text and the lane's tooltip title; null: the default
    const char* Unit;
    double Min, Max, Default; // shown unit
    double EndY;              // y of both curve end points
    int DragPixels;           // pointer travel that sweeps the whole range
    double LabelShare;        // share of the row taken by the label
    double RowHeight;         // in normal rows
    const char* ColorKey;     // palette key of the lane's colour; null: the lane's own colour
    bool TooltipOff = false;  // no hover tooltip on the lane
};

// Adds the lane of spec to the device's lane table and lane list, bound to change (not owned) and
// with the given conversions between shown and stored values.
DeviceAutomation* AddEffectLane(
    PelvonarDevice& device, const std::string& deviceName, const EffectLaneSpec& spec,
    std::function<void()>* change, std::function<double(double)> inTransform = [](double v) { return v; },
    std::function<double(double)> outTransform = [](double v) { return v; });

// The snapshot of lane index of a render object, or null.
inline DeviceAutomation::State* LaneSnapshot(DeviceDSP& dsp, std::size_t index) noexcept
{
    return index < dsp.mLaneStates.size() ? dsp.mLaneStates[index].get() : nullptr;
}

// A stored value kept inside the lane's range; a stored text can hold any number, and one that
// is not a number reads as the lower bound.
inline double ClampLaneValue(double value, double lo, double hi) noexcept
{
    if (std::isnan(value)) return lo;
    return std::clamp(value, lo, hi);
}

// The value of a lane at sample i in its stored unit: the static value kept within lo..hi, or
// the curve fraction mapped onto lo..hi (the last fraction holds past the curve's end). Without a
// snapshot, fallback.
inline double LaneValueAt(const DeviceAutomation::State* state, std::size_t i, double lo, double hi,
                          double fallback) noexcept
{
    if (!state) return fallback;
    if (state->IsStatic()) return ClampLaneValue(state->Value, lo, hi);
    return lo + (hi - lo) * state->CurveAt(i);
}

// The chain's stop question for the engines that ask it inside their loops (reverb, dispersion,
// pitch shift, the equaliser's transform). Each question counts a step of the render, as the chain's
// own questions do (Processor::StopCheck), so that whoever waits for the render sees a long stage go
// on; a synchronous render (the wave designer's) is never stopped, so its questions only count.
class EngineStopCheck
{
  public:
    // Idle thread, before the render: remembers the device's chain.
    void Take(const PelvonarDevice& device) noexcept;
    // Render worker: the check to hand to an engine; without a chain it never stops and counts
    // nothing.
    StopCheck ForRender() const noexcept;

  private:
    const Processor* mProcessor = nullptr;
};

// Renders poll the stop test once per this many samples of a per-sample loop: often enough that a
// new edit never waits noticeably, rarely enough that the test costs nothing.
inline constexpr std::size_t kStopPollSamples = 4096;

} // namespace ZADRIX
