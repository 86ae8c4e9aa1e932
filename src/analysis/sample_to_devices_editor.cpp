// The two panels of Sample to Devices: the status box with its progress bar over the whole editor,
// and the settings table in the left side panel.

#include <algorithm>
#include <cmath>

#include "analysis/analysis_host.h"
#include "analysis/analysis_icons.h"
#include "analysis/panel_mouse.h"
#include "analysis/sample_to_devices.h"
#include "devices/chain/device_manager.h"
#include "devices/effect_common/effect_editor.h"
#include "devices/envelope/envelope_model.h"
#include "devices/oscillator/oscillator_model.h"
#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "theme/palette/palette.h"
#include "ui/hub.h"
#include "ui/plug_master.h"
#include "ui/tables/variable.h"

namespace ZADRIX
{

namespace
{

// Opacity at which a disabled row's layer is drawn back (see the draw pair added in setup below).
constexpr float kDisabledOpacity = 0.4f;

float TextSize(const Hub* hub)
{
    // Falls back to 10 when either the hub or its master is missing, so drawing code can call this
    // before the editor is fully wired.
    return hub && hub->Master ? hub->Master->GetTextSize() : 10.f;
}

// The note of a frequency on the piano-key scale (69 at the concert pitch).
double NoteOf(double hz, double concertPitch)
{
    // Concert pitch over 32 lies five octaves below it, and the +9 places that pitch on the scale;
    // e.g. 440 Hz at pitch 440 gives 12 * log2(32) + 9 = 60 + 9 = 69.
    return 12.0 * std::log2(hz / (concertPitch / 32.0)) + 9.0;
}

} // namespace

// ---------------------------------------------------------------- the status box

void SampleToDevicesStatusGUI::Construct(Hub* hub, SampleToDevices* owner)
{
    // The callbacks registered below capture this and read HubPtr and Owner when they run, so this
    // object must outlive the plane's registered functions.
    HubPtr = hub;
    Owner = owner;
    // A name of its own: the settings panel's node must not be shared with a whole-editor plane.
    StatusPlane.ConstructAndRegister(hub, kName, -1, nullptr, nullptr, nullptr, true);
    StatusPlane.DrawStyleEnabled = false;
    StatusPlane.IgnoreMouse = false;
    // Draw reads Progress and Status from the owner on every pass instead of being told of
    // changes, so the plane is kept dirty to redraw each frame.
    StatusPlane.AlwaysDirty = true;
    StatusPlane.OwnFuncs.Draw.push_back(
        std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT&) { Draw(g); }));
    // On each resize the plane is set again to the whole editor area, so the status box stays
    // centred at every window size.
    StatusPlane.RemoteFuncs.OnResize.push_back(
        std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane& p, const IRECT&)
                                   { p.Layout->SetRect(EditorArea(HubPtr), false); }));
    // While the box is held, a click anywhere on the plane only sets Dismissed; otherwise only a
    // left click inside the status box sets the owner's atomic AbortRequested.
    AddMouse(StatusPlane.OwnFuncs.MouseDown,
             [this](IControl&, Plane& p, const IRECT&, float x, float y, const IMouseMod& mod)
             {
                 // The box is taken down by the idle step, not inside its own mouse event.
                 if (Holding())
                     Dismissed = true;
                 else if (mod.L && StatusBox(p.Rect()).Contains(x, y) && Owner)
                     Owner->AbortRequested.exchange(true);
             });
}

void SampleToDevicesStatusGUI::Attach(IGraphics* g)
{
    // A hold left from an earlier run is cleared, so a newly attached box cancels again; without a
    // graphics context only this state is reset.
    HoldUntil.reset();
    Dismissed = false;
    if (!g) return;
    StatusPlane.Layout->SetRect(EditorArea(HubPtr), false);
    StatusPlane.Attach(g, 1000);
}

