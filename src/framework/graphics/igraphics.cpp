/*
 * Implements the editor's graphics context. It owns the attached controls, routes mouse, wheel,
 * key and drop events to them, repaints the dirty parts into a cairo back buffer each frame,
 * handles resizing, and runs a few desktop services as child processes. Controls sit in mControls
 * in drawing order: the last one is drawn on top and hit-tested first. The corner resizer and the
 * text-entry control are kept outside that list, drawn after it and given pointers directly.
 * Handlers open an EventScope, so controls removed mid-event are parked and freed when the
 * outermost event ends; mouse captures live per touch in mCapturedMap from mouse-down until
 * FinishCaptureForTouch sends the mouse-up.
 */
#include "framework/graphics/igraphics.h"
#include "framework/graphics/gradient_cache.h"
#include "framework/graphics/shape_cache.h"

#include "framework/graphics/builtin_controls.h"
#include "framework/graphics/font_cache.h"
#include "framework/graphics/layer_surfaces.h"
#include "framework/platform/child_process.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace ZADRIX
{

// Keeps controls removed during an event alive until the outermost event returns.
struct IGraphics::EventScope
{
    // Scopes nest: a handler that triggers another event only raises the depth, and only the
    // outermost scope's end flushes.
    explicit EventScope(IGraphics& g) : mG(g) { ++mG.mEventDepth; }
    ~EventScope()
    {
        // Flushing only at depth zero lets a control remove itself or others from inside its own
        // handler and keep running on a live object until the whole event chain has unwound.
        if (--mG.mEventDepth == 0) mG.FlushDeferredDeletes();
    }
    IGraphics& mG;
};

// Sizes below 1 become 1, fps of 0 or less becomes 60, and a non-positive scale becomes 1. The
// size constraints are copied from the delegate here, so later changes on the delegate do not
// reach an existing context.
IGraphics::IGraphics(IGEditorDelegate& delegate, int w, int h, int fps, float scale)
    : mDelegate(delegate), mWidth(std::max(1, w)), mHeight(std::max(1, h)), mFPS(fps > 0 ? fps : 60),
      mDrawScale(scale > 0.f ? scale : 1.f), mSizeConstraints(delegate.GetSizeConstraints()),
      mFonts(std::make_unique<FontCache>()), mShapes(std::make_unique<ShapeCache>()),
      mGradients(std::make_unique<GradientCache>()), mChildren(std::make_unique<ChildProcessWatch>())
{
    cairo_matrix_init_identity(&mTransform);
    // One text-entry control is made here and reused for every edit; it never goes through
    // AttachControl, so it gets its context and delegate pointers by hand.
    mTextEntry = std::make_unique<ITextEntryControl>();
    mTextEntry->mGraphics = this;
    mTextEntry->mDelegate = &mDelegate;
    // Draw paints into mBackContext, so the back buffer must exist before the first frame.
    CreateBackBuffer();
    // Paired with RemoveUser as the destructor's last step.
    LayerSurfaces::AddUser();
}

IGraphics::~IGraphics()
{
    // Controls may call back into the context from their destructors: keep it whole
    // while they go, and forget every pointer to them first.
    mCapturedMap.clear();
    mMouseOver = nullptr;
    mLastWheelControl = nullptr;
    if (mTextEntry) mTextEntry->Abandon();
    mTags.clear();
    // Controls are destroyed from the back, one at a time, and each is moved out of the vector
    // first, so a destructor that walks the list no longer finds itself there.
    while (!mControls.empty())
    {
        std::unique_ptr<IControl> c = std::move(mControls.back());
        mControls.pop_back();
        c.reset();
    }
    // Also frees anything DeleteOrDefer parked during an event that never finished.
    mDeferredDeletes.clear();
    mCornerResizer.reset();
    mTextEntry.reset();
    // The layer stack holds raw cairo contexts, so each must be destroyed by hand.
    while (!mLayerStack.empty())
    {
        cairo_destroy(mLayerStack.back().mContext);
        mLayerStack.pop_back();
    }
    mBitmapCache.clear();
    mSVGCache.clear();
    // The context goes before the surface it draws into.
    if (mBackContext) cairo_destroy(mBackContext);
    if (mBackBuffer) cairo_surface_destroy(mBackBuffer);
    LayerSurfaces::RemoveUser();
}

std::unique_ptr<IGraphics> MakeGraphics(IGEditorDelegate& delegate, int w, int h, int fps, float scale)
{
    // The constructor does all the sanitising of size, fps and scale.
    return std::make_unique<IGraphics>(delegate, w, h, fps, scale);
}

void IGraphics::AddResourcePath(const std::string& folder)
{
    // Folders are searched in the order they were added, after the delegate's own lookup.
    mResourcePaths.push_back(folder);
}

std::string IGraphics::FindResource(const char* fileName) const
{
    // Null or empty names give an empty string, which is also the not-found result.
    if (!fileName || !*fileName) return {};
    std::string located;
    if (mDelegate.LocateResource(fileName, located)) return located;
    // The error_code overloads make an unreadable folder count as not found instead of throwing.
    std::error_code ec;
    // Example: "knob.png" with folders "/a" then "/b" checks "/a/knob.png", then "/b/knob.png".
    for (const std::string& folder : mResourcePaths)
    {
        std::filesystem::path p = std::filesystem::path(folder) / fileName;
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
    // An absolute path is accepted as given, but only after every folder has been tried.
    if (fileName[0] == '/' && std::filesystem::is_regular_file(fileName, ec)) return fileName;
    return {};
}

// ------------------------------------------------------------------------------ control list

IControl* IGraphics::AttachControl(IControl* control, int ctrlTag, const char* group, int insertIdx)
{
    // Ownership of a raw pointer passes to the list only on success; on null or a duplicate tag
    // this returns nullptr without deleting the control, which the unique_ptr overload below
    // relies on.
    if (!control) return nullptr;
    if (ctrlTag >= 0)
    {
        // A non-negative tag must be unique; negative tags are never entered in mTags.
        if (mTags.count(ctrlTag)) return nullptr;
        mTags[ctrlTag] = control;
    }
    control->mTag = ctrlTag;
    control->mDelegate = &mDelegate;
    control->mGraphics = this;
    // Each value bound to a parameter is seeded from the delegate's current normalised value
    // before OnInit, so the first draw already shows the host's state.
    for (int i = 0; i < control->NVals(); ++i)
    {
        const int p = control->GetParamIdx(i);
        if (p >= 0) control->SetValue(mDelegate.GetParamNormalized(p), i);
    }
    // Init, resize, rescale and group are set before insertion; OnAttached comes last, when the
    // control already has a valid index.
    control->OnInit();
    control->OnResize();
    control->OnRescale();
    control->SetGroup(group);

    std::unique_ptr<IControl> owned(control);
    // A negative or out-of-range index appends. Inserting shifts later controls up, so
    // mMouseOverIdx follows its control: mouse-over at 3 with an insert at 2 becomes 4.
    if (insertIdx < 0 || insertIdx >= NControls())
        mControls.push_back(std::move(owned));
    else
    {
        mControls.insert(mControls.begin() + insertIdx, std::move(owned));
        if (mMouseOverIdx >= insertIdx) ++mMouseOverIdx;
    }
    control->OnAttached();
    return control;
}

IControl* IGraphics::AttachControl(std::unique_ptr<IControl> control, int ctrlTag, const char* group,
                                   int insertIdx)
{
    IControl* raw = control.get();
    if (AttachControl(raw, ctrlTag, group, insertIdx) == nullptr)
        return nullptr; // `control` still owns it and deletes it
    control.release();
    return raw;
}

void IGraphics::ForgetControl(IControl* control)
{
    // Clears every non-owning pointer to the control: the text-entry owner, mouse-over, wheel
    // target and tag entry.
    if (mTextEntry && mTextEntry->GetOwner() == control) mTextEntry->Abandon();
    if (mMouseOver == control)
    {
        mMouseOver = nullptr;
        mMouseOverIdx = -1;
    }
    if (mLastWheelControl == control)
    {
        mLastWheelControl = nullptr;
        mWheelEndPending = false;
    }
    if (control->mTag >= 0)
    {
        auto it = mTags.find(control->mTag);
        // The tag entry is erased only while it still points to this control.
        if (it != mTags.end() && it->second == control) mTags.erase(it);
    }
}

void IGraphics::RemoveControl(IControl* control)
{
    const int idx = GetControlIdx(control);
    // Controls not in the list are ignored, which includes the corner resizer and the text entry.
    if (idx < 0) return;
    // End its capture first so it gets its mouse-up and the host its gesture end.
    std::vector<ITouchID> touches;
    for (const auto& [t, rec] : mCapturedMap)
        if (rec.mControl == control) touches.push_back(t);
    for (ITouchID t : touches)
        FinishCaptureForTouch(t, nullptr);
    // The capture end may have removed it already.
    const int idxNow = GetControlIdx(control);
    if (idxNow < 0) return;
    ForgetControl(control);
    // Once removed the control is never collected as dirty, so the area it covered is queued here
    // instead.
    AddPendingRepaint(control->GetRECT());
    std::unique_ptr<IControl> owned = std::move(mControls[static_cast<size_t>(idxNow)]);
    mControls.erase(mControls.begin() + idxNow);
    // Later indices shift down by one, for example a mouse-over index of 5 becomes 4 after
    // removing index 2.
    if (mMouseOverIdx > idxNow) --mMouseOverIdx;
    // Inside an event the object outlives its removal until the outermost EventScope ends.
    DeleteOrDefer(std::move(owned));
}

void IGraphics::RemoveControl(int idx)
{
    if (IControl* c = GetControl(idx)) RemoveControl(c);
}

void IGraphics::RemoveControlWithTag(int ctrlTag)
{
    if (IControl* c = GetControlWithTag(ctrlTag)) RemoveControl(c);
}

void IGraphics::RemoveAllControls()
{
    // Captures end first so every captured control gets its mouse-up and the host its gesture end
    // before removal starts.
    ReleaseMouseCapture();
    while (!mControls.empty())
        RemoveControl(mControls.back().get());
}

void IGraphics::DeleteOrDefer(std::unique_ptr<IControl> control)
{
    if (mEventDepth > 0)
        mDeferredDeletes.push_back(std::move(control));
    else
        control.reset();
}

// Each batch is moved out before it is freed, so anything a destructor parks in mDeferredDeletes
// lands in a fresh vector and is freed by the next pass.
void IGraphics::FlushDeferredDeletes()
{
    while (!mDeferredDeletes.empty())
    {
        std::vector<std::unique_ptr<IControl>> batch = std::move(mDeferredDeletes);
        mDeferredDeletes.clear();
        batch.clear();
    }
}

IControl* IGraphics::GetControl(int idx) const
{
    // Out-of-range indices, including -1 from GetControlIdx, give null.
    if (idx < 0 || idx >= NControls()) return nullptr;
    return mControls[static_cast<size_t>(idx)].get();
}

int IGraphics::GetControlIdx(const IControl* control) const
{
    // Linear search by pointer; -1 when the control is not in the list.
    for (int i = 0; i < NControls(); ++i)
        if (mControls[static_cast<size_t>(i)].get() == control) return i;
    return -1;
}

IControl* IGraphics::GetControlWithTag(int ctrlTag) const
{
    auto it = mTags.find(ctrlTag);
    return it == mTags.end() ? nullptr : it->second;
}

void IGraphics::ForAllControls(const std::function<void(IControl&)>& func)
{
    // The size is re-read on every pass, so controls attached by func during the walk are visited
    // too.
    for (size_t i = 0; i < mControls.size(); ++i)
        func(*mControls[i]);
}

void IGraphics::ForAllControlsFunc(const std::function<void(IControl*)>& func)
{
    for (size_t i = 0; i < mControls.size(); ++i)
        func(mControls[i].get());
}

// The text entry is left out; IsDirty collects it only while an edit runs.
void IGraphics::SetAllControlsDirty()
{
    for (auto& c : mControls)
        c->SetDirty(false);
    if (mCornerResizer) mCornerResizer->SetDirty(false);
}

// Called after each Draw, so only changes made after the frame show in the next one.
void IGraphics::SetAllControlsClean()
{
    for (auto& c : mControls)
        c->SetClean();
    if (mCornerResizer) mCornerResizer->SetClean();
    if (mTextEntry) mTextEntry->SetClean();
}

void IGraphics::UpdatePeers(IControl* caller, int callerValIdx)
{
    // Values not bound to a parameter have no peers.
    const int paramIdx = caller->GetParamIdx(callerValIdx);
    if (paramIdx < 0) return;
    const double v = caller->GetValue(callerValIdx);
    for (auto& c : mControls)
    {
        // The caller is skipped so it is not sent its own value back.
        if (c.get() == caller) continue;
        // LinkedToParam gives the index of the value bound to paramIdx, or a negative number when
        // none is.
        const int vi = c->LinkedToParam(paramIdx);
        if (vi >= 0) c->SetValueFromDelegate(v, vi);
    }
}

// Host-side counterpart of UpdatePeers: every linked control is updated, with no caller to skip.
void IGraphics::SetControlValueAfterParamChange(int paramIdx, double normalizedValue)
{
    for (auto& c : mControls)
    {
        const int vi = c->LinkedToParam(paramIdx);
        if (vi >= 0) c->SetValueFromDelegate(normalizedValue, vi);
    }
}

void IGraphics::AttachPanelBackground(const IPattern& pattern)
{
    // Inserted at index 0, it is drawn under everything; GetMouseControlIdx never offers index 0
    // for mouse-over.
    AttachControl(new IPanelControl(GetBounds(), pattern), kNoTag, "", 0);
}

void IGraphics::AttachCornerResizer(EUIResizerMode mode, bool layoutOnResize, const IColor& color,
                                    const IColor& mouseOverColor, const IColor& dragColor, float size)
{
    // Only resizing by size exists here; scaling the whole editor is not offered.
    mCornerResizer =
        std::make_unique<ICornerResizerControl>(GetBounds(), size, color, mouseOverColor, dragColor);
    // Kept outside mControls, it is tested before the list and drawn after it.
    mCornerResizer->mGraphics = this;
    mCornerResizer->mDelegate = &mDelegate;
}

IControl* IGraphics::GetCornerResizer() const
{
    return mCornerResizer.get();
}

// ------------------------------------------------------------------------------ frame loop

bool IGraphics::IsDirty(IRECTList& rects)
{
    // Animations run first so any control they mark dirty is collected in the same frame.
    for (size_t i = 0; i < mControls.size(); ++i)
        mControls[i]->Animate();

    bool dirty = false;
    auto collect = [&](IControl& c)
    {
        if (!c.IsDirty()) return;
        dirty = true;
        // The control's dirty area is used when it has one, otherwise its whole rectangle, padded
        // by 0.75.
        IRECT r = c.GetDirtyArea().Empty() ? c.GetRECT() : c.GetDirtyArea();
        r = r.GetPadded(0.75f);
        // A child's rectangle is pulled back inside its parent's padded rectangle, keeping its
        // width where it can. Example: parent L=0, R=100 and child L=90, R=110 gives shift 11, so
        // the child becomes L=79, R=99.
        if (const IControl* parent = c.GetParent())
        {
            const IRECT p = parent->GetRECT().GetPadded(0.75f);
            if (r.L < p.L)
            {
                const float w = r.W();
                r.L = p.L;
                r.R = std::min(p.L + w, p.R - 1.f);
            }
            else if (r.R >= p.R)
            {
                const float shift = r.R - p.R + 1.f;
                r.L = std::max(r.L - shift, p.L);
                r.R = p.R - 1.f;
            }
            if (r.T < p.T)
            {
                const float h = r.H();
                r.T = p.T;
                r.B = std::min(p.T + h, p.B - 1.f);
            }
            else if (r.B >= p.B)
            {
                const float shift = r.B - p.B + 1.f;
                r.T = std::max(r.T - shift, p.T);
                r.B = p.B - 1.f;
            }
        }
        rects.Add(r);
    };
    for (size_t i = 0; i < mControls.size(); ++i)
        collect(*mControls[i]);
    if (mCornerResizer) collect(*mCornerResizer);
    // The text entry is only collected while an edit is in progress.
    if (mTextEntry && mTextEntry->EditInProgress()) collect(*mTextEntry);
    return dirty;
}

void IGraphics::Draw(const IRECTList& rects)
{
    for (int i = 0; i < rects.Size(); ++i)
    {
        // Whole device pixels: a fractional clip would leave anti-aliased seams of the
        // black clear along the region's edges.
        const IRECT region = rects.Get(i).GetPixelAligned(GetTotalScale()).Intersect(GetBounds());
        if (region.Empty()) continue;
        // The window shows black where nothing opaque is drawn.
        cairo_t* cr = mBackContext;
        cairo_save(cr);
        ApplyClip(cr, region);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_paint(cr);
        cairo_restore(cr);

        // List order is paint order, so later controls paint over earlier ones; hidden controls
        // and those outside the region are skipped.
        for (size_t c = 0; c < mControls.size(); ++c)
        {
            IControl& control = *mControls[c];
            if (!control.IsHidden() && control.GetRECT().Intersects(region)) DrawControl(control, region);
        }
        // The resizer and then the text entry are painted last, on top of every listed control.
        if (mCornerResizer && mCornerResizer->GetRECT().Intersects(region))
            DrawControl(*mCornerResizer, region);
        if (mTextEntry && mTextEntry->EditInProgress() && mTextEntry->GetRECT().Intersects(region))
            DrawControl(*mTextEntry, region);
    }
}

bool IGraphics::OnFrame(IRECTList* painted)
{
    // Removals made by animation or drawing wait until the frame is done.
    EventScope scope(*this);
    // The tick runs first so a pending drag resize is applied before dirty areas are collected.
    OnTimerTick();
    IRECTList rects;
    const bool dirty = IsDirty(rects);
    // Pending repaints come from removed controls and resizes; they are padded the same way as
    // dirty rectangles.
    for (int i = 0; i < mPendingRepaint.Size(); ++i)
        rects.Add(mPendingRepaint.Get(i).GetPadded(0.75f));
    mPendingRepaint.Clear();
    if (rects.Size() == 0)
    {
        if (painted) painted->Clear();
        return false;
    }
    rects.Optimize();
    Draw(rects);
    // Marked clean only after drawing, so changes made during Draw are lost for this frame.
    SetAllControlsClean();
    // painted receives the regions that were drawn, or is cleared when nothing was.
    if (painted) *painted = rects;
    return dirty || rects.Size() > 0;
}

void IGraphics::OnTimerTick()
{
    // Drag resizes are coalesced: RequestDragResize only keeps the latest size, and it is applied
    // at most once per tick.
    if (mDragResizePending)
    {
        mDragResizePending = false;
        Resize(mDragResizeW, mDragResizeH, mDrawScale, true);
    }
    if (mWheelEndPending && mLastWheelControl)
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - mLastWheelTime >= std::chrono::milliseconds(kWheelEndDelayMs))
        {
            // X11 has no scroll phases: a draw well after the last notch lets the
            // control notice that wheeling has ended.
            mWheelEndPending = false;
            mLastWheelControl->SetDirty(false);
        }
    }
    // Child processes started by the dialogs and OpenURL are polled here, once per tick.
    if (mChildren) mChildren->Poll();
}

