#pragma once

#include "plugin/engine/render_hand_over.h"

namespace ZADRIX
{

// A fixed test kick (a falling sine with a decaying level), rendered on the writer's side and
// handed over, so notes can be heard before the device chain renders the designed sound.
// Returns the number of samples per channel.
int RenderStandInKick(RenderHandOver& handOver, double sampleRate);

// The instrument's render until the device chain exists: the test kick, rendered
// again whenever the host's sample rate differs from the one it was made for.
class StandInKick
{
  public:
    // The idle step's render trigger (and the activation's, so a note that comes
    // with the first block plays the render for the host's rate).
    void ProcessRenders(RenderHandOver& handOver, double sampleRate);
    double RenderedRate() const noexcept { return mRate; }

  private:
    double mRate = 0.0; // 0: nothing rendered yet
};

} // namespace ZADRIX
