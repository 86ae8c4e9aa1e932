#include "devices/chain/device_types.h"

namespace ZADRIX
{

const DeviceTypeInfo* FindDeviceType(int type) noexcept
{
    if (type < 1 || type > kDeviceTypeCount) return nullptr;
    return &kDeviceTypes[static_cast<std::size_t>(type - 1)];
}

bool ChainAcceptsType(ChainKind kind, int type) noexcept
{
    const DeviceTypeInfo* info = FindDeviceType(type);
    if (!info) return false;
    return kind == ChainKind::Main ? info->InMainChain : info->InWaveDesignerChain;
}

std::vector<std::string> AllDeviceTags()
{
    // The storage's own order, which differs from the type numbers at reverb and tool.
    return {"QX-OSC",  "QX-WD",   "QX-WS",   "QX-ENV",  "QX-EQ",   "QX-SMPLR", "QX-PTCH", "QX-SAT",
            "QX-CLIP", "QX-DIST", "QX-ROOM", "QX-TOOL", "QX-DSPR", "QX-MB",    "QX-FILT"};
}

} // namespace ZADRIX