// ------------------------------------------------------------------------------ routing

int IGraphics::GetMouseControlIdx(float x, float y, bool mouseOver, const IMouseMod* mod, bool isScroll)
{
    // Returns -1 at once for mouse-over when mouse-over tracking is off.
    if (mouseOver && !mEnableMouseOver) return -1;
    // Mouse-over never reaches index 0, where AttachPanelBackground puts the background.
    const int lowest = mouseOver ? 1 : 0;
    // Walks from the top down, so the last-attached control wins where controls overlap.
    for (int i = NControls() - 1; i >= lowest; --i)
    {
        IControl& c = *mControls[static_cast<size_t>(i)];
        // Pass-down controls are skipped so the control beneath them gets the event; with a
        // modifier, scroll and per-button pass-down rules filter further.
        if (c.IsHidden() || c.GetIgnoreMouse() || c.GetPassDownMouse()) continue;
        if (mod)
        {
            if (isScroll && c.GetPassDownMouseScroll()) continue;
            if (!isScroll &&
                ((mod->L && c.GetPassDownMouseLeftClick()) || (mod->R && c.GetPassDownMouseRightClick())))
                continue;
        }
        if (mouseOver)
        {
            if (c.GetPassDownMouseOver() || c.GetIgnoreMouseOver()) continue;
            if (c.IsDisabled() && !c.GetMouseOverWhenDisabled()) continue;
        }
        else if (c.IsDisabled() && !c.GetMouseEventsWhenDisabled())
            continue;
        if (c.IsHit(x, y)) return i;
    }
    return -1;
}

