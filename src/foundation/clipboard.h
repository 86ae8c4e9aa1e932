#pragma once

#include <memory>
#include <optional>
#include <string>

namespace ZADRIX
{

// Copy and paste of the instrument's objects travel as files: only a file's path
// goes on the system clipboard. The transport that puts it there and reads it
// back (the X11 CLIPBOARD as text/uri-list) lives in the framework and is
// installed with SetClipboardTransport; until one is installed, an in-process
// transport keeps the path, so copy and paste work headless and between the
// instances of one process.
class ClipboardTransport
{
  public:
    virtual ~ClipboardTransport() = default;
    // Replaces the clipboard's content with the one file; false when that failed.
    virtual bool PutFilePath(const std::string& absolutePath) = 0;
    // The path of the first file:// URI the clipboard holds, or empty.
    virtual std::string GetFirstFilePath() = 0;
};

// Installs the process-wide transport; null restores the in-process one.
void SetClipboardTransport(std::shared_ptr<ClipboardTransport> transport);

// With a path: remembers it as the clipboard's path and returns it. Without: the
// remembered path, re-read from the transport first when the last reading is
// 0.5 s old or more (several panels poll this from their idle work).
std::string GetClipBoardPath(std::optional<std::string> path = std::nullopt);

// Puts the file on the clipboard; the next GetClipBoardPath() answers it at once.
// Failures are written to standard error.
void CopyToClipBoard(const std::string& path);

// Writes text into a new temporary file with the extension and puts it on the
// clipboard. Returns the file's path.
std::string CopyTempFileToClipBoard(const std::string& text, const std::string& extension);

// True when the clipboard's file ends in ".wav" or ".aiff", in any case.
bool ClipBoardPathIsAudioFile();

// "file://" URI of an absolute path, bytes outside the unreserved set and "/"
// percent-encoded; empty for a path that is not absolute.
std::string FilePathToUri(const std::string& absolutePath);

// The path of a file:// URI (empty host or "localhost"), percent-decoded; empty
// for any other URI or a malformed one.
std::string UriToFilePath(const std::string& uri);

// The path of the first file:// URI of a text/uri-list (comment lines skipped),
// or empty.
std::string FirstFilePathOfUriList(const std::string& uriList);

} // namespace ZADRIX
