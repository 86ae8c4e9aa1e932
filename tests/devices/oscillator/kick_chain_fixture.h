// An oscillator in a headless main chain with the real effect devices a kick is made of (the
// equaliser, the envelope, the distortion and the room), for renders of whole kicks: the initial
// sound as an instance loads it, and heavier chains.
#pragma once

#include "devices/distortion/distortion_model.h"
#include "devices/envelope/envelope_model.h"
#include "devices/equalizer/equalizer_model.h"
#include "devices/oscillator/initial_preset_chain.h"
#include "devices/oscillator/oscillator_fixture.h"
#include "devices/room/room_model.h"

namespace ZADRIX::test
{

struct KickChainFixture : OscillatorFixture
{
    explicit KickChainFixture(int record = kRecord) : OscillatorFixture(record)
    {
        main.RegisterDeviceType<PelvonarEQ>();
        main.RegisterDeviceType<PelvonarEnvelope>();
        main.RegisterDeviceType<PelvonarDistortion>();
        main.RegisterDeviceType<PelvonarRoom>();
    }

    // The chain of the initial sound in place of the fixture's own oscillator.
    void LoadInitialPreset() { main.StringToDevices(InitialPresetChainText(), nullptr); }

    // Oscillator, then a distortion, the initial sound's equaliser and envelope and a room, each
    // effect new but for the preset's two, one after the other.
    void LoadHeavyChain()
    {
        std::string chain = InitialPresetChainText();
        chain.insert(chain.find("<QX-EQ>"), "<QX-DIST></QX-DIST>");
        chain.insert(chain.find("</Children>"), "<QX-ROOM></QX-ROOM>");
        main.StringToDevices(chain, nullptr);
    }
};

} // namespace ZADRIX::test
