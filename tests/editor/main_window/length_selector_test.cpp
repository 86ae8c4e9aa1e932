// The work area's two length fields on a headless editor: drag steps, the pair's update at the
// next idle step, typed values and tempo changes.
#include "editor/main_window/length_selector.h"

#include <gtest/gtest.h>

#include "../../ui/headless_editor.h"
#include "plugin/engine/render_request.h"
#include "plugin/engine/sync_engine.h"
#include "state/instrument_settings.h"
#include "ui/text_entry_helper.h"

namespace ZADRIX::test
{
namespace
{

constexpr IRECT kMsField{20.f, 100.f, 220.f, 140.f};
constexpr IRECT kNoteField{20.f, 140.f, 220.f, 180.f};

// The host's set-up the fields' instance follows: 48 kHz at the processor's 120 beats per minute.
struct At48k : IPlugProcessor
{
    At48k() { mSampleRate = 48000.0; }
};

struct LengthSelectorTest : ::testing::Test
{
    LengthSelectorTest()
    {
        sync.SetProcessor(&processor, false);
        hub().Sync = &sync;
        hub().Globals = std::make_unique<HubGlobals>();
        hub().TextEntry = std::make_unique<TextEntryHelper>(&hub());
        store = ViewLoopLengths(sync.Timing(), 440.0);
        const IRECT pairRect(20.f, 80.f, 220.f, 180.f);
        pair.Construct(2, &hub(), "ViewLoop", -1, &pairRect, nullptr, nullptr, false);
        pair.Bind(store);
        ms().SelectorPlane.Layout->SetRect(kMsField, false);
        note().SelectorPlane.Layout->SetRect(kNoteField, false);
        pair.UpdateFunc = [this](SampleLengthSelector& s) { reported.push_back(s.Length->Length); };
        editor.Open();
        pair.Attach(editor.G(), -1);
    }
    Hub& hub() { return editor.hub; }
    SampleLengthSelector& ms() { return *pair.Selectors[0]; }
    SampleLengthSelector& note() { return *pair.Selectors[1]; }
    // A vertical drag of dy pixels on a field, released.
    void DragField(const IRECT& field, float dy)
    {
        const float x = field.MW(), y = field.MH();
        editor.Press(x, y);
        editor.Drag(x, y + dy / 2.f, 0.f, dy / 2.f);
        editor.Drag(x, y + dy, 0.f, dy / 2.f);
        editor.Release(x, y + dy);
    }

