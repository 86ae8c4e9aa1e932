#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "devices/chain/stored_designer_work.h"
#include "foundation/clipboard.h"
#include "support/clipboard_samples.h"
#include "ui/context_menu.h"
#include "ui/headless_editor.h"
#include "ui/notice.h"
#include "ui/tool_tips.h"
#include "wavetable/wave_edit_bar_editor.h"

namespace ZADRIX
{
namespace
{

using WT = WaveTable;

// A bar of 300 pixels at (100, 300)-(400, 320) on a 1200 x 500 editor, so the marker of a wave at
// position p sits at x = 100 + 300 p; the hooks write what they see into Calls.
struct EditBar : ::testing::Test
{
    void Build(bool shaper)
    {
        editor.hub.Tips = std::make_unique<ToolTips>(&editor.hub, "ToolTips");
        editor.hub.Menu = std::make_unique<ContextMenu>(&editor.hub, "ContextMenu");
        editor.Open();
        bar.ShaperShapes = shaper;
        bar.Construct(&editor.hub, &table, "Osc:WTE");
        bar.BarPlane.Layout->SetRect(kBar, true);
        bar.BridgePlane.BridgePlane->Layout->SetRect(kBar, true);
        bar.UpdateFunc = [this]
        {
            Calls.push_back("update");
            table.sortWavesByPos();
        };
        bar.UserInterActedFunc = [this] { Calls.push_back("user"); };
        bar.MenuAreaFunc = [] { return IRECT(50, 100, 600, 400); };
        table.mCallbacks.OpenInDesignerFunc = [this](WT*, WT::Wave* w)
        {
            Calls.push_back("open");
            Opened = w;
        };
        table.mCallbacks.StringToDesignerFunc = [this](const std::string& s, WT::Wave*)
        { Calls.push_back("load " + s); };
        bar.Attach(editor.G(), -1);
        editor.hub.Menu->Attach(&editor.G(), -1);
    }
    void SetUp() override { Build(false); }

    static float X(double pos) { return static_cast<float>(100 + 300 * pos); }
    WT::Wave& AddDesigned(double pos, const std::string& state)
    {
        auto w = std::make_shared<WT::Wave>();
        w->Pos = pos;
        w->WaveDesignerStorage = state;
        table.Waves.push_back(w);
        table.sortWavesByPos();
        return *w;
    }
    std::vector<ContextMenu::MenuPoint>& Points() { return editor.hub.Menu->CurrentMenu.Points; }
    // The hover menu's paste at the middle of the bar, with no notice showing.
    void PasteInTheMiddle()
    {
        editor.hub.Notices->Show("");
        bar.AnchorX = X(0.5);
        bar.MenuIndex = WaveTableEditor::kNoMenu;
        editor.Move(X(0.5), kY);
        ASSERT_EQ(Points().back().Text, "+");
        Points()[Points().size() - 2].Action();
    }

    static constexpr IRECT kBar{100, 300, 400, 320};
    static constexpr float kY = 310;
    static constexpr IMouseMod kRight{false, true};

    test::HeadlessEditor editor;
    WT table;
    WaveTableEditor bar;
    std::vector<std::string> Calls;
    WT::Wave* Opened = nullptr;
};

TEST_F(EditBar, LeftDragMovesTheWaveWithinTheBarAtFloatPrecision)
{
    struct Case
    {
        float toX;
        double pos;
    };
    const Case cases[] = {{X(1.0 / 3.0), 0.3333333432674408}, {700, 1.0}, {20, 0.0}, {X(0.75), 0.75}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.toX);
        table.ClearWaves();
        table.AddWaveFunction(0.5, WT::Sine, 888);
        Calls.clear();
        editor.Move(X(0.5), kY);
        editor.Press(X(0.5), kY);
        editor.Drag(X(0.5) + 2, kY, 2, 0); // the first step takes the wave under the mouse
        editor.Drag(c.toX, kY, c.toX - X(0.5) - 2, 0);
        EXPECT_EQ(Calls, (std::vector<std::string>{"update", "update"}))
            << "every step rebuilds, no user edit yet";
        editor.Release(c.toX, kY);
        ASSERT_EQ(table.Waves.size(), 1u);
        EXPECT_EQ(table.Waves[0]->Pos, c.pos);
        EXPECT_EQ(table.BufferedDSP.Waves.at(0).Pos, c.pos);
        EXPECT_EQ(Calls, (std::vector<std::string>{"update", "update", "user", "update"}));
        EXPECT_EQ(bar.DraggedWave, nullptr);
    }

