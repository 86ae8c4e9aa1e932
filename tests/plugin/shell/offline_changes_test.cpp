// An offline block right after a change made in the instance (an edit of a device, an undo, a redo, a
// compare slot, a paste, a sampler's file load or one queued, a deletion, a preset picked or saved, a
// device added, dropped, duplicated, moved or soloed, an edit in a lane or a device's editor, a curve
// simplified with its slider, a setting of Sample to Devices' panel) plays the changed sound: it waits
// for the render the change asked for, however the change came, and the block plays what the same
// block plays once every render has ended.
#include "plugin/shell/pelvonar_rezi.h"

#include "analysis/synthetic_kick.h"
#include "devices/chain/device_automation_editor.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/envelope/envelope_editor.h"
#include "devices/equalizer/eq_editor.h"
#include "devices/equalizer/equalizer_model.h"
#include "devices/oscillator/oscillator_editor.h"
#include "devices/pitch/pitch_editor.h"
#include "devices/sampler/sampler_model.h"
#include "devices/samples/audio_file_builder.h"
#include "devices/tool/tool_editor.h"
#include "foundation/clipboard.h"
#include "host/plugin_instance.h"
#include "presets/factory_presets.h"
#include "presets/preset_manager.h"
#include "state/state_sections.h"
#include "support/pelvonar_rig.h"
#include "support/temp_folder.h"
#include "ui/context_menu.h"
#include "ui/tables/variable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace ZADRIX::Testing
{
namespace
{

constexpr double kOfflineRate = 48000.0;

// A factory preset's document in a file of the test's home, as a user's preset stands there.
std::filesystem::path PresetFile(const std::filesystem::path& folder, std::string_view name)
{
    for (std::size_t i = 0; i < kFactoryPresetTable.size(); ++i)
        if (std::string_view(kFactoryPresetTable[i].Name) == name)
        {
            const std::filesystem::path path = folder / (std::string(name) + ".ZadrixPelvonarPreset");
            std::ofstream(path, std::ios::binary) << FactoryPresetDocument(i);
            return path;
        }
    ADD_FAILURE() << "no factory preset " << name;
    return {};
}

// One note offline, from silence (the host stops and starts processing first, as between exports):
// blocks of 512, the note at the first sample and its release in the sixth block, 0.1 s in all.
std::vector<double> OfflineNoteFromSilence(Host::PluginInstance& host)
{
    host.Processor()->setProcessing(false);
    host.Processor()->setProcessing(true);
    std::vector<double> out;
    for (int block = 0; block < 10; ++block)
    {
        Host::EventList events;
        if (block == 0) events.AddNoteOn(0, 0, 36, 1.0f);
        if (block == 5) events.AddNoteOff(0, 0, 36);
        EXPECT_EQ(host.Process(512, &events), kResultOk);
        for (int i = 0; i < 512; ++i)
            out.push_back(host.Output(0, i));
    }
    return out;
}

template <class T> T* First(DeviceManager& chain)
{
    const std::vector<T*> found = chain.GetAllDevicesOfThisType<T>();
    return found.empty() ? nullptr : found.front();
}

PelvonarDevice* Equaliser(ZadrixPelvonar& main)
{
    for (PelvonarDevice* device : main.MainChain.GetAllDevices())
        if (device->mType == PelvonarDevice::kEQ) return device;
    return nullptr;
}

// The device frame's on switch, as a click on it makes it: an edit of a device.
void SwitchTheEqualiser(ZadrixPelvonar& main)
{
    PelvonarDevice* eq = Equaliser(main);
    ASSERT_NE(eq, nullptr);
    main.MainChain.TerminateProcessThread();
    eq->mDeviceIsOn = !eq->mDeviceIsOn;
    eq->mNeedsUpdateFunc();
    eq->mChanged = true;
}

// What the framework's control hands a plane's handlers; the planes driven here do not read it.
struct Pointer : IControl
{
    Pointer() : IControl(IRECT()) {}
    void Draw(IGraphics&) override {}
};

// The add menu's first entry, the oscillator, pressed on the chain's last plus row.
void AddFromTheMenu(ZadrixPelvonar& main)
{
    DeviceManager& chain = main.MainChain;
    const std::size_t oscillators = chain.GetAllDevicesOfThisType<PelvonarOscillator>().size();
    ContextMenu::Menu menu = chain.mEditor->GetAddDeviceMenu(0.f, 0.f, -1, nullptr);
    ASSERT_GT(menu.Points.size(), 1u);
    menu.Points[1].OnMouseDown(0.f, 0.f, IMouseMod());
    ASSERT_EQ(chain.GetAllDevicesOfThisType<PelvonarOscillator>().size(), oscillators + 1);
}

// The envelope dragged in the device table onto the plus row before the first device, and let go
// there: the table's release queues the move for the chain's pass.
void MoveTheEnvelopeToTheFront(ZadrixPelvonar& main)
{
    DeviceManager& chain = main.MainChain;
    VarTable& table = chain.mDeviceTable;
    PelvonarEnvelope* envelope = First<PelvonarEnvelope>(chain);
    ASSERT_NE(envelope, nullptr);
    table.UpdateVarRects();
    ASSERT_TRUE(!table.TopLevel().empty() && table.TopLevel().front()->IsPlus);
    table.Selected = chain.GetVariableByDevice(envelope);
    table.DropTarget = table.TopLevel().front();
    table.DropMode = 1;
    table.Dragging = true;
    Pointer pointer;
    table.TablePlane.MouseUp(pointer, table.TablePlane, table.TablePlane.Rect(), 0.f, 0.f, IMouseMod());
    ASSERT_TRUE(table.DropPending);
}

// The device frame's solo switch, as a click on it makes it.
void SoloTheEqualiser(ZadrixPelvonar& main)
{
    PelvonarDevice* eq = Equaliser(main);
    ASSERT_NE(eq, nullptr);
    eq->mDeviceIsSolo = !eq->mDeviceIsSolo;
    main.MainChain.SetDeviceSolo(eq, eq->mDeviceIsSolo, true);
    eq->mNeedsUpdateFunc();
    eq->mChanged = true;
}

// The oscillator, with its editor built as the chain's editor builds it when it shows the chain.
PelvonarOscillator* ShownOscillator(ZadrixPelvonar& main)
{
    PelvonarOscillator* oscillator = First<PelvonarOscillator>(main.MainChain);
    if (oscillator) oscillator->EditorFrame();
    return oscillator && oscillator->mEditor ? oscillator : nullptr;
}

// The oscillator's pan lane, its value typed in: hard right, where its curve holds the middle.
void TypeThePan(ZadrixPelvonar& main)
{
    PelvonarOscillator* oscillator = ShownOscillator(main);
    ASSERT_NE(oscillator, nullptr);
    oscillator->mPanLane->Changer.OnTextEntryCompletion("1");
}

// A click on the pan lane's switch area: the lane plays its curve instead of its value.
void SwitchThePanToItsCurve(ZadrixPelvonar& main)
{
    PelvonarOscillator* oscillator = ShownOscillator(main);
    ASSERT_NE(oscillator, nullptr);
    DeviceAutomation& pan = *oscillator->mPanLane;
    ASSERT_TRUE(pan.mEditor && pan.UseValue);
    DeviceAutomationEditor& editor = *pan.mEditor;
    const IRECT row = editor.mRowPlane->Rect();
    const float x = row.L + 0.5f * static_cast<float>(pan.SwitchAreaFraction) * row.W();
    Pointer pointer;
    editor.mAutoControl.MouseUp(pointer, editor.mAutoControl, editor.mAutoControl.Rect(), x, row.MH(),
                                IMouseMod());
    ASSERT_FALSE(pan.UseValue);
}

// A double click on an inner point of a curve, which the pointer's hover made its active point: the
// point goes.
void DeleteAPoint(CurveEditor& curve, std::size_t index)
{
    BezierChain& chain = curve.Chain;
    const std::size_t points = chain.Points.size();
    ASSERT_LT(index + 1, points);
    BezierChain::SplinePoint* point = chain.Points[index].get();
    chain.ActivePoint = point;
    chain.MouseAction = BezierChain::OverActivePoint;
    Pointer pointer;
    curve.CurvePlane.MouseDouble(pointer, curve.CurvePlane, curve.CurvePlane.Rect(),
                                 curve.Perc2PX(point->xperc),
                                 static_cast<float>(curve.PercToPY(point->yperc)), IMouseMod());
    ASSERT_EQ(chain.Points.size(), points - 1);
}

// The volume lane in its curve with a point above the rest, as the lane's switch and a double click
// on its curve leave it.
void GiveTheVolumeACurve(ZadrixPelvonar& main)
{
    PelvonarOscillator* oscillator = ShownOscillator(main);
    ASSERT_NE(oscillator, nullptr);
    DeviceAutomation& volume = *oscillator->mMixVolLane;
    volume.SetUseValue(false);
    volume.Curve.AddPoint(0.3, 0.9, 0.5, 0.5, false, false, true, {}, {}, true);
    volume.Curve.Update(true);
}

// The curve's context menu opened with no point under the pointer, its "simplify" entry pressed and
// the tolerance slider it shows dragged to the right: the slider asks for a coarser fit of the whole
// curve, which a worker makes and a later pass puts in place.
void SimplifyACurve(CurveEditor& curve)
{
    BezierChain& chain = curve.Chain;
    ASSERT_TRUE(chain.ActivePoint == nullptr && chain.MultiSelection.empty());
    ContextMenu::Menu menu = curve.GetContextMenu(0.f, 0.f);
    ASSERT_FALSE(menu.Points.empty());
    menu.Points.front().Action(); // without a selection the first entry simplifies
    ASSERT_TRUE(chain.SimplifyActive);
    ASSERT_NE(curve.ToleranceVariable, nullptr);
    Variable& slider = *curve.ToleranceVariable;
    const IRECT r = slider.Rect();
    Pointer pointer;
    slider.MouseDown(pointer, slider, r, r.L, r.MH(), IMouseMod(true));
    slider.MouseDrag(pointer, slider, r, r.L + 60.f, r.MH(), 60.f, 0.f, IMouseMod(true));
    slider.MouseUp(pointer, slider, r, r.L + 60.f, r.MH(), IMouseMod(true));
    ASSERT_GT(chain.TolerancePosition, 0.8);
}

// The equaliser's band editor, its band under the pointer, as the band's hover leaves it.
EQGUI& EqualiserWithItsBandActive(ZadrixPelvonar& main)
{
    EQGUI& editor = static_cast<PelvonarEQ*>(Equaliser(main))->Editor();
    for (const auto& point : editor.BandChain.Points)
        if (editor.IsBand(*point)) editor.BandChain.ActivePoint = point.get();
    return editor;
}

// A device of the type added before the change, with its editor built.
template <class T> T* AddShown(ZadrixPelvonar& main, int type)
{
    auto* device = static_cast<T*>(main.MainChain.AddDeviceOfType(type, -1, nullptr, true));
    if (device) device->EditorFrame();
    return device;
}

// A short sampler file, loud enough to change the kick.
std::filesystem::path SamplerFile(const std::filesystem::path& folder)
{
    std::string data;
    for (int i = 0; i < 2400; ++i)
        data += AudioFileBuilder::LE16(
            static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(20000.0 * std::sin(0.05 * i)))));
    const std::filesystem::path path = folder / "hit.wav";
    AudioFileBuilder::WriteFile(path, AudioFileBuilder::Wav(1, 1, 48000, 16, data));
    return path;
}

