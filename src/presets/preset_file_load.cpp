#include "presets/preset_file_load.h"

#include <system_error>

#include "foundation/files.h"

namespace ZADRIX
{

PresetFileLoad::~PresetFileLoad()
{
    Stop();
}

void PresetFileLoad::Start(const std::filesystem::path& path, std::uintmax_t maxBytes)
{
    Stop();
    Cancel.store(false, std::memory_order_release);
    Running.store(true, std::memory_order_release);
    try
    {
        Worker = std::thread(
            [this, path, maxBytes]
            {
                Result result;
                result.Path = path;
                try
                {
                    std::optional<std::string> text = ReadRegularFile(path.string(), maxBytes);
                    result.Read = text && !text->empty();
                    if (result.Read && !Cancel.load(std::memory_order_acquire))
                        result.Parts = TakePresetDocumentApart(*text);
                }
                catch (...)
                {
                    // Memory ran out on the way: the file reads as unreadable.
                    result.Read = false;
                    result.Parts = {};
                }
                std::lock_guard<std::mutex> lock(Lock);
                if (!Cancel.load(std::memory_order_acquire)) Finished = std::move(result);
                Running.store(false, std::memory_order_release);
            });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the file reads as unreadable.
        std::lock_guard<std::mutex> lock(Lock);
        Finished = Result{path, false, {}};
        Running.store(false, std::memory_order_release);
    }
}

std::optional<PresetFileLoad::Result> PresetFileLoad::Take()
{
    std::optional<Result> result;
    {
        std::lock_guard<std::mutex> lock(Lock);
        if (Running.load(std::memory_order_acquire) || !Finished) return std::nullopt;
        result = std::move(Finished);
        Finished.reset();
    }
    if (Worker.joinable()) Worker.join();
    return result;
}

void PresetFileLoad::Stop()
{
    Cancel.store(true, std::memory_order_release);
    if (Worker.joinable()) Worker.join();
    std::lock_guard<std::mutex> lock(Lock);
    Finished.reset();
    Running.store(false, std::memory_order_release);
}

void PresetFileLoad::Wait()
{
    if (Worker.joinable()) Worker.join();
}

bool PresetFileLoad::Pending() const
{
    std::lock_guard<std::mutex> lock(Lock);
    return Running.load(std::memory_order_acquire) || Finished.has_value();
}

} // namespace ZADRIX