IControl* IGraphics::TextEntryIfEditing() const
{
    return mTextEntry && mTextEntry->EditInProgress() ? mTextEntry.get() : nullptr;
}

IControl* IGraphics::GetMouseControl(float x, float y, bool capture, bool mouseOver, ITouchID touchID,
                                     const IMouseMod* mod, bool isScroll)
{
    auto found = mCapturedMap.find(touchID);
    // An existing capture for this touch wins over the pointer position.
    if (found != mCapturedMap.end() && found->second.mControl) return found->second.mControl;

    IControl* control = nullptr;
    int idx = -1;
    // Priority order: an open text edit takes every event, then the corner resizer, then the
    // listed controls.
    if (IControl* te = TextEntryIfEditing())
        control = te;
    else if (mCornerResizer && mCornerResizer->GetRECT().Contains(x, y))
        control = mCornerResizer.get();
    else
    {
        idx = GetMouseControlIdx(x, y, mouseOver, mod, isScroll);
        control = idx >= 0 ? GetControl(idx) : nullptr;
    }

    if (capture && control)
    {
        bool passes = false;
        if (mod)
        {
            passes = control->GetPassDownMouse() || (isScroll && control->GetPassDownMouseScroll()) ||
                     (!isScroll && ((mod->L && control->GetPassDownMouseLeftClick()) ||
                                    (mod->R && control->GetPassDownMouseRightClick())));
        }
        if (!passes)
        {
            // With multi-touch on, a second touch on a control that does not want multi-touch gets
            // no control and is ignored.
            if (mEnableMultiTouch && !control->GetWantsMultiTouch() && ControlIsCaptured(control))
                return nullptr;
            // A new capture starts with no mouse-down sent and no gesture begun; OnMouseDown sets
            // both flags.
            mCapturedMap[touchID] = CapturedControl{control, false, false};
        }
    }
    // Stays -1 when the text entry or resizer was picked.
    if (mouseOver) mMouseOverIdx = idx;
    return control;
}

