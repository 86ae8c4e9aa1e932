/*
 * Puts a device chain on screen as a horizontal table of tiles and keeps each device's editor
 * frame in step with it. Construct and InstallTableHooks configure the manager's device table and
 * hook its clicks, drags and releases to the add menu, the delete-all menu and fade timing. Copy,
 * paste and delete-all only record a request and call AskForQueuedChange; the work runs later in
 * the idle handlers, which check again that the devices involved still exist. Attach, UpdateBounds
 * and UpdateAttachOrder place and stack the frames, with the selected device on top and pinned
 * devices next. Shared state such as mMenuIndex, mMenuDevice and the paste fields carries choices
 * from a menu or request to the code that acts on it.
 */
#include "devices/chain/device_manager_editor.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_automation_editor.h"
#include "devices/chain/device_context.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/device_types.h"
#include "devices/chain/stored_designer_work.h"
#include "devices/chain/stored_device_tally.h"
#include "devices/samples/carried_samples.h"
#include "foundation/clipboard.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/files.h"
#include "foundation/number_text.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/notice.h"
#include "ui/plane_graphics.h"
#include "ui/plug_master.h"
#include "ui/widgets/text_unit.h"

namespace ZADRIX
{

namespace fs = std::filesystem;

namespace
{

// Returns null for a null row, a plus row or a row without a plane; any other row's plane is cast
// to a device without a check, so only device rows may carry a plane.
PelvonarDevice* DeviceOfRow(const VarTable::VarPtr& row)
{
    if (!row || row->IsPlus || !row->RowPlane) return nullptr;
    return static_cast<PelvonarDevice*>(row->RowPlane.get());
}

// The table's own rows in table order (a row, then its current sub-chain), plus rows included.
void CollectRows(const VarTable::VarList* rows, std::vector<VarTable::VarPtr>& out)
{
    // A row with no sub-chain stops the recursion here.
    if (!rows) return;
    for (const VarTable::VarPtr& row : *rows)
    {
        if (!row) continue;
        out.push_back(row);
        // Depth first, parent before children, so an ancestor always comes before its descendants
        // in the output.
        CollectRows(row->CurrentList(), out);
    }
}

// Aliases the colour to the window's palette entry so palette changes show through; with no window
// or no palette the colour keeps its current value.
void LinkColor(ZadrixColor& color, const ChainWindow* window, PaletteKey key)
{
    if (window && window->Colors) color.Alias = &(*window->Colors)[key];
}

} // namespace

// The default style serves until GetAddDeviceMenu replaces it each time the add menu opens.
DeviceManagerEditor::DeviceManagerEditor(DeviceManager& manager) : Manager(manager)
{
    mMenuTextStyle = DefaultTextStyle();
}

// The manager owns the editor, and any earlier one is destroyed here; Construct runs after the
// pointer is stored, so the editor can already be reached through the manager while it builds.
DeviceManagerEditor& DeviceManagerEditor::ConstructFor(DeviceManager& manager, ChainViewPort* viewPort)
{
    manager.mEditor = std::make_unique<DeviceManagerEditor>(manager);
    manager.mEditor->Construct(viewPort);
    return *manager.mEditor;
}

ChainWindow* DeviceManagerEditor::Window() const
{
    // Null while the manager has no main object, and callers fall back to defaults then.
    return Manager.mMain ? Manager.mMain->Window : nullptr;
}

IGraphics* DeviceManagerEditor::Graphics() const
{
    return Manager.mHub ? Manager.mHub->GetUI() : nullptr;
}

float DeviceManagerEditor::TextUnit() const
{
    // One text unit at scale 1; menu sizes and separator insets are multiples of it.
    return ZADRIX::TextUnit(Manager.mHub, 1.f);
}

bool DeviceManagerEditor::DeviceExists(const PelvonarDevice* device) const
{
    // Guards pointers kept across a menu or an idle pass: a device counts as existing only while
    // the manager still maps it to a table row.
    return device && Manager.GetVariableByDevice(device) != nullptr;
}

int DeviceManagerEditor::IndexOf(IGraphics* g, const Plane* plane)
{
    // Returns -1 when graphics, plane or control is missing; -1 makes attach calls append instead
    // of insert.
    if (!g || !plane || !plane->Control) return -1;
    return g->GetControlIdx(plane->Control);
}

void DeviceManagerEditor::RepaintTable()
{
    // A hidden table is not repainted; RepaintTable is called freely because of this check.
    if (!Manager.mDeviceTable.TablePlane.Hidden) Manager.mDeviceTable.TablePlane.RePaint(nullptr);
}

// ---------------------------------------------------------------- construction

void DeviceManagerEditor::Construct(ChainViewPort* viewPort)
{
    ViewPort = viewPort;
    ChainWindow* window = Window();
    VarTable& table = Manager.mDeviceTable;

    // Tiles side by side; each 150 pixels times its size factor until the window lays it out.
    table.ScrollBridge.Horizontal = true;
    // The table scrolls horizontally, so RowHeight is each tile's length along the scroll axis;
    // UpdateBounds later sets it to 1.5 times the table's height.
    table.RowHeight = kTileLength;
    table.TableSettings.CrossInset = kTileTopInset;

    table.TablePlane.DrawStyleEnabled = false;
    table.TablePlane.DragThreshold = kTableDragThreshold;
    table.TablePlane.FreezeOnResize = false;
    // The first shade of the scroll bridge is made fully transparent, so the bridge draws no
    // background over the tiles.
    if (table.ScrollBridgePlane.BridgePlane)
        table.ScrollBridgePlane.BridgePlane->Style.Shades[0] = ZadrixColor(IColor(0, 0, 0, 0));

    DataPixelBridge& bridge = table.ScrollBridge;
    bridge.FixedZoom = -1.0;
    bridge.Locked = false;
    bridge.RightDrag = true;
    bridge.StartMargin = 0.f;
    // A no-op initialiser, so the bridge sets nothing up when it starts.
    bridge.InitFunc = [] {};

    VarTable::Settings& settings = table.TableSettings;
    // Rows react neither to every button nor to a plain click; dragging reorders them and plus
    // rows offer places to add devices.
    settings.AnyButtonOnRows = false;
    settings.SelectOnClick = false;
    settings.DragReorder = true;
    settings.PlusRows = true;
    settings.PlusToolTip = "Adds a device here";
    LinkColor(settings.RowColor, window, "DeviceCtrl.Plus.BG");
    LinkColor(settings.LineColor, window, "DeviceCtrl.HierarchyBar");
    LinkColor(settings.SelectedLineColor, window, "DeviceCtrl.HierarchyBar.Selected");
    // Sub-chain backgrounds use a fixed colour rather than a palette entry.
    table.GetChildBGColorFunc = [] { return ZadrixColor(WebColor("#29276b")); };

    // Hooks go in before the first UpdateVarRects, so the table is laid out with its callbacks
    // already in place.
    InstallTableHooks();
    table.UpdateVarRects();
    mMouseOutFlag = false;
    // Starting the fade clock now means GetMouseOutTimerBlend reads a real elapsed time from the
    // first frame on.
    mMouseOutTime = Manager.mHub ? Manager.mHub->NowNs() : SystemNowNs();
}

void DeviceManagerEditor::InstallTableHooks()
{
    VarTable& table = Manager.mDeviceTable;
    table.PlusClickFunc = [this](float x, float y, VarTable::VarPtr parentRow, int index)
    {
        // A plus row under the root maps to a null parent, which means the top-level chain; any
        // other parent row gives the device that will receive the new one.
        PelvonarDevice* parent =
            parentRow && parentRow != Manager.mDeviceTable.Root ? DeviceOfRow(parentRow) : nullptr;
        // The menu stores index and parent in mMenuIndex and mMenuDevice, and DeviceEntry's press
        // reads them when an entry is chosen.
        OpenMenu(GetAddDeviceMenu(x, y, index, parent));
    };
    table.PlusDrawFunc = [this](IGraphics& g, const IRECT& r) { DrawPlus(g, r); };

    table.AfterReorderFunc = [this]
    {
        // Processing is stopped before anything else so no audio pass runs over the old order
        // while the states below change.
        Manager.TerminateProcessThread();
        UpdateHideFromTableStates();
        // The table's selected row is taken as the moved one, and its solo and on/off states are
        // brought into line with its new place.
        if (PelvonarDevice* moved = DeviceOfRow(Manager.mDeviceTable.Selected.lock()))
            Manager.UpdateSoloAndOnOffStateforMovedOrAddedDevice(moved);
        // The audible order is the table's: a moved device is heard in its new place at once.
        Manager.mProcessor.UpdateKick();
    };

    PlaneFuncs& f = table.TablePlane.RemoteFuncs;
    // Entering the table restarts the fade clock, so the blend grows from 0 toward 1 while the
    // mouse stays over it.
    auto fade = std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            mMouseOutFlag = false;
            mMouseOutTime = Manager.mHub ? Manager.mHub->NowNs() : SystemNowNs();
            RepaintTable();
        });
    // Leaving the table restarts the same clock, so the blend falls from 1 toward 0.
    f.MouseOverOnce.push_back(fade);
    f.MouseOut.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics&, IControl&, Plane&, const IRECT&)
        {
            mMouseOutFlag = false;
            mMouseOutTime = Manager.mHub ? Manager.mHub->NowNs() : SystemNowNs();
            RepaintTable();
        }));

    // A row let go over a new place moves at the chain's next pass, after the table's own release has
    // queued the move: it asks for its render now, held until that pass has moved it and asked for
    // the render of the new order (AfterReorderFunc).
    f.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            // Only a release that ended a drag onto a new place has a pending drop; a plain click
            // asks for nothing.
            if (Manager.mDeviceTable.DropPending) Manager.AskForQueuedChange();
        }));

    // First in the list: the table's own handler stops a coasting view on a right press.
    f.MouseDown.insert(
        f.MouseDown.begin(),
        std::make_shared<MouseFunc>([this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
                                    { mCoastingAtPress = Manager.mDeviceTable.ScrollBridge.Flying; }));
    // Right releases open the delete-all menu, but only when the view was not coasting at press
    // time and the release lies in the top third of the table: with T 100 and B 160, any y above
    // 120 is ignored.
    f.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            const IRECT& r = Manager.mDeviceTable.TablePlane.Rect();
            if (!mod.R || mCoastingAtPress || y > r.T + (r.B - r.T) / 3.f) return;
            OpenMenu(GetDeleteAllDevicesMenu(x, y));
        }));
}

