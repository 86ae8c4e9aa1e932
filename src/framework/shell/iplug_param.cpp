/*
 * Implements ranging, normalization, display and parsing for one parameter. The Init methods set
 * type, range and step before the default, because Constrain reads mType, mMin and mMax. Every
 * store into the value passes through Constrain, which rounds integer parameters before clamping.
 * Display and parsing use to_chars and from_chars, which ignore the locale.
 */
#include "framework/shell/iplug_param.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ZADRIX
{

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        const char* label)
{
    mType = kTypeDouble;
    mName = name;
    mLabel = label;
    // Swapped bounds are reordered, so a minimum of 10 and a maximum of 0 give the range 0..10.
    mMin = std::min(minVal, maxVal);
    mMax = std::max(minVal, maxVal);
    // A step of zero or less falls back to 0.001, which gives three display decimals.
    mStep = step > 0.0 ? step : 0.001;
    mDecimals = DecimalsForStep(mStep);
    mDefault = Constrain(defaultVal);
    mValue.store(mDefault, std::memory_order_relaxed);
}

void IParam::InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label)
{
    mType = kTypeInt;
    mName = name;
    mLabel = label;
    mMin = std::min(minVal, maxVal);
    mMax = std::max(minVal, maxVal);
    mStep = 1.0;
    mDecimals = 0;
    mDefault = Constrain(defaultVal);
    mValue.store(mDefault, std::memory_order_relaxed);
}

double IParam::Constrain(double value) const
{
    if (mType == kTypeInt) value = std::round(value);
    return std::clamp(value, mMin, mMax);
}

void IParam::Set(double value)
{
    if (std::isnan(value)) return;
    mValue.store(Constrain(value), std::memory_order_relaxed);
}

double IParam::ToNormalized(double value) const
{
    // A single-point range would divide by zero, so it maps to 0.
    if (mMax <= mMin || std::isnan(value)) return 0.0;
    return std::clamp((Constrain(value) - mMin) / (mMax - mMin), 0.0, 1.0);
}

double IParam::FromNormalized(double normalized) const
{
    if (std::isnan(normalized)) return Value();
    // Integer range -12..12 with 0.3 gives -12 + 0.3 * 24 = -4.8, rounded to -5.
    return Constrain(mMin + std::clamp(normalized, 0.0, 1.0) * (mMax - mMin));
}

int IParam::GetStepCount() const
{
    // An integer range 0..4 reports 4 steps, that is, five selectable values.
    return mType == kTypeInt ? static_cast<int>(mMax - mMin) : 0;
}

int IParam::DecimalsForStep(double step)
{
    // 1 -> 0, 0.1 -> 1, 0.01 -> 2 ... ; the epsilon absorbs 0.001 not being exact in binary.
    int decimals = 0;
    while (decimals < 10 && std::fabs(step - std::round(step)) > 1e-9 * std::max(1.0, std::fabs(step)))
    {
        step *= 10.0;
        ++decimals;
    }
    return decimals;
}

std::string IParam::GetDisplay(double value) const
{
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof(text), Constrain(value), std::chars_format::fixed, mDecimals);
    std::string display(text, result.ptr);
    if (display == "-0" || (display.size() > 2 && display.rfind("-0.", 0) == 0 &&
                            display.find_first_not_of("0.", 1) == std::string::npos))
        display.erase(0, 1); // no "-0.00" for a value that rounds to zero
    if (!mLabel.empty()) display += " " + mLabel;
    return display;
}

bool IParam::StringToValue(const std::string& text, double& value) const
{
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return false;
    // from_chars accepts a leading minus but not a plus, so a plus is skipped here.
    if (text[start] == '+') ++start;
    double parsed = 0.0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    const auto result = std::from_chars(first, last, parsed);
    // Spellings of infinity and NaN parse, but they are rejected as values.
    if (result.ec != std::errc() || !std::isfinite(parsed)) return false;
    std::string rest(result.ptr, last);
    rest.erase(0, rest.find_first_not_of(" \t"));
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
        rest.pop_back();
    // Text after the number must be exactly the label, such as "3.5 dB" for the label dB; any
    // other trailing text fails.
    if (!rest.empty() && rest != mLabel) return false;
    value = Constrain(parsed);
    return true;
}

} // namespace ZADRIX