void SampleToDevicesStatusGUI::Remove()
{
    // Clearing the hold here as well makes EndHoldIfDue do nothing until HoldAfterAbort sets a new
    // deadline.
    HoldUntil.reset();
    Dismissed = false;
    StatusPlane.Detach();
}

void SampleToDevicesStatusGUI::HoldAfterAbort(std::chrono::steady_clock::duration hold)
{
    // Only an attached box can be held; a dismissal made before this call is forgotten, so the new
    // hold runs until its deadline or the next click.
    if (!IsAttached()) return;
    HoldUntil = std::chrono::steady_clock::now() + hold;
    Dismissed = false;
}

void SampleToDevicesStatusGUI::EndHoldIfDue()
{
    // Without a hold this never removes the box; with one, a click (Dismissed) or the passed
    // deadline removes it, whichever comes first.
    if (HoldUntil && (Dismissed || std::chrono::steady_clock::now() >= *HoldUntil)) Remove();
}

IRECT SampleToDevicesStatusGUI::StatusBox(const IRECT& plane)
{
    // The centre 30% of the plane, with the box width capped at four times that area's height and
    // the box kept at 4:1; e.g. a 1000x600 plane gives a 300x180 centre, w = min(300, 720) = 300,
    // a 300x75 box.
    const IRECT centre = plane.GetScaledAboutCentre(0.3f);
    const float w = std::min(centre.W(), 4.f * centre.H());
    return centre.GetCentredInside(w, 0.25f * w);
}

IRECT SampleToDevicesStatusGUI::ProgressFrame(const IRECT& box)
{
    // The strip covers 50% to 90% of the box's height, below the text band; the frame is 80% of
    // the box width and 80% of the strip height, centred. A 300x75 box gives a 30-high strip and a
    // 240x24 frame.
    const IRECT strip(box.L, box.T + 0.5f * box.H(), box.R, box.T + 0.9f * box.H());
    return strip.GetCentredInside(0.8f * box.W(), 0.8f * strip.H());
}

IRECT SampleToDevicesStatusGUI::ProgressFill(const IRECT& frame, float progress)
{
    // NaN counts as 0, and the 0.01 floor keeps a sliver visible at the start; a 0.5 progress on a
    // 240-wide frame fills 120 from the left edge.
    const float p = std::clamp(std::isnan(progress) ? 0.f : progress, 0.01f, 1.f);
    return IRECT(frame.L, frame.T, frame.L + p * frame.W(), frame.B);
}

void SampleToDevicesStatusGUI::Draw(IGraphics& g)
{
    const IRECT box = StatusBox(StatusPlane.Rect());
    // Line width follows the text size (5% of it), so borders scale with the UI.
    const float line = TextSize(HubPtr) * 0.05f;
    g.FillRoundRect(IPattern(IColor::FromColorCodeStr("#1b0f38")), box, 0.2f * std::min(box.W(), box.H()));
    g.DrawRoundRect(StatusColor, box, 0.2f * std::min(box.W(), box.H()), nullptr, line);

    // A held box no longer cancels anything: it keeps showing why the run ended.
    const bool over = !Holding() && HubPtr && box.Contains(HubPtr->LastMouseX, HubPtr->LastMouseY);
    const std::string text =
        over ? "click to cancel ..." : (Owner ? Owner->Status.ReadSlot() : std::string());
    IText style = TextStyleWhite;
    style.mFGColor = COLOR_WHITE;
    // The text band spans 15% to 35% of the box's height, above the progress frame.
    DrawTextInsideRect(g, IRECT(box.L, box.T + 0.15f * box.H(), box.R, box.T + 0.35f * box.H()), text, style);

    const IRECT frame = ProgressFrame(box);
    const float radius = 0.2f * std::min(frame.W(), frame.H());
    g.DrawRoundRect(StatusColor, frame, radius, nullptr, line);
    const IRECT fill = ProgressFill(frame, Owner ? Owner->Progress.load() : 0.f);
    // The fill's corner radius comes from the fill's own size, so a narrow fill at the 1% floor
    // still gets a fitting corner.
    g.FillRoundRect(StatusColor, fill, 0.2f * std::min(fill.W(), fill.H()));

    // Besides the mouse-down handler, any draw pass that finds the pointer over the box with the
    // left button last recorded as down also requests the abort; exchange leaves the flag true on
    // repeats.
    if (over && HubPtr->LastMouseMod.L && Owner) Owner->AbortRequested.exchange(true);
}

