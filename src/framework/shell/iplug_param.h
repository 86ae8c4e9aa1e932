// One host parameter: range, default, step, unit label and the current value.
// The value is atomic so the audio thread, the host's controller thread and
// the idle side may read and write it without a lock.
#pragma once

#include <atomic>
#include <string>

namespace ZADRIX
{

class IParam
{
  public:
    enum EParamType
    {
        kTypeNone,
        kTypeInt,
        kTypeDouble
    };

    // A continuous parameter; step only sets how many decimals the display shows.
    void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                    const char* label = "");
    // A whole-number parameter; values are rounded to integers.
    void InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label = "");

    double Value() const { return mValue.load(std::memory_order_relaxed); }
    // Clamped to the range (and rounded for integers); a NaN leaves the value as it was.
    void Set(double value);
    void SetNormalized(double normalized) { Set(FromNormalized(normalized)); }
    void SetToDefault() { Set(mDefault); }

    double GetNormalized() const { return ToNormalized(Value()); }
    double ToNormalized(double value) const;
    double FromNormalized(double normalized) const;
    double Constrain(double value) const;

    // "value label" with the decimals the step implies, in the classic locale.
    std::string GetDisplay(double value) const;
    std::string GetDisplay() const { return GetDisplay(Value()); }
    // Reads a number with or without the unit label; false when there is none.
    bool StringToValue(const std::string& text, double& value) const;

    const std::string& GetName() const { return mName; }
    const std::string& GetLabel() const { return mLabel; }
    EParamType Type() const { return mType; }
    double GetMin() const { return mMin; }
    double GetMax() const { return mMax; }
    double GetDefault() const { return mDefault; }
    double GetDefault(bool normalized) const { return normalized ? ToNormalized(mDefault) : mDefault; }
    double GetStep() const { return mStep; }
    int GetDisplayDecimals() const { return mDecimals; }
    // Discrete steps a host sees: 0 for continuous parameters.
    int GetStepCount() const;

  private:
    static int DecimalsForStep(double step);

    EParamType mType = kTypeNone;
    std::string mName;
    std::string mLabel;
    double mMin = 0.0;
    double mMax = 1.0;
    double mDefault = 0.0;
    double mStep = 1.0;
    int mDecimals = 0;
    std::atomic<double> mValue{0.0};
};

} // namespace ZADRIX