// ---------------------------------------------------------------- menus

void DeviceManagerEditor::OpenMenu(ContextMenu::Menu menu)
{
    // The menu is styled only after SetContextMenu, because StyleOpenMenu edits the hub's current
    // menu in place; without a hub menu nothing opens, but the table is still repainted.
    Hub* hub = Manager.mHub;
    if (hub && hub->Menu)
    {
        hub->Menu->SetContextMenu(std::move(menu));
        StyleOpenMenu();
    }
    RepaintTable();
}

void DeviceManagerEditor::StyleOpenMenu()
{
    Hub* hub = Manager.mHub;
    if (!hub || !hub->Menu) return;
    ChainWindow* window = Window();
    PlaneStyle& style = hub->Menu->CurrentMenu.Style;
    LinkColor(style.BGColor, window, "DeviceManager.Menu.BG");
    LinkColor(style.BorderColor, window, "DeviceManager.Menu.Border");
    LinkColor(style.Shades[0], window, "DeviceManager.Menu.Highlight");
    style.Scale = 0.95f;
    style.Radius = 0.1f;
    style.RadiusRelative = true;
    style.BorderOn = true;
    style.BorderWidthRelative = false;
    // The border is 1 percent of the window's menu rect width, for example 2 pixels when it is 200
    // wide, and 0 without a window.
    style.BorderWidth = 0.01f * (window ? window->MenuRect.W() : 0.f);
}

