#pragma once

#include <cstddef>
#include <vector>

namespace ZADRIX
{

// Render buffers keep their storage from render to render, so that a render of the same or a
// shorter length touches no fresh memory (a page the process has not touched yet costs a fault).
// What a much longer render left behind is let go once a render needs less than half of it: one
// long sound does not hold its memory after the length has come down. Small buffers stay as
// they are.
inline constexpr std::size_t kKeptRenderValues = 1 << 16;

template <class T> void LetGoOfOversizedBuffer(std::vector<T>& buffer, std::size_t needed)
{
    if (buffer.capacity() > kKeptRenderValues && buffer.capacity() / 2 > needed)
        std::vector<T>().swap(buffer);
}

// The buffer at n values, its storage as above; new values are value, the others stay.
template <class T> void SizeRenderBuffer(std::vector<T>& buffer, std::size_t n, const T& value = T())
{
    LetGoOfOversizedBuffer(buffer, n);
    buffer.resize(n, value);
}

} // namespace ZADRIX
