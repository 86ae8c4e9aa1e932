/*
 * Loads font bytes under an id and turns them into data for drawing text. Each font keeps one
 * shared copy of its bytes. That copy is read by a FreeType face that Cairo draws with, and
 * separately by a HarfBuzz font used for shaping. Shape picks a font by id with fallbacks, shapes
 * the text once in font units through a most-recently-used cache, and scales the glyph positions
 * to the requested size. The bytes outlive both readers through shared ownership held by the Cairo
 * face's user data and the HarfBuzz blob's destroy callback.
 */
#include "framework/graphics/font_cache.h"

#include "framework/graphics/igraphics_structs.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include <fstream>
#include <iterator>
#include <mutex>

namespace ZADRIX
{

namespace
{
// One FreeType library for the module: Cairo keeps faces in a cache beyond the life of
// any editor, so the library they were made with must outlive them all. It is never freed.
std::mutex& FreeTypeMutex()
{
    // Serialises FreeType calls on the shared library: face creation in LoadFromMemory and face
    // release in DestroyFaceKeepAlive, which runs whenever Cairo drops its face.
    static std::mutex m;
    return m;
}

FT_Library FreeTypeLibrary()
{
    // Initialised once, on the first call; a failed init stays null for every later call, and
    // LoadFromMemory checks for it.
    static FT_Library lib = []
    {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

using Bytes = std::vector<unsigned char>;

// Attached to the Cairo face as user data, because FT_New_Memory_Face reads the caller's memory
// without copying it; this ties both the face and its bytes to the Cairo face's lifetime.
struct FaceKeepAlive
{
    FT_Face mFace;
    std::shared_ptr<const Bytes> mBytes;
};

// Frees the FreeType face under the mutex before deleting k drops the bytes, so the face never
// outlives the memory it reads.
void DestroyFaceKeepAlive(void* p)
{
    auto* k = static_cast<FaceKeepAlive*>(p);
    {
        std::lock_guard<std::mutex> lock(FreeTypeMutex());
        FT_Done_Face(k->mFace);
    }
    delete k;
}

// Only its address is used, as this module's user-data slot on a Cairo face.
const cairo_user_data_key_t kFaceKey{};
} // namespace

struct FontCache::Font
{
    cairo_font_face_t* mCairoFace = nullptr;
    hb_font_t* mHBFont = nullptr;
    // Replaced by the font's own units per em on load; Shape divides the requested size by it.
    double mUnitsPerEm = 1000.0;
    double mAscender = 0.0;  // font units
    double mDescender = 0.0; // font units, positive below the baseline

    // Cairo may keep its face after this, still holding the FreeType face and bytes through the
    // user data.
    ~Font()
    {
        if (mHBFont) hb_font_destroy(mHBFont);
        if (mCairoFace) cairo_font_face_destroy(mCairoFace);
    }
};

FontCache::FontCache() = default;
FontCache::~FontCache() = default;

bool FontCache::LoadFromFile(const std::string& id, const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // An empty or unreadable-to-end file gives size 0, which LoadFromMemory rejects.
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return LoadFromMemory(id, bytes.data(), bytes.size());
}

bool FontCache::LoadFromMemory(const std::string& id, const void* data, size_t size)
{
    // The 1 GiB cap keeps the size within the FT_Long and unsigned casts below.
    if (!data || size == 0 || size > (1u << 30)) return false;
    auto bytes = std::make_shared<const Bytes>(static_cast<const unsigned char*>(data),
                                               static_cast<const unsigned char*>(data) + size);
    FT_Face face = nullptr;
    {
        std::lock_guard<std::mutex> lock(FreeTypeMutex());
        FT_Library lib = FreeTypeLibrary();
        if (!lib ||
            FT_New_Memory_Face(lib, bytes->data(), static_cast<FT_Long>(bytes->size()), 0, &face) != 0)
            return false;
    }
    auto font = std::make_shared<Font>();
    // Unhinted outlines make measurements scale linearly with size, in line with HarfBuzz's
    // unscaled advances.
    font->mCairoFace = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
    auto* keep = new FaceKeepAlive{face, bytes};
    // Without the user data the FreeType face would have no owner, so everything is released and
    // the cache stays as it was.
    if (cairo_font_face_set_user_data(font->mCairoFace, &kFaceKey, keep, DestroyFaceKeepAlive) !=
        CAIRO_STATUS_SUCCESS)
    {
        cairo_font_face_destroy(font->mCairoFace);
        font->mCairoFace = nullptr;
        DestroyFaceKeepAlive(keep);
        return false;
    }

    // HarfBuzz reads the same bytes through its own OpenType functions, so it never
    // shares FreeType's size state with Cairo.
    auto* blobKeep = new std::shared_ptr<const Bytes>(bytes);
    // Read-only mode shares the bytes without copying; blobKeep keeps them alive until HarfBuzz
    // destroys the blob.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes->data()),
                                     static_cast<unsigned>(bytes->size()), HB_MEMORY_MODE_READONLY, blobKeep,
                                     [](void* p) { delete static_cast<std::shared_ptr<const Bytes>*>(p); });
    hb_face_t* hbFace = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    font->mUnitsPerEm = hb_face_get_upem(hbFace);
    font->mHBFont = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    const int upem = static_cast<int>(font->mUnitsPerEm);
    // A scale equal to upem makes every position come out in font units; for example upem 2048 at
    // size 16 gives k = 16 / 2048 in Shape.
    hb_font_set_scale(font->mHBFont, upem, upem);
    hb_font_extents_t ext{};
    hb_font_get_h_extents(font->mHBFont, &ext);
    font->mAscender = ext.ascender;
    // HarfBuzz gives the descender as negative below the baseline; negating stores it positive, as
    // ShapedText expects.
    font->mDescender = -ext.descender;
    // Replaces any font already under this id.
    mFonts[id] = std::move(font);
    // Shapes are kept by font address, which a replaced font's successor may reuse.
    std::lock_guard<std::mutex> lock(mShapesMutex);
    mShapeIndex.clear();
    mShapes.clear();
    return true;
}

const FontCache::Font* FontCache::Find(const std::string& id) const
{
    auto it = mFonts.find(id);
    if (it == mFonts.end()) it = mFonts.find(DEFAULT_FONT);
    // As the last resort, takes the first font in id order, because std::map is sorted; the result
    // is null only when no font is loaded.
    if (it == mFonts.end()) it = mFonts.begin();
    return it == mFonts.end() ? nullptr : it->second.get();
}

cairo_font_face_t* FontCache::GetFace(const std::string& id) const
{
    const Font* f = Find(id);
    return f ? f->mCairoFace : nullptr;
}

size_t FontCache::ShapeKeyHash::operator()(const ShapeKey& k) const noexcept
{
    // Multiplying the pointer hash keeps the same text in two fonts from cancelling to the same
    // value.
    return std::hash<std::string>()(k.second) ^ (std::hash<const void*>()(k.first) * 31u);
}

const std::vector<FontCache::UnitGlyph>& FontCache::ShapeInUnits(const Font& font, const char* utf8) const
{
    ShapeKey key(&font, utf8);
    if (const auto found = mShapeIndex.find(key); found != mShapeIndex.end())
    {
        // Moves the hit to the front without copying; list iterators stay valid, so mShapeIndex
        // needs no update.
        mShapes.splice(mShapes.begin(), mShapes, found->second);
        return found->second->second;
    }
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, utf8, -1, 0, -1);
    // Script, language and direction are guessed from the text itself.
    hb_buffer_guess_segment_properties(buf);
    hb_shape(font.mHBFont, buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    std::vector<UnitGlyph> glyphs(n);
    for (unsigned i = 0; i < n; ++i)
        glyphs[i] = {info[i].codepoint, pos[i].x_advance, pos[i].x_offset, pos[i].y_offset};
    hb_buffer_destroy(buf);
    mShapes.emplace_front(key, std::move(glyphs));
    mShapeIndex.emplace(std::move(key), mShapes.begin());
    // Insertion adds one entry, so at most one goes; the back is the least recently used, never
    // the entry just added.
    if (mShapes.size() > kShapedTextsKept)
    {
        mShapeIndex.erase(mShapes.back().first);
        mShapes.pop_back();
    }
    return mShapes.front().second;
}

bool FontCache::Shape(const std::string& id, const char* utf8, double size, ShapedText& out) const
{
    // Cleared first, so a false return leaves out empty.
    out = ShapedText();
    const Font* f = Find(id);
    if (!f) return false;
    const double k = size / f->mUnitsPerEm;
    out.mAscent = f->mAscender * k;
    out.mDescent = f->mDescender * k;
    // Empty or null text still reports the font's ascent and descent, with zero advance.
    if (!utf8 || !*utf8) return true;

    // Held through the copy loop, because the returned reference lives in the shared cache that
    // another call could evict.
    std::lock_guard<std::mutex> lock(mShapesMutex);
    const std::vector<UnitGlyph>& glyphs = ShapeInUnits(*f, utf8);
    out.mGlyphs.reserve(glyphs.size());
    double x = 0.0;
    for (const UnitGlyph& u : glyphs)
    {
        cairo_glyph_t g;
        g.index = u.mIndex;
        g.x = x + u.mOffsetX * k;
        // Cairo's y grows downward while HarfBuzz offsets grow upward.
        g.y = -u.mOffsetY * k;
        out.mGlyphs.push_back(g);
        // For example, an advance of 1200 units at upem 2048 and size 16 moves the pen 9.375
        // pixels.
        x += u.mAdvance * k;
    }
    out.mAdvance = x;
    return true;
}

} // namespace ZADRIX