bool IGraphics::ControlIsCaptured(const IControl* control) const
{
    for (const auto& [t, rec] : mCapturedMap)
        if (rec.mControl == control) return true;
    return false;
}

IControl* IGraphics::GetCapturedControl(ITouchID touchID) const
{
    auto it = mCapturedMap.find(touchID);
    return it == mCapturedMap.end() ? nullptr : it->second.mControl;
}

void IGraphics::OnMouseDown(const std::vector<IMouseInfo>& points)
{
    EventScope scope(*this);
    // Only a single point moves the cursor and records the press position; multi-touch events
    // leave both alone.
    if (points.size() == 1)
    {
        mMouseDownX = points[0].x;
        mMouseDownY = points[0].y;
        SetMouseLocation(points[0].x, points[0].y);
    }
    for (const IMouseInfo& p : points)
    {
        const IMouseMod& m = p.ms;
        const ITouchID t = m.touchID;
        IControl* control = GetMouseControl(p.x, p.y, true, false, t, &m, false);
        if (!control || control->GetPassDownMouse() || (m.L && control->GetPassDownMouseLeftClick()) ||
            (m.R && control->GetPassDownMouseRightClick()))
            continue;
        // A negative value index from the control falls back to 0.
        const int valIdx = std::max(0, control->GetValIdxForPos(p.x, p.y));
        const int paramIdx = control->GetParamIdx(valIdx);
        // A right-click on a bound value opens the host's parameter menu instead. All captures are
        // released, and any remaining points are dropped.
        if (m.R && paramIdx >= 0)
        {
            ReleaseMouseCapture();
            mDelegate.PopupHostContextMenuForParam(paramIdx, p.x, p.y);
            return;
        }
        auto rec = mCapturedMap.find(t);
        // A gesture begins for each bound value; GestureBegun makes FinishCaptureForTouch send the
        // matching end calls only when a begin went out.
        for (int v = 0; v < control->NVals(); ++v)
        {
            const int pi = control->GetParamIdx(v);
            if (pi < 0) continue;
            mDelegate.BeginInformHostOfParamChangeFromUI(pi);
            if (rec != mCapturedMap.end()) rec->second.GestureBegun = true;
        }
        // Set before OnMouseDown so a capture finished from inside that handler still sends the
        // mouse-up.
        if (rec != mCapturedMap.end()) rec->second.MouseDownSent = true;
        control->OnMouseDown(p.x, p.y, m);
    }
}

