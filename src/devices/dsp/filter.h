#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ZADRIX
{

// Magnitude maths of the equaliser's bands. Nothing here runs over a signal: the
// editor draws these magnitudes and the frequency-domain filter applies their product.
class Filter
{
  public:
    enum eFilterType : int32_t
    {
        LowPass = 0,
        LowShelf = 1,
        BandPass = 2,
        Bell = 3,
        Notch = 4,
        HighShelf = 5,
        HighPass = 6,
        PeakingSection = 7,
    };

    static constexpr int kMaxSections = 100;
    static constexpr double kButterworthQ = 0.7071067811865475;

    struct FilterProps
    {
        int32_t analytic = 0; // 1 for the closed-form types (shelves, bell): no sections
        int32_t type = 0;     // eFilterType; stored text may carry any value
        int32_t order = 0;    // sections evaluated, or the steepness of a closed form
        double frequency = 0; // Hz
        double Q = 0;         // before per-section scaling
        double gain = 0;      // dB
        std::array<double, kMaxSections> a0{}, a1{}, a2{};
        std::array<double, kMaxSections> b0{}, b1{}, b2{};
    };

    static FilterProps GetCoeffs(double sampleRate, int type, double frequency, double Q, double gainDb,
                                 int order);
    static std::vector<double> GetQValues(int order);

    // Linear magnitude (1.0 = 0 dB); 0 for a null record. Never NaN or infinite: a
    // band whose stored values make the maths undefined counts as neutral (1.0).
    static double GetAmplitudeResponse(const FilterProps* props, double frequency, double sampleRate);
    static double GetBiquadAmplitudeResponse(const FilterProps& props, double frequency, double sampleRate);

    static bool IsAnalyticType(int type) { return type == LowShelf || type == Bell || type == HighShelf; }
    static bool IsKnownType(int type) { return type >= LowPass && type <= PeakingSection; }
};

} // namespace ZADRIX
