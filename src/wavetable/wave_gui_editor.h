// The per-wave settings rows (normalise, invert, zero-crossing match, symmetry, blend). Bound to a
// whole table inside a wavetable panel, an edit changes every wave at once and each row shows how
// many waves agree; bound to one wave (the wave select device), an edit changes that wave only and
// the owner's AfterEditFunc does the rest.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/image_manager.h"
#include "ui/plane.h"
#include "ui/tables/var_table.h"
#include "wavetable/wave_settings.h"
#include "wavetable/wave_table.h"

namespace ZADRIX
{

class WaveTableEditorGUI;

class WaveGUI : public Plane
{
  public:
    static constexpr const char* kTableTip =
        "- Normalize: Normalizes all wavetable-waves' minima and maxima to +/- 0 dB<br>- Invert: Flips all "
        "wavetable-waves upside down<br>- ZC match: Shifts all wavetable-waves so they start with a zero "
        "crossing<br>- Symmetric: Makes all wavetable-waves symmetric<br>- Blend: Blends the start and end "
        "of "
        "all wavetable-waves for a smooth transition";
    static constexpr const char* kWaveTip =
        "- Normalize: Normalizes the wave's minima and maxima to +/- 0 dB.<br>- Invert: Flips the wave "
        "upside "
        "down.<br>- ZC match: Shifts the wave so it starts with a zero crossing.<br>- Symmetric: Makes the "
        "wave "
        "symmetric.<br>- Blend: Blends the start and end for a smooth transition.";
    // The blend row edits 0..0.5 and shows it as 0..100 %.
    static constexpr double kBlendDisplayFactor = 200.0;

    WaveGUI();
    ~WaveGUI();
    WaveGUI(const WaveGUI&) = delete;
    WaveGUI& operator=(const WaveGUI&) = delete;

    // wave set: single-wave mode; otherwise Owner and Table are set by the containing panel first.
    void construct(Hub* hub, const std::string& name, WaveTable::Wave* wave, const PlaneStyle& style);
    void UpdateValues();
    void mRemoteFunctions();
    std::vector<IRECT> GetVarRects() const;
    void Hide(bool hide);
    // Attaches the row table (table mode) at z; its second plane lands at z + 1.
    void AttachTable(IGraphics& g, int z);
    // Takes the row table's planes and the own plane out of the graphics context, if attached.
    void Detach();
    bool TableAttached() const;

    void SetWavesNormalized(bool value, bool notify);
    void SetWavesInverted(bool value, bool notify);
    void SetWavesZeroOffset(bool value, bool notify);
    void SetWavesSymmetry(bool value, bool notify);
    void SetWavesBlend(double value, bool notify);

    // The count text a row shows, or empty.
    std::string ShownCountText(std::size_t row) const;
    // The tooltip the table mode gives.
    std::string ToolTipText() const;

    VarTable RowTable; // the five rows; the hub is the base plane's HubPtr
    std::vector<std::string> CountTexts;
    WaveTableEditorGUI* Owner = nullptr;
    WaveTable::Wave* Wave = nullptr;
    WaveTable* Table = nullptr;
    bool Normalize = false;
    bool Invert = false;
    bool ZeroOffset = false;
    bool Symmetric = false;
    double Blend = 0.0;
    std::function<void()> AfterEditFunc = [] {};
    std::function<void()> Action_WaveNormalized;
    std::function<void()> Action_WaveInverted;
    std::function<void()> Action_WaveZeroOffset;
    std::function<void()> Action_WaveSymmetry;
    std::function<void()> Action_WaveBlend;
    std::vector<std::weak_ptr<VarTable::Var>> Rows;
    ImageManager::Image* SettingsIcon = nullptr; // the image manager's
    IRECT IconRect;

  private:
    void SetAll(WaveSettings::Setting setting, double value, bool notify);
    // A row's action: the wave's field in single-wave mode, every wave's in table mode.
    void Edit(WaveSettings::Setting setting);
    bool RowsVisible() const;
    void DrawCounts(IGraphics& g);
    void DrawIcon(IGraphics& g);
};

} // namespace ZADRIX
