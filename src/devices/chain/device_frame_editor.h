// The frame every device shows in the editor: its tile in the device table (switches, label,
// pin, oscillogram settings, collapse button), its controls panel (lane table, copy and paste
// buttons, oscillogram colour swatches, background and border), its side-panel background and
// the oscillogram of its signal in the chain view; with the tile's drawing, its mouse handling
// and the placement and drawing order of all of these.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "curves/draw_adjuster_model.h"
#include "curves/editor/data_drawer.h"
#include "curves/editor/draw_adjuster.h"
#include "devices/chain/oscillogram_picture.h"
#include "devices/chain/pelvonar_device.h"
#include "framework/graphics/igraphics_structs.h"
#include "theme/zadrix_color.h"
#include "ui/image_manager.h"
#include "ui/plane.h"
#include "ui/tables/var_table.h"
#include "ui/widgets/button.h"

namespace ZADRIX
{

class DeviceManager;
class DeviceManagerEditor;
class IGraphics;
struct ChainWindow;

// Draws a draw adjuster model with the colours of a drawing adjuster; the rectangles it was drawn
// in go back to the model, which hit-tests the next press with them.
void DrawAdjusterModelWith(DrawAdjuster& look, DrawAdjusterModel& model, IGraphics& g, const IRECT& hitRect,
                           const IRECT& drawRect);

class DeviceFrame
{
  public:
    // Which element the last press on the tile hit.
    enum Element : int
    {
        kNone = 0,
        kOnOff = 1,
        kSolo = 2,
        kSelect = 3,
        kDelete = 4,
        kPin = 6,
        kOscSettings = 7,
        kCollapse = 8
    };

    static constexpr int64_t kColorRowIntervalMs = 500;
    static constexpr float kMinPinnedWeight = 0.1f;
    static constexpr float kMaxPinnedWeight = 0.9f;
    static constexpr float kOptionsWeight = 0.1f; // the controls' weight while the options panel shows

    explicit DeviceFrame(PelvonarDevice& device);
    ~DeviceFrame();
    DeviceFrame(const DeviceFrame&) = delete;
    DeviceFrame& operator=(const DeviceFrame&) = delete;

    // Builds the frame's planes with the lane table and its rows; the lanes' editors exist already.
    void Construct();
    // The row of the lane table built for the index-th of the device's mLaneTableRows; null for
    // an index beyond them.
    VarTable::VarPtr Row(std::size_t index) const;
    // Brings planes built after the model changed up to it: whether the device's controls show (those
    // of the selected device), each lane's editing state and the oscillogram.
    void ShowModel();
    void RemoteFunctions();

    // --- geometry of the tile ---
    void UpdatGUIVariables(const IRECT& r);
    void SetLabelRect();
    void SetToolTips(float x, float y);

    // --- the tile's callbacks (editor coordinates) ---
    void DrawTile(IGraphics& g, const IRECT& r);
    void OnPress(float x, float y, const IMouseMod& mod);
    void OnDrag(float dx, float dy);
    void OnRelease(float x, float y, const IMouseMod& mod);
    void OnDouble(float x, float y);
    void OnHover(float x, float y);
    void OnLeave(IGraphics* g);

    // --- placement, drawing order and visibility ---
    void mAttach(IGraphics* g, int z);
    void mRemove(IGraphics* g);
    void mUpdateBounds();
    void mUpdateDataDrawerBounds();
    // The oscillogram colour i (clamped to the swatches) as a vertical three-stop gradient over r.
    ZadrixColor mGetOSCColor(int index, const IRECT& r) const;
    IRECT mGetWorkAreaRectV2(bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, bool f7) const;
    void mShowSidePanel(bool open, float width);
    void mHide(bool hide);
    // The colour row of a tile shown normally (0), minified (1) or hidden (2); the tile's row
    // itself is the device table's (DeviceManagerEditor::UpdateHideFromTableStates).
    void mHideFromTable(int mode);
    bool mIsMinified() const;
    void mHideDataDrawer(bool hide);
    void mOnIdle();
    void SetEnvAndEQConnectedToParentOSC();
    void mUpdatePasteButton();
    void mUpdateViewsForSelectedDevice();
    void mSetView(const PelvonarDevice::View& view);
    // Sets the weight the device's controls are drawn at (0.1 while the options panel shows).
    void ApplyControlsDrawWeight(float weight);
    // Runs the oscillogram adjuster's change callback.
    void OscillogramChanged();
    // Takes the oscillogram of the render just handed over.
    void OscillogramRendered();
    // Points the oscillogram's drawer at the render object's picture, as it is kept.
    void ShowOscillogram();
    // Whether any plane of the device's editor is attached.
    bool GUIAttached() const;
    // The swatch a stored index stands for: indices outside the swatches use the nearest one.
    int ClampedColorIndex() const;

