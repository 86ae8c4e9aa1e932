// Small devices for driving a chain in tests and benchmarks: a generator of a constant level or a
// single impulse, an effect that halves its input (and can be made to throw), and a two-band
// split whose bands carry their own sub-chains.
#pragma once

#include <atomic>
#include <cmath>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "devices/chain/device_manager.h"
#include "devices/chain/pelvonar_device.h"
#include "devices/chain/stored_values.h"
#include "foundation/number_text.h"
#include "foundation/storage.h"

namespace ZADRIX::test
{

// Holds a render inside a device's hook until the test releases it, or the render is stopped.
struct RenderGate
{
    std::promise<void> Entered;
    std::atomic<bool> Released{false};
    std::atomic<bool> Used{false};

    void Pass(const DeviceDSP& dsp)
    {
        if (Used.exchange(true)) return; // one render only
        Entered.set_value();
        while (!Released.load() && !dsp.ShouldStop())
            std::this_thread::yield();
    }
};

// A generator: its level on every sample of the render (DC), or on the first sample only.
class TestGenerator : public PelvonarDevice
{
  public:
    static constexpr int kDeviceType = kOscillator;

    struct DSP : DeviceDSP
    {
        double Level = 0.0;
        bool Impulse = false;
        RenderGate* Gate = nullptr;
    };

    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge*, DeviceManager* manager)
    {
        mRender.mIsEffect = false;
        ConstructDevice(hub, "GEN", -1, nullptr, nullptr, nullptr, false, false, kOscillator, this, &mRender,
                        main, manager);
        mRender.ProcessThread = [this]
        {
            if (mRender.Gate) mRender.Gate->Pass(mRender);
            if (mRender.Impulse)
            {
                if (!mRender.mOutL.empty()) mRender.mOutL[0] = mRender.mOutR[0] = mRender.Level;
                return;
            }
            for (std::size_t i = 0; i < mRender.mOutL.size(); ++i)
                mRender.mOutL[i] = mRender.mOutR[i] = mRender.Level;
        };
        mRender.mSaveStateFunc = [this](PelvonarDevice*)
        {
            mRender.Level = Level;
            mRender.Impulse = Impulse;
        };
        mRender.mIsEqualFunc = [this](PelvonarDevice*)
        { return mRender.Level == Level && mRender.Impulse == Impulse; };
    }

    std::string DeviceToString() override
    {
        return MakeStorageString("TestLevel", NumToString(Level)) +
               MakeStorageString("TestImpulse", NumToString(Impulse));
    }
    void StorageItemToDevice(const StorageProcessor::StorageItem& item, const std::string& text) override
    {
        ReadStoredNumber(item, text, "TestLevel", Level);
        ReadStoredFlag(item, text, "TestImpulse", Impulse);
    }

    double Level = 1.0;
    bool Impulse = false;
    DSP mRender;
};

// An effect that halves what it receives; it throws from its render while ThrowOnRender is set.
class TestHalfEffect : public PelvonarDevice
{
  public:
    static constexpr int kDeviceType = kEnvelope;

    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge*, DeviceManager* manager)
    {
        ConstructDevice(hub, "HALF", -1, nullptr, nullptr, nullptr, false, false, kEnvelope, this, &mRender,
                        main, manager);
        mRender.ProcessThread = [this]
        {
            if (Gate) Gate->Pass(mRender);
            if (ThrowOnRender.load()) throw std::runtime_error("render failed");
            for (std::size_t i = 0; i < mRender.mOutL.size(); ++i)
            {
                mRender.mOutL[i] *= 0.5;
                mRender.mOutR[i] *= 0.5;
            }
        };
    }

    std::string DeviceToString() override { return {}; }

    std::atomic<bool> ThrowOnRender{false};
    RenderGate* Gate = nullptr; // set before the render starts
    DeviceDSP mRender;
};

// A split into two bands (a quarter and three quarters of the input), each band with its own
// sub-chain of devices.
class TestBandSplit : public PelvonarDevice
{
  public:
    static constexpr int kDeviceType = kMultiband;
    static constexpr double kBandShare[2] = {0.25, 0.75};

    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge*, DeviceManager* manager)
    {
        ConstructDevice(hub, "SPLIT", -1, nullptr, nullptr, nullptr, false, false, kMultiband, this, &mRender,
                        main, manager);
        mRender.ProcessThread = [this]
        {
            const int band = mRender.mChainIndex;
            const double share = band >= 0 && band < 2 ? kBandShare[band] : 1.0;
            for (std::size_t i = 0; i < mRender.mOutL.size(); ++i)
            {
                mRender.mOutL[i] *= share;
                mRender.mOutR[i] *= share;
            }
        };
    }

    void SetNumBands(int count, bool)
    {
        mNumBands = 2;
        (void)count;
        const VarTable::VarPtr row = mDeviceManager->GetVariableByDevice(this);
        if (!row) return;
        while (row->SubChains.size() < 2)
            row->SubChains.push_back(std::make_shared<VarTable::SubChain>());
        row->SubChains[0]->Name = "Low";
        row->SubChains[1]->Name = "High";
    }

    // Makes band i the current sub-chain of the device's row.
    void ShowBand(int i)
    {
        const VarTable::VarPtr row = mDeviceManager->GetVariableByDevice(this);
        row->CurrentSubChain = row->SubChains[static_cast<std::size_t>(i)];
    }

    std::string DeviceToString() override { return MakeStorageString("NumBands", NumToString(mNumBands)); }

    int mNumBands = 2;
    DeviceDSP mRender;
};

// Registers the three test classes with a chain.
inline void RegisterTestDevices(DeviceManager& chain)
{
    chain.RegisterDeviceType<TestGenerator>();
    chain.RegisterDeviceType<TestHalfEffect>();
    chain.RegisterDeviceType<TestBandSplit>();
}

} // namespace ZADRIX::test
