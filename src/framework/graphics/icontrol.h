// The base class of everything the graphics context draws and routes events to.
#pragma once

#include "framework/graphics/igraphics_structs.h"
#include "framework/shell/iplug_structs.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace ZADRIX
{

// Forward declarations suffice because only pointers and references to these appear here.
class IGraphics;
class IGEditorDelegate;
class IControl;

using IActionFunction = std::function<void(IControl*)>;
using IAnimationFunction = std::function<void(IControl*)>;

// Abstract through Draw; not copyable, since it holds raw pointers to its graphics context,
// delegate and parent.
class IControl
{
  public:
    // With the default kNoParameter, the one slot is bound to no host parameter.
    IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction action = nullptr);
    // Creates one slot per listed parameter, in list order.
    IControl(const IRECT& bounds, const std::initializer_list<int>& params, IActionFunction action = nullptr);
    virtual ~IControl();
    IControl(const IControl&) = delete;
    IControl& operator=(const IControl&) = delete;

    // --- events
    virtual void OnMouseDown(float x, float y, const IMouseMod& mod) {}
    virtual void OnMouseUp(float x, float y, const IMouseMod& mod) {}
    virtual void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) {}
    virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod) {}
    virtual void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) {}
    // The default handlers ignore the key and return false.
    virtual bool OnKeyDown(float x, float y, const IKeyPress& key) { return false; }
    virtual bool OnKeyUp(float x, float y, const IKeyPress& key) { return false; }
    // Sets the mouse-over flag; subclasses that override should call this.
    virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
    virtual void OnMouseOut();
    virtual void OnDrop(const char* str) {}
    // By default only the first path is passed to OnDrop.
    virtual void OnDropMultiple(const std::vector<const char*>& paths);
    virtual void OnRescale() {}
    // Called by SetRECT and SetTargetAndDrawRECTs after the new rect is stored and before the
    // dirty area grows.
    virtual void OnResize() {}
    virtual void OnInit() {}
    virtual void OnAttached() {}
    virtual void OnTextEntryCompletion(const char* str, int valIdx) {}
    // Runs the animation function, if any, once per frame before dirty areas are collected.
    virtual void Animate();

    virtual void Draw(IGraphics& g) = 0;

    // The base returns the flag that SetDirty sets and SetClean clears.
    virtual bool IsDirty();
    // Tests the target rect, not the draw rect, so the clickable area can differ from what is
    // drawn.
    virtual bool IsHit(float x, float y) const;

    // --- state
    const IRECT& GetRECT() const { return mRECT; }
    const IRECT& GetTargetRECT() const { return mTargetRECT; }
    virtual void SetRECT(const IRECT& bounds);
    // Changes only the hit area: it neither calls OnResize nor grows the dirty area.
    virtual void SetTargetRECT(const IRECT& bounds) { mTargetRECT = bounds; }
    virtual void SetTargetAndDrawRECTs(const IRECT& bounds);
    // For code that changes mRECT directly: adds the old and new rects only when they differ.
    void UpdateDirtyAreaForRectChange(const IRECT& oldRect);
    // Everything occupied or marked dirty since the last paint; all-zero when nothing.
    const IRECT& GetDirtyArea() const { return mDirtyArea; }

    // Marks dirty without an action; setting the same state again does nothing.
    virtual void Hide(bool hide);
    bool IsHidden() const { return mHide; }
    virtual void SetDisabled(bool disable);
    bool IsDisabled() const { return mDisabled; }
    void SetMouseOverWhenDisabled(bool allow) { mMouseOverWhenDisabled = allow; }
    bool GetMouseOverWhenDisabled() const { return mMouseOverWhenDisabled; }
    void SetMouseEventsWhenDisabled(bool allow) { mMouseEventsWhenDisabled = allow; }
    bool GetMouseEventsWhenDisabled() const { return mMouseEventsWhenDisabled; }

    // These setters only store a flag; this class itself acts on none of them.
    virtual void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
    virtual void SetIgnoreMouseOver(bool v) { mIgnoreMouseOver = v; }
    virtual void SetIgnoreMouseLeftClick(bool v) { mIgnoreMouseLeftClick = v; }
    virtual void SetIgnoreMouseRightClick(bool v) { mIgnoreMouseRightClick = v; }
    virtual void SetIgnoreMouseScroll(bool v) { mIgnoreMouseScroll = v; }
    virtual void SetPassDownMouse(bool v) { mPassDownMouse = v; }
    virtual void SetPassDownMouseOver(bool v) { mPassDownMouseOver = v; }
    virtual void SetPassDownMouseLeftClick(bool v) { mPassDownMouseLeftClick = v; }
    virtual void SetPassDownMouseRightClick(bool v) { mPassDownMouseRightClick = v; }
    virtual void SetPassDownMouseScroll(bool v) { mPassDownMouseScroll = v; }

    bool GetIgnoreMouse() const { return mIgnoreMouse; }
    bool GetIgnoreMouseOver() const { return mIgnoreMouseOver; }
    bool GetIgnoreMouseLeftClick() const { return mIgnoreMouseLeftClick; }
    bool GetIgnoreMouseRightClick() const { return mIgnoreMouseRightClick; }
    bool GetIgnoreMouseScroll() const { return mIgnoreMouseScroll; }
    bool GetPassDownMouse() const { return mPassDownMouse; }
    bool GetPassDownMouseOver() const { return mPassDownMouseOver; }
    bool GetPassDownMouseLeftClick() const { return mPassDownMouseLeftClick; }
    bool GetPassDownMouseRightClick() const { return mPassDownMouseRightClick; }
    bool GetPassDownMouseScroll() const { return mPassDownMouseScroll; }

    void SetDblAsSingleClick(bool v) { mDblAsSingleClick = v; }
    bool GetDblAsSingleClick() const { return mDblAsSingleClick; }
    bool GetMouseIsOver() const { return mMouseIsOver; }
    void SetWantsMultiTouch(bool v) { mWantsMultiTouch = v; }
    bool GetWantsMultiTouch() const { return mWantsMultiTouch; }

    // --- values
    int NVals() const { return static_cast<int>(mVals.size()); }
    // Out-of-range indices read as 0.0.
    double GetValue(int valIdx = 0) const;
    // Stores without clamping or marking dirty, and ignores out-of-range indices; SetDirty clamps
    // through this override point.
    virtual void SetValue(double value, int valIdx = 0);
    // A value arriving from the plug-in (host automation): stored and marked dirty without action.
    virtual void SetValueFromDelegate(double value, int valIdx = 0);
    // A value set by the user: stored, dirty, sent to the host and the action run.
    virtual void SetValueFromUserInput(double value, int valIdx = 0);
    // Returns kNoParameter for an out-of-range index.
    int GetParamIdx(int valIdx = 0) const;
    // An out-of-range index is ignored without notice.
    void SetParamIdx(int paramIdx, int valIdx = 0);
    // Which value a point addresses: 0 for a one-value control, else kNoValIdx.
    virtual int GetValIdxForPos(float x, float y) const { return NVals() == 1 ? 0 : kNoValIdx; }
    // Does the control have this host parameter bound to any of its values.
    int LinkedToParam(int paramIdx) const;

    // --- dirty state
    virtual void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx);
    // Resets both the flag and the dirty area.
    virtual void SetClean();

    // --- wiring
    void SetActionFunction(IActionFunction f) { mActionFunc = std::move(f); }
    // Returns a copy of the function object.
    IActionFunction GetActionFunction() const { return mActionFunc; }
    void SetAnimation(IAnimationFunction f) { mAnimationFunc = std::move(f); }
    void SetBlend(const IBlend& blend) { mBlend = blend; }
    const IBlend& GetBlend() const { return mBlend; }
    const char* GetGroup() const { return mGroup.c_str(); }
    // Null is stored as an empty string, so GetGroup never returns null.
    void SetGroup(const char* group) { mGroup = group ? group : ""; }
    // mTag is private and starts as kNoTag; only this class or its friend IGraphics can change it.
    int GetTag() const { return mTag; }
    // A control inside a container; dirty regions are kept inside the parent's rect.
    void SetParent(IControl* parent) { mParent = parent; }
    IControl* GetParent() const { return mParent; }
    void SetTextEntryLength(int length) { mTextEntryLength = length; }
    int GetTextEntryLength() const { return mTextEntryLength; }

    // Null until set; SetDirty checks it before updating peers.
    IGraphics* GetUI() const { return mGraphics; }
    IGEditorDelegate* GetDelegate() const { return mDelegate; }
    // Keeps only the address, so the delegate must outlive the control or be replaced first.
    void SetDelegate(IGEditorDelegate& delegate) { mDelegate = &delegate; }

  protected:
    // Gives IGraphics access to private state such as mGraphics and mTag, which have no public
    // setters.
    friend class IGraphics;

    // Adds a rect to the dirty area; all-zero rects add nothing.
    void AddToDirtyArea(const IRECT& r);

    // The draw rect, which SetDirty adds to the dirty area.
    IRECT mRECT;
    IRECT mTargetRECT;
    IBlend mBlend;
    bool mMouseIsOver = false;
    // Starts true, so a new control is painted on the first pass.
    bool mDirty = true;

  private:
    // Holds a parameter binding and its value; SetDirty keeps the value within 0..1.
    struct ValueSlot
    {
        int mParamIdx = kNoParameter;
        double mValue = 0.0;
    };

    // Never empty after construction.
    std::vector<ValueSlot> mVals;
    IRECT mDirtyArea;
    IActionFunction mActionFunc;
    IAnimationFunction mAnimationFunc;
    std::string mGroup;
    // There is no setter in this class; SetDirty skips peer updates while it is null.
    IGraphics* mGraphics = nullptr;
    IGEditorDelegate* mDelegate = nullptr;
    IControl* mParent = nullptr;
    int mTag = kNoTag;
    // The default is 256, changed only through SetTextEntryLength.
    int mTextEntryLength = 256;
    bool mHide = false;
    bool mDisabled = false;
    bool mMouseOverWhenDisabled = false;
    bool mMouseEventsWhenDisabled = false;
    bool mIgnoreMouse = false;
    bool mIgnoreMouseOver = false;
    bool mIgnoreMouseLeftClick = false;
    bool mIgnoreMouseRightClick = false;
    bool mIgnoreMouseScroll = false;
    bool mPassDownMouse = false;
    bool mPassDownMouseOver = false;
    bool mPassDownMouseLeftClick = false;
    bool mPassDownMouseRightClick = false;
    bool mPassDownMouseScroll = false;
    bool mDblAsSingleClick = false;
    bool mWantsMultiTouch = false;
};

} // namespace ZADRIX
