#pragma once

#include <string>

#include "foundation/storage.h"

namespace ZADRIX
{

// Which sections of a whole-instrument state text a save writes or a load reads.
struct StateSections
{
    bool Interface = false;       // the options and view settings of the main window
    bool Preset = false;          // the work state: the sound itself
    bool SampleLibrary = false;   // the stored samples
    bool OnlyUsedSamples = false; // saving with SampleLibrary: only the samples in use
};

// The four combinations the instrument saves with.
inline constexpr StateSections kWorkStateText{false, true, false, true}; // undo steps, compare slots
inline constexpr StateSections kInterfaceText{true, false, false, false};
inline constexpr StateSections kPresetStateText{false, true, true, true}; // a saved preset
inline constexpr StateSections kWholeStateText{true, true, true, true};   // the options file

// And the loads.
inline constexpr StateSections kPresetLoad{false, true, true, false}; // presets, the initial sound
inline constexpr StateSections kWholeLoad{true, true, true, false};   // compare slots, options file
inline constexpr StateSections kUndoLoad{false, true, false, false};  // undo and redo
// The three parts of a host's state, loaded one after the other.
inline constexpr StateSections kLibraryLoad{false, false, true, false};
inline constexpr StateSections kWorkStateLoad{false, true, false, false};
inline constexpr StateSections kInterfaceLoad{true, false, false, false};

// One load of a state text: the text, its parsed tree and what to read of it.
struct LoadState_State
{
    LoadState_State() = default;
    LoadState_State(std::string text, StateSections sections, bool comingFromUndoRedo);
    // The same with the tree a reader has built of text already (a preset's state, which its
    // worker parsed): taken as it is.
    LoadState_State(std::string text, StorageProcessor::StorageItem parsed, StateSections sections,
                    bool comingFromUndoRedo);

    std::string Storage;
    StorageProcessor::StorageItem SI; // positions into Storage
    bool Interface = false;
    bool Preset = false;
    bool SampleLibrary = false;
    bool ComingFromUndoRedo = false; // shown in the load dump only
    // The host's own restore: the host sets its parameters itself, so the load leaves them alone.
    bool HostStateRestore = false;
    // What the notice of a load refused for its chain names as not loaded.
    const char* Origin = "A sound";
};

} // namespace ZADRIX
