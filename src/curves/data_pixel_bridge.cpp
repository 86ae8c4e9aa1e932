#include "curves/data_pixel_bridge.h"

namespace ZADRIX
{

DataPixelBridge::DataPixelBridge() : DataSize(&OwnDataSize) {}

} // namespace ZADRIX
