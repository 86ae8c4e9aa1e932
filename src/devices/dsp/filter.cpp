/*
 * Computes the magnitude curves of the equaliser's band types. GetCoeffs turns a band's settings
 * into a FilterProps record: shelves and the bell keep only their parameters and are marked
 * analytic, while the other types get up to kMaxSections cascaded biquad sections.
 * GetAmplitudeResponse then either evaluates a closed form in dB and converts it to linear, or
 * multiplies the magnitudes of the stored sections at the requested frequency. Any non-finite
 * result is reported as neutral gain.
 */
#include "devices/dsp/filter.h"
#include "devices/dsp/gain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ZADRIX
{

namespace
{
constexpr double kPi = std::numbers::pi;
// The bell's edges are held inside the audible band so its exponent never meets infinity.
constexpr double kBellEdgeLimitHz = 25000.0;

double NeutralIfNotFinite(double magnitude)
{
    // Neutral 1.0 rather than NaN or infinity, so one broken band cannot spoil a product of bands.
    return std::isfinite(magnitude) ? magnitude : 1.0;
}

// The closed forms are sample-rate free; they work in dB and return a linear value.
double ClosedFormLevelDb(const Filter::FilterProps& p, double f)
{
    const double g = p.gain;
    const double n = p.order;
    switch (p.type)
    {
    case Filter::LowShelf:
        // At f equal to the corner the power term is 1, so a 6 dB shelf reads 3 dB there; far
        // below the corner it tends to the full gain.
        return g / (1.0 + std::pow(f / p.frequency, 2.0 * n));
    case Filter::HighShelf:
        return g / (1.0 + std::pow(p.frequency / f, 2.0 * n));
    case Filter::Bell:
    {
        const double f0 = p.frequency;
        // Edges sit geometrically either side of f0: Q = 1 and f0 = 1000 give fh = 1500 and fl =
        // 1e6 / 1500 ≈ 666.7.
        const double fh = f0 * (1.0 + 1.0 / (2.0 * p.Q));
        const double fl = f0 * f0 / fh;
        auto clampEdge = [](double edgeHz)
        {
            if (edgeHz < 0.0) return 0.0;
            return 2.0 * kPi * std::min(edgeHz, kBellEdgeLimitHz);
        };
        const double wl = clampEdge(fl);
        const double wh = clampEdge(fh);
        const double w = 2.0 * kPi * f;
        const double w0 = 2.0 * kPi * f0;
        // Higher Q or order steepens the bell's skirts; Q below 1 is treated as 1.
        const double pExp = 2.0 * n * std::max(p.Q, 1.0);
        // num is den evaluated at w = w0, so the ratio is exactly 1 at the centre and the level
        // there is the full gain.
        const double num = 1.0 + std::pow(wl / w0, pExp) + std::pow(w0 / wh, pExp);
        const double den = 1.0 + std::pow(wl / w, pExp) + std::pow(w / wh, pExp);
        return g * num / den;
    }
    default:
        return 0.0;
    }
}

// The squared magnitude of c0 + c1 z^-1 + c2 z^-2 on the unit circle, written in phi = sin²(w/2);
// at phi = 0 (DC) it reduces to (c0 + c1 + c2)².
double SectionPolynomial(double c0, double c1, double c2, double phi)
{
    const double s = c0 + c1 + c2;
    return s * s - 4.0 * phi * (c0 * c1 + 4.0 * c0 * c2 + c1 * c2) + 16.0 * c0 * c2 * phi * phi;
}
} // namespace

std::vector<double> Filter::GetQValues(int order)
{
    std::vector<double> q;
    if (order <= 0) return q;
    // Butterworth pole Qs: order 4 gives 0.541 and 1.307; order 3 gives 0.5 then 1.0.
    double offset = kPi / (2.0 * order);
    if (order % 2 == 1)
    {
        q.push_back(0.5);
        offset = kPi / order;
    }
    for (int i = 0; i < order / 2; ++i)
        q.push_back(1.0 / (2.0 * std::cos(i * kPi / order + offset)));
    return q;
}

Filter::FilterProps Filter::GetCoeffs(double sampleRate, int type, double frequency, double Q, double gainDb,
                                      int order)
{
    FilterProps p;
    p.analytic = 0;
    p.type = type;
    // The record holds at most kMaxSections; a larger stored order must not write past it.
    p.order = std::min(order, kMaxSections);
    p.frequency = frequency;
    p.Q = Q;
    p.gain = gainDb;
    if (IsAnalyticType(type))
    {
        p.analytic = 1;
        return p;
    }
    if (!IsKnownType(type) || p.order <= 0) return p;

    std::vector<double> sectionQ;
    if (p.order < 2)
        sectionQ.push_back(Q);
    else
    {
        // GetQValues returns ceil(order / 2) values; doubling the list gives at least p.order
        // entries, so the section loop below never indexes past it.
        sectionQ = GetQValues(p.order);
        const std::size_t half = sectionQ.size();
        for (std::size_t i = 0; i < half; ++i)
            sectionQ.push_back(sectionQ[i]);
        // Scaling by Q / kButterworthQ leaves the Butterworth set unchanged when Q is 0.7071.
        for (double& q : sectionQ)
            q *= Q / kButterworthQ;
    }

    // The square root of the linear gain; only the peaking section uses it.
    const double A = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * kPi * frequency / sampleRate;
    const double s = std::sin(w0);
    const double c = std::cos(w0);
    for (int i = 0; i < p.order; ++i)
    {
        const double alpha = s / (2.0 * sectionQ[static_cast<std::size_t>(i)]);
        double b0 = 0, b1 = 0, b2 = 0, a0 = 1, a1 = -2.0 * c, a2 = 1;
        switch (type)
        {
        case LowPass:
            b0 = (1.0 - c) / 2.0, b1 = 1.0 - c, b2 = (1.0 - c) / 2.0;
            a0 = 1.0 + alpha, a2 = 1.0 - alpha;
            break;
        case BandPass:
            b0 = alpha, b1 = 0.0, b2 = -alpha;
            a0 = 1.0 + alpha, a2 = 1.0 - alpha;
            break;
        case Notch:
            b0 = 1.0, b1 = -2.0 * c, b2 = 1.0;
            a0 = 1.0 + alpha, a2 = 1.0 - alpha;
            break;
        case HighPass:
            b0 = (1.0 + c) / 2.0, b1 = -(1.0 + c), b2 = (1.0 + c) / 2.0;
            a0 = 1.0 + alpha, a2 = 1.0 - alpha;
            break;
        case PeakingSection:
        {
            // A cut narrows the section by A; a boost keeps alpha.
            const double alphaP = alpha * std::min(A, 1.0);
            b0 = 1.0 + alphaP * A, b1 = -2.0 * c, b2 = 1.0 - alphaP * A;
            a0 = 1.0 + alphaP / A, a2 = 1.0 - alphaP / A;
            break;
        }
        default:
            break;
        }
        p.a0[i] = a0, p.a1[i] = a1, p.a2[i] = a2;
        p.b0[i] = b0, p.b1[i] = b1, p.b2[i] = b2;
    }
    return p;
}

double Filter::GetBiquadAmplitudeResponse(const FilterProps& p, double frequency, double sampleRate)
{
    // Only stored text can carry another type; its sections were never designed.
    if (!IsKnownType(p.type) || IsAnalyticType(p.type)) return 1.0;
    const double sn = std::sin(kPi * frequency / sampleRate);
    const double phi = sn * sn;
    // A peaking band evaluates at most its first section, whatever order it stores; other types
    // clamp a stored order to the array size.
    const int sections = p.type == PeakingSection ? std::min(1, p.order) : std::min(p.order, kMaxSections);
    double magnitude = 1.0;
    for (int i = 0; i < sections; ++i)
    {
        const double n = SectionPolynomial(p.b0[i], p.b1[i], p.b2[i], phi);
        const double d = SectionPolynomial(p.a0[i], p.a1[i], p.a2[i], phi);
        const double m = DbToGain(10.0 * std::log10(n) - 10.0 * std::log10(d));
        // max keeps sqrt away from a negative ratio.
        magnitude *= std::sqrt(std::max(0.0, m));
    }
    return NeutralIfNotFinite(magnitude);
}

double Filter::GetAmplitudeResponse(const FilterProps* props, double frequency, double sampleRate)
{
    // A null record reads as silence, not neutral.
    if (props == nullptr) return 0.0;
    if (IsAnalyticType(props->type))
        return NeutralIfNotFinite(DbToGain(ClosedFormLevelDb(*props, frequency)));
    return GetBiquadAmplitudeResponse(*props, frequency, sampleRate);
}

} // namespace ZADRIX