// The editor opened as a host opens it, the main window attached, and closed before the instance
// goes: both under the instance's lock, since the passes on its idle thread look at the window.
struct ShownEditor
{
    explicit ShownEditor(PelvonarRig& rig) : Rig(rig)
    {
        std::lock_guard<std::recursive_mutex> lock(Rig.Main().Mutex);
        Window = OpenMainWindow(Rig);
    }
    ~ShownEditor()
    {
        std::lock_guard<std::recursive_mutex> lock(Rig.Main().Mutex);
        Rig.plug->CloseGraphics();
    }
    ShownEditor(const ShownEditor&) = delete;
    ShownEditor& operator=(const ShownEditor&) = delete;

    PelvonarRig& Rig;
    std::unique_ptr<IGraphics> Window;
};

// A kick in a sampler of its own, analysed by Sample to Devices as the sampler's analyse button asks
// for it in the open editor: the imitation plays with a copy of the sample, and the analysis's panel
// stays open with its settings.
void AnalyseAKick(ZadrixPelvonar& main, const std::filesystem::path& kick)
{
    auto* sampler = static_cast<PelvonarSampler*>(
        main.MainChain.AddDeviceOfType(PelvonarDevice::kSampler, -1, nullptr, true));
    ASSERT_TRUE(sampler && sampler->LoadSample(kick, false, false));
    SampleToDevices& analysis = main.SampleAnalysis;
    analysis.ShowAnalyzePanel(true, sampler);
    ASSERT_TRUE(analysis.PanelOpen);
    for (int pass = 0; pass < 20 && analysis.AnalysisPending; ++pass)
    {
        if (analysis.AnalysisTask.valid()) analysis.AnalysisTask.wait();
        main.OnIdle();
    }
    ASSERT_FALSE(analysis.AnalysisPending);
    ASSERT_TRUE(analysis.PanelOpen && analysis.AddSample && analysis.SampleCopy);
}

