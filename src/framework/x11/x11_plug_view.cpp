/*
 * Implements the VST3 plug view for Linux hosts that embed an X11 window. attached builds the
 * graphics context and an X11EditorWindow inside the host's window, then registers the X
 * connection, a frame timer, an idle timer and the plug's idle wake-up fd with the host's run
 * loop, so all editor work runs from those callbacks on the host thread. Detach undoes this in a
 * fixed order under the plug's state-call guard; removed, the destructor and ClosePlugSide all go
 * through it. Sizes cross the boundary in host pixels and are converted to editor units by the
 * current scale.
 */
#include "framework/x11/x11_plug_view.h"

#include "framework/graphics/igraphics.h"
#include "framework/shell/iplug_api_base.h"
#include "framework/shell/iplug_vst3.h"
#include "framework/x11/x11_display.h"
#include "framework/x11/x11_editor_window.h"

#include <cmath>
#include <cstring>

using namespace Steinberg;

namespace ZADRIX
{

// The virtual code comes from keyCode first and, only when that gives none, from the character;
// the text is the character as UTF-8.
IKeyPress KeyPressFromHost(char16 key, int16 keyCode, int16 modifiers)
{
    using namespace HostKeys;
    int vk = kVK_NONE;
    char utf8[5] = {};
    switch (keyCode)
    {
    case KEY_BACK:
        vk = kVK_BACK;
        break;
    case KEY_TAB:
        vk = kVK_TAB;
        break;
    case KEY_RETURN:
    case KEY_ENTER:
        vk = kVK_RETURN;
        break;
    case KEY_ESCAPE:
        vk = kVK_ESCAPE;
        break;
    case KEY_SPACE:
        vk = kVK_SPACE;
        break;
    case KEY_END:
        vk = kVK_END;
        break;
    case KEY_HOME:
        vk = kVK_HOME;
        break;
    case KEY_LEFT:
        vk = kVK_LEFT;
        break;
    case KEY_UP:
        vk = kVK_UP;
        break;
    case KEY_RIGHT:
        vk = kVK_RIGHT;
        break;
    case KEY_DOWN:
        vk = kVK_DOWN;
        break;
    case KEY_PAGEUP:
        vk = kVK_PRIOR;
        break;
    case KEY_NEXT:
    case KEY_PAGEDOWN:
        vk = kVK_NEXT;
        break;
    case KEY_INSERT:
        vk = kVK_INSERT;
        break;
    case KEY_DELETE:
        vk = kVK_DELETE;
        break;
    case KEY_SHIFT:
        vk = kVK_SHIFT;
        break;
    case KEY_CONTROL:
        vk = kVK_CONTROL;
        break;
    case KEY_ALT:
        vk = kVK_MENU;
        break;
    default:
        // Keypad digits share the top-row digit codes, e.g. KEY_NUMPAD3 gives kVK_0 + 3.
        if (keyCode >= KEY_NUMPAD0 && keyCode <= KEY_NUMPAD9)
            vk = kVK_0 + (keyCode - KEY_NUMPAD0);
        else if (keyCode >= KEY_F1 && keyCode <= KEY_F12)
            vk = kVK_F1 + (keyCode - KEY_F1);
        break;
    }
    // Fallback by character, e.g. key 'q' with no matching keyCode gives kVK_A + 16.
    if (vk == kVK_NONE && key != 0)
    {
        if (key >= 'a' && key <= 'z')
            vk = kVK_A + (key - 'a');
        else if (key >= 'A' && key <= 'Z')
            vk = kVK_A + (key - 'A');
        else if (key >= '0' && key <= '9')
            vk = kVK_0 + (key - '0');
        else if (key == ' ')
            vk = kVK_SPACE;
    }
    // Control characters, DEL and lone surrogate halves get no text: one UTF-16 unit cannot encode
    // a surrogate pair.
    if (key >= 0x20 && key != 0x7F && !(key >= 0xD800 && key <= 0xDFFF))
    {
        // One UTF-16 unit to UTF-8.
        if (key < 0x80)
            utf8[0] = static_cast<char>(key);
        else if (key < 0x800)
        {
            // Two bytes for 0x80..0x7FF, e.g. 0xE9 gives 0xC3 0xA9.
            utf8[0] = static_cast<char>(0xC0 | (key >> 6));
            utf8[1] = static_cast<char>(0x80 | (key & 0x3F));
        }
        else
        {
            // Three bytes for the rest of the BMP, e.g. 0x20AC gives 0xE2 0x82 0xAC; the fifth
            // byte of utf8 stays zero as terminator.
            utf8[0] = static_cast<char>(0xE0 | (key >> 12));
            utf8[1] = static_cast<char>(0x80 | ((key >> 6) & 0x3F));
            utf8[2] = static_cast<char>(0x80 | (key & 0x3F));
        }
    }
    // On Linux the Control key stands in for Command: either sets C.
    return IKeyPress(utf8, vk, modifiers & kShiftKey, (modifiers & (kCommandKey | kControlKey)) != 0,
                     modifiers & kAlternateKey);
}

// The view's run-loop clients: the X connection, the frame timer, the idle timer and the idle
// wake-up.
class X11PlugView::RunLoopHandlers
{
  public:
    // A run-loop client the view owns and outlives its registration: no reference counting.
    template <class Interface> struct Client : Interface
    {
        // Set in attached before registration; the callbacks below dereference it without a check.
        X11PlugView* mView = nullptr;
        // Answers only its own interface and FUnknown, handing out itself without counting.
        tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
        {
            if (FUnknownPrivate::iidEqual(iid, Interface::iid) ||
                FUnknownPrivate::iidEqual(iid, FUnknown::iid))
            {
                *obj = this;
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }
        // Counts stay fixed at 1: the handlers live inside the view's RunLoopHandlers and are
        // freed by Detach after being unregistered.
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
    };
    struct Connection final : Client<Linux::IEventHandler>
    {
        void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override
        {
            if (!mView->mWindow) return;
            IPlugAPIBase::RunLoopTurn turn;
            mView->mWindow->OnConnectionReadable();
            // What a press, a drag or a key changed is rendered from the next idle pass: run it now.
            if (mView->mWindow->TakeInputHandled()) mView->mPlug.WakeIdle();
        }
    };
    struct Timer final : Client<Linux::ITimerHandler>
    {
        // One Timer type serves both the frame timer and the idle timer; this flag, set only on
        // mIdle, picks the branch.
        bool mIdle = false;
        void PLUGIN_API onTimer() override
        {
            IPlugAPIBase::RunLoopTurn turn;
            if (mIdle)
            {
                mView->mPlug.OnRunLoopIdleTimer();
                // Events Xlib queued during the idle work will not be signalled again by the fd,
                // so they are handled here.
                if (mView->mWindow) mView->mWindow->ProcessQueuedEvents();
            }
            else if (mView->mWindow)
                mView->mWindow->OnFrameTimer();
        }
    };
    // The plug's idle wake-up: a render finished on its worker, or input that may have edited.
    struct IdleWake final : Client<Linux::IEventHandler>
    {
        void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override
        {
            IPlugAPIBase::RunLoopTurn turn;
            mView->mPlug.OnIdleWakeFd();
            if (mView->mWindow) mView->mWindow->ProcessQueuedEvents();
        }
    };
    Connection mConnection;
    Timer mFrames;
    Timer mIdle;
    IdleWake mWake;
};

// Only a VST3 plug keeps a link back to the view; other API bases are left untouched.
X11PlugView::X11PlugView(IPlugAPIBase& plug) : mPlug(plug), mEditor(plug)
{
    if (auto* vst3 = dynamic_cast<IPlugVST3*>(&mPlug)) vst3->AddViewLink(this);
}

X11PlugView::~X11PlugView()
{
    // After ClosePlugSide the plug may no longer exist, so neither Detach nor the unlink may reach
    // it.
    if (mPlugGone) return;
    Detach();
    if (auto* vst3 = dynamic_cast<IPlugVST3*>(&mPlug)) vst3->RemoveViewLink(this);
}

// Detaches now and marks the view so later host calls return kResultFalse without touching the
// plug.
void X11PlugView::ClosePlugSide()
{
    Detach();
    mPlugGone = true;
}

IPlugView* MakeX11PlugView(IPlugAPIBase& plug)
{
    return new X11PlugView(plug);
}

tresult PLUGIN_API X11PlugView::queryInterface(const TUID iid, void** obj)
{
    // IPlugView and FUnknown both resolve to the IPlugView base; each successful query adds a
    // reference the caller must release.
    if (FUnknownPrivate::iidEqual(iid, IPlugView::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        *obj = static_cast<IPlugView*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IPlugViewContentScaleSupport::iid))
        *obj = static_cast<IPlugViewContentScaleSupport*>(this);
    else
    {
        *obj = nullptr;
        return kNoInterface;
    }
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API X11PlugView::addRef()
{
    return ++mRefCount;
}

uint32 PLUGIN_API X11PlugView::release()
{
    const uint32 n = --mRefCount;
    // The last release destroys the view, which runs the destructor's detach.
    if (n == 0) delete this;
    return n;
}

tresult PLUGIN_API X11PlugView::isPlatformTypeSupported(FIDString type)
{
    return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API X11PlugView::attached(void* parent, FIDString type)
{
    // Refuses a second attach while a context exists, as well as a null parent, an unsupported
    // type, or a view whose plug is gone.
    if (mPlugGone || isPlatformTypeSupported(type) != kResultTrue || !parent || mGraphics)
        return kResultFalse;
    // Frames, X events and idle ticks all need the host's run loop.
    if (!mFrame ||
        mFrame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&mRunLoop)) != kResultOk ||
        !mRunLoop)
    {
        // Cleared so no later path releases a run loop this view did not obtain.
        mRunLoop = nullptr;
        return kResultFalse;
    }

    // No state call may run while the editor is built.
    mPlug.TakeStateCallGuardSpinning();
    // Releases the guard on every return below, success or failure alike.
    struct Release
    {
        IPlugAPIBase& p;
        ~Release() { p.ReleaseStateCallGuard(); }
    } release{mPlug};

    // The scale the host was told the size at.
    const float announced = Scale();
    mGraphics = mEditor.OpenGraphics();
    if (!mGraphics)
    {
        mRunLoop->release();
        mRunLoop = nullptr;
        return kResultFalse;
    }
    mWindow = std::make_unique<X11EditorWindow>(*mGraphics);
    // The host's parent is an X window ID passed in the pointer.
    if (!mWindow->Open(reinterpret_cast<unsigned long>(parent)))
    {
        // Unwinds in reverse: graphics closed through the editor, window and context dropped, then
        // the run-loop reference from the query released.
        mEditor.CloseGraphics();
        mWindow.reset();
        mGraphics.reset();
        mRunLoop->release();
        mRunLoop = nullptr;
        return kResultFalse;
    }
    // A factor the host set before attaching overrides the scale the window chose.
    if (mScreenScale > 0.f) mGraphics->SetScreenScale(mScreenScale);
    // Editor-initiated resizes now go to the host frame; Detach clears this before the window is
    // destroyed.
    mEditor.mResizeHostWindowFunc = [this](int w, int h) { return RequestHostResize(w, h); };
    // A window on another screen than the main display takes that screen's scale: the host's window
    // follows it.
    if (mGraphics->GetScreenScale() != announced) RequestHostResize(mGraphics->Width(), mGraphics->Height());

    // Every handler gets its back pointer before any registration, so no callback can run with a
    // null mView.
    mHandlers = std::make_unique<RunLoopHandlers>();
    mHandlers->mConnection.mView = this;
    mHandlers->mFrames.mView = this;
    mHandlers->mIdle.mView = this;
    mHandlers->mIdle.mIdle = true;
    mHandlers->mWake.mView = this;
    mRunLoop->registerEventHandler(&mHandlers->mConnection, mWindow->GetConnectionFd());
    if (mPlug.IdleWakeFd() >= 0) mRunLoop->registerEventHandler(&mHandlers->mWake, mPlug.IdleWakeFd());
    // Whole milliseconds: 60 FPS gives 16 ms; an FPS of 0 or less is treated as 1, giving 1000 ms.
    mRunLoop->registerTimer(&mHandlers->mFrames,
                            static_cast<Linux::TimerInterval>(1000 / std::max(1, mGraphics->FPS())));
    mRunLoop->registerTimer(&mHandlers->mIdle, IPlugAPIBase::kIdleIntervalMs);
    if (auto* vst3 = dynamic_cast<IPlugVST3*>(&mPlug)) vst3->SetAttachedView(this);
    // The run loop now drives idle work; Detach hands it back.
    mPlug.HandIdleToRunLoop();
    return kResultOk;
}

void X11PlugView::Detach()
{
    // Without a context nothing is attached, so a repeated call does nothing.
    if (!mGraphics) return;
    if (auto* vst3 = dynamic_cast<IPlugVST3*>(&mPlug)) vst3->SetAttachedView(nullptr);
    // Taken before unregistering so no state call runs during teardown.
    mPlug.TakeStateCallGuardSpinning();
    if (mRunLoop && mHandlers)
    {
        // Unregistered before mHandlers is freed below, since the run loop holds raw pointers into
        // it.
        mRunLoop->unregisterTimer(&mHandlers->mIdle);
        mRunLoop->unregisterTimer(&mHandlers->mFrames);
        mRunLoop->unregisterEventHandler(&mHandlers->mConnection);
        if (mPlug.IdleWakeFd() >= 0) mRunLoop->unregisterEventHandler(&mHandlers->mWake);
    }
    mEditor.mResizeHostWindowFunc = nullptr;
    // OnUIClose first; then the controls (their destructors call into their owners),
    // the context and the window.
    mEditor.CloseGraphics();
    mGraphics->RemoveAllControls();
    mWindow->Close();
    mWindow.reset();
    mGraphics.reset();
    mHandlers.reset();
    mPlug.ReleaseStateCallGuard();
    // The fallback idle thread takes the same guard: start it only after releasing.
    mPlug.TakeIdleBackFromRunLoop();
    // Drops the reference taken by the queryInterface in attached.
    if (mRunLoop) mRunLoop->release();
    mRunLoop = nullptr;
}

tresult PLUGIN_API X11PlugView::removed()
{
    Detach();
    return kResultOk;
}

tresult PLUGIN_API X11PlugView::onWheel(float distance)
{
    if (!mGraphics) return kResultFalse;
    float x, y;
    // The host passes no position, so the last known mouse location is used; wheel events carry no
    // modifiers.
    mGraphics->GetMouseLocation(x, y);
    return mGraphics->OnMouseWheel(x, y, IMouseMod(), distance) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API X11PlugView::onKeyDown(char16 key, int16 keyCode, int16 modifiers)
{
    if (!mGraphics) return kResultFalse;
    float x, y;
    mGraphics->GetMouseLocation(x, y);
    return mGraphics->OnKeyDown(x, y, KeyPressFromHost(key, keyCode, modifiers)) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API X11PlugView::onKeyUp(char16 key, int16 keyCode, int16 modifiers)
{
    if (!mGraphics) return kResultFalse;
    float x, y;
    mGraphics->GetMouseLocation(x, y);
    return mGraphics->OnKeyUp(x, y, KeyPressFromHost(key, keyCode, modifiers)) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API X11PlugView::getSize(ViewRect* size)
{
    if (!size) return kInvalidArgument;
    if (mPlugGone) return kResultFalse;
    // Attached: the context's window size as is. Otherwise editor size times scale, rounded up,
    // e.g. 601 x 1.5 = 901.5 gives 902.
    if (mGraphics)
        *size = ViewRect(0, 0, mGraphics->WindowWidth(), mGraphics->WindowHeight());
    else
    {
        const float s = Scale();
        *size = ViewRect(0, 0, static_cast<int32>(std::ceil(mEditor.GetEditorWidth() * s)),
                         static_cast<int32>(std::ceil(mEditor.GetEditorHeight() * s)));
    }
    return kResultOk;
}

tresult PLUGIN_API X11PlugView::onSize(ViewRect* newSize)
{
    if (!newSize) return kInvalidArgument;
    if (mPlugGone) return kResultFalse;
    const float s = Scale();
    // Host pixels to editor units by rounding, e.g. 1203 at scale 2 gives 601.5, which rounds to
    // 602.
    const int w = static_cast<int>(std::lround(newSize->getWidth() / s));
    const int h = static_cast<int>(std::lround(newSize->getHeight() / s));
    // With a context the editor applies the new configuration; without one only the stored size
    // changes.
    if (mGraphics)
        mEditor.OnHostSelectedViewConfiguration(w, h);
    else
        mEditor.SetEditorSize(w, h);
    return kResultOk;
}

tresult PLUGIN_API X11PlugView::onFocus(TBool)
{
    return kResultOk;
}

tresult PLUGIN_API X11PlugView::setFrame(IPlugFrame* frame)
{
    mFrame = frame;
    return kResultOk;
}

tresult PLUGIN_API X11PlugView::canResize()
{
    return kResultTrue;
}

tresult PLUGIN_API X11PlugView::checkSizeConstraint(ViewRect* rect)
{
    if (!rect) return kInvalidArgument;
    if (mPlugGone) return kResultFalse;
    const float s = Scale();
    int w = static_cast<int>(std::lround(rect->getWidth() / s));
    int h = static_cast<int>(std::lround(rect->getHeight() / s));
    mEditor.ConstrainEditorResize(w, h);
    const ISizeConstraints& c = mEditor.GetSizeConstraints();
    // The max keeps clamp's bounds ordered when the maximum is below the minimum, in which case
    // the minimum wins.
    w = std::clamp(w, c.mMinWidth, std::max(c.mMinWidth, c.mMaxWidth));
    h = std::clamp(h, c.mMinHeight, std::max(c.mMinHeight, c.mMaxHeight));
    // Back to host pixels rounded up, so the rect never falls below the constrained editor size.
    rect->right = rect->left + static_cast<int32>(std::ceil(w * s));
    rect->bottom = rect->top + static_cast<int32>(std::ceil(h * s));
    return kResultTrue;
}

tresult PLUGIN_API X11PlugView::setContentScaleFactor(ScaleFactor factor)
{
    // The negated comparison also rejects NaN, alongside 0, negatives and anything above 8.
    if (!(factor > 0.f) || factor > 8.f) return kResultFalse;
    mScreenScale = factor;
    // Stored for a later attach and applied at once if already attached.
    if (mGraphics) mGraphics->SetScreenScale(factor);
    return kResultTrue;
}

float X11PlugView::Scale()
{
    // Order: the live context's scale, then the host's factor, then the main display's, read once.
    if (mGraphics) return mGraphics->GetScreenScale();
    if (mScreenScale > 0.f) return mScreenScale;
    // Cached only when positive, so a failed read is retried on the next call.
    if (!(mDisplayScale > 0.f)) mDisplayScale = ReadMainDisplayScale();
    return mDisplayScale;
}

bool X11PlugView::RequestHostResize(int width, int height)
{
    if (!mFrame || !mGraphics) return false;
    // Editor units to host pixels, rounded up the same way as getSize.
    ViewRect r(0, 0, static_cast<int32>(std::ceil(width * mGraphics->GetScreenScale())),
               static_cast<int32>(std::ceil(height * mGraphics->GetScreenScale())));
    // Only kResultTrue counts as the host accepting the size.
    return mFrame->resizeView(this, &r) == kResultTrue;
}

} // namespace ZADRIX
