// The editor side of one device chain: the device table's look and hooks (plus rows, drag
// reordering, the delete-all click, the fade of the frames), the add-device and delete-all menus,
// the device clipboard, and the layout and drawing order of every device's planes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics/igraphics_structs.h"
#include "ui/context_menu.h"

namespace ZADRIX
{

class DeviceManager;
class PelvonarDevice;
class IGraphics;
struct ChainWindow;
struct ChainViewPort;

class DeviceManagerEditor
{
  public:
    static constexpr const char* kDeviceFileExtension = ".PelvonarDevice";
    static constexpr float kTileLength = 150.f;     // a tile's length along the table before the first layout
    static constexpr float kTileTopInset = 0.15f;   // a tile's top edge, as a fraction of the table's height
    static constexpr int kTableDragThreshold = 10;  // pixels before a press on the table becomes a drag
    static constexpr int64_t kFadeDurationMs = 200; // the frames' decorations fade in and out
    static constexpr double kPlusRowScale = 0.1;    // a plus row's length as a share of a tile's
    static constexpr double kMinifiedScale = 0.5;   // a minified tile's length as a share of a tile's
    static constexpr int kPasteButtonSteps =
        10; // idle steps between paste-button refreshes (the 11th runs it)
    static constexpr double kPhi = 1.618033988749895;

    explicit DeviceManagerEditor(DeviceManager& manager);
    DeviceManagerEditor(const DeviceManagerEditor&) = delete;
    DeviceManagerEditor& operator=(const DeviceManagerEditor&) = delete;

    // Gives the manager its editor and sets the device table up: its look, its scrolling and its
    // hooks. Runs after DeviceManager::Construct and before the first device is added, so that
    // every device builds its frame.
    static DeviceManagerEditor& ConstructFor(DeviceManager& manager, ChainViewPort* viewPort);

    ChainWindow* Window() const;
    // The graphics context of the open editor, or null.
    IGraphics* Graphics() const;

    // --- menus ---
    ContextMenu::Menu GetAddDeviceMenu(float x, float y, int index, PelvonarDevice* parent);
    ContextMenu::Menu GetDeleteAllDevicesMenu(float x, float y);
    // Applies the device menus' look to the menu the Hub's context menu shows.
    void StyleOpenMenu();
    // The plus sign of a plus row.
    void DrawPlus(IGraphics& g, const IRECT& r);
    // The editor's text unit: a quarter of the shorter side of the 100 : 618.034 box that fits
    // the whole-editor plane.
    float TextUnit() const;

    // --- clipboard ---
    // Writes the device and its children, with the samples they name as far as they fit beside
    // them (devices/samples/carried_samples.h), into a new file in the private temporary folder and
    // puts its path on the clipboard. A failure leaves the clipboard as it was.
    void CopyDeviceToClipBoard(PelvonarDevice* device);
    // The type number of the device the clipboard's file holds by its name, or 0.
    int DeviceInClipBoard() const;
    // Queues a paste for the next idle step (the menu's paste entry, a frame's paste button).
    void RequestPaste(PelvonarDevice* target, int index, bool replace);
    // A paste waits for the next idle step.
    bool PasteRequested() const { return mPasteRequested; }
    void PasteDeviceFromClipBoard_OnIdle();

    // --- layout and drawing order ---
    void UpdateBounds();
    void Attach(IGraphics* g);
    void Remove(IGraphics* g);
    // Re-attaches every device's planes: the selected device on top, the pinned devices under it,
    // then the rest; lanes whose curve is being edited above all of them.
    void UpdateAttachOrder();
    // Applies every device's collapse state to its descendants' tiles.
    void UpdateHideFromTableStates();
    std::vector<PelvonarDevice*> GetPinnedDevices(bool withSelected) const;
    void UpdateDeviceGUIsOfSelectedAndPinned();
    // The fade of the frames' decorations: towards 1 while the mouse is over the table, towards
    // 0 after it left.
    float GetMouseOutTimerBlend();
    // Whether the editor shows this chain: its table or any device's planes are attached.
    bool IsAttached() const;
    // The control index of a plane in g, or -1.
    static int IndexOf(IGraphics* g, const Plane* plane);

    // --- the model's calls ---
    // Builds the editor of every device of the chain that has none yet: the chain is shown.
    void BuildDeviceEditors();
    void AttachNewDevice(PelvonarDevice* device);
    void AfterSelect(PelvonarDevice* device);
    // Removes the planes of the device and its descendants from the editor (null: of every device).
    void RemoveDeviceGUIs(PelvonarDevice* device);
    void ReattachOnIdle();

    // --- oscillograms and views ---
    void UpdateAllDataDrawers();
    void ResetAllViews();
    void RepaintTable();

    DeviceManager& Manager;
    ChainViewPort* ViewPort = nullptr; // the main window's; not owned

    int64_t mFadeDurationMs = kFadeDurationMs;
    int64_t mMouseOutTime = 0; // ns of the hub's clock: when the mouse last entered or left the table
    bool mMouseOutFlag = false;
    bool mCoastingAtPress = false;
    int mAttachIndex = 10;
    bool mPasteRequested = false;
    PelvonarDevice* mPasteTarget = nullptr; // compared with the table before it is used
    int mPasteIndex = -1;
    bool mPasteReplace = false;
    int mMenuIndex = 0;
    PelvonarDevice* mMenuDevice = nullptr; // compared with the table before it is used
    IText mMenuTextStyle;
    bool mReattachPending = false;
    float mFrameUnit = 0.f; // the top-level frames' unit length

  private:
    void Construct(ChainViewPort* viewPort);
    void InstallTableHooks();
    bool DeviceExists(const PelvonarDevice* device) const;
    ContextMenu::MenuPoint DeviceEntry(const std::string& label, int type);
    ContextMenu::MenuPoint SeparatorEntry(bool themed);
    ContextMenu::MenuPoint PasteEntry();
    void OpenMenu(ContextMenu::Menu menu);
};

} // namespace ZADRIX