void IGraphics::FinishCaptureForTouch(ITouchID touchID, const IMouseInfo* point)
{
    auto it = mCapturedMap.find(touchID);
    if (it == mCapturedMap.end()) return;
    // Copied because the map entry is erased before the control is called.
    const CapturedControl rec = it->second;
    // Erase first: the mouse-up may remove controls or start another capture.
    mCapturedMap.erase(it);
    if (rec.mControl && rec.MouseDownSent)
    {
        // Without a point, the mouse-up is sent at the last cursor position with no buttons held.
        IMouseMod mod(false, false, false, false, false, touchID);
        float x = mCursorX, y = mCursorY;
        if (point)
        {
            x = point->x;
            y = point->y;
            mod = point->ms;
        }
        rec.mControl->OnMouseUp(x, y, mod);
        if (rec.GestureBegun)
            for (int v = 0; v < rec.mControl->NVals(); ++v)
            {
                const int pi = rec.mControl->GetParamIdx(v);
                if (pi >= 0) mDelegate.EndInformHostOfParamChangeFromUI(pi);
            }
    }
    // The platform hears of every finished touch, even one that never sent a mouse-down.
    PlatformOnCaptureFinished(touchID);
}

void IGraphics::ReleaseMouseCapture()
{
    EventScope scope(*this);
    std::vector<ITouchID> touches;
    // Touch ids are copied first because FinishCaptureForTouch erases entries from the map.
    for (const auto& [t, rec] : mCapturedMap)
        touches.push_back(t);
    for (ITouchID t : touches)
        FinishCaptureForTouch(t, nullptr);
    if (mCursorHidden) HideMouseCursor(false, true);
    PlatformReleaseMouseCapture();
}

