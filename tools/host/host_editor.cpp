/*
 * Runs a VST3 plug-in's editor inside an X11 top-level window on a single thread and drives it
 * with a script of pointer and key events, waits, resizes, reopenings, file drops, state saves and
 * screenshots. RunEditor checks the options, loads the module and instance, can restore a preset
 * and switch processing on and off, and then, for each reopening round, creates a view, embeds it
 * in a new window and serves it through EditorFrame. EditorFrame's poll loop dispatches the
 * plug-in's registered descriptors, the host connection's X events and the plug-in's timers.
 * Script steps from ParseEditorScript run in the last round, or in every round with --every-round,
 * with 40 ms of the loop after each step; SendStep sends synthetic events to the embedded child
 * that EditorChild finds. WindowPicture reads the window's pixels for cairo PNG screenshots and
 * for WaitForStillPicture. FileDragSource plays the source side of an XDND drop and is fed through
 * the frame's OnEvent hook.
 */
#include "host/host_editor.h"

#include "host/host_commands.h"
#include "host/plugin_instance.h"
#include "host/vst3_module.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sstream>
#include <thread>
#include <vector>

using namespace Steinberg;

namespace ZADRIX::Host
{

namespace
{
using Clock = std::chrono::steady_clock;

// The host side of the editor: the plug-in frame and the Linux run loop, served
// by one poll loop on this thread, as a DAW's UI thread does.
class EditorFrame final : public IPlugFrame, public Linux::IRunLoop
{
  public:
    // The window is the top-level window that resizeView resizes. The display is the host's single
    // connection, which the run loop also polls.
    EditorFrame(Display* display, Window window) : mDisplay(display), mWindow(window) {}

    // RunEditor sets this to the view currently attached to this frame, including a view made by a
    // reopen step.
    IPlugView* mView = nullptr;

    // The view can reach the run loop from the frame it is given, because both interfaces are
    // answered here. FUnknown is answered with the IPlugFrame base. Every other iid gets null and
    // kNoInterface, and a success adds no reference, which matches the fixed counts below.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
            *obj = static_cast<IPlugFrame*>(this);
        else if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
            *obj = static_cast<Linux::IRunLoop*>(this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    // Lives on the stack of RunEditor, longer than any view.
    uint32 PLUGIN_API addRef() override { return 1; }
    // Always reports 1 and never deletes, so however many releases the plug-in makes, the frame's
    // lifetime stays tied to RunEditor's stack.
    uint32 PLUGIN_API release() override { return 1; }

    // Each request is counted for the final report. The top window gets the requested size, with
    // each side at least 1 pixel because X accepts no zero-sized window. XSync makes the server
    // apply the new size before the view hears of it through onSize, whose result becomes the
    // answer.
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* r) override
    {
        if (!view || !r) return kInvalidArgument;
        ++mResizeRequests;
        XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(std::max(1, r->getWidth())),
                      static_cast<unsigned>(std::max(1, r->getHeight())));
        XSync(mDisplay, False);
        return view->onSize(r);
    }

    // Entries are kept as handler and descriptor pairs, so one handler registered for two
    // descriptors is polled on both.
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (!handler) return kInvalidArgument;
        mHandlers.push_back({handler, fd});
        return kResultOk;
    }
    // Removes every pair of the handler, whatever its descriptor. An unknown handler is not an
    // error.
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
    {
        std::erase_if(mHandlers, [&](const auto& h) { return h.first == handler; });
        return kResultOk;
    }
    // An interval of 0 is raised to 1 ms. The first call comes one interval after registration,
    // because the last firing time starts at now.
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        if (!handler) return kInvalidArgument;
        mTimers.push_back({handler, std::max<Linux::TimerInterval>(1, ms), Clock::now()});
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
    {
        std::erase_if(mTimers, [&](const Timer& t) { return t.handler == handler; });
        return kResultOk;
    }

    // Serves the run loop until `until`.
    void Run(Clock::time_point until)
    {
        // Each pass polls for up to 2 ms, then serves descriptors, X events and due timers. The
        // deadline is therefore checked only between passes and can be overshot by one pass.
        while (Clock::now() < until)
        {
            // Copies: a handler may unregister itself or others.
            auto handlers = mHandlers;
            // The handler descriptors come first and the X connection last, so fds[i] lines up
            // with handlers[i] for each i below the handler count.
            std::vector<pollfd> fds;
            for (const auto& h : handlers)
                fds.push_back({h.second, POLLIN, 0});
            fds.push_back({ConnectionNumber(mDisplay), POLLIN, 0});
            // The 2 ms timeout keeps timers and X events served while no descriptor is ready.
            poll(fds.data(), fds.size(), 2);
            // A ready handler is called only if it is still registered at that moment, so one
            // removed by an earlier callback of the same pass is skipped.
            for (size_t i = 0; i < handlers.size(); ++i)
                if (fds[i].revents & POLLIN)
                    if (std::any_of(mHandlers.begin(), mHandlers.end(),
                                    [&](auto& h) { return h.first == handlers[i].first; }))
                        handlers[i].first->onFDIsSet(handlers[i].second);
            // Drains every queued X event, including any Xlib read during earlier calls. Events go
            // to OnEvent when it is set and are otherwise dropped.
            while (XPending(mDisplay))
            {
                XEvent e;
                XNextEvent(mDisplay, &e);
                if (OnEvent) OnEvent(e);
            }
            // All timers of the pass are judged against one instant.
            const auto now = Clock::now();
            auto timers = mTimers;
            for (Timer& t : timers)
            {
                // A timer fires once it has waited at least its interval since it last fired. For
                // example, a 16 ms timer registered at t fires on the first pass at or after t+16,
                // say t+17, and then counts from t+17, so a slow pass delays it rather than firing
                // it twice.
                if (now - t.last < std::chrono::milliseconds(t.interval)) continue;
                auto it = std::find_if(mTimers.begin(), mTimers.end(),
                                       [&](const Timer& x) { return x.handler == t.handler; });
                // Skips a timer that an earlier callback of this pass unregistered.
                if (it == mTimers.end()) continue;
                // The firing time is recorded on the live entry; the copy is only iterated.
                it->last = now;
                t.handler->onTimer();
            }
        }
    }