ContextMenu::MenuPoint DeviceManagerEditor::DeviceEntry(const std::string& label, int type)
{
    // The label is captured by value, while mMenuTextStyle is read at draw time, so the style
    // GetAddDeviceMenu sets applies to every entry in the open menu.
    auto draw = [this, label](IGraphics& g, const IRECT& r, const IBlend&)
    {
        const IRECT text = r.GetScaledAboutCentre(0.6f, 1.f);
        DrawTextInsideRect(g, text, label, mMenuTextStyle, nullptr, 0.9f, false, "", -DBL_MAX, DBL_MAX);
    };
    auto press = [this, type](float, float, const IMouseMod&)
    {
        // The parent may have gone while the menu was open: then nothing is added.
        if (mMenuDevice && !DeviceExists(mMenuDevice)) return;
        // The table is marked changed only when the manager reports the device as added.
        if (Manager.AddDeviceOfType(type, mMenuIndex, mMenuDevice, true)) Manager.mDeviceTable.Changed = true;
    };
    return ContextMenu::MenuPoint(
        "", [] {}, draw, IBlend(EBlend::Default, 1.f), false, false, press, nullptr, nullptr,
        [](float, float, const IMouseMod&) {}, true);
}

ContextMenu::MenuPoint DeviceManagerEditor::SeparatorEntry(bool themed)
{
    // A themed separator takes the palette colour, an unthemed one is white; either is drawn at 70
    // percent opacity, inset one text unit from each side and 5 percent of a unit thick.
    auto draw = [this, themed](IGraphics& g, const IRECT& r, const IBlend&)
    {
        const float u = TextUnit();
        const IColor color =
            themed ? PaletteFirstColor(Window(), "DeviceManager.Menu.Separator") : COLOR_WHITE;
        const IBlend blend(EBlend::Default, 0.7f);
        g.DrawLine(IPattern(color), r.L + u, r.MH(), r.R - u, r.MH(), &blend, 0.05f * u);
    };
    return ContextMenu::MenuPoint(
        "", [] {}, draw, IBlend(EBlend::Default, 1.f), false, false, [](float, float, const IMouseMod&) {},
        nullptr, nullptr, [](float, float, const IMouseMod&) {}, true);
}

ContextMenu::MenuPoint DeviceManagerEditor::PasteEntry()
{
    auto draw = [this](IGraphics& g, const IRECT& r, const IBlend&)
    {
        Hub* hub = Manager.mHub;
        if (!hub || !hub->ImageMan) return;
        ImageManager::Image* paste = hub->ImageMan->Load("b_paste.svg", false);
        // The clipboard is checked again on every draw, so the icon dims to 0.2 as soon as the
        // clipboard no longer holds a device file.
        const IBlend blend(EBlend::Default, DeviceInClipBoard() != 0 ? 1.f : 0.2f);
        paste->Draw(g, r, &blend, 0.7f, 0.5f, 0.5f, false);
    };
    // The press always queues a paste into the menu's parent and index as an insertion, never a
    // replacement; when the clipboard holds no device, the idle handler returns at its clipboard
    // check.
    auto press = [this](float, float, const IMouseMod&)
    {
        RequestPaste(mMenuDevice, mMenuIndex, false);
        Manager.mDeviceTable.Changed = true;
    };
    return ContextMenu::MenuPoint(
        "", [] {}, draw, IBlend(EBlend::Default, 1.f), false, false, press, nullptr, nullptr,
        [](float, float, const IMouseMod&) {}, true);
}

