// The main window in the editor: the background the moment an editor opens, everything else from
// the idle step a moment later, and the release when the editor closes.
#include <climits>

#include "devices/chain/device_manager_editor.h"
#include "framework/graphics/igraphics.h"
#include "plugin/zadrix_pelvonar.h"
#include "ui/hub.h"
#include "ui/plug_master.h"

namespace ZADRIX
{

void ZadrixPelvonar::LayoutEditor(IGraphics& g)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    g.AttachCornerResizer(EUIResizerMode::Size, false, WebColor("#310E90"), WebColor("#FFB300"),
                          WebColor("#FF9000"), 20.f);
    g.LoadFont("Comfortaa", "Comfortaa-Regular.ttf");
    g.AttachPanelBackground(IPattern(IColor(0, 0, 0, 0)));
    g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    AttachBackGround(g);
}

void ZadrixPelvonar::AttachBackGround(IGraphics& g)
{
    if (BackGroundPlane.Control) return;
    BackGroundPlane.Attach(&g, -1);
    BackGroundAttachedAt = 0;
    AttachDelayMs = 100;
    WaitForBackGround = false;
    BackGroundAttachedAt = HubPtr->NowNs();
}

void ZadrixPelvonar::Attach(IGraphics& g)
{
    if (WaitForBackGround || BackGroundAttachedAt == 0) return;
    const int64_t elapsedMs = (HubPtr->NowNs() - BackGroundAttachedAt) / 1'000'000;
    if (AttachDelayMs <= 0 || elapsedMs / AttachDelayMs < 1) return;
    if (!IsConstructed || IsAttached) return;

    // The editor-wide plane first, at the bottom above the background, with its resize listener.
    HubPtr->Master->Attach(g, INT_MIN);
    // The layers, the view ports and the window's planes into them, in drawing order; the window
    // counts as attached from here on.
    AttachMainWindow(g);
    // The devices place themselves into their layers, above the overlay and the keyboard strip.
    if (MainChain.mEditor) MainChain.mEditor->Attach(&g);
    WaveSwitch.Attach(g, Layers.ZI_MASTEROUT);
    AttachPresetRemoteControl(g);
    // The overlays stay on top of everything the window brought.
    PlugMasterReAttach();
    // A wave designer that was open when the editor closed opens again.
    const int state = static_cast<int>(static_cast<double>(WaveSwitch.SwitchButton.NumStates() - 1) *
                                       WaveSwitch.SwitchButton.GetValue());
    WaveSwitch.SwitchButton.SetActiveState(state != 0 ? 1 : 0);
    (state != 0 ? WaveSwitch.OpenPending : WaveSwitch.ClosePending) = true;
    // The window is laid out for the editor's size at once.
    OnEditorResize(g.Width(), g.Height(), false);
}

// The preset browser's strip joins the menu once the preset browser exists in this program.
void ZadrixPelvonar::AttachPresetRemoteControl(IGraphics&) {}

void ZadrixPelvonar::ReleaseEditor()
{
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    IsAttached = false;
    // A point drag cut short by the closing editor would leave the host's gesture open.
    EnvelopeModel.EndGesture();
    NoteEnv.EditorCurve.DropCachedDrawings();
    // The chains take their devices out of the closing editor (its context still alive).
    if (IGraphics* g = HubPtr->GetUI())
        for (DeviceManager* chain : {&MainChain, &WaveDesignerChain})
            if (chain->mEditor) chain->mEditor->Remove(g);
}

} // namespace ZADRIX
