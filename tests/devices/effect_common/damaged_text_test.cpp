// Stored texts of every effect device with damaged values: out of range, not numbers, curves off
// their scale, broken own sections. Each loads and renders to finite samples.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "devices/clipper/clipper_model.h"
#include "devices/disperser/disperser_model.h"
#include "devices/distortion/distortion_model.h"
#include "devices/effect_common/effect_fixture.h"
#include "devices/envelope/envelope_model.h"
#include "devices/pitch/pitch_model.h"
#include "devices/room/room_model.h"
#include "devices/saturator/saturator_model.h"
#include "devices/tool/tool_model.h"

namespace ZADRIX::test
{
namespace
{

// The record length every chain in this test is built with; each render is expected to return
// kRecord + 2001 samples, whatever the damage.
constexpr int kRecord = 3000;

// Builds a chain holding the device at its defaults and returns its text. Every damaged text is a
// copy of this one with a single change.
template <class Device> std::string StoredChain()
{
    EffectChain<Device> chain(kRecord);
    return chain.main.DevicesToString();
}

// Loads text into an empty chain that knows Device, plays a loud signal through it and returns
// the result; false when the device did not load.
template <class Device> bool LoadAndRender(const std::string& text, Stereo& out)
{
    EffectChain<Device> chain(kRecord, 48000.0, false);
    chain.Load(text);
    // Both must exist after loading; if either is missing, the text did not produce a device, and
    // the test fails at the render assertion.
    if (!chain.Effect() || !chain.Source()) return false;
    // An amplitude of 1.5 is above unit level, and the sine runs for the chain's whole length, so
    // the device works on a loud signal throughout.
    chain.Play(Sine(200.0, 48000.0, static_cast<std::size_t>(chain.Length()), 1.5));
    out = chain.Render();
    return true;
}

// The text with the first occurrence of what after from replaced by with.
std::string Replace(std::string text, const std::string& what, const std::string& with,
                    const std::string& from = {})
{
    // A non-empty from moves the search to its first occurrence. For example,
    // Replace("<A><y>1</y></A><B><y>2</y>", "<y>", "<y>9", "<B>") changes only B's value. A
    // missing from or what returns the text unchanged.
    const std::size_t start = from.empty() ? 0 : text.find(from);
    if (start == std::string::npos) return text;
    const std::size_t at = text.find(what, start);
    if (at == std::string::npos) return text;
    return text.replace(at, what.size(), with);
}

// The device's own part: what follows its common options.
std::string ReplaceOwn(const std::string& text, const std::string& tag, const std::string& own)
{
    // Both searches take the last occurrence. Everything up to the end of the common options is
    // kept, as is everything from the device's closing tag onward, and own replaces what lies
    // between them.
    const std::size_t options = text.rfind("</QX-GeneralOptions>");
    const std::size_t end = text.rfind("</" + tag + ">");
    const std::size_t from = options + std::string("</QX-GeneralOptions>").size();
    return text.substr(0, from) + own + text.substr(end);
}

// One table entry per device type. stored and render are the templates above, instantiated for
// that same type.
struct Device
{
    const char* name;
    const char* tag;
    std::vector<const char*> lanes; // stored names of its own lanes
    std::string (*stored)();
    bool (*render)(const std::string&, Stereo&);
    std::vector<std::string> ownDamage; // broken own sections (after its common options)
};

// Values set into each lane in turn: magnitudes that overflow, the smallest subnormal double, NaN
// and the infinities, non-numbers, an empty value, and a number followed by letters.
const char* const kDamagedValues[] = {"1e300", "-1e300", "4.9e-324", "nan",  "inf",
                                      "-inf",  "abc",    "",         "12abc"};

TEST(DamagedTexts, EveryRenderIsFinite)
{
    // Curve points with NaN, huge and negative infinite coordinates, and an x below zero. The
    // envelope, pitch and tool damage all share it.
    const std::string brokenCurve =
        "<BezierChain><PointChain><splinepoint><xperc>nan</xperc><yperc>1e300</yperc></splinepoint>"
        "<splinepoint><xperc>-5</xperc><yperc>-inf</yperc></splinepoint></PointChain></BezierChain>";
    const Device devices[] = {
        {"clipper",
         "QX-CLIP",
         {"Ceiling", "Ratio", "Softness"},
         &StoredChain<PelvonarClipper>,
         &LoadAndRender<PelvonarClipper>,
         {"<<<>>>"}},
        {"saturator",
         "QX-SAT",
         {"Drive", "Pressure", "Shape"},
         &StoredChain<PelvonarSaturator>,
         &LoadAndRender<PelvonarSaturator>,
         {"<Drive>7</Drive>"}},
        {"room",
         "QX-ROOM",
         {"Size", "ReverbTime", "PreDelay"},
         &StoredChain<PelvonarRoom>,
         &LoadAndRender<PelvonarRoom>,
         {"<Size>1e300</Size>>><"}},
        {"disperser",
         "QX-DSPR",
         {"Amount", "Tilt", "BandL", "BandH", "StereoOff", "Latency", "GainTrim"},
         &StoredChain<PelvonarDisperser>,
         &LoadAndRender<PelvonarDisperser>,
         {"not assigned<Amount>9</Amount>"}},
        {"distortion",
         "QX-DIST",
         {"WaveTableMorph", "DistortionAmount"},
         &StoredChain<PelvonarDistortion>,
         &LoadAndRender<PelvonarDistortion>,
         {"<DISTWaveTableEditor><WaveTableEditorGUI><WaveTable><WaveTableStorage><Wave><Pos>nan</"
          "Pos><WFT>999</WFT>"
          "</Wave><Wave><Pos>1e300</Pos><WFT>-4</WFT></Wave><Wave><Pos>0.5</Pos><WFT>6</WFT><UniqueID>x</"
          "UniqueID>"
          "<WaveDesignerStorage>junk</WaveDesignerStorage></Wave></WaveTableStorage></WaveTable>"
          "</WaveTableEditorGUI></DISTWaveTableEditor>",
          "<DISTWaveTableEditor>garbage</DISTWaveTableEditor>"}},
        {"envelope",
         "QX-ENV",
         {},
         &StoredChain<PelvonarEnvelope>,
         &LoadAndRender<PelvonarEnvelope>,
         {brokenCurve, "<DSP-Mix>1e300</DSP-Mix><BezierChain>x</BezierChain>"}},
        {"pitch",
         "QX-PTCH",
         {"Pitch"},
         &StoredChain<PelvonarPitch>,
         &LoadAndRender<PelvonarPitch>,
         {"<DSP-Mix>nan</DSP-Mix>" + brokenCurve}},
        {"tool",
         "QX-TOOL",
         {},
         &StoredChain<PelvonarTool>,
         &LoadAndRender<PelvonarTool>,
         {brokenCurve + "<SampleModifier>nan|inf|1e308|-1e308|5|1</SampleModifier>",
          "<SampleModifier>-1e9|1e9|-1e9|1e9|0|1</SampleModifier>",
          "<SampleModifier>1e9|1e9|0|1e9|1e-9|0</SampleModifier>",
          "<SampleModifier>100|200|3000|10|2|1</SampleModifier>", "<SampleModifier>|||</SampleModifier>"}},
    };

    for (const Device& device : devices)
    {
        SCOPED_TRACE(device.name);
        const std::string stored = device.stored();
        std::vector<std::pair<std::string, std::string>> texts; // what, text
        for (const char* lane : device.lanes)
        {
            // Each lane gets nine texts, one per damaged value, each built from the undamaged
            // text.
            for (const char* value : kDamagedValues)
                texts.emplace_back(std::string(lane) + " = " + value, WithLaneValue(stored, lane, value));
            // The lane following a curve far off its scale.
            const std::string open = std::string("<") + lane + ">";
            // Both replacements start searching at the lane's own opening tag, so only that lane's
            // first UseValue and first yperc are changed. The yperc edit prefixes the stored
            // number, so 0.5 becomes 1e3000.5.
            std::string curve = Replace(stored, "<UseValue>1</UseValue>", "<UseValue>0</UseValue>", open);
            curve = Replace(curve, "<yperc>", "<yperc>1e300", open);
            texts.emplace_back(std::string(lane) + " curve off its scale", curve);
        }
        for (const std::string& own : device.ownDamage)
            texts.emplace_back("own part " + own.substr(0, 40), ReplaceOwn(stored, device.tag, own));

        for (const auto& [what, text] : texts)
        {
            SCOPED_TRACE(what);
            // If the searched text is missing, Replace or ReplaceOwn returns the text unchanged.
            // Without this check, the undamaged text would be tested in its place without notice.
            ASSERT_TRUE(text != stored) << "the damage did not apply";
            Stereo out;
            ASSERT_TRUE(device.render(text, out));
            // The output length must not depend on the loaded values.
            ASSERT_EQ(out.L.size(), static_cast<std::size_t>(kRecord + 2001));
            // Both channels are checked, since damage in one lane may reach only one side.
            ASSERT_TRUE(AllFinite(out.L) && AllFinite(out.R));
        }
    }
}

} // namespace
} // namespace ZADRIX::test