ContextMenu::Menu DeviceManagerEditor::GetAddDeviceMenu(float x, float y, int index, PelvonarDevice* parent)
{
    // The clicked place and parent are kept on the editor because entry presses run later, after
    // this function has returned.
    mMenuIndex = index;
    mMenuDevice = parent;
    mMenuTextStyle = TextStyleWhite;
    mMenuTextStyle.mAlign = EAlign::Near;
    mMenuTextStyle.mFGColor = PaletteFirstColor(Window(), "DeviceManager.Menu.Text");

    ContextMenu::Menu menu;
    // A device entry shows while the chain accepts the type and a class of it is part of the build.
    auto device = [&](int type)
    {
        const DeviceTypeInfo* info = FindDeviceType(type);
        if (info && ChainAcceptsType(Manager.Kind(), type) && Manager.HasDeviceClass(type))
            menu.Points.push_back(DeviceEntry(std::string(info->MenuLabel), type));
    };
    // The first point is an empty entry that draws nothing and does nothing on press, but it still
    // adds one text unit to the menu's height.
    menu.Points.emplace_back(
        "", [] {}, [](IGraphics&, const IRECT&, const IBlend&) {}, IBlend(EBlend::Default, 1.f), false, false,
        [](float, float, const IMouseMod&) {}, nullptr, nullptr, [](float, float, const IMouseMod&) {}, true);
    // Sources come first, processors after the themed separator, then the tool after a plain
    // separator, and paste always last.
    for (int type : {PelvonarDevice::kOscillator, PelvonarDevice::kWaveDesigner,
                     PelvonarDevice::kWaveSelector, PelvonarDevice::kSampler})
        device(type);
    menu.Points.push_back(SeparatorEntry(true));
    for (int type :
         {PelvonarDevice::kEnvelope, PelvonarDevice::kEQ, PelvonarDevice::kPitch, PelvonarDevice::kSaturator,
          PelvonarDevice::kClipper, PelvonarDevice::kDistortion, PelvonarDevice::kRoom})
        device(type);
    menu.Points.push_back(SeparatorEntry(false));
    device(PelvonarDevice::kTool);
    menu.Points.push_back(PasteEntry());

    const float u = TextUnit();
    // Without a window a scaling of 1.25 is assumed; UpdateBounds uses the same fallback.
    const float k = Window() ? Window()->UIScaling : 1.25f;
    const float n = static_cast<float>(menu.Points.size());
    // The menu is 8 units wide and one unit tall per point; with every type shown there are 16
    // points, so with u 10 and k 1.25 the rect is 100 by 200.
    menu.Rect = IRECT(x, y, x + 8.f * u * k, y + n * u * k);
    return menu;
}

ContextMenu::Menu DeviceManagerEditor::GetDeleteAllDevicesMenu(float x, float y)
{
    ContextMenu::Menu menu;
    auto draw = [](IGraphics& g, const IRECT& r, const IBlend&)
    {
        DrawTextInsideRect(g, r.GetScaledAboutCentre(0.6f, 1.f), "Delete all devices", TextStyleWhite,
                           nullptr, 0.9f);
    };
    // Nothing is deleted here: the flags ask the manager to delete all devices at its next queued
    // change and to record an undo step after it.
    auto press = [this](float, float, const IMouseMod&)
    {
        Manager.mDeleteAllPending = true;
        Manager.mAddUndoAfterDeleteAll = true;
        Manager.AskForQueuedChange();
    };
    menu.Points.emplace_back(
        "", [] {}, draw, IBlend(EBlend::Default, 1.f), false, false, press, nullptr, nullptr, nullptr, false);
    const float u = TextUnit();
    const float k = Window() ? Window()->UIScaling : 1.25f;
    // A single entry, so the menu is one scaled unit tall.
    menu.Rect = IRECT(x, y, x + 8.f * u * k, y + u * k);
    return menu;
}

void DeviceManagerEditor::DrawPlus(IGraphics& g, const IRECT& r)
{
    // An empty or inverted rect draws nothing.
    if (r.W() <= 0.f || r.H() <= 0.f) return;
    const float s = std::min(r.W(), r.H());
    const IRECT inner = r.GetCentredInside(0.8f * s);
    // The cross fills a square 80 percent of the shorter side, and each bar is a fifth of that
    // thick: a 50 by 30 rect gives a square side of 24 and bars 4.8 thick, with ends rounded by
    // half the thickness.
    const float t = 0.2f * 0.8f * s;
    const IPattern color(PaletteFirstColor(Window(), "DeviceCtrl.Plus"));
    g.FillRoundRect(color, IRECT(inner.L, inner.MH() - t / 2.f, inner.R, inner.MH() + t / 2.f), t / 2.f);
    g.FillRoundRect(color, IRECT(inner.MW() - t / 2.f, inner.T, inner.MW() + t / 2.f, inner.B), t / 2.f);
}

// ---------------------------------------------------------------- clipboard

