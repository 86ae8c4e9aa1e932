/*
 * Implements the command-line host's info, render, state and stress verbs, and the helpers that
 * turn a preset document into the text inside a component state. RunHostCommand hands the editor
 * verb straight to RunEditor, checks every other verb's options against that verb's allowed names
 * with ParseOptions, and passes the parsed Options to the verb's Run function. Each Run function
 * loads the bundle with LoadOrSay, creates a PluginInstance, and drives its set-up, activation,
 * processing and state calls in the order that verb tests. A component state is handled as a
 * 32-bit length, that many bytes of text, then any further bytes: StateText reads that text,
 * ReplaceStateText swaps it, and LoadPresetDocument uses ReplaceStateText with
 * PresetDocumentToHostText. The verbs exit with 0 on success, 2 when the command line is wrong,
 * and 1 when the bundle, the plug-in or a file fails.
 */
#include "host/host_commands.h"
#include "host/host_editor.h"

#include "host/plugin_instance.h"
#include "host/vst3_module.h"
#include "host/wav_writer.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <type_traits>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace ZADRIX::Host
{
namespace
{

// Printed on stderr for a bad command line and on stdout for --help or -h. The option names a verb
// accepts come from kOptions in RunHostCommand, and the editor verb's options are parsed by
// RunEditor.
const char* kUsage = R"(usage:
  pelvonar-host info <bundle>
  pelvonar-host render <bundle> --out FILE.wav [--rate HZ] [--tempo BPM] [--block N] [--precision 32|64]
                [--notes "START:NOTE:VELOCITY:LENGTH,..."] [--length SECONDS] [--set INDEX=VALUE ...]
                [--state FILE | --preset FILE.ZadrixPelvonarPreset] [--order restore-first|active-first]
  pelvonar-host state save <bundle> --out FILE [--preset FILE.ZadrixPelvonarPreset] [--set INDEX=VALUE ...]
  pelvonar-host state restore <bundle> --in FILE
  pelvonar-host stress <bundle> [--rounds N] [--seed N] [--presets FOLDER]
  pelvonar-host editor <bundle> [--seconds S] [--script "STEP; ..."] [--screenshot FILE.png] [--reopen N]
                [--every-round] [--destroy-open] [--preset FILE.ZadrixPelvonarPreset] [--scale S] [--rate HZ]
editor: the script runs in the last opening, or in each with --every-round (a shot name's "%d"
is the opening's number); --destroy-open destroys the instance before its open editor is removed;
--scale tells the editor its screen's scale, as a host does that knows it (else the editor takes
its screen's).
stress --presets: each round of each instance restores the folder's next preset document and edits
its state text.
Times are in seconds; --set takes a parameter index and its plain value (e.g. 0=-6 for -6 dB gain).
render without --notes plays no note: it writes --length seconds (default 0.5) of what the
instrument outputs on its own, which is silence.
)";

// Converts a UTF-16 String128 to ASCII for printing. It stops at the first zero or after 128
// units, and any unit at 0x80 or above becomes '?'. A title such as "Gain" prints unchanged, while
// an accented letter prints as one '?'.
std::string FromString128(const String128 text)
{
    std::string out;
    for (int i = 0; i < 128 && text[i]; ++i)
        out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return out;
}

// Formats a 16-byte class id as 32 uppercase hex digits, two per byte with a leading zero kept.
// Each byte goes through unsigned char first, so a byte such as 0xF0 prints as F0 rather than as a
// sign-extended value.
std::string Hex(const TUID id)
{
    std::ostringstream s;
    for (int i = 0; i < 16; ++i)
        s << std::hex << std::uppercase << std::setw(2) << std::setfill('0')
          << (static_cast<unsigned>(static_cast<unsigned char>(id[i])));
    return s.str();
}

// from_chars rejects a leading '+', so one is skipped first. The parse must use the whole text and
// give a finite value: "+2" reads as 2, while "1.5x", "", "nan" and "1e999" all fail.
bool ParseDouble(const std::string& text, double& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    const auto r = std::from_chars(first, last, value);
    return r.ec == std::errc() && r.ptr == last && std::isfinite(value);
}

// Unlike ParseDouble, no leading '+' is accepted. The whole text must be one decimal integer that
// fits in int, so "12" passes while "12.0", " 12" and "99999999999" fail.
bool ParseInt(const std::string& text, int& value)
{
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Result of ParseOptions. positional holds bare words in order, named holds the last value given
// for each option, and sets keeps every --set in order. A non-empty error means parsing stopped at
// that point.
struct Options
{
    std::vector<std::string> positional;
    std::map<std::string, std::string> named;
    std::vector<std::string> sets;
    std::string error;
};

// Every option takes a value; a name the verb does not know is refused, so a
// typo such as --note for --notes fails instead of running with defaults.
Options ParseOptions(const std::vector<std::string>& args, size_t first, const std::string& verb,
                     const std::vector<std::string>& allowed)
{
    Options o;
    for (size_t i = first; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        // Any word starting with "--" is an option name, and the word after it is always taken as
        // its value, even when that word itself starts with "--".
        if (a.rfind("--", 0) == 0)
        {
            const std::string name = a.substr(2);
            if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
            {
                o.error = "unknown option " + a + " for " + verb;
                if (!allowed.empty())
                {
                    o.error += " (known:";
                    for (const std::string& k : allowed)
                        o.error += " --" + k;
                    o.error += ")";
                }
                return o;
            }
            // An option at the very end of the line has no value, and parsing ends with this
            // error.
            if (i + 1 >= args.size())
            {
                o.error = a + " needs a value";
                return o;
            }
            // --set may repeat and each one is kept; for any other name, a later value replaces an
            // earlier one.
            if (name == "set")
                o.sets.push_back(args[++i]);
            else
                o.named[name] = args[++i];
        }
        else
            o.positional.push_back(a);
    }
    return o;
}

// Returns a pointer into the Options' map, valid while those Options live, or null when the option
// was not given.
const std::string* Named(const Options& o, const char* key)
{
    auto it = o.named.find(key);
    return it == o.named.end() ? nullptr : &it->second;
}

// Reads an optional number option within [min, max]; says which option and what is allowed.
template <class T>
bool NumberOption(const Options& o, const char* key, T& value, T min, T max, std::ostream& err)
{
    const std::string* text = Named(o, key);
    // An absent option leaves value at the caller's default and counts as success.
    if (!text) return true;
    bool ok;
    if constexpr (std::is_same_v<T, int>)
        ok = ParseInt(*text, value);
    else
        ok = ParseDouble(*text, value);
    if (ok && value >= min && value <= max) return true;
    // The article is built from " a" plus "n integer" or " number", giving "an integer" or "a
    // number".
    err << "pelvonar-host: --" << key << " must be a" << (std::is_same_v<T, int> ? "n integer" : " number")
        << " from " << min << " to " << max << " (got \"" << *text << "\")\n";
    return false;
}

// A note as read from --notes, with start and length in seconds.
struct Note
{
    double start, length;
    int pitch, velocity;
};

// Splits the text on commas, then each item on colons: "0:60:100:0.5" is a note starting at 0 s
// with pitch 60 and velocity 100, lasting 0.5 s. Empty items, as from a trailing comma, are
// skipped. Any other bad item, such as one with three fields, stops the parse with an error naming
// it, and notes already pushed stay in the vector.
bool ParseNotes(const std::string& text, std::vector<Note>& notes, std::string& error)
{
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ','))
    {
        if (item.empty()) continue;
        std::vector<std::string> f;
        std::stringstream fields(item);
        std::string field;
        while (std::getline(fields, field, ':'))
            f.push_back(field);
        Note n{};
        if (f.size() != 4 || !ParseDouble(f[0], n.start) || !ParseInt(f[1], n.pitch) ||
            !ParseInt(f[2], n.velocity) || !ParseDouble(f[3], n.length) || n.start < 0 || n.length < 0 ||
            n.pitch < 0 || n.pitch > 127 || n.velocity < 0 || n.velocity > 127)
        {
            error = "bad note \"" + item + "\" (want START:NOTE:VELOCITY:LENGTH, note and velocity 0-127)";
            return false;
        }
        notes.push_back(n);
    }
    return true;
}

// Applies each --set in order through the edit controller. The index is a position in the
// controller's parameter list, and the value is a plain value checked against the plain values at
// normalized 0 and 1. The first bad entry stops the loop and leaves earlier entries applied.
bool ApplySets(PluginInstance& plug, const std::vector<std::string>& sets, std::ostream& err)
{
    IEditController* c = plug.Controller();
    // With no --set, a missing controller is no error, and the loop below does nothing.
    if (!c && !sets.empty())
    {
        err << "pelvonar-host: --set: the plug-in has no edit controller\n";
        return false;
    }
    for (const std::string& s : sets)
    {
        const int count = c->getParameterCount();
        const size_t eq = s.find('=');
        int index = 0;
        double value = 0;
        if (eq == std::string::npos || !ParseInt(s.substr(0, eq), index) || index < 0 || index >= count)
        {
            err << "pelvonar-host: bad --set \"" << s << "\" (want INDEX=VALUE with INDEX from 0 to "
                << count - 1 << ")\n";
            return false;
        }
        ParameterInfo info{};
        c->getParameterInfo(index, info);
        const double low = c->normalizedParamToPlain(info.id, 0.0);
        const double high = c->normalizedParamToPlain(info.id, 1.0);
        // Taking the min and max of the two ends also accepts a parameter whose plain value falls
        // as its normalized value rises.
        if (!ParseDouble(s.substr(eq + 1), value) || value < std::min(low, high) ||
            value > std::max(low, high))
        {
            err << "pelvonar-host: bad --set \"" << s << "\" (parameter " << index << " \""
                << FromString128(info.title) << "\" takes a value from " << std::min(low, high) << " to "
                << std::max(low, high) << ")\n";
            return false;
        }
        c->setParamNormalized(info.id, c->plainParamToNormalized(info.id, value));
    }
    return true;
}

// Empty on success, else the reason.
std::string WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // errno is cleared first so that a failure reports the reason from this open or write, not an
    // older one. When the stream sets no errno, a fixed message is used instead.
    errno = 0;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return errno ? std::strerror(errno) : "cannot open the file";
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write error may first show here; the stream is therefore
    // checked after the close.
    f.close();
    if (!f) return errno ? std::strerror(errno) : "write failed";
    return {};
}

