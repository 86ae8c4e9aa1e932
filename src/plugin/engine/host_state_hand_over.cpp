/*
 * Passes host state texts to the idle step under one mutex. Receive queues and trims, and OnIdle
 * moves the oldest into Applying and exposes it as HandOverText. LoadApplied releases it, and
 * TextForSave answers a save from pending texts first.
 */
#include "plugin/engine/host_state_hand_over.h"

#include <utility>

namespace ZADRIX
{

void HostStateHandOver::Receive(std::string text, bool hostStateRestore, RenderRequest::Hold asked)
{
    auto owned = std::make_shared<const std::string>(std::move(text));
    // The view points into the shared string, which the item's owner keeps alive.
    const std::string_view view = *owned;
    Receive(std::move(owned), view, hostStateRestore, std::move(asked));
}

void HostStateHandOver::Receive(std::shared_ptr<const void> owner, std::string_view text,
                                bool hostStateRestore, RenderRequest::Hold asked)
{
    // Set even for an empty text, so NewestBringsText reflects the latest call.
    NewestNotEmpty.store(!text.empty(), std::memory_order_release);
    if (text.empty()) return;
    std::lock_guard lock(Mutex);
    Queue.push_back({std::move(owner), text, hostStateRestore, std::move(asked)});
    const auto queuedBytes = [this]
    {
        size_t bytes = 0;
        for (const Item& queued : Queue)
            bytes += queued.Text.size();
        return bytes;
    };
    // Drops the oldest first; the size > 1 test keeps the newest even when it alone exceeds the
    // byte bound.
    while (Queue.size() > kMaxQueuedTexts || (Queue.size() > 1 && queuedBytes() > kMaxQueuedBytes))
        Queue.pop_front();
}

bool HostStateHandOver::HasQueued() const
{
    std::lock_guard lock(Mutex);
    return !Queue.empty();
}

bool HostStateHandOver::OnIdle()
{
    std::lock_guard lock(Mutex);
    // Nothing is handed over while a load is busy, so HandOverText is not replaced mid-load.
    if (Queue.empty() || Busy.load()) return false;
    Applying = std::move(Queue.front());
    Queue.pop_front();
    ApplyingPending = true;
    HandOverText = Applying.Text;
    HandOverHostStateRestore = Applying.HostStateRestore;
    return true;
}

void HostStateHandOver::LoadApplied()
{
    Item applied;
    {
        std::lock_guard lock(Mutex);
        applied = std::exchange(Applying, Item{});
        ApplyingPending = false;
        HandOverText = {};
    }
    // A large text's memory goes back here, outside the lock a host's call may be waiting for.
}

std::string HostStateHandOver::TextForSave(const std::function<std::string()>& published) const
{
    std::lock_guard lock(Mutex);
    // The newest queued text wins, since each restore replaces the one before it.
    if (!Queue.empty()) return std::string(Queue.back().Text);
    if (ApplyingPending) return std::string(Applying.Text);
    return published();
}

} // namespace ZADRIX
