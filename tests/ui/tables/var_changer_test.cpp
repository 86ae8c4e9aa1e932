#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "ui/tables/var_changer.h"

namespace ZADRIX::test
{
namespace
{

// A binding of every kind over variables it does not own.
struct Bound
{
    bool b = false;
    int32_t i = 0;
    float f = 0.f;
    double d = 0.0;
    std::string s;
    std::function<void()> func = [this] { ++functionRuns; };
    int functionRuns = 0;
    int changes = 0;
    int interactions = 0;
    std::function<void()> change = [this] { ++changes; };
    VarChanger c;

    explicit Bound(int kind)
    {
        c.Kind = kind;
        c.BoolTarget = &b;
        c.IntTarget = &i;
        c.FloatTarget = &f;
        c.DoubleTarget = &d;
        c.StringTarget = &s;
        c.ChangeFunc = kind == VarChanger::kFunction ? &func : &change;
        c.UserInteractedFunc = [this] { ++interactions; };
    }
};

constexpr double kLow = std::numeric_limits<double>::lowest();
constexpr double kHigh = std::numeric_limits<double>::max();

TEST(VarChangerKinds, SetGetTextAndPosition)
{
    struct Case
    {
        int kind;
        double min, max;
        int decimals;
        double set;
        double get;
        const char* text;
        double perc;
    };
    const Case cases[] = {
        {VarChanger::kBool, 0, 1, 3, 0.4, 1.0, "ON", 1.0},
        {VarChanger::kBool, 0, 1, 3, 0.0, 0.0, "OFF", 0.0},
        {VarChanger::kInt, kLow, kHigh, 3, -2.7, -2.0, "-2", 0.0},
        {VarChanger::kInt, 0, 10, 3, 11, 10.0, "10", 1.0},
        {VarChanger::kInt, 10, 0, 3, -5, 0.0, "0", 1.0}, // reversed range: same interval
        {VarChanger::kInt, kLow, kHigh, 3, 1e20, 2147483647.0, "2147483647", 0.0},
        {VarChanger::kFloat, 0, 2, 3, 1.5, 1.5, "1.500", 0.75},
        {VarChanger::kDouble, 5, -5, 2, 7, 5.0, "5.00", 0.0},
        {VarChanger::kDouble, 3, 3, 2, 9, 3.0, "3.00", 0.0}, // equal ends: position 0
        {VarChanger::kDouble, kLow, kHigh, 3, 123.456789, 123.456789, "123.457", 0.0}, // span overflows
        {VarChanger::kText, 0, 10, 2, 1.25, 0.0, "1.25", 0.0},
        {VarChanger::kFunction, 0, 1, 3, 1.0, 0.0, "FUNCTION", 0.0},
    };
    for (const Case& k : cases)
    {
        Bound v(k.kind);
        v.c.Setup(k.min, k.max, k.min, k.decimals, 100);
        v.c.SetValue(k.set, false);
        SCOPED_TRACE(std::to_string(k.kind) + " set " + std::to_string(k.set));
        EXPECT_DOUBLE_EQ(v.c.GetValue(false), k.get);
        EXPECT_EQ(v.c.GetString(), k.text);
        EXPECT_NEAR(v.c.GetPerc(), k.perc, 1e-9);
        EXPECT_EQ(v.changes + v.interactions, 0); // storing never notifies
    }
}

TEST(VarChangerKinds, TransformsAndValueLists)
{
    Bound toggle(VarChanger::kBool);
    toggle.b = true;
    toggle.c.ValueOutTransformFunc = [](double v) { return v == 1.0 ? 0.0 : 1.0; };
    EXPECT_EQ(toggle.c.GetString(), "OFF");

    // A decibel-like display scale: the double's position follows the display.
    Bound gain(VarChanger::kDouble);
    gain.c.Setup(
        1, 100, 10, 1, 100, [](double x) { return std::pow(10.0, x); },
        [](double x) { return std::log10(x); });
    EXPECT_DOUBLE_EQ(gain.c.Min, 10.0);
    EXPECT_DOUBLE_EQ(gain.c.Max, 1e100);
    gain.c.SetValue(50.5, true);
    EXPECT_NEAR(gain.c.GetPerc(), 0.5, 1e-9);
    gain.c.RawPerc = true;
    EXPECT_LT(gain.c.GetPerc(), 1e-40);

    Bound list(VarChanger::kInt);
    list.c.List.Type = VarChanger::kInt;
    list.c.List.Ints = {4, 8, 16};
    EXPECT_EQ(list.c.GetHypoValue(1.0, false), 16);
    EXPECT_EQ(list.c.GetHypoValue(0.5, false), 8);
    list.c.List.Type = VarChanger::kText;
    list.c.List.Texts = {"a", "b"};
    EXPECT_EQ(list.c.GetHypoValue(0.7, false), 0);
    Bound plain(VarChanger::kDouble);
    plain.c.Setup(-1, 1, 0, 3, 100);
    EXPECT_DOUBLE_EQ(plain.c.GetHypoValue(0.25, false), -0.5);
    EXPECT_DOUBLE_EQ(plain.c.GetHypoValue(7.0, false), 1.0);
}

// ---------------------------------------------------------------- drags

// In a 1200 x 500 window a full sweep takes 150 px (1500 px with the right
// button). Steps 1 px at a time straight up until the axis locks.
struct DragFixture : ::testing::Test
{
    void Press(double value, const IMouseMod& mod)
    {
        v.d = value;
        v.c.OnMouseDown(nullptr, 100, 300, mod);
        y = 300;
        while (v.c.DragAxis == 0 && y > 250)
        {
            const double before = v.d;
            y -= 1;
            v.c.OnMouseDrag(100, y, 0, -1, mod);
            if (v.c.DragAxis != 0)
            {
                EXPECT_DOUBLE_EQ(v.d, before) << "locking must not jump";
            }
        }
        ASSERT_EQ(v.c.DragAxis, 2);
        lockValue = v.d;
    }

