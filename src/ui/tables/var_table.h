#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "curves/data_pixel_bridge.h"
#include "framework/graphics/igraphics_structs.h"
#include "theme/zadrix_color.h"
#include "ui/data_pixel_bridge_plane.h"
#include "ui/layout_manager.h"
#include "ui/plane.h"
#include "ui/plane_style.h"

namespace ZADRIX
{

struct Hub;
class IGraphics;

// A list or tree of rows inside one plane: value rows (a name and a Variable)
// and rows with any plane of the owner's making, laid out along one axis,
// scrolled through a pixel bridge, selected, pressed, dragged to a new place
// and, with plus rows, offered for insertion. Reports to its owner only
// through its function members and the Changed flag.
class VarTable
{
  public:
    struct Var;
    using VarPtr = std::shared_ptr<Var>;
    using VarList = std::vector<VarPtr>;

    // One list of child rows; a row has one or more, one of them current.
    struct SubChain
    {
        VarList Vars; // display order; may transiently hold empty pointers
        std::string Name = "init";
    };

    struct Var
    {
        // The root and separators: no plane.
        Var();
        // def: what a command-click restores, 1.0 on, 0.0 off.
        Var(const std::string& name, bool& target, bool mouseActive, double def);
        Var(const std::string& name, int32_t& target, bool mouseActive, double min, double max, double def,
            int decimals);
        Var(const std::string& name, float& target, bool mouseActive, double min, double max, double def,
            int decimals);
        Var(const std::string& name, double& target, bool mouseActive, double min, double max, double def,
            int decimals);
        Var(const std::string& name, std::function<void()>& function);
        Var(const std::string& name, std::shared_ptr<Plane> plane, bool mouseActive, bool isPlus);
        Var(const Var& other) = default;
        Var& operator=(const Var& other) = default;

        std::shared_ptr<Plane> RowPlane; // empty for the root and separators
        bool IsVariableRow = false;
        float NameFraction = 0.5f;
        bool UseOwnNameFraction = false;
        std::string Name = "<init>";
        bool FitsText = false;
        bool SplitRow = false;
        IRECT Rect{0.f, 0.f, 0.f, 0.f}; // from the last layout
        bool IsPlus = false;
        double WidthScale = 1.0;
        double HeightScale = 1.0;
        double HeightFactor = 1.0; // extent along the axis in rows
        bool Hidden = false;
        bool IsSeparator = false;
        bool MouseActive = false;
        std::vector<std::shared_ptr<SubChain>> SubChains;
        std::weak_ptr<SubChain> CurrentSubChain;
        std::weak_ptr<Var> Parent;

        // The current child list; null only when an owner took every list away.
        VarList* CurrentList() const;
        // The binding kind of a value row's Variable, 0 for other rows.
        int32_t BindingKind() const;

      private:
        void InitChains();
        template <class T>
        void MakeValueRow(const std::string& name, T& target, int32_t kind, bool mouseActive, double min,
                          double max, double def, int decimals);
    };

    struct VariableAndRect
    {
        IRECT Rect;
        std::weak_ptr<VarTable::Var> Var;
    };

    struct Settings
    {
        bool AnyButtonOnRows = false;
        bool SelectOnClick = true;
        bool DragReorder = false;
        bool PlusRows = false;
        std::string PlusToolTip; // what a plus row says while the pointer rests on it
        float CrossInset = 0.f;
        bool FitRowsToTable = false;
        bool FitTextSize = true;
        float RowPitch = 1.f;
        float WheelSpeed = 1.f;
        std::vector<ZadrixColor> Palette{
            ZadrixColor(IColor(255, 0x48, 0x23, 0x9f)), ZadrixColor(IColor(255, 0x0e, 0xb4, 0xa0)),
            ZadrixColor(IColor(255, 0x00, 0x75, 0xec)), ZadrixColor(IColor(255, 0x61, 0xc2, 0x79))};
        ZadrixColor RowColor{COLOR_RED};
        ZadrixColor LineColor{COLOR_GREEN};
        ZadrixColor SelectedLineColor{COLOR_GREEN};
    };

