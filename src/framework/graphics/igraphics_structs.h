// Value types of the graphics layer: rectangles, colours, patterns, blends,
// stroke/fill options, text styles and input records.
#pragma once

#include <array>
#include <atomic>
#include <cfloat>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace ZADRIX
{

using ITouchID = std::uint64_t;

inline constexpr int kNoValIdx = -1;
inline constexpr int kNoTag = -1;

enum class EAlign
{
    Near,
    Center,
    Far
};

enum class EVAlign
{
    Top,
    Middle,
    Bottom
};

enum class EDirection
{
    Horizontal,
    Vertical
};

enum class EUIResizerMode
{
    Scale,
    Size
};

enum class EFileAction
{
    Open,
    Save
};

enum class EWinding
{
    CW,
    CCW
};

// ---------------------------------------------------------------------------
// IRECT

struct IRECT
{
    float L = 0.f;
    float T = 0.f;
    float R = 0.f;
    float B = 0.f;

    constexpr IRECT() = default;
    constexpr IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}

    // Callers often compute coordinates in double; they are rounded to float here.
    template <typename A, typename Bt, typename C, typename D>
    requires(std::is_arithmetic_v<A>&& std::is_arithmetic_v<Bt>&& std::is_arithmetic_v<C>&&
                 std::is_arithmetic_v<D> &&
             !(std::is_same_v<A, float> && std::is_same_v<Bt, float> && std::is_same_v<C, float> &&
               std::is_same_v<D, float>)) constexpr IRECT(A l, Bt t, C r, D b)
        : L(static_cast<float>(l)), T(static_cast<float>(t)), R(static_cast<float>(r)),
          B(static_cast<float>(b))
    {
    }

    static constexpr IRECT MakeXYWH(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }

    // "None": contains no point and unions as nothing sensible; used as a marker.
    static constexpr IRECT MakeNone() { return {-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX}; }
    constexpr bool IsNone() const { return L == -FLT_MAX && T == -FLT_MAX && R == -FLT_MAX && B == -FLT_MAX; }

    constexpr float W() const { return R - L; }
    constexpr float H() const { return B - T; }
    constexpr float MW() const { return 0.5f * (L + R); }
    constexpr float MH() const { return 0.5f * (T + B); }
    constexpr float Area() const { return W() * H(); }

    // All-zero: the "no rectangle" value of the dirty area and of default constructed rects.
    constexpr bool Empty() const { return L == 0.f && T == 0.f && R == 0.f && B == 0.f; }

    constexpr bool operator==(const IRECT& o) const { return L == o.L && T == o.T && R == o.R && B == o.B; }
    constexpr bool operator!=(const IRECT& o) const { return !(*this == o); }

    // Half-open: a point on the right or bottom edge belongs to the neighbour.
    constexpr bool Contains(float x, float y) const { return !Empty() && x >= L && x < R && y >= T && y < B; }
    // Closed: edges included on all four sides.
    constexpr bool ContainsEdges(float x, float y) const { return x >= L && x <= R && y >= T && y <= B; }
    constexpr bool Contains(const IRECT& r) const
    {
        return !Empty() && !r.Empty() && r.L >= L && r.R <= R && r.T >= T && r.B <= B;
    }
    // Strict overlap: touching edges do not intersect.
    constexpr bool Intersects(const IRECT& r) const
    {
        return !Empty() && !r.Empty() && L < r.R && r.L < R && T < r.B && r.T < B;
    }

    // The overlap, or the all-zero rect when there is none.
    IRECT Intersect(const IRECT& r) const;
    // Smallest rect covering both (plain min/max of the coordinates).
    IRECT Union(const IRECT& r) const;

    IRECT GetPadded(float d) const { return {L - d, T - d, R + d, B + d}; }
    IRECT GetPadded(float l, float t, float r, float b) const { return {L + l, T + t, R + r, B + b}; }
    void Pad(float d) { *this = GetPadded(d); }
    void Pad(float l, float t, float r, float b) { *this = GetPadded(l, t, r, b); }
    IRECT GetHPadded(float d) const { return {L - d, T, R + d, B}; }
    IRECT GetVPadded(float d) const { return {L, T - d, R, B + d}; }

    IRECT GetTranslated(float x, float y) const { return {L + x, T + y, R + x, B + y}; }
    void Translate(float x, float y) { *this = GetTranslated(x, y); }
    IRECT GetHShifted(float x) const { return GetTranslated(x, 0.f); }
    IRECT GetVShifted(float y) const { return GetTranslated(0.f, y); }

    IRECT GetScaled(float s) const { return {L * s, T * s, R * s, B * s}; }
    IRECT GetScaledAboutCentre(float f) const { return GetScaledAboutCentre(f, f); }
    IRECT GetScaledAboutCentre(float fw, float fh) const;
    void ScaleAboutCentre(float f) { *this = GetScaledAboutCentre(f); }

    // Rect of the given size centred on this one.
    IRECT GetCentredInside(float w, float h) const;
    IRECT GetCentredInside(float size) const { return GetCentredInside(size, size); }
    // Largest square centred in this rect.
    IRECT GetCentredSquare() const;

    // Fractional sub-rects: the first `frac` of the width (or height), or the rest.
    IRECT FracRectHorizontal(float frac, bool rhs = false) const;
    IRECT FracRectVertical(float frac, bool fromTop = false) const;
    IRECT GetFromTop(float h) const { return {L, T, R, T + h}; }
    IRECT GetFromBottom(float h) const { return {L, B - h, R, B}; }
    IRECT GetFromLeft(float w) const { return {L, T, L + w, B}; }
    IRECT GetFromRight(float w) const { return {R - w, T, R, B}; }
    IRECT GetReducedFromTop(float h) const { return {L, T + h, R, B}; }
    IRECT GetReducedFromBottom(float h) const { return {L, T, R, B - h}; }
    IRECT GetReducedFromLeft(float w) const { return {L + w, T, R, B}; }
    IRECT GetReducedFromRight(float w) const { return {L, T, R - w, B}; }

    // Same rect with L <= R and T <= B.
    IRECT GetNormalized() const;
    void Normalize() { *this = GetNormalized(); }

    // Whole device pixels covering the rect (used for back-buffer regions).
    IRECT GetPixelAligned(float scale = 1.f) const;
};

