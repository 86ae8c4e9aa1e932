#include "devices/chain/stored_designer_work.h"

#include <memory>
#include <unordered_set>
#include <vector>

#include "devices/chain/device_context.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/pelvonar_device.h"
#include "devices/chain/stored_device_tally.h"
#include "devices/chain/stored_values.h"
#include "devices/samples/sample_library.h"
#include "foundation/number_text.h"
#include "ui/hub.h"
#include "ui/notice.h"
#include "wavetable/wave_table.h"

namespace ZADRIX
{

using Item = StorageProcessor::StorageItem;

namespace
{

constexpr std::size_t kChainBound = static_cast<std::size_t>(DeviceManager::kMaxDevices);

// The devices of a designer text's chain as the designer builds them; none without its element.
std::size_t DesignerDevicesOf(const Item* group)
{
    return group ? DeviceManager::CountStoredDevices(*group, ChainKind::WaveDesigner, kChainBound) : 0;
}

// The tables a device element holds itself, not those of the devices in its "Children": every
// "WaveTableStorage" element, each read as a table of its own. A device reads one table from its own
// place; counting every one it might read keeps the count on the safe side.
void AddOwnTables(const Item& device, const std::string& text, const StoredDesignerContext& context,
                  StoredDesignerWork& work)
{
    std::vector<const Item*> pending;
    for (const auto& child : device.children)
        if (child && child->TagNameView() != "Children") pending.push_back(child.get());
    while (!pending.empty() && !work.ChainBeyondBound)
    {
        const Item* node = pending.back();
        pending.pop_back();
        if (node->TagNameView() == "WaveTableStorage")
        {
            AddStoredTable(*node, text, context, work);
            continue;
        }
        for (const auto& child : node->children)
            if (child) pending.push_back(child.get());
    }
}

// The element and what it holds met as a chain's load meets them: each device the chain builds adds
// its own tables.
void Walk(const Item& element, std::size_t depth, StoredDeviceTally& tally, const std::string& text,
          const StoredDesignerContext& context, StoredDesignerWork& work)
{
    if (work.ChainBeyondBound) return;
    const std::string_view name = element.TagNameView();
    if (tally.Opened(name, depth))
    {
        if (PelvonarDevice::GetDeviceTypeByStorageTag(name) != PelvonarDevice::kNoType)
            AddOwnTables(element, text, context, work);
        for (const auto& child : element.children)
            if (child) Walk(*child, depth + 1, tally, text, context, work);
    }
    tally.Closed(depth);
}

} // namespace

std::string StoredDesignerWork::Why() const
{
    if (ChainBeyondBound && ChainTooDeep)
        return "a wave's designer chain in it nests devices more than " +
               NumToString(DeviceManager::kMaxNestingDepth) + " levels deep, the most a chain holds";
    if (ChainBeyondBound)
        return "a wave's designer chain in it holds more than " + NumToString(DeviceManager::kMaxDevices) +
               " devices, the most a chain holds";
    const std::string waves =
        Waves == 1 ? "the wave whose sample is" : "the " + NumToString(Waves) + " waves whose samples are";
    return "making again " + waves + " missing would have the wave designer render " + NumToString(Rendered) +
           " devices and build " + NumToString(Built) + ", where one load renders at most " +
           NumToString(kMaxStoredWaveRenderedDevices) + " and builds at most " +
           NumToString(kMaxStoredWaveBuiltDevices);
}

namespace
{

// The identifiers of a library's samples now, and of those a paste carries, looked up by the count.
std::function<bool(const std::string&)> KnownTo(const SampleLibrary* library, const CarriedSamples* carried)
{
    auto ids = std::make_shared<std::unordered_set<std::string>>();
    if (library)
        for (const auto& sample : library->Samples)
            if (sample) ids->insert(sample->UniqueID);
    return [ids, carried](const std::string& id)
    { return ids->count(id) > 0 || (carried && carried->Holds(id)); };
}

} // namespace

StoredDesignerContext DesignerContextOf(const DeviceManager& chain, const CarriedSamples* carried)
{
    StoredDesignerContext context;
    context.Known = KnownTo(chain.mMain ? chain.mMain->Samples : nullptr, carried);
    if (const DeviceManager* designer = chain.mMain ? chain.mMain->WaveDesignerChain : nullptr)
        context.DesignerDevices = designer->GetRenderedDevices().size();
    return context;
}

StoredDesignerContext DesignerContextOf(const WaveTable& table, const CarriedSamples* carried)
{
    StoredDesignerContext context;
    context.Known = KnownTo(table.Library, carried);
    if (table.mCallbacks.DesignerToStringFunc)
    {
        const std::string text = table.mCallbacks.DesignerToStringFunc();
        const Item root(text, "");
        context.DesignerDevices = DesignerDevicesOf(FindDirectChild(root, kStoredDesignerTag));
    }
    return context;
}

void AddStoredWave(const Item& wave, const std::string& text, const StoredDesignerContext& context,
                   StoredDesignerWork& work)
{
    if (work.ChainBeyondBound) return;
    const WaveTable::StoredWave stored = WaveTable::ReadStoredWave(wave, text);
    if (!stored.Sampled || !stored.Designer) return;
    if (!stored.UniqueID.empty() && context.Known && context.Known(stored.UniqueID)) return;
    // As the hooks take it: the designer text is read on its own; with a chain in it, the chain is
    // built in the designer's place and rendered, then the designer's own is built again; without
    // one, the designer's chain as it stands is rendered.
    ++work.Waves;
    ++work.Built;
    const std::string designer = stored.Designer->GetValue(text, false, false);
    const Item root(designer, "");
    if (const Item* group = FindDirectChild(root, kStoredDesignerTag))
    {
        const std::size_t devices = DesignerDevicesOf(group);
        if (devices > kChainBound)
        {
            work.ChainBeyondBound = true;
            work.ChainTooDeep = devices == StoredDeviceTally::kBeyondNesting;
            return;
        }
        work.Rendered += devices;
        work.Built += devices + context.DesignerDevices;
    }
    else
        work.Rendered += context.DesignerDevices;
}

void AddStoredTable(const Item& storage, const std::string& text, const StoredDesignerContext& context,
                    StoredDesignerWork& work)
{
    for (const Item* wave : WaveTable::KeptWaves(storage, text))
        AddStoredWave(*wave, text, context, work);
}

void AddStoredDevices(const Item& group, ChainKind kind, const std::string& text,
                      const StoredDesignerContext& context, StoredDesignerWork& work)
{
    StoredDeviceTally tally(kind);
    for (const auto& element : group.children)
        if (element) Walk(*element, 0, tally, text, context, work);
}

void AddStoredDevice(const Item& element, ChainKind kind, int depth, const std::string& text,
                     const StoredDesignerContext& context, StoredDesignerWork& work)
{
    StoredDeviceTally tally(kind, depth);
    Walk(element, 0, tally, text, context, work);
}

WaveTable::PasteCheck StoredWavesPasteCheck(const WaveTable& table, Hub* hub, bool wholeTable)
{
    return [&table, hub, wholeTable](const Item& root, const std::string& text, const CarriedSamples& carried)
    {
        StoredDesignerWork work;
        const StoredDesignerContext context = DesignerContextOf(table, &carried);
        if (!wholeTable)
            AddStoredWave(root, text, context, work);
        else if (const Item* storage = WaveTable::StoredWaves(root))
            AddStoredTable(*storage, text, context, work);
        if (work.Fits()) return true;
        if (hub && hub->Notices)
            hub->Notices->Show(std::string(wholeTable ? "The wavetable" : "The wave") + " was not pasted: " +
                               work.Why() + ".<br>The wavetable keeps the waves it had.");
        return false;
    };
}

} // namespace ZADRIX
