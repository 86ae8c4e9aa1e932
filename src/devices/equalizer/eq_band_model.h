#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "curves/bezier_chain.h"
#include "curves/data_pixel_bridge.h"
#include "devices/dsp/filter.h"
#include "devices/dsp/fixed_data_fft.h"
#include "foundation/storage.h"
#include "framework/graphics/igraphics_structs.h"

namespace ZADRIX
{

struct Hub;

// One band's computed response and the working values of the band panel.
struct FilterMod
{
    Filter::FilterProps Props; // the band's last computed description, copied whole each time

    // What the band panel's value bindings edit while one of its rows is dragged or typed.
    double Frequency = 440.0; // Hz
    double Gain = 0.0;        // dB
    double Q = 0.707;
    int32_t Order = 1;
    // Per panel row 1 to 5 (frequency, note, gain, Q, order): its text entry is open.
    std::array<bool, 6> TextEntryOpen{};
};

// The headless part of the equaliser's editor: the bands (the inner points of BandChain, each with
// six attributes and a FilterMod), the keyboard axis that x stands on, the gain axis that y stands
// on, the two view bridges, the combined magnitude map the frequency-domain filter applies and the
// measured spectrum. The plane-based editor (EQGUI) derives from it; the render keeps one of its
// own as the snapshot of the bands.
class EQModel
{
  public:
    using SplinePoint = BezierChain::SplinePoint;
    using PointVector = BezierChain::PointVector;

    // A band's attribute values, in their stored order.
    enum Attribute : std::size_t
    {
        kType = 0,      // Filter::eFilterType, 0 to 6
        kFrequency = 1, // Hz
        kQ = 2,
        kOrder = 3, // whole number 1 to 16
        kGain = 4,  // dB; for low- and high-pass bands the level at the cut-off that sets the Q
        kOff = 5,   // 1: left out of the combined curve
        kAttributeCount = 6
    };

    static constexpr int kMinOrder = 1;
    static constexpr int kMaxOrder = 16;
    // The Q range of low- and high-pass bands, and of the band panel.
    static constexpr double kMinQ = 0.025;
    static constexpr double kMaxQ = 40.0;
    // The types the band panel offers (0 low-pass to 6 high-pass).
    static constexpr int kTypeCount = 7;
    // A shifted band stops this close to either end of the axis.
    static constexpr double kShiftLowestX = 1e-7;
    static constexpr double kShiftHighestX = 0.9999999;
    static constexpr double kDefaultMaxDB = 30.0;
    static constexpr int kDefaultAmpMapSize = 2048;
    // The equaliser's keyboard: notes 0 to 131.
    static constexpr double kDefaultLowNote = 0.0;
    static constexpr double kDefaultHighNote = 131.0;
    static constexpr double kFallbackSampleRate = 44100.0;

    // Q = L / (H e^(G d) + 1) of a low- or high-pass band whose cut-off lies at d dB.
    struct CutQCoefficients
    {
        double L, H, G;
    };
    static CutQCoefficients CutQRow(int order);
    static double CutQOfLevel(int order, double db);
    // The inverse: the level whose cut-off gives the Q.
    static double LevelOfCutQ(int order, double Q);

    EQModel();
    virtual ~EQModel();
    EQModel(const EQModel&) = delete;
    EQModel& operator=(const EQModel&) = delete;

    // Borrows the hub (concert pitch, sample rate), fixes the band chain's two end anchors and
    // installs the point-list hook.
    void ConstructModel(Hub* hub);

    // The identifier the model is known by ("S:EQ" for the render's snapshot); an editor's
    // planes take it as their prefix.
    std::string Name;

    // --- the keyboard axis ---
    void SetKeyRange(double lowNote, double highNote);
    double LowNote() const { return LowKey; }
    double HighNote() const { return HighKey; }
    double ConcertPitch() const;
    // The rate the bands' sections are designed for: the host's, 44100 until one is known.
    double BandSampleRate() const;
    double NoteOfFrequency(double hz) const;
    // The centre of the note's key slot on x 0..1.
    double XOfNote(double note) const;
    double XOfFrequency(double hz) const { return XOfNote(NoteOfFrequency(hz)); }
    double FrequencyOfX(double x) const;
    // The axis as the frequency-domain filter reads it.
    FixedDataFFT::KeyboardAxis Axis() const;

