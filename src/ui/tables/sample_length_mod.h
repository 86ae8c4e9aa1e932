#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "foundation/host_timing.h"
#include "foundation/note_text.h"
#include "framework/graphics/igraphics_structs.h"

namespace ZADRIX
{

// A length in samples that the user enters in whatever unit suits: a note
// value of the host's tempo, milliseconds, hertz (one period) or a note name
// (the period of its frequency). Keeps the text it was recognised from, so
// that a tempo or sample-rate change can re-read it. Every conversion takes the
// timing of the instance the length belongs to.
struct SampleLengthMod
{
    enum TypeKind : int32_t
    {
        kBreak = 1,
        kMilliseconds = 2,
        kHertz = 3,
        kNote = 4,
        kInvalid = 5
    };

    int32_t GetInputType(const std::string& text) const;
    void UpdateStringAndSampleLength(const HostTiming& timing, double concertPitch);
    void UpdateString(int32_t type, const HostTiming& timing, double concertPitch);
    void EditValue(bool up, int steps, const IMouseMod& modifiers, const HostTiming& timing,
                   double concertPitch);
    std::string GetStorage() const;
    void SetStorage(const std::string& text, const HostTiming& timing, float concertPitch);

    // The limits in samples at a timing's tempo (lower, upper).
    double MinLength(const HostTiming& timing) const;
    double MaxLength(const HostTiming& timing) const;

    bool AllowBreak = true;
    bool AllowMs = true;
    bool AllowHz = true;
    bool AllowNote = true;
    Break MinBreak{1.0, 32.0, false}; // of a 4-beat bar
    Break MaxBreak{1024.0, 1.0, false};
    int32_t Decimals = 2; // of the millisecond and hertz texts
    bool CoarseBreaks = true;
    double Length = 0.0; // samples
    double PreviousLength = std::numeric_limits<double>::lowest();
    std::string Text;
    int32_t Type = kBreak;

  private:
    double Limit(double samples, const HostTiming& timing) const;
};

} // namespace ZADRIX
