#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/graphics/igraphics_structs.h"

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
class ContextMenu;
class CursorAnimation;
class TextEntryHelper;
class Plane;
struct Hub;

struct HubGlobals
{
    Hub* Owner = nullptr;
    double ConcertPitch = 440.0; // hertz of A4
    // Pending idle tasks: each runs at every idle step until it returns true.
    // Not owned; an owner keeps its member alive while it is listed.
    std::vector<std::function<bool()>*> OnIdleFuncStack;
};

// System clock in nanoseconds, at microsecond resolution.
inline int64_t SystemNowNs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() * 1000;
}

// The shared context of one instrument instance.
struct Hub
{
    Hub();
    ~Hub();
    Hub(const Hub&) = delete;
    Hub& operator=(const Hub&) = delete;

    // Wraps each raw service pointer into its owning twin. A template so that
    // only the caller, which knows every service type, needs their definitions.
    template <class Complete = void> void takeOwnership()
    {
        Adopt<Complete>(OwnedLayoutMan, LayoutMan);
        Adopt<Complete>(OwnedColorMan, ColorMan);
        Adopt<Complete>(OwnedImageMan, ImageMan);
        Adopt<Complete>(OwnedMaster, Master);
        Adopt<Complete>(OwnedSync, Sync);
        Adopt<Complete>(OwnedMidi, Midi);
        Adopt<Complete>(OwnedTips, Tips);
        Adopt<Complete>(OwnedMenu, Menu);
        Adopt<Complete>(OwnedCursor, Cursor);
        Adopt<Complete>(OwnedTextEntry, TextEntry);
    }

    // The graphics context of the open editor, or null (no editor, or headless).
    IGraphics* GetUI() const;
    // The editor's current size in editor units (1200 x 500 without an editor).
    float EditorWidth() const;
    float EditorHeight() const;
    // Nanoseconds of the clock every plane and service reads; tests replace it.
    int64_t NowNs() const { return Clock ? Clock() : SystemNowNs(); }
    // The two idle hooks, called by the idle step at their places: every
    // function of OnIdleFuncs; each pending task, dropping those that finished.
    void RunOnIdleFuncs();
    void RunOnIdleFuncStack();

    IPlugVST3* PlugVST3 = nullptr;
    IPlugAPIBase* PlugAPI = nullptr;
    IPlugProcessor* PlugProcessor = nullptr;
    IGEditorDelegate* EditorDelegate = nullptr;
    HubGlobals* Globals = nullptr; // owned through OwnedGlobals

    LayoutManager* LayoutMan = nullptr;
    ColorManager* ColorMan = nullptr;
    ImageManager* ImageMan = nullptr;
    PlugMaster* Master = nullptr;
    SyncEngine* Sync = nullptr;
    MidiEngine* Midi = nullptr;
    ToolTips* Tips = nullptr;
    ContextMenu* Menu = nullptr;
    CursorAnimation* Cursor = nullptr;
    TextEntryHelper* TextEntry = nullptr;

    std::shared_ptr<LayoutManager> OwnedLayoutMan;
    std::shared_ptr<ColorManager> OwnedColorMan;
    std::shared_ptr<ImageManager> OwnedImageMan;
    std::shared_ptr<PlugMaster> OwnedMaster;
    std::shared_ptr<SyncEngine> OwnedSync;
    std::shared_ptr<MidiEngine> OwnedMidi;
    std::shared_ptr<ToolTips> OwnedTips;
    std::shared_ptr<ContextMenu> OwnedMenu;
    std::shared_ptr<CursorAnimation> OwnedCursor;
    std::shared_ptr<TextEntryHelper> OwnedTextEntry;

    std::vector<std::function<void()>> OnIdleFuncs;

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

  private:
    std::unique_ptr<HubGlobals> OwnedGlobals;

    template <class Complete, class T> static void Adopt(std::shared_ptr<T>& owned, T* raw)
    {
        using Type = std::conditional_t<std::is_void_v<Complete>, T, T>;
        if (owned.get() != raw) // a second call must not own one object twice
            owned = std::shared_ptr<Type>(static_cast<Type*>(raw));
    }
};

} // namespace ZADRIX
