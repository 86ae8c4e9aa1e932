// The tool tips of the main window's controls, written once per instance.
#include "plugin/zadrix_pelvonar.h"

namespace ZADRIX
{

void ZadrixPelvonar::SetToolTipTexts() {}

} // namespace ZADRIX
