// What a load (or a paste) of a stored sound asks of the wave designer before any of it is built. A
// designed wave keeps its designer chain's text beside the sample it was rendered into; a wave whose
// sample is not in the library when its table is read is made again: the table's designer hooks
// (devices/wave_select/designer_hooks.cpp) build its chain into the wave designer's chain, render
// it on the spot, on the thread that loads, and put the designer's own chain back after it. Those
// renders are counted here from the parsed text, by the rules the reads follow, so that a text
// asking for more than a load does is refused whole before anything of it is taken.
//
// A sound the instrument saved brings its designed waves' samples with it (a host's state, a preset,
// the options file; undo steps and compare slots name the instance's own), and so does a device, a
// wave or a wavetable it copied (devices/samples/carried_samples.h), so loading or pasting it renders
// nothing here, however many waves and designer devices it holds (256 waves of 256 devices load in
// 50 ms). What a load may render is what an older copy (whose samples stayed behind) or a damaged
// text needs: up to 64 devices, 16 waves of 4 devices say.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "devices/chain/device_types.h"
#include "devices/samples/carried_samples.h"
#include "foundation/storage.h"
#include "wavetable/wave_table.h"

namespace ZADRIX
{

struct Hub;
class DeviceManager;

// The element a wave's designer text holds the designer chain's devices in.
inline constexpr const char* kStoredDesignerTag = "OSCWaveDesigner";

// Devices of the wave designer a load renders, summed over the waves it makes again: each renders
// the designer's length (4,096 samples and its tail of 2,001), on the thread that loads. The most
// costly device there, a reverb, takes up to some 25 ms and keeps 4 MB: a wave of 62 of them loads in
// 0.7 to 1.5 s and holds 240 MB while it renders (an equaliser takes some 2 ms).
inline constexpr std::size_t kMaxStoredWaveRenderedDevices = 64;
// Devices a load builds to make its waves again: each wave's chain, and the designer's own chain,
// which is built again after each wave (some 0.7 ms a device at most: 512 of them about 0.35 s).
inline constexpr std::size_t kMaxStoredWaveBuiltDevices = 512;

struct StoredDesignerWork
{
    std::size_t Waves = 0;    // waves made again
    std::size_t Rendered = 0; // devices rendered over the designer's length
    std::size_t Built = 0;    // devices built, one more a wave for its sample
    // A wave's chain holds more devices than a chain takes (DeviceManager::kMaxDevices), or nests
    // them deeper: refused whole, as such a chain is anywhere else.
    bool ChainBeyondBound = false;
    bool ChainTooDeep = false; // of those, one that nests its devices too deep

    bool Fits() const noexcept
    {
        return !ChainBeyondBound && Rendered <= kMaxStoredWaveRenderedDevices &&
               Built <= kMaxStoredWaveBuiltDevices;
    }
    // Why it does not fit, as the middle of a notice ("... was not loaded: <why>.").
    std::string Why() const;
};

// Where the stored waves are read: which samples the library will hold by then, and how many devices
// the wave designer's chain holds (built again after each wave made).
struct StoredDesignerContext
{
    std::function<bool(const std::string& id)> Known;
    std::size_t DesignerDevices = 0;
};

// The context of a chain's instance now: its library's samples and its designer chain; with carried,
// the samples a paste brings count as held too.
StoredDesignerContext DesignerContextOf(const DeviceManager& chain, const CarriedSamples* carried = nullptr);
// The context of a wavetable's reads now: its library's samples, and the designer chain its owner's
// hooks hand on (none without hooks).
StoredDesignerContext DesignerContextOf(const WaveTable& table, const CarriedSamples* carried = nullptr);
// A paste into a wavetable (a whole table's text, or one wave's record) checked before any of it is
// taken: one whose waves ask more of the wave designer than a load is refused, with a notice.
WaveTable::PasteCheck StoredWavesPasteCheck(const WaveTable& table, Hub* hub, bool wholeTable);

// The work of one stored wave element, of a table's "WaveTableStorage" element (the waves a read
// keeps), of the devices a chain of the kind builds from a group (a "QX-Devices") and of one device
// element a chain builds depth deep (a paste), each device's own tables included. Adds to work, and
// stops at a chain beyond the device bound. A count is linear in the text: each designer text a
// wave is made again from is read once more, on its own, as the designer reads it.
void AddStoredWave(const StorageProcessor::StorageItem& wave, const std::string& text,
                   const StoredDesignerContext& context, StoredDesignerWork& work);
void AddStoredTable(const StorageProcessor::StorageItem& storage, const std::string& text,
                    const StoredDesignerContext& context, StoredDesignerWork& work);
void AddStoredDevices(const StorageProcessor::StorageItem& group, ChainKind kind, const std::string& text,
                      const StoredDesignerContext& context, StoredDesignerWork& work);
void AddStoredDevice(const StorageProcessor::StorageItem& element, ChainKind kind, int depth,
                     const std::string& text, const StoredDesignerContext& context, StoredDesignerWork& work);

} // namespace ZADRIX