    // A click without movement moves nothing and tells nobody.
    Calls.clear();
    editor.Move(X(0.75), kY);
    editor.Press(X(0.75), kY);
    editor.Release(X(0.75), kY);
    EXPECT_TRUE(Calls.empty());
    EXPECT_TRUE(bar.CloseMenuRequest) << "grabbing a wave closes the hover menu";
}

TEST_F(EditBar, RightButtonMarksAndDeletesOnReleaseInsideTheBar)
{
    struct Case
    {
        const char* name;
        float pressX, dragX, dragY, releaseX, releaseY;
        bool drag;
        std::vector<double> left; // positions that remain
    };
    const std::vector<double> all{0, 0.25, 0.5, 0.75, 1};
    const Case cases[] = {
        {"drag across all", X(0), X(1), kY, X(1), kY, true, {}},
        {"click on a marker", X(0.5), 0, 0, X(0.5), kY, false, {0, 0.25, 0.75, 1}},
        {"click on empty space", X(0.6), 0, 0, X(0.6), kY, false, all},
        {"drag over two", X(0.25), X(0.55), kY, X(0.55), kY, true, {0, 0.75, 1}},
        {"release beside the bar", X(0), X(1), kY, 560, kY, true, all},
        {"leaving the bar below", X(0), X(1), 340, X(1), kY, true, all},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        table.ClearWaves();
        for (const double p : all)
            table.AddWaveFunction(p, WT::Sine, 888);
        Calls.clear();
        editor.Move(c.pressX, kY);
        editor.Press(c.pressX, kY, kRight);
        if (c.drag) editor.Drag(c.dragX, c.dragY, c.dragX - c.pressX, c.dragY - kY, kRight);
        editor.Release(c.releaseX, c.releaseY, kRight);
        std::vector<double> left;
        for (const auto& w : table.Waves)
            left.push_back(w->Pos);
        EXPECT_EQ(left, c.left);
        if (c.left.size() != all.size())
        {
            EXPECT_EQ(Calls, (std::vector<std::string>{"user", "update"}));
        }
        else if (!c.drag)
        {
            EXPECT_TRUE(Calls.empty());
        }
        EXPECT_TRUE(bar.DeleteList.empty());
    }
}

TEST_F(EditBar, OverlappingMarkersGoToTheFirstWaveOfTheTable)
{
    table.AddWaveFunction(0.5, WT::Sine, 888);
    table.AddWaveFunction(0.5, WT::Square, 888);
    const WT::Wave* second = table.Waves[1].get();
    editor.Move(X(0.5), kY);
    EXPECT_EQ(bar.HoverIndex, 0);
    editor.Press(X(0.5), kY, kRight);
    editor.Release(X(0.5), kY, kRight);
    ASSERT_EQ(table.Waves.size(), 1u);
    EXPECT_EQ(table.Waves[0].get(), second);
}

TEST_F(EditBar, AddMenuOffersTheOwnersShapesFoldedToPlusAndUnfoldsOnIt)
{
    struct Case
    {
        bool shaper;
        std::vector<WT::WaveFunctionType> shapes;
    };
    const Case cases[] = {
        {false, {WT::Sine, WT::Cosine, WT::Square, WT::Triangle, WT::Saw, WT::SeededNoise}},
        {true,
         {WT::Linear, WT::HardClip, WT::TanhClip, WT::AtanClip, WT::CosineSteps, WT::Steps16,
          WT::SignedSquare}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shaper);
        bar.ShaperShapes = c.shaper;
        table.ClearWaves();
        editor.hub.Menu->CloseMenu(-1e9f, -1e9f);
        bar.MenuIndex = WaveTableEditor::kNoMenu;
        editor.Move(X(0.25), kY);
        ASSERT_EQ(Points().size(), c.shapes.size() + 2);
        EXPECT_TRUE(bar.MenuOpen);
        EXPECT_EQ(Points().back().Text, "+");
        const IRECT menu = editor.hub.Menu->CurrentMenu.Rect;
        EXPECT_FLOAT_EQ(menu.B, kBar.T) << "the menu stands on the bar";
        for (size_t i = 0; i + 1 < Points().size(); ++i)
            EXPECT_TRUE(Points()[i].Hidden) << i;
        EXPECT_FALSE(Points().back().Hidden);

        // A folded entry keeps its row but takes no press.
        const IRECT folded = Points()[0].Rect;
        editor.Press(folded.MW(), folded.MH());
        editor.Release(folded.MW(), folded.MH());
        EXPECT_TRUE(table.Waves.empty());
        bar.MenuIndex = WaveTableEditor::kNoMenu;
        editor.Move(X(0.25), kY);

        // Resting on "+" unfolds the column.
        const IRECT plus = Points().back().Rect;
        editor.Move(plus.MW(), plus.MH());
        for (const auto& p : Points())
            EXPECT_FALSE(p.Hidden);
        editor.Frame(); // the icons, the seed and the paste image draw without a clipboard wave

        // Each shape entry adds its own shape at the anchor.
        std::vector<std::function<void()>> actions;
        for (const auto& p : Points())
            actions.push_back(p.Action);
        for (size_t i = 0; i < c.shapes.size(); ++i)
        {
            table.ClearWaves();
            Calls.clear();
            bar.AnchorX = X(0.25);
            actions[i]();
            ASSERT_EQ(table.Waves.size(), 1u);
            EXPECT_EQ(table.Waves[0]->WFT, c.shapes[i]) << i;
            EXPECT_EQ(table.Waves[0]->Pos, 0.25);
            EXPECT_EQ(Calls, (std::vector<std::string>{"user", "update"}));
        }
    }
}

// Resting on "+" unfolds the column and, once the pointer has rested long enough, says what "+"
// does, beside the column rather than over it.
TEST_F(EditBar, PlusShowsItsTipBesideTheUnfoldedColumn)
{
    ToolTips& tips = *editor.hub.Tips;
    tips.Attach(&editor.G(), -1);
    editor.Move(X(0.25), kY);
    ASSERT_TRUE(bar.MenuOpen);
    const IRECT plus = Points().back().Rect;
    editor.Move(plus.MW(), plus.MH());
    const IRECT column = editor.hub.Menu->ShownBox();
    EXPECT_EQ(column, editor.hub.Menu->CurrentMenu.Rect) << "unfolded";
    for (int ms = 0; ms <= 800; ms += 16)
    {
        editor.nowMs += 16;
        bar.OnIdle();
        editor.Frame();
    }
    ASSERT_TRUE(editor.hub.Menu->IsOpen());
    EXPECT_EQ(tips.Tip.Text,
              "Click this plus to add a new wave to the wavetable and enter Wave Designer mode");
    ASSERT_FALSE(tips.Box == IRECT::MakeNone()) << "the tip shows";
    EXPECT_FALSE(tips.Box.Intersects(column)) << tips.Box.L << ", " << tips.Box.T;
}

TEST_F(EditBar, WaveMenuOnlyForDesignedWaves)
{
    table.AddWaveFunction(0.25, WT::Sine, 888);
    AddDesigned(0.75, "<QX-Devices>d</QX-Devices>");
    editor.Move(X(0.75), kY);
    ASSERT_EQ(Points().size(), 2u) << "edit above copy";
    EXPECT_FLOAT_EQ(editor.hub.Menu->CurrentMenu.Rect.B, kBar.T);
    EXPECT_EQ(editor.hub.Tips->Tip.Text, WaveTableEditor::kToolTip);
    editor.Frame();

    // Copy puts the wave on the clipboard and leaves the bar's record of the menu alone.
    Points()[1].Action();
    EXPECT_TRUE(WT::Wave::ClipBoardHasWave());
    EXPECT_FALSE(bar.CloseMenuRequest);
    EXPECT_TRUE(Calls.empty());

    editor.Move(X(0.25), kY);
    EXPECT_TRUE(Points().empty()) << "an analytic wave opens an empty menu";
    EXPECT_TRUE(bar.MenuOpen);
    EXPECT_EQ(bar.MenuIndex, 0);
}

TEST_F(EditBar, MenuActions)
{
    // Edit: the wave's designer state goes to the designer, which opens on it.
    WT::Wave& designed = AddDesigned(0.5, "state");
    editor.Move(X(0.5), kY);
    ASSERT_EQ(Points().size(), 2u);
    Points()[0].Action();
    EXPECT_EQ(Calls, (std::vector<std::string>{"load state", "open", "user", "update"}));
    EXPECT_EQ(Opened, &designed);

    // Plus: a sampled wave without sample at the anchor, opened in the designer.
    table.ClearWaves();
    Calls.clear();
    bar.AnchorX = X(0.25);
    bar.MenuIndex = WaveTableEditor::kNoMenu;
    editor.Move(X(0.25), kY);
    ASSERT_EQ(Points().back().Text, "+");
    Points().back().Action();
    ASSERT_EQ(table.Waves.size(), 1u);
    EXPECT_EQ(table.Waves[0]->WFT, WT::Sampled);
    EXPECT_EQ(table.Waves[0]->Pos, 0.25);
    EXPECT_EQ(Opened, table.Waves[0].get());
    EXPECT_EQ(Calls, (std::vector<std::string>{"open", "user", "update"}));

    // Seeded noise takes the seed field's value at the moment it is added.
    table.ClearWaves();
    bar.SeedField.Changer.SetValue(123, false);
    Points()[5].Action();
    bar.SeedField.Changer.SetValue(5, false);
    ASSERT_EQ(table.Waves.size(), 1u);
    EXPECT_EQ(table.Waves[0]->NoiseSeed, 123);

    // An anchor beside the bar adds at its nearer end.
    table.ClearWaves();
    bar.AnchorX = kBar.L - 4;
    Points()[0].Action();
    ASSERT_EQ(table.Waves.size(), 1u);
    EXPECT_EQ(table.Waves[0]->Pos, 0.0);

    // Paste: a wave record lands at the anchor; a record the table drops adds nothing and tells nobody.
    WT::Wave source;
    source.WFT = WT::Cosine;
    source.Pos = 0.9;
    source.WaveToClipBoard();
    table.ClearWaves();
    Calls.clear();
    bar.AnchorX = X(0.5);
    const auto paste = Points()[Points().size() - 2].Action;
    paste();
    ASSERT_EQ(table.Waves.size(), 1u);
    EXPECT_EQ(table.Waves[0]->WFT, WT::Cosine);
    EXPECT_EQ(table.Waves[0]->Pos, 0.5);
    EXPECT_EQ(Calls, (std::vector<std::string>{"user", "update"}));

    WT::Wave undesigned; // sampled, without designer state
    undesigned.WaveToClipBoard();
    table.ClearWaves();
    Calls.clear();
    paste();
    EXPECT_TRUE(table.Waves.empty());
    EXPECT_TRUE(Calls.empty());
}

// A pasted wave whose sample is missing is made again from its designer chain there and then; one
// whose chain asks more of the wave designer than a load may (or holds more devices than a chain) is
// not pasted, and a notice says why.
TEST_F(EditBar, APastedWaveBeyondWhatALoadMakesAgainIsRefusedWithANotice)
{
    editor.hub.Notices = std::make_unique<Notice>(&editor.hub, "Notice");
    struct Case
    {
        const char* what;
        std::size_t devices;
        const char* why; // empty: pasted
    };
    const std::size_t bound = kMaxStoredWaveRenderedDevices;
    const Case cases[] = {
        {"a chain as long as a load renders", bound, ""},
        {"one device more", bound + 1, "render 65 devices"},
        {"a chain beyond the device bound", 257, "more than 256 devices"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string chain;
        for (std::size_t i = 0; i < c.devices; ++i)
            chain += "<QX-EQ></QX-EQ>";
        WT::Wave source; // sampled, and no library holds its sample
        source.UniqueID = std::string(64, 'e');
        source.WaveDesignerStorage = MakeStorageString(kStoredDesignerTag, chain);
        source.WaveToClipBoard();
        table.ClearWaves();
        Calls.clear();
        PasteInTheMiddle();
        const std::string& notice = editor.hub.Notices->Text();
        if (*c.why == 0)
        {
            EXPECT_EQ(table.Waves.size(), 1u);
            EXPECT_TRUE(notice.empty()) << notice;
        }
        else
        {
            EXPECT_TRUE(table.Waves.empty());
            EXPECT_TRUE(Calls.empty());
            EXPECT_NE(notice.find(c.why), std::string::npos) << notice;
            EXPECT_NE(notice.find("The wave was not pasted"), std::string::npos) << notice;
        }
    }
}

// A wave copied in another instance (a table with a library of its own) takes its sample along: pasted
// here it names the sample it had and plays as it did there, and is not made again, however many
// devices designed it. Without the sample (a copy an older build made), or with a sample whose audio is
// not what it is named by, it is made again from its chain, and refused beyond what a load makes again.
TEST_F(EditBar, APastedWaveBringsItsSampleAndIsNotMadeAgain)
{
    editor.hub.Notices = std::make_unique<Notice>(&editor.hub, "Notice");
    int renders = 0;
    test::CountDesignerRenders(table, renders);
    struct Case
    {
        const char* what;
        std::size_t devices;
        std::string (*file)(const std::string&);
        bool pasted;
        int renders = 0;
    };
    const Case cases[] = {
        {"a wave of 100 devices, as copied", 100, test::AsCopied, true},
        {"the same without its sample", 100, test::WithoutCarried, false},
        {"the same with other audio under its sample's name", 100, test::CarriedAsOtherAudio, false},
        {"a wave of 4 devices without its sample", 4, test::WithoutCarried, true, 1},
    };
    std::list<SampleLibrary> libraries; // each case's two instances', outliving the table's waves
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SampleLibrary& theirs = libraries.emplace_back();
        SampleLibrary& ours = libraries.emplace_back();
        SampleLibrary::Sample cycle = test::DesignedCycle(2048, 3);
        std::string chain;
        for (std::size_t i = 0; i < c.devices; ++i)
            chain += "<QX-EQ></QX-EQ>";
        WT other;
        other.Library = &theirs;
        auto source = std::make_shared<WT::Wave>();
        source->Library = &theirs;
        source->Pos = 0.5;
        source->SetSamplePointer(nullptr, theirs.AddSampleToLibrary(cycle),
                                 MakeStorageString(kStoredDesignerTag, chain));
        other.Waves.push_back(source);
        other.UpdateBufferedDSP();
        source->WaveToClipBoard();
        test::RewriteClipboardFile(c.file);

        table.ClearWaves();
        table.Library = &ours;
        renders = 0;
        PasteInTheMiddle();
        const std::string& notice = editor.hub.Notices->Text();
        EXPECT_EQ(renders, c.renders);
        if (!c.pasted)
        {
            EXPECT_TRUE(table.Waves.empty());
            EXPECT_TRUE(ours.Samples.empty());
            EXPECT_NE(notice.find("render 100 devices"), std::string::npos) << notice;
            continue;
        }
        EXPECT_TRUE(notice.empty()) << notice;
        ASSERT_EQ(table.Waves.size(), 1u);
        ASSERT_NE(table.Waves[0]->LibrarySample, nullptr);
        EXPECT_EQ(ours.Samples.size(), 1u);
        EXPECT_EQ(table.Waves[0]->UniqueID == source->UniqueID, c.renders == 0);
        if (c.renders == 0)
        {
            EXPECT_EQ(table.Waves[0]->LibrarySample->Channels, cycle.Channels);
            EXPECT_EQ(table.BufferedDSP.Waves.at(0).Tables, other.BufferedDSP.Waves.at(0).Tables);
        }
    }
}

TEST_F(EditBar, IdleClosesTheMenuWhenTheMouseLeavesTheArea)
{
    struct Case
    {
        const char* name;
        bool ownerSetsArea;
        float mouseX, mouseY;
        bool open;
    };
    const Case cases[] = {
        {"mouse inside the area", true, X(0.25), kY, true},
        {"mouse outside the area", true, 900, 450, false},
        {"area never set", false, X(0.25), kY, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (!c.ownerSetsArea) bar.MenuAreaFunc = WaveTableEditor().MenuAreaFunc;
        bar.MenuIndex = WaveTableEditor::kNoMenu;
        editor.Move(X(0.25), kY);
        ASSERT_TRUE(bar.MenuOpen);
        editor.hub.LastMouseX = c.mouseX;
        editor.hub.LastMouseY = c.mouseY;
        bar.OnIdle();
        EXPECT_EQ(bar.MenuOpen, c.open);
        EXPECT_EQ(editor.hub.Menu->IsOpen(), c.open);
    }
}

TEST_F(EditBar, SeedFieldSitsBesideTheUnfoldedSeededNoiseEntry)
{
    editor.Move(X(0.25), kY);
    const IRECT plus = Points().back().Rect;
    editor.Move(plus.MW(), plus.MH());
    const IRECT noise = Points()[5].Rect;
    ASSERT_EQ(Points()[5].Text, "SeededNoise");
    editor.hub.LastMouseX = noise.MW();
    editor.hub.LastMouseY = noise.MH();
    bar.OnIdle();
    ASSERT_NE(bar.SeedField.Control, nullptr);
    EXPECT_EQ(bar.SeedField.Rect(), IRECT(noise.R, noise.T, noise.R + noise.W(), noise.B));

    editor.hub.LastMouseX = X(0.25);
    editor.hub.LastMouseY = kY;
    bar.OnIdle();
    EXPECT_EQ(bar.SeedField.Control, nullptr);
}

TEST_F(EditBar, MorphPositionUnderTheMouseOnlyOnTheBar)
{
    editor.Move(X(0.5), kY);
    EXPECT_DOUBLE_EQ(bar.GetMouseOverWTPos(), 0.5);
    editor.Move(900, 450);
    EXPECT_EQ(bar.GetMouseOverWTPos(), -1.0);
}

TEST_F(EditBar, MarkersDrawInTheirStateColours)
{
    table.AddWaveFunction(0.25, WT::Sine, 888);
    AddDesigned(0.75, "d");
    // Thin markers fall between two pixels: only their hue is certain.
    auto hue = [this](double pos)
    {
        const IColor c = editor.Pixel(static_cast<int>(X(pos)), 310);
        return std::vector<bool>{c.R > 0, c.G > 0, c.B > 0};
    };
    editor.Frame();
    EXPECT_EQ(hue(0.25), (std::vector<bool>{false, false, true})) << "computed wave";
    EXPECT_EQ(hue(0.75), (std::vector<bool>{false, true, false})) << "designed wave";
    editor.Press(X(0.25), kY, kRight);
    editor.Frame();
    EXPECT_EQ(editor.Pixel(static_cast<int>(X(0.25)), 310), IColor(255, 255, 0, 0)) << "marked for deletion";
}

} // namespace
} // namespace ZADRIX
