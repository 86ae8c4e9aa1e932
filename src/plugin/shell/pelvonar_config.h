// What the instrument tells the framework and the host about itself.
#pragma once

#include "framework/shell/iplug_config.h"
#include "framework/shell/iplug_vst3_factory.h"

namespace ZADRIX
{

Config MakePelvonarConfig();
FactoryDescription MakePelvonarFactoryDescription();

} // namespace ZADRIX
