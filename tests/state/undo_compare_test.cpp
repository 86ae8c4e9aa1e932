// Undo and redo per compare slot, and the slots A, B and C.
#include "state_rig.h"

#include <gtest/gtest.h>

namespace ZADRIX::test
{
namespace
{

// Copies each step's text, since History holds pointers and the cases compare contents.
std::vector<std::string> Steps(const UndoRedo& h)
{
    std::vector<std::string> steps;
    for (const auto& s : h.History)
        steps.push_back(*s);
    return steps;
}

TEST(UndoRedo, TheHistoryFollowsItsSteps)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> actions; // a text is recorded; "<" undoes, ">" redoes
        std::vector<std::string> history;
        int position;
        bool canUndo, canRedo;
    } cases[] = {
        {"one step", {"A"}, {"A"}, 0, false, false},
        {"the same text twice is one step", {"A", "A"}, {"A"}, 0, false, false},
        {"A, B, C, undo twice, D", {"A", "B", "C", "<", "<", "D"}, {"A", "D"}, 1, true, false},
        {"undo then redo", {"A", "B", "<", ">"}, {"A", "B"}, 1, true, false},
        {"undo at the first step stays", {"A", "B", "<", "<", "<"}, {"A", "B"}, 0, false, true},
        {"redo at the last step stays", {"A", ">", ">"}, {"A"}, 0, false, false},
        {"a new step after an undo equal to the current one", {"A", "B", "<", "A"}, {"A"}, 0, false, false},
    };
    // With A, B, C, two undos and then D, D replaces B and C from position 0, leaving {A, D} at
    // position 1. Adding A again after an undo to A drops B and adds nothing.
    for (const Case& c : cases)
    {
        UndoRedo h;
        for (const std::string& a : c.actions)
        {
            if (a == "<")
                h.StepBack();
            else if (a == ">")
                h.StepForward();
            else
                h.AddChange(a);
        }
        EXPECT_EQ(Steps(h), c.history) << c.name;
        EXPECT_EQ(h.Position, c.position) << c.name;
        EXPECT_EQ(h.CanUndo(), c.canUndo) << c.name;
        EXPECT_EQ(h.CanRedo(), c.canRedo) << c.name;
    }
}

// After 250 steps only the newest 100 remain, "150" to "249", with the position on the last.
TEST(UndoRedo, EachHistoryKeepsItsNewestHundredSteps)
{
    UndoRedo h;
    for (int i = 0; i < 250; ++i)
        h.AddChange(std::to_string(i));
    // Stops the test here, so front, back and the index below are never read from a history of the
    // wrong size.
    ASSERT_EQ(h.History.size(), 100u);
    EXPECT_EQ(*h.History.front(), "150");
    EXPECT_EQ(*h.History.back(), "249");
    EXPECT_EQ(h.Position, 99);
    // Undone all the way, the oldest kept step is where it ends.
    while (h.StepBack())
    {
    }
    EXPECT_EQ(h.Position, 0);
    EXPECT_EQ(*h.History[0], "150");
}

// An instance whose sound is a number in the gain of its one device.
struct Sound
{
    explicit Sound(StateRig& r) : rig(r) {}
    // A user change the idle step records.
    void Edit(int gain)
    {
        // Replaces the chain's text directly, then records it as a step, as an idle pass would
        // after a user edit.
        rig.chain.Devices = "<QX-OSC><DSP-Gain>" + std::to_string(gain) + "</DSP-Gain></QX-OSC>";
        rig.state.AddUndoState(nullptr);
    }
    int Gain() const { return std::stoi(*ValueOf(rig.chain.Devices, "DSP-Gain")); }
    StateRig& rig;
};

TEST(UndoRedo, UndoLoadsTheStepBeforeAndRedoTheOneAfter)
{
    StateRig rig;
    // Loads the initial state before the edits, so the first undo has a step below the three edits
    // to return to.
    rig.state.ResetToInit(); // the instance's first load, as its first idle step makes it
    Sound sound(rig);
    sound.Edit(1);
    sound.Edit(2);
    sound.Edit(3);
    // An undo takes effect only after the previous state has been rendered, so the first undo
    // needs this call.
    rig.state.RenderFinished();
    const std::string interfaceBefore = rig.state.SaveState(kInterfaceText);

    rig.state.Undo();
    EXPECT_EQ(sound.Gain(), 2);
    // Nothing happens until the undone state has been rendered.
    rig.state.Undo();
    EXPECT_EQ(sound.Gain(), 2);
    rig.state.RenderFinished();
    rig.state.Undo();
    EXPECT_EQ(sound.Gain(), 1);
    rig.state.RenderFinished();
    rig.state.Redo();
    EXPECT_EQ(sound.Gain(), 2);
    EXPECT_TRUE(rig.state.CanUndo());
    EXPECT_TRUE(rig.state.CanRedo());
    // Undo restores only the work state; interface settings keep their values.
    EXPECT_EQ(rig.state.SaveState(kInterfaceText), interfaceBefore);
    // The active slot mirrors the undone state.
    EXPECT_EQ(rig.state.ComparePanel.Slot(0).SlotText, rig.state.SaveState(kWorkStateText));
}

