// The graphics context of an open editor: the control list, event routing and
// capture, dirty-area collection and painting, and the drawing calls (Cairo).
// It draws into an image back buffer; a window system (IGraphicsPlatform) may show it.
#pragma once

#include "framework/graphics/icontrol.h"
#include "framework/graphics/ig_editor_delegate.h"
#include "framework/graphics/igraphics_platform.h"
#include "framework/graphics/igraphics_resources.h"
#include "framework/graphics/igraphics_structs.h"

#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ZADRIX
{

class FontCache;
class GradientCache;
class ShapeCache;
class ITextEntryControl;
class ICornerResizerControl;
class ChildProcessWatch;

using IFileDialogCompletionHandlerFunc =
    std::function<void(const WDL_String& fileName, const WDL_String& path)>;

class IGraphics
{
  public:
    // One capture per pointer (touch identifier); the mouse is touch 0.
    struct CapturedControl
    {
        IControl* mControl = nullptr;
        bool GestureBegun = false;
        bool MouseDownSent = false;
    };

    static constexpr int kMaxLayerSide = 16384; // device pixels
    static constexpr int kWheelEndDelayMs = 520;

    IGraphics(IGEditorDelegate& delegate, int w, int h, int fps = 60, float scale = 1.f);
    virtual ~IGraphics();
    IGraphics(const IGraphics&) = delete;
    IGraphics& operator=(const IGraphics&) = delete;

    IGEditorDelegate* GetDelegate() const { return &mDelegate; }
    void SetPlatform(IGraphicsPlatform* platform) { mPlatform = platform; }
    IGraphicsPlatform* GetPlatform() const { return mPlatform; }

    // Folders searched (after the delegate) for fonts, bitmaps and SVG files.
    void AddResourcePath(const std::string& folder);
    // Full path of a resource file, empty when not found.
    std::string FindResource(const char* fileName) const;

    // ------------------------------------------------------------------ controls
    // Takes ownership on success. A tag >= 0 that is already registered gives null and
    // leaves the control with the caller. insertIdx < 0 appends on top, otherwise the
    // control goes to min(insertIdx, NControls()).
    IControl* AttachControl(IControl* control, int ctrlTag = kNoTag, const char* group = "",
                            int insertIdx = -1);
    IControl* AttachControl(std::unique_ptr<IControl> control, int ctrlTag = kNoTag, const char* group = "",
                            int insertIdx = -1);
    // Ends its capture (mouse-up and gestures), forgets it everywhere, queues its rect
    // for repaint and deletes it (after the event it is handling, if any).
    void RemoveControl(IControl* control);
    void RemoveControl(int idx);
    void RemoveControlWithTag(int ctrlTag);
    void RemoveAllControls();
    int NControls() const { return static_cast<int>(mControls.size()); }
    IControl* GetControl(int idx) const;
    int GetControlIdx(const IControl* control) const;
    IControl* GetControlWithTag(int ctrlTag) const;
    void ForAllControls(const std::function<void(IControl&)>& func);
    void ForAllControlsFunc(const std::function<void(IControl*)>& func);
    void SetAllControlsDirty();
    void SetAllControlsClean();
    // Sends a parameter's new value to every control bound to it except `caller`.
    void UpdatePeers(IControl* caller, int callerValIdx);
    void SetControlValueAfterParamChange(int paramIdx, double normalizedValue);

    // The bottom control, filling the window.
    void AttachPanelBackground(const IPattern& pattern);
    void AttachCornerResizer(EUIResizerMode mode = EUIResizerMode::Size, bool layoutOnResize = false,
                             const IColor& color = COLOR_TRANSPARENT,
                             const IColor& mouseOverColor = COLOR_BLACK,
                             const IColor& dragColor = COLOR_BLACK, float size = 20.f);
    IControl* GetCornerResizer() const;

    // ------------------------------------------------------------ frame loop
    // Collects the regions to repaint (after Animate); true when any control is dirty.
    bool IsDirty(IRECTList& rects);
    // Paints the regions into the back buffer.
    void Draw(const IRECTList& rects);
    // One frame: timers, IsDirty, merge, paint, SetAllControlsClean. The painted
    // regions are left in `painted` (device pixels are the caller's business).
    bool OnFrame(IRECTList* painted = nullptr);
    // Marks an area to repaint whatever the controls say (expose, removals).
    void AddPendingRepaint(const IRECT& r) { mPendingRepaint.Add(r); }
    // Timers outside drawing: the synthesised wheel end, async dialog results, the
    // text-entry caret. Called by OnFrame; a host without frames may call it itself.
    void OnTimerTick();
    int FPS() const { return mFPS; }

    // ------------------------------------------------------------ mouse routing
    int GetMouseControlIdx(float x, float y, bool mouseOver = false, const IMouseMod* mod = nullptr,
                           bool isScroll = false);
    IControl* GetMouseControl(float x, float y, bool capture, bool mouseOver = false, ITouchID touchID = 0,
                              const IMouseMod* mod = nullptr, bool isScroll = false);
    void OnMouseDown(const std::vector<IMouseInfo>& points);
    void OnMouseUp(const std::vector<IMouseInfo>& points);
    void OnMouseDrag(const std::vector<IMouseInfo>& points);
    bool OnMouseDblClick(float x, float y, const IMouseMod& mod);
    bool OnMouseOver(float x, float y, const IMouseMod& mod);
    // The pointer left the window.
    void OnMouseOut();
    bool OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
    void ReleaseMouseCapture();
    void FinishCaptureForTouch(ITouchID touchID, const IMouseInfo* point);
    virtual void PlatformReleaseMouseCapture();
    virtual void PlatformOnCaptureFinished(ITouchID touchID) {}
    bool ControlIsCaptured() const { return !mCapturedMap.empty(); }
    bool ControlIsCaptured(const IControl* control) const;
    IControl* GetCapturedControl(ITouchID touchID = 0) const;
    void EnableMouseOver(bool enable) { mEnableMouseOver = enable; }
    bool MouseOverEnabled() const { return mEnableMouseOver; }
    IControl* GetMouseOver() const { return mMouseOver; }
    int GetMouseOverIdx() const { return mMouseOverIdx; }
    void EnableMultiTouch(bool enable) { mEnableMultiTouch = enable; }
    // The last pointer position in editor units (motion, buttons, drops).
    void GetMouseLocation(float& x, float& y) const;
    void SetMouseLocation(float x, float y);
    void HideMouseCursor(bool hide = true, bool lock = true);
    bool IsCursorHidden() const { return mCursorHidden; }
    // The last control that took a wheel event (for the synthesised wheel end).
    IControl* GetLastWheelControl() const { return mLastWheelControl; }

    // ------------------------------------------------------------ keys and drops
    // Text entry first, then the control under the pointer, then the plug-in.
    bool OnKeyDown(float x, float y, const IKeyPress& key);
    bool OnKeyUp(float x, float y, const IKeyPress& key);
    // Delivered to the control under the point as for a left press.
    bool OnDrop(const char* path, float x, float y);
    bool OnDropMultiple(const std::vector<const char*>& paths, float x, float y);

    // ------------------------------------------------------------ text entry
    void CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str = "",
                         int valIdx = 0);
    void RemoveTextEntryControl();
    bool IsInTextEntry() const;
    IControl* GetTextEntryControl() const;
    // The control that asked for the open entry, or null.
    IControl* GetTextEntryOwner() const;

    // ------------------------------------------------------------ size and scale
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    IRECT GetBounds() const
    {
        return IRECT(0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight));
    }
    int WindowWidth() const; // device pixels
    int WindowHeight() const;
    float GetDrawScale() const { return mDrawScale; }
    float GetScreenScale() const { return mScreenScale; }
    float GetPlatformWindowScale() const { return mScreenScale; }
    float GetTotalScale() const { return mDrawScale * mScreenScale; }
    void SetScreenScale(float scale);
    void Resize(int w, int h, float scale, bool needsPlatformResize = true);
    void SetSizeConstraints(int minW, int maxW, int minH, int maxH);
    const ISizeConstraints& GetSizeConstraints() const { return mSizeConstraints; }
    // Set while the corner resizer is dragged.
    bool GetResizingInProcess() const { return mResizingInProcess; }
    void StartDragResize();
    // A size asked for during a corner drag; applied at the next frame, so a burst of
    // pointer motion costs one back-buffer reallocation per frame.
    void RequestDragResize(int w, int h);
    // Applies a pending drag size, clears the flag and marks everything dirty.
    void EndDragResize();
    // A resize coming from the host (onSize): no request goes back to it.
    void SetHostResizing(bool v) { mHostResizing = v; }

    // ------------------------------------------------------------ drawing
    cairo_t* GetDrawContext() const { return mContext; }
    cairo_surface_t* GetBackBuffer() const { return mBackBuffer; }

    void PathClear();
    void PathClose();
    void PathMoveTo(float x, float y);
    void PathLineTo(float x, float y);
    void PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2);
    void PathQuadraticBezierTo(float cx, float cy, float x2, float y2);
    // Degrees clockwise from 12 o'clock; radius 0 adds a corner point.
    void PathArc(float cx, float cy, float r, float a1, float a2, EWinding winding = EWinding::CW);
    void PathCircle(float cx, float cy, float r);
    void PathEllipse(const IRECT& bounds);
    void PathRect(const IRECT& bounds);
    void PathRoundRect(const IRECT& bounds, float cr);
    void PathRoundRect(const IRECT& bounds, float ctl, float ctr, float cbr, float cbl);
    void PathTriangle(float x1, float y1, float x2, float y2, float x3, float y3);
    void PathStroke(const IPattern& pattern, float thickness,
                    const IStrokeOptions& options = IStrokeOptions(), const IBlend* blend = nullptr);
    void PathFill(const IPattern& pattern, const IFillOptions& options = IFillOptions(),
                  const IBlend* blend = nullptr);

    // Transforms apply to path points added afterwards. Save/Restore keep their own
    // stack, so a restore never undoes a clip.
    void PathTransformSave();
    void PathTransformRestore();
    void PathTransformReset(bool clearStates = false);
    void PathTransformTranslate(float x, float y);
    void PathTransformScale(float x, float y);
    void PathTransformScale(float s) { PathTransformScale(s, s); }
    void PathTransformRotate(float degrees); // clockwise
    void PathTransformMatrix(const IMatrix& m);
    // Clips to r within the clip of what is being drawn; an all-zero rect resets it.
    void PathClipRegion(const IRECT& r = IRECT());

    void DrawLine(const IPattern& pattern, float x1, float y1, float x2, float y2,
                  const IBlend* blend = nullptr, float thickness = 1.f);
    void DrawDottedLine(const IPattern& pattern, float x1, float y1, float x2, float y2,
                        const IBlend* blend = nullptr, float thickness = 1.f, float dashLen = 2.f);
    void DrawRect(const IPattern& pattern, const IRECT& bounds, const IBlend* blend = nullptr,
                  float thickness = 1.f);
    void FillRect(const IPattern& pattern, const IRECT& bounds, const IBlend* blend = nullptr);
    void DrawRoundRect(const IPattern& pattern, const IRECT& bounds, float cornerRadius = 5.f,
                       const IBlend* blend = nullptr, float thickness = 1.f);
    void FillRoundRect(const IPattern& pattern, const IRECT& bounds, float cornerRadius = 5.f,
                       const IBlend* blend = nullptr);
    void FillRoundRect(const IPattern& pattern, const IRECT& bounds, float ctl, float ctr, float cbr,
                       float cbl, const IBlend* blend = nullptr);
    void DrawRoundRect(const IPattern& pattern, const IRECT& bounds, float ctl, float ctr, float cbr,
                       float cbl, const IBlend* blend = nullptr, float thickness = 1.f);
    void FillCircle(const IPattern& pattern, float cx, float cy, float r, const IBlend* blend = nullptr);
    void DrawCircle(const IPattern& pattern, float cx, float cy, float r, const IBlend* blend = nullptr,
                    float thickness = 1.f);
    void FillEllipse(const IPattern& pattern, const IRECT& bounds, const IBlend* blend = nullptr);
    void FillTriangle(const IPattern& pattern, float x1, float y1, float x2, float y2, float x3, float y3,
                      const IBlend* blend = nullptr);
    void DrawTriangle(const IPattern& pattern, float x1, float y1, float x2, float y2, float x3, float y3,
                      const IBlend* blend = nullptr, float thickness = 1.f);
    void DrawArc(const IPattern& pattern, float cx, float cy, float r, float a1, float a2,
                 const IBlend* blend = nullptr, float thickness = 1.f);
    void FillArc(const IPattern& pattern, float cx, float cy, float r, float a1, float a2,
                 const IBlend* blend = nullptr);

    // ------------------------------------------------------------ text
    // Loads a TrueType file (resource name or path) under a font id.
    bool LoadFont(const char* fontID, const char* fileNameOrResID);
    bool LoadFont(const char* fontID, const void* data, int dataSize);
    // Width of the text; bounds = advance x (ascent + descent), aligned inside `bounds`.
    float MeasureText(const IText& text, const char* str, IRECT& bounds) const;
    void DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend = nullptr);

    // ------------------------------------------------------------ images
    IBitmap LoadBitmap(const char* name, int nStates = 1, bool framesAreHorizontal = false,
                       int targetScale = 0);
    void DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int srcX = 0, int srcY = 0,
                    const IBlend* blend = nullptr);
    void DrawFittedBitmap(const IBitmap& bitmap, const IRECT& bounds, const IBlend* blend = nullptr);
    ISVG LoadSVG(const char* fileName, const char* units = "px", float dpi = 72.f);
    ISVG LoadSVG(const char* name, const char* svgText, int length, const char* units = "px",
                 float dpi = 72.f);
    // Fits the document's container into bounds (aspect kept, centred).
    void DrawSVG(const ISVG& svg, const IRECT& bounds, const IBlend* blend = nullptr,
                 const IColor* strokeColor = nullptr, const IColor* fillColor = nullptr);
    // Drops every cached bitmap and SVG document.
    void ReleaseImageCaches();

    // ------------------------------------------------------------ layers
    void StartLayer(IControl* control, const IRECT& r, bool cacheable = false, int nMSAASamples = 0);
    // Draws into a finished layer again, within `area` only (grown to whole pixels of the layer):
    // what the layer holds there is cleared, and the drawing calls until EndLayer, which gives the
    // layer back, change nothing outside it. Drawing all of it again within the area gives the
    // picture a new layer would hold.
    void ResumeLayer(ILayerPtr layer, const IRECT& area);
    ILayerPtr EndLayer();
    // What drawing can still change of the current target, in the current user space: the clip's
    // extents (a resumed layer's area, a clip region, the layer's or the control's rectangle).
    IRECT GetDrawArea() const;
    // False for a null or invalidated layer, or one made at another scale.
    bool CheckLayer(const ILayerPtr& layer) const;
    void DrawLayer(const ILayerPtr& layer, const IBlend* blend = nullptr);
    void DrawFittedLayer(const ILayerPtr& layer, const IRECT& bounds, const IBlend* blend = nullptr);
    void DrawRotatedLayer(const ILayerPtr& layer, double angle);
    // Draws `layer` only where `mask` is opaque, as a copy of it cut to the mask's alpha would be
    // drawn, without that copy. False, with nothing drawn, unless both cover the same rectangle on
    // the same pixels and those lie on the target's pixels (the cut copy is then the same picture).
    bool DrawLayerThroughMask(const ILayerPtr& layer, const ILayerPtr& mask);
    void ApplyLayerDropShadow(ILayerPtr& layer, const IShadow& shadow);

    // ------------------------------------------------------------ platform services
    // xdg-open without a shell; true when it could be started.
    bool OpenURL(const char* url, const char* windowTitle = nullptr, const char* confirmMsg = nullptr,
                 const char* errMsg = nullptr);
    // Never modal: the chosen folder (empty on cancel) reaches `completion` in a later
    // frame; `dir` is left untouched by the call itself.
    void PromptForDirectory(WDL_String& dir, IFileDialogCompletionHandlerFunc completion = nullptr);
    void PromptForFile(WDL_String& fileName, WDL_String& path, EFileAction action = EFileAction::Open,
                       const char* ext = "", IFileDialogCompletionHandlerFunc completion = nullptr);
    bool InitiateExternalFileDragDrop(const char* path, const IRECT& iconBounds);

    // Writes the back buffer to a PNG file.
    bool SaveBackBufferPNG(const char* path) const;

  private:
    friend class ITextEntryControl;
    friend class ICornerResizerControl;

    struct LayerFrame
    {
        ILayerPtr mLayer;
        cairo_t* mContext = nullptr;
        std::vector<cairo_matrix_t> mTransformStack;
        cairo_matrix_t mTransform;
        IRECT mClipBase;
    };

    void CreateBackBuffer();
    void DrawControl(IControl& control, const IRECT& region);
    void SetSourcePattern(cairo_t* cr, const IPattern& pattern, const IBlend* blend) const;
    void ApplyClip(cairo_t* cr, const IRECT& clip) const;
    void FillOrStrokeWithBlend(const IPattern& pattern, const IBlend* blend, const std::function<void()>& op);
    void DeleteOrDefer(std::unique_ptr<IControl> control);
    void FlushDeferredDeletes();
    void ForgetControl(IControl* control);
    IControl* TextEntryIfEditing() const;
    void UpdateMouseOverAfterUp(const IMouseInfo& point);
    cairo_matrix_t CurrentTransform() const;
    // What a layer being drawn holds: each drawing call marks the pixels it may change (a
    // rectangle of the current user space, grown by `pad` device pixels, within the clip) in the
    // innermost layer's ink. Nothing is kept while the back buffer is the target.
    void InkUserRect(double x1, double y1, double x2, double y2, double pad = 1.0);
    void InkClip();
    void Ink(const PixelBox& box);
    // The pixels of the current target that filling (or stroking) the current path may change.
    PixelBox PathPixels(bool stroke) const;

    struct EventScope;

    IGEditorDelegate& mDelegate;
    IGraphicsPlatform* mPlatform = nullptr;
    std::vector<std::string> mResourcePaths;

    std::vector<std::unique_ptr<IControl>> mControls;
    std::unordered_map<int, IControl*> mTags;
    std::unique_ptr<ICornerResizerControl> mCornerResizer;
    std::unique_ptr<ITextEntryControl> mTextEntry;
    std::vector<std::unique_ptr<IControl>> mDeferredDeletes;
    int mEventDepth = 0;

    std::map<ITouchID, CapturedControl> mCapturedMap;
    IControl* mMouseOver = nullptr;
    int mMouseOverIdx = -1;
    bool mEnableMouseOver = false;
    bool mEnableMultiTouch = false;
    float mMouseDownX = 0.f, mMouseDownY = 0.f;
    float mCursorX = 0.f, mCursorY = 0.f;
    float mHiddenCursorX = 0.f, mHiddenCursorY = 0.f;
    bool mCursorHidden = false;
    bool mCursorLock = false;
    IControl* mLastWheelControl = nullptr;
    std::chrono::steady_clock::time_point mLastWheelTime;
    bool mWheelEndPending = false;

    int mWidth;
    int mHeight;
    int mFPS;
    float mDrawScale;
    float mScreenScale = 1.f;
    ISizeConstraints mSizeConstraints;
    bool mResizingInProcess = false;
    bool mDragResizePending = false;
    int mDragResizeW = 0, mDragResizeH = 0;
    bool mHostResizing = false;
    IRECTList mPendingRepaint;

    cairo_surface_t* mBackBuffer = nullptr;
    cairo_t* mBackContext = nullptr;
    cairo_t* mContext = nullptr; // current target: back buffer or innermost layer
    IRECT mClipBase;             // clip of the control or layer being drawn
    std::vector<cairo_matrix_t> mTransformStack;
    cairo_matrix_t mTransform;
    std::vector<LayerFrame> mLayerStack;

    std::unique_ptr<FontCache> mFonts;
    std::unique_ptr<ShapeCache> mShapes;       // masks of shapes drawn again and again
    std::unique_ptr<GradientCache> mGradients; // pictures of gradients filled again and again
    std::unordered_map<std::string, IBitmap> mBitmapCache;
    std::unordered_map<std::string, ISVG> mSVGCache;
    // The last few drop shadows: a layer whose alpha is the same as one of theirs gets the same
    // blur, so a repaint that does not change what casts a shadow does not blur it again.
    struct ShadowCacheEntry
    {
        int Width = 0, Height = 0;
        float BlurSize = 0.f;
        std::vector<unsigned char> Alpha; // what cast it, rows of Width bytes
        std::shared_ptr<cairo_surface_t> Blurred;
    };
    std::vector<ShadowCacheEntry> mShadowCache; // most recent first
    std::vector<unsigned char> mShadowAlpha;    // the alpha of the layer being shadowed, reused
    std::unique_ptr<ChildProcessWatch> mChildren;
};

// The context an editor's factory function returns; it draws into an image surface
// until a window system shows it.
std::unique_ptr<IGraphics> MakeGraphics(IGEditorDelegate& delegate, int w, int h, int fps = 60,
                                        float scale = 1.f);

} // namespace ZADRIX
