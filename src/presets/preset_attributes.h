// The columns of the preset browser: the values read from a preset's head (its header and the
// first state elements), how each column sorts, and the cache that spares the scan worker from
// reading a file again while it has not changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/storage.h"
#include "ui/tables/sample_length_mod.h"

namespace ZADRIX
{

// An extra column value of a preset row: the column's name and the row's value.
struct PresetAttribute
{
    std::string Name;
    std::string Value;
};

// The number formed by every digit of the text in order, other characters dropped; 0 without a
// digit or when it does not fit a signed 64-bit integer.
int64_t DigitKey(const std::string& text);

// A preset date ("%d-%m-%Y %H:%M:%S") as a key that sorts by time: year, month, day, hours,
// minutes, seconds. A text of another form falls back to its digit key, below every real date.
int64_t DateSortKey(const std::string& text);

// The "Length" column's value as a number of samples at the instance's tempo and rate, for
// sorting; none when the text names no length.
std::optional<double> LengthSortValue(const std::string& text, const HostTiming& timing, double concertPitch);

// Text comparison of the name, author and tags columns: bytes lowered by tolower, then the
// shorter text first.
bool LessLowercase(const std::string& a, const std::string& b);

// The display settings of the main window's length selectors, read by the attribute reader on
// the scan worker while the user-interface thread may change them: a copy taken under a lock.
class LengthDisplaySettings
{
  public:
    // The selectors as they are now, the instance's timing lengths are shown at and the concert
    // pitch note lengths are shown at.
    void Set(std::vector<SampleLengthMod> selectors, const HostTiming& timing, double concertPitch);
    std::vector<SampleLengthMod> Get() const;
    HostTiming Timing() const;
    double ConcertPitch() const;

  private:
    mutable std::mutex Lock;
    std::vector<SampleLengthMod> Selectors;
    HostTiming Shown; // the timing the lengths are shown at
    double Pitch = 440.0;
};

// The "Length" and "Note" columns of a preset from its parsed head: the stored work-area length
// as the first length selector of its display type shows it (blanks removed, one blank after),
// and the lowest root note ("-" without one).
std::vector<PresetAttribute> LengthAndNoteAttributes(const StorageProcessor::StorageItem& tree,
                                                     const std::string& text,
                                                     const std::vector<SampleLengthMod>& selectors,
                                                     const HostTiming& timing, double concertPitch);

// The "Length" and "Note" reader of the instrument's preset browser, reading the settings as they
// are when it runs (on the scan worker).
std::function<std::vector<PresetAttribute>(const StorageProcessor::StorageItem&, const std::string&)>
LengthAndNoteReader(const LengthDisplaySettings& settings);

// The heads of stored presets by path; an entry holds while the file's size and modification
// time are those it was read at. Shared between the scan worker and the user-interface thread.
// Bounded in entries and in the bytes of their paths and heads: when the next entry would pass
// either bound, every entry goes, and the next scan reads again.
class PresetHeadCache
{
  public:
    static constexpr std::size_t kMaxEntries = 4096;
    static constexpr std::size_t kMaxBytes = std::size_t{4} << 20;

    // The file's head, read through read when the cache has none for the file as it is now. A read
    // that gives none (it was told to stop) is passed on and not kept.
    std::optional<std::string>
    Get(const std::filesystem::path& path,
        const std::function<std::optional<std::string>(const std::filesystem::path&)>& read);
    void Forget(const std::filesystem::path& path);
    void Clear();
    std::size_t Size() const;
    // The bytes the entries hold, as the bound counts them.
    std::size_t HeldBytes() const;

  private:
    struct Entry
    {
        std::uintmax_t Bytes = 0;
        std::filesystem::file_time_type Time;
        std::string Head;
    };
    static std::size_t Weight(const std::filesystem::path& path, const Entry& entry);
    mutable std::mutex Lock;
    std::map<std::filesystem::path, Entry> Entries;
    std::size_t Held = 0;
};

} // namespace ZADRIX
