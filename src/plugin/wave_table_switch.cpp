/*
 * Keeps the record of which oscillator or distortion wave the wave designer edits, and runs the
 * three buttons that switch the window between the main chain and the designer chain and step
 * through the edited table's sampled waves. Button clicks and RequestOpen only set the pending
 * flags; OnIdle first calls CEWIsValid (which clears a stale record), then runs a queued step,
 * then OpenSequence or CloseSequence against whether the designer chain is attached, and last
 * shows or hides the buttons. The record is a typed device pointer plus the device ID and a weak
 * reference to the wave, checked again before each use. It is also saved to and restored from the
 * "WaveTableEditState" text.
 */
#include "plugin/wave_table_switch.h"

#include <algorithm>
#include <cmath>

#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/chain/stored_values.h"
#include "devices/distortion/distortion_model.h"
#include "devices/oscillator/oscillator_model.h"
#include "devices/wave_design/wave_design_model.h"
#include "devices/wave_select/designer_hooks.h"
#include "devices/wave_select/wave_select_model.h"
#include "editor/main_window/z_indexes.h"
#include "foundation/drawing/image_drawing.h"
#include "foundation/number_text.h"
#include "framework/graphics/igraphics.h"
#include "plugin/zadrix_pelvonar.h"
#include "ui/hub.h"
#include "ui/tool_tips.h"
#include "wavetable/wave_lines.h"

namespace ZADRIX
{

namespace
{

// The open switch's border and both arrows use this colour; kHover is the additive fill under the
// pointer.
const IColor kSwitchBorder(255, 22, 210, 188); // "#16d2bc"
const IColor kHover(255, 45, 38, 124);         // "#2d267c"

// One look shared by all three buttons, with its text cleared; what they show comes only from the
// draw functions Construct adds.
PlaneStyle SwitchLook()
{
    PlaneStyle look(0.1f, IColor(255, 50, 50, 50), IBlend(EBlend::Default, 1.f));
    look.Text.clear();
    return look;
}

// Linear search by address only; returns the first matching index, or -1 when the device is not in
// the list (an empty list included).
template <class T> int PositionIn(const std::vector<T*>& list, const void* device)
{
    for (std::size_t k = 0; k < list.size(); ++k)
        if (list[k] == device) return static_cast<int>(k);
    return -1;
}

} // namespace

// Line defaults for the miniature; DrawSwitch replaces the whole object on each draw with a valid
// record, so these hold only until then.
WaveTableSwitch::WaveTableSwitch()
{
    Miniature.Color = COLOR_WHITE;
    Miniature.Width = 1.f;
    Miniature.DepthFade = false;
    Miniature.FadeBase = 0.25f;
    Miniature.Layer = -1;
}

WaveTableSwitch::~WaveTableSwitch() = default;

// Must run before any other member that touches the buttons; all three start hidden and OnIdle
// shows them once a valid record exists.
void WaveTableSwitch::Construct(Hub* hub, ZadrixPelvonar* main)
{
    mHub = hub;
    Main = main;
    const PlaneStyle look = SwitchLook();
    SwitchButton.Construct(hub, "WTSwitch", -1, nullptr, nullptr, nullptr, false, false);
    // Two state styles because the switch has two states: 0 is main edit mode and 1 is designer
    // mode. The arrows need only one.
    SwitchButton.StateStyles.assign(2, look);
    SwitchButton.DrawStyleEnabled = false;
    for (auto [button, name] : {std::pair{&PrevButton, "WTPrev"}, std::pair{&NextButton, "WTNext"}})
    {
        button->Construct(hub, name, -1, nullptr, nullptr, nullptr, false, false);
        button->StateStyles.assign(1, look);
        button->DrawStyleEnabled = false;
    }
    PrevButton.ToolTip = "Designs the previous wave of the wavetable";
    NextButton.ToolTip = "Designs the next wave of the wavetable";

    auto draw = [](auto body)
    {
        return std::make_shared<DrawFunc>([body](IGraphics& g, IControl&, Plane&, const IRECT& r)
                                          { body(g, r); });
    };
    auto up = [](auto body)
    {
        return std::make_shared<MouseFunc>(
            [body](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { body(); });
    };
    // The switch's resize handler moves the arrow buttons with it, so they stay at its two ends.
    SwitchButton.RemoteFuncs.Draw.push_back(draw([this](IGraphics& g, const IRECT& r) { DrawSwitch(g, r); }));
    SwitchButton.RemoteFuncs.OnResize.push_back(draw(
        [this](IGraphics&, const IRECT& r)
        {
            const auto [prev, next] = ArrowRects(r);
            if (PrevButton.Layout) PrevButton.Layout->SetRect(prev, true);
            if (NextButton.Layout) NextButton.Layout->SetRect(next, true);
        }));
    SwitchButton.RemoteFuncs.MouseUp.push_back(up(
        [this]
        {
            // Takes the state the button holds at mouse-up, maps any nonzero state to 1, and
            // queues the matching request; UndoPending makes whichever sequence runs add one undo
            // step.
            const int state = SwitchButton.GetActiveState() != 0 ? 1 : 0;
            SwitchButton.SetActiveState(state);
            (state == 1 ? OpenPending : ClosePending) = true;
            UndoPending = true;
        }));
    SwitchButton.RemoteFuncs.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane& plane, const IRECT& r, float x, float y, const IMouseMod&)
        {
            // The tip is set only while the pointer is inside the switch's rectangle, and it
            // covers the whole plane.
            if (!mHub || !mHub->Tips || x < r.L || x > r.R || y < r.T || y > r.B) return;
            mHub->Tips->Tip.Rect = plane.Rect();
            mHub->Tips->Tip.Text = kToolTip;
        }));
    PrevButton.RemoteFuncs.MouseUp.push_back(up(
        [this]
        {
            // The arrows only queue a step and its direction; OnIdle runs it, and only while the
            // record is valid.
            CyclePending = true;
            CycleForward = false;
        }));
    NextButton.RemoteFuncs.MouseUp.push_back(up(
        [this]
        {
            CyclePending = true;
            CycleForward = true;
        }));
    // The rotation angle points the shared triangle left (-90) for the previous wave and right
    // (90) for the next.
    PrevButton.RemoteFuncs.Draw.push_back(
        draw([this](IGraphics& g, const IRECT&) { DrawArrow(g, PrevButton, -90.f); }));
    NextButton.RemoteFuncs.Draw.push_back(
        draw([this](IGraphics& g, const IRECT&) { DrawArrow(g, NextButton, 90.f); }));
    for (Button* button : {&SwitchButton, &PrevButton, &NextButton})
        button->Hide(true);
}

