// Everything about presets: the browser over the user presets folder and the factory presets
// held in memory, the work preset, the preset panel, the preset strip of the main window and the
// file operations on presets and preset folders. Everything runs on the idle thread under the main
// object's lock, except the browser's attribute reader, which its scan worker calls, and the read of
// a large preset file, which has a worker of its own. Loading does not apply a preset at once: it
// leaves the preset's state in PlugStateText and raises PlugStateLoadPending, which the main
// object's idle step serves.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/file_browser.h"
#include "plugin/engine/render_request.h"
#include "presets/preset_attributes.h"
#include "presets/preset_file_load.h"
#include "presets/preset_panel.h"
#include "presets/preset_strip.h"
#include "presets/work_preset.h"
#include "theme/zadrix_color.h"
#include "ui/plane.h"
#include "ui/tables/variable.h"
#include "ui/widgets/button.h"

namespace ZADRIX
{

struct Hub;
class IGraphics;

class PresetManager
{
  public:
    using WorkPreset = ZADRIX::WorkPreset;
    using PresetPanel = ZADRIX::PresetPanel;
    using PresetRemoteControl = ZADRIX::PresetRemoteControl;
    using Attribute = PresetAttribute;
    using FileItem = FileBrowser::FileItem;

    // A factory preset: its name and its whole document.
    struct HardcodePreset
    {
        HardcodePreset(std::string name, std::string text)
            : Name(std::move(name)), Text(std::make_shared<const std::string>(std::move(text)))
        {
        }
        HardcodePreset(std::string name, std::shared_ptr<const std::string> text)
            : Name(std::move(name)), Text(std::move(text))
        {
        }
        std::string Name;
        std::shared_ptr<const std::string> Text;
    };

    enum FactoryMode : int
    {
        kFactoryOff = 0,
        kFactoryMixed = 1,
        kFactoryOnly = 2
    };

