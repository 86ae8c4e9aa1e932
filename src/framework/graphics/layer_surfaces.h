// The surfaces of finished layers, kept for the next layer of the same size while an editor is
// open. A fresh surface's memory comes new from the system, and the first touch of each of its
// pages is a fault; at a repaint's rate of layers that was most of what a layer cost.
#pragma once

#include <cairo.h>

namespace ZADRIX::LayerSurfaces
{
// A cleared ARGB32 surface of w x h device pixels (device scale 1, no offset): a kept one when
// there is one, else a new one. The caller owns the reference.
cairo_surface_t* Take(int w, int h);
// Takes the caller's reference: the surface is kept when nobody else holds it and an editor is
// open, else released.
void Give(cairo_surface_t* surface);
// Each open graphics context counts as a user; with the last one gone nothing is kept.
void AddUser();
void RemoveUser();
} // namespace ZADRIX::LayerSurfaces
