#pragma once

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

        std::string SampleModifierToString() const;
        void StringToSampleModifier(std::string& text);
    };

    int sampleLength = -1; // frames that may be cropped from; -1 when unknown
    bool modified = false;
    Values values;

    static std::vector<double> getUpdatedSample(Values* values, std::vector<double> channel);
    void modifyCurrentValues(double amount, Action action, bool start);

    // Stored values beyond these are treated as damaged text: no edit reaches them, and they would
    // ask the renderer for an output of billions of samples.
    static constexpr double kMaxMagnitude = 1e9;
    static constexpr double kMaxOutputSamples = 1 << 26;
};

} // namespace ZADRIX
