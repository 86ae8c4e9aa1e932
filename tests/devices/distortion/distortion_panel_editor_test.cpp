// The distortion's wavetable panel in a chain with an editor: built over the device's own table,
// styled from the palette, shown and taken out with the side panel, following the morph lane, and
// its 3-D view kept in the device's stored text.

#include <gtest/gtest.h>

#include "devices/chain_editor/editor_fixture.h"
#include "devices/distortion/distortion_editor.h"
#include "devices/effect_common/effect_editor.h"

namespace ZADRIX::test
{
namespace
{

struct DistortionPanel : ::testing::Test
{
    // The side panel's geometry is set before opening, the device is added after the editor
    // exists, and a layout pass gives its editor rectangles.
    void SetUp() override
    {
        f.main.RegisterDeviceType<PelvonarDistortion>();
        f.window.SidePanelRight = 700.f;
        f.window.SidePanelRect = IRECT(125.f, 60.f, 700.f, 480.f);
        f.Open();
        device = static_cast<PelvonarDistortion*>(f.main.AddDevice<PelvonarDistortion>(-1, nullptr, true));
        f.Layout();
        ASSERT_TRUE(device && device->mEditor);
    }
    WaveTableEditorGUI& Panel() { return device->mEditor->mPanel; }

    EditorFixture f;
    PelvonarDistortion* device = nullptr;
};

TEST_F(DistortionPanel, BuiltOverTheDevicesTableAndStyledFromThePalette)
{
    WaveTableEditorGUI& panel = Panel();
    // The panel works on the device's table itself, not on a copy, so its six transfer shapes stay
    // in place.
    EXPECT_EQ(panel.Table, &device->mWaveTable);
    EXPECT_EQ(device->mWaveTable.Waves.size(), 6u) << "the device's transfer shapes stay";
    EXPECT_TRUE(panel.EditBar.ShaperShapes);
    EXPECT_EQ(panel.View3D.rotX, 20.0);
    EXPECT_EQ(panel.View3D.rotY, 145.0);
    EXPECT_EQ(panel.View3D.cameraZoom, 1.35);
    EXPECT_DOUBLE_EQ(panel.AxisScaleY, 0.323606797749979) << "the reset also reset the sliders";
    EXPECT_TRUE(panel.View3D.Mirror) << "the shaping table's view is drawn mirrored";

    struct Case
    {
        const ZadrixColor* color;
        const char* key;
    };
    // Each panel colour paired with the palette key it should follow.
    const Case cases[] = {
        {&panel.BackgroundColor, "Devices.Distortion.WaveTable.Expanded.BG"},
        {&panel.AccentColor, "Devices.Distortion.WaveTable.Slider"},
        {&panel.SettingsBackColor, "Devices.Distortion.WaveTable.Settings.BG"},
        {&panel.SettingsIconColor, "Devices.Distortion.WaveTable.Settings.Text"},
        {&panel.PositionLineColor, "Devices.Distortion.WaveTable.3DHighlight"},
        {&panel.EditBar.WaveCopiesColor, "Devices.Distortion.WaveTable.Wave.Copies"},
        {&panel.EditBar.HighlightColor, "Devices.Distortion.WaveTable.MorphedWave"},
    };
    for (const Case& c : cases)
    {
        const ZadrixColor* palette = PaletteColorOf(&f.window, c.key);
        ASSERT_NE(palette, nullptr) << c.key;
        // The colour must alias the palette's own entry, so palette changes reach the panel.
        EXPECT_EQ(c.color->Alias, palette) << c.key;
    }
}

TEST_F(DistortionPanel, ThePanelLiesOutsideTheWindowWhileAnotherDeviceIsSelected)
{
    const IRECT selected = Panel().GetBoundsFunc();
    EXPECT_GT(selected.W(), 1.f);
    // Selecting an envelope moves the panel to a 1×1 rectangle at -10,-10, off the window;
    // reselecting the distortion restores its earlier bounds.
    f.main.SelectDevice(f.Add<PelvonarDevice::kEnvelope>(), true, false);
    ASSERT_FALSE(device->DeviceIsSelected());
    EXPECT_EQ(Panel().GetBoundsFunc(), IRECT(-10.f, -10.f, -9.f, -9.f));
    f.main.SelectDevice(device, true, false);
    EXPECT_EQ(Panel().GetBoundsFunc(), selected);
}

TEST_F(DistortionPanel, SidePanelShowsAndRemovesThePanel)
{
    WaveTableEditorGUI& panel = Panel();
    // Showing the side panel attaches the 3-D view plane and the settings to the table.
    device->EditorFrame()->mShowSidePanel(true, -1.f);
    ASSERT_NE(panel.View3DPlane.Control, nullptr);
    EXPECT_TRUE(panel.Settings.TableAttached());
    const IRECT side = f.window.SidePanelRect;
    EXPECT_TRUE(side.Contains(panel.View3DPlane.Rect()))
        << "the panel lies in the side panel beside the menu";
    EXPECT_GT(panel.View3DPlane.Rect().W(), 0.f);
    f.editor.Frame();

    // A menu opened from the panel's bar takes the distortion's menu colours.
    const IRECT bar = panel.EditBar.BarPlane.Rect();
    // Moving the pointer to 9 % of the bar's width at mid height is enough to open a menu, with no
    // press.
    f.editor.Move(bar.L + 0.09f * bar.W(), bar.MH());
    ASSERT_TRUE(f.editor.hub.Menu->IsOpen());
    EXPECT_EQ(f.editor.hub.Menu->CurrentMenu.Style.BGColor.Alias,
              PaletteColorOf(&f.window, "Devices.Distortion.WaveTable.Menu.BG"));
    EXPECT_EQ(f.editor.hub.Menu->CurrentMenu.Style.BorderColor.Alias,
              PaletteColorOf(&f.window, "Devices.Distortion.WaveTable.Menu.Border"));

    // Hiding the side panel detaches the 3-D view, the edit bar and the settings again.
    device->EditorFrame()->mShowSidePanel(false, -1.f);
    EXPECT_EQ(panel.View3DPlane.Control, nullptr);
    EXPECT_EQ(panel.EditBar.BarPlane.Control, nullptr);
    EXPECT_FALSE(panel.Settings.TableAttached());
}

TEST_F(DistortionPanel, MorphLaneMovesThePanelsPosition)
{
    device->mMorphLane->Value = 0.75;
    // The change function is called by hand after setting the value; the panel then shows position
    // 0.75.
    device->mMorphChangeFunc();
    EXPECT_EQ(Panel().WTPos, 0.75);
}

TEST_F(DistortionPanel, ViewIsKeptInTheDevicesTextBothWays)
{
    WaveTableEditorGUI& panel = Panel();
    device->EditorFrame()->mShowSidePanel(true, -1.f);
    const IRECT r = panel.View3DPlane.Rect();
    const float x = r.MW(), y = r.T + 0.3f * r.H();
    f.editor.Move(x, y);
    f.editor.Press(x, y);
    // A 10-pixel drag to the right turns rotY from 145 to 148, and the device's view text records
    // it at once.
    f.editor.Drag(x + 10, y, 10, 0);
    f.editor.Release(x + 10, y);
    EXPECT_DOUBLE_EQ(panel.View3D.rotY, 148.0);
    EXPECT_NE(device->m3DViewText.find("<rotY>148</rotY>"), std::string::npos) << device->m3DViewText;

    // A second device read from this one's text shows the same view.
    const std::string text = device->DeviceToString();
    auto* copy = static_cast<PelvonarDistortion*>(f.main.AddDevice<PelvonarDistortion>(-1, nullptr, true));
    // The device's own text is wrapped in its storage tag before being loaded into the second
    // device.
    const std::string wrapped = MakeStorageString(PelvonarDistortion::kStorageTag, text);
    copy->StorageItemToDevice(StorageProcessor::StorageItem(wrapped, ""), wrapped);
    EXPECT_DOUBLE_EQ(copy->mEditor->mPanel.View3D.rotY, 148.0);
    // Both scenes are prepared so their object counts can be compared.
    copy->mEditor->mPanel.Prepare3DScene();
    panel.Prepare3DScene();
    EXPECT_EQ(copy->mEditor->mPanel.View3D.Objects.size(), panel.View3D.Objects.size());
}

} // namespace
} // namespace ZADRIX::test