void IGraphics::PlatformReleaseMouseCapture()
{
    if (mPlatform) mPlatform->PlatformReleaseMouseCapture();
}

void IGraphics::OnMouseUp(const std::vector<IMouseInfo>& points)
{
    EventScope scope(*this);
    if (points.size() == 1) SetMouseLocation(points[0].x, points[0].y);
    if (!mCapturedMap.empty())
        for (const IMouseInfo& p : points)
            FinishCaptureForTouch(p.ms.touchID, &p);
    // A mouse-up ends a corner-resizer drag and applies its last requested size.
    if (mResizingInProcess) EndDragResize();
    // Only a single primary pointer (touch 0) refreshes mouse-over, so the control under the
    // cursor after release gets OnMouseOver.
    if (points.size() == 1 && points[0].ms.touchID == 0) UpdateMouseOverAfterUp(points[0]);
}

void IGraphics::UpdateMouseOverAfterUp(const IMouseInfo& point)
{
    OnMouseOver(point.x, point.y, point.ms);
}

void IGraphics::OnMouseDrag(const std::vector<IMouseInfo>& points)
{
    EventScope scope(*this);
    if (points.size() == 1) SetMouseLocation(points[0].x, points[0].y);
    for (const IMouseInfo& p : points)
    {
        // Only captured touches get drags; a touch whose mouse-down found no control is ignored.
        auto it = mCapturedMap.find(p.ms.touchID);
        if (it != mCapturedMap.end() && it->second.mControl)
            it->second.mControl->OnMouseDrag(p.x, p.y, p.dX, p.dY, p.ms);
    }
}

bool IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
    EventScope scope(*this);
    SetMouseLocation(x, y);
    IControl* control = GetMouseControl(x, y, true, false, 0, &mod, false);
    if (!control) return false;
    // A pass-down control still counts as handled.
    if (control->GetPassDownMouse() || (mod.L && control->GetPassDownMouseLeftClick()) ||
        (mod.R && control->GetPassDownMouseRightClick()))
        return true;
    // Such controls get the double-click replayed as a mouse-down, which keeps the capture for the
    // coming mouse-up. Others get OnMouseDblClick, and the capture from the lookup is released at
    // once.
    if (control->GetDblAsSingleClick())
    {
        IMouseInfo p;
        p.x = x;
        p.y = y;
        p.ms = mod;
        OnMouseDown({p});
    }
    else
    {
        control->OnMouseDblClick(x, y, mod);
        ReleaseMouseCapture();
    }
    return true;
}

bool IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod)
{
    EventScope scope(*this);
    SetMouseLocation(x, y);
    IControl* control = GetMouseControl(x, y, false, true, 0, nullptr, false);
    // OnMouseOut goes to the previous control only when the control changes; OnMouseOver is sent
    // on every move.
    if (control != mMouseOver)
    {
        if (mMouseOver) mMouseOver->OnMouseOut();
        mMouseOver = control;
    }
    // This check matters for the text entry and resizer, which skip the list's mouse-over filters.
    if (control && !control->GetIgnoreMouseOver()) control->OnMouseOver(x, y, mod);
    return control != nullptr;
}

void IGraphics::OnMouseOut()
{
    EventScope scope(*this);
    if (mMouseOver) mMouseOver->OnMouseOut();
    mMouseOver = nullptr;
    mMouseOverIdx = -1;
}

bool IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
    EventScope scope(*this);
    SetMouseLocation(x, y);
    // Wheel lookups never capture and use the scroll pass-down rules.
    IControl* control = GetMouseControl(x, y, false, false, 0, &mod, true);
    if (control && !control->GetPassDownMouse() && !control->GetPassDownMouseScroll())
    {
        control->OnMouseWheel(x, y, mod, d);
        // Only listed controls are tracked for wheel end, so the text entry and the resizer never
        // are.
        if (control != mTextEntry.get() && GetControlIdx(control) >= 0)
        {
            mLastWheelControl = control;
            mLastWheelTime = std::chrono::steady_clock::now();
            mWheelEndPending = true;
        }
    }
    return control != nullptr;
}