// ---------------------------------------------------------------- the record

DeviceManager* WaveTableSwitch::MainChain() const
{
    return Main ? &Main->MainChain : nullptr;
}

DeviceManager* WaveTableSwitch::DesignerChain() const
{
    return Main ? &Main->WaveDesignerChain : nullptr;
}

// Record sets at most one of the two pointers, so the oscillator being checked first decides
// nothing; null when nothing is recorded.
PelvonarDevice* WaveTableSwitch::RecordedDevice() const
{
    if (EditedOscillator) return EditedOscillator;
    return EditedDistortion;
}

PelvonarDevice* WaveTableSwitch::EditedDevice() const
{
    return RecordedDevice();
}

WaveTable* WaveTableSwitch::EditedTable() const
{
    if (EditedOscillator) return &EditedOscillator->mWaveTable;
    if (EditedDistortion) return &EditedDistortion->mWaveTable;
    return nullptr;
}

// The designer chain's callbacks become empty lambdas, so a call to them after the record is
// dropped does nothing. DeviceType goes back to 0.
void WaveTableSwitch::Reset()
{
    DeviceType = 0;
    EditedOscillator = nullptr;
    EditedDistortion = nullptr;
    mEditedWave = nullptr;
    mEditedWaveRef.reset();
    mEditedDeviceID.clear();
    if (DeviceManager* designer = DesignerChain())
    {
        designer->UserInteractedCallback = [] {};
        designer->mProcessor.AudioReady = [] {};
    }
    Miniature.Points.clear();
}

