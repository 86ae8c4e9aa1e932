// The command line of our host: a mistyped or out-of-range option is refused
// with a message that names it, and a failure never exits 0.
#include "host/host_commands.h"
#include "support/allocation_counter.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include "support/test_paths.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace ZADRIX::Testing
{
namespace
{

// The plug-in bundle that every command below runs against.
const std::string kBundle = PELVONAR_BUNDLE;

struct Result
{
    int code;
    std::string out, err;
};

// Runs the host's command in-process, with string streams in place of stdout and stderr, and
// returns its exit code and both texts.
Result RunHost(std::vector<std::string> args)
{
    std::ostringstream out, err;
    const int code = Host::RunHostCommand(args, out, err);
    return {code, out.str(), err.str()};
}

// Files of the run, removed when the test program ends.
std::string TempPath(const std::string& name)
{
    // A static local, so every call in one test program shares a single folder that is made on
    // first use.
    static const test::TempFolder temp("pelvonar_cli");
    return (temp / name).string();
}

TEST(HostCommandLine, RefusesWhatItCannotUseAndSaysWhich)
{
    const std::string wav = TempPath("x.wav");
    struct Case
    {
        std::vector<std::string> args;
        const char* message; // a piece of the error text
    } cases[] = {
        {{"render", kBundle, "--out", wav, "--note", "0:36:127:0.5"}, "unknown option --note for render"},
        {{"render", kBundle, "--out", wav, "--bogus", "1"}, "unknown option --bogus"},
        {{"render", kBundle, "--out", wav, "--rate", "abc"}, "--rate must be a number from 8000 to 384000"},
        {{"render", kBundle, "--out", wav, "--rate", "1000"}, "--rate must be a number from 8000 to 384000"},
        {{"render", kBundle, "--out", wav, "--block", "0"}, "--block must be an integer from 1 to 65536"},
        {{"render", kBundle, "--out", wav, "--precision", "16"}, "--precision must be 32 or 64"},
        {{"render", kBundle, "--out", wav, "--length", "-1"}, "--length must be a number from 0 to 3600"},
        {{"render", kBundle}, "render needs one bundle and --out"},
        {{"stress", kBundle, "--rounds", "x"}, "--rounds must be an integer"},
        {{"stress", kBundle, "--out", "x"}, "unknown option --out for stress"},
        {{"state", "restore", kBundle, "--in", "x", "--set", "0=1"}, "state restore takes only --in"},
        {{"state", "save", kBundle}, "state save needs --out"},
        {{"info", kBundle, "--rate", "48000"}, "unknown option --rate for info"},
        {{"render", kBundle, "--out"}, "--out needs a value"},
        {{"play", kBundle}, "unknown command \"play\""},
        {{"editor", kBundle, "--seconds", "abc"}, "--seconds must be a number"},
        {{"editor", kBundle, "--reopen", "abc"}, "--reopen must be an integer"},
        {{"editor", kBundle, "--reopen", "0"}, "--reopen must be an integer"},
    };
    // Each refusal exits with 2, names the bad option and carries the program's name as prefix.
    for (const Case& c : cases)
    {
        const Result r = RunHost(c.args);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "wanted \"" << c.message << "\" in: " << r.err;
        EXPECT_NE(r.err.find("pelvonar-host"), std::string::npos) << r.err;
    }
    // None of the render cases got as far as creating the output file.
    EXPECT_FALSE(std::filesystem::exists(wav));
}

TEST(HostCommandLine, SetNamesTheParameterAndItsRange)
{
    const std::string state = TempPath("state.bin");
    struct Case
    {
        std::string set;
        const char* message;
    } cases[] = {
        {"0=-50", "parameter 0 \"Gain\" takes a value from -20 to 10"},
        {"1=abc", "parameter 1 \"Velocity Sensitivity\" takes a value from 0 to 100"},
        {"99999=1", "INDEX from 0 to"},
        {"nonsense", "INDEX from 0 to"},
    };
    // An index out of range and text with no "=" both get the same generic INDEX message.
    for (const Case& c : cases)
    {
        const Result r = RunHost({"state", "save", kBundle, "--out", state, "--set", c.set});
        EXPECT_EQ(r.code, 2) << c.set;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "wanted \"" << c.message << "\" in: " << r.err;
        EXPECT_NE(r.err.find("pelvonar-host: bad --set"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(state));
}

TEST(HostCommandLine, FailedStateSaveGivesTheReason)
{
    const Result r = RunHost({"state", "save", kBundle, "--out", "/nonexistent-folder/state.bin"});
    // A failure while running exits with 1, not the 2 used for bad options, and the message
    // carries the system's reason.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot write /nonexistent-folder/state.bin: No such file or directory"),
              std::string::npos)
        << r.err;
}

// Returns the text between the first open and the first close after it, or an empty string if
// either is absent; Between("a<x>b</x>", "<x>", "</x>") gives "b".
std::string Between(const std::string& text, const std::string& open, const std::string& close)
{
    const size_t from = text.find(open);
    const size_t to = text.find(close, from);
    if (from == std::string::npos || to == std::string::npos) return {};
    return text.substr(from + open.size(), to - from - open.size());
}

// Replaces only the first match, and returns the text unchanged when there is no match.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A project whose sound is not the initial one (another compare slot active, other devices and
// options) comes back from a restore byte for byte once the plug-in has loaded it.
TEST(HostCommandLine, AStateThatIsNotTheInitialSoundRestoresByteForByte)
{
    // A home of the test's own: no options file of the user's decides the first sound.
    const test::TempFolder home("pelvonar_home");
    // HOME points at the test's own folder, and XDG_CONFIG_HOME is removed so it cannot point
    // anywhere else.
    setenv("HOME", home.Path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    const std::string initial = TempPath("initial.state"), edited = TempPath("edited.state");
    // Gain is set to -3, so the saved state already differs from a fresh instance.
    ASSERT_EQ(RunHost({"state", "save", kBundle, "--out", initial, "--set", "0=-3"}).code, 0);

    std::ifstream in(initial, std::ios::binary);
    const std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(chunk.size(), 56u);
    // The chunk begins with a native-order 32-bit length, then that many bytes of text, then the
    // parameter bytes, which are kept unchanged.
    int32_t length = 0;
    std::memcpy(&length, chunk.data(), 4);
    const std::string text = chunk.substr(4, static_cast<size_t>(length));
    const std::string params = chunk.substr(4 + static_cast<size_t>(length));
    // The working sound of compare slot A.
    const std::string work = Between(text, "<StateA>", "</StateA>");
    ASSERT_NE(work.find("<QX-OSC>"), std::string::npos) << "the initial sound was saved";

    // Another keyboard for the oscillator, an octave up, with the root note it names, and another
    // global phase start.
    ASSERT_NE(work.find("<KBStartNote>5</KBStartNote>"), std::string::npos);
    ASSERT_NE(work.find("<RootNote>D1 </RootNote>"), std::string::npos);
    const std::string other =
        Replaced(Replaced(Replaced(work, "<KBStartNote>5</KBStartNote>", "<KBStartNote>17</KBStartNote>"),
                          "<RootNote>D1 </RootNote>", "<RootNote>D2 </RootNote>"),
                 "<GPhaseStartPerc>1</GPhaseStartPerc>", "<GPhaseStartPerc>0.25</GPhaseStartPerc>");
    const std::string iface = Replaced(Replaced(Between(text, "<PlugInterface>", "</PlugInterface>"),
                                                "<ShowGrid>1</ShowGrid>", "<ShowGrid>0</ShowGrid>"),
                                       "<MouseWheelZoomSpeed>50<", "<MouseWheelZoomSpeed>77<");
    // The state is rebuilt with slot 1 active, slot A original, slot B edited, slot C empty, the
    // edited sound after it, and the changed interface options.
    const std::string changed = "<CompareSlot>1</CompareSlot>" + Between(text, "</CompareSlot>", "<StateA>") +
                                "<StateA>" + work + "</StateA><StateB>" + other +
                                "</StateB><StateC></StateC>" + other + "<PlugInterface>" + iface +
                                "</PlugInterface>";
    ASSERT_NE(changed.find("<ShowGrid>0</ShowGrid>"), std::string::npos);
    // The new text gets a new length prefix in the same four-byte layout.
    std::string bytes(4, '\0');
    const auto changedLength = static_cast<int32_t>(changed.size());
    std::memcpy(bytes.data(), &changedLength, 4);
    std::ofstream(edited, std::ios::binary) << bytes + changed + params;

    const Result r = RunHost({"state", "restore", kBundle, "--in", edited});
    EXPECT_EQ(r.code, 0) << r.err;
    // The host restores the edited state, saves it again and reports whether the bytes match.
    EXPECT_NE(r.out.find("saved again byte for byte"), std::string::npos) << r.out;
}

TEST(HostCommandLine, RenderWithoutNotesSaysSoInTheHelp)
{
    // No arguments at all gives the usage text on stderr and exit code 2.
    const Result r = RunHost({});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("render without --notes plays no note"), std::string::npos) << r.err;
}

TEST(HostCommandLine, AskingForHelpPrintsTheUsageAndSucceeds)
{
    for (const char* ask : {"--help", "-h"})
    {
        const Result r = RunHost({ask});
        EXPECT_EQ(r.code, 0) << ask;
        // rfind from position 0 only matches at the start, so stdout must begin with "usage:".
        EXPECT_EQ(r.out.rfind("usage:", 0), 0u) << ask << ": " << r.out;
        EXPECT_EQ(r.err, "") << ask;
    }
}

// Reads the number after "peak " in stdout; "peak 0.84" gives 0.84, and a missing marker gives -1.
double PeakOf(const Result& r)
{
    const size_t at = r.out.find("peak ");
    return at == std::string::npos ? -1.0 : std::stod(r.out.substr(at + 5));
}

// The user's gain holds from the first sample, whether set before activation or
// loaded with a state: the kick's transient is not played on a ramp from 0 dB.
TEST(HostRender, GainHoldsFromTheFirstSample)
{
    const std::string wav = TempPath("gain.wav"), state = TempPath("gain.state");
    const std::vector<std::string> render = {"render", kBundle, "--out", wav, "--notes", "0:36:127:0.5"};
    // The peak at unity gain is the reference for every ratio below.
    const Result unity = RunHost(render);
    ASSERT_EQ(unity.code, 0) << unity.err;
    const double reference = PeakOf(unity);
    ASSERT_GT(reference, 0.1);

    struct Case
    {
        std::vector<std::string> extra;
        double db;
    } cases[] = {{{"--set", "0=-12"}, -12.0}, {{"--set", "0=-20"}, -20.0}, {{"--state", state}, -6.0}};
    // The state with a gain of -6 must exist before the third case loads it.
    ASSERT_EQ(RunHost({"state", "save", kBundle, "--out", state, "--set", "0=-6"}).code, 0);
    for (const Case& c : cases)
    {
        std::vector<std::string> args = render;
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Result r = RunHost(args);
        ASSERT_EQ(r.code, 0) << r.err;
        // The peak ratio must equal 10^(dB/20): -12 gives about 0.251, -20 gives 0.1 and -6 gives
        // about 0.501.
        EXPECT_NEAR(PeakOf(r) / reference, std::pow(10.0, c.db / 20.0), 1e-3) << c.db;
    }
    std::filesystem::remove(wav);
    std::filesystem::remove(state);
}

// The left channel of a 32-bit float WAV as our host writes it (two channels).
std::vector<float> LeftOfWav(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size of the data chunk follows the four-byte "data" tag, and the samples follow that.
    const size_t data = bytes.find("data");
    if (data == std::string::npos || data + 8 > bytes.size()) return {};
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + data + 4, 4);
    // Each frame is two 4-byte floats, so the byte count is divided by 8 and capped at the bytes
    // actually present; 384000 bytes gives 48000 frames.
    const size_t frames = std::min<size_t>(size, bytes.size() - data - 8) / 8;
    std::vector<float> left(frames);
    for (size_t k = 0; k < frames; ++k)
        std::memcpy(&left[k], bytes.data() + data + 8 + 8 * k, 4);
    return left;
}

// A fresh instance plays the initial preset's kick on a note: a sixteenth note at 120 beats per
// minute whose pitch falls from a click to the low body, ending on a zero crossing.
TEST(HostRender, NoteOfTheInitialPresetPlaysAFallingKick)
{
    const std::string wav = TempPath("kick.wav");
    const Result r = RunHost({"render", kBundle, "--out", wav, "--rate", "48000", "--notes", "0:36:127:0.5"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_GT(PeakOf(r), 0.5);
    EXPECT_LE(PeakOf(r), 1.2) << "within the output clamp";
    const std::vector<float> left = LeftOfWav(wav);
    std::filesystem::remove(wav);
    // One second at 48000 Hz gives 48000 frames.
    ASSERT_EQ(left.size(), 48000u);

    size_t end = 0;
    for (size_t k = 0; k < left.size(); ++k)
    {
        ASSERT_TRUE(std::isfinite(left[k]));
        if (left[k] != 0.0f) end = k + 1;
    }
    // A sixteenth note at 120 beats per minute lasts 0.125 s, which is 6000 samples at 48000 Hz.
    EXPECT_NEAR(static_cast<double>(end), 6000.0, 2.0) << "the record's length, then silence";
    std::vector<double> intervals;
    double last = -1.0;
    for (size_t k = 1; k < end; ++k)
        if (left[k - 1] < 0.0f && left[k] >= 0.0f)
        {
            // Linear interpolation of the rising zero crossing: with samples -0.2 and 0.6 the
            // crossing lies a quarter of a sample after k-1.
            const double at = static_cast<double>(k - 1) + left[k - 1] / (left[k - 1] - left[k]);
            if (last >= 0.0) intervals.push_back(at - last);
            last = at;
        }
    ASSERT_GE(intervals.size(), 8u);
    for (size_t k = 1; k < intervals.size(); ++k)
        EXPECT_GE(intervals[k], intervals[k - 1] - 0.5) << "cycle " << k << ": the pitch falls";
    // A first period under 24 samples means a frequency above 2000 Hz.
    EXPECT_GT(48000.0 / intervals.front(), 2000.0) << "the click";
    // The curve's lowest point is note 26, 36.7 Hz; the sixteenth ends on its way there.
    EXPECT_LT(48000.0 / intervals.back(), 80.0);
}

// The host reads a state or a preset of hundreds of megabytes: into storage of the file's size in a
// few allocations, never a vector that grows a byte at a time.
TEST(HostFiles, ReadsAWholeFileIntoStorageOfItsSize)
{
    struct Case
    {
        const char* name;
        std::size_t bytes;
    };
    const Case cases[] = {{"empty", 0},
                          {"one byte", 1},
                          {"a block and a few", (std::size_t{1} << 20) + 3},
                          {"nine megabytes", 9u << 20}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> written(c.bytes);
        for (std::size_t i = 0; i < written.size(); ++i)
            written[i] = static_cast<uint8_t>(i * 131 + i / 7);
        const std::string path = TempPath("read.bin");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(written.data()),
                   static_cast<std::streamsize>(written.size()));

        // The vector starts non-empty, which proves that ReadFile replaces its contents rather
        // than appending.
        std::vector<uint8_t> read{1, 2, 3};
        test::StartCountingAllocations();
        const bool ok = Host::ReadFile(path, read);
        // Only the allocations made inside ReadFile are counted.
        const long allocations = test::StopCountingAllocations();
        EXPECT_TRUE(ok);
        EXPECT_TRUE(read == written);
        // The stream's own buffer, the path's conversion and the bytes' storage.
        EXPECT_LE(allocations, 6);
    }
    std::vector<uint8_t> read{1, 2, 3};
    EXPECT_FALSE(Host::ReadFile(TempPath("no such file"), read));
    // A failed read still leaves the vector empty.
    EXPECT_TRUE(read.empty());
}

} // namespace
} // namespace ZADRIX::Testing