// Returns null after printing the loader's reason, so callers only need to return 1.
std::unique_ptr<VST3Module> LoadOrSay(const std::string& bundle, std::ostream& err)
{
    std::string error;
    auto module = VST3Module::Load(bundle, error);
    if (!module) err << "pelvonar-host: " << error << "\n";
    return module;
}

// ---- info -------------------------------------------------------------------

bool LoadPresetOrSay(PluginInstance& plug, const std::string& path, std::ostream& err)
{
    std::vector<uint8_t> document;
    // A read failure and a refused document give the same message.
    if (ReadFile(path, document) && LoadPresetDocument(plug, std::string(document.begin(), document.end())))
        return true;
    err << "pelvonar-host: cannot load the preset " << path << "\n";
    return false;
}

// Prints the factory, each class, each bus of a created instance, and each automatable or bypass
// parameter. Returns 1 if the bundle or the instance cannot be made, and 0 otherwise, even when
// there is no controller.
int RunInfo(const Options& o, std::ostream& out, std::ostream& err)
{
    if (o.positional.size() != 1)
    {
        err << kUsage;
        return 2;
    }
    auto module = LoadOrSay(o.positional[0], err);
    if (!module) return 1;
    IPluginFactory* f = module->Factory();
    PFactoryInfo fi{};
    f->getFactoryInfo(&fi);
    out << "factory: vendor \"" << fi.vendor << "\" url \"" << fi.url << "\" email \"" << fi.email
        << "\" flags " << fi.flags << "\n";
    IPluginFactory2* f2 = nullptr;
    // IPluginFactory2 is optional: without it f2 stays null and the sub-category lines are left
    // out. When it is obtained, its reference is released after the class loop.
    f->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&f2));
    for (int32 i = 0; i < f->countClasses(); ++i)
    {
        PClassInfo ci{};
        f->getClassInfo(i, &ci);
        out << "class " << i << ": \"" << ci.name << "\" category \"" << ci.category << "\" cid "
            << Hex(ci.cid) << " cardinality " << ci.cardinality << "\n";
        PClassInfo2 c2{};
        if (f2 && f2->getClassInfo2(i, &c2) == kResultOk)
            out << "  sub-categories \"" << c2.subCategories << "\" vendor \"" << c2.vendor << "\" version \""
                << c2.version << "\" sdk \"" << c2.sdkVersion << "\" flags " << c2.classFlags << "\n";
    }
    if (f2) f2->release();

    std::string error;
    auto plug = PluginInstance::Create(*module, error);
    if (!plug)
    {
        err << "pelvonar-host: " << error << "\n";
        return 1;
    }
    IComponent* comp = plug->Component();
    // Four passes, audio in, audio out, event in and event out, each listing every bus of that
    // kind.
    const std::pair<MediaType, const char*> media[] = {{kAudio, "audio"}, {kEvent, "event"}};
    const std::pair<BusDirection, const char*> dirs[] = {{kInput, "in"}, {kOutput, "out"}};
    for (const auto& [type, typeName] : media)
        for (const auto& [dir, dirName] : dirs)
            for (int32 b = 0; b < comp->getBusCount(type, dir); ++b)
            {
                BusInfo bi{};
                comp->getBusInfo(type, dir, b, bi);
                out << "bus: " << typeName << " " << dirName << " " << b << " \"" << FromString128(bi.name)
                    << "\" channels " << bi.channelCount << (bi.busType == kMain ? " main" : " aux")
                    << ((bi.flags & BusInfo::kDefaultActive) ? " default-active" : "") << "\n";
            }
    IEditController* c = plug->Controller();
    if (!c)
    {
        out << "parameters: no controller\n";
        return 0;
    }
    const int32 count = c->getParameterCount();
    int32 hidden = 0;
    for (int32 i = 0; i < count; ++i)
    {
        ParameterInfo pi{};
        c->getParameterInfo(i, pi);
        // A parameter counts as hidden unless it can be automated or is the bypass. Hidden ones
        // are only counted, in the total line.
        if (!(pi.flags & (ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass)))
        {
            ++hidden;
            continue;
        }
        String128 display{};
        // The default is shown both as its normalized number and as the controller's own text for
        // that value.
        c->getParamStringByValue(pi.id, pi.defaultNormalizedValue, display);
        out << "param " << i << ": id " << pi.id << " \"" << FromString128(pi.title) << "\" units \""
            << FromString128(pi.units) << "\" steps " << pi.stepCount << " default "
            << pi.defaultNormalizedValue << " (\"" << FromString128(display) << "\") flags " << pi.flags
            << "\n";
    }
    out << "parameters: " << count << " (" << hidden << " not automatable, e.g. MIDI controller inputs)\n";
    return 0;
}

