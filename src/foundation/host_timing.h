#pragma once

namespace ZADRIX
{

// The host's sample rate and tempo as one instance's transport follower has them: what that
// instance's lengths in note values, milliseconds and hertz are worked out at. Two instances of one
// process may play at two rates and two tempos at once, so a length never takes another's. 0 where
// nothing is known.
struct HostTiming
{
    double SampleRate = 0.0;     // Hz
    double SamplesPerBeat = 0.0; // samples per quarter note

    double BarSamples() const noexcept { return 4.0 * SamplesPerBeat; } // a four-beat bar
};

// What an instance's timing is read from when it is needed (its transport follower), by what keeps
// no copy of it: a curve's stored length, written whenever its text is.
class HostTimingSource
{
  public:
    virtual HostTiming Timing() const noexcept = 0;

  protected:
    ~HostTimingSource() = default;
};

} // namespace ZADRIX
