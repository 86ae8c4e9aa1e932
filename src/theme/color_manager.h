#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/point.h"
#include "foundation/stable_list.h"
#include "framework/graphics/igraphics_structs.h"
#include "theme/zadrix_color.h"

namespace ZADRIX
{

class IGraphics;

// What the engine tells the panel that shows it. The panel lives in a layer
// above the engine and registers itself in ColorManager::View.
class ColorManagerView
{
  public:
    // The lists of base colours or output keys changed: rows to add or remove.
    virtual void UpdateListVars() = 0;
    // Every output was recomputed: the output list redraws when it is shown.
    virtual void OutputColorsChanged() = 0;

  protected:
    ~ColorManagerView() = default;
};

// One named source gradient of a theme.
struct BaseColorWrapper
{
    std::string Name;
    float Angle = ZadrixColor::kDefaultAngle; // degrees; kept equal to Color->Angle
    std::shared_ptr<ZadrixColor> Color;       // null: outputs fed from here keep their colour
    bool DebugRed = false;                    // the node's debug view is on
    ZadrixColor SavedColor;                   // the colour shown before the node's debug view
    bool GlobalDebugRed = false;              // the panel's Debug Red view recoloured this base
    ZadrixColor GlobalSavedColor;             // the base's own colour before that view
};

// One output key: a named slot that receives its computed colour and hands it
// to the member it is bound to.
struct OutputGraphNode
{
    std::string_view Name;         // text the engine keeps, or the caller's that outlives the engine
    ZadrixColor Color;             // members link here: the node never moves once added
    ZadrixColor* Target = nullptr; // not owned; null for keys that exist only in the editor
};

// An edge from a base colour to an output key; offsets in percent.
struct GraphConnection
{
    std::string BaseName;
    std::string OutputName;
    float Saturation = 0.f;
    float Brightness = 0.f;
};

// The bases and connections of a theme as the engine holds them.
struct ColorGraph
{
    std::vector<BaseColorWrapper> BaseColors;
    std::vector<GraphConnection> Connections;
};

// Spaces, tabs and line breaks trimmed from both ends of search; an empty
// search matches everything, otherwise every space-separated word must occur in
// name, compared without regard to ASCII case.
bool MatchesSearch(std::string_view name, const std::string& search);

// The theme engine of one instance: base colours, output keys bound to colour
// members, and the connections between them. UpdateAllOutputs derives every
// output from its base through saturation and brightness offsets and writes it
// into the bound member. Names need not be unique: a lookup takes the first
// match in list order. User-interface thread only.
//
// An engine that took a theme every instance starts from (AdoptTheme) reads its
// bases and connections from that one copy until something may change them:
// every call that hands them out to be changed gives the engine its own first.
class ColorManager
{
  public:
    struct Theme; // theme/color_theme.h

    // The interface of the palette set-up and of theme texts. Does nothing (and
    // answers empty text) without a manager.
    class api
    {
      public:
        explicit api(ColorManager* manager) : Manager(manager) {}

        void ClearBaseColors();
        // The bound members keep their colour, and their links to the freed
        // output nodes are cut first.
        void ClearOutputColors();
        void AddOutputColor(const std::string& key, ZadrixColor* member);
        // Merges the theme's bases and connections into the engine.
        void LoadTheme(const Theme& theme);
        // Reads text as theme code, merges it, and makes it the reset text.
        void LoadTheme(const std::string& text);
        // The theme code of the engine's bases and connections, with each
        // base's own colour where a debug view shows another.
        std::string SaveTheme() const;
        // The same as a theme, before it is written as text.
        Theme SaveThemeObject() const;

        ColorManager* Manager = nullptr;
    };

    // The outcome of a theme file operation, shown by the panel.
    struct FileStatus
    {
        std::string Text; // empty: nothing to show
        bool Failed = false;
    };

    static constexpr int kMaxStops = IPattern::kMaxStops;
    // A base's Angle when the debug view is global.
    static constexpr float kDebugAngle = 45.f;
    static constexpr const char* kColorFileExtension = ".zadrixcolor";
    // What the Save button writes into the skins folder, before the extension.
    static constexpr const char* kSaveFileStem = "ZadrixColorTheme";

