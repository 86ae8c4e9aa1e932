/*
 * Binds a bool, integer, float, double or text variable to mouse and typed editing. Min, Max and
 * Default live in the internal space reached through ValueInTransformFunc, while shown and typed
 * numbers live in the space of ValueOutTransformFunc. SetValue writes numbers to the target and
 * clamps them to the range. A press records the start, drags map pixel offsets to values with axis
 * locking, and a release either reports the change or, for a plain click, opens text entry, whose
 * result OnTextEntryCompletion reads back.
 */
#include "ui/tables/var_changer.h"

#include <algorithm>
#include <cmath>

#include "foundation/drawing/text_drawing.h"
#include "foundation/number_text.h"
#include "foundation/text_utils.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/text_entry_helper.h"

namespace ZADRIX
{

namespace
{

double RoundHalfAway(double value, int decimals)
{
    // std::round rounds halves away from zero: 2.5 at 0 decimals gives 3.
    if (decimals <= 0) return std::round(value);
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool VarChanger::ValueList::Active() const
{
    return Size() > 0;
}

size_t VarChanger::ValueList::Size() const
{
    switch (Type)
    {
    case kInt:
        return Ints.size();
    case kFloat:
        return Floats.size();
    case kDouble:
        return Doubles.size();
    case kText:
        return Texts.size();
    default:
        return 0;
    }
}

double VarChanger::Clamp(double value) const
{
    const double lower = std::min(Min, Max);
    const double upper = std::max(Min, Max);
    if (value < lower) return lower;
    if (value > upper) return upper;
    return value;
}

void VarChanger::Setup(double min, double max, double defaultValue, int decimals, int fixedRangePixels,
                       std::function<double(double)> inTransform, std::function<double(double)> outTransform)
{
    ValueInTransformFunc = std::move(inTransform);
    ValueOutTransformFunc = std::move(outTransform);
    // The default is clamped in the outer space before the transform, and the transforms are moved
    // in first because all three bounds are stored through the new in-transform.
    const double clampedDefault = std::clamp(defaultValue, std::min(min, max), std::max(min, max));
    Min = ValueInTransformFunc(min);
    Max = ValueInTransformFunc(max);
    Default = ValueInTransformFunc(clampedDefault);
    Decimals = decimals;
    FixedRangePixels = fixedRangePixels;
}

double VarChanger::GetValue(bool transformed) const
{
    double value = 0.0;
    switch (Kind)
    {
    case kBool:
        // A missing target reads as 0, and kinds without a numeric target return 0 untransformed.
        value = (BoolTarget && *BoolTarget) ? 1.0 : 0.0;
        break;
    case kInt:
        value = IntTarget ? static_cast<double>(*IntTarget) : 0.0;
        break;
    case kFloat:
        value = FloatTarget ? static_cast<double>(*FloatTarget) : 0.0;
        break;
    case kDouble:
        value = DoubleTarget ? *DoubleTarget : 0.0;
        break;
    default:
        return 0.0;
    }
    return transformed ? ValueOutTransformFunc(value) : value;
}

void VarChanger::SetValue(double value, bool transformed)
{
    if (transformed) value = ValueInTransformFunc(value);
    if (std::isnan(value)) return; // nothing sensible to store; keep what is there
    value = Clamp(value);
    switch (Kind)
    {
    case kBool:
        if (BoolTarget) *BoolTarget = value != 0.0;
        break;
    case kInt:
        // The default range spans every double: a huge typed number must not
        // overflow the conversion.
        if (IntTarget)
            *IntTarget = static_cast<int32_t>(
                std::clamp(std::trunc(value), static_cast<double>(std::numeric_limits<int32_t>::min()),
                           static_cast<double>(std::numeric_limits<int32_t>::max())));
        break;
    case kFloat:
        if (FloatTarget) *FloatTarget = static_cast<float>(value);
        break;
    case kDouble:
        if (DoubleTarget) *DoubleTarget = value;
        break;
    case kText:
        if (StringTarget)
            *StringTarget = NumToString(value, static_cast<uint64_t>(std::max(0, Decimals)), false);
        break;
    default:
        break;
    }
}

std::string VarChanger::GetString() const
{
    if (ValueToStringFunc) return ValueToStringFunc(GetValue(true));
    switch (Kind)
    {
    case kBool:
        return ValueOutTransformFunc(GetValue(false)) != 0.0 ? "ON" : "OFF";
    case kInt:
        return NumToString(GetValue(true), 0, false);
    case kFloat:
    case kDouble:
        return NumToString(GetValue(true), static_cast<uint64_t>(std::max(0, Decimals)), false);
    case kFunction:
        return "FUNCTION";
    case kText:
        return StringTarget ? *StringTarget : std::string();
    default:
        return {};
    }
}

double VarChanger::GetPerc() const
{
    switch (Kind)
    {
    case kBool:
        return GetValue(false) != 0.0 ? 1.0 : 0.0;
    case kInt:
    case kFloat:
    {
        // A zero-width range reads as 0; otherwise the raw fraction is returned, so 2.5 in 0..10
        // gives 0.25.
        if (Max == Min) return 0.0;
        return (GetValue(false) - Min) / (Max - Min);
    }
    case kDouble:
    {
        double v = GetValue(false), lo = Min, hi = Max;
        // Unless RawPerc is set, a double's fraction is taken in the out-transformed space, so it
        // follows the shown number rather than the stored one.
        if (!RawPerc)
        {
            v = ValueOutTransformFunc(v);
            lo = ValueOutTransformFunc(lo);
            hi = ValueOutTransformFunc(hi);
        }
        if (hi == lo) return 0.0;
        return (v - lo) / (hi - lo);
    }
    default:
        return 0.0;
    }
}

double VarChanger::GetHypoValue(double perc, bool transformed) const
{
    if (Kind == kFunction) return 0.0;
    if (Kind == kText && !List.Active()) return 0.0;
    const double p = std::clamp(perc, 0.0, 1.0);
    double value = 0.0;
    if (List.Active())
    {
        if (List.Type == kText) return 0.0;
        const auto n = static_cast<int64_t>(List.Size());
        // The index is floor(p * n) capped at n - 1: with 4 entries, p = 0.5 picks index 2 and p =
        // 1 picks the last.
        const int64_t i =
            std::clamp(static_cast<int64_t>(std::floor(p * static_cast<double>(n))), int64_t{0}, n - 1);
        if (List.Type == kInt)
            value = List.Ints[static_cast<size_t>(i)];
        else if (List.Type == kFloat)
            value = List.Floats[static_cast<size_t>(i)];
        else
            value = List.Doubles[static_cast<size_t>(i)];
    }
    else
        value = Min + p * (Max - Min);
    if (transformed && ValueOutTransformFunc) return ValueOutTransformFunc(value);
    return value;
}

void VarChanger::CheckForPostChangeFuncCall(bool userInteracted)
{
    // ChangeFunc is reached through a pointer and runs only when both the pointer and the function
    // are set; function kinds are skipped here.
    if (ChangeFunc && *ChangeFunc && Kind != kFunction) (*ChangeFunc)();
    if (userInteracted) UserInteractedFunc();
}

float VarChanger::WindowPixelRange(const IRECT& window)
{
    const float w = window.W();
    const float h = window.H();
    // The full range spans three times the smaller of the width and a tenth of the height, so a
    // 1000 x 800 window gives 3 x 80 = 240 pixels.
    return 3.f * std::min(w, h / 10.f);
}

void VarChanger::OnMouseDown(IGraphics* graphics, float x, float y, const IMouseMod& mod)
{
    if (graphics)
        WindowRect =
            IRECT(0.f, 0.f, static_cast<float>(graphics->Width()), static_cast<float>(graphics->Height()));
    ResetByClick = false;
    if (mod.C && Kind != kText)
    {
        // Control-click resets to the default. Default is internal, so it goes out and back
        // through the transforms, and ResetByClick makes the following drag and release do
        // nothing.
        SetValue(ValueOutTransformFunc(Default), true);
        ResetByClick = true;
        return;
    }
    StartPos[0] = x;
    StartPos[1] = y;
    DragBox[0] = DragBox[1] = x;
    DragBox[2] = DragBox[3] = y;
    DragEventCount = 0;
    DragAxis = 0;
    MovedSincePress = false;
    SmoothedExtent[0] = SmoothedExtent[1] = 0.f;
    switch (Kind)
    {
    case kBool:
        StartValue = GetValue(false);
        // A bool flips on the press itself, directly on the target without SetValue; the release
        // only reports it.
        if (BoolTarget) *BoolTarget = !*BoolTarget;
        break;
    case kInt:
    case kFloat:
    case kDouble:
        StartValue = GetValue(false);
        break;
    default:
        StartValue = 0.0;
        break;
    }
}

void VarChanger::OnMouseDrag(float x, float y, float, float, const IMouseMod& mod)
{
    if (Kind == kBool || Kind == kText || !DragEnabled || ResetByClick) return;

    // DragBox holds the bounds of every point since the last reset. Each smoothed extent averages
    // its previous value with the box's current width or height.
    DragBox[0] = std::min(DragBox[0], x);
    DragBox[1] = std::max(DragBox[1], x);
    DragBox[2] = std::min(DragBox[2], y);
    DragBox[3] = std::max(DragBox[3], y);
    SmoothedExtent[0] = (SmoothedExtent[0] + (DragBox[1] - DragBox[0])) * 0.5f;
    SmoothedExtent[1] = (SmoothedExtent[1] + (DragBox[3] - DragBox[2])) * 0.5f;

    const int32_t old = DragAxis;
    // Once either extent passes kAxisThreshold, the axis is chosen while none is locked, or on
    // every event with AxisRedetect: 1 for horizontal, 2 for vertical, unchanged on a tie.
    if ((SmoothedExtent[0] > kAxisThreshold || SmoothedExtent[1] > kAxisThreshold) &&
        (AxisRedetect || old == 0))
    {
        if (SmoothedExtent[0] > SmoothedExtent[1])
            DragAxis = 1;
        else if (SmoothedExtent[1] > SmoothedExtent[0])
            DragAxis = 2;
    }
    // Resetting the box after kBoxResetCount events, or when the axis changes, makes redetection
    // follow recent motion; the count only advances with AxisRedetect.
    if (DragEventCount > kBoxResetCount || (old != 0 && DragAxis != 0 && old != DragAxis))
    {
        DragBox[0] = DragBox[1] = x;
        DragBox[2] = DragBox[3] = y;
        SmoothedExtent[0] = SmoothedExtent[1] = 0.f;
        DragEventCount = 0;
    }
    if (AxisRedetect) ++DragEventCount;
    if (old == 0 && DragAxis != 0 && MovedSincePress)
    {
        // The value under the pointer at the lock becomes the reference: no jump.
        StartValue = GetValue(false);
        StartPos[0] = x;
        StartPos[1] = y;
    }
    MovedSincePress = true;

    // Right and up are positive. With no axis locked, the larger component of the movement
    // decides.
    if (DragAxis == 1)
        DragOffset = x - StartPos[0];
    else if (DragAxis == 2)
        DragOffset = StartPos[1] - y;
    else
    {
        const float dx = x - StartPos[0];
        const float dy = y - StartPos[1];
        DragOffset = std::fabs(dx) >= std::fabs(dy) ? dx : -dy;
    }
    if (InvertDrag) DragOffset = -DragOffset;

    const bool listActive = List.Active();
    double k = WindowPixelRange(WindowRect);
    // A right-button drag with FineDrag scales the pixel range by kFineFactor, except for lists.
    if (!listActive && mod.R && FineDrag) k *= kFineFactor;

    double lo = Min, hi = Max, pixels = k;
    // With UseFixedRange the pixel range is fixed instead. A fine right-button drag covers the one
    // unit from the floor of the start value over kFixedFinePixels, a plain right-button drag
    // gives kFixedFinePixels per unit of the full range, and other drags use FixedRangePixels for
    // the full range.
    if (UseFixedRange && mod.R && FineDrag)
    {
        lo = std::floor(StartValue);
        hi = lo + 1.0;
        pixels = kFixedFinePixels;
    }
    else if (UseFixedRange && mod.R)
        pixels = (Max - Min) * kFixedFinePixels;
    else if (UseFixedRange)
        pixels = FixedRangePixels;

    const double p0 = hi == lo ? 0.0 : (StartValue - lo) / (hi - lo);
    const double dp = pixels == 0.0 ? 0.0 : DragOffset / pixels;
    // The start's fraction of the range plus the offset's fraction gives the value: a start of 0.5
    // in 0..1 with 240 pixels and a 60-pixel offset gives 0.75.
    double v = lo + (p0 + dp) * (hi - lo);
    // A reversed range limits the same way as the sorted one.
    v = std::clamp(v, std::min(lo, hi), std::max(lo, hi));

    // An integer list steps by index from the start value's entry, moving dp * n entries rounded;
    // a start value not in the list keeps the linear result.
    if (listActive && Kind == kInt && List.Type == kInt && !List.Ints.empty())
    {
        const auto n = static_cast<int64_t>(List.Ints.size());
        for (int64_t i = 0; i < n; ++i)
        {
            if (static_cast<double>(List.Ints[static_cast<size_t>(i)]) != StartValue) continue;
            const int64_t j = std::clamp(
                static_cast<int64_t>(std::round(static_cast<double>(i) + dp * static_cast<double>(n))),
                int64_t{0}, n - 1);
            v = List.Ints[static_cast<size_t>(j)];
            break;
        }
    }

    if (mod.L)
    {
        // With the left button, KeepFraction snaps to whole steps that keep the start's fractional
        // part: a start of 2.3 with 4.8 gives round(4.5) + 0.3 = 5.3.
        if (!listActive && KeepFraction)
        {
            const double fraction = StartValue - std::floor(StartValue);
            v = std::round(v - fraction) + fraction;
        }
        if (RoundOnDrag) v = ValueInTransformFunc(RoundHalfAway(ValueOutTransformFunc(v), DragRoundDecimals));
    }

    SetValue(v, false);

    if (NotifyWhileDragging)
    {
        // Function kinds call ChangeFunc directly. Other kinds notify unless no axis is locked
        // while a click may still open typing.
        if (Kind == kFunction)
        {
            if (ChangeFunc && *ChangeFunc) (*ChangeFunc)();
        }
        else if (!(DragAxis == 0 && ClickToType))
            CheckForPostChangeFuncCall(false);
    }
}

void VarChanger::OnMouseUp(float, float, const IMouseMod&, OpenTextEntryFunc* openTextEntry, IRECT* rect,
                           IText* style, const std::string& presetText)
{
    if (ResetByClick)
    {
        ResetByClick = false;
        return;
    }
    if (Kind == kFunction)
    {
        if (ChangeFunc && *ChangeFunc) (*ChangeFunc)();
        return;
    }
    // A bool toggle, a drag along an axis, or a changer without typing reports the change as user
    // interaction; only an unlocked click goes on to text entry.
    if (Kind == kBool || DragAxis != 0 || !DragEnabled || !ClickToType)
    {
        CheckForPostChangeFuncCall(true);
        return;
    }
    // A click that wobbled a pixel or two moved the value a little on its way;
    // typing starts from the value the press found.
    if (Kind == kInt || Kind == kFloat || Kind == kDouble) SetValue(StartValue, false);
    // Without a callback or a rectangle no entry opens, and the start value is already restored.
    // The entry shows presetText when given, otherwise the current string.
    if (!openTextEntry || !*openTextEntry || !rect) return;
    (*openTextEntry)(*rect, presetText.empty() ? GetString() : presetText, style, nullptr);
}

bool VarChanger::ReadTypedNumber(const std::string& text, double& value)
{
    // The number reader starts only at a digit or "-": a leading point (".5",
    // "-.5") gets its zero so it is not read ten times too large.
    std::string padded;
    padded.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        const bool startsNumber =
            c == '.' && i + 1 < text.size() && IsDigit(text[i + 1]) && (i == 0 || !IsDigit(text[i - 1]));
        if (startsNumber) padded += '0';
        padded += c;
    }
    const std::vector<double> numbers = StringToDoubleVector(padded);
    if (numbers.empty()) return false;
    value = numbers.front();
    return true;
}

void VarChanger::OnTextEntryCompletion(const std::string& typed)
{
    // An empty entry cancels a numeric edit by restoring the press value, and it empties a text
    // binding.
    if (typed.empty())
    {
        if (Kind != kText)
        {
            SetValue(StartValue, false);
            return;
        }
        if (!StringTarget) return;
        const bool wasEmpty = StringTarget->empty();
        StringTarget->clear();
        if (!wasEmpty && ChangeFunc && *ChangeFunc) (*ChangeFunc)();
        CheckForPostChangeFuncCall(true);
        return;
    }

    // A decimal comma is a number's business: text bindings keep their commas.
    std::string text = Kind == kText ? typed : StringReplace(typed, ",", ".");
    text = TextEntrytransformFunc(text);
    TextEntryOpen = false;

    if (Kind != kText)
    {
        double n = 0.0;
        if (!ReadTypedNumber(text, n))
        {
            SetValue(StartValue, false);
            return;
        }
        const double a = ValueOutTransformFunc(Min);
        const double b = ValueOutTransformFunc(Max);
        // The typed number is limited in the shown space, where the bounds are Min and Max after
        // the out-transform, and is then stored through SetValue's in-transform.
        n = std::clamp(n, std::min(a, b), std::max(a, b));
        SetValue(n, true);
        if (ChangeFunc && *ChangeFunc && Kind != kFunction) (*ChangeFunc)();
        UserInteractedFunc();
        return;
    }

    // A text binding ignores an entry that the transform turned empty.
    if (text.empty() || !StringTarget) return;
    const bool differs = *StringTarget != text;
    *StringTarget = text;
    if (differs && ChangeFunc && *ChangeFunc) (*ChangeFunc)();
    CheckForPostChangeFuncCall(true);
}

void VarChanger::AttachTextEntry(Hub* hub, IControl* control, const IRECT& rect, const std::string& text,
                                 const IText* style)
{
    TextEntryOpen = true;
    IText entryStyle =
        style ? *style
              : IText(14.f, DEFAULT_TEXT_FGCOLOR, "Roboto-Regular", EAlign::Center, EVAlign::Middle, 0.f,
                      DEFAULT_TEXTENTRY_BGCOLOR, DEFAULT_TEXTENTRY_FGCOLOR);
    if (!hub || !hub->TextEntry) return;
    if (IGraphics* g = hub->GetUI())
    {
        // An empty or single-space text is measured as "A", so a blank entry still gets a font
        // size fitted to the rectangle.
        const std::string sample = (text.empty() || text == " ") ? std::string("A") : text;
        entryStyle.mSize = GetTextStyleFitInRect(*g, rect, sample, &entryStyle, 1.f).mSize;
    }
    // The completion callback holds this, so the changer must outlive the entry; a null result
    // arrives as empty text and cancels like one.
    hub->TextEntry->Create(
        control, rect, text, entryStyle,
        [this](const char* typed) { OnTextEntryCompletion(typed ? typed : ""); }, 0.2f, 0.05f,
        IPattern(COLOR_TRANSPARENT));
}

} // namespace ZADRIX
