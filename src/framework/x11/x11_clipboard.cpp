/*
 * Runs a helper thread on a private X connection that either serves one file path on the CLIPBOARD
 * or reads one back from another owner. Callers change the shared fields under mMutex and then
 * write a byte to a non-blocking pipe. The thread wakes from poll, takes ownership through
 * X11FileSelection or sends a conversion request, and then drains X events. Each read is numbered:
 * the thread asks for text/uri-list and then the GNOME target, each with a 50 ms deadline, and
 * publishes the answer through mDone. Without an X server, the transport keeps the path in a
 * string inside the process.
 */
#include "framework/x11/x11_clipboard.h"

#include "framework/platform/file_uri.h"
#include "framework/x11/x11_input.h"
#include "framework/x11/x11_selection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace ZADRIX
{

// Holds the display resources, then the fields shared with callers under the mutex, then the read
// state that only the helper thread touches.
struct X11Clipboard::Impl
{
    Display* mDisplay = nullptr;
    Window mWindow = 0;
    // Read end [0] is polled by the helper thread and write end [1] is written by Wake; -1 means
    // not created, which the destructor checks before closing.
    int mWakePipe[2] = {-1, -1};
    Atom mClipboard = 0, mUriList = 0, mGnome = 0, mProperty = 0;
    std::unique_ptr<X11FileSelection> mServed; // helper thread only

    // Shared with callers, under X11Clipboard::mMutex.
    bool mStop = false;
    bool mPutPending = false;
    std::string mOwnedPath; // what we serve while we own the CLIPBOARD
    bool mOwner = false;
    // A read is outstanding while mReadAnswered < mReadRequest; since finishRead copies the count
    // at finish time, callers that asked while a read ran all get that same answer.
    int mReadRequest = 0;  // incremented by callers
    int mReadAnswered = 0; // set to mReadRequest when done
    std::string mReadResult;

    // Helper thread only.
    bool mReading = false;
    // Stage 1 is the fallback target, asked only after stage 0 gave no path or ran out of time.
    int mReadStage = 0; // 0 uri-list, 1 gnome
    std::chrono::steady_clock::time_point mReadDeadline;
};

// Function-local static, so it is initialised once even with concurrent first calls; if Start
// fails the instance stays null and every later call returns null without retrying.
X11Clipboard* X11Clipboard::Get()
{
    // One helper per loaded module; it lives until the module is unloaded.
    static std::unique_ptr<X11Clipboard> instance = []
    {
        std::unique_ptr<X11Clipboard> c(new X11Clipboard());
        if (!c->Start()) c.reset();
        return c;
    }();
    return instance.get();
}

bool X11Clipboard::Start()
{
    mImpl = std::make_unique<Impl>();
    Impl& d = *mImpl;
    d.mDisplay = XOpenDisplay(nullptr);
    if (!d.mDisplay) return false;
    // O_NONBLOCK keeps Wake from blocking on a full pipe and lets the drain loop in Run stop when
    // the pipe is empty.
    if (pipe2(d.mWakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        XCloseDisplay(d.mDisplay);
        d.mDisplay = nullptr;
        return false;
    }
    // An unmapped 1x1 child of the root serves as both selection owner and conversion requestor.
    d.mWindow = XCreateSimpleWindow(d.mDisplay, DefaultRootWindow(d.mDisplay), 0, 0, 1, 1, 0, 0, 0);
    d.mClipboard = XInternAtom(d.mDisplay, "CLIPBOARD", False);
    d.mUriList = XInternAtom(d.mDisplay, "text/uri-list", False);
    d.mGnome = XInternAtom(d.mDisplay, "x-special/gnome-copied-files", False);
    d.mServed = std::make_unique<X11FileSelection>(d.mDisplay, d.mWindow, "CLIPBOARD",
                                                   X11FileSelection::Forms::kFileManagerForms);
    d.mProperty = XInternAtom(d.mDisplay, "PELVONAR_CLIP", False);
    XFlush(d.mDisplay);
    // The thread is started only after every field above is set, since Run reads them without the
    // lock.
    mThread = std::thread([this] { Run(); });
    return true;
}

// Sets the stop flag, wakes the thread and waits for it; joining from the helper thread itself
// would throw, so in that case it detaches.
X11Clipboard::~X11Clipboard()
{
    if (!mImpl) return;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mImpl->mStop = true;
    }
    Wake();
    if (mThread.joinable())
    {
        if (mThread.get_id() == std::this_thread::get_id())
            mThread.detach();
        else
            mThread.join();
    }
    // If Start failed early the display is null and only pipe ends that exist are closed.
    if (mImpl->mDisplay)
    {
        XDestroyWindow(mImpl->mDisplay, mImpl->mWindow);
        XCloseDisplay(mImpl->mDisplay);
    }
    for (int fd : mImpl->mWakePipe)
        if (fd >= 0) close(fd);
}

// One byte is enough; a failed write on a full pipe is ignored because the bytes already queued
// will wake the thread.
void X11Clipboard::Wake()
{
    const char c = 1;
    [[maybe_unused]] ssize_t n = write(mImpl->mWakePipe[1], &c, 1);
}

// Sets mOwner at once, so a GetFirstFilePath right after returns this path before the thread has
// taken the selection; the thread clears it if Own fails.
bool X11Clipboard::PutFilePath(const std::string& absolutePath)
{
    if (FilePathToUri(absolutePath).empty()) return false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mImpl->mOwnedPath = absolutePath;
        mImpl->mOwner = true;
        mImpl->mPutPending = true;
    }
    Wake();
    return true;
}