// A click on the "Sample" switch of the analysis's panel: the imitation is to play without the copy
// of the sample and its equalisers.
void SwitchTheAnalysisSampleOff(ZadrixPelvonar& main)
{
    VarTable& table = main.SampleAnalysis.SettingsGUI.Table;
    ASSERT_FALSE(table.TopLevel().empty());
    const VarTable::VarPtr row = table.TopLevel().front();
    ASSERT_EQ(row->Name, "Sample");
    Variable& sample = static_cast<Variable&>(*row->RowPlane);
    const IRECT r = sample.Rect();
    Pointer pointer;
    sample.MouseDown(pointer, sample, r, r.MW(), r.MH(), IMouseMod(true));
    sample.MouseUp(pointer, sample, r, r.MW(), r.MH(), IMouseMod(true));
    ASSERT_FALSE(main.SampleAnalysis.AddSample);
}

// A kick of a tenth of a second with its falling pitch.
std::filesystem::path KickFile(const std::filesystem::path& folder)
{
    test::SyntheticKick kick;
    kick.Seconds = 0.1;
    std::string data;
    for (const double x : kick.Samples())
        data += AudioFileBuilder::LE16(
            static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(32000.0 * x))));
    const std::filesystem::path path = folder / "kick.wav";
    AudioFileBuilder::WriteFile(path, AudioFileBuilder::Wav(1, 1, 48000, 16, data));
    return path;
}

