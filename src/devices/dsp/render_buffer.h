#pragma once

#include <cstddef>
#include <vector>

namespace ZADRIX
{

// Render buffers keep their storage from render to render, so that a render of the same or a
// shorter length touches no fresh memory (a page the process has not touched yet costs a fault,
// and a length that goes to and fro would meet them every time). Storage beyond kKeptRenderValues
// (11 s at 48 kHz) is let go once a render needs less than half of it: a very long sound does
// not hold its memory after the length has come down.
inline constexpr std::size_t kKeptRenderValues = 1 << 19;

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

// What a buffer holds, for the account of what a render keeps; and letting go of it all.
template <class T> std::size_t HeldBytes(const std::vector<T>& buffer) noexcept
{
    return buffer.capacity() * sizeof(T);
}
template <class T> void LetGoOfBuffer(std::vector<T>& buffer) noexcept
{
    std::vector<T>().swap(buffer);
}

// Two channels lent to a borrower's pair of buffers for a scope and taken back however it ends: the
// borrower works in the lender's storage, and nothing is copied. Lends nothing unless lend is set.
class LentChannels
{
  public:
    LentChannels(std::vector<double>& borrowerL, std::vector<double>& borrowerR, std::vector<double>& lenderL,
                 std::vector<double>& lenderR, bool lend = true) noexcept
        : BorrowerL(borrowerL), BorrowerR(borrowerR), LenderL(lenderL), LenderR(lenderR), Lent(lend)
    {
        Swap();
    }
    ~LentChannels() { Swap(); }
    LentChannels(const LentChannels&) = delete;
    LentChannels& operator=(const LentChannels&) = delete;

  private:
    void Swap() noexcept
    {
        if (!Lent) return;
        BorrowerL.swap(LenderL);
        BorrowerR.swap(LenderR);
    }

    std::vector<double>& BorrowerL;
    std::vector<double>& BorrowerR;
    std::vector<double>& LenderL;
    std::vector<double>& LenderR;
    const bool Lent;
};

} // namespace ZADRIX