// ---------------------------------------------------------------- the settings panel

double SampleToDevicesSettingsGUI::ConcertPitch() const
{
    // 440 Hz is used when the hub or its globals are missing.
    return HubPtr && HubPtr->Globals ? HubPtr->Globals->ConcertPitch : 440.0;
}

double SampleToDevicesSettingsGUI::HzToPosition(double hz, double concertPitch)
{
    // low is the note of the lowest split frequency, and keys counts the notes from it to the
    // highest one inclusively. The +0.5 centres each note in its slot, so kMinSplitHz maps to 0.5
    // / keys and kMaxSplitHz to (keys - 0.5) / keys.
    const double low = NoteOf(kMinSplitHz, concertPitch);
    const double keys = NoteOf(kMaxSplitHz, concertPitch) + 1.0 - low;
    return (NoteOf(hz, concertPitch) - low + 0.5) / keys;
}

double SampleToDevicesSettingsGUI::PositionToHz(double position, double concertPitch)
{
    const double low = NoteOf(kMinSplitHz, concertPitch);
    const double keys = NoteOf(kMaxSplitHz, concertPitch) + 1.0 - low;
    // The exact inverse of HzToPosition: the note is low + position * keys - 0.5, then hertz
    // follow from concert pitch / 32 * 2^((note - 9) / 12).
    return concertPitch / 32.0 * std::pow(2.0, (low + position * keys - 0.5 - 9.0) / 12.0);
}

double SampleToDevicesSettingsGUI::SplitHz() const
{
    // Once the rows exist, the value comes from the split row's changer; before that
    // SplitFrequency itself is returned, which ConstructSettings later turns into a key-scale
    // position.
    if (SplitFreqVariable) return SplitFreqVariable->Changer.GetValue(true);
    return SplitFrequency;
}

void SampleToDevicesSettingsGUI::Construct(Hub* hub, SampleToDevices* owner)
{
    HubPtr = hub;
    Owner = owner;
    PlaneStyle style = DefaultPlaneStyle();
    // The host's options style, with its background aliased to the palette's panel colour,
    // replaces the default only when the owner has a host.
    if (AnalysisHost* main = owner ? owner->Main : nullptr)
    {
        style = main->OptionsStyle();
        if (PaletteColors* colors = main->Colors()) style.BGColor.Alias = &(*colors)["UI.STD.Panel.BG"];
    }
    style.Blend.mWeight = 0.7f;
    Panel.ConstructAndRegister(hub, kName, -1, nullptr, &style, nullptr, true);
    // The panel itself takes no mouse; the table placed on it handles the rows.
    Panel.IgnoreMouse = true;
    Panel.RemoteFuncs.OnResize.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics&, IControl&, Plane&, const IRECT&)
        {
            if (!Owner || !Owner->Main) return;
            const IRECT side = Owner->Main->MenuSidePanelRect();
            Panel.Layout->SetRect(side, false);
            // The table takes 80% of the side panel's width at full height, the same geometry
            // Attach sets.
            Table.TablePlane.Layout->SetRect(side.GetScaledAboutCentre(0.8f, 1.f), false);
        }));

    // Each edit that the idle step applies to the built devices asks for its render as it is made.
    UpdateSettingsFunc = [this]
    {
        UpdateGUIVisibility();
        if (!Owner) return;
        Owner->SettingsChanged = true;
        Owner->AskForSettings();
    };
    UpdateCurvesFunc = [this]
    {
        // Curve edits are only passed on while the owner's panel is open.
        if (!Owner || !Owner->PanelOpen) return;
        Owner->CurvesChanged = true;
        Owner->AskForSettings();
    };
    UpdateSmoothingSettingsFunc = [this]
    {
        // A smoothing toggle changes which amount rows are enabled, then asks for the curves.
        UpdateGUIVisibility();
        UpdateCurvesFunc();
    };
    RebuildWaveTableFunc = [this]
    {
        if (!Owner) return;
        // A valid source sampler is also marked changed, so the rebuild covers its data.
        if (Owner->Valid(Owner->SourceSampler)) Owner->SourceSampler->mChanged = true;
        Owner->WaveTableRebuildRequested = true;
        Owner->AskForSettings();
    };
    UpdateUseWaveTable = [this]
    {
        UpdateGUIVisibility();
        if (!Owner) return;
        Owner->UseWaveTableChanged = true;
        Owner->AskForSettings();
    };
    SplitMovedFunc = [this]
    {
        if (!Owner) return;
        // Sent on each drag step, since the split changer notifies while dragging: only the EQ
        // follows live.
        Owner->SetEQ();
        Owner->AskForSettings();
    };
    SplitChangedFunc = [this]
    {
        if (!Owner) return;
        SplitMovedFunc();
        // At the end of a split edit, the EQ step runs first and then the sampler is flagged,
        // which the drag steps do not do.
        if (Owner->Valid(Owner->SourceSampler)) Owner->SourceSampler->mChanged = true;
    };
    // The rows wait for the panel's first showing (BuildRows).
}

