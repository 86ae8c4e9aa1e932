#pragma once

#include <cstdint>
#include <string>

#include "framework/graphics/igraphics_structs.h"
#include "ui/plane.h"
#include "ui/tables/var_changer.h"

namespace ZADRIX
{

// The standard editable value: a plane that shows one value bound through its
// own VarChanger as a rounded field with a bar (numbers), a sliding toggle
// (bools) or a plain field (functions), dragged, reset or typed into.
class Variable : public Plane
{
  public:
    Variable();
    Variable(double min, double max, double defaultValue, int decimals, int fixedRangePixels);
    // Shows and edits through a changer its owner keeps (and sets up, and whose user edits it
    // hears), so that the value's range and conversions live with the value, not with its plane.
    explicit Variable(VarChanger& changer);
    ~Variable();
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

    void RemoteFunctions();
    void Attach(IGraphics* g, int z);
    void AttachTextEntry();

    static void DrawBooleanToggle(IGraphics& g, const IRECT& rect, bool on, const IColor& onColor,
                                  const IPattern& offPattern, const IColor& knobColor);
    // The track and knob of a toggle in rect; exposed so the geometry can be checked.
    static void ToggleGeometry(const IRECT& rect, bool on, IRECT& track, IRECT& knob);

  private:
    VarChanger mOwnChanger; // the changer of a variable that has none of an owner's

  public:
    VarChanger& Changer;
    std::string Name;
    bool ValueFirst = true;
    bool DrawBorder = false;
    bool Editable = true;
    int32_t MaxTextLength = -1;
    bool DrawText = true;
    bool UserInteracted = false; // set by every finished user change; owners read and clear it

  private:
    void DrawRow(IGraphics& g, const IRECT& r);
    void Release(Plane& p, float x, float y, const IMouseMod& mod);
    // Rows are copied between tables: each event takes the hub of the plane it came through.
    void CopyHub(const Plane& p) { HubPtr = p.HubPtr; }
};

} // namespace ZADRIX
