#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "curves/bezier_algos.h"
#include "foundation/point.h"
#include "foundation/stop_check.h"
#include "foundation/storage.h"
#include "framework/graphics/igraphics_structs.h"

namespace ZADRIX
{

class DataPixelBridge;
class IGraphics;
class SimplifyWorker;

// The curve behind every automation lane and drawn curve: points over x and y in
// 0..1, sorted by x, each neighbouring pair joined by a quadratic Bezier segment
// whose control point is stored relative to the pair, with optional rounded corners.
// This is the headless model; drawing and mouse editing build on these members.
class BezierChain
{
  public:
    struct SplinePoint
    {
        static constexpr double kUnsetCoordinate = -1.7976931348623157e308;

        double xperc = 0.0; // 0..1, fraction of the curve's length
        double yperc = 0.0; // 0..1, 0 is the bottom of the curve area
        double bxp = 0.5;   // control x as a fraction of the segment's x span
        double byp = 0.5;   // control y: 0 at the higher end's y, 1 at the lower end's y
        bool fixedx = false;
        bool fixedy = false;
        // Corner cache, refreshed by UpdateSmoothPoints: where the rounded corner leaves
        // the incoming segment (SmoothL), joins the outgoing one (SmoothR), and a point
        // 0.001 closer to the corner on each side giving the tangent direction.
        Point SmoothL{kUnsetCoordinate, kUnsetCoordinate};
        Point SmoothC1{kUnsetCoordinate, kUnsetCoordinate};
        Point SmoothR{kUnsetCoordinate, kUnsetCoordinate};
        Point SmoothC2{kUnsetCoordinate, kUnsetCoordinate};
        bool SmoothValid = true;
        bool deleteable = true;
        std::vector<std::string> strattri; // owner's attribute names; never stored
        std::vector<double> dblattri;      // owner's attribute values; stored
        double smooth = 0.0;               // corner radius in the unit square, 0 = sharp
        void* userdata = nullptr;          // owner data, not owned
        bool transient = false;            // left out of render copies and stored text

        SplinePoint() = default;
        // bxp and byp are clamped to 0..1 (a NaN passes); x and y are taken as given.
        SplinePoint(double x, double y, double bxp_, double byp_, bool fixedx_, bool fixedy_,
                    bool deleteable_, std::vector<std::string> names = {}, std::vector<double> values = {});
    };

    using PointVector = std::vector<std::shared_ptr<SplinePoint>>;

    // An owner's colour for one point, found by its id.
    struct HighLighPoint
    {
        IColor color;
        SplinePoint* point = nullptr; // not owned; dropped when the point leaves the chain
        std::string id;
    };

    // What snapping y to keys needs of a keyboard: the notes of its first and last
    // key. False while the keyboard has no keys.
    class SnapKeyRange
    {
      public:
        virtual ~SnapKeyRange() = default;
        virtual bool NoteRange(double& first, double& last) const = 0;
    };

    // The curve's behaviour flags. Colours, blends and the menu style belong to the
    // drawing side and join this record with the curve editor.
    struct Settings
    {
        bool AllowAddPoint = true;
        bool ClearHoverOnLeave = false;
        bool DropActiveOnLeave = true;
        float PointSizeBase = 1.0f;
        bool AutoPointSize = false;
        bool IndividualPointSize = true;
        float PointSize = 0.8f;
        float LineWidth = 3.0f;
        bool VirtualMidPoints = true;
        bool KeySnap = false;
        bool DoubleClickEdit = true;
        bool ShowPoints = true;
        bool FillPoints = true;
        bool PointOutline = false;
        float PointFillFactor = 1.0f;
        bool ShowLine = true;
        bool ShowGuides = false;
        bool ShowGuidesOnPress = true;
        float LoadPeakY = -1.0f; // when not -1, a loaded curve is shifted so its peak sits here
        bool HighlightFromLineColor = false;
        bool ShowAdjusters = true;
        bool ShowAreaHighlight = true;
        float AdjusterLength = 0.618034f;
        float AdjusterGap = 5.0f;
        float GuideLineWidth = 1.0f;
        bool SmoothEnabled = true;
        bool SmoothLocked = true;
        bool LogScaleSwitchable = false;
        bool LogScale = false; // the only setting kept in the stored text
        bool ContextMenuEnabled = true;
        bool FixedEnds = false;
        bool HoverActivates = true;
        bool HoverSelects = false;
        bool RepairRequested = false; // lets RepairPointChain(false) act; owners set it on length changes
        bool BoundaryDrag = false;
    };

