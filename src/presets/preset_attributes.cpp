/*
 * Turns the preset browser's column texts into sort keys (digits, dates, lengths in samples,
 * lowercase order) and builds the "Length" and "Note" column values. LengthDisplaySettings holds
 * the selectors, timing and concert pitch under a mutex. LengthAndNoteReader reads them on each
 * call and passes them to LengthAndNoteAttributes. PresetHeadCache keeps each file's head, keyed
 * by path and checked against the file's size and write time, with a mutex around the map and its
 * byte count.
 */
#include "presets/preset_attributes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <system_error>

#include "foundation/note_text.h"
#include "foundation/number_text.h"
#include "foundation/text_utils.h"

namespace ZADRIX
{

namespace fs = std::filesystem;

int64_t DigitKey(const std::string& text)
{
    // any records whether a digit was seen, so a text with no digit gives 0, the same as an
    // overflow. For example, "v1.2.3" gives 123.
    int64_t key = 0;
    bool any = false;
    for (char c : text)
    {
        if (c < '0' || c > '9') continue;
        any = true;
        const int digit = c - '0';
        // The check runs before the multiply, so key * 10 + digit never passes INT64_MAX. A text
        // with too many digits gives 0 instead of wrapping.
        if (key > (std::numeric_limits<int64_t>::max() - digit) / 10) return 0;
        key = key * 10 + digit;
    }
    return any ? key : 0;
}

int64_t DateSortKey(const std::string& text)
{
    // dd-mm-yyyy hh:mm:ss: the fields by position, each all digits.
    static constexpr size_t kLength = 19;
    // Only the exact 19-character form with the separators in place is accepted. Any other text
    // gives 0, which sorts below every real date.
    if (text.size() != kLength || text[2] != '-' || text[5] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return 0;
    // Reads a fixed-width run of decimal digits into out. A non-digit rejects the whole date.
    auto field = [&text](size_t at, size_t digits, int64_t& out)
    {
        out = 0;
        for (size_t i = at; i < at + digits; ++i)
        {
            if (text[i] < '0' || text[i] > '9') return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    int64_t day, month, year, hours, minutes, seconds;
    if (!field(0, 2, day) || !field(3, 2, month) || !field(6, 4, year) || !field(11, 2, hours) ||
        !field(14, 2, minutes) || !field(17, 2, seconds))
        return 0;
    // Each field takes two decimal places (the year four), so the key reads as the digits
    // yyyymmddhhmmss and numeric order is time order. A month above 12 is not rejected; it just
    // gives a larger key.
    return ((((year * 100 + month) * 100 + day) * 100 + hours) * 100 + minutes) * 100 + seconds;
}

std::optional<double> LengthSortValue(const std::string& text, const HostTiming& timing, double concertPitch)
{
    // These numbers come from the same text GetInputType judges. Break and Hertz use the first
    // number, and a break with two numbers uses their quotient.
    const std::vector<double> n = StringToDoubleVector(text);
    const double rate = timing.SampleRate;
    const double bar = timing.BarSamples();
    SampleLengthMod any; // every kind of length allowed
    double samples = std::numeric_limits<double>::quiet_NaN();
    switch (any.GetInputType(text))
    {
    case SampleLengthMod::kBreak:
        // A bar times a fraction. For example, "1/4" gives a quarter of BarSamples().
        if (!n.empty()) samples = bar * (n.size() >= 2 ? n[0] / n[1] : n[0]);
        break;
    case SampleLengthMod::kMilliseconds:
        // For example, 10 ms at 48000 Hz gives 480 samples.
        if (!n.empty()) samples = rate / 1000.0 * n[0];
        break;
    case SampleLengthMod::kHertz:
        // One period. For example, 50 Hz at 48000 gives 960 samples, and 0 Hz gives infinity,
        // which is rejected below.
        if (!n.empty()) samples = rate / n[0];
        break;
    case SampleLengthMod::kNote:
        // The note's frequency is concert pitch over 32 (note 9 at 440 gives 13.75 Hz), moved by a
        // semitone per step. For example, note 69 at 440 gives 440 Hz, so 48000 / 440 ≈ 109.1
        // samples.
        samples = rate / (concertPitch / 32.0 * std::pow(2.0, (StringToNoteNumber(text) - 9.0) / 12.0));
        break;
    default:
        break;
    }
    // NaN (an unknown type, or no numbers) and infinity both become "none". A zero rate in
    // milliseconds still gives 0.
    if (!std::isfinite(samples)) return std::nullopt;
    return samples;
}

// Compares byte by byte after tolower, so "apple" and "Apple" are equal (neither is less). On a
// shared prefix the shorter text is less, so "abc" comes before "ABCD".
bool LessLowercase(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

void LengthDisplaySettings::Set(std::vector<SampleLengthMod> selectors, const HostTiming& timing,
                                double concertPitch)
{
    // Each getter below takes the lock on its own, so a reader that needs all three values makes
    // three separate locked reads.
    std::lock_guard<std::mutex> lock(Lock);
    Selectors = std::move(selectors);
    Shown = timing;
    Pitch = concertPitch;
}

std::vector<SampleLengthMod> LengthDisplaySettings::Get() const
{
    std::lock_guard<std::mutex> lock(Lock);
    // A copy is returned, so the caller can use it without holding the lock.
    return Selectors;
}

HostTiming LengthDisplaySettings::Timing() const
{
    std::lock_guard<std::mutex> lock(Lock);
    return Shown;
}

double LengthDisplaySettings::ConcertPitch() const
{
    std::lock_guard<std::mutex> lock(Lock);
    return Pitch;
}

std::function<std::vector<PresetAttribute>(const StorageProcessor::StorageItem&, const std::string&)>
LengthAndNoteReader(const LengthDisplaySettings& settings)
{
    // The lambda keeps a reference to settings, so settings must outlive the returned function.
    // The settings are read again on each call, so a change made between scans shows in the next
    // one.
    return [&settings](const StorageProcessor::StorageItem& tree, const std::string& text) {
        return LengthAndNoteAttributes(tree, text, settings.Get(), settings.Timing(),
                                       settings.ConcertPitch());
    };
}

std::vector<PresetAttribute> LengthAndNoteAttributes(const StorageProcessor::StorageItem& tree,
                                                     const std::string& text,
                                                     const std::vector<SampleLengthMod>& selectors,
                                                     const HostTiming& timing, double concertPitch)
{
    std::vector<PresetAttribute> attributes;
    if (const auto* loop = tree.GetSIByTag("ViewLoopLength", true))
    {
        // This is the raw stored text. It stays the displayed value unless it holds a length block
        // that the code below can render.
        std::string value = loop->GetValue(text, false, false);
        if (value.find("SLMOD") != std::string::npos)
        {
            // The block between the tags is split on "|". The first field is the stored text, and
            // the second field is read as the display type.
            const std::vector<std::string> fields =
                SeperateString(GetStringBetween(value, "<SLMOD>", "</SLMOD>"), "|");
            int type = SampleLengthMod::kInvalid;
            double number = 0.0;
            if (fields.size() >= 2 && TryStringToDouble(fields[1], number) && std::isfinite(number))
                type = static_cast<int>(std::clamp(std::trunc(number), -2147483648.0, 2147483647.0));
            SampleLengthMod length;
            // The first selector with that type supplies the display settings. With no match, or
            // an unreadable type, a default SampleLengthMod is used.
            for (const SampleLengthMod& selector : selectors)
                if (selector.Type == type)
                {
                    length = selector;
                    break;
                }
            // Clearing Text and setting Length to NaN first means the check below sees only what
            // SetStorage itself produced.
            length.Text.clear();
            length.Length = std::numeric_limits<double>::quiet_NaN();
            length.SetStorage(value, timing, static_cast<float>(concertPitch));
            // Without a tempo or rate there is no length to show: the stored text stands for
            // itself, as does a text the length refuses.
            const bool timed = timing.SampleRate > 0.0 && timing.SamplesPerBeat > 0.0;
            if (timed && !length.Text.empty() && std::isfinite(length.Length) && length.Length > 0.0)
                value = length.Text;
            else if (!fields.empty())
                value = fields[0];
        }
        // All blanks are removed and exactly one is appended. For example, "1 / 4" becomes "1/4 ".
        std::erase(value, ' ');
        attributes.push_back({"Length", value + " "});
    }
    const auto* root = tree.GetSIByTag("RootNote", true);
    // A tree without a RootNote tag gives "-", which NoteKey sorts below every note.
    attributes.push_back({"Note", root ? root->GetValue(text, false, false) : std::string("-")});
    return attributes;
}

std::size_t PresetHeadCache::Weight(const fs::path& path, const Entry& entry)
{
    // The weight counts the path's native characters, the head's length and the entry's fixed
    // size. Held is the sum of this weight over all entries, and the bound is checked against that
    // sum.
    return path.native().size() + entry.Head.size() + sizeof(Entry);
}

std::optional<std::string>
PresetHeadCache::Get(const fs::path& path,
                     const std::function<std::optional<std::string>(const fs::path&)>& read)
{
    std::error_code ec;
    // The non-throwing overloads are used: a missing or unreadable file leaves known false and
    // skips the cache.
    const std::uintmax_t bytes = fs::file_size(path, ec);
    const bool known = !ec;
    const fs::file_time_type time = known ? fs::last_write_time(path, ec) : fs::file_time_type();
    if (known && !ec)
    {
        std::lock_guard<std::mutex> lock(Lock);
        // A hit needs both the size and the write time to match what was stored. A file rewritten
        // to the same size still misses if its time changed.
        if (auto it = Entries.find(path);
            it != Entries.end() && it->second.Bytes == bytes && it->second.Time == time)
            return it->second.Head;
    }
    // The read runs without the lock held, so a slow file read does not block the other thread's
    // lookups.
    std::optional<std::string> head = read(path);
    // A cancelled read, or a file whose size or time could not be read, is returned without being
    // cached. A later call then reads it again.
    if (!head || !known || ec) return head;
    Entry entry{bytes, time, *head};
    const std::size_t weight = Weight(path, entry);
    std::lock_guard<std::mutex> lock(Lock);
    // Any old entry for the path is removed and its weight subtracted first. This keeps Held equal
    // to the sum of the remaining entries.
    if (auto it = Entries.find(path); it != Entries.end())
    {
        Held -= Weight(it->first, it->second);
        Entries.erase(it);
    }
    // A head too large for the whole bound is returned without being kept. Its old entry has
    // already been removed above.
    if (weight > kMaxBytes) return head;
    // There is no eviction order: reaching either bound empties the whole map, and then the new
    // entry goes in alone.
    if (Entries.size() >= kMaxEntries || Held + weight > kMaxBytes)
    {
        Entries.clear();
        Held = 0;
    }
    Entries.emplace(path, std::move(entry));
    Held += weight;
    return head;
}

void PresetHeadCache::Forget(const fs::path& path)
{
    std::lock_guard<std::mutex> lock(Lock);
    if (auto it = Entries.find(path); it != Entries.end())
    {
        // The weight is subtracted before the erase, so HeldBytes stays consistent.
        Held -= Weight(it->first, it->second);
        Entries.erase(it);
    }
}

void PresetHeadCache::Clear()
{
    std::lock_guard<std::mutex> lock(Lock);
    Entries.clear();
    Held = 0;
}

std::size_t PresetHeadCache::Size() const
{
    std::lock_guard<std::mutex> lock(Lock);
    return Entries.size();
}

std::size_t PresetHeadCache::HeldBytes() const
{
    std::lock_guard<std::mutex> lock(Lock);
    return Held;
}

} // namespace ZADRIX