void SampleToDevicesSettingsGUI::BuildRows()
{
    // RowsBuilt is set before building, so only one build ever happens; without an owner nothing
    // is built, and the next Attach tries again.
    if (RowsBuilt || !Owner) return;
    RowsBuilt = true;
    ConstructVarTable();
}

void SampleToDevicesSettingsGUI::ConstructVarTable()
{
    Table.Construct(HubPtr, "SampleToDevices:VT_Settings", -1, nullptr, &Panel.Style, nullptr, true, false);
    ConstructSettings();
}

void SampleToDevicesSettingsGUI::ConstructSettings()
{
    // Owner is dereferenced without a check; BuildRows only calls this after testing it.
    SampleToDevices& o = *Owner;
    if (o.Main) Table.TablePlane.Style = o.Main->SamplerStyle();
    Table.TablePlane.Style.BGOn = false;
    Table.TablePlane.Style.BorderOn = false;
    // Labels take two thirds of a row's width unless setup gives the row its own share.
    Table.NameFraction = 0.6666667f;
    Table.TableSettings.SelectOnClick = false;
    // The rows share the side panel's height at every window size, so the finish button at the
    // bottom is never pushed out of the window.
    Table.TableSettings.FitRowsToTable = true;

    // A row's value plane, named, its control scaled to a share of the row's height, with its label.
    auto setup = [this](const VarTable::VarPtr& row, const char* planeName, const char* label, float share,
                        float height)
    {
        row->RowPlane->Layout->Name = planeName;
        row->Name = label;
        row->HeightScale = height;
        // A share of 0 leaves the row on the table's NameFraction.
        if (share > 0.f)
        {
            row->NameFraction = share;
            row->UseOwnNameFraction = true;
        }
        // A disabled row draws its control at reduced opacity.
        Plane* plane = row->RowPlane.get();
        // Inserted at the front so the layer opens before the row draws its control; the remote
        // draw below closes it and draws it back at kDisabledOpacity. Both steps read Disabled at
        // draw time.
        plane->OwnFuncs.Draw.insert(plane->OwnFuncs.Draw.begin(),
                                    std::make_shared<DrawFunc>(
                                        [plane](IGraphics& g, IControl&, Plane&, const IRECT& r)
                                        {
                                            if (plane->Disabled) g.StartLayer(nullptr, r);
                                        }));
        plane->RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
            [plane](IGraphics& g, IControl&, Plane&, const IRECT&)
            {
                if (!plane->Disabled) return;
                const IBlend dim(EBlend::Default, kDisabledOpacity);
                if (ILayerPtr layer = g.EndLayer()) g.DrawLayer(layer, &dim);
            }));
        return static_cast<Variable*>(row->RowPlane.get());
    };
    auto tip = [this](Variable* variable, std::string text)
    {
        AddMouse(variable->RemoteFuncs.MouseOver,
                 [hub = HubPtr, text = std::move(text)](IControl&, Plane&, const IRECT& r, float, float,
                                                        const IMouseMod&)
                 {
                     // The row's whole rectangle, which the table hands over: the pointer lies in it.
                     if (hub && hub->SetToolTip) hub->SetToolTip(r, text);
                 });
    };
    // The pointer to the member function is captured, not a copy, so a click runs whatever
    // Construct stored there when it happens.
    auto onDown = [](Variable* variable, std::function<void()>* f)
    {
        AddMouse(variable->RemoteFuncs.MouseDown,
                 [f](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { (*f)(); });
    };
    // The end of an edit also marks the row as edited, as every row does.
    auto onEditEnd = [](Variable* variable, std::function<void()> f)
    {
        // Replaces any earlier UserInteractedFunc on the changer rather than chaining to it.
        variable->Changer.UserInteractedFunc = [variable, f = std::move(f)]
        {
            variable->UserInteracted = true;
            f();
        };
    };

    // 1 "Sample"
    Variable* sample =
        setup(Table.AddVar(true, "AddSample", &o.AddSample, 0.0), "AddSampleVar", "Sample", 0.f, 0.72f);
    onDown(sample, &UpdateSettingsFunc);
    tip(sample,
        "Use Sample:<br>- On: Recreates the audio using an OSC + SAMPLE<br>- Off: Recreates the audio using "
        "an OSC");

    // 2 "Split Freq", on a key scale
    const double pitch = ConcertPitch();
    // Hertz become a key-scale position here, so this may run only once; the RowsBuilt guard in
    // BuildRows keeps a position from being converted again.
    SplitFrequency = HzToPosition(SplitFrequency, pitch);
    const VarTable::VarPtr split =
        Table.AddVar(true, "SplitFrequency", &SplitFrequency, HzToPosition(kMinSplitHz, pitch),
                     HzToPosition(kMaxSplitHz, pitch), HzToPosition(kMinSplitHz, pitch), 2.0);
    SplitFreqVariable = setup(split, "SplitFrequencyVar", "Split Freq", 0.f, 0.6f);
    SplitFreqRow = split;
    VarChanger& splitChanger = SplitFreqVariable->Changer;
    // The range and the reset value in hertz, as the row shows them.
    splitChanger.Setup(
        kMinSplitHz, kMaxSplitHz, kMinSplitHz, 2, 300,
        [this](double hz) { return HzToPosition(hz, ConcertPitch()); },
        [this](double position) { return PositionToHz(position, ConcertPitch()); });
    // Drags report each step through SplitMovedFunc, and the end of the edit runs
    // SplitChangedFunc.
    splitChanger.NotifyWhileDragging = true;
    splitChanger.ChangeFunc = &SplitMovedFunc;
    onEditEnd(SplitFreqVariable, [this] { SplitChangedFunc(); });
    tip(SplitFreqVariable, "Split Freq:<br>Sets the cutoff frequency for the OSC and Sample");
    Table.AddSeperator(1.0f, 0.5f);

    // 3, 4 "Smooth PITCH" and its amount
    const VarTable::VarPtr smoothPitch = Table.AddVar(true, "SmoothPitch", &o.SmoothPitch, 0.0);
    onDown(setup(smoothPitch, "SmoothPitchVar", "Smooth PITCH", 0.7f, 0.6f), &UpdateSmoothingSettingsFunc);
    SmoothPitchRow = smoothPitch;
    const VarTable::VarPtr pitchAmount =
        Table.AddVar(true, "PitchPrecision", &o.PitchSmoothAmount, 0.001, 0.02, 0.002, 3.0);
    Variable* pitchAmountVariable = setup(pitchAmount, "PitchPrecisionVar", "Amount", 0.5f, 0.6f);
    PitchAmountRow = pitchAmount;
    Table.AddSeperator(1.0f, 0.125f);

    // 5, 6 "Smooth ENV" and its amount
    const VarTable::VarPtr smoothEnv = Table.AddVar(true, "SmoothEnvelope", &o.SmoothEnvelope, 0.0);
    onDown(setup(smoothEnv, "SmoothEnvelopeVar", "Smooth ENV", 0.7f, 0.6f), &UpdateSmoothingSettingsFunc);
    SmoothEnvRow = smoothEnv;
    const VarTable::VarPtr envAmount =
        Table.AddVar(true, "EnvelopePrecision", &o.EnvelopeSmoothAmount, 0.001, 0.1, 0.005, 3.0);
    Variable* envAmountVariable = setup(envAmount, "EnvelopePrecisionVar", "Amount", 0.5f, 0.6f);
    EnvAmountRow = envAmount;
    // Both amount rows get the same handlers and differ only in which device a press selects: the
    // oscillator for pitch, the envelope otherwise.
    for (const auto& [variable, target] : {std::pair<Variable*, bool>{pitchAmountVariable, true},
                                           std::pair<Variable*, bool>{envAmountVariable, false}})
    {
        Variable* v = variable;
        const bool pitchRow = target;
        AddMouse(v->RemoteFuncs.MouseDown,
                 [this, pitchRow](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
                 {
                     PelvonarDevice* device = pitchRow ? static_cast<PelvonarDevice*>(Owner->Oscillator)
                                                       : static_cast<PelvonarDevice*>(Owner->Envelope);
                     // The device is selected in the main chain only when the owner still holds it
                     // as valid.
                     if (Owner->Valid(device)) Owner->MainChain->SelectDevice(device, true, true);
                 });
        v->Changer.NotifyWhileDragging = true;
        v->Changer.ChangeFunc = &UpdateCurvesFunc;
        onEditEnd(v, [this] { UpdateCurvesFunc(); });
    }
    Table.AddSeperator(1.0f, 0.5f);

    // 7, 8 "Wavetable" and "Max Waves"
    const VarTable::VarPtr wavetable = Table.AddVar(true, "BuildWaveTable", &o.BuildWaveTable, 0.0);
    WaveTableVariable = setup(wavetable, "BuildWaveTableVar", "Wavetable", 0.f, 0.6f);
    WaveTableRow = wavetable;
    onDown(WaveTableVariable, &UpdateUseWaveTable);
    tip(WaveTableVariable, "On: copies the trimbres to the wavetable<br>Off: uses sine wave function");
    const VarTable::VarPtr maxWaves = Table.AddVar(true, "MaxWaves", &o.MaxWaves, 1.0, 128.0, 128.0, 0.0);
    Variable* maxWavesVariable = setup(maxWaves, "MaxWavesVar", "Max Waves", 0.5f, 0.6f);
    // Dragging snaps to whole numbers of waves.
    maxWavesVariable->Changer.DragRoundDecimals = 0;
    MaxWavesRow = maxWaves;
    // The wavetable is rebuilt only at the end of an edit, not on each drag step.
    onEditEnd(maxWavesVariable, [this] { RebuildWaveTableFunc(); });
    tip(maxWavesVariable, "Sets the maximum number of waves in the generated wavetable.");
    Table.AddSeperator(1.0f, 0.5f);

    // 9 the finish button
    FinishButton = std::make_shared<Button>();
    FinishButton->Construct(HubPtr, "AnalyseButton", -1, nullptr, nullptr, nullptr, false, false);
    // Drawn as the range selector draws its finish button, so it reads as a button, not a stray icon.
    FinishButton->StateStyles = {o.Main ? o.Main->ButtonStyle() : FinishButton->StateStyles.front()};
    const VarTable::VarPtr finish = Table.AddVar("AnalyseButton", FinishButton, -1, nullptr, false, false);
    finish->MouseActive = true;
    finish->HeightScale = 0.6;
    finish->WidthScale = 0.5;
    FinishButton->RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [](IGraphics& g, IControl&, Plane& p, const IRECT&)
        { DrawEmbeddedSVG(g, p.Rect(), AnalysisIcons::kFinishName, AnalysisIcons::kFinish, 0.5f); }));
    AddMouse(FinishButton->RemoteFuncs.MouseUp,
             [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
             {
                 // Pressing Finish resets the owner and leaves closing to whatever reads
                 // CloseRequested.
                 Owner->Reset(true);
                 Owner->CloseRequested = true;
             });
    AddMouse(FinishButton->RemoteFuncs.MouseOver,
             [hub = HubPtr](IControl&, Plane&, const IRECT& r, float, float, const IMouseMod&)
             {
                 if (hub && hub->SetToolTip) hub->SetToolTip(r, "Finishes the analyzation process");
             });
    // The first enable pass runs only now, when every row it touches exists.
    UpdateGUIVisibility();
}

