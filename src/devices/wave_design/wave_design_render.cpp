// The wave design device's render: the drawn cycle as a steady periodic signal.

#include <algorithm>
#include <cmath>

#include "devices/dsp/render_buffer.h"
#include "devices/wave_design/wave_design_model.h"
#include "foundation/interpolation.h"

namespace ZADRIX
{

std::vector<double> PelvonarWaveDesigner::dsp::PeriodicSignal(const std::vector<double>& data, int n,
                                                              int tail, double rangeStart, double rangeEnd,
                                                              const std::function<bool()>& shouldStop)
{
    const std::size_t total =
        static_cast<std::size_t>(std::max(n, 0)) + static_cast<std::size_t>(std::max(tail, 0));
    const std::vector<double> silent(total, 0.0);
    // A range from a damaged snapshot must not reach an int outside the signal.
    const double from = static_cast<double>(n) * rangeStart;
    const double to = static_cast<double>(n) * rangeEnd;
    if (!(from >= 0.0 && to <= static_cast<double>(n)) || data.empty()) return silent;
    const int s = static_cast<int>(from);
    const int e = static_cast<int>(to);
    const int c = e - s;
    // A cycle needs two points; below that the designer's signal is silent.
    if (c < 2) return silent;

    const std::vector<double> cycle = InterpolateLinear(data, c);
    // The curve starts and ends at the same value, so the period is one sample less than the cycle.
    const long long period = c - 1;
    std::vector<double> buffer;
    buffer.reserve(static_cast<std::size_t>(s) + static_cast<std::size_t>(c) + static_cast<std::size_t>(e));
    for (int i = 0; i < s; ++i)
        buffer.push_back(cycle[static_cast<std::size_t>(((i - s) % period + period) % period)]);
    buffer.insert(buffer.end(), cycle.begin(), cycle.end());
    if (shouldStop && shouldStop()) return {};
    for (int i = 0; i < e; ++i)
        buffer.push_back(buffer[static_cast<std::size_t>(s + 1 + i)]);
    if (shouldStop && shouldStop()) return {};

    std::vector<double> out(total);
    const std::size_t last = buffer.size() - 1;
    for (std::size_t i = 0; i < total; ++i)
        out[i] = 2.0 * buffer[std::min(i, last)] - 1.0;
    return out;
}

void PelvonarWaveDesigner::dsp::Process()
{
    BezierChain::GetBezierData(&data, std::max(mSignalLength, 0), &points);
    std::vector<double> signal = PeriodicSignal(data, mSignalLength, mTailLength, rangeStart, rangeEnd,
                                                [this] { return ShouldStop(); });
    if (signal.empty())
    {
        ThreadStopAction();
        return;
    }
    mOutL = signal;
    mOutR = std::move(signal);
    if (ShouldStop()) ThreadStopAction();
}

std::size_t PelvonarWaveDesigner::dsp::TypeWorkBytes() const noexcept
{
    return HeldBytes(data);
}

void PelvonarWaveDesigner::dsp::LetGoOfTypeWork() noexcept
{
    LetGoOfBuffer(data);
}

} // namespace ZADRIX