// Clears the old record first, so a rejected call leaves an empty record that keeps only the new
// DeviceType.
void WaveTableSwitch::Record(int deviceType, PelvonarDevice* device, WaveTable::Wave* wave)
{
    EditedOscillator = nullptr;
    EditedDistortion = nullptr;
    mEditedWave = nullptr;
    mEditedWaveRef.reset();
    mEditedDeviceID.clear();
    DeviceType = deviceType;
    if (!device || !wave) return;
    // Accepted only when the requested kind and the device's own mType agree; any other pairing,
    // or a null device or wave, records nothing.
    if (deviceType == PelvonarDevice::kOscillator && device->mType == PelvonarDevice::kOscillator)
        EditedOscillator = static_cast<PelvonarOscillator*>(device->mDeviceObject);
    else if (deviceType == PelvonarDevice::kDistortion && device->mType == PelvonarDevice::kDistortion)
        EditedDistortion = static_cast<PelvonarDistortion*>(device->mDeviceObject);
    else
        return;
    mEditedDeviceID = device->mDeviceID;
    mEditedWave = wave;
    // The weak reference is taken from the table's own shared pointer. If the wave is not in that
    // table, the reference stays empty and CEWIsValid later rejects the record.
    for (const auto& held : EditedTable()->Waves)
        if (held.get() == wave) mEditedWaveRef = held;
}

// Only main-chain devices count, so a recorded device that was removed, or one outside the main
// chain, gives -1.
int WaveTableSwitch::GetCEWTPosFromCurrentDevice() const
{
    const DeviceManager* chain = MainChain();
    if (!chain) return -1;
    if (EditedOscillator)
        return PositionIn(chain->GetAllDevicesOfThisType<PelvonarOscillator>(), EditedOscillator);
    if (EditedDistortion)
        return PositionIn(chain->GetAllDevicesOfThisType<PelvonarDistortion>(), EditedDistortion);
    return -1;
}

// Calling this has side effects: a failed check resets the whole record. It passes only when the
// device is still in the main chain with the same ID, the wave is still alive at the recorded
// address, and the table still holds it.
bool WaveTableSwitch::CEWIsValid()
{
    // The pointers are compared before anything is read through them: only a device found in
    // the chain, and then only its own table, is looked into.
    bool valid = false;
    if (GetCEWTPosFromCurrentDevice() != -1 && RecordedDevice()->mDeviceID == mEditedDeviceID)
    {
        const std::shared_ptr<WaveTable::Wave> wave = mEditedWaveRef.lock();
        if (wave && wave.get() == mEditedWave)
            for (const auto& held : EditedTable()->Waves)
                valid = valid || held == wave;
    }
    if (!valid) Reset();
    return valid;
}

// Has no effect while the designer chain is already on screen; otherwise OnIdle opens the designer
// on its next pass.
void WaveTableSwitch::RequestOpen()
{
    if (DesignerAttached()) return;
    SwitchButton.SetActiveState(1);
    OpenPending = true;
}

bool WaveTableSwitch::IsOpen() const
{
    return SwitchButton.GetActiveState() != 0;
}

bool WaveTableSwitch::DesignerAttached() const
{
    const DeviceManager* designer = DesignerChain();
    return designer && designer->mEditor && designer->mEditor->IsAttached();
}

// ---------------------------------------------------------------- stored text

std::string WaveTableSwitch::CurrentEditedWaveTableToString()
{
    // p and w are read before CEWIsValid, which may reset the record. A device that still exists
    // but lost its wave is saved with its place and w = -1, and without "DeviceType".
    const int p = GetCEWTPosFromCurrentDevice();
    int w = -1;
    // Looked into only when the device is the recorded one (same place, same identity).
    if (p != -1 && RecordedDevice()->mDeviceID == mEditedDeviceID)
    {
        const auto& waves = EditedTable()->Waves;
        for (std::size_t k = 0; k < waves.size(); ++k)
            if (waves[k].get() == mEditedWave) w = static_cast<int>(k);
    }
    std::string text;
    if (CEWIsValid())
        text += MakeStorageString("DeviceType", NumToString(static_cast<int>(RecordedDevice()->mType)));
    text += MakeStorageString("CEWT", NumToString(p));
    text += MakeStorageString("CEW", NumToString(w));
    text += MakeStorageString("WaveDesignerIsOpen", IsOpen() ? "1" : "0");
    return MakeStorageString("WaveTableEditState", text);
}

