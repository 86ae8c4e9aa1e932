#include "devices/oscillator/root_note_editor.h"

#include "devices/equalizer/equalizer_model.h"

namespace ZADRIX
{

namespace RootNoteLaws
{
double RoundHalfAway(double x)
{
    return x;
}
double TransposedStartNote(double base, double, bool)
{
    return base;
}
double DragStep(double, int, double, bool, bool)
{
    return 0.0;
}
BezierChain::SplinePoint* ReferencePoint(const BezierChain&, const std::weak_ptr<BezierChain::SplinePoint>&)
{
    return nullptr;
}
double RootY(double referenceY, double, int)
{
    return referenceY;
}
double RootNoteOfY(double, double, int)
{
    return 0.0;
}
PadTexts TextsOfRootNote(double, double)
{
    return {};
}
int RootKeyIndex(int, double, const double*, double, double, double)
{
    return -1;
}
std::string ChainLinkSVG(const IColor&)
{
    return {};
}
std::string ChainLinkSVGName(const char* state, const IColor&)
{
    return state;
}
} // namespace RootNoteLaws

void RootNoteEditor::Linker::Construct(RootNoteEditor* owner)
{
    mOwner = owner;
}
void RootNoteEditor::Linker::OnMouseDown() {}
void RootNoteEditor::Linker::OnIdle() {}
void RootNoteEditor::Linker::Draw(IGraphics&) {}
void RootNoteEditor::Linker::AddHighLight() {}
bool RootNoteEditor::Linker::OnCurvePointPressed(BezierChain::SplinePoint*)
{
    return false;
}
float RootNoteEditor::Linker::BlinkOpacity(int64_t)
{
    return 0.5f;
}

RootNoteEditor::RootNoteEditor() = default;
RootNoteEditor::~RootNoteEditor() = default;

void RootNoteEditor::Construct(Hub* hub, const std::string&, PelvonarOscillator* oscillator,
                               KeyBoard* keyboard, CurveEditor* pitchCurve, DataPixelBridge* keyboardBridge)
{
    mHub = hub;
    mOscillator = oscillator;
    mKeyBoard = keyboard;
    mPitchCurve = pitchCurve;
    mKeyBoardBridge = keyboardBridge;
    mLinker.Construct(this);
}
void RootNoteEditor::Attach(IGraphics*, int) {}
void RootNoteEditor::Remove() {}
void RootNoteEditor::Hide(bool) {}
void RootNoteEditor::UpdateBounds() {}
void RootNoteEditor::OnIdle() {}
IRECT RootNoteEditor::GetPadRect(int) const
{
    return {};
}
IRECT RootNoteEditor::UpArrowRect() const
{
    return {};
}
IRECT RootNoteEditor::DownArrowRect() const
{
    return {};
}
void RootNoteEditor::Pitch(double) {}
void RootNoteEditor::ResetPitch() {}
void RootNoteEditor::UpdateEnv() {}
bool RootNoteEditor::KeySnapOn() const
{
    return false;
}
double RootNoteEditor::RootNote() const
{
    return 0.0;
}
double RootNoteEditor::RootPixel() const
{
    return 0.0;
}
bool RootNoteEditor::FollowsOscillator(const PelvonarEQ& eq, const PelvonarOscillator& oscillator)
{
    return eq.GetParent() == &oscillator;
}
void RootNoteEditor::RemoteFunctions() {}
void RootNoteEditor::Draw(IGraphics&, const IRECT&) {}
void RootNoteEditor::DrawRootNote2(IGraphics&, const IRECT&, float, float, float) {}
void RootNoteEditor::ApplyStartNote(double) {}
void RootNoteEditor::RenumberKeys(double) {}
void RootNoteEditor::UpdateHitFlags(float, float) {}

} // namespace ZADRIX
