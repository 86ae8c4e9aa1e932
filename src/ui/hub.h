#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/host_timing.h"
#include "framework/graphics/igraphics_structs.h"
#include "plugin/engine/render_request.h"

namespace ZADRIX
{

class IGraphics;
class IPlugVST3;
class IPlugAPIBase;
class IPlugProcessor;
class IGEditorDelegate;

class LayoutManager;
class ColorManager;
class ImageManager;
class PlugMaster;
class SyncEngine;
class MidiEngine;
class ToolTips;
class Notice;
class ContextMenu;
class CursorAnimation;
class TextEntryHelper;
class Plane;
struct Hub;
struct IdleQueue;

struct HubGlobals
{
    Hub* Owner = nullptr;
    double ConcertPitch = 440.0; // hertz of A4
};

// The editor's design size in editor units: its size until an editor delegate
// holds one (the plug-in's configuration starts the delegate at it).
inline constexpr int kEditorDesignWidth = 1200;
inline constexpr int kEditorDesignHeight = 500;

// System clock in nanoseconds, at microsecond resolution.
inline int64_t SystemNowNs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() * 1000;
}

// The shared context of one instrument instance. The services it carries are
// owned here, once; the transport follower, the note scheduler and the idle
// queue belong to the engine and are only borrowed. Every service is reached
// with pointer syntax (hub.Tips->...), whoever owns it.
struct Hub
{
    Hub();
    ~Hub();
    Hub(const Hub&) = delete;
    Hub& operator=(const Hub&) = delete;

    // The graphics context of the open editor, or null (no editor, or headless).
    IGraphics* GetUI() const;
    // The editor's current size in editor units: the editor delegate's, which every
    // resize updates and every new graphics context opens at; the design size
    // without a delegate.
    float EditorWidth() const;
    float EditorHeight() const;
    // Nanoseconds of the clock every plane and service reads; tests replace it.
    int64_t NowNs() const { return Clock ? Clock() : SystemNowNs(); }

    IPlugVST3* PlugVST3 = nullptr;
    IPlugAPIBase* PlugAPI = nullptr;
    IPlugProcessor* PlugProcessor = nullptr;
    IGEditorDelegate* EditorDelegate = nullptr;
    std::unique_ptr<HubGlobals> Globals;

    // Destroyed in reverse order: the layout tree outlives every plane below it.
    std::unique_ptr<LayoutManager> LayoutMan;
    std::unique_ptr<ColorManager> ColorMan; // the theme engine
    std::unique_ptr<ImageManager> ImageMan;
    std::unique_ptr<PlugMaster> Master;
    SyncEngine* Sync = nullptr; // the playback engine's
    MidiEngine* Midi = nullptr; // the playback engine's
    // Where every change that changes the sound asks for its render (the main object's): the ask is
    // counted as it is made, so an offline block that starts afterwards waits until it sounds.
    RenderRequest* Request = nullptr;
    std::unique_ptr<ToolTips> Tips;
    std::unique_ptr<Notice> Notices;
    std::unique_ptr<ContextMenu> Menu;
    std::unique_ptr<CursorAnimation> Cursor;
    std::unique_ptr<TextEntryHelper> TextEntry;

    // The instance's idle queue (the main object owns it, its idle pass runs it): OnIdleFuncs
    // every pass, OnIdleFuncStack until each task reports it is done.
    IdleQueue* Idle = nullptr;

    IMouseMod LastMouseMod;
    float LastMouseX = 0.f;
    float LastMouseY = 0.f;

    std::function<bool(Plane*, float, float, const IKeyPress&)> OnKeyPressFunc =
        [](Plane*, float, float, const IKeyPress&) { return false; };
    std::function<void(Plane*, const std::vector<std::filesystem::path>&)> OnFileDrop =
        [](Plane*, const std::vector<std::filesystem::path>&) {};
    std::function<void(const IRECT&, const std::string&)> SetToolTip = [](const IRECT&, const std::string&) {
    };

    Plane* MouseOverPlane = nullptr;

    // Replaces the system clock (tests); empty means the system clock.
    std::function<int64_t()> Clock;
};

// The instance's rate and samples per beat as its transport follower has them now; none (0) without
// a hub or a follower.
HostTiming HubTiming(const Hub* hub);

// A change queued for the instance's next idle pass, which applies it and asks for its render: asks
// for the render now, joined to `held`, which the caller keeps until that pass has applied the change,
// and asks for the pass. Without the instance's render request (a part on its own) nothing is counted.
void AskForIdleChange(Hub* hub, RenderRequest::Hold& held);

// The editor's bounds, (0, 0, width, height); the design size without a hub.
IRECT EditorBounds(const Hub* hub);
// The whole editor's area the overlays measure by: the PlugMaster's node once
// it exists, else the editor's bounds.
IRECT EditorArea(const Hub* hub);

} // namespace ZADRIX