// A list of regions to repaint, collected once per frame.
class IRECTList
{
  public:
    void Add(const IRECT& r) { mRects.push_back(r); }
    int Size() const { return static_cast<int>(mRects.size()); }
    const IRECT& Get(int i) const { return mRects[static_cast<size_t>(i)]; }
    void Set(int i, const IRECT& r) { mRects[static_cast<size_t>(i)] = r; }
    void Clear() { mRects.clear(); }
    // Union of every rect, all-zero when the list is empty.
    IRECT Bounds() const;
    // Merges overlapping rects; above `maxRects` the list becomes its bounding union.
    void Optimize(int maxRects = 16);

  private:
    std::vector<IRECT> mRects;
};

// ---------------------------------------------------------------------------
// IColor

struct IColor
{
    // Not clamped on construction, so that sentinel values (all INT32_MIN) survive.
    std::int32_t A = 255;
    std::int32_t R = 0;
    std::int32_t G = 0;
    std::int32_t B = 0;

    constexpr IColor() = default;
    constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}

    constexpr bool operator==(const IColor& o) const { return A == o.A && R == o.R && G == o.G && B == o.B; }
    constexpr bool operator!=(const IColor& o) const { return !(*this == o); }

    void Clamp();
    IColor WithOpacity(float alpha) const;

    // "#RRGGBB" (alpha 255) or "#AARRGGBB" (alpha first); anything else gives opaque black.
    static IColor FromColorCodeStr(const char* hex);
};

