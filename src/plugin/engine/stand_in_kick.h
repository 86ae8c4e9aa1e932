#pragma once

#include "plugin/engine/render_hand_over.h"

namespace ZADRIX
{

// A fixed test kick (a falling sine with a decaying level), rendered on the writer's side and
// handed over, so notes can be heard before the device chain renders the designed sound.
// Returns the number of samples per channel.
int RenderStandInKick(RenderHandOver& handOver, double sampleRate);

} // namespace ZADRIX
