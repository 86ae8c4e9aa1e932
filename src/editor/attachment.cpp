// The main window in the editor: the background the moment an editor opens, everything else from
// the idle step a moment later, and the release when the editor closes.
#include "editor/stand_in_window.h"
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
    // Until the main window's planes exist the stand-in scene shows.
    StandIn->Attach(g, *HubPtr);
}

void ZadrixPelvonar::AttachBackGround(IGraphics& g)
{
    if (!BackGroundPlane.Constructed || BackGroundPlane.Control) return;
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

    ScaleUpdatePending = true;
    g.EnableMouseOver(true);
    HubPtr->Master->Attach(g, -1);
    IsAttached = true;
}

void ZadrixPelvonar::ReleaseEditor()
{
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    IsAttached = false;
    // A point drag cut short by the closing editor would leave the host's gesture open.
    EnvelopeModel.EndGesture();
    NoteEnv.EditorCurve.DropCachedDrawings();
    StandIn->Release();
}

} // namespace ZADRIX
