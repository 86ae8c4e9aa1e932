/*
 * Implements the value types of the graphics layer: rectangle arithmetic, repaint-region merging,
 * hex colour readers, affine matrices, gradient patterns, dash arrays and text styles. IRECT
 * operations are plain min/max arithmetic on the four edges, and IRECTList merges the regions
 * collected for a frame. IMatrix composes maps so that each new step runs before the existing map,
 * and the gradient factories use it to map user space onto unit gradient space. IPattern keeps up
 * to two stops inline and moves longer lists into a reference-counted block, which is copied
 * before any change while another pattern still holds it.
 */
#include "framework/graphics/igraphics_structs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace ZADRIX
{

// ---------------------------------------------------------------------------- IRECT

IRECT IRECT::Intersect(const IRECT& r) const
{
    // Intersects is strict, so rects that only touch, or an all-zero operand, give the all-zero
    // rect rather than a zero-width one.
    if (!Intersects(r)) return IRECT();
    return {std::max(L, r.L), std::max(T, r.T), std::min(R, r.R), std::min(B, r.B)};
}

IRECT IRECT::Union(const IRECT& r) const
{
    // There is no Empty check, so a union with the all-zero rect pulls in the origin:
    // {10,10,20,20} with {} gives {0,0,20,20}.
    return {std::min(L, r.L), std::min(T, r.T), std::max(R, r.R), std::max(B, r.B)};
}

IRECT IRECT::GetScaledAboutCentre(float fw, float fh) const
{
    const float cx = MW(), cy = MH();
    // These are half extents. For {0,0,10,20} with factor 0.5, the centre (5,10) with half sizes
    // 2.5 and 5 gives {2.5,5,7.5,15}.
    const float hw = 0.5f * W() * fw, hh = 0.5f * H() * fh;
    return {cx - hw, cy - hh, cx + hw, cy + hh};
}

IRECT IRECT::GetCentredInside(float w, float h) const
{
    const float cx = MW(), cy = MH();
    return {cx - 0.5f * w, cy - 0.5f * h, cx + 0.5f * w, cy + 0.5f * h};
}

IRECT IRECT::GetCentredSquare() const
{
    // fabs keeps the side positive even for a rect whose edges are reversed.
    const float side = std::min(std::fabs(W()), std::fabs(H()));
    return GetCentredInside(side, side);
}

IRECT IRECT::FracRectHorizontal(float frac, bool rhs) const
{
    // For a width of 100 and frac 0.25, this gives the left 25 units, or with rhs the band
    // {R-25,T,R,B}.
    const float w = W() * frac;
    return rhs ? IRECT(R - w, T, R, B) : IRECT(L, T, L + w, B);
}

IRECT IRECT::FracRectVertical(float frac, bool fromTop) const
{
    const float h = H() * frac;
    // With the default fromTop = false, the band is taken from the bottom edge.
    return fromTop ? IRECT(L, T, R, T + h) : IRECT(L, B - h, R, B);
}

IRECT IRECT::GetNormalized() const
{
    return {std::min(L, R), std::min(T, B), std::max(L, R), std::max(T, B)};
}

IRECT IRECT::GetPixelAligned(float scale) const
{
    // Edges are pushed outward to whole device pixels. At scale 2, L = 10.3 becomes floor(20.6)/2
    // = 10 and R = 10.3 becomes ceil(20.6)/2 = 10.5.
    return {std::floor(L * scale) / scale, std::floor(T * scale) / scale, std::ceil(R * scale) / scale,
            std::ceil(B * scale) / scale};
}

IRECT IRECTList::Bounds() const
{
    if (mRects.empty()) return IRECT();
    // Seeding with the first rect rather than the all-zero rect keeps the origin out of the union.
    IRECT u = mRects.front();
    for (const IRECT& r : mRects)
        u = u.Union(r);
    return u;
}

void IRECTList::Optimize(int maxRects)
{
    // Merge until no two rects overlap; a handful of regions per frame keeps this cheap.
    bool merged = true;
    // After each merge the scan restarts from the first rect, because the grown rect may now
    // overlap rects that were already checked.
    while (merged)
    {
        merged = false;
        for (size_t i = 0; i < mRects.size() && !merged; ++i)
            for (size_t j = i + 1; j < mRects.size(); ++j)
            {
                const IRECT& a = mRects[i];
                const IRECT& b = mRects[j];
                // Unlike Intersects, this test is closed, so rects that share an edge also merge:
                // {0,0,10,10} and {10,0,20,10} become {0,0,20,10}.
                const bool overlap = a.L <= b.R && b.L <= a.R && a.T <= b.B && b.T <= a.B;
                if (overlap)
                {
                    mRects[i] = a.Union(b);
                    // j is always greater than i, so erasing j leaves the merged rect at index i
                    // in place.
                    mRects.erase(mRects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
    }
    // When the list still exceeds the limit after merging, it collapses to a single bounding rect.
    if (static_cast<int>(mRects.size()) > maxRects)
    {
        const IRECT u = Bounds();
        mRects.assign(1, u);
    }
}

// ---------------------------------------------------------------------------- IColor

void IColor::Clamp()
{
    // Clamping also turns any sentinel colour into an ordinary one.
    A = std::clamp(A, 0, 255);
    R = std::clamp(R, 0, 255);
    G = std::clamp(G, 0, 255);
    B = std::clamp(B, 0, 255);
}

IColor IColor::WithOpacity(float alpha) const
{
    IColor c = *this;
    // Alpha is clamped to 0..1 and then rounded: 0.5 gives lround(127.5) = 128.
    c.A = static_cast<int>(std::lround(std::clamp(alpha, 0.f, 1.f) * 255.f));
    return c;
}

namespace
{
// Gives the value of one hex digit in either case, or -1 for any other character.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

IColor IColor::FromColorCodeStr(const char* hex)
{
    // A null text, a length other than 6 or 8, or any non-hex digit gives opaque black.
    if (!hex) return COLOR_BLACK;
    if (*hex == '#') ++hex;
    const size_t n = std::strlen(hex);
    if (n != 6 && n != 8) return COLOR_BLACK;
    int v[4] = {255, 0, 0, 0};
    // Six digits fill R, G and B starting at slot 1, leaving alpha at 255. Eight digits fill alpha
    // first, so "#80FF0000" gives A 128, R 255.
    const int first = n == 8 ? 0 : 1;
    for (size_t i = 0; i < n / 2; ++i)
    {
        const int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return COLOR_BLACK;
        v[first + static_cast<int>(i)] = hi * 16 + lo;
    }
    return {v[0], v[1], v[2], v[3]};
}

IColor WebColor(const char* text)
{
    // Null becomes an empty view, which reads as opaque black.
    return WebColor(text ? std::string_view(text) : std::string_view());
}

IColor WebColor(std::string_view text)
{
    IColor c(255, 0, 0, 0);
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    // Length decides the layout; each field is at most two hex digits, and the
    // first field without one ends the reading.
    int* fields[4] = {&c.A, &c.R, &c.G, &c.B};
    // Trace for "#F0A" (length 3): R reads "F0" = 240, G reads only "A" = 10 and stops, and B
    // stays 0, giving (255,240,10,0).
    const int first = text.size() == 8 ? 0 : 1;
    size_t pos = 0;
    for (int f = first; f < 4; ++f)
    {
        int value = 0, digits = 0;
        while (digits < 2 && pos < text.size() && HexDigit(text[pos]) >= 0)
        {
            value = value * 16 + HexDigit(text[pos++]);
            ++digits;
        }
        if (digits == 0) break;
        *fields[f] = value;
        if (digits < 2) break;
    }
    return c;
}

// ---------------------------------------------------------------------------- IMatrix

IMatrix& IMatrix::Transform(const IMatrix& m)
{
    // this = this * m: m is applied first.
    const IMatrix a = *this;
    // The result maps p to a(m(p)): the linear parts multiply, and m's translation is carried
    // through a.
    mXX = a.mXX * m.mXX + a.mXY * m.mYX;
    mYX = a.mYX * m.mXX + a.mYY * m.mYX;
    mXY = a.mXX * m.mXY + a.mXY * m.mYY;
    mYY = a.mYX * m.mXY + a.mYY * m.mYY;
    mTX = a.mXX * m.mTX + a.mXY * m.mTY + a.mTX;
    mTY = a.mYX * m.mTX + a.mYY * m.mTY + a.mTY;
    return *this;
}

// Going through Transform makes the translation act before the map already held.
IMatrix& IMatrix::Translate(double x, double y)
{
    return Transform(IMatrix(1, 0, 0, 1, x, y));
}
IMatrix& IMatrix::Scale(double x, double y)
{
    return Transform(IMatrix(x, 0, 0, y, 0, 0));
}

IMatrix& IMatrix::Rotate(double degrees)
{
    // Degrees are converted to radians. At 90 degrees the point (1,0) goes to (0,1), which is
    // downward with y down, so the turn is clockwise on screen.
    const double r = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    return Transform(IMatrix(c, s, -s, c, 0, 0));
}

IMatrix& IMatrix::Invert()
{
    const double det = mXX * mYY - mXY * mYX;
    // A singular matrix is left unchanged rather than divided by zero.
    if (det == 0.0) return *this;
    const IMatrix a = *this;
    mXX = a.mYY / det;
    mXY = -a.mXY / det;
    mYX = -a.mYX / det;
    mYY = a.mXX / det;
    // The new translation is the inverse linear part applied to the old offset, negated, so it
    // uses the freshly written mXX..mYY.
    mTX = -(mXX * a.mTX + mXY * a.mTY);
    mTY = -(mYX * a.mTX + mYY * a.mTY);
    return *this;
}

void IMatrix::TransformPoint(double& x, double& y) const
{
    const double nx = mXX * x + mXY * y + mTX;
    const double ny = mYX * x + mYY * y + mTY;
    x = nx;
    y = ny;
}

// ---------------------------------------------------------------------------- IPattern

IPattern::IPattern(EPatternType type) noexcept : mType(type) {}

IPattern::IPattern(const IColor& color) noexcept : mType(EPatternType::Solid), mNStops(1)
{
    // A solid pattern is stored as one stop at offset 0.
    mInline[0] = IColorStop(color, 0.f);
}

IPattern::IPattern(const IColor& color1, const IColor& color2) noexcept
    : mType(EPatternType::Linear), mNStops(2)
{
    mInline[0] = IColorStop(color1, 0.f);
    mInline[1] = IColorStop(color2, 1.f);
}

IPattern::StopList& IPattern::OwnList()
{
    // A list this pattern alone holds is changed in place. A shared list is first copied, and then
    // this pattern drops its reference.
    if (mNStops > kInlineStops)
    {
        if (mList->Refs.load(std::memory_order_acquire) == 1) return *mList;
        auto* copy = new StopList;
        std::copy_n(mList->Stops, mNStops, copy->Stops);
        // Another holder may have released the list between the load and this decrement, so this
        // decrement can be the last one and must then delete the block.
        if (mList->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete mList;
        mList = copy;
        return *copy;
    }
    // A short list moves from the inline slots into a new block with a count of 1. This is how
    // AddStop reaches the third stop.
    mList = new StopList;
    std::copy_n(mInline, mNStops, mList->Stops);
    return *mList;
}

IColorStop& IPattern::GetStop(int i)
{
    // Inline stops are never shared, so they can be returned for writing directly.
    if (mNStops <= kInlineStops) return mInline[i];
    return OwnList().Stops[i];
}

void IPattern::AddStop(const IColor& color, float offset)
{
    // A list that already holds sixteen stops ignores further stops.
    if (mNStops >= kMaxStops) return;
    // The third call, made with mNStops == 2, takes the else branch. OwnList copies the two inline
    // stops into a new block, and the stop is written at index 2.
    if (mNStops < kInlineStops)
        mInline[mNStops] = IColorStop(color, offset);
    else
        OwnList().Stops[mNStops] = IColorStop(color, offset);
    ++mNStops;
}

void IPattern::ClearStops() noexcept
{
    // Release drops this pattern's reference to any list.
    Release();
    mNStops = 0;
    mInline[0] = mInline[1] = IColorStop();
}

IPattern IPattern::CreateLinearGradient(float x1, float y1, float x2, float y2,
                                        const std::initializer_list<IColorStop>& stops)
{
    IPattern p(EPatternType::Linear);
    const double dx = x2 - x1, dy = y2 - y1;
    const double len2 = dx * dx + dy * dy;
    // A zero-length gradient keeps the identity transform. From (10,0) to (110,0), len2 is 10000,
    // and the point x = 60 maps to u = (100*60 - 1000)/10000 = 0.5.
    if (len2 > 0.0)
    {
        // User point p -> u along (x1,y1)->(x2,y2) in 0..1, v across it.
        p.mTransform = IMatrix(dx / len2, -dy / len2, dy / len2, dx / len2, -(x1 * dx + y1 * dy) / len2,
                               (x1 * dy - y1 * dx) / len2);
    }
    // Stops past the sixteenth are dropped by AddStop.
    for (const IColorStop& s : stops)
        p.AddStop(s.mColor, s.mOffset);
    return p;
}

IPattern IPattern::CreateLinearGradient(const IRECT& bounds, EDirection direction,
                                        const std::initializer_list<IColorStop>& stops)
{
    // A horizontal gradient runs left to right along the vertical middle. Any other direction runs
    // top to bottom along the horizontal middle.
    if (direction == EDirection::Horizontal)
        return CreateLinearGradient(bounds.L, bounds.MH(), bounds.R, bounds.MH(), stops);
    return CreateLinearGradient(bounds.MW(), bounds.T, bounds.MW(), bounds.B, stops);
}

IPattern IPattern::CreateRadialGradient(float cx, float cy, float r,
                                        const std::initializer_list<IColorStop>& stops)
{
    IPattern p(EPatternType::Radial);
    // A radius of zero or less keeps the identity transform. With centre (50,50) and radius 25,
    // the point (75,50) maps to (1,0).
    if (r > 0.f)
        p.mTransform =
            IMatrix(1.0 / r, 0, 0, 1.0 / r, -cx / static_cast<double>(r), -cy / static_cast<double>(r));
    for (const IColorStop& s : stops)
        p.AddStop(s.mColor, s.mOffset);
    return p;
}

bool IPattern::operator==(const IPattern& o) const
{
    if (mType != o.mType || mExtend != o.mExtend || mNStops != o.mNStops || !(mTransform == o.mTransform))
        return false;
    // Inside this const member the read-only GetStop is called, so comparing never copies a shared
    // list.
    for (int i = 0; i < mNStops; ++i)
        if (!(GetStop(i) == o.GetStop(i))) return false;
    return true;
}

float BlendWeight(const IBlend* blend)
{
    // A weight of 1.5 becomes 1 and -0.2 becomes 0.
    return blend ? std::clamp(blend->mWeight, 0.f, 1.f) : 1.f;
}

IStrokeOptions::DashOptions::DashOptions(const std::initializer_list<float>& array, float offset)
{
    SetDash(array.begin(), offset, static_cast<int>(array.size()));
}

void IStrokeOptions::DashOptions::SetDash(const float* array, float offset, int count)
{
    // A negative count keeps no dashes and a count above 8 keeps eight, so only the first mCount
    // entries of the array are read.
    mCount = std::clamp(count, 0, kMaxDashes);
    for (int i = 0; i < mCount; ++i)
        mArray[static_cast<size_t>(i)] = array[i];
    mOffset = offset;
}

// ---------------------------------------------------------------------------- IText

IText::IText(float size, const IColor& color, const char* fontID, EAlign align, EVAlign valign, float angle,
             const IColor& teBG, const IColor& teFG)
    : mSize(size), mFont(fontID ? fontID : DEFAULT_FONT), mFGColor(color), mTextEntryBGColor(teBG),
      mTextEntryFGColor(teFG), mAngle(angle), mAlign(align), mVAlign(valign)
{
}

// Fields not given here, including the font, keep the defaults from the declaration.
IText::IText(float size, EVAlign valign, const IColor& color) : mSize(size), mFGColor(color), mVAlign(valign)
{
}
IText::IText(float size, EAlign align, const IColor& color) : mSize(size), mFGColor(color), mAlign(align) {}

IText IText::WithSize(float size) const
{
    // Each With* call changes one field of a copy and leaves the original as it was.
    IText t = *this;
    t.mSize = size;
    return t;
}
IText IText::WithFGColor(const IColor& color) const
{
    IText t = *this;
    t.mFGColor = color;
    return t;
}
IText IText::WithAlign(EAlign align) const
{
    IText t = *this;
    t.mAlign = align;
    return t;
}
IText IText::WithVAlign(EVAlign valign) const
{
    IText t = *this;
    t.mVAlign = valign;
    return t;
}
IText IText::WithAngle(float angle) const
{
    IText t = *this;
    t.mAngle = angle;
    return t;
}
IText IText::WithFont(const char* fontID) const
{
    IText t = *this;
    // A null id falls back to the default font.
    t.mFont = fontID ? fontID : DEFAULT_FONT;
    return t;
}
IText IText::WithTEColors(const IColor& bg, const IColor& fg) const
{
    IText t = *this;
    t.mTextEntryBGColor = bg;
    t.mTextEntryFGColor = fg;
    return t;
}

IKeyPress::IKeyPress(const char* str, int vk, bool s, bool c, bool a) : VK(vk), S(s), C(c), A(a)
{
    // A null string leaves utf8 empty.
    if (str)
    {
        // At most four bytes are kept, which is room for one UTF-8 character, and the last byte is
        // forced to NUL.
        std::strncpy(utf8, str, sizeof(utf8) - 1);
        utf8[sizeof(utf8) - 1] = '\0';
    }
}

} // namespace ZADRIX
