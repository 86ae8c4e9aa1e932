// A headless chain for the filter, equaliser and multiband tests: a generator that plays a given
// signal on both channels, the three devices registered, no tail, and the output of any device
// after its render.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

#include "devices/chain/chain_fixture.h"
#include "devices/chain/chain_renderer.h"
#include "devices/equalizer/equalizer_model.h"
#include "devices/filter/filter_model.h"
#include "devices/multiband/multiband_model.h"

namespace ZADRIX::test
{

// A generator whose output is Signal on both channels (cut or padded with zeros to the render).
class SignalSource : public PelvonarDevice
{
  public:
    static constexpr int kDeviceType = kOscillator;

    struct DSP : DeviceDSP
    {
        std::vector<double> Signal;
    };

    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge*, DeviceManager* manager)
    {
        mRender.mIsEffect = false;
        ConstructDevice(hub, "SRC", -1, nullptr, nullptr, nullptr, false, false, kOscillator, this, &mRender,
                        main, manager);
        mRender.ProcessThread = [this]
        {
            for (std::size_t i = 0; i < mRender.mOutL.size() && i < mRender.Signal.size(); ++i)
                mRender.mOutL[i] = mRender.mOutR[i] = mRender.Signal[i];
        };
        mRender.mSaveStateFunc = [this](PelvonarDevice*) { mRender.Signal = Signal; };
        mRender.mIsEqualFunc = [this](PelvonarDevice*) { return mRender.Signal == Signal; };
    }

    std::string DeviceToString() override { return {}; }

    std::vector<double> Signal;
    DSP mRender;
};

struct SignalChain : ChainFixture
{
    explicit SignalChain(const std::vector<double>& signal) : ChainFixture(static_cast<int>(signal.size()))
    {
        main.mTailLength = 0;
        main.RegisterDeviceType<SignalSource>();
        main.RegisterDeviceType<PelvonarEQ>();
        main.RegisterDeviceType<PelvonarFilter>();
        main.RegisterDeviceType<PelvonarMultiband>();
        Source = Add<SignalSource>();
        Source->Signal = signal;
    }

    // Renders the chain; the left output of a device right after the source as it left the device
    // (tail included), or nothing when no render was handed over. The device renders again on the
    // source's output, from the snapshot the chain's render took.
    std::vector<double> OutputOf(PelvonarDevice& device)
    {
        if (!Render()) return {};
        std::vector<double> L, R;
        if (!ChainProcessor::RenderDeviceAlone(*Source->mDSP, L, R) ||
            !ChainProcessor::RenderDeviceAlone(*device.mDSP, L, R))
            return {};
        return L;
    }
    // The chain's left output as handed to playback, or nothing.
    std::vector<double> ChainOutput()
    {
        if (!Render() || !audio.Take()) return {};
        return audio.Left;
    }

    SignalSource* Source = nullptr;
};

inline std::vector<double> Sine(std::size_t n, double hz, double rate = ChainFixture::kRate)
{
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate);
    return x;
}

inline std::vector<double> Impulse(std::size_t n, std::size_t at)
{
    std::vector<double> x(n, 0.0);
    x[at] = 1.0;
    return x;
}

// The largest magnitude over [first, last).
inline double PeakBetween(const std::vector<double>& x, std::size_t first, std::size_t last)
{
    double peak = 0.0;
    for (std::size_t i = first; i < last && i < x.size(); ++i)
        peak = std::max(peak, std::abs(x[i]));
    return peak;
}

// The magnitude at w (radians per sample) of a response whose time 0 is at sample centre.
inline double ResponseMagnitude(const std::vector<double>& h, std::size_t centre, double w)
{
    std::complex<double> sum = 0.0;
    for (std::size_t i = 0; i < h.size(); ++i)
        sum += h[i] * std::polar(1.0, -w * (static_cast<double>(i) - static_cast<double>(centre)));
    return std::abs(sum);
}

} // namespace ZADRIX::test
