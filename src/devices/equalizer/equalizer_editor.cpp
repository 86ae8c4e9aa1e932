// The equaliser device's editor side: its EQGUI, attaching, layout and the device's view hooks.

#include "devices/equalizer/eq_editor.h"
#include "devices/equalizer/equalizer_model.h"

namespace ZADRIX
{

void PelvonarEQ::ConstructEditor()
{
    auto editor = std::make_unique<EQGUI>();
    editor->Construct(mHub, "EQ:EQ");
    editor->SetKeyRange(0.0, kKeyCount - 1);
    editor->KeepAmpMap = true;
    mEQ = std::move(editor);
}

EQGUI& PelvonarEQ::Editor()
{
    return static_cast<EQGUI&>(*mEQ);
}

void PelvonarEQ::Attach(IGraphics*, int) {}
void PelvonarEQ::Remove(IGraphics*) {}
void PelvonarEQ::UpdateBounds() {}

void PelvonarEQ::OnIdle()
{
    EQModel& bands = Bands();
    const bool changed = bands.BandChain.UpdatePending;
    bands.BandChain.OnIdle();
    if (changed && bands.KeepAmpMap) bands.UpdateAmpMap();
    CopySpectrum();
}

bool PelvonarEQ::GetUserInteracted()
{
    const bool interacted = Bands().BandChain.UserInteracted;
    Bands().BandChain.UserInteracted = false;
    return interacted;
}

void PelvonarEQ::Hide(bool hide)
{
    SetControlsDrawWeight(hide ? 0.f : 1.f);
}

void PelvonarEQ::SetControlsDrawWeight(float) {}

bool PelvonarEQ::IsHidden()
{
    return !Bands().IsOn;
}

} // namespace ZADRIX
