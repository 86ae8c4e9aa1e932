/*
 * A registry of named images that hands out Image pointers and loads their bitmap or SVG data on
 * demand from a graphics context. Load finds or creates the entry; Draw and GetBounds load through
 * LoadBitmap or LoadSVG before use; DropLoaded releases the data on every entry so the next draw
 * loads it again.
 */
#include "ui/image_manager.h"

#include "foundation/drawing/image_drawing.h"
#include "framework/graphics/igraphics.h"

namespace ZADRIX
{

ImageManager::Image* ImageManager::Load(const char* name, bool isBitmap)
{
    // A null name is treated as the empty name; lookup matches both name and kind, so one name can
    // hold a bitmap entry and an SVG entry side by side.
    const std::string key = name ? name : "";
    for (const auto& image : Images)
        if (image->Name == key && image->IsBitmap == isBitmap) return image.get();
    // Entries are held by shared pointers and never removed here, so a returned raw pointer stays
    // valid while the manager lives, even as the vector grows.
    Images.push_back(std::make_shared<Image>(key, isBitmap));
    return Images.back().get();
}

void ImageManager::DropLoaded()
{
    for (const auto& image : Images)
        image->Drop();
}

void ImageManager::Image::Drop()
{
    Bitmap.reset();
    SVG.reset();
}

bool ImageManager::Image::IsLoaded() const
{
    return IsBitmap ? Bitmap && Bitmap->IsValid() : SVG && SVG->IsValid();
}

void ImageManager::Image::LoadBitmap(IGraphics& g)
{
    // Data already loaded and valid is kept; only a missing or invalid bitmap is loaded again.
    if (Bitmap && Bitmap->IsValid()) return;
    Bitmap = std::make_shared<IBitmap>(g.LoadBitmap(Name.c_str(), 1, false, 1));
}

void ImageManager::Image::LoadSVG(IGraphics& g, const std::vector<IColor>&)
{
    if (SVG && SVG->IsValid()) return;
    SVG = std::make_shared<ISVG>(g.LoadSVG(Name.c_str(), "px", 72.f));
}

IRECT ImageManager::Image::GetBounds(IGraphics& g)
{
    if (IsBitmap)
    {
        LoadBitmap(g);
        return IRECT(0.f, 0.f, static_cast<float>(Bitmap->W()), static_cast<float>(Bitmap->H()));
    }
    LoadSVG(g);
    return IRECT(0.f, 0.f, SVG->W(), SVG->H());
}

void ImageManager::Image::Draw(IGraphics& g, const IRECT& rect, const IBlend* blend, float scale,
                               float alignX, float alignY, bool stretch, const std::vector<IColor>& colors)
{
    // Rectangles under one unit wide or high draw nothing and load nothing.
    if (rect.W() < 1.f || rect.H() < 1.f) return;
    if (IsBitmap)
    {
        LoadBitmap(g);
        // Only a valid bitmap is drawn.
        if (Bitmap->IsValid())
            DrawBitmapScaledAndPositioned(g, rect, IBitmap(*Bitmap), blend, scale, alignX, alignY, stretch);
        return;
    }
    LoadSVG(g, colors);
    DrawSVGScaledAndPositioned(g, rect, *SVG, blend, scale, alignX, alignY);
}

} // namespace ZADRIX
