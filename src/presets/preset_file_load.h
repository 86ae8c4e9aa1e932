// A stored preset read and taken apart on a worker of its own, so that a large file does not hold
// up the idle thread: the click that picks it returns at once and the idle step takes the state
// when it is ready. One read at a time; a new one stops the one before.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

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
        PresetDocumentParts Parts;
    };

    PresetFileLoad() = default;
    // Stops a read still running and waits for its worker.
    ~PresetFileLoad();
    PresetFileLoad(const PresetFileLoad&) = delete;
    PresetFileLoad& operator=(const PresetFileLoad&) = delete;

    // Reads the file of at most maxBytes on the worker; a read still running is stopped first and
    // its result dropped.
    void Start(const std::filesystem::path& path, std::uintmax_t maxBytes);
    // The finished read, once; none while it runs or when none was started.
    std::optional<Result> Take();
    // Stops the read in flight, dropping its result, and waits for the worker: it ends at its
    // next check, after the read or the parse it is in (a file of at most the bound).
    void Stop();
    // A read has been started and its result not yet taken.
    bool Pending() const;
    // Waits until the read in flight has ended; its result stays to be taken.
    void Wait();

  private:
    std::thread Worker;
    std::atomic<bool> Cancel{false};
    std::atomic<bool> Running{false};
    mutable std::mutex Lock;
    std::optional<Result> Finished;
};

} // namespace ZADRIX