    // The colours of the browser's buttons, the panel and the strip, each with the palette key
    // the editor construction links it to (none: never linked).
    struct Colors
    {
        Colors();
        ZadrixColor RemotePrevBG;      // "Presets.Remote.Prev.BG"
        ZadrixColor RemoteNextBG;      // "Presets.Remote.Next.BG"
        ZadrixColor NavButtonBG;       // "Presets.NavButton.BG": the strip's arrow buttons
        ZadrixColor NavButtonBorder;   // "Presets.NavButton.Border"
        ZadrixColor NavButtonArrow;    // "Presets.NavButton.Arrow"
        ZadrixColor RemoteNameBG;      // "Presets.Remote.Name.BG"
        ZadrixColor RemoteNameText;    // "Presets.Remote.Name.Text"
        ZadrixColor RemoteSaveBG;      // "Presets.Remote.Save.BG"
        ZadrixColor RemoteSaveBorder;  // "Presets.Remote.Save.Border"
        ZadrixColor RemoteSaveText;    // "Presets.Remote.Save.Text"
        ZadrixColor AddPresetBG;       // "Presets.AddPreset.Button.BG"
        ZadrixColor AddPresetBorder;   // "Presets.AddPreset.Button.Border"
        ZadrixColor AddPresetText;     // "Presets.AddPreset.Button.Text"
        ZadrixColor PanelBG;           // "Presets.Panel.BG"
        ZadrixColor PanelBorder;       // "Presets.Panel.Border"
        ZadrixColor PanelVarText;      // "Presets.Panel.Var.Text"
        ZadrixColor PanelVarBG;        // "Presets.Panel.Var.BG"
        ZadrixColor PanelVarBorder;    // "Presets.Panel.Var.Border"
        ZadrixColor PanelVarTEText;    // "Presets.Panel.Var.TE.Text"
        ZadrixColor PanelVarTEBG;      // "Presets.Panel.Var.TE.BG"
        ZadrixColor PanelVarTEBorder;  // "Presets.Panel.Var.TE.Border"
        ZadrixColor PanelButtonText;   // "Presets.Panel.NewButton.Text"
        ZadrixColor PanelButtonBG;     // "Presets.Panel.NewButton.BG"
        ZadrixColor PanelButtonBorder; // "Presets.Panel.NewButton.Border"
        ZadrixColor ActionText;        // "Presets.Action.Text"
        ZadrixColor ActionBG;          // "Presets.Action.BG": the inline options' backdrop
        ZadrixColor ActionBorder;      // "Presets.Action.Border"
        ZadrixColor EditBG;            // "Presets.Button.Edit.BG"
        ZadrixColor EditBorder;        // none
        ZadrixColor EditText;          // none: the edit button's text
        ZadrixColor AddFolderBG;       // "Presets.AddFolder.BG"
        ZadrixColor AddFolderBorder;   // "Presets.AddFolder.Border"
        ZadrixColor AddFolderText;     // "Presets.AddFolder.Text"
        ZadrixColor TextEntryBG;       // "Presets.Variable.TE.BG"
        ZadrixColor TextEntryBorder;   // "Presets.Variable.TE.Border"
        ZadrixColor TextEntryText;     // "Presets.Variable.TE.Text"
        ZadrixColor DeleteBG;          // "Presets.Button.Delete.BG"
        ZadrixColor DeleteBorder;      // none
        ZadrixColor DeleteText;        // none
        ZadrixColor FactoryBG;         // "Presets.FactoryPresets.BG"
        ZadrixColor FactoryBorder;     // "Presets.FactoryPresets.Border"
        ZadrixColor FactoryText;       // "Presets.FactoryPresets.Text"
        ZadrixColor PencilIcon;        // none
        ZadrixColor TrashIcon;         // none
        ZadrixColor ChipIcon;          // none
    };
    // The links of Colors to palette keys, for the editor construction's one loop.
    struct PaletteLink
    {
        ZadrixColor Colors::*Member;
        const char* Key;
    };
    static const std::vector<PaletteLink>& PaletteLinks();

    PresetManager();
    ~PresetManager();
    PresetManager(const PresetManager&) = delete;
    PresetManager& operator=(const PresetManager&) = delete;

    // ---- documents and names
    std::string MakePreset(const std::string& state, const std::string& author,
                           const std::string& tags) const;
    static std::string GetPresetData(const std::string& path);
    static std::string GetPresetAttribute(const StorageProcessor::StorageItem* tree, const std::string& text,
                                          const std::string& element);
    std::string MakePresetFileType() const;
    std::string MakePresetFileName(const std::string& name, bool withExtension) const;
    // The browser's current folder joined with the name and the extension.
    std::filesystem::path MakePresetPath(const std::string& name) const;
    // <Documents>/Zadrix/<ProductName>Presets; empty without a Documents folder.
    std::filesystem::path PresetsFolder() const;
    // Makes the presets folder when it is missing: when the browser is first shown or a preset
    // or folder is first written, never when an instance is merely made (a host's plug-in scan).
    bool EnsurePresetsFolder();