TEST(CompareSlots, EachSlotHasItsOwnStateAndHistory)
{
    StateRig rig;
    Sound sound(rig);
    sound.Edit(1);
    sound.Edit(2);
    // A copy, so slot A's steps and position can be checked after B has been edited and undone.
    const UndoRedo historyA = rig.state.UndoRedoSlots[0];

    rig.state.SelectCompareSlot(1); // B has never held a state: it starts from A's
    EXPECT_EQ(rig.state.ComparePanel.CurrentIndex, 1);
    EXPECT_EQ(sound.Gain(), 2);
    sound.Edit(7);
    sound.Edit(8);
    rig.state.RenderFinished();
    rig.state.Undo();
    EXPECT_EQ(sound.Gain(), 7);
    // B's edits and undo leave A's history untouched.
    EXPECT_EQ(Steps(rig.state.UndoRedoSlots[0]), Steps(historyA));
    EXPECT_EQ(rig.state.UndoRedoSlots[0].Position, historyA.Position);

    rig.state.RenderFinished();
    rig.state.SelectCompareSlot(0);
    EXPECT_EQ(sound.Gain(), 2);
    rig.state.RenderFinished();
    rig.state.SelectCompareSlot(1);
    EXPECT_EQ(sound.Gain(), 7);
}

TEST(CompareSlots, CopyPutsTheActiveStateIntoAnotherSlotAndItsHistory)
{
    StateRig rig;
    Sound sound(rig);
    sound.Edit(4);
    const std::string before = rig.state.PublishedText();

    // Copying to slot C leaves the active slot on A.
    rig.state.CopyToCompareSlot(2);
    EXPECT_EQ(rig.state.ComparePanel.CurrentIndex, 0);
    EXPECT_EQ(rig.state.ComparePanel.Slot(2).SlotText, rig.state.ComparePanel.Slot(0).SlotText);
    // The target slot's history restarts with the copied state as its one step.
    ASSERT_EQ(rig.state.UndoRedoSlots[2].History.size(), 1u);
    EXPECT_EQ(*rig.state.UndoRedoSlots[2].History.back(), rig.state.ComparePanel.Slot(0).SlotText);
    const std::string published = rig.state.PublishedText();
    EXPECT_NE(published, before);
    // The published text carries slot C's state under StateC.
    EXPECT_EQ(ValueOf(published, "StateC"), rig.state.ComparePanel.Slot(0).SlotText);
}

TEST(CompareSlots, SelectingAnEmptySlotKeepsTheSound)
{
    StateRig rig;
    // A device and a switched-on envelope, recorded as a step, so the test can see whether they
    // survive.
    rig.chain.Devices = "<QX-SAT>keep</QX-SAT>";
    rig.envelope.SetOnOff(true);
    rig.state.AddUndoState(nullptr);
    const std::string work = rig.state.SaveState(kWorkStateText);
    const int loadsBefore = rig.chain.Loads;

    // Slot C has never held a state, so it takes the current one. The chain is loaded once more
    // from that same text, and the slot's history starts with one step.
    rig.state.SelectCompareSlot(2);
    EXPECT_EQ(rig.state.SaveState(kWorkStateText), work);
    EXPECT_TRUE(rig.envelope.IsOnRequested());
    EXPECT_EQ(rig.chain.Devices, "<QX-SAT>keep</QX-SAT>");
    EXPECT_EQ(rig.chain.Loads, loadsBefore + 1);
    EXPECT_EQ(rig.state.UndoRedoSlots[2].History.size(), 1u);
}

TEST(CompareSlots, SlotIndicesOutsideTheSlotsAreRefused)
{
    StateRig rig;
    const std::string before = rig.state.PublishedText();
    // Indices below 0 and from 3 up lie outside slots A to C.
    for (int slot : {-1, 3, 7})
    {
        rig.state.AddUndoState(&slot);
        rig.state.SelectCompareSlot(slot);
        rig.state.CopyToCompareSlot(slot);
    }
    // None of the three calls moved the active slot or changed the published text.
    EXPECT_EQ(rig.state.ComparePanel.CurrentIndex, 0);
    EXPECT_EQ(rig.state.PublishedText(), before);
}

} // namespace
} // namespace ZADRIX::test