void DeviceManagerEditor::CopyDeviceToClipBoard(PelvonarDevice* device)
{
    // A device the manager no longer knows leaves the clipboard unchanged.
    if (!DeviceExists(device)) return;
    std::string text = Manager.DeviceToString(device);
    // The samples it names go with it, as far as they fit beside it (and the line's end).
    if (SampleLibrary* library = Manager.mMain ? Manager.mMain->Samples : nullptr;
        library && text.size() + 1 < kMaxClipboardFileBytes)
        text += CarriedSamplesElement(*library, text, kMaxClipboardFileBytes - text.size() - 1);
    // The file name is the type's storage tag plus the device extension; DeviceInClipBoard later
    // relies on this name to tell the type.
    const DeviceTypeInfo* info = FindDeviceType(device->mType);
    const std::string name = (info ? std::string(info->Tag) : std::string()) + kDeviceFileExtension;
    fs::path folder;
    std::string path;
    try
    {
        // A new private folder per copy; folders older than a day go when the next one is made.
        folder = GetTemporaryFilePath();
        path = (folder / name).string();
        // Written whole or not at all: a full disk must not leave half a device to be pasted.
        WriteFileAtomically(path, text + "\n", NewFileAccess::OwnerOnly);
    }
    catch (const std::exception& e)
    {
        std::error_code ec;
        // Any partial folder is removed with an error code so that cleanup cannot throw, and the
        // clipboard keeps what it held before.
        if (!folder.empty()) fs::remove_all(folder, ec);
        std::cerr << "Could not copy the device to the clipboard: " << e.what() << std::endl;
        return;
    }
    // The clipboard receives the file's path, not the device text.
    CopyToClipBoard(path);
}

int DeviceManagerEditor::DeviceInClipBoard() const
{
    // Returns the stored device type, or 0 when the path is empty, missing, has another extension
    // or its stem is not a known device tag.
    const std::string path = GetClipBoardPath();
    if (path.empty()) return 0;
    const fs::path p(path);
    std::error_code ec;
    if (!fs::exists(p, ec)) return 0;
    if (p.extension().string() != kDeviceFileExtension) return 0;
    const std::string stem = p.stem().string();
    const std::vector<std::string> tags = DeviceManager::GetAllDeviceNames();
    if (std::find(tags.begin(), tags.end(), stem) == tags.end()) return 0;
    return PelvonarDevice::GetDeviceTypeByStorageTag(stem);
}

void DeviceManagerEditor::RequestPaste(PelvonarDevice* target, int index, bool replace)
{
    // A second request before the idle pass replaces the first; only the latest target, index and
    // mode are pasted.
    mPasteTarget = target;
    mPasteIndex = index;
    mPasteReplace = replace;
    mPasteRequested = true;
    Manager.AskForQueuedChange();
}

void DeviceManagerEditor::PasteDeviceFromClipBoard_OnIdle()
{
    if (!mPasteRequested) return;
    // The request is cleared before any check, so a paste that fails is not retried on the next
    // pass.
    mPasteRequested = false;
    PelvonarDevice* target = mPasteTarget;
    mPasteTarget = nullptr;
    // A target deleted since the request takes nothing.
    if (target && !DeviceExists(target)) return;
    if (DeviceInClipBoard() == 0) return;

    // The read is capped at the same byte limit the copy keeps to; an unreadable or oversized file
    // pastes nothing.
    std::optional<std::string> file = ReadRegularFile(GetClipBoardPath(), kMaxClipboardFileBytes);
    if (!file) return;
    std::string& text = *file;
    // Only the first stored element is taken as the device; carried samples are read separately
    // from the same text below.
    const StorageProcessor::StorageItem root(text, "");
    if (root.children.empty() || !root.children.front()) return;
    const StorageProcessor::StorageItem& item = *root.children.front();
    if (!DeviceManager::IsValidDeviceByStorageItem(item)) return;
    // A device that does not fit whole (a replaced one goes only after its replacement stands) is
    // not pasted at all: part of a band split would be a sound nobody made.
    const std::size_t room = Manager.RoomForDevices();
    const DeviceTypeInfo* targetInfo = target ? FindDeviceType(target->mType) : nullptr;
    // A replacement happens only when replace was asked for and the stored tag matches the
    // target's type; otherwise the device goes inside the target at mPasteIndex.
    const bool replaces = target && mPasteReplace && targetInfo && item.GetTagName() == targetInfo->Tag;
    // A top-level paste starts at depth 0, a replacement takes the target's own depth, and an
    // insertion goes one level below the target.
    const int depth = !target ? 0 : Manager.NestingDepth(target) + (replaces ? 0 : 1);
    if (const std::size_t count = DeviceManager::CountStoredDevice(item, Manager.Kind(), room, depth);
        count > room)
    {
        // The tally returns a value above the room either way, and the kBeyondNesting value marks
        // the nesting limit rather than the device count.
        const std::string why = count == StoredDeviceTally::kBeyondNesting
                                    ? "there it would nest devices more than " +
                                          NumToString(DeviceManager::kMaxNestingDepth) + " levels deep"
                                    : "with it the chain would hold more than " +
                                          NumToString(DeviceManager::kMaxDevices) + " devices";
        if (Hub* hub = Manager.mHub; hub && hub->Notices)
            hub->Notices->Show("The device was not pasted: " + why +
                               ", the most a chain holds.<br>The chain keeps the devices it had.");
        return;
    }
    // Its designed waves whose samples neither this instance holds nor the copy carries (a copy an
    // older build made in another instance) are each made again.
    SampleLibrary* library = Manager.mMain ? Manager.mMain->Samples : nullptr;
    CarriedSamples carried(root, text, library);
    StoredDesignerWork work;
    // The device's designed-wave work is tallied into work from the stored text and the carried
    // samples before anything is built, so a paste that would not fit changes nothing.
    AddStoredDevice(item, Manager.Kind(), depth, text, DesignerContextOf(Manager, &carried), work);
    if (!work.Fits())
    {
        if (Hub* hub = Manager.mHub; hub && hub->Notices)
            hub->Notices->Show("The device was not pasted: " + work.Why() +
                               ".<br>The chain keeps the devices it had.");
        return;
    }
    // Carried samples enter the library only after both limits have passed.
    if (library) carried.AddTo(*library, text);

    PelvonarDevice* pasted = nullptr;
    if (!target)
        pasted = Manager.StringToDevice(item, nullptr, text, mPasteIndex);
    else if (replaces)
    {
        PelvonarDevice* parent = target->GetParent();
        // The target's position among its parent's devices is turned into a row index, so the
        // replacement takes the target's row.
        const int position = Manager.RowIndexOfPosition(parent, Manager.GetPosFromDeviceInParent(target));
        pasted = Manager.StringToDevice(item, parent, text, position);
        // The target goes only once its replacement stands in its place.
        if (pasted)
        {
            // The old device is marked changed and handed to the manager's deferred delete, which
            // runs right away here.
            if (target->mFrame) target->mFrame->mUpdateBounds();
            target->mChanged = true;
            Manager.mDeviceToDelete = target;
            Manager.mDeleteDevicePending = true;
            Manager.DeleteDeviceOnIdle();
        }
    }
    else
        pasted = Manager.StringToDevice(item, target, text, mPasteIndex);
    // A failed build leaves the table unmarked.
    if (pasted) Manager.mDeviceTable.Changed = true;
}

