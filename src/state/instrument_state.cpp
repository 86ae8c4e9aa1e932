#include "state/instrument_state.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "analysis/sample_to_devices.h"
#include "devices/samples/sample_library.h"
#include "foundation/number_text.h"
#include "framework/shell/iplug_api_base.h"
#include "plugin/engine/idle_queue.h"
#include "plugin/engine/initial_preset.h"
#include "plugin/engine/note_envelope_sync.h"
#include "state/load_dumps.h"
#include "state/stored_text.h"
#include "ui/hub.h"
#include "ui/notice.h"

namespace ZADRIX
{

using Item = StorageProcessor::StorageItem;

namespace
{
const char* const kSlotTags[InstrumentState::kCompareSlots] = {"StateA", "StateB", "StateC"};
// The parts of a published text a host load reads. The text holds the work state as well, the active
// slot's again: its elements are scanned but never built.
constexpr std::string_view kHostParts[] = {"<CompareSlot>", "<SampleLibrary>", "<StateA>",
                                           "<StateB>",      "<StateC>",        "<PlugInterface>"};

struct LoadingDepthScope
{
    explicit LoadingDepthScope(int& depth) : Depth(depth) { ++Depth; }
    ~LoadingDepthScope() { --Depth; }
    int& Depth;
};

// Clears the re-entry guard on every way out, an exception included.
struct GuardScope
{
    explicit GuardScope(bool& guard) : Guard(guard) { Guard = true; }
    ~GuardScope() { Guard = false; }
    bool& Guard;
};

// A direct child with a non-empty value; null otherwise.
const Item* Present(const Item& root, const char* tag)
{
    const Item* item = root.GetSIByTag(tag, false);
    return item == &root ? nullptr : item;
}

// The options file as written by a save; anything else (an empty or foreign file) is not a state
// to start from.
bool HoldsWorkState(const std::string& text)
{
    return text.find("<QX-Devices>") != std::string::npos;
}

void RepairStoredText(std::string& text)
{
    SampleLibrary::GetSanitizer().MigrateStorage(text);
    SanitizeLocaleNumbers(text);
}

// The devices of one work state's chain, counted as its text is scanned by the rules the load reads
// a chain with: the first "QX-Devices" of the element that holds the state, or, in the older form,
// the devices beside its "NoteEnvelope". Base is the depth of that element.
class WorkStateChainCount
{
  public:
    WorkStateChainCount(const StoredDeviceTally& fresh, std::size_t base)
        : Base(base), Grouped(fresh), Beside(fresh)
    {
    }

    // An element inside the state's element opens.
    void Opened(std::string_view name, std::size_t depth)
    {
        const std::size_t d = depth - Base; // 1: one of the state's own elements
        if (d == 1)
        {
            if (name == "QX-Devices" && !SawGroup)
                SawGroup = InGroup = true;
            else if (name == "NoteEnvelope" && !SawEnvelope)
                SawEnvelope = InEnvelope = true;
        }
        Beside.Opened(name, d - 1);
        if (InGroup && d >= 2) Grouped.Opened(name, d - 2);
    }

    // An element inside the state's element closes.
    void Closed(std::size_t depth, bool empty)
    {
        const std::size_t d = depth - Base;
        Beside.Closed(d - 1);
        if (InGroup)
        {
            if (d == 1)
            {
                InGroup = false;
                GroupHolds = !empty;
            }
            else
                Grouped.Closed(d - 2);
        }
        if (InEnvelope && d == 1)
        {
            InEnvelope = false;
            EnvelopeHolds = !empty;
        }
    }

    // The devices of the group counted so far: a group holding devices is the one the load reads.
    std::size_t GroupedSoFar() const { return Grouped.Count(); }
    // The chain once the state's element has closed. An empty element counts as missing: an empty
    // group leaves the older form's devices.
    std::size_t Count() const { return GroupHolds ? Grouped.Count() : EnvelopeHolds ? Beside.Count() : 0; }

    const std::size_t Base;

