#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace ZADRIX
{

// One channel of a rendered signal.
struct AudioData
{
    std::vector<double> Samples; // the signal, one value per sample
    int PeakIndex = 0;           // index of the sample with the largest magnitude
    bool Status = false;

    void Clear();
};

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