// ---------------------------------------------------------------- layout

bool DeviceManagerEditor::IsAttached() const
{
    // The editor counts as attached if the table has a control or any device frame is attached to
    // the UI.
    if (Manager.mDeviceTable.TablePlane.Control) return true;
    for (PelvonarDevice* device : Manager.GetAllDevices())
        if (device->mFrame && device->mFrame->GUIAttached()) return true;
    return false;
}

void DeviceManagerEditor::UpdateBounds()
{
    Hub* hub = Manager.mHub;
    ChainWindow* window = Window();
    // Without a master node the editor's size is used, and without a hub 1200 by 500.
    const IRECT R = hub && hub->Master ? hub->Master->Node().Rect
                                       : IRECT(0.f, 0.f, hub ? hub->EditorWidth() : 1200.f,
                                               hub ? hub->EditorHeight() : 500.f);
    // For 1200 by 500 this gives k of about 0.809 and a margin C of about 4.05.
    const float k = std::min(R.W() / 100.f, R.H() / 618.034f);
    const float C = 5.f * k;
    const double N = window ? window->MenuSidePanelLeft : 0.0;
    const double M = window ? window->MenuSidePanelRight : 0.0;
    // The kPhi factors cancel, so step is half the side panel's width: with the panel from 0 to
    // 100, the table starts at 150.
    const double step = kPhi * static_cast<float>((M - N) / kPhi / kPhi * 0.5 * kPhi);
    const float left = static_cast<float>(M + step);
    const float top = R.T + C;
    const float right = window && window->Limiter ? window->Limiter->Rect().L : R.R - C;
    const float s = window ? window->UIScaling : 1.25f;
    // The scale factor is clamped to 1..2, so the table's bottom sits 12 to 24 percent down the
    // window; with scaling 1.25 and height 500 it ends about 56 pixels below the top.
    const float bottom = std::clamp(s * 0.8f, 1.f, 2.f) * 0.12f * (R.B - R.T) + R.T - C;
    IRECT rect(left, top, right, bottom);
    // A wave designer chain keeps the right and bottom edges and shrinks to 95 percent of the
    // width and 90 percent of the height.
    if (Manager.mIsWaveDesignerChain)
        rect = IRECT(rect.R - 0.95f * rect.W(), rect.B - 0.9f * rect.H(), rect.R, rect.B);

    VarTable& table = Manager.mDeviceTable;
    table.TablePlane.Layout->SetRect(rect, true);
    if (table.ScrollBridgePlane.BridgePlane) table.ScrollBridgePlane.BridgePlane->Layout->SetRect(rect, true);
    // Tiles run 1.5 times as long as the table is tall.
    table.RowHeight = (rect.B - rect.T) * 1.5f;
    table.UpdateVarRects();
    for (PelvonarDevice* device : Manager.GetAllDevices())
        if (device->mFrame) device->mFrame->mUpdateBounds();
}

void DeviceManagerEditor::Attach(IGraphics* g)
{
    if (!g) return;
    ChainWindow* window = Window();
    VarTable& table = Manager.mDeviceTable;
    // The table goes in at the master-out layer's index, or is appended when that layer is
    // missing.
    table.Attach(g, IndexOf(g, window ? window->MasterOutLayer : nullptr));
    mAttachIndex = IndexOf(g, window ? window->WorkAreaLayer : nullptr);
    // Frames are built before UpdateBounds so it can lay them out, and attached only after layout.
    BuildDeviceEditors();
    UpdateBounds();
    for (PelvonarDevice* device : Manager.GetAllDevices())
        if (device->mFrame) device->mFrame->mAttach(g, mAttachIndex);
    // Attaching always starts with no device selected.
    Manager.SelectDevice(nullptr, true, true);
    if (Manager.mMain) UpdateDeviceChainIsShown(*Manager.mMain);
}

