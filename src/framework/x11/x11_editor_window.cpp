/*
 * Hosts the editor's drawing in an X11 window of its own connection, as a child of the host's
 * parent window or as a top-level window. The host drives it through GetConnectionFd and
 * OnConnectionReadable and calls OnFrameTimer, which blits what IGraphics painted from its Cairo
 * back buffer onto an xlib surface. X input is turned into IGraphics calls in editor units, that
 * is device pixels divided by the total scale. XDND works both as a target for text/uri-list drops
 * and as a source for dragging a file out, using a pointer grab and X11FileSelection; XEmbed focus
 * messages end text entry. Open must come first; Close undoes it, and every platform method does
 * nothing without a display.
 */
#include "framework/x11/x11_editor_window.h"

#include "framework/x11/x11_display.h"
#include "framework/x11/x11_input.h"
#include "framework/x11/x11_selection.h"
#include "framework/x11/x11_xsettings.h"

#include "framework/platform/file_uri.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ZADRIX
{

namespace
{
constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            LeaveWindowMask | EnterWindowMask | KeyPressMask | KeyReleaseMask |
                            FocusChangeMask | StructureNotifyMask;
// The pointer may move up to 4 device pixels on either axis between two presses and still count as
// a double click.
constexpr int kDoubleClickPx = 4;
// Advertised in XdndAware and sent in the top byte of XdndEnter.
constexpr int kXdndVersion = 5;

// X errors (a host window gone, a bad drop source) must never end the host process.
int IgnoreXError(Display*, XErrorEvent*)
{
    // Returning 0 ignores the error; XSetErrorHandler affects the whole process, the host
    // included.
    return 0;
}
} // namespace

X11EditorWindow::X11EditorWindow(IGraphics& graphics) : mGraphics(graphics) {}

X11EditorWindow::~X11EditorWindow()
{
    Close();
}

// Calling Open again while open changes nothing and returns true.
bool X11EditorWindow::Open(unsigned long parent)
{
    if (mDisplay) return true;
    mDisplay = XOpenDisplay(nullptr);
    if (!mDisplay) return false;
    XSetErrorHandler(IgnoreXError);
    const int screen = DefaultScreen(mDisplay);
    // With no parent the window goes on the root and is treated as top-level, which gives it a
    // name and WM_DELETE_WINDOW below.
    mParent = parent ? parent : RootWindow(mDisplay, screen);

    XWindowAttributes pa;
    // A parent that cannot be queried fails the open before anything is created.
    if (!XGetWindowAttributes(mDisplay, mParent, &pa))
    {
        XCloseDisplay(mDisplay);
        mDisplay = nullptr;
        return false;
    }
    // The scale of the screen the window opens on.
    mGraphics.SetScreenScale(ReadWindowScale(mDisplay, mParent));
    mDoubleClickMs = ReadDoubleClickTimeMs(mDisplay);

    XSetWindowAttributes attrs{};
    attrs.event_mask = kEventMask;
    attrs.background_pixel = BlackPixel(mDisplay, screen);
    attrs.border_pixel = 0;
    mWindow = XCreateWindow(mDisplay, mParent, 0, 0, static_cast<unsigned>(mGraphics.WindowWidth()),
                            static_cast<unsigned>(mGraphics.WindowHeight()), 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWEventMask | CWBackPixel | CWBorderPixel, &attrs);

    auto atom = [this](const char* name) { return XInternAtom(mDisplay, name, False); };
    mXdndAware = atom("XdndAware");
    mXdndEnter = atom("XdndEnter");
    mXdndPosition = atom("XdndPosition");
    mXdndStatus = atom("XdndStatus");
    mXdndLeave = atom("XdndLeave");
    mXdndDrop = atom("XdndDrop");
    mXdndFinished = atom("XdndFinished");
    mXdndSelection = atom("XdndSelection");
    mXdndActionCopy = atom("XdndActionCopy");
    mUriList = atom("text/uri-list");
    mXembedInfo = atom("_XEMBED_INFO");
    mXembed = atom("_XEMBED");
    mDropProperty = atom("PELVONAR_DROP");
    // Serves the dragged-out file under XdndSelection in the uri-list form only.
    mDragSelection = std::make_unique<X11FileSelection>(mDisplay, mWindow, "XdndSelection",
                                                        X11FileSelection::Forms::kUriList);

    // XEmbed info goes on before mapping, so an embedding host sees it at once.
    const long xembedInfo[2] = {0, 1};
    // Version 0 with the mapped flag set, so an embedder maps the window.
    XChangeProperty(mDisplay, mWindow, mXembedInfo, mXembedInfo, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(xembedInfo), 2);
    const long version = kXdndVersion;
    XChangeProperty(mDisplay, mWindow, mXdndAware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
    if (!parent)
    {
        XStoreName(mDisplay, mWindow, "Pelvonar");
        Atom wmDelete = atom("WM_DELETE_WINDOW");
        XSetWMProtocols(mDisplay, mWindow, &wmDelete, 1);
    }

    // The input method may be missing; HandleKey then falls back to XLookupString.
    mIM = XOpenIM(mDisplay, nullptr, nullptr, nullptr);
    if (mIM)
        mIC = XCreateIC(mIM, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, mWindow,
                        XNFocusWindow, mWindow, nullptr);

    // An all-zero 8x8 bitmap used as both shape and mask gives an invisible cursor for
    // PlatformHideMouseCursor.
    char noData[8] = {};
    Pixmap blank = XCreateBitmapFromData(mDisplay, mWindow, noData, 8, 8);
    XColor black{};
    mBlankCursor = XCreatePixmapCursor(mDisplay, blank, blank, &black, &black, 0, 0);
    XFreePixmap(mDisplay, blank);

    // The surface must exist before IGraphics gets the platform, and everything is marked dirty
    // after mapping so the first frame paints the whole window.
    RecreateWindowSurface();
    mGraphics.SetPlatform(this);
    XMapWindow(mDisplay, mWindow);
    XFlush(mDisplay);
    mGraphics.SetAllControlsDirty();
    return true;
}

void X11EditorWindow::Close()
{
    if (!mDisplay) return;
    // Detached first so IGraphics cannot call back into a window that is being torn down.
    mGraphics.SetPlatform(nullptr);
    if (mWindowSurface)
    {
        cairo_surface_finish(mWindowSurface);
        cairo_surface_destroy(mWindowSurface);
        mWindowSurface = nullptr;
    }
    XUngrabPointer(mDisplay, CurrentTime);
    if (mIC) XDestroyIC(mIC);
    if (mIM) XCloseIM(mIM);
    mIC = nullptr;
    mIM = nullptr;
    if (mBlankCursor) XFreeCursor(mDisplay, mBlankCursor);
    mBlankCursor = 0;
    mDragSelection.reset();
    if (mWindow) XDestroyWindow(mDisplay, mWindow);
    mWindow = 0;
    // The host must never see a stale child after we return.
    XSync(mDisplay, False);
    XCloseDisplay(mDisplay);
    mDisplay = nullptr;
}

// The host polls this descriptor and calls OnConnectionReadable; -1 while closed.
int X11EditorWindow::GetConnectionFd() const
{
    return mDisplay ? ConnectionNumber(mDisplay) : -1;
}

// An xlib surface has a fixed size, so PlatformResize recreates it at the new window size.
void X11EditorWindow::RecreateWindowSurface()
{
    if (mWindowSurface)
    {
        cairo_surface_finish(mWindowSurface);
        cairo_surface_destroy(mWindowSurface);
    }
    XWindowAttributes wa;
    XGetWindowAttributes(mDisplay, mWindow, &wa);
    mWindowSurface = cairo_xlib_surface_create(mDisplay, mWindow, wa.visual, mGraphics.WindowWidth(),
                                               mGraphics.WindowHeight());
}

// For example at a total scale of 2, a pointer at 300 device pixels is at 150 units.
float X11EditorWindow::ToUnits(int devicePx) const
{
    return static_cast<float>(devicePx) / mGraphics.GetTotalScale();
}

void X11EditorWindow::OnConnectionReadable()
{
    if (!mDisplay) return;
    while (XPending(mDisplay))
    {
        XEvent e;
        XNextEvent(mDisplay, &e);
        // Lets the input method consume events it needs for composing text.
        if (XFilterEvent(&e, None)) continue;
        HandleEvent(e);
    }
}

// Events Xlib has already read into its queue do not make the descriptor readable again, so they
// are drained here without waiting on the socket.
void X11EditorWindow::ProcessQueuedEvents()
{
    if (mDisplay && XEventsQueued(mDisplay, QueuedAlready) > 0) OnConnectionReadable();
}

void X11EditorWindow::OnFrameTimer()
{
    if (!mDisplay) return;
    IRECTList painted;
    // Blits when OnFrame reports drawing or when any rectangles were painted.
    if (mGraphics.OnFrame(&painted) || painted.Size() > 0) Blit(painted);
    ProcessQueuedEvents();
}

void X11EditorWindow::Blit(const IRECTList& rects)
{
    if (!mWindowSurface || rects.Size() == 0) return;
    // Pending drawing on the back buffer must be flushed before it is used as a source.
    cairo_surface_flush(mGraphics.GetBackBuffer());
    cairo_t* cr = cairo_create(mWindowSurface);
    const double s = mGraphics.GetTotalScale();
    // The back buffer carries its scale as a device scale, which Cairo applies to it as a source
    // too: in units of the editor, it lands pixel for pixel.
    cairo_scale(cr, s, s);
    cairo_set_source_surface(cr, mGraphics.GetBackBuffer(), 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    for (int i = 0; i < rects.Size(); ++i)
    {
        // Whole device pixels, so no seam is left half-copied.
        const IRECT r = rects.Get(i).GetScaled(static_cast<float>(s));
        const double l = std::floor(r.L), t = std::floor(r.T);
        cairo_rectangle(cr, l / s, t / s, (std::ceil(r.R) - l) / s, (std::ceil(r.B) - t) / s);
    }
    // One fill copies the union of all rectangles with the source operator, replacing rather than
    // blending.
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(mWindowSurface);
    XFlush(mDisplay);
}

void X11EditorWindow::HandleEvent(XEvent& e)
{
    switch (e.type)
    {
    case Expose:
    {
        const float s = mGraphics.GetTotalScale();
        // Expose areas are in device pixels and are converted to editor units for the repaint.
        mGraphics.AddPendingRepaint(IRECT(e.xexpose.x / s, e.xexpose.y / s,
                                          (e.xexpose.x + e.xexpose.width) / s,
                                          (e.xexpose.y + e.xexpose.height) / s));
        break;
    }
    case ButtonPress:
        HandleButton(e, true);
        mInputHandled = true;
        break;
    case ButtonRelease:
        HandleButton(e, false);
        mInputHandled = true;
        break;
    case MotionNotify:
        HandleMotion(e);
        // Motion marks input as handled only while a button is held.
        if (mButtonsDown != 0) mInputHandled = true;
        break;
    case LeaveNotify:
        // Leaving while a button is held, or through a grab (a non-normal mode), does not count as
        // mouse out.
        if (mButtonsDown == 0 && e.xcrossing.mode == NotifyNormal) mGraphics.OnMouseOut();
        break;
    case KeyPress:
        HandleKey(e, true);
        mInputHandled = true;
        break;
    case KeyRelease:
        HandleKey(e, false);
        break;
    case FocusOut:
        // Focus going elsewhere commits an open entry, as leaving a text field does.
        // NotifyPointer only says the pointer's window stops receiving keys under
        // pointer-root focus (as when our own press takes the focus, which can arrive
        // after that press opened an entry); NotifyInferior says focus moved into a
        // child of ours. Neither takes the keys away from us.
        if (e.xfocus.mode == NotifyNormal && e.xfocus.detail != NotifyPointer &&
            e.xfocus.detail != NotifyInferior)
            CommitTextEntry();
        break;
    case ClientMessage:
        HandleClientMessage(e);
        break;
    case SelectionNotify:
        HandleSelectionNotify(e);
        break;
    case SelectionRequest:
        HandleSelectionRequest(e);
        break;
    default:
        break;
    }
}

void X11EditorWindow::HandleButton(XEvent& e, bool press)
{
    const XButtonEvent& b = e.xbutton;
    const float x = ToUnits(b.x), y = ToUnits(b.y);
    mLastX = x;
    mLastY = y;
    // Buttons 4 to 7 are wheel steps that arrive as press/release pairs, so only the press is
    // used; 4 and 6 give +1, 5 and 7 give -1.
    if (b.button >= Button4 && b.button <= 7)
    {
        if (!press) return;
        IMouseMod mod = MouseModFromState(b.state, 0);
        mod.L = mod.R = false;
        const float d = (b.button == Button4 || b.button == 6) ? 1.f : -1.f;
        if (b.button >= 6) mod.S = true; // horizontal wheels scroll the other axis, as Shift + wheel does
        mGraphics.OnMouseWheel(x, y, mod, d);
        return;
    }
    if (b.button != Button1 && b.button != Button3) return; // the middle button has no meaning here

    IMouseInfo info;
    info.x = x;
    info.y = y;
    info.ms = MouseModFromState(b.state, b.button);
    if (press)
    {
        // Takes the keyboard focus on a click so that key events reach this window.
        XSetInputFocus(mDisplay, mWindow, RevertToParent, CurrentTime);
        // One bit per button number, so a release of one button leaves the others counted.
        mButtonsDown |= 1u << b.button;
        // The server's timestamps, not the time we read the events: a slow
        // frame between two presses must not split a double click.
        const Time now = b.time;
        // Unsigned subtraction of server times still works across wraparound; for example presses
        // 300 ms apart with a 400 ms limit, 3 px apart, count as a double click.
        const bool dbl = b.button == mLastPressButton &&
                         static_cast<Time>(now - mLastPressTime) < static_cast<Time>(mDoubleClickMs) &&
                         std::abs(b.x - mLastPressX) <= kDoubleClickPx &&
                         std::abs(b.y - mLastPressY) <= kDoubleClickPx;
        if (dbl)
        {
            mLastPressButton = 0; // a third press starts over
            mGraphics.OnMouseDblClick(x, y, info.ms);
        }
        else
        {
            mLastPressButton = b.button;
            mLastPressTime = now;
            mLastPressX = b.x;
            mLastPressY = b.y;
            mGraphics.OnMouseDown({info});
        }
    }
    else
    {
        mButtonsDown &= ~(1u << b.button);
        // Ending a drag-out on the left button's release sends the drop or leave before IGraphics
        // sees the mouse up.
        if (mDragOut.mActive && b.button == Button1) DragOutRelease(b.time);
        mGraphics.OnMouseUp({info});
    }
}

void X11EditorWindow::HandleMotion(XEvent& e)
{
    // Only the newest of a burst of motion events matters.
    while (XCheckTypedWindowEvent(mDisplay, mWindow, MotionNotify, &e))
    {
    }
    // After the loop, e holds the newest motion event of the burst.
    const XMotionEvent& m = e.xmotion;
    if (mDragOut.mActive)
    {
        // During a drag-out, motion only drives XDND in root coordinates, and IGraphics sees none
        // of it.
        DragOutMotion(m.x_root, m.y_root, m.time);
        return;
    }
    const float x = ToUnits(m.x), y = ToUnits(m.y);
    const float dX = x - mLastX, dY = y - mLastY;
    mLastX = x;
    mLastY = y;
    // A captured control gets drags with deltas from the last position; with no button down it is
    // hover, otherwise only the location is updated.
    if (mGraphics.ControlIsCaptured())
    {
        IMouseInfo info;
        info.x = x;
        info.y = y;
        info.dX = dX;
        info.dY = dY;
        info.ms = MouseModFromState(m.state, 0);
        mGraphics.OnMouseDrag({info});
    }
    else if (!(m.state & (Button1Mask | Button3Mask)))
        mGraphics.OnMouseOver(x, y, MouseModFromState(m.state, 0));
    else
        mGraphics.SetMouseLocation(x, y);
}

void X11EditorWindow::HandleKey(XEvent& e, bool press)
{
    XKeyEvent& k = e.xkey;
    char buf[16] = {};
    KeySym ks = NoSymbol;
    int len = 0;
    if (press && mIC)
    {
        Status status;
        // One byte is kept free for the terminator written below.
        len = Xutf8LookupString(mIC, &k, buf, sizeof(buf) - 1, &ks, &status);
        if (status != XLookupChars && status != XLookupBoth) len = 0;
        // XLookupChars returns no keysym, so one is read from the key code's first column.
        if (status == XLookupChars) ks = XLookupKeysym(&k, 0);
    }
    else
        len = XLookupString(&k, buf, sizeof(buf) - 1, &ks, nullptr);
    // The virtual key mapping depends on whether a text entry is open.
    const int vk = KeySymToVK(ks, mGraphics.IsInTextEntry());
    bool s, c, a;
    KeyModsFromState(k.state, s, c, a);
    // Only single characters of up to four bytes fit the key record.
    if (len <= 0 || len > 4 || static_cast<unsigned char>(buf[0]) < 0x20 || buf[0] == 0x7F)
        buf[0] = '\0';
    else
        buf[len] = '\0';
    // Control characters, DEL, and strings that are empty or longer than four bytes were blanked
    // above, so such keys carry only the virtual key.
    IKeyPress key(buf, vk, s, c, a);
    if (press)
        mGraphics.OnKeyDown(mLastX, mLastY, key);
    else
        mGraphics.OnKeyUp(mLastX, mLastY, key);
}

// A synthetic Return keypress commits the entry the way pressing Return would.
void X11EditorWindow::CommitTextEntry()
{
    if (!mGraphics.IsInTextEntry()) return;
    IKeyPress enter("", kVK_RETURN);
    mGraphics.OnKeyDown(mLastX, mLastY, enter);
}

void X11EditorWindow::HandleClientMessage(XEvent& e)
{
    const XClientMessageEvent& cm = e.xclient;
    // An embedder that keeps the X focus itself tells us about ours this way (and
    // sends the keys on to our window); losing it ends an entry like FocusOut.
    constexpr long kXembedFocusOut = 5;
    if (cm.message_type == mXembed && cm.format == 32)
    {
        // data.l[1] carries the XEmbed opcode; other opcodes are ignored.
        if (cm.data.l[1] == kXembedFocusOut) CommitTextEntry();
        return;
    }
    // Only a status from the current target counts; bit 0 of l[1] says whether it will take the
    // drop.
    if (cm.message_type == mXdndStatus && mDragOut.mActive)
    {
        if (static_cast<unsigned long>(cm.data.l[0]) == mDragOut.mTarget)
            mDragOut.mAccepted = cm.data.l[1] & 1;
        return;
    }
    // The target has finished reading, so the selection is released and the drag state cleared.
    if (cm.message_type == mXdndFinished && mDragOut.mDropped)
    {
        mDragSelection->Drop();
        mDragOut = DragOut();
        return;
    }
    if (cm.message_type == mXdndEnter)
    {
        mDndSource = static_cast<unsigned long>(cm.data.l[0]);
        mDndAcceptable = false;
        // Bit 0 set means the source offers more than three types and lists them in a property;
        // otherwise up to three types are in l[2]..l[4].
        if (cm.data.l[1] & 1)
        {
            // More than three types: read them from the source's XdndTypeList.
            Atom type;
            int format;
            unsigned long n = 0, rest = 0;
            unsigned char* data = nullptr;
            // Reads up to 1024 atoms from the source window; the drop is acceptable only if
            // text/uri-list is among them.
            if (XGetWindowProperty(mDisplay, mDndSource, XInternAtom(mDisplay, "XdndTypeList", False), 0,
                                   1024, False, XA_ATOM, &type, &format, &n, &rest, &data) == Success &&
                data)
            {
                const Atom* atoms = reinterpret_cast<const Atom*>(data);
                for (unsigned long i = 0; i < n; ++i)
                    mDndAcceptable |= atoms[i] == mUriList;
                XFree(data);
            }
        }
        else
            for (int i = 2; i < 5; ++i)
                mDndAcceptable |= static_cast<unsigned long>(cm.data.l[i]) == mUriList;
        return;
    }
    if (cm.message_type == mXdndPosition)
    {
        // The root position is packed as x << 16 | y; for example 0x012C00C8 is x 300, y 200.
        const int rootX = static_cast<int>(cm.data.l[2] >> 16),
                  rootY = static_cast<int>(cm.data.l[2] & 0xFFFF);
        int wx = 0, wy = 0;
        Window child;
        XTranslateCoordinates(mDisplay, DefaultRootWindow(mDisplay), mWindow, rootX, rootY, &wx, &wy, &child);
        mDndX = ToUnits(wx);
        mDndY = ToUnits(wy);
        mGraphics.SetMouseLocation(mDndX, mDndY);
        XEvent reply{};
        reply.xclient.type = ClientMessage;
        reply.xclient.display = mDisplay;
        reply.xclient.window = static_cast<Window>(cm.data.l[0]);
        reply.xclient.message_type = mXdndStatus;
        reply.xclient.format = 32;
        reply.xclient.data.l[0] = static_cast<long>(mWindow);
        reply.xclient.data.l[1] = mDndAcceptable ? 1 : 0;
        // Accepts with the copy action only when text/uri-list was offered; otherwise it refuses
        // with no action.
        reply.xclient.data.l[4] = mDndAcceptable ? static_cast<long>(mXdndActionCopy) : 0;
        XSendEvent(mDisplay, reply.xclient.window, False, NoEventMask, &reply);
        XFlush(mDisplay);
        return;
    }
    if (cm.message_type == mXdndLeave)
    {
        mDndSource = 0;
        return;
    }
    if (cm.message_type == mXdndDrop)
    {
        // An unacceptable drop is finished at once without the accepted flag, so the source does
        // not wait for a conversion.
        if (!mDndAcceptable)
        {
            XEvent fin{};
            fin.xclient.type = ClientMessage;
            fin.xclient.window = static_cast<Window>(cm.data.l[0]);
            fin.xclient.message_type = mXdndFinished;
            fin.xclient.format = 32;
            fin.xclient.data.l[0] = static_cast<long>(mWindow);
            XSendEvent(mDisplay, fin.xclient.window, False, NoEventMask, &fin);
            return;
        }
        // Requested with the drop's timestamp from l[2]; the reply comes as SelectionNotify and is
        // handled in HandleSelectionNotify.
        XConvertSelection(mDisplay, mXdndSelection, mUriList, mDropProperty, mWindow,
                          static_cast<Time>(cm.data.l[2]));
        XFlush(mDisplay);
        return;
    }
    // A close request on a top-level window is ignored.
    if (static_cast<Atom>(cm.data.l[0]) == XInternAtom(mDisplay, "WM_DELETE_WINDOW", False))
        return; // the owner decides when the window goes
}

void X11EditorWindow::HandleSelectionNotify(XEvent& e)
{
    const XSelectionEvent& sel = e.xselection;
    // Only replies to drop conversions are handled here; other selections are not used by this
    // window.
    if (sel.selection != mXdndSelection) return;
    std::string text;
    if (sel.property != None)
    {
        Atom type;
        int format;
        unsigned long n = 0, rest = 0;
        unsigned char* data = nullptr;
        // Reads up to 4 MiB, since the length counts 32-bit units, and deletes the property.
        if (XGetWindowProperty(mDisplay, mWindow, mDropProperty, 0, 1 << 20, True, AnyPropertyType, &type,
                               &format, &n, &rest, &data) == Success &&
            data)
        {
            text.assign(reinterpret_cast<const char*>(data), n);
            XFree(data);
        }
    }
    const std::vector<std::string> paths = FilePathsFromUriList(text);
    if (!paths.empty())
    {
        std::vector<const char*> ptrs;
        for (const std::string& p : paths)
            ptrs.push_back(p.c_str());
        // The drop lands at the last position given by XdndPosition, in editor units.
        mGraphics.OnDropMultiple(ptrs, mDndX, mDndY);
    }
    if (mDndSource)
    {
        XEvent fin{};
        fin.xclient.type = ClientMessage;
        fin.xclient.window = mDndSource;
        fin.xclient.message_type = mXdndFinished;
        fin.xclient.format = 32;
        fin.xclient.data.l[0] = static_cast<long>(mWindow);
        // Reports success with the copy action only when at least one path was read.
        fin.xclient.data.l[1] = paths.empty() ? 0 : 1;
        fin.xclient.data.l[2] = paths.empty() ? 0 : static_cast<long>(mXdndActionCopy);
        XSendEvent(mDisplay, mDndSource, False, NoEventMask, &fin);
        XFlush(mDisplay);
    }
    mDndSource = 0;
}

void X11EditorWindow::PlatformResize()
{
    if (!mDisplay) return;
    // Uses the size IGraphics now reports, and the surface is rebuilt to match.
    XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(mGraphics.WindowWidth()),
                  static_cast<unsigned>(mGraphics.WindowHeight()));
    RecreateWindowSurface();
    XFlush(mDisplay);
}

void X11EditorWindow::PlatformHideMouseCursor(bool hide, bool lock)
{
    if (!mDisplay) return;
    if (hide)
        XDefineCursor(mDisplay, mWindow, mBlankCursor);
    else
        XUndefineCursor(mDisplay, mWindow);
    XFlush(mDisplay);
}

void X11EditorWindow::PlatformMoveMouseCursor(float x, float y)
{
    if (!mDisplay) return;
    const float s = mGraphics.GetTotalScale();
    // Editor units are scaled back to device pixels, and fractions are truncated.
    XWarpPointer(mDisplay, None, mWindow, 0, 0, 0, 0, static_cast<int>(x * s), static_cast<int>(y * s));
    XFlush(mDisplay);
}

void X11EditorWindow::PlatformReleaseMouseCapture()
{
    if (mDisplay) XUngrabPointer(mDisplay, CurrentTime);
}

void X11EditorWindow::PlatformTextEntryFocus(bool focus)
{
    if (!mDisplay) return;
    // Focus is only taken here; removing it just unsets the input context's focus.
    if (focus) XSetInputFocus(mDisplay, mWindow, RevertToParent, CurrentTime);
    if (mIC)
    {
        if (focus)
            XSetICFocus(mIC);
        else
            XUnsetICFocus(mIC);
    }
    XFlush(mDisplay);
}

// ------------------------------------------------------------------------------ XDND source

bool X11EditorWindow::PlatformDisplaySize(int& width, int& height)
{
    // False when closed or when the size is unknown.
    if (!mDisplay) return false;
    GetWindowDisplaySize(mDisplay, mWindow, width, height);
    return width > 0 && height > 0;
}

bool X11EditorWindow::PlatformInitiateExternalFileDragDrop(const char* path, const IRECT& iconBounds)
{
    // A drag-out can only start while the left button is held and the path converts to a URI.
    if (!mDisplay || !path || !(mButtonsDown & (1u << Button1))) return false;
    if (FilePathToUri(path).empty()) return false;
    const int grab = XGrabPointer(mDisplay, mWindow, False, ButtonReleaseMask | PointerMotionMask,
                                  GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    // A failed grab or a failed selection ownership leaves no drag state behind and returns false.
    if (grab != GrabSuccess) return false;
    if (!mDragSelection->Own(path))
    {
        XUngrabPointer(mDisplay, CurrentTime);
        return false;
    }
    // Starts with no target; the first motion finds one and sends XdndEnter.
    mDragOut = DragOut();
    mDragOut.mActive = true;
    XFlush(mDisplay);
    return true;
}

void X11EditorWindow::SendXdnd(unsigned long target, unsigned long type, long l1, long l2, long l3, long l4)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = mDisplay;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    // Every XDND message carries our window in l[0], as the protocol identifies the sender there.
    e.xclient.data.l[0] = static_cast<long>(mWindow);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(mDisplay, target, False, NoEventMask, &e);
}

unsigned long X11EditorWindow::XdndTargetAt(int rootX, int rootY) const
{
    // The deepest window under the point that says it takes XDND drops.
    Window root = DefaultRootWindow(mDisplay), current = root, found = 0;
    // Walks from the root down through the child under the point, at most 32 levels, keeping the
    // deepest window that has XdndAware.
    for (int depth = 0; depth < 32 && current; ++depth)
    {
        Atom type;
        int format;
        unsigned long n = 0, rest = 0;
        unsigned char* data = nullptr;
        if (current != root &&
            XGetWindowProperty(mDisplay, current, mXdndAware, 0, 1, False, AnyPropertyType, &type, &format,
                               &n, &rest, &data) == Success &&
            data)
        {
            XFree(data);
            if (n > 0) found = current;
        }
        int x, y;
        Window child = 0;
        if (!XTranslateCoordinates(mDisplay, root, current, rootX, rootY, &x, &y, &child)) break;
        current = child;
    }
    // Our own window is never a target, so dragging over the editor sends nothing.
    return found == mWindow ? 0 : found;
}

void X11EditorWindow::DragOutMotion(int rootX, int rootY, unsigned long time)
{
    const unsigned long target = XdndTargetAt(rootX, rootY);
    if (target != mDragOut.mTarget)
    {
        // On a change of target, the old one gets XdndLeave and the new one gets XdndEnter with
        // the version in the top byte and text/uri-list as the only type; acceptance is reset
        // until its status arrives.
        if (mDragOut.mTarget) SendXdnd(mDragOut.mTarget, mXdndLeave, 0, 0, 0, 0);
        mDragOut.mTarget = target;
        mDragOut.mAccepted = false;
        if (target)
            SendXdnd(target, mXdndEnter, static_cast<long>(kXdndVersion) << 24, static_cast<long>(mUriList),
                     0, 0);
    }
    if (target)
        SendXdnd(target, mXdndPosition, 0, (static_cast<long>(rootX) << 16) | (rootY & 0xFFFF),
                 static_cast<long>(time), static_cast<long>(mXdndActionCopy));
    XFlush(mDisplay);
}

void X11EditorWindow::DragOutRelease(unsigned long time)
{
    XUngrabPointer(mDisplay, CurrentTime);
    // Only a target that accepted gets XdndDrop; otherwise the drag is cancelled and the selection
    // released at once.
    if (mDragOut.mTarget && mDragOut.mAccepted)
    {
        // The target now asks for the selection and answers XdndFinished.
        SendXdnd(mDragOut.mTarget, mXdndDrop, 0, static_cast<long>(time), 0, 0);
        // Pointer events are ours again; the selection stays served until XdndFinished.
        mDragOut.mActive = false;
        mDragOut.mDropped = true;
    }
    else
    {
        if (mDragOut.mTarget) SendXdnd(mDragOut.mTarget, mXdndLeave, 0, 0, 0, 0);
        mDragOut = DragOut();
        mDragSelection->Drop();
    }
    XFlush(mDisplay);
}

void X11EditorWindow::HandleSelectionRequest(XEvent& e)
{
    // Requests for XdndSelection during a drag-out are answered with the dragged file.
    mDragSelection->Answer(e);
}

} // namespace ZADRIX
