// Shorthands for the callbacks the main window's files put on their planes' lists.
#pragma once

#include <memory>
#include <utility>

#include "theme/zadrix_color.h"
#include "ui/plane.h"

namespace ZADRIX::MainWindowCallbacks
{

template <class F> std::shared_ptr<MouseFunc> Mouse(F f)
{
    return std::make_shared<MouseFunc>(std::move(f));
}
template <class F> std::shared_ptr<DrawFunc> Draw(F f)
{
    return std::make_shared<DrawFunc>(std::move(f));
}

// The colour a palette member or a linked colour stands for; the colour itself is left as it is.
inline IColor Resolved(const ZadrixColor& colour)
{
    ZadrixColor copy = colour;
    return copy.Resolve().FirstColor();
}

} // namespace ZADRIX::MainWindowCallbacks
