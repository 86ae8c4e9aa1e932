/*
 * Keeps a process-wide pool of finished ARGB32 image surfaces so that a later request for the same
 * size can reuse one instead of allocating a new one. Give stores a surface at the back of the
 * pool along with the box that was drawn on it. Take searches for an exact width and height match,
 * removes it from the pool, clears only that box and resets the device transform. One mutex guards
 * the pool. Surfaces are kept only while AddUser calls outnumber RemoveUser calls, and byte and
 * count caps evict the oldest first.
 */
#include "framework/graphics/layer_surfaces.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

namespace ZADRIX
{

void PixelBox::Add(const PixelBox& other)
{
    // Empty boxes are skipped, so a zero-size box at (5,5) added to {10,10,20,20} leaves
    // {10,10,20,20} and does not stretch it to (5,5).
    if (other.Empty()) return;
    if (Empty())
    {
        *this = other;
        return;
    }
    X0 = std::min(X0, other.X0);
    Y0 = std::min(Y0, other.Y0);
    X1 = std::max(X1, other.X1);
    Y1 = std::max(Y1, other.Y1);
}

PixelBox PixelBox::Intersect(const PixelBox& other) const
{
    // Disjoint boxes give inverted bounds here. For example, {0,0,10,10} with {20,0,30,10} gives
    // {20,0,10,10}, which the next line turns into the default empty box.
    const PixelBox both{std::max(X0, other.X0), std::max(Y0, other.Y0), std::min(X1, other.X1),
                        std::min(Y1, other.Y1)};
    return both.Empty() ? PixelBox{} : both;
}

namespace LayerSurfaces
{
namespace
{
// A full-window layer of a large editor is about 10 MB: a few of those and the small ones. A repaint
// of the whole window takes a layer for each of its planes (about 180 with an oscillator and its
// side panel open): a surface not kept is a fresh one, whose new pages cost far more than clearing.
constexpr size_t kMaxKeptBytes = size_t{48} << 20;
constexpr size_t kMaxKept = 512;

// The size and byte count are recorded at Give, so DropOldest and Take subtract exactly what was
// added to the pool total.
struct Kept
{
    cairo_surface_t* surface;
    int width, height;
    size_t bytes;
    PixelBox drawn; // what the next taker clears
};

struct Pool
{
    std::mutex lock;
    std::vector<Kept> kept; // oldest first
    size_t bytes = 0;
    // While this is zero, Give releases every surface instead of keeping it.
    int users = 0;

    // The caller must ensure the pool is not empty.
    void DropOldest()
    {
        bytes -= kept.front().bytes;
        cairo_surface_destroy(kept.front().surface);
        kept.erase(kept.begin());
    }
    void Clear()
    {
        while (!kept.empty()) DropOldest();
    }
    ~Pool() { Clear(); }

    static size_t Bytes(cairo_surface_t* s)
    {
        return static_cast<size_t>(cairo_image_surface_get_stride(s)) *
               static_cast<size_t>(cairo_image_surface_get_height(s));
    }
};

Pool& ThePool()
{
    static Pool pool;
    return pool;
}
} // namespace

cairo_surface_t* Take(int w, int h)
{
    cairo_surface_t* found = nullptr;
    PixelBox drawn;
    {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> hold(pool.lock);
        // Searching newest first reuses the most recently given surface of that size.
        for (auto it = pool.kept.rbegin(); it != pool.kept.rend(); ++it)
            if (it->width == w && it->height == h)
            {
                found = it->surface;
                drawn = it->drawn;
                pool.bytes -= it->bytes;
                // Converts the reverse iterator to a forward one that points at the same element.
                pool.kept.erase(std::next(it).base());
                break;
            }
    }
    // The lock is already released, so creating a surface and clearing memory happen outside the
    // mutex.
    if (!found) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Clamps a drawn box that reaches past the surface, so the writes below stay inside the
    // buffer.
    drawn = drawn.Intersect(PixelBox::Whole(w, h));
    if (!drawn.Empty())
    {
        cairo_surface_flush(found);
        unsigned char* data = cairo_image_surface_get_data(found);
        const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(found));
        const size_t left = static_cast<size_t>(drawn.X0) * 4,
                     width = static_cast<size_t>(drawn.X1 - drawn.X0) * 4;
        // Full-width rows are contiguous, padding included, so one memset covers them. Otherwise
        // each row is cleared separately; for {2,1,5,3} that is rows 1 and 2, at byte offset
        // y*stride+8, 12 bytes each.
        if (drawn.X0 == 0 && drawn.X1 == w)
            std::memset(data + static_cast<size_t>(drawn.Y0) * stride, 0,
                        static_cast<size_t>(drawn.Y1 - drawn.Y0) * stride);
        else
            for (int y = drawn.Y0; y < drawn.Y1; ++y)
                std::memset(data + static_cast<size_t>(y) * stride + left, 0, width);
        cairo_surface_mark_dirty_rectangle(found, drawn.X0, drawn.Y0, drawn.X1 - drawn.X0,
                                           drawn.Y1 - drawn.Y0);
    }
    // The previous holder may have changed these, and Take returns scale 1 with no offset.
    cairo_surface_set_device_scale(found, 1.0, 1.0);
    cairo_surface_set_device_offset(found, 0.0, 0.0);
    return found;
}

void Give(cairo_surface_t* surface)
{
    if (surface)
        Give(surface, PixelBox::Whole(cairo_image_surface_get_width(surface),
                                      cairo_image_surface_get_height(surface)));
}

void Give(cairo_surface_t* surface, const PixelBox& drawn)
{
    if (!surface) return;
    Pool& pool = ThePool();
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        // A reference count of 1 means nobody else holds the surface. Take's raw clear needs an
        // ARGB32 image with data, and a surface larger than the byte cap is never kept.
        const bool keep = pool.users > 0 && cairo_surface_get_reference_count(surface) == 1 &&
                          cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
                          cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
                          cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32 &&
                          cairo_image_surface_get_data(surface) != nullptr &&
                          Pool::Bytes(surface) <= kMaxKeptBytes;
        if (keep)
        {
            const size_t bytes = Pool::Bytes(surface);
            pool.kept.push_back({surface, cairo_image_surface_get_width(surface),
                                 cairo_image_surface_get_height(surface), bytes, drawn});
            pool.bytes += bytes;
            while (pool.bytes > kMaxKeptBytes || pool.kept.size() > kMaxKept) pool.DropOldest();
            return;
        }
    }
    cairo_surface_destroy(surface);
}

void AddUser()
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    ++pool.users;
}

void RemoveUser()
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    // Clamping at zero stops an unmatched RemoveUser from leaving a negative count.
    if (--pool.users <= 0)
    {
        pool.users = 0;
        pool.Clear();
    }
}
} // namespace LayerSurfaces
} // namespace ZADRIX
