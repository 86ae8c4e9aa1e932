/*
 * Works out the options file's path from a folder and a file name, then writes or reads that file.
 * Every failure becomes false with a reason, or an empty result, rather than an exception.
 */
#include "state/options_file.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "foundation/files.h"

namespace ZADRIX
{

void SaveOptions::Construct(std::string folderName, std::string fileName)
{
    SetFilePath(std::move(folderName), std::move(fileName));
}

void SaveOptions::SetFilePath(std::string folderName, std::string fileName)
{
    FolderName = std::move(folderName);
    FileName = std::move(fileName);
    // Clearing first means every early return leaves the path empty, which both save and read
    // treat as no file.
    FilePath.clear();
    const std::string documents = getDocumentsDir();
    const std::filesystem::path folder = std::filesystem::path(FolderName).is_absolute()
                                             ? std::filesystem::path(FolderName)
                                             : std::filesystem::path(documents) / FolderName;
    // Without a Documents folder a relative folder would land in the host's working folder.
    if (!folder.is_absolute()) return;
    // A file name that IsSinglePathComponent rejects leaves the path empty as well.
    if (!IsSinglePathComponent(FileName)) return;
    FilePath = (folder / FileName).string();
}

bool SaveOptions::SaveOptionFile(const std::string& text, std::string* error) const
{
    auto fail = [error](std::string why)
    {
        if (error) *error = std::move(why);
        return false;
    };
    if (FilePath.empty()) return fail("no Documents folder to keep the options file in");
    try
    {
        std::error_code ec;
        // symlink_status does not follow a link, so only a real folder at the path stops the save
        // here.
        if (std::filesystem::is_directory(std::filesystem::symlink_status(FilePath, ec)))
            return fail("a folder stands at " + FilePath);
        // The text is stored with one trailing line feed added.
        WriteFileAtomically(FilePath, text + "\n");
        return true;
    }
    catch (const std::exception& e)
    {
        return fail(e.what());
    }
    catch (...)
    {
        return fail("the options file could not be written");
    }
}

std::optional<std::string> SaveOptions::ReadOptionFile() const
{
    if (FilePath.empty()) return std::nullopt;
    try
    {
        std::optional<std::string> text = ReadRegularFile(FilePath, kMaxOptionFileBytes);
        // An empty file counts as no file, the same as a missing one.
        if (!text || text->empty()) return std::nullopt;
        return text;
    }
    catch (...)
    {
        return std::nullopt;
    }
}

} // namespace ZADRIX