    // Counts resizeView calls over the frame's life; RunEditor prints the count in its closing
    // line.
    int mResizeRequests = 0;
    // Sees every event of the host's own connection (a drag source answers its selection here).
    std::function<void(XEvent&)> OnEvent;

  private:
    // interval is in milliseconds. last is the time the timer last fired, or the time it was
    // registered.
    struct Timer
    {
        Linux::ITimerHandler* handler;
        Linux::TimerInterval interval;
        Clock::time_point last;
    };
    Display* mDisplay;
    Window mWindow;
    // Each pair holds a handler and the descriptor it is called for when that descriptor becomes
    // readable.
    std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> mHandlers;
    std::vector<Timer> mTimers;
};

// The host as the source of a drag of files onto the editor, as a file manager is: it owns the
// XdndSelection with the files' text/uri-list and walks the target through enter, position and
// drop, answering the target's request for the selection from its run loop.
class FileDragSource
{
  public:
    // All atoms the exchange matches on are interned once, and created when the server does not
    // have them yet.
    FileDragSource(Display* d, Window source) : mDisplay(d), mSource(source)
    {
        mSelection = XInternAtom(d, "XdndSelection", False);
        mUriList = XInternAtom(d, "text/uri-list", False);
        mTargets = XInternAtom(d, "TARGETS", False);
        mStatus = XInternAtom(d, "XdndStatus", False);
        mFinished = XInternAtom(d, "XdndFinished", False);
    }

    static std::string Uri(const std::string& path)
    {
        static const char* hex = "0123456789ABCDEF";
        std::string uri = "file://";
        for (unsigned char c : std::filesystem::absolute(path).string())
        {
            if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~')
                uri += static_cast<char>(c);
            else
            {
                uri += '%';
                // Writes the high nibble and then the low nibble, so the space byte 0x20 comes out
                // as "%20".
                uri += hex[c >> 4];
                uri += hex[c & 15];
            }
        }
        return uri;
    }

    // Offers the files and sends enter and position for (x, y) of the target window.
    void Start(Window target, int x, int y, const std::vector<std::string>& paths)
    {
        // The list is rebuilt on each start, with each URI ended by CRLF as text/uri-list lines
        // are.
        mTarget = target;
        mList.clear();
        for (const std::string& p : paths)
            mList += Uri(p) + "\r\n";
        // Taking XdndSelection on the source window routes the target's SelectionRequest to this
        // connection, where the frame's loop hands it to OnEvent.
        XSetSelectionOwner(mDisplay, mSelection, mSource, CurrentTime);
        int rx = 0, ry = 0;
        Window child;
        // XDND positions are in root coordinates, so the point in the target is translated. The
        // child window found is not needed.
        XTranslateCoordinates(mDisplay, target, DefaultRootWindow(mDisplay), x, y, &rx, &ry, &child);
        // The top byte of l[1] carries protocol version 5. Its low bit is clear, meaning the types
        // are the ones listed in l[2..4], here text/uri-list alone.
        Send("XdndEnter", 5L << 24, static_cast<long>(mUriList), 0, 0);
        // Packs root x into the high 16 bits and y into the low 16 bits; for example, (100, 50)
        // becomes 0x00640032. The proposed action is copy.
        Send("XdndPosition", 0, (static_cast<long>(rx) << 16) | (ry & 0xFFFF), CurrentTime,
             static_cast<long>(XInternAtom(mDisplay, "XdndActionCopy", False)));
    }
    // After the drop the target asks for the selection, which OnEvent answers, and then sends
    // XdndFinished.
    void Drop() { Send("XdndDrop", 0, CurrentTime, 0, 0); }

