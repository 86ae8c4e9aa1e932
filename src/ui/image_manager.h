#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/igraphics_resources.h"
#include "framework/graphics/igraphics_structs.h"

namespace ZADRIX
{

class IGraphics;

// The bitmaps and SVG images of the bundle, created on first request and
// loaded lazily against the open editor's graphics context. Their loaded data
// is dropped when the editor closes and reloaded at the next draw.
class ImageManager
{
  public:
    class Image
    {
      public:
        Image(std::string name, bool isBitmap) : Name(std::move(name)), IsBitmap(isBitmap) {}

        void Draw(IGraphics& g, const IRECT& rect, const IBlend* blend, float scale, float alignX,
                  float alignY, bool stretch, const std::vector<IColor>& colors = {});
        IRECT GetBounds(IGraphics& g);
        void LoadBitmap(IGraphics& g);
        void LoadSVG(IGraphics& g, const std::vector<IColor>& colors = {});
        // Forgets the loaded data (editor closed); the next use loads again.
        void Drop();
        bool IsLoaded() const;

        std::shared_ptr<IBitmap> Bitmap;
        std::shared_ptr<ISVG> SVG;
        std::string Name;
        bool IsBitmap = false;
    };

    // The image of that name, created (unloaded) on the first request.
    Image* Load(const char* name, bool isBitmap);
    // Drops every image's loaded data; called when the editor closes.
    void DropLoaded();

    std::vector<std::shared_ptr<Image>> Images;
};

} // namespace ZADRIX