    // The plane of the plus rows: one a table, shared by all of them; it draws at the rect it is
    // given and answers a press on the row the table marks pressed.
    class VarPLus : public Plane
    {
      public:
        void Construct(Hub* hub, const std::string& name, int index, const IRECT* rect,
                       const PlaneStyle* style, LayoutRect* parent, bool registerNode, bool reserved,
                       VarTable* owner);
        void RemoteFunctions();

        Hub* PlusHub = nullptr;
        VarTable* OwnerTable = nullptr; // reached only while OwnerAlive says the table lives
        std::weak_ptr<VarTable*> OwnerAlive;
    };

    VarTable();
    ~VarTable();
    VarTable(const VarTable&) = delete;
    VarTable& operator=(const VarTable&) = delete;

    void Construct(Hub* hub, const std::string& name, int index, const IRECT* rect, const PlaneStyle* style,
                   LayoutRect* parent, bool registerNode, bool reserved);

    // --- rows and tree
    VarPtr AddVar(bool mouseActive, const std::string& name, bool* target, double def);
    VarPtr AddVar(bool mouseActive, const std::string& name, int32_t* target, double min, double max,
                  double def, double decimals);
    VarPtr AddVar(bool mouseActive, const std::string& name, float* target, double min, double max,
                  double def, double decimals);
    VarPtr AddVar(bool mouseActive, const std::string& name, double* target, double min, double max,
                  double def, double decimals);
    VarPtr AddVar(bool mouseActive, const std::string& name, std::function<void()>* function);
    VarPtr AddVar(const std::string& name, std::shared_ptr<Plane> plane, int index, VarPtr parent,
                  bool select, bool isPlus);
    VarPtr AddVar(const Var& row, int index, VarPtr parent, bool select, bool isPlus);
    void AddSeperator(float widthScale, float heightScale);
    void DeleteVar(VarPtr row, bool keepFollowingPlus);
    void Clear();

    void GetAllChildren(VarList* out, const VarList* rows) const;
    void GetAllParents(VarList* out, const VarPtr& row) const;
    bool IsChildOf(const VarPtr& ancestor, const VarPtr& candidate) const;
    bool IsChildOfHidden(const VarPtr& row) const;
    bool VarExists(const std::weak_ptr<Var>& row) const;
    VarPtr PlaneToVar(const Plane* plane, const VarList* rows) const;
    // No row when no top-level row has the name.
    Var* GetVariableByName(const std::string& name) const;
    void RepairParentsOfVar(const VarPtr& row, VarList* rows);
    void Hide(bool hide);

    // --- layout and drawing
    void UpdateVarRects();
    std::vector<VariableAndRect> GetVariableRects(const IRECT& content, VarList* top,
                                                  std::vector<VariableAndRect>* out, VarList* rows,
                                                  double* position);
    IRECT GetTableRect() const;
    void UpdateDPB();
    void UpdateTextStyle(IGraphics& g, const IRECT& nameArea);
    void Attach(IGraphics* g, int z);

    // --- interaction
    void RemoteFunctions();
    void SetSelection(const VarPtr& row, bool notify);
    void ResetSelection();
    void SetOneSelectedOrFirstOrLast(const VarPtr& row, bool fromFirst);
    void MoveSelection(int step, bool wrap, bool notify);
    void MoveSelectedItemInView();
    void SetDragTarget(float x, float y);
    bool IsDraggedOnItself() const;
    void UpdateDragItem_OnIdle();
    void OnIdle();
    void AddPlus(int index, const VarPtr& parent);

    // The laid-out row under a point (edges inclusive), or none.
    VarPtr RowAt(float x, float y) const;
    // A split row's value area: the right-hand share of its rectangle.
    IRECT ValueArea(const Var& row, const IRECT& rect) const;
    VarList& TopLevel() const { return *Root->CurrentList(); }

