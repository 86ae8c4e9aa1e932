// The main object's record of the wave the wave designer edits, and the strip of three buttons that
// switches the window between the main chain and the designer chain ("WTSwitch", with a miniature
// of the edited wave) and steps through the sampled waves of the edited table ("WTPrev",
// "WTNext"). Clicks and devices only set requests; the idle step carries them out.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "devices/chain/edited_wave.h"
#include "editor/main_window/z_indexes.h"
#include "framework/graphics/igraphics_structs.h"
#include "ui/widgets/button.h"
#include "wavetable/simple3d.h"
#include "wavetable/wave_table.h"

namespace ZADRIX
{

struct Hub;
class IGraphics;
class ZadrixPelvonar;
class DeviceManager;
class PelvonarOscillator;
class PelvonarDistortion;

class WaveTableSwitch : public EditedWaveSwitch
{
  public:
    static constexpr const char* kToolTip = "Switches between WaveDesigner and Main Edit mode";

    WaveTableSwitch();
    ~WaveTableSwitch() override;
    WaveTableSwitch(const WaveTableSwitch&) = delete;
    WaveTableSwitch& operator=(const WaveTableSwitch&) = delete;

    // Keeps the main object, whose window shows the chains, and builds the three buttons.
    void Construct(Hub* hub, ZadrixPelvonar* main);
    // The three buttons into the layer of a newly attached window, then laid out.
    void Attach(IGraphics& g, const zIndexes::ZIndex& layer);
    // The switch's rectangle beside the chain's device table, and the arrows' inside it.
    void UpdateBounds();

    // One idle step: validation, a queued previous/next step, visibility, then an open or close
    // request against the designer chain's attachment, which is the ground truth.
    void OnIdle();
    void CycleWave_OnIdle(bool forward);

    // --- the record, as devices see it ---
    void Reset() override;
    void Record(int deviceType, PelvonarDevice* device, WaveTable::Wave* wave) override;
    bool CEWIsValid() override;
    PelvonarDevice* EditedDevice() const override;
    WaveTable::Wave* EditedWave() const override { return mEditedWave; }
    // Unless the designer chain is on screen already: the switch's state 1 and an open request.
    void RequestOpen() override;

    // The edited device's place among the main chain's devices of its kind; -1 for none.
    int GetCEWTPosFromCurrentDevice() const;
    // "WaveTableEditState": the edited device's kind and place, the wave's index and the mode.
    std::string CurrentEditedWaveTableToString();
    void StringToCurrentEditedWaveTable(const std::string& text);

    // The designer mode: the switch's state is not 0.
    bool IsOpen() const;
    // Whether the window shows the designer chain (its table or any of its devices is attached).
    bool DesignerAttached() const;

    // --- layout, pure ---
    // The switch between the menu side panel P and the chain's device table (M the main chain's,
    // W the designer's; open picks which one's left edge ends it). P.T is the margin.
    static IRECT SwitchRect(const IRECT& P, const IRECT& M, const IRECT& W, bool open);
    // The arrows at the switch's two ends, a fifth of its width each.
    static std::pair<IRECT, IRECT> ArrowRects(const IRECT& s);
    // The largest 2 : 1 rectangle centred in r, where the miniature is drawn.
    static IRECT MiniatureFrame(const IRECT& r);

    Button SwitchButton; // "WTSwitch": state 0 main edit mode, 1 designer mode
    Button PrevButton;   // "WTPrev"
    Button NextButton;   // "WTNext"
    bool UndoPending = false;
    float HoverCornerRadius = 0.f;
    bool OpenPending = false;
    bool ClosePending = false;
    bool CyclePending = false;
    bool CycleForward = false;
    int DeviceType = 0;
    PelvonarOscillator* EditedOscillator = nullptr; // borrowed; only followed after CEWIsValid
    PelvonarDistortion* EditedDistortion = nullptr;
    Simple3D::Object3D Miniature;
    // The master draw adjuster of each mode, kept while the other mode shows.
    std::string MainAdjusterText;
    std::string DesignerAdjusterText;

  private:
    DeviceManager* MainChain() const;
    DeviceManager* DesignerChain() const;
    PelvonarDevice* RecordedDevice() const;
    // The wavetable of the recorded device; only after CEWIsValid.
    WaveTable* EditedTable() const;
    // The recorded device's stored 3-D view, which the miniature is seen through.
    Simple3D EditedView() const;
    void InitEditedCallbacks();
    void SelectDesignerDevices();
    // g null: no window to attach to; everything else of the sequence still happens.
    void OpenSequence(IGraphics* g);
    void CloseSequence(IGraphics* g);
    void Relayout();
    void DrawSwitch(IGraphics& g, const IRECT& r);
    void DrawArrow(IGraphics& g, Button& button, float angle);

    Hub* mHub = nullptr;
    ZadrixPelvonar* Main = nullptr;
    WaveTable::Wave* mEditedWave = nullptr;
    // The recorded wave and device as they were when recorded: a wave or device that went and
    // another that came at the same address is not taken for the recorded one.
    std::weak_ptr<WaveTable::Wave> mEditedWaveRef;
    std::string mEditedDeviceID;
};

} // namespace ZADRIX
