#pragma once

#include <string>

#include "wavetable/wave_table.h"

namespace ZADRIX
{

class PelvonarDevice;

// The main object's record of the wave that the wave designer edits, as the devices that own
// wavetables see it. The record holds borrowed pointers only: every user asks CEWIsValid first,
// which clears a record whose device left the main chain or whose wave left its table.
class EditedWaveSwitch
{
  public:
    virtual ~EditedWaveSwitch() = default;

    // Clears the record and disarms the designer chain's edit and audio-ready hooks.
    virtual void Reset() = 0;
    // Records the edited device (its type: oscillator or distortion) and the wave of its table.
    virtual void Record(int deviceType, PelvonarDevice* device, WaveTable::Wave* wave) = 0;
    // True when the recorded device is still in the main chain and the wave still in its table;
    // otherwise clears the record and answers false.
    virtual bool CEWIsValid() = 0;
    // The recorded device and wave after a CEWIsValid in the same idle step; null when empty.
    virtual PelvonarDevice* EditedDevice() const = 0;
    virtual WaveTable::Wave* EditedWave() const = 0;
    // Switches the designer mode on: the next idle step attaches the designer chain.
    virtual void RequestOpen() = 0;
    // The record as the state stores it ("WaveTableEditState": the device's kind and place in the
    // main chain, the wave's index, the mode) and its load, after the main chain's.
    virtual std::string CurrentEditedWaveTableToString() = 0;
    virtual void StringToCurrentEditedWaveTable(const std::string& text) = 0;
};

} // namespace ZADRIX