    // --- the colour row ---
    void DrawColorRow(IGraphics& g, const IRECT& r);
    void ColorRowPress(float x, float y);
    void ColorRowDouble();
    bool ColorRowTimerRunning() const;
    void ResetColorRowTimer();

    PelvonarDevice& Device;

    VarTable mLaneTable;              // the lanes' rows and the type's own rows
    DataDrawer mOscillogram;          // draws the render object's mDrawAudio along the chain's time axis
    OscillogramRuns mOscillogramRuns; // ... its columns, when the picture keeps runs of samples
    ZadrixColor mDeviceColor{COLOR_BLACK};
    Plane mColorRow;
    std::vector<ZadrixColor> mOSCColors;
    int64_t mColorRowInterval = kColorRowIntervalMs; // ms
    int64_t mColorRowLast = 0;                       // ns of the hub's clock
    Button mCopyButton;
    Button mPasteButton;
    DrawAdjuster mOscillogramLook; // the colours of the device's oscillogram adjuster
    DrawAdjusterModel mOscillogramAdjusterBackup;
    Plane mDeviceDraw;
    Plane mControlsBackGround;
    Plane mControlsBorder;
    Plane mSidePanelBG;
    ImageManager::Image* mTrashIcon = nullptr;

    float mFrameUnit = 0.f;
    float mFrameRadius = 0.f;
    IRECT mFrameRect, mInnerRect, mContentRect, mHeaderRect, mFooterRect, mPinRect, mOSCSettingsRect,
        mOnOffRect, mSoloRect, mDeleteRect, mLabelRect, mBodyRect, mCollapseRect;
    std::function<void(IGraphics&, const IRECT&)> mDeviceIconDrawFunc;
    bool mDeleteArmed = false;
    int mPressedElement = kNone;
    std::weak_ptr<VarTable::Var> mRow;
    float mControlsDrawWeight = -1.f; // -1: not set
    bool mRemoveColorRowPending = false;
    PelvonarDevice* mParentOscillator = nullptr; // an envelope or equaliser directly under an oscillator
    int mIdleCounter = 0;
    bool mPastePossible = false;
    float mLightAngle = 45.f;

  private:
    // The rows of the device's mLaneTableRows, in their order.
    void BuildLaneRows();
    DeviceManager* Manager() const;
    DeviceManagerEditor* ManagerEditor() const;
    ChainWindow* Window() const;
    IGraphics* Graphics() const;
    bool Pressed(int element) const { return mPressedElement == element; }
    void DrawPowerSymbol(IGraphics& g, const IRECT& r, bool on);
    void DrawSolo(IGraphics& g, const IRECT& r, bool active, float fade);
    void DrawDelete(IGraphics& g, const IRECT& r, bool tableHovered, float fade);
    void DrawPin(IGraphics& g, bool active, bool selected, float fade);
    void DrawOscSettings(IGraphics& g, float fade);
    void DrawCollapse(IGraphics& g, bool on);
    void CycleCollapse();
    void AttachColorRowControl(IGraphics* g);
    void SetupButton(Button& button, const std::string& id, ImageManager::Image* icon,
                     const std::string& tip);
    void SetButtonActive(Button& button, bool active);
    IPattern ActivityAdjusted(const IPattern& pattern, bool active) const;
    IRECT LightRect(const IRECT& r) const;

    DrawAdjuster::PictureFunc mOscPicture; // the oscillogram adjuster's picture
    std::vector<VarTable::VarPtr> mRows;   // the rows BuildLaneRows made, by plan index
};

} // namespace ZADRIX
