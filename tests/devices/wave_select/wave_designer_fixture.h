// A wave designer's chain built headless: the wave design and wave select devices registered, the
// chain's defaults for a wavetable of no device, renders on the fixture's idle steps.
#pragma once

#include "devices/chain/chain_fixture.h"
#include "devices/wave_design/wave_design_model.h"
#include "devices/wave_select/wave_select_model.h"

namespace ZADRIX::test
{

struct DesignerChain : ChainFixture
{
    DesignerChain()
    {
        designer.RegisterDeviceType<PelvonarWaveDesigner>();
        designer.RegisterDeviceType<PelvonarWaveSelector>();
        designer.InitDevices();
    }

    PelvonarWaveDesigner* Design() const
    {
        const auto found = designer.GetAllDevicesOfThisType<PelvonarWaveDesigner>();
        return found.empty() ? nullptr : found.front();
    }
    PelvonarWaveSelector* Select() const
    {
        const auto found = designer.GetAllDevicesOfThisType<PelvonarWaveSelector>();
        return found.empty() ? nullptr : found.front();
    }
    bool RenderDesigner() { return Render(&designer); }
};

} // namespace ZADRIX::test
