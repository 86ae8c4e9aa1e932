// The main window's file drop: audio files let go over the editor go into samplers of the chain
// on show, through the range selector.

#include <algorithm>

#include "curves/data_pixel_bridge.h"
#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/sampler/sampler_model.h"
#include "framework/graphics/igraphics.h"
#include "plugin/zadrix_pelvonar.h"
#include "ui/hub.h"

namespace ZADRIX
{
namespace
{
bool Inside(const IRECT& r, float x, float y)
{
    return x >= r.L && x <= r.R && y >= r.T && y <= r.B;
}

bool IsDroppableAudio(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return ext == ".wav" || ext == ".aiff" || ext == ".aif";
}
} // namespace

void ZadrixPelvonar::OnFileDrop(Plane*, const std::vector<std::filesystem::path>& paths)
{
    const ChainWindow* window = Devices.Window;
    DeviceManager& chain = window && window->ChainViewSwitchState != 0 ? WaveDesignerChain : MainChain;
    IGraphics* g = HubPtr->GetUI();
    for (const std::filesystem::path& path : paths)
    {
        if (!IsDroppableAudio(path)) continue;
        float x = -1.f, y = -1.f;
        if (g) g->GetMouseLocation(x, y);
        std::optional<SampleLibrary::Sample> read = SampleStore.PathToSample(path);
        if (!read) continue;
        SampleLibrary::Sample* sample = SampleStore.AddSampleToLibrary(*read);

        // The sampler under the pointer: a sampler's row, or the selected sampler's controls or
        // the visible part of the chain's view while a sampler is selected. A later match wins.
        PelvonarDevice* target = nullptr;
        PelvonarDevice* selected = chain.GetSelectedDevice();
        const bool samplerSelected = selected && selected->mType == PelvonarDevice::kSampler;
        const ZADRIX::ChainViewPort* port = chain.mEditor ? chain.mEditor->ViewPort : nullptr;
        for (const VarTable::VariableAndRect& entry : chain.mDeviceTable.VarRects)
        {
            if (!Inside(entry.Rect, x, y)) continue;
            const VarTable::VarPtr row = entry.Var.lock();
            // Every row of a device table that is not a plus row holds a device.
            auto* device = row && !row->IsPlus ? static_cast<PelvonarDevice*>(row->RowPlane.get()) : nullptr;
            if (device && device->mType == PelvonarDevice::kSampler) target = device;
        }
        if (samplerSelected)
        {
            if (window && window->DevicePanel && Inside(window->DevicePanel->Rect(), x, y)) target = selected;
            if (port && port->DataBridge && port->DataPlane)
            {
                const IRECT view = port->DataPlane->Rect();
                const float from = static_cast<float>(port->DataBridge->DataStartPixel());
                const float to = static_cast<float>(port->DataBridge->DataEndPixel());
                if (Inside(IRECT(std::max(view.L, std::min(from, to)), view.T,
                                 std::min(view.R, std::max(from, to)), view.B),
                           x, y))
                    target = selected;
            }
        }
        if (!target) target = chain.AddDeviceOfType(PelvonarDevice::kSampler, -1, nullptr, false);
        if (!target) continue;
        if (g)
            Samplers.AttachRangeSelector(
                *g, chain, DeviceManagerEditor::IndexOf(g, window ? window->MasterOutLayer : nullptr) + 1);
        Samplers.RangeSelectorLoadSample(sample, *target, chain, false, true);
    }
}

} // namespace ZADRIX