void SampleToDevicesSettingsGUI::Attach(IGraphics* g, int z, PelvonarDevice* sampler)
{
    // The sampler is stored even when the panel cannot be attached below.
    Sampler = sampler;
    BuildRows();
    if (!g || !Owner || !Owner->Main) return;
    const IRECT side = Owner->Main->MenuSidePanelRect();
    // The negated comparison also rejects a NaN width, leaving the panel unattached.
    if (!(side.W() > 0.f)) return;
    Panel.Layout->SetRect(side, false);
    Table.TablePlane.Layout->SetRect(side.GetScaledAboutCentre(0.8f, 1.f), false);
    // Detached first, so a repeated Attach re-places the panel at the new order.
    Panel.Detach();
    // Without an anchor the panel goes on top rather than under everything.
    Panel.Attach(g, z < 0 ? -1 : z + 1);
    // The table sits one step above the panel it lies on.
    Table.Attach(g, z < 0 ? -1 : z + 2);
    Table.Text.mSize = 1.5f * TextSize(HubPtr);
    // Row rectangles are laid out again after the text size change.
    Table.UpdateVarRects();
}

void SampleToDevicesSettingsGUI::Remove()
{
    Table.TablePlane.Detach();
    // The scroll bridge plane exists only on some tables and is detached when present.
    if (Table.ScrollBridgePlane.BridgePlane) Table.ScrollBridgePlane.BridgePlane->Detach();
    Panel.Detach();
}

void SampleToDevicesSettingsGUI::UpdateGUIVisibility()
{
    if (!Owner) return;
    const bool sample = Owner->AddSample;
    // Max Waves reads the wavetable switch from its row, taking above 0.5 as on.
    const bool table = WaveTableVariable && WaveTableVariable->Changer.GetValue(false) > 0.5;
    auto enable = [](const std::weak_ptr<VarTable::Var>& weak, bool on)
    {
        const VarTable::VarPtr row = weak.lock();
        // Rows not built yet (expired or empty weak pointers) are skipped.
        if (!row || !row->RowPlane) return;
        row->MouseActive = on;
        row->RowPlane->Disabled = !on;
        // A disabled row also ignores the mouse, and the layer pair from setup draws it dim.
        row->RowPlane->IgnoreMouse = !on;
    };
    enable(SplitFreqRow, sample);
    enable(WaveTableRow, sample);
    // Split Freq and Wavetable need Sample on; Max Waves needs both Sample and Wavetable on.
    enable(MaxWavesRow, sample && table);
    enable(PitchAmountRow, Owner->SmoothPitch);
    enable(EnvAmountRow, Owner->SmoothEnvelope);
    Table.TablePlane.RePaint(nullptr);
}

} // namespace ZADRIX