    // The target's answers and its request for the selection.
    void OnEvent(XEvent& e)
    {
        // Bit 0 of l[1] says whether the target would take the drop. Each status overwrites the
        // flag, so the last answer decides.
        if (e.type == ClientMessage && e.xclient.message_type == mStatus)
            Accepted = e.xclient.data.l[1] & 1;
        else if (e.type == ClientMessage && e.xclient.message_type == mFinished)
            Finished = true;
        else if (e.type == SelectionRequest && e.xselectionrequest.selection == mSelection)
        {
            // The reply names the requested target and property. The property is reset to None for
            // a target not offered, which tells the requestor the conversion was refused.
            const XSelectionRequestEvent& r = e.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = mDisplay;
            reply.xselection.requestor = r.requestor;
            reply.xselection.selection = r.selection;
            reply.xselection.target = r.target;
            reply.xselection.time = r.time;
            reply.xselection.property = r.property;
            // The list goes out as 8-bit data of type text/uri-list, with its length in bytes.
            if (r.target == mUriList)
                XChangeProperty(mDisplay, r.requestor, r.property, mUriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(mList.data()),
                                static_cast<int>(mList.size()));
            else if (r.target == mTargets)
            {
                // TARGETS is answered with the two types offered, as 32-bit atoms, which Xlib
                // reads from an array of Atom.
                const Atom targets[2] = {mTargets, mUriList};
                XChangeProperty(mDisplay, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(targets), 2);
            }
            else
                reply.xselection.property = None;
            // An empty event mask delivers the notification to the client that created the
            // requestor window, whatever events it selected.
            XSendEvent(mDisplay, r.requestor, False, NoEventMask, &reply);
            XFlush(mDisplay);
        }
    }

    bool Accepted = false;
    bool Finished = false;

  private:
    // Every XDND message carries the source window in l[0] and is flushed at once, so the target
    // sees it without waiting for the loop's next pass.
    void Send(const char* type, long l1, long l2, long l3, long l4)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.display = mDisplay;
        e.xclient.window = mTarget;
        e.xclient.message_type = XInternAtom(mDisplay, type, False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(mSource);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(mDisplay, mTarget, False, NoEventMask, &e);
        XFlush(mDisplay);
    }

    Display* mDisplay;
    // The target stays 0 until Start names one.
    Window mSource, mTarget = 0;
    Atom mSelection, mUriList, mTargets, mStatus, mFinished;
    std::string mList;
};

// Returns the last entry of XQueryTree's list, which is the child highest in stacking order, taken
// as the embedded editor window. It returns 0 when the query fails or top has no children, and the
// list is freed in both cases.
Window EditorChild(Display* d, Window top)
{
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window child = 0;
    if (XQueryTree(d, top, &root, &parent, &children, &n) && n > 0) child = children[n - 1];
    if (children) XFree(children);
    return child;
}

// The window's picture as RGB pixels, row by row. The image is kept while the window's size holds,
// and read through shared memory where the server offers it, so watching a window frame after
// frame neither allocates nor copies the picture through the socket.
class WindowPicture
{
  public:
    WindowPicture() = default;
    // Copying is deleted because the object owns the XImage and its shared segment, which only the
    // destructor's Release lets go.
    WindowPicture(const WindowPicture&) = delete;
    WindowPicture& operator=(const WindowPicture&) = delete;
    ~WindowPicture() { Release(); }

    // False when the window cannot be read (gone or unmapped); the pixels are then empty.
    bool Read(Display* d, Window w)
    {
        // On failure width and height keep the values from the last successful read, and only the
        // pixels are cleared.
        if (!ReadPixels(d, w))
        {
            pixels.clear();
            return false;
        }
        return true;
    }

    // Holds width times height values, row after row, each being the low 24 bits of the pixel
    // value.
    std::vector<uint32_t> pixels;
    int width = 0, height = 0; // of the picture last read

  private:
    // Every pixel is written: a picture of the size of the last one reuses its memory as it is.
    bool ReadPixels(Display* d, Window w)
    {
        XWindowAttributes wa;
        // Fails when the attributes cannot be read or the window has no area.
        if (!XGetWindowAttributes(d, w, &wa) || wa.width <= 0 || wa.height <= 0) return false;
        // A size change drops the old image, so one of the new size is made below.
        if (mImage && (mImage->width != wa.width || mImage->height != wa.height)) Release();
        // Shared memory is tried only when there is no image. After a failed attempt, mShared
        // stays false and each read takes the XGetImage path.
        if (!mImage) mShared = CreateShared(d, wa);
        bool read = false;
        // XShmGetImage refills the existing image in place. The other path destroys the previous
        // image and has the server send a newly allocated one.
        if (mShared)
            read = XShmGetImage(d, w, mImage, 0, 0, AllPlanes);
        else
        {
            if (mImage) XDestroyImage(mImage);
            mImage = XGetImage(d, w, 0, 0, static_cast<unsigned>(wa.width), static_cast<unsigned>(wa.height),
                               AllPlanes, ZPixmap);
            read = mImage != nullptr;
        }
        if (!read) return false;
        width = wa.width;
        height = wa.height;
        // Resizing to an unchanged size keeps the capacity, so repeated reads do not allocate.
        pixels.resize(static_cast<size_t>(wa.width) * static_cast<size_t>(wa.height));
        uint32_t* out = pixels.data();
        // When pixels are 32-bit little-endian words and the host is little-endian, rows can be
        // read as words directly. Each row starts at its own bytes_per_line offset, which may
        // exceed width times 4.
        const bool direct = mImage->bits_per_pixel == 32 && mImage->byte_order == LSBFirst &&
                            std::endian::native == std::endian::little;
        for (int y = 0; y < wa.height; ++y, out += wa.width)
        {
            if (direct)
            {
                const auto* row = reinterpret_cast<const uint32_t*>(mImage->data + y * mImage->bytes_per_line);
                for (int x = 0; x < wa.width; ++x)
                    out[x] = row[x] & 0xFFFFFF;
            }
            else
                for (int x = 0; x < wa.width; ++x)
                    out[x] = static_cast<uint32_t>(XGetPixel(mImage, x, y) & 0xFFFFFF);
        }
        return true;
    }

