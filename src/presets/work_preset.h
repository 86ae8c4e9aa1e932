// The preset the instrument stands on: the user file or factory preset it was last loaded from or
// saved to, whether the sound changed since, and the author and tags the preset panel shows. It is
// stored with the instrument state (never inside a preset file) and read back by every state load.
#pragma once

#include <filesystem>
#include <string>

namespace ZADRIX
{

class PresetManager;

class WorkPreset
{
  public:
    explicit WorkPreset(PresetManager* owner) : Owner(owner) {}

    // The path of a preset bound to nothing, as stored and as restored without a selected row.
    static constexpr const char* kNoPath = "-";

    // "<Path>", "<IsAltered>", "<IsRam>", "<Author>", "<Tags>", in this order; the path of a
    // preset bound to nothing is kNoPath.
    std::string WorkPresetToString() const;
    // Restores the fields from the stored text and rebinds the browser: the preset the text names
    // is bound and the browser selects its row (none while it is not listed); a text that names
    // none is bound to the selected row. A factory preset without a file brings the factory
    // presets back into the list. A pick still being read no longer decides what a save records.
    void StringToWorkPreset(const std::string& text);
    // "-" when detached or when a user preset's file is gone, else the stem of Path.
    std::string GetName() const;
    // A factory preset always exists; a user preset when something is at Path. A path that is
    // not absolute names no preset (never the host's working folder).
    bool DoesExist() const;
    // Path empty, IsRam and IsAltered false; author and tags stay.
    void Detach();

    PresetManager* Owner = nullptr;
    // A user preset's full path; a factory preset's name with the preset extension; empty
    // when detached.
    std::filesystem::path Path;
    bool IsRam = false;
    bool IsAltered = false;
    std::string Author = "Author";
    std::string Tags = "Tags";
};

} // namespace ZADRIX
