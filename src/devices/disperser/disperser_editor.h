#pragma once

#include "devices/disperser/disperser_model.h"

namespace ZADRIX
{

// The disperser in the editor: its title icon; its lanes are the frame's.
class DisperserEditor
{
  public:
    explicit DisperserEditor(PelvonarDisperser& device) : Device(device) {}
    void Construct();

    PelvonarDisperser& Device;
};

} // namespace ZADRIX
