// The built Pelvonar.vst3 as a host sees it: loaded with dlopen through our
// host, never linked.
#include "framework/shell/bundle_resources.h"
#include "host/plugin_instance.h"
#include "host/vst3_module.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include "support/test_paths.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace ZADRIX::Testing
{
namespace
{

// The bundle path is fixed by the PELVONAR_BUNDLE macro at build time, so every test here loads
// that one built bundle.
const std::string kBundle = PELVONAR_BUNDLE;
// The shell's bypass parameter; a host finds it by its kIsBypass flag.
constexpr ParamID kBypassID = 0x8000;

// Narrows each UTF-16 unit of a VST3 string to a char and stops at the first zero unit, so only
// ASCII titles, units and display strings compare correctly against the literals below.
std::string Text(const String128 s)
{
    std::string out;
    for (int i = 0; s[i] && i < 128; ++i)
        out += static_cast<char>(s[i]);
    return out;
}

class PelvonarBundle : public ::testing::Test
{
  protected:
    // The module must load before an instance can be made from it; a failed ASSERT here ends the
    // test with the loader's error text.
    void SetUp() override
    {
        std::string error;
        module = Host::VST3Module::Load(kBundle, error);
        ASSERT_TRUE(module) << error;
        plug = Host::PluginInstance::Create(*module, error);
        ASSERT_TRUE(plug) << error;
    }
    // The instance is released before the module that created it, so the module is still loaded
    // while the instance is destroyed.
    void TearDown() override
    {
        plug.reset();
        module.reset();
    }
    // Uses EXPECT rather than ASSERT so that it can return a value; if GetState fails, the test
    // goes on with whatever bytes were left.
    std::vector<uint8_t> Save()
    {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(plug->GetState(bytes), kResultOk);
        return bytes;
    }

    std::unique_ptr<Host::VST3Module> module;
    std::unique_ptr<Host::PluginInstance> plug;
};

// Lists the symbols the library defines through nm and requires exactly the three VST3 entry
// points. They are compared as a set, so order and repeats do not matter.
TEST(PelvonarExports, ExactlyTheThreeEntryPoints)
{
    const std::string command =
        "nm -D --defined-only '" + Host::VST3Module::LibraryPathForBundle(kBundle) + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::set<std::string> names;
    char line[1024];
    while (std::fgets(line, sizeof(line), pipe))
    {
        std::string l(line);
        while (!l.empty() && (l.back() == '\n' || l.back() == ' '))
            l.pop_back();
        // The name is the last space-separated field. A line with no space gives npos + 1, which
        // wraps to 0 and keeps the whole line.
        names.insert(l.substr(l.find_last_of(' ') + 1));
    }
    // If nm fails it exits non-zero, so the test fails here rather than passing on an empty or
    // partial set.
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(names, (std::set<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit"}));
}

TEST(PelvonarResources, FontsShipInTheBundle)
{
    // The resource folder is derived from the library's path inside the bundle; an empty result
    // means none was found.
    const std::string folder = ResourceFolderForModule(Host::VST3Module::LibraryPathForBundle(kBundle));
    ASSERT_FALSE(folder.empty());
    // Each font must be over 10000 bytes, so an empty or truncated file fails. A missing file
    // makes file_size throw, which fails the test too.
    for (const char* font : {"Roboto-Regular.ttf", "Comfortaa-Regular.ttf"})
        EXPECT_TRUE(std::filesystem::file_size(folder + "/" + font) > 10000) << font;
}

TEST_F(PelvonarBundle, FactoryAndClassDescribeTheInstrument)
{
    IPluginFactory* f = module->Factory();
    PFactoryInfo fi{};
    ASSERT_EQ(f->getFactoryInfo(&fi), kResultOk);
    EXPECT_STREQ(fi.vendor, "Zadrix");
    EXPECT_NE(std::strstr(fi.url, ".invalid"), nullptr);
    EXPECT_NE(std::strstr(fi.email, ".invalid"), nullptr);
    // Only kUnicode is set, so the class strings are also read through IPluginFactory3's
    // wide-character call below.
    EXPECT_EQ(fi.flags, PFactoryInfo::kUnicode);
    ASSERT_EQ(f->countClasses(), 1);

    IPluginFactory2* f2 = nullptr;
    // queryInterface hands back a counted reference, which is released once the class info has
    // been read.
    ASSERT_EQ(f->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&f2)), kResultOk);
    PClassInfo2 ci{};
    ASSERT_EQ(f2->getClassInfo2(0, &ci), kResultOk);
    f2->release();
    EXPECT_STREQ(ci.name, "Pelvonar");
    EXPECT_STREQ(ci.category, "Audio Module Class");
    EXPECT_STREQ(ci.subCategories, "Instrument");
    EXPECT_STREQ(ci.vendor, "");
    EXPECT_STREQ(ci.version, "2.9.0");
    EXPECT_STREQ(ci.sdkVersion, "VST 3.7.14");
    EXPECT_EQ(ci.classFlags, 2u);
    EXPECT_EQ(ci.cardinality, 0x7FFFFFFF);
    const FUID expected(0xF2AEE70D, 0x00DE4F4E, 0x5A647278, 0x506C766E); // "Zdrx", "Plvn"
    EXPECT_TRUE(FUnknownPrivate::iidEqual(ci.cid, expected.toTUID()));

    IPluginFactory3* f3 = nullptr;
    ASSERT_EQ(f->queryInterface(IPluginFactory3::iid, reinterpret_cast<void**>(&f3)), kResultOk);
    PClassInfoW cw{};
    ASSERT_EQ(f3->getClassInfoUnicode(0, &cw), kResultOk);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(cw.name)), u"Pelvonar");
    f3->release();

    // A wrong class id creates nothing.
    void* obj = reinterpret_cast<void*>(1);
    TUID wrong{};
    // obj starts non-null, so the next check shows that the failed call wrote nullptr rather than
    // leaving obj untouched.
    EXPECT_NE(f->createInstance(wrong, IComponent::iid, &obj), kResultOk);
    EXPECT_EQ(obj, nullptr);
}