void DeviceManagerEditor::Remove(IGraphics* g)
{
    VarTable& table = Manager.mDeviceTable;
    // Device frames are removed before the table detaches.
    table.UpdateVarRects();
    for (PelvonarDevice* device : Manager.GetAllDevices())
        if (device->mFrame) device->mFrame->mRemove(g);
    table.ResetSelection();
    if (table.ScrollBridgePlane.BridgePlane) table.ScrollBridgePlane.BridgePlane->Detach();
    table.TablePlane.Detach();
}

void DeviceManagerEditor::RemoveDeviceGUIs(PelvonarDevice* device)
{
    IGraphics* g = Graphics();
    std::vector<PelvonarDevice*> devices;
    // With a device, its frame and its children's frames are removed; with null, every rendered
    // device's frame is.
    if (device)
    {
        devices.push_back(device);
        for (PelvonarDevice* child : Manager.GetDeviceChildren(device))
            devices.push_back(child);
    }
    else
        devices = Manager.GetRenderedDevices();
    for (PelvonarDevice* d : devices)
        if (d->mFrame) d->mFrame->mRemove(g);
}

void DeviceManagerEditor::BuildDeviceEditors()
{
    // The devices of sub-chains that are not current too: a band switch shows them at once.
    for (PelvonarDevice* device : Manager.GetRenderedDevices())
        device->EditorFrame();
}

void DeviceManagerEditor::AttachNewDevice(PelvonarDevice* device)
{
    IGraphics* g = Graphics();
    // Does nothing while the editor is not attached; Attach builds the frames itself later.
    if (!g || !device || !IsAttached()) return;
    DeviceFrame* frame = device->EditorFrame();
    if (!frame) return;
    ChainWindow* window = Window();
    frame->mAttach(g, IndexOf(g, window ? window->WorkAreaLayer : nullptr));
    // All bounds are laid out again, because a new device changes the layout of the others too.
    UpdateBounds();
}

void DeviceManagerEditor::AfterSelect(PelvonarDevice* device)
{
    // Restacking puts the newly selected device's frame above the rest.
    UpdateAttachOrder();
    ChainWindow* window = Window();
    if (device && window && window->AdvancedOscillograms) device->mViews.LoadViews();
    if (window && window->MainView) window->MainView->RePaint(nullptr);
}

void DeviceManagerEditor::ReattachOnIdle()
{
    if (!mReattachPending) return;
    // The flag is cleared first, so one pending request causes one restack.
    mReattachPending = false;
    UpdateAttachOrder();
}

void DeviceManagerEditor::UpdateAttachOrder()
{
    IGraphics* g = Graphics();
    // Nothing is restacked while the editor is detached.
    if (!g || !IsAttached()) return;
    BuildDeviceEditors();
    ChainWindow* window = Window();
    PelvonarDevice* selected = Manager.GetSelectedDevice();
    const std::vector<PelvonarDevice*> devices = Manager.GetAllDevices();
    // An unlocked side panel closes on every restack.
    if (window && !window->SidePanelLocked) window->MenuSidePanelOpen = false;

    for (PelvonarDevice* device : devices)
        if (device->mFrame) device->mFrame->mRemove(g);
    mAttachIndex = IndexOf(g, window ? window->WorkAreaLayer : nullptr);

    // The order is the selected device, then pinned devices, then the rest, each group in the
    // manager's device order.
    std::vector<PelvonarDevice*> order;
    if (selected) order.push_back(selected);
    for (PelvonarDevice* device : devices)
        if (device != selected && device->mIsPinned) order.push_back(device);
    for (PelvonarDevice* device : devices)
        if (device != selected && !device->mIsPinned) order.push_back(device);
    // Each goes in at the same index, under the ones before it. Without the layer they are
    // appended, so they go in the other way round to keep the selected device on top.
    if (mAttachIndex < 0) std::reverse(order.begin(), order.end());
    for (PelvonarDevice* device : order)
    {
        if (!device->mFrame) continue;
        device->mFrame->mAttach(g, mAttachIndex);
        if (device == selected) device->mFrame->mShowSidePanel(device->mSidePanelIsOpen, -1.f);
    }

    UpdateAllDataDrawers();
    for (PelvonarDevice* device : devices)
        if (device->mFrame) device->mFrame->SetEnvAndEQConnectedToParentOSC();
    // Hide states come after the frames are reattached, so mHideFromTable reaches attached frames.
    UpdateHideFromTableStates();
    for (PelvonarDevice* device : devices)
        if (device->mFrame) device->mFrame->mLaneTable.UpdateVarRects();
    RepaintTable();
    if (ViewPort && ViewPort->DataPlane) ViewPort->DataPlane->RePaint(nullptr);
}

