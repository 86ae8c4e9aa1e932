#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ZADRIX
{

// The global options file: the whole state of an instance, kept as the default that new
// instances and "load default config" start from. One file for every instance of the user.
struct SaveOptions
{
    // Sets the names and the path; creates nothing.
    void Construct(std::string folderName, std::string fileName);
    // The path is the folder inside the user's Documents folder (an absolute folder name stands
    // for itself), then the file name; empty when there is no Documents folder.
    void SetFilePath(std::string folderName, std::string fileName);

    // Replaces the file with text and a line feed in one step (a new file beside it, then a
    // rename), creating its folder. Nothing is removed to make room: a folder standing at the path
    // stays and the save fails. False, with the reason in error, when the file was not written.
    bool SaveOptionFile(const std::string& text, std::string* error = nullptr) const;
    // The file's text; none when there is no readable, non-empty regular file of at most
    // kMaxOptionFileBytes (a FIFO, a device or a huge file at the path is not read).
    std::optional<std::string> ReadOptionFile() const;

    // A saved default holds the whole state with the samples it uses: a few seconds of stereo
    // sample fit; a larger file is no default config and is not read at each new instance.
    static constexpr std::uintmax_t kMaxOptionFileBytes = std::uintmax_t{16} << 20;

    std::string FilePath;
    std::string FileName;
    std::string FolderName;
};

} // namespace ZADRIX
