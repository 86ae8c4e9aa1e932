// Text files that record what each state load was given, for finding out why a project or a
// preset did not load as expected. Written only when the environment variable
// PELVONAR_LOAD_DUMPS is "1"; then the newest few files are kept and sample data is left out.
#pragma once

#include <filesystem>
#include <string>

namespace ZADRIX
{

struct LoadState_State;

namespace LoadDumps
{
inline constexpr int kMaxFiles = 20;

bool Enabled();
// Documents/Zadrix/PelvonarLoadStateDumps; empty without a Documents folder.
std::filesystem::path Folder();
// The text with the content of every "ChannelData" element left out.
std::string WithoutSamplePayloads(const std::string& text);
} // namespace LoadDumps

// "Dump_<date>_<time>_<n>_<label>.txt": the load's flags, its element's children and its text.
// concertPitch null: no Hub to read it from. Never raises; a failure costs only the dump.
void DumpLoadStateToDisk(const LoadState_State& load, const char* label, const double* concertPitch);
// "STATE_LoadFunc_RawStorage_<date>_<time>_<n>.txt": a host state as the load function got it.
void DumpHostStateToDisk(const std::string& text, bool hostStateRestore);

} // namespace ZADRIX