    // Makes a shared-memory image of the window's size and visual, backed by a private segment of
    // bytes_per_line times height bytes. The segment is mapped here and attached on the server
    // side. It returns false, leaving no image behind, at any failed step.
    bool CreateShared(Display* d, const XWindowAttributes& wa)
    {
        if (!XShmQueryExtension(d)) return false;
        XImage* image = XShmCreateImage(d, wa.visual, static_cast<unsigned>(wa.depth), ZPixmap, nullptr, &mSegment,
                                        static_cast<unsigned>(wa.width), static_cast<unsigned>(wa.height));
        if (!image) return false;
        // 0600 gives access to the owning user only.
        mSegment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height,
                                IPC_CREAT | 0600);
        if (mSegment.shmid < 0)
        {
            XDestroyImage(image);
            return false;
        }
        // shmat reports failure as (char*)-1, which is checked when the attach is judged below.
        mSegment.shmaddr = image->data = static_cast<char*>(shmat(mSegment.shmid, nullptr, 0));
        mSegment.readOnly = False;
        // Marked for removal at once: the segment goes when both sides have let go, even after a crash.
        const bool attached = mSegment.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(d, &mSegment);
        // XShmAttach is only queued by Xlib, so XSync has the server attach before the segment is
        // marked for removal.
        if (attached) XSync(d, False);
        shmctl(mSegment.shmid, IPC_RMID, nullptr);
        if (!attached)
        {
            // On failure the local mapping is undone, and data is nulled so that XDestroyImage
            // does not free memory it never allocated.
            if (mSegment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(mSegment.shmaddr);
            image->data = nullptr;
            XDestroyImage(image);
            return false;
        }
        // The display is kept so Release can detach on the same connection.
        mDisplay = d;
        mImage = image;
        return true;
    }

    // For a shared image, the server detaches first and XSync waits for it before the local
    // mapping goes. data is then nulled so XDestroyImage frees only the structure. An image from
    // XGetImage is freed together with its data.
    void Release()
    {
        if (mImage && mShared)
        {
            XShmDetach(mDisplay, &mSegment);
            XSync(mDisplay, False);
            shmdt(mSegment.shmaddr);
            mImage->data = nullptr;
        }
        if (mImage) XDestroyImage(mImage);
        mImage = nullptr;
        mShared = false;
    }

    XImage* mImage = nullptr;
    bool mShared = false;
    Display* mDisplay = nullptr;
    XShmSegmentInfo mSegment{};
};

