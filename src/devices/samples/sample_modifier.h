#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace ZADRIX
{

// How a piece of audio is cropped, stretched, placed on the output time line and phase-inverted
// before a device adds it to its output (the sampler's sample, the tool's input).
class SampleModifier
{
  public:
    enum class Action
    {
        Crop = 0,
        Placement = 1,
        Move = 2,
    };

    // Positions and amounts count units: samples at kUnitRate (below), whatever the host's rate.
    struct Values
    {
        double placeStart = 0; // output sample where the audio begins; may be negative
        double placeEnd = 100; // output sample where it ends
        double cropStart = 0;  // first source frame used
        double cropEnd = 100;  // end of the source frames used, exclusive
        double stretch = 1.0;  // output samples per source frame
        // Pending edit amounts in output samples; zero outside modifyCurrentValues, never stored.
        double moveDelta = 0;
        double cropStartDelta = 0;
        double cropEndDelta = 0;
        double placeStartDelta = 0;
        double placeEndDelta = 0;
        bool invert = false;

        // Every number equal as a double (a NaN never is) and the same inversion: the change test of
        // the devices that render with these values.
        bool SameAs(const Values& other) const;

        std::string SampleModifierToString() const;
        void StringToSampleModifier(std::string& text);
    };

    // The positions and lengths of the values (and sampleLength) count samples at this rate,
    // whatever rate the host runs at: a sound crops and places its audio at the same times at
    // every rate, and every stored text, all of them written at this rate, reads as it always did.
    static constexpr double kUnitRate = 48000.0;
    // Samples at rate per unit of the values; 1 for a rate that is not a positive number.
    static double SamplesPerUnit(double rate);
    // The values with their positions in samples at rate, as a render at that rate reads them.
    static Values AtRate(const Values& values, double rate);

    int sampleLength = -1; // units that may be cropped from; -1 when unknown
    // The units a reset places from output sample 0: the known length, at most the record's.
    double ResetLength(double recordLength) const
    {
        const double known = sampleLength == -1 ? recordLength : static_cast<double>(sampleLength);
        return std::max(std::min(known, recordLength), 0.0);
    }
    bool modified = false;
    Values values;

    static std::vector<double> getUpdatedSample(Values* values, std::vector<double> channel);
    void modifyCurrentValues(double amount, Action action, bool start);

    // The length getUpdatedSample gives a channel of n frames (0 for an empty crop), as a double:
    // stored values may ask for far more samples than any buffer holds.
    static double UpdatedLength(const Values& values, std::size_t n);
    // Samples first..first+count-1 of getUpdatedSample's result (cut to its length), computed
    // alone with the same values: a device renders only what lands in its output, however long
    // the stretched crop is.
    static std::vector<double> getUpdatedSampleRange(const Values& values, const std::vector<double>& channel,
                                                     double first, std::size_t count);
    // The same for a stereo pair of one length, each channel with its own values.
    static void getUpdatedSampleRange(const Values& values, const std::vector<double>& left,
                                      const std::vector<double>& right, double first, std::size_t count,
                                      std::vector<double>& outLeft, std::vector<double>& outRight);

    // The whole result is built only up to this length; a renderer asks for the part it writes.
    static constexpr double kMaxOutputSamples = 1 << 26;
};

} // namespace ZADRIX