    // Seeds the demonstration theme and makes its text the reset text.
    ColorManager();
    ~ColorManager();
    ColorManager(const ColorManager&) = delete;
    ColorManager& operator=(const ColorManager&) = delete;

    // ---- model
    void AddBase(const std::string& name, float angle);
    void AddOutput(const std::string& name);
    void UpdateAllOutputs();

    // The bases and connections (the engine's own from the first call that may change them).
    std::vector<BaseColorWrapper>& BaseColors() { return OwnGraph().BaseColors; }
    const std::vector<BaseColorWrapper>& BaseColors() const { return Graph().BaseColors; }
    std::vector<GraphConnection>& Connections() { return OwnGraph().Connections; }
    const std::vector<GraphConnection>& Connections() const { return Graph().Connections; }
    // Whether the bases and connections are still those of an adopted theme.
    bool SharesGraph() const { return mShared != nullptr; }

    // A theme every instance starts from, as an engine holds it after loading it: the bases and
    // connections (shared until changed) and the output keys with the colours derived for them
    // (copied, each bound to target(k) for the k-th key). The outputs replace the engine's, and
    // every bound member takes its output's colour and links to it, as UpdateAllOutputs leaves
    // them.
    // The outputs' names are kept as views: their text must outlive the engine.
    void AdoptTheme(std::shared_ptr<const ColorGraph> graph, const StableList<OutputGraphNode>& outputs,
                    const std::function<ZadrixColor*(size_t)>& target);

    BaseColorWrapper* GetBase(const std::string& name);
    const BaseColorWrapper* GetBase(const std::string& name) const;
    OutputGraphNode* GetOutput(const std::string& name);
    // The first connection into the output key: the one that feeds it.
    GraphConnection* GetFeedingConnection(const std::string& output);
    const GraphConnection* GetFeedingConnection(const std::string& output) const;
    // The colour a base stands for in a saved theme: its own colour, not the
    // debug gradient that a debug view shows in its place.
    static const ZadrixColor& RealColor(const BaseColorWrapper& base);

    // ---- one colour as text ("45|#ff000000:0|#ffffffff:1"), for copy and paste
    static std::string SerializeColor(const ZadrixColor& color);
    static bool DeserializeColor(const std::string& text, ZadrixColor& color);

    // ---- node-graph edits (each ends in UpdateAllOutputs where colours change)
    void StartConnectionDrag(const std::string& base);
    void EndConnectionDrag(const std::string& output);
    void CancelConnectionDrag();
    // Sets the base's angle and its colour's.
    void SetBaseAngle(const std::string& base, float angle);
    // Sets the offsets of the connection that feeds the output; false when none does.
    bool SetConnectionSaturation(const std::string& output, float saturation);
    bool SetConnectionBrightness(const std::string& output, float brightness);
    // Moves a stop to position p (0..1), keeps the stops ordered and apart, and
    // returns the stop's new index (or index when nothing was moved).
    int MoveStop(const std::string& base, int index, float p);
    // Adds a white stop at p; false when the base has no room for one.
    bool AddStop(const std::string& base, float p);
    // Removes a stop unless it is the last; false when nothing was removed.
    bool RemoveStop(const std::string& base, int index);
    // The node's debug view: on, the base shows the red-to-green gradient while
    // its own colour waits in SavedColor; off, it gets it back.
    void ToggleBaseDebugRed(const std::string& base);
    // The panel's Debug Red view over the bases and outputs the searches match.
    void ToggleDebugRed(const std::string& baseSearch, const std::string& outputSearch);
    // The internal colour clipboard and the ".zadrixcolor" file on the system's.
    void CopyBaseColor(const std::string& base);
    // False when there was nothing to paste.
    bool PasteBaseColor(const std::string& base);

    // Stops ordered by offset, each strictly above the one before (raised by
    // 0.001 up to 1, then the one before lowered). moved names the stop whose
    // identity the caller follows; it goes first among equal offsets, or last
    // at 1, so that it keeps its position. Returns its new index (-1 for none).
    static int SortAndSeparateStops(std::vector<IColorStop>& stops, int moved);
    // The red-to-green gradient of the debug views.
    static ZadrixColor DebugColor(float angle);
    // A linear gradient from (0, 0) to (100, 0) holding the first 16 stops.
    static IPattern StopsPattern(const std::vector<IColorStop>& stops);
    static std::vector<IColorStop> StopsOf(const IPattern& pattern);

