// The state on its own: the parts of an instance it reads and writes, a device chain that keeps
// its stored text, and a plug-in that records what is sent to the host.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "devices/samples/sample_library.h"
#include "foundation/program_globals.h"
#include "foundation/storage.h"
#include "foundation/text_utils.h"
#include "framework/graphics/ig_editor_delegate.h"
#include "framework/shell/iplug_api_base.h"
#include "plugin/engine/host_parameters.h"
#include "plugin/engine/idle_queue.h"
#include "plugin/engine/note_envelope_sync.h"
#include "plugin/engine/playback_engine.h"
#include "state/instrument_state.h"
#include "state/stored_text.h"
#include "ui/hub.h"
#include "ui/layout_manager.h"
#include "ui/tool_tips.h"

namespace ZADRIX::test
{

using Item = StorageProcessor::StorageItem;

// A chain that keeps every device element as it was stored and records what the state asks of it.
class TextChain : public StoredChain
{
  public:
    std::string DevicesToString() const override { return MakeStorageString("QX-Devices", Devices); }
    void StringToDevices(const std::string& text, const Item* item) override
    {
        ++Loads;
        if (BeforeLoad) BeforeLoad();
        if (!item) LastTopLevelText = text;
        const Item root = item ? Item() : Item(text, "");
        Devices.clear();
        // As the chain keeps devices it cannot build: well formed, so they read back as they were.
        for (const auto& child : (item ? *item : root).children)
        {
            const std::string device = child->GetValue(text, true, false);
            if (IsDeviceTag(child->GetTagName()) && IsWellFormedTagText(device)) Devices += device;
        }
    }
    std::vector<OscillatorPitch> OscillatorPitches() const override { return Oscillators; }
    void SetOscillatorsPhaseStart(double fraction, bool inverted) override
    {
        PhaseStarts.push_back({fraction, inverted});
    }
    std::string EditedWaveToString() override { return EditedWave; }
    void StringToEditedWave(const std::string& text) override { EditedWave = text; }

    static bool IsDeviceTag(const std::string& tag)
    {
        for (const char* t : {"QX-OSC", "QX-WD", "QX-WS", "QX-ENV", "QX-EQ", "QX-SMPLR", "QX-PTCH", "QX-SAT",
                              "QX-CLIP", "QX-DIST", "QX-TOOL", "QX-ROOM", "QX-DSPR", "QX-MB", "QX-FILT"})
            if (tag == t) return true;
        return false;
    }

    std::string Devices;          // the device elements, one after the other
    std::string EditedWave;       // the wave designer's record, kept as stored
    std::string LastTopLevelText; // the text of the last load without an element
    int Loads = 0;
    std::function<void()> BeforeLoad; // runs at the start of every load
    std::vector<OscillatorPitch> Oscillators;
    struct PhaseStart
    {
        double Fraction;
        bool Inverted;
    };
    std::vector<PhaseStart> PhaseStarts;
};

// The six host parameters on a plug-in base that logs what goes to the host and applies changes
// to the instrument's parameter handler, as the plug-in class does.
class RecordingPlug : public IPlugAPIBase
{
  public:
    static Config MakeConfig()
    {
        Config c;
        c.nParams = kNumPelvonarParams;
        c.plugDoesChunks = true;
        c.plugWidth = 1200;
        c.plugHeight = 500;
        return c;
    }

    explicit RecordingPlug(HostParameters& parameters) : IPlugAPIBase(MakeConfig()), Parameters(parameters)
    {
        SetSizeConstraints(400, 3600, 166, 1500);
        Parameters.InitParams(*this);
        // Makes this thread the host's main thread, so notifications go out at once (the rig's
        // calls stand for an idle pass on the host's run loop: Turn).
        StartIdle();
        StopIdle();
    }

    void OnParamChange(int paramIdx, EParamSource, int) override
    {
        Changed.push_back(paramIdx);
        Parameters.OnParamChange(paramIdx);
    }
    // Changes the instrument made to one parameter.
    int ChangesOf(int param) const
    {
        return static_cast<int>(std::count(Changed.begin(), Changed.end(), param));
    }

    struct Sent
    {
        int Kind;
        int Param;
        double Value;
    };
    int DirtyMarks() const
    {
        int n = 0;
        for (const Sent& s : Log)
            if (s.Kind == HostNotification::kSetDirty) ++n;
        return n;
    }

    std::vector<Sent> Log;
    std::vector<int> Changed;
    HostParameters& Parameters;
    RunLoopTurn Turn;

