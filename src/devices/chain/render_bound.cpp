/*
 * Builds the notice shown when a sound is not rendered because its buffers would pass
 * kMaxSoundBytes: the work length and rate, the size the render would hold, and the longest work
 * length that fits.
 */
#include "devices/chain/render_bound.h"

#include <cmath>

#include "foundation/note_text.h"
#include "foundation/number_text.h"

namespace ZADRIX
{

namespace
{

// A note value at the instance's tempo, with milliseconds added only when the rate is known; at 48
// kHz, 24000 samples read "(500 ms)".
std::string LengthText(double samples, const HostTiming& timing)
{
    std::string text = SampleLengthToBreakString(samples, timing.SamplesPerBeat, true);
    if (timing.SampleRate > 0.0)
        text += " (" + NumToString(samples / (timing.SampleRate / 1000.0), 2, false) + " ms)";
    return text;
}

} // namespace

std::string SoundBeyondTheBoundNotice(const RenderShape& shape, const HostTiming& timing)
{
    const double sampleRate = timing.SampleRate;
    const double mebibytes = static_cast<double>(SoundBytes(shape)) / static_cast<double>(kMiB);
    std::string text = "The sound was not rendered: at a work length of " +
                       LengthText(static_cast<double>(shape.Record), timing);
    if (sampleRate > 0.0) text += " at " + NumToString(sampleRate / 1000.0, 1) + " kHz";
    text += " its render would hold " + NumToString(mebibytes, 0) + " MiB, more than the " +
            NumToString(kMaxSoundBytes / kMiB) + " MiB a sound may.";
    const double fits = static_cast<double>(LongestRecordThatFits(shape));
    const double sixteenth = timing.SamplesPerBeat / 4.0;
    // The suggestion is rounded down to whole sixteenths: at 24000 samples a beat (6000 a
    // sixteenth), 100000 samples that fit give 96000. Without a tempo it falls back to
    // milliseconds, and it gives no suggestion when neither a tempo nor a rate applies.
    if (sixteenth > 0.0 && fits >= sixteenth)
        text += "<br>A work length of up to " + LengthText(std::floor(fits / sixteenth) * sixteenth, timing) +
                " renders.";
    else if (sampleRate > 0.0 && fits >= 1.0)
        text += "<br>A work length of up to " + NumToString(fits / (sampleRate / 1000.0), 2, false) +
                " ms renders.";
    return text;
}

} // namespace ZADRIX
