// How a file path travels on the system clipboard. The platform layer implements
// it (the X11 CLIPBOARD as text/uri-list); the program's clipboard functions use
// whichever transport the plug-in installs.
#pragma once

#include <string>

namespace ZADRIX
{

class ClipboardTransport
{
  public:
    virtual ~ClipboardTransport() = default;
    // Replaces the clipboard's content with the one file; false when that failed.
    virtual bool PutFilePath(const std::string& absolutePath) = 0;
    // The path of the first file:// URI the clipboard holds, or empty.
    virtual std::string GetFirstFilePath() = 0;
};

} // namespace ZADRIX
