#include "devices/dsp/kissfft_transform.h"

#include <utility>
#include <vector>

// kissfft's header in a namespace of this file's own: the linker takes neither this build's
// functions for those of the AVX2 one nor another file's kissfft<double> (built with other
// options) for this one. The header includes only the standard headers above.
namespace
{
#include <kissfft/kissfft.hh>
} // namespace

namespace ZADRIX
{

std::unique_ptr<const KissTransform> KissTransform::Make(std::size_t n, Instructions instructions)
{
    if (instructions == Instructions::Best)
        if (auto transform = MakeAvx2KissTransform(n)) return transform;
    return MakePortableKissTransform(n);
}

std::unique_ptr<const KissTransform> MakePortableKissTransform(std::size_t n)
{
    return std::make_unique<const KissPlanTransform<kissfft<double>>>(n);
}

} // namespace ZADRIX
