// A key for a kept picture: everything the picture is drawn from, mixed into 64 bits. A repaint
// whose key matches a kept picture draws that picture again instead of drawing it afresh, so every
// input that can change a pixel has to be mixed in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "framework/graphics/igraphics_structs.h"

namespace ZADRIX
{

class PictureKey
{
  public:
    // Eight bytes a step (a wave table's lines are megabytes, mixed on every repaint), each step a
    // multiply and a fold of the high half down so that every bit reaches the next step; the bytes
    // past the last whole word one at a time.
    void Mix(const void* data, std::size_t n)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        for (; i + sizeof(std::uint64_t) <= n; i += sizeof(std::uint64_t))
        {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + i, sizeof word);
            Key = (Key ^ word) * 0x9E3779B97F4A7C15ull;
            Key ^= Key >> 32;
        }
        for (; i < n; ++i)
            Key = (Key ^ bytes[i]) * 1099511628211ull;
    }

    // A value without padding bytes: a number, a flag, a pointer.
    template <class T> void Value(const T& value)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_pointer_v<T> || std::is_enum_v<T>);
        Mix(&value, sizeof value);
    }

    void Pattern(const IPattern& pattern)
    {
        Value(pattern.mType);
        Value(pattern.mExtend);
        const IMatrix& m = pattern.mTransform;
        for (const double v : {m.mXX, m.mYX, m.mXY, m.mYY, m.mTX, m.mTY})
            Value(v);
        Value(pattern.NStops());
        for (int i = 0; i < pattern.NStops(); ++i)
        {
            const IColorStop& stop = pattern.GetStop(i);
            for (const int c : {stop.mColor.A, stop.mColor.R, stop.mColor.G, stop.mColor.B})
                Value(c);
            Value(stop.mOffset);
        }
    }

    std::uint64_t Get() const { return Key; }

  private:
    std::uint64_t Key = 14695981039346656037ull;
};

} // namespace ZADRIX
