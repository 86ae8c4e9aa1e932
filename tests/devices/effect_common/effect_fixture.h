// A chain of two devices for testing an effect headless: a generator that plays a given stereo
// signal, then the effect. Renders run synchronously on the test's thread, so a result is there
// when Render returns.
#pragma once

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "curves/data_pixel_bridge.h"
#include "devices/chain/chain_fixture.h"
#include "devices/chain/device_context.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/pelvonar_device.h"
#include "plugin/engine/sync_engine.h"
#include "ui/hub.h"

namespace ZADRIX::test
{

// A generator whose render is the signal it was given, cut or padded with zeros.
class SignalGenerator : public PelvonarDevice
{
  public:
    static constexpr int kDeviceType = kOscillator;

    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge*, DeviceManager* manager)
    {
        mRender.mIsEffect = false;
        ConstructDevice(hub, "SIGNAL", -1, nullptr, nullptr, nullptr, false, false, kOscillator, this,
                        &mRender, main, manager);
        mRender.mSaveStateFunc = [this](PelvonarDevice*)
        {
            mRender.mCopyL = Left;
            mRender.mCopyR = Right;
        };
        mRender.mIsEqualFunc = [this](PelvonarDevice*)
        { return mRender.mCopyL == Left && mRender.mCopyR == Right; };
        mRender.ProcessThread = [this]
        {
            for (std::size_t i = 0; i < mRender.mOutL.size(); ++i)
            {
                mRender.mOutL[i] = i < mRender.mCopyL.size() ? mRender.mCopyL[i] : 0.0;
                mRender.mOutR[i] = i < mRender.mCopyR.size() ? mRender.mCopyR[i] : 0.0;
            }
        };
    }

    std::string DeviceToString() override { return {}; }

    struct DSP : DeviceDSP
    {
        std::vector<double> mCopyL, mCopyR;
    };

    std::vector<double> Left, Right;
    DSP mRender;
};

struct Stereo
{
    std::vector<double> L, R;
};

inline std::vector<double> Sine(double frequency, double rate, std::size_t n, double amplitude = 1.0)
{
    std::vector<double> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate);
    return s;
}

inline bool AllFinite(const std::vector<double>& v)
{
    for (double x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

inline double Peak(const std::vector<double>& v)
{
    double p = 0.0;
    for (double x : v)
        p = std::max(p, std::abs(x));
    return p;
}

// The instrument's main chain, built headless, with a transport follower at rate.
struct EffectChainBase
{
    explicit EffectChainBase(int recordLength, double rate) : processor(rate)
    {
        sync.SetProcessor(&processor);
        hub.Sync = &sync;
        context.MainChain = &main;
        context.WaveDesignerChain = &designer;
        main.Construct(&hub, &context, &view, DefaultPlaneStyle(), false);
        designer.Construct(&hub, &context, &designerView, DefaultPlaneStyle(), true);
        main.RegisterDeviceType<SignalGenerator>();
        main.SetRecordLength(recordLength);
        designer.SetRecordLength(4096);
    }

    ~EffectChainBase()
    {
        designer.TerminateProcessThread();
        main.TerminateProcessThread();
    }

    SignalGenerator* Source() const
    {
        const auto found = main.GetAllDevicesOfThisType<SignalGenerator>();
        return found.empty() ? nullptr : found.front();
    }

    // The source plays left on the left channel and right (left when empty) on the right.
    void Play(std::vector<double> left, std::vector<double> right = {})
    {
        SignalGenerator* source = Source();
        source->Right = right.empty() ? left : std::move(right);
        source->Left = std::move(left);
    }

    // The chain's result over the record and the tail.
    Stereo Render()
    {
        main.mProcessor.RenderSynchronously();
        return {main.mProcessor.mEngine.mRenderL, main.mProcessor.mEngine.mRenderR};
    }

    int Length() const { return main.mRecordLength + main.mTailLength; }

    RateProcessor processor; // the host's rate
    SyncEngine sync;
    Hub hub;
    DeviceContext context;
    DataPixelBridge view, designerView;
    DeviceManager main, designer;
};

// A source and one Device; or, with build false, an empty chain that knows both types (for
// loading stored texts).
template <class Device> struct EffectChain : EffectChainBase
{
    explicit EffectChain(int recordLength = 1000, double rate = 48000.0, bool build = true)
        : EffectChainBase(recordLength, rate)
    {
        main.RegisterDeviceType<Device>();
        if (!build) return;
        main.AddDevice<SignalGenerator>(-1, nullptr, false);
        main.AddDevice<Device>(-1, nullptr, false);
    }

    Device* Effect() const
    {
        const auto found = main.template GetAllDevicesOfThisType<Device>();
        return found.empty() ? nullptr : found.front();
    }

    // Replaces the chain by the one stored in text (a "QX-Devices" group).
    void Load(const std::string& text)
    {
        const StorageProcessor::StorageItem root(text, "");
        const StorageProcessor::StorageItem* devices = root.GetSIByTag("QX-Devices", false);
        if (devices && devices != &root) main.StringToDevices(text, devices);
    }
};

// A lane that follows a flat curve at height y.
inline void SetFlatCurve(DeviceAutomation& lane, double y)
{
    for (const auto& point : lane.Curve.Points)
        point->yperc = y;
    lane.UseValue = false;
}

// The stored text with the "Value" of one lane replaced by value (any text).
inline std::string WithLaneValue(std::string text, const std::string& lane, const std::string& value)
{
    const std::string open = "<" + lane + "><Value>";
    const std::size_t start = text.find(open);
    if (start == std::string::npos) return text;
    const std::size_t from = start + open.size();
    const std::size_t to = text.find("</Value>", from);
    return text.replace(from, to - from, value);
}

} // namespace ZADRIX::test