// ---- render -----------------------------------------------------------------

int RunRender(const Options& o, std::ostream& out, std::ostream& err)
{
    // render needs exactly one positional bundle and --out; every other option has a default
    // below.
    if (o.positional.size() != 1 || !o.named.count("out"))
    {
        err << "pelvonar-host: render needs one bundle and --out FILE.wav\n" << kUsage;
        return 2;
    }
    // lengthSeconds starts below zero to mark "not given", since --length itself accepts 0.
    double rate = 48000, lengthSeconds = -1, tempo = 120;
    int block = 256, precision = 32;
    auto get = [&](const char* key) { return Named(o, key); };
    if (!NumberOption(o, "rate", rate, 8000.0, 384000.0, err) ||
        !NumberOption(o, "tempo", tempo, 20.0, 999.0, err) ||
        !NumberOption(o, "block", block, 1, 65536, err) ||
        !NumberOption(o, "length", lengthSeconds, 0.0, 3600.0, err))
        return 2;
    // --precision is checked by hand because only the two values 32 and 64 are allowed, not a
    // range.
    if (get("precision") && (!ParseInt(*get("precision"), precision) || (precision != 32 && precision != 64)))
    {
        err << "pelvonar-host: --precision must be 32 or 64 (got \"" << *get("precision") << "\")\n";
        return 2;
    }
    std::vector<Note> notes;
    std::string error;
    if (get("notes") && !ParseNotes(*get("notes"), notes, error))
    {
        err << "pelvonar-host: " << error << "\n";
        return 2;
    }
    // Without --length, the render lasts until the last note ends plus 0.5 s. Notes
    // "0:60:100:1,0.5:64:100:1" end at 1.5 s, giving 2 s, or 96000 samples at 48000 Hz; with no
    // notes it lasts 0.5 s.
    double end = 0;
    for (const Note& n : notes)
        end = std::max(end, n.start + n.length);
    if (lengthSeconds < 0) lengthSeconds = end + 0.5;
    const long long total = std::llround(lengthSeconds * rate);

    auto module = LoadOrSay(o.positional[0], err);
    if (!module) return 1;
    auto plug = PluginInstance::Create(*module, error);
    if (!plug)
    {
        err << "pelvonar-host: " << error << "\n";
        return 1;
    }
    // Our order restores first, then sets up and activates; Ardour's sets up and activates, plays,
    // and restores (a preset loaded into a session).
    const std::string order = get("order") ? *get("order") : "restore-first";
    if (order != "restore-first" && order != "active-first")
    {
        err << "pelvonar-host: --order must be restore-first or active-first (got \"" << order << "\")\n";
        return 2;
    }
    // Restores the --state bytes first and then the --preset, so the preset's text replaces the
    // text of the state just restored. Either one is optional, and a failure prints its own
    // message.
    auto restore = [&]
    {
        if (get("state"))
        {
            std::vector<uint8_t> bytes;
            if (!ReadFile(*get("state"), bytes) || plug->SetState(bytes) != kResultOk)
            {
                err << "pelvonar-host: cannot restore state from " << *get("state") << "\n";
                return false;
            }
        }
        return !get("preset") || LoadPresetOrSay(*plug, *get("preset"), err);
    };
    if (order == "restore-first" && !restore()) return 1;
    // A render is offline work, as a DAW's export is.
    if (!plug->Setup(rate, block, precision == 64, 2, true) || !plug->Activate())
    {
        err << "pelvonar-host: the plug-in refused the processing set-up\n";
        return 1;
    }
    // The tempo is set before any block is processed, including the empty block of the
    // active-first order.
    plug->Context().tempo = tempo;
    if (order == "active-first")
    {
        // One block of nothing tells the instance the tempo before the restore.
        EventList none, noneOut;
        plug->Process(block, &none, nullptr, &noneOut);
        if (!restore()) return 1;
    }
    // After the activation, which has taken in a restored state: the values set here are the last
    // word, as a host's automation is after it loads a project.
    if (!ApplySets(*plug, o.sets, err)) return 2;

    // A note-on or note-off at an absolute sample position.
    struct Timed
    {
        long long at;
        bool on;
        int pitch, velocity;
    };
    std::vector<Timed> timeline;
    for (const Note& n : notes)
    {
        // Times are rounded to whole samples. A note-off lands at least one sample after its
        // note-on, so a zero-length note at 0 s gives an on at 0 and an off at 1.
        const long long on = std::llround(n.start * rate);
        timeline.push_back({on, true, n.pitch, n.velocity});
        timeline.push_back({std::max(on + 1, std::llround((n.start + n.length) * rate)), false, n.pitch, 0});
    }
    // stable_sort keeps events at the same sample in the order they were pushed, so a note's on
    // stays ahead of its own off.
    std::stable_sort(timeline.begin(), timeline.end(),
                     [](const Timed& a, const Timed& b) { return a.at < b.at; });

    // Two channels of total samples each, filled block by block.
    std::vector<std::vector<float>> audio(2, std::vector<float>(static_cast<size_t>(total)));
    EventList events, outEvents;
    size_t next = 0;
    // The last block is shorter: total 1000 with block 256 gives blocks of 256, 256, 256 and 232.
    for (long long pos = 0; pos < total; pos += block)
    {
        const int n = static_cast<int>(std::min<long long>(block, total - pos));
        events.Clear();
        outEvents.Clear();
        // Events due before the block's end are taken and placed at their offset within it. An
        // event at sample 300 with block 256 lands in the second block at offset 44.
        while (next < timeline.size() && timeline[next].at < pos + n)
        {
            const Timed& t = timeline[next++];
            const int offset = static_cast<int>(t.at - pos);
            if (t.on)
                events.AddNoteOn(offset, 0, t.pitch, t.velocity / 127.0f);
            else
                events.AddNoteOff(offset, 0, t.pitch);
        }
        plug->Process(n, &events, nullptr, &outEvents);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                audio[static_cast<size_t>(c)][static_cast<size_t>(pos + i)] =
                    static_cast<float>(plug->Output(std::min(c, plug->OutputChannels() - 1), i));
    }
    plug->Deactivate();

    // The sample rate in the file header is the rate rounded to whole hertz.
    if (!WriteFloatWav(o.named.at("out"), audio, static_cast<int>(std::lround(rate))))
    {
        err << "pelvonar-host: cannot write " << o.named.at("out") << "\n";
        return 1;
    }
    double peak = 0, sumSquares = 0;
    bool finite = true;
    for (const auto& channel : audio)
        for (float s : channel)
        {
            finite = finite && std::isfinite(s);
            peak = std::max(peak, static_cast<double>(std::fabs(s)));
            sumSquares += static_cast<double>(s) * s;
        }
    // RMS is taken over both channels, so over 2 × total samples; a zero-length render reports 0.
    const double rms = total > 0 ? std::sqrt(sumSquares / (2.0 * static_cast<double>(total))) : 0.0;
    out << std::fixed << std::setprecision(3) << o.named.at("out") << ": length " << total / rate << " s ("
        << total << " samples at " << std::setprecision(0) << rate << " Hz, 2 channels, 32-bit float)"
        << std::setprecision(6) << ", peak " << peak << ", RMS " << rms << "\n";
    // The file is written and the summary printed before a NaN or infinity fails the command.
    if (!finite)
    {
        err << "pelvonar-host: the output holds NaN or infinity\n";
        return 1;
    }
    return 0;
}

