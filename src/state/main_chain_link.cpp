#include "state/main_chain_link.h"

#include "devices/chain/device_manager.h"

namespace ZADRIX
{

std::string MainChainLink::DevicesToString() const
{
    return Chain.DevicesToString();
}

void MainChainLink::StringToDevices(const std::string& text, const StorageProcessor::StorageItem* item)
{
    Chain.StringToDevices(text, item);
}

} // namespace ZADRIX
