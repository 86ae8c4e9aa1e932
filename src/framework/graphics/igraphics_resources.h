// Drawing resources: offscreen layers, bitmaps and SVG documents.
#pragma once

#include "framework/graphics/igraphics_structs.h"
#include "framework/graphics/layer_surfaces.h"

#include <cairo.h>

#include <memory>
#include <string>

typedef struct _RsvgHandle RsvgHandle;

namespace ZADRIX
{

class IControl;

// An offscreen ARGB32 (premultiplied) surface covering `Bounds()` in editor units at
// the device scale it was made with.
class ILayer
{
  public:
    ILayer(cairo_surface_t* surface, const IRECT& bounds, const IControl* control, float scale,
           bool cacheable);
    ~ILayer();
    ILayer(const ILayer&) = delete;
    ILayer& operator=(const ILayer&) = delete;

    void Invalidate() { mInvalid = true; }
    bool IsInvalid() const { return mInvalid; }
    bool IsCacheable() const { return mCacheable; }
    const IRECT& Bounds() const { return mRECT; }
    float GetScale() const { return mScale; }
    const IControl* GetControl() const { return mControl; }
    cairo_surface_t* GetSurface() const { return mSurface; }
    // The surface's pixels anything was drawn on: every pixel outside is transparent.
    const PixelBox& Ink() const { return mInk; }

  private:
    friend class IGraphics;
    cairo_surface_t* mSurface; // owned
    IRECT mRECT;
    const IControl* mControl;
    float mScale;
    bool mCacheable;
    bool mInvalid = false;
    PixelBox mInk;
    // The editor size (in editor units) the layer was made under.
    int mContextW = 0, mContextH = 0;
};

using ILayerPtr = std::unique_ptr<ILayer>;

// A loaded bitmap; copies share the pixels.
class IBitmap
{
  public:
    IBitmap() = default;
    IBitmap(std::shared_ptr<cairo_surface_t> surface, int nFrames, bool framesAreHorizontal, float scale,
            std::string name);

    bool IsValid() const { return mSurface != nullptr; }
    int W() const; // whole image, in pixels
    int H() const;
    int FW() const { return mFramesAreHorizontal ? W() / N() : W(); }
    int FH() const { return mFramesAreHorizontal ? H() : H() / N(); }
    int N() const { return mNFrames < 1 ? 1 : mNFrames; }
    bool GetFramesAreHorizontal() const { return mFramesAreHorizontal; }
    float GetScale() const { return mScale; }
    const std::string& GetName() const { return mName; }
    cairo_surface_t* GetSurface() const { return mSurface.get(); }

  private:
    std::shared_ptr<cairo_surface_t> mSurface;
    int mNFrames = 1;
    bool mFramesAreHorizontal = false;
    float mScale = 1.f;
    std::string mName;
};

// A parsed SVG document; copies share the document. The container size (px at 72
// dpi) is what the document is fitted from; it starts at the document's own size.
class ISVG
{
  public:
    ISVG() = default;
    explicit ISVG(std::shared_ptr<RsvgHandle> handle);

    bool IsValid() const { return mHandle != nullptr; }
    float W() const { return mContainerW; }
    float H() const { return mContainerH; }
    void SetContainerSize(float w, float h)
    {
        mContainerW = w;
        mContainerH = h;
    }
    // The document's own width and height in px (from its width/height, else its
    // viewBox); false when it states neither.
    bool GetIntrinsicSize(float& w, float& h) const;
    RsvgHandle* GetHandle() const { return mHandle.get(); }

  private:
    std::shared_ptr<RsvgHandle> mHandle;
    float mContainerW = 0.f;
    float mContainerH = 0.f;
};

} // namespace ZADRIX