// Lenient colour text reader: '#' optional; exactly 8 characters are ARGB, any other
// length RGB with alpha 255. A field is at most two hex digits; reading stops at the
// first field without one, and fields not read keep alpha 255 and red/green/blue 0.
IColor WebColor(const char* text);
IColor WebColor(std::string_view text);

inline constexpr IColor COLOR_TRANSPARENT{0, 0, 0, 0};
inline constexpr IColor COLOR_BLACK{255, 0, 0, 0};
inline constexpr IColor COLOR_WHITE{255, 255, 255, 255};
inline constexpr IColor COLOR_RED{255, 255, 0, 0};
inline constexpr IColor COLOR_GREEN{255, 0, 255, 0};
inline constexpr IColor COLOR_BLUE{255, 0, 0, 255};
inline constexpr IColor COLOR_YELLOW{255, 255, 255, 0};
inline constexpr IColor COLOR_ORANGE{255, 255, 127, 0};
inline constexpr IColor COLOR_VIOLET{255, 148, 0, 211};
inline constexpr IColor COLOR_GRAY{255, 127, 127, 127};

inline constexpr IColor DEFAULT_TEXT_FGCOLOR = COLOR_BLACK;
inline constexpr IColor DEFAULT_TEXTENTRY_BGCOLOR = COLOR_WHITE;
inline constexpr IColor DEFAULT_TEXTENTRY_FGCOLOR = COLOR_BLACK;
inline constexpr float DEFAULT_TEXT_SIZE = 14.f;
inline constexpr const char* DEFAULT_FONT = "Roboto-Regular";

struct IColorStop
{
    IColor mColor;
    float mOffset = 0.f;

    constexpr IColorStop() = default;
    constexpr IColorStop(const IColor& color, float offset) : mColor(color), mOffset(offset) {}
    constexpr bool operator==(const IColorStop& o) const
    {
        return mColor == o.mColor && mOffset == o.mOffset;
    }
};

// ---------------------------------------------------------------------------
// IMatrix: 2-D affine map x' = xx*x + xy*y + tx, y' = yx*x + yy*y + ty.
// Translate/Scale/Rotate/Transform apply the new step before the existing map,
// as Cairo's matrix calls do.

struct IMatrix
{
    double mXX = 1.0, mYX = 0.0, mXY = 0.0, mYY = 1.0, mTX = 0.0, mTY = 0.0;

    constexpr IMatrix() = default;
    constexpr IMatrix(double xx, double yx, double xy, double yy, double tx, double ty)
        : mXX(xx), mYX(yx), mXY(xy), mYY(yy), mTX(tx), mTY(ty)
    {
    }

    IMatrix& Translate(double x, double y);
    IMatrix& Scale(double x, double y);
    IMatrix& Rotate(double degrees); // clockwise on screen (y down)
    IMatrix& Transform(const IMatrix& m);
    IMatrix& Invert();
    void TransformPoint(double& x, double& y) const;

    constexpr bool operator==(const IMatrix& o) const
    {
        return mXX == o.mXX && mYX == o.mYX && mXY == o.mXY && mYY == o.mYY && mTX == o.mTX && mTY == o.mTY;
    }
};

// ---------------------------------------------------------------------------
// IPattern

enum class EPatternType
{
    Solid,
    Linear,
    Radial,
    Sweep
};

enum class EPatternExtend
{
    None,
    Pad,
    Reflect,
    Repeat
};

// Not final: callers derive richer colour classes from it.
//
// A value type that copies cheaply: up to two stops are held in place, and a
// longer list lives in one block that copies share until one of them changes
// it (the first change copies the block). A colour of a theme and every copy
// of it in the styles of the editor therefore hold one list between them.
class IPattern
{
  public:
    static constexpr int kMaxStops = 16;

