#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "curves/bezier_chain.h"
#include "curves/editor/tag_system.h"
#include "framework/graphics/igraphics_resources.h"
#include "framework/graphics/igraphics_structs.h"
#include "theme/zadrix_color.h"
#include "ui/context_menu.h"
#include "ui/image_manager.h"
#include "ui/plane.h"
#include "ui/plane_style.h"

namespace ZADRIX
{

struct Hub;
class IGraphics;
class IControl;
class KeyBoard;
class Variable;

// The plane-based editor of one curve: it paints the chain (line, fill, handles,
// highlights, selection frame, adjusters, tags), maps it to pixels through the
// plane and an optional bridge, and edits it with the mouse, the keyboard and its
// context menu. The points and the editing state live in the chain, which an
// owner's model keeps; the editor borrows it and must not outlive it.
class CurveEditor
{
  public:
    using SplinePoint = BezierChain::SplinePoint;
    using PointVector = BezierChain::PointVector;

    // The drawing side of the chain's settings.
    struct Look
    {
        Look();
        IBlend PointBlend; // filled points and guides; Construct sets its weight to 0.35
        ZadrixColor ActiveColor;
        ZadrixColor AdjusterColor;
        ZadrixColor PointColor;
        ZadrixColor LineColor;
        ZadrixColor SegmentHighlightColor;
        ZadrixColor FillColor;
        PlaneStyle MenuStyle; // the context menu and the tolerance slider
    };

    // Scales of the size unit (GetTextSize factors) and fixed sizes used throughout.
    static constexpr float kHandleRadiusFactor = 0.7f; // r = 0.7 x GetTextSize(PointSize)
    static constexpr float kMenuWidthUnits = 3.f;
    static constexpr float kMenuRowUnits = 1.5f;

    explicit CurveEditor(BezierChain& chain);
    ~CurveEditor();
    CurveEditor(const CurveEditor&) = delete;
    CurveEditor& operator=(const CurveEditor&) = delete;

    // Sets the plane up (the arguments of Plane::ConstructAndRegister), installs the
    // callbacks, loads the icons and builds the tolerance slider.
    void Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                   const PlaneStyle* style, LayoutRect* layoutRect, bool registerNode, bool reserved);
    // Appends the twelve callbacks to the plane's remote lists.
    void RemoteFunctions();
    // The owner's idle work: the chain's update and simplify steps, the tags'
    // polling and the removal of a finished gesture's slider.
    void OnIdle();
    void RePaint();
    // After a move of the pointer: while only the hover changed and the editor draws whole pixels
    // a unit, the plane is drawn again where the hover was when it was last drawn and where it is
    // now; else all of it.
    void RePaintHover();

    // --- units ---
    float TextSize(float factor) const; // factor x the editor's text-size unit
    float HandleRadius() const;         // r

    // --- mapping (curve fractions and pixels) ---
    float Perc2PX(double x) const;
    double PX2Perc(float px) const;
    double UnclampedPX2Perc(float px) const;
    double PercToPY(double y) const; // curve y to pixel y
    double PYToPerc(double py) const;
    double GetYPercByPX(double px, IGraphics* g) const;
    bool LogWarpOn() const;

    // --- drawing ---
    void Draw(IGraphics& g, IControl& c, Plane& p, const IRECT& r);
    void DrawBezierLines(IGraphics& g, bool stroke, const IPattern* pattern, const float* width,
                         double fromPx, double toPx, const IRECT* area);
    void DrawPoints(IGraphics& g);
    IRECT GetPointRect(const SplinePoint* p) const;
    void DrawCircleShape(const SplinePoint* p, IRECT rect, const IColor& color, float thickness,
                         const IBlend& blend, bool filled, float scale);
    void DrawBezierHighlight(IGraphics& g, bool firstPass);
    IRECT GetBezierArea(const SplinePoint* p, bool fullHeight) const;
    IRECT GetBezierPointRect(const SplinePoint* p) const;
    void DrawWorkAreaBounds(IGraphics& g, const IRECT& planeRect);
    // True while the picture depends on the pointer only through HoverPicture: no selection, no
    // gesture, no menu, no insertion point, no guides.
    bool HoverOnly() const;
    // What follows the pointer in the picture: the work-area border around it, the hovered segment
    // and its dot, the active point's handle and adjusters, the hover label with its leader and
    // the active point's own label, each with the shadow it casts. Empty: none of them shows.
    IRECT HoverPicture(IGraphics& g);
    void AddHighLight(const std::string& id, SplinePoint* point, const IColor& color);
    int HighLightIsThere(const std::string& id) const;
    void DeleteHighLightByID(const std::string& id);
    // Releases cached drawings (the editor closed or its scale changed).
    void DropCachedDrawings();

    // --- point sizing ---
    void SetPointSizeAutomatic();
    double GetMinSplinePointDistance(const PointVector& points) const;
    double GetIndividualAutomaticSizeNorm(const SplinePoint* p) const;

    // --- selection frame and adjusters ---
    void UpdateSelectionArea(bool force);
    IRECT GetExpandedSelectionAreaRect() const;
    void DrawSelectionArea(IGraphics& g);
    IRECT GetAdjusterRect(const IRECT& rect, int kind, int length) const;
    void DrawAdjusters(IGraphics& g, const IRECT& rect, bool fixedX, bool fixedY);