    // ---- the store (idle thread)
    void SetStandardRootFolder(bool refresh);
    std::string GetRootFolder() const;
    std::string GetCurrentFolder() const;
    // A state's stored folders, each taken only when it lies inside the presets folder; a folder
    // from elsewhere falls back to the presets folder.
    void RestoreFolders(const std::string& root, const std::string& current);
    // A user preset larger than a host state may be (HostStateHandOver::kMaxQueuedBytes) is
    // refused before anything is read; one larger than kLoadInBackgroundBytes is read on a worker
    // and applied by the idle step, which then does what the load of a smaller one does at once. A
    // file that grows past kLoadInBackgroundBytes while this thread reads it goes to the worker too.
    // A pick never waits for the read of an earlier one. A file that cannot be read, is empty, holds
    // no preset or grows past the bound is refused, at once or once its worker has read it: a
    // refused pick leaves the work preset as it was (its binding back, once the worker's read is
    // refused) and the list's selection on its row, and says why, in the strip and in the hub's
    // notice.
    void LoadPreset(FileItem& row);
    // The idle step's load of PlugStateText was refused for its chain beyond the bound (whose notice
    // the load gives) or failed: the work preset goes back to what it was before the pick, and the
    // strip says why.
    void StateLoadRefused(bool tooManyDevices);
    // The idle step has loaded PlugStateText: the pick's binding stands.
    void StateLoaded() { WorkBeforePick.reset(); }
    // The work preset the sound was loaded with, which the state keeps and a host saves: until a
    // pick's load is applied, the one before the pick.
    const WorkPreset& LoadedWorkPreset() const { return WorkBeforePick ? *WorkBeforePick : Work; }
    // The sound was changed since it was loaded: the work preset it was loaded with is altered.
    void MarkAltered();
    // Stops the browser's scan and a preset read in flight and waits for their workers.
    void StopWorkers();
    // The strip's notice of a refused load, while the work preset is as it was when the load was
    // refused (a load, a save or a change of the sound ends it); empty otherwise.
    std::string LoadNoticeText() const;
    // The notice of a refused load is over: the strip names the work preset again, whatever it is
    // bound to later.
    void EndLoadNotice();
    // False, with nothing changed (file, list, work preset), when the row is a factory preset,
    // the name is no single path component, something that is not a preset file is in the way,
    // a preset is in the way and overwrite is off, or the file cannot be written. A replaced
    // preset goes to the trash once the new document is safely written.
    bool SavePreset(FileItem& row, const std::string& state, bool overwrite);
    // Moves the row's file to the trash and detaches the work preset; factory rows stay.
    void DeletePreset(FileItem& row, bool refresh);
    // Rewrites the row's preset from the current sound; a factory preset becomes a user preset of
    // the same name in the current folder.
    void UpdatePreset(FileItem& row);
    // Moves a preset file that a save replaced to the trash; the work preset stays as it is.
    bool RetirePresetFile(const std::filesystem::path& path) { return TrashFile(path); }
    // Refused (false) for a name that is no single path component or is taken.
    bool MakeFolder(const std::string& name);
    bool RenameFolder(const std::string& newName, const std::filesystem::path& folder);
    bool DeleteFolder(const std::filesystem::path& folder);
    void OnIdle();
    // Selects the previous or next preset row of the browser, which loads it, and asks for its
    // audition while the browser plays on select: the strip's arrows and the arrow keys.
    void SelectAdjacent(bool next);
    // Selects the listed row of a preset without loading it, or rescans to select it.
    void SelectRowQuietly(const FileItem& row);
    // The work preset's row selected quietly (none when it is not listed), and no pick of the user's
    // left for a listing to select: the strip's save writes into the selected row.
    void SelectWorkPresetRow();
    // Whether the item is a row the file table lists now.
    bool IsListed(const FileItem* item) const;

    // ---- factory presets
    // Replaces the browser's in-memory files by the presets AddHardcodedPresets returns.
    void AddHardCodePresets();
    // Lists in-memory rows only (Only), disk rows only (Off) or both (Mixed), keeps the mode and
    // adds the factory presets again; with refresh, rescans.
    void SetShowFactoryPresets(int mode, bool refresh);
    // The browser's two listing switches for a mode, without adding presets or rescanning.
    void ApplyFactoryPresetMode(int mode);

