/*
 * Keeps the clipboard's file path for the process. A copy hands an absolute path to the installed
 * transport and then primes a shared cache. A read answers from that cache and goes back to the
 * transport only once the last check is 0.5 s old. State() holds the single transport, the cache
 * and the time of the last check under one mutex. The transport itself is always called with that
 * mutex released, so a slow platform read does not hold up other pollers' cache hits.
 */
#include "foundation/clipboard.h"

#include "foundation/files.h"

#include <chrono>
#include <iostream>
#include <mutex>

namespace ZADRIX
{

namespace
{
// Default transport: the path lives only in this object, so a put always succeeds and a get
// returns the last path put, or an empty string before any.
class InProcessTransport final : public ClipboardTransport
{
  public:
    bool PutFilePath(const std::string& absolutePath) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        path = absolutePath;
        return true;
    }
    std::string GetFirstFilePath() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return path;
    }

  private:
    std::mutex mutex;
    std::string path;
};

// The process-wide clipboard cache and its transport. The cache is shared by
// every instance in the process; the lock only guards against two editors'
// threads polling at once and is never held while the transport works.
struct ClipboardState
{
    std::mutex mutex;
    std::shared_ptr<ClipboardTransport> transport = std::make_shared<InProcessTransport>();
    std::string cachedPath;
    std::chrono::steady_clock::time_point lastCheck = std::chrono::steady_clock::time_point::min();
};

ClipboardState& State()
{
    static ClipboardState state;
    return state;
}

// One nanosecond short of 0.5 s, compared with <=: an elapsed 499,999,999 ns keeps the cache and
// 500,000,000 ns re-reads.
constexpr auto kRecheckAfter = std::chrono::nanoseconds(499999999);

} // namespace

void SetClipboardTransport(std::shared_ptr<ClipboardTransport> transport)
{
    ClipboardState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.transport = transport ? std::move(transport) : std::make_shared<InProcessTransport>();
    // Clearing the cache and resetting the time to min makes the next poll read the new transport
    // at once.
    s.cachedPath.clear();
    s.lastCheck = std::chrono::steady_clock::time_point::min();
}

std::string GetClipBoardPath(std::optional<std::string> path)
{
    ClipboardState& s = State();
    const auto now = std::chrono::steady_clock::now();
    std::shared_ptr<ClipboardTransport> transport;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (path)
        {
            s.cachedPath = *path;
            s.lastCheck = now;
            return s.cachedPath;
        }
        if (s.lastCheck != std::chrono::steady_clock::time_point::min() && now - s.lastCheck <= kRecheckAfter)
            return s.cachedPath;
        // Claiming the check before unlocking means pollers arriving during the read see a fresh
        // lastCheck and return the cleared, empty cache instead of reading the transport as well.
        s.lastCheck = now;
        s.cachedPath.clear();
        transport = s.transport;
    }
    std::string read = transport->GetFirstFilePath();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.lastCheck == now) // no copy was made while the transport was read
        s.cachedPath = std::move(read);
    return s.cachedPath;
}

void CopyToClipBoard(const std::string& path)
{
    std::string absolute;
    if (!path.empty())
    {
        std::error_code ec;
        absolute = std::filesystem::absolute(path, ec).string();
    }
    if (absolute.empty() || absolute.find('\0') != std::string::npos)
    {
        std::cerr << "Error creating URL from file path." << std::endl;
        return;
    }
    std::shared_ptr<ClipboardTransport> transport;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        transport = State().transport;
    }
    if (!transport->PutFilePath(absolute))
    {
        std::cerr << "Error writing file URL to pasteboard." << std::endl;
        return;
    }
    // Primes the cache with the path just put, so pollers within the next 0.5 s need no transport
    // read.
    GetClipBoardPath(absolute);
}

std::string CopyTempFileToClipBoard(const std::string& text, const std::string& extension)
{
    const std::string path = CreateTempFile(text, extension);
    CopyToClipBoard(path);
    return path;
}

bool ClipBoardPathIsAudioFile()
{
    const std::string ext = std::filesystem::path(GetClipBoardPath()).extension().string();
    std::string lower;
    for (char c : ext)
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    // The extensions the sampler's browser and a drop on the editor take.
    return lower == ".wav" || lower == ".aiff" || lower == ".aif";
}

} // namespace ZADRIX
