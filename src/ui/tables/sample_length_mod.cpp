/*
 * Converts a length typed as a note value, milliseconds, hertz or note name into samples, turns it
 * back into canonical text and stores it. GetInputType picks the unit from the text and the
 * allowed units. UpdateStringAndSampleLength turns Text into Length, then UpdateString rewrites
 * Text from Length, so after a successful call both agree. EditValue steps the value in its unit,
 * and SetStorage reads an older length-and-type form and the current text form; each change first
 * saves Length in PreviousLength.
 */
#include "ui/tables/sample_length_mod.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/number_text.h"
#include "foundation/storage.h"
#include "foundation/text_utils.h"

namespace ZADRIX
{

namespace
{

double Quotient(const Break& b)
{
    return b.numerator / b.denominator;
}

double RoundTo(double value, int32_t decimals)
{
    if (decimals <= 0) return std::round(value);
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// The frequency of a note number; note 69 at concert pitch 440 is 440 Hz.
double NoteFrequency(double note, double concertPitch)
{
    // The inverse, used by UpdateString, is 12 * log2(f / (pitch / 32)) + 9.
    return concertPitch / 32.0 * std::pow(2.0, (note - 9.0) / 12.0);
}

// A stored number read without raising; false when the text holds none.
bool ReadInt(const std::string& text, int32_t& value)
{
    double v = 0.0;
    if (!TryStringToDouble(text, v) || !std::isfinite(v)) return false;
    // Clamping before the cast keeps out-of-range numbers at the int32 ends instead of converting
    // a value the type cannot hold.
    value = static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
    return true;
}

} // namespace

double SampleLengthMod::MinLength(const HostTiming& timing) const
{
    const double bar = timing.BarSamples();
    // Taking the min and max of both products makes the order of MinBreak and MaxBreak irrelevant;
    // by default they span 1/32 of a bar to 1024 bars.
    return std::min(bar * Quotient(MinBreak), bar * Quotient(MaxBreak));
}

double SampleLengthMod::MaxLength(const HostTiming& timing) const
{
    const double bar = timing.BarSamples();
    return std::max(bar * Quotient(MinBreak), bar * Quotient(MaxBreak));
}

double SampleLengthMod::Limit(double samples, const HostTiming& timing) const
{
    // A hertz or millisecond value of 0 gives an infinite or zero length; the
    // limit turns both into the nearest end. Not-a-number counts as too long.
    if (std::isnan(samples)) return MaxLength(timing);
    return std::clamp(samples, MinLength(timing), MaxLength(timing));
}

int32_t SampleLengthMod::GetInputType(const std::string& text) const
{
    const std::vector<double> n = StringToDoubleVector(text);
    // With neither a number nor an accepted note name, the text can only be invalid.
    if (n.empty() && !(AllowNote && TextEntryIsNote(text))) return kInvalid;
    // The tests run in the order milliseconds, hertz, note, note value. Each type is also chosen,
    // whatever the text says, when the other three are not allowed.
    if ((AllowMs && TextEntryIsMilliSeconds(text)) || (!AllowHz && !AllowNote && !AllowBreak))
        return kMilliseconds;
    if ((AllowHz && TextEntryIsHZ(text)) || (!AllowMs && !AllowNote && !AllowBreak)) return kHertz;
    if ((AllowNote && TextEntryIsNote(text)) || (!AllowHz && !AllowMs && !AllowBreak)) return kNote;
    // A note value is one number (bars) or two (numerator and denominator).
    if ((AllowBreak && (n.size() == 1 || n.size() == 2)) || (!AllowHz && !AllowNote && !AllowMs))
        return kBreak;
    return kInvalid;
}

void SampleLengthMod::UpdateStringAndSampleLength(const HostTiming& timing, double concertPitch)
{
    const std::string keptText = Text;
    const double keptLength = Length;
    const int32_t keptType = Type;
    Type = GetInputType(Text);
    // Type was already overwritten, so a refused text puts back the previous type along with the
    // kept values.
    if (Type == kInvalid)
    {
        Text = keptText;
        Length = keptLength;
        Type = keptType;
        return;
    }
    const std::vector<double> n = StringToDoubleVector(Text);
    // A type forced by being the only one allowed may come without a number.
    if (n.empty() && Type != kNote)
    {
        Text = keptText;
        Length = keptLength;
        Type = keptType;
        return;
    }
    PreviousLength = Length;
    switch (Type)
    {
    case kBreak:
    {
        const double f = n.size() >= 2 ? n[0] / n[1] : n[0];
        // The fraction of a bar is held between the two break quotients: "1/4" of a 96000-sample
        // bar gives 24000 samples.
        Length = timing.BarSamples() * std::min(Quotient(MaxBreak), std::max(Quotient(MinBreak), f));
        break;
    }
    case kMilliseconds:
        // 10 ms at 48000 Hz is 480 samples.
        Length = Limit(timing.SampleRate / 1000.0 * RoundTo(n[0], Decimals), timing);
        break;
    case kHertz:
        // 100 hz at 48000 Hz is one period of 480 samples; the typed number is rounded to Decimals
        // first.
        Length = Limit(timing.SampleRate / RoundTo(n[0], Decimals), timing);
        break;
    case kNote:
        // A note's length is its period and does not pass through Limit: note 69 at 440 gives
        // 48000 / 440 ≈ 109.09 samples at 48000 Hz.
        Length = timing.SampleRate / NoteFrequency(StringToNoteNumber(Text), concertPitch);
        break;
    default:
        break;
    }
    // The text is rewritten from the length, so it shows the value after rounding and limiting.
    UpdateString(Type, timing, concertPitch);
}

void SampleLengthMod::UpdateString(int32_t type, const HostTiming& timing, double concertPitch)
{
    const auto decimals = static_cast<uint64_t>(std::max(0, Decimals));
    switch (type)
    {
    case kBreak:
        Text = SampleLengthToBreakString(Length, timing.SamplesPerBeat, CoarseBreaks);
        break;
    case kMilliseconds:
        Text = NumToString(Length / (timing.SampleRate / 1000.0), decimals, false) + " ms";
        break;
    case kHertz:
        Text = NumToString(timing.SampleRate / Length, decimals, false) + " hz";
        break;
    case kNote:
    {
        const double f = timing.SampleRate / Length;
        Text = NoteNumberToString(12.0 * std::log2(f / (concertPitch / 32.0)) + 9.0, true, 2);
        break;
    }
    default:
        break;
    }
}

void SampleLengthMod::EditValue(bool up, int steps, const IMouseMod& modifiers, const HostTiming& timing,
                                double concertPitch)
{
    const int k = std::abs(steps);
    // The sign of steps is ignored and `up` sets the direction. A type outside kBreak..kNote
    // leaves everything unchanged.
    if (k == 0 || Type < kBreak || Type > kNote) return;
    const double s = up ? 1.0 : -1.0;
    const double unit = modifiers.L ? 1.0 : 10.0; // a drag step is 1, a wheel step 10
    double value = 0.0;
    switch (Type)
    {
    case kBreak:
    {
        const std::vector<double> n = StringToDoubleVector(Text);
        if (n.size() < 2) return;
        const double scale = std::pow(2.0, k);
        // Each step doubles or halves the fraction, so one step up from "1/4" gives 1/2 of a bar;
        // a text without two numbers is left alone.
        const double fraction = up ? n[0] * scale / n[1] : n[0] / scale / n[1];
        PreviousLength = Length;
        Length = timing.BarSamples() * std::min(Quotient(MaxBreak), std::max(Quotient(MinBreak), fraction));
        break;
    }
    case kMilliseconds:
        if (!TryStringToDouble(Text, value)) return;
        value = RoundTo(value + s * unit * k, Decimals);
        PreviousLength = Length;
        Length = Limit(timing.SampleRate / 1000.0 * value, timing);
        break;
    case kHertz:
        if (!TryStringToDouble(Text, value)) return;
        value += s * unit * k;
        PreviousLength = Length;
        Length = Limit(timing.SampleRate / value, timing);
        break;
    case kNote:
    {
        const double m = StringToNoteNumber(Text) + s * k;
        PreviousLength = Length;
        Length = Limit(timing.SampleRate / NoteFrequency(m, concertPitch), timing);
        break;
    }
    default:
        break;
    }
    UpdateString(Type, timing, concertPitch);
}

std::string SampleLengthMod::GetStorage() const
{
    // Stored as the text and the type number joined by "|" under the SLMOD tag.
    return MakeStorageString("SLMOD", Text + "|" + NumToString(Type, 0));
}

void SampleLengthMod::SetStorage(const std::string& text, const HostTiming& timing, float concertPitch)
{
    // A stored form with a missing or unreadable piece is refused as a whole:
    // the length keeps its values.
    const std::string old = GetStringBetween(text, "<SLM>", "</SLM>");
    // The older form holds the length in samples and the type as numbers; both are taken as they
    // are, and only the text is rebuilt.
    if (!old.empty())
    {
        const std::vector<double> n = StringToDoubleVector(old);
        if (n.size() >= 2 && std::isfinite(n[0]) && std::isfinite(n[1]))
        {
            PreviousLength = Length;
            Length = n[0];
            Type = static_cast<int32_t>(std::clamp(std::trunc(n[1]), -2147483648.0, 2147483647.0));
            UpdateString(Type, timing, concertPitch);
        }
    }
    // When both forms are present, the current one is read last and so decides.
    const std::string current = GetStringBetween(text, "<SLMOD>", "</SLMOD>");
    if (!current.empty())
    {
        // The text alone decides the length and its type; the stored type is
        // only a hint, so a missing or unreadable one does not refuse the text.
        const std::vector<std::string> pieces = SeperateString(current, "|");
        // Without a separator, the whole tagged text is the length's text.
        const std::string text = pieces.empty() ? current : pieces[0];
        if (GetInputType(text) != kInvalid)
        {
            Text = text;
            int32_t type = 0;
            if (pieces.size() >= 2 && ReadInt(pieces[1], type)) Type = type;
            UpdateStringAndSampleLength(timing, concertPitch);
        }
    }
}

} // namespace ZADRIX
