// The chain as stored text: a "QX-Devices" group of device elements, each with its children.

#include <algorithm>
#include <map>

#include "devices/chain/device_manager.h"
#include "devices/chain/device_types.h"
#include "devices/chain/stored_device_tally.h"
#include "devices/chain/stored_values.h"
#include "foundation/number_text.h"
#include "ui/hub.h"
#include "ui/notice.h"

namespace ZADRIX
{

namespace
{

// Yields the device behind a table row. Plus rows and rows without a plane give null, so every
// loop below skips them.
PelvonarDevice* DeviceOfRow(const VarTable::VarPtr& row)
{
    if (!row || row->IsPlus || !row->RowPlane) return nullptr;
    return static_cast<PelvonarDevice*>(row->RowPlane.get());
}

// Inside "Children", a row with several sub-chains (a band split) also stores which one is
// current and the devices of the others, each in a "SubChain" element that readers without
// band storage skip as a non-device element.
constexpr const char* kCurrentSubChainTag = "CurrentSubChain";
constexpr const char* kSubChainTag = "SubChain";
constexpr const char* kSubChainIndexTag = "Index";

// The position of the sub-chain that the row's weak CurrentSubChain names, or 0 if it expired or
// matches none. For example, with three bands and the second one current, this gives 1.
int CurrentSubChainIndex(const VarTable::Var& row)
{
    const auto current = row.CurrentSubChain.lock();
    for (std::size_t i = 0; i < row.SubChains.size(); ++i)
        if (row.SubChains[i] == current) return static_cast<int>(i);
    return 0;
}

} // namespace

std::vector<std::string> DeviceManager::GetAllDeviceNames()
{
    return AllDeviceTags();
}

bool DeviceManager::IsValidDeviceByStorageItem(const StorageProcessor::StorageItem& item)
{
    return PelvonarDevice::GetDeviceTypeByStorageTag(item.TagNameView()) != PelvonarDevice::kNoType;
}

// Builds the element as the type's tag around an optional Children group and then the base text.
// Children are the current list's devices, each written recursively. For a band split, they also
// include the other non-empty bands, each in a SubChain element led by its Index.
std::string DeviceManager::DeviceToString(PelvonarDevice* device) const
{
    if (!device) return {};
    const DeviceTypeInfo* info = FindDeviceType(device->mType);
    if (!info) return {};
    const std::string base = device->mDeviceToString();

    std::string children;
    if (const VarTable::VarPtr row = GetVariableByDevice(device))
    {
        if (const VarTable::VarList* rows = row->CurrentList())
            for (const VarTable::VarPtr& child : *rows)
                if (PelvonarDevice* childDevice = DeviceOfRow(child)) children += DeviceToString(childDevice);
        // Example: bands 0, 1 and 2, with 1 current, 0 empty and 2 holding a device. Children gets
        // band 1's devices, then CurrentSubChain 1, then one SubChain with Index 2; band 0 writes
        // nothing.
        if (row->SubChains.size() >= 2)
        {
            const int current = CurrentSubChainIndex(*row);
            std::string bands;
            for (std::size_t k = 0; k < row->SubChains.size(); ++k)
            {
                if (static_cast<int>(k) == current || !row->SubChains[k]) continue;
                std::string devices;
                for (const VarTable::VarPtr& child : row->SubChains[k]->Vars)
                    if (PelvonarDevice* childDevice = DeviceOfRow(child))
                        devices += DeviceToString(childDevice);
                if (!devices.empty())
                    bands += MakeStorageString(
                        kSubChainTag, MakeStorageString(kSubChainIndexTag, NumToString(k)) + devices);
            }
            // The current index is written only when there are other bands to restore, or when the
            // children belong to a band other than the first. Otherwise the element stays as it
            // would be without band storage.
            if (!bands.empty() || (!children.empty() && current != 0))
                children += MakeStorageString(kCurrentSubChainTag, NumToString(current)) + bands;
        }
    }
    const std::string tag(info->Tag);
    return MakeStorageString(
        tag, (children.empty() ? std::string() : MakeStorageString("Children", children)) + base);
}

// Only top-level rows are visited here, since every nested device comes out of its parent's
// recursion inside DeviceToString.
std::string DeviceManager::DevicesToString() const
{
    std::string text;
    for (const VarTable::VarPtr& row : mDeviceTable.TopLevel())
        if (PelvonarDevice* device = DeviceOfRow(row)) text += DeviceToString(device);
    return MakeStorageString("QX-Devices", text);
}

// Replaces the whole chain. It stops the process thread, empties the audio-ready callback and
// deletes every device. It then reads each element at depth 0, from the given group or from the
// whole text when no group is passed. Finally it sets the selection and marks every device as
// needing an update.
void DeviceManager::StringToDevices(const std::string& text, const StorageProcessor::StorageItem* item)
{
    TerminateProcessThread();
    mProcessor.AudioReady = [] {};
    DeleteAllDevices();
    if (item)
        for (const auto& element : item->children)
            StringToDeviceAt(*element, nullptr, text, -1, 0);
    else
    {
        const StorageProcessor::StorageItem root(text, "");
        for (const auto& element : root.children)
            StringToDeviceAt(*element, nullptr, text, -1, 0);
    }
    SelectDevice(nullptr, true, true);
    UpdateAnySolo();
    TerminateProcessThread();
    for (PelvonarDevice* device : GetAllDevices())
        device->MarkNeedsUpdate();
}

PelvonarDevice* DeviceManager::StringToDevice(const StorageProcessor::StorageItem& item,
                                              PelvonarDevice* parent, const std::string& text, int position)
{
    // Depth counts the new device's ancestors. A child of a top-level device gets 0 + 1 = 1.
    return StringToDeviceAt(item, parent, text, position, parent ? NestingDepth(parent) + 1 : 0);
}

// Returns null without adding anything when the tag names no device type, the depth reaches the
// bound, the chain kind refuses the type, or the add fails. The device reads its own part before
// its children are read, so they are added under an existing row.
PelvonarDevice* DeviceManager::StringToDeviceAt(const StorageProcessor::StorageItem& item,
                                                PelvonarDevice* parent, const std::string& text, int position,
                                                int depth)
{
    TerminateProcessThread();
    if (!IsValidDeviceByStorageItem(item)) return nullptr;
    // A device at the bound is dropped together with everything under it, while its siblings are
    // still read.
    if (depth >= kMaxNestingDepth) return nullptr;
    const int type = PelvonarDevice::GetDeviceTypeByStorageTag(item.TagNameView());
    if (!ChainAcceptsType(Kind(), type)) return nullptr;
    PelvonarDevice* device = AddDeviceOfType(type, position, parent, false);
    if (!device) return nullptr;
    device->mStringToDevice(item, text);
    // Runs after each read, so a stored id that repeats one already in the chain (a second paste
    // of the same device) is replaced before any children are added.
    SanitizeUniqueIDs();
    ReadChildDevices(item, device, text, depth);
    return device;
}

// For each Children group, this restores the stored current band, reads the direct device elements
// into it, and then reads each SubChain element into its own band.
void DeviceManager::ReadChildDevices(const StorageProcessor::StorageItem& item, PelvonarDevice* device,
                                     const std::string& text, int depth)
{
    const std::string childrenKey = "<Children>";
    const std::string subChainKey = std::string("<") + kSubChainTag + ">";
    for (const auto& group : item.children)
    {
        if (!group || group->tag != childrenKey) continue;
        const VarTable::VarPtr row = GetVariableByDevice(device);
        const std::size_t bands = row ? row->SubChains.size() : 0;

        // The stored current sub-chain takes the children written in its place.
        int current = -1;
        // A missing, negative or out-of-range index, or one naming a null band, leaves the row's
        // current sub-chain as it is.
        if (row && bands >= 2 && ReadStoredInt(*group, text, kCurrentSubChainTag, current) && current >= 0 &&
            static_cast<std::size_t>(current) < bands && row->SubChains[static_cast<std::size_t>(current)])
            row->CurrentSubChain = row->SubChains[static_cast<std::size_t>(current)];
        const int currentIndex = row && bands >= 2 ? CurrentSubChainIndex(*row) : 0;

        for (const auto& element : group->children)
        {
            if (IsValidDeviceByStorageItem(*element))
            {
                StringToDeviceAt(*element, device, text, -1, depth + 1);
                continue;
            }
            if (element->tag != subChainKey || bands < 2) continue;
            int index = -1;
            // The current band's devices came as direct children, so a SubChain element naming it,
            // or a bad index, is skipped rather than added twice.
            if (!ReadStoredInt(*element, text, kSubChainIndexTag, index) || index < 0 ||
                static_cast<std::size_t>(index) >= bands || index == currentIndex)
                continue;
            const auto band = row->SubChains[static_cast<std::size_t>(index)];
            if (!band) continue;
            // CurrentSubChain points at the band only while its devices are added, so the adds
            // land there. It is then restored, so later direct children go back to the current
            // band.
            const auto keep = row->CurrentSubChain;
            row->CurrentSubChain = band;
            for (const auto& bandElement : element->children)
                if (IsValidDeviceByStorageItem(*bandElement))
                    StringToDeviceAt(*bandElement, device, text, -1, depth + 1);
            row->CurrentSubChain = keep;
        }
        mDeviceTable.UpdateVarRects();
    }
}

namespace
{

// The element and what it holds met in the order of their text, for as long as the tally finds
// that it may add to the count and the count is within limit.
void Tally(const StorageProcessor::StorageItem& element, std::size_t depth, StoredDeviceTally& tally,
           std::size_t limit)
{
    // Once the count passes the limit, no further element is visited. Closed runs even when Opened
    // declined to descend, so each Opened is paired with a Closed at its depth.
    if (tally.Count() > limit) return;
    if (tally.Opened(element.TagNameView(), depth))
        for (const auto& child : element.children)
            if (child) Tally(*child, depth + 1, tally, limit);
    tally.Closed(depth);
}

} // namespace

// Because visiting stops once the count exceeds the limit, a result above the limit only tells
// that the group is over it, not by how much.
std::size_t DeviceManager::CountStoredDevices(const StorageProcessor::StorageItem& group, ChainKind kind,
                                              std::size_t limit)
{
    StoredDeviceTally tally(kind);
    for (const auto& element : group.children)
        if (element) Tally(*element, 0, tally, limit);
    return tally.Count();
}

std::size_t DeviceManager::CountStoredDevice(const StorageProcessor::StorageItem& element, ChainKind kind,
                                             std::size_t limit, int depth)
{
    StoredDeviceTally tally(kind, depth);
    Tally(element, 0, tally, limit);
    return tally.Count();
}

// Counts ancestors: 0 for a top-level device, 1 for its child, and 0 for null.
int DeviceManager::NestingDepth(const PelvonarDevice* device) const
{
    int depth = 0;
    for (const PelvonarDevice* d = device ? device->GetParent() : nullptr; d; d = d->GetParent())
        ++depth;
    return depth;
}

namespace
{

// The levels a row's device and every device under it take, those of every band counted.
int RowLevels(const VarTable::Var& row)
{
    // Takes the deepest level over every band, not only the current one, and adds one for the row
    // itself. A device holding a device that holds a device gives 3.
    int below = 0;
    for (const auto& chain : row.SubChains)
        if (chain)
            for (const VarTable::VarPtr& child : chain->Vars)
                if (DeviceOfRow(child)) below = std::max(below, RowLevels(*child));
    return below + 1;
}

} // namespace

int DeviceManager::NestedLevels(const PelvonarDevice* device) const
{
    const VarTable::VarPtr row = GetVariableByDevice(device);
    return row ? RowLevels(*row) : 0;
}

// Fits when first + levels stays within the bound. For example, a parent at depth 1 gives first =
// 2, and two levels then need kMaxNestingDepth of at least 4. This matches StringToDeviceAt, which
// refuses any depth equal to the bound.
bool DeviceManager::NestingFits(const PelvonarDevice* parent, int levels, const char* done) const
{
    const int first = parent ? NestingDepth(parent) + 1 : 0;
    if (first + levels <= kMaxNestingDepth) return true;
    if (mHub && mHub->Notices)
        mHub->Notices->Show(std::string("The device was not ") + done +
                            ": there it would nest devices more than " + NumToString(kMaxNestingDepth) +
                            " levels deep, the most a chain holds.<br>The chain keeps the devices it had.");
    return false;
}

bool DeviceManager::HasRoomForDevice() const
{
    return RoomForDevices() > 0;
}

std::size_t DeviceManager::RoomForDevices() const
{
    // Rendered devices include those of bands that are not current, so they count against the
    // bound too. A chain at or above the bound has no room.
    const std::size_t held = GetRenderedDevices().size();
    const std::size_t bound = static_cast<std::size_t>(kMaxDevices);
    return held < bound ? bound - held : 0;
}

// Counts each id, then walks the devices in order. While an id is still shared, the device holding
// it takes a fresh one, and its count drops by one. With three devices sharing an id, the first
// two get new ids and the third keeps it.
void DeviceManager::SanitizeUniqueIDs()
{
    const std::vector<PelvonarDevice*> devices = GetRenderedDevices();
    std::map<std::string, int> uses;
    for (const PelvonarDevice* device : devices)
        ++uses[device->mDeviceID];
    // Of devices sharing an id, all but the last in order get a new one.
    for (PelvonarDevice* device : devices)
    {
        int& count = uses[device->mDeviceID];
        if (count <= 1) continue;
        --count;
        std::string fresh = PelvonarDevice::NewDeviceID();
        while (uses.count(fresh))
            fresh = PelvonarDevice::NewDeviceID();
        device->mDeviceID = fresh;
        // Marks the fresh id as used, so a later device in the loop cannot draw the same one.
        uses[fresh] = 1;
    }
}

void DeviceManager::InitDevices()
{
    // Only wave-designer chains are set up here; any other chain keeps its devices.
    if (!mIsWaveDesignerChain) return;
    const PelvonarDevice* owner = GetWaveDesignerDevice();
    if (owner && owner->mType == PelvonarDevice::kDistortion)
    {
        const std::string& text = DistortionDesignerChainText();
        const StorageProcessor::StorageItem root(text, "");
        // If the built-in text has no QX-Devices group, nothing is loaded and the chain stays as
        // it was.
        if (const auto* devices = FindDirectChild(root, "QX-Devices")) StringToDevices(text, devices);
        return;
    }
    // Any other owner starts from an empty chain holding a wave designer and then a wave selector,
    // appended in that order.
    DeleteAllDevices();
    AddDeviceOfType(PelvonarDevice::kWaveDesigner, -1, nullptr, false);
    AddDeviceOfType(PelvonarDevice::kWaveSelector, -1, nullptr, false);
}

} // namespace ZADRIX
