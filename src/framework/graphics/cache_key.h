#pragma once

// The words of a kept picture's key (the shape cache's, the gradient cache's): the key is kept whole
// and compared exactly; its hash only remembers which keys were seen.
#include <cstdint>
#include <cstring>
#include <vector>

namespace ZADRIX
{

// A double's bits as a word: equal words, equal doubles.
inline int64_t KeyBits(double v)
{
    int64_t bits;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof v);
    return bits;
}

inline uint64_t KeyHash(const std::vector<int64_t>& key)
{
    uint64_t h = 1469598103934665603ull;
    for (int64_t v : key)
    {
        h ^= static_cast<uint64_t>(v);
        h *= 1099511628211ull;
        h ^= h >> 29;
    }
    return h;
}

} // namespace ZADRIX
