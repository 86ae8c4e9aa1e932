#include "plugin/engine/render_request.h"

#include <utility>

namespace ZADRIX
{

RenderRequest::Hold& RenderRequest::Hold::operator=(Hold&& other) noexcept
{
    if (this != &other)
    {
        LetGo();
        Owner = other.Owner;
        Asks = std::exchange(other.Asks, 0);
    }
    return *this;
}

void RenderRequest::Hold::Join(Hold&& other) noexcept
{
    if (this == &other || other.Asks == 0) return;
    // Only holds of one instance meet: its request counted both.
    if (Asks == 0) Owner = other.Owner;
    Asks += std::exchange(other.Asks, 0);
}

void RenderRequest::Hold::LetGo() noexcept
{
    if (Asks == 0 || !Owner) return;
    Owner->LetGo(std::exchange(Asks, 0));
}

// The order of the three counts: an ask is held before it can be taken, and taken or held before
// it is counted, so whoever finds it counted (an idle pass, an offline block) finds it held until it
// is let go of.
RenderRequest::Hold RenderRequest::Ask() noexcept
{
    Held.fetch_add(1, std::memory_order_acq_rel);
    Loads.Asked();
    return Hold(this, 1);
}

void RenderRequest::Ask(Pending& at) noexcept
{
    Held.fetch_add(1, std::memory_order_acq_rel);
    at.Count.fetch_add(1, std::memory_order_acq_rel);
    Loads.Asked();
}

RenderRequest::Hold RenderRequest::Take(Pending& at) noexcept
{
    return Hold(this, at.Count.exchange(0, std::memory_order_acq_rel));
}

void RenderRequest::LetGo(std::uint64_t asks) noexcept
{
    Held.fetch_sub(asks, std::memory_order_acq_rel);
    // A change reached playback (or was dropped): the loads moved on, which a wait for them watches.
    Loads.Progressed();
}

} // namespace ZADRIX
