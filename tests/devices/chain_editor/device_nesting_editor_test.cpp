// How deep a chain's devices nest: every edit that would put a device beyond the bound (an add, a
// paste into or in place of a device, a move onto a device or between rows, in either chain) is
// refused with a notice and changes nothing, so that every chain the instrument saves is one that
// its loads take.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "clipboard_fixture.h"
#include "ui/notice.h"

namespace ZADRIX::test
{
namespace
{

constexpr int kBound = DeviceManager::kMaxNestingDepth;
using Effect = AnyDevice<PelvonarDevice::kEQ>; // both chains take it

enum class Edit
{
    Add,
    PasteInto,
    PasteInPlace,
    DropOntoDevice,
    DropBetweenRows,
};

// `levels` devices at the top level, each the child of the one before; the deepest.
PelvonarDevice* AddSpine(DeviceManager& chain, int levels)
{
    PelvonarDevice* device = nullptr;
    for (int level = 0; level < levels; ++level)
        device = chain.AddDevice<Effect>(-1, device, false);
    return device;
}

// A band split at the top level whose band not shown holds devices each the child of the one
// before: `levels` levels, all but the split's out of the table's sight.
PelvonarDevice* AddBandedSubtree(DeviceManager& chain, int levels)
{
    auto* split = static_cast<TestBandSplit*>(chain.AddDevice<TestBandSplit>(-1, nullptr, false));
    split->ShowBand(1);
    PelvonarDevice* device = split;
    for (int level = 1; level < levels; ++level)
        device = chain.AddDevice<Effect>(-1, device, false);
    split->ShowBand(0);
    return split;
}

// How many levels the chain's devices take.
int Levels(const DeviceManager& chain)
{
    int levels = 0;
    for (const PelvonarDevice* device : chain.GetRenderedDevices())
        levels = std::max(levels, chain.NestingDepth(device) + 1);
    return levels;
}

// Whether a load takes the chain as it saves it.
bool LoadTakes(const DeviceManager& chain)
{
    const std::string text = chain.DevicesToString();
    const StorageProcessor::StorageItem root(text, "");
    const auto* group = FindDirectChild(root, "QX-Devices");
    const auto bound = static_cast<std::size_t>(DeviceManager::kMaxDevices);
    return group && DeviceManager::CountStoredDevices(*group, chain.Kind(), bound) <= bound;
}

// A device dropped onto a row, or between rows, as the table's drag leaves it for the idle step.
void Drop(DeviceManager& chain, PelvonarDevice* moved, const VarTable::VarPtr& target)
{
    VarTable& table = chain.mDeviceTable;
    table.UpdateVarRects();
    table.Selected = chain.GetVariableByDevice(moved);
    table.DropTarget = target;
    table.DropMode = target->IsPlus ? 1 : 2;
    table.DropPending = true;
    chain.OnIdle();
}

// A subtree of d levels put with its top at depth k (k devices above it) is refused exactly when
// k + d passes the bound. The subtree is a band split whose deeper devices are all in the band the
// table does not show: they nest as much as those in sight. Two chains nine levels deep, one
// dropped onto the deepest device of the other, take 18 levels.
TEST(DeviceNesting, AnEditThatWouldNestBeyondTheBoundIsRefusedWithANotice)
{
    struct Case
    {
        int k; // the depth the subtree's top goes to
        int d; // the levels the subtree takes
    };
    const Case cases[] = {
        {kBound - 1, 1}, {kBound, 1}, {9, 9},   {kBound - 9, 9}, {kBound - 8, 9},
        {15, 17},        {16, 17},    {17, 17}, {1, kBound - 1}, {1, kBound},
    };
    const struct
    {
        Edit edit;
        const char* name;
    } edits[] = {
        {Edit::Add, "an add"},
        {Edit::PasteInto, "a paste into a device"},
        {Edit::PasteInPlace, "a paste in place of a device"},
        {Edit::DropOntoDevice, "a drop onto a device"},
        {Edit::DropBetweenRows, "a drop between rows"},
    };
    for (const bool designerChain : {false, true})
        for (const auto& [edit, name] : edits)
            for (const Case& c : cases)
            {
                // An add puts one device; a device in place of another or beside one needs that one
                // within the bound.
                if (edit == Edit::Add && c.d != 1) continue;
                if ((edit == Edit::PasteInPlace || edit == Edit::DropBetweenRows) && c.k >= kBound) continue;
                SCOPED_TRACE(std::string(designerChain ? "wave designer chain, " : "main chain, ") + name +
                             ", " + std::to_string(c.d) + " levels to depth " + std::to_string(c.k));
                ClipboardFixture f;
                f.editor.hub.Notices = std::make_unique<Notice>(&f.editor.hub, "Notice");
                DeviceManager& chain = designerChain ? f.designer : f.main;
                PelvonarDevice* subtree = edit == Edit::Add ? nullptr : AddBandedSubtree(chain, c.d);
                PelvonarDevice* above = AddSpine(chain, c.k);
                // A device where the subtree's top goes, for the edits that need one there.
                PelvonarDevice* there = edit == Edit::PasteInPlace || edit == Edit::DropBetweenRows
                                            ? chain.AddDevice<TestBandSplit>(-1, above, false)
                                            : nullptr;
                if (subtree)
                {
                    ASSERT_EQ(chain.NestedLevels(subtree), c.d);
                }
                ASSERT_EQ(Levels(chain), std::max(c.d, c.k + (there ? 1 : 0)));
                ASSERT_TRUE(LoadTakes(chain));
                if (edit == Edit::PasteInto || edit == Edit::PasteInPlace)
                    chain.mEditor->CopyDeviceToClipBoard(subtree);
                const std::string before = chain.DevicesToString();

                switch (edit)
                {
                case Edit::Add:
                    chain.AddDeviceOfType(PelvonarDevice::kEQ, -1, above, true);
                    break;
                case Edit::PasteInto:
                    chain.mEditor->RequestPaste(above, -1, false);
                    chain.OnIdle();
                    break;
                case Edit::PasteInPlace:
                    chain.mEditor->RequestPaste(there, -1, true);
                    chain.OnIdle();
                    break;
                case Edit::DropOntoDevice:
                    Drop(chain, subtree, chain.GetVariableByDevice(above));
                    break;
                case Edit::DropBetweenRows:
                    Drop(chain, subtree, chain.GetVariableByDevice(above)->CurrentList()->back());
                    break;
                }

                const std::string& notice = f.editor.hub.Notices->Text();
                if (c.k + c.d > kBound)
                {
                    EXPECT_EQ(chain.DevicesToString(), before);
                    EXPECT_NE(notice.find("more than " + std::to_string(kBound) + " levels deep"),
                              std::string::npos)
                        << notice;
                }
                else
                {
                    EXPECT_NE(chain.DevicesToString(), before);
                    EXPECT_EQ(Levels(chain), c.k + c.d);
                    EXPECT_EQ(notice, "");
                }
                EXPECT_TRUE(LoadTakes(chain)) << "what the chain holds after the edit loads again";
            }
}

} // namespace
} // namespace ZADRIX::test
