// The check of one effect lane against what it must look like.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "devices/chain/device_automation.h"

namespace ZADRIX::test
{

// What a lane of an effect must look like, in its stored unit unless said otherwise.
struct ExpectedLane
{
    const char* RowId;      // the plane identifier of its row
    const char* StoredName; // its tag in the device text
    const char* Label;
    const char* Unit;
    double Min, Max, Default; // stored unit
    double Initial;           // the static value of a new device, stored unit
    double EndY;              // both curve end points
    int DragPixels;
    double LabelShare;
    double RowHeight;
};

// Checks lane against expected; shown is the value a new device shows (in the shown unit).
inline void ExpectLane(const DeviceAutomation& lane, const ExpectedLane& e, double shown)
{
    SCOPED_TRACE(e.StoredName);
    const VarChanger& changer = lane.Changer;
    EXPECT_EQ(lane.Id, e.RowId);
    EXPECT_EQ(lane.Name, e.StoredName);
    EXPECT_EQ(lane.Label, e.Label);
    EXPECT_EQ(lane.Unit, e.Unit);
    EXPECT_NEAR(std::min(changer.Min, changer.Max), e.Min, 1e-12);
    EXPECT_NEAR(std::max(changer.Min, changer.Max), e.Max, 1e-12);
    EXPECT_NEAR(changer.Default, e.Default, 1e-12);
    EXPECT_NEAR(lane.Value, e.Initial, 1e-12);
    EXPECT_NEAR(changer.GetValue(true), shown, 1e-9);
    for (const auto& point : lane.Curve.Points)
        EXPECT_NEAR(point->yperc, e.EndY, 1e-12);
    EXPECT_EQ(changer.FixedRangePixels, e.DragPixels);
    EXPECT_EQ(changer.Decimals, 2);
    EXPECT_EQ(lane.SwitchAreaFraction, e.LabelShare);
    EXPECT_EQ(lane.RowSize, e.RowHeight);
}

} // namespace ZADRIX::test
