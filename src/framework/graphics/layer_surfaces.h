// The surfaces of finished layers, kept for the next layer of the same size while an editor is
// open. A fresh surface's memory comes new from the system, and the first touch of each of its
// pages is a fault; at a repaint's rate of layers that was most of what a layer cost.
#pragma once

#include <cairo.h>

namespace ZADRIX
{

// Whole device pixels of a surface: columns [X0, X1), rows [Y0, Y1).
struct PixelBox
{
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;

    bool Empty() const { return X1 <= X0 || Y1 <= Y0; }
    bool operator==(const PixelBox&) const = default;
    // The smallest box holding both.
    void Add(const PixelBox& other);
    PixelBox Intersect(const PixelBox& other) const;
    // Every pixel of a surface of w x h.
    static PixelBox Whole(int w, int h) { return {0, 0, w, h}; }
};

namespace LayerSurfaces
{
// A cleared ARGB32 surface of w x h device pixels (device scale 1, no offset): a kept one when
// there is one, else a new one. The caller owns the reference.
cairo_surface_t* Take(int w, int h);
// Takes the caller's reference: the surface is kept when nobody else holds it and an editor is
// open, else released. `drawn` holds every pixel that may not be transparent: the next Take clears
// only those (a layer that was drawn on in a corner costs a clear of that corner).
void Give(cairo_surface_t* surface, const PixelBox& drawn);
// Every pixel may have been drawn on.
void Give(cairo_surface_t* surface);
// Each open graphics context counts as a user; with the last one gone nothing is kept.
void AddUser();
void RemoveUser();
} // namespace LayerSurfaces

} // namespace ZADRIX
