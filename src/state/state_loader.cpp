// Reading a state text back into the running instrument, with the older forms of the text. An
// element the text lacks leaves its value as it is; a value that is not a usable number counts as
// missing; numbers are kept within the ranges their controls offer. The loads themselves (their order,
// their guard, the undo step and the publication after them) are instrument_state.cpp's, which reads
// through these; nothing here calls back into it.
#include "state/instrument_state.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "devices/samples/sample_library.h"
#include "foundation/files.h"
#include "foundation/number_text.h"
#include "foundation/text_utils.h"
#include "framework/graphics/ig_editor_delegate.h"
#include "framework/shell/iplug_api_base.h"
#include "plugin/engine/host_parameters.h"
#include "plugin/engine/idle_queue.h"
#include "plugin/engine/note_envelope_sync.h"
#include "plugin/engine/playback_engine.h"
#include "state/load_dumps.h"
#include "state/stored_text.h"
#include "ui/hub.h"
#include "ui/tool_tips.h"

namespace ZADRIX
{

using Item = StorageProcessor::StorageItem;

namespace
{
// The element's own value of a direct child; none when the child is missing or empty.
std::optional<std::string> Text(const Item& root, const std::string& text, const char* tag)
{
    const Item* item = root.GetSIByTag(tag, false);
    if (!item || item == &root) return std::nullopt;
    return item->GetValue(text, false, false);
}

// A part kept as it is and written back inside its element later; none when it would not read back
// as itself.
std::optional<std::string> KeptText(const Item& root, const std::string& text, const char* tag)
{
    std::optional<std::string> value = Text(root, text, tag);
    if (value && !IsWellFormedTagText(*value)) return std::nullopt;
    return value;
}

// A direct child's value as a finite number; none when missing, empty or not a number.
std::optional<double> Number(const Item& root, const std::string& text, const char* tag)
{
    const std::optional<std::string> value = Text(root, text, tag);
    double v = 0.0;
    if (!value || !TryStringToDouble(*value, v) || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<bool> On(const Item& root, const std::string& text, const char* tag)
{
    const std::optional<double> v = Number(root, text, tag);
    if (!v) return std::nullopt;
    return *v != 0.0;
}

// A number kept within [lo, hi] before it becomes an int.
int ClampedInt(double v, int lo, int hi)
{
    return static_cast<int>(std::trunc(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi))));
}

// The browser's folder rule: the path when it is a folder, else the old folder when that still is
// one, else the Documents folder.
void SetBrowserFolder(std::string& folder, const std::string& path)
{
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_directory(path, ec))
        folder = path;
    else if (folder.empty() || !std::filesystem::is_directory(folder, ec))
        folder = getDocumentsDir();
}

// The element whose device elements a work state's chain is read from: its "QX-Devices", or, in the
// older form that keeps them beside its "NoteEnvelope", the state itself; null in the oldest form,
// which holds no chain.
const Item* DeviceGroup(const Item& root)
{
    if (const Item* devices = root.GetSIByTag("QX-Devices", false); devices && devices != &root)
        return devices;
    if (root.GetSIByTag("NoteEnvelope", false)) return &root;
    return nullptr;
}

// The samples the library will hold when a load reads the waves of its sound: those it holds now,
// and those of the library element the load brings first whose content is named as they are stored.
// Samples are named by their content, so a stored name alone proves nothing: a sample that names a
// missing wave is read to see whether it is that wave's, once.
class SamplesAfterLoad
{
  public:
    SamplesAfterLoad(SampleLibrary& library, const Item* brought, const std::string& text)
        : Library(library), Brought(brought), Text(text)
    {
        for (const auto& sample : library.Samples)
            if (sample) Answers.emplace(sample->UniqueID, true);
    }

    bool Holds(const std::string& id)
    {
        if (const auto known = Answers.find(id); known != Answers.end()) return known->second;
        if (Brought && !Indexed)
            // The direct sample elements, which every load of a library takes, by their stored names.
            for (const auto& child : Brought->children)
                if (child && child->tag == "<Sample>" && child->GetValueLength(false) > 0)
                    Named.emplace(StoredSampleID(*child, Text), child.get());
        Indexed = true;
        bool holds = false;
        for (auto [at, end] = Named.equal_range(id); at != end && !holds; ++at)
            holds = Library.ItemToSample(*at->second, Text).UniqueID == id;
        Answers.emplace(id, holds);
        return holds;
    }

