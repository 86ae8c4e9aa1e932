// The whole instrument as one tag text: the writer and the loader (with every older form of the
// text), the published copy a host save takes, the host's load, undo and redo per compare slot,
// the compare slots A, B and C, and the global options file. Everything here runs on the idle and
// editor thread under the main object's mutex, except PublishedText, which the host's save calls.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "devices/samples/sample_names.h"
#include "foundation/rotate_buffer.h"
#include "state/instrument_settings.h"
#include "state/options_file.h"
#include "state/state_compare.h"
#include "state/state_sections.h"
#include "state/stored_chain.h"
#include "state/undo_redo.h"

namespace ZADRIX
{

struct Hub;
class HostParameters;
class NoteEnvelopeSync;
class PlaybackEngine;
class SampleLibrary;
class SampleToDevices;

// The parts of the instrument the state reads and writes beside its own settings. Borrowed from
// the main object, which outlives the state.
struct StateParts
{
    InstrumentSettings& Settings;
    Hub& HubRef; // concert pitch, tool tips, the idle queue, host parameter calls, the editor size
    HostParameters& Parameters;
    PlaybackEngine& Engine;     // the limiter
    NoteEnvelopeSync& Envelope; // the note envelope: its curve, switch and stored text
    SampleLibrary& Samples;
    StoredChain& Chain;
};

// The published text and its parts, rebuilt only where something changed.
struct StateBuilder
{
    std::string WorkPart;    // the work state, its elements at the top level
    std::string ComparePart; // "StateA", "StateB", "StateC"
    // The samples the work state and the slots use: each sample's own kept text, joined only in
    // the published text (they are most of its size).
    std::vector<std::shared_ptr<const std::string>> LibraryPart;
    std::string InterfacePart; // the interface section, unwrapped
    RotateBuffer<std::string> DAWBuffer;
    int LastPushedSlot = 0;

    // Joins the parts with the active slot's index and hands the text to the host's side.
    void PushToDAW(int slot);
};

class InstrumentState
{
  public:
    static constexpr int kCompareSlots = 3;

    explicit InstrumentState(StateParts parts);
    InstrumentState(const InstrumentState&) = delete;
    InstrumentState& operator=(const InstrumentState&) = delete;

    // The end of the main object's construction: the constructed work state becomes the first
    // undo step (unless there is one already) and the first text is published.
    void Construct();

    // ---- the state text
    std::string SaveState(StateSections sections);
    std::string GetLowestRootNoteOfAllOscillators() const;

    // ---- loading
    enum class LoadOutcome
    {
        Loaded,  // or left for a later idle step
        Refused, // its chain passes the device bound: nothing of it was built
        Failed,  // it failed part-way: what it read was brought back
    };
    enum class LoadTiming
    {
        Now,    // applied and published at once
        OnIdle, // applied by a later idle step
    };
    // Never raises: a load that fails part-way brings back what the sections it read held before.
    // A work state whose chain holds more devices than a chain takes is refused before any of it
    // is built, with a notice that names origin as not loaded.
    LoadOutcome LoadState(const std::string& text, StateSections sections, LoadTiming timing,
                          bool comingFromUndoRedo, const char* origin = "A sound");
    // The same for a text whose reader has parsed it already, off the idle thread: parsed is its
    // tree, taken as it is, so that a text of millions of elements costs this thread no parse.
    LoadOutcome LoadState(std::string text, StorageProcessor::StorageItem parsed, StateSections sections,
                          LoadTiming timing, bool comingFromUndoRedo, const char* origin = "A sound");
    // Reads the load's sections now. Returns the names the library gave samples of the load's library
    // whose names it held for other audio: the sections are read with those names, and a caller that
    // keeps the load's text writes them into it (SampleNameSites).
    SampleRenames LoadState_Now(const LoadState_State& load);
    // The host's restore (or any published text): its samples, slots, work state and interface.
    // Never raises; a text that cannot be loaded leaves the instrument as it was. The text is read
    // where it stands until it proves loadable: one whose chain passes the device bound is refused
    // before it is copied.
    void LoadHostState(std::string_view text, bool hostStateRestore);
    // The built-in initial sound.
    void ResetToInit();
    // The options file's state when there is one that loads, else the initial sound (a new
    // instance, and "load default config").
    void LoadDefaultConfig();

    // The element a load reads a work state from: a preset file's state element wherever it stands
    // in the loaded element (the first met, depth first), else the loaded element itself.
    static constexpr std::string_view kPresetStateTag = "PresetPlugState";
    static const StorageProcessor::StorageItem& WorkStateRoot(const StorageProcessor::StorageItem& loaded);

    // ---- publishing
    void PublishStateCache(bool tellHost);
    // The end of every idle step: a change of the master draw adjuster, the note envelope or the
    // current preset record marks the work state changed (outside loads), then whatever changed
    // is published and the host told.
    void OnIdleEnd();
    // The newest published text; for the host's save only (one reader).
    std::string PublishedText();