// ---- state ------------------------------------------------------------------

int RunState(const Options& o, std::ostream& out, std::ostream& err)
{
    // state takes a mode, save or restore, and the bundle as its two positionals.
    if (o.positional.size() != 2 || (o.positional[0] != "save" && o.positional[0] != "restore"))
    {
        err << kUsage;
        return 2;
    }
    const bool save = o.positional[0] == "save";
    const char* fileKey = save ? "out" : "in";
    // save refuses --in, and restore refuses --out, --preset and --set, so each mode accepts only
    // the options it uses.
    if (save ? Named(o, "in") != nullptr
             : (Named(o, "out") != nullptr || Named(o, "preset") != nullptr || !o.sets.empty()))
    {
        err << "pelvonar-host: state " << o.positional[0] << " takes "
            << (save ? "--out FILE, --preset FILE and --set" : "only --in FILE") << "\n";
        return 2;
    }
    if (!o.named.count(fileKey))
    {
        err << "pelvonar-host: state " << o.positional[0] << " needs --" << fileKey << " FILE\n" << kUsage;
        return 2;
    }
    const std::string& path = o.named.at(fileKey);
    auto module = LoadOrSay(o.positional[1], err);
    if (!module) return 1;
    std::string error;
    auto plug = PluginInstance::Create(*module, error);
    if (!plug)
    {
        err << "pelvonar-host: " << error << "\n";
        return 1;
    }
    // As a DAW does between opening a project and saving it: processing is set up and switched on
    // once, which lets the plug-in take in what it was given.
    auto activateOnce = [&]
    {
        // Set-up is fixed at 48000 Hz, 512 samples and 32 bit. The instance is deactivated even
        // when set-up or activation fails, and the result says whether both succeeded.
        const bool ok = plug->Setup(48000.0, 512, false) && plug->Activate();
        plug->Deactivate();
        return ok;
    };
    std::vector<uint8_t> bytes;
    if (save)
    {
        // The preset is loaded before any activation, and its text replaces the text of the fresh
        // instance's state.
        if (Named(o, "preset") && !LoadPresetOrSay(*plug, *Named(o, "preset"), err)) return 1;
        // The values set come after the activation that takes in the preset, so the preset cannot
        // overwrite them; a second activation takes them in as the first took in the preset.
        bool ok = activateOnce();
        if (ok && !o.sets.empty())
        {
            if (!ApplySets(*plug, o.sets, err)) return 2;
            ok = activateOnce();
        }
        if (!ok)
        {
            err << "pelvonar-host: the plug-in refused the processing set-up\n";
            return 1;
        }
        const tresult saved = plug->GetState(bytes);
        if (saved != kResultOk)
        {
            err << "pelvonar-host: state save failed: the plug-in's getState returned " << saved << "\n";
            return 1;
        }
        // WriteFile returns an empty string on success, and otherwise the reason printed here.
        if (const std::string why = WriteFile(path, bytes); !why.empty())
        {
            err << "pelvonar-host: state save failed: cannot write " << path << ": " << why << "\n";
            return 1;
        }
        out << "saved " << bytes.size() << " bytes to " << path << "\n";
        return 0;
    }
    if (!ReadFile(path, bytes))
    {
        err << "pelvonar-host: cannot read " << path << "\n";
        return 1;
    }
    // restore checks a round trip: it sets the bytes, activates once, saves again, and requires
    // the same bytes.
    if (plug->SetState(bytes) != kResultOk)
    {
        err << "pelvonar-host: the plug-in refused the state in " << path << "\n";
        return 1;
    }
    if (!activateOnce())
    {
        err << "pelvonar-host: the plug-in refused the processing set-up\n";
        return 1;
    }
    std::vector<uint8_t> again;
    if (plug->GetState(again) != kResultOk)
    {
        err << "pelvonar-host: state save after restore failed\n";
        return 1;
    }
    // Any difference, even in size alone, fails, and both sizes are printed.
    if (again != bytes)
    {
        err << "pelvonar-host: restored state differs from " << path << " (" << again.size() << " vs "
            << bytes.size() << " bytes)\n";
        return 1;
    }
    out << "restored " << bytes.size() << " bytes from " << path << "; saved again byte for byte\n";
    return 0;
}

