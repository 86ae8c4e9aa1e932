#include "plugin/engine/host_state_hand_over.h"

namespace ZADRIX
{

void HostStateHandOver::Receive(std::string text, bool hostStateRestore)
{
    if (text.empty()) return;
    std::lock_guard lock(Mutex);
    Queue.push_back({std::move(text), hostStateRestore});
    const auto queuedBytes = [this]
    {
        size_t bytes = 0;
        for (const Item& queued : Queue)
            bytes += queued.Text.size();
        return bytes;
    };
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
    if (Queue.empty() || Busy.load()) return false;
    HandOverText = std::make_shared<const std::string>(std::move(Queue.front().Text));
    HandOverHostStateRestore = Queue.front().HostStateRestore;
    Queue.pop_front();
    Applying = HandOverText;
    ApplyingPending = true;
    return true;
}

void HostStateHandOver::LoadApplied()
{
    std::lock_guard lock(Mutex);
    Applying.reset();
    ApplyingPending = false;
}

std::string HostStateHandOver::TextForSave(const std::string& published) const
{
    std::lock_guard lock(Mutex);
    if (!Queue.empty()) return Queue.back().Text;
    if (ApplyingPending && Applying) return *Applying;
    return published;
}

} // namespace ZADRIX
