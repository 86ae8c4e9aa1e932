// A chain of every effect device in series after a source, each set away from its defaults.
#pragma once

#include "devices/clipper/clipper_model.h"
#include "devices/disperser/disperser_model.h"
#include "devices/distortion/distortion_model.h"
#include "devices/effect_common/effect_fixture.h"
#include "devices/envelope/envelope_model.h"
#include "devices/pitch/pitch_model.h"
#include "devices/room/room_model.h"
#include "devices/saturator/saturator_model.h"
#include "devices/tool/tool_model.h"

namespace ZADRIX::test
{

struct EveryEffect : EffectChainBase
{
    explicit EveryEffect(int recordLength = 6000) : EffectChainBase(recordLength, 48000.0)
    {
        main.RegisterDeviceType<PelvonarClipper>();
        main.RegisterDeviceType<PelvonarDisperser>();
        main.RegisterDeviceType<PelvonarDistortion>();
        main.RegisterDeviceType<PelvonarEnvelope>();
        main.RegisterDeviceType<PelvonarPitch>();
        main.RegisterDeviceType<PelvonarRoom>();
        main.RegisterDeviceType<PelvonarSaturator>();
        main.RegisterDeviceType<PelvonarTool>();
    }

    // The next device, a child of the last one, so that it processes the last one's output.
    template <class T> T* Next()
    {
        last = main.AddDevice<T>(-1, last, false);
        return static_cast<T*>(last);
    }

    void Build()
    {
        last = main.AddDevice<SignalGenerator>(-1, nullptr, false);
        Next<PelvonarDistortion>()->mAmountLane->Value = 0.7;
        SetFlatCurve(*Next<PelvonarSaturator>()->mShapeLane, 0.3);
        Next<PelvonarClipper>()->mSoftnessLane->Value = 40.0;
        Next<PelvonarPitch>()->mPitchLane->Curve.Points.back()->yperc = 0.8;
        Next<PelvonarEnvelope>()->mAmplitudeCurve.Points.back()->yperc = 0.2;
        Next<PelvonarTool>()->mModifier.values.placeStart = 300.0;
        Next<PelvonarRoom>()->mMixVolLane->Value = 0.4;
        Next<PelvonarDisperser>()->mLanes[0]->Value = 90.0;
    }

    PelvonarDevice* last = nullptr;
};

} // namespace ZADRIX::test