  private:
    SampleLibrary& Library;
    const Item* Brought;
    const std::string& Text;
    std::unordered_map<std::string, bool> Answers;
    std::unordered_multimap<std::string, const Item*> Named;
    bool Indexed = false;
};
} // namespace

LoadState_State::LoadState_State(std::string text, StateSections sections, bool comingFromUndoRedo)
    : Storage(std::move(text)), SI(Storage, ""), Interface(sections.Interface), Preset(sections.Preset),
      SampleLibrary(sections.SampleLibrary), ComingFromUndoRedo(comingFromUndoRedo)
{
}

LoadState_State::LoadState_State(std::string text, StorageProcessor::StorageItem parsed,
                                 StateSections sections, bool comingFromUndoRedo)
    : Storage(std::move(text)), SI(std::move(parsed)), Interface(sections.Interface), Preset(sections.Preset),
      SampleLibrary(sections.SampleLibrary), ComingFromUndoRedo(comingFromUndoRedo)
{
}

const StorageProcessor::StorageItem&
InstrumentState::WorkStateRoot(const StorageProcessor::StorageItem& loaded)
{
    // A whole preset file loads as the state it carries.
    const Item* preset = loaded.GetSIByTag(std::string(kPresetStateTag), true);
    return preset ? *preset : loaded;
}

void InstrumentState::LoadInterfaceFirstPart(const Item& root, const std::string& text)
{
    InstrumentSettings& st = Parts.Settings;
    // Before the work state: the work-area length is read at this pitch.
    if (const auto pitch = Number(root, text, "ConcertPitch"); pitch && Parts.HubRef.Globals)
        Parts.HubRef.Globals->ConcertPitch = std::clamp(*pitch, 400.0, 500.0);
    if (const auto folder = Text(root, text, "PresetsRootFolder"))
        SetBrowserFolder(st.PresetsRootFolder, *folder);
    if (const auto folder = Text(root, text, "PresetsCurrentFolder"))
        SetBrowserFolder(st.PresetsCurrentFolder, *folder);
}

void InstrumentState::LoadWorkState(const LoadState_State& load, const Item& root)
{
    // A text without a single element holds no work state; reading it would switch the envelope
    // off and replace the chain by the oldest form's defaults.
    if (root.children.empty()) return;
    InstrumentSettings& st = Parts.Settings;
    const std::string& text = load.Storage;

    st.SidePanelOpen = false;
    if (const auto record = KeptText(root, text, "WorkPreset")) st.WorkPresetRecord = *record;
    if (const Item* adjuster = root.GetSIByTag("DrawAdjusterMaster", false); adjuster && adjuster != &root)
        st.DrawAdjusterMaster.StringToDrawAdjuster(*adjuster, text);
    if (const Item* length = root.GetSIByTag("ViewLoopLength", false); length && length != &root)
        LoadViewLoopLength(*length, text);

    // The host's own restore sets the envelope's host parameters itself.
    if (const Item* envelope = root.GetSIByTag("NoteEnvelope", false); envelope && envelope != &root)
        Parts.Envelope.StringToNoteEnvelope(*envelope, text, !load.HostStateRestore);
    else
        Parts.Envelope.SetOnOff(false);

    LoadDeviceChain(load, root);
    LoadGlobalPhase(root, text);
    if (const auto edited = KeptText(root, text, "WaveDesignerEditState"))
        Parts.Chain.StringToEditedWave(*edited);

    st.SidePanelOpen = false;
    if (const Item* port = root.GetSIByTag("CDC-ViewPort", false); port && port != &root)
        st.ChainViewPort.StringToViewPort(*port, text);
    if (const Item* port = root.GetSIByTag("WTD-ViewPort", false); port && port != &root)
        st.WaveDesignerViewPort.StringToViewPort(*port, text);
}

