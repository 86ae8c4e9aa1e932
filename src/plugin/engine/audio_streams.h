#pragma once

#include <climits>
#include <cstddef>
#include <memory>
#include <vector>

namespace ZADRIX
{

// One channel of a rendered signal.
struct AudioData
{
    static constexpr int kAudibleToTheEnd = INT_MAX; // no silent tail marked: all of it may sound

    std::vector<double> Samples; // the signal, one value per sample
    int PeakIndex = 0;           // index of the sample with the largest magnitude
    // From this index on nothing is heard (MarkSilentTail), so a player that has reached it has
    // nothing left to play; written with the samples, before the buffer is handed over.
    int SilentFrom = kAudibleToTheEnd;
    bool Status = false;

    void Clear();
};

// How far below a render's peak its samples count as silence: 100 dB, under what a 16-bit file
// holds of a full-scale kick.
inline constexpr double kSilenceBelowPeak = 1e-5;

// Marks where a stereo render falls silent for good: the first index from which every sample of
// both channels lies within peak * kSilenceBelowPeak of zero (NaN counts as sound); both channels
// get the same index, so that their players decide alike. Walks back from the end, so it costs the
// length of the silent tail; run on the writer's side, never on the audio thread.
void MarkSilentTail(AudioData& left, AudioData& right, double peak) noexcept;

// The buffers of one channel, arranged in numbered slots. `Rack` owns the buffers and never
// changes order; `Slots` names the buffer each slot currently refers to.
class AudioStreams
{
  public:
    AudioStreams(); // one slot holding 10 zero samples

    void ResizeRack(int count, bool clear);
    void ResizeStreams(int sampleCount, bool clear);

    std::vector<AudioData*> Slots;
    std::vector<std::shared_ptr<AudioData>> Rack;
};

} // namespace ZADRIX
