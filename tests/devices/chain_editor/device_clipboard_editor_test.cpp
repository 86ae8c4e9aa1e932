// The device clipboard: the file a copy writes, the clipboard test by the file's name, where a
// paste puts the device, the paste button's refresh, a paste into another instance, and the
// removal of old clipboard folders.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "../../support/child_process.h"
#include "../../support/temp_folder.h"
#include "clipboard_fixture.h"
#include "editor_fixture.h"
#include "foundation/clipboard.h"
#include "foundation/files.h"
#include "ui/notice.h"

namespace ZADRIX::test
{
namespace
{

namespace fs = std::filesystem;

// Only the exact tag with the exact extension gives a device type; every other name, and a path
// with no file behind it, gives 0 whatever the file holds.
TEST(DeviceClipboard, TheTestGoesByTheFilesNameAlone)
{
    struct Case
    {
        const char* name;
        bool exists;
        int type;
    };
    const Case cases[] = {
        {"QX-EQ.PelvonarDevice", true, PelvonarDevice::kEQ},
        {"QX-FILT.PelvonarDevice", true, PelvonarDevice::kFilter},
        {"QX-EQ.pelvonardevice", true, 0},  // the extension's case counts
        {"qx-eq.PelvonarDevice", true, 0},  // so does the tag's
        {"QX-EQX.PelvonarDevice", true, 0}, // not a tag
        {".PelvonarDevice", true, 0},
        {"QX-EQ.zdxwt", true, 0},
        {"QX-EQ.PelvonarDevice.bak", true, 0},
        {"QX-EQ.PelvonarDevice", false, 0}, // gone
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh fixture, and so an empty pasteboard, for each case.
        ClipboardFixture f;
        // The content plays no part: even a file without a device passes by its name.
        if (c.exists)
            f.Offer(c.name, "no device here");
        else
            f.Install((f.files / c.name).string());
        EXPECT_EQ(f.main.mEditor->DeviceInClipBoard(), c.type);
    }
    // With nothing offered at all the result is 0 as well.
    ClipboardFixture f;
    EXPECT_EQ(f.main.mEditor->DeviceInClipBoard(), 0) << "an empty pasteboard";
}

TEST(DeviceClipboard, ACopyWritesTheDeviceWithItsChildrenIntoANewFolderEachTime)
{
    ClipboardFixture f;
    PelvonarDevice* osc = f.Add<PelvonarDevice::kOscillator>();
    // The envelope is added as the oscillator's child, so the copy must carry it.
    f.Add<PelvonarDevice::kEnvelope>(osc);
    f.main.mEditor->CopyDeviceToClipBoard(osc);
    const fs::path first = f.pasteboard->Path;
    ASSERT_FALSE(first.empty());
    // The name is the device type's tag followed by the device extension.
    EXPECT_EQ(first.filename(), "QX-OSC.PelvonarDevice");
    // The file sits in a folder of its own, one level under the private temporary folder.
    EXPECT_EQ(first.parent_path().parent_path(), GetPrivateTemporaryFolder());
    // The file holds exactly the device string followed by one newline.
    EXPECT_EQ(ReadFile(first.string()), f.main.DeviceToString(osc) + "\n");
    // The child's tag inside the file shows the copy includes the device's children.
    EXPECT_NE(ReadFile(first.string()).find("<QX-ENV>"), std::string::npos);
    EXPECT_EQ(f.main.mEditor->DeviceInClipBoard(), PelvonarDevice::kOscillator);

    // A second copy of the same device gets a new folder rather than overwriting the first file.
    f.main.mEditor->CopyDeviceToClipBoard(osc);
    const fs::path second = f.pasteboard->Path;
    EXPECT_NE(second.parent_path(), first.parent_path());
    EXPECT_TRUE(fs::exists(first)) << "a copy younger than a day stays";
    EXPECT_TRUE(fs::exists(second));
}

TEST(DeviceClipboard, FoldersOlderThanADayGoWhenTheNextCopyIsMade)
{
    ClipboardFixture f;
    PelvonarDevice* osc = f.Add<PelvonarDevice::kOscillator>();
    f.main.mEditor->CopyDeviceToClipBoard(osc);
    const fs::path old = fs::path(f.pasteboard->Path).parent_path();
    // Backdating the folder by 25 hours puts it past the one-day limit without waiting.
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(25));
    // The old folder is removed as part of this next copy.
    f.main.mEditor->CopyDeviceToClipBoard(osc);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(f.pasteboard->Path));
}

