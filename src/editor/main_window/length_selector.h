// The work area's length as the menu shows it: small fields, one per unit, each showing a length
// and changing it by a vertical drag or by typing. A pair keeps its fields on one length, knows
// the field touched last (the active one) and reports a change of it through UpdateFunc.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/igraphics_structs.h"
#include "plugin/engine/render_request.h"
#include "theme/zadrix_color.h"
#include "ui/cursor_animation.h"
#include "ui/plane.h"
#include "ui/tables/sample_length_mod.h"

namespace ZADRIX
{

class IGraphics;
class MultiSampleLengthSelector;
struct Hub;
struct ViewLoopLengths;

class SampleLengthSelector
{
  public:
    SampleLengthSelector();
    SampleLengthSelector(const SampleLengthSelector&) = delete;
    SampleLengthSelector& operator=(const SampleLengthSelector&) = delete;

    void Construct(Hub* hub, std::string identifier, int index, const IRECT* rect, const PlaneStyle* style,
                   LayoutRect* parent, bool registerNode, bool reserved = false);
    void RemoteFunctions();
    // The two drag arrows' geometry from the plane's rectangle; also on every resize.
    void SetLayout();
    // Shows and edits `length` (a length its owner stores) in place of its own.
    void Bind(SampleLengthMod& length) { Length = &length; }
    // The pair's active field: its text in its style's colour, its border drawn.
    bool IsActive() const;

    Hub* HubPtr = nullptr;
    Plane SelectorPlane;
    // Run by the idle step with the selector once Changed is set; its pair replaces it.
    std::function<void(SampleLengthSelector&)> UpdateFunc = [](SampleLengthSelector&) {};
    IBlend ArrowBlend{EBlend::Default, 1.f};
    ZadrixColor TextColor{COLOR_WHITE}; // an inactive field's text and its text entry's
    bool Changed = false;               // the length changed; the idle step runs UpdateFunc
    SampleLengthMod* Length;            // what the field shows and edits
    std::unique_ptr<Animation> UpArrow;
    std::unique_ptr<Animation> DownArrow;
    int DragSteps = 0;
    IRECT TextRect{0.f, 0.f, 100.f, 100.f}; // where the text goes and a text entry opens
    bool ArrowsShowing = false;
    SampleLengthMod DragStartLength;
    int StepPixels = 20; // vertical pixels per drag step, the editor's text unit
    bool Edited = false; // the user moved the length; the idle step records an undo step
    // The user's edits' asks for the render at the new length, until the idle step applies it.
    RenderRequest::Hold Asked;
    MultiSampleLengthSelector* Pair = nullptr;

  private:
    void Draw(IGraphics& g, const IRECT& r);
    void MouseDown();
    void MouseDrag(const IMouseMod& mod);
    void MouseUp(const IRECT& r);
    void TextEntered(const char* text);
    IRECT ShrunkForText(const IRECT& r) const;
    double ConcertPitch() const;

    SampleLengthMod OwnLength;
};

class MultiSampleLengthSelector
{
  public:
    MultiSampleLengthSelector() = default;
    ~MultiSampleLengthSelector();
    MultiSampleLengthSelector(const MultiSampleLengthSelector&) = delete;
    MultiSampleLengthSelector& operator=(const MultiSampleLengthSelector&) = delete;

    // n fields below the pair's plane, named identifier + ":SLS" + their number.
    void Construct(int n, Hub* hub, std::string identifier, int index, const IRECT* rect,
                   const PlaneStyle* style, LayoutRect* parent, bool registerNode, bool reserved = false);
    void RemoteFunctions();
    // The pair's plane and then the fields, each at position (negative: on top).
    void Attach(IGraphics& g, int position);
    // Shows the lengths a store keeps: field i its length i, the active field its active one.
    void Bind(ViewLoopLengths& store);

    SampleLengthSelector* ActiveSelector() const;
    void SetActiveSelector(SampleLengthSelector* selector);
    // Each field reads its text again, at the tempo and rate in force; no field is run or marked.
    void ReadTexts();
    // The idle step's part: after a tempo, rate or samples-per-beat change each field reads its
    // text again; every field whose Changed is set then runs its UpdateFunc.
    void OnIdle(bool timingChanged);
    // Whether a field was edited since the last call; clears every field's mark.
    bool TakeEdited();
    // The other fields take the active field's length, then UpdateFunc runs with it.
    void UpdatePair();

    Hub* HubPtr = nullptr;
    Plane PairPlane;
    std::function<void(SampleLengthSelector&)> UpdateFunc = [](SampleLengthSelector&) {};
    std::vector<std::shared_ptr<SampleLengthSelector>> Selectors;

  private:
    void Activate(SampleLengthSelector* selector);
    int IndexOf(const SampleLengthSelector* selector) const;

    SampleLengthSelector* OwnActive = nullptr; // without a store
    ViewLoopLengths* Store = nullptr;          // the lengths and the active field's number
};

} // namespace ZADRIX
