// The small editor of the preset browser in which the user names and tags a preset before it is
// written: one text input per editable column (Name, Author, Tags) and a button that writes it.
// Shown over the browser's top row for a new preset, or anchored over the selected row for an
// existing one; a click anywhere else closes it without writing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "browser/file_browser.h"
#include "ui/plane.h"
#include "ui/tables/variable.h"
#include "ui/widgets/button.h"

namespace ZADRIX
{

class PresetManager;
struct Hub;
class IGraphics;

class PresetPanel
{
  public:
    enum Mode : int
    {
        kNone = 0,
        kNewPreset = 1,
        kExistingPreset = 2
    };
    static constexpr int kMaxNameLength = 100; // characters of each input

    // One field row: a column's name and the text its input edits.
    struct AttributeMod
    {
        std::string Name;
        std::string Text;
        Variable Input;
    };

    explicit PresetPanel(PresetManager* owner) : Owner(owner) {}
    PresetPanel(const PresetPanel&) = delete;
    PresetPanel& operator=(const PresetPanel&) = delete;

    // Builds the backdrop, the frame, one input per editable column of the browser and the
    // button. The style is the caller's: its corner radius is changed and it stays so.
    void Construct(Hub* hub, const std::string& name, PlaneStyle* style);
    void Show(bool show, bool anchored);
    void SetBounds();
    void SetModeFromContext();
    // The button's label ("New" or "Update") and whether it takes clicks.
    void UpdateButtons();
    // Writes the preset named in the first field row (the button's action).
    void UpdatePreset();
    void Attach(IGraphics* g, int z);
    void Remove(IGraphics* g);

    // Whether the panel is open (its controls may stay attached until the next idle step).
    bool IsShown() const { return !Backdrop.Hidden; }
    // The field row of a column; null when there is none.
    AttributeMod* Field(const std::string& column);

    Hub* HubPtr = nullptr;
    std::weak_ptr<FileBrowser::FileItem> TargetRow;
    int CurrentMode = kNone;
    std::vector<std::shared_ptr<AttributeMod>> FieldRows;
    Button SaveButton;
    Plane PanelBox;
    Plane Backdrop;
    PlaneStyle* Style = nullptr;
    PresetManager* Owner = nullptr;
    bool Anchored = true;

  private:
    // The target row, or null (clearing the reference) when it is gone.
    std::shared_ptr<FileBrowser::FileItem> Target();
};

} // namespace ZADRIX