// ---- stress -----------------------------------------------------------------

// The text of a component state: the 32-bit length and the bytes it leads; empty when there is none.
std::string StateText(const std::vector<uint8_t>& state)
{
    // The length is copied in host byte order from the first four bytes.
    int32_t length = 0;
    // A state shorter than four bytes, a negative length, or a length past the end gives an empty
    // result; so does a length of zero.
    if (state.size() < sizeof length) return {};
    std::memcpy(&length, state.data(), sizeof length);
    if (length < 0 || static_cast<size_t>(length) > state.size() - sizeof length) return {};
    // A state of 4 + 10 + 6 bytes with length 10 gives the 10 bytes after the prefix; the last 6
    // bytes are not part of the text.
    return std::string(state.begin() + sizeof length,
                       state.begin() + static_cast<long>(sizeof length + length));
}

// Where two states first differ, with some bytes of each around it, for a failure's message: in their
// texts where both hold one (their length fields differ whenever the texts' lengths do).
std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // If either state has no text, the raw bytes are compared instead, and the message says "byte"
    // rather than "character".
    std::string first = StateText(a), second = StateText(b);
    const bool texts = !first.empty() && !second.empty();
    if (!texts)
    {
        first.assign(a.begin(), a.end());
        second.assign(b.begin(), b.end());
    }
    // When one string is a prefix of the other, the difference is reported at the shorter length.
    const size_t n = std::min(first.size(), second.size());
    size_t at = 0;
    while (at < n && first[at] == second[at]) ++at;
    // Shows up to 60 bytes on either side of the difference, with non-printing bytes as '.'. A
    // difference at 100 shows bytes 40 to 159 of each string, or fewer near an end.
    const auto around = [at](const std::string& bytes)
    {
        std::string text;
        for (size_t i = at > 60 ? at - 60 : 0; i < std::min(bytes.size(), at + 60); ++i)
            text += bytes[i] >= 32 && bytes[i] < 127 ? bytes[i] : '.';
        return text;
    };
    return "; first difference at " + std::string(texts ? "character " : "byte ") + std::to_string(at) +
           (texts ? " of the texts" : "") + ":\n  " + around(first) + "\n  " + around(second);
}

// Drives one plug-in instance through rounds of set-up at four rates in 32 and 64 bit, random
// blocks and notes, state round trips made while a second thread plays, and parameter ramps.
// mFailure holds the first failure; every step checks it, and Run returns it, empty on success.
// With presets, each round restores the next document, edits its concert pitch in the first
// set-up, and checks in the later set-ups of that round that the edit and the samples survive.
class StressRun
{
  public:
    // presets: preset documents, each round starting from the next one (from firstPreset on).
    StressRun(VST3Module& module, unsigned seed, int rounds, const std::vector<std::string>& presets,
              size_t firstPreset)
        : mModule(module), mRandom(seed), mRounds(rounds), mPresets(presets), mNextPreset(firstPreset)
    {
    }

    // Empty when all went well.
    std::string Run()
    {
        std::string error;
        auto plug = PluginInstance::Create(mModule, error);
        if (!plug) return error;
        FindParameters(*plug);
        // Each round goes through 4 rates × 2 precisions, so 8 set-ups. In a round with a preset,
        // the first set-up edits the state and the other 7 check the edit.
        const double rates[] = {44100, 48000, 96000, 192000};
        for (int round = 0; round < mRounds && mFailure.empty(); ++round)
        {
            if (!mPresets.empty() && !LoadPreset(*plug)) return mFailure;
            for (double rate : rates)
                for (bool use64 : {false, true})
                {
                    if (!plug->Setup(rate, kMaxBlock, use64) || !plug->Activate())
                        return "set-up refused at " + std::to_string(rate) + " Hz";
                    // mEditPending is set by LoadPreset, so only a round's first set-up edits.
                    // Without presets, mEdit stays empty and neither step runs.
                    if (mEditPending ? !EditState(*plug, round) : !mEdit.empty() && !CheckEditKept(*plug))
                        return mFailure;
                    PlayWhileSavingState(*plug);
                    if (!mFailure.empty()) return mFailure;
                    PlayRamps(*plug);
                    if (!mFailure.empty()) return mFailure;
                    plug->Deactivate();
                }
        }
        return mFailure;
    }

    // Counters that RunStress reads after Run returns.
    int PresetsLoaded = 0;
    int PresetsWithSamples = 0;