// Takes a new picture, not the kept one, and copies it into a cairo image surface. mark_dirty is
// required after writing a surface's memory directly. Returns false when reading the window or
// writing the PNG fails.
bool SaveWindowPNG(Display* d, Window w, const std::string& path)
{
    WindowPicture picture;
    if (!picture.Read(d, w)) return false;
    const std::vector<uint32_t>& pixels = picture.pixels;
    const int width = picture.width, height = picture.height;
    // RGB24 stores one 32-bit word per pixel with the top byte unused, the same width as the words
    // in pixels, so rows copy as they are. Only the surface's stride may differ from width times
    // 4.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y)
        std::memcpy(data + y * stride, pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                    static_cast<size_t>(width) * 4);
    cairo_surface_mark_dirty(s);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

// A single character's byte is taken as the keysym, which for Latin-1 characters equals the
// character's code, so "a" gives XK_a. Longer names such as "Return" go through XStringToKeysym,
// which gives NoSymbol for unknown names.
KeySym KeySymOf(const std::string& name)
{
    if (name.size() == 1) return static_cast<KeySym>(static_cast<unsigned char>(name[0]));
    return XStringToKeysym(name.c_str());
}

// Sends one scripted input event to the editor window, as the X server would deliver it.
bool SendStep(Display* d, Window target, const EditorStep& s, unsigned& buttons, std::ostream& err)
{
    // Reads argument i as an integer, or def when it is missing. Text that is not a number reads
    // as 0 through atoi.
    auto num = [&](size_t i, int def = 0) { return i < s.args.size() ? std::atoi(s.args[i].c_str()) : def; };
    XEvent e{};
    auto fillPointer = [&](int type, int x, int y)
    {
        e.xbutton.type = type;
        e.xbutton.display = d;
        e.xbutton.window = target;
        e.xbutton.root = DefaultRootWindow(d);
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.same_screen = True;
        // A server would stamp its own clock; ours is the host's, in ms, so
        // the editor tells double clicks from clicks further apart.
        e.xbutton.time = static_cast<Time>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now().time_since_epoch())
                                               .count());
    };
    // With no event mask, XSendEvent delivers to the client that created the target window, which
    // is the plug-in's own connection for the embedded child.
    auto send = [&] { XSendEvent(d, target, False, NoEventMask, &e); };
    // A move and a drag are the same motion event. The held buttons come from earlier down steps,
    // so "down 10 10; drag 50 10" reports Button1Mask.
    if (s.verb == "move" || s.verb == "drag")
    {
        fillPointer(MotionNotify, num(0), num(1));
        e.xmotion.state = buttons;
        send();
    }
    else if (s.verb == "down" || s.verb == "up")
    {
        // The third argument picks the button, with 1 as the default. The event carries the mask
        // from before it, as X reports it, and then the tracked mask changes. Only buttons 1 and 3
        // are tracked, so "down 5 5 2" sends button 2 and leaves the mask alone.
        const int button = num(2, 1);
        fillPointer(s.verb == "down" ? ButtonPress : ButtonRelease, num(0), num(1));
        e.xbutton.button = static_cast<unsigned>(button);
        e.xbutton.state = buttons;
        const unsigned mask = button == 1 ? Button1Mask : button == 3 ? Button3Mask : 0;
        if (s.verb == "down")
            buttons |= mask;
        else
            buttons &= ~mask;
        send();
    }
    else if (s.verb == "dbl")
    {
        // Two press and release pairs of button 1 at one point, stamped with the host clock close
        // together, so the editor sees a double click. The tracked buttons are not changed.
        for (int i = 0; i < 2; ++i)
        {
            fillPointer(ButtonPress, num(0), num(1));
            e.xbutton.button = Button1;
            send();
            fillPointer(ButtonRelease, num(0), num(1));
            e.xbutton.button = Button1;
            e.xbutton.state = Button1Mask;
            send();
        }
    }
    else if (s.verb == "wheel")
    {
        // Each notch is one press of button 4 for positive counts or button 5 for negative ones,
        // with no release. "wheel 5 5 -3" sends three button 5 presses, and a count of 0 sends
        // nothing.
        const int notches = num(2, 1);
        for (int i = 0; i < std::abs(notches); ++i)
        {
            fillPointer(ButtonPress, num(0), num(1));
            e.xbutton.button = notches > 0 ? Button4 : Button5;
            send();
        }
    }
    else if (s.verb == "key")
    {
        // A key step needs a name. A "ctrl+" prefix adds ControlMask, and an uppercase letter adds
        // ShiftMask, so "ctrl+Z" is sent with both. A press and a release follow with one keycode.
        if (s.args.empty()) return false;
        unsigned state = 0;
        std::string name = s.args[0];
        if (name.rfind("ctrl+", 0) == 0)
        {
            state |= ControlMask;
            name = name.substr(5);
        }
        const KeySym ks = KeySymOf(name);
        if (ks == NoSymbol)
        {
            err << "unknown key " << s.args[0] << "\n";
            return false;
        }
        for (int type : {KeyPress, KeyRelease})
        {
            XEvent k{};
            k.xkey.type = type;
            k.xkey.display = d;
            k.xkey.window = target;
            k.xkey.root = DefaultRootWindow(d);
            k.xkey.keycode = XKeysymToKeycode(d, ks);
            k.xkey.state = state | (ks >= 'A' && ks <= 'Z' ? ShiftMask : 0);
            k.xkey.same_screen = True;
            XSendEvent(d, target, False, NoEventMask, &k);
        }
    }
    else
        return false;
    // A single flush sends every event of the step.
    XFlush(d);
    return true;
}
// A host that knows its screen's scale tells the view before it asks for the size; 0 tells nothing.
void TellScale(IPlugView* view, double scale)
{
    // The negated test also turns away NaN.
    if (!(scale > 0.0)) return;
    IPlugViewContentScaleSupport* scaling = nullptr;
    // A view without content-scale support is left at its own scale. A reference obtained here is
    // released after the one call.
    if (view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)) !=
            kResultOk ||
        !scaling)
        return;
    scaling->setContentScaleFactor(static_cast<IPlugViewContentScaleSupport::ScaleFactor>(scale));
    scaling->release();
}

} // namespace

// Splits on ';', then on whitespace: the first word is the verb and the rest are arguments. Blank
// parts are skipped, so "down 10 20;; wait 200" gives two steps.
std::vector<EditorStep> ParseEditorScript(const std::string& script)
{
    std::vector<EditorStep> steps;
    std::stringstream all(script);
    std::string part;
    while (std::getline(all, part, ';'))
    {
        std::istringstream words(part);
        EditorStep s;
        if (!(words >> s.verb)) continue;
        std::string w;
        while (words >> w)
            s.args.push_back(w);
        steps.push_back(std::move(s));
    }
    return steps;
}

// The two pictures a wait for a still window compares, kept from one wait to the next: a fresh
// picture's memory is first touched page by page, which under a sanitizer is most of a wait.
struct StillPictures
{
    WindowPicture picture;
    // The previous read's pixels. They are swapped with the picture's buffer, so neither vector
    // reallocates while the size holds.
    std::vector<uint32_t> last;
};

// Runs the frame until the window's picture has not changed for 400 ms (20 s at most): what the
// plug-in draws after an opening, a click or a load is then on the screen.
void WaitForStillPicture(EditorFrame& frame, Display* display, Window top, StillPictures& pictures)
{
    // The 20 s limit ends the wait even for a window that never stops changing.
    const auto latest = Clock::now() + std::chrono::seconds(20);
    WindowPicture& picture = pictures.picture;
    std::vector<uint32_t>& last = pictures.last;
    picture.Read(display, top);
    last.swap(picture.pixels);
    int stillFor = 0;
    // Needs 8 reads in a row equal to the one before, each after 50 ms of the loop, so about 400
    // ms. Any change sets the count back to 0.
    while (stillFor < 8 && Clock::now() < latest)
    {
        frame.Run(Clock::now() + std::chrono::milliseconds(50));
        // XSync has the server finish the drawing requests before the window is read.
        XSync(display, False);
        picture.Read(display, top);
        stillFor = picture.pixels == last ? stillFor + 1 : 0;
        last.swap(picture.pixels);
    }
}

