#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "devices/oscillator/oscillator_model.h"
#include "theme/zadrix_color.h"
#include "ui/plane.h"
#include "ui/plane_style.h"
#include "ui/tables/variable.h"
#include "ui/widgets/button.h"

namespace ZADRIX
{

struct Hub;
struct PaletteColors;

// The editor of an oscillator's harmonics: a row of amplitude bars shown small in the oscillator's
// control table (the mini view) and large in its side panel (the expanded view), a panel with the
// cents, factor and amplitude of the harmonic under the mouse, and copy and paste of the whole list
// through a ".zdxharmo" clipboard file. It edits the oscillator's own list in place.
class HarmonicsUI
{
  public:
    using Harmo = PelvonarOscillator::Harmonics::Harmo;

    static constexpr const char* kClipboardExtension = ".zdxharmo";
    static constexpr int kClipboardPollSteps = 26;

    // Two views of one stored pitch: the factor shown for cents (rounded to 3 decimals, halves away
    // from zero) and the cents a typed factor stands for (a factor below 1 counts as 1).
    static double FactorOfCents(double cents);
    static double CentsOfFactor(double factor);
    // The list a clipboard file holds: one harmonic per "Hrmo" element of its "Harmonics" element,
    // amplitude and cents split at "|"; a field that is missing, not a number or not finite reads 0.
    // Empty when the file holds no such list.
    static std::vector<Harmo> HarmonicsOfClipboardText(const std::string& text);
    // The value labels of a bar: cents, factor and amplitude.
    static std::array<std::string, 3> LabelTexts(const Harmo& harmo);
    // The amplitude a mouse height gives in a column: 1 at its top, 0 at its bottom, clamped.
    static double AmplitudeFromMouse(float y, const IRECT& column);

    class HarmoEdit;

    // One bar: its column and its drag state.
    struct HarmoUI
    {
        IRECT GetHarmoRect(bool expanded) const;
        void Draw(IGraphics& g, const IRECT& rect, Plane& plane, bool expanded);
        void OnMouseDown(float x, float y, const IMouseMod& mod, bool expanded);
        void OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod, bool expanded);

        int Mode = 0; // 0 idle, 1 fine-tune drag (right button), 2 direct drag (left button)
        HarmonicsUI* Editor = nullptr;
        std::vector<Harmo>* Harmonics = nullptr;
        int Index = 0;
        bool Changed = false; // a drag changed the amplitude; read at mouse-up
    };

    class HarmoEdit
    {
      public:
        // One row per harmonic, in list order. The list has just been replaced or changed size, so
        // every index that pointed into the old one is dropped and the options panel closes.
        void UpdateHUI();
        void OnMouseDown(float x, float y, const IMouseMod& mod, bool expanded);
        void OnMouseUp(float x, float y, const IMouseMod& mod, bool expanded);
        void OnMouseOver(float x, float y, const IMouseMod& mod, bool expanded);
        void OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod, bool expanded);
        void AddHarmonic_OnIdle();
        void RemoveHarmonic_OnIdle();

