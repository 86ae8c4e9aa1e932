// The button the browser needs until the shared widgets join this branch:
// the same interface, the least behaviour.
#pragma once

#include <string>
#include <vector>

#include "ui/plane.h"

namespace ZADRIX
{

class Button : public Plane
{
  public:
    void Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                   const PlaneStyle* style, LayoutRect* parent, bool registerNode, bool reserved);
    void RemoteFunctions();
    void SetActiveState(int state);
    int GetActiveState() const;
    double GetValue() const { return PlaneValue; }
    int NumStates() const { return static_cast<int>(StateStyles.size()); }

    std::vector<PlaneStyle> StateStyles;
};

} // namespace ZADRIX
