// The editor's X11 window: a child of the host's window (or a top-level one), with
// its own Display connection. It turns X events into graphics-context events and
// copies painted regions of the back buffer to the window. It is driven from
// outside: OnConnectionReadable when the connection's fd is readable, OnFrameTimer
// at the frame rate, both on the same (host main) thread.
#pragma once

#include "framework/graphics/igraphics.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

typedef struct _XDisplay Display;
typedef struct _XIM* XIM;
typedef struct _XIC* XIC;
union _XEvent;

namespace ZADRIX
{

class X11FileSelection;

class X11EditorWindow : public IGraphicsPlatform
{
  public:
    explicit X11EditorWindow(IGraphics& graphics);
    ~X11EditorWindow() override;
    X11EditorWindow(const X11EditorWindow&) = delete;
    X11EditorWindow& operator=(const X11EditorWindow&) = delete;

    // Opens the display and maps the window inside `parent` (0: a top-level window).
    // False without an X server or with a parent that does not exist.
    bool Open(unsigned long parent);
    // Destroys the window and closes the display; safe to call twice.
    void Close();
    bool IsOpen() const { return mDisplay != nullptr; }

    int GetConnectionFd() const;
    unsigned long GetWindow() const { return mWindow; }
    Display* GetDisplay() const { return mDisplay; }

    void OnConnectionReadable();
    // Handles events Xlib has already read into its queue. Any call that waits for a
    // reply reads the events that came before it, and the connection's fd will not
    // signal them again: whoever drives the window calls this after such work.
    void ProcessQueuedEvents();
    // Paints what is dirty and shows it, then handles what the painting queued.
    void OnFrameTimer();
    // Whether a button, a drag or a key was handled since the last call (which clears it).
    bool TakeInputHandled() noexcept
    {
        const bool handled = mInputHandled;
        mInputHandled = false;
        return handled;
    }

    // IGraphicsPlatform
    void PlatformResize() override;
    void PlatformHideMouseCursor(bool hide, bool lock) override;
    void PlatformMoveMouseCursor(float x, float y) override;
    void PlatformReleaseMouseCapture() override;
    void PlatformTextEntryFocus(bool focus) override;
    // Starts dragging one file to other applications (XDND source) until the button
    // is released; false when no button is held or the path is not absolute.
    bool PlatformInitiateExternalFileDragDrop(const char* path, const IRECT& iconBounds) override;
    // The monitor holding the window, else the main display.
    bool PlatformDisplaySize(int& width, int& height) override;
    bool IsDraggingOut() const { return mDragOut.mActive; }

  private:
    void HandleEvent(_XEvent& e);
    void HandleButton(_XEvent& e, bool press);
    void HandleMotion(_XEvent& e);
    void HandleKey(_XEvent& e, bool press);
    void CommitTextEntry();
    void HandleClientMessage(_XEvent& e);
    void HandleSelectionNotify(_XEvent& e);
    void HandleSelectionRequest(_XEvent& e);
    void DragOutMotion(int rootX, int rootY, unsigned long time);
    void DragOutRelease(unsigned long time);
    void SendXdnd(unsigned long target, unsigned long type, long l1, long l2, long l3, long l4);
    unsigned long XdndTargetAt(int rootX, int rootY) const;
    void Blit(const IRECTList& rects);
    void RecreateWindowSurface();
    float ToUnits(int devicePx) const;

    IGraphics& mGraphics;
    Display* mDisplay = nullptr;
    unsigned long mWindow = 0;
    unsigned long mParent = 0;
    XIM mIM = nullptr;
    XIC mIC = nullptr;
    cairo_surface_t* mWindowSurface = nullptr;
    unsigned long mBlankCursor = 0;

    // Atoms
    unsigned long mXdndAware = 0, mXdndEnter = 0, mXdndPosition = 0, mXdndStatus = 0, mXdndLeave = 0,
                  mXdndDrop = 0, mXdndFinished = 0, mXdndSelection = 0, mXdndActionCopy = 0, mUriList = 0,
                  mXembedInfo = 0, mXembed = 0, mDropProperty = 0;

    // Double-click synthesis: a second press of the same button soon and close by.
    unsigned int mLastPressButton = 0;
    unsigned long mLastPressTime = 0; // X server time (Time) of the last press, in ms
    int mDoubleClickMs = 400;         // the desktop's, read when the window opens
    int mLastPressX = 0, mLastPressY = 0;
    unsigned int mButtonsDown = 0;
    bool mInputHandled = false; // see TakeInputHandled
    float mLastX = 0.f, mLastY = 0.f;

    // XDND target state
    unsigned long mDndSource = 0;
    float mDndX = 0.f, mDndY = 0.f;
    bool mDndAcceptable = false;

    // XDND source state (one file dragged out), and the file it serves on XdndSelection
    struct DragOut
    {
        bool mActive = false;
        unsigned long mTarget = 0;
        bool mAccepted = false;
        bool mDropped = false;
    } mDragOut;
    std::unique_ptr<X11FileSelection> mDragSelection;
};

} // namespace ZADRIX
