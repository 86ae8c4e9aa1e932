#include "wavetable/wave_table_gui_editor.h"

namespace ZADRIX
{

WaveTableEditorGUI::WaveTableEditorGUI() = default;
WaveTableEditorGUI::~WaveTableEditorGUI() = default;

void WaveTableEditorGUI::Construct(Hub* hub, const std::string&, WaveTable* table, SampleLibrary*)
{
    HubPtr = hub;
    Table = table;
}
void WaveTableEditorGUI::UpdateBounds() {}
void WaveTableEditorGUI::Attach(IGraphics&, int) {}
void WaveTableEditorGUI::Remove(IGraphics&) {}
void WaveTableEditorGUI::Hide(bool) {}
void WaveTableEditorGUI::OnIdle() {}
void WaveTableEditorGUI::ReBuild() {}
void WaveTableEditorGUI::SetWTPos(double) {}
void WaveTableEditorGUI::ResetSliders() {}
std::string WaveTableEditorGUI::WaveTableEditorGUIToString() const
{
    return {};
}
void WaveTableEditorGUI::StringToWaveTableEditorGUI(const StorageProcessor::StorageItem&, const std::string&)
{
}
void WaveTableEditorGUI::Rebuild3DLines() {}
void WaveTableEditorGUI::UpdateMorphed3DLine() {}
void WaveTableEditorGUI::UpdatePos3DLine() {}
void WaveTableEditorGUI::Update3DColors() {}
Simple3D::Object3D WaveTableEditorGUI::WaveTo3d(WaveTable::Wave*) const
{
    return {};
}
void WaveTableEditorGUI::Remote3DFunctions() {}
void WaveTableEditorGUI::Draw2DMorphWave(IGraphics&, const IRECT&, const IColor*, const float*) const {}
WaveLines::Settings WaveTableEditorGUI::LineSettings() const
{
    return {};
}
bool WaveTableEditorGUI::PasteShown() const
{
    return false;
}
bool WaveTableEditorGUI::SliderHover()
{
    return false;
}
void WaveTableEditorGUI::RestartSliderTimer() {}
void WaveTableEditorGUI::RepaintIfShown(Plane&) {}
void WaveTableEditorGUI::BuildButtons(const std::string&) {}
void WaveTableEditorGUI::BuildSliders(const std::string&) {}

} // namespace ZADRIX
