// gtest first: the X11 headers define macros (None, Bool) its headers use as names.
#include <gtest/gtest.h>

#include "demo_scene.h"
#include "framework/x11/x11_clipboard.h"
#include "framework/x11/x11_display.h"
#include "framework/x11/x11_editor_window.h"
#include "framework/x11/x11_selection.h"
#include "xvfb_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <chrono>
#include <thread>

namespace ZADRIX::test
{
namespace
{

// A bare editor delegate that the IGraphics instances need; it adds nothing to the base class.
class Delegate : public IGEditorDelegate
{
  public:
    Delegate() : IGEditorDelegate(900, 300) {}
};

// Paints a solid colour and counts each mouse callback, keeping the last modifiers, key and
// dropped paths, so the tests can check which X events reached it and how they were translated.
class FillControl : public IControl
{
  public:
    FillControl(const IRECT& r, IColor c) : IControl(r), mColor(c) {}
    void Draw(IGraphics& g) override { g.FillRect(mColor, GetRECT()); }
    void OnMouseDown(float x, float y, const IMouseMod& m) override
    {
        ++downs;
        lastMod = m;
    }
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& m) override { ++drags; }
    void OnMouseUp(float x, float y, const IMouseMod& m) override { ++ups; }
    void OnMouseDblClick(float x, float y, const IMouseMod& m) override { ++dbls; }
    void OnMouseWheel(float x, float y, const IMouseMod& m, float d) override { wheel += d; }
    bool OnKeyDown(float x, float y, const IKeyPress& k) override
    {
        lastKey = k;
        return true;
    }
    // Several files replace the list in their order, and a single file replaces it with just that
    // path.
    void OnDropMultiple(const std::vector<const char*>& p) override { dropped.assign(p.begin(), p.end()); }
    void OnDrop(const char* p) override { dropped = {p}; }
    IColor mColor;
    int downs = 0, drags = 0, ups = 0, dbls = 0;
    float wheel = 0;
    IMouseMod lastMod;
    IKeyPress lastKey;
    std::vector<std::string> dropped;
};

// Records what an entry opened on it committed.
struct EntryControl : IControl
{
    using IControl::IControl;
    void Draw(IGraphics&) override {}
    void OnTextEntryCompletion(const char* str, int) override { committed = str; }
    // "none" tells apart no commit at all from a commit of empty text.
    std::string committed = "none";
};

// One X server for the whole program: a test host window on its own connection,
// like a DAW's, and the editor inside it.
class X11WindowTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // Static, so the server outlives the module's clipboard helper (made later,
        // destroyed earlier at exit).
        if (!getenv("DISPLAY") || !*getenv("DISPLAY")) static XvfbServer server;
    }
    // Opens the host's own connection, separate from the editor window's, and skips the test when
    // no server answers. The host window is mapped and synced before the editor window exists, so
    // Open has a real parent to embed into. The IGraphics is 300 by 200, and the editor window is
    // created but not opened, because each test calls Open itself.
    void SetUp() override
    {
        host = XOpenDisplay(nullptr);
        if (!host) GTEST_SKIP() << "no X server";
        hostWindow = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 1000, 400, 0, 0, 0);
        XMapWindow(host, hostWindow);
        XSync(host, False);
        graphics = std::make_unique<IGraphics>(dlg, 300, 200);
        graphics->AddResourcePath("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF");
        graphics->AddResourcePath("/usr/share/fonts/truetype/comfortaa");
        window = std::make_unique<X11EditorWindow>(*graphics);
    }
    // The editor window is destroyed before the IGraphics it was built on. The host window and
    // connection go last, and only if SetUp opened them.
    void TearDown() override
    {
        window.reset();
        graphics.reset();
        if (host)
        {
            XDestroyWindow(host, hostWindow);
            XCloseDisplay(host);
        }
    }
    // Runs the event loop for about ms milliseconds, and at least once. Each pass flushes the
    // host's sends to the server, lets the editor read and handle what arrived and draw a frame,
    // then syncs the editor's own requests so the picture is on screen before pixels are read. The
    // default of 60 ms gives about a dozen passes with 5 ms sleeps.
    void Pump(int ms = 60)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do
        {
            XSync(host, False);
            window->OnConnectionReadable();
            window->OnFrameTimer();
            XSync(window->GetDisplay(), False);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < end);
    }
    unsigned long PixelOnScreen(int x, int y)
    {
        // Reads one pixel of the editor window through the host connection and keeps the low 24
        // bits, with red in the top byte, so pure red is 0xFF0000. A failed read returns a fixed
        // value that no colour check expects, so the check fails.
        XImage* img = XGetImage(host, window->GetWindow(), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!img) return 0xDEAD;
        const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
        XDestroyImage(img);
        return p;
    }
    // Sends a synthetic button event straight to the editor window; with an empty event mask, it
    // goes only to the client that created the window. state is the modifier and button mask as it
    // was before the event, so a release passes Button1Mask for the button still held.
    void SendButton(int type, unsigned button, int x, int y, unsigned state = 0)
    {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.display = host;
        e.xbutton.window = window->GetWindow();
        e.xbutton.button = button;
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.state = state;
        e.xbutton.same_screen = True;
        XSendEvent(host, window->GetWindow(), False, NoEventMask, &e);
    }
    // Motion with Button1Mask in state is what the editor handles as a drag.
    void SendMotion(int x, int y, unsigned state)
    {
        XEvent e{};
        e.xmotion.type = MotionNotify;
        e.xmotion.display = host;
        e.xmotion.window = window->GetWindow();
        e.xmotion.x = x;
        e.xmotion.y = y;
        e.xmotion.state = state;
        e.xmotion.same_screen = True;
        XSendEvent(host, window->GetWindow(), False, NoEventMask, &e);
    }
    void SendKey(KeySym ks, unsigned state = 0)
    {
        XEvent e{};
        e.xkey.type = KeyPress;
        e.xkey.display = host;
        e.xkey.window = window->GetWindow();
        e.xkey.root = DefaultRootWindow(host);
        // The key code comes from the server's keymap for the keysym.
        e.xkey.keycode = XKeysymToKeycode(host, ks);
        e.xkey.state = state;
        e.xkey.same_screen = True;
        XSendEvent(host, window->GetWindow(), False, NoEventMask, &e);
    }

    Display* host = nullptr;
    Window hostWindow = 0;
    Delegate dlg;
    std::unique_ptr<IGraphics> graphics;
    std::unique_ptr<X11EditorWindow> window;
};

