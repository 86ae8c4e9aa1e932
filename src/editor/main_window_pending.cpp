// The main window's layers, view ports, planes and buttons are built by the main window's own
// files; until they are part of this program the construction calls these, which build nothing.
// The main window's files replace this one.
#include "plugin/zadrix_pelvonar.h"

namespace ZADRIX
{

void ZadrixPelvonar::ConstructLayers() {}

void ZadrixPelvonar::ConstructViewPorts() {}

void ZadrixPelvonar::SetupPlanes() {}

void ZadrixPelvonar::SetupButtons() {}

} // namespace ZADRIX