void IGraphics::GetMouseLocation(float& x, float& y) const
{
    x = mCursorX;
    y = mCursorY;
}

void IGraphics::SetMouseLocation(float x, float y)
{
    mCursorX = x;
    mCursorY = y;
}

void IGraphics::HideMouseCursor(bool hide, bool lock)
{
    // A repeated call with the same state does nothing. The position is saved on hide, and on show
    // the cursor is moved back there if it was locked.
    if (hide == mCursorHidden) return;
    mCursorHidden = hide;
    if (hide)
    {
        mHiddenCursorX = mCursorX;
        mHiddenCursorY = mCursorY;
        mCursorLock = lock;
    }
    if (mPlatform)
    {
        mPlatform->PlatformHideMouseCursor(hide, lock);
        if (!hide && mCursorLock) mPlatform->PlatformMoveMouseCursor(mHiddenCursorX, mHiddenCursorY);
    }
    if (!hide) mCursorLock = false;
}

// ------------------------------------------------------------------------------ keys and drops

bool IGraphics::OnKeyDown(float x, float y, const IKeyPress& key)
{
    EventScope scope(*this);
    // Keys go to an open text edit first, then to the control under the point, then to the
    // delegate.
    if (IControl* te = TextEntryIfEditing()) return te->OnKeyDown(x, y, key);
    if (IControl* c = GetMouseControl(x, y, false))
        if (c->OnKeyDown(x, y, key)) return true;
    return mDelegate.OnKeyDown(key);
}

bool IGraphics::OnKeyUp(float x, float y, const IKeyPress& key)
{
    EventScope scope(*this);
    if (IControl* te = TextEntryIfEditing()) return te->OnKeyUp(x, y, key);
    if (IControl* c = GetMouseControl(x, y, false))
        if (c->OnKeyUp(x, y, key)) return true;
    return mDelegate.OnKeyUp(key);
}

bool IGraphics::OnDrop(const char* path, float x, float y)
{
    if (!path) return false;
    return OnDropMultiple({path}, x, y);
}

bool IGraphics::OnDropMultiple(const std::vector<const char*>& paths, float x, float y)
{
    EventScope scope(*this);
    SetMouseLocation(x, y);
    if (paths.empty()) return false;
    // A left-button modifier makes the drop skip controls that pass left-clicks down, as a click
    // would.
    const IMouseMod left(true);
    const int idx = GetMouseControlIdx(x, y, false, &left, false);
    IControl* c = GetControl(idx);
    if (!c) return false;
    if (paths.size() == 1)
        c->OnDrop(paths.front());
    else
        c->OnDropMultiple(paths);
    return true;
}

// ------------------------------------------------------------------------------ text entry

void IGraphics::CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str,
                                int valIdx)
{
    EventScope scope(*this);
    // An edit already open is finished before the next opens, so at most one edit exists at a
    // time.
    if (mTextEntry->EditInProgress()) mTextEntry->Finish(true);
    mTextEntry->Open(control, text, bounds, str, valIdx);
    if (mPlatform) mPlatform->PlatformTextEntryFocus(true);
}

void IGraphics::RemoveTextEntryControl()
{
    if (mTextEntry->EditInProgress())
    {
        // Once the edit stops, the entry is no longer collected as dirty, so its area is queued
        // for repaint first.
        AddPendingRepaint(mTextEntry->GetRECT());
        mTextEntry->Abandon();
        if (mPlatform) mPlatform->PlatformTextEntryFocus(false);
    }
}

bool IGraphics::IsInTextEntry() const
{
    return mTextEntry && mTextEntry->EditInProgress();
}
IControl* IGraphics::GetTextEntryControl() const
{
    return TextEntryIfEditing();
}
IControl* IGraphics::GetTextEntryOwner() const
{
    return mTextEntry ? mTextEntry->GetOwner() : nullptr;
}

// ------------------------------------------------------------------------------ size and scale

int IGraphics::WindowWidth() const
{
    // Rounded up so the window covers fractional pixels: width 301 at scale 1.5 gives 451.5, so
    // 452.
    return static_cast<int>(std::ceil(mWidth * GetTotalScale()));
}
int IGraphics::WindowHeight() const
{
    return static_cast<int>(std::ceil(mHeight * GetTotalScale()));
}

void IGraphics::SetScreenScale(float scale)
{
    // The negated test also rejects NaN; an unchanged scale does nothing.
    if (!(scale > 0.f) || scale == mScreenScale) return;
    mScreenScale = scale;
    CreateBackBuffer();
    for (auto& c : mControls)
        c->OnRescale();
    SetAllControlsDirty();
    if (mPlatform) mPlatform->PlatformResize();
}

void IGraphics::SetSizeConstraints(int minW, int maxW, int minH, int maxH)
{
    mSizeConstraints = {minW, maxW, minH, maxH};
}