    EPatternType mType = EPatternType::Solid;
    EPatternExtend mExtend = EPatternExtend::Pad;
    // Maps user space to pattern space: linear gradients run (0,0)->(1,0), radial
    // gradients from the origin out to radius 1.
    IMatrix mTransform;

    IPattern(EPatternType type = EPatternType::Solid) noexcept;
    IPattern(const IColor& color) noexcept;
    IPattern(const IColor& color1, const IColor& color2) noexcept; // two-stop linear (0,0)->(1,0)
    // Copies are made in their thousands when styles are built: they stay inline.
    IPattern(const IPattern& other) noexcept
        : mType(other.mType), mExtend(other.mExtend), mTransform(other.mTransform),
          mNStops(other.mNStops), mInline{other.mInline[0], other.mInline[1]}, mList(other.mList)
    {
        if (mList) mList->Refs.fetch_add(1, std::memory_order_relaxed);
    }
    IPattern(IPattern&& other) noexcept
        : mType(other.mType), mExtend(other.mExtend), mTransform(other.mTransform),
          mNStops(other.mNStops), mInline{other.mInline[0], other.mInline[1]},
          mList(std::exchange(other.mList, nullptr))
    {
        if (mList) other.mNStops = 0;
    }
    IPattern& operator=(const IPattern& other) noexcept
    {
        if (mList != other.mList)
        {
            if (other.mList) other.mList->Refs.fetch_add(1, std::memory_order_relaxed);
            Release();
            mList = other.mList;
        }
        CopyValues(other);
        return *this;
    }
    IPattern& operator=(IPattern&& other) noexcept
    {
        if (this == &other) return *this;
        Release();
        CopyValues(other);
        mList = std::exchange(other.mList, nullptr);
        if (mList) other.mNStops = 0;
        return *this;
    }
    ~IPattern() { Release(); }

    static IPattern CreateLinearGradient(float x1, float y1, float x2, float y2,
                                         const std::initializer_list<IColorStop>& stops = {});
    static IPattern CreateLinearGradient(const IRECT& bounds, EDirection direction,
                                         const std::initializer_list<IColorStop>& stops = {});
    static IPattern CreateRadialGradient(float cx, float cy, float r,
                                         const std::initializer_list<IColorStop>& stops = {});

    int NStops() const { return mNStops; }
    // A slot past the stops in use reads as opaque black at offset 0.
    const IColorStop& GetStop(int i) const
    {
        if (i < 0 || i >= mNStops) return kUnusedStop;
        return mNStops <= kInlineStops ? mInline[i] : mList->Stops[i];
    }
    // One of the stops in use (0 <= i < NStops()), to change it.
    IColorStop& GetStop(int i);
    // Stops past the sixteenth are ignored.
    void AddStop(const IColor& color, float offset);
    void ClearStops() noexcept;

    void SetTransform(const IMatrix& m) { mTransform = m; }
    void SetTransform(double xx, double yx, double xy, double yy, double tx, double ty)
    {
        mTransform = IMatrix(xx, yx, xy, yy, tx, ty);
    }

    bool operator==(const IPattern& o) const;
    bool operator!=(const IPattern& o) const { return !(*this == o); }

  private:
    static constexpr int kInlineStops = 2;
    static constexpr IColorStop kUnusedStop{};
    // A stop list longer than a pattern holds in place. Copies of the pattern share it; it is
    // changed only while one pattern holds it.
    struct StopList
    {
        std::atomic<int> Refs{1};
        IColorStop Stops[kMaxStops];
    };

