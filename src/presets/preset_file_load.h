// A stored preset read and taken apart on a worker of its own, so that a large file does not hold
// up the idle thread: the click that picks it returns at once and the idle step takes the state
// when it is ready. One read counts at a time; a new one stops the one before without waiting for
// it.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "foundation/stop_check.h"
#include "presets/preset_document.h"

namespace ZADRIX
{

class PresetFileLoad
{
  public:
    struct Result
    {
        std::filesystem::path Path;
        // False when the file could not be read whole (gone, no regular file, grown past the
        // bound) or was empty; the parts are then empty.
        bool Read = false;
        // Not read for being larger than the bound (grown past it since it was measured).
        bool Larger = false;
        PresetDocumentParts Parts;
    };

    PresetFileLoad() = default;
    // Stops every read still running and waits for their workers.
    ~PresetFileLoad();
    PresetFileLoad(const PresetFileLoad&) = delete;
    PresetFileLoad& operator=(const PresetFileLoad&) = delete;

    // Reads the file of at most maxBytes on a worker, takes the document apart and parses the state
    // it holds; a read still running is dropped first. The read and the parses ask their stop under
    // "read", "scan", "match" and "nest", and watch (when set) sees every question first.
    void Start(const std::filesystem::path& path, std::uintmax_t maxBytes,
               const StopCheck::Watcher& watch = {});
    // The finished read, once; none while it runs or when none was started.
    std::optional<Result> Take();
    // Stops the read in flight and drops its result, without waiting: its worker sees the stop
    // within milliseconds, wherever the read or the parse is, and is joined once it has ended (by a
    // later call, at the latest by Stop).
    void Drop();
    // Stops every read, dropping its result, and waits for their workers (teardown).
    void Stop();
    // A read has been started and its result not yet taken.
    bool Pending() const;
    // Waits until the read in flight has ended; its result stays to be taken.
    void Wait();

  private:
    // One read: its flag, its result and its worker, kept until the worker is joined.
    struct Job
    {
        std::atomic<bool> Cancel{false};
        std::atomic<bool> Ended{false};
        StopCheck::Watcher Watch;
        std::mutex Lock;
        std::optional<Result> Finished;
        std::thread Worker;
    };
    // Joins the dropped reads whose workers have ended.
    void JoinEnded();

    std::unique_ptr<Job> Current;
    std::vector<std::unique_ptr<Job>> Dropped;
};

} // namespace ZADRIX
