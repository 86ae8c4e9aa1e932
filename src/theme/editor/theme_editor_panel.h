// The theme editor: a floating panel inside the editor window that shows the
// theme engine as a node graph (base colours on the left, output keys on the
// right, connections between them), with Save, Save As, Load, Reset, Debug Red
// and close buttons, the global offsets and a preview of the colour clipboard.
// The engine lives below the user interface; the panel only shows and edits it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/graphics/igraphics_structs.h"
#include "theme/color_manager.h"
#include "theme/editor/color_selector.h"
#include "theme/editor/theme_global_controls.h"
#include "theme/editor/theme_nodes.h"
#include "ui/plane.h"
#include "ui/tables/var_table.h"
#include "ui/tables/variable.h"

namespace ZADRIX
{

struct Hub;
class IGraphics;

class ThemeEditorPanel final : public ColorManagerView
{
  public:
    // The panel's parts for a panel rect in an editor whose smaller side is side.
    struct Bounds
    {
        Bounds(const IRECT& panel, float side, float baseListWidth, float outputListWidth);
        float Header;     // height
        IRECT Graph;      // below the header
        IRECT BaseColumn; // search field on top, list below
        IRECT OutputColumn;
        IRECT BaseSearch, BaseList, OutputSearch, OutputList;
        float RowHeight;
        IRECT Grip;
        IRECT Buttons[5]; // Save, Save As, Load, Reset, Debug Red
        IRECT Close;
        IRECT ClipboardPreview;
        IRECT GlobalControls; // shown only when wider than 100
        IRECT BaseSplitter, OutputSplitter;
    };

    // Seeds nothing: the engine holds its own content.
    ThemeEditorPanel(Hub* hub, ColorManager& manager);
    ~ThemeEditorPanel();
    ThemeEditorPanel(const ThemeEditorPanel&) = delete;
    ThemeEditorPanel& operator=(const ThemeEditorPanel&) = delete;

    // Opens the panel, or asks the next idle step to close it.
    std::function<void()> ToggleUIFunc;
    void Attach(IGraphics& g);
    void UpdateBounds();
    void UpdateListVars() override;
    void OutputColorsChanged() override;
    void RemoteFunctions();
    // The panel's idle work; the hub's idle list runs it at every idle step.
    void OnIdle();
    void ShowColorSelector(std::shared_ptr<ZadrixColor> color, int stopIndex, const IRECT& anchor);

    bool IsOpen() const { return Panel.Control != nullptr; }
    // The layout rect of the first row of the list whose node has the name;
    // all zero when there is none.
    IRECT GetBaseNodeRect(const std::string& name) const;
    IRECT GetOutputNodeRect(const std::string& name) const;
    // Whether the list has a row of that name that its search hides.
    bool BaseRowHidden(const std::string& name) const;
    bool OutputRowHidden(const std::string& name) const;
    // The unit of the node graph: a tenth of the editor's smaller side (a
    // fifth of the panel's width without an editor).
    float Unit() const;
    // Moves the panel by (dx, dy): drags on the node graph.
    void MovePanel(float dx, float dy);
    void RepaintLists();

    // A white board with light grey squares under every transparent preview.
    static void DrawCheckerboard(IGraphics& g, const IRECT& rect, float cell);

    Hub* PanelHub = nullptr;
    ColorManager* Manager = nullptr;
    VarTable BaseList;
    VarTable OutputList;
    Variable SearchBase;
    Variable SearchOutput;
    std::string BaseSearch;
    std::string OutputSearch;
    GraphLayer Graph;
    ColorSelectorPlane Selector;
    bool SelectorShown = false;
    Plane Resizer;
    Plane SaveButton, SaveAsButton, LoadButton, ResetButton, DebugRedButton, CloseButton;
    GlobalControlsPlane GlobalControls;
    ResizeHandle BaseSplitter{true};
    ResizeHandle OutputSplitter{false};
    Plane ClipboardPreview;
    bool CenterPanel = true;
    float BaseListWidth = 0.38f;
    float OutputListWidth = 0.4f;
    Plane Panel;
    std::function<void()> OnIdleFunc;
    bool CloseRequested = false;
    bool HideSelectorRequested = false;
    bool RedrawParity = true;

  private:
    void AddButton(Plane& button, const char* id, const char* label, std::function<void()> action);
    void DrawPanel(IGraphics& g, const IRECT& r);
    void DrawClipboardPreview(IGraphics& g, const IRECT& r);
    void SyncList(VarTable& list, bool bases);
    void DetachAll();
    void ReattachOnTop(Plane& plane);
    void HideSelector();

    std::function<void()> mSearchChanged;
    std::vector<IRECT> mBaseRowRects, mOutputRowRects; // last laid out; a change redraws the graph
    // The hub's idle list holds a function that must not outlive the panel.
    std::shared_ptr<ThemeEditorPanel*> mAlive = std::make_shared<ThemeEditorPanel*>(this);
};

} // namespace ZADRIX