    // Everything but the shared list.
    void CopyValues(const IPattern& other) noexcept
    {
        mType = other.mType;
        mExtend = other.mExtend;
        mTransform = other.mTransform;
        mNStops = other.mNStops;
        mInline[0] = other.mInline[0];
        mInline[1] = other.mInline[1];
    }
    void Release() noexcept
    {
        if (mList && mList->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete mList;
        mList = nullptr;
    }
    // A list of this pattern's own, with room for every stop.
    StopList& OwnList();

    int mNStops = 0;
    IColorStop mInline[kInlineStops]{}; // the stops while mNStops <= kInlineStops
    StopList* mList = nullptr;          // the stops, shared, while mNStops > kInlineStops
};

// ---------------------------------------------------------------------------
// Blending and stroke/fill options

// The numbering is fixed: callers store and compare the numbers (0 normal, 8 additive).
enum class EBlend
{
    SrcOver = 0,
    SrcIn = 1,
    SrcOut = 2,
    SrcAtop = 3,
    DstOver = 4,
    DstIn = 5,
    DstOut = 6,
    DstAtop = 7,
    Add = 8,
    XOR = 9,
    Default = SrcOver
};

struct IBlend
{
    EBlend mMethod = EBlend::Default;
    float mWeight = 1.f;

    constexpr IBlend() = default;
    constexpr IBlend(EBlend method, float weight = 1.f) : mMethod(method), mWeight(weight) {}
};

// Weight of an optional blend, clamped to 0..1 (null means full weight).
float BlendWeight(const IBlend* blend);

enum class ELineCap
{
    Butt,
    Round,
    Square
};

enum class ELineJoin
{
    Miter,
    Round,
    Bevel
};

enum class EFillRule
{
    Winding,
    EvenOdd
};

struct IStrokeOptions
{
    class DashOptions
    {
      public:
        static constexpr int kMaxDashes = 8;

        DashOptions() = default;
        DashOptions(const std::initializer_list<float>& array, float offset = 0.f);
        // At most eight entries are kept.
        void SetDash(const float* array, float offset, int count);
        int GetCount() const { return mCount; }
        float GetOffset() const { return mOffset; }
        const float* GetArray() const { return mArray.data(); }

      private:
        std::array<float, kMaxDashes> mArray{};
        float mOffset = 0.f;
        int mCount = 0;
    };

    float mMiterLimit = 10.f;
    bool mPreserve = false;
    ELineCap mCapOption = ELineCap::Butt;
    ELineJoin mJoinOption = ELineJoin::Miter;
    DashOptions mDash;
};

struct IFillOptions
{
    EFillRule mFillRule = EFillRule::Winding;
    bool mPreserve = false;

    IFillOptions() = default;
    IFillOptions(bool preserve, EFillRule rule = EFillRule::Winding) : mFillRule(rule), mPreserve(preserve) {}
};

struct IShadow
{
    IPattern mPattern = COLOR_BLACK;
    float mBlurSize = 0.f; // device pixels
    float mXOffset = 0.f;
    float mYOffset = 0.f;
    float mOpacity = 1.f;
    bool mDrawForeground = true;

    IShadow() = default;
    IShadow(const IPattern& pattern, float blurSize, float xOffset, float yOffset, float opacity,
            bool drawForeground = true)
        : mPattern(pattern), mBlurSize(blurSize), mXOffset(xOffset), mYOffset(yOffset), mOpacity(opacity),
          mDrawForeground(drawForeground)
    {
    }
};

// ---------------------------------------------------------------------------
// IText

struct IText
{
    float mSize = DEFAULT_TEXT_SIZE;
    std::string mFont = DEFAULT_FONT; // id given to LoadFont
    IColor mFGColor = DEFAULT_TEXT_FGCOLOR;
    IColor mTextEntryBGColor = DEFAULT_TEXTENTRY_BGCOLOR;
    IColor mTextEntryFGColor = DEFAULT_TEXTENTRY_FGCOLOR;
    float mAngle = 0.f; // degrees, clockwise
    EAlign mAlign = EAlign::Center;
    EVAlign mVAlign = EVAlign::Middle;

