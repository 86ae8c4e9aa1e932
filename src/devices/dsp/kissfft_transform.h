#pragma once

#include <complex>
#include <cstddef>
#include <memory>

namespace ZADRIX
{

// kissfft's forward complex transform of one size, unnormalised (an inverse is the conjugate of
// the forward transform of the conjugate). Immutable once built: sizes of twos and fours use no
// scratch (kissfft's only mutable member is that of its pass for other factors), so threads share
// one.
class KissTransform
{
  public:
    // The instructions it runs on: AVX2's where the processor has them, or those of every
    // processor the build targets. Both give the same values.
    enum class Instructions
    {
        Best,
        Portable
    };
    static std::unique_ptr<const KissTransform> Make(std::size_t n,
                                                     Instructions instructions = Instructions::Best);

    virtual ~KissTransform() = default;
    virtual void Forward(const std::complex<double>* in, std::complex<double>* out) const noexcept = 0;
};

// The two builds, each in a file of its own compiled with the options that suit it; the AVX2 one
// is null where the compiler or the processor has no AVX2.
std::unique_ptr<const KissTransform> MakePortableKissTransform(std::size_t n);
std::unique_ptr<const KissTransform> MakeAvx2KissTransform(std::size_t n);

// A build's forward plan (its kissfft<double>) as a KissTransform.
template <class KissFFT> class KissPlanTransform final : public KissTransform
{
  public:
    explicit KissPlanTransform(std::size_t n) : Plan(n, false) {}
    void Forward(const std::complex<double>* in, std::complex<double>* out) const noexcept override
    {
        Plan.transform(in, out);
    }

  private:
    KissFFT Plan;
};

} // namespace ZADRIX
