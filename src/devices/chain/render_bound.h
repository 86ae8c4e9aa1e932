// What a chain's render holds, in bytes, by what it is for:
// - the sound itself: the three hand-over slots of its two channels (the render fills the spare
//   one), the output the chain lends each device in turn (a device reads the signal it is given
//   where it stands), at every nesting level what a device's children or a band split's bands work
//   on, and the main view's picture of the sound. This grows with the length and the nesting depth,
//   never with the number of devices; a render of more than kMaxSoundBytes is not made, and a
//   notice says why.
// - the devices' pictures: each device's oscillogram (and each band's), the one shown and the one
//   the running render makes. Kept within kMaxPictureBytes: beyond it every picture holds the
//   minimum and maximum of a run of samples instead of each sample.
// - what device types keep from one render to the next only so that the next need not allocate it
//   again (evaluated lanes, filter coefficients, transforms and gains, a room's delay lines): the
//   chain lets a device's go once what the devices keep passes kMaxKeptWorkBytes (ChainProcessor), so
//   that every device's render works in fresh storage from there on and gives the same sound. A
//   device whose children render keeps nothing meanwhile; its mix evaluates its mix lane again.
// - one device's work while it renders, where it follows the length (DeviceDSP::StageWorkBytes): its
//   evaluated lanes and its type's own, the largest an equaliser's transform of the whole signal,
//   with what the equalisers of the process share. The other stages work in pieces, read the signal
//   where it stands and write where the next stage reads it: they hold a fixed amount, whatever the
//   length.
// The account (AccountBytes) is the sound's own buffers, that stage work and the two budgets: a render
// holds at most its account and a fixed margin (what does not follow the length: the process, the
// stages' windows, the snapshots). Only the sound's own buffers bound what is rendered.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/host_timing.h"

namespace ZADRIX
{

inline constexpr std::size_t kMiB = std::size_t{1} << 20;
// The longest sound a factory preset makes (8 bars at 20 BPM: 96 s) at 192 kHz, one level of
// children, holds about 1.7 GiB; 2 GiB also hold 16 levels of band splits at 16 s at 96 kHz
// (1.2 GiB).
inline constexpr std::size_t kMaxSoundBytes = std::size_t{2048} * kMiB;
inline constexpr std::size_t kMaxPictureBytes = 64 * kMiB;
inline constexpr std::size_t kMaxKeptWorkBytes = 128 * kMiB;

// The tree a render runs, as far as its memory goes.
struct RenderShape
{
    std::size_t Record = 0;     // samples of the record (the work length)
    std::size_t Tail = 0;       // samples rendered after it
    std::size_t WetLevels = 0;  // nesting levels at which some device has children
    std::size_t BandLevels = 0; // nesting levels at which some device splits into bands
    std::size_t Pictures = 0;   // oscillograms: one a device, one more a band of a band split
    std::size_t StageWork = 0;  // bytes: the most one device's render holds beside the sound's buffers
};

// Bytes a sample of the record (and tail) takes in the sound's own buffers, for a shape.
constexpr std::size_t SoundBytesPerSample(const RenderShape& shape) noexcept
{
    // The three hand-over slots (3 x 2), the lent output (2), each wet level's two channels and each
    // band level's branch and sum (4).
    return sizeof(double) * (6 + 2 + 2 * shape.WetLevels + 4 * shape.BandLevels);
}

// The main view's picture of the sound: one double a sample of the record, and the window's
// min/max cache of it (a float ring and its levels, 12 bytes a sample) while the editor is open.
inline constexpr std::size_t kMainPictureBytesPerSample = sizeof(double) + 12;

constexpr std::size_t SoundBytes(const RenderShape& shape) noexcept
{
    return SoundBytesPerSample(shape) * (shape.Record + shape.Tail) +
           kMainPictureBytesPerSample * shape.Record;
}

// What a render holds at its height, but for a fixed margin: the sound's own buffers, one device's
// stage work, and the pictures and the kept work within their budgets.
constexpr std::size_t AccountBytes(const RenderShape& shape, std::size_t pictureBudget = kMaxPictureBytes,
                                   std::size_t keptBudget = kMaxKeptWorkBytes) noexcept
{
    return SoundBytes(shape) + shape.StageWork + pictureBudget + keptBudget;
}

constexpr bool SoundFitsTheBound(const RenderShape& shape) noexcept
{
    return shape.Record + shape.Tail == 0 ||
           (shape.Record + shape.Tail <= kMaxSoundBytes / SoundBytesPerSample(shape) &&
            SoundBytes(shape) <= kMaxSoundBytes);
}

// The longest record that fits the bound with the shape's tail and nesting; 0 when none does.
constexpr std::size_t LongestRecordThatFits(RenderShape shape) noexcept
{
    const std::size_t perSample = SoundBytesPerSample(shape) + kMainPictureBytesPerSample;
    const std::size_t tailBytes = SoundBytesPerSample(shape) * shape.Tail;
    if (tailBytes >= kMaxSoundBytes) return 0;
    return (kMaxSoundBytes - tailBytes) / perSample;
}

// A picture of one device: one value a sample of the record (factor 1), or the minimum and maximum
// of each run of factor samples in turn. Two of each (shown, and made by the running render).
constexpr std::size_t PictureBytes(std::size_t record, std::size_t factor) noexcept
{
    if (factor <= 1) return 2 * sizeof(double) * record;
    return 2 * 2 * sizeof(double) * ((record + factor - 1) / factor);
}

// Samples a picture value stands for: 1 while every picture fits the budget at one value a sample,
// else the smallest power of two whose pictures fit (or that leaves a picture a single run).
constexpr std::size_t PictureFactor(const RenderShape& shape,
                                    std::size_t budgetBytes = kMaxPictureBytes) noexcept
{
    if (shape.Pictures == 0 || shape.Record == 0) return 1;
    const std::size_t budget = budgetBytes / shape.Pictures;
    if (PictureBytes(shape.Record, 1) <= budget) return 1;
    std::size_t factor = 2;
    while (factor < shape.Record && PictureBytes(shape.Record, factor) > budget)
        factor *= 2;
    return factor;
}

// The notice of a sound not rendered: its work length as the length field shows it (a note value
// of the instance's tempo and milliseconds at its rate), what its render would hold, and the
// longest work length that renders (whole sixteenths of a bar where one fits).
std::string SoundBeyondTheBoundNotice(const RenderShape& shape, const HostTiming& timing);

} // namespace ZADRIX