    IText() = default;
    IText(float size, const IColor& color = DEFAULT_TEXT_FGCOLOR, const char* fontID = nullptr,
          EAlign align = EAlign::Center, EVAlign valign = EVAlign::Middle, float angle = 0.f,
          const IColor& teBG = DEFAULT_TEXTENTRY_BGCOLOR, const IColor& teFG = DEFAULT_TEXTENTRY_FGCOLOR);
    IText(float size, EVAlign valign, const IColor& color = DEFAULT_TEXT_FGCOLOR);
    IText(float size, EAlign align, const IColor& color = DEFAULT_TEXT_FGCOLOR);

    IText WithSize(float size) const;
    IText WithFGColor(const IColor& color) const;
    IText WithAlign(EAlign align) const;
    IText WithVAlign(EVAlign valign) const;
    IText WithAngle(float angle) const;
    IText WithFont(const char* fontID) const;
    IText WithTEColors(const IColor& bg, const IColor& fg) const;
};

// ---------------------------------------------------------------------------
// Input records

struct IMouseMod
{
    bool L = false;       // left button
    bool R = false;       // right button (also Super + left, standing in for Command-click)
    bool S = false;       // Shift
    bool C = false;       // Control
    bool A = false;       // Alt
    ITouchID touchID = 0; // the mouse is touch 0
    float touchRadius = 0.f;

    constexpr IMouseMod() = default;
    constexpr IMouseMod(bool l, bool r = false, bool s = false, bool c = false, bool a = false,
                        ITouchID touch = 0)
        : L(l), R(r), S(s), C(c), A(a), touchID(touch)
    {
    }
};

struct IMouseInfo
{
    float x = 0.f;
    float y = 0.f;
    float dX = 0.f;
    float dY = 0.f;
    IMouseMod ms;
};

struct IKeyPress
{
    int VK = 0;        // Windows virtual key numbering, letters by their upper-case code
    char utf8[5] = {}; // the typed character, NUL terminated
    bool S = false;
    bool C = false;
    bool A = false;

    IKeyPress() = default;
    IKeyPress(const char* str, int vk, bool s = false, bool c = false, bool a = false);
};

// Virtual key codes.
inline constexpr int kVK_NONE = 0;
inline constexpr int kVK_BACK = 8;
inline constexpr int kVK_TAB = 9;
inline constexpr int kVK_RETURN = 13;
inline constexpr int kVK_SHIFT = 16;
inline constexpr int kVK_CONTROL = 17;
inline constexpr int kVK_MENU = 18; // Alt
inline constexpr int kVK_ESCAPE = 27;
inline constexpr int kVK_SPACE = 32;
inline constexpr int kVK_PRIOR = 33; // Page Up
inline constexpr int kVK_NEXT = 34;  // Page Down
inline constexpr int kVK_END = 35;
inline constexpr int kVK_HOME = 36;
inline constexpr int kVK_LEFT = 37;
inline constexpr int kVK_UP = 38;
inline constexpr int kVK_RIGHT = 39;
inline constexpr int kVK_DOWN = 40;
inline constexpr int kVK_INSERT = 45;
inline constexpr int kVK_DELETE = 46;
inline constexpr int kVK_0 = 48; // ... kVK_0 + 9
inline constexpr int kVK_A = 65; // ... kVK_A + 25
inline constexpr int kVK_C = 67;
inline constexpr int kVK_D = 68;
inline constexpr int kVK_L = 76;
inline constexpr int kVK_V = 86;
inline constexpr int kVK_X = 88;
inline constexpr int kVK_Z = 90;
inline constexpr int kVK_F1 = 112; // ... kVK_F1 + 11

// A growable text used for dialog results.
class WDL_String
{
  public:
    WDL_String() = default;
    WDL_String(const char* s) : mText(s ? s : "") {}
    const char* Get() const { return mText.c_str(); }
    void Set(const char* s) { mText = s ? s : ""; }
    void Append(const char* s) { mText += s ? s : ""; }
    int GetLength() const { return static_cast<int>(mText.size()); }

  private:
    std::string mText;
};

} // namespace ZADRIX
