/*
 * Implements three controls the graphics context keeps for itself. The panel fills its rectangle
 * with a pattern. The corner resizer saves the pointer and editor size at the press and asks the
 * context for a new size on each drag. The text entry keeps a byte-offset caret and anchor on
 * UTF-8 boundaries, is edited by keys and mouse while it has an owner, and reports its result to
 * that owner through Finish.
 */
#include "framework/graphics/builtin_controls.h"

#include "framework/graphics/igraphics.h"

#include <cmath>
#include <cstring>

namespace ZADRIX
{

// ------------------------------------------------------------------------------ panel

void IPanelControl::Draw(IGraphics& g)
{
    g.FillRect(mPattern, GetRECT());
}

void IPanelControl::OnResize()
{
    if (IGraphics* g = GetUI())
    {
        mRECT = g->GetBounds();
        mTargetRECT = mRECT;
    }
}

// ------------------------------------------------------------------------------ corner resizer

ICornerResizerControl::ICornerResizerControl(const IRECT& editorBounds, float size, const IColor& color,
                                             const IColor& mouseOverColor, const IColor& dragColor)
    : IControl(IRECT()), mSize(size), mColor(color), mMouseOverColor(mouseOverColor), mDragColor(dragColor)
{
    PlaceInCorner(editorBounds.W(), editorBounds.H());
}

void ICornerResizerControl::PlaceInCorner(float editorW, float editorH)
{
    // A square of side mSize flush with the bottom-right corner: an editor of 400 by 300 with size
    // 20 gives (380, 280, 400, 300).
    SetTargetAndDrawRECTs(IRECT(editorW - mSize, editorH - mSize, editorW, editorH));
    SetDirty(false);
}

void ICornerResizerControl::Draw(IGraphics& g)
{
    const IRECT& r = GetRECT();
    const IColor& c = mDragging ? mDragColor : (mMouseIsOver ? mMouseOverColor : mColor);
    g.FillTriangle(c, r.R, r.T, r.R, r.B, r.L, r.B);
}

void ICornerResizerControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
    IGraphics* g = GetUI();
    if (!g) return;
    // The press position and editor size are saved so each drag measures from this origin rather
    // than summing dX and dY.
    mDragging = true;
    mStartX = x;
    mStartY = y;
    mStartW = g->Width();
    mStartH = g->Height();
    g->StartDragResize();
    SetDirty(false);
}

void ICornerResizerControl::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
    IGraphics* g = GetUI();
    if (!g || !mDragging) return;
    // The corner follows the pointer: the new size is the start size plus how far the
    // pointer moved since the press.
    const int w = static_cast<int>(std::lround(static_cast<float>(mStartW) + (x - mStartX)));
    const int h = static_cast<int>(std::lround(static_cast<float>(mStartH) + (y - mStartY)));
    // For example, a press at x 390 on a 400-wide editor followed by a drag to x 430 requests
    // width 440.
    g->RequestDragResize(w, h);
}

void ICornerResizerControl::OnMouseUp(float x, float y, const IMouseMod& mod)
{
    mDragging = false;
    SetDirty(false);
}

// ------------------------------------------------------------------------------ text entry

ITextEntryControl::ITextEntryControl() : IControl(IRECT()) {}

void ITextEntryControl::Open(IControl& owner, const IText& text, const IRECT& bounds, const char* str,
                             int valIdx)
{
    mOwner = &owner;
    mStyle = text;
    mText = str ? str : "";
    mInitial = mText;
    mPressedSinceOpen = false;
    mValIdx = valIdx;
    mMaxChars = owner.GetTextEntryLength();
    mCaret = static_cast<int>(mText.size());
    mAnchor = 0; // opening selects the whole text, so typing replaces it
    SetTargetAndDrawRECTs(bounds);
    mBlinkStart = std::chrono::steady_clock::now();
    SetDirty(false);
}

void ITextEntryControl::Finish(bool commit)
{
    if (!mOwner) return;
    IControl* owner = mOwner;
    // The result and value index are copied into locals because the owner's callback may reopen
    // this entry and overwrite them.
    const std::string result = commit ? mText : mInitial;
    const int valIdx = mValIdx;
    IGraphics* g = GetUI();
    if (g) g->AddPendingRepaint(GetRECT());
    mOwner = nullptr; // before the callback: it may open a new entry
    if (g && g->GetPlatform()) g->GetPlatform()->PlatformTextEntryFocus(false);
    owner->OnTextEntryCompletion(result.c_str(), valIdx);
}