void IGraphics::Resize(int w, int h, float scale, bool needsPlatformResize)
{
    // The delegate may adjust the size first; the constraints are applied after it.
    mDelegate.ConstrainEditorResize(w, h);
    // The upper bound is raised to the minimum when the maximum is smaller, since std::clamp needs
    // lo <= hi: min 400 and max 300 give [400, 400].
    w = std::clamp(w, mSizeConstraints.mMinWidth,
                   std::max(mSizeConstraints.mMinWidth, mSizeConstraints.mMaxWidth));
    h = std::clamp(h, mSizeConstraints.mMinHeight,
                   std::max(mSizeConstraints.mMinHeight, mSizeConstraints.mMaxHeight));
    w = std::max(1, w);
    h = std::max(1, h);
    // A non-positive scale keeps the current one.
    if (!(scale > 0.f)) scale = mDrawScale;
    const bool sizeChanged = w != mWidth || h != mHeight;
    const bool scaleChanged = scale != mDrawScale;
    if (!sizeChanged && !scaleChanged) return;
    mWidth = w;
    mHeight = h;
    mDrawScale = scale;
    mDelegate.SetEditorSize(w, h);
    CreateBackBuffer();
    if (mCornerResizer) mCornerResizer->PlaceInCorner(static_cast<float>(w), static_cast<float>(h));
    // The host is asked only when needed and not while it is driving the resize, so the same size
    // is not sent back to it.
    if (needsPlatformResize && !mHostResizing) mDelegate.EditorResizeFromUI(w, h, true);
    if (mPlatform) mPlatform->PlatformResize();
    // OnResize runs only when the size changed; OnRescale runs for either change.
    if (sizeChanged)
        for (size_t i = 0; i < mControls.size(); ++i)
            mControls[i]->OnResize();
    for (size_t i = 0; i < mControls.size(); ++i)
        mControls[i]->OnRescale();
    SetAllControlsDirty();
    AddPendingRepaint(GetBounds());
}

void IGraphics::StartDragResize()
{
    mResizingInProcess = true;
}

void IGraphics::RequestDragResize(int w, int h)
{
    // Only stored here; OnTimerTick or EndDragResize applies the latest size.
    mDragResizePending = true;
    mDragResizeW = w;
    mDragResizeH = h;
}

void IGraphics::EndDragResize()
{
    // Any pending size is applied before the drag is marked finished.
    if (!mResizingInProcess) return;
    if (mDragResizePending)
    {
        mDragResizePending = false;
        Resize(mDragResizeW, mDragResizeH, mDrawScale, true);
    }
    mResizingInProcess = false;
    SetAllControlsDirty();
}

// ------------------------------------------------------------------------------ platform services

bool IGraphics::OpenURL(const char* url, const char* windowTitle, const char* confirmMsg, const char* errMsg)
{
    if (!url || !*url) return false;
    // xdg-open is started detached, so the call does not wait for it.
    return mChildren->SpawnDetached({"xdg-open", url});
}

void IGraphics::PromptForDirectory(WDL_String& dir, IFileDialogCompletionHandlerFunc completion)
{
    std::vector<std::string> argv = {"zenity", "--file-selection", "--directory"};
    // A trailing slash makes the dialog start inside the current folder.
    if (dir.GetLength() > 0) argv.push_back(std::string("--filename=") + dir.Get() + "/");
    mChildren->RunForOutput(argv,
                            [completion](bool ok, const std::string& out)
                            {
                                // A failure or cancel hands the completion an empty path; the
                                // first argument is always empty for directories.
                                WDL_String path(ok ? out.c_str() : "");
                                if (completion) completion(WDL_String(), path);
                            });
}

void IGraphics::PromptForFile(WDL_String& fileName, WDL_String& path, EFileAction action, const char* ext,
                              IFileDialogCompletionHandlerFunc completion)
{
    std::vector<std::string> argv = {"zenity", "--file-selection"};
    if (action == EFileAction::Save)
    {
        argv.push_back("--save");
        argv.push_back("--confirm-overwrite");
    }
    std::string start = path.Get();
    // The start path joins folder and name: "/tmp" and "a.wav" give "/tmp/a.wav". When both are
    // empty, no --filename is passed.
    if (!start.empty() && start.back() != '/') start += '/';
    start += fileName.Get();
    if (!start.empty()) argv.push_back("--filename=" + start);
    // Only one extension filter is passed, as "*.ext".
    if (ext && *ext) argv.push_back(std::string("--file-filter=*.") + ext);
    mChildren->RunForOutput(argv,
                            [completion](bool ok, const std::string& out)
                            {
                                WDL_String file, folder;
                                if (ok && !out.empty())
                                {
                                    // The chosen path is split into file name and folder; on
                                    // failure or empty output both are empty.
                                    const std::filesystem::path p(out);
                                    file.Set(p.filename().c_str());
                                    folder.Set(p.parent_path().c_str());
                                }
                                if (completion) completion(file, folder);
                            });
}

bool IGraphics::InitiateExternalFileDragDrop(const char* path, const IRECT& iconBounds)
{
    // Fails with no path or no platform window.
    if (!path || !*path || !mPlatform) return false;
    return mPlatform->PlatformInitiateExternalFileDragDrop(path, iconBounds);
}

} // namespace ZADRIX
