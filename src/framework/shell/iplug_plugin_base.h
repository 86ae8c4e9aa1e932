// The parameter list and configuration every plug-in instance carries.
#pragma once

#include "framework/shell/iplug_config.h"
#include "framework/shell/iplug_param.h"
#include "framework/shell/iplug_structs.h"

#include <memory>
#include <vector>

namespace ZADRIX
{

// How a reader of the host's state chunk runs: checking changes nothing;
// restoring applies what the same walk read.
enum class EChunkRead
{
    kCheck,
    kRestore
};

class IPluginBase
{
  public:
    explicit IPluginBase(const Config& config);
    virtual ~IPluginBase() = default;
    IPluginBase(const IPluginBase&) = delete;
    IPluginBase& operator=(const IPluginBase&) = delete;

    const Config& GetConfig() const { return mConfig; }
    int NParams() const { return static_cast<int>(mParams.size()); }
    // Null for an index outside the list.
    IParam* GetParam(int index) const;

    // Each parameter's plain value as a 64-bit float, in index order.
    bool SerializeParams(IByteChunk& chunk) const;
    // Reads the values: restoring stores them only (no change notifications), a
    // value that is not a number giving the parameter's default. Returns the
    // position after the values, or -1 when the chunk is too short (then
    // nothing is stored).
    int UnserializeParams(const IByteChunk& chunk, int startPos, EChunkRead mode = EChunkRead::kRestore);

  private:
    Config mConfig;
    std::vector<std::unique_ptr<IParam>> mParams;
};

} // namespace ZADRIX