    // --- the gain axis: y 0.5 is 0 dB, the chain's visible y range spans +-MaxDB ---
    double LevelOfY(double y) const;
    double YOfLevel(double db) const;

    // --- bands ---
    bool IsBand(const SplinePoint& p) const;
    FilterMod* GetFilterMod(const SplinePoint* p) const;
    // Keeps a band's position, attributes and computed response in step: y from the values (else
    // the values from y), x from the frequency (else the frequency from x), and for a low- or
    // high-pass band y from its Q (else the Q from y).
    void SetCoefficients(SplinePoint* p, bool yFromValues, bool xFromFrequency, bool yFromQ);
    SplinePoint* AddEQBand(double frequency, Filter::eFilterType type, double Q, double gain, int order,
                           bool off);
    // A null pointer leaves that value as it is.
    SplinePoint* EditEQBand(SplinePoint* p, const double* frequency, const Filter::eFilterType* type,
                            const double* Q, const double* gain, const int* order, const bool* off);
    // Moves every band by semitones (key tracking of the oscillator's root note).
    void ShiftFreqs(double semitones);
    // Stored values outside what the band panel can set are brought into its ranges, so a damaged
    // text cannot put a NaN into the sound: the type to 0..6, a Q that is not above 0 to the lowest
    // Q, a frequency that is not finite to the nearer end of the axis and a gain that is not
    // finite to 0 dB.
    void BringIntoRange(SplinePoint& p) const;
    // The point-list hook of the band chain, run after it parsed a stored chain.
    PointVector* OnLoadPointChain(PointVector* points);
    // Sorts and repairs the chain; the end anchors stay fixed in both directions.
    void RepairBandChain();

    // --- the combined magnitude ---
    // A band's linear magnitude at a frequency (0 without a FilterMod).
    double BandMagnitude(const SplinePoint& p, double hz) const;
    // The product over the active bands, clamped to 0..the largest double; with cutFloor a low-pass,
    // notch or high-pass band never counts below 1 (the fit shows only boosts of cut types).
    double CombinedMagnitude(double hz, bool cutFloor) const;
    void UpdateAmpMap();
    // The chain's x at a pixel column: through the frequency bridge, else across ChainRect.
    double PX2Perc(float px) const;
    // MaxAmp and MinAmp over the columns of rect.
    void UpdateMaxMinAmp(const IRECT& rect);
    // The half range in dB that shows every band and the combined curve over rect's columns.
    double FitRange(const IRECT& rect);

    // --- stored text: "EQ" holding "EQ-Chain", "DPB" and "GDPB" ---
    std::string EQToString() const;
    void StringToEQ(const StorageProcessor::StorageItem& parent, const std::string& text);

    // The editor repaints what shows the bands; the model has nothing to repaint.
    virtual void RePaint() {}
    virtual void RePaintBandViews() {}

    Hub* HubPtr = nullptr;
    bool IsOn = true;
    bool RefreshRequest = false; // the bands' responses were recomputed; the device reads and clears it
    bool BandsChanged = false;
    bool AutoFit = true;
    bool KeepAmpMap = false;
    double MaxDB = kDefaultMaxDB; // level of the top of the chain's visible y range

    int AmpMapSize = kDefaultAmpMapSize;
    std::vector<double> AmpMap; // combined linear magnitude at AmpMapSize points of the axis
    double AmpMapMax = 0.0;

    bool SpectrumReady = false;
    std::vector<float> Spectrum; // magnitudes per twelfth of a semitone of the axis
    float SpectrumPeak = 0.f;

    BezierChain BandChain;
    DataPixelBridge FreqBridge; // zoom and scroll of the frequency axis
    DataPixelBridge GainBridge; // zoom and scroll of the gain axis
    IRECT ChainRect;            // the chain plane's rectangle

    float MaxAmp = 1.f;
    float MinAmp = 1.f;
    Filter FilterMaths;
    std::vector<std::shared_ptr<FilterMod>> FilterMods;

  private:
    double LowKey = kDefaultLowNote;
    double HighKey = kDefaultHighNote;
};

} // namespace ZADRIX