    // Values of MouseAction: what the pointer is on or doing in the curve's editor.
    // 2 and 6 are never used.
    enum MouseActionValue : int
    {
        NoAction = 0,
        OverActivePoint = 1,
        MovingPoint = 3,
        PointHorizontalAdjuster = 4,
        PointVerticalAdjuster = 5,
        VirtualPointFlat = 7,
        VirtualPointVertical = 8,
        OverBezierArea = 9,
        PressedBezierArea = 10,
        RubberBand = 11,
        MultiSelectionOutside = 12,
        MultiSelectionInside = 13,
        SelectionHorizontalAdjuster = 14,
        SelectionVerticalAdjuster = 15,
        HoverSmoothRing = 16,
        DragSmoothRing = 17,
    };
    static constexpr int kNoAction = NoAction;
    // The most points a stored curve brings back; later ones are left out. Far beyond any drawn,
    // fitted or simplified curve, it keeps the cost of a damaged or crafted text in bounds.
    static constexpr size_t kMaxStoredPoints = 10000;
    static constexpr int kOverActivePoint = OverActivePoint;

    BezierChain();
    ~BezierChain();
    BezierChain(const BezierChain&) = delete;
    BezierChain& operator=(const BezierChain&) = delete;

    // --- evaluation: pure functions of a point vector, safe on the audio thread ---

    // y of the curve at x. Reads the corner caches when useSmooth is set, so those
    // must be fresh. Allocates nothing, takes no lock. Drawing code passes its graphics
    // context, which the evaluation does not need.
    static double GetYPercByXPerc(double x, const PointVector* points, bool useSmooth,
                                  IGraphics* graphics = nullptr) noexcept;

    // N evenly spaced samples over x 0..1 into out (resized to N, which is the only
    // allocation). Refreshes the corner caches of points: pass a private copy only.
    // Sample i lies within 1e-12 of GetYPercByXPerc(i / (N - 1)) clamped to 0..1 (NaN
    // where it is NaN): runs of a segment are solved together, in a different order of
    // rounding, and only where that order keeps to the bound.
    static void GetBezierData(std::vector<double>* out, int N, PointVector* points);
    // Samples first..first+count-1 of GetBezierData's N samples (cut to the N), alone: a renderer
    // that writes a few of a very long curve's samples evaluates only those.
    static void GetBezierDataRange(std::vector<double>* out, long long N, long long first, int count,
                                   PointVector* points);

    // Refreshes the corner cache of one point (found by identity), or of every point. The walk over
    // every point asks stop as it goes (a curve of hundreds of thousands of points takes tens of
    // milliseconds); a stopped walk leaves the later caches stale.
    static void UpdateSmoothPoints(const SplinePoint* point, PointVector* points, const StopCheck& stop = {});

    // y at x on the rounded corner at P that runs from L to R.
    static double CubicBezierTangentConnector(Point P, Point L, Point C1, Point C2, Point R,
                                              double x) noexcept;

    // y moved to the centre of the nearest key of a keyboard whose keys run from note
    // lowestNote to highestNote evenly over y 0..1.
    static double KeySnapY(double y, double lowestNote, double highestNote) noexcept;
    // y snapped to the linked keyboard's keys; y itself without keys to snap to.
    double SnapToLinkedKeys(double y) const;
    bool HasSnapKeys() const;