TEST(DeviceClipboard, APasteGoesToTheTopLevelIntoATargetOrInItsPlace)
{
    // Names which of the fixture's three devices a case means; None stands for a null device, the
    // top level.
    enum class Target
    {
        None,
        Parent,  // an oscillator with one child
        Sibling, // an equaliser after it
    };
    struct Case
    {
        const char* name;
        const char* fileName;
        const char* content;
        Target target;
        bool replace;
        // The index handed to RequestPaste: 1 puts the paste at top-level position 0, ahead of the
        // oscillator; -1 appends it at position 2, after the oscillator and the equaliser.
        int index;
        // Expected: the pasted device's type, its parent (null: top level) and position among its
        // siblings, and whether the target is still there.
        int type;
        Target parent;
        int position;
        bool targetStays;
    };
    // A replace takes the target's place only when the content's type matches the target;
    // otherwise the paste becomes the target's child. The file name's tag does not decide it: OSC
    // in the name with ENV content gives an envelope, added at position 1 after the oscillator's
    // own envelope.
    const Case cases[] = {
        {"top level just after the first plus row", "QX-ENV.PelvonarDevice", "<QX-ENV></QX-ENV>",
         Target::None, false, 1, PelvonarDevice::kEnvelope, Target::None, 0, true},
        {"top level appended", "QX-ENV.PelvonarDevice", "<QX-ENV></QX-ENV>", Target::None, false, -1,
         PelvonarDevice::kEnvelope, Target::None, 2, true},
        {"replace takes the target's place", "QX-EQ.PelvonarDevice", "<QX-EQ></QX-EQ>", Target::Sibling, true,
         -1, PelvonarDevice::kEQ, Target::None, 1, false},
        {"replace with another type adds a child", "QX-ENV.PelvonarDevice", "<QX-ENV></QX-ENV>",
         Target::Sibling, true, -1, PelvonarDevice::kEnvelope, Target::Sibling, 0, true},
        {"a name that lies about the content adds a child", "QX-OSC.PelvonarDevice", "<QX-ENV></QX-ENV>",
         Target::Parent, true, -1, PelvonarDevice::kEnvelope, Target::Parent, 1, true},
        {"without replace the device becomes a child", "QX-OSC.PelvonarDevice", "<QX-OSC></QX-OSC>",
         Target::Parent, false, -1, PelvonarDevice::kOscillator, Target::Parent, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipboardFixture f;
        PelvonarDevice* parent = f.Add<PelvonarDevice::kOscillator>();
        PelvonarDevice* child = f.Add<PelvonarDevice::kEnvelope>(parent);
        PelvonarDevice* sibling = f.Add<PelvonarDevice::kEQ>();
        // Maps a Target to the matching fixture device, None to null.
        auto deviceOf = [&](Target t) -> PelvonarDevice* {
            return t == Target::Parent ? parent : t == Target::Sibling ? sibling : nullptr;
        };
        // The devices before the paste, so the pasted one can be found as the one not among them.
        const std::vector<PelvonarDevice*> before = f.main.GetAllDevices();
        f.Offer(c.fileName, c.content);
        // Cleared so the check at the end shows the paste itself marked the table changed.
        f.main.mDeviceTable.Changed = false;
        // RequestPaste only records the request; the paste is carried out by the following OnIdle.
        f.main.mEditor->RequestPaste(deviceOf(c.target), c.index, c.replace);
        f.main.OnIdle();

        PelvonarDevice* pasted = nullptr;
        for (PelvonarDevice* device : f.main.GetAllDevices())
            if (std::find(before.begin(), before.end(), device) == before.end()) pasted = device;
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(pasted->mType, c.type);
        EXPECT_EQ(pasted->GetParent(), deviceOf(c.parent));
        const std::vector<PelvonarDevice*> siblings = c.parent == Target::None
                                                          ? std::vector<PelvonarDevice*>{}
                                                          : f.main.GetDeviceChildren(deviceOf(c.parent));
        // Top-level position counts only devices without a parent, in GetAllDevices order.
        if (c.parent == Target::None)
        {
            std::vector<PelvonarDevice*> top;
            for (PelvonarDevice* device : f.main.GetAllDevices())
                if (!device->GetParent()) top.push_back(device);
            EXPECT_EQ(std::find(top.begin(), top.end(), pasted) - top.begin(), c.position);
        }
        else
            EXPECT_EQ(std::find(siblings.begin(), siblings.end(), pasted) - siblings.begin(), c.position);
        if (c.target != Target::None)
        {
            // A replaced target is gone from the table; in every other case the target is still
            // there.
            EXPECT_EQ(f.main.GetVariableByDevice(deviceOf(c.target)) != nullptr, c.targetStays);
        }
        // The oscillator's own child survives every case, including those that add to the
        // oscillator's children.
        EXPECT_NE(f.main.GetVariableByDevice(child), nullptr);
        EXPECT_TRUE(f.main.mDeviceTable.Changed);
    }
}

TEST(DeviceClipboard, ReplacingADeviceTakesItsSubTreeAndPastesTheCopyWithItsChildren)
{
    ClipboardFixture f;
    PelvonarDevice* osc = f.Add<PelvonarDevice::kOscillator>();
    f.Add<PelvonarDevice::kEnvelope>(osc);
    PelvonarDevice* eq = f.Add<PelvonarDevice::kEQ>();
    f.main.mEditor->CopyDeviceToClipBoard(osc);
    const std::string copied = f.main.DeviceToString(osc);
    // A second oscillator, replaced by the copy of the first with its child.
    PelvonarDevice* other = f.Add<PelvonarDevice::kOscillator>();
    PelvonarDevice* otherChild = f.Add<PelvonarDevice::kSaturator>(other);
    (void)otherChild;
    // Replacing the second oscillator takes its saturator child with it.
    f.main.mEditor->RequestPaste(other, -1, true);
    f.main.OnIdle();
    EXPECT_EQ(f.main.GetVariableByDevice(other), nullptr);
    const std::vector<PelvonarDevice*> all = f.main.GetAllDevices();
    // Five devices: the first oscillator and its envelope, the equaliser, and the pasted
    // oscillator with its envelope; the saturator went with the replaced device.
    ASSERT_EQ(all.size(), 5u);
    // The copy takes the replaced oscillator's place after the equaliser.
    EXPECT_EQ(all[2], eq);
    EXPECT_EQ(all[3]->mType, PelvonarDevice::kOscillator);
    EXPECT_EQ(all[4]->mType, PelvonarDevice::kEnvelope);
    EXPECT_EQ(all[4]->GetParent(), all[3]);
}

// A paste builds the device with every device under it or nothing: one that would take the chain past
// its bound is refused whole, with a notice, and the chain keeps what it had. A replaced device still
// stands while its replacement is built, so its copy needs room beside it.
TEST(DeviceClipboard, APasteThatDoesNotFitWholeIsRefusedWithANotice)
{
    // The cases imply the bound: 225 devices plus a pasted split of 31 fill the chain exactly, so
    // kMax is 256, and 236 + 31 = 267 is over it.
    constexpr std::size_t kMax = DeviceManager::kMaxDevices;
    // Joins n copies of unit; n of 0 gives an empty string.
    const auto repeat = [](const std::string& unit, std::size_t n)
    {
        std::string text;
        for (std::size_t i = 0; i < n; ++i)
            text += unit;
        return text;
    };
    // A band split holding 30 equalisers, 15 in each band: 31 devices.
    const std::string band = repeat("<QX-EQ></QX-EQ>", 15);
    // The first band's equalisers sit directly under Children; the second band is a SubChain with
    // index 1.
    const std::string split = "<QX-MB><Children>" + band +
                              "<CurrentSubChain>0</CurrentSubChain><SubChain><Index>1</Index>" + band +
                              "</SubChain></Children></QX-MB>";
    struct Case
    {
        const char* name;
        const char* fileName;
        std::string content;
        bool splitInChain; // the chain starts with the split, which the paste replaces
        std::size_t others;
        bool refused;
        std::size_t after = 0; // the devices after a paste that went through
    };
    // The replace cases count the split already in the chain: 31 + 205 = 236 devices plus a copy
    // of 31 built beside it is 267, refused; 31 + 194 = 225 plus 31 is 256, which fits and leaves
    // 225 once the old split goes.
    const Case cases[] = {
        {"a band split of 31 into a chain of 236", "QX-MB.PelvonarDevice", split, false, 236, true},
        {"the same into a chain of 225 fills it", "QX-MB.PelvonarDevice", split, false, 225, false, kMax},
        {"one device into a full chain", "QX-EQ.PelvonarDevice", "<QX-EQ></QX-EQ>", false, kMax, true},
        {"a band split replaced by its copy in a chain of 236", "QX-MB.PelvonarDevice", split, true, 205,
         true},
        {"... in a chain of 225, where it fits beside it", "QX-MB.PelvonarDevice", split, true, 194, false,
         225},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipboardFixture f;
        // A Notice is installed so the refusal's text can be read afterwards.
        f.editor.hub.Notices = std::make_unique<Notice>(&f.editor.hub, "Notice");
        // Builds the chain from text: the split first when the case replaces it, then the
        // envelopes.
        f.main.StringToDevices(
            (c.splitInChain ? split : std::string()) + repeat("<QX-ENV></QX-ENV>", c.others), nullptr);
        const std::vector<PelvonarDevice*> before = f.main.GetRenderedDevices();
        // The starting count is the envelopes plus 31 when the split leads the chain.
        ASSERT_EQ(before.size(), c.others + (c.splitInChain ? 31 : 0));
        f.Offer(c.fileName, c.content);
        // In a replace case the split at the front is the target; otherwise the paste is appended
        // at the top level.
        f.main.mEditor->RequestPaste(c.splitInChain ? before.front() : nullptr, -1, c.splitInChain);
        f.main.OnIdle();
        if (c.refused)
        {
            EXPECT_EQ(f.main.GetRenderedDevices().size(), before.size());
            // Comparing the whole list, not just its size, shows no device was added, removed or
            // swapped.
            EXPECT_TRUE(f.main.GetRenderedDevices() == before);
            EXPECT_NE(f.editor.hub.Notices->Text().find("not pasted"), std::string::npos)
                << f.editor.hub.Notices->Text();
        }
        else
        {
            EXPECT_EQ(f.main.GetRenderedDevices().size(), c.after);
            // The original split is gone only when the case replaced it.
            EXPECT_EQ(f.main.GetVariableByDevice(before.front()) == nullptr, c.splitInChain);
            EXPECT_EQ(f.editor.hub.Notices->Text(), "");
        }
    }
}

TEST(DeviceClipboard, NothingHappensWithoutADeviceOrWithAFileThatHoldsNone)
{
    // An empty file, plain text, an unknown tag, a device wrapped in Children, and a tag left
    // unclosed.
    const char* contents[] = {"", "just text", "<QX-NONE></QX-NONE>",
                              "<Children><QX-ENV></QX-ENV></Children>", "<QX-EQ"};
    for (const char* content : contents)
    {
        SCOPED_TRACE(content);
        ClipboardFixture f;
        f.Add<PelvonarDevice::kOscillator>();
        f.Offer("QX-EQ.PelvonarDevice", content);
        f.main.mEditor->RequestPaste(nullptr, -1, false);
        f.main.OnIdle();
        EXPECT_EQ(f.main.GetAllDevices().size(), 1u);
        // The request is cleared even though nothing was pasted, and the chain keeps its one
        // oscillator.
        EXPECT_FALSE(f.main.mEditor->mPasteRequested);
    }
}

// What stands at the clipboard's path under a device file's name is pasted only when it is a regular
// file: a FIFO would block the editor until someone writes to it, a link to a device would be read
// until memory runs out.
TEST(DeviceClipboard, APasteReadsNothingButARegularFile)
{
    ClipboardFixture f;
    f.Add<PelvonarDevice::kOscillator>();
    // A FIFO standing at the device file's name in the files folder.
    const fs::path fifo = fs::path(f.files.Path()) / "QX-EQ.PelvonarDevice";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A link under the same name to an endless device, in a subfolder so both names can exist at
    // once.
    const fs::path zero = fs::path(f.files.Path()) / "sub" / "QX-EQ.PelvonarDevice";
    fs::create_directories(zero.parent_path());
    fs::create_symlink("/dev/zero", zero);
    for (const fs::path& path : {fifo, zero})
    {
        // Each path goes on the pasteboard in turn; after each paste attempt the chain must still
        // hold only its oscillator.
        f.Install(path.string());
        f.main.mEditor->RequestPaste(nullptr, -1, false);
        f.main.OnIdle();
        EXPECT_EQ(f.main.GetAllDevices().size(), 1u) << path;
    }
}

// A copy on a full disk puts nothing on the clipboard and leaves no truncated file that a later
// paste would offer: what was copied before stays on the clipboard.
TEST(DeviceClipboard, ACopyThatCannotBeWrittenWholeOffersNothing)
{
    ClipboardFixture f;
    PelvonarDevice* osc = f.Add<PelvonarDevice::kOscillator>();
    // Three envelope children push the device string past 4 KiB, as asserted inside the child, so
    // it cannot fit the 4 KiB disk.
    for (int i = 0; i < 3; ++i)
        f.Add<PelvonarDevice::kEnvelope>(osc);
    // An earlier clipboard entry whose path must still be on the clipboard after the failed copy.
    const std::string before = f.Offer("QX-EQ.PelvonarDevice", "<QX-EQ></QX-EQ>");
    const fs::path full = fs::path(f.runtime.Path()) / "full";
    fs::create_directories(full);
    // Run in a child process: the runtime folder is pointed at the limited folder before the copy
    // is made there.
    const auto onFullDisk = [&]
    {
        setenv("XDG_RUNTIME_DIR", full.c_str(), 1);
        ASSERT_GT(f.main.DeviceToString(osc).size(), 4u * 1024);
        f.main.mEditor->CopyDeviceToClipBoard(osc);
        EXPECT_EQ(f.pasteboard->Path, before);
        // No regular file is left anywhere under the limited folder, neither a whole copy nor a
        // truncated one.
        for (const auto& entry : fs::recursive_directory_iterator(full))
            EXPECT_FALSE(entry.is_regular_file()) << entry.path();
    };
    EXPECT_TRUE(RunInChild({.fullBytes = 4 * 1024, .folder = full}, onFullDisk));
}

TEST(DeviceClipboard, AReplaceRequestForADeviceDeletedMeanwhileTakesNothing)
{
    ClipboardFixture f;
    PelvonarDevice* osc = f.Add<PelvonarDevice::kOscillator>();
    PelvonarDevice* eq = f.Add<PelvonarDevice::kEQ>();
    f.main.mEditor->CopyDeviceToClipBoard(eq);
    // The request names the equaliser for replacement, but every device is deleted before the idle
    // step carries it out.
    f.main.mEditor->RequestPaste(eq, -1, true);
    f.main.DeleteAllDevices();
    f.main.OnIdle();
    // The pending paste finds its target gone and adds nothing, so the chain stays empty.
    EXPECT_TRUE(f.main.GetAllDevices().empty());
    (void)osc;
}

TEST(DeviceClipboard, ThePasteButtonFollowsTheClipboardOnEveryEleventhIdleStep)
{
    ClipboardFixture f;
    f.Add<PelvonarDevice::kOscillator>();
    PelvonarDevice* eq = f.Add<PelvonarDevice::kEQ>();
    f.main.SelectDevice(eq, true, true);
    DeviceFrame& frame = *eq->EditorFrame();
    // Starting the counter at 0 puts the refresh on the eleventh idle step, so the first ten leave
    // the button as it was.
    frame.mIdleCounter = 0;
    f.Offer("QX-EQ.PelvonarDevice", "<QX-EQ></QX-EQ>");
    for (int step = 1; step <= 10; ++step)
    {
        f.main.OnIdle();
        EXPECT_FALSE(frame.mPastePossible) << "step " << step;
    }
    f.main.OnIdle();
    EXPECT_TRUE(frame.mPastePossible);
    EXPECT_FALSE(frame.mPasteButton.Disabled);
    // An enabled button's first state style is at full weight; a disabled one drops to 0.2, as
    // checked below.
    EXPECT_FLOAT_EQ(frame.mPasteButton.StateStyles[0].Blend.mWeight, 1.f);

    // With an envelope on the clipboard, the next refresh leaves this equaliser's paste button
    // disabled and ignoring the mouse.
    f.Offer("QX-ENV.PelvonarDevice", "<QX-ENV></QX-ENV>");
    // Eleven steps span a whole refresh period, so one refresh is sure to happen.
    for (int step = 1; step <= 11; ++step)
        f.main.OnIdle();
    EXPECT_FALSE(frame.mPastePossible);
    EXPECT_TRUE(frame.mPasteButton.Disabled);
    EXPECT_TRUE(frame.mPasteButton.IgnoreMouse);
    EXPECT_FLOAT_EQ(frame.mPasteButton.StateStyles[0].Blend.mWeight, 0.2f);
}

TEST(DeviceClipboard, ADeviceCopiedInOneInstancePastesIntoAnother)
{
    // A private runtime folder for this test, pointed to before either instance is made.
    TempFolder runtime("pelvonar-runtime");
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    // The process's own pasteboard, as two instances in one host share it.
    SetClipboardTransport(nullptr);
    // Two fixtures stand for two instances in one host.
    EditorFixture first, second;
    PelvonarDevice* osc = first.Add<PelvonarDevice::kOscillator>();
    first.Add<PelvonarDevice::kEnvelope>(osc);
    // Solo and a changed mix volume make the string comparison below check that this state travels
    // with the paste.
    osc->mDeviceIsSolo = true;
    osc->mMixVolLane->Value = -6.0;
    first.main.mEditor->CopyDeviceToClipBoard(osc);

    second.Add<PelvonarDevice::kEQ>();
    second.main.mEditor->RequestPaste(nullptr, -1, false);
    second.main.OnIdle();
    const std::vector<PelvonarDevice*> pasted = second.main.GetAllDevices();
    // The second instance's equaliser plus the pasted oscillator and its envelope child.
    ASSERT_EQ(pasted.size(), 3u);
    // The pasted oscillator comes after the equaliser and matches the original's string.
    EXPECT_EQ(second.main.DeviceToString(pasted[1]), first.main.DeviceToString(osc));
    EXPECT_EQ(pasted[2]->GetParent(), pasted[1]);
}

} // namespace
} // namespace ZADRIX::test