TEST_F(X11WindowTest, EmbeddedChildShowsTheBackBuffer)
{
    // The left half is red and the right half blue, so the pixels at (10, 10) and (290, 190) fall
    // one in each.
    graphics->AttachControl(new FillControl(IRECT(0, 0, 150, 200), COLOR_RED));
    graphics->AttachControl(new FillControl(IRECT(150, 0, 300, 200), COLOR_BLUE));
    ASSERT_TRUE(window->Open(hostWindow));
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    // Open must have made the editor window a child of the host window.
    XQueryTree(host, window->GetWindow(), &root, &parent, &children, &n);
    if (children) XFree(children);
    EXPECT_EQ(parent, hostWindow);
    Pump();
    EXPECT_EQ(PixelOnScreen(10, 10), 0xFF0000u);
    EXPECT_EQ(PixelOnScreen(290, 190), 0x0000FFu);
}

TEST_F(X11WindowTest, ButtonsDragsWheelAndKeysReachControls)
{
    auto* c = static_cast<FillControl*>(
        graphics->AttachControl(new FillControl(IRECT(0, 0, 300, 200), COLOR_GREEN)));
    ASSERT_TRUE(window->Open(hostWindow));
    Pump(20);
    // A press with Super held, so the control should see both L and R. The motion with the button
    // held is a drag, and the release is an up.
    SendButton(ButtonPress, Button1, 50, 50, Mod4Mask);
    SendMotion(60, 55, Button1Mask);
    SendButton(ButtonRelease, Button1, 60, 55, Button1Mask);
    Pump(20);
    EXPECT_EQ(c->downs, 1);
    EXPECT_TRUE(c->lastMod.L && c->lastMod.R) << "Super-click sets L and R";
    EXPECT_EQ(c->drags, 1);
    EXPECT_EQ(c->ups, 1);
    // 10 px from the first press: a new click; then one 1 px away: a double click.
    SendButton(ButtonPress, Button1, 60, 55);
    SendButton(ButtonRelease, Button1, 60, 55, Button1Mask);
    SendButton(ButtonPress, Button1, 61, 55);
    SendButton(ButtonRelease, Button1, 61, 55, Button1Mask);
    Pump(20);
    // The press at 61 is reported as a double click instead of a down, so downs counts only the
    // first two presses.
    EXPECT_EQ(c->downs, 2);
    EXPECT_EQ(c->dbls, 1) << "a second press soon after and close by is a double click";
    // Button4 is one wheel step up (+1) and Button5 one step down (-1), so +1 - 1 - 1 gives -1.
    SendButton(ButtonPress, Button4, 60, 55);
    SendButton(ButtonPress, Button5, 60, 55);
    SendButton(ButtonPress, Button5, 60, 55);
    Pump(20);
    EXPECT_EQ(c->wheel, -1.f);
    // A Control-c press must reach the control as kVK_C with C set.
    SendKey(XK_c, ControlMask);
    Pump(20);
    EXPECT_EQ(c->lastKey.VK, kVK_C);
    EXPECT_TRUE(c->lastKey.C);
}