    // --- editing the chain ---

    // Asks stop between its steps and inside its walks; a stopped repair leaves the chain sorted but
    // only partly repaired, for a caller that throws it away.
    void RepairPointChain(bool force, const StopCheck& stop = {});
    PointVector::iterator SafeErase(PointVector::iterator position);
    // SafeErase of every point for which erase is true, in one pass over the chain.
    void EraseWhere(const std::function<bool(const SplinePoint&)>& erase);
    SplinePoint* AddPoint(const SplinePoint& point, bool notify, bool skipSort);
    SplinePoint* AddPoint(double x, double y, double bxp, double byp, bool fixedx, bool fixedy,
                          bool deleteable, std::vector<std::string> names, std::vector<double> values,
                          bool sort);
    void SetFixedStartAndEndPoint(bool startFixedX, bool startFixedY, bool endFixedX, bool endFixedY,
                                  bool fixedEnds);

    // Deep copies (caches, attributes and userdata included) of every point that is
    // not transient, for render workers.
    PointVector GetPointChainCopy() const;
    void CopyTo(BezierChain* target) const;
    // The change test owners run before rendering: false as soon as anything that
    // shapes the rendered curve differs from other.
    bool PointChainsAreEqual(const PointVector* other) const;

    void Update(bool now);
    void OnIdle();

    // Sorts Points by x (stable) and refreshes every corner cache (asking stop as
    // UpdateSmoothPoints does).
    void SortAndRefresh(const StopCheck& stop = {});

    // Owner highlights, by id: the list alone; the editor that shows the chain
    // repaints after a change.
    void AddHighLight(const std::string& id, SplinePoint* point, const IColor& color);
    int HighLightIsThere(const std::string& id) const;
    void DeleteHighLightByID(const std::string& id);

    // The settle step of a selection after a load or a finished gesture: one selected
    // point becomes the active point, two or more get fresh position copies.
    void SettleMultiSelection();

    // --- stored text ---

    // Asks stop as it writes the points; a stopped write is cut short (an empty text).
    std::string PointChainToString(const StopCheck& stop = {}) const;
    static std::string PointToString(const SplinePoint* point);
    static std::string GetDblAttributesStorageString(const SplinePoint* point);
    static SplinePoint StringToPoint(const std::string& text);
    // The same on a point's element of an already parsed text.
    static SplinePoint ReadPoint(const StorageProcessor::StorageItem& item, const std::string& text);
    void StringToPointChain(const std::string& text, bool update, bool repair, bool rescale);
    // The same from the element that holds the chain's text, read where it stands in an already
    // parsed text: a stored curve is never copied out and parsed again.
    void StorageItemToPointChain(const StorageProcessor::StorageItem& element, const std::string& text,
                                 bool update, bool repair, bool rescale);

    // --- curve simplification gesture ---
    //
    // The fits run on a worker of the gesture's own: StartSimplify returns at once,
    // ApplySimplify asks for the fit at the slider's position, and OnIdle puts each
    // finished fit in place of the range, so the curve shows the last result while
    // the next is being fitted. A fit put in place is an edit the owner is told of
    // (EditedFunc); the owner holds its render's ask from the slider's move until then
    // (SimplifyHoldFunc).

    void StartSimplify();
    // The slider moved: the next OnIdle asks the worker for the fit at its position.
    // The owner is told to hold its render's ask until that fit is in place.
    void AskForSimplify();
    void ApplySimplify();
    void EndSimplify(bool apply);
    // Puts the worker's newest finished fit in place; true when it changed the points.
    // OnIdle calls it while the gesture is active.
    bool TakeSimplifyResult();
    // Blocks until the worker has nothing left to do (the tolerance search and any
    // requested fit); the next OnIdle then shows the result.
    void WaitForSimplify();