    Hub* TableHub = nullptr;
    std::weak_ptr<Var> PreviousSelected;
    std::weak_ptr<Var> Selected;
    std::weak_ptr<Var> Hovered;
    Plane TablePlane;
    std::function<void(VarPtr)> SelectFunc = [](VarPtr) {};
    VarPtr Root;
    VarPtr RootAlias; // kept for owners
    std::vector<VariableAndRect> VarRects;
    std::function<void(float, float, VarPtr, int)> PlusClickFunc = [](float, float, VarPtr, int) {};
    std::function<void(IGraphics&, const IRECT&)> PlusDrawFunc = [](IGraphics&, const IRECT&) {};
    DataPixelBridge ScrollBridge;
    DataPixelBridgePlane ScrollBridgePlane{ScrollBridge}; // the plane through which it receives events
    std::function<ZadrixColor()> GetChildBGColorFunc = [] { return ZadrixColor(COLOR_RED); };
    float LineWidth = 2.f;
    float NameFraction = 0.5f;
    float RowHeight = 0.f; // 0: set by the first layout
    float ScrollMargin = 0.1f;
    bool DrawRowPlanes = true;
    bool MouseEnabled = true;
    IText Text;
    int CachedTopCount = 0;
    bool Dragging = false;
    bool Changed = false;
    Settings TableSettings;
    std::function<void()> AfterReorderFunc;
    std::function<void()> BeforeChangeFunc;
    // Asked before a dropped row moves into parent's current list (the root's for the top level):
    // false keeps every row where it was. Empty: every move is taken.
    std::function<bool(const VarPtr& moved, const VarPtr& parent)> AcceptMoveFunc;
    bool UpdateRectsOnIdle = false;
    std::function<IRECT(VarPtr)> GetSubItemRect;
    std::weak_ptr<Var> DropTarget;
    int DropMode = 0; // 0 none, 1 between rows, 2 onto a row's sub item
    int DropIndex = -1;
    bool DropPending = false;
    std::function<void()> VarRectUpdateFunc = [] {};
    std::weak_ptr<Var> Pressed;

  private:
    struct LayoutKey
    {
        IRECT Content;
        float RowHeight = -1.f;
        float RowPitch = 0.f;
        float CrossInset = 0.f;
        bool Horizontal = false;
        size_t Rows = 0;
        uint64_t TreeHash = 0;
        bool operator==(const LayoutKey&) const = default;
    };
    struct TextKey
    {
        IRECT Area;
        std::string Font;
        float Size = 0.f;
        uint64_t NamesHash = 0;
        bool operator==(const TextKey&) const = default;
    };

    float Radius() const;
    bool IsHorizontal() const { return ScrollBridge.Horizontal; }
    Plane& BridgePlane() const { return *ScrollBridgePlane.BridgePlane; }
    // The bridge plane's rectangle (the table's before Construct made the bridge plane).
    IRECT BridgeRect() const
    {
        return ScrollBridgePlane.BridgePlane ? ScrollBridgePlane.BridgePlane->Layout->Rect
                                             : TablePlane.Layout->Rect;
    }
    size_t PruneAndHash(VarList& rows, uint64_t& hash);
    struct PaintState
    {
        IGraphics& G;
        IControl& Control;
        IRECT TableRect;
        VarPtr Selected;
        bool Ghost = false;
        float MouseX = 0.f;
        float MouseY = 0.f;
        size_t Cursor = 0; // position in VarRects of the row being painted
    };
    void DrawTable(IGraphics& g, IControl& c, const IRECT& r);
    void OnTableResize(IGraphics& g, IControl& c, const IRECT& r);
    void WalkLayout(const IRECT& content, VarList& rows, std::vector<VariableAndRect>& out, double& position);
    void PaintRow(PaintState& state, const VarPtr& row, bool child, double depth);
    void PlaceAndDrawPlane(PaintState& state, Var& row, IRECT position);
    void DrawConnector(PaintState& state, const VarPtr& row, size_t index, double m);
    void ForwardToBridge(int event, float x, float y, float dx, float dy, const IMouseMod& mod);
    void DeleteVarImpl(const VarPtr& row, bool keepFollowingPlus, bool emptyOtherChains);
    bool PlaneDrawable() const { return !TablePlane.Hidden; }
    void RepaintTable();

    // Rows and their planes may outlive the table (owners hold them too): what
    // they call back into the table goes through this, emptied at destruction.
    std::shared_ptr<VarTable*> Self = std::make_shared<VarTable*>(this);
    std::function<void()> RepaintHook();
    friend class VarPLus;
    std::shared_ptr<VarPLus> mPlusPlane; // built with the first plus row

    LayoutKey CachedLayout;
    bool LayoutValid = false;
    TextKey CachedText;
    float CachedTextSize = 0.f;
    bool TextValid = false;
};

} // namespace ZADRIX
