// The root-note pad: its laws as tables, and the pad on a headless editor with a real oscillator,
// its keyboard and pitch-curve editor, and equalisers placed under it and elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "curves/data_pixel_bridge.h"
#include "curves/editor/curve_editor.h"
#include "devices/chain/chain_window_editor.h"
#include "devices/equalizer/equalizer_model.h"
#include "devices/oscillator/root_note_editor.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/storage.h"
#include "oscillator_fixture.h"
#include "theme/palette/palette.h"
#include "ui/headless_editor.h"
#include "ui/plane_graphics.h"
#include "ui/widgets/keyboard.h"

namespace ZADRIX::test
{
namespace
{

using Point = BezierChain::SplinePoint;
namespace Laws = RootNoteLaws;

// TransposedStartNote keeps the start note between -24 and 24. With snap, the base is rounded
// before the rounded step is added, and halves round away from zero. For example, 3.4 + 1 with
// snap is round(3.4) = 3, plus 1, which gives 4. A step of -0.5 with snap rounds to -1. A step
// that is not a finite number leaves the base unchanged.
TEST(RootNoteLaws, TranspositionClampsSnapsAndKeepsFineSteps)
{
    struct Case
    {
        double base, step;
        bool snap;
        double expected;
    };
    const Case cases[] = {
        {24.0, 1.0, false, 24.0},    // the top stays
        {-24.0, -1.0, false, -24.0}, // the bottom stays
        {23.5, 2.0, false, 24.0},    {0.0, 30.0, true, 24.0},
        {3.4, 1.0, false, 4.4}, // a fine start note stays fine without snap
        {3.4, 1.0, true, 4.0},  // with snap the base becomes whole before the step
        {2.5, 0.0, true, 3.0},  // halves away from zero
        {-2.5, 0.0, true, -3.0},     {0.0, 0.4, true, 0.0},           // the step is rounded too
        {0.0, -0.5, true, -1.0},     {5.0, std::nan(""), false, 5.0}, // no number is no step
        {5.0, INFINITY, false, 5.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Laws::TransposedStartNote(c.base, c.step, c.snap), c.expected)
            << c.base << " + " << c.step << (c.snap ? " with snap" : "");
}

// Two key heights make one semitone, and each key is pixels / keys tall, so the step is -dy / (2 ·
// key height). Moving up, with a negative dy, raises the note. The right button divides the step
// by ten after snap has rounded it. For -41 px: 10.25 rounds to 10, which becomes 1.0. For -6 px:
// 1.5 rounds to 2, which becomes 0.2, or 0.15 without snap. A zero height or a NaN drag gives 0.
TEST(RootNoteLaws, DragStepsTwoKeyHeightsPerSemitoneAndTenthsWithTheRightButton)
{
    // 132 keys over 264 pixels: two pixels a key.
    struct Case
    {
        double dy;
        bool snap, right;
        double expected;
    };
    const Case cases[] = {
        {-4.0, false, false, 1.0},                             // up by two keys: one semitone up
        {40.0, false, false, -10.0},                           // down
        {-3.0, false, false, 0.75},  {-3.0, true, false, 1.0}, // snap rounds 0.75
        {-41.0, true, true, 1.0},                              // 10.25 rounds to 10, then a tenth
        {-6.0, true, true, 0.2}, // 1.5 rounds to 2: fine steps of 0.1 remain with snap
        {-6.0, false, true, 0.15},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Laws::DragStep(c.dy, 132, 264.0, c.snap, c.right), c.expected, 1e-12)
            << "dy " << c.dy << (c.snap ? " snap" : "") << (c.right ? " right" : "");
    EXPECT_EQ(Laws::DragStep(-4.0, 132, 0.0, false, false), 0.0) << "a keyboard without size moves nothing";
    EXPECT_EQ(Laws::DragStep(std::nan(""), 132, 264.0, false, false), 0.0);
}

// The reference point is the linked point, but only while that point is still in the curve.
// Otherwise it is the point with the lowest y, and of two points tied at y 0.2 the later one wins.
// With an empty curve there is no reference, so the result is null.
TEST(RootNoteLaws, ReferenceIsTheLinkedPointElseTheLowestLaterOne)
{
    BezierChain curve;
    curve.Points = {std::make_shared<Point>(0.0, 0.6, 0.5, 0.5, true, false, false),
                    std::make_shared<Point>(0.3, 0.2, 0.5, 0.5, false, false, true),
                    std::make_shared<Point>(0.6, 0.2, 0.5, 0.5, false, false, true),
                    std::make_shared<Point>(1.0, 0.9, 0.5, 0.5, true, false, false)};
    std::weak_ptr<Point> link;
    // The weak link is still empty at this point, so the lowest point decides.
    EXPECT_EQ(Laws::ReferencePoint(curve, link), curve.Points[2].get()) << "of two equal lowest, the later";

    link = curve.Points[3];
    EXPECT_EQ(Laws::ReferencePoint(curve, link), curve.Points[3].get()) << "the linked point wins";

    // A linked point that left the curve counts as no link, even while something still holds it.
    const std::shared_ptr<Point> held = curve.Points[3];
    curve.Points.pop_back();
    // The removed point is still alive through held, so the weak link has not expired.
    // ReferencePoint must check that the point is in the curve, not just that it exists.
    EXPECT_EQ(Laws::ReferencePoint(curve, link), curve.Points[2].get());

    curve.Points.clear();
    EXPECT_EQ(Laws::ReferencePoint(curve, link), nullptr);
}

// The name comes from the nearest note, with note 60 as C4. The cents field shows the signed
// distance from that note and stays empty when it rounds to 0: 45.004 is 0.4 cents off, which
// shows as empty. 69.5 rounds up to note 70, A#4, at -50 cents. The transposition text is signed,
// shows "0" for none, and keeps any fraction.
TEST(RootNoteLaws, TextsShowNameCentsAndTransposition)
{
    struct Case
    {
        double root, start;
        const char* name;
        const char* cents;
        const char* transposition;
    };
    const Case cases[] = {
        {60.0, 0.0, "C4", "", "0"},    {60.25, 2.0, "C4", "+25", "+2"},   {69.5, -0.5, "A#4", "-50", "-0.5"},
        {31.0, 24.0, "G1", "", "+24"}, {45.004, 1.25, "A2", "", "+1.25"},
    };
    for (const Case& c : cases)
    {
        const Laws::PadTexts texts = Laws::TextsOfRootNote(c.root, c.start);
        EXPECT_EQ(texts.Name, c.name) << c.root;
        EXPECT_EQ(texts.Cents, c.cents) << c.root;
        EXPECT_EQ(texts.Transposition, c.transposition) << c.start;
    }
}

TEST(RootNoteLaws, RootNoteIsTheNoteThatSounds)
{
    // On a whole start note the root note is start + N y - 0.5; on a fractional one it is the render's.
    for (const double start : {0.0, 7.0, -24.0, 3.4, -0.6})
        for (const double y : {0.0, 0.2386, 0.5, 1.0})
        {
            const double hi = std::trunc(start + 131.0);
            EXPECT_DOUBLE_EQ(Laws::RootNoteOfY(y, start, 132), (hi + 1.0 - start) * y + start - 0.5)
                << start << " " << y;
        }
    // RootY adds the offset in cents, scaled to a fraction of the key rows: -1200 cents is 12
    // semitones, so -12 / 132.
    EXPECT_DOUBLE_EQ(Laws::RootNoteOfY(0.5, 7.0, 132), 7.0 + 66.0 - 0.5);
    // The display offset moves the root by cents of a key row.
    EXPECT_DOUBLE_EQ(Laws::RootY(0.5, -1200.0, 132), 0.5 - 12.0 / 132.0);
}

// The rows are 10 pixels tall. Pixel 5 lies in row 0, which belongs to key 11. Pixel 60 is the
// edge between row 5 (key 6) and row 6 (key 5), and goes to key 5. Pixel 115 lies in row 11, which
// is key 0, and gives -1. Pixels outside the strip also give -1.
TEST(RootNoteLaws, RootKeyIsTheKeyUnderTheRootButNeverTheFirst)
{
    // Twelve keys from note 0 over pixels 0..120 (upwards): key i owns row 11 - i.
    std::vector<double> notes(12);
    for (int i = 0; i < 12; ++i)
        notes[static_cast<std::size_t>(i)] = i;
    struct Case
    {
        double pixel;
        int key;
    };
    const Case cases[] = {
        {5.0, 11},   {15.0, 10}, {65.0, 5},
        {60.0, 5},   // a shared edge belongs to the first key in index order
        {115.0, -1}, // key 0 is never marked
        {105.0, 1},  {-3.0, -1}, {130.0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Laws::RootKeyIndex(12, 0.0, notes.data(), 120.0, 0.0, c.pixel), c.key) << c.pixel;
    // A transposed keyboard keeps its rows.
    for (double& n : notes)
        n += 5.0;
    // Here the start note and every key's note are shifted by 5, and the two pixel bounds are
    // passed in the other order. Pixel 15 still maps to key 10.
    EXPECT_EQ(Laws::RootKeyIndex(12, 5.0, notes.data(), 0.0, 120.0, 15.0), 10);
}

// The icon's name depends on its colour, so two colours give two names and one colour gives the
// same name. The SVG text carries the colour as its fill and does not contain the theme colour.
TEST(RootNoteLaws, LinkIconsAreNamedByTheirColour)
{
    const IColor theme(255, 0x3b, 0x3b, 0x54), changed(255, 0xff, 0x10, 0x00);
    EXPECT_NE(Laws::ChainLinkSVGName("ChainLinkSVGPad", theme),
              Laws::ChainLinkSVGName("ChainLinkSVGPad", changed));
    EXPECT_EQ(Laws::ChainLinkSVGName("ChainLinkSVGPad", theme),
              Laws::ChainLinkSVGName("ChainLinkSVGPad", theme));
    const std::string text = Laws::ChainLinkSVG(changed);
    EXPECT_NE(text.find("fill:#ff1000"), std::string::npos);
    EXPECT_NE(text.find("viewBox=\"0 0 1752 872\""), std::string::npos);
    EXPECT_EQ(text.find("3b3b54"), std::string::npos);
}

TEST(RootNoteLaws, LinkModeBlinksBetweenThreeAndSevenTenths)
{
    RootNoteEditor::Linker linker;
    constexpr int64_t kMs = 1'000'000;
    const int64_t start = 5'000 * kMs;
    linker.mBlinkStartNs = start;
    struct Step
    {
        int64_t atMs;
        float opacity;
    };
    // Rising for one period, then falling from the moment the half-cycle ended.
    const Step steps[] = {{0, 0.3f},    {375, 0.5f},  {600, 0.7f}, {750, 0.7f},
                          {1125, 0.5f}, {1400, 0.3f}, {1500, 0.3f}};
    for (const Step& step : steps)
        EXPECT_NEAR(linker.BlinkOpacity(start + step.atMs * kMs), step.opacity, 1e-6) << step.atMs << " ms";
    linker.mBlinkStartNs = 0;
    // A start time of 0 means the blink has not started, and BlinkOpacity then returns the lowest
    // opacity, 0.3.
    EXPECT_NEAR(linker.BlinkOpacity(start), 0.3f, 1e-6) << "not started counts as no time";
}

// An oscillator in a chain with three equalisers: one directly under it, one under that one and one
// at the top. The pad sits on a keyboard strip at (60, 100)-(100, 364), left of the curve's view:
// 132 keys over 264 pixels, two a key, note 0 at the bottom.
struct PadScene : HeadlessEditor
{
    static constexpr float kStripTop = 100.f;
    static constexpr float kStripBottom = 364.f;

    PadScene()
    {
        // The equaliser type is registered before any equaliser is added to the chain.
        chain.main.RegisterDeviceType<PelvonarEQ>();
        chain.context.Window = &window;
        window.Colors = &colors;
        osc = chain.osc;
        // The second argument to Add is the device the new equaliser goes under. connected hangs
        // from the oscillator, grandChild from connected, and unconnected from nothing.
        connected = chain.Add<PelvonarEQ>(osc);
        grandChild = chain.Add<PelvonarEQ>(connected);
        unconnected = chain.Add<PelvonarEQ>();
        for (PelvonarEQ* eq : {connected, grandChild, unconnected})
            eq->Bands().AddEQBand(1000.0, Filter::Bell, 2.0, 6.0, 1, false);
        chain.main.SelectDevice(osc, false, false);

        keyBridge.Construct();
        keyBridge.SetRect(IRECT(60.f, kStripTop, 100.f, kStripBottom));
        keyBridge.Horizontal = false;
        // The strip is vertical and inverted, which puts key 0 at the bottom pixel, 364, and the
        // top key at 100.
        keyBridge.Inverted = true;
        keyBridge.StartMargin = keyBridge.EndMargin = 0.f;
        keyBridge.InitView(false, false);

        keyboard.Construct(&hub, "OSC:KeyBoard", -1, nullptr, nullptr, nullptr, false, false);
        keyboard.KeyBoardPlane.Layout->Rect = keyBridge.GetRect();
        keyboard.Bridge = &keyBridge;
        // The keys hold notes 0 to kKeyCount - 1. The tests read a transposition from how far
        // these notes shift.
        keyboard.Keys.assign(PelvonarOscillator::kKeyCount, KeyBoard::Key{});
        for (std::size_t i = 0; i < keyboard.Keys.size(); ++i)
            keyboard.Keys[i].Note = static_cast<double>(i);

        // The curve over the view right of the keys; its x runs over its plane.
        const IRECT curveRect(110.f, kStripTop, 1100.f, kStripBottom);
        chain.mainView.SetRect(curveRect);
        osc->mPitchCurve.Bridge = nullptr;
        curve = std::make_unique<CurveEditor>(osc->mPitchCurve);
        curve->Construct(&hub, "OSC:BezierChain", -1, &curveRect, nullptr, nullptr, false, false);

        // The pad takes the oscillator, the keyboard, the curve editor and the keyboard's bridge.
        // It is constructed after all of them.
        pad.Construct(&hub, "OSC:RootNoteAdjuster", osc, &keyboard, curve.get(), &keyBridge);
        Open(COLOR_BLACK);
        curve->CurvePlane.Attach(graphics.get(), -1);
        keyboard.KeyBoardPlane.Attach(graphics.get(), -1);
        pad.Attach(graphics.get(), -1);
        // mChanged is cleared at the end of setup, so the tests see only the changes they make
        // themselves.
        osc->mChanged = false;
    }
    ~PadScene() override { Close(); }

    // The middle of a pad zone and of the pad.
    static float MidY(const IRECT& r) { return r.MH(); }
    // The horizontal middle of the collapsed pad, which sits centred on the keyboard strip at x =
    // 80.
    float PadX() const { return pad.GetPadRect(0).MW(); }
    void Click(float x, float y)
    {
        // The pointer moves to the point before the press, so the hover state is already set when
        // the button goes down.
        Move(x, y);
        Press(x, y);
        Release(x, y);
    }
    double BandHz(const PelvonarEQ* eq) const
    {
        // The first point that is not fixed in x is the bell band added in the constructor. If
        // there is none, the result is 0 Hz.
        for (const auto& p : eq->Bands().BandChain.Points)
            if (!p->fixedx) return p->dblattri[EQModel::kFrequency];
        return 0.0;
    }
    std::vector<double> Render()
    {
        std::vector<double> out = chain.RenderAll();
        return out;
    }

    OscillatorFixture chain;
    ChainWindow window;
    PaletteColors colors;
    PelvonarOscillator* osc = nullptr;
    PelvonarEQ* connected = nullptr;
    PelvonarEQ* grandChild = nullptr;
    PelvonarEQ* unconnected = nullptr;
    DataPixelBridge keyBridge;
    KeyBoard keyboard;
    std::unique_ptr<CurveEditor> curve;
    RootNoteEditor pad;
};

// Note 31 sits 31 rows above the bottom, with each row 2 pixels, so its centre is 364 - 2 · 31.5 =
// 301. The collapsed pad is 32 by 128 pixels and centred there. The expanded pad is 96 pixels wide
// with the same left edge, and only hovering switches the pad to it.
TEST(RootNotePad, SitsOnTheKeysAtTheRootNote)
{
    PadScene s;
    // The default curve ends on note 31, its lowest point: row 31 from the bottom, at its centre.
    EXPECT_NEAR(s.pad.RootNote(), 31.0, 1e-9);
    EXPECT_NEAR(s.pad.RootPixel(), PadScene::kStripBottom - 2.0 * 31.5, 1e-4);
    const IRECT compact = s.pad.GetPadRect(0);
    EXPECT_FLOAT_EQ(compact.W(), 32.f);
    EXPECT_FLOAT_EQ(compact.H(), 128.f);
    EXPECT_FLOAT_EQ(compact.MW(), 80.f);
    EXPECT_NEAR(compact.MH(), s.pad.RootPixel(), 1e-3);
    EXPECT_FLOAT_EQ(s.pad.GetPadRect(1).W(), 96.f);
    EXPECT_FLOAT_EQ(s.pad.GetPadRect(1).L, compact.L);
    EXPECT_EQ(s.pad.mPad.Rect(), compact) << "collapsed until hovered";

    s.Move(s.PadX(), compact.MH());
    EXPECT_TRUE(s.pad.mExpanded);
    EXPECT_EQ(s.pad.mPad.Rect(), s.pad.GetPadRect(1));
    // The offset field is shown or hidden during the idle step, not at hover time.
    s.pad.OnIdle();
    EXPECT_FALSE(s.pad.mOffsetField.Hidden) << "the offset field shows on the expanded pad";
}

TEST(RootNotePad, ArrowsAndDoubleClicksTransposeTheConnectedEqualiserOnly)
{
    PadScene s;
    const double hz = s.BandHz(s.connected);
    // The transposition is read as 12 · log2 of the band's frequency over its starting frequency.
    auto semitonesOf = [&](const PelvonarEQ* eq) { return 12.0 * std::log2(s.BandHz(eq) / hz); };
    // A transposition must reach the start note, the connected equaliser and every key. The
    // grandchild and the unrelated equaliser keep their bands.
    auto expectFollows = [&](double semitones, const char* what)
    {
        EXPECT_DOUBLE_EQ(s.osc->KBStartNote, semitones) << what;
        EXPECT_NEAR(semitonesOf(s.connected), semitones, 1e-9) << what;
        EXPECT_NEAR(semitonesOf(s.grandChild), 0.0, 1e-12) << what << ": not directly under the oscillator";
        EXPECT_NEAR(semitonesOf(s.unconnected), 0.0, 1e-12) << what << ": not under the oscillator";
        for (std::size_t i = 0; i < s.keyboard.Keys.size(); ++i)
            ASSERT_DOUBLE_EQ(s.keyboard.Keys[i].Note, static_cast<double>(i) + semitones) << what;
    };

    s.Click(s.PadX(), PadScene::MidY(s.pad.UpArrowRect()));
    expectFollows(1.0, "an up click");
    EXPECT_TRUE(s.osc->mChanged);
    EXPECT_TRUE(s.osc->mNeedsUpdate);

    // Starting from +1, two down clicks leave -1.
    s.Click(s.PadX(), PadScene::MidY(s.pad.DownArrowRect()));
    s.Click(s.PadX(), PadScene::MidY(s.pad.DownArrowRect()));
    expectFollows(-1.0, "two down clicks");

    // A double click on an arrow moves two in all: one from its first click, then base + 2.
    const float up = PadScene::MidY(s.pad.UpArrowRect());
    s.Press(s.PadX(), up);
    s.Release(s.PadX(), up);
    s.G().OnMouseDblClick(s.PadX(), up, IMouseMod(true));
    s.Release(s.PadX(), up);
    expectFollows(1.0, "a double click on the up arrow");

    // In the middle a double click resets, and the equaliser goes back with it.
    s.Click(s.PadX(), PadScene::MidY(s.pad.UpArrowRect()));
    const float middle = s.pad.GetPadRect(0).MH();
    // After an up click to +2, a double click in the middle of the pad resets the start note to 0.
    // The connected band returns exactly to its starting frequency.
    s.G().OnMouseDblClick(s.PadX(), middle, IMouseMod(true));
    s.Release(s.PadX(), middle);
    expectFollows(0.0, "a double click in the middle");
    EXPECT_DOUBLE_EQ(s.BandHz(s.connected), hz);

    // The top stays the top.
    s.osc->KBStartNote = 24.0;
    s.Click(s.PadX(), PadScene::MidY(s.pad.UpArrowRect()));
    EXPECT_DOUBLE_EQ(s.osc->KBStartNote, 24.0);
}

TEST(RootNotePad, DragMovesTheKeysByTwoKeyHeightsASemitone)
{
    struct Case
    {
        const char* name;
        double start;
        bool snap, right;
        float dy;
        double expected;
    };
    // Each drag is sent as two halves that add up to dy. 20 keys of 2 pixels is 40 pixels, which
    // gives 10 semitones. 200 pixels down would be -50, clamped to -24. The fine start 3.4 with
    // snap becomes 3, and 8 pixels add 2, for 5. With the right button, -40 pixels gives 10 / 10 =
    // 1.0.
    const Case cases[] = {
        {"up by twenty keys", 0.0, false, false, -40.f, 10.0},
        {"down, clamped", 0.0, false, false, 200.f, -24.0},
        {"snap rounds the step", 0.0, true, false, -41.f, 10.0},
        {"snap makes a fine start whole first", 3.4, true, false, -8.f, 5.0},
        {"right button with snap: tenths", 0.0, true, true, -41.f, 1.0},
        {"right button without snap", 0.0, false, true, -40.f, 1.0},
    };
    for (const Case& c : cases)
    {
        PadScene s;
        // Snap comes from the window's key snap state, not from the mouse modifiers.
        s.window.KeySnapState = c.snap ? 1 : 0;
        s.osc->KBStartNote = c.start;
        const double hz = s.BandHz(s.connected);
        const float x = s.PadX(), y = s.pad.GetPadRect(0).MH();
        IMouseMod mod(true);
        mod.R = c.right;
        s.Move(x, y);
        s.Press(x, y, mod);
        s.Drag(x, y + c.dy * 0.5f, 0.f, c.dy * 0.5f, mod);
        s.Drag(x, y + c.dy, 0.f, c.dy * 0.5f, mod);
        EXPECT_NEAR(s.osc->KBStartNote, c.expected, 1e-9) << c.name;
        EXPECT_NEAR(12.0 * std::log2(s.BandHz(s.connected) / hz), c.expected - c.start, 1e-9) << c.name;
        // mChanged is cleared before the release, so the check that follows shows the release
        // itself sets it.
        s.osc->mChanged = false;
        s.Release(x, y + c.dy, mod);
        EXPECT_TRUE(s.osc->mChanged) << c.name << ": the release finishes the edit";
    }
}

TEST(RootNotePad, OffsetMovesTheDisplayOnly)
{
    PadScene s;
    const std::vector<double> before = s.Render();
    ASSERT_FALSE(before.empty());
    const double note = s.pad.RootNote(), pixel = s.pad.RootPixel();
    // An offset of -1200 cents moves the shown root down 12 semitones, to note 19, G0. That is 12
    // rows of 2 pixels, and pixel y grows downward. The render compared afterwards stays
    // identical.
    s.osc->mRootNote.Offset = -1200.0;
    EXPECT_NEAR(s.pad.RootNote(), note - 12.0, 1e-9);
    EXPECT_NEAR(s.pad.RootPixel(), pixel + 24.0, 1e-4) << "twelve key rows down";
    EXPECT_EQ(Laws::TextsOfRootNote(s.pad.RootNote(), 0.0).Name, "G0");
    EXPECT_EQ(s.Render(), before);

    // The field edits the stored offset itself.
    s.pad.mOffsetField.Changer.SetValue(300.0, false);
    EXPECT_DOUBLE_EQ(s.osc->mRootNote.Offset, 300.0);
}

TEST(RootNotePad, LinkButtonLinksThePressedPointAndTheLinkIsStored)
{
    PadScene s;
    BezierChain& pitch = s.osc->mPitchCurve;
    // A middle point at height 0.5 is added, making three points. Index 1 is the one the pad is
    // expected to link.
    pitch.AddPoint(0.5, 0.5, 0.5, 0.5, false, false, true, {}, {}, true);
    ASSERT_EQ(pitch.Points.size(), 3u);
    Point* middle = pitch.Points[1].get();
    const float padX = s.PadX(), padY = s.pad.GetPadRect(0).MH();
    s.Move(padX, padY);
    // Hovering expands the pad, and the idle step places the link icon inside it.
    s.pad.OnIdle();
    const IRECT icon = s.pad.mLinker.mIconRect;
    ASSERT_TRUE(s.pad.mPad.Rect().Contains(icon));

    using State = RootNoteEditor::Linker::State;
    // The button cycles between unlinked and link mode on each press, until a point is picked.
    s.Click(icon.MW(), icon.MH());
    EXPECT_EQ(s.pad.mLinker.ButtonState(), State::kLinkMode);
    s.Click(icon.MW(), icon.MH());
    EXPECT_EQ(s.pad.mLinker.ButtonState(), State::kUnlinked) << "a second press leaves link mode";
    s.Click(icon.MW(), icon.MH());
    ASSERT_EQ(s.pad.mLinker.ButtonState(), State::kLinkMode);

    // Hovering over a point picks nothing; pressing it does, and the idle step links it.
    const float px = s.curve->Perc2PX(middle->xperc),
                py = static_cast<float>(s.curve->PercToPY(middle->yperc));
    s.Move(px, py);
    s.pad.OnIdle();
    EXPECT_EQ(s.pad.mLinker.ButtonState(), State::kLinkMode);
    s.Press(px, py);
    // A press and release on a point picks it, but the link and its highlight appear only after
    // the next idle step.
    s.Release(px, py);
    s.pad.OnIdle();
    EXPECT_EQ(s.pad.mLinker.ButtonState(), State::kLinked);
    EXPECT_EQ(s.osc->mRootNote.LinkIndex(pitch), 1);
    EXPECT_GE(pitch.HighLightIsThere(RootNoteEditor::Linker::kHighLightID), 0);
    // With start note 0, height 0.5 gives 132 · 0.5 - 0.5 = 65.5. That is the root note, instead
    // of 31 at the curve's lower end.
    EXPECT_NEAR(s.pad.RootNote(), PelvonarOscillator::dsp::NoteOfCurveY(middle->yperc, 0.0, 131.0), 1e-9)
        << "the linked point wins over the lower end";
    EXPECT_TRUE(s.curve->Chain.Settings.HoverActivates) << "the curve's hover comes back";

    // The link survives the stored text.
    const std::string text = MakeStorageString(PelvonarOscillator::kStorageTag, s.osc->mDeviceToString());
    // The copy is read back from the stored text into a second oscillator. The link is kept as a
    // point index, so the copy links its own point 1.
    PelvonarOscillator* copy = s.chain.Add<PelvonarOscillator>();
    const StorageProcessor::StorageItem root(text, "");
    copy->mStringToDevice(*root.children.front(), text);
    EXPECT_EQ(copy->mRootNote.LinkIndex(copy->mPitchCurve), 1);
    {
        RootNoteEditor copyPad;
        // This pad has no keyboard and no curve editor. Its idle step must still restore the
        // highlight on the copy's curve.
        copyPad.Construct(&s.hub, "OSC2:RootNoteAdjuster", copy, nullptr, nullptr, &s.keyBridge);
        copyPad.OnIdle();
        EXPECT_GE(copy->mPitchCurve.HighLightIsThere(RootNoteEditor::Linker::kHighLightID), 0)
            << "a restored link is highlighted";
    }

    // A press while linked unlinks and takes the highlight away. The pad now sits at the linked point.
    s.Move(s.PadX(), s.pad.GetPadRect(0).MH());
    // The root has moved to the linked point, so the pad and its icon move too. The idle step
    // refreshes the icon's rect before it is clicked.
    s.pad.OnIdle();
    const IRECT moved = s.pad.mLinker.mIconRect;
    s.Click(moved.MW(), moved.MH());
    EXPECT_EQ(s.pad.mLinker.ButtonState(), State::kUnlinked);
    EXPECT_LT(pitch.HighLightIsThere(RootNoteEditor::Linker::kHighLightID), 0);
}

TEST(RootNotePad, RemovingTheLinkedPointFallsBackToTheLowest)
{
    PadScene s;
    BezierChain& pitch = s.osc->mPitchCurve;
    pitch.AddPoint(0.5, 0.5, 0.5, 0.5, false, false, true, {}, {}, true);
    // The link is set directly on the stored weak pointer, without going through the button.
    s.osc->mRootNote.LinkedPoint = pitch.Points[1];
    const double linked = s.pad.RootNote();
    // Deleting the point through the curve editor ends the link. The root falls back to the lowest
    // point, note 31, and the stored text carries no link index.
    s.curve->DeletePoint(pitch.Points[1].get(), true);
    ASSERT_EQ(pitch.Points.size(), 2u);
    EXPECT_NE(s.pad.RootNote(), linked);
    EXPECT_NEAR(s.pad.RootNote(), 31.0, 1e-9);
    EXPECT_EQ(s.osc->mDeviceToString().find("LinkIdx"), std::string::npos);
    s.pad.OnIdle();
    EXPECT_EQ(s.pad.mLinker.ButtonState(), RootNoteEditor::Linker::State::kUnlinked);
}

TEST(RootNotePad, ACurveThatOutlivesThePadIgnoresItsPressHandler)
{
    // This scene has the oscillator chain but no pad or keyboard.
    struct Scene : HeadlessEditor
    {
        OscillatorFixture chain;
    } s;
    s.chain.osc->mPitchCurve.Bridge = nullptr;
    CurveEditor curve(s.chain.osc->mPitchCurve);
    const IRECT rect(100.f, 100.f, 900.f, 400.f);
    curve.Construct(&s.hub, "OSC:BezierChain", -1, &rect, nullptr, nullptr, false, false);
    DataPixelBridge bridge;
    auto pad = std::make_unique<RootNoteEditor>();
    pad->Construct(&s.hub, "OSC:RootNoteAdjuster", s.chain.osc, nullptr, &curve, &bridge);
    // The pad is destroyed here while the curve editor it was built with lives on. The press below
    // goes through the curve with no pad behind it, and must leave both curve points in place.
    pad.reset();
    s.Open();
    curve.CurvePlane.Attach(s.graphics.get(), -1);
    const Point* end = s.chain.osc->mPitchCurve.Points.back().get();
    const float x = curve.Perc2PX(end->xperc), y = static_cast<float>(curve.PercToPY(end->yperc));
    s.Move(x, y);
    s.Press(x, y);
    s.Release(x, y);
    EXPECT_EQ(s.chain.osc->mPitchCurve.Points.size(), 2u);
}

TEST(RootNotePad, DrawsInThemeColoursAndFollowsAThemeChange)
{
    PadScene s;
    // The three theme colours are distinct: a blue panel, a red root note and a green highlight.
    // Each pixel check below can then tell which colour was drawn.
    s.colors["Devices.OSC.Panel"] = ZadrixColor(IColor(255, 20, 20, 90));
    s.colors["Devices.OSC.RootNote"] = ZadrixColor(IColor(255, 230, 40, 40));
    s.colors["Devices.OSC.RootNote.Highlight"] = ZadrixColor(IColor(255, 40, 230, 40));
    BezierChain& pitch = s.osc->mPitchCurve;
    s.osc->mRootNote.LinkedPoint = pitch.Points.back();
    s.pad.OnIdle();
    // Moving the pointer away keeps the pad collapsed for the first frame.
    s.Move(5.f, 5.f);
    s.Frame();

    const IRECT pad = s.pad.GetPadRect(0);
    const IRECT up = s.pad.UpArrowRect();
    // A point near the left edge and below the pad's middle lies on the panel body, away from the
    // arrows and the mark.
    const IColor body = s.Pixel(static_cast<int>(pad.L + 2.f), static_cast<int>(pad.MH() + 0.2f * pad.H()));
    EXPECT_GT(body.B, 60);
    EXPECT_LT(body.R, 40);
    const IColor arrow = s.Pixel(static_cast<int>(up.MW()), static_cast<int>(up.MH()));
    EXPECT_GT(arrow.R, 150) << "the arrows in the root-note colour";
    EXPECT_LT(arrow.G, 100);

    // The key under the root carries the mark; key 0 never does.
    const auto marked = [&s]
    {
        int found = -1;
        for (std::size_t i = 0; i < s.keyboard.Keys.size(); ++i)
            if (!IsUnsetColor(s.keyboard.Keys[i].Color)) found = static_cast<int>(i);
        return found;
    };
    // Note 31 is the root of the default curve, so key 31 carries the mark.
    EXPECT_EQ(marked(), 31);

    // The link mark of the collapsed pad, first red, then in the new colour of the theme.
    auto countInGap = [&](auto test)
    {
        int n = 0;
        const IRECT down = s.pad.DownArrowRect();
        // The link mark is looked for in the gap from 12 pixels below the root pixel to the top of
        // the down arrow.
        for (int y = static_cast<int>(s.pad.RootPixel()) + 12; y < static_cast<int>(down.T); ++y)
            for (int x = static_cast<int>(pad.L); x < static_cast<int>(pad.R); ++x)
                n += test(s.Pixel(x, y)) ? 1 : 0;
        return n;
    };
    const auto red = [](const IColor& c) { return c.R > 150 && c.G < 100; };
    const auto yellow = [](const IColor& c) { return c.R > 150 && c.G > 150 && c.B < 100; };
    EXPECT_GT(countInGap(red), 0);
    EXPECT_EQ(countInGap(yellow), 0);
    s.colors["Devices.OSC.RootNote"] = ZadrixColor(IColor(255, 230, 230, 40));
    // Changing the colour alone is not enough. The pad is repainted so the next frame draws the
    // mark in the new root-note colour.
    s.pad.mPad.RePaint(nullptr);
    s.Frame();
    EXPECT_GT(countInGap(yellow), 0);
    EXPECT_EQ(countInGap(red), 0);

    // The expanded pad with its link button and the root line under the pointer.
    s.Move(pad.MW(), s.pad.GetPadRect(0).MH() + 20.f);
    s.pad.OnIdle();
    s.Frame();
    // When this environment variable names a folder, the frame is saved there as a PNG for
    // inspection.
    if (const char* keep = std::getenv("PELVONAR_KEEP_SHOTS"))
        s.G().SaveBackBufferPNG((std::filesystem::path(keep) / "root_note_pad.png").c_str());
    // The root line runs right of the pad at the root pixel, and is drawn in the highlight colour
    // while the pad is expanded.
    const IColor line = s.Pixel(static_cast<int>(pad.R) + 10, static_cast<int>(s.pad.RootPixel()));
    EXPECT_GT(line.G, 150) << "the root line in the highlight colour";
}

} // namespace
} // namespace ZADRIX::test
