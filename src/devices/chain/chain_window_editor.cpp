/*
 * Helpers the chain editors share with the main window: the gradient for the pinned-device
 * outline, palette lookups that fall back to black when there is no palette, and keeping the shown
 * chain in step with the options panel. PaletteColor returns a reference, so with no palette every
 * caller gets the same static colour. UpdateDeviceChainIsShown reads the window through the
 * DeviceContext and picks the main or the designer chain by the switch state.
 */
#include "devices/chain/chain_window_editor.h"

#include <algorithm>
#include <cmath>

#include "devices/chain/device_context.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager.h"
#include "theme/color_functions.h"
#include "ui/plane.h"

namespace ZADRIX
{

namespace
{

// Each of red, green and blue moved towards the colour's grey mean by factor, truncated.
IColor TowardsGrey(const IColor& c, double factor)
{
    // Example: (30, 60, 90) has mean 60, and with factor 0.5 it becomes (45, 60, 75).
    const double mean = (c.R + c.G + c.B) / 3.0;
    // The cast truncates towards zero, and the clamp keeps each channel in 0..255 even when factor
    // is above 1.
    auto channel = [&](int v) { return std::clamp(static_cast<int>(mean + (v - mean) * factor), 0, 255); };
    // Alpha is always opaque, whatever alpha c had.
    return IColor(255, channel(c.R), channel(c.G), channel(c.B));
}

} // namespace

ZadrixColor MakePinOutline()
{
    // The 45-degree gradient is laid out over this fixed 1200 by 500 rectangle, whatever size the
    // outline is drawn at.
    const IRECT design(0.f, 0.f, 1200.f, 500.f);
    return GetGradient({{WebColor("#00cd24"), 0.f}, {TowardsGrey(WebColor("#0000ff"), 0.8), 1.f}}, 45.f,
                       design);
}

ZadrixColor& PaletteColor(const ChainWindow* window, PaletteKey key)
{
    if (window && window->Colors) return (*window->Colors)[key];
    // Without a palette (a chain built without the main object) everything draws in black.
    static ZadrixColor fallback;
    // The fallback is set to black again on each call, so a caller that wrote through the returned
    // reference does not tint later lookups.
    fallback = ZadrixColor(COLOR_BLACK);
    return fallback;
}

IColor PaletteFirstColor(const ChainWindow* window, PaletteKey key)
{
    ZadrixColor& color = PaletteColor(window, key);
    return color.Resolve().FirstColor();
}

void UpdateDeviceChainIsShown(DeviceContext& context)
{
    ChainWindow* window = context.Window;
    if (!window) return;
    // Any non-zero switch state picks the designer chain. If the chosen chain is absent, nothing
    // changes.
    DeviceManager* chain = window->ChainViewSwitchState != 0 ? context.WaveDesignerChain : context.MainChain;
    if (!chain) return;
    const bool options = window->OptionsShown;
    if (options)
    {
        // Only frames that are not already at the options weight are changed, so calling this
        // again does not reapply the weight.
        for (PelvonarDevice* device : chain->GetAllDevices())
            if (device->mFrame && device->mFrame->mControlsDrawWeight != DeviceFrame::kOptionsWeight)
            {
                device->mFrame->mControlsDrawWeight = DeviceFrame::kOptionsWeight;
                device->SetControlsDrawWeight(DeviceFrame::kOptionsWeight);
            }
    }
    else
        chain->SelectDevice(nullptr, true, true);
    chain->mDeviceTable.TablePlane.Hide(options);
    if (window->ChainViewSwitch) window->ChainViewSwitch->Hide(options);
    // The options panel and the pinned menu side panel are never left open together. Closing the
    // options does not reopen the side panel.
    if (options) window->MenuSidePanelOpen = false;
}

} // namespace ZADRIX