  protected:
    void SendToHost(const HostNotification& n) override { Log.push_back({n.kind, n.paramIdx, n.value}); }
};

// HOME and the XDG configuration point at a fresh temporary folder while it lives.
struct TempHome
{
    TempHome()
    {
        Path = std::filesystem::temp_directory_path() /
               ("pelvonar-state-" + std::to_string(::getpid()) + "-" + std::to_string(++Counter()));
        std::filesystem::remove_all(Path);
        std::filesystem::create_directories(Path);
        Save("HOME", OldHome);
        Save("XDG_CONFIG_HOME", OldConfig);
        setenv("HOME", Path.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    ~TempHome()
    {
        Restore("HOME", OldHome);
        Restore("XDG_CONFIG_HOME", OldConfig);
        std::error_code ec;
        std::filesystem::permissions(Documents(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(Path, ec);
    }
    std::filesystem::path Documents() const { return Path / "Documents"; }

    static int& Counter()
    {
        static int n = 0;
        return n;
    }
    static void Save(const char* name, std::optional<std::string>& into)
    {
        if (const char* v = std::getenv(name)) into = v;
    }
    static void Restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

    std::filesystem::path Path;
    std::optional<std::string> OldHome, OldConfig;
};

// One instance's state and the parts it reaches, at 48 kHz and 120 beats per minute.
struct StateRig
{
    // The framework processor as a host set it up at 48 kHz: the engine's transport follower reads
    // its rate and starts at its 120 beats per minute, and the lengths of the settings are made at
    // them.
    struct At48k : IPlugProcessor
    {
        At48k() { mSampleRate = 48000.0; }
    };

    explicit StateRig(bool construct = true)
    {
        engine.Sync.SetProcessor(&processor, false);
        hub.Sync = &engine.Sync;
        settings.ViewLoop = ViewLoopLengths(engine.Sync.Timing(), 440.0);
        hub.PlugAPI = &plug;
        hub.EditorDelegate = &plug; // the plug-in is its own editor delegate
        envelope.Host = &plug;
        hub.Idle = &idle;
        hub.LayoutMan = std::make_unique<LayoutManager>(&hub);
        hub.Tips = std::make_unique<ToolTips>(&hub, "ToolTips");
        engine.Limiter.store(true);
        parameters.Ready.store(true);
        // As the instance starts: the envelope's knobs and points show the host's values.
        for (int k = kParamAttack; k <= kParamRelease; ++k)
            envelope.OnHostEnvelopeParam(
                k, NormalisedParameter(kHostParameters[static_cast<size_t>(k)], parameters.Value(k)));
        if (construct) state.Construct();
    }

    std::string Whole() { return state.SaveState(kWholeStateText); }

    PlaybackEngine engine;
    At48k processor;
    HostParameters parameters{engine};
    NoteEnvelopeSync envelope{engine.Envelope, engine.ShapeValues};
    IdleQueue idle;
    RecordingPlug plug{parameters};
    Hub hub;
    InstrumentSettings settings;
    SampleLibrary samples;
    TextChain chain;
    InstrumentState state{{settings, hub, parameters, engine, envelope, samples, chain}};
};

// The value of the first element of a tag anywhere in text; none when it is not there.
inline std::optional<std::string> ValueOf(const std::string& text, const std::string& tag)
{
    const Item root(text, "");
    const Item* item = root.GetSIByTag(tag, true);
    if (!item || item == &root)
    {
        // GetSIByTag counts an empty element as missing; so does this helper unless the tags are there.
        if (text.find("<" + tag + "></" + tag + ">") != std::string::npos) return std::string();
        return std::nullopt;
    }
    return item->GetValue(text, false, false);
}

// The tags of text's top-level elements, in order.
inline std::vector<std::string> TopLevelTags(const std::string& text)
{
    const Item root(text, "");
    std::vector<std::string> tags;
    for (const auto& child : root.children)
        tags.push_back(child->GetTagName());
    return tags;
}

// A sample of n frames whose values follow from seed, added to the library; its identifier.
inline std::string AddSample(SampleLibrary& library, int n, double seed, const std::string& name = "s.wav")
{
    std::vector<double> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        left[static_cast<size_t>(i)] = std::sin(seed * (i + 1));
        right[static_cast<size_t>(i)] = std::cos(seed * (i + 1)) * 0.5;
    }
    return library.AddSampleToLibrary(name, 48000.0, left, right)->UniqueID;
}

} // namespace ZADRIX::test