// Each change is made under the instance's lock, as the editor makes it, and the note block follows at
// once, before any idle pass of its own. The passes run where a host with the editor open runs them:
// on its main thread, which here is the block's, so the block runs them itself until the change
// sounds, and no render of it is still to come when it has played; and on the instance's own idle
// thread, which the block waits for.
TEST(OfflineChanges, AnOfflineNoteRightAfterAChangePlaysTheChangedSound)
{
    SetClipboardTransport(nullptr); // the process's own
    test::OwnHome home{"pelvonar_offline_changes"};
    const std::filesystem::path file = SamplerFile(home.Folder.Path());
    const std::filesystem::path kick = KickFile(home.Folder.Path());
    const std::filesystem::path preset = PresetFile(home.Folder.Path(), "shorty");
    const auto addSampler = [](ZadrixPelvonar& m)
    { ASSERT_NE(m.MainChain.AddDeviceOfType(PelvonarDevice::kSampler, -1, nullptr, true), nullptr); };
    using Step = std::function<void(ZadrixPelvonar&)>;
    struct Case
    {
        const char* what;
        Step before; // made and rendered before the sound the change starts from
        Step change;
        bool changesTheSound = true; // a save loads the sound it stored
        bool shown = false;          // made in the open editor
    };
    std::string slotText;
    const Case cases[] = {
        {"an edit of a device", nullptr, SwitchTheEqualiser},
        {"an undo", SwitchTheEqualiser, [](ZadrixPelvonar& m) { EXPECT_TRUE(m.State.Undo()); }},
        {"a redo",
         [](ZadrixPelvonar& m)
         {
             SwitchTheEqualiser(m);
             m.OnIdle(); // the edit's undo step
             m.WaitForRenders();
             m.OnIdle();
             EXPECT_TRUE(m.State.Undo());
         },
         [](ZadrixPelvonar& m) { EXPECT_TRUE(m.State.Redo()); }},
        {"a compare slot",
         [&](ZadrixPelvonar& m)
         {
             SwitchTheEqualiser(m);
             slotText = m.State.SaveState(kWorkStateText);
             SwitchTheEqualiser(m);
             m.State.ComparePanel.Slot(1).SlotText = slotText;
         },
         [](ZadrixPelvonar& m) { m.State.SelectCompareSlot(1); }},
        {"a paste", [](ZadrixPelvonar& m) { m.MainChain.mEditor->CopyDeviceToClipBoard(Equaliser(m)); },
         [](ZadrixPelvonar& m) { m.MainChain.mEditor->RequestPaste(Equaliser(m), -1, false); }},
        {"a sampler's file load", addSampler,
         [&](ZadrixPelvonar& m)
         {
             PelvonarSampler* sampler = First<PelvonarSampler>(m.MainChain);
             ASSERT_NE(sampler, nullptr);
             EXPECT_TRUE(sampler->LoadSample(file, false, false));
         }},
        {"a sampler's file queued for the chain's pass (a drop, a browser's pick)", addSampler,
         [&](ZadrixPelvonar& m)
         {
             PelvonarSampler* sampler = First<PelvonarSampler>(m.MainChain);
             ASSERT_NE(sampler, nullptr);
             sampler->RequestLoad({true, nullptr, file, false, false});
         }},
        {"a device added from the chain's add menu", nullptr, AddFromTheMenu},
        {"a sampler added for a file dropped on the chain", nullptr,
         [&](ZadrixPelvonar& m)
         {
             m.OnFileDrop(nullptr, {file});
             // The range selector's own read of the file ends unheard: the audition it plays once the
             // read is done goes to the output beside the kick, whenever the read ends.
             m.RangeSelect.TerminateAsyncs();
         }},
        {"a device duplicated with its key", nullptr,
         [](ZadrixPelvonar& m)
         {
             m.MainChain.SelectDevice(Equaliser(m), true, true);
             EXPECT_TRUE(m.OnKeyPress(nullptr, 0.f, 0.f, IKeyPress("", kVK_D, false, true)));
         }},
        {"a device dragged to another place in the chain", nullptr, MoveTheEnvelopeToTheFront},
        {"a device soloed", nullptr, SoloTheEqualiser},
        {"a lane switched from its value to its curve", TypeThePan, SwitchThePanToItsCurve},
        {"a point deleted from a lane's curve", GiveTheVolumeACurve,
         [](ZadrixPelvonar& m)
         {
             PelvonarOscillator* oscillator = ShownOscillator(m);
             ASSERT_TRUE(oscillator && oscillator->mMixVolLane->mEditor);
             DeleteAPoint(oscillator->mMixVolLane->mEditor->mCurve, 1);
         }},
        {"a point deleted from the oscillator's pitch curve", nullptr,
         [](ZadrixPelvonar& m)
         {
             PelvonarOscillator* oscillator = ShownOscillator(m);
             ASSERT_NE(oscillator, nullptr);
             DeleteAPoint(oscillator->mEditor->mCurve, 2);
         }},
        {"a point deleted from the envelope's curve", nullptr,
         [](ZadrixPelvonar& m)
         {
             PelvonarEnvelope* envelope = First<PelvonarEnvelope>(m.MainChain);
             ASSERT_NE(envelope, nullptr);
             envelope->EditorFrame();
             ASSERT_NE(envelope->mEditor, nullptr);
             DeleteAPoint(envelope->mEditor->mCurve, 3);
         }},
        {"a point deleted from a tool's gain curve",
         [](ZadrixPelvonar& m)
         {
             auto* tool = AddShown<PelvonarTool>(m, PelvonarDevice::kTool);
             ASSERT_NE(tool, nullptr);
             tool->mGainCurve.AddPoint(0.4, 0.2, 0.5, 0.5, false, false, true, {}, {}, true);
             tool->mGainCurve.Update(true);
         },
         [](ZadrixPelvonar& m)
         {
             PelvonarTool* tool = First<PelvonarTool>(m.MainChain);
             ASSERT_TRUE(tool && tool->mEditor);
             DeleteAPoint(tool->mEditor->mCurve, 1);
         }},
        {"a band deleted from the equaliser", nullptr,
         [](ZadrixPelvonar& m)
         {
             EQGUI& editor = EqualiserWithItsBandActive(m);
             DeleteAPoint(editor.ChainEditor, 1);
         }},
        {"the equaliser's band turned with the wheel", nullptr,
         [](ZadrixPelvonar& m)
         {
             EQGUI& editor = EqualiserWithItsBandActive(m);
             Plane& plane = editor.ChainEditor.CurvePlane;
             Pointer pointer;
             plane.MouseWheel(pointer, plane, plane.Rect(), 0.f, 0.f, 0.f, 2.f, IMouseMod());
         }},
        {"the envelope's curve simplified with its menu's slider", nullptr,
         [](ZadrixPelvonar& m)
         {
             PelvonarEnvelope* envelope = First<PelvonarEnvelope>(m.MainChain);
             ASSERT_NE(envelope, nullptr);
             envelope->EditorFrame();
             ASSERT_NE(envelope->mEditor, nullptr);
             SimplifyACurve(envelope->mEditor->mCurve);
         }},
        {"a pitch device's handle reset with a double click",
         [](ZadrixPelvonar& m)
         {
             auto* pitch = AddShown<PelvonarPitch>(m, PelvonarDevice::kPitch);
             ASSERT_TRUE(pitch && pitch->mEditor);
             pitch->mPitchLane->SetUseValue(true);
             pitch->mPitchLane->Changer.OnTextEntryCompletion("5");
         },
         [](ZadrixPelvonar& m)
         {
             PelvonarPitch* pitch = First<PelvonarPitch>(m.MainChain);
             ASSERT_TRUE(pitch && pitch->mEditor);
             PelvonarPitch::PitchLines& handle = pitch->mEditor->mHandle;
             Pointer pointer;
             handle.mPlane.MouseDouble(pointer, handle.mPlane, handle.mPlane.Rect(), handle.HandleRect.MW(),
                                       handle.HandleRect.MH(), IMouseMod());
         }},
        {"a harmonic added after the second, a copy of it",
         [](ZadrixPelvonar& m)
         {
             PelvonarOscillator* oscillator = ShownOscillator(m);
             ASSERT_NE(oscillator, nullptr);
             oscillator->mHarmonics.List.at(1).amp = 0.5;
             oscillator->mNeedsUpdateFunc();
         },
         [](ZadrixPelvonar& m)
         {
             PelvonarOscillator* oscillator = ShownOscillator(m);
             ASSERT_NE(oscillator, nullptr);
             HarmonicsUI& harmonics = oscillator->mEditor->mHarmonics;
             HarmonicsUI::OptionsPanel& panel = harmonics.mOptionsPanel;
             panel.mIndex = 1; // the panel of the second harmonic, which the pointer is over
             const IRECT plus = panel.PlusRect();
             Pointer pointer;
             panel.mPanel.MouseDown(pointer, panel.mPanel, panel.mPanel.Rect(), plus.MW(), plus.MH(),
                                    IMouseMod());
             ASSERT_EQ(harmonics.mHarmoEdit.AddIndex, 1);
         }},
        {"the oscillator's harmonics pasted",
         [](ZadrixPelvonar& m)
         {
             PelvonarOscillator* oscillator = ShownOscillator(m);
             ASSERT_NE(oscillator, nullptr);
             oscillator->mEditor->mHarmonics.CopyHarmonicsToClipBoard();
             oscillator->mHarmonics.List.front().amp = 0.0;
             oscillator->mNeedsUpdateFunc();
         },
         [](ZadrixPelvonar& m)
         {
             PelvonarOscillator* oscillator = ShownOscillator(m);
             ASSERT_NE(oscillator, nullptr);
             Button& paste = oscillator->mEditor->mHarmonics.mPasteButton;
             Pointer pointer;
             paste.MouseDown(pointer, paste, paste.Rect(), 0.f, 0.f, IMouseMod());
         }},
        {"the oscillator's wavetable snap switched",
         [](ZadrixPelvonar& m)
         {
             PelvonarOscillator* oscillator = ShownOscillator(m);
             ASSERT_NE(oscillator, nullptr);
             oscillator->mWaveTableMorphLane->Changer.OnTextEntryCompletion("0.25");
         },
         [](ZadrixPelvonar& m)
         {
             PelvonarOscillator* oscillator = ShownOscillator(m);
             ASSERT_NE(oscillator, nullptr);
             Plane& snap = oscillator->mEditor->mPanel.SnapButton;
             Pointer pointer;
             snap.MouseUp(pointer, snap, snap.Rect(), 0.f, 0.f, IMouseMod());
         }},
        {"Sample to Devices' sample switched off in its panel",
         [&](ZadrixPelvonar& m) { AnalyseAKick(m, kick); }, SwitchTheAnalysisSampleOff, true, true},
        {"a deletion", nullptr, [](ZadrixPelvonar& m) { m.MainChain.DeleteDevice(Equaliser(m)); }},
        {"the deletion of every device", nullptr,
         [](ZadrixPelvonar& m)
         {
             ContextMenu::Menu menu = m.MainChain.mEditor->GetDeleteAllDevicesMenu(0.f, 0.f);
             ASSERT_FALSE(menu.Points.empty());
             menu.Points.front().OnMouseDown(0.f, 0.f, IMouseMod());
         }},
        {"a preset picked in the browser", nullptr,
         [&](ZadrixPelvonar& m)
         {
             FileBrowser::FileItem row;
             row.Browser = &m.Presets.Browser;
             row.Setup(preset);
             m.Presets.LoadPreset(row);
         }},
        {"a preset saved", nullptr,
         [](ZadrixPelvonar& m)
         {
             PresetManager& presets = m.Presets;
             ASSERT_TRUE(presets.EnsurePresetsFolder());
             FileBrowser::FileItem row;
             row.Browser = &presets.Browser;
             row.Setup(presets.MakePresetPath("mine"));
             row.AddAttribute("Name", "mine");
             ASSERT_TRUE(presets.SavePreset(row, "", true));
         },
         false},
    };
    for (const bool passesOnTheBlocksThread : {true, false})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (passesOnTheBlocksThread ? ", passes on the block's thread"
                                                                        : ", passes on the idle thread"));
            PelvonarRig rig;
            if (passesOnTheBlocksThread) rig.plug->HandIdleToRunLoop();
            Host::PluginInstance& host = *rig.host;
            ASSERT_TRUE(host.Setup(kOfflineRate, 512, false, 2, true));
            ASSERT_TRUE(host.Activate());
            ZadrixPelvonar& main = rig.Main();
            std::optional<ShownEditor> editor;
            if (c.shown) editor.emplace(rig);
            ASSERT_TRUE(rig.SettleMainChain());
            if (c.before)
            {
                {
                    std::lock_guard<std::recursive_mutex> lock(main.Mutex);
                    c.before(main);
                }
                ASSERT_TRUE(rig.SettleMainChain());
            }
            const std::vector<double> before = OfflineNoteFromSilence(host);
            {
                std::lock_guard<std::recursive_mutex> lock(main.Mutex);
                c.change(main);
            }
            const std::vector<double> played = OfflineNoteFromSilence(host);
            if (passesOnTheBlocksThread)
            {
                EXPECT_FALSE(main.MainChain.mProcessor.mRendering ||
                             main.MainChain.mProcessor.mRenderRequested)
                    << "a render the change asked for is still to come";
                EXPECT_FALSE(main.Loads.Outstanding());
            }
            // Nothing of the change is left for a later pass, which would ask for a render of it.
            const std::uint64_t asked = main.Loads.AskedSoFar();
            ASSERT_TRUE(rig.SettleMainChain());
            if (passesOnTheBlocksThread)
                EXPECT_EQ(main.Loads.AskedSoFar(), asked) << "the passes after the block asked for a render";
            const std::vector<double> settled = OfflineNoteFromSilence(host);
            if (c.changesTheSound)
                EXPECT_NE(FirstDifference(before, settled), -1) << "the change changes the sound";
            EXPECT_EQ(FirstDifference(played, settled), -1) << "the block right after the change";
        }
}

} // namespace
} // namespace ZADRIX::Testing