// Exit status is 2 for bad options or a bad script step and 1 for any other failure. Value options
// use from_chars, which must consume the whole text, and the negated range tests also turn away
// NaN.
int RunEditor(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string bundle, script, screenshot, preset;
    // Time the loop runs after the last round's script, before the final screenshot.
    double seconds = 1.0;
    double scale = 0.0; // none given: the plug-in takes its screen's
    double rate = 48000.0;
    bool rateGiven = false;
    // The number of rounds; each round opens a new view in a new window.
    int reopen = 1;
    // everyRound runs the script in every round, not only the last. destroyOpen destroys the
    // instance before the last round's view is removed.
    bool everyRound = false, destroyOpen = false;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--seconds" && hasValue)
        {
            const std::string& text = args[++i];
            const auto r = std::from_chars(text.data(), text.data() + text.size(), seconds);
            if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !(seconds >= 0.0) ||
                seconds > 3600.0)
            {
                err << "pelvonar-host editor: --seconds must be a number from 0 to 3600 (got \"" << text
                    << "\")\n";
                return 2;
            }
        }
        else if (a == "--scale" && hasValue)
        {
            const std::string& text = args[++i];
            const auto r = std::from_chars(text.data(), text.data() + text.size(), scale);
            if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !(scale >= 0.25) || scale > 8.0)
            {
                err << "pelvonar-host editor: --scale must be a number from 0.25 to 8 (got \"" << text
                    << "\")\n";
                return 2;
            }
        }
        else if (a == "--rate" && hasValue)
        {
            const std::string& text = args[++i];
            const auto r = std::from_chars(text.data(), text.data() + text.size(), rate);
            // Only a valid rate gets past the check below, so rateGiven matters only for a valid
            // value.
            rateGiven = true;
            if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !(rate >= 8000.0) || rate > 384000.0)
            {
                err << "pelvonar-host editor: --rate must be a number from 8000 to 384000 (got \"" << text
                    << "\")\n";
                return 2;
            }
        }
        else if (a == "--script" && hasValue)
            script = args[++i];
        else if (a == "--every-round")
            everyRound = true;
        else if (a == "--destroy-open")
            destroyOpen = true;
        else if (a == "--screenshot" && hasValue)
            screenshot = args[++i];
        else if (a == "--preset" && hasValue)
            preset = args[++i];
        else if (a == "--reopen" && hasValue)
        {
            const std::string& text = args[++i];
            const auto r = std::from_chars(text.data(), text.data() + text.size(), reopen);
            if (r.ec != std::errc() || r.ptr != text.data() + text.size() || reopen < 1 || reopen > 10000)
            {
                err << "pelvonar-host editor: --reopen must be an integer from 1 to 10000 (got \"" << text
                    << "\")\n";
                return 2;
            }
        }
        else if (a.rfind("--", 0) == 0)
        {
            err << "pelvonar-host editor: unknown or incomplete option " << a << "\n";
            return 2;
        }
        else
            bundle = a;
    }
    if (bundle.empty())
    {
        err << "usage: pelvonar-host editor <bundle> [--seconds S] [--script \"step; ...\"] [--screenshot "
               "FILE.png] "
               "[--reopen N] [--every-round] [--destroy-open] [--preset FILE.ZadrixPelvonarPreset] [--scale "
               "S] [--rate HZ]\n";
        return 2;
    }

    std::string error;
    auto module = VST3Module::Load(bundle, error);
    if (!module)
    {
        err << "pelvonar-host: " << error << "\n";
        return 1;
    }
    auto instance = PluginInstance::Create(*module, error);
    if (!instance)
    {
        err << "pelvonar-host: " << error << "\n";
        return 1;
    }
    // The preset is restored as a host restores a state, before the first opening.
    if (!preset.empty())
    {
        // A file that cannot be opened reads as empty text and is handed on as it is.
        std::ifstream in(preset, std::ios::binary);
        const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!LoadPresetDocument(*instance, document))
        {
            err << "pelvonar-host: cannot load the preset " << preset << "\n";
            return 1;
        }
    }
    // Processing switched on and off once, as a save does: the plug-in takes a restored sound in and
    // renders it at the rate now, so the first opening already shows it as every later one does.
    if (!preset.empty() || rateGiven)
    {
        // Activate is not tried when Setup fails. Deactivate runs in both cases before the outcome
        // is reported.
        const bool active = instance->Setup(rate, 512, false) && instance->Activate();
        instance->Deactivate();
        if (!active)
        {
            err << "pelvonar-host: the plug-in refused the processing set-up\n";
            return 1;
        }
    }
    // nullptr means the display named by DISPLAY.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        err << "pelvonar-host: no X display (set DISPLAY, or run under xvfb-run)\n";
        return 1;
    }

    // Let go (its shared memory with the server) before the display closes.
    auto stillPictures = std::make_unique<StillPictures>();
    // The loop stops after the first round that sets a nonzero status.
    int status = 0;
    for (int round = 0; round < reopen && status == 0; ++round)
    {
        // Each round asks the controller for a new editor view.
        IPlugView* view = instance->Controller()->createView(Vst::ViewType::kEditor);
        if (!view)
        {
            err << "pelvonar-host: the plug-in made no editor view\n";
            status = 1;
            break;
        }
        if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue)
        {
            err << "pelvonar-host: the editor does not support X11 embedding\n";
            view->release();
            status = 1;
            break;
        }
        // The scale goes first, so the size asked for next is the scaled one.
        TellScale(view, scale);
        ViewRect size;
        view->getSize(&size);
        // The top window takes the view's reported size, with at least 1 pixel per side.
        const Window top = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                               static_cast<unsigned>(std::max(1, size.getWidth())),
                                               static_cast<unsigned>(std::max(1, size.getHeight())), 0, 0, 0);
        XStoreName(display, top, "pelvonar-host editor");
        XMapWindow(display, top);
        // The plug-in opens its own connection: the parent must exist server-side first.
        XSync(display, False);

        // The frame lives on this round's stack. setFrame comes before attached, so the view can
        // reach the run loop through the frame while attaching.
        EditorFrame frame(display, top);
        frame.mView = view;
        view->setFrame(&frame);
        if (view->attached(reinterpret_cast<void*>(top), kPlatformTypeX11EmbedWindowID) != kResultOk)
        {
            err << "pelvonar-host: attaching the editor failed\n";
            // On failure the frame is detached before the view is released and the window is
            // destroyed.
            view->setFrame(nullptr);
            view->release();
            XDestroyWindow(display, top);
            status = 1;
            break;
        }
        const bool lastRound = round + 1 == reopen;
        // Earlier rounds run only 20 ms before closing. The last round runs 300 ms and then waits
        // for a still picture.
        frame.Run(Clock::now() + std::chrono::milliseconds(lastRound ? 300 : 20));
        // The editor shows its background first and its whole window a moment later, when the
        // plug-in's idle step gets to it: on a loaded machine that can take far longer than the
        // pause above, so the last opening's script and screenshots wait until the picture stays put.
        if (lastRound) WaitForStillPicture(frame, display, top, *stillPictures);

        if (lastRound || everyRound)
        {
            // The held buttons carry from step to step within one run of the script and start
            // empty in each round.
            unsigned buttons = 0;
            for (const EditorStep& step : ParseEditorScript(script))
            {
                // The child is looked up before each step because a reopen step replaces it.
                const Window child = EditorChild(display, top);
                // A wait defaults to 100 ms when it has no argument.
                if (step.verb == "wait")
                    frame.Run(Clock::now() + std::chrono::milliseconds(
                                                 step.args.empty() ? 100 : std::atoi(step.args[0].c_str())));
                else if (step.verb == "still")
                    WaitForStillPicture(frame, display, top, *stillPictures);
                else if (step.verb == "reopen")
                {
                    // The user closes the plug-in's window and opens it again: a new view in
                    // the same top window, at the size the plug-in reports.
                    view->removed();
                    view->setFrame(nullptr);
                    view->release();
                    // The old view was released first, so at most one view is attached to the
                    // frame at a time.
                    view = instance->Controller()->createView(Vst::ViewType::kEditor);
                    ViewRect again;
                    if (view) TellScale(view, scale);
                    if (!view || view->getSize(&again) != kResultOk)
                    {
                        err << "pelvonar-host: the plug-in made no editor view on reopening\n";
                        status = 1;
                        break;
                    }
                    // The top window takes the new view's size before attaching, so the check
                    // below compares the child with that size.
                    XResizeWindow(display, top, static_cast<unsigned>(std::max(1, again.getWidth())),
                                  static_cast<unsigned>(std::max(1, again.getHeight())));
                    XSync(display, False);
                    frame.mView = view;
                    view->setFrame(&frame);
                    if (view->attached(reinterpret_cast<void*>(top), kPlatformTypeX11EmbedWindowID) !=
                        kResultOk)
                    {
                        err << "pelvonar-host: attaching the reopened editor failed\n";
                        status = 1;
                        break;
                    }
                    frame.Run(Clock::now() + std::chrono::milliseconds(300));
                    // The embedded window must fill the size the view reported.
                    XWindowAttributes child{};
                    // For example, a view that reported 800x600 but whose window is 640x480 fails
                    // the run with status 1.
                    const Window embedded = EditorChild(display, top);
                    if (!embedded || !XGetWindowAttributes(display, embedded, &child) ||
                        child.width != again.getWidth() || child.height != again.getHeight())
                    {
                        err << "pelvonar-host: the reopened editor reported " << again.getWidth() << "x"
                            << again.getHeight() << " but its window is " << child.width << "x"
                            << child.height << "\n";
                        status = 1;
                        break;
                    }
                    out << "reopened at " << again.getWidth() << "x" << again.getHeight() << "\n";
                }
                else if (step.verb == "resize" && step.args.size() >= 2)
                {
                    // The requested size goes through checkSizeConstraint, which may adjust the
                    // rectangle. The window, the view and the printed line all use the adjusted
                    // size.
                    ViewRect r(0, 0, std::atoi(step.args[0].c_str()), std::atoi(step.args[1].c_str()));
                    view->checkSizeConstraint(&r);
                    XResizeWindow(display, top, static_cast<unsigned>(r.getWidth()),
                                  static_cast<unsigned>(r.getHeight()));
                    XSync(display, False);
                    view->onSize(&r);
                    out << "resized to " << r.getWidth() << "x" << r.getHeight() << "\n";
                }
                else if (step.verb == "drop" && step.args.size() >= 3 && child)
                {
                    // Files dragged from elsewhere and let go at (x, y) of the editor.
                    FileDragSource source(display, top);
                    // Routes the host's X events to the drag source for this step only. The hook
                    // is cleared below because the lambda captures a local.
                    frame.OnEvent = [&source](XEvent& e) { source.OnEvent(e); };
                    // The arguments are x and y in the child window, then one or more file paths.
                    source.Start(child, std::atoi(step.args[0].c_str()), std::atoi(step.args[1].c_str()),
                                 std::vector<std::string>(step.args.begin() + 2, step.args.end()));
                    // The target gets 200 ms to answer enter and position before the drop, and
                    // then up to 5 s to send XdndFinished.
                    frame.Run(Clock::now() + std::chrono::milliseconds(200));
                    source.Drop();
                    const auto until = Clock::now() + std::chrono::seconds(5);
                    while (!source.Finished && Clock::now() < until)
                        frame.Run(Clock::now() + std::chrono::milliseconds(20));
                    frame.OnEvent = nullptr;
                    // A refused or unfinished drop is reported but does not fail the run.
                    out << "dropped " << (step.args.size() - 2) << " file(s)"
                        << (source.Accepted ? "" : ", refused") << (source.Finished ? "" : ", unfinished")
                        << "\n";
                }
                else if (step.verb == "state" && !step.args.empty())
                {
                    // The state text a host save would store now, as the host receives it.
                    std::vector<uint8_t> bytes;
                    // The state starts with the text's 32-bit length, read in host byte order,
                    // followed by the text. If GetState fails or gives fewer than 4 bytes, the
                    // length stays -1.
                    int32_t length = -1;
                    if (instance->GetState(bytes) == kResultOk && bytes.size() >= 4)
                        std::memcpy(&length, bytes.data(), 4);
                    std::ofstream file(step.args[0], std::ios::binary);
                    // A negative length stops the test before bytes.size() - 4 is computed, so
                    // that subtraction never runs on fewer than 4 bytes. A length of 5 over
                    // "hello" writes exactly those five bytes.
                    if (length < 0 || static_cast<size_t>(length) > bytes.size() - 4 ||
                        !file.write(reinterpret_cast<const char*>(bytes.data()) + 4, length))
                    {
                        err << "pelvonar-host: could not save the state text to " << step.args[0] << "\n";
                        status = 1;
                        break;
                    }
                    out << "state saved to " << step.args[0] << "\n";
                }
                else if (step.verb == "shot" && !step.args.empty())
                {
                    // "%d" in the name is the opening's number (from 0).
                    std::string path = step.args[0];
                    // Only the first "%d" is replaced, so "shot-%d.png" in round 2 becomes
                    // "shot-2.png".
                    if (const size_t at = path.find("%d"); at != std::string::npos)
                        path.replace(at, 2, std::to_string(round));
                    // The loop runs 100 ms and then syncs, so the step before is drawn into the
                    // picture.
                    frame.Run(Clock::now() + std::chrono::milliseconds(100));
                    XSync(display, False);
                    if (SaveWindowPNG(display, top, path))
                        out << "saved " << path << "\n";
                    else
                    {
                        // Tests read these screenshots: a missing one must fail the run.
                        err << "pelvonar-host: could not save " << path << "\n";
                        status = 1;
                        break;
                    }
                }
                else if (!child || !SendStep(display, child, step, buttons, err))
                {
                    err << "pelvonar-host: bad script step '" << step.verb << "'\n";
                    status = 2;
                    break;
                }
                // Each step is followed by 40 ms of the loop, so the editor can react before the
                // next step.
                frame.Run(Clock::now() + std::chrono::milliseconds(40));
            }
        }
        if (lastRound)
        {
            // A --seconds value of 0 skips this wait.
            frame.Run(Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000.0)));
            if (!screenshot.empty())
            {
                XSync(display, False);
                if (SaveWindowPNG(display, top, screenshot))
                    out << "screenshot " << screenshot << "\n";
                else
                {
                    err << "pelvonar-host: could not save " << screenshot << "\n";
                    status = 1;
                }
            }
            ViewRect finalSize;
            // The view is null after a failed reopen, and the size then stays zero.
            if (view) view->getSize(&finalSize);
            out << "editor " << finalSize.getWidth() << "x" << finalSize.getHeight() << ", opened " << reopen
                << " time(s), " << frame.mResizeRequests << " resize request(s)\n";
        }
        // A host that destroys the plug-in while its editor is still open, then removes the view.
        if (destroyOpen && lastRound) instance.reset();
        if (view)
        {
            view->removed();
            view->setFrame(nullptr);
            view->release();
        }
        XDestroyWindow(display, top);
        XSync(display, False);
    }
    // The pictures are released before the display closes, and the instance is destroyed last.
    stillPictures.reset();
    XCloseDisplay(display);
    instance.reset();
    return status;
}

} // namespace ZADRIX::Host
