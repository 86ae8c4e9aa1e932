// The instance's construction through the real plug-in class: what it builds once, what it
// publishes, the shared styles and the options table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/host_objects.h"
#include "support/pelvonar_rig.h"
#include "support/temp_folder.h"
#include "ui/hub.h"
#include "ui/layout_manager.h"
#include "ui/plug_master.h"
#include "ui/tables/variable.h"
#include "ui/tool_tips.h"

namespace ZADRIX::Testing
{
namespace
{

struct OwnHome
{
    OwnHome()
    {
        setenv("HOME", folder.Path().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    test::TempFolder folder{"pelvonar_construct"};
};

struct Construction : ::testing::Test
{
    ZadrixPelvonar& Main() { return rig.Main(); }
    OwnHome home;
    PelvonarRig rig{Hosting::kUnhosted};
};

TEST_F(Construction, ASecondCallChangesNothing)
{
    ZadrixPelvonar& main = Main();
    Hub* hub = main.HubPtr.get();
    LayoutManager* layouts = hub->LayoutMan.get();
    PlugMaster* master = hub->Master.get();
    const std::string published = main.State.PublishedText();
    // A publication would overwrite the buffer's write slot.
    main.State.StateCache.DAWBuffer.WriteSlot() = "unpublished";
    main.Construct(main.Plug, main.API, main.Processor, main.Delegate);
    EXPECT_EQ(main.HubPtr.get(), hub);
    EXPECT_EQ(hub->LayoutMan.get(), layouts);
    EXPECT_EQ(hub->Master.get(), master);
    EXPECT_EQ(main.State.StateCache.DAWBuffer.WriteSlot(), "unpublished");
    EXPECT_EQ(main.State.PublishedText(), published);
}

// A host may save an instance whose editor never opened and whose idle step never ran.
TEST_F(Construction, TheFirstStateTextIsPublished)
{
    ZadrixPelvonar& main = Main();
    Host::MemoryStream stream;
    ASSERT_EQ(static_cast<Steinberg::Vst::IComponent*>(rig.plug)->getState(&stream), Steinberg::kResultOk);
    const std::vector<uint8_t>& bytes = stream.Bytes();
    ASSERT_GE(bytes.size(), 4u);
    int32_t length = 0;
    std::memcpy(&length, bytes.data(), 4);
    ASSERT_GT(length, 0);
    const std::string text(bytes.begin() + 4, bytes.begin() + 4 + length);
    EXPECT_EQ(text, main.State.PublishedText());
    for (const char* element :
         {"<CompareSlot>0</CompareSlot>", "<UIScaling>1.25</UIScaling>",
          "<PlugWindowSize>1200x500</PlugWindowSize>", "<MenuIsPinned>1</MenuIsPinned>"})
        EXPECT_NE(text.find(element), std::string::npos) << element;
}

TEST_F(Construction, SetsLimitsHistoriesAndFirstViews)
{
    ZadrixPelvonar& main = Main();
    const ISizeConstraints& limits = main.Delegate->GetSizeConstraints();
    EXPECT_EQ(limits.mMinWidth, 340);
    EXPECT_EQ(limits.mMaxWidth, 8092);
    EXPECT_EQ(limits.mMinHeight, 170);
    EXPECT_EQ(limits.mMaxHeight, 8092);
    EXPECT_EQ(main.State.UndoRedoSlots.size(), 3u);
    EXPECT_EQ(main.State.UndoRedoSlots[0].History.size(), 1u) << "the first undo step";
    EXPECT_TRUE(main.Credits.MiniMode);
    EXPECT_FALSE(main.Settings.KeySnap);
    EXPECT_TRUE(main.ResetToInitPending);
    EXPECT_EQ(main.AttachDelayMs, 100);
    EXPECT_TRUE(main.WaitForBackGround);
    EXPECT_FALSE(main.IsAttached);
    // The chain renders the whole work area: the smallest whole number of samples not below it.
    EXPECT_EQ(main.MainChain.mRecordLength,
              static_cast<int>(std::ceil(main.Settings.ViewLoop.ActiveLength().Length)));
    EXPECT_EQ(main.ShowFreqLabelsSaved, main.Settings.ShowFreqLabels);
}

// Whatever the histories held before, construction leaves one per compare slot, and an object
// without a host's interfaces still builds.
TEST(ConstructionAlone, KeepsThreeHistories)
{
    OwnHome home;
    auto main = std::make_unique<ZadrixPelvonar>();
    main->State.UndoRedoSlots.resize(5);
    main->Construct(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(main->IsConstructed);
    EXPECT_EQ(main->State.UndoRedoSlots.size(), 3u);
    main = std::make_unique<ZadrixPelvonar>();
    main->State.UndoRedoSlots.clear();
    main->Construct(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(main->State.UndoRedoSlots.size(), 3u);
}

TEST_F(Construction, StylesStartFromTheBaseStyle)
{
    ZadrixPelvonar& main = Main();
    auto samePattern = [](const IPattern& a, const IPattern& b)
    {
        if (a.mType != b.mType || a.NStops() != b.NStops()) return false;
        for (int i = 0; i < a.NStops(); ++i)
            if (!(a.GetStop(i).mColor == b.GetStop(i).mColor) || a.GetStop(i).mOffset != b.GetStop(i).mOffset)
                return false;
        return true;
    };
    const PlaneStyle& base = main.BaseStyle;
    const PlaneStyle& button = main.ButtonStyle;
    EXPECT_TRUE(samePattern(button.BGColor, base.BGColor));
    EXPECT_TRUE(samePattern(button.BorderColor, base.BorderColor));
    EXPECT_EQ(button.BorderOn, base.BorderOn);
    EXPECT_EQ(button.BorderWidth, base.BorderWidth);
    EXPECT_EQ(button.Radius, base.Radius);
    EXPECT_EQ(button.BGBlend.mWeight, base.BGBlend.mWeight);
    EXPECT_TRUE(samePattern(main.DeviceBGColor, base.BGColor));
    // "#211d67" times 0.9, then every stop times 1.2, each step truncated: (34, 31, 110) and
    // (39, 34, 123).
    EXPECT_EQ(base.BGColor.GetStop(0).mColor, IColor(255, 34, 31, 110));
    EXPECT_EQ(base.BGColor.GetStop(1).mColor, IColor(255, 39, 34, 123));

    // MenuBGStyle's own gradient ends on "#181065" times 1.1; it draws the theme's colour.
    EXPECT_EQ(main.MenuBGStyle.BGColor.GetStop(1).mColor, IColor(255, 26, 17, 111));
    EXPECT_EQ(main.MenuBGStyle.BGColor.Alias, &main.Colors["Menu.Options.BG"]);
    EXPECT_EQ(main.DeviceIColor, IColor(255, 0xd4, 0xcf, 0xe8));
    EXPECT_EQ(main.OptionsStyle.Shades[2].FirstColor(), IColor(255, 0x0e, 0xb4, 0xa0));
    EXPECT_FLOAT_EQ(main.CurveStyle.Radius, 0.309017f);
    EXPECT_FLOAT_EQ(main.ButtonStyle2.BorderWidth, 0.5f);

    // The tool tips follow the theme's three keys.
    ToolTips& tips = *main.HubPtr->Tips;
    main.Colors["Plug.ToolTips.BG"] = ZadrixColor(IColor(255, 1, 2, 3));
    EXPECT_EQ(tips.Style.BGColor.Resolve().FirstColor(), IColor(255, 1, 2, 3));
    EXPECT_EQ(tips.Style.TextColor.Alias, &main.Colors["Plug.ToolTips.Text"]);
    EXPECT_EQ(tips.Style.BorderColor.Alias, &main.Colors["Plug.ToolTips.Border"]);
}

Variable& Row(ZadrixPelvonar& main, const char* label)
{
    VarTable::Var* row = main.OptionsTable.GetVariableByName(label);
    EXPECT_NE(row, nullptr) << label;
    return static_cast<Variable&>(*row->RowPlane);
}

TEST_F(Construction, OptionsRowsShowAndTakeTheirValues)
{
    ZadrixPelvonar& main = Main();
    std::vector<std::string> labels;
    for (const VarTable::VarPtr& row : main.OptionsTable.TopLevel())
        if (row && row->RowPlane) labels.push_back(row->Name);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"UI Scaling", "Tooltips", "save window size in plugin state",
                                        "Invert Zoom", "MouseWheel Zoom", "MouseWheel Zoom Speed",
                                        "Concert Pitch", "Advanced Device Oscillogram handling",
                                        "Default Sample Browser Folder", "Default Sample Length Adaption"}));

    VarChanger& scaling = Row(main, "UI Scaling").Changer;
    EXPECT_EQ(scaling.GetString(), "125 %");
    scaling.OnTextEntryCompletion("150");
    EXPECT_FLOAT_EQ(main.Settings.UIScaling, 1.5f);
    EXPECT_FLOAT_EQ(main.HubPtr->Tips->TextScale, 1.5f) << "the change hook ran";

    VarChanger& pitch = Row(main, "Concert Pitch").Changer;
    pitch.OnTextEntryCompletion("441.57");
    EXPECT_DOUBLE_EQ(main.HubPtr->Globals->ConcertPitch, 441.57);
    const IMouseMod left(true);
    for (float dx : {7.f, 13.f, 31.f})
    {
        pitch.OnMouseDown(nullptr, 500.f, 100.f, left);
        pitch.OnMouseDrag(500.f + dx, 100.f, dx, 0.f, left);
        const double hz = main.HubPtr->Globals->ConcertPitch;
        EXPECT_EQ(hz, std::round(hz)) << "a drag lands on whole hertz";
    }

    // A command-click restores the row's default, which is on.
    main.Settings.InvertZoom = false;
    IMouseMod command(true);
    command.C = true;
    Row(main, "Invert Zoom").Changer.OnMouseDown(nullptr, 0.f, 0.f, command);
    EXPECT_TRUE(main.Settings.InvertZoom);
}

TEST_F(Construction, OptionsRowsShareTheTableHeight)
{
    ZadrixPelvonar& main = Main();
    VarTable& table = main.OptionsTable;
    const float height = table.TablePlane.Rect().H();
    EXPECT_NEAR(table.RowHeight, height / 11.f, 1e-3);
    for (const VarTable::VarPtr& row : table.TopLevel())
        if (row && row->RowPlane) EXPECT_DOUBLE_EQ(row->HeightScale, 0.7) << row->Name;
}

TEST_F(Construction, AChosenSampleFolderIsPublishedAtOnce)
{
    ZadrixPelvonar& main = Main();
    const std::string before = main.State.PublishedText();
    main.SetDefaultSampleBrowserPath("/tmp/kicks");
    EXPECT_EQ(main.Settings.DefaultSampleBrowserPath, "/tmp/kicks");
    const std::string after = main.State.PublishedText();
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("<DefaultSampleBrowserPath>/tmp/kicks</DefaultSampleBrowserPath>"),
              std::string::npos);
    // A cancelled chooser changes nothing.
    main.SetDefaultSampleBrowserPath("");
    EXPECT_EQ(main.Settings.DefaultSampleBrowserPath, "/tmp/kicks");
}

// A loaded window size waits on the idle stack as one deferred resize however often states load
// before an editor shows; the size is what the next editor opens at.
TEST_F(Construction, ALoadedWindowSizeWaitsAsOneDeferredResize)
{
    ZadrixPelvonar& main = Main();
    std::string text = main.State.SaveState(kWholeStateText);
    const std::string size = "<PlugWindowSize>1200x500</PlugWindowSize>";
    ASSERT_NE(text.find(size), std::string::npos);
    text.replace(text.find(size), size.size(), "<PlugWindowSize>800x400</PlugWindowSize>");
    for (int load = 0; load < 3; ++load)
        main.State.LoadState(text, kWholeLoad, InstrumentState::LoadTiming::Now, false);
    const auto& stack = main.Idle.OnIdleFuncStack;
    EXPECT_EQ(std::count(stack.begin(), stack.end(), &main.FuncStack_EditorResize), 1);
    EXPECT_EQ(main.Delegate->GetEditorWidth(), 800);
    EXPECT_EQ(main.Delegate->GetEditorHeight(), 400);
    EXPECT_FALSE(main.FuncStack_EditorResize()) << "no editor: it waits";
}

} // namespace
} // namespace ZADRIX::Testing