  private:
    StoredDeviceTally Grouped; // the devices of the state's first "QX-Devices"
    StoredDeviceTally Beside;  // the devices that stand in the state's element itself (the older form)
    bool SawGroup = false, InGroup = false, GroupHolds = false;
    bool SawEnvelope = false, InEnvelope = false, EnvelopeHolds = false;
};

// The devices of each compare slot's chain, counted as a host's text is scanned: the scan ends as
// soon as one passes the bound, before anything of the text is built. The load reads a slot's
// state from the slot itself or, where the slot holds a preset file's state element at any depth,
// from the first of those (InstrumentState::WorkStateRoot): the slot's own chain and the chain of
// every outermost such element are counted, each on its own. A chain is counted as its tags stand
// while they nest as written; the slots of a text whose tags cross are counted once parsed.
class SlotChainWatch final : public StorageProcessor::Parser::Watch
{
  public:
    SlotChainWatch(const StoredDeviceTally& fresh, std::size_t bound) : Fresh(fresh), Bound(bound) {}
    // A slot's chain passed the bound; by a device nested too deep, not by too many devices.
    bool Over() const { return Passed; }
    bool NestedTooDeep() const { return Deep; }

    bool Opened(std::string_view tag, std::size_t depth) override
    {
        const std::string_view name = tag.substr(1, tag.size() - 2);
        if (depth == 0)
        {
            // The load reads the first element of each slot's name.
            for (int i = 0; i < InstrumentState::kCompareSlots; ++i)
                if (!Seen[i] && name == kSlotTags[i])
                {
                    Seen[i] = true;
                    Slot.emplace(Fresh);
                }
            return true;
        }
        if (!Slot) return true;
        Slot->Own.Opened(name, depth);
        if (Slot->Wrapped)
            Slot->Wrapped->Opened(name, depth);
        else if (name == InstrumentState::kPresetStateTag)
            Slot->Wrapped.emplace(Fresh, depth);
        return true;
    }

    bool Closed(std::size_t depth, bool empty) override
    {
        if (!Slot) return true;
        if (depth == 0)
        {
            const std::size_t count = Slot->Own.Count();
            Slot.reset();
            return !Pass(count);
        }
        Slot->Own.Closed(depth, empty);
        Pass(Slot->Own.GroupedSoFar());
        if (std::optional<WorkStateChainCount>& wrapped = Slot->Wrapped)
        {
            if (depth == wrapped->Base)
            {
                Pass(wrapped->Count());
                wrapped.reset();
            }
            else
            {
                wrapped->Closed(depth, empty);
                Pass(wrapped->GroupedSoFar());
            }
        }
        return !Passed;
    }

  private:
    // The scan ends at the first chain beyond the bound.
    bool Pass(std::size_t count)
    {
        if (count <= Bound) return Passed;
        Passed = true;
        Deep = count == StoredDeviceTally::kBeyondNesting;
        return true;
    }

