// A device's oscillogram as the chain view draws it: one value a sample of the record, or, where
// the chain's pictures would pass their budget, the minimum and maximum of each run of samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "curves/waveform_columns.h"

namespace ZADRIX
{

// The one-channel picture of a stereo signal over its first n samples: each sample the sum of the
// channels (0 where that is not a number), scaled so that its peak is the louder channel's peak
// over the whole signal. factor 1 keeps every value; a larger factor keeps, for each run of factor
// values in turn, its minimum and its maximum (the last run may be shorter). Nothing happens when
// either channel is shorter than n.
void MakeOscillogram(std::vector<double>& out, const std::vector<double>& L, const std::vector<double>& R,
                     std::size_t n, std::size_t factor);

// A copy of a picture into the one shown (a band split's current band), its storage as a picture's.
void ShowPicture(std::vector<double>& shown, const std::vector<double>& picture);

// The columns of a picture of runs (MakeOscillogram with a factor above 1), for a data drawer:
// the samples it stands for are 0 .. size - 1.
class OscillogramRuns final : public Waveform::ColumnSource
{
  public:
    void Show(const std::vector<double>* pairs, std::int64_t size, std::size_t factor) noexcept;
    std::int64_t Size() const override;
    void MinMax(std::int64_t first, std::int64_t last, float& min, float& max) const override;

  private:
    const std::vector<double>* Pairs = nullptr; // not owned
    std::int64_t Samples = 0;
    std::size_t Factor = 1;
};

} // namespace ZADRIX
