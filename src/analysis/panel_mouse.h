// How the analysis's panels add a mouse handler to a plane's handler list: once for both panels'
// files, which a unity build compiles together.
#pragma once

#include <memory>
#include <utility>

#include "ui/plane.h"

namespace ZADRIX
{

inline void AddMouse(FuncList<MouseFunc>& list, MouseFunc f)
{
    list.push_back(std::make_shared<MouseFunc>(std::move(f)));
}

} // namespace ZADRIX