void DeviceManagerEditor::UpdateHideFromTableStates()
{
    VarTable& table = Manager.mDeviceTable;
    table.UpdateVarRects();
    std::vector<VarTable::VarPtr> rows;
    CollectRows(table.Root ? table.Root->CurrentList() : nullptr, rows);
    for (const VarTable::VarPtr& row : rows)
    {
        // Every row first becomes visible at its base height: 1 for a device, kPlusRowScale for a
        // plus row.
        row->Hidden = false;
        row->HeightFactor = DeviceOfRow(row) ? 1.0 : kPlusRowScale;
    }

    // c applies to every row below; a device inside a hidden sub-tree stays hidden whatever its own
    // state says, so hiding reaches every descendant however deep.
    std::function<void(const VarTable::VarList*, int)> apply = [&](const VarTable::VarList* list, int c)
    {
        if (!list) return;
        for (const VarTable::VarPtr& row : *list)
        {
            if (!row) continue;
            PelvonarDevice* device = DeviceOfRow(row);
            if (!device)
            {
                // Plus rows under a hidden device are hidden; under a minified one they shrink by
                // a further factor of kPhi times 0.5.
                if (c >= 2)
                    row->Hidden = true;
                else
                    row->HeightFactor = c == 1 ? kPlusRowScale * kPhi * 0.5 : kPlusRowScale;
                continue;
            }
            // State 2 hides the row, state 1 shows it at kMinifiedScale, and any other value
            // leaves full height.
            row->Hidden = c == 2;
            row->HeightFactor = c == 1 ? kMinifiedScale : 1.0;
            if (device->mFrame) device->mFrame->mHideFromTable(c);
            if (const VarTable::VarList* children = row->CurrentList(); children && !children->empty())
                apply(children, c);
        }
    };
    for (const VarTable::VarPtr& row : rows)
    {
        PelvonarDevice* device = DeviceOfRow(row);
        if (!device) continue;
        int c = device->mCollapseState;
        // A collapsed ancestor forces 2 at any depth. Because rows come parent first, a
        // descendant's own state, applied later, replaces a minify coming from above.
        for (const PelvonarDevice* ancestor = device->GetParent(); ancestor; ancestor = ancestor->GetParent())
            if (ancestor->mCollapseState >= 2) c = 2;
        apply(row->CurrentList(), c);
    }
    table.UpdateVarRects();
    RepaintTable();
}

// Devices come in the manager's order; withSelected adds the selected device even when it is not
// pinned.
std::vector<PelvonarDevice*> DeviceManagerEditor::GetPinnedDevices(bool withSelected) const
{
    std::vector<PelvonarDevice*> pinned;
    const PelvonarDevice* selected = Manager.GetSelectedDevice();
    for (PelvonarDevice* device : Manager.GetAllDevices())
        if (device->mIsPinned || (withSelected && device == selected)) pinned.push_back(device);
    return pinned;
}

void DeviceManagerEditor::UpdateDeviceGUIsOfSelectedAndPinned()
{
    for (PelvonarDevice* device : GetPinnedDevices(true))
        if (device->mFrame) device->mFrame->mUpdateBounds();
}

float DeviceManagerEditor::GetMouseOutTimerBlend()
{
    const int64_t now = Manager.mHub ? Manager.mHub->NowNs() : SystemNowNs();
    double t = 0.0;
    // Elapsed time is cut to whole milliseconds before division: 150 ms into a 300 ms fade gives
    // 0.5. With no start time or zero duration, t stays 0.
    if (mMouseOutTime != 0 && mFadeDurationMs > 0)
        t = std::clamp(static_cast<double>((now - mMouseOutTime) / 1'000'000) /
                           static_cast<double>(mFadeDurationMs),
                       0.0, 1.0);
    float blend = 0.f;
    if (Manager.mDeviceTable.TablePlane.MouseIsOver)
    {
        // Once fully faded in or out the table is not repainted, so the animation stops requesting
        // frames.
        if (t >= 1.0) return 1.f;
        blend = static_cast<float>(t);
    }
    else
    {
        // While mMouseOutFlag is set, a fully faded table still falls through and repaints.
        if (t >= 1.0 && !mMouseOutFlag) return 0.f;
        blend = static_cast<float>(1.0 - t);
    }
    // Each call made mid-fade asks for another paint so the fade keeps moving.
    RepaintTable();
    return blend;
}

// ---------------------------------------------------------------- oscillograms and views

void DeviceManagerEditor::UpdateAllDataDrawers()
{
    for (PelvonarDevice* device : Manager.GetAllDevices())
    {
        if (!device->mFrame) continue;
        DeviceFrame& frame = *device->mFrame;
        // Each oscillogram refreshes its link to the manager and is flagged to redraw; hidden
        // device drawings are only flagged.
        frame.mOscillogram.UpdateManager();
        frame.mOscillogram.NeedsRepaint = true;
        if (!frame.mDeviceDraw.Hidden) frame.mDeviceDraw.RePaint(nullptr);
    }
    ChainWindow* window = Window();
    if (window && window->MainView && !window->MainView->Hidden) window->MainView->RePaint(nullptr);
}

void DeviceManagerEditor::ResetAllViews()
{
    for (PelvonarDevice* device : Manager.GetAllDevices())
    {
        // Saved views are dropped and the oscillogram adjuster goes back to off, with an on-weight
        // of 0.7, before the views reset.
        device->mViews.List.clear();
        DrawAdjusterModel& adjuster = device->mOscillogramAdjuster;
        adjuster.OnWeight = 0.7f;
        adjuster.IsOn = false;
        adjuster.ModeA = false;
        adjuster.OnLocked = false;
        adjuster.Toggled = false;
        device->mViews.mResetViews();
        if (device->mFrame) device->mFrame->OscillogramChanged();
    }
    // The table and every drawer repaint once after all devices are reset.
    RepaintTable();
    UpdateAllDataDrawers();
}

} // namespace ZADRIX