  private:
    // The largest block used: it is passed to Setup as the maximum block size and is one of
    // RandomBlockSize's picks.
    static constexpr int kMaxBlock = 4096;

    // Records the last bypass parameter's id and every other automatable id. It also asks the
    // controller's MIDI mapping for the parameter tied to controller 1, the modulation wheel, on
    // bus 0, channel 0.
    void FindParameters(PluginInstance& plug)
    {
        IEditController* c = plug.Controller();
        if (!c) return;
        for (int32 i = 0; i < c->getParameterCount(); ++i)
        {
            ParameterInfo info{};
            c->getParameterInfo(i, info);
            if (info.flags & ParameterInfo::kIsBypass)
                mBypassID = static_cast<int64_t>(info.id);
            else if (info.flags & ParameterInfo::kCanAutomate)
                mAutomatable.push_back(info.id);
        }
        IMidiMapping* mapping = nullptr;
        if (c->queryInterface(IMidiMapping::iid, reinterpret_cast<void**>(&mapping)) == kResultOk)
        {
            ParamID id = 0;
            if (mapping->getMidiControllerAssignment(0, 0, 1, id) == kResultTrue) mModWheelID = id;
            mapping->release();
        }
    }

    // Picks 0, 1 and 4096 one time in ten each, and otherwise a uniform size from 1 to 4096, so
    // empty and edge-size blocks come up often.
    int RandomBlockSize()
    {
        const int kind = std::uniform_int_distribution<int>(0, 9)(mRandom);
        if (kind == 0) return 0;
        if (kind == 1) return 1;
        if (kind == 2) return kMaxBlock;
        return std::uniform_int_distribution<int>(1, kMaxBlock)(mRandom);
    }

    // One block with random notes (and, when asked, parameter ramps).
    bool PlayBlock(PluginInstance& plug, std::mt19937& random, bool ramps)
    {
        const int n = RandomBlockSize();
        EventList events, outEvents;
        ParameterChanges changes;
        // A zero-sample block gets no notes or wheel moves, since there is no offset to place them
        // at.
        if (n > 0)
        {
            std::uniform_int_distribution<int> offset(0, n - 1);
            if (random() % 3 == 0)
                events.AddNoteOn(offset(random), 0, 36 + static_cast<int>(random() % 24), 0.8f);
            if (random() % 4 == 0) events.AddNoteOff(offset(random), 0, 36 + static_cast<int>(random() % 24));
            if (mModWheelID && random() % 5 == 0)
                changes.Add(*mModWheelID, offset(random), (random() % 128) / 127.0);
        }
        if (ramps && !mAutomatable.empty())
        {
            const ParamID id = mAutomatable[random() % mAutomatable.size()];
            const double from = (random() % 1001) / 1000.0, to = (random() % 1001) / 1000.0;
            // Ramp points are spread evenly over the block. With n 100 and 4 points, the offsets
            // are 0, 33, 66 and 99 and the values step from "from" to "to" in thirds; a single
            // point, as in an empty block, sits at offset 0 with the "from" value.
            const int points = n > 0 ? 1 + static_cast<int>(random() % 8) : 1;
            for (int p = 0; p < points; ++p)
                changes.Add(id, n > 0 ? p * (n - 1) / std::max(1, points - 1) : 0,
                            from + (to - from) * p / std::max(1, points - 1));
            // Bypass is switched at random one block in sixteen, and only in ramp blocks.
            if (mBypassID >= 0 && random() % 16 == 0)
                changes.Add(static_cast<ParamID>(mBypassID), 0, (random() % 2) ? 1.0 : 0.0);
        }
        if (plug.Process(n, &events, &changes, &outEvents) != kResultOk)
        {
            mFailure = "process() failed";
            return false;
        }
        // Every output sample of every channel must be finite.
        for (int c = 0; c < plug.OutputChannels(); ++c)
            for (int i = 0; i < n; ++i)
                if (!std::isfinite(plug.Output(c, i)))
                {
                    mFailure = "NaN or infinity in the output";
                    return false;
                }
        return true;
    }

