/*
 * Drives the adjuster model with scripted pointer events and checks its state and callbacks, then
 * its stored text. A table lists press, drag and release sequences on a 100 x 20 adjuster. Each
 * case gets a fresh model with the setup's flags, and its UpdateFunc and OnOffFunc append U and O
 * to a string. The result is compared with the expected state and call order, and the press must
 * be cleared. The storage tests write the default and a changed model, read the text back, and
 * read texts with missing or malformed fields.
 */
#include "curves/draw_adjuster_model.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ZADRIX
{
namespace
{

// One pointer event on an adjuster 100 x 20 at the origin: its picture part runs
// to x 70, its lamp from there.
struct Event
{
    enum Kind
    {
        Down,
        Drag,
        Up
    } kind;
    // y 10 is the middle of the 20 px height.
    float x = 0.f, y = 10.f; // Down and Up
    bool dragged = true;     // Drag: past the plane's threshold
    // Signed drag in pixels; negative moves up.
    float dy = 0.f;          // Drag
};

struct Setup
{
    bool isOn = true;
    bool onLocked = false;
    bool toggleOnClick = false;
    bool switchOnByDrag = true;
    bool onWeightFixed = false;
};

struct Expect
{
    bool isOn;
    bool modeA;
    float onWeight;
    float offWeight;
    bool toggled;
    const char* calls; // U: UpdateFunc, O: OnOffFunc, in order
};

struct Case
{
    const char* name;
    Setup setup;
    std::vector<Event> events;
    Expect expect;
};

constexpr float kUnit = 80.f; // pixels for a weight change of 1

TEST(DrawAdjusterModel, PointerGestures)
{
    // x 85 falls on the lamp past 70, and x 20 on the picture part, called the bar in the case
    // names.
    const Event lampDown{Event::Down, 85.f}, lampUp{Event::Up, 85.f};
    const Event barDown{Event::Down, 20.f}, barUp{Event::Up, 20.f};
    // DragWeight takes only the threshold flag and dy, so the lambda leaves x and y at 0.
    auto drag = [](float dy, bool dragged = true) { return Event{Event::Drag, 0.f, 0.f, dragged, dy}; };
    // With kUnit 80, two drags of -20 px move 40 px and raise the on weight by 0.5, from 0.1 to
    // 0.6; dragging down 40 px while off lowers the off weight from 1 to 0.5. In the lamp-then-bar
    // case, UO is the lamp toggling off, and the following OU is the bar switching the now-off
    // adjuster back on.
    const Case cases[] = {
        {"lamp press toggles at once, release elsewhere adds nothing",
         {},
         {lampDown, lampUp},
         {false, true, 0.1f, 1.f, true, "UO"}},
        {"lamp press released over the bar also clicks the bar",
         {},
         {lampDown, barUp},
         {true, true, 0.1f, 1.f, true, "UOOU"}},
        {"bar click while on changes the mode", {}, {barDown, barUp}, {true, false, 0.1f, 1.f, true, "U"}},
        {"bar click while off switches on",
         {.isOn = false},
         {barDown, barUp},
         {true, true, 0.1f, 1.f, true, "OU"}},
        {"bar click toggles with ToggleOnClick",
         {.toggleOnClick = true},
         {barDown, barUp},
         {false, true, 0.1f, 1.f, true, "OU"}},
        {"locked: a lamp press arms a drag, a click changes the mode",
         {.onLocked = true},
         {lampDown, lampUp},
         {true, false, 0.1f, 1.f, true, "U"}},
        {"dragging up raises the on weight",
         {},
         {barDown, drag(-20.f), drag(-20.f), barUp},
         {true, true, 0.6f, 1.f, true, "UUU"}},
        {"a drag below the threshold is a click",
         {},
         {barDown, drag(-20.f, false), barUp},
         {true, false, 0.1f, 1.f, true, "U"}},
        {"dragging an adjuster that is off switches it on first",
         {.isOn = false},
         {barDown, drag(-40.f), barUp},
         {true, true, 0.6f, 1.f, true, "OUU"}},
        {"off without switching on by drag moves the off weight",
         {.isOn = false, .switchOnByDrag = false},
         {barDown, drag(40.f), barUp},
         {false, true, 0.1f, 0.5f, true, "UU"}},
        {"a fixed on weight stays, the drag still reports",
         {.onWeightFixed = true},
         {barDown, drag(-40.f), drag(-40.f), barUp},
         {true, true, 0.1f, 1.f, true, "UUU"}},
        {"far up stops at 1", {}, {barDown, drag(-1000.f), barUp}, {true, true, 1.f, 1.f, true, "UU"}},
        {"far down stops at 0.1",
         {},
         {barDown, drag(-40.f), drag(1000.f), barUp},
         {true, true, 0.1f, 1.f, true, "UUU"}},
        {"a drag armed on the lamp of an unlocked adjuster does nothing",
         {},
         {lampDown, drag(-40.f), lampUp},
         {false, true, 0.1f, 1.f, true, "UO"}},
        {"a release without a press does nothing", {}, {barUp}, {true, true, 0.1f, 1.f, false, ""}},
    };
    for (const Case& c : cases)
    {
        // A fresh model per case, so no state carries over between sequences.
        DrawAdjusterModel a;
        a.HitRect = IRECT(0, 0, 100, 20);
        a.IsOn = c.setup.isOn;
        a.OnLocked = c.setup.onLocked;
        a.ToggleOnClick = c.setup.toggleOnClick;
        a.SwitchOnByDrag = c.setup.switchOnByDrag;
        a.OnWeightFixed = c.setup.onWeightFixed;
        std::string calls;
        a.UpdateFunc = [&calls] { calls += 'U'; };
        a.OnOffFunc = [&calls] { calls += 'O'; };
        for (const Event& e : c.events)
        {
            if (e.kind == Event::Down) a.MouseDown(e.x, e.y);
            if (e.kind == Event::Drag) a.DragWeight(e.dragged, e.dy, kUnit);
            if (e.kind == Event::Up) a.MouseUp(e.x, e.y);
        }
        EXPECT_EQ(a.IsOn, c.expect.isOn) << c.name;
        EXPECT_EQ(a.ModeA, c.expect.modeA) << c.name;
        EXPECT_FLOAT_EQ(a.OnWeight, c.expect.onWeight) << c.name;
        EXPECT_FLOAT_EQ(a.OffWeight, c.expect.offWeight) << c.name;
        EXPECT_EQ(a.Toggled, c.expect.toggled) << c.name;
        EXPECT_EQ(calls, c.expect.calls) << c.name;
        // Every sequence, even a release without a press, must leave no press active.
        EXPECT_FALSE(a.PressActive) << c.name;
    }
}

TEST(DrawAdjusterModel, StoredText)
{
    const DrawAdjusterModel fresh;
    // With -1 the stored IsOn is written, and 0.1f is written at double precision, hence its long
    // digits; the arguments 0 and 3 write IsOn as 0 and 1.
    EXPECT_EQ(fresh.DrawAdjusterToString(-1), "<ModeA>1</ModeA><OnWeight>0.1000000014901161</OnWeight>"
                                              "<OffWeight>1</OffWeight><IsOn>1</IsOn><OnLocked>0</OnLocked>");
    EXPECT_NE(fresh.DrawAdjusterToString(0).find("<IsOn>0</IsOn>"), std::string::npos);
    EXPECT_NE(fresh.DrawAdjusterToString(3).find("<IsOn>1</IsOn>"), std::string::npos);

    DrawAdjusterModel written;
    written.ModeA = false;
    written.OnWeight = 0.35f;
    written.OffWeight = 0.6f;
    written.IsOn = false;
    written.OnLocked = true;
    // The fields are written without an enclosing tag, so the test wraps them before parsing.
    const std::string text = "<DrawAdjuster>" + written.DrawAdjusterToString(-1) + "</DrawAdjuster>";
    const StorageProcessor::StorageItem root(text, "");
    DrawAdjusterModel read;
    read.StringToDrawAdjuster(*root.GetSIByTag("DrawAdjuster", true), text);
    EXPECT_EQ(read.ModeA, false);
    EXPECT_EQ(read.OnWeight, 0.35f);
    EXPECT_EQ(read.OffWeight, 0.6f);
    EXPECT_EQ(read.IsOn, false);
    EXPECT_EQ(read.OnLocked, true);
}

TEST(DrawAdjusterModel, ReadingKeepsWhatIsMissingOrNotANumber)
{
    struct Case
    {
        const char* text;
        bool isOn, modeA, onLocked;
        float onWeight, offWeight;
    };
    // Starting from IsOn false, OnLocked true and the default weights.
    const Case cases[] = {
        {"<IsOn>0.5</IsOn>", true, true, true, 0.1f, 1.f},
        {"<ModeA>0</ModeA><OnWeight>2.5</OnWeight>", false, false, true, 2.5f, 1.f},
        {"<OnWeight>abc</OnWeight><OffWeight>nan</OffWeight><IsOn>x1</IsOn>", false, true, true, 0.1f, 1.f},
        {"<OnLocked></OnLocked><OffWeight>1e300</OffWeight>", false, true, true, 0.1f, 3.4028235e38f},
        {"<Other><IsOn>1</IsOn></Other>", false, true, true, 0.1f, 1.f},
    };
    // Each case reads into a model with IsOn false and OnLocked true. 0.5 reads as on, and 2.5 for
    // OnWeight is kept although dragging stops at 1. Text that is not a number and an empty field
    // keep the previous value, 1e300 is clamped to the largest float, and a field nested inside
    // another tag is not read.
    for (const Case& c : cases)
    {
        // Wrapping the fields in DA gives the read a parent item that holds them directly.
        const std::string text = std::string("<DA>") + c.text + "</DA>";
        const StorageProcessor::StorageItem root(text, "");
        DrawAdjusterModel a;
        a.IsOn = false;
        a.OnLocked = true;
        a.StringToDrawAdjuster(*root.GetSIByTag("DA", true), text);
        EXPECT_EQ(a.IsOn, c.isOn) << c.text;
        EXPECT_EQ(a.ModeA, c.modeA) << c.text;
        EXPECT_EQ(a.OnLocked, c.onLocked) << c.text;
        EXPECT_EQ(a.OnWeight, c.onWeight) << c.text;
        EXPECT_EQ(a.OffWeight, c.offWeight) << c.text;
    }
}

} // namespace
} // namespace ZADRIX