    // ---- the browser (user-interface thread); preset_browser_editor.cpp
    void Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect, PlaneStyle* style,
                   LayoutRect* parent, bool registerNode, bool reserved);
    void RemoteFunctions();
    int Attach(IGraphics* g, int z);
    void Remove(IGraphics* g);
    void Hide(bool hidden);
    bool IsHidden() const { return MainPlane.Hidden; }
    void UpdateInlineOptions(IGraphics* g);
    void HidePanel(bool folder, bool inMemory);
    void UpdatePresetInputFields(FileItem& row);
    void InitView();
    // The attribute reader of one row; runs on the browser's scan worker.
    void ReadRowAttributes(FileItem& row);
    // Whether a folder name is being typed into one of the two folder inputs.
    bool FolderTextEntryOpen() const;

    // ---- members, in the order the parts rely on
    Hub* HubPtr = nullptr;
    Colors Colours;
    std::array<float, 3> BorderWidths{1.f, 1.f, 1.f}; // add-preset, new-folder, factory control
    PresetRemoteControl RemoteControl;
    std::string ProductName = "Pelvonar";
    int CurrentVersion = 1;
    std::string FolderNameText;
    bool ListenOnClickActive = true;
    std::string PlugStateText;
    // PlugStateText parsed, when the worker that read it parsed it: the load takes it with the text.
    std::optional<StorageProcessor::StorageItem> PlugStateTree;
    bool PlugStateLoadPending = false;
    // The ask for the render of PlugStateText, held until the state is loaded (which asks for its
    // own) or refused.
    RenderRequest::Hold LoadAsked;
    bool AuditionRequested = false;
    int FactoryPresetMode = kFactoryMixed;
    WorkPreset Work{this};
    Variable NewFolderInput;
    Variable RenameFolderInput;
    Button AddPresetButton;
    Plane EditPanel; // the backdrop of the inline options
    Button EditPresetButton;
    Button DeletePresetButton;
    Button DeleteFolderButton;
    Button NewFolderButton;
    Button RenameFolderButton;
    Button FactoryPresetsButton;
    PlaneStyle EditPanelStyle = DefaultPlaneStyle();
    PlaneStyle FactoryButtonStyle = DefaultPlaneStyle(); // set by the owner before Construct
    PresetPanel Panel{this};
    // Fills PlugStateText with the instrument's state for a save.
    std::function<void()> SendPlugState = [] {};
    bool PanelRemovalPending = false;
    std::string AttributeStopTag = "PresetHeader";
    // Extra browser columns read from a preset's state; called on the scan worker.
    std::function<std::vector<Attribute>(const StorageProcessor::StorageItem&, const std::string&)>
        AddPresetAttributes = [](const StorageProcessor::StorageItem&, const std::string&)
    { return std::vector<Attribute>{}; };
    std::function<std::vector<HardcodePreset>()> AddHardcodedPresets = []
    { return std::vector<HardcodePreset>{}; };
    // The size unit of the browser's rows and texts.
    std::function<float()> GetTextSize;
    // The main window's length selectors as the "Length" column shows lengths; the owner updates
    // it when they change, and LengthAndNoteReader(LengthSelectors) reads it on the scan worker.
    LengthDisplaySettings LengthSelectors;
    // The heads of stored presets the attribute reader has read, by path, size and time.
    PresetHeadCache HeadCache;
    // Declared before the browser: its scan worker, joined when the browser goes, reads them.
    Plane MainPlane;
    FileBrowser Browser;
    // A preset file of more bytes than this is read and taken apart off the idle thread. Smaller
    // ones (every factory preset, most user presets) load at once: that takes a few milliseconds.
    static constexpr std::uintmax_t kLoadInBackgroundBytes = std::uintmax_t{4} << 20;
    // The read of a large preset file, applied by the idle step.
    PresetFileLoad BackgroundLoad;
    // The picked sound's ask for its render while its file is read: an offline block waits for it.
    RenderRequest::Hold ReadAsked;
    // Sees every stop question of a preset file's read and parse, on the worker and on this
    // thread, with the stage that asks (a test acts at a chosen one). Set before a load.
    StopCheck::Watcher WatchLoadStops;
    // A picked row as the work preset names it: a factory preset by its name with the preset
    // extension, a user preset by its file's path.
    struct PickedRow
    {
        bool IsRam = false;
        std::filesystem::path Path;
    };
    // A refused load's notice, the work preset's stored text when it was refused and the row that
    // was refused.
    struct LoadNotice
    {
        std::string Text;
        std::string WorkPresetWhenRefused;
        PickedRow Row;
    } Notice;
    // The work preset before a pick bound it to the preset being loaded, until that load is applied
    // or refused: the sound is still the one it names.
    std::optional<WorkPreset> WorkBeforePick;
    int StripStep = -1; // -1 none, 1 next, anything else previous
    FileItem* PendingUpdateRow = nullptr;
    std::array<IRECT, 3> FactoryModeHitRects{};
    bool DeletePresetArmed = false;
    bool DeleteFolderArmed = false;
    // The icons' SVG texts as shipped, read once; drawn recoloured.
    std::map<std::string, std::string> IconTexts;