TEST_F(X11WindowTest, EventsAlreadyReadByXlibAreHandledAtTheNextFrame)
{
    // A reply the painting waited for drags the events before it into Xlib's
    // queue, and the fd never signals them: the frame must handle them itself.
    auto* c = static_cast<FillControl*>(
        graphics->AttachControl(new FillControl(IRECT(0, 0, 300, 200), COLOR_GREEN)));
    ASSERT_TRUE(window->Open(hostWindow));
    Pump(20);
    SendButton(ButtonPress, Button1, 50, 50);
    SendButton(ButtonRelease, Button1, 50, 50, Button1Mask);
    XSync(host, False);
    XSync(window->GetDisplay(), False); // a round trip: both events now wait in the queue
    // This is the precondition: the events are already read off the socket into Xlib's queue,
    // where a poll on the fd would not see them.
    ASSERT_GE(XEventsQueued(window->GetDisplay(), QueuedAlready), 2);
    // Only the frame timer runs here, with no OnConnectionReadable, so the down and the up must
    // come from it draining that queue.
    window->OnFrameTimer();
    EXPECT_EQ(c->downs, 1);
    EXPECT_EQ(c->ups, 1);
}

TEST_F(X11WindowTest, FilesDroppedThroughXdndArriveInOrder)
{
    auto* c = static_cast<FillControl*>(
        graphics->AttachControl(new FillControl(IRECT(0, 0, 300, 200), COLOR_GREEN)));
    ASSERT_TRUE(window->Open(hostWindow));
    Pump(20);
    // The test host acts as the drag source.
    Atom sel = XInternAtom(host, "XdndSelection", False), uriList = XInternAtom(host, "text/uri-list", False);
    XSetSelectionOwner(host, sel, hostWindow, CurrentTime);
    // Sends an XDND client message to the editor window; the first data word is always the source
    // window, here the host window.
    auto client = [&](const char* type, long l1, long l2)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window->GetWindow();
        e.xclient.message_type = XInternAtom(host, type, False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(hostWindow);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        XSendEvent(host, window->GetWindow(), False, NoEventMask, &e);
    };
    // XdndEnter carries protocol version 5 in the top byte of l[1] and the first offered type,
    // text/uri-list, in l[2].
    client("XdndEnter", 5L << 24, static_cast<long>(uriList));
    // XdndPosition packs the root position with x in the high 16 bits and y in the low 16 bits: x
    // 40, y 30.
    client("XdndPosition", 0, (40L << 16) | 30L);
    // The drop makes the editor ask for the selection, which the loop below answers.
    client("XdndDrop", 0, CurrentTime);
    XSync(host, False);
    bool finished = false, statusAccepted = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Plays the drag source for up to 2 seconds. It answers the editor's SelectionRequest with a
    // list of three URIs, notes whether an XdndStatus accepted the drop (bit 0 of l[1]) and stops
    // at XdndFinished.
    while (!finished && std::chrono::steady_clock::now() < end)
    {
        window->OnConnectionReadable();
        while (XPending(host))
        {
            XEvent e;
            XNextEvent(host, &e);
            if (e.type == SelectionRequest)
            {
                // The http line must be left out and %20 decoded to a space, which gives the two
                // paths expected below.
                const std::string text = "file:///tmp/one.wav\r\nhttp://no\r\nfile:///tmp/two%20x.wav\r\n";
                // The data goes onto the property the requestor named, then SelectionNotify tells
                // the requestor that it is there.
                XChangeProperty(host, e.xselectionrequest.requestor, e.xselectionrequest.property, uriList, 8,
                                PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
                XEvent r{};
                r.xselection.type = SelectionNotify;
                r.xselection.requestor = e.xselectionrequest.requestor;
                r.xselection.selection = sel;
                r.xselection.target = uriList;
                r.xselection.property = e.xselectionrequest.property;
                XSendEvent(host, r.xselection.requestor, False, NoEventMask, &r);
                XFlush(host);
            }
            else if (e.type == ClientMessage &&
                     e.xclient.message_type == XInternAtom(host, "XdndStatus", False))
                statusAccepted = e.xclient.data.l[1] & 1;
            else if (e.type == ClientMessage &&
                     e.xclient.message_type == XInternAtom(host, "XdndFinished", False))
                finished = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(statusAccepted);
    EXPECT_TRUE(finished);
    EXPECT_EQ(c->dropped, (std::vector<std::string>{"/tmp/one.wav", "/tmp/two x.wav"}));
}

TEST_F(X11WindowTest, OneFileDragsOutToAnXdndTarget)
{
    // Starts an outward file drag from inside its own press handler and records whether the drag
    // began.
    struct Exporter : FillControl
    {
        using FillControl::FillControl;
        void OnMouseDown(float x, float y, const IMouseMod& m) override
        {
            started = GetUI()->InitiateExternalFileDragDrop("/tmp/out file.kick", GetRECT());
        }
        bool started = false;
    };
    auto* c =
        static_cast<Exporter*>(graphics->AttachControl(new Exporter(IRECT(0, 0, 300, 200), COLOR_GREEN)));
    // Before Open there is no window, so a drag cannot start.
    EXPECT_FALSE(graphics->InitiateExternalFileDragDrop("/tmp/x", IRECT())) << "no window, no drag";
    ASSERT_TRUE(window->Open(hostWindow));
    // Another application's window that takes drops, beside the host window.
    const Window target = XCreateSimpleWindow(host, DefaultRootWindow(host), 1100, 100, 200, 200, 0, 0, 0);
    const long version = 5;
    XChangeProperty(host, target, XInternAtom(host, "XdndAware", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
    XMapWindow(host, target);
    XSync(host, False);
    Pump(20);

    SendButton(ButtonPress, Button1, 50, 50);
    Pump(20);
    ASSERT_TRUE(c->started);
    // Only the root coordinates are set, placing the pointer at 1150,150 inside the target, with
    // the button still held.
    XEvent motion{};
    motion.xmotion.type = MotionNotify;
    motion.xmotion.window = window->GetWindow();
    motion.xmotion.x_root = 1150;
    motion.xmotion.y_root = 150;
    motion.xmotion.state = Button1Mask;
    motion.xmotion.same_screen = True;
    XSendEvent(host, window->GetWindow(), False, NoEventMask, &motion);
    XSync(host, False);

    const Atom uriList = XInternAtom(host, "text/uri-list", False),
               sel = XInternAtom(host, "XdndSelection", False);
    auto atom = [&](const char* n) { return XInternAtom(host, n, False); };
    bool entered = false, released = false, finished = false;
    Window source = 0;
    std::string received;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Plays the drop target for up to 3 seconds. On XdndEnter it records the source and checks the
    // offered type, and it accepts every XdndPosition with a copy action. On XdndDrop it converts
    // the selection, and once the data arrives it sends XdndFinished.
    while (!finished && std::chrono::steady_clock::now() < end)
    {
        window->OnConnectionReadable();
        while (XPending(host))
        {
            XEvent e;
            XNextEvent(host, &e);
            if (e.type == ClientMessage && e.xclient.message_type == atom("XdndEnter"))
            {
                entered = static_cast<Atom>(e.xclient.data.l[2]) == uriList;
                source = static_cast<Window>(e.xclient.data.l[0]);
            }
            else if (e.type == ClientMessage && e.xclient.message_type == atom("XdndPosition"))
            {
                XEvent st{};
                st.xclient.type = ClientMessage;
                st.xclient.window = source;
                st.xclient.message_type = atom("XdndStatus");
                st.xclient.format = 32;
                st.xclient.data.l[0] = static_cast<long>(target);
                st.xclient.data.l[1] = 1;
                st.xclient.data.l[4] = static_cast<long>(atom("XdndActionCopy"));
                XSendEvent(host, source, False, NoEventMask, &st);
                XSync(host, False);
                // The button is released only once, after the first position has been answered.
                // Calling OnConnectionReadable first lets the editor handle that accepting status
                // before the release is sent.
                if (!released)
                {
                    released = true;
                    window->OnConnectionReadable();
                    SendButton(ButtonRelease, Button1, 1150, 150, Button1Mask);
                }
            }
            else if (e.type == ClientMessage && e.xclient.message_type == atom("XdndDrop"))
                XConvertSelection(host, sel, uriList, atom("DROPPED"), target, CurrentTime);
            else if (e.type == SelectionNotify && e.xselection.property != None)
            {
                Atom type;
                int format;
                unsigned long n, rest;
                unsigned char* data = nullptr;
                // Passing True deletes the property as it is read.
                XGetWindowProperty(host, target, atom("DROPPED"), 0, 1024, True, AnyPropertyType, &type,
                                   &format, &n, &rest, &data);
                if (data)
                {
                    received.assign(reinterpret_cast<char*>(data), n);
                    XFree(data);
                }
                XEvent fin{};
                fin.xclient.type = ClientMessage;
                fin.xclient.window = source;
                fin.xclient.message_type = atom("XdndFinished");
                fin.xclient.format = 32;
                fin.xclient.data.l[0] = static_cast<long>(target);
                fin.xclient.data.l[1] = 1;
                XSendEvent(host, source, False, NoEventMask, &fin);
                finished = true;
            }
            XFlush(host);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A last pump lets the editor handle XdndFinished and the release before the checks.
    Pump(20);
    EXPECT_TRUE(entered);
    // The space in the path comes through percent-encoded, with a CRLF ending.
    EXPECT_EQ(received, "file:///tmp/out%20file.kick\r\n");
    EXPECT_FALSE(window->IsDraggingOut());
    EXPECT_EQ(c->ups, 1) << "the press that started the drag still gets its release";
    XDestroyWindow(host, target);
}

TEST_F(X11WindowTest, EmbedderTakingTheFocusCommitsAnOpenEntry)
{
    auto* c = static_cast<EntryControl*>(graphics->AttachControl(new EntryControl(IRECT(0, 0, 300, 200))));
    ASSERT_TRUE(window->Open(hostWindow));
    Pump(20);
    // Sends an _XEMBED client message to the editor window, as an embedder would, then runs the
    // loop so it gets handled.
    auto sendXembed = [&](long message)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window->GetWindow();
        e.xclient.message_type = XInternAtom(host, "_XEMBED", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = CurrentTime;
        e.xclient.data.l[1] = message;
        XSendEvent(host, window->GetWindow(), False, NoEventMask, &e);
        Pump(20);
    };
    // The entry opens with "42", which a commit passes to the control.
    graphics->CreateTextEntry(*c, IText(), IRECT(10, 10, 100, 30), "42");
    sendXembed(4); // focus in: the entry stays
    EXPECT_TRUE(graphics->IsInTextEntry());
    sendXembed(5); // focus out
    EXPECT_FALSE(graphics->IsInTextEntry());
    EXPECT_EQ(c->committed, "42");
}

TEST_F(X11WindowTest, OnlyARealFocusLossCommitsAnOpenEntry)
{
    auto* c = static_cast<EntryControl*>(graphics->AttachControl(new EntryControl(IRECT(0, 0, 300, 200))));
    ASSERT_TRUE(window->Open(hostWindow));
    Pump(20);
    struct Case
    {
        int mode, detail;
        bool commits;
    };
    const Case cases[] = {
        {NotifyNormal, NotifyPointer, false},  // our own press took the focus from pointer-root
        {NotifyNormal, NotifyInferior, false}, // focus went into a child of ours
        {NotifyGrab, NotifyNonlinear, false},  // a grab, not a move of the focus
        {NotifyNormal, NotifyAncestor, true},  {NotifyNormal, NotifyNonlinear, true},
    };
    // Each case opens a fresh entry, sends one FocusOut with that mode and detail, and checks
    // whether the entry closed and committed.
    for (const Case& k : cases)
    {
        c->committed = "none";
        graphics->CreateTextEntry(*c, IText(), IRECT(10, 10, 100, 30), "42");
        XEvent e{};
        e.xfocus.type = FocusOut;
        e.xfocus.window = window->GetWindow();
        e.xfocus.mode = k.mode;
        e.xfocus.detail = k.detail;
        XSendEvent(host, window->GetWindow(), False, NoEventMask, &e);
        Pump(20);
        SCOPED_TRACE(testing::Message() << "mode " << k.mode << " detail " << k.detail);
        EXPECT_EQ(graphics->IsInTextEntry(), !k.commits);
        EXPECT_EQ(c->committed, k.commits ? "42" : "none");
        // An entry that the FocusOut left open is closed with Escape so the next case starts with
        // none; the ASSERT stops the loop if it stays open.
        if (graphics->IsInTextEntry()) graphics->OnKeyDown(0, 0, IKeyPress("", kVK_ESCAPE));
        ASSERT_FALSE(graphics->IsInTextEntry());
    }
}

TEST_F(X11WindowTest, MainDisplaySizeIsTheScreens)
{
    int w = 0, h = 0;
    GetMainDisplaySize(w, h);
    // The size reported must match the default screen as seen through the host connection.
    EXPECT_EQ(w, DisplayWidth(host, DefaultScreen(host)));
    EXPECT_EQ(h, DisplayHeight(host, DefaultScreen(host)));
}

TEST_F(X11WindowTest, MainDisplaySizeIsThePrimaryMonitorsWhenOneIsMarked)
{
    int major = 0, minor = 0;
    // Monitors need RandR 1.5 or later, so older servers skip the test.
    if (!XRRQueryVersion(host, &major, &minor) || major < 1 || (major == 1 && minor < 5))
        GTEST_SKIP() << "the X server has no RandR monitors";
    const Window root = DefaultRootWindow(host);
    // A temporary primary monitor of 320 by 200 at offset 16,8, with a physical size in
    // millimetres; only its size is expected back.
    XRRMonitorInfo monitor{};
    monitor.name = XInternAtom(host, "ZADRIX-TEST-MONITOR", False);
    monitor.primary = True;
    monitor.x = 16;
    monitor.y = 8;
    monitor.width = 320;
    monitor.height = 200;
    monitor.mwidth = 80;
    monitor.mheight = 50;
    XRRSetMonitor(host, root, &monitor);
    XSync(host, False);
    int w = 0, h = 0;
    GetMainDisplaySize(w, h);
    // The monitor is removed before the checks, so a failed expectation does not leave it behind
    // for later tests.
    XRRDeleteMonitor(host, root, monitor.name);
    XSync(host, False);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
}

TEST_F(X11WindowTest, ResizeFollowsTheContext)
{
    ASSERT_TRUE(window->Open(hostWindow));
    // The constraints are wide enough that 400 by 250 at scale 1 is not clamped.
    graphics->SetSizeConstraints(100, 2000, 100, 2000);
    graphics->Resize(400, 250, 1.f, false);
    Pump(20);
    XWindowAttributes wa;
    // The X window, queried through the host connection, must have taken the new size.
    XGetWindowAttributes(host, window->GetWindow(), &wa);
    EXPECT_EQ(wa.width, 400);
    EXPECT_EQ(wa.height, 250);
}

TEST_F(X11WindowTest, DemoSceneOpensAndClosesFiftyTimes)
{
    // Each pass builds a fresh IGraphics with the demo scene, opens the window, handles one round
    // of events and one frame, and closes. Since w is declared after g, it is destroyed first.
    for (int i = 0; i < 50; ++i)
    {
        auto g = std::make_unique<IGraphics>(dlg, 900, 300);
        g->AddResourcePath("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF");
        g->AddResourcePath("/usr/share/fonts/truetype/comfortaa");
        AttachDemoScene(*g);
        X11EditorWindow w(*g);
        ASSERT_TRUE(w.Open(hostWindow));
        w.OnConnectionReadable();
        w.OnFrameTimer();
        w.Close();
    }
}

// The one selection owner of the clipboard helper and the editor window: TARGETS and
// the file's forms for its selection while it serves a file, a refusal otherwise.
TEST_F(X11WindowTest, AFileSelectionServesItsFormsAndRefusesTheRest)
{
    // A second connection owns the selection, so requests made on the host connection arrive on
    // ownerDisplay as SelectionRequest events, which the test hands to Answer itself.
    Display* ownerDisplay = XOpenDisplay(nullptr);
    ASSERT_NE(ownerDisplay, nullptr);
    const Window owner =
        XCreateSimpleWindow(ownerDisplay, DefaultRootWindow(ownerDisplay), 0, 0, 1, 1, 0, 0, 0);
    const Atom prop = XInternAtom(host, "TEST_PROP", False);
    // Asks for target; the owner answers the one request it gets. Returns the reply's
    // text, or "refused".
    auto ask = [&](X11FileSelection& served, const char* selection, const char* target)
    {
        // The reply is asked to land in TEST_PROP on the host window.
        XConvertSelection(host, XInternAtom(host, selection, False), XInternAtom(host, target, False), prop,
                          hostWindow, CurrentTime);
        XFlush(host);
        XEvent request;
        // Skips any other events on the owner connection until the request arrives; XIfEvent then
        // blocks until the SelectionNotify comes.
        do
            XNextEvent(ownerDisplay, &request);
        while (request.type != SelectionRequest);
        served.Answer(request);
        XEvent reply;
        XIfEvent(
            host, &reply, [](Display*, XEvent* e, XPointer) -> Bool { return e->type == SelectionNotify; },
            nullptr);
        // A reply whose property is None is a refusal.
        if (reply.xselection.property == None) return std::string("refused");
        Atom type;
        int format;
        unsigned long n, rest;
        unsigned char* data = nullptr;
        XGetWindowProperty(host, hostWindow, prop, 0, 1024, True, AnyPropertyType, &type, &format, &n, &rest,
                           &data);
        std::string text;
        // Format 8 is text, and format 32 is the TARGETS list, reported by its atom count.
        if (data && format == 8) text.assign(reinterpret_cast<char*>(data), n);
        if (data && format == 32) text = std::to_string(n) + " targets";
        if (data) XFree(data);
        return text;
    };
    struct Case
    {
        X11FileSelection::Forms forms;
        const char* target;
        const char* expected;
    } cases[] = {
        {X11FileSelection::Forms::kFileManagerForms, "TARGETS", "4 targets"},
        {X11FileSelection::Forms::kFileManagerForms, "text/uri-list", "file:///tmp/a%20b.kick\r\n"},
        {X11FileSelection::Forms::kFileManagerForms, "x-special/gnome-copied-files",
         "copy\nfile:///tmp/a%20b.kick"},
        {X11FileSelection::Forms::kFileManagerForms, "UTF8_STRING", "/tmp/a b.kick"},
        {X11FileSelection::Forms::kFileManagerForms, "image/png", "refused"},
        {X11FileSelection::Forms::kUriList, "TARGETS", "2 targets"},
        {X11FileSelection::Forms::kUriList, "text/uri-list", "file:///tmp/a%20b.kick\r\n"},
        {X11FileSelection::Forms::kUriList, "UTF8_STRING", "refused"},
    };
    // Each case uses a fresh owner. After Own, the target is served or refused according to its
    // forms, and after Drop every target is refused.
    for (const Case& c : cases)
    {
        X11FileSelection served(ownerDisplay, owner, "PELVONAR_TEST_SELECTION", c.forms);
        ASSERT_TRUE(served.Own("/tmp/a b.kick"));
        EXPECT_EQ(ask(served, "PELVONAR_TEST_SELECTION", c.target), c.expected) << c.target;
        served.Drop();
        EXPECT_EQ(ask(served, "PELVONAR_TEST_SELECTION", c.target), "refused") << c.target << " after Drop";
    }
    X11FileSelection served(ownerDisplay, owner, "PELVONAR_TEST_SELECTION",
                            X11FileSelection::Forms::kUriList);
    // Own refuses a relative path.
    EXPECT_FALSE(served.Own("relative/path"));
    XDestroyWindow(ownerDisplay, owner);
    XCloseDisplay(ownerDisplay);
}

TEST_F(X11WindowTest, ClipboardServesTheFileUriToOtherClients)
{
    // X11Clipboard is one shared instance. It refuses a relative path, and the absolute path it
    // holds can be read back from it.
    X11Clipboard* clip = X11Clipboard::Get();
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->PutFilePath("relative/path"));
    ASSERT_TRUE(clip->PutFilePath("/tmp/clip board.kick"));
    EXPECT_EQ(clip->GetFirstFilePath(), "/tmp/clip board.kick");

    // Another client reads the uri-list.
    Atom clipboard = XInternAtom(host, "CLIPBOARD", False),
         uriList = XInternAtom(host, "text/uri-list", False), prop = XInternAtom(host, "TEST_PROP", False);
    // After a short pause, the host asks for text/uri-list into TEST_PROP and polls for the reply
    // for up to 2 seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XConvertSelection(host, clipboard, uriList, prop, hostWindow, CurrentTime);
    XFlush(host);
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (text.empty() && std::chrono::steady_clock::now() < end)
    {
        while (XPending(host))
        {
            XEvent e;
            XNextEvent(host, &e);
            if (e.type == SelectionNotify && e.xselection.property != None)
            {
                Atom type;
                int format;
                unsigned long n, rest;
                unsigned char* data = nullptr;
                XGetWindowProperty(host, hostWindow, prop, 0, 1024, True, AnyPropertyType, &type, &format, &n,
                                   &rest, &data);
                if (data)
                {
                    text.assign(reinterpret_cast<char*>(data), n);
                    XFree(data);
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(text, "file:///tmp/clip%20board.kick\r\n");

    // When another client takes the CLIPBOARD, reads ask it (and find no file here).
    XSetSelectionOwner(host, clipboard, hostWindow, CurrentTime);
    XSync(host, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The host never answers the request made here, and the expected result is an empty path.
    EXPECT_EQ(clip->GetFirstFilePath(), "");
}

} // namespace
} // namespace ZADRIX::test
