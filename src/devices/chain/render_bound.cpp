#include "devices/chain/render_bound.h"

#include <cmath>

#include "foundation/note_text.h"
#include "foundation/number_text.h"
#include "foundation/program_globals.h"

namespace ZADRIX
{

namespace
{

std::string LengthText(double samples, double sampleRate)
{
    std::string text = SampleLengthToBreakString(samples, true);
    if (sampleRate > 0.0) text += " (" + NumToString(samples / (sampleRate / 1000.0), 2, false) + " ms)";
    return text;
}

} // namespace

std::string SoundBeyondTheBoundNotice(const RenderShape& shape, double sampleRate)
{
    const double mebibytes = static_cast<double>(SoundBytes(shape)) / static_cast<double>(kMiB);
    std::string text = "The sound was not rendered: at a work length of " +
                       LengthText(static_cast<double>(shape.Record), sampleRate);
    if (sampleRate > 0.0) text += " at " + NumToString(sampleRate / 1000.0, 1) + " kHz";
    text += " its render would hold " + NumToString(mebibytes, 0) + " MiB, more than the " +
            NumToString(kMaxSoundBytes / kMiB) + " MiB a sound may.";
    const double fits = static_cast<double>(LongestRecordThatFits(shape));
    const double sixteenth = SamplesPerBeat.load(std::memory_order_relaxed) / 4.0;
    if (sixteenth > 0.0 && fits >= sixteenth)
        text += "<br>A work length of up to " +
                LengthText(std::floor(fits / sixteenth) * sixteenth, sampleRate) + " renders.";
    else if (sampleRate > 0.0 && fits >= 1.0)
        text += "<br>A work length of up to " + NumToString(fits / (sampleRate / 1000.0), 2, false) +
                " ms renders.";
    return text;
}

} // namespace ZADRIX
