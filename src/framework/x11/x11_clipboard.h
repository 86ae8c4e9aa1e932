// The file path on the X11 CLIPBOARD: one process-wide helper with its own Display
// connection and thread, so the clipboard keeps working with every editor closed.
// It serves TARGETS, text/uri-list, x-special/gnome-copied-files and UTF8_STRING.
#pragma once

#include "framework/platform/clipboard_transport.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ZADRIX
{

class X11Clipboard
{
  public:
    // The helper of this module; null when there is no X server.
    static X11Clipboard* Get();

    ~X11Clipboard();
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    // Takes the CLIPBOARD with the file's URI; false for a relative path or no X.
    bool PutFilePath(const std::string& absolutePath);
    // The first file:// URI on the CLIPBOARD as a path, or empty. Waits at most
    // about 50 ms for another owner to answer.
    std::string GetFirstFilePath();

  private:
    X11Clipboard() = default;
    bool Start();
    void Run();
    void Wake();

    struct Impl;
    std::unique_ptr<Impl> mImpl;
    std::thread mThread;
    std::mutex mMutex;
    std::condition_variable mDone;
};

// A clipboard transport on the X11 CLIPBOARD. The helper connection is opened on
// first use; without an X server the path stays in this process.
class X11ClipboardTransport : public ClipboardTransport
{
  public:
    bool PutFilePath(const std::string& absolutePath) override;
    std::string GetFirstFilePath() override;

  private:
    std::mutex mMutex;
    std::string mLocalPath;
};

} // namespace ZADRIX
