#pragma once

namespace ZADRIX
{

class DeviceManager;
struct ChainWindow;
class EditedWaveSwitch;
class SampleLibrary;
class SamplerServices;

// The main window's phase start for every oscillator at once: while UseGlobalPhase is set, its
// position and inversion replace each oscillator's own.
struct GlobalPhaseStart
{
    bool UseGlobalPhase = false;
    double GPhaseStartPerc = 1.0; // fraction of the record length
    bool GPhaseStartInverted = false;
};

// What devices and chains read of the instrument's main object: its two chains, its global phase
// start, its window, the wave designer's record, the sample library and what samplers ask of it. The main
// object owns one and hands it to both chains and every device.
struct DeviceContext
{
    DeviceManager* MainChain = nullptr;
    DeviceManager* WaveDesignerChain = nullptr;
    const GlobalPhaseStart* GlobalPhase = nullptr; // the main object's; null: never used
    ChainWindow* Window = nullptr;          // the main window as the chains' editors read it; null: no editor
    EditedWaveSwitch* WaveSwitch = nullptr; // the wave designer's record; null: no designer
    SampleLibrary* Samples = nullptr;       // the instrument's samples, which designed waves join
    SamplerServices* Sampler = nullptr;     // work area, range selector, analysis; null: none
};

} // namespace ZADRIX
