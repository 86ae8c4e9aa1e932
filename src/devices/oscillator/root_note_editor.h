#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "curves/bezier_chain.h"
#include "devices/oscillator/oscillator_model.h"
#include "framework/graphics/igraphics_structs.h"
#include "theme/zadrix_color.h"
#include "ui/plane.h"
#include "ui/tables/variable.h"

namespace ZADRIX
{

struct Hub;
class IGraphics;
class KeyBoard;
class CurveEditor;
class DataPixelBridge;
class PelvonarEQ;

// The laws of the root-note pad, free of planes so that they can be checked without a window.
namespace RootNoteLaws
{
// The transposition range of the keyboard's start note, in semitones.
inline constexpr double kMinStartNote = -24.0;
inline constexpr double kMaxStartNote = 24.0;

// Rounds to the nearest whole number, halves away from zero.
double RoundHalfAway(double x);

// The start note after a step from base: with key snap both are whole semitones first; the result
// stays within -24..24 (a non-finite step leaves base where it was).
double TransposedStartNote(double base, double step, bool keySnap);

// The step of a vertical drag of dy pixels over a keyboard of keyCount keys that spans span pixels:
// two key heights upwards raise the start note by one semitone. Key snap rounds the step, then a
// right-button drag takes a tenth of it, so fine steps of 0.1 remain with snap on.
double DragStep(double dy, int keyCount, double span, bool keySnap, bool rightButton);

// The reference point of a curve: the linked point while it is still on the curve, otherwise the
// lowest point (of equal heights the later one). Null for a curve without points.
BezierChain::SplinePoint* ReferencePoint(const BezierChain& curve,
                                         const std::weak_ptr<BezierChain::SplinePoint>& linked);

// The curve height of the root: the reference point's height moved by the display offset.
double RootY(double referenceY, double offsetCents, int keyCount);
// The note a curve height stands for on a keyboard of keyCount keys from startNote.
double RootNoteOfY(double y, double startNote, int keyCount);

// The three texts of the pad: the note name, its deviation in cents and the transposition.
struct PadTexts
{
    std::string Name;          // "C#3"
    std::string Cents;         // "+25", empty on a whole note
    std::string Transposition; // "+2", "-0.5", "0"
};
PadTexts TextsOfRootNote(double rootNote, double startNote);

// The key that shows the root: the first key (in index order) whose row of the bridge's pixel range
// holds the root pixel; -1 when none does. Key 0 is never the marker.
int RootKeyIndex(int keyCount, double startNote, const double* keyNotes, double rangeStart, double rangeEnd,
                 double rootPixel);

// The link icon as an SVG document filled with colour; each call gets its own text.
std::string ChainLinkSVG(const IColor& colour);
// A name under which the framework may cache the icon of that colour and state: the colour is part
// of the name, so a theme change cannot show an icon of the old colour.
std::string ChainLinkSVGName(const char* state, const IColor& colour);
} // namespace RootNoteLaws

// The root-note pad ("Pitch Adjuster") of an oscillator: a small panel on the oscillator's keyboard
// strip at the height of its root note. It shows the root note, transposes the oscillator's keyboard
// (and the bands of the equalisers placed directly under it) by its arrows, by dragging and by
// double clicks, and its link button lets the user choose which pitch-curve point is the root. The
// stored part (display offset and linked point) is the oscillator's mRootNote; the pad edits it in
// place.
class RootNoteEditor
{
  public:
    // The link button and its link mode: while the mode is on, the next point pressed on the pitch
    // curve becomes the root.
    class Linker
    {
      public:
        static constexpr int64_t kBlinkPeriodMs = 750;
        static constexpr const char* kHighLightID = "OSCRootNote";

        void Construct(RootNoteEditor* owner);
        // The link button was pressed.
        void OnMouseDown();
        // Completes link mode once a curve point has been pressed.
        void OnIdle();
        void Draw(IGraphics& g);
        // Shows the linked point on the pitch curve.
        void AddHighLight();
        // The pitch curve's editor calls this on a press of one of its points; while link mode is on
        // the point is taken as the one to link and true is returned.
        bool OnCurvePointPressed(BezierChain::SplinePoint* point);

        // Gives the pitch curve back its point colour and hover behaviour of before link mode.
        void RestoreCurve();

