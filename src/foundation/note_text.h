#pragma once

#include <string>

namespace ZADRIX
{

// A musical length as a fraction of a whole note (four beats).
struct Break
{
    double numerator = 0.0;   // whole number of note values, or a decimal when no fraction was found
    double denominator = 1.0; // note value: 4 for quarters, 8 for eighths; may be a decimal
    bool approximate = false; // the fraction only approximates the length
};

// "1 / 4", "~1 / 3".
std::string BreakToString(Break b);

// A length in samples as a note-value fraction of a four-beat bar at samplesPerBeat (the
// instance's); coarse looks for denominators up to 50 instead of 1000 and otherwise rounds.
std::string SampleLengthToBreakString(double samples, double samplesPerBeat, bool coarse);

// "+2 , 50 Cents", "+1 , 1 Cent", "-0 , 50 Cents", "0 ".
std::string PitchOffsetCentsToString(double cents);

// Semitones from a typed offset: the first number plus the second / 100 in the
// first's direction (its sign, that of "-0" included); NaN when the text holds no number.
double PitchOffSetStringToDouble(std::string text);

// Note numbers are MIDI numbers extended to fractions (60 = C4, 69 = A4); the
// fraction is cents / 100. Mode 0: name and octave ("A4"); 1: the cents alone
// ("+25" or empty); otherwise both ("A4 +25", "A4 ").
std::string NoteNumberToString(double noteNumber, bool wholeCents, int mode);

// A typed note name ("a4", "A#4", "c-1", "a4+50"; H reads as B; no flats).
double StringToNoteNumber(std::string text);

bool TextEntryIsMilliSeconds(std::string text);
bool TextEntryIsHZ(std::string text);
bool TextEntryIsNote(std::string text);

} // namespace ZADRIX