void WaveTableSwitch::StringToCurrentEditedWaveTable(const std::string& text)
{
    // Accepts the fields either wrapped in "WaveTableEditState" or at the top level.
    const StorageProcessor::StorageItem root(text, "");
    const StorageProcessor::StorageItem* state = FindDirectChild(root, "WaveTableEditState");
    const StorageProcessor::StorageItem& fields = state ? *state : root;

    ReadStoredInt(fields, text, "DeviceType", DeviceType);
    int t = -1;
    ReadStoredInt(fields, text, "CEWT", t);
    int w = -1;
    // A record is restored only when "CEW" is read and both indices are set. A wave index of -1,
    // as saved for a lost wave, keeps the current record.
    if (ReadStoredInt(fields, text, "CEW", w) && t != -1 && w != -1)
    {
        // The kind just read picks the devices; the rest of the old record goes.
        const int type = DeviceType;
        Reset();
        DeviceType = type;
        DeviceManager* chain = MainChain();
        PelvonarDevice* device = nullptr;
        WaveTable* table = nullptr;
        auto pick = [&](auto list)
        {
            // An index past the chain's devices returns from the whole function here, so the mode
            // field below is not applied either.
            if (t < 0 || t >= static_cast<int>(list.size())) return false;
            device = list[static_cast<std::size_t>(t)];
            table = &list[static_cast<std::size_t>(t)]->mWaveTable;
            return true;
        };
        if (chain && DeviceType == PelvonarDevice::kDistortion)
        {
            if (!pick(chain->GetAllDevicesOfThisType<PelvonarDistortion>())) return;
        }
        else if (chain && DeviceType == PelvonarDevice::kOscillator)
        {
            if (!pick(chain->GetAllDevicesOfThisType<PelvonarOscillator>())) return;
        }
        // An unknown kind leaves device null, and a wave index out of range also ends in Reset.
        if (device && table && w >= 0 && w < static_cast<int>(table->Waves.size()))
        {
            WaveTable::Wave* wave = table->Waves[static_cast<std::size_t>(w)].get();
            Record(DeviceType, device, wave);
            // A copy: the chain's load may rewrite the wave's own text.
            const std::string designerText = wave->WaveDesignerStorage;
            // The designer chain is loaded from the wave's stored designer text, with the wave
            // passed along.
            WaveDesigner::TextToChain(*device, designerText, wave);
        }
        else
            Reset();
    }
    int open = 0;
    if (ReadStoredInt(fields, text, "WaveDesignerIsOpen", open))
    {
        // Sets only the state and a request; OnIdle opens or closes the designer, and drops the
        // request if the record is not valid then.
        SwitchButton.SetActiveState(open != 0 ? 1 : 0);
        (open != 0 ? OpenPending : ClosePending) = true;
    }
}

// ---------------------------------------------------------------- idle step

void WaveTableSwitch::OnIdle()
{
    if (!Main) return;
    // The window shows the chains while it is attached.
    IGraphics* g = Main->IsAttached && mHub ? mHub->GetUI() : nullptr;
    const bool valid = CEWIsValid();
    if (valid && CyclePending)
    {
        CyclePending = false;
        CycleWave_OnIdle(CycleForward);
    }
    const ChainWindow* window = Main->Devices.Window;
    if (!valid)
    {
        // Without a wave to edit there is no designer mode to be in or to store.
        SwitchButton.SetActiveState(0);
        // The close is queued only if something is in designer mode, so an invalid record on the
        // main view asks for nothing.
        if (DesignerAttached() || (window && window->ChainViewSwitchState != 0)) ClosePending = true;
        OpenPending = false;
    }

    // Without graphics, the window's view state stands in for attachment. Open runs only when the
    // designer is not attached and close only when it is, so a repeated request does nothing.
    const bool attached = DesignerAttached() || (!g && window && window->ChainViewSwitchState != 0);
    if (OpenPending && !attached)
    {
        ClosePending = false;
        OpenSequence(g);
        Relayout();
    }
    else if (ClosePending && attached)
    {
        OpenPending = false;
        CloseSequence(g);
        // Checked again after the close, so the main chain selects the recorded device only if it
        // is still valid; otherwise a null device is passed.
        CEWIsValid();
        if (MainChain()) MainChain()->SelectDevice(RecordedDevice(), true, true);
        Relayout();
    }
    // Any request that did not match the attachment is dropped, not carried to the next pass.
    OpenPending = ClosePending = false;
    // Shown last: attaching a chain shows the switch with the chain's table.
    const bool options = window && window->OptionsShown;
    const bool onShow = g != nullptr;
    const bool open = valid && IsOpen();
    auto show = [](Button& button, bool hide)
    {
        if (button.Hidden != hide) button.Hide(hide);
    };
    // The switch hides without a valid record, while the options show, or without a window; the
    // arrows also hide outside designer mode. Hide is called only on a change.
    show(SwitchButton, !valid || options || !onShow);
    show(PrevButton, !valid || options || !open || !onShow);
    show(NextButton, !valid || options || !open || !onShow);
}

