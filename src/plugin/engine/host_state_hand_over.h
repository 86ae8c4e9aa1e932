#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "plugin/engine/render_request.h"

namespace ZADRIX
{

// The host's state restores on their way to the idle step. A restore stays pending until the
// idle step has applied it, and a host save made meanwhile stores the pending text rather than
// the state that has not taken it in yet, so a project saved (or an instance copied) right after
// a restore never loses the restored sound.
class HostStateHandOver
{
  public:
    // Restores waiting for the idle step. Each one replaces the state the one before it
    // set, so only the newest few are kept, within a total size; the newest one is always
    // kept, whatever its size.
    static constexpr size_t kMaxQueuedTexts = 4;
    static constexpr size_t kMaxQueuedBytes = size_t{64} << 20;

    // Host thread: queues a restored text (an empty text is ignored), dropping the oldest
    // texts not yet taken beyond the bounds above. hostStateRestore travels with the text: the
    // host's own restore leaves the host's parameters to the host. The text is kept where it
    // lies, unchanged, as long as owner lives: the host's thread copies nothing. `asked` is the
    // restore's ask for its render, held with the text until it is applied (or dropped).
    void Receive(std::shared_ptr<const void> owner, std::string_view text, bool hostStateRestore = true,
                 RenderRequest::Hold asked = {});
    void Receive(std::string text, bool hostStateRestore = true, RenderRequest::Hold asked = {});
    bool HasQueued() const;
    // Any thread: whether the newest text received was not empty. The envelope shows what that
    // text stores, not the parameters the host restored with it.
    bool NewestBringsText() const noexcept { return NewestNotEmpty.load(std::memory_order_acquire); }
    // Idle step: hands the oldest queued text over in HandOverText unless a load is busy.
    bool OnIdle();
    // Idle step: the handed-over text has been loaded (and the load has asked for its render): its
    // ask is let go of.
    void LoadApplied();
    // Host save: the newest restore not yet applied, else the published state text, which
    // `published` reads under the hand-over's lock: a restore the idle side applies meanwhile is
    // published before it stops being pending, so the save finds it in one place or the other.
    std::string TextForSave(const std::function<std::string()>& published) const;

    // Idle thread only: the handed-over text, valid until LoadApplied; a host save made while it is
    // being applied stores it.
    std::string_view HandOverText;
    bool HandOverHostStateRestore = true; // idle thread only: HandOverText is the host's own restore
    std::atomic<bool> Busy{false};        // set while a load is being applied

  private:
    mutable std::mutex Mutex;
    struct Item
    {
        std::shared_ptr<const void> Owner; // keeps Text's bytes
        std::string_view Text;
        bool HostStateRestore = true;
        RenderRequest::Hold Asked; // the restore's ask for its render
    };
    std::deque<Item> Queue;
    std::atomic<bool> NewestNotEmpty{false};
    Item Applying; // the handed-over text until it is loaded
    bool ApplyingPending = false;
};

} // namespace ZADRIX
