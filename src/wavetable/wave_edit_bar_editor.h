#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "curves/data_pixel_bridge.h"
#include "theme/zadrix_color.h"
#include "ui/context_menu.h"
#include "ui/data_pixel_bridge_plane.h"
#include "ui/plane.h"
#include "ui/tables/variable.h"
#include "wavetable/wave_table.h"

namespace ZADRIX
{

// The strip under a wavetable panel on which every wave shows as a marker at its morph position.
// Left-drag moves a wave, right-click or right-drag deletes, and a hover menu above the strip adds,
// pastes, copies and opens waves in the wave designer. It changes the table only through the
// table's own operations and tells its owner through the hooks.
class WaveTableEditor
{
  public:
    static constexpr int32_t kNoMenu = INT32_MIN;
    static constexpr const char* kToolTip =
        "Wavetable Edit Bar:<br>- Left-drag: Moves a wave.<br>- Right-click on a wave: Deletes the "
        "wave.<br>- Right-drag over multiple waves: Deletes multiple waves.";

    WaveTableEditor();
    ~WaveTableEditor();
    WaveTableEditor(const WaveTableEditor&) = delete;
    WaveTableEditor& operator=(const WaveTableEditor&) = delete;

    void Construct(Hub* hub, WaveTable* table, const std::string& prefix);
    void InitCallbacks();
    void Attach(IGraphics& g, int z);
    void OnIdle();
    void UpdateMenuRect();
    void UpdateContextMenu(float x, float y);
    double GetMouseOverWTPos() const;
    IRECT GetWaveRect(const WaveTable::Wave* wave) const;
    void DrawWaves(IGraphics& g);

    // The morph position at pixel x and back, over the bridge's current data span.
    double PosAt(double x) const;
    float MarkerX(double pos) const;

    Hub* HubPtr = nullptr;
    WaveTable* Table = nullptr;
    bool ShaperShapes = false;
    Plane BarPlane;
    DataPixelBridge Bridge;
    DataPixelBridgePlane BridgePlane{Bridge};
    float AnchorX = 0.f;
    int32_t HoverIndex = -1;
    int32_t NoiseSeed = 888;
    Variable SeedField;
    std::function<void()> UpdateFunc = [] {};
    std::function<void()> UserInterActedFunc = [] {};
    std::function<void()> MouseOverFunc = [] {};
    std::function<void()> MouseOutFunc = [] {};
    std::function<void()> SetupContextMenu = [] {};
    int32_t BridgeDataSize = 256;
    std::vector<int32_t> DeleteList;
    bool CloseMenuRequest = false;
    bool MenuOpen = false;
    ZadrixColor FrameColor;
    ZadrixColor CursorLineColor;
    ZadrixColor WaveLineColor;
    ZadrixColor WaveCopiesColor;
    ZadrixColor HighlightColor;
    ZadrixColor ProgrammaticWaveColor;
    ZadrixColor DesignerWaveColor;
    // The area in which an open menu may stay (the owner's whole panel). An owner that has not set
    // it yet gets an empty area, so an open menu simply closes.
    std::function<IRECT()> MenuAreaFunc = [] { return IRECT(); };
    int32_t MenuIndex = kNoMenu;
    WaveTable::Wave* DraggedWave = nullptr; // borrowed; held by identity, the table re-sorts on every step

  private:
    uint64_t OpenMenuSerial = 0; // the context menu's serial right after this bar opened its menu

    float Unit() const;
    IRECT ViewRect() const;
    void HitTest();
    bool SeedFieldEditing() const;
    void DetachSeedField();
    IGraphics* UI() const;
    void ShowToolTip(const IRECT& r, const std::string& text) const;
    void AwayTest();
    // The morph position of the anchor for a wave the menu adds, kept within the bar's 0..1.
    double MenuPos() const;
    // The wave at index i of the table; null when out of range or empty.
    WaveTable::Wave* WaveAt(int32_t i) const;

    void Draw(IGraphics& g);
    void MouseOver(float x, float y, const IMouseMod& mod);
    void MouseDown(float x, float y, const IMouseMod& mod);
    void MouseDrag(float x, float y, const IMouseMod& mod);
    void MouseUp();
    void MouseOut();

    void FillAddMenu(ContextMenu::Menu& menu);
    void FillWaveMenu(ContextMenu::Menu& menu);
    ContextMenu::MenuPoint Entry(const std::string& name, std::function<void()> action,
                                 ContextMenu::MenuPoint::EntryDrawFunc draw, const std::string& tip);
    void DrawShapeIcon(IGraphics& g, const IRECT& cell, const IBlend& blend, WaveTable::WaveFunctionType t);
    void AddShape(WaveTable::WaveFunctionType t);
    void Paste();
    void AddDesignerWave();
    void EditHovered();
    void CopyHovered();
    void Finish();
};

} // namespace ZADRIX