TEST_F(PelvonarBundle, BusesAreStereoOutAndMidiInAndOut)
{
    IComponent* c = plug->Component();
    EXPECT_EQ(c->getBusCount(kAudio, kInput), 0);
    EXPECT_EQ(c->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(c->getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(c->getBusCount(kEvent, kOutput), 1);
    BusInfo bus{};
    ASSERT_EQ(c->getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
    EXPECT_EQ(bus.channelCount, 2);
    ASSERT_EQ(c->getBusInfo(kEvent, kInput, 0, bus), kResultOk);
    EXPECT_EQ(bus.channelCount, 16);
}

// Parameter ids 0 to 5 follow the order of the cases. The bypass comes seventh by index but has
// the id kBypassID.
TEST_F(PelvonarBundle, SixParametersAsDeclaredPlusBypass)
{
    struct Case
    {
        const char* name;
        const char* units;
        int32 steps;
        double defaultNormalized;
        const char* display;
    };
    // The gain's range follows from the numbers in these tests: 0 dB at 20/30 and -6.5 dB at
    // 13.5/30 both fit a range of -20 to +10 dB, 30 dB wide.
    const Case cases[] = {
        {"Gain", "dB", 0, 20.0 / 30.0, "0.00 dB"}, {"Velocity Sensitivity", "%", 100, 0.0, "0 %"},
        {"Attack", "%", 0, 0.10, "10.000 %"},      {"Decay", "%", 0, 0.10, "10.000 %"},
        {"Sustain", "%", 0, 0.75, "75.000 %"},     {"Release", "%", 0, 0.10, "10.000 %"},
    };
    IEditController* ctl = plug->Controller();
    ASSERT_TRUE(ctl);
    for (int32 i = 0; i < 6; ++i)
    {
        ParameterInfo info{};
        ASSERT_EQ(ctl->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(info.id, static_cast<ParamID>(i));
        EXPECT_EQ(Text(info.title), cases[i].name);
        EXPECT_EQ(Text(info.units), cases[i].units);
        EXPECT_EQ(info.stepCount, cases[i].steps) << cases[i].name;
        EXPECT_NEAR(info.defaultNormalizedValue, cases[i].defaultNormalized, 1e-12) << cases[i].name;
        EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate);
        String128 display{};
        // Each default's display is checked as text. This pins both the value-to-string conversion
        // and its precision, for example three decimals for the envelope percentages.
        ctl->getParamStringByValue(info.id, info.defaultNormalizedValue, display);
        EXPECT_EQ(Text(display), cases[i].display);
        EXPECT_NEAR(ctl->getParamNormalized(info.id), cases[i].defaultNormalized, 1e-12);
    }
    ParameterInfo bypass{};
    ASSERT_EQ(ctl->getParameterInfo(6, bypass), kResultOk);
    EXPECT_TRUE(bypass.flags & ParameterInfo::kIsBypass);
    // One step makes the bypass a two-state switch.
    EXPECT_EQ(bypass.stepCount, 1);
}

// The host state is laid out as a 32-bit text length, that many bytes of text, six plain parameter
// values as doubles (48 bytes) and a 32-bit bypass word, all in the machine's byte order.
TEST_F(PelvonarBundle, StateIsLengthTextParametersAndBypassWordAndRoundTrips)
{
    const std::vector<uint8_t> fresh = Save();
    // 56 = 4 + 48 + 4, the size of a state whose text is empty.
    ASSERT_GE(fresh.size(), 56u);
    int32_t length = -1;
    std::memcpy(&length, fresh.data(), 4);
    ASSERT_GE(length, 0);
    ASSERT_EQ(fresh.size(), 4u + static_cast<size_t>(length) + 48u + 4u);
    // These are plain values, not normalized ones: gain 0 dB, velocity sensitivity 0 %, then
    // attack, decay, sustain and release in percent.
    const double defaults[6] = {0, 0, 10, 10, 75, 10};
    for (int i = 0; i < 6; ++i)
    {
        double v = -1;
        std::memcpy(&v, fresh.data() + 4 + length + 8 * i, 8);
        EXPECT_EQ(v, defaults[i]) << i;
    }
    int32_t bypass = -1;
    std::memcpy(&bypass, fresh.data() + fresh.size() - 4, 4);
    EXPECT_EQ(bypass, 0);

    // A state with text, other parameter values and the bypass word set.
    std::vector<uint8_t> chunk = {5, 0, 0, 0, '<', 'a', '>', '1', '<'};
    // The chunk above declares 5 text bytes, "<a>1<", which need not be well-formed for the round
    // trip. The gain of -6.5 dB here is the one checked below as 13.5/30.
    const double params[6] = {-6.5, 80, 1.5, 20, 60, 30};
    for (double p : params)
    {
        uint8_t b[8];
        std::memcpy(b, &p, 8);
        chunk.insert(chunk.end(), b, b + 8);
    }
    // A bypass word of 1 shows as the normalized value 1.0 on the bypass parameter.
    chunk.insert(chunk.end(), {1, 0, 0, 0});
    ASSERT_EQ(plug->SetState(chunk), kResultOk);
    // A restored state saves back byte for byte, text included.
    EXPECT_EQ(Save(), chunk);
    EXPECT_NEAR(plug->Controller()->getParamNormalized(0), 13.5 / 30.0, 1e-12);
    EXPECT_EQ(plug->Controller()->getParamNormalized(kBypassID), 1.0);
}

TEST_F(PelvonarBundle, MalformedChunksChangeNothing)
{
    // An empty chunk is refused before anything else happens.
    ASSERT_EQ(plug->SetState(std::vector<uint8_t>{}), kResultFalse);
    // A non-default gain makes `before` differ from a new instance's state. A refused chunk that
    // reset the instance to its defaults would therefore also fail the comparison.
    plug->Controller()->setParamNormalized(0, 0.25);
    const std::vector<uint8_t> before = Save();

    // Builds a chunk whose header claims `length` text bytes, followed by textBytes of 'x' and
    // tailBytes of 0x40 filler. A tail of 52 bytes is exactly six doubles plus the bypass word.
    auto withLength = [&](int32_t length, size_t textBytes, size_t tailBytes)
    {
        std::vector<uint8_t> c(4 + textBytes + tailBytes, 0x40);
        std::memcpy(c.data(), &length, 4);
        std::fill_n(c.begin() + 4, textBytes, static_cast<uint8_t>('x'));
        return c;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Each case breaks one bound: a length of 100 with only 10 bytes present, an INT_MAX length
    // where 4 + length overflows an int, and tails of 40, 48 and 51 bytes, all short of the 52
    // needed.
    const Case cases[] = {
        {"three bytes", {1, 0, 0}},
        {"negative length", withLength(-4, 0, 52)},
        {"length past the end", withLength(100, 10, 52)},
        {"INT_MAX length", withLength(INT_MAX, 4, 52)},
        {"parameters missing", withLength(2, 2, 40)},
        {"bypass word missing", withLength(2, 2, 48)},
        {"bypass word cut short", withLength(2, 2, 51)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(plug->SetState(c.bytes), kResultFalse) << c.what;
        // The saved state must still equal `before`, so a refused chunk changes nothing, not even
        // in part.
        EXPECT_EQ(Save(), before) << c.what;
    }
    // Extra bytes after the bypass word are tolerated.
    EXPECT_EQ(plug->SetState(withLength(2, 2, 60)), kResultOk);
}

TEST_F(PelvonarBundle, BypassedInstrumentPassesMidiThroughMapped)
{
    ASSERT_TRUE(plug->Setup(48000, 128, false));
    ASSERT_TRUE(plug->Activate());
    plug->Controller()->setParamNormalized(kBypassID, 1.0);
    IMidiMapping* mapping = nullptr;
    ASSERT_EQ(plug->Controller()->queryInterface(IMidiMapping::iid, reinterpret_cast<void**>(&mapping)),
              kResultOk);
    ParamID modWheel = 0, bend = 0;
    // Channel 9 is used so that the output's channel can be checked. kResultTrue means CC 1 and
    // pitch bend are mapped to parameters, whose ids then carry the input changes below.
    ASSERT_EQ(mapping->getMidiControllerAssignment(0, 9, 1, modWheel), kResultTrue);
    ASSERT_EQ(mapping->getMidiControllerAssignment(0, 9, kPitchBend, bend), kResultTrue);
    mapping->release();

    Host::EventList in, out;
    Host::ParameterChanges changes;
    in.AddNoteOn(64, 9, 36, 1.0f);
    in.AddNoteOff(100, 9, 36);
    // 64/127 maps back to the controller value 64 checked on the output event.
    changes.Add(modWheel, 10, 64 / 127.0);
    changes.Add(bend, 20, 0.0);
    plug->Process(128, &in, &changes, &out);
    const auto& e = out.Events();
    // The two controller events come out first, then the note-on and note-off in the order they
    // were sent.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].type, Event::kLegacyMIDICCOutEvent);
    EXPECT_EQ(e[0].midiCCOut.controlNumber, 1);
    EXPECT_EQ(e[0].midiCCOut.channel, 9);
    EXPECT_EQ(e[0].midiCCOut.value, 64);
    EXPECT_EQ(e[1].midiCCOut.controlNumber, kPitchBend);
    EXPECT_EQ(e[2].type, Event::kNoteOnEvent);
    EXPECT_EQ(e[2].sampleOffset, 64);
    EXPECT_EQ(e[2].noteOn.pitch, 36);
    EXPECT_EQ(e[3].type, Event::kNoteOffEvent);
    // While bypassed, the instrument makes no sound and only passes the MIDI through.
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(plug->Output(0, i), 0.0);
}

// The peak of the first 2400 samples of a note (the kick's transient), played to its end.
double TransientPeak(Host::PluginInstance& plug)
{
    Host::EventList in, out;
    in.AddNoteOn(0, 0, 36, 1.0f);
    double peak = 0.0;
    // Ten blocks of 240 samples are the 2400 samples searched for the peak, 50 ms at the 48 kHz
    // the test sets up.
    for (int block = 0; block < 10; ++block)
    {
        plug.Process(240, block == 0 ? &in : nullptr, nullptr, &out);
        for (int i = 0; i < 240; ++i)
            peak = std::max(peak, std::fabs(plug.Output(0, i)));
    }
    // Let the note end, so the next one starts from silence.
    Host::EventList off;
    off.AddNoteOff(0, 0, 36);
    plug.Process(240, &off, nullptr, &out);
    // 400 more blocks of 240 samples are 96000 samples, two seconds at 48 kHz, which gives the
    // release time to finish.
    for (int block = 0; block < 400; ++block)
        plug.Process(240, nullptr, nullptr, &out);
    return peak;
}

// A new activation or a state restored while active plays the next note at the
// gain in force, not on a ramp from the gain that was playing before.
TEST_F(PelvonarBundle, ActivationAndStateRestoreStartAtTheirGain)
{
    ASSERT_TRUE(plug->Setup(48000, 240, false));
    ASSERT_TRUE(plug->Activate());
    // The peak at the default gain of 0 dB is the reference for the ratios below, and it must be
    // loud enough to measure.
    const double unity = TransientPeak(*plug);
    ASSERT_GT(unity, 0.1);

    // The gain changes while the instance is inactive, so the next activation is what must bring
    // it into force.
    plug->Deactivate();
    IEditController* c = plug->Controller();
    c->setParamNormalized(0, c->plainParamToNormalized(0, -12.0));
    ASSERT_TRUE(plug->Activate());
    // -12 dB is a ratio of 10^(-12/20), about 0.251, and must be met to within 1e-3.
    EXPECT_NEAR(TransientPeak(*plug) / unity, std::pow(10.0, -12.0 / 20.0), 1e-3);

    c->setParamNormalized(0, c->plainParamToNormalized(0, -6.0));
    // The saved state holds -6 dB. The gain then goes back to 0 dB, and a note plays at that gain
    // before the restore.
    const std::vector<uint8_t> state = Save();
    c->setParamNormalized(0, c->plainParamToNormalized(0, 0.0));
    TransientPeak(*plug); // playing at 0 dB again
    // The state is restored while active; the next note's peak must be about 0.501 of unity,
    // 10^(-6/20).
    ASSERT_EQ(plug->SetState(state), kResultOk);
    EXPECT_NEAR(TransientPeak(*plug) / unity, std::pow(10.0, -6.0 / 20.0), 1e-3);
    plug->Deactivate();
}

// A key still held when the host stops processing is let go: the same key pressed after the
// pause plays the kick again, and the MIDI output mirrors the release.
TEST_F(PelvonarBundle, ProcessingSwitchedOffLetsGoOfHeldNotes)
{
    struct Case
    {
        const char* what;
        bool deactivate; // else only processing goes off and on
    };
    const Case cases[] = {{"deactivated and activated", true}, {"processing off and on", false}};
    ASSERT_TRUE(plug->Setup(48000, 240, false));
    for (const Case& c : cases)
    {
        // Each case starts inactive, because the previous case deactivates at its end.
        ASSERT_TRUE(plug->Activate()) << c.what;
        Host::EventList on, out;
        on.AddNoteOn(0, 0, 36, 1.0f);
        plug->Process(240, &on, nullptr, &out);
        for (int block = 0; block < 100; ++block) // the kick ends; the key stays down
            plug->Process(240, nullptr, nullptr, &out);
        if (c.deactivate)
            plug->Deactivate();
        else
        {
            // Switching processing off and on, without a deactivation, must release held keys as
            // well.
            plug->Processor()->setProcessing(false);
            plug->Processor()->setProcessing(true);
        }
        ASSERT_TRUE(plug->Activate()) << c.what;
        Host::EventList again, sent;
        again.AddNoteOn(10, 0, 36, 1.0f);
        plug->Process(240, &again, nullptr, &sent);
        double peak = 0.0;
        for (int i = 0; i < 240; ++i)
            peak = std::max(peak, std::fabs(plug->Output(0, i)));
        EXPECT_GT(peak, 0.1) << c.what;
        const auto& e = sent.Events();
        // Exactly two events are sent: the note-off for the released key at sample 0, then the new
        // note-on at its offset of 10.
        ASSERT_EQ(e.size(), 2u) << c.what;
        EXPECT_EQ(e[0].type, Event::kNoteOffEvent) << c.what;
        EXPECT_EQ(e[0].sampleOffset, 0) << c.what;
        EXPECT_EQ(e[0].noteOff.pitch, 36) << c.what;
        EXPECT_EQ(e[1].type, Event::kNoteOnEvent) << c.what;
        EXPECT_EQ(e[1].sampleOffset, 10) << c.what;
        Host::EventList off;
        off.AddNoteOff(0, 0, 36);
        // The key is released and the instance deactivated, so the next case begins with no key
        // down.
        plug->Process(240, &off, nullptr, &out);
        plug->Deactivate();
    }
}

} // namespace
} // namespace ZADRIX::Testing