    Bound v{VarChanger::kDouble};
    float y = 0;
    double lockValue = 0;
};

TEST_F(DragFixture, VerticalSweepOfTheWindowRangeAndFineRightButton)
{
    struct Case
    {
        IMouseMod mod;
        float pixels;
        double expectedDelta;
    };
    const Case cases[] = {
        {IMouseMod(true), 75, 50.0},         // half the 150 px sweep of 0..100
        {IMouseMod(true), 150, 100.0},       // the whole sweep (limited at Max)
        {IMouseMod(false, true), 150, 10.0}, // ten times finer
        {IMouseMod(true, true), 150, 10.0},  // Command-drag: fine and rounded
    };
    v.c.Setup(0, 100, 0, 3, 100);
    for (const Case& k : cases)
    {
        Press(0.0, k.mod);
        v.c.OnMouseDrag(100, y - k.pixels, 0, 0, k.mod);
        EXPECT_NEAR(v.d, std::min(100.0, lockValue + k.expectedDelta), 1e-6) << k.pixels << " R=" << k.mod.R;
        // A horizontal wiggle after the lock changes nothing.
        v.c.OnMouseDrag(400, y - k.pixels, 0, 0, k.mod);
        EXPECT_NEAR(v.d, std::min(100.0, lockValue + k.expectedDelta), 1e-6);
    }
}

TEST_F(DragFixture, LeftDragRoundsTheShownValueRightDragKeepsItsDecimals)
{
    v.c.Setup(0, 10, 0, 3, 100);
    Press(2.37, IMouseMod(true));
    v.c.OnMouseDrag(100, y - 3, 0, 0, IMouseMod(true));
    EXPECT_NEAR(v.d * 10.0, std::round(v.d * 10.0), 1e-9);

    Press(2.37, IMouseMod(false, true));
    v.c.OnMouseDrag(100, y - 3, 0, 0, IMouseMod(false, true));
    EXPECT_NEAR(v.d, lockValue + 3.0 * 10.0 / 1500.0, 1e-9);
    EXPECT_GT(std::fabs(v.d * 10.0 - std::round(v.d * 10.0)), 1e-6);

    // Rounding happens in the display domain: whole display steps of 0.1.
    v.c.Setup(
        0, 10, 0, 3, 100, [](double x) { return x / 2.0; }, [](double x) { return x * 2.0; });
    Press(1.0, IMouseMod(true));
    v.c.OnMouseDrag(100, y - 7, 0, 0, IMouseMod(true));
    EXPECT_NEAR(v.d * 20.0, std::round(v.d * 20.0), 1e-9);
}

TEST_F(DragFixture, IntegerListStepsThroughItsEntries)
{
    Bound n(VarChanger::kInt);
    n.c.Setup(0, 10, 0, 0, 100);
    n.c.List.Type = VarChanger::kInt;
    n.c.List.Ints = {1, 2, 4, 8};
    struct Case
    {
        int start;
        int expected;
    };
    // Start 2 (index 1), half the range up: index 1 + 0.5 x 4 = 3 -> 8. Start 3 is
    // not in the list: the plain range mapping (3 + 5 = 8 too, so move a quarter).
    const Case cases[] = {{2, 8}, {3, 5}};
    for (const Case& k : cases)
    {
        n.i = k.start;
        n.c.OnMouseDown(nullptr, 100, 300, IMouseMod(false, true));
        float yy = 300;
        while (n.c.DragAxis == 0)
            n.c.OnMouseDrag(100, --yy, 0, -1, IMouseMod(false, true));
        const float pixels = k.start == 2 ? 75.f : 37.5f;
        n.c.OnMouseDrag(100, yy - pixels, 0, 0, IMouseMod(false, true));
        EXPECT_EQ(n.i, k.expected) << k.start;
    }
}

// A first drag event large enough to lock the axis at once moves the value by
// that motion, in its direction (it used to re-base there and only round the
// press value, 0.35 -> 0.30, whichever way the pointer went).
TEST(VarChangerDrag, AFirstMotionThatLocksTheAxisMovesByThatMotion)
{
    struct Case
    {
        float dy; // pointer moves up by this many pixels in one event
        double expected;
        double afterNextStep; // then 15 px further up
    };
    const Case cases[] = {{20, 0.5, 0.6}, {150, 1.0, 1.0}, {-20, 0.2, 0.3}, {-50, 0.0, 0.1}, {80, 0.9, 1.0}};
    for (const Case& k : cases)
    {
        Bound v(VarChanger::kDouble);
        v.c.Setup(0, 1, 0, 2, 100); // window range 150 px for the whole 0..1
        v.d = 0.35;
        v.c.OnMouseDown(nullptr, 100, 300, IMouseMod(true));
        v.c.OnMouseDrag(100, 300 - k.dy, 0, -k.dy, IMouseMod(true));
        EXPECT_EQ(v.c.DragAxis, 2) << k.dy;
        EXPECT_NEAR(v.d, k.expected, 1e-9) << k.dy;
        // The next step continues from there.
        v.c.OnMouseDrag(100, 300 - k.dy - 15, 0, -15, IMouseMod(true));
        EXPECT_NEAR(v.d, k.afterNextStep, 1e-9) << k.dy;
    }
}

// ---------------------------------------------------------------- release and typing

TEST(VarChangerRelease, ClickOpensTypingDragNotifiesControlClickResets)
{
    int opened = 0;
    std::string openedWith;
    VarChanger::OpenTextEntryFunc opener = [&](IRECT, std::string text, IText*, std::function<void()>*)
    {
        ++opened;
        openedWith = text;
    };
    IRECT rect(0, 0, 10, 10);

    Bound v(VarChanger::kDouble);
    v.c.Setup(0, 10, 5, 2, 100);
    v.d = 3;
    v.c.OnMouseDown(nullptr, 0, 0, IMouseMod(true));
    v.c.OnMouseUp(0, 0, IMouseMod(true), &opener, &rect, nullptr, "");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(openedWith, "3.00");
    EXPECT_EQ(v.changes + v.interactions, 0);

    // A click that wobbles a few pixels is still a click, and typing starts
    // from the value it pressed on.
    v.c.OnMouseDown(nullptr, 0, 0, IMouseMod(true));
    v.c.OnMouseDrag(0, -1, 0, -1, IMouseMod(true));
    v.c.OnMouseDrag(0, -3, 0, -2, IMouseMod(true));
    EXPECT_EQ(v.c.DragAxis, 0);
    v.c.OnMouseUp(0, -3, IMouseMod(true), &opener, &rect, nullptr, "");
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(openedWith, "3.00");
    EXPECT_DOUBLE_EQ(v.d, 3.0);
    EXPECT_EQ(v.changes + v.interactions, 0);

    v.c.ClickToType = false;
    v.c.OnMouseDown(nullptr, 0, 0, IMouseMod(true));
    v.c.OnMouseUp(0, 0, IMouseMod(true), &opener, &rect, nullptr, "");
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(v.changes, 1);
    EXPECT_EQ(v.interactions, 1);

    // Control-click: back to the default; the release neither notifies nor types.
    v.c.OnMouseDown(nullptr, 0, 0, IMouseMod(true, false, false, true));
    EXPECT_DOUBLE_EQ(v.d, 5.0);
    v.c.OnMouseUp(0, 0, IMouseMod(true), &opener, &rect, nullptr, "");
    EXPECT_EQ(v.changes, 1);

    // On a text binding Control-click is a plain click.
    Bound t(VarChanger::kText);
    t.s = "name";
    t.c.OnMouseDown(nullptr, 0, 0, IMouseMod(true, false, false, true));
    t.c.OnMouseUp(0, 0, IMouseMod(true), &opener, &rect, nullptr, "");
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(openedWith, "name");

    Bound f(VarChanger::kFunction);
    f.c.OnMouseDown(nullptr, 0, 0, IMouseMod(true));
    f.c.OnMouseUp(0, 0, IMouseMod(true), &opener, &rect, nullptr, "");
    EXPECT_EQ(f.functionRuns, 1);
    EXPECT_EQ(f.interactions, 0);
}

TEST(VarChangerTyping, TypedTextTable)
{
    struct Case
    {
        int kind;
        const char* typed;
        double expected;    // numeric kinds
        const char* stored; // text kind
        int changes;
        int interactions;
    };
    const Case cases[] = {
        {VarChanger::kDouble, "1,5", 1.5, "", 1, 1},
        {VarChanger::kDouble, "abc", 7.0, "", 0, 0}, // restores the value of the press
        {VarChanger::kDouble, "", 7.0, "", 0, 0},
        {VarChanger::kDouble, "12.5 ms", 12.5, "", 1, 1},
        {VarChanger::kDouble, "-3dB", -3.0, "", 1, 1},
        {VarChanger::kDouble, ".5", 0.5, "", 1, 1},
        {VarChanger::kDouble, "-.25", -0.25, "", 1, 1},
        {VarChanger::kDouble, "500", 100.0, "", 1, 1}, // clamped, never refused
        {VarChanger::kDouble, "A4", 4.0, "", 1, 1},    // no note names here
        {VarChanger::kInt, "1e20", 100.0, "", 1, 1},
        {VarChanger::kText, "a,b", 0, "a,b", 2, 1}, // a changed text notifies twice
        {VarChanger::kText, "old", 0, "old", 1, 1},
        {VarChanger::kText, "", 0, "", 2, 1},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(std::string(k.typed) + " kind " + std::to_string(k.kind));
        Bound v(k.kind);
        v.c.Setup(-100, 100, 0, 2, 100);
        v.s = "old";
        v.d = 7.0;
        v.i = 7;
        v.c.OnMouseDown(nullptr, 0, 0, IMouseMod(true));
        v.d = 42.0; // changed meanwhile; an unreadable entry restores the press value
        v.i = 42;
        v.c.OnTextEntryCompletion(k.typed);
        if (k.kind == VarChanger::kText)
            EXPECT_EQ(v.s, k.stored);
        else
            EXPECT_DOUBLE_EQ(v.c.GetValue(false), k.expected);
        EXPECT_EQ(v.changes, k.changes);
        EXPECT_EQ(v.interactions, k.interactions);
    }
}

} // namespace
} // namespace ZADRIX::test
