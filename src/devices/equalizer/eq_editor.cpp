#include "devices/equalizer/eq_editor.h"

namespace ZADRIX
{

EQGUI::EQGUI() = default;
EQGUI::~EQGUI() = default;

void EQGUI::Construct(Hub* hub, const std::string&)
{
    ConstructModel(hub);
}

} // namespace ZADRIX
