// The wavetable panel and its per-wave settings rows on a headless editor: layout, construction,
// the snap button, the morph position, the sliders, the clipboard check, the stored block, the
// settings rows in both modes and what Remove leaves behind.

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "devices/chain/stored_designer_work.h"
#include "foundation/storage.h"
#include "support/clipboard_samples.h"
#include "ui/headless_editor.h"
#include "ui/notice.h"
#include "ui/tables/variable.h"
#include "ui/tool_tips.h"
#include "wavetable/wave_table_gui_editor.h"

namespace ZADRIX::test
{
namespace
{

using WT = WaveTable;

struct Panel : ::testing::Test
{
    void SetUp() override
    {
        editor.hub.Tips = std::make_unique<ToolTips>(&editor.hub, "ToolTips");
        editor.Open();
        panel.Construct(&editor.hub, "Osc:WaveTableEditor", &table, &library);
        panel.GetBoundsFunc = [] { return IRECT(0, 0, 1000, 500); };
        panel.UpdateBounds();
        panel.EditBar.UserInterActedFunc = [this] { ++userEdits; };
    }

    void Click(float x, float y)
    {
        editor.Move(x, y);
        editor.Press(x, y);
        editor.Release(x, y);
    }
    // The panel attached with notices, its paste button shown as when the clipboard holds a table.
    void ShowPasteButton()
    {
        editor.hub.Notices = std::make_unique<Notice>(&editor.hub, "Notice");
        panel.ClipBoardHasWaveTableFunc = [] { return true; };
        panel.Attach(editor.G(), -1);
        for (int i = 0; i <= WaveTableEditorGUI::kClipboardCheckEvery; ++i)
            panel.OnIdle();
        ASSERT_TRUE(panel.PasteShown());
    }
    // The paste button clicked, with no notice showing before.
    void ClickPaste()
    {
        editor.hub.Notices->Show("");
        const IRECT r = panel.PasteButton.Rect();
        Click(r.MW(), r.MH());
    }

