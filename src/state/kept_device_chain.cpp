/*
 * Keeps a stored device chain as raw element text without building devices. Loading copies each
 * recognized, well-formed device element into Devices, and saving wraps them all in one QX-Devices
 * element.
 */
#include "state/kept_device_chain.h"

#include "state/stored_text.h"

namespace ZADRIX
{

std::string KeptDeviceChain::DevicesToString() const
{
    return MakeStorageString("QX-Devices", Devices);
}

void KeptDeviceChain::StringToDevices(const std::string& text, const StorageProcessor::StorageItem* item)
{
    // With an item, its children already index into text, so nothing is parsed here. Without one,
    // text is parsed whole into a local root.
    const StorageProcessor::StorageItem root =
        item ? StorageProcessor::StorageItem() : StorageProcessor::StorageItem(text, "");
    Devices.clear();
    // Only elements that read back as themselves, so that the next save stays well formed.
    for (const auto& child : (item ? *item : root).children)
    {
        const std::string device = child->GetValue(text, true, false);
        if (IsDeviceTag(child->GetTagName()) && IsWellFormedTagText(device)) Devices += device;
    }
}

bool KeptDeviceChain::IsDeviceTag(const std::string& tag)
{
    // A child whose tag is not one of these fifteen is dropped on load and so is missing from the
    // next save.
    for (const char* t : {"QX-OSC", "QX-WD", "QX-WS", "QX-ENV", "QX-EQ", "QX-SMPLR", "QX-PTCH", "QX-SAT",
                          "QX-CLIP", "QX-DIST", "QX-TOOL", "QX-ROOM", "QX-DSPR", "QX-MB", "QX-FILT"})
        if (tag == t) return true;
    return false;
}

} // namespace ZADRIX