    At48k processor;
    SyncEngine sync;
    HeadlessEditor editor;
    ViewLoopLengths store;
    MultiSampleLengthSelector pair;
    std::vector<double> reported;
};

TEST_F(LengthSelectorTest, StartsAtASixteenthWithTheNoteFieldActive)
{
    EXPECT_EQ(note().Length->Text, "1 / 16");
    EXPECT_EQ(ms().Length->Text, "125.00 ms");
    EXPECT_TRUE(note().IsActive());
    EXPECT_FALSE(ms().IsActive());
}

TEST_F(LengthSelectorTest, DragStepsFollowTheTextUnit)
{
    // The text unit is 20 pixels at 1200 x 500; half steps round away from zero. Upwards
    // lengthens the note value, by doubling per step.
    struct Case
    {
        float dy;
        const char* text;
    } cases[] = {{-9.f, "1 / 16"}, {-10.f, "1 / 8"},  {-29.f, "1 / 8"},  {-30.f, "1 / 4"},
                 {10.f, "1 / 32"}, {-200.f, "8 / 1"}, {200.f, "1 / 128"}};
    for (const Case& c : cases)
    {
        store = ViewLoopLengths(sync.Timing(), 440.0);
        pair.Bind(store);
        DragField(kNoteField, c.dy);
        EXPECT_EQ(note().StepPixels, 20);
        EXPECT_EQ(note().Length->Text, c.text) << c.dy;
        EXPECT_TRUE(note().Changed) << "a finished drag always reports, " << c.dy;
        EXPECT_EQ(note().Edited, std::string(c.text) != "1 / 16") << c.dy;
        note().Changed = note().Edited = false;
    }
}

TEST_F(LengthSelectorTest, TheOtherFieldFollowsAtTheNextIdleStep)
{
    DragField(kNoteField, -10.f); // 1 / 8: 250 ms at 120 beats per minute
    EXPECT_EQ(ms().Length->Text, "125.00 ms") << "not during the drag";
    EXPECT_TRUE(reported.empty());
    pair.OnIdle(false);
    EXPECT_EQ(ms().Length->Text, "250.00 ms");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_DOUBLE_EQ(reported[0], 12000.0);
    EXPECT_TRUE(pair.TakeEdited());
    EXPECT_FALSE(pair.TakeEdited()) << "taken once";

    // The millisecond field, once dragged, becomes the active one: 1 ms per step with the
    // left button held.
    DragField(kMsField, -20.f);
    EXPECT_TRUE(ms().IsActive());
    EXPECT_EQ(ms().Length->Text, "251.00 ms");
    pair.OnIdle(false);
    EXPECT_EQ(store.Active, 0);
    EXPECT_DOUBLE_EQ(note().Length->Length, 48000.0 * 0.251);
}

TEST_F(LengthSelectorTest, AClickTypesAValue)
{
    editor.Press(kNoteField.MW(), kNoteField.MH());
    editor.Release(kNoteField.MW(), kNoteField.MH());
    TextEntryHelper& entry = *hub().TextEntry;
    ASSERT_TRUE(entry.IsOpen());
    entry.OnDone("fast"); // not a length
    EXPECT_EQ(note().Length->Text, "1 / 16");
    EXPECT_FALSE(note().Changed);
    entry.OnDone("1 / 4");
    EXPECT_EQ(note().Length->Text, "1 / 4");
    EXPECT_TRUE(note().Changed && note().Edited);
    pair.OnIdle(false);
    EXPECT_EQ(ms().Length->Text, "500.00 ms");
}

// An edit, typed or dragged, asks for the render at its length as it is made, so that an offline block
// that follows waits for it; the field holds the ask until the idle step takes it with the length.
// A typed text that is no length asks nothing.
TEST_F(LengthSelectorTest, AnEditAsksForTheRenderAtItsLength)
{
    LoadWait loads;
    RenderRequest request{loads};
    hub().Request = &request;
    DragField(kNoteField, -10.f);
    EXPECT_EQ(loads.AskedSoFar(), 1u);
    EXPECT_TRUE(note().Asked);
    editor.Press(kNoteField.MW(), kNoteField.MH());
    editor.Release(kNoteField.MW(), kNoteField.MH());
    TextEntryHelper& entry = *hub().TextEntry;
    ASSERT_TRUE(entry.IsOpen());
    entry.OnDone("fast");
    EXPECT_EQ(loads.AskedSoFar(), 1u) << "no length";
    entry.OnDone("1 / 4");
    EXPECT_EQ(loads.AskedSoFar(), 2u);
    RenderRequest::Hold taken;
    for (auto& selector : pair.Selectors)
        taken.Join(std::move(selector->Asked));
    EXPECT_TRUE(request.Holding());
    taken.LetGo();
    EXPECT_FALSE(request.Holding());
    hub().Request = nullptr;
}

TEST_F(LengthSelectorTest, ATempoChangeKeepsTheMusicalLength)
{
    sync.SamplesPerBeat = 48000.0; // 60 beats per minute
    pair.OnIdle(true);
    EXPECT_EQ(note().Length->Text, "1 / 16");
    EXPECT_EQ(ms().Length->Text, "250.00 ms");
    EXPECT_DOUBLE_EQ(store.ActiveLength().Length, 12000.0);
}

} // namespace
} // namespace ZADRIX::test
