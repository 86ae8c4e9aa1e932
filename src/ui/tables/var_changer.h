#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "framework/graphics/igraphics_structs.h"
#include "ui/hub.h"

namespace ZADRIX
{

class IGraphics;
class IControl;
struct Hub;

// Binds one editable value that belongs to someone else (a device setting, an
// option, a knob's value) to the mouse gestures and typed entry that edit it.
// Two domains: Min, Max, Default and the bound variable are stored values; the
// out-transform maps them to what the user sees and types, the in-transform back.
class VarChanger
{
  public:
    enum KindType : int32_t
    {
        kBool = 1,
        kInt = 2,
        kFloat = 3,
        kDouble = 4,
        kFunction = 5,
        kText = 6
    };

    struct ValueList
    {
        int32_t Type = 0; // 2 Ints, 3 Floats, 4 Doubles, 6 Texts; anything else: no list
        std::vector<int32_t> Ints;
        std::vector<float> Floats;
        std::vector<double> Doubles;
        std::vector<std::string> Texts;

        bool Active() const;
        size_t Size() const;
    };

    using OpenTextEntryFunc = std::function<void(IRECT, std::string, IText*, std::function<void()>*)>;

    static constexpr float kAxisThreshold = 5.f;       // px of the smoothed drag box
    static constexpr int32_t kBoxResetCount = 30;      // drag events before the box restarts
    static constexpr double kFineFactor = 10.0;        // right-button drags
    static constexpr double kFixedFinePixels = 1000.0; // px per unit in the fixed-range fine mode

    VarChanger() = default;
    VarChanger(const VarChanger&) = delete;
    VarChanger& operator=(const VarChanger&) = delete;
    // Moving leaves the source's function objects and list vectors empty.
    VarChanger(VarChanger&& other) noexcept = default;
    VarChanger& operator=(VarChanger&& other) noexcept = default;

    void Setup(
        double min, double max, double defaultValue, int decimals, int fixedRangePixels,
        std::function<double(double)> inTransform = [](double v) { return v; },
        std::function<double(double)> outTransform = [](double v) { return v; });
    double GetValue(bool transformed) const;
    void SetValue(double value, bool transformed);
    std::string GetString() const;
    double GetPerc() const;
    double GetHypoValue(double perc, bool transformed) const;
    void CheckForPostChangeFuncCall(bool userInteracted);

    // Gestures.
    void OnMouseDown(IGraphics* graphics, float x, float y, const IMouseMod& mod);
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
    void OnMouseUp(float x, float y, const IMouseMod& mod, OpenTextEntryFunc* openTextEntry, IRECT* rect,
                   IText* style, const std::string& presetText);
    void OnTextEntryCompletion(const std::string& text);
    void AttachTextEntry(Hub* hub, IControl* control, const IRECT& rect, const std::string& text,
                         const IText* style);

    // The window pixel range of a full sweep: 3 x the shorter side of the
    // largest 1 : 10 box in the window (150 at 1200 x 500).
    static float WindowPixelRange(const IRECT& window);
    // The first number of typed text, as a number; false when there is none.
    static bool ReadTypedNumber(const std::string& text, double& value);

    float SmoothedExtent[2] = {0.f, 0.f};
    float DragBox[4] = {0.f, 0.f, 0.f, 0.f}; // least x, greatest x, least y, greatest y
    int32_t DragEventCount = 0;
    bool* BoolTarget = nullptr; // not owned; the bound variable outlives the binding
    int32_t* IntTarget = nullptr;
    float* FloatTarget = nullptr;
    double* DoubleTarget = nullptr;
    std::string* StringTarget = nullptr;
    double StartValue = 0.0; // raw value at the press
    int32_t Kind = 0;
    float DragOffset = 0.f; // px, positive right and up
    bool TextEntryOpen = false;
    float StartPos[2] = {0.f, 0.f};
    int32_t DragAxis = 0;                        // 0 undecided, 1 horizontal, 2 vertical
    std::function<void()>* ChangeFunc = nullptr; // not owned
    std::function<double(double)> ValueInTransformFunc = [](double v) { return v; };
    std::function<double(double)> ValueOutTransformFunc = [](double v) { return v; };
    std::function<std::string(double)> ValueToStringFunc;
    std::function<std::string(std::string)> TextEntrytransformFunc = [](std::string s) { return s; };
    std::function<void()> UserInteractedFunc = [] {};
    ValueList List;
    double Default = 0.0;
    double Min = std::numeric_limits<double>::lowest();
    double Max = std::numeric_limits<double>::max();
    int32_t FixedRangePixels = 100;
    bool UseFixedRange = false;
    bool InvertDrag = false;
    bool DragEnabled = true;
    int32_t Decimals = 3;
    int32_t DragRoundDecimals = 1;
    bool RoundOnDrag = true;
    bool FineDrag = true;
    bool KeepFraction = false;
    bool NotifyWhileDragging = false;
    bool RawPerc = false;
    bool ClickToType = true;
    bool AxisRedetect = false;
    IRECT WindowRect = EditorBounds(nullptr); // the editor window at the last press
    bool ResetByClick = false;
    std::function<double(double)> ManipulateValueOnDrag = [](double v) { return std::pow(2.0, v); };

  private:
    double Clamp(double value) const;

    // False until the first drag event of a press: an axis that locks on that
    // event keeps the press as its reference, or the whole first motion would be lost.
    bool MovedSincePress = false;
};

} // namespace ZADRIX
