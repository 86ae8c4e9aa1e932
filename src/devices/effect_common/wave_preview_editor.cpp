/*
 * Draws the wave preview row of a device with a wavetable panel, handles presses and hovering on
 * it, keeps the panel's 3-D view in the device's text, and points the panel's colours at palette
 * keys. Draw and Press both place the snap switch through SnapBox, so the box that is drawn and
 * the box that is hit-tested always match. StoreViewAfterGestures hooks StoreView onto the 3-D
 * plane's release and double-click callbacks. LinkPanelColors sets the colour aliases once and
 * installs a hook that reapplies the menu colours each time the bar sets up its menu.
 */
#include "devices/effect_common/wave_preview_editor.h"

#include <algorithm>
#include <memory>

#include "devices/chain/device_frame_editor.h"
#include "devices/chain/pelvonar_device.h"
#include "devices/effect_common/effect_editor.h"
#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "ui/context_menu.h"
#include "ui/hub.h"
#include "wavetable/wave_table_gui_editor.h"

namespace ZADRIX
{

namespace WavePreview
{

IRECT SnapBox(const IRECT& row)
{
    // Example: a 100 by 30 row at the origin gives a 20 by 10 box, which scaled to 90% about its
    // centre spans 1..19 across and 0.5..9.5 down.
    return IRECT(row.L, row.T, row.L + row.W() / 5.f, row.T + row.H() / 3.f).GetScaledAboutCentre(0.9f);
}

void Draw(IGraphics& g, const IRECT& r, WaveTableEditorGUI& panel, bool sidePanelOpen, bool hovered,
          const Look& look)
{
    g.PathClear();
    g.PathRoundRect(r, look.Radius);
    g.PathFill(IPattern(look.Background));
    if (hovered)
    {
        const IColor& rim = look.Glow;
        // The gradient runs from transparent at the row's centre to the full rim colour at 0.8 of
        // the row's width, so the edges glow most.
        const IPattern glow = IPattern::CreateRadialGradient(
            r.MW(), r.MH(), 0.8f * r.W(), {{IColor(0, rim.R, rim.G, rim.B), 0.f}, {rim, 1.f}});
        const IBlend half(EBlend::Default, 0.5f);
        g.PathClear();
        g.PathRoundRect(r, look.Radius);
        // The path was cleared after the background fill, so the same rounded shape is traced
        // again before the glow is laid over it at half opacity.
        g.PathFill(glow, IFillOptions(), &half);
    }

    // With the side panel open the panel itself shows the table in 3-D.
    if (sidePanelOpen)
        panel.Draw2DMorphWave(g, r.GetScaledAboutCentre(0.8f), look.WaveColor, look.WaveWidth);
    else
    {
        // The scene is prepared before each draw, so the 3-D view shows the table as it is now.
        panel.Prepare3DScene();
        panel.View3D.DrawScene(g, r, {}, {});
    }

    // The snap switch: filled while the table snaps to whole waves.
    const IRECT box = SnapBox(r);
    // The corner radius is a fifth of the box's shorter side.
    const float corner = 0.2f * std::min(box.W(), box.H());
    // The fill needs a table that snaps; the outline and the text are drawn in every case, so the
    // switch stays visible even without a table.
    if (panel.Table && panel.Table->SnapToFullWave) g.FillRoundRect(IPattern(look.SnapMark), box, corner);
    g.DrawRoundRect(IPattern(look.SnapMark), box, corner, nullptr, 1.f);
    IText text = TextStyleWhite;
    // The label's size follows the box: 60% of its height.
    text.mSize = 0.6f * box.H();
    g.DrawText(text, "SNAP", box);
}

void Press(PelvonarDevice& device, WaveTableEditorGUI& panel, const IRECT& row, float x, float y)
{
    // The switch is tested first, so a press on it never opens or closes the side panel.
    if (SnapBox(row).ContainsEdges(x, y))
    {
        // Without a table, a press on the switch does nothing at all; it does not fall through to
        // the side panel.
        if (!panel.Table) return;
        WaveTable& table = *panel.Table;
        table.SnapToFullWave = !table.SnapToFullWave;
        // The panel's own snap button is set to match, the panel is rebuilt, and the device is
        // marked changed and asks for an update.
        panel.SnapButton.SetActiveState(table.SnapToFullWave ? 1 : 0);
        panel.ReBuild();
        device.mChanged = true;
        device.mNeedsUpdateFunc();
    }
    else if (device.mFrame)
        device.mFrame->mShowSidePanel(!device.mSidePanelIsOpen, -1.f);
}

void Over(PelvonarDevice& device, const IRECT& row, float x, float y)
{
    // The tooltip is shown only when the point lies within the row's edges and the device has a
    // hub.
    if (row.ContainsEdges(x, y) && device.mHub) device.mHub->SetToolTip(row, kToolTip);
}

void StoreView(const WaveTableEditorGUI& panel, std::string& viewText)
{
    // Compared as views, not as texts.
    Simple3D stored;
    // Both texts are parsed and written out again before they are compared, so a stored text that
    // describes the same view in different wording is not rewritten.
    stored.StringToSimple3D(viewText);
    const std::string text = panel.View3D.Simple3DToString();
    if (text != stored.Simple3DToString()) viewText = text;
}

void StoreViewAfterGestures(WaveTableEditorGUI& panel, std::string& viewText)
{
    // The callback keeps references to panel and viewText, so both must live as long as the 3-D
    // plane keeps its callbacks; one shared function object serves both lists.
    auto store =
        std::make_shared<MouseFunc>([&panel, &viewText](IControl&, Plane&, const IRECT&, float, float,
                                                        const IMouseMod&) { StoreView(panel, viewText); });
    panel.View3DPlane.RemoteFuncs.MouseUp.push_back(store);
    panel.View3DPlane.RemoteFuncs.MouseDouble.push_back(store);
}

void LinkPanelColors(WaveTableEditorGUI& panel, const ChainWindow* window, Hub* hub,
                     const std::string& prefix)
{
    // A key with no palette colour leaves that colour's alias unchanged.
    auto link = [window, &prefix](ZadrixColor& color, const char* key)
    {
        if (ZadrixColor* palette = PaletteColorOf(window, (prefix + key).c_str())) color.Alias = palette;
    };
    WaveTableEditor& bar = panel.EditBar;
    link(panel.BackgroundColor, ".Expanded.BG");
    link(panel.AccentColor, ".Slider");
    link(panel.SettingsBackColor, ".Settings.BG");
    link(panel.SettingsIconColor, ".Settings.Text");
    link(panel.PositionLineColor, ".3DHighlight");
    link(bar.WaveLineColor, ".Wave.Line");
    link(bar.WaveCopiesColor, ".Wave.Copies");
    link(bar.HighlightColor, ".MorphedWave");
    link(bar.FrameColor, ".Frame.Border");
    link(bar.CursorLineColor, ".Cursor.Line");
    link(bar.ProgrammaticWaveColor, ".Bar.ProgrammaticWave");
    link(bar.DesignerWaveColor, ".Bar.DesignerWave");
    // The 3-D colours are refreshed after all the aliases are set, so the scene picks them up.
    panel.Update3DColors();

    // The bar has just put its menu on the hub's context menu when it calls this.
    bar.SetupContextMenu = [window, hub, prefix]
    {
        // With no hub or no menu, the hook does nothing.
        if (!hub || !hub->Menu) return;
        PlaneStyle& style = hub->Menu->CurrentMenu.Style;
        if (ZadrixColor* bg = PaletteColorOf(window, (prefix + ".Menu.BG").c_str())) style.BGColor.Alias = bg;
        // The border is switched on only when a border key exists; a missing key leaves the border
        // setting as it was.
        if (ZadrixColor* border = PaletteColorOf(window, (prefix + ".Menu.Border").c_str()))
        {
            style.BorderColor.Alias = border;
            style.BorderOn = true;
        }
    };
}

} // namespace WavePreview

} // namespace ZADRIX
