// The factory presets as this program makes them: each one a device chain built in a fresh
// instance of the instrument through its own model, stored by its own state writer, with a fixed
// date and fixed device identities so that building again gives the same bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "curves/bezier_chain.h"
#include "devices/samples/sample_library.h"
#include "wavetable/wave_table.h"

namespace ZADRIX
{

class ZadrixPelvonar;
class PelvonarDevice;
class PelvonarOscillator;
class DeviceAutomation;
class SampleLibrary;

namespace Factory
{

// The date every factory document carries.
inline constexpr const char* kFactoryDate = "01-09-2025 12:00:00";
// The rate the presets are built at, at the framework's 120 beats per minute; lengths are stored in
// milliseconds, so the sound does not depend on either.
inline constexpr double kBuildRate = 48000.0;

// A point of a curve: x over the sound (0..1), y (a note, a gain, a lane fraction), and the
// segment to the next point (bxp, byp as the curves store them: 0 and 1 drop fast then flatten,
// 0.5 and 0.5 are straight).
struct CurvePoint
{
    double X;
    double Y;
    double Bxp = 0.5;
    double Byp = 0.5;
    double Smooth = 0.0; // corner radius at the point, so that a swell turns without a click
};

// One wave of a wavetable at its morph position.
struct Wave
{
    WaveTable::WaveFunctionType Type;
    double Pos = 0.0;
    int Seed = 888;
};

// A preset under construction in one fresh instance.
class Kit
{
  public:
    Kit(ZadrixPelvonar& main, std::size_t presetIndex);

    // The work area in milliseconds.
    void Length(double ms);

    // An oscillator at the top level, or as a child of parent, with its pitch curve given in
    // notes (MIDI numbers, C-1 = 0) over the keyboard that starts at keyboardStart.
    PelvonarOscillator* Oscillator(const std::vector<CurvePoint>& notes, PelvonarDevice* parent = nullptr,
                                   double keyboardStart = 0.0);
    void Waves(PelvonarOscillator* osc, const std::vector<Wave>& waves, double morph);
    // Harmonics as (amplitude, cents) pairs, replacing the list; mix in percent.
    void Harmonics(PelvonarOscillator* osc, const std::vector<std::pair<double, double>>& harmonics,
                   double mixPercent);
    // The oscillator's phase 0 at a fraction of the record.
    void PhaseStart(PelvonarOscillator* osc, double fraction, bool inverted);
    // The root note linked to the point of that index.
    void RootPoint(PelvonarOscillator* osc, int point);

    // An amplitude envelope (linear gain) applied to parent's output.
    PelvonarDevice* Envelope(PelvonarDevice* parent, const std::vector<CurvePoint>& gain);
    PelvonarDevice* Distortion(PelvonarDevice* parent, double amount, double morph, double mixPercent);
    PelvonarDevice* Saturator(PelvonarDevice* parent, double drive, double pressure, double shape,
                              double mixPercent);
    PelvonarDevice* Clipper(PelvonarDevice* parent, double ceilingDb, double ratioPercent, double softness);
    PelvonarDevice* Filter(PelvonarDevice* parent, int kind, double hz, double q, double gainDb, int order,
                           double mixPercent);
    PelvonarDevice* Room(PelvonarDevice* parent, double sizePercent, double timeMs, double preDelayMs,
                         double mixPercent);
    PelvonarDevice* Disperser(PelvonarDevice* parent, double amount, double lowHz, double highHz,
                              double mixPercent);
    // A pitch shift in semitones over the sound, as a curve.
    PelvonarDevice* Pitch(PelvonarDevice* parent, const std::vector<CurvePoint>& semitones);
    // An equaliser with (type, hertz, Q, gain dB) bands.
    struct Band
    {
        int Type;
        double Hz;
        double Q;
        double GainDb;
        int Order = 1;
    };
    PelvonarDevice* Equalizer(PelvonarDevice* parent, const std::vector<Band>& bands);

    // A sound the instrument makes itself, kept as a recording: the chain that record builds is
    // rendered over ms milliseconds as the instrument renders a kick, mixed to one channel, brought
    // to a peak of 0.9, halved in rate (to keep the preset small) and put into the library under
    // name; the chain is emptied again.
    SampleLibrary::Sample* Record(const std::string& name, double ms,
                                  const std::function<void(Kit&)>& record);
    // A sampler playing a library sample from the start of the sound.
    PelvonarDevice* Sampler(SampleLibrary::Sample* sample, PelvonarDevice* parent = nullptr);

    // A lane at a static value in its stored unit.
    static void Static(DeviceAutomation* lane, double value);
    // A lane following a curve of fractions of its range.
    static void Curve(DeviceAutomation* lane, const std::vector<CurvePoint>& points);
    // The device's level (generators: dB) or mix (effects: percent).
    static void Level(PelvonarDevice* device, double value);
    static void Pan(PelvonarDevice* device, double pan);
    static void Width(PelvonarDevice* device, double percent);

    void NoteEnvelope(bool on);
    // The preset stores no note envelope at all.
    void WithoutNoteEnvelope() { OmitNoteEnvelope = true; }

    // The document: the state with fixed device identities, header version 0, author "Zadrix",
    // the table's tags and the fixed date, then a line feed.
    std::string Document();

    ZadrixPelvonar& Main;
    std::size_t Index;
    bool OmitNoteEnvelope = false;

  private:
    template <class T> T* Add(PelvonarDevice* parent);
    static void SetPoints(BezierChain& curve, const std::vector<CurvePoint>& points);
};

// The recipe of the kit's preset (factory_recipes.cpp).
void BuildRecipe(Kit& kit);

// While it lives, the process has no home folder (HOME and XDG_CONFIG_HOME unset), so that no
// folder of the machine that builds or checks a preset (a sample browser's, an options file's)
// enters it or is read; the variables come back when it goes.
class WithoutHome
{
  public:
    WithoutHome();
    ~WithoutHome();
    WithoutHome(const WithoutHome&) = delete;
    WithoutHome& operator=(const WithoutHome&) = delete;

  private:
    std::vector<std::pair<std::string, std::string>> Saved;
};

// Builds factory preset index (table order) in a fresh instance without a home folder and returns
// its document.
std::string BuildFactoryPreset(std::size_t index);

// How each preset is made, in a line, for the notes that come with the set.
const char* FactoryRecipeSummary(std::size_t index);

} // namespace Factory
} // namespace ZADRIX