        enum class State
        {
            kUnlinked,
            kLinkMode,
            kLinked // a point of the curve is linked
        };
        State ButtonState() const;
        bool LinkModeOn() const { return mLinkMode; }
        // The opacity of the blinking button at time nowNs; advances the blink's half-cycle.
        float BlinkOpacity(int64_t nowNs);

        RootNoteEditor* mOwner = nullptr;
        IRECT mIconRect;
        bool mLinkMode = false;
        BezierChain::SplinePoint* mPickedPoint = nullptr; // pressed during link mode; checked on idle
        ZadrixColor mSavedPointColor;                     // the curve's point colour before link mode
        bool mSavedHoverActivates = true;                 // the curve's hover behaviour before link mode
        std::shared_ptr<bool> mAlive = std::make_shared<bool>(true); // expires with the pad
        int64_t mBlinkPeriodMs = kBlinkPeriodMs;
        int64_t mBlinkStartNs = 0; // 0: not started
        bool mBlinkRising = true;
    };

    RootNoteEditor();
    ~RootNoteEditor();
    RootNoteEditor(const RootNoteEditor&) = delete;
    RootNoteEditor& operator=(const RootNoteEditor&) = delete;

    // name is the oscillator editor's name for the pad (the device's name and ":RootNoteAdjuster").
    // keyboard and pitchCurve are the oscillator editor's; keyboardBridge maps the keyboard's 0..1
    // range to pixels. None is owned.
    void Construct(Hub* hub, const std::string& name, PelvonarOscillator* oscillator, KeyBoard* keyboard,
                   CurveEditor* pitchCurve, DataPixelBridge* keyboardBridge);
    void Attach(IGraphics* g, int z);
    void Remove();
    void Hide(bool hide);
    void UpdateBounds();
    void OnIdle();

    // 0 compact, 1 expanded, -1 expanded exactly while the pad is expanded.
    IRECT GetPadRect(int mode) const;
    IRECT UpArrowRect() const;
    IRECT DownArrowRect() const;

    // Moves the start note to the base start note plus semitones (arrows, double clicks).
    void Pitch(double semitones);
    // The start note back to 0, and the connected equalisers back with it.
    void ResetPitch();
    // After any change: repaints and asks for a render.
    void UpdateEnv();

    // What the pad reads of its surroundings.
    bool KeySnapOn() const;
    int KeyCount() const;
    double RootY() const;     // the root's curve height, display offset included; NaN without a point
    double RootNote() const;  // the note of the root, display offset included
    double RootPixel() const; // the root's height through the keyboard bridge
    bool OffsetIsEdited() const;
    // The equalisers whose bands follow the oscillator's transposition: those directly under it.
    static bool FollowsOscillator(const PelvonarEQ& eq, const PelvonarOscillator& oscillator);

    Plane mPad;
    Variable mOffsetField;
    Linker mLinker;

    Hub* mHub = nullptr;
    PelvonarOscillator* mOscillator = nullptr;
    KeyBoard* mKeyBoard = nullptr;
    CurveEditor* mPitchCurve = nullptr;
    DataPixelBridge* mKeyBoardBridge = nullptr;
    std::function<void()> mOffsetChanged; // the offset field's change callback

    bool mExpanded = false;
    float mExpansionFactor = 3.f;
    bool mUpHit = false;
    bool mDownHit = false;
    double mBaseStartNote = 0.0; // the start note at the last press
    bool mPressed = false;
    bool mMoved = false;

  private:
    void RemoteFunctions();
    void Draw(IGraphics& g, const IRECT& r);
    // The contents over the compact pad: arrows, root line, texts, root key and link mark.
    void DrawRootNote2(IGraphics& g, const IRECT& pad, float keyboardLeft, float viewRight, float rootPixel);
    // Renumbers the oscillator's keys from the start note and moves the connected equalisers.
    void ApplyStartNote(double startNote);
    void RenumberKeys(double startNote);
    void UpdateHitFlags(float x, float y);
    void OnMouseDown(float x, float y);
    void OnMouseDouble(float x, float y);
    void OnMouseDrag(Plane& p, float y, const IMouseMod& mod);
};

} // namespace ZADRIX
