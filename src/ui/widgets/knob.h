#pragma once

#include <functional>
#include <string>

#include "framework/graphics/igraphics_resources.h"
#include "framework/graphics/igraphics_structs.h"
#include "theme/zadrix_color.h"
#include "ui/plane.h"
#include "ui/tables/var_changer.h"

namespace ZADRIX
{

struct Hub;
class IGraphics;

// A rotary control for one number: a body with a pointer, an arc over 300
// degrees from -150 (straight up is 0) and an optional value text that a
// click opens for typing. The number lives in the knob and is edited through
// its VarChanger binding (drag, Control-click reset, range, transforms).
class Knob
{
  public:
    struct Settings
    {
        std::string Unit;        // appended to the value text
        IText TextStyle;         // value text and text entry; size and colours set while drawing
        int TextPosition = 1;    // 0 none, 1 above the body, 2 below
        float TextHeight = 0.7f; // value-text height as a fraction of the text band
        bool SnapToStep = false; // snap to multiples of Step on every change
        double Step = 1.0;
        int Decimals = 2;         // of the value text, handed to the binding by SetupKnob
        double RingWidth = 0.2;   // fraction of the side the body leaves free
        double ArcThinning = 0.5; // the arc is this much thinner than the ring
        std::function<void(Knob*)> OnChange;
        std::string Image = "none"; // a bitmap drawn as the body; "none" draws the vector body
        ZadrixColor OutlineColor{IColor(255, 200, 200, 200)};
        float OutlineWidth = 0.1f; // factor of the text unit; 0 or less draws none
        bool Shadow = true;
        float ShadowBlur = 0.2f; // fractions of the body diameter
        float ShadowOffsetX = 0.0f;
        float ShadowOffsetY = 0.04f;
        float ShadowOpacity = 0.5f;
        ZadrixColor PointerColor{IColor(255, 255, 255, 255)};
        ZadrixColor BodyColor{IColor(255, 127, 127, 127)};
        ZadrixColor ArcColor{IColor(255, 255, 127, 0)};
        ZadrixColor TextColor{IColor(255, 255, 255, 255)};
        ZadrixColor TextEntryBGColor{IColor(255, 25, 27, 33)}; // "#191B21"
        ZadrixColor TextEntryTextColor{IColor(255, 255, 255, 255)};

        Settings();
    };

    Knob();
    // The binding points into the knob: it stays where it was constructed.
    Knob(const Knob&) = delete;
    Knob& operator=(const Knob&) = delete;

    void Construct(Hub* hub, const std::string& name, int paramIdx, const Settings* settings,
                   const PlaneStyle* style, LayoutRect* parent, bool registerNode);
    // Range and default through the binding; returns the (clamped, in-transformed) default,
    // which becomes the value.
    double SetupKnob(double min, double max, double defaultValue, int fixedRangePixels);
    // A value from code (host parameter, envelope): snapped and clamped; calls nothing
    // when equal, and OnChange and a repaint only while the plane is attached.
    void UpdateControlValue(double value, bool callChange);
    void RemoteFunctions();

    // The knob's position in 0..1 over the binding's range (0 for an empty range).
    double Position() const;
    // The knob square and the value-text rectangle for a plane rectangle.
    void Layout(const IRECT& plane, IRECT& knob, IRECT& valueText) const;
    // The value text as drawn: the binding's text and the unit.
    std::string ValueText() const;

    Hub* KnobHub = nullptr;
    Plane KnobPlane;
    std::string Name;
    int ParamIdx = -1;
    Settings KnobSettings;
    VarChanger Binding;
    double Value = 0.0; // in the binding's inner domain
    IRECT ValueTextRect = IRECT::MakeNone();
    std::function<void()> PostChangeFunc = [] {};
    IBitmap KnobImage;

  private:
    void ChangeStep();
    void Release(float x, float y, const IMouseMod& mod);
    void Reset();
    void Draw(IGraphics& g, const IRECT& rect);
    void DrawPicture(IGraphics& g, const IRECT& q);
    double SnappedAndClamped(double x) const;
};

} // namespace ZADRIX