// Needs Main, which OnIdle checks. Order: the window's view state, the editor swap, the designer
// view and arrows, then the table's hooks load the wave into the designer. The main adjuster is
// saved before the designer's own is restored, the designer devices are selected, and a render is
// kicked.
void WaveTableSwitch::OpenSequence(IGraphics* g)
{
    DeviceManager* designer = DesignerChain();
    DeviceManager* chain = MainChain();
    ChainWindow* window = Main->Devices.Window;
    if (window)
    {
        window->ChainViewSwitchState = 1;
        window->MenuSidePanelOpen = false;
    }
    if (g)
    {
        if (designer->mEditor) designer->mEditor->Attach(g);
        if (chain->mEditor) chain->mEditor->Remove(g);
    }
    Main->ShowDesignerView(true);
    PrevButton.Hide(false);
    NextButton.Hide(false);
    InitEditedCallbacks();
    if (WaveTable* table = EditedTable(); table && table->mCallbacks.OpenInDesignerFunc)
        table->mCallbacks.OpenInDesignerFunc(table, mEditedWave);

    DrawAdjusterModel& adjuster = Main->Settings.DrawAdjusterMaster;
    MainAdjusterText = adjuster.DrawAdjusterToString(-1);
    if (!DesignerAdjusterText.empty())
        adjuster.StringToDrawAdjuster(StorageProcessor::StorageItem(DesignerAdjusterText, ""),
                                      DesignerAdjusterText);
    adjuster.IsOn = true;

    SelectDesignerDevices();
    // The undo step is taken after the designer is set up, so it holds the opened wave.
    if (UndoPending)
    {
        UndoPending = false;
        Main->State.AddUndoState(nullptr);
    }
    chain->mProcessor.UpdateKick();
}

// Mirror of OpenSequence. The undo step comes before the adjusters swap back: the designer's
// adjuster is saved and the main one restored.
void WaveTableSwitch::CloseSequence(IGraphics* g)
{
    DeviceManager* designer = DesignerChain();
    DeviceManager* chain = MainChain();
    ChainWindow* window = Main->Devices.Window;
    if (window)
    {
        window->ChainViewSwitchState = 0;
        window->MenuSidePanelOpen = false;
    }
    if (g)
    {
        if (chain->mEditor) chain->mEditor->Attach(g);
        if (designer->mEditor) designer->mEditor->Remove(g);
    }
    Main->ShowDesignerView(false);
    if (UndoPending)
    {
        UndoPending = false;
        Main->State.AddUndoState(nullptr);
    }
    DrawAdjusterModel& adjuster = Main->Settings.DrawAdjusterMaster;
    DesignerAdjusterText = adjuster.DrawAdjusterToString(-1);
    if (!MainAdjusterText.empty())
        adjuster.StringToDrawAdjuster(StorageProcessor::StorageItem(MainAdjusterText, ""), MainAdjusterText);
    // A close during a load does not mark the work state as changed.
    if (Main->State.LoadingDepth == 0) Main->State.WorkStateChanged = true;
    chain->mProcessor.UpdateKick();
}

void WaveTableSwitch::InitEditedCallbacks()
{
    if (EditedOscillator)
        EditedOscillator->InitWaveTableCallbacks();
    else if (EditedDistortion)
        EditedDistortion->InitWaveTableCallbacks();
}

// Selects the last wave selector and then the last wave designer; a kind with no devices is
// skipped.
void WaveTableSwitch::SelectDesignerDevices()
{
    DeviceManager* designer = DesignerChain();
    const auto selectors = designer->GetAllDevicesOfThisType<PelvonarWaveSelector>();
    if (!selectors.empty()) designer->SelectDevice(selectors.back(), true, true);
    const auto designs = designer->GetAllDevicesOfThisType<PelvonarWaveDesigner>();
    if (!designs.empty()) designer->SelectDevice(designs.back(), true, true);
}

