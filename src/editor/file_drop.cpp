// Audio files dropped on the main window go to samplers of the chain on show.
#include "plugin/zadrix_pelvonar.h"

namespace ZADRIX
{

// The sampler's own construction fills this in; until then dropped files are ignored.
void ZadrixPelvonar::OnFileDrop(Plane*, const std::vector<std::filesystem::path>&) {}

} // namespace ZADRIX