    // The tolerance that a slider position p in 0..1 stands for.
    double SimplifyTolerance(double p) const;
    // Where the tolerance slider goes for a pointer at (x, y): below the pointer,
    // sized by the layout's root rectangle and kept inside the curve's plane.
    static IRECT SimplifySliderRect(const IRECT& root, float x, float y, const IRECT& plane);

    // --- members ---

    std::string StorageTag = "PointChain";
    std::function<void()> UpdateFunc = [] {};
    bool UpdatePending = false;
    // Told at once of an edit of the points that an editor made (a gesture, a key, a menu entry),
    // which the update (UpdatePending) and the owner's change tracking (UserInteracted) take up only at
    // the owner's next idle step: the owner asks for what the edit changes as it is made. A simplify
    // fit is told as OnIdle puts it in place.
    std::function<void()> EditedFunc = [] {};
    // Told with true as the simplify slider asks for a fit (AskForSimplify) and with false once every
    // fit asked for is in place and told (EditedFunc), or never will be: the gesture ended or started
    // again, which drops the worker. The fit is made on a worker and put in place by a later idle
    // step, so the owner asks for its render at the slider's move and holds the ask until the false.
    std::function<void(bool)> SimplifyHoldFunc = [](bool) {};
    std::function<SplinePoint*(SplinePoint*)> RemoteAddPointEditFunc = [](SplinePoint* p) { return p; };
    std::function<SplinePoint*(SplinePoint*)> RemoteMovePointEditFunc = [](SplinePoint* p) { return p; };
    std::function<SplinePoint*(SplinePoint*)> RemoteDeletePointEditFunc = [](SplinePoint* p) { return p; };
    std::function<PointVector*(PointVector*)> RemoteLoadPointChainEditFunc = [](PointVector* v) { return v; };
    std::function<double(double)> RemoteSnapYFunc = [](double y) { return y; };
    bool UserInteracted = false;
    struct Settings Settings;
    PointVector Points;
    DataPixelBridge* Bridge = nullptr; // x mapping to samples and pixels; not owned
    double XRange[2] = {0.0, 1.0};
    double YRange[2] = {1.0, 0.0};

    // The keys y snaps to when KeySnap is on; set by the editor that links a keyboard.
    const SnapKeyRange* SnapKeys = nullptr;
    std::vector<HighLighPoint> HighLights;

    // Editing state shared with the curve editor. Every pointer refers to a point of
    // Points (or VirtualPoint) and is cleared by SafeErase before that point leaves.
    int MouseAction = kNoAction;
    SplinePoint* ActivePoint = nullptr;
    SplinePoint* LastActivePoint = nullptr;
    SplinePoint* AreaPoint = nullptr;
    float MoveSpeed = 1.0f;
    std::vector<SplinePoint*> MultiSelection;
    std::vector<SplinePoint> SelectionCopies; // index i is the copy of MultiSelection[i]
    std::vector<SplinePoint*> Companions;
    SplinePoint VirtualPoint;
    SplinePoint* LeftBoundaryPoint = nullptr;
    SplinePoint* RightBoundaryPoint = nullptr;
    double LeftEdgeX = 0.0;
    double RightEdgeX = 1.0;
    bool MenuOpen = false;

    // Simplification state.
    bool SimplifyActive = false;
    bool RemoveToleranceControl = false;
    bool SimplifyApplyPending = false;
    bool SimplifyHeld = false;       // SimplifyHoldFunc was told true and not false since
    double TolerancePosition = 0.02; // the slider's stored value, 0..1
    double MinTolerance = 0.0;
    double MaxTolerance = 0.1;
    std::vector<Point> RecordedPoints;
    std::unique_ptr<SimplifyWorker> Simplifier; // fits RecordedPoints while a gesture is active
    PointVector SimplifySourcePoints;
    int SimplifyFirstIndex = -1;
    int SimplifyLastIndex = -1;

  private:
    // The fits asked for are in place or dropped: the owner lets go of its hold.
    void LetGoOfSimplify();
};

} // namespace ZADRIX