    // ---- theme files (served from the panel's idle work)
    // The Save button: the theme into the skins folder.
    FileStatus SaveToSkinsFolder();
    // Opens the file dialog for a pending Save As or Load request.
    void ServeFileRequests(IGraphics& g);
    // What the dialogs chose (empty: cancelled); performed by ServeDialogResults.
    void OnSaveAsChosen(const std::string& path);
    void OnLoadChosen(const std::string& path);
    // Performs the chosen Save As or Load; done at a later idle pass than the choice.
    void ServeDialogResults();
    // Writes the theme to path (the extension appended unless path holds it).
    FileStatus SaveThemeFile(std::string path);
    FileStatus LoadThemeFile(const std::string& path);
    // Back to ResetThemeCode: all bases go, then that theme is loaded.
    void Reset();
    // The theme code Reset goes back to: the text the last LoadTheme(text) read, or the engine as
    // it was at the last KeepResetTheme, written out the first time it is asked for.
    const std::string& ResetThemeCode();
    // The engine as it is now becomes what Reset goes back to; its text waits until asked for.
    void KeepResetTheme();
    // What Reset goes back to is the theme make() builds, which is what the engine holds now
    // (made again and written when first asked for).
    void KeepResetTheme(Theme (*make)());
    void SetResetThemeCode(std::string text);

    // ---- model (the bases and connections: BaseColors(), Connections())
    StableList<OutputGraphNode> OutputColors; // only appended to or emptied
    float GlobalSaturation = 0.f;             // percent, added to every connection's
    float GlobalBrightness = 0.f;
    ZadrixColor ClipboardColor;
    bool ClipboardColorValid = false;
    bool OutputsChanged = false; // consumed by the panel's idle work
    class api api
    {
        this
    }; // the type and the member share the name

    // ---- theme texts and files
    std::string SkinExtension = "zskin"; // without the dot
    std::function<std::string()> GetSkinFolder = [] { return std::string(); };
    bool SaveAsRequested = false;
    bool LoadRequested = false;
    FileStatus LastFileStatus;

    // ---- the reset theme: its text, or the kept theme it is written from when first asked for
    std::string ResetText;
    std::unique_ptr<Theme> ResetTheme;
    Theme (*MakeResetTheme)() = nullptr;

    // ---- debug views
    bool DebugRedOn = false;
    std::string DebugRedBackup;

    // ---- node-graph state
    std::string ConnectionDragBase;
    // The loose end of the dragged connection, in editor coordinates.
    Point ConnectionDragPoint{std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
    bool ConnectionDragActive = false;
    std::string SelectedBase;
    int SelectedStop = -1;

    ColorManagerView* View = nullptr; // the panel, while one exists

  private:
    const ColorGraph& Graph() const { return mShared ? *mShared : mOwn; }
    // The engine's own bases and connections, copied from the shared ones first.
    ColorGraph& OwnGraph();
    // Removes every output key, cutting the links of the members bound to them.
    void DropOutputs();
    // A copy of the text that lives until the outputs are dropped.
    std::string_view KeepName(std::string_view name);
    void RefreshLists();
    void SeedDemonstrationTheme();
    // The skins folder, or why there is none usable (relative to the working folder).
    bool UsableSkinFolder(std::string& folder, FileStatus& refusal) const;

    struct PendingChoice
    {
        bool Pending = false;
        std::string Path;
    };
    PendingChoice mSaveAsChoice;
    PendingChoice mLoadChoice;
    std::shared_ptr<const ColorGraph> mShared; // null once the engine holds its own
    ColorGraph mOwn;
    StableList<std::string> mOutputNames; // the names of the outputs the engine added
    // Dialog completions check it: they may come after the engine is gone.
    std::shared_ptr<ColorManager*> mAlive = std::make_shared<ColorManager*>(this);
};

} // namespace ZADRIX
