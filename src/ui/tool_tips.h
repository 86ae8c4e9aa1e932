#pragma once

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/plane.h"

namespace ZADRIX
{

// The phase adjuster's text: the window's global adjuster and every oscillator's own say the same.
inline constexpr const char* kPhaseAdjusterToolTip =
    "Phase Adjuster:<br>- Drag: Adjusts the zero crossing<br>- Click: Inverts the phase";

// Shows a help text beside the pointer once it has rested for ShowDelay ms
// inside the area the text belongs to. An overlay plane over the whole editor
// that ignores the mouse and decides frame by frame. The box never covers an
// open menu, nor the area a tip was posted to keep clear (the rows it describes).
class ToolTips
{
  public:
    struct ToolTip
    {
        IRECT Rect = IRECT::MakeNone(); // contains no point until a tooltip is set
        std::string Text = "init";      // lines separated by "<br>"
    };

    struct MousePoint
    {
        double x = 0.0;
        double y = 0.0;
        int64_t t = 0; // ns of the hub's clock: the frame that read it
    };

    ToolTips(Hub* hub, const std::string& name, int paramIdx = -1, const IRECT* rect = nullptr,
             const PlaneStyle* style = nullptr, LayoutRect* parent = nullptr, bool registerNode = false,
             bool reserved = false);

    void Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                   const PlaneStyle* style);
    void RemoteFunctions();
    // Keeps the positions of the last delayMs (the stillness window) and the one read at nowNs.
    void UpdateMousePoints(float x, float y, int delayMs, int64_t nowNs);
    void DrawToolTip(IGraphics& g, ToolTip* tip);
    void Attach(IGraphics* g, int z);
    // Another tip waits for its own delay from the next frame on, wherever the pointer rests.
    void RestartRest();
    // Sets the tip of the control under the pointer (what the hub's SetToolTip does). Another tip
    // shows after its own delay; the pointer resting on the same one keeps it.
    void Set(const IRECT& rect, const std::string& text);
    // Sets the tip, whose box leaves `clear` free for as long as this tip stays: a control whose
    // rows or menu unfold under the pointer keeps them readable.
    void Post(const IRECT& rect, const std::string& text, const IRECT& clear);

    // The per-frame logic; true when the tooltip was drawn this frame.
    bool OnFrame(IGraphics& g);

    Hub* HubPtr = nullptr;
    Plane Overlay;
    bool Enabled = true;
    float ShowDelay = 750.f; // ms
    int64_t ActiveDelay = 0;
    int64_t StillSince = 0; // ns
    bool Suppressed = false;
    bool Still = false;
    float MouseX = 0.f;
    float MouseY = 0.f;
    PlaneStyle Style;
    std::vector<MousePoint> MousePoints; // oldest first
    ToolTip Tip;
    float TextScale = 1.f;
    IRECT Box = IRECT::MakeNone(); // the box drawn in the last frame; none when no tip showed

  private:
    IRECT EditorRect() const;
    // What the box must not cover: the open menu's entries and the area posted with the tip.
    std::vector<IRECT> KeepClear() const;
    // Takes the control the pointer is over (the one whose mouse-over posts the tip) as the tip's.
    void NoteOwner();
    // Whether the tip's control is no longer the one under the pointer: removed, hidden or laid
    // out elsewhere (a panel rebuilt while the pointer rests) since it posted the tip.
    bool OwnerLeft(IGraphics& g) const;

    ToolTip mClearFor; // the tip mClear was posted with
    IRECT mClear = IRECT::MakeNone();
    // The control the tip was posted by, for that tip only; compared, never read: it may be gone.
    ToolTip mOwnerFor;
    const IControl* mOwner = nullptr;
};

} // namespace ZADRIX
