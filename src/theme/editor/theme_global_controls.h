// The theme editor's global offsets in its header, and the two splitters that
// set the widths of the base and output lists.
#pragma once

#include <functional>

#include "framework/graphics/igraphics_structs.h"
#include "ui/plane.h"
#include "ui/tables/variable.h"

namespace ZADRIX
{

struct Hub;
class ThemeEditorPanel;

// "G.Sat" and "G.Bri": offsets in percent that UpdateAllOutputs adds to every
// connection's, so one drag recolours the whole theme.
class GlobalControlsPlane : public Plane
{
  public:
    GlobalControlsPlane() = default;
    GlobalControlsPlane(const GlobalControlsPlane&) = delete;
    GlobalControlsPlane& operator=(const GlobalControlsPlane&) = delete;

    void Construct(Hub* hub, ThemeEditorPanel* panel);
    void SetupRemotes();
    // The two value rects of a plane of rect r; the middle tenth is a gap.
    static IRECT SatRect(const IRECT& r) { return IRECT(r.L, r.T, r.L + 0.45f * r.W(), r.B); }
    static IRECT BriRect(const IRECT& r) { return IRECT(r.R - 0.45f * r.W(), r.T, r.R, r.B); }

    Hub* ControlsHub = nullptr;
    ThemeEditorPanel* Panel = nullptr;
    Variable SatVariable{-100.0, 100.0, 0.0, 0, 200};
    Variable BriVariable{-100.0, 100.0, 0.0, 0, 200};
    double GlobalSatValue = 0.0;
    double GlobalBriValue = 0.0;
    std::function<void()> SatChanged, BriChanged;
    bool SatEditing = false;
    bool BriEditing = false;
};

// A splitter at the inner edge of the base list ("ResizeBase") or the output
// list ("ResizeOut").
class ResizeHandle : public Plane
{
  public:
    explicit ResizeHandle(bool isBase) : IsBase(isBase) {}
    ResizeHandle(const ResizeHandle&) = delete;
    ResizeHandle& operator=(const ResizeHandle&) = delete;

    void Construct(Hub* hub, ThemeEditorPanel* panel);
    void SetupRemotes();
    // A list's width fraction for a pointer at fraction f of the panel, the
    // other list taking `other`: each keeps a tenth, together at most 0.8.
    static float ClampListFraction(float f, float other);

    Hub* HandleHub = nullptr;
    ThemeEditorPanel* Panel = nullptr;
    bool IsBase = true;
    bool Dragging = false;
};

} // namespace ZADRIX