    // ---- undo and redo of the active compare slot
    // slot null: the active slot; a slot index outside the slots is refused.
    void AddUndoState(const int* slot);
    // True when a step was loaded.
    bool Undo();
    bool Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    // The main chain delivered the render of the last load: undo and redo work again.
    void RenderFinished() { LoadRenderPending = false; }

    // ---- compare slots
    // Makes the slot active and loads its text; an empty slot takes the current state first.
    void SelectCompareSlot(int index);
    // The active slot's state becomes the slot's text and a step of its history.
    void CopyToCompareSlot(int index);

    // ---- the samples the state refers to
    // The samples in use and those whose identifiers a compare slot's stored state names; what
    // matching them took is added to cost when asked.
    std::set<std::string> GetReferencedSampleIDs(SampleNameMatchCost* cost = nullptr) const;
    // The samples the undo and redo steps of every slot name.
    SampleNameSet SampleNamesInHistory() const;

    // ---- the options file ("save as default config")
    bool SaveOptionFile(std::string* error = nullptr);

    StateParts Parts;

    // Publishing (rebuild flags start set so that the first publication writes everything).
    bool IsConstructed = false;
    bool WorkStateChanged = true;
    bool InterfaceChanged = true;
    bool SamplesChanged = true;
    bool SamplesCheckPending = true;
    std::set<std::string> PublishedSampleIDs;
    std::string WorkPresetText;
    bool PublishGuard = false;
    StateBuilder StateCache;

    // Loading.
    int LoadingDepth = 0;
    // The sample analysis, whose open panel a load closes (its built devices belong to the sound
    // being replaced); may be null.
    SampleToDevices* Analysis = nullptr;
    bool FirstLoadPending = true;
    bool LoadRenderPending = false;
    std::shared_ptr<const LoadState_State> PendingLoad; // the last load asked for
    std::function<bool()> FuncStack_LoadState = [] { return true; };
    // The instance's deferred editor resize to a loaded window size (the main object's); without
    // one a loaded size reaches the editor at once.
    std::function<bool()>* EditorResize = nullptr;

    std::vector<UndoRedo> UndoRedoSlots;
    StateCompare ComparePanel{kCompareSlots};
    SaveOptions OptionsFile;

  private:
    // Applies PendingLoad now or lists it for a later idle step.
    LoadOutcome LoadPending(LoadTiming timing);
    // AddUndoState, the publication telling the host or not.
    void RecordUndoState(const int* slot, bool tellHost);
    void LoadInterfaceFirstPart(const StorageProcessor::StorageItem& root, const std::string& text);
    void LoadWorkState(const LoadState_State& load, const StorageProcessor::StorageItem& root);
    void LoadInterfaceSecondPart(const LoadState_State& load, const StorageProcessor::StorageItem& root);
    void LoadViewLoopLength(const StorageProcessor::StorageItem& item, const std::string& text);
    void LoadDeviceChain(const LoadState_State& load, const StorageProcessor::StorageItem& root);
    // What a load of the element (a slot, a preset, a whole state: its WorkStateRoot) would build,
    // held to the bounds: the devices of its chain, and the wave designer's work of making again the
    // stored waves whose samples the library lacks and library (the library element the load brings
    // first, or null) does not bring.
    struct LoadBounds
    {
        bool DevicesFit = true;
        bool NestedTooDeep = false; // what did not fit: a device nested too deep, not too many devices
        StoredDesignerWork Designer;
        bool Fit() const { return DevicesFit && Designer.Fits(); }
    };
    LoadBounds ChainFits(const StorageProcessor::StorageItem& loaded, const std::string& text,
                         const StorageProcessor::StorageItem* library) const;
    void ConvertOldestForm(const LoadState_State& load, const StorageProcessor::StorageItem& root);
    void LoadGlobalPhase(const StorageProcessor::StorageItem& root, const std::string& text);
    // Loads with a fall-back: on failure the sections read are loaded back from before. A work
    // state beyond the device bound is refused with the notice.
    LoadOutcome LoadGuarded(const LoadState_State& load);
    void LoadHostStateParts(std::string_view text, bool hostStateRestore);
    // A host's state refused for a slot's chain beyond the bound, or for holding nothing a host
    // load reads: the notice that says why, and a new instance's first sound.
    void RefuseChainBeyondBound(const LoadBounds& bounds);
    // The notice of a load refused for a chain beyond the bound; refused names what was not loaded.
    void NoticeChainBeyondBound(std::string_view refused, const LoadBounds& bounds);
    void RefuseUnreadable();
    // The notice of a host state refused for why, and a new instance's first sound.
    void RefuseHostState(const std::string& why);
    // PublishStateCache, with the work state's text when the caller has just written it (taken from
    // it when the work state is published).
    void Publish(bool tellHost, std::string* workState);
    bool AfterUndoRedo(const std::shared_ptr<const std::string>& text);
    UndoRedo& ActiveHistory();
    const UndoRedo& ActiveHistory() const;
    double ConcertPitch() const;
};

} // namespace ZADRIX
