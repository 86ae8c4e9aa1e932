#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "foundation/host_timing.h"
#include "foundation/storage.h"
#include "framework/graphics/igraphics_structs.h"

namespace ZADRIX
{

// The mapping between a data range of N samples and a pixel span along one axis of
// the bridge's rectangle, with zoom, scroll and a gliding release. Headless: the
// plane that delivers pointer events (DataPixelBridgePlane, ui/) calls the On*
// handlers with what it observed and provides the rectangle.
class DataPixelBridge
{
  public:
    // The stored view; the tags of its text carry the same names.
    struct View
    {
        double Z = 1.0;   // the data's pixel span divided by the extent E (1: data fills the rectangle)
        double PSP = 0.0; // fraction of the rectangle where data position 0 lies
        double PEP = 1.0; // fraction of the rectangle where data position N lies
        double DS = 0.0;  // data fraction at the left (horizontal) or bottom (vertical) edge
        double DE = 1.0;  // data fraction at the right (horizontal) or top (vertical) edge
    };

    DataPixelBridge();
    DataPixelBridge(const DataPixelBridge&) = delete;
    DataPixelBridge& operator=(const DataPixelBridge&) = delete;

    // Points the data size at the bridge's own 100 samples, stops any glide and sets
    // the initial view.
    void Construct();

    // The bridge's rectangle in pixels: its plane's layout rectangle once constructed
    // with a plane, else the one set here.
    void SetRect(const IRECT& rect) { Rect = rect; }
    IRECT GetRect() const { return RectSource ? RectSource() : Rect; }

    int32_t GetDataSize() const noexcept { return DataSize ? *DataSize : 0; }

    void InitView(bool notify, bool callInit);
    // Places data d0 at pixel p0 and d1 at p1; raw skips the limits and the owner's filter.
    void ShowDataFromToIn(double d0, double d1, double p0, double p1, bool notify, bool raw);
    void MoveCurrentView(float startShift, float endShift, bool notify);
    // Zooms by dx or dy percent (across the axis) and puts the grabbed data fraction
    // under the pointer.
    void AdjustView(float x, float y, float dx, float dy);
    void MakeDragFly(float x, float y, double velocityX, double velocityY, bool notify);
    void OnIdle();
    double PixelDistanceToDataDistance(double pixels) const;
    void ShiftPointInViewByPX(double a, double b, bool notify);

    // The data's start and end pixels along the axis.
    double DataStartPixel() const noexcept { return FractionToPixel(CurrentView.PSP); }
    double DataEndPixel() const noexcept { return FractionToPixel(CurrentView.PEP); }
    // The data position at a pixel along the axis and back.
    double PixelToData(double pixel) const noexcept;
    double DataToPixel(double data) const noexcept;

    // The data's pixel span along the axis, across the whole rectangle; clipped to
    // the rectangle unless unclipped.
    IRECT GetPixelViewRect(bool unclipped) const;
    // The unclipped span the whole data covers in the initial view; the view stays
    // as it is, a glide ends.
    IRECT GetInitPVR();
    // Whether the current view still counts as the initial one.
    bool IsVirgin(float tolerance);
    // The scroll-bar thumb of a vertical bridge; a horizontal one has none.
    IRECT GetScrollBarRect() const;

    std::string DataPixelBridgeToString() const;
    // Restores the view from the elements directly below item, a node of a tree built
    // from text. A view that is incomplete or not finite is refused for the initial one.
    void StringToDataPixelBridge(const StorageProcessor::StorageItem& item, const std::string& text,
                                 bool notify);

    // Pointer events, as the bridge's plane delivers them. left and right are the
    // buttons held; moved tells whether the pointer left the drag threshold.
    void OnMouseDown(float x, float y, bool left, bool right);
    void OnMouseDrag(float x, float y, float dx, float dy, bool left, bool right);
    void OnMouseUp(float x, float y, bool left, bool right, bool moved, double velocityX, double velocityY);
    void OnMouseDblClick(float x, float y, bool left, bool right);
    void OnMouseWheel(float x, float y, float delta, bool shift);
    void OnMouseWheelEnd();
    void OnResize();

    bool ViewChangedSincePress() const noexcept;

    // --- owner hooks; never empty ---
    std::function<void()> Update = [] {};
    std::function<void()> InitFunc = [] {};
    std::function<void(View*)> CorrectViewFunc = [](View*) {};
    std::function<void(View*)> CorrectViewFuncOnRelease = [](View*) {};
    std::function<void()> ViewChangedByUserFunc = [] {};
    // The glide's clock in nanoseconds; tests replace it.
    std::function<int64_t()> Clock;

    View CurrentView;
    View PressView;
    bool WheelGestureOpen = false;
    double GrabFraction = std::numeric_limits<double>::lowest();

    bool LeftDrag = true;
    bool RightDrag = true;
    bool MouseWheelZoom = false;
    bool FlyEnabled = true;
    bool WheelZoomAllowed = false;
    bool WheelScroll = true;
    int32_t MouseWheelZoomSpeed = 50;
    double FixedZoom = -1.0; // above 0: the only zoom gestures produce
    bool Locked = false;
    bool Horizontal = true;
    bool Inverted = true; // vertical axis only: data runs upward
    bool InvertZoom = false;
    bool PinToStartMargin = false;
    float StartMargin = 0.1f; // fractions of E left free around the data in the initial view
    float EndMargin = 0.1f;
    float MinSamplesPerPixel = 0.01f;
    float MinZoom = 0.25f;
    float MinVisible = 0.25f; // fraction of the rectangle the data must keep covering
    bool SnapBack = false;
    int32_t* DataSize = nullptr; // N; the owner points it at its own length in samples
    // The instance's follower, whose rate those samples are at; null where the data are no
    // instance's samples. Not owned.
    const HostTimingSource* Timing = nullptr;

    bool Flying = false;
    double GlideVelocityX = 0.0; // pixels per millisecond
    double GlideVelocityY = 0.0;
    double GlidePositionX = 0.0;
    double GlidePositionY = 0.0;
    int64_t GlideStartTime = 0; // clock nanoseconds, 0 = none
    int64_t LastStepTime = 0;
    bool Hold = false; // glide at constant speed, without end
    bool HoldStepTaken = false;

    IRECT Rect;
    std::function<IRECT()> RectSource;          // set when a plane provides the rectangle
    std::function<void()> RePaintPlane = [] {}; // set when the bridge has a plane
    // The buttons of the press that started the current gesture.
    bool PressLeft = false;
    bool PressRight = false;

  private:
    double AxisStart() const noexcept;
    double AxisDirection() const noexcept;
    double Extent() const noexcept;
    double FractionToPixel(double f) const noexcept;
    double PixelToFraction(double c) const noexcept;
    double DataFractionAt(float x, float y) const noexcept;
    bool ButtonCondition(bool left, bool right) const noexcept;
    bool BelowSnapBackZoom() const noexcept;
    void StopGlide() noexcept;
    void ApplyLimits(View& candidate);
    int64_t Now() const;
    static bool ParseStoredNumber(const std::string& value, double& out);

    int32_t OwnDataSize = 100;
};

} // namespace ZADRIX