void InstrumentState::LoadViewLoopLength(const Item& item, const std::string& text)
{
    ViewLoopLengths& loop = Parts.Settings.ViewLoop;
    const double pitch = ConcertPitch();
    const HostTiming timing = HubTiming(&Parts.HubRef);
    const std::string v = item.GetValue(text, false, false);

    auto typeFrom = [](double number) { return ClampedInt(number, INT_MIN, INT_MAX); };
    int type = SampleLengthMod::kInvalid;
    if (v.find("<SLM>") != std::string::npos && v.find("</SLM>") != std::string::npos)
    {
        const std::vector<double> n = StringToDoubleVector(GetStringBetween(v, "<SLM>", "</SLM>"));
        if (n.size() >= 2 && std::isfinite(n[1])) type = typeFrom(n[1]);
    }
    else if (v.find("<SLMOD>") != std::string::npos)
    {
        const std::vector<std::string> parts =
            SeperateString(GetStringBetween(v, "<SLMOD>", "</SLMOD>"), "|");
        double n = 0.0;
        if (parts.size() >= 2 && TryStringToDouble(parts[1], n) && std::isfinite(n)) type = typeFrom(n);
    }
    else
        type = SampleLengthMod().GetInputType(v);

    SampleLengthMod length;
    for (const SampleLengthMod& selector : loop.Selectors)
        if (selector.Type == type)
        {
            length = selector;
            break;
        }
    // A stored form the length refuses (a piece missing or unreadable) leaves it without a number,
    // and the work area keeps its length.
    length.Length = std::numeric_limits<double>::quiet_NaN();
    const bool tagged = item.GetSIByTag("SLM", false) || item.GetSIByTag("SLMOD", false);
    if (tagged)
        length.SetStorage(v, timing, static_cast<float>(pitch));
    else
    {
        length.Text = v;
        length.UpdateStringAndSampleLength(timing, pitch);
    }
    if (std::isfinite(length.Length)) loop.SetWorkAreaLength(length.Length, type, timing, pitch);
}

void InstrumentState::LoadDeviceChain(const LoadState_State& load, const Item& root)
{
    const std::string& text = load.Storage;
    const Item* group = DeviceGroup(root);
    if (!group)
    {
        // Neither element: the text is of the oldest form, from before device chains, whatever
        // else it holds (a text without any element never gets here).
        ConvertOldestForm(load, root);
    }
    else if (group == &root)
    {
        // The devices stand beside the envelope, in the element being loaded; for a bare text
        // that is the whole text, for a preset file or a host's slot the element inside it.
        Parts.Chain.StringToDevices(text, root.start < 0 ? nullptr : &root);
    }
    else
        Parts.Chain.StringToDevices(text, group);
}

InstrumentState::LoadBounds InstrumentState::ChainFits(const Item& loaded, const std::string& text,
                                                       const Item* library) const
{
    LoadBounds bounds;
    const Item* group = DeviceGroup(WorkStateRoot(loaded));
    if (!group) return bounds;
    const std::size_t bound = Parts.Chain.MaxDevices();
    const std::size_t devices = bound == 0 ? 0 : Parts.Chain.CountStoredDevices(*group, bound);
    bounds.DevicesFit = devices <= bound;
    bounds.NestedTooDeep = devices == StoredDeviceTally::kBeyondNesting;
    if (!bounds.DevicesFit) return bounds;
    SamplesAfterLoad known(Parts.Samples, library, text);
    bounds.Designer = Parts.Chain.CountStoredDesignerWork(
        *group, text, [&known](const std::string& id) { return known.Holds(id); });
    return bounds;
}

