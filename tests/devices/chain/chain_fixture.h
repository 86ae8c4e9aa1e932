// The two chains of an instance, built headless, with a transport follower that knows the sample
// rate and a stand-in for the audio thread that takes each handed-over render.
#pragma once

#include <vector>

#include "curves/data_pixel_bridge.h"
#include "devices/chain/device_context.h"
#include "devices/chain/device_manager.h"
#include "plugin/engine/sync_engine.h"
#include "test_devices.h"
#include "ui/hub.h"

namespace ZADRIX::test
{

// What the audio thread does with a chain's hand-over: takes the newest render when one waits.
struct FakeAudioConsumer
{
    explicit FakeAudioConsumer(RenderHandOver& handOver) : HandOver(handOver) {}

    // True when a new render was taken; Left, Right and Peak then hold it.
    bool Take()
    {
        if (!HandOver.TakeNewest()) return false;
        Left = HandOver.PlayingLeft()->Samples;
        Right = HandOver.PlayingRight()->Samples;
        Peak = HandOver.PlayingPeak();
        return true;
    }

    RenderHandOver& HandOver;
    std::vector<double> Left, Right;
    double Peak = 0.0;
};

// The framework processor as the host set it up: the one store of the sample rate.
struct RateProcessor : IPlugProcessor
{
    explicit RateProcessor(double rate) { SetRate(rate); }
    void SetRate(double rate) { mSampleRate = rate; }
};

struct ChainFixture
{
    static constexpr double kRate = 48000.0;

    explicit ChainFixture(int recordLength = 1000)
    {
        sync.SetProcessor(&processor);
        hub.Sync = &sync;
        context.MainChain = &main;
        context.WaveDesignerChain = &designer;
        main.Construct(&hub, &context, &mainView, DefaultPlaneStyle(), false);
        designer.Construct(&hub, &context, &designerView, DefaultPlaneStyle(), true);
        RegisterTestDevices(main);
        RegisterTestDevices(designer);
        main.SetRecordLength(recordLength);
        designer.SetRecordLength(4096);
    }

    ~ChainFixture()
    {
        designer.TerminateProcessThread();
        main.TerminateProcessThread();
    }

    template <class T> T* Add(PelvonarDevice* parent = nullptr, DeviceManager* chain = nullptr)
    {
        DeviceManager& target = chain ? *chain : main;
        return static_cast<T*>(target.AddDevice<T>(-1, parent, false));
    }

    // One render of the main chain, from request to hand-over; false when none was handed over.
    bool Render(DeviceManager* chain = nullptr)
    {
        DeviceManager& target = chain ? *chain : main;
        target.mProcessor.UpdateKick();
        return Settle(target);
    }

    // Runs idle steps until a request has been answered by a settled hand-over (true) or the
    // chain has nothing more to do (false). Waits for each render task instead of sleeping.
    bool Settle(DeviceManager& target)
    {
        bool handedOver = false;
        for (int step = 0; step < 100; ++step)
        {
            target.OnIdle();
            const Processor::Outcome outcome = target.mProcessor.Process();
            handedOver = handedOver || outcome.HandedOver;
            if (outcome.Settled) return true;
            if (!target.mProcessor.mRenderRequested && !target.mProcessor.mRendering) return handedOver;
            target.mProcessor.WaitForRender();
        }
        return handedOver;
    }

    RateProcessor processor{kRate};
    SyncEngine sync;
    Hub hub;
    DeviceContext context;
    DataPixelBridge mainView, designerView;
    DeviceManager main, designer;
    FakeAudioConsumer audio{main.mProcessor.mHandOver};
};

} // namespace ZADRIX::test