        Hub* mHub = nullptr;
        HarmonicsUI* Editor = nullptr;
        std::vector<Harmo>* Harmonics = nullptr;
        int Selected = -1;
        std::vector<HarmoUI> Rows;
        int AddIndex = -1;
        int RemoveIndex = -1;
    };

    // The floating panel of the harmonic under the mouse.
    class OptionsPanel
    {
      public:
        OptionsPanel();
        void Construct(Hub* hub, const std::string& name, HarmonicsUI* editor, PelvonarOscillator* device);
        // Shows harmonic index (nothing without a graphics context or for an index off the list).
        void Attach(int index);
        void Remove(IGraphics* g);
        void Hide(bool hide);
        IRECT GetOptionsPanelRect(bool strip) const;
        void UpdateCentVar();
        void UpdateFaktorVar();
        void UpdateAmpVar();
        void UpdateVarRects();
        void DrawOptionPanel(IGraphics& g, const IRECT& rect);
        // The minus and plus signs inside the strip.
        IRECT MinusRect() const;
        IRECT PlusRect() const;
        // The mouse is over the panel or one of its fields is being edited: the panel stays.
        bool Holds(float x, float y) const;

        Plane mPanel;
        Hub* mHub = nullptr;
        PelvonarOscillator* mDevice = nullptr;
        HarmonicsUI* mEditor = nullptr;
        int mIndex = -1;
        bool mClose = false;
        std::function<void()> mApplyCents, mApplyFactor, mApplyAmp;
        std::function<void()> mCommitCents, mCommitFactor, mCommitAmp;
        double mCents = 0.0;
        double mFactor = 1.0;
        double mAmp = 0.0;
        Variable mCentsField{0.0, 12000.0, 0.0, 3, 100};
        Variable mFactorField{1.0, 1024.0, 1.0, 3, 100};
        Variable mAmpField{0.0, 1.0, 0.0, 3, 100};

      private:
        // The shown harmonic, or null when the index is off the list.
        Harmo* Shown() const;
        void Bind(Variable& field, double& value, double min, double max, double def,
                  std::function<void()>& apply, std::function<void()>& commit, const IRECT& rect);
    };

    HarmonicsUI();
    HarmonicsUI(const HarmonicsUI&) = delete;
    HarmonicsUI& operator=(const HarmonicsUI&) = delete;

    // colors may be null (no palette: plain defaults).
    void Construct(Hub* hub, const std::string& name, PaletteColors* colors, PelvonarOscillator* oscillator);
    // mMini must be set first; the oscillator owns that plane.
    void ConstructMini(const std::string& name);
    void ConstructExpand(const std::string& name);
    void Attach(IGraphics* g, int z);
    void Hide(bool hide);
    void UpdateExpandedBounds();
    // The expanded view counts as open while its plane has a control.
    bool ExpandedIsOpen() const { return mExpanded.Control != nullptr; }

    // The oscillator's idle work, in order: a list replaced from elsewhere (a load) drops every
    // index into it; queued inserts and removes; closing the options panel; the clipboard poll.
    void OnIdle();

    void CopyHarmonicsToClipBoard();
    void PasteHarmonicsFromClipBoard();
    bool HasHarmonicsInClipboard() const;
    void HasHarmonicsInCplipBoard_OnIdle();

    // The list being edited: the oscillator's own.
    std::vector<Harmo>& List() { return *mHarmoEdit.Harmonics; }
    IGraphics* Graphics() const;
    void RePaintExpanded();

    Hub* mHub = nullptr;
    PaletteColors* mColors = nullptr;
    PelvonarOscillator* mOscillator = nullptr;
    Plane mExpanded;
    Plane* mMini = nullptr;
    Button mCopyButton;
    Button mPasteButton;
    PlaneStyle mButtonStyle = DefaultPlaneStyle();
    // Background, Bar, OptionsPanel, FineTune, CopyPaste.BG, MiniIcon, MiniIcon.Highlight,
    // Expanded.BG, PlusMinus.
    std::array<ZadrixColor, 9> mColorsLinked;
    int mIdleCounter = 0;
    std::function<IRECT()> GetBoundsFunc = [] { return IRECT(0.f, 0.f, 100.f, 100.f); };
    HarmoEdit mHarmoEdit;
    OptionsPanel mOptionsPanel;

  private:
    IColor Color(int index);
    void DrawMini(IGraphics& g, Plane& plane, const IRECT& r);
    void DrawExpanded(IGraphics& g, Plane& plane, const IRECT& r);
    // Every bar into one layer over r, shown through r's rounded outline; rows is the rectangle
    // the bars are laid out in.
    void DrawRowsRounded(IGraphics& g, Plane& plane, const IRECT& r, const IRECT& rows, bool expanded);
    std::vector<Harmo> mUnlinked; // the list edited before Construct links the oscillator's
};

} // namespace ZADRIX
