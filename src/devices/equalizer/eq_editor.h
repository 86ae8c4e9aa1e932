#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "curves/editor/curve_editor.h"
#include "devices/equalizer/eq_band_model.h"
#include "framework/graphics/igraphics_structs.h"
#include "theme/zadrix_color.h"
#include "ui/data_pixel_bridge_plane.h"
#include "ui/image_manager.h"
#include "ui/plane.h"
#include "ui/plane_style.h"
#include "ui/tables/var_changer.h"
#include "ui/widgets/button.h"
#include "ui/widgets/decibel_scale.h"
#include "ui/widgets/keyboard.h"

namespace ZADRIX
{

struct Hub;
struct PaletteColors;
class IGraphics;
class IControl;

// The equaliser's editor: the curve area in which the bands are drawn and dragged, a piano keyboard
// along its bottom as the frequency axis, a decibel scale strip on its right that zooms the gain
// axis, a spectrum button, a fit-view button and the band panel that floats beside the band under
// the pointer. It edits the band model it derives from.
class EQGUI : public EQModel
{
  public:
    // The stroke widths are factors of the editor's text unit.
    struct Settings
    {
        Settings();

        ZadrixColor LineDefault;
        ZadrixColor LineSelected;
        ZadrixColor BandFillSelected;
        ZadrixColor Background;
        ZadrixColor MuteButtonBG;
        ZadrixColor SpectrumButtonBG;
        ZadrixColor SpectrumActive;
        ZadrixColor SpectrumInactive;
        ZadrixColor FitViewBorder;
        ZadrixColor FitViewBG;
        ZadrixColor Point;
        ZadrixColor BandFillDefault;
        ZadrixColor AdjusterText;
        ZadrixColor AdjusterHover;
        ZadrixColor AdjusterActive;
        ZadrixColor TypeSelected;
        ZadrixColor TypeNormal;
        ZadrixColor MuteActive;
        bool DrawScale = true;
        float CurveWidth = 0.1f;        // the combined curve
        float CurrentBandWidth = 0.05f; // the band under the pointer
        float BandWidth = 0.03f;
        float OffBandWidth = 0.01f;
        PlaneStyle PanelStyle;
        PlaneStyle MuteButtonStyle;
        PlaneStyle SpareStyle;
        float SelectionGap = 0.5f; // of the text unit, between a selection and its panel
    };

    // The band panel's rows (GetBandOptionsRect kinds).
    enum PanelKind : int
    {
        kHeaderRow = 0,
        kNoteRow = 1,
        kFrequencyRow = 2,
        kQRow = 3,
        kOrderRow = 4,
        kGainRow = 5,
        kTypeRow = 6,
        kMuteRow = 7
    };
    // PanelRow values: the row a press hit.
    enum PanelRowValue : int
    {
        kNoRow = 0,
        kFrequencyPress = 1,
        kNotePress = 2,
        kGainPress = 3,
        kQPress = 4,
        kOrderPress = 5,
        kTypePress = 6,
        kMutePress = 7
    };
    static constexpr int kPlaneCount = 8;
    static constexpr double kInitialRangeDb = 7.0;
    static constexpr double kPanelGainRange = 30.0; // dB either way of a gain drag
    static const std::array<int, 7>& OrderSteps();

    // The panel's value bindings of one band during a press.
    struct BandBindings
    {
        SplinePoint* Band = nullptr;
        VarChanger Q, Gain, Order, Frequency;
    };

    EQGUI();
    ~EQGUI() override;

    // Builds the bridges, the band chain's editor, the keyboard, the scale, the planes and their
    // callbacks inside rect (or the editor), then shows +-7 dB and fits the gain range.
    void Construct(Hub* hub, const std::string& name, const IRECT* rect, const PlaneStyle* style);
    // The keyboard's keys, one per whole note, and the axis they span.
    void SetKeys(double lowNote, double highNote);
    // Links the colours to their "Devices.EQ" palette keys.
    void LinkColors(PaletteColors& colors);

    // The eight planes at z, z + 1, ... (-1 appends), then a fit of the gain range.
    void Attach(IGraphics* g, int z);
    void Remove(IGraphics* g);
    // The planes in attaching order.
    std::array<Plane*, kPlaneCount> Planes();
    void SetBounds(const IRECT& area, int keyboardHeight, int scaleWidth);
    void FitView(bool onlyGrow);
    void SetScaleMaxDB(double db);
    void UpdateDBScale();
    void OnIdle();
    void SetActive_(bool active, float weight, bool unused);
    void RePaint() override;
    void RePaintBandViews() override;
    void RePaintSpectrum();