void ITextEntryControl::Abandon()
{
    mOwner = nullptr;
}

bool ITextEntryControl::IsDirty()
{
    if (!mOwner) return false;
    // The caret blinks at 2 Hz; the entry repaints when its phase changes.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - mBlinkStart)
            .count();
    // Shown for 0 to 499 ms, hidden for 500 to 999 ms, and so on: at 1250 ms, 1250 / 500 is 2, so
    // the caret is shown.
    const bool shown = (ms / 500) % 2 == 0;
    if (shown != mCaretShown)
    {
        mCaretShown = shown;
        SetDirty(false);
    }
    return IControl::IsDirty();
}

int ITextEntryControl::CharCount(const std::string& s) const
{
    int n = 0;
    // Bytes of the form 10xxxxxx continue a character, so only the others are counted: the two
    // bytes of "é" count as one.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

int ITextEntryControl::PrevBoundary(int pos) const
{
    if (pos <= 0) return 0;
    --pos;
    // Steps back over continuation bytes to the lead byte of the previous character; NextBoundary
    // mirrors this forwards.
    while (pos > 0 && (static_cast<unsigned char>(mText[static_cast<size_t>(pos)]) & 0xC0) == 0x80)
        --pos;
    return pos;
}

int ITextEntryControl::NextBoundary(int pos) const
{
    const int n = static_cast<int>(mText.size());
    if (pos >= n) return n;
    ++pos;
    while (pos < n && (static_cast<unsigned char>(mText[static_cast<size_t>(pos)]) & 0xC0) == 0x80)
        ++pos;
    return pos;
}

void ITextEntryControl::DeleteSelection()
{
    const int a = GetSelectionStart(), b = GetSelectionEnd();
    if (a == b) return;
    // Removes the selected bytes and collapses caret and anchor onto the start; an empty selection
    // is left alone.
    mText.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
    mCaret = mAnchor = a;
}

void ITextEntryControl::Insert(const std::string& utf8)
{
    DeleteSelection();
    // Only whole characters that fit under the maximum length go in.
    std::string add;
    // A maximum of 0 or less means no limit; with a maximum of 5 and "abc" in the field, room is 2
    // and inserting "xyz" keeps "xy".
    int room = mMaxChars > 0 ? mMaxChars - CharCount(mText) : 1 << 30;
    for (size_t i = 0; i < utf8.size() && room > 0;)
    {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte fixes the length: 0xxxxxxx one byte, 110xxxxx two, 1110xxxx three,
        // 11110xxx four; any other lead gives 0 and that byte is dropped.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > utf8.size() || c < 0x20 || c == 0x7F)
        {
            ++i; // control bytes and broken sequences are dropped
            continue;
        }
        add.append(utf8, i, len);
        i += len;
        --room;
    }
    mText.insert(static_cast<size_t>(mCaret), add);
    mCaret += static_cast<int>(add.size());
    mAnchor = mCaret;
}

bool ITextEntryControl::OnKeyDown(float x, float y, const IKeyPress& key)
{
    if (!mOwner) return false;
    // Any key restarts the blink with the caret visible, so it stays on screen while keys are
    // pressed.
    mBlinkStart = std::chrono::steady_clock::now();
    mCaretShown = true;
    const int n = static_cast<int>(mText.size());
    switch (key.VK)
    {
    case kVK_RETURN:
        Finish(true);
        return true;
    case kVK_ESCAPE:
        Finish(false);
        return true;
    case kVK_LEFT:
        // Without key.S an existing selection collapses to its near edge instead of moving the
        // caret; with key.S the anchor stays, so the selection grows or shrinks.
        mCaret = (!key.S && mAnchor != mCaret) ? GetSelectionStart() : PrevBoundary(mCaret);
        if (!key.S) mAnchor = mCaret;
        break;
    case kVK_RIGHT:
        mCaret = (!key.S && mAnchor != mCaret) ? GetSelectionEnd() : NextBoundary(mCaret);
        if (!key.S) mAnchor = mCaret;
        break;
    case kVK_HOME:
        mCaret = 0;
        if (!key.S) mAnchor = mCaret;
        break;
    case kVK_END:
        mCaret = n;
        if (!key.S) mAnchor = mCaret;
        break;
    case kVK_BACK:
        // With no selection the anchor moves one character back, so DeleteSelection removes that
        // character; otherwise the selection goes.
        if (mAnchor == mCaret) mAnchor = PrevBoundary(mCaret);
        DeleteSelection();
        break;
    case kVK_DELETE:
        if (mAnchor == mCaret) mAnchor = NextBoundary(mCaret);
        DeleteSelection();
        break;
    default:
        if (key.C && key.VK == kVK_A)
        {
            mAnchor = 0;
            mCaret = n;
        }
        else if (!key.C && key.utf8[0] != '\0')
            Insert(key.utf8);
        break;
    }
    SetDirty(false);
    return true;
}

float ITextEntryControl::TextX() const
{
    IGraphics* g = GetUI();
    IRECT b = GetRECT().GetPadded(-2.f);
    // The left edge MeasureText leaves in b is found as in Draw, so hit tests line up with the
    // drawn text.
    if (g) g->MeasureText(mStyle.WithAngle(0.f), mText.c_str(), b);
    return b.L;
}

int ITextEntryControl::CaretFromX(float x) const
{
    IGraphics* g = GetUI();
    if (!g) return static_cast<int>(mText.size());
    const float left = TextX();
    IText style = mStyle.WithAngle(0.f);
    int best = 0;
    float bestDist = 1e30f;
    // Measures the prefix up to each character boundary from 0 to the end and keeps the one whose
    // right edge is nearest x, the earlier on a tie: with prefix widths 0, 6 and 12, a press 8
    // pixels in picks position 1.
    for (int pos = 0;; pos = NextBoundary(pos))
    {
        IRECT b;
        const float w = g->MeasureText(style, mText.substr(0, static_cast<size_t>(pos)).c_str(), b);
        const float d = std::fabs(left + w - x);
        if (d < bestDist)
        {
            bestDist = d;
            best = pos;
        }
        if (pos >= static_cast<int>(mText.size())) break;
    }
    return best;
}

void ITextEntryControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
    if (!mOwner) return;
    mPressedSinceOpen = true;
    if (!GetRECT().Contains(x, y))
    {
        // A press elsewhere ends the entry with the text it was opened with.
        Finish(false);
        return;
    }
    mCaret = CaretFromX(x);
    // Without key.S the anchor follows, leaving no selection; with it the press extends the
    // selection from the old anchor.
    if (!mod.S) mAnchor = mCaret;
    SetDirty(false);
}