// Steps only among the table's Sampled waves and needs the edited wave to be one of them. It
// wraps: with 3 sampled waves at index 2, forward gives 3-3=0; at index 0, backward gives -1+3=2.
// A lone sampled wave gets recorded again.
void WaveTableSwitch::CycleWave_OnIdle(bool forward)
{
    if (!IsOpen() || !CEWIsValid()) return;
    WaveTable* table = EditedTable();
    std::vector<WaveTable::Wave*> sampled;
    for (const auto& wave : table->Waves)
        if (wave && wave->WFT == WaveTable::Sampled) sampled.push_back(wave.get());
    if (sampled.empty()) return;
    const auto at = std::find(sampled.begin(), sampled.end(), mEditedWave);
    if (at == sampled.end()) return;
    const int n = static_cast<int>(sampled.size());
    int j = static_cast<int>(at - sampled.begin()) + (forward ? 1 : -1);
    if (j < 0) j += n;
    if (j >= n) j -= n;

    // Both chains' renders are stopped before the recorded wave changes under them.
    DesignerChain()->TerminateProcessThread();
    MainChain()->TerminateProcessThread();
    PelvonarDevice* device = RecordedDevice();
    // The device stays the same, so the table read above is still the recorded device's table.
    Record(device->mType, device, sampled[static_cast<std::size_t>(j)]);
    // Both hooks are the owner's own; a table without them is left as it is.
    InitEditedCallbacks();
    WaveTable::Callbacks& hooks = table->mCallbacks;
    // Without either hook, the new wave stays recorded but the designer is not reloaded and no
    // undo step is taken.
    if (!hooks.StringToDesignerFunc || !hooks.OpenInDesignerFunc) return;
    const std::string designerText = mEditedWave->WaveDesignerStorage;
    hooks.StringToDesignerFunc(designerText, mEditedWave);
    hooks.OpenInDesignerFunc(table, mEditedWave);
    SelectDesignerDevices();
    Main->State.AddUndoState(nullptr);
}

// ---------------------------------------------------------------- layout

IRECT WaveTableSwitch::SwitchRect(const IRECT& P, const IRECT& M, const IRECT& W, bool open)
{
    const float x = open ? W.L : M.L;
    // Runs from the panel's right edge plus the margin P.T to the ending edge minus P.T, over the
    // lower three quarters of M. Example: P.R=100, P.T=10, M.T=200, M.B=280, W.L=500, open: (110,
    // 220, 490, 280).
    return IRECT(P.R + P.T, M.T + 0.25f * (M.B - M.T), x - P.T, M.B);
}

std::pair<IRECT, IRECT> WaveTableSwitch::ArrowRects(const IRECT& s)
{
    const float w = s.W();
    // Example: a switch 300 wide gives arrows 60 wide, from L to L+60 and from R-60 to R.
    return {IRECT(s.L, s.T, s.L + 0.2f * w, s.B), IRECT(s.R - 0.2f * w, s.T, s.R, s.B)};
}

IRECT WaveTableSwitch::MiniatureFrame(const IRECT& r)
{
    // s fits 200 by 100 into r. Example: 400 by 100 gives s=2, but 100 < 200, so s=1 and the frame
    // is 200 by 100 centred.
    float s = r.W() / 200.f;
    if (r.H() < 100.f * s) s = r.H() / 100.f;
    const float cx = r.MW(), cy = r.MH();
    return IRECT(cx - 100.f * s, cy - 50.f * s, cx + 100.f * s, cy + 50.f * s);
}

void WaveTableSwitch::Attach(IGraphics& g, const zIndexes::ZIndex& layer)
{
    for (Button* button : {&SwitchButton, &PrevButton, &NextButton})
        AttachInto(g, *button, layer);
    // Laid out right away, so the new window shows the buttons in place.
    UpdateBounds();
}

void WaveTableSwitch::UpdateBounds()
{
    if (!Main || !SwitchButton.Layout) return;
    const IRECT main = Main->MainChain.mDeviceTable.TablePlane.Rect();
    const IRECT designer = Main->WaveDesignerChain.mDeviceTable.TablePlane.Rect();
    IRECT rect = SwitchRect(Main->MenuSidePanelRect, main, designer, IsOpen());
    // Where the tables leave no room beside the menu, the switch takes the strip under the
    // master-out block, as wide as the block and as tall as the tables' tiles.
    if (rect.W() < main.H())
    {
        const IRECT block = Main->LimiterPlane2.Rect();
        const float margin = Main->MenuRect.T;
        rect = IRECT(block.L, block.B + margin, block.R, block.B + margin + 0.75f * main.H());
    }
    SwitchButton.Layout->SetRect(rect, true);
    // The arrows are placed from the switch's rectangle as set just above.
    const auto [prev, next] = ArrowRects(SwitchButton.Rect());
    PrevButton.Layout->SetRect(prev, true);
    NextButton.Layout->SetRect(next, true);
}

