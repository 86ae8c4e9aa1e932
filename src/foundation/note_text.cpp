/*
 * Turns sample lengths, pitch offsets and note numbers into display text and reads typed text
 * back. Numbers are printed through NumToString and pulled out of typed text through
 * StringToDoubleVector. No function keeps state between calls; the only statics are constant
 * tables.
 */
#include "foundation/note_text.h"

#include "foundation/number_text.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ZADRIX
{

namespace
{
bool HasFraction(double v)
{
    // NaN for infinities and NaN, which counts as having a fraction.
    return v - std::floor(v) != 0.0;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
} // namespace

std::string BreakToString(Break b)
{
    std::string text = b.approximate ? "~" : "";
    text += NumToString(b.numerator, 16, true);
    text += " / ";
    text += NumToString(b.denominator, 16, true);
    return text;
}

std::string SampleLengthToBreakString(double samples, double samplesPerBeat, bool coarse)
{
    // x is the length in four-beat bars: 24000 samples at 12000 samples per beat give x = 0.5.
    const double x = samples / (4.0 * samplesPerBeat);
    if (x == 1.0) return BreakToString({1, 1, false});

    // r is the ratio of the larger of x and 1 to the smaller, so it is at least 1. A whole r means
    // a plain multiple or division: x = 0.5 gives "1 / 2" and x = 3 gives "3 / 1".
    const double r = std::max(x, 1.0) / std::min(x, 1.0);
    if (!HasFraction(r)) return BreakToString(x > 1.0 ? Break{r, 1, false} : Break{1, r, false});

    const double b = 1.0 / r;
    const int limit = coarse ? 50 : 1000;
    // The loop takes the smallest i that makes i x b whole. For x = 0.75, b comes out as 0.75 and
    // i = 4 is the first to give a whole 3, which prints "3 / 4".
    for (int i = 1; i <= limit; ++i)
    {
        const double ib = i * b;
        if (!HasFraction(ib))
            return BreakToString(x > 1.0 ? Break{double(i), ib, false} : Break{ib, double(i), false});
    }
    // When the fine search finds nothing, a decimal is shown: "1 / b" above one bar, "x / 1"
    // below.
    if (!coarse) return BreakToString(x > 1.0 ? Break{1, b, false} : Break{x, 1, false});

    // For x below 1, e = ceil(1 / x) makes y = x e lie in [1, 2), so the rounded numerator is 1 or
    // 2. Above one bar e is 1 and x itself is rounded. Any rounding marks the result approximate.
    const double e = x < 1.0 ? std::ceil(1.0 / x) : 1.0;
    const double y = x * e;
    Break result{HasFraction(y) ? std::round(y) : y, e, HasFraction(y)};
    // y rounds to 2 with e = 2 once x reaches 0.75; that shows as "~1 / 1" and keeps the
    // approximate mark.
    if (result.numerator == result.denominator) result.numerator = result.denominator = 1;
    return BreakToString(result);
}

std::string PitchOffsetCentsToString(double cents)
{
    const double s = std::trunc(cents / 100.0);
    // s holds the whole hundreds towards zero and c the whole cents left over, never negative.
    // -150 gives s = -1 and c = 50, which prints "-1 , 50 Cents".
    const double c = std::fmod(std::trunc(std::fabs(cents)), 100.0);
    std::string text;
    if (s > 0)
        text += "+";
    else if (s < 0 || (cents < 0 && c != 0))
        text += "-";
    // The magnitude is printed here because the sign has already been written once.
    text += NumToString(std::fabs(s), 0, false) + " ";
    if (c != 0) text += ", " + (c == 1 ? std::string("1 Cent") : NumToString(c, 0, false) + " Cents");
    return text;
}

double PitchOffSetStringToDouble(std::string text)
{
    const std::vector<double> n = StringToDoubleVector(text);
    if (n.empty()) return std::numeric_limits<double>::quiet_NaN();
    if (n.size() == 1) return n[0];
    // The cents count in the direction of the whole semitones ("-1 , 50 Cents" is -1.5, and
    // "-0 , 50 Cents" -0.5), so a shown offset typed back unchanged keeps its value.
    return n[0] + std::copysign(n[1], n[0]) / 100.0;
}

std::string NoteNumberToString(double noteNumber, bool wholeCents, int mode)
{
    static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    if (!std::isfinite(noteNumber)) return {};
    const double g = std::round(noteNumber);
    // floor and the wrapped remainder keep negative numbers in the right octave. 60 gives "C4",
    // and -1 gives remainder 11 and octave -2, which prints "B-2".
    const double octaves = std::floor(g / 12.0);
    // fmod is exact for every double, where g - 12 x octaves is not once g passes 2^53; the
    // clamp keeps the conversion to int defined whatever the number.
    double remainder = std::fmod(g, 12.0);
    if (remainder < 0) remainder += 12.0;
    const int pitchClass = static_cast<int>(std::clamp(remainder, 0.0, 11.0));
    const std::string name = kNames[pitchClass] + NumToString(octaves - 1.0, 0, false);

    // Cents are measured from the nearest semitone: 69.25 gives "A4" and "+25", while 69.75 rounds
    // to 70 and gives "A#4" and "-25".
    double cents = (noteNumber - g) * 100.0;
    std::string centsText;
    if (wholeCents) cents = std::round(cents);
    // Zero cents leave the text empty, so mode 2 gives "A4 " with a trailing space.
    if (cents != 0.0)
    {
        centsText = cents > 0 ? "+" : "";
        centsText += NumToString(cents, wholeCents ? 0 : 16, false);
    }

    if (mode == 0) return name;
    if (mode == 1) return centsText;
    return name + " " + centsText;
}

double StringToNoteNumber(std::string text)
{
    const std::string lower = Lower(text);
    // A '#' anywhere in the text makes whichever letter is found sharp.
    const bool sharp = lower.find('#') != std::string::npos;
    struct Letter
    {
        char letter;
        double plain;
        double sharp;
    };
    static const Letter kLetters[] = {{'c', 0, 1}, {'d', 2, 3},  {'e', 4, 5},   {'f', 5, 6},
                                      {'g', 7, 8}, {'a', 9, 10}, {'b', 11, 12}, {'h', 11, 12}};
    double pitchClass = 0;
    // The first letter found in table order wins, not in text order. A sharp B or H (12) lands on
    // the C of the next octave.
    for (const Letter& l : kLetters)
        if (lower.find(l.letter) != std::string::npos)
        {
            pitchClass = sharp ? l.sharp : l.plain;
            break;
        }

    const std::vector<double> numbers = StringToDoubleVector(lower);
    // The first number is the octave, so "a4" gives 12 x 5 + 9 = 69. Text without a number counts
    // as octave 0.
    const double octaveTerm = numbers.empty() ? 12.0 : 12.0 * std::trunc(numbers[0] + 1.0);

    double cents = 0;
    if (numbers.size() >= 2)
    {
        // A last piece without a number has no cents.
        auto firstOfLastPiece = [&](const char* sign) -> double
        {
            const std::vector<std::string> pieces = SeperateString(lower, sign);
            if (pieces.empty()) return 0;
            const std::vector<double> n = StringToDoubleVector(pieces.back());
            return n.empty() ? 0 : n[0];
        };
        // '+' is checked first. The cents are the first number after the last separator and take
        // its sign, so "a4+50" gives 69.5.
        if (lower.find('+') != std::string::npos)
            cents = firstOfLastPiece("+");
        else if (lower.find('-') != std::string::npos)
            cents = -firstOfLastPiece("-");
    }
    return octaveTerm + pitchClass + cents / 100.0;
}

bool TextEntryIsMilliSeconds(std::string text)
{
    return text.find("ms") != std::string::npos && !StringToDoubleVector(text).empty();
}

bool TextEntryIsHZ(std::string text)
{
    // The unit has to be in lower case here, and the text also has to hold a number.
    return text.find("hz") != std::string::npos && !StringToDoubleVector(text).empty();
}

bool TextEntryIsNote(std::string text)
{
    // Any letter from a to h counts, so "440 hz" also passes this test.
    return Lower(text).find_first_of("abcdefgh") != std::string::npos;
}

} // namespace ZADRIX