std::string X11Clipboard::GetFirstFilePath()
{
    std::unique_lock<std::mutex> lock(mMutex);
    if (mImpl->mStop) return {};
    // While we own the CLIPBOARD, the answer is local and needs no X round trip.
    if (mImpl->mOwner) return mImpl->mOwnedPath;
    const int request = ++mImpl->mReadRequest;
    lock.unlock();
    Wake();
    lock.lock();
    // Waits up to 120 ms, which covers the helper thread's two 50 ms stages, or until shutdown.
    mDone.wait_for(lock, std::chrono::milliseconds(120),
                   [&] { return mImpl->mReadAnswered >= request || mImpl->mStop; });
    // On timeout or stop the result is empty; a late answer is not reused, because the next call
    // raises the request number past it.
    return mImpl->mReadAnswered >= request ? mImpl->mReadResult : std::string();
}

void X11Clipboard::Run()
{
    Impl& d = *mImpl;
    // Answers every request made so far and wakes all waiting callers.
    auto finishRead = [&](const std::string& result)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        d.mReadResult = result;
        d.mReadAnswered = d.mReadRequest;
        d.mReading = false;
        mDone.notify_all();
    };
    // Deletes the property first so an earlier reply left on the window is not read as this one's.
    auto askFor = [&](Atom target)
    {
        XDeleteProperty(d.mDisplay, d.mWindow, d.mProperty);
        XConvertSelection(d.mDisplay, d.mClipboard, target, d.mProperty, d.mWindow, CurrentTime);
        XFlush(d.mDisplay);
    };

    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(mMutex);
            if (d.mStop) return;
            if (d.mPutPending)
            {
                d.mPutPending = false;
                const std::string path = d.mOwnedPath;
                // The lock is dropped around Own and the flush so callers are not held up by X
                // traffic.
                lock.unlock();
                const bool got = d.mServed->Own(path);
                XFlush(d.mDisplay);
                lock.lock();
                // Only a failure changes mOwner; a Put made meanwhile sets mPutPending again and
                // is handled on the next pass.
                if (!got) d.mOwner = false;
            }
            // Starts a new read only when none is in flight, always with the uri-list target
            // first.
            if (!d.mReading && d.mReadAnswered < d.mReadRequest)
            {
                d.mReading = true;
                d.mReadStage = 0;
                d.mReadDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
                lock.unlock();
                askFor(d.mUriList);
            }
        }
        // Runs without the lock because the stage and deadline belong to this thread; stage 0
        // timing out moves on to the GNOME target, and stage 1 timing out answers empty.
        if (d.mReading && std::chrono::steady_clock::now() > d.mReadDeadline)
        {
            if (d.mReadStage == 0)
            {
                d.mReadStage = 1;
                d.mReadDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
                askFor(d.mGnome);
            }
            else
                finishRead({});
        }

        while (XPending(d.mDisplay))
        {
            XEvent e;
            XNextEvent(d.mDisplay, &e);
            // Another client took the CLIPBOARD, so requests can no longer be answered locally.
            if (e.type == SelectionClear)
            {
                d.mServed->Drop();
                std::lock_guard<std::mutex> lock(mMutex);
                d.mOwner = false;
            }
            else if (e.type == SelectionRequest)
                d.mServed->Answer(e);
            else if (e.type == SelectionNotify && d.mReading)
            {
                std::string text;
                // None means the owner refused the target or there is no owner; the text stays
                // empty and the fallback path below is taken.
                if (e.xselection.property != None)
                {
                    Atom type;
                    int format;
                    unsigned long n = 0, rest = 0;
                    unsigned char* data = nullptr;
                    // The length counts 32-bit units, so up to 256 KiB is read; delete=True
                    // removes the property once it is read.
                    if (XGetWindowProperty(d.mDisplay, d.mWindow, d.mProperty, 0, 1 << 16, True,
                                           AnyPropertyType, &type, &format, &n, &rest, &data) == Success &&
                        data)
                    {
                        text.assign(reinterpret_cast<const char*>(data), n);
                        XFree(data);
                    }
                }
                // The GNOME target starts with the action line; the URI lines follow.
                const std::vector<std::string> paths = FilePathsFromUriList(text);
                if (!paths.empty())
                    finishRead(paths.front());
                else if (d.mReadStage == 0)
                {
                    d.mReadStage = 1;
                    d.mReadDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
                    askFor(d.mGnome);
                }
                else
                    finishRead({});
            }
        }

        // Polls the X connection and the wake pipe; the 5 ms timeout during a read lets the 50 ms
        // deadlines be checked promptly.
        pollfd fds[2] = {{ConnectionNumber(d.mDisplay), POLLIN, 0}, {d.mWakePipe[0], POLLIN, 0}};
        poll(fds, 2, d.mReading ? 5 : 1000);
        // Drains every queued wake byte; the non-blocking read returns -1 once the pipe is empty,
        // ending the loop.
        if (fds[1].revents & POLLIN)
        {
            char buf[64];
            while (read(d.mWakePipe[0], buf, sizeof(buf)) > 0)
            {
            }
        }
    }
}

bool X11ClipboardTransport::PutFilePath(const std::string& absolutePath)
{
    // Without an X server the path is kept in this transport only, and the call reports success.
    if (X11Clipboard* clip = X11Clipboard::Get()) return clip->PutFilePath(absolutePath);
    std::lock_guard<std::mutex> lock(mMutex);
    mLocalPath = absolutePath;
    return true;
}

std::string X11ClipboardTransport::GetFirstFilePath()
{
    if (X11Clipboard* clip = X11Clipboard::Get()) return clip->GetFirstFilePath();
    std::lock_guard<std::mutex> lock(mMutex);
    return mLocalPath;
}

} // namespace ZADRIX
