// The published text a host save takes, and the host's load of it.
#include "state_rig.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ZADRIX::test
{
namespace
{

// Builds a minimal work-state text, a note envelope switched on plus a devices element wrapping
// the given text, which the host-load cases place inside a slot element such as StateA or StateB.
std::string WithDevices(const std::string& devices)
{
    return "<NoteEnvelope><IsOn>1</IsOn></NoteEnvelope><QX-Devices>" + devices + "</QX-Devices>";
}

TEST(Publishing, ThePublishedTextCarriesTheSlotsTheWorkStateAndTheInterface)
{
    StateRig rig;
    rig.chain.Devices = "<QX-SAT>1</QX-SAT>";
    // The undo step records the current work state, so slot A's published text can be compared
    // with SaveState(kWorkStateText) below.
    rig.state.AddUndoState(nullptr);
    const std::string text = rig.state.PublishedText();
    // The expected order is the compare slot index, the sample library, the three slots, the work
    // state's own elements and, last, the interface.
    EXPECT_EQ(
        TopLevelTags(text),
        (std::vector<std::string>{"CompareSlot", "SampleLibrary", "StateA", "StateB", "StateC", "WorkPreset",
                                  "RootNote", "DrawAdjusterMaster", "ViewLoopLength", "UseGlobalPhase",
                                  "GPhaseStartPerc", "GPhaseStartInverted", "NoteEnvelope", "QX-Devices",
                                  "WaveDesignerEditState", "CDC-ViewPort", "WTD-ViewPort", "PlugInterface"}));
    EXPECT_EQ(ValueOf(text, "CompareSlot"), "0");
    EXPECT_EQ(ValueOf(text, "StateA"), rig.state.SaveState(kWorkStateText));
    EXPECT_EQ(ValueOf(text, "PlugInterface"), rig.state.SaveState(kInterfaceText));
}

TEST(Publishing, OnlyAChangePublishesAndTellsTheHost)
{
    StateRig rig;
    const std::string first = rig.state.PublishedText();
    // Clearing the log makes DirtyMarks count only the marks made by the publishes that follow.
    rig.plug.Log.clear();

    // An option switched twice leaves the interface text as it was: nothing to publish.
    rig.settings.InvertZoom = true;
    // Switching the option on and back leaves the interface text as it was, so the publish finds
    // nothing different and the host is told nothing.
    rig.settings.InvertZoom = false;
    rig.state.PublishStateCache(true);
    EXPECT_EQ(rig.state.PublishedText(), first);
    EXPECT_EQ(rig.plug.DirtyMarks(), 0);

    rig.settings.InvertZoom = true;
    rig.state.PublishStateCache(true);
    // The interface text is itself element text, so the option is read by nesting ValueOf inside
    // the PlugInterface element's value.
    EXPECT_EQ(ValueOf(*ValueOf(rig.state.PublishedText(), "PlugInterface"), "InvertZoom"), "1");
    EXPECT_EQ(rig.plug.DirtyMarks(), 1);
    // A save with nothing published since takes the same text again.
    EXPECT_EQ(rig.state.PublishedText(), rig.state.PublishedText());
}

TEST(Publishing, TheIdleStepPublishesTheDrawAdjusterAndThePresetRecord)
{
    struct Case
    {
        const char* name;
        // Each case applies one change before the idle step, and published says whether that step
        // must both change the text and mark the host dirty exactly once.
        std::function<void(StateRig&)> change;
        bool published;
    } cases[] = {
        {"nothing", [](StateRig&) {}, false},
        {"a toggled draw adjuster",
         [](StateRig& r)
         {
             r.settings.DrawAdjusterMaster.ModeA = false;
             // Toggled marks the draw adjuster as changed, and the idle step must clear it in
             // every case, including those that publish nothing.
             r.settings.DrawAdjusterMaster.Toggled = true;
         },
         true},
        {"a changed preset record", [](StateRig& r) { r.settings.WorkPresetRecord = "<Path>/p</Path>"; },
         true},
        {"the note envelope switched by the user",
         [](StateRig& r)
         {
             // The user's switch is imitated by flipping the requested on/off state, marking the
             // envelope changed and asking it to publish.
             r.envelope.SetOnOff(!r.envelope.IsOnRequested());
             r.envelope.MarkStateChanged();
             r.envelope.RequestPublish();
         },
         true},
    };
    for (const Case& c : cases)
    {
        // A fresh rig for each case keeps one case's publish from becoming the next case's
        // baseline.
        StateRig rig;
        const std::string before = rig.state.PublishedText();
        rig.plug.Log.clear();
        c.change(rig);
        rig.state.OnIdleEnd();
        EXPECT_EQ(rig.state.PublishedText() != before, c.published) << c.name;
        EXPECT_EQ(rig.plug.DirtyMarks(), c.published ? 1 : 0) << c.name;
        EXPECT_FALSE(rig.settings.DrawAdjusterMaster.Toggled) << c.name;
    }
}

TEST(Publishing, ASlotSwitchAloneIsPublishedWithItsIndex)
{
    StateRig rig;
    rig.state.CopyToCompareSlot(1);
    rig.state.SelectCompareSlot(1);
    // Slot indices count from zero, so the second slot is published as "1".
    EXPECT_EQ(ValueOf(rig.state.PublishedText(), "CompareSlot"), "1");
}

TEST(Publishing, TheLibraryHoldsTheSamplesTheSoundOrASlotUses)
{
    StateRig rig;
    const std::string inSlotB = AddSample(rig.samples, 64, 0.1);
    const std::string inSound = AddSample(rig.samples, 64, 0.2);
    const std::string unused = AddSample(rig.samples, 64, 0.3);
    rig.chain.Devices = "<QX-SMPLR>" + inSlotB + "</QX-SMPLR>";
    // Slot B keeps the chain naming the first sample; the chain then names the second, and the
    // undo step records it as the current work state.
    rig.state.CopyToCompareSlot(1);
    rig.chain.Devices = "<QX-SMPLR>" + inSound + "</QX-SMPLR>";
    rig.state.AddUndoState(nullptr);

    const std::string library = *ValueOf(rig.state.PublishedText(), "SampleLibrary");
    EXPECT_NE(library.find(inSlotB), std::string::npos);
    EXPECT_NE(library.find(inSound), std::string::npos);
    EXPECT_EQ(library.find(unused), std::string::npos);
    // The unused sample is left out of the published library but is still held by the instance, so
    // publishing filters the library without removing samples.
    EXPECT_EQ(rig.samples.Samples.size(), 3u);
}

// The samples the compare slots name are matched against the library in one scan of each slot and
// one lookup of each sample not in use: what the match took is the slots' bytes and those samples, at
// any number of samples, never their product. Two slots name samples, one of them also the sample in
// use, which is not looked up.
TEST(Publishing, TheSlotsNamesAreMatchedInOneScanOfEachSlotAndOneLookupOfEachSampleNotInUse)
{
    struct Case
    {
        const char* name;
        int named;   // samples only a slot names, in turn slot B's and slot C's
        int unnamed; // samples nothing names
    };
    // For 60 samples, the 40 named ones alternate between slot B and slot C, 20 each, and 20 are
    // named by nothing; the 120-sample case doubles both counts.
    const Case cases[] = {{"60 samples", 40, 20}, {"120 samples", 80, 40}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StateRig rig;
        const std::string inUse = AddSample(rig.samples, 4, 0.01);
        rig.chain.Devices = "<QX-SMPLR>" + inUse + "</QX-SMPLR>";
        std::set<std::string> referenced{inUse};
        // Slot B also names the sample in use, which belongs in the referenced set but must not
        // count as a lookup.
        std::string slotB = "<QX-SMPLR>" + inUse + "</QX-SMPLR>", slotC;
        for (int i = 0; i < c.named + c.unnamed; ++i)
        {
            const std::string id = AddSample(rig.samples, 4, 0.02 + 0.01 * i);
            // Samples from index c.named onward go into the library, but no slot names them.
            if (i >= c.named) continue;
            (i % 2 == 0 ? slotB : slotC) += "<QX-SMPLR>" + id + "</QX-SMPLR>";
            referenced.insert(id);
        }
        rig.state.ComparePanel.Slot(1).SlotText = slotB;
        rig.state.ComparePanel.Slot(2).SlotText = slotC;
        std::size_t slotBytes = 0;
        // Every slot's bytes are summed, slot A included, because the expected cost is one scan of
        // each slot.
        for (int slot = 0; slot < rig.state.ComparePanel.StateCount; ++slot)
            slotBytes += rig.state.ComparePanel.Slot(slot).SlotText.size();

        SampleNameMatchCost cost;
        EXPECT_EQ(rig.state.GetReferencedSampleIDs(&cost), referenced);
        EXPECT_EQ(cost.BytesScanned, slotBytes) << "each slot scanned once";
        // For 60 samples the lookups must fall between 40 and 60, which grows with the sample
        // count and not with sample count times slot bytes.
        EXPECT_GE(cost.Lookups, static_cast<std::size_t>(c.named))
            << "the samples only a slot names are looked up";
        EXPECT_LE(cost.Lookups, static_cast<std::size_t>(c.named + c.unnamed))
            << "each sample not in use looked up once at most";
    }
}

// ---- the host's load

TEST(HostLoad, ThePublishedTextLoadsIntoAFreshInstanceAsItWas)
{
    StateRig a;
    a.chain.Devices = "<QX-OSC>a</QX-OSC>";
    const std::string sample = AddSample(a.samples, 128, 0.7);
    a.state.AddUndoState(nullptr);
    a.state.CopyToCompareSlot(2);
    a.state.SelectCompareSlot(2);
    // After slot 2 is selected, the chain changes again, so the published text's current slot
    // carries the sampler and the changed grid option.
    a.chain.Devices = "<QX-OSC>c</QX-OSC><QX-SMPLR>" + sample + "</QX-SMPLR>";
    a.settings.ShowGrid = false;
    a.state.AddUndoState(nullptr);
    const std::string published = a.state.PublishedText();

    StateRig b;
    b.state.LoadHostState(published, true);
    EXPECT_EQ(b.state.ComparePanel.CurrentIndex, 2);
    EXPECT_EQ(b.chain.Devices, "<QX-OSC>c</QX-OSC><QX-SMPLR>" + sample + "</QX-SMPLR>");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(b.state.ComparePanel.Slot(i).SlotText, a.state.ComparePanel.Slot(i).SlotText) << i;
    EXPECT_FALSE(b.settings.ShowGrid);
    // Publishing again from the loaded instance gives back the same text, so the load leaves
    // nothing out.
    EXPECT_EQ(b.state.PublishedText(), published);
}

TEST(HostLoad, OnlySamplesASlotOrTheInterfaceRefersToComeIn)
{
    const std::string id = std::string(64, 'a'), other = std::string(64, 'b');
    // Builds one sample's text in a throwaway library, then either swaps the 64 characters at its
    // generated identifier for uniqueID or, when uniqueID is empty, removes the identifier
    // element.
    auto sample = [](const std::string& uniqueID, double seed)
    {
        SampleLibrary lib;
        AddSample(lib, 32, seed);
        std::string text = lib.SampleToString(lib.Samples[0].get());
        const size_t at = text.find(lib.Samples[0]->UniqueID);
        return uniqueID.empty()
                   ? StringReplace(text, "<UniqueID>" + lib.Samples[0]->UniqueID + "</UniqueID>", "")
                   : text.replace(at, 64, uniqueID);
    };
    struct Case
    {
        const char* name;
        std::string text;
        size_t samples; // in the library afterwards
    } cases[] = {
        {"used by slot B while A is loaded",
         "<CompareSlot>0</CompareSlot><SampleLibrary>" + sample(id, 0.1) + "</SampleLibrary><StateA>" +
             WithDevices("") + "</StateA><StateB>" + WithDevices("<QX-SMPLR>" + id + "</QX-SMPLR>") +
             "</StateB>",
         1},
        {"used by no slot",
         "<SampleLibrary>" + sample(other, 0.2) + "</SampleLibrary><StateA>" + WithDevices("") + "</StateA>",
         0},
        {"without an identifier",
         "<SampleLibrary>" + sample("", 0.3) + "</SampleLibrary><StateA>" + WithDevices("") + "</StateA>", 0},
        {"no library element", "<StateA>" + WithDevices("<QX-SMPLR>" + id + "</QX-SMPLR>") + "</StateA>", 0},
    };
    // A sample is kept only when some slot's devices name its identifier, even a slot that is not
    // loaded, as in the first case, where slot B names it and slot A is loaded.
    for (const Case& c : cases)
    {
        StateRig rig;
        rig.state.LoadHostState(c.text, true);
        EXPECT_EQ(rig.samples.Samples.size(), c.samples) << c.name;
    }
}

TEST(HostLoad, ASlotIndexThatIsNotASlotSelectsTheFirst)
{
    // These values are out of range, non-numeric, negative, huge, NaN or empty; each must select
    // slot 0 and load StateA's devices.
    for (const char* slot : {"7", "x", "-1", "2.9e99", "nan", ""})
    {
        StateRig rig;
        rig.state.LoadHostState(std::string("<CompareSlot>") + slot + "</CompareSlot><StateA>" +
                                    WithDevices("<QX-EQ>a</QX-EQ>") + "</StateA><StateB>" +
                                    WithDevices("<QX-EQ>b</QX-EQ>") + "</StateB>",
                                true);
        EXPECT_EQ(rig.state.ComparePanel.CurrentIndex, 0) << slot;
        EXPECT_EQ(rig.chain.Devices, "<QX-EQ>a</QX-EQ>") << slot;
    }
}

TEST(HostLoad, ALoadThatFailsLeavesTheInstrumentAsItWas)
{
    StateRig rig;
    rig.chain.Devices = "<QX-SAT>before</QX-SAT>";
    rig.settings.ShowGrid = false;
    rig.state.AddUndoState(nullptr);
    const std::string before = rig.Whole();
    const std::string slotBefore = rig.state.ComparePanel.Slot(1).SlotText;
    // The hook throws on the first load only, so that load fails partway and the later load shows
    // that the instance still works.
    bool failNext = true;
    rig.chain.BeforeLoad = [&]
    {
        if (failNext)
        {
            failNext = false;
            throw std::runtime_error("device text");
        }
    };
    // Had it gone through, this text would have selected slot 1, replaced slot B's devices and
    // turned the grid on; none of these may remain.
    rig.state.LoadHostState("<CompareSlot>1</CompareSlot><StateB>" + WithDevices("<QX-EQ>new</QX-EQ>") +
                                "</StateB><PlugInterface><ShowGrid>1</ShowGrid></PlugInterface>",
                            true);
    // The whole saved text is compared, so any partly applied element would show up here.
    EXPECT_EQ(rig.Whole(), before);
    EXPECT_EQ(rig.state.ComparePanel.CurrentIndex, 0);
    EXPECT_EQ(rig.state.ComparePanel.Slot(1).SlotText, slotBefore);
    // Still usable: the next load goes through.
    rig.state.LoadHostState("<StateA>" + WithDevices("<QX-EQ>next</QX-EQ>") + "</StateA>", true);
    EXPECT_EQ(rig.chain.Devices, "<QX-EQ>next</QX-EQ>");
}

TEST(HostLoad, AHostLoadIsAnUndoStepOfTheLoadedSlot)
{
    StateRig rig;
    rig.state.LoadHostState(
        "<CompareSlot>1</CompareSlot><StateB>" + WithDevices("<QX-EQ>b</QX-EQ>") + "</StateB>", true);
    ASSERT_FALSE(rig.state.UndoRedoSlots[1].History.empty());
    // The last entry of the loaded slot's history, slot 1 here, equals the work state now in
    // effect.
    EXPECT_EQ(*rig.state.UndoRedoSlots[1].History.back(), rig.state.SaveState(kWorkStateText));
}

} // namespace
} // namespace ZADRIX::test
