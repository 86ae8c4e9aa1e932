#include "wavetable/wave_gui_editor.h"

namespace ZADRIX
{

WaveGUI::WaveGUI() = default;
WaveGUI::~WaveGUI() = default;

void WaveGUI::construct(Hub*, const std::string&, WaveTable::Wave* wave, const PlaneStyle&)
{
    Wave = wave;
}
void WaveGUI::UpdateValues() {}
void WaveGUI::mRemoteFunctions() {}
std::vector<IRECT> WaveGUI::GetVarRects() const
{
    return {};
}
void WaveGUI::Hide(bool) {}
void WaveGUI::AttachTable(IGraphics&, int) {}
void WaveGUI::Detach() {}
bool WaveGUI::TableAttached() const
{
    return false;
}
void WaveGUI::SetWavesNormalized(bool, bool) {}
void WaveGUI::SetWavesInverted(bool, bool) {}
void WaveGUI::SetWavesZeroOffset(bool, bool) {}
void WaveGUI::SetWavesSymmetry(bool, bool) {}
void WaveGUI::SetWavesBlend(double, bool) {}
std::string WaveGUI::ShownCountText(std::size_t) const
{
    return {};
}
std::string WaveGUI::ToolTipText() const
{
    return {};
}
void WaveGUI::SetAll(WaveSettings::Setting, double, bool) {}
bool WaveGUI::RowsVisible() const
{
    return false;
}
void WaveGUI::DrawCounts(IGraphics&) {}
void WaveGUI::DrawIcon(IGraphics&) {}

} // namespace ZADRIX