void WaveTableSwitch::Relayout()
{
    UpdateBounds();
    // The chains' editors are laid out after the switch, for the mode that now shows.
    for (DeviceManager* chain : {MainChain(), DesignerChain()})
        if (chain && chain->mEditor) chain->mEditor->UpdateBounds();
}

// ---------------------------------------------------------------- drawing

Simple3D WaveTableSwitch::EditedView() const
{
    // Without a recorded device, this is a default view.
    Simple3D view;
    if (EditedOscillator)
        view.StringToSimple3D(EditedOscillator->m3DViewText);
    else if (EditedDistortion)
        view.StringToSimple3D(EditedDistortion->m3DViewText);
    return view;
}

void WaveTableSwitch::DrawSwitch(IGraphics& g, const IRECT& r)
{
    // The hover fill is drawn before the validity check, with the corner radius from the last open
    // draw (0 before any).
    if (SwitchButton.MouseIsOver)
    {
        const IBlend add(EBlend::Add, 0.3f);
        g.FillRoundRect(IPattern(kHover), r, HoverCornerRadius, &add);
    }
    const bool open = IsOpen();
    const IColor line = open ? COLOR_GREEN : COLOR_WHITE;
    const IBlend layerBlend(EBlend::Default, open ? 1.f : 0.5f);
    // Returns before StartLayer, so no layer is left open.
    if (!CEWIsValid()) return;

    WaveTable& table = *EditedTable();
    WaveLines::Settings settings;
    // Rebuilt on each draw, so the miniature follows edits of the wave; its colour marks the mode.
    Miniature = WaveLines::WaveTo3d(table, *mEditedWave, settings);
    Miniature.Color = line;
    Simple3D view = EditedView();
    // The table's faint copies under the edited wave's line.
    view.Objects = WaveLines::Rebuild(table, settings).Objects;

    g.StartLayer(nullptr, r, false, 0);
    view.DrawScene(g, MiniatureFrame(r), {WaveLines::kCopies}, {Miniature}, Simple3D::kOwnValue,
                   Simple3D::kOwnValue, open ? 2.0 : 2.5);
    if (open)
    {
        // The border width is 6% of the height, at least 1. The rectangle shrinks by half of it so
        // the stroke stays inside r.
        const float m = std::max(1.f, r.H() * 0.06f);
        const IRECT b = r.GetPadded(-0.5f * m);
        HoverCornerRadius = 0.1f * std::min(b.W(), b.H());
        g.DrawRoundRect(IPattern(kSwitchBorder), b, HoverCornerRadius, nullptr, m);
    }
    const ILayerPtr layer = g.EndLayer();
    // The whole layer is drawn at half opacity in main edit mode.
    g.DrawLayer(layer, &layerBlend);
}

void WaveTableSwitch::DrawArrow(IGraphics& g, Button& button, float angle)
{
    if (!IsOpen() || !CEWIsValid()) return;
    IRECT r = button.Rect();
    // An arrow not under the pointer is drawn at 80% size.
    if (!button.MouseIsOver) r = r.GetScaledAboutCentre(0.8f);
    const float side = std::min(r.W(), r.H());
    const IRECT q = IRECT(r.MW() - side / 2, r.MH() - side / 2, r.MW() + side / 2, r.MH() + side / 2);
    const float scale = button.StateStyles.empty() ? 1.f : button.StateStyles.front().Scale;
    // The triangle's box is 0.6 by 0.3 of the square's side, scaled by the button's style Scale (1
    // without styles).
    const IRECT a =
        IRECT(q.MW() - 0.3f * side, q.MH() - 0.15f * side, q.MW() + 0.3f * side, q.MH() + 0.15f * side)
            .GetScaledAboutCentre(scale);
    IColor c = kSwitchBorder;
    // Holding the left button halves each colour channel, darkening the arrow while pressed.
    if (button.MouseMod.L)
    {
        c.R /= 2;
        c.G /= 2;
        c.B /= 2;
    }
    DrawTriangleInRectV2(g, a, IPattern(c), nullptr, angle, 0.f);
}

} // namespace ZADRIX
