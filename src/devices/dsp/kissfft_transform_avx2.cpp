#include "devices/dsp/kissfft_transform.h"

#include <utility>
#include <vector>

// kissfft's transform for processors with AVX2: the same operations as the portable build, so the
// same values (neither fuses a multiply and an add: see CMakeLists.txt), in a quarter fewer
// instructions (three-operand forms, a complex product's subtract and add in one instruction).
// Only kissfft's functions are compiled for AVX2 (the standard library's that others share keep
// the build's target), in a namespace of this file's own, so that no other file's kissfft<double>
// is taken for them, nor they for another's.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define PELVONAR_KISSFFT_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")
namespace
{
#include <kissfft/kissfft.hh>
} // namespace
#pragma GCC pop_options
#endif

namespace ZADRIX
{

std::unique_ptr<const KissTransform> MakeAvx2KissTransform(std::size_t n)
{
#ifdef PELVONAR_KISSFFT_AVX2
    if (__builtin_cpu_supports("avx2")) return std::make_unique<const KissPlanTransform<kissfft<double>>>(n);
#endif
    (void)n;
    return nullptr;
}

} // namespace ZADRIX