void InstrumentState::ConvertOldestForm(const LoadState_State& load, const Item& root)
{
    InstrumentSettings& st = Parts.Settings;
    const std::string& text = load.Storage;
    auto find = [&root](const char* tag) -> const Item*
    {
        const Item* item = root.GetSIByTag(tag, true);
        return item == &root ? nullptr : item;
    };
    auto value = [&](const Item* item) { return item->GetValue(text, false, false); };

    st.DrawAdjusterMaster.IsOn = true;
    st.DrawAdjusterMaster.ModeA = true;
    st.DrawAdjusterMaster.OnWeight = kMasterDrawWeightDefault;

    const Item* phase = find("PhaseStartPerc");
    const Item* inverted = find("PhaseStartInverted");
    double number = 0.0;
    if (phase && TryStringToDouble(value(phase), number) && std::isfinite(number))
        st.GPhaseStartPerc = number;
    if (inverted && TryStringToDouble(value(inverted), number) && std::isfinite(number))
        st.GPhaseStartInverted = number != 0.0;

    std::string osc = MakeStorageString("DSP-Gain", "0");
    if (const Item* key = find("KBStartNote")) osc += MakeStorageString("KBStartNote", value(key));
    if (const Item* pitch = find("FrequencySplineChain"))
        osc += MakeStorageString("BezierChain", value(pitch));
    if (phase) osc += MakeStorageString("PhaseStartPerc", NumToString(st.GPhaseStartPerc, 16, true));
    if (inverted) osc += MakeStorageString("PhaseStartInverted", NumToString(st.GPhaseStartInverted));

    std::string env = MakeStorageString("DSP-Mix", "1");
    if (const Item* gain = find("GainSplineChain")) env += MakeStorageString("BezierChain", value(gain));

    // The initial sound keeps its equaliser curve as "EQSplineChain".
    std::string eq = MakeStorageString("DSP-Mix", "1");
    const Item* eqCurve = find("EQSpline");
    if (!eqCurve) eqCurve = find("EQSplineChain");
    if (eqCurve) eq += MakeStorageString("EQ", MakeStorageString("EQ-Chain", value(eqCurve)));

    const std::string chain =
        MakeStorageString("QX-OSC", MakeStorageString("Children", MakeStorageString("QX-EQ", eq) +
                                                                      MakeStorageString("QX-ENV", env)) +
                                        osc);
    Parts.Chain.StringToDevices(chain, nullptr);
}

void InstrumentState::LoadGlobalPhase(const Item& root, const std::string& text)
{
    InstrumentSettings& st = Parts.Settings;
    st.UseGlobalPhase = false;
    const bool use = On(root, text, "UseGlobalPhase").value_or(false);
    if (const auto perc = Number(root, text, "GPhaseStartPerc")) st.GPhaseStartPerc = *perc;
    if (const auto inverted = On(root, text, "GPhaseStartInverted")) st.GPhaseStartInverted = *inverted;
    // A stored global override becomes every oscillator's own setting.
    if (use) Parts.Chain.SetOscillatorsPhaseStart(st.GPhaseStartPerc, st.GPhaseStartInverted);
}

