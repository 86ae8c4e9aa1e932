#pragma once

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
    // The file's text; none when there is no readable, non-empty file.
    std::optional<std::string> ReadOptionFile() const;

    std::string FilePath;
    std::string FileName;
    std::string FolderName;
};

} // namespace ZADRIX
