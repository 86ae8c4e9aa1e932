// The whole-instrument state text: the interface section, the work state and the sample library,
// each element always written, in a fixed order.
#include "state/instrument_state.h"

#include <cmath>
#include <unordered_set>
#include <vector>

#include "devices/samples/sample_library.h"
#include "foundation/number_text.h"
#include "framework/graphics/ig_editor_delegate.h"
#include "plugin/engine/host_parameters.h"
#include "plugin/engine/note_envelope_sync.h"
#include "plugin/engine/playback_engine.h"
#include "ui/hub.h"
#include "ui/tool_tips.h"

namespace ZADRIX
{

namespace
{
// The form for values read back as real numbers, such as pitch, gain, phase and label size.
std::string Real(double value)
{
    return NumToString(value, 16, true);
}

// Options held by two-state buttons are stored as their state.
std::string ButtonState(bool on)
{
    return on ? "1" : "0";
}
} // namespace

// Appends the asked-for sections in a fixed order (interface, then work state, then sample
// library); a section not asked for adds nothing, so kWorkStateText yields only the work state's
// elements.
std::string InstrumentState::SaveState(StateSections sections)
{
    InstrumentSettings& st = Parts.Settings;
    Hub& hub = Parts.HubRef;
    std::string text;
    auto add = [&text](const char* tag, const std::string& value) { text += MakeStorageString(tag, value); };

    if (sections.Interface)
    {
        const int mode = st.FactoryPresetMode;
        const IGEditorDelegate* editor = hub.EditorDelegate;
        // Without an editor the stored window size is 1200x500.
        const float width = editor ? static_cast<float>(editor->GetEditorWidth()) : 1200.f;
        const float height = editor ? static_cast<float>(editor->GetEditorHeight()) : 500.f;
        add("PresetsRootFolder", StorageSafeText(st.PresetsRootFolder));
        add("PresetsCurrentFolder", StorageSafeText(st.PresetsCurrentFolder));
        add("PlayPresetOnClick", ButtonState(st.PlayPresetOnClick));
        // The mode is stored as two flags: mode 0 gives "0|0", 1 gives "1|0", 2 gives "1|1"; the
        // loader reads a first 0 as mode 0, a second 1 as mode 2, else mode 1.
        add("LoadFactoryPresets", NumToString(mode != 0 ? 1 : 0) + "|" + NumToString(mode == 2 ? 1 : 0));
        add("MenuIsPinned", NumToString(st.MenuIsPinned));
        add("InvertZoom", NumToString(st.InvertZoom));
        add("MouseWheelZoom", NumToString(st.MouseWheelZoom));
        add("MouseWheelZoomSpeed", NumToString(st.MouseWheelZoomSpeed));
        add("DefaultSampleBrowserPath", StorageSafeText(st.DefaultSampleBrowserPath));
        add("DefaultSampleLengthAdaption", NumToString(st.DefaultSampleLengthAdaption));
        add("ShowScale", NumToString(st.ShowScale));
        add("ShowGrid", NumToString(st.ShowGrid));
        add("AutomaticScaling", NumToString(st.AutomaticScaling));
        add("GridSize", BreakToString(st.GridSize));
        // 440 when the hub has no globals; the loader clamps this to 400–500.
        add("ConcertPitch", Real(ConcertPitch()));
        add("UIScaling", NumToString(st.UIScaling, 16, true));
        add("ShowToolTips", NumToString(hub.Tips ? hub.Tips->Enabled : true));
        add("KeySnap", ButtonState(st.KeySnap));
        add("PlugWindowSize", NumToString(width, 0, false) + "x" + NumToString(height, 0, false));
        add("LoadPlugWindowSizeFromPluginState", NumToString(st.LoadPlugWindowSizeFromPluginState));
        // The gain parameter is in decibels and is stored as a linear factor: -6 dB gives
        // 10^(-0.3), about 0.501. The loader turns it back with 20·log10 and scales it into the
        // parameter's range.
        add("GainAdjust", Real(std::pow(10.0, Parts.Parameters.Value(kParamGain) / 20.0)));
        add("Limiter", NumToString(Parts.Engine.Limiter.load()));
        // Stored as the parameter's value; the loader clamps it to 0–100 and drops the fraction.
        add("Velocity", Real(Parts.Parameters.Value(kParamVelocitySensitivity)));
        add("ShowFreqLabels", NumToString(st.ShowFreqLabels));
        add("LabelSize", Real(st.LabelSize));
        add("LengthMode", ButtonState(st.KeepLength));
        add("AdvancedOscViews", NumToString(st.AdvancedOscViews));
    }

    std::string devices;
    if (sections.Preset)
    {
        // The chain's text goes after NoteEnvelope; the loader takes the envelope's presence as
        // the sign that the devices stand in this element.
        devices = Parts.Chain.DevicesToString();
        add("WorkPreset", st.WorkPresetRecord);
        add("RootNote", GetLowestRootNoteOfAllOscillators());
        add("DrawAdjusterMaster", st.DrawAdjusterMaster.DrawAdjusterToString(-1));
        add("ViewLoopLength", st.ViewLoop.ActiveLength().GetStorage());
        add("UseGlobalPhase", NumToString(st.UseGlobalPhase));
        add("GPhaseStartPerc", Real(st.GPhaseStartPerc));
        add("GPhaseStartInverted", NumToString(st.GPhaseStartInverted));
        add("NoteEnvelope", Parts.Envelope.NoteEnvelopeToString());
        text += devices;
        add("WaveDesignerEditState", Parts.Chain.EditedWaveToString());
        // The view ports are stored as they are with the side panel closed.
        const bool panelOpen = st.SidePanelOpen;
        // Closing the panel for the two writes and restoring it after leaves the live view as it
        // was.
        st.SidePanelOpen = false;
        add("CDC-ViewPort", st.ChainViewPort.ViewPortToString());
        add("WTD-ViewPort", st.WaveDesignerViewPort.ViewPortToString());
        st.SidePanelOpen = panelOpen;
    }

    if (sections.SampleLibrary)
    {
        // Only the samples in use are written, each once, inside one SampleLibrary element;
        // otherwise the library writes its whole text itself.
        if (sections.OnlyUsedSamples)
        {
            // The samples in use, in the order they are found.
            std::string value;
            for (SampleLibrary::Sample* sample : Parts.Chain.SamplesInUse(Parts.Samples))
                value += *Parts.Samples.SampleText(sample);
            add("SampleLibrary", value);
        }
        else
            text += Parts.Samples.LibraryToString();
    }
    return text;
}

std::string InstrumentState::GetLowestRootNoteOfAllOscillators() const
{
    return LowestRootNote(Parts.Chain.OscillatorPitches());
}

// Returns early when every sample is in use, so the slot texts are scanned only when some sample
// is not. The scan's cost is added to cost when it is given.
std::set<std::string> InstrumentState::GetReferencedSampleIDs(SampleNameMatchCost* cost) const
{
    // The samples in use, and every other sample a compare slot's stored state names (found in one
    // pass over each slot, which only a sample not in use asks for).
    std::set<std::string> ids;
    for (const SampleLibrary::Sample* sample : Parts.Chain.SamplesInUse(Parts.Samples))
        ids.insert(sample->UniqueID);
    std::vector<const std::string*> others;
    for (const auto& sample : Parts.Samples.Samples)
        if (!ids.count(sample->UniqueID)) others.push_back(&sample->UniqueID);
    if (others.empty()) return ids;
    SampleNameMatch named;
    // Every slot is scanned, the active one included, whatever its text holds; an empty slot adds
    // nothing.
    for (int slot = 0; slot < ComparePanel.StateCount; ++slot)
        named.Scan(ComparePanel.Slot(slot).SlotText);
    for (const std::string* id : others)
        if (named.Names(*id)) ids.insert(*id);
    if (cost) *cost += named.Cost();
    return ids;
}

// Collects every sample name the undo and redo histories name. A step shared by several histories
// is scanned once, as steps are told apart by their address.
SampleNameSet InstrumentState::SampleNamesInHistory() const
{
    SampleNameSet named;
    std::unordered_set<const std::string*> seen;
    for (const UndoRedo& history : UndoRedoSlots)
        for (const auto& step : history.History)
            if (step && seen.insert(step.get()).second)
                ForEachSampleName(*step,
                                  [&named](std::size_t, std::string_view name) { named.emplace(name); });
    return named;
}

double InstrumentState::ConcertPitch() const
{
    // The default pitch when the hub has no globals, matching the writer's fallback.
    return Parts.HubRef.Globals ? Parts.HubRef.Globals->ConcertPitch : 440.0;
}

} // namespace ZADRIX
