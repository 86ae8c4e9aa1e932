// The filter's render: per-sample coefficients from the lanes, then `order` passes forwards and
// `order` passes backwards over both channels in transposed direct form II.

#include <algorithm>
#include <array>
#include <cmath>

#include "devices/dsp/render_buffer.h"
#include "devices/filter/filter_model.h"
#include "foundation/interpolation.h"
#include "foundation/stop_check.h"

namespace ZADRIX
{

void PelvonarFilter::dsp::LaneValues(std::size_t lane, std::size_t n, double min, double max,
                                     std::size_t first, std::size_t count, double* out) const
{
    const LaneState* state = lane < mLaneStates.size() ? mLaneStates[lane].get() : nullptr;
    if (!state)
    {
        std::fill_n(out, count, min);
        return;
    }
    if (state->IsStatic())
    {
        // A stored value beyond the lane's range is taken at its edge.
        std::fill_n(out, count, std::isnan(state->Value) ? min : std::clamp(state->Value, min, max));
        return;
    }
    // The curve stretched over n samples as InterpolateCubic stretches it, these values of it alone.
    const std::vector<double>& curve = state->Data;
    if (curve.size() == 1 || n == 1)
        std::fill_n(out, count, curve.front());
    else
        CubicRangeOf<1>(std::array<const std::vector<double>*, 1>{&curve}, curve.size(),
                        static_cast<long long>(n), static_cast<long long>(first),
                        static_cast<long long>(first + count), std::array<double*, 1>{out});
    for (std::size_t i = 0; i < count; ++i)
        out[i] = min + (max - min) * out[i];
}

void PelvonarFilter::dsp::ComputeCoefficients(std::size_t n, int kind)
{
    auto isStatic = [this](std::size_t lane)
    { return lane >= mLaneStates.size() || !mLaneStates[lane] || mLaneStates[lane]->IsStatic(); };
    OneSection = isStatic(kFreqLane) && isStatic(kQLane) && isStatic(kGainLane);
    const std::size_t sets = OneSection ? std::min<std::size_t>(n, 1) : n;
    for (std::vector<double>* list : {&B0, &B1, &B2, &A1, &A2})
        list->resize(sets);
    // The lanes' values a piece at a time, each set of coefficients made from its sample's.
    // The frequency lane's value (0..1) goes through the note mapping; without a lane, 0 Hz.
    const LaneState* freq = kFreqLane < mLaneStates.size() ? mLaneStates[kFreqLane].get() : nullptr;
    const std::size_t piece = std::min<std::size_t>(sets, kPiece);
    for (std::vector<double>* list : {&Frequencies, &Qs, &Gains})
        list->resize(piece);
    FilterMath section;
    for (std::size_t first = 0; first < sets; first += piece)
    {
        const std::size_t count = std::min(piece, sets - first);
        if (!freq)
            std::fill_n(Frequencies.begin(), count, 0.0);
        else
        {
            LaneValues(kFreqLane, n, 0.0, 1.0, first, count, Frequencies.data());
            for (std::size_t i = 0; i < count; ++i)
                Frequencies[i] = FrequencyOfValue(Frequencies[i], LowestKey, HighestKey, ConcertPitch);
        }
        LaneValues(kQLane, n, kMinQ, kMaxQ, first, count, Qs.data());
        LaneValues(kGainLane, n, kMinGain, kMaxGain, first, count, Gains.data());
        for (std::size_t i = 0; i < count; ++i)
        {
            section.CalculateCoeffs(SampleRate, kind, Frequencies[i], Qs[i], Gains[i], Order);
            const std::size_t c = first + i;
            B0[c] = section.b0, B1[c] = section.b1, B2[c] = section.b2;
            A1[c] = section.a1, A2[c] = section.a2;
        }
    }
}

void PelvonarFilter::dsp::RunPasses(std::vector<double>& L, std::vector<double>& R,
                                    bool backward) const noexcept
{
    const std::size_t n = std::min(L.size(), R.size());
    for (int pass = 0; pass < Order; ++pass)
    {
        double l1 = 0.0, l2 = 0.0, r1 = 0.0, r2 = 0.0;
        for (std::size_t k = 0; k < n; ++k)
        {
            if ((k + 1) % StopCheck::kInterval == 0 && ShouldStop()) return;
            // Running backwards over the samples with each sample's own coefficients is the same
            // as reversing the buffers and the coefficient lists and running forwards.
            const std::size_t i = backward ? n - 1 - k : k;
            const std::size_t c = OneSection ? 0 : i;
            const double b0 = B0[c], b1 = B1[c], b2 = B2[c], a1 = A1[c], a2 = A2[c];
            const double xl = L[i];
            const double yl = b0 * xl + l1;
            l1 = b1 * xl - a1 * yl + l2;
            l2 = b2 * xl - a2 * yl;
            L[i] = yl;
            const double xr = R[i];
            const double yr = b0 * xr + r1;
            r1 = b1 * xr - a1 * yr + r2;
            r2 = b2 * xr - a2 * yr;
            R[i] = yr;
        }
    }
}

void PelvonarFilter::dsp::Process()
{
    if (ShouldStop())
    {
        ThreadStopAction();
        return;
    }
    const std::size_t n = static_cast<std::size_t>(std::max(RecordLength, 0)) +
                          static_cast<std::size_t>(std::max(TailLength, 0));
    mOutL.resize(n, 0.0);
    mOutR.resize(n, 0.0);
    if (n == 0 || Order < 1) return;
    const LaneState* type = kTypeLane < mLaneStates.size() ? mLaneStates[kTypeLane].get() : nullptr;
    // The kind is one per render: the TYPE lane's static value, never its curve.
    const int kind = type ? KindOfValue(type->Value) : kLowPass;
    ComputeCoefficients(n, kind);
    if (ShouldStop()) return ThreadStopAction();
    RunPasses(mOutL, mOutR, false);
    if (ShouldStop()) return ThreadStopAction();
    RunPasses(mOutL, mOutR, true);
}

std::size_t PelvonarFilter::dsp::TypeStageWorkBytes(std::size_t length) const noexcept
{
    // A set of coefficients a sample where some lane follows its curve, and a piece of lane values.
    auto isStatic = [this](std::size_t lane)
    { return lane >= mLaneStates.size() || !mLaneStates[lane] || mLaneStates[lane]->IsStatic(); };
    if (isStatic(kFreqLane) && isStatic(kQLane) && isStatic(kGainLane)) return 0;
    return 5 * sizeof(double) * length;
}

std::size_t PelvonarFilter::dsp::TypeWorkBytes() const noexcept
{
    return HeldBytes(Frequencies) + HeldBytes(Qs) + HeldBytes(Gains) + HeldBytes(B0) + HeldBytes(B1) +
           HeldBytes(B2) + HeldBytes(A1) + HeldBytes(A2);
}

void PelvonarFilter::dsp::LetGoOfTypeWork() noexcept
{
    LetGoOfBuffer(Frequencies);
    LetGoOfBuffer(Qs);
    LetGoOfBuffer(Gains);
    LetGoOfBuffer(B0);
    LetGoOfBuffer(B1);
    LetGoOfBuffer(B2);
    LetGoOfBuffer(A1);
    LetGoOfBuffer(A2);
}

} // namespace ZADRIX
