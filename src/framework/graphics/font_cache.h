// Fonts by id: FreeType faces drawn through Cairo, shaped with HarfBuzz, measured
// unhinted so that sizes scale linearly.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct hb_font_t hb_font_t;

namespace ZADRIX
{

struct ShapedText
{
    std::vector<cairo_glyph_t> mGlyphs; // positions relative to the pen start, at the given size
    double mAdvance = 0.0;
    double mAscent = 0.0;  // above the baseline, positive
    double mDescent = 0.0; // below the baseline, positive
};

class FontCache
{
  public:
    FontCache();
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    bool LoadFromFile(const std::string& id, const std::string& path);
    bool LoadFromMemory(const std::string& id, const void* data, size_t size);
    bool Has(const std::string& id) const { return mFonts.count(id) > 0; }

    // Shapes UTF-8 text at `size`; an unknown id falls back to "Roboto-Regular", then
    // to any loaded font. False when no font is loaded at all.
    bool Shape(const std::string& id, const char* utf8, double size, ShapedText& out) const;
    // The Cairo face of the font Shape used for `id`, or null.
    cairo_font_face_t* GetFace(const std::string& id) const;

    // Texts whose shaping is kept (the same labels are drawn every frame).
    static constexpr size_t kShapedTextsKept = 2048;

  private:
    struct Font;
    const Font* Find(const std::string& id) const;

    // A text's glyphs as HarfBuzz gives them, in font units: any size is a scale away.
    struct UnitGlyph
    {
        uint32_t mIndex;
        int32_t mAdvance, mOffsetX, mOffsetY;
    };
    using ShapeKey = std::pair<const Font*, std::string>;
    struct ShapeKeyHash
    {
        size_t operator()(const ShapeKey& k) const noexcept;
    };
    using ShapeList = std::list<std::pair<ShapeKey, std::vector<UnitGlyph>>>; // most recent first
    const std::vector<UnitGlyph>& ShapeInUnits(const Font& font, const char* utf8) const;

    std::map<std::string, std::shared_ptr<Font>> mFonts;
    mutable std::mutex mShapesMutex;
    mutable ShapeList mShapes;
    mutable std::unordered_map<ShapeKey, ShapeList::iterator, ShapeKeyHash> mShapeIndex;
};

} // namespace ZADRIX
