/*
 * Reads a preset file, takes its document apart and parses its state on a thread of its own per
 * request, and hands the result back to the calling thread, which polls for it. Each Start makes a
 * heap-held Job with its cancel flag, ended flag, result slot and worker. The previous job is
 * cancelled and moved to Dropped rather than joined, so a new pick never waits. The worker stores
 * its result only when it was not cancelled, then sets Ended. Take and JoinEnded join a worker
 * only once Ended is set; Stop and Wait block.
 */
#include "presets/preset_file_load.h"

#include <algorithm>
#include <system_error>

#include "foundation/files.h"

namespace ZADRIX
{

PresetFileLoad::~PresetFileLoad()
{
    Stop();
}

void PresetFileLoad::Start(const std::filesystem::path& path, std::uintmax_t maxBytes,
                           const StopCheck::Watcher& watch)
{
    Drop();
    auto job = std::make_unique<Job>();
    job->Watch = watch;
    // The worker keeps this raw pointer; the Job stays at one heap address while it moves between
    // Current and Dropped, and is destroyed only after its worker is joined.
    Job* const j = job.get();
    try
    {
        job->Worker = std::thread(
            [j, path, maxBytes]
            {
                Result result;
                result.Path = path;
                const StopCheck stop(&j->Cancel, &j->Watch);
                try
                {
                    std::optional<std::string> text =
                        ReadRegularFile(path.string(), maxBytes, &result.Larger, stop.In("read"));
                    result.Read = text && !text->empty();
                    // A stop raised during the read skips the document parse.
                    if (result.Read && !stop.Raised()) result.Parts = TakePresetDocumentApart(*text, stop);
                    // The state parsed here as well: a state of millions of elements takes seconds
                    // to parse, and the idle step that loads it waits for nothing.
                    text.reset();
                    // The whole document is released first, so while the state is parsed only the
                    // state's copy of the text is held.
                    if (result.Read && !stop.Raised())
                        result.Parts.StateTree.emplace(result.Parts.State, "", stop);
                }
                catch (...)
                {
                    // Memory ran out on the way: the file reads as unreadable.
                    result.Read = false;
                    // Parts cleared too, so a half-filled result never reaches Take.
                    result.Parts = {};
                }
                {
                    std::lock_guard<std::mutex> lock(j->Lock);
                    // A dropped job's result is discarded here, so its memory goes when the worker
                    // ends, not when the job is joined.
                    if (!j->Cancel.load(std::memory_order_acquire)) j->Finished = std::move(result);
                }
                // Set last, with release, so that a Take that sees Ended also sees Finished.
                j->Ended.store(true, std::memory_order_release);
            });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the file reads as unreadable.
        job->Finished = Result{path, false, {}};
        job->Ended.store(true, std::memory_order_release);
    }
    Current = std::move(job);
}

std::optional<PresetFileLoad::Result> PresetFileLoad::Take()
{
    JoinEnded();
    if (!Current || !Current->Ended.load(std::memory_order_acquire)) return std::nullopt;
    // The worker's last step is setting Ended, so this join returns at once.
    if (Current->Worker.joinable()) Current->Worker.join();
    std::optional<Result> result = std::move(Current->Finished);
    Current.reset();
    return result;
}

void PresetFileLoad::Drop()
{
    if (Current)
    {
        Current->Cancel.store(true, std::memory_order_release);
        // Not joined here: the worker may still be reading, and it still holds its pointer to this
        // job.
        Dropped.push_back(std::move(Current));
    }
    // Reaps earlier dropped jobs whose workers have ended since.
    JoinEnded();
}

void PresetFileLoad::JoinEnded()
{
    std::erase_if(Dropped,
                  [](const std::unique_ptr<Job>& job)
                  {
                      if (!job->Ended.load(std::memory_order_acquire)) return false;
                      if (job->Worker.joinable()) job->Worker.join();
                      return true;
                  });
}

void PresetFileLoad::Stop()
{
    Drop();
    // Each of these has Cancel set, so every join waits only until its worker's next stop check.
    for (const std::unique_ptr<Job>& job : Dropped)
        if (job->Worker.joinable()) job->Worker.join();
    Dropped.clear();
}

void PresetFileLoad::Wait()
{
    // Blocks until the worker ends; the result stays in Finished for Take.
    if (Current && Current->Worker.joinable()) Current->Worker.join();
}

bool PresetFileLoad::Pending() const
{
    return Current != nullptr;
}

} // namespace ZADRIX
