/*
 * Adapts a DeviceManager to the StoredChain interface. Most overrides forward to the chain, or to
 * DeviceManager helpers given the chain's Kind. The pitch override reads each oscillator into an
 * OscillatorPitch record for LowestRootNote. Edited-wave calls go through the main device's
 * WaveSwitch and quietly do nothing when either is absent.
 */
#include "state/main_chain_link.h"

#include <algorithm>
#include <cmath>

#include "devices/chain/device_manager.h"
#include "devices/chain/edited_wave.h"
#include "devices/oscillator/oscillator_model.h"
#include "state/samples_in_use.h"

namespace ZADRIX
{

std::string MainChainLink::DevicesToString() const
{
    return Chain.DevicesToString();
}

void MainChainLink::StringToDevices(const std::string& text, const StorageProcessor::StorageItem* item)
{
    Chain.StringToDevices(text, item);
}

std::size_t MainChainLink::MaxDevices() const
{
    return static_cast<std::size_t>(DeviceManager::kMaxDevices);
}

std::size_t MainChainLink::CountStoredDevices(const StorageProcessor::StorageItem& group,
                                              std::size_t limit) const
{
    return DeviceManager::CountStoredDevices(group, Chain.Kind(), limit);
}

std::optional<StoredDeviceTally> MainChainLink::DeviceTally() const
{
    return StoredDeviceTally(Chain.Kind());
}

StoredDesignerWork
MainChainLink::CountStoredDesignerWork(const StorageProcessor::StorageItem& group, const std::string& text,
                                       const std::function<bool(const std::string&)>& known) const
{
    // Starts from the chain's own designer context, swaps in the caller's known-sample test, then
    // tallies the group's stored devices into a fresh work record.
    StoredDesignerContext context = DesignerContextOf(Chain);
    context.Known = known;
    StoredDesignerWork work;
    AddStoredDevices(group, Chain.Kind(), text, context, work);
    return work;
}

std::vector<OscillatorPitch> MainChainLink::OscillatorPitches() const
{
    // A stored start note may be any finite number; a keyboard beyond a million keys names no note
    // either way, and the clamp keeps the conversion defined.
    auto key = [](double note) { return static_cast<int>(std::clamp(std::trunc(note), -1.0e6, 1.0e6)); };
    std::vector<OscillatorPitch> pitches;
    for (const PelvonarOscillator* osc : Chain.GetAllDevicesOfThisType<PelvonarOscillator>())
    {
        OscillatorPitch& pitch = pitches.emplace_back();
        pitch.IsOn = osc->mDeviceIsOn;
        pitch.LowestKey = std::clamp(osc->LowestNote(), -1.0e6, 1.0e6);
        pitch.HighestKey = key(osc->HighestNote());
        // The y values are kept in curve order, so LinkedPoint, taken from the same curve, indexes
        // into PointY.
        for (const auto& point : osc->mPitchCurve.Points)
            pitch.PointY.push_back(point->yperc);
        pitch.LinkedPoint = osc->mRootNote.LinkIndex(osc->mPitchCurve);
    }
    return pitches;
}

void MainChainLink::SetOscillatorsPhaseStart(double fraction, bool inverted)
{
    // Every oscillator gets the same start and inversion, and its update function runs after both
    // are set.
    for (PelvonarOscillator* osc : Chain.GetAllDevicesOfThisType<PelvonarOscillator>())
    {
        osc->PhaseStartPerc = fraction;
        osc->PhaseStartInverted = inverted;
        osc->mNeedsUpdateFunc();
    }
}

std::string MainChainLink::EditedWaveToString()
{
    // Without a main device or without its wave switch, the result is an empty string.
    EditedWaveSwitch* edited = Chain.mMain ? Chain.mMain->WaveSwitch : nullptr;
    return edited ? edited->CurrentEditedWaveTableToString() : std::string();
}

std::vector<SampleLibrary::Sample*> MainChainLink::SamplesInUse(const SampleLibrary& library) const
{
    return ZADRIX::SamplesInUse(Chain, library);
}

void MainChainLink::StringToEditedWave(const std::string& text)
{
    // With no wave switch the text is ignored and nothing changes.
    if (EditedWaveSwitch* edited = Chain.mMain ? Chain.mMain->WaveSwitch : nullptr)
        edited->StringToCurrentEditedWaveTable(text);
}

} // namespace ZADRIX
