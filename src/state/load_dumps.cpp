/*
 * Writes diagnostic text files describing what a state load or a host load was given, only while
 * the environment switch is on. Both kinds go into one folder under Documents and share one
 * process-wide counter, so their numbers never repeat. WriteDump creates the folder, writes the
 * file and then prunes the folder to the newest kMaxFiles dumps. Sample payloads are cut from the
 * text before writing, and every failure is swallowed, so a dump can never disturb the load it
 * records.
 */
#include "state/load_dumps.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <vector>

#include "foundation/files.h"
#include "foundation/text_utils.h"
#include "foundation/time_text.h"
#include "state/state_sections.h"

namespace ZADRIX
{

namespace
{
// Shared by both kinds of dump and every instance of the process.
std::atomic<int> gDumpCounter{0};

// Both prefixes also drive IsDumpName, so pruning touches only files whose names start this way.
constexpr std::string_view kLoadPrefix = "Dump_";
constexpr std::string_view kHostPrefix = "STATE_LoadFunc_RawStorage_";

// The time's colons become dashes so the stamp can stand in a file name.
std::string TimeStamp()
{
    return GetDate(true) + "_" + StringReplace(GetTime(), ":", "-");
}

const char* YesNo(bool b)
{
    return b ? "true" : "false";
}

// A name must start with one of the two prefixes and end in ".txt". The size test keeps the
// compare in range, and "Dump_.txt" already qualifies.
bool IsDumpName(const std::string& name)
{
    const bool ours = name.rfind(kLoadPrefix, 0) == 0 || name.rfind(kHostPrefix, 0) == 0;
    return ours && name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0;
}

// Keeps the newest kMaxFiles dumps; older ones are removed.
void Prune(const std::filesystem::path& folder)
{
    // Scan errors end the listing quietly. Entries that are not regular files, or not dump names,
    // are never counted or removed.
    struct Entry
    {
        std::filesystem::file_time_type time;
        std::filesystem::path path;
    };
    std::vector<Entry> dumps;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        if (!it->is_regular_file(ec) || !IsDumpName(it->path().filename().string())) continue;
        dumps.push_back({it->last_write_time(ec), it->path()});
    }
    // At or below the limit nothing is sorted or removed.
    if (static_cast<int>(dumps.size()) <= LoadDumps::kMaxFiles) return;
    // Oldest first, with the path breaking ties so equal times still sort in a fixed order.
    std::sort(dumps.begin(), dumps.end(),
              [](const Entry& a, const Entry& b)
              { return a.time != b.time ? a.time < b.time : a.path < b.path; });
    // Removes the surplus from the old end: with 23 dumps and kMaxFiles 20, i runs 0 to 2 and the
    // three oldest go.
    for (size_t i = 0; i + LoadDumps::kMaxFiles < dumps.size(); ++i)
        std::filesystem::remove(dumps[i].path, ec);
}

void WriteDump(const std::string& name, const std::string& content)
{
    const std::filesystem::path folder = LoadDumps::Folder();
    if (folder.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return;
    {
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out << content;
    }
    Prune(folder);
}
} // namespace

// Read on every call. Only the exact value "1" enables dumps; "true" or "01" leaves them off.
bool LoadDumps::Enabled()
{
    const char* value = std::getenv("PELVONAR_LOAD_DUMPS");
    return value != nullptr && std::string_view(value) == "1";
}

std::filesystem::path LoadDumps::Folder()
{
    const std::string documents = getDocumentsDir();
    if (documents.empty()) return {};
    return std::filesystem::path(documents) / "Zadrix" / "PelvonarLoadStateDumps";
}

// Keeps each opening tag and everything from its closing tag on, dropping only what lies between.
// For example, "a<ChannelData>xyz</ChannelData>b" becomes "a<ChannelData></ChannelData>b". An
// opening tag with no closing tag ends the scan, and the rest is copied whole.
std::string LoadDumps::WithoutSamplePayloads(const std::string& text)
{
    static constexpr std::string_view kOpen = "<ChannelData>", kClose = "</ChannelData>";
    std::string out;
    size_t from = 0;
    while (true)
    {
        const size_t open = text.find(kOpen, from);
        if (open == std::string::npos) break;
        const size_t close = text.find(kClose, open + kOpen.size());
        if (close == std::string::npos) break;
        out.append(text, from, open + kOpen.size() - from);
        from = close;
    }
    out.append(text, from, std::string::npos);
    return out;
}

void DumpLoadStateToDisk(const LoadState_State& load, const char* label, const double* concertPitch)
{
    if (!LoadDumps::Enabled()) return;
    try
    {
        // fetch_add makes the number 1-based and distinct across threads, so two dumps in the same
        // second still get different names.
        const int n = gDumpCounter.fetch_add(1) + 1;
        const std::string name = std::string(label);
        std::string s = "=== " + name + " Dump ===\n";
        s += "Timestamp: " + GetDateAndTime() + "\n";
        s += "BaseHz: " + (concertPitch ? std::to_string(*concertPitch) : std::string("N/A")) + "\n";
        s += std::string("Interface: ") + YesNo(load.Interface) + "\n";
        s += std::string("Preset: ") + YesNo(load.Preset) + "\n";
        s += std::string("SampleLibrary: ") + YesNo(load.SampleLibrary) + "\n";
        s += std::string("HostStateRestore: ") + YesNo(load.HostStateRestore) + "\n";
        s += std::string("ComingFromUndoRedo: ") + YesNo(load.ComingFromUndoRedo) + "\n";
        s += "SI Tag: <" + load.SI.GetTagName() + ">\n";
        s += "SI Children (" + std::to_string(load.SI.children.size()) + "):\n";
        // Only the direct children's tags are listed, not their content or deeper elements.
        for (const auto& child : load.SI.children)
            s += "  - " + child->tag + "\n";
        s += "\n=== LS.Storage Content ===\n";
        s += LoadDumps::WithoutSamplePayloads(load.Storage) + "\n";
        WriteDump(std::string(kLoadPrefix) + TimeStamp() + "_" + std::to_string(n) + "_" + name + ".txt", s);
    }
    catch (...)
    {
    }
}

void DumpHostStateToDisk(const std::string& text, bool hostStateRestore)
{
    if (!LoadDumps::Enabled()) return;
    try
    {
        const int n = gDumpCounter.fetch_add(1) + 1;
        std::string s = "=== STATE.LoadFunc Raw Storage ===\n";
        s += "Timestamp: " + GetDateAndTime() + "\n";
        s += std::string("HostStateRestore: ") + YesNo(hostStateRestore) + "\n";
        // The length is that of the full text, taken before the payloads are cut.
        s += "Storage Length: " + std::to_string(text.size()) + "\n";
        s += LoadDumps::WithoutSamplePayloads(text) + "\n";
        WriteDump(std::string(kHostPrefix) + TimeStamp() + "_" + std::to_string(n) + ".txt", s);
    }
    catch (...)
    {
    }
}

} // namespace ZADRIX
