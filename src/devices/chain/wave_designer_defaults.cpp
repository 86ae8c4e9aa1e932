#include "devices/chain/device_manager.h"

namespace ZADRIX
{

const std::string& DeviceManager::DistortionDesignerChainText()
{
    static const std::string text = "<QX-Devices></QX-Devices>";
    return text;
}

} // namespace ZADRIX
