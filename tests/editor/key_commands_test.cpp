// The main window's key commands: the decision as a table, and what they do to the main chain and
// the preset browser.
#include <gtest/gtest.h>

#include <cstdlib>

#include "browser/browser_settle.h"
#include "devices/chain/device_manager_editor.h"
#include "editor/key_commands.h"
#include "support/pelvonar_rig.h"
#include "support/temp_folder.h"

namespace ZADRIX::Testing
{
namespace
{

// DecideKeyCommand maps a key code and three flags (command key held, options page open, a device
// selected) to one command and whether the key counts as used. The rows trace each condition: the
// Delete row gives Delete with a selection and None without one, and the Copy code gives Copy only
// when both the command key and a selection are present. The MoveSelection code is used in both of
// its rows, with all flags off and with the options page and a selection on.
TEST(KeyCommands, DecisionTable)
{
    struct Case
    {
        int vk;
        bool command, options, selection;
        KeyCommand expect;
        // Used is what the key handler reports; a used key is one the host should not act on as
        // well.
        bool used;
    };
    const Case cases[] = {
        {17, true, true, true, KeyCommand::None, false},            // Control alone
        {38, false, true, false, KeyCommand::PreviousPreset, true}, // arrows with the options page open
        {40, false, true, false, KeyCommand::NextPreset, true},
        {38, false, false, true, KeyCommand::None, false}, // ... and only then
        {40, true, false, true, KeyCommand::None, false},
        {46, false, false, true, KeyCommand::Delete, true},
        {46, false, false, false, KeyCommand::None, false},
        {67, true, false, true, KeyCommand::Copy, true},
        {67, false, false, true, KeyCommand::None, false}, // letters need the command key
        {67, true, false, false, KeyCommand::None, false}, // ... and a selected device
        {88, true, false, true, KeyCommand::Cut, true},
        {86, true, false, true, KeyCommand::Paste, true},
        {86, true, false, false, KeyCommand::None, false},
        {68, true, false, true, KeyCommand::Duplicate, true}, // used, so the host does not act too
        {9, false, false, false, KeyCommand::MoveSelection, true},
        {9, false, true, true, KeyCommand::MoveSelection, true},
        {65, true, false, true, KeyCommand::None, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vk);
        const KeyDecision d = DecideKeyCommand(c.vk, c.command, c.options, c.selection);
        EXPECT_EQ(d.Command, c.expect);
        EXPECT_EQ(d.Used, c.used);
    }
}

// NextPinned gets the pinned devices in order, the selected one and shift. MoveRow asks for the
// row wrap instead, and Select is an index into the pinned list, -1 for no change. With two pinned
// and a selected, forward gives 1 and b wraps to 0. Backwards from a gives the last index: 1 of
// two, 2 of three. One pin that is itself selected, or none at all, gives MoveRow; a selected
// device outside the pins gives neither.
TEST(KeyCommands, TabOverPinnedDevices)
{
    // Only the addresses of a, b and c matter: the cases differ by which address is pinned and
    // which is selected.
    int a = 0, b = 0, c = 0;
    const std::vector<int*> none, one{&a}, two{&a, &b}, three{&a, &b, &c};
    struct Case
    {
        const std::vector<int*>* pinned;
        const int* selected;
        bool shift;
        bool moveRow;
        int select;
    };
    const Case cases[] = {
        {&none, &a, false, true, -1},      {&one, &a, false, true, -1},
        {&one, &b, false, false, -1},      {&two, &a, false, false, 1},
        {&two, &b, false, false, 0},       {&two, &a, true, false, 1},
        {&three, &a, true, false, 2},      {&three, &c, false, false, 0},
        {&two, nullptr, false, false, -1}, // nothing selected: nothing changes
    };
    for (const Case& k : cases)
    {
        const TabStep step = NextPinned(*k.pinned, k.selected, k.shift);
        EXPECT_EQ(step.MoveRow, k.moveRow);
        EXPECT_EQ(step.Select, k.select);
    }
}

// Keys reach the main instance through the hub's key handler, as a host key press would, with no
// window open.
struct KeysOnTheChain : ::testing::Test
{
    // The first idle pass loads the initial sound; the tests start from an empty chain after it.
    void SetUp() override
    {
        Main().OnIdle();
        Chain().DeleteAllDevices();
    }
    ZadrixPelvonar& Main() { return rig.Main(); }
    DeviceManager& Chain() { return Main().MainChain; }
    bool Key(int vk, bool command = false, bool shift = false)
    {
        // The graphics and position are left empty; only the key code, shift and command flags are
        // passed.
        return Main().HubPtr->OnKeyPressFunc(nullptr, 0.f, 0.f, IKeyPress("", vk, shift, command));
    }
    PelvonarDevice* Add(PelvonarDevice::Type type)
    {
        // Position -1 appends: Types lists the devices in the order they were added.
        return Chain().AddDeviceOfType(type, -1, nullptr, false);
    }
    std::vector<PelvonarDevice::Type> Types()
    {
        std::vector<PelvonarDevice::Type> types;
        for (PelvonarDevice* d : Chain().GetAllDevices())
            types.push_back(d->mType);
        return types;
    }
    // Members are built in declaration order, so the own home folder exists before the rig and is
    // removed after it.
    test::OwnHome home{"pelvonar_keys"};
    PelvonarRig rig{Hosting::kUnhosted};
};

TEST_F(KeysOnTheChain, CommandsActOnTheSelectedDevice)
{
    // With an empty chain nothing is selected, so the key is reported as unused.
    EXPECT_FALSE(Key(86, true)) << "nothing selected: Control-V does nothing";
    PelvonarDevice* envelope = Add(PelvonarDevice::kEnvelope);
    Add(PelvonarDevice::kSaturator);
    Chain().SelectDevice(envelope, true, true);
    ASSERT_EQ(Chain().GetSelectedDevice(), envelope);

    // The key reports itself used at once; the chain is compared only after the next idle pass.
    EXPECT_TRUE(Key(68, true)) << "Control-D";
    Main().OnIdle();
    EXPECT_EQ(Types(), (std::vector<PelvonarDevice::Type>{
                           PelvonarDevice::kEnvelope, PelvonarDevice::kEnvelope, PelvonarDevice::kSaturator}))
        << "duplicated right after itself";

    EXPECT_FALSE(Key(67)) << "C without the command key";
    // The envelope is selected again before the delete, which leaves one envelope in front of the
    // saturator.
    Chain().SelectDevice(envelope, true, true);
    EXPECT_TRUE(Key(46));
    Main().OnIdle();
    EXPECT_EQ(Types(),
              (std::vector<PelvonarDevice::Type>{PelvonarDevice::kEnvelope, PelvonarDevice::kSaturator}));
}

TEST_F(KeysOnTheChain, TabCyclesThePinnedDevicesOrWrapsTheRows)
{
    PelvonarDevice* a = Add(PelvonarDevice::kEnvelope);
    PelvonarDevice* b = Add(PelvonarDevice::kSaturator);
    PelvonarDevice* c = Add(PelvonarDevice::kClipper);
    // c is the last device and nothing is pinned, so Tab takes the row wrap back to a.
    Chain().SelectDevice(c, true, true);
    EXPECT_TRUE(Key(9));
    EXPECT_EQ(Chain().GetSelectedDevice(), a) << "no pins: the last row wraps to the first";

    // With a selected and a and b pinned, Tab steps a to b, then wraps b to a; shift from a goes
    // backwards to b, as in the table's row for two pins with shift.
    a->mIsPinned = true;
    b->mIsPinned = true;
    EXPECT_TRUE(Key(9));
    EXPECT_EQ(Chain().GetSelectedDevice(), b);
    EXPECT_TRUE(Key(9));
    EXPECT_EQ(Chain().GetSelectedDevice(), a);
    EXPECT_TRUE(Key(9, false, true));
    EXPECT_EQ(Chain().GetSelectedDevice(), b) << "shift goes the other way";
}

// The arrows step through the preset browser's list while the options page is open: the next idle
// pass loads the row the key selected and, while the browser plays on select, the sound is played
// once its render is done.
struct ArrowsOnTheOptionsPage : ::testing::Test
{
    // The browser is settled by idle passes and then the main chain, so the tests start with the
    // list filled and no load pending.
    void SetUp() override
    {
        graphics = OpenMainWindow(rig);
        Main().SetShowOptions(true);
        test::Settle(Presets().Browser, [this] { Main().OnIdle(); });
        ASSERT_TRUE(rig.SettleMainChain());
    }
    ZadrixPelvonar& Main() { return rig.Main(); }
    PresetManager& Presets() { return Main().Presets; }
    bool Key(int vk)
    {
        return Main().HubPtr->OnKeyPressFunc(nullptr, 0.f, 0.f, IKeyPress("", vk, false, false));
    }
    std::string Selected()
    {
        const FileBrowser::FileItem* row = Presets().Browser.GetSelected();
        return row ? row->Name : std::string("none");
    }
    test::OwnHome home{"pelvonar_preset_keys"};
    PelvonarRig rig{Hosting::kUnhosted};
    std::unique_ptr<IGraphics> graphics;
};

TEST_F(ArrowsOnTheOptionsPage, SelectLoadAndAuditionTheNextOrPreviousPreset)
{
    struct Step
    {
        int vk;
        const char* selected;
    };
    // Nothing selected: either arrow starts at the first row.
    const Step steps[] = {{40, "808"}, {40, "acoustic 01"}, {40, "acoustic 02"}, {38, "acoustic 01"}};
    // Both rounds reset the table's selection and run an idle pass, so the first down arrow starts
    // again at the first row, 808.
    for (const bool playOnSelect : {true, false})
    {
        SCOPED_TRACE(playOnSelect ? "playing on select" : "silent");
        Presets().Browser.SpeakerButton.SetActiveState(playOnSelect ? 1 : 0);
        Presets().Browser.FileTable.ResetSelection();
        Main().OnIdle();
        for (const Step& step : steps)
        {
            SCOPED_TRACE(step.selected);
            // Cleared before each key, so the check below sees only the retrigger this step
            // caused.
            Main().Engine.RetriggerRequested.store(false);
            EXPECT_TRUE(Key(step.vk));
            EXPECT_EQ(Selected(), step.selected);
            // The audition request is set when the key is pressed; the retrigger follows only once
            // the settled chain has loaded the selected preset.
            EXPECT_EQ(Presets().AuditionRequested, playOnSelect);
            ASSERT_TRUE(rig.SettleMainChain());
            EXPECT_EQ(Presets().Work.GetName(), step.selected);
            EXPECT_EQ(Main().Engine.RetriggerRequested.load(), playOnSelect);
        }
    }

    // Once the page is closed the key is unused, and the selection stays at the last step's row
    // even after an idle pass.
    Main().SetShowOptions(false);
    EXPECT_FALSE(Key(40)) << "closed: the host may use the key";
    Main().OnIdle();
    EXPECT_EQ(Selected(), "acoustic 01");
}

} // namespace
} // namespace ZADRIX::Testing