    HeadlessEditor editor;
    SampleLibrary library;
    WT table;
    WaveTableEditorGUI panel;
    int userEdits = 0;
};

void ExpectRect(const IRECT& actual, const IRECT& expected)
{
    EXPECT_NEAR(actual.L, expected.L, 0.01);
    EXPECT_NEAR(actual.T, expected.T, 0.01);
    EXPECT_NEAR(actual.R, expected.R, 0.01);
    EXPECT_NEAR(actual.B, expected.B, 0.01);
}

TEST_F(Panel, LayoutOfAThousandByFiveHundredPanel)
{
    struct Case
    {
        const char* name;
        IRECT actual;
        IRECT expected;
    };
    const float third = 100.f / 3.f;
    const Case cases[] = {
        {"background", panel.BackgroundPlane.Rect(), {0, 0, 1000, 500}},
        {"3-D view", panel.View3DPlane.Rect(), {0, 0, 1000, 500}},
        {"morph strip", panel.MorphStripPlane.Rect(), {0, 400, 1000, 500}},
        {"copies slider", panel.CopiesSlider.Rect(), {855, 20, 955, 45}},
        {"X slider", panel.ScaleSliderX.Rect(), {855, 50, 955, 75}},
        {"Y slider", panel.ScaleSliderY.Rect(), {855, 80, 955, 105}},
        {"Z slider", panel.ScaleSliderZ.Rect(), {855, 110, 955, 135}},
        {"edit bar", panel.EditBar.BarPlane.Rect(), {0, 427.5, 1000, 477.5}},
        {"edit bar's bridge", panel.EditBar.BridgePlane.BridgePlane->Rect(), {0, 427.5, 1000, 477.5}},
        {"snap button", panel.SnapButton.Rect(), {45, 20, 145, 20 + third}},
        {"settings rows", panel.Settings.RowTable.TablePlane.Rect(), {45, 25 + third, 395, 225 + third}},
        {"settings icon", panel.Settings.IconRect, {45, 20, 145, 20 + third}},
        {"copy button", panel.CopyButton.Rect(), {150, 20, 250, 20 + third}},
        {"paste button", panel.PasteButton.Rect(), {250, 20, 350, 20 + third}},
        {"edit bar's menu area", panel.EditBar.MenuAreaFunc(), {0, 0, 1000, 500}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectRect(c.actual, c.expected);
    }
}

TEST_F(Panel, ConstructStartsFromThreeWavesWithoutSnapping)
{
    ASSERT_EQ(table.Waves.size(), 3u);
    const std::pair<double, WT::WaveFunctionType> expected[] = {
        {0.0, WT::Sine}, {0.5, WT::Square}, {1.0, WT::Triangle}};
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(table.Waves[i]->Pos, expected[i].first);
        EXPECT_EQ(table.Waves[i]->WFT, expected[i].second);
    }
    EXPECT_EQ(table.Library, &library);
    EXPECT_FALSE(table.SnapToFullWave);
    EXPECT_EQ(panel.SnapButton.GetActiveState(), 0);
    EXPECT_EQ(panel.WTPos, 0.5);
    // The lines wait for the first draw of the view.
    EXPECT_TRUE(panel.Lines3DStale());
    EXPECT_TRUE(panel.View3D.Objects.empty());
    panel.Prepare3DScene();
    EXPECT_FALSE(panel.Lines3DStale());
    EXPECT_EQ(panel.View3D.Objects.size(), 155u) << "150 copies, three waves, morphed and position line";

    // An owner that filled its table itself passes no library: waves and snap stay.
    WT own;
    own.AddWaveFunction(0.25, WT::Saw, 888);
    own.SnapToFullWave = true;
    WaveTableEditorGUI second;
    second.Construct(&editor.hub, "Dist:WaveTableEditor", &own, nullptr);
    ASSERT_EQ(own.Waves.size(), 1u);
    EXPECT_EQ(own.Waves[0]->WFT, WT::Saw);
    EXPECT_TRUE(own.SnapToFullWave);
    EXPECT_EQ(second.SnapButton.GetActiveState(), 1);
}

TEST_F(Panel, SnapButtonTogglesTheTableAndReportsEachClick)
{
    panel.Attach(editor.G(), -1);
    const IRECT r = panel.SnapButton.Rect();
    const bool expected[] = {true, false};
    for (int i = 0; i < 2; ++i)
    {
        Click(r.MW(), r.MH());
        EXPECT_EQ(table.SnapToFullWave, expected[i]);
        EXPECT_EQ(table.BufferedDSP.SnapToFullWave, expected[i]) << "the audio-side copy was rebuilt";
        EXPECT_EQ(panel.SnapButton.GetActiveState(), expected[i] ? 1 : 0);
        EXPECT_EQ(userEdits, i + 1);
    }
    editor.Move(r.MW(), r.MH());
    EXPECT_EQ(editor.hub.Tips->Tip.Text, WaveTableEditorGUI::kSnapTip);
}

TEST_F(Panel, MorphPositionIsHeldToZeroToOne)
{
    const std::pair<double, double> cases[] = {{-0.2, 0.0}, {1.7, 1.0}, {0.3, 0.3}, {std::nan(""), 0.0}};
    panel.Prepare3DScene();
    for (const auto& [in, out] : cases)
    {
        panel.SetWTPos(in);
        EXPECT_EQ(panel.WTPos, out) << in;
        ASSERT_TRUE(panel.MorphedLine);
        ASSERT_EQ(panel.MorphedLine->Points.size(), 256u);
        EXPECT_DOUBLE_EQ(panel.MorphedLine->Points[0].x, out - 0.5) << "the morphed line moved along";
    }
}

TEST_F(Panel, ResetSlidersGivesTheSliderMappingsNotTheStartValues)
{
    panel.CopiesSlider.Value = 0.0;
    panel.ResetSliders();
    EXPECT_EQ(panel.AxisScaleX, 1.0);
    EXPECT_DOUBLE_EQ(panel.AxisScaleY, 0.323606797749979);
    EXPECT_EQ(panel.AxisScaleZ, 1.0);
    panel.Prepare3DScene();
    EXPECT_EQ(panel.View3D.Objects.size(), 155u);

    // A slider drawn by the pointer has the lines rebuilt at the next draw.
    panel.ScaleSliderZ.ValueChangedFunc(0.25);
    EXPECT_EQ(panel.AxisScaleZ, 0.5);
    EXPECT_TRUE(panel.Lines3DStale());
    panel.Prepare3DScene();
    EXPECT_DOUBLE_EQ(panel.MorphedLine->Points[0].z, -0.25);
}

TEST_F(Panel, SlidersShowWhileThePointerIsNearAndFor200MsAfter)
{
    const std::function<bool()>& shown = panel.ScaleSliderY.MouseOverFunc;
    EXPECT_TRUE(shown()) << "just built";
    editor.nowMs += 199;
    EXPECT_TRUE(shown());
    editor.nowMs += 1;
    EXPECT_FALSE(shown());

    // Over the slider column (edges included) the idle step keeps them up.
    editor.hub.LastMouseX = 955;
    editor.hub.LastMouseY = 20;
    panel.OnIdle();
    EXPECT_TRUE(shown());
    editor.hub.LastMouseX = 700;
    editor.nowMs += 200;
    panel.OnIdle();
    EXPECT_FALSE(shown());

    // Over any slider itself.
    panel.CopiesSlider.MouseIsOver = true;
    EXPECT_TRUE(shown());
    panel.CopiesSlider.MouseIsOver = false;
    editor.nowMs += 150;
    EXPECT_TRUE(shown()) << "the timer restarted while the pointer was over it";
}

TEST_F(Panel, PasteButtonFollowsTheSmoothedClipboardCheck)
{
    struct Case
    {
        const char* name;
        std::vector<bool> findings; // what each check reads
        std::vector<bool> shown;    // the paste button after each check
    };
    std::vector<bool> many(25, true);
    std::vector<bool> manyShown(25, true);
    many.insert(many.end(), {false, false});
    manyShown.insert(manyShown.end(), {true, false});
    const Case cases[] = {
        {"one finding, one miss", {true, false}, {true, false}},
        {"never any", {false, false}, {false, false}},
        {"twenty-five findings, then misses", many, manyShown},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WaveTableEditorGUI p;
        WT t;
        p.Construct(&editor.hub, "P", &t, nullptr);
        std::size_t next = 0;
        int asked = 0;
        p.ClipBoardHasWaveTableFunc = [&]
        {
            ++asked;
            return c.findings.at(next);
        };
        for (int i = 0; i < 10; ++i)
            p.OnIdle();
        EXPECT_FALSE(p.PasteShown()) << "nothing is asked before the eleventh idle step";
        EXPECT_EQ(asked, 0);
        for (; next < c.findings.size(); ++next)
        {
            for (int i = 0; i < 10; ++i)
                p.OnIdle();
            EXPECT_EQ(asked, static_cast<int>(next) + 1);
            EXPECT_EQ(p.PasteShown(), c.shown[next]) << "check " << next;
            EXPECT_EQ(p.PasteButton.DrawEnabled, c.shown[next]);
        }
    }
}

// A pasted wavetable's waves whose samples are missing are made again from their designer chains
// there and then; a table whose waves ask more of the wave designer than a load may is not pasted,
// and a notice says why: the table keeps the waves it had.
TEST_F(Panel, APastedTableBeyondWhatALoadMakesAgainIsRefusedWithANotice)
{
    ShowPasteButton();
    struct Case
    {
        const char* what;
        std::size_t waves;
        std::size_t devices; // of each wave's chain
        bool pasted;
    };
    const Case cases[] = {
        {"16 waves of 4 devices", 16, 4, true},
        {"5 waves of 13 devices", 5, 13, false},
        {"256 waves of 256 devices", WT::kMaxWaves, 256, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string chain;
        for (std::size_t i = 0; i < c.devices; ++i)
            chain += "<QX-EQ></QX-EQ>";
        WT source;
        for (std::size_t i = 0; i < c.waves; ++i)
        {
            auto wave = std::make_shared<WT::Wave>();
            wave->Pos = static_cast<double>(i) / static_cast<double>(c.waves);
            wave->UniqueID = std::string(64, 'e');
            wave->WaveDesignerStorage = MakeStorageString(kStoredDesignerTag, chain);
            source.Waves.push_back(wave);
        }
        source.WaveTableToClipBoard();
        table.ClearWaves();
        table.AddWaveFunction(0.5, WT::Cosine, 0);
        ClickPaste();
        const std::string& notice = editor.hub.Notices->Text();
        if (c.pasted)
        {
            EXPECT_EQ(table.Waves.size(), c.waves);
            EXPECT_TRUE(notice.empty()) << notice;
        }
        else
        {
            ASSERT_EQ(table.Waves.size(), 1u);
            EXPECT_EQ(table.Waves.front()->WFT, WT::Cosine);
            EXPECT_NE(notice.find("The wavetable was not pasted"), std::string::npos) << notice;
        }
    }
}

// A wavetable copied in another instance (a table with a library of its own) takes its waves' samples
// along: 20 waves designed by four devices each (80, beyond the 64 a load makes waves again with) paste
// whole, each naming the sample it had, none made again, and the table plays what the other did. An
// older copy without the samples, or with other audio under their names, makes every wave again and so
// is refused; such a copy of 16 waves pastes, its waves made again.
TEST_F(Panel, APastedTableBringsItsWavesSamplesAndMakesNoneAgain)
{
    ShowPasteButton();
    int renders = 0;
    table.mCallbacks.StringToDesignerFunc = [](const std::string&, WT::Wave*) {};
    CountDesignerRenders(table, renders);
    struct Case
    {
        const char* what;
        std::size_t waves;
        std::string (*file)(const std::string&);
        bool pasted;
        bool madeAgain = false;
    };
    const Case cases[] = {
        {"20 waves of 4 devices, as copied", 20, AsCopied, true},
        {"the same without their samples", 20, WithoutCarried, false},
        {"the same with other audio under their samples' names", 20, CarriedAsOtherAudio, false},
        {"16 waves of 4 devices without their samples", 16, WithoutCarried, true, true},
    };
    std::list<SampleLibrary> libraries; // each case's two instances', outliving the table's waves
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SampleLibrary& theirs = libraries.emplace_back();
        SampleLibrary& ours = libraries.emplace_back();
        WT source;
        source.Library = &theirs;
        for (std::size_t i = 0; i < c.waves; ++i)
        {
            SampleLibrary::Sample cycle =
                DesignedCycle(2048, static_cast<int>(i % 4 + 1), 1.0 - 0.02 * static_cast<double>(i));
            auto wave = std::make_shared<WT::Wave>();
            wave->Library = &theirs;
            wave->Pos = static_cast<double>(i) / static_cast<double>(c.waves);
            wave->SetSamplePointer(nullptr, theirs.AddSampleToLibrary(cycle),
                                   MakeStorageString(kStoredDesignerTag, "<QX-WD></QX-WD><QX-WS></QX-WS>"
                                                                         "<QX-EQ></QX-EQ><QX-EQ></QX-EQ>"));
            source.Waves.push_back(wave);
        }
        source.UpdateBufferedDSP();
        source.WaveTableToClipBoard();
        RewriteClipboardFile(c.file);

        table.Library = &ours;
        table.ClearWaves();
        table.AddWaveFunction(0.5, WT::Cosine, 0);
        renders = 0;
        ClickPaste();
        const std::string& notice = editor.hub.Notices->Text();
        if (!c.pasted)
        {
            ASSERT_EQ(table.Waves.size(), 1u);
            EXPECT_EQ(table.Waves.front()->WFT, WT::Cosine);
            EXPECT_TRUE(ours.Samples.empty());
            EXPECT_EQ(renders, 0);
            EXPECT_NE(notice.find("render 80 devices"), std::string::npos) << notice;
            continue;
        }
        EXPECT_TRUE(notice.empty()) << notice;
        ASSERT_EQ(table.Waves.size(), c.waves);
        EXPECT_EQ(renders, c.madeAgain ? static_cast<int>(c.waves) : 0);
        if (c.madeAgain) continue;
        EXPECT_EQ(ours.Samples.size(), c.waves);
        for (std::size_t i = 0; i < c.waves; ++i)
            EXPECT_EQ(table.Waves[i]->UniqueID, source.Waves[i]->UniqueID);
        ASSERT_EQ(table.BufferedDSP.Waves.size(), c.waves);
        for (std::size_t i = 0; i < c.waves; ++i)
            EXPECT_EQ(table.BufferedDSP.Waves[i].Tables, source.BufferedDSP.Waves[i].Tables) << i;
    }
}

TEST_F(Panel, StoredBlockRoundTripAndABlockWithoutView)
{
    table.Waves[1]->Invert = true;
    table.SnapToFullWave = true;
    panel.View3D.rotX = 33;
    panel.View3D.rotY = -12.5;
    panel.View3D.cameraZoom = 0.8;
    const std::string text = panel.WaveTableEditorGUIToString();
    EXPECT_EQ(text.rfind("<WaveTableEditorGUI><WaveTable><WaveTableStorage>", 0), 0u);
    EXPECT_NE(text.find("</WaveTable><3DView><3DViewPort>"), std::string::npos);

    WT other;
    WaveTableEditorGUI loaded;
    loaded.Construct(&editor.hub, "Other", &other, &library);
    loaded.StringToWaveTableEditorGUI(StorageProcessor::StorageItem(text, ""), text);
    EXPECT_EQ(loaded.WaveTableEditorGUIToString(), text);
    EXPECT_EQ(loaded.SnapButton.GetActiveState(), 1);
    EXPECT_EQ(loaded.View3D.rotY, -12.5);

    // Without "3DView" the view stays; the table and the snap still load.
    const std::string noView = MakeStorageString(
        "WaveTableEditorGUI", MakeStorageString("WaveTable", panel.Table->WaveTableToString()));
    WT third;
    WaveTableEditorGUI kept;
    kept.Construct(&editor.hub, "Kept", &third, &library);
    kept.View3D.rotX = 5;
    kept.StringToWaveTableEditorGUI(StorageProcessor::StorageItem(noView, ""), noView);
    EXPECT_EQ(kept.View3D.rotX, 5);
    EXPECT_EQ(kept.View3D.cameraZoom, Simple3D::kDefaultZoom);
    EXPECT_TRUE(third.SnapToFullWave);
    EXPECT_EQ(kept.SnapButton.GetActiveState(), 1);
    ASSERT_EQ(third.Waves.size(), 3u);
    EXPECT_TRUE(third.Waves[1]->Invert);

    // A text without the block changes nothing.
    kept.StringToWaveTableEditorGUI(StorageProcessor::StorageItem("<Other>1</Other>", ""),
                                    "<Other>1</Other>");
    EXPECT_EQ(third.Waves.size(), 3u);
}

TEST_F(Panel, ThreeDViewRotatesZoomsAndResetsWithTheMouse)
{
    panel.Attach(editor.G(), -1);
    int resets = 0;
    panel.View3D.ResetViewFunc = [&](Simple3D& v)
    {
        ++resets;
        v.rotX = 20;
        v.rotY = 145;
        v.cameraZoom = 1.35;
    };
    editor.Move(500, 200);
    editor.Press(500, 200);
    editor.Drag(510, 210, 10, 10);
    editor.Release(510, 210);
    EXPECT_DOUBLE_EQ(panel.View3D.rotX, 20.0);
    EXPECT_DOUBLE_EQ(panel.View3D.rotY, 48.0);
    EXPECT_FALSE(panel.RotateDrag);

    const IMouseMod right{false, true};
    editor.Press(500, 200, right);
    editor.Drag(500, 210, 0, 10, right);
    editor.Release(500, 210, right);
    EXPECT_NEAR(panel.View3D.cameraZoom, 1.6, 1e-12);

    editor.G().OnMouseDblClick(500, 200, IMouseMod(true));
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(panel.View3D.rotY, 145.0);
}

TEST_F(Panel, RemoveTakesTheSettingsRowsOutWithTheRest)
{
    panel.Attach(editor.G(), -1);
    ASSERT_TRUE(panel.Settings.TableAttached());
    panel.Remove(editor.G());
    EXPECT_FALSE(panel.Settings.TableAttached());
    EXPECT_EQ(panel.View3DPlane.Control, nullptr);
    EXPECT_EQ(panel.EditBar.BarPlane.Control, nullptr);

    // Where the invisible rows were, a click now edits nothing.
    const std::vector<IRECT> rows = panel.Settings.GetVarRects();
    ASSERT_EQ(rows.size(), 5u);
    Click(rows[1].R - 2, rows[1].MH());
    for (const auto& wave : table.Waves)
        EXPECT_FALSE(wave->Invert);
    EXPECT_EQ(userEdits, 0);
}

// The gear's text about the rows that unfold in its place stands beside them, not over them.
TEST_F(Panel, SettingsTipStandsBesideTheRowsItDescribes)
{
    ToolTips& tips = *editor.hub.Tips;
    panel.Attach(editor.G(), -1);
    tips.Attach(&editor.G(), -1);
    // The gear stands below the snap button, where the rows unfold.
    const IRECT snap = panel.SnapButton.Rect();
    const IRECT gear = snap.GetTranslated(0.f, snap.H() + panel.CopyButton.Rect().L - snap.R);
    const IRECT rows = panel.Settings.RowTable.TablePlane.Rect();
    ASSERT_TRUE(rows.Contains(gear.MW(), gear.MH()));
    editor.Move(gear.MW(), gear.MH());
    for (int ms = 0; ms <= 800; ms += 16)
    {
        editor.nowMs += 16;
        editor.Frame();
    }
    EXPECT_EQ(tips.Tip.Text, panel.Settings.ToolTipText());
    ASSERT_FALSE(tips.Box == IRECT::MakeNone()) << "the tip shows";
    EXPECT_FALSE(tips.Box.Intersects(rows)) << tips.Box.L << ", " << tips.Box.T;
}

// Bright pixels (the white labels) inside r.
int LightPixels(const HeadlessEditor& editor, const IRECT& r)
{
    int n = 0;
    for (int y = static_cast<int>(std::ceil(r.T)); y < static_cast<int>(r.B); ++y)
        for (int x = static_cast<int>(std::ceil(r.L)); x < static_cast<int>(r.R); ++x)
        {
            const IColor p = editor.Pixel(x, y);
            n += p.A > 0 && p.R + p.G + p.B > 360;
        }
    return n;
}

// The gear's rows unfold whole and labelled at every panel size, whatever rectangle the panel had
// before: an oscillator lays its panel out before it is shown (while its side panel is still
// opening, a pixel high, or in a larger place), and a window is resized with the panel shown.
TEST_F(Panel, SettingsRowsFillTheirAreaAtEveryPanelSize)
{
    struct Case
    {
        const char* name;
        IRECT bounds;
    };
    // The oscillator's panel in windows of 600 x 250, 1200 x 500 and a large one (the editor's
    // coordinates follow the window, so each is drawn one to one here); their rows lie apart, so
    // no label drawn for one size counts for the next.
    const Case cases[] = {{"600 x 250", IRECT(73, 41, 193, 138)},
                          {"1200 x 500", IRECT(146, 82, 387, 277)},
                          {"large", IRECT(300, 60, 782, 450)}};
    const Case firstPlaces[] = {{"first laid out a pixel high", IRECT(150, 82, 158, 83)},
                                {"first laid out over the whole window", IRECT(0, 0, 1200, 500)}};
    for (const Case& first : firstPlaces)
    {
        SCOPED_TRACE(first.name);
        HeadlessEditor window;
        window.Open();
        WaveTableEditorGUI shown;
        shown.Construct(&window.hub, "Osc:WaveTableEditor", &table, nullptr);
        IRECT bounds = first.bounds;
        shown.GetBoundsFunc = [&bounds] { return bounds; };
        shown.UpdateBounds();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            bounds = c.bounds;
            shown.UpdateBounds();
            // Attached once laid out in its place, as the side panel shows it.
            if (!shown.View3DPlane.Control) shown.Attach(window.G(), -1);
            const IRECT area = shown.Settings.RowTable.TablePlane.Rect();
            window.Move(area.MW(), area.MH());
            window.nowMs += 16;
            window.Frame();

            const std::vector<IRECT> rows = shown.Settings.GetVarRects();
            ASSERT_EQ(rows.size(), 5u);
            const float margin = 0.04f * area.H(); // the rounded outline's
            EXPECT_NEAR(rows[0].T, area.T, margin);
            EXPECT_NEAR(rows[4].B, area.B, margin);
            for (std::size_t i = 0; i < rows.size(); ++i)
            {
                SCOPED_TRACE(i);
                EXPECT_TRUE(area.Contains(rows[i]))
                    << rows[i].T << " .. " << rows[i].B << " in " << area.T << " .. " << area.B;
                EXPECT_NEAR(rows[i].H(), rows[0].H(), 0.01f);
                const IRECT name(rows[i].L, rows[i].T, rows[i].MW(), rows[i].B);
                EXPECT_GT(LightPixels(window, name), 0) << "a label";
            }
            // The labels take the rows' width: about half a row high.
            EXPECT_GE(shown.Settings.RowTable.Text.mSize, 0.45f * rows[0].H());
        }
    }
}

// ------------------------------------------------------------------ per-wave settings

struct Flags
{
    bool normalize, invert;
    double blend;
};

TEST_F(Panel, SettingsRowsSumUpTheTable)
{
    struct Case
    {
        const char* name;
        std::vector<Flags> waves;
        bool normalize, invert;
        std::vector<std::string> shown; // what the rows draw
        double blend;                   // the blend row afterwards (it starts at 0.1)
        const char* tip;
    };
    const Case cases[] = {
        {"two of three normalised",
         {{true, false, 0}, {true, false, 0}, {false, false, 0}},
         true,
         false,
         {"2/3", "", "", "", ""},
         0.0,
         WaveGUI::kTableTip},
        {"one of two inverted",
         {{false, true, 0.2}, {false, false, 0.2}},
         false,
         false,
         {"", "1/2", "", "", ""},
         0.2,
         WaveGUI::kTableTip},
        {"all inverted, blends differ",
         {{false, true, 0.2}, {false, true, 0.3}},
         false,
         true,
         {"", "", "", "", "*"},
         0.1,
         WaveGUI::kTableTip},
        {"no waves", {}, false, false, {}, 0.0, WaveGUI::kWaveTip},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        table.ClearWaves();
        for (const Flags& f : c.waves)
        {
            auto w = std::make_shared<WT::Wave>();
            w->NormalizeWave = f.normalize;
            w->Invert = f.invert;
            w->WaveBlend = f.blend;
            table.Waves.push_back(w);
        }
        WaveGUI& s = panel.Settings;
        s.Normalize = s.Invert = true;
        s.Blend = 0.1;
        s.UpdateValues();
        EXPECT_EQ(s.Normalize, c.normalize);
        EXPECT_EQ(s.Invert, c.invert);
        EXPECT_DOUBLE_EQ(s.Blend, c.blend);
        std::vector<std::string> shown;
        for (std::size_t i = 0; i < s.CountTexts.size(); ++i)
            shown.push_back(s.ShownCountText(i));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(s.ToolTipText(), c.tip);
    }
}

TEST_F(Panel, SettingsRowEditsEveryWaveOnceAndReportsIt)
{
    WaveGUI& s = panel.Settings;
    s.Invert = true;
    s.Action_WaveInverted();
    for (const auto& wave : table.Waves)
        EXPECT_TRUE(wave->Invert) << "analytic waves carry the flag too";
    EXPECT_EQ(userEdits, 1);
    EXPECT_EQ(table.BufferedDSP.Waves.size(), 3u);

    // The blend row shows a quarter as 50 % and stores a typed 100 as a half.
    const std::vector<IRECT> rows = s.GetVarRects();
    auto blendRow = s.Rows.at(4).lock();
    ASSERT_TRUE(blendRow && blendRow->IsVariableRow);
    VarChanger& changer = static_cast<Variable*>(blendRow->RowPlane.get())->Changer;
    s.Blend = 0.25;
    EXPECT_EQ(changer.GetString(), "50 %");
    changer.OnTextEntryCompletion("100");
    EXPECT_EQ(s.Blend, 0.5);
    for (const auto& wave : table.Waves)
        EXPECT_EQ(wave->WaveBlend, 0.5);
    EXPECT_EQ(userEdits, 2);
}

TEST_F(Panel, SingleWaveSettingsChangeOnlyTheirWave)
{
    WT::Wave wave;
    WaveGUI alone;
    alone.construct(&editor.hub, "Select", &wave, PlaneStyle(0.1f, COLOR_GRAY, IBlend()));
    alone.UpdateValues();
    EXPECT_TRUE(alone.CountTexts.empty());
    alone.Symmetric = true;
    alone.Action_WaveSymmetry();
    EXPECT_TRUE(wave.Symmetric);
    EXPECT_TRUE(wave.SymmetricData.empty()) << "recomputing is the owner's after-edit work";

    int afterEdits = 0;
    alone.AfterEditFunc = [&] { ++afterEdits; };
    alone.Blend = 0.3;
    alone.Action_WaveBlend();
    EXPECT_EQ(wave.WaveBlend, 0.3);
    EXPECT_EQ(afterEdits, 1);
    EXPECT_EQ(alone.ToolTipText(), WaveGUI::kWaveTip);
}

} // namespace
} // namespace ZADRIX::test