  private:
    enum class Refusal
    {
        TooLarge,   // larger than a state may be, or grown past that while it was read
        Unreadable, // no regular file (a FIFO, a device), gone, or a read error
        Empty,
        NoPreset, // no preset state found in it (none there, or its parse refused the text)
        TooManyDevices,
        LoadFailed, // its load failed part-way (memory ran out) and was undone
    };
    // A pick refused: the strip's notice (the reason, then the name) and, for all but the device
    // bound, whose notice the state's load gives, the hub's. The work preset is left as it is, and
    // the browser shows it selected again.
    void RefusePick(Refusal why, const PickedRow& row);
    PickedRow PickOf(const FileItem& row) const;
    // The listed row of a pick; null when the file table does not list it.
    VarTable::VarPtr ListedRow(const PickedRow& row) const;
    // The work preset bound to the picked row, the binding before it kept until its load is done.
    void BindPick(const FileItem& row);
    // The binding before the pick back, once its load is refused.
    void UnbindPick();
    // What a load takes from a document, applied: the header's author and tags (placeholders
    // without them), the state to load at the next idle step, and the row (when it is listed)
    // fills the panel's fields and is selected.
    void ApplyLoadedDocument(PresetDocumentParts parts, FileItem* row);
    // A finished read of a large preset, applied while the work preset still names its file.
    void ApplyBackgroundLoad();
    // A row's file moved to the trash without touching the work preset.
    bool TrashFile(const std::filesystem::path& path);
    // Writes the document (and a line feed) to a hidden file beside the target, then moves any
    // old file at the target to the trash and renames the new one into place.
    bool WritePresetFile(const std::filesystem::path& target, const std::string& document);
    // A rescan of the current folder, selecting select afterwards when given.
    void Rescan(const std::filesystem::path& select);
    // A listing that lets the browser fall back to valid folders, once the presets folder exists.
    void RequestListing(const std::filesystem::path& select = {});
    // An icon of the bundle drawn in a colour, centred in rect.
    void DrawIcon(IGraphics& g, const IRECT& rect, const char* file, ZadrixColor& colour, float scale,
                  float opacity);
    void ConstructFolderButtons(PlaneStyle* style);
    // A delete button of the inline options: armed by one click, acting on the next.
    void ConstructDeleteButton(Button& button, const std::string& id, PlaneStyle* style, bool& armed,
                               const char* icon, std::function<void()> act);
    void OpenFolderEntry(Variable& input, std::function<void(const std::string&)> done);
    // Hides both folder inputs and gives the new-folder button back.
    void CloseFolderInputs();
    void CloseAbandonedFolderInputs();
    void InstallBrowserCallbacks();
    void ConstructButtons(PlaneStyle* style);
    void ConstructFolderControls(PlaneStyle* style);
    void DrawFactoryControl(IGraphics& g, const IRECT& r);
    void ClickFactoryControl(float x, float y);
};

} // namespace ZADRIX
