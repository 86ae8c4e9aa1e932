/*
 * Implements one device chain over its row table: walks the table tree to list devices, keeps
 * selection, solo and on/off flags, applies queued deletions, snapshots device state for the
 * processor and adds devices through per-type adder slots. Two walks are used. Table order follows
 * only each row's current sub-chain, while the rendered list also reaches the sub-chains that are
 * not current. Every path that changes rows or switches goes through TerminateProcessThread first.
 * That call also stops the partner wave-designer chain, whose hand-over callbacks are replaced by
 * no-ops before its designed device can be destroyed. Deletion is split: DeleteDevice only records
 * the target, and DeleteDeviceOnIdle applies it.
 */
#include "devices/chain/device_manager.h"

#include <algorithm>
#include <utility>

#include "curves/data_pixel_bridge.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/chain/kept_device.h"
#include "devices/samples/sample_library.h"
#include "ui/hub.h"

namespace ZADRIX
{

namespace
{

// Null for a missing row, a plus row or a row without a plane; any other row's plane is taken as
// the device.
PelvonarDevice* DeviceOfRow(const VarTable::VarPtr& row)
{
    if (!row || row->IsPlus || !row->RowPlane) return nullptr;
    // Every row of a device table that is not a plus row holds a device.
    return static_cast<PelvonarDevice*>(row->RowPlane.get());
}

// Depth-first preorder through current sub-chains only. A row that is not a device still has its
// current list walked. For example, top-level A holding B and C, followed by D, gives A, B, C, D.
void CollectTableOrder(const VarTable::VarList* rows, std::vector<PelvonarDevice*>& out)
{
    if (!rows) return;
    for (const VarTable::VarPtr& row : *rows)
    {
        if (!row) continue;
        if (PelvonarDevice* device = DeviceOfRow(row)) out.push_back(device);
        CollectTableOrder(row->CurrentList(), out);
    }
}

// Every sub-chain of every row: a row's current sub-chain first, then its others.
void CollectEverySubChain(const VarTable::Var& row, std::vector<PelvonarDevice*>& out)
{
    // The current list is remembered so that the loop below can skip it by address and no
    // sub-chain is walked twice.
    const VarTable::VarList* current = row.CurrentList();
    auto walk = [&out](const VarTable::VarList& rows)
    {
        for (const VarTable::VarPtr& child : rows)
        {
            if (!child) continue;
            if (PelvonarDevice* device = DeviceOfRow(child)) out.push_back(device);
            CollectEverySubChain(*child, out);
        }
    };
    if (current) walk(*current);
    for (const auto& chain : row.SubChains)
        if (chain && &chain->Vars != current) walk(chain->Vars);
}

// Searches every sub-chain, current or not, so a device in a hidden band is still found. It
// returns the first non-plus match in depth-first order, and only descendants of the given row are
// compared.
VarTable::VarPtr FindRow(const VarTable::Var& row, const PelvonarDevice* device)
{
    for (const auto& chain : row.SubChains)
    {
        if (!chain) continue;
        for (const VarTable::VarPtr& child : chain->Vars)
        {
            if (!child) continue;
            if (child->RowPlane.get() == device && !child->IsPlus) return child;
            if (VarTable::VarPtr found = FindRow(*child, device)) return found;
        }
    }
    return nullptr;
}

} // namespace

// Fills adder slots 1 to kDeviceTypeCount with KeptDevice thunks (N = 0 fills slot 1 with
// KeptDevice<1>). Slot 0 stays null, and mRegisteredTypes is left false, so HasDeviceClass reports
// none of these.
DeviceManager::DeviceManager()
{
    // Until a type's class is registered, its devices are kept as they were stored.
    [this]<std::size_t... N>(std::index_sequence<N...>)
    {
        ((mDeviceAdders[N + 1] = &DeviceManager::AddDeviceThunk<KeptDevice<static_cast<int>(N) + 1>>), ...);
    }
    (std::make_index_sequence<kDeviceTypeCount>{});
    // Back pointers are set here and again in Construct, so they hold even before Construct runs.
    mProcessor.mManager = this;
    mProcessor.mEngine.mChainProcessor.mManager = this;
}

// Clearing BeforeChangeFunc keeps later table changes from calling TerminateProcessThread, which
// would reach the partner chain.
DeviceManager::~DeviceManager()
{
    // Only this chain's own render: the partner chain may be gone already.
    mProcessor.mStopRequested = true;
    mProcessor.WaitForRender();
    mProcessor.mStopRequested = false;
    mProcessor.mRendering = false;
    mDeviceTable.BeforeChangeFunc = nullptr;
}

void DeviceManager::Construct(Hub* hub, DeviceContext* main, DataPixelBridge* chainView,
                              const PlaneStyle& style, bool waveDesignerChain)
{
    mHub = hub;
    mMain = main;
    mChainView = chainView;
    if (mChainView)
    {
        // The view's data size points at mRecordLength itself, so it follows later length changes
        // without being updated.
        mChainView->DataSize = &mRecordLength;
        // The chain's curves store their lengths at this instance's rate.
        mChainView->Timing = ReadHubTimingSource(hub);
    }
    mIsWaveDesignerChain = waveDesignerChain;
    mDeviceStyle = style;
    mProcessor.mManager = this;

    mDeviceTable.Construct(hub, "VT_Devices", -1, nullptr, nullptr, nullptr, false, false);
    mDeviceTable.TableSettings.PlusRows = true;
    mDeviceTable.TableSettings.SelectOnClick = false;
    mDeviceTable.TableSettings.DragReorder = true;
    // No render may run while rows change.
    mDeviceTable.BeforeChangeFunc = [this] { TerminateProcessThread(); };
    // After a drag, the selected row is treated as the moved device, so it takes on its new
    // parent's solo.
    mDeviceTable.AfterReorderFunc = [this]
    {
        TerminateProcessThread();
        if (PelvonarDevice* moved = GetSelectedDevice()) UpdateSoloAndOnOffStateforMovedOrAddedDevice(moved);
    };
    // A moved device takes the devices under it along: all of them must nest within the bound.
    mDeviceTable.AcceptMoveFunc = [this](const VarTable::VarPtr& moved, const VarTable::VarPtr& parent)
    {
        const PelvonarDevice* device = DeviceOfRow(moved);
        return !device || NestingFits(DeviceOfRow(parent), NestedLevels(device), "moved");
    };
}

// ---------------------------------------------------------------- tree

std::vector<PelvonarDevice*> DeviceManager::GetAllDevices() const
{
    std::vector<PelvonarDevice*> devices;
    // Without a root, the walk gets a null list and returns an empty vector.
    CollectTableOrder(mDeviceTable.Root ? mDeviceTable.Root->CurrentList() : nullptr, devices);
    return devices;
}

std::vector<PelvonarDevice*> DeviceManager::GetRenderedDevices() const
{
    std::vector<PelvonarDevice*> devices;
    // The root's own plane is never added; only its descendants are.
    if (mDeviceTable.Root) CollectEverySubChain(*mDeviceTable.Root, devices);
    return devices;
}

// Descendants only, through current sub-chains; a device not found in the table gives an empty
// list.
std::vector<PelvonarDevice*> DeviceManager::GetDeviceChildren(PelvonarDevice* device) const
{
    std::vector<PelvonarDevice*> children;
    if (const VarTable::VarPtr row = GetVariableByDevice(device))
        CollectTableOrder(row->CurrentList(), children);
    return children;
}

VarTable::VarPtr DeviceManager::GetVariableByDevice(const PelvonarDevice* device) const
{
    if (!device || !mDeviceTable.Root) return nullptr;
    return FindRow(*mDeviceTable.Root, device);
}

PelvonarDevice* DeviceManager::GetSelectedDevice() const
{
    // Selected is a weak reference; an expired one yields null.
    return DeviceOfRow(mDeviceTable.Selected.lock());
}

void DeviceManager::SelectDevice(PelvonarDevice* device, bool hideOthers, bool scrollIntoView)
{
    // The scroll view is saved here and restored below, so selecting and hiding never move the
    // view; only scrollIntoView does.
    const DataPixelBridge::View scroll = mDeviceTable.ScrollBridge.CurrentView;
    if (mDeviceTable.TopLevel().empty())
    {
        mDeviceTable.ResetSelection();
        return;
    }
    PelvonarDevice* previous = GetSelectedDevice();
    // Fallback order: the given device, then the current selection, then the first device in table
    // order.
    if (!device) device = previous;
    if (!device)
    {
        const std::vector<PelvonarDevice*> all = GetAllDevices();
        if (!all.empty()) device = all.front();
    }
    if (!device) return;
    const VarTable::VarPtr row = GetVariableByDevice(device);
    if (!row) return;

    mDeviceTable.SetSelection(row, true);
    // The previous device is told it lost selection only when the selection actually changes.
    if (previous && previous != device) previous->mDeviceUnSelectFunc();
    // With a frame the device hides its whole editor (and the type's own controls through it).
    auto hide = [](PelvonarDevice* d, bool h) { d->mFrame ? d->mFrame->mHide(h) : d->Hide(h); };
    if (hideOthers)
        for (PelvonarDevice* other : GetAllDevices())
            if (other != device) hide(other, true);
    hide(device, false);
    device->mDeviceSelectFunc();
    UpdateAnySolo();
    if (mEditor) mEditor->AfterSelect(device);

    mDeviceTable.ScrollBridge.CurrentView = scroll;
    mDeviceTable.UpdateVarRects();
    if (scrollIntoView) mDeviceTable.MoveSelectedItemInView();
}

void DeviceManager::MoveSelection(int direction)
{
    // A nonzero direction steps to the previous row, and 0 to the next. The null device passed
    // next makes SelectDevice take the table's new selection.
    mDeviceTable.MoveSelection(direction != 0 ? -1 : 1, true, false);
    SelectDevice(nullptr, true, true);
}

namespace
{

// A row that holds a device: plus rows and rows without a plane are not devices.
bool IsDeviceRow(const VarTable::VarPtr& row)
{
    return row && !row->IsPlus && row->RowPlane;
}

} // namespace

// Counts only device rows before this one: in [A, plus, B], B is at 1. The result is -1 when the
// row, its parent or the parent's current list is missing, or when the row lies in a sub-chain
// that is not current.
int DeviceManager::GetPosFromDeviceInParent(PelvonarDevice* device) const
{
    const VarTable::VarPtr row = GetVariableByDevice(device);
    if (!row) return -1;
    const VarTable::VarPtr parent = row->Parent.lock();
    const VarTable::VarList* list = parent ? parent->CurrentList() : nullptr;
    if (!list) return -1;
    int position = 0;
    for (const VarTable::VarPtr& other : *list)
    {
        if (other == row) return position;
        if (IsDeviceRow(other)) ++position;
    }
    return -1;
}

// Inverse of the count above. Because of &&, position is decremented only on device rows, so
// position 1 in [A, plus, B] gives row index 2.
int DeviceManager::RowIndexOfPosition(PelvonarDevice* parent, int position) const
{
    const VarTable::VarPtr parentRow = parent ? GetVariableByDevice(parent) : mDeviceTable.Root;
    const VarTable::VarList* list = parentRow ? parentRow->CurrentList() : nullptr;
    if (!list || position < 0) return -1;
    for (size_t i = 0; i < list->size(); ++i)
        if (IsDeviceRow((*list)[i]) && position-- == 0) return static_cast<int>(i);
    return -1;
}

PelvonarDevice* DeviceManager::GetWaveDesignerDevice()
{
    // mOwnerDevice is used only while the main chain's table still holds it; otherwise it is
    // cleared so later calls return null at once.
    if (!mOwnerDevice) return nullptr;
    const DeviceManager* mainChain = mMain ? mMain->MainChain : nullptr;
    if (mainChain && mainChain->GetVariableByDevice(mOwnerDevice)) return mOwnerDevice;
    mOwnerDevice = nullptr;
    return nullptr;
}

// ---------------------------------------------------------------- switches

void DeviceManager::UpdateAnySolo()
{
    // Looks only at devices in current sub-chains, so a solo inside a band that is not current
    // leaves mAnySolo false.
    mAnySolo = false;
    for (const PelvonarDevice* device : GetAllDevices())
        if (device->mDeviceIsSolo)
        {
            mAnySolo = true;
            return;
        }
}

void DeviceManager::ResetAllSoloStates()
{
    // Clears every rendered device, including those in sub-chains that are not current.
    for (PelvonarDevice* device : GetRenderedDevices())
        device->mDeviceIsSolo = false;
    mAnySolo = false;
}

void DeviceManager::SetDeviceSolo(PelvonarDevice* device, bool solo, bool withChildren)
{
    if (!device) return;
    TerminateProcessThread();
    // withChildren reaches descendants through current sub-chains only.
    if (withChildren)
        for (PelvonarDevice* child : GetDeviceChildren(device))
            child->mDeviceIsSolo = solo;
    device->mDeviceIsSolo = solo;
    UpdateAnySolo();
}

void DeviceManager::SetAllDevicesOnOff(bool on)
{
    TerminateProcessThread();
    for (PelvonarDevice* device : GetAllDevices())
        device->mDeviceIsOn = on;
    // Row rects are refreshed so the on/off state is redrawn before the processor is kicked.
    mDeviceTable.UpdateVarRects();
    mProcessor.UpdateKick();
}

void DeviceManager::UpdateSoloAndOnOffStateforMovedOrAddedDevice(PelvonarDevice* device)
{
    // Stops the render even for a null device. The solo is only ever inherited from a soloed
    // parent, never cleared.
    TerminateProcessThread();
    if (!device) return;
    const PelvonarDevice* parent = device->GetParent();
    if (parent && parent->mDeviceIsSolo) SetDeviceSolo(device, true, true);
}

// ---------------------------------------------------------------- deletion

void DeviceManager::DeleteDevice(PelvonarDevice* device)
{
    // A second call before the idle step replaces the first target.
    mDeviceToDelete = device;
    mDeleteDevicePending = true;
    AskForQueuedChange();
}

void DeviceManager::AskForQueuedChange()
{
    AskForIdleChange(mHub, mQueuedAsks);
}

void DeviceManager::DeleteDeviceOnIdle()
{
    // Nothing happens unless a deletion is both pending and has a target.
    if (!mDeleteDevicePending || !mDeviceToDelete) return;
    mDeleteDevicePending = false;
    TerminateProcessThread();
    PelvonarDevice* device = mDeviceToDelete;
    mDeviceToDelete = nullptr;
    // The queued pointer is only compared until the table confirms the device still exists.
    const VarTable::VarPtr row = GetVariableByDevice(device);
    if (!row) return;
    // The wave designer is disarmed before its designed device or an ancestor leaves the table.
    DisarmWaveDesignerFor(device);

    // k is the device's index in table order before deletion, and selection moves to whatever sits
    // at k afterwards. Deleting C from [A, B, C] gives k = 2, and after [A, B] it clamps to min(2,
    // 1) = 1, selecting B. A device missing from this list gets k = size, which clamps to the last
    // device.
    const std::vector<PelvonarDevice*> before = GetAllDevices();
    const auto at = std::find(before.begin(), before.end(), device);
    const std::size_t k = static_cast<std::size_t>(at - before.begin());

    // Editor GUIs are removed while the row still exists.
    if (mEditor) mEditor->RemoveDeviceGUIs(device);
    mDeviceTable.DeleteVar(row, false);
    mDeviceTable.UpdateVarRects();

    const std::vector<PelvonarDevice*> after = GetAllDevices();
    if (after.empty())
        SelectDevice(nullptr, true, true);
    else
        SelectDevice(after[std::min(k, after.size() - 1)], true, true);
    mProcessor.UpdateKick();
}

void DeviceManager::DeleteAllDevices()
{
    // Order matters: the render is stopped and the designer disarmed before any row is cleared.
    TerminateProcessThread();
    DisarmWaveDesignerForAll();
    if (mEditor) mEditor->RemoveDeviceGUIs(nullptr);
    mDeviceTable.Clear();
    UpdateAnySolo();
    mProcessor.UpdateKick();
    // A pending single deletion is dropped, since its pointer referred to a device that is now
    // gone.
    mDeviceToDelete = nullptr;
    mDeleteDevicePending = false;
}

void DeviceManager::DropSubChains(const VarTable::VarPtr& row, std::size_t keep)
{
    // Nothing to drop when the row has at most keep sub-chains. With keep = 2 and 4 sub-chains,
    // chains 2 and 3 go.
    if (!row || row->SubChains.size() <= keep) return;
    TerminateProcessThread();
    // Gathers every device about to be destroyed, nested ones included, before the sub-chains are
    // resized.
    std::vector<PelvonarDevice*> dying;
    for (std::size_t k = keep; k < row->SubChains.size(); ++k)
        if (const auto& chain = row->SubChains[k])
            for (const VarTable::VarPtr& child : chain->Vars)
            {
                if (!child) continue;
                if (PelvonarDevice* device = DeviceOfRow(child)) dying.push_back(device);
                CollectEverySubChain(*child, dying);
            }
    const DeviceManager* designer = mMain ? mMain->WaveDesignerChain : nullptr;
    if (!mIsWaveDesignerChain && designer && designer != this && designer->mOwnerDevice &&
        std::find(dying.begin(), dying.end(), designer->mOwnerDevice) != dying.end())
        DisarmWaveDesigner();
    // A queued deletion aimed at a dying device is cancelled, so its pointer is not compared later
    // against a device at the same address.
    if (std::find(dying.begin(), dying.end(), mDeviceToDelete) != dying.end())
    {
        mDeviceToDelete = nullptr;
        mDeleteDevicePending = false;
    }
    // Rows go out by resizing rather than through DeleteVar, so the table's Changed flag is set by
    // hand.
    row->SubChains.resize(keep);
    mDeviceTable.Changed = true;
    UpdateAnySolo();
    mProcessor.UpdateKick();
}

void DeviceManager::DisarmWaveDesigner()
{
    DeviceManager* designer = mMain ? mMain->WaveDesignerChain : nullptr;
    if (!designer || designer == this) return;
    // The callbacks become no-ops and the owner is cleared, so the designer no longer calls back
    // into this chain and GetWaveDesignerDevice returns null.
    designer->mProcessor.AudioReady = [] {};
    designer->UserInteractedCallback = [] {};
    designer->mOwnerDevice = nullptr;
}

void DeviceManager::DisarmWaveDesignerFor(PelvonarDevice* dying)
{
    const DeviceManager* designer = mMain ? mMain->WaveDesignerChain : nullptr;
    if (mIsWaveDesignerChain || !designer || designer == this || !designer->mOwnerDevice) return;
    PelvonarDevice* designed = designer->mOwnerDevice;
    // Only a device of this chain is walked: anything else is not about to go.
    if (!GetVariableByDevice(designed)) return;
    // Walks up from the designed device; it disarms when the dying device is that device or one of
    // its ancestors.
    for (PelvonarDevice* d = designed; d; d = d->GetParent())
        if (d == dying)
        {
            DisarmWaveDesigner();
            return;
        }
}

void DeviceManager::DisarmWaveDesignerForAll()
{
    const DeviceManager* designer = mMain ? mMain->WaveDesignerChain : nullptr;
    if (mIsWaveDesignerChain || !designer || designer == this || !designer->mOwnerDevice) return;
    // Disarms only when the designed device belongs to this chain's table.
    if (GetVariableByDevice(designer->mOwnerDevice)) DisarmWaveDesigner();
}

// ---------------------------------------------------------------- rendering

void DeviceManager::TerminateProcessThread()
{
    // A main chain stops the designer's render before its own. The designer chain does not recurse
    // back, and the designer != this check keeps a chain from calling itself.
    if (!mIsWaveDesignerChain && mMain && mMain->WaveDesignerChain && mMain->WaveDesignerChain != this)
        mMain->WaveDesignerChain->TerminateProcessThread();
    mProcessor.StopRender();
}

void DeviceManager::SaveDeviceState(PelvonarDevice& device)
{
    DeviceDSP* dsp = device.mDSP;
    // A device without DSP has nothing to snapshot.
    if (!dsp) return;
    dsp->SyncBaseState(&device);
    // Only lanes present on both sides are saved: 3 lane states and 2 automations save 2, and null
    // lane states are skipped.
    const std::size_t lanes = std::min(dsp->mLaneStates.size(), device.mDeviceAutomations.size());
    for (std::size_t i = 0; i < lanes; ++i)
        if (dsp->mLaneStates[i]) dsp->mLaneStates[i]->SaveState(device.mDeviceAutomations[i].get());
    dsp->mIsOn = device.mDeviceIsOn;
    dsp->mIsSolo = device.mDeviceIsSolo;
    if (dsp->mSaveStateFunc) dsp->mSaveStateFunc(&device);
}

void DeviceManager::SaveDeviceStates()
{
    for (PelvonarDevice* device : GetRenderedDevices())
        SaveDeviceState(*device);
    // mAnySolo is copied before the chain is rebuilt so the build sees the current solo state.
    mProcessor.mEngine.mChainProcessor.mAnySolo = mAnySolo;
    mProcessor.mEngine.mChainProcessor.BuildProcessingChain();
}

// ---------------------------------------------------------------- adding

bool DeviceManager::HasDeviceClass(int type) const
{
    // Bounds are checked before indexing, so 0 and numbers above kDeviceTypeCount are false.
    return type >= 1 && type <= kDeviceTypeCount && mRegisteredTypes[static_cast<std::size_t>(type)];
}

PelvonarDevice* DeviceManager::AddDeviceOfType(int type, int position, PelvonarDevice* parent, bool select)
{
    if (type < 1 || type > kDeviceTypeCount) return nullptr;
    const DeviceAdder adder = mDeviceAdders[static_cast<std::size_t>(type)];
    // A null slot yields null rather than a call.
    return adder ? adder(*this, position, parent, select) : nullptr;
}

PelvonarDevice* DeviceManager::InsertDevice(const std::shared_ptr<PelvonarDevice>& device, int position,
                                            PelvonarDevice* parent)
{
    // A device type that this chain's kind does not accept is refused before any row is made.
    if (!device || !ChainAcceptsType(Kind(), device->mType)) return nullptr;
    device->Style = mDeviceStyle;
    // A parent not in the table gives a null parent row, the same as no parent.
    const VarTable::VarPtr parentRow = parent ? GetVariableByDevice(parent) : nullptr;
    const VarTable::VarPtr row =
        mDeviceTable.AddVar(device->Name(), device, position, parentRow, false, false);
    // Null when the table did not add a row.
    return row ? device.get() : nullptr;
}

PelvonarDevice* DeviceManager::FinishAddDevice(PelvonarDevice* device, bool select)
{
    mDeviceTable.UpdateVarRects();
    if (mEditor) mEditor->AttachNewDevice(device);
    // With select false, SelectDevice still runs with null, so the previous selection stays and
    // the other devices are hidden.
    SelectDevice(select ? device : nullptr, true, true);
    UpdateSoloAndOnOffStateforMovedOrAddedDevice(device);
    // The new device is part of the sound now: its render is asked for here, whichever way it came
    // (the add menu, a drop, a paste, a load, the analysis), before any pass can take it. What the
    // caller goes on to set on it (a stored text, a sample) comes before that render, which the
    // chain's next pass starts.
    device->MarkNeedsUpdate();
    return device;
}

} // namespace ZADRIX
