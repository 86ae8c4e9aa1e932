/*
 * Creates one default IParam per configured parameter, writes their plain values as consecutive
 * little-endian doubles into a state chunk, and reads them back. A check pass only validates the
 * length and touches no parameter.
 */
#include "framework/shell/iplug_plugin_base.h"

#include <cmath>

namespace ZADRIX
{

IPluginBase::IPluginBase(const Config& config) : mConfig(config)
{
    mParams.reserve(static_cast<size_t>(config.nParams > 0 ? config.nParams : 0));
    for (int i = 0; i < config.nParams; ++i)
        mParams.push_back(std::make_unique<IParam>());
}

IParam* IPluginBase::GetParam(int index) const
{
    return (index >= 0 && index < NParams()) ? mParams[static_cast<size_t>(index)].get() : nullptr;
}

bool IPluginBase::SerializeParams(IByteChunk& chunk) const
{
    for (const auto& param : mParams)
    {
        const double value = param->Value();
        chunk.Put(&value);
    }
    return true;
}

int IPluginBase::UnserializeParams(const IByteChunk& chunk, int startPos, EChunkRead mode)
{
    const int size = NParams() * static_cast<int>(sizeof(double));
    // A chunk with fewer than NParams * 8 bytes left fails before any value is stored, so a
    // restore is all or nothing.
    if (startPos < 0 || chunk.Size() - startPos < size) return -1;
    if (mode == EChunkRead::kCheck) return startPos + size;
    int pos = startPos;
    for (const auto& param : mParams)
    {
        double value = 0.0;
        pos = chunk.Get(&value, pos);
        if (std::isfinite(value))
            param->Set(value);
        else
            param->SetToDefault();
    }
    return pos;
}

} // namespace ZADRIX
