#include "framework/shell/iplug_structs.h"

#include <algorithm>

namespace ZADRIX
{

int IByteChunk::PutBytes(const void* data, int size)
{
    if (size <= 0) return Size();
    const int old = Size();
    Resize(old + size);
    std::memcpy(mBytes.data() + old, data, static_cast<size_t>(size));
    return Size();
}

int IByteChunk::PutStr(const std::string& text)
{
    const int32_t length = static_cast<int32_t>(text.size());
    Put(&length);
    return PutBytes(text.data(), length);
}

int IByteChunk::GetBytes(void* out, int size, int pos) const
{
    if (pos < 0 || size < 0 || size > Size() - pos) return -1;
    if (size > 0) std::memcpy(out, mBytes.data() + pos, static_cast<size_t>(size));
    return pos + size;
}

int IByteChunk::GetStr(std::string& text, int pos) const
{
    int32_t length = 0;
    const int start = Get(&length, pos);
    if (start < 0 || length < 0 || length > Size() - start) return -1;
    text.assign(reinterpret_cast<const char*>(mBytes.data()) + start, static_cast<size_t>(length));
    return start + length;
}

int IByteChunk::Resize(int newSize)
{
    if (newSize < 0) newSize = 0;
    const size_t wanted = static_cast<size_t>(newSize);
    // At least doubling, so a chunk filled piece by piece copies each byte a bounded
    // number of times however large the state is.
    if (wanted > mBytes.capacity())
        mBytes.reserve(std::max((wanted + kGrowth - 1) / kGrowth * kGrowth, 2 * mBytes.capacity()));
    mBytes.resize(wanted, 0);
    return Size();
}

} // namespace ZADRIX