    // --- geometry ---
    float TextUnit(float factor) const;
    // The row of a level on the dB scale (0 dB at the scale's zero line).
    double RowOfLevel(double db) const;
    // The level at a row of the dB scale.
    double LevelAtRow(double row) const;
    // The level the scale shows at the top edge of the view.
    double TopLevel() const;
    double FrequencyAtColumn(float x) const;

    // --- drawing ---
    void DrawEQLine(IGraphics& g, const IRECT& rect, bool intoRect);
    void DrawEQFreqs(IGraphics& g, const IRECT& rect, float boxHeight);
    void DrawSpectrum(IGraphics& g, float left, float top, float right, float bottom, float visibleLeft,
                      float visibleRight, const IColor& color);
    void DrawSingleEQLines(IGraphics& g, const IRECT& rect, bool fill);

    // --- the band panel ---
    SplinePoint* CurrentBand() const;
    bool HasSelection() const;
    // The bands a panel gesture edits: the current band, else the selection.
    std::vector<SplinePoint*> EditedBands() const;
    void SetFlyingPanelRect();
    IRECT GetBandOptionsRect(int kind) const;
    IRECT GetTypeRect(int type) const;
    int GetBandTypeWasSwitched(float x, float y) const;
    void DrawAdjusterPanel(IGraphics& g, IControl& c, Plane& p);
    // The panel row under a point (PanelRowValue), kNoRow outside.
    int PanelRowAt(float x, float y) const;
    void SetupFreq(VarChanger& binding, double& value, int dragLength) const;
    void SetupQ(VarChanger& binding, double& value) const;
    void SetupOrder(VarChanger& binding, int32_t& value) const;
    void SetupGain(VarChanger& binding, double& value) const;

    // --- interaction (the planes' callbacks; public so that tests and owners can drive them) ---
    bool PanelPress(float x, float y, const IMouseMod& mod);
    bool PanelDrag(float x, float y, float dx, float dy, const IMouseMod& mod);
    bool PanelRelease(float x, float y, const IMouseMod& mod);
    void ApplyPanelText(int row, const std::string& text);
    void KeyPress(float x, float y);
    void WheelOnBands(float delta);
    void SetScaleDragged();
    void ResetScale();
    void PressFitView();

    bool IsEditing = false;
    std::function<void()> IsEditingFunc = [] {};
    std::function<void()> IsOnFunc;
    IRECT PanelRect;
    IRECT ViewRect;
    std::array<ImageManager::Image*, 7> TypeIcons{};
    ImageManager::Image* FitViewIcon = nullptr;
    struct Settings Settings;
    int PanelRow = kNoRow;
    std::function<void(const std::string&)> FPRTextEntry = [](const std::string&) {};
    bool PanelPressed = false;
    bool PanelDragged = false;
    bool KeyboardHover = false; // the pointer is over the keyboard

    DataPixelBridgePlane FreqBridgePlane{FreqBridge};
    DataPixelBridgePlane GainBridgePlane{GainBridge};
    CurveEditor ChainEditor{BandChain};
    KeyBoard Keys;
    DecibelScaleLinear DBScale;
    Plane ScalePlane;
    Plane SpectrumPlane;
    Plane FitViewPlane;
    Button SpectrumButton;
    int ScaleWidth = 0;
    int KeyboardHeight = 0;
    std::vector<std::unique_ptr<BandBindings>> PanelBindings;

  private:
    void InstallCallbacks();
    void InstallFrequencyViewCallbacks();
    void InstallChainCallbacks();
    void InstallScaleCallbacks();
    void InstallKeyboardCallbacks();
    void InstallPlaneCallbacks();
    void RefreshViewRect();
    void RePaintPlane(Plane& plane);
    void HideFitView(bool hide);
    void AfterPanelEdit();
    // Writes a binding's value to its band and recomputes it, as a drag of that row does.
    void ApplyBinding(BandBindings& b, int row);
    // The key slot whose note lies under x on the keyboard, or -1.
    int KeyUnder(float x, float y) const;
    IRECT ChainPlaneRect() const;
    IRECT FrequencyPlaneRect() const;
};

} // namespace ZADRIX
