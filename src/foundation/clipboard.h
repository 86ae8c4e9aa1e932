#pragma once

#include "framework/platform/clipboard_transport.h"
#include "framework/platform/file_uri.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ZADRIX
{

// Copy and paste of the instrument's objects travel as files: only a file's path
// goes on the system clipboard. The transport that puts it there and reads it
// back is the platform's (framework/platform/clipboard_transport.h), installed by
// the plug-in with SetClipboardTransport; until one is installed, an in-process
// transport keeps the path, so copy and paste work headless and between the
// instances of one process.

// The largest clipboard file a paste reads (a device, a wavetable, a wave, a colour): a full table of
// designed waves with the samples it carries, some 5.6 MB, fits, and a long recording may not. Pastes
// read clipboard files with ReadRegularFile (foundation/files.h), so a FIFO or a device given the right
// name is refused.
inline constexpr std::uintmax_t kMaxClipboardFileBytes = std::uintmax_t{16} << 20;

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

// True when the clipboard's file ends in ".wav", ".aiff" or ".aif", in any case.
bool ClipBoardPathIsAudioFile();

} // namespace ZADRIX