    // The audio thread plays while this thread saves and restores state.
    void PlayWhileSavingState(PluginInstance& plug)
    {
        std::atomic<bool> stop{false};
        // The audio thread's generator is seeded from mRandom before the thread starts, so the two
        // threads share no generator.
        std::mt19937 audioRandom(mRandom());
        std::thread audio(
            [&]
            {
                // Plays until told to stop or until a block fails, which has already set mFailure.
                while (!stop.load() && PlayBlock(plug, audioRandom, false))
                {
                }
            });
        // Four round trips 5 ms apart: save, restore what was saved, and save again; the two saves
        // must match byte for byte.
        for (int i = 0; i < 4 && mFailure.empty(); ++i)
        {
            std::vector<uint8_t> first, second;
            if (plug.GetState(first) != kResultOk || plug.SetState(first) != kResultOk ||
                plug.GetState(second) != kResultOk)
                mFailure = "a state call failed while playing";
            else if (first != second)
                mFailure = "state did not round-trip byte for byte (" + std::to_string(first.size()) +
                           " vs " + std::to_string(second.size()) + " bytes)" + FirstDifference(first, second);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The audio thread is stopped and joined before returning, so the instance is used by one
        // thread again afterwards.
        stop = true;
        audio.join();
    }

    // The round's preset, restored as a host restores a state.
    bool LoadPreset(PluginInstance& plug)
    {
        // Presets are taken in turn and wrap around: with 5 documents and a first preset of 3,
        // rounds use 3, 4, 0, 1 and so on.
        const std::string& document = mPresets[mNextPreset++ % mPresets.size()];
        if (!LoadPresetDocument(plug, document))
        {
            mFailure = "a factory preset's state was refused";
            return false;
        }
        ++PresetsLoaded;
        // A document that holds a sample in its library must still hold one in the states saved
        // later.
        mExpectSamples = document.find("<SampleLibrary><Sample>") != std::string::npos;
        if (mExpectSamples) ++PresetsWithSamples;
        mEdit.clear();
        // Clearing mEdit and setting mEditPending makes the next set-up edit this preset's state.
        mEditPending = true;
        return true;
    }

    // Once the set-up has taken the preset in, its state text is edited as a host hands back one it
    // changed: the concert pitch, another for each round.
    bool EditState(PluginInstance& plug, int round)
    {
        // Cleared at once, so even a failed edit is not tried again in the same round.
        mEditPending = false;
        std::vector<uint8_t> state;
        if (plug.GetState(state) != kResultOk)
        {
            mFailure = "a state save failed after a factory preset";
            return false;
        }
        std::string text = StateText(state);
        if (mExpectSamples && text.find("<SampleLibrary><Sample>") == std::string::npos)
        {
            mFailure = "a factory preset's samples were lost";
            return false;
        }
        // The span from the opening tag to the first closing tag after it is replaced whole.
        const std::string open = "<ConcertPitch>", close = "</ConcertPitch>";
        const size_t at = text.find(open), end = text.find(close, at);
        if (at == std::string::npos || end == std::string::npos)
        {
            mFailure = "the state text has no concert pitch";
            return false;
        }
        // The pitch is 432 plus the round modulo 16: round 0 writes 432, round 5 writes 437, and
        // round 16 writes 432 again.
        mEdit = open + std::to_string(432 + round % 16) + close;
        text.replace(at, end + close.size() - at, mEdit);
        if (!ReplaceStateText(state, text) || plug.SetState(state) != kResultOk)
        {
            mFailure = "an edited state text was refused";
            return false;
        }
        return true;
    }

    // Once a set-up has taken the edited state in, a save holds the edit and the preset's samples.
    bool CheckEditKept(PluginInstance& plug)
    {
        std::vector<uint8_t> state;
        // A failed save leaves the state empty, so its text is empty; the checks below are skipped
        // because mFailure is already set.
        if (plug.GetState(state) != kResultOk) mFailure = "a state save failed after an edited preset";
        const std::string text = StateText(state);
        if (mFailure.empty() && text.find(mEdit) == std::string::npos)
            mFailure = "the state text's edit " + mEdit + " was lost";
        if (mFailure.empty() && mExpectSamples && text.find("<SampleLibrary><Sample>") == std::string::npos)
            mFailure = "a factory preset's samples were lost";
        return mFailure.empty();
    }

    void PlayRamps(PluginInstance& plug)
    {
        for (int i = 0; i < 12 && mFailure.empty(); ++i)
            PlayBlock(plug, mRandom, true);
        // Leave the instance un-bypassed for the next set-up.
        if (mBypassID >= 0 && plug.Controller())
        {
            ParameterChanges changes;
            changes.Add(static_cast<ParamID>(mBypassID), 0, 0.0);
            // A zero-sample process call carries the bypass-off change.
            plug.Process(0, nullptr, &changes, nullptr);
        }
    }

    // Held by reference, so the module must outlive the run.
    VST3Module& mModule;
    std::mt19937 mRandom;
    int mRounds;
    // Held by reference, so the preset list must outlive the run.
    const std::vector<std::string>& mPresets;
    size_t mNextPreset;
    std::string mEdit; // the edited element the round's state text must keep
    bool mEditPending = false;
    bool mExpectSamples = false;
    std::vector<ParamID> mAutomatable;
    // -1 means no bypass parameter was found.
    int64_t mBypassID = -1;
    // Empty when the controller maps no parameter to the modulation wheel.
    std::optional<ParamID> mModWheelID;
    // The first failure message; it stays empty while all goes well.
    std::string mFailure;
};

int RunStress(const Options& o, std::ostream& out, std::ostream& err)
{
    if (o.positional.size() != 1)
    {
        err << kUsage;
        return 2;
    }
    int rounds = 1, seed = 1;
    // --seed accepts any int, and it is cast to unsigned when the instances are seeded.
    if (!NumberOption(o, "rounds", rounds, 1, 1000000, err) ||
        !NumberOption(o, "seed", seed, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), err))
        return 2;
    // The preset documents of the folder, in name order.
    std::vector<std::string> presets;
    if (const std::string* folder = Named(o, "presets"))
    {
        std::error_code ec;
        std::vector<std::filesystem::path> paths;
        // A folder that cannot be read yields no entries, and the empty list is then reported as
        // having no preset documents.
        for (const auto& entry : std::filesystem::directory_iterator(*folder, ec))
            if (entry.path().extension() == ".ZadrixPelvonarPreset") paths.push_back(entry.path());
        // Sorting by path gives the same preset order on every run.
        std::sort(paths.begin(), paths.end());
        for (const auto& path : paths)
        {
            std::vector<uint8_t> bytes;
            // Files that cannot be read are skipped.
            if (ReadFile(path.string(), bytes)) presets.emplace_back(bytes.begin(), bytes.end());
        }
        if (presets.empty())
        {
            err << "pelvonar-host: no preset documents in " << *folder << "\n";
            return 1;
        }
    }
    auto module = LoadOrSay(o.positional[0], err);
    if (!module) return 1;
    // Two instances at once, each with its own main and audio thread; between them they go through
    // the presets one after the other.
    std::string failures[2];
    int loaded = 0, withSamples = 0;
    std::mutex counts;
    std::thread runs[2];
    for (int i = 0; i < 2; ++i)
        runs[i] = std::thread(
            [&, i]
            {
                // Instance i gets seed × 2 + i, so seed 1 gives 2 and 3. It starts at preset i ×
                // rounds: with 3 rounds, instance 0 uses presets 0 to 2 and instance 1 uses
                // presets 3 to 5.
                StressRun run(*module, static_cast<unsigned>(seed) * 2u + static_cast<unsigned>(i), rounds,
                              presets, static_cast<size_t>(i) * static_cast<size_t>(rounds));
                failures[i] = run.Run();
                // Only the counts are shared under the mutex; each thread writes its own failures
                // slot, which is read after the join.
                std::lock_guard<std::mutex> lock(counts);
                loaded += run.PresetsLoaded;
                withSamples += run.PresetsWithSamples;
            });
    for (auto& t : runs)
        t.join();
    bool ok = true;
    for (int i = 0; i < 2; ++i)
        if (!failures[i].empty())
        {
            err << "pelvonar-host: stress instance " << i << ": " << failures[i] << "\n";
            ok = false;
        }
    if (!ok) return 1;
    out << "stress: " << rounds << " round(s), 2 instances, 4 rates, 32 and 64 bit";
    if (!presets.empty()) out << ", " << loaded << " presets edited (" << withSamples << " with samples)";
    out << ": passed\n";
    return 0;
}

} // namespace

