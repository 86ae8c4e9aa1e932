// Controls the graphics context owns itself: panel background, corner resizer and
// the single-line text entry.
#pragma once

#include "framework/graphics/icontrol.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace ZADRIX
{

class IPanelControl : public IControl
{
  public:
    IPanelControl(const IRECT& bounds, const IPattern& pattern) : IControl(bounds), mPattern(pattern) {}
    void Draw(IGraphics& g) override;
    void OnResize() override;

  private:
    IPattern mPattern;
};

// Bottom-right grip that resizes the editor by dragging.
class ICornerResizerControl : public IControl
{
  public:
    ICornerResizerControl(const IRECT& editorBounds, float size, const IColor& color,
                          const IColor& mouseOverColor, const IColor& dragColor);
    void Draw(IGraphics& g) override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    // Places the grip in the corner of an editor of the given size.
    void PlaceInCorner(float editorW, float editorH);
    float GetSize() const { return mSize; }

  private:
    float mSize;
    IColor mColor, mMouseOverColor, mDragColor;
    float mStartX = 0.f, mStartY = 0.f;
    int mStartW = 0, mStartH = 0;
    bool mDragging = false;
};

// Our own single-line editor: caret, selection, UTF-8, Enter commits, Escape gives
// back the opening text, maximum length in characters.
class ITextEntryControl : public IControl
{
  public:
    ITextEntryControl();

    void Open(IControl& owner, const IText& text, const IRECT& bounds, const char* str, int valIdx);
    // Finishes the entry, reporting `commit ? current text : opening text` to the owner once.
    void Finish(bool commit);
    // Closes without reporting (the owner is going away).
    void Abandon();
    bool EditInProgress() const { return mOwner != nullptr; }
    IControl* GetOwner() const { return mOwner; }
    const std::string& GetText() const { return mText; }
    int GetCaret() const { return mCaret; }
    int GetSelectionStart() const { return std::min(mAnchor, mCaret); }
    int GetSelectionEnd() const { return std::max(mAnchor, mCaret); }

    void Draw(IGraphics& g) override;
    bool IsHit(float x, float y) const override { return true; }
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
    // A double click with no press since the entry opened is the second click of
    // the double click whose first click opened it: the owner hears it first and
    // may close the entry to pass it on to what lies beneath.
    void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
    bool OnKeyDown(float x, float y, const IKeyPress& key) override;
    bool OnKeyUp(float x, float y, const IKeyPress& key) override { return EditInProgress(); }
    bool IsDirty() override;

  private:
    void Insert(const std::string& utf8);
    void DeleteSelection();
    int CaretFromX(float x) const;
    int CharCount(const std::string& s) const;
    int PrevBoundary(int pos) const;
    int NextBoundary(int pos) const;
    float TextX() const;

    IControl* mOwner = nullptr;
    IText mStyle;
    std::string mText;
    std::string mInitial;
    bool mPressedSinceOpen = false;
    int mValIdx = 0;
    int mCaret = 0; // byte offsets, always on character boundaries
    int mAnchor = 0;
    int mMaxChars = 0;
    bool mCaretShown = true;
    std::chrono::steady_clock::time_point mBlinkStart;
};

} // namespace ZADRIX