void ITextEntryControl::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
    if (!mOwner) return;
    mCaret = CaretFromX(x);
    SetDirty(false);
}

void ITextEntryControl::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
    if (!mOwner) return;
    if (!mPressedSinceOpen)
    {
        mOwner->OnMouseDblClick(x, y, mod);
        // The owner may have finished the entry while handling the click; nothing below applies to
        // a closed entry.
        if (!mOwner) return;
    }
    if (!GetRECT().Contains(x, y))
    {
        Finish(false);
        return;
    }
    mAnchor = 0;
    mCaret = static_cast<int>(mText.size());
    SetDirty(false);
}

void ITextEntryControl::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
    if (mOwner) Finish(false);
}

void ITextEntryControl::Draw(IGraphics& g)
{
    if (!mOwner) return;
    const IRECT& r = GetRECT();
    if (mStyle.mTextEntryBGColor.A > 0) g.FillRect(mStyle.mTextEntryBGColor, r);
    IText style = mStyle.WithAngle(0.f).WithFGColor(mStyle.mTextEntryFGColor);
    const IRECT inner = r.GetPadded(-2.f);
    IRECT textBox = inner;
    g.MeasureText(style, mText.c_str(), textBox);
    const float left = textBox.L;
    auto xAt = [&](int pos)
    {
        IRECT b;
        return left + g.MeasureText(style, mText.substr(0, static_cast<size_t>(pos)).c_str(), b);
    };
    if (mAnchor != mCaret)
    {
        const float x1 = xAt(GetSelectionStart()), x2 = xAt(GetSelectionEnd());
        IColor sel = mStyle.mTextEntryFGColor;
        // The selection is the foreground colour at alpha 80, spanning the selection's prefix
        // widths across the text box's height.
        sel.A = 80;
        g.FillRect(sel, IRECT(x1, textBox.T, x2, textBox.B));
    }
    g.DrawText(style, mText.c_str(), inner);
    if (mCaretShown)
    {
        // Flooring and adding half a pixel centres the one-pixel caret on a pixel column.
        const float cx = std::floor(xAt(mCaret)) + 0.5f;
        g.DrawLine(mStyle.mTextEntryFGColor, cx, textBox.T, cx, textBox.B, nullptr, 1.f);
    }
}

} // namespace ZADRIX
