// The editor view the host embeds ("X11EmbedWindowID"): owns the graphics context
// and its X11 window for as long as the host keeps the view attached, and drives
// frames, X events and the plug-in's idle ticks from the host's run loop.
#pragma once

#include "framework/graphics/igraphics_structs.h"
#include "framework/shell/iplug_vst3.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <atomic>
#include <memory>

namespace ZADRIX
{

class IPlugAPIBase;
class IGEditorDelegate;
class IGraphics;
class X11EditorWindow;

// Key codes of the host's onKeyDown/onKeyUp (the SDK header with them is missing
// from the interface set we build on).
namespace HostKeys
{
enum VirtualKeyCode
{
    KEY_BACK = 1,
    KEY_TAB,
    KEY_CLEAR,
    KEY_RETURN,
    KEY_PAUSE,
    KEY_ESCAPE,
    KEY_SPACE,
    KEY_NEXT,
    KEY_END,
    KEY_HOME,
    KEY_LEFT,
    KEY_UP,
    KEY_RIGHT,
    KEY_DOWN,
    KEY_PAGEUP,
    KEY_PAGEDOWN,
    KEY_SELECT,
    KEY_PRINT,
    KEY_ENTER,
    KEY_SNAPSHOT,
    KEY_INSERT,
    KEY_DELETE,
    KEY_HELP,
    KEY_NUMPAD0,
    KEY_NUMPAD9 = KEY_NUMPAD0 + 9,
    KEY_MULTIPLY,
    KEY_ADD,
    KEY_SEPARATOR,
    KEY_SUBTRACT,
    KEY_DECIMAL,
    KEY_DIVIDE,
    KEY_F1,
    KEY_F12 = KEY_F1 + 11,
    KEY_SHIFT = KEY_F1 + 26,
    KEY_CONTROL,
    KEY_ALT
};
enum KeyModifier
{
    kShiftKey = 1 << 0,
    kAlternateKey = 1 << 1,
    kCommandKey = 1 << 2,
    kControlKey = 1 << 3
};
} // namespace HostKeys

// The key record of a host key call; VK 0 when it maps to nothing.
IKeyPress KeyPressFromHost(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers);

class X11PlugView final : public Steinberg::IPlugView,
                          public Steinberg::IPlugViewContentScaleSupport,
                          public IPlugVST3::ViewLink
{
  public:
    // The plug-in gives the state guard and the idle hand-over and, as its own editor
    // delegate, makes and sizes the graphics context.
    explicit X11PlugView(IPlugAPIBase& plug);
    X11PlugView(const X11PlugView&) = delete;
    X11PlugView& operator=(const X11PlugView&) = delete;

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPlugView
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onWheel(float distance) override;
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
    Steinberg::tresult PLUGIN_API canResize() override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

    // IPlugViewContentScaleSupport
    Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

    // The plug-in goes first: the editor closes now, and the view answers nothing afterwards.
    void ClosePlugSide() override;

    bool IsAttached() const { return mGraphics != nullptr; }
    IGraphics* GetGraphics() const { return mGraphics.get(); }

  private:
    ~X11PlugView();
    class RunLoopHandlers;

    void Detach();
    bool RequestHostResize(int width, int height);
    // The scale the sizes are given at: the open window's, else the host's, else the main display's
    // (read once: the host asks for the size before it gives the view a window).
    float Scale();

    std::atomic<Steinberg::uint32> mRefCount{1};
    IPlugAPIBase& mPlug;
    IGEditorDelegate& mEditor;
    Steinberg::IPlugFrame* mFrame = nullptr;
    Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
    std::unique_ptr<RunLoopHandlers> mHandlers;
    std::unique_ptr<IGraphics> mGraphics;
    std::unique_ptr<X11EditorWindow> mWindow;
    float mScreenScale = 0.f;  // from the host; 0 until it says
    float mDisplayScale = 0.f; // the main display's, read at the first size asked for; 0 until then
    bool mPlugGone = false;   // the plug-in was destroyed before this view
};

// The plug-in's createView hook.
Steinberg::IPlugView* MakeX11PlugView(IPlugAPIBase& plug);

} // namespace ZADRIX