// Builds the host text from a preset document: the contents of its PresetPlugState element, with
// the SampleLibrary element cut out and placed first. It returns empty when the document has no
// PresetPlugState, and LoadPresetDocument treats that as a refusal.
std::string PresetDocumentToHostText(const std::string& document)
{
    // A preset document is one line of tag text: its state sits in "PresetPlugState", its samples
    // in the state's "SampleLibrary".
    auto between = [](const std::string& text, const std::string& tag, size_t& start, size_t& end)
    {
        start = text.find("<" + tag + ">");
        if (start == std::string::npos) return false;
        end = text.find("</" + tag + ">", start);
        return end != std::string::npos;
    };
    size_t start = 0, end = 0;
    if (!between(document, "PresetPlugState", start, end)) return {};
    // Offsets count from the start of the opening tag, so its 17 characters are skipped to reach
    // the contents.
    const size_t open = std::string("<PresetPlugState>").size();
    std::string state = document.substr(start + open, end - start - open);
    std::string library;
    if (between(state, "SampleLibrary", start, end))
    {
        const size_t tag = std::string("<SampleLibrary>").size();
        library = state.substr(start + tag, end - start - tag);
        // The closing tag is one character longer than the opening tag's 15, so end + 15 + 1
        // reaches just past "</SampleLibrary>" and the whole element is removed.
        state.erase(start, end + tag + 1 - start);
    }
    // CompareSlot is always 0, and the state goes into StateA; a document without samples gets an
    // empty SampleLibrary.
    return "<CompareSlot>0</CompareSlot><SampleLibrary>" + library + "</SampleLibrary><StateA>" + state +
           "</StateA>";
}

// Rewrites the length prefix and text of a state, keeping any bytes that followed the old text. A
// state of 4 + 10 + 6 bytes given a 25-byte text becomes 4 + 25 + 6 = 35 bytes. The checks are the
// same as StateText's, and on failure the state is left unchanged.
bool ReplaceStateText(std::vector<uint8_t>& state, const std::string& text)
{
    int32_t length = 0;
    if (state.size() < sizeof length) return false;
    std::memcpy(&length, state.data(), sizeof length);
    if (length < 0 || static_cast<size_t>(length) > state.size() - sizeof length) return false;
    std::vector<uint8_t> replaced(sizeof length);
    // The length is written in host byte order, matching how StateText reads it.
    const auto newLength = static_cast<int32_t>(text.size());
    std::memcpy(replaced.data(), &newLength, sizeof newLength);
    replaced.insert(replaced.end(), text.begin(), text.end());
    replaced.insert(replaced.end(),
                    state.begin() + static_cast<long>(sizeof length + static_cast<size_t>(length)),
                    state.end());
    state = std::move(replaced);
    return true;
}

int RunHostCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty())
    {
        err << kUsage;
        return 2;
    }
    const std::string& mode = args[0];
    if (mode == "--help" || mode == "-h")
    {
        out << kUsage;
        return 0;
    }
    // editor is handed every word after it and parses its own options, so kOptions does not
    // constrain it.
    if (mode == "editor") return RunEditor(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    // Each verb's allowed option names. info takes none, and --set is allowed only for render and
    // state.
    static const std::map<std::string, std::vector<std::string>> kOptions = {
        {"info", {}},
        {"render", {"out", "rate", "tempo", "order", "block", "precision", "notes", "length", "set", "state", "preset"}},
        {"state", {"out", "in", "set", "preset"}},
        {"stress", {"rounds", "seed", "presets"}},
    };
    const auto verb = kOptions.find(mode);
    if (verb == kOptions.end())
    {
        err << "pelvonar-host: unknown command \"" << mode << "\"\n" << kUsage;
        return 2;
    }
    const Options o = ParseOptions(args, 1, mode, verb->second);
    if (!o.error.empty())
    {
        err << "pelvonar-host: " << o.error << "\n" << kUsage;
        return 2;
    }
    if (mode == "info") return RunInfo(o, out, err);
    if (mode == "render") return RunRender(o, out, err);
    if (mode == "state") return RunState(o, out, err);
    // Only stress is left once the other verbs have returned.
    return RunStress(o, out, err);
}

// Reads a whole file in binary. Returns false if the file cannot be opened or a read fails.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    // Cleared first, so the result holds only this file's bytes.
    bytes.clear();
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    // A state of hundreds of megabytes is read in a few large blocks into storage of its size, not
    // a byte at a time into a vector that grows. A file whose size is unknown (a pipe) or changes
    // while it is read is read to its end in blocks all the same.
    constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // A 3 MiB file is reserved at 3 MiB and read in one block. The size is only a hint: if it
    // cannot be found, nothing is reserved and reading falls back to 1 MiB blocks.
    if (!error && size < bytes.max_size()) bytes.reserve(static_cast<std::size_t>(size));
    while (f.peek() != std::ifstream::traits_type::eof())
    {
        const std::size_t at = bytes.size();
        // Reads into the reserved room first; once that is full, a further 1 MiB is added, so a
        // file that grows past its measured size is still read to its end.
        const std::size_t room = bytes.capacity() > at ? bytes.capacity() - at : kBlockBytes;
        bytes.resize(at + room);
        f.read(reinterpret_cast<char*>(bytes.data() + at), static_cast<std::streamsize>(room));
        // gcount trims away the part of the block that the read did not fill, so bytes never holds
        // padding at its end.
        bytes.resize(at + static_cast<std::size_t>(f.gcount()));
        if (f.bad()) return false;
    }
    return !f.bad();
}

// Takes the instance's current state, replaces its text with the preset's host text, and sets it
// back. Any bytes after the text therefore come from the instance, not from the document.
bool LoadPresetDocument(PluginInstance& plug, const std::string& document)
{
    std::vector<uint8_t> state;
    const std::string text = PresetDocumentToHostText(document);
    return !text.empty() && plug.GetState(state) == kResultOk && ReplaceStateText(state, text) &&
           plug.SetState(state) == kResultOk;
}

} // namespace ZADRIX::Host
