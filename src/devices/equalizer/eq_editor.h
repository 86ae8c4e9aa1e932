#pragma once

#include <string>

#include "devices/equalizer/eq_band_model.h"

namespace ZADRIX
{

struct Hub;

// The equaliser's editor: the curve area in which the bands are drawn and dragged, over the
// band model it derives from.
class EQGUI : public EQModel
{
  public:
    EQGUI();
    ~EQGUI() override;

    void Construct(Hub* hub, const std::string& name);
};

} // namespace ZADRIX