    // --- mouse and keys ---
    void GetMouseOverAction(float x, float y);
    SplinePoint* XYIsInBezierArea(float x, float y, bool unused, int* slot, float tolerance);
    int GetSplinePointSlotLeftOfCoords(double xf, double yf, bool skipEnds, const PointVector* list) const;
    bool SetMoveSpeed(float x, float y);
    void MovePointFromUI(SplinePoint* p, float dx, float dy, bool lockX, bool lockY, float speed);
    void MoveBezierPointFromUI(SplinePoint* p, float dx, float dy);
    // The plane's handlers; public so that tests and owners can drive them.
    void OnMouseOver(float x, float y);
    void OnMouseDown(float x, float y, const IMouseMod& mod);
    void OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod);
    void OnMouseUp(float x, float y, const IMouseMod& mod);
    void OnMouseDouble(float x, float y, const IMouseMod& mod);
    void OnResize();
    void OnMouseOut();
    bool OnKeyDown(const IKeyPress& key);

    // --- context menu and point commands ---
    void OpenContextMenu(float x, float y);
    ContextMenu::Menu GetContextMenu(float x, float y);
    void SmoothPoints(float dx, float dy);
    bool SnapKeysY(bool force);
    void SelectAll();
    void DeselectAll();
    void DeleteSelectedPoints();
    void DeletePoint(SplinePoint* p, bool force);
    SplinePoint* AddPointFromUI(float x, float y);
    // Starts the simplify gesture and shows its slider below the pointer.
    void StartSimplify();

    // --- multi-selection transforms ---
    void MakeMultiSelection(bool rebuild);
    void UpdateInitSelectionArea();
    void GetMultiTransFormAction();
    void TransformMultiSelection();
    void TransformMSP(IRECT& target);
    void HandleBoundaryDrag();
    void MoveMSPToYPerc(double y);
    void MoveMultiSelectionByPerc(double dx, double dy);

    // --- members ---
    BezierChain& Chain;
    Hub* HubPtr = nullptr;
    Plane CurvePlane;
    Look Colors;
    TagSystem Tags;
    std::function<void(IGraphics&, const IRECT&, const IBlend&)> DrawSmoothFeather;
    std::vector<ContextMenu::MenuPoint> ExtraMenuPoints;
    ImageManager::Image* FeatherIcon = nullptr;
    ImageManager::Image* KeySnapIcon = nullptr;
    KeyBoard* LinkedKeyBoard = nullptr; // keys y snaps to; not owned
    std::unique_ptr<Variable> ToleranceVariable;
    std::function<void()> ToleranceChanged; // the slider's change callback

    // Pixel state of the selection (the chain keeps which points are selected).
    IRECT SelectionArea;
    IRECT InitialSelectionArea;
    IRECT SelectionRegionRect;
    IRECT LastTransformRect;
    int SelectionRegion = 0;
    float MinSelectionSize = 0.001f; // pixels
    bool SmoothDragActive = false;

  private:
    // The linked keyboard's note range, as the chain's key snapping reads it.
    class LinkedKeys : public BezierChain::SnapKeyRange
    {
      public:
        explicit LinkedKeys(const CurveEditor& editor) : Editor(editor) {}
        bool NoteRange(double& first, double& last) const override;

      private:
        const CurveEditor& Editor;
    };
    LinkedKeys KeyRange{*this};

    // After a gesture, a key or a menu entry: an edit it left for the chain's update or its owner's
    // change tracking is told to the owner at once (BezierChain::EditedFunc).
    void TellEdited();
    bool Attached() const;
    IRECT PlaneRect() const;
    IRECT EditorRect() const;
    float BlendWeight() const;
    bool LeftDown() const;
    // A point's position in pixels.
    Point PixelOf(const SplinePoint* p) const;
    void ReSort();
    void Finish();
    void ResetBoundaryState();
    void DropMultiSelection();
    // Index of p in the chain's points (found by x, then identity), or -1.
    int IndexOf(const SplinePoint* p) const;
    void KeepEdge(double e, SplinePoint*& boundary);
    void ClipEdge(double a, double b);
    void SnapPoint(SplinePoint* p, bool& changed);
    void DrawDoubleArrow(IGraphics& g, const IRECT& r);
    void RefreshSizeFactors() const;

    // Per-point size factors, recomputed when positions or sizes change.
    struct SizeFactorCache
    {
        std::vector<std::tuple<const SplinePoint*, double, double>> positions;
        std::unordered_map<const SplinePoint*, double> factors;
        float r = -1.f;
    };
    mutable SizeFactorCache SizeFactors;

    // Rendered handles (halo and shape) by size, colour and kind.
    struct HandleDrawing
    {
        ILayerPtr halo;
        ILayerPtr shape;
    };
    std::map<std::tuple<int, int, int32_t, int32_t, int32_t, int32_t, int, int, int>, HandleDrawing> Handles;
    float HandlesScale = 0.f;

    // The last lines drawn, each by a key of everything its picture is made of: a repaint that
    // moves no line (a hover, a selection mark) draws the picture again instead of stroking it.
    struct DrawnLine
    {
        std::uint64_t Key = 0;
        ILayerPtr Layer;
    };
    std::vector<DrawnLine> Lines;

    // The hover picture when the plane was last drawn, and whether only the hover followed the
    // pointer then.
    IRECT DrawnHover;
    bool DrawnHoverOnly = false;
    // How far the shadow of the curve's layer reaches, in editor units.
    float ShadowReach(const IGraphics& g) const;
};

} // namespace ZADRIX
