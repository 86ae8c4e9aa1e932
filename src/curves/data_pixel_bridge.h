#pragma once

#include <cstdint>

namespace ZADRIX
{

// The mapping between a data range of N samples and a pixel span along one axis of
// the bridge's rectangle, with zoom and scroll.
class DataPixelBridge
{
  public:
    DataPixelBridge();
    DataPixelBridge(const DataPixelBridge&) = delete;
    DataPixelBridge& operator=(const DataPixelBridge&) = delete;

    // N, the data size in samples; the owner points DataSize at its own length.
    int32_t GetDataSize() const noexcept { return DataSize ? *DataSize : 0; }

    int32_t* DataSize = nullptr;

  private:
    int32_t OwnDataSize = 100;
};

} // namespace ZADRIX