    struct SlotCount
    {
        explicit SlotCount(const StoredDeviceTally& fresh) : Own(fresh, 0) {}
        WorkStateChainCount Own;                    // the state the slot holds itself
        std::optional<WorkStateChainCount> Wrapped; // the preset state element being scanned
    };
    const StoredDeviceTally Fresh;
    const std::size_t Bound;
    bool Seen[InstrumentState::kCompareSlots] = {};
    std::optional<SlotCount> Slot; // the slot being scanned
    bool Passed = false;
    bool Deep = false;
};
} // namespace

void StateBuilder::PushToDAW(int slot)
{
    LastPushedSlot = slot;
    std::string& text = DAWBuffer.WriteSlot();
    text.clear();
    // The parts are large (the samples' texts): one allocation rather than a copy per growth.
    std::size_t size = ComparePart.size() + WorkPart.size() + InterfacePart.size() + 128;
    for (const auto& sample : LibraryPart)
        size += sample->size();
    text.reserve(size);
    text += MakeStorageString("CompareSlot", NumToString(slot));
    // The element written directly: the samples' texts are what takes the room.
    text += "<SampleLibrary>";
    for (const auto& sample : LibraryPart)
        text += *sample;
    text += "</SampleLibrary>";
    text += ComparePart;
    text += WorkPart;
    text += MakeStorageString("PlugInterface", InterfacePart);
    DAWBuffer.Publish();
}

InstrumentState::InstrumentState(StateParts parts) : Parts(parts), UndoRedoSlots(kCompareSlots)
{
    OptionsFile.Construct("Zadrix", "Pelvonar.Zadrix");
}

void InstrumentState::Construct()
{
    if (IsConstructed) return;
    IsConstructed = true;
    // The first undo step, unless the owner recorded it already; the publication takes its text.
    if (ActiveHistory().History.empty())
        RecordUndoState(nullptr, false);
    else
        PublishStateCache(false);
}

// ---- publishing

void InstrumentState::PublishStateCache(bool tellHost)
{
    Publish(tellHost, nullptr);
}

void InstrumentState::Publish(bool tellHost, std::string* workState)
{
    if (!IsConstructed || LoadingDepth != 0 || PublishGuard) return;
    GuardScope guard(PublishGuard);
    bool changed = false;

    if (WorkStateChanged)
    {
        WorkStateChanged = false;
        StateCache.WorkPart = workState ? std::move(*workState) : SaveState(kWorkStateText);
        WorkPresetText = Parts.Settings.WorkPresetRecord;
        // The active slot always mirrors the work state.
        ComparePanel.CurrentState->SlotText = StateCache.WorkPart;
        // Written in place: each slot's text is copied once.
        std::string slots;
        std::size_t size = 0;
        for (int i = 0; i < kCompareSlots; ++i)
            size +=
                ComparePanel.Slot(i).SlotText.size() + 2 * std::char_traits<char>::length(kSlotTags[i]) + 5;
        slots.reserve(size);
        for (int i = 0; i < kCompareSlots; ++i)
        {
            slots += '<';
            slots += kSlotTags[i];
            slots += '>';
            slots += ComparePanel.Slot(i).SlotText;
            slots += "</";
            slots += kSlotTags[i];
            slots += '>';
        }
        StateCache.ComparePart = std::move(slots);
        SamplesChanged = true;
        changed = true;
    }

    std::string iface = SaveState(kInterfaceText);
    if (InterfaceChanged || iface != StateCache.InterfacePart)
    {
        StateCache.InterfacePart = std::move(iface);
        InterfaceChanged = false;
        changed = true;
    }

    if (SamplesChanged)
    {
        std::set<std::string> ids = GetReferencedSampleIDs();
        if (SamplesCheckPending || ids != PublishedSampleIDs)
        {
            std::vector<std::shared_ptr<const std::string>> library;
            for (const auto& sample : Parts.Samples.Samples)
                if (ids.count(sample->UniqueID)) library.push_back(Parts.Samples.SampleText(sample.get()));
            StateCache.LibraryPart = std::move(library);
            PublishedSampleIDs = std::move(ids);
            changed = true;
        }
        SamplesChanged = false;
        SamplesCheckPending = false;
    }

    if (changed || StateCache.LastPushedSlot != ComparePanel.CurrentIndex)
    {
        StateCache.PushToDAW(ComparePanel.CurrentIndex);
        if (tellHost)
            if (IPlugAPIBase* api = Parts.HubRef.PlugAPI) api->DirtyParametersFromUI();
    }
}

void InstrumentState::OnIdleEnd()
{
    InstrumentSettings& st = Parts.Settings;
    if (LoadingDepth == 0)
    {
        if (st.DrawAdjusterMaster.Toggled)
        {
            st.DrawAdjusterMaster.Toggled = false;
            WorkStateChanged = true;
        }
        if (st.WorkPresetRecord != WorkPresetText) WorkStateChanged = true;
        if (Parts.Envelope.TakeStateChanged()) WorkStateChanged = true;
    }
    Parts.Envelope.TakePublishRequest(); // this publication serves it
    PublishStateCache(true);
}

std::string InstrumentState::PublishedText()
{
    return StateCache.DAWBuffer.ReadSlot();
}

// ---- undo and redo

UndoRedo& InstrumentState::ActiveHistory()
{
    return UndoRedoSlots[static_cast<size_t>(ComparePanel.CurrentIndex)];
}

const UndoRedo& InstrumentState::ActiveHistory() const
{
    return UndoRedoSlots[static_cast<size_t>(ComparePanel.CurrentIndex)];
}

void InstrumentState::AddUndoState(const int* slot)
{
    RecordUndoState(slot, true);
}

void InstrumentState::RecordUndoState(const int* slot, bool tellHost)
{
    const int index = slot ? *slot : ComparePanel.CurrentIndex;
    if (!ComparePanel.IsSlot(index)) return;
    std::string text = SaveState(kWorkStateText);
    UndoRedoSlots[static_cast<size_t>(index)].AddChange(text);
    ComparePanel.Slot(index).SlotText = text;
    WorkStateChanged = true;
    // The text just written is the work state the publication would write again: it takes it.
    Publish(tellHost, &text);
}

bool InstrumentState::Undo()
{
    if (LoadRenderPending) return false;
    UndoRedo& history = ActiveHistory();
    const int position = history.Position;
    if (AfterUndoRedo(history.StepBack())) return true;
    history.Position = position; // a refused step leaves the history where it stood
    return false;
}

bool InstrumentState::Redo()
{
    if (LoadRenderPending) return false;
    UndoRedo& history = ActiveHistory();
    const int position = history.Position;
    if (AfterUndoRedo(history.StepForward())) return true;
    history.Position = position;
    return false;
}

bool InstrumentState::AfterUndoRedo(const std::shared_ptr<const std::string>& text)
{
    if (!text) return false;
    if (LoadState(*text, kUndoLoad, LoadTiming::Now, true, "An undo step") != LoadOutcome::Loaded)
        return false;
    ComparePanel.CurrentState->SlotText = *text;
    if (LoadingDepth == 0) WorkStateChanged = true;
    PublishStateCache(true);
    return true;
}

bool InstrumentState::CanUndo() const
{
    return ActiveHistory().CanUndo();
}

bool InstrumentState::CanRedo() const
{
    return ActiveHistory().CanRedo();
}

// ---- compare slots

void InstrumentState::SelectCompareSlot(int index)
{
    if (!ComparePanel.IsSlot(index)) return;
    // A slot that never held a state starts from the current one; loading nothing would replace
    // the sound by defaults.
    if (ComparePanel.Slot(index).SlotText.empty()) AddUndoState(&index);
    const int before = ComparePanel.CurrentIndex;
    ComparePanel.SetCurrent(index);
    const std::string text = ComparePanel.CurrentState->SlotText;
    // A slot whose sound is refused stays inactive: the active slot mirrors the sound.
    if (LoadState(text, kWholeLoad, LoadTiming::Now, false, "A compare slot's sound") != LoadOutcome::Loaded)
        ComparePanel.SetCurrent(before);
}

void InstrumentState::CopyToCompareSlot(int index)
{
    if (!ComparePanel.IsSlot(index)) return;
    if (index != ComparePanel.CurrentIndex)
        ComparePanel.Slot(index).SlotText = ComparePanel.CurrentState->SlotText;
    AddUndoState(&index);
}

// ---- loading

InstrumentState::LoadOutcome InstrumentState::LoadState(const std::string& text, StateSections sections,
                                                        LoadTiming timing, bool comingFromUndoRedo,
                                                        const char* origin)
{
    try
    {
        auto load = std::make_shared<LoadState_State>(text, sections, comingFromUndoRedo);
        load->Origin = origin;
        PendingLoad = std::move(load);
    }
    catch (...)
    {
        return LoadOutcome::Failed; // no memory for the text: the instrument stays as it is
    }
    return LoadPending(timing);
}

InstrumentState::LoadOutcome InstrumentState::LoadState(std::string text,
                                                        StorageProcessor::StorageItem parsed,
                                                        StateSections sections, LoadTiming timing,
                                                        bool comingFromUndoRedo, const char* origin)
{
    try
    {
        auto load = std::make_shared<LoadState_State>(std::move(text), std::move(parsed), sections,
                                                      comingFromUndoRedo);
        load->Origin = origin;
        PendingLoad = std::move(load);
    }
    catch (...)
    {
        return LoadOutcome::Failed; // no memory for the text: the instrument stays as it is
    }
    return LoadPending(timing);
}

InstrumentState::LoadOutcome InstrumentState::LoadPending(LoadTiming timing)
{
    if (timing == LoadTiming::Now)
    {
        const std::shared_ptr<const LoadState_State> load = PendingLoad;
        const LoadOutcome outcome = LoadGuarded(*load);
        PublishStateCache(false);
        return outcome;
    }
    FuncStack_LoadState = [this]
    {
        if (const std::shared_ptr<const LoadState_State> load = PendingLoad) LoadGuarded(*load);
        PublishStateCache(false);
        return true;
    };
    if (IdleQueue* idle = Parts.HubRef.Idle)
    {
        auto& stack = idle->OnIdleFuncStack;
        // Listed once: the entry loads whatever is pending when it runs.
        if (std::find(stack.begin(), stack.end(), &FuncStack_LoadState) == stack.end())
            stack.push_back(&FuncStack_LoadState);
    }
    return LoadOutcome::Loaded;
}

InstrumentState::LoadOutcome InstrumentState::LoadGuarded(const LoadState_State& load)
{
    // Counted before anything is read: a refused load changes nothing.
    if (load.Preset)
    {
        const Item* library = nullptr;
        if (load.SampleLibrary)
            if (const Item* found = WorkStateRoot(load.SI).GetSIByTag("SampleLibrary", false);
                found && found->GetValueLength(false) > 0)
                library = found;
        if (const LoadBounds bounds = ChainFits(load.SI, load.Storage, library); !bounds.Fit())
        {
            NoticeChainBeyondBound(load.Origin, bounds);
            return LoadOutcome::Refused;
        }
    }
    const StateSections read{load.Interface, load.Preset, false, false};
    std::string before;
    try
    {
        before = SaveState(read);
    }
    catch (...)
    {
    }
    try
    {
        LoadState_Now(load);
        return LoadOutcome::Loaded;
    }
    catch (...)
    {
    }
    try
    {
        if (!before.empty())
        {
            LoadState_State back(before, read, load.ComingFromUndoRedo);
            back.HostStateRestore = load.HostStateRestore;
            LoadState_Now(back);
        }
    }
    catch (...)
    {
    }
    return LoadOutcome::Failed;
}

SampleRenames InstrumentState::LoadState_Now(const LoadState_State& load)
{
    LoadingDepthScope depth(LoadingDepth);
    if (Analysis && Analysis->PanelOpen)
    {
        Analysis->Reset(true);
        Analysis->CloseRequested = true;
    }
    const double pitch = ConcertPitch();
    DumpLoadStateToDisk(load, "LoadState_Now", Parts.HubRef.Globals ? &pitch : nullptr);
    // An undo, a redo, a compare slot, a reset or a restore: the chain it replaces asks for its
    // render, and an offline block waits for it.
    LoadRenderPending = true;

    const Item* root = &WorkStateRoot(load.SI);
    const size_t samplesBefore = Parts.Samples.Samples.size();
    SampleRenames renames;
    // The library element may be the loaded element itself (a host state's samples).
    if (const Item* library = root->GetSIByTag("SampleLibrary", false);
        load.SampleLibrary && library && library->GetValueLength(false) > 0)
        renames = Parts.Samples.StringToLibrary(*library, load.Storage, false);
    // What the text names by a name the library holds for other audio, it names by the name its own
    // sample was taken in under: the sections are read from the text with those names written in.
    std::optional<LoadState_State> rebound;
    if (!renames.empty() && (load.Interface || load.Preset))
    {
        rebound.emplace(load);
        SampleNameSites named;
        named.Scan(rebound->Storage);
        named.Rebind(rebound->Storage, renames);
    }
    const LoadState_State& read = rebound ? *rebound : load;
    if (load.Interface) LoadInterfaceFirstPart(*root, read.Storage);
    if (load.Preset) LoadWorkState(read, *root);
    if (load.Interface) LoadInterfaceSecondPart(read, *root);

    const bool firstLoad = FirstLoadPending;
    if (firstLoad)
    {
        FirstLoadPending = false;
        AddUndoState(nullptr);
    }
    if (load.Preset) WorkStateChanged = true;
    if (load.Interface) InterfaceChanged = true;
    if (load.SampleLibrary)
    {
        SamplesChanged = true;
        // Samples are named by their content: with none added, the same names are the same text.
        if (Parts.Samples.Samples.size() != samplesBefore) SamplesCheckPending = true;
    }
    // The instance's first sound is what a host finds when it asks for the parameters' values;
    // telling it as an edit would have a host that queues edits (Ardour) play the defaults back
    // over the session it restores next.
    IPlugAPIBase* api = Parts.HubRef.PlugAPI;
    if (api && !firstLoad) api->DirtyParametersFromUI();
    return renames;
}

// ---- the host's state

void InstrumentState::LoadHostState(std::string_view text, bool hostStateRestore)
{
    // What a failed load brings back: the interface and the work state, the slots and which one
    // is active. Samples a failed load added stay; they change no sound.
    std::string before;
    std::vector<std::string> slotsBefore;
    const int activeBefore = ComparePanel.CurrentIndex;
    try
    {
        before = SaveState({true, true, false, false});
        for (int i = 0; i < kCompareSlots; ++i)
            slotsBefore.push_back(ComparePanel.Slot(i).SlotText);
        LoadHostStateParts(text, hostStateRestore);
        return;
    }
    catch (...)
    {
    }
    try
    {
        for (size_t i = 0; i < slotsBefore.size(); ++i)
            ComparePanel.Slot(static_cast<int>(i)).SlotText = slotsBefore[i];
        ComparePanel.SetCurrent(activeBefore);
        if (!before.empty())
        {
            LoadState_State back(std::move(before), {true, true, false, false}, false);
            back.HostStateRestore = hostStateRestore;
            LoadState_Now(back);
        }
        PublishStateCache(false);
    }
    catch (...)
    {
    }
}

void InstrumentState::LoadHostStateParts(std::string_view given, bool hostStateRestore)
{
    // A slot whose chain holds more devices than a chain takes makes the whole state refused before
    // anything of it is taken: the instrument keeps what it had, and says why. The chains are
    // counted as the text is scanned where the host's read left it: a chain beyond the bound ends
    // the scan there, before the text is copied or any of it built.
    const std::optional<StoredDeviceTally> tally = Parts.Chain.DeviceTally();
    const std::size_t bound = Parts.Chain.MaxDevices();
    std::vector<StorageProcessor::Parser::Tag> tags;
    bool tooDeep = false;
    const auto scan = [&](std::string_view text)
    {
        std::optional<SlotChainWatch> watch;
        if (tally && bound > 0) watch.emplace(*tally, bound);
        tags.clear();
        StorageProcessor::Parser::buildTagMap(text, tags, "", watch ? &*watch : nullptr);
        tooDeep = watch && watch->NestedTooDeep();
        return !watch || !watch->Over();
    };
    if (!scan(given)) return RefuseChainBeyondBound({false, tooDeep, {}});
    // The parts are nested before the text is copied: a text that holds none of them, or that the
    // parse holds to have no element (nested deeper than any stored text, or with long text beside
    // its elements), is refused having cost its scan alone.
    const auto holdsAPart = [](const Item& parts)
    {
        return std::any_of(parts.children.begin(), parts.children.end(),
                           [](const std::shared_ptr<Item>& part) { return part->GetValueLength(false) > 0; });
    };
    Item parts = StorageProcessor::Parser::Nest(tags, kHostParts);
    if (!holdsAPart(parts)) return RefuseUnreadable();

    LoadState_State load;
    load.Storage.assign(given);
    RepairStoredText(load.Storage);
    DumpHostStateToDisk(load.Storage, hostStateRestore);
    // The tags found stand where they stood unless the repair changed the text (an older form).
    if (load.Storage != given)
    {
        if (!scan(load.Storage)) return RefuseChainBeyondBound({false, tooDeep, {}});
        parts = StorageProcessor::Parser::Nest(tags, kHostParts);
        if (!holdsAPart(parts)) return RefuseUnreadable();
    }
    load.SI = std::move(parts);
    load.HostStateRestore = hostStateRestore;
    const Item root = load.SI; // the parts below are loaded one after the other through load.SI
    const std::string& storage = load.Storage;
    auto value = [&storage](const Item* item) { return item->GetValue(storage, false, false); };

    // A slot index that is not 0, 1 or 2 (or not a number) selects the first slot.
    int slot = 0;
    if (const Item* index = Present(root, "CompareSlot"))
    {
        double n = 0.0;
        if (TryStringToDouble(value(index), n) && std::isfinite(n))
        {
            const double whole = std::trunc(n);
            if (whole >= 0.0 && whole < kCompareSlots) slot = static_cast<int>(whole);
        }
    }

    // The slots' stored waves are counted against the samples this state brings.
    const Item* library = Present(root, "SampleLibrary");
    for (const char* tag : kSlotTags)
        if (const Item* part = Present(root, tag))
            if (const LoadBounds bounds = ChainFits(*part, storage, library); !bounds.Fit())
                return RefuseChainBeyondBound(bounds);

    if (library)
    {
        // Only samples a slot or the interface names come in: their names, and where they stand, are
        // found in one pass over each part.
        SampleNameSites named;
        for (const char* tag : {"StateA", "StateB", "StateC", "PlugInterface"})
            if (const Item* part = Present(root, tag))
            {
                const std::string_view view = part->GetValueView(storage);
                named.Scan(view, static_cast<std::size_t>(view.data() - storage.data()));
            }
        Item cut = *library;
        std::erase_if(cut.children,
                      [&](const std::shared_ptr<Item>& child)
                      {
                          if (child->tag != "<Sample>") return false;
                          const std::string id = StoredSampleID(*child, storage);
                          return id.empty() || !named.Names(id);
                      });
        load.SI = std::move(cut);
        load.Interface = load.Preset = false;
        load.SampleLibrary = true;
        // The parts name a sample the library held other audio under by the name it was given.
        named.Rebind(load.Storage, LoadState_Now(load));
    }

    for (int i = 0; i < kCompareSlots; ++i)
        if (const Item* part = Present(root, kSlotTags[i])) ComparePanel.Slot(i).SlotText = value(part);
    ComparePanel.SetCurrent(slot);

    if (const Item* part = Present(root, kSlotTags[slot]))
    {
        load.SI = *part;
        load.Interface = load.SampleLibrary = false;
        load.Preset = true;
        LoadState_Now(load);
    }
    if (const Item* part = Present(root, "PlugInterface"))
    {
        load.SI = *part;
        load.Preset = load.SampleLibrary = false;
        load.Interface = true;
        LoadState_Now(load);
    }
    AddUndoState(nullptr);
}

void InstrumentState::RefuseChainBeyondBound(const LoadBounds& bounds)
{
    NoticeChainBeyondBound("A state from the host", bounds);
    // A new instance waited for this state instead of its first sound: it takes that now.
    if (FirstLoadPending) LoadDefaultConfig();
}

void InstrumentState::RefuseUnreadable()
{
    RefuseHostState("it holds nothing the instrument can read");
}

void InstrumentState::RefuseHostState(const std::string& why)
{
    if (Parts.HubRef.Notices)
        Parts.HubRef.Notices->Show("A state from the host was not loaded: " + why +
                                   ".<br>The instrument keeps the sound it had.");
    // A new instance waited for this state instead of its first sound: it takes that now.
    if (FirstLoadPending) LoadDefaultConfig();
}

void InstrumentState::NoticeChainBeyondBound(std::string_view refused, const LoadBounds& bounds)
{
    if (!Parts.HubRef.Notices) return;
    const std::string why =
        bounds.DevicesFit ? bounds.Designer.Why()
        : bounds.NestedTooDeep
            ? "a sound in it has devices nested more than " +
                  NumToString(StoredDeviceTally::MaxNestingDepth()) + " levels deep, the most a chain holds"
            : "a sound in it holds more than " + NumToString(static_cast<int>(Parts.Chain.MaxDevices())) +
                  " devices in one chain, the most a chain holds";
    Parts.HubRef.Notices->Show(std::string(refused) + " was not loaded: " + why +
                               ".<br>The instrument keeps the sound it had.");
}

// ---- the initial sound and the options file

void InstrumentState::ResetToInit()
{
    LoadState(std::string(InitialPresetText()), kPresetLoad, LoadTiming::Now, false);
}

void InstrumentState::LoadDefaultConfig()
{
    if (std::optional<std::string> text = OptionsFile.ReadOptionFile())
    {
        RepairStoredText(*text);
        if (HoldsWorkState(*text))
        {
            LoadOutcome outcome = LoadOutcome::Failed;
            try
            {
                LoadState_State load(std::move(*text), kWholeLoad, false);
                load.Origin = "The default configuration";
                outcome = LoadGuarded(load);
            }
            catch (...)
            {
            }
            if (outcome == LoadOutcome::Loaded)
            {
                PublishStateCache(false);
                AddUndoState(nullptr);
                return;
            }
            // Refused, it leaves an instance's sound as it was; a new instance has none to keep.
            if (outcome == LoadOutcome::Refused && !FirstLoadPending) return;
        }
    }
    ResetToInit();
}

bool InstrumentState::SaveOptionFile(std::string* error)
{
    return OptionsFile.SaveOptionFile(SaveState(kWholeStateText), error);
}

} // namespace ZADRIX