void InstrumentState::LoadInterfaceSecondPart(const LoadState_State& load, const Item& root)
{
    InstrumentSettings& st = Parts.Settings;
    Hub& hub = Parts.HubRef;
    const std::string& text = load.Storage;
    IPlugAPIBase* api = hub.PlugAPI;

    if (const auto value = Text(root, text, "LoadFactoryPresets"))
    {
        const std::vector<double> n = StringToDoubleVector(*value);
        if (!n.empty() && std::isfinite(n[0]))
            st.FactoryPresetMode = n[0] == 0.0 ? 0 : (n.size() >= 2 && n[1] == 1.0 ? 2 : 1);
    }
    if (const auto on = On(root, text, "PlayPresetOnClick")) st.PlayPresetOnClick = *on;
    if (const auto on = On(root, text, "MenuIsPinned")) st.MenuIsPinned = *on;
    if (const auto on = On(root, text, "InvertZoom")) st.InvertZoom = *on;
    if (const auto on = On(root, text, "MouseWheelZoom")) st.MouseWheelZoom = *on;
    if (const auto speed = Number(root, text, "MouseWheelZoomSpeed"))
        st.MouseWheelZoomSpeed = ClampedInt(*speed, 1, 100);
    if (const auto path = Text(root, text, "DefaultSampleBrowserPath")) st.DefaultSampleBrowserPath = *path;
    if (const auto mode = Number(root, text, "DefaultSampleLengthAdaption"))
        st.DefaultSampleLengthAdaption = ClampedInt(*mode, 0, 2);
    if (const auto strokes = Number(root, text, "StrokeFill")) st.DrawAdjusterMaster.ModeA = *strokes == 0.0;
    if (const auto scale = Number(root, text, "ShowScale")) st.ShowScale = ClampedInt(*scale, 0, 1) != 0;
    if (const auto on = On(root, text, "ShowGrid")) st.ShowGrid = *on;
    if (const auto on = On(root, text, "AutomaticScaling")) st.AutomaticScaling = *on;
    if (const auto grid = Text(root, text, "GridSize"))
    {
        // Two finite, positive numbers; anything else would make a grid step of zero, a negative
        // or an endless one.
        const std::vector<double> n = StringToDoubleVector(*grid);
        if (n.size() == 2 && std::isfinite(n[0]) && std::isfinite(n[1]) && n[0] > 0.0 && n[1] > 0.0)
        {
            const size_t first = grid->find_first_not_of(" \t\r\n");
            st.GridSize = {n[0], n[1], first != std::string::npos && (*grid)[first] == '~'};
        }
    }
    if (const auto pitch = Number(root, text, "ConcertPitch"); pitch && hub.Globals)
        hub.Globals->ConcertPitch = std::clamp(*pitch, 400.0, 500.0);
    if (const auto scaling = Number(root, text, "UIScaling"))
        st.UIScaling = static_cast<float>(std::clamp(*scaling, 1.0, 1.5));
    if (const auto on = On(root, text, "ShowToolTips"); on && hub.Tips) hub.Tips->Enabled = *on;
    if (const auto on = On(root, text, "KeySnap")) st.KeySnap = *on;

    if (const auto on = On(root, text, "LoadPlugWindowSizeFromPluginState"))
        st.LoadPlugWindowSizeFromPluginState = *on;
    if (const auto size = Text(root, text, "PlugWindowSize");
        size && st.LoadPlugWindowSizeFromPluginState && hub.EditorDelegate)
    {
        const std::vector<std::string> parts = SeperateString(*size, "x");
        double w = 0.0, h = 0.0;
        if (parts.size() == 2 && TryStringToDouble(parts[0], w) && TryStringToDouble(parts[1], h) &&
            std::isfinite(w) && std::isfinite(h))
        {
            IGEditorDelegate& editor = *hub.EditorDelegate;
            const ISizeConstraints& limits = editor.GetSizeConstraints();
            const int width = ClampedInt(w, limits.mMinWidth, limits.mMaxWidth);
            const int height = ClampedInt(h, limits.mMinHeight, limits.mMaxHeight);
            if (EditorResize && hub.Idle)
            {
                // The editor opens at the stored size; an open one is resized once its window is
                // attached. One pending resize is enough, however many loads come meanwhile.
                editor.SetEditorSize(width, height);
                auto& stack = hub.Idle->OnIdleFuncStack;
                if (std::find(stack.begin(), stack.end(), EditorResize) == stack.end())
                    stack.push_back(EditorResize);
            }
            else if (editor.GetUI())
                editor.EditorResizeFromUI(width, height, true);
            else
                editor.SetEditorSize(width, height);
        }
    }

    if (const auto gain = Number(root, text, "GainAdjust");
        gain && *gain >= 0.0 && !load.HostStateRestore && api)
    {
        // The gain's one store is host parameter 0; an exact 0 is the quietest gain there is.
        const double db = 20.0 * std::log10(*gain == 0.0 ? 1e-16 : *gain);
        const HostParameterSpec& spec = kHostParameters[kParamGain];
        api->SendParameterValueFromUI(kParamGain,
                                      std::clamp((db - spec.Min) / (spec.Max - spec.Min), 0.0, 1.0));
    }
    if (const auto on = On(root, text, "Limiter")) Parts.Engine.Limiter.store(*on);
    if (const auto velocity = Number(root, text, "Velocity"))
    {
        // The host's own restore brought the parameter's value with the text: that value stands.
        // Any other load sets it, and the host's next value is answered with the loaded one.
        HostParameters& params = Parts.Parameters;
        if (!load.HostStateRestore)
        {
            const double whole = std::trunc(std::clamp(*velocity, 0.0, 100.0));
            params.VelocitySensitivityPercent.store(whole);
            if (api) api->SetParameterValue(kParamVelocitySensitivity, whole / 100.0);
            params.IgnoreNextVelocityParam.store(true);
        }
    }
    if (const auto on = On(root, text, "ShowFreqLabels")) st.ShowFreqLabels = *on;
    if (const auto size = Number(root, text, "LabelSize")) st.LabelSize = std::clamp(*size, 0.5, 1.5);
    if (const auto on = On(root, text, "LengthMode")) st.KeepLength = *on;
    if (const auto on = On(root, text, "AdvancedOscViews")) st.AdvancedOscViews = *on;
}

} // namespace ZADRIX
