// The sampler's editor on a headless graphics context: the read-outs' drags and entries, the
// handles on the work area, the browser's activation and side panel, the browser options, the
// control rows and the order its planes are attached in; and the tool's read-outs.

#include <gtest/gtest.h>

#include "devices/chain_editor/editor_fixture.h"
#include "devices/effect_common/effect_editor.h"
#include "devices/sampler/sampler_editor.h"
#include "devices/sampler/sampler_fixture.h"
#include "devices/tool/tool_editor.h"
#include "foundation/clipboard.h"
#include "foundation/time_text.h"

namespace ZADRIX::test
{
namespace
{

struct SamplerEditorFixture : EditorFixture
{
    SamplerEditorFixture() : EditorFixture(48000)
    {
        context.Samples = &library;
        context.Sampler = &services;
        services.Chain = &main;
        services.WorkArea = 48000;
        main.RegisterDeviceType<PelvonarSampler>();
        main.RegisterDeviceType<PelvonarTool>();
    }

    // A selected sampler with its editor, built as the window's first need of it builds it.
    PelvonarSampler* AddSampler()
    {
        auto* sampler = static_cast<PelvonarSampler*>(main.AddDevice<PelvonarSampler>(-1, nullptr, true));
        if (sampler) sampler->EditorFrame();
        return sampler;
    }

    SampleLibrary::Sample* Stored(std::size_t frames, const std::string& name = "s.wav",
                                  std::uint32_t rate = 48000)
    {
        const auto path = temp.Path() / name;
        AudioFileBuilder::WriteFile(path, Wav16({Ramp(frames)}, rate));
        auto sample = library.PathToSample(path);
        return sample ? library.AddSampleToLibrary(*sample) : nullptr;
    }

    std::filesystem::path Put(const std::string& name, const std::string& bytes)
    {
        const auto path = temp.Path() / name;
        AudioFileBuilder::WriteFile(path, bytes);
        return path;
    }

    SampleLibrary library;
    FakeSamplerServices services;
    TempFolder temp{"pelvonar_sampler_editor"};
};

using R = SampleEditing::Readout;

TEST(SamplerReadouts, DragsAndEntries)
{
    SamplerEditorFixture f;
    PelvonarSampler* s = f.AddSampler();
    s->LoadSample(f.Stored(24000), false, false);
    SampleEditing& e = s->mEditor->Editing;
    SampleModifier::Values& v = s->mModifier.values;

    // Start up 10 pixels: 10 ms later, with either button.
    for (const IMouseMod mod : {Left(), Right()})
    {
        v.placeStart = 0;
        v.placeEnd = 24000;
        e.ReadoutPress(R::kStart);
        e.ReadoutDrag(R::kStart, -10.f, mod);
        EXPECT_DOUBLE_EQ(v.placeStart, 480.0);
        EXPECT_DOUBLE_EQ(v.placeEnd, 24480.0);
    }
    EXPECT_EQ(e.ReadoutText(R::kStart), "Start: 10.00 ms");

    // End past the sample is refused while the edit value runs on; back inside it applies.
    v = SampleModifier::Values{0, 24000, 0, 24000, 1.0};
    e.ReadoutPress(R::kEnd);
    e.ReadoutDrag(R::kEnd, -20.f, Left());
    EXPECT_EQ(v.placeEnd, 24000.0);
    e.ReadoutDrag(R::kEnd, 30.f, Left());
    EXPECT_DOUBLE_EQ(v.placeEnd, 24000.0 - 480.0);
    EXPECT_DOUBLE_EQ(v.cropEnd, 24000.0 - 480.0);

    // Speed at or below 0 does nothing.
    v = SampleModifier::Values{0, 24000, 0, 24000, 1.0};
    e.ReadoutPress(R::kSpeed);
    e.ReadoutDrag(R::kSpeed, 100.f, Left());
    EXPECT_EQ(v.stretch, 1.0);
    EXPECT_EQ(v.placeEnd, 24000.0);

    // A left Pitch drag of 30 px: 0.6 semitones applied as 1 (105.95 %); the right button 0.6.
    struct Case
    {
        IMouseMod mod;
        double semitones;
    };
    for (const Case& c : {Case{Left(), 1.0}, Case{Right(), 0.6}})
    {
        v = SampleModifier::Values{0, 24000, 0, 24000, 1.0};
        e.ReadoutPress(R::kPitch);
        e.ReadoutDrag(R::kPitch, -30.f, c.mod);
        EXPECT_NEAR(e.pitchEditSemitones, 0.6, 1e-12);
        EXPECT_NEAR(100.0 / v.stretch, 100.0 * std::exp2(c.semitones / 12.0), 1e-9);
    }
    EXPECT_EQ(e.ReadoutText(R::kPitch).rfind("Pitch: 0 , 60 Cents", 0), 0u);
    EXPECT_EQ(e.ReadoutText(R::kSpeed), "Speed: 103.53 %");

    // 50 typed into the Speed text: stretch 2. A text without digits leaves the device unmarked.
    v = SampleModifier::Values{0, 24000, 0, 24000, 1.0};
    s->mChanged = false;
    EXPECT_TRUE(e.ReadoutEntry(R::kSpeed, "Speed: 50 %"));
    EXPECT_DOUBLE_EQ(v.stretch, 2.0);
    EXPECT_TRUE(s->mChanged);
    s->mChanged = false;
    EXPECT_FALSE(e.ReadoutEntry(R::kSpeed, "fast"));
    EXPECT_FALSE(e.ReadoutEntry(R::kStart, "Start: -inf ms"));
    EXPECT_FALSE(s->mChanged);
    EXPECT_DOUBLE_EQ(v.stretch, 2.0);

    // A small downward offset shows its sign, and typed back unchanged keeps the value.
    v = SampleModifier::Values{0, 24000, 0, 24000, std::exp2(0.5 / 12.0)};
    const std::string shown = e.ReadoutText(R::kPitch);
    EXPECT_EQ(shown, "Pitch: -0 , 50 Cents");
    ASSERT_TRUE(e.ReadoutEntry(R::kPitch, shown));
    EXPECT_NEAR(e.PitchCents(), -50.0, 1e-6);
}

// A stored sound reads, draws and edits the same at every host rate: the panel shows where the
// render puts the audio, and a drag moves it by what the view shows.
TEST(SamplerReadouts, AStoredSoundReadsTheSameAtEveryRate)
{
    struct Seen
    {
        std::string start, end, moved;
        float left = 0.f, right = 0.f;
    };
    std::vector<Seen> seen;
    for (const double rate : {48000.0, 44100.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        SamplerEditorFixture f;
        f.processor.SetRate(rate);
        f.main.SetRecordLength(static_cast<int>(std::lround(0.32 * rate)));
        f.Open();
        PelvonarSampler* s = f.AddSampler();
        SampleLibrary::Sample* take = f.Stored(8160, "take.wav", 24000);
        ASSERT_NE(take, nullptr);
        // As "acoustic 01" stores its sampler: the take over the whole 320 ms work area.
        const std::string text =
            "<QX-SMPLR><Sample-ID>" + take->UniqueID +
            "</Sample-ID><SampleModifier>0|15360|0|15360|1|0</SampleModifier></QX-SMPLR>";
        s->StorageItemToDevice(StorageProcessor::StorageItem(text, ""), text);
        ASSERT_EQ(s->mSample, take);
        f.Layout();
        SampleEditing& e = s->mEditor->Editing;
        IGraphics& g = f.editor.G();
        e.DrawHandles(g);
        Seen now{e.ReadoutText(R::kStart), e.ReadoutText(R::kEnd), {}, e.sampleLeftPx, e.sampleRightPx};
        EXPECT_NEAR(e.sampleRightPx, f.mainView.DataToPixel(f.main.mRecordLength), 0.5);

        // A body drag of 10 pixels moves the rendered audio by 10 pixels of the view.
        float y0 = 0, yM = 0, yB = 0;
        e.Band(y0, yM, yB);
        const float x = (e.sampleLeftPx + e.sampleRightPx) / 2, y = (y0 + yM) / 2;
        IControl& c = *e.ControlPlane.Control;
        e.SetSampleAdjustMode(x, y);
        ASSERT_EQ(e.sampleAdjustMode, SampleEditing::kMoveSample);
        e.HandlePress(c, x, y, Left());
        e.HandleDrag(c, x + 10.f, y, 10.f, 0.f, Left());
        e.HandleRelease(c, x + 10.f, y, Left());
        now.moved = e.ReadoutText(R::kStart);
        const double movedMs = f.mainView.PixelDistanceToDataDistance(10.0) / rate * 1000.0;
        EXPECT_EQ(now.moved, "Start: " + ReadoutNumber(movedMs) + " ms");
        e.DrawHandles(g);
        EXPECT_NEAR(e.sampleLeftPx, now.left + 10.f, 0.5f);

        // A typed end is a time: the handle stands at 100 ms of the view.
        ASSERT_TRUE(e.ReadoutEntry(R::kStart, "0"));
        ASSERT_TRUE(e.ReadoutEntry(R::kEnd, "100"));
        e.DrawHandles(g);
        EXPECT_NEAR(e.sampleRightPx, f.mainView.DataToPixel(0.1 * rate), 0.5);
        seen.push_back(now);
    }
    EXPECT_EQ(seen[0].start, "Start: 0.00 ms");
    EXPECT_EQ(seen[0].end, "End: 320.00 ms");
    for (const Seen& other : seen)
    {
        EXPECT_EQ(other.start, seen[0].start);
        EXPECT_EQ(other.end, seen[0].end);
        EXPECT_EQ(other.moved, seen[0].moved);
        EXPECT_NEAR(other.left, seen[0].left, 0.5f);
        EXPECT_NEAR(other.right, seen[0].right, 0.5f);
    }
}

TEST(SamplerHandles, HitOrderDragsTrimmingAndRelease)
{
    SamplerEditorFixture f;
    f.Open();
    PelvonarSampler* s = f.AddSampler();
    s->LoadSample(f.Stored(24000), false, false);
    f.Layout();
    SampleEditing& e = s->mEditor->Editing;
    SampleModifier::Values& v = s->mModifier.values;
    IGraphics& g = f.editor.G();
    e.DrawHandles(g);
    float y0 = 0, yM = 0, yB = 0;
    e.Band(y0, yM, yB);
    const float xL = e.sampleLeftPx, xR = e.sampleRightPx;
    ASSERT_GT(xR - xL, 100.f);
    const float U = e.Unit();

    // The body comes first, even where a placement zone overlaps it; then the zones in order.
    struct Hit
    {
        float x, y;
        int mode;
    };
    const IRECT body = e.GetSamplePosRect();
    const Hit hits[] = {{body.L + 1, (y0 + yM) / 2, SampleEditing::kMoveSample},
                        {xL, (yM + yB) / 2, SampleEditing::kCropStart},
                        {xR, (yM + yB) / 2, SampleEditing::kCropEnd},
                        {xL - U / 4, y0 + 1, SampleEditing::kPlaceStart},
                        {xR + U / 4, y0 + 1, SampleEditing::kPlaceEnd},
                        {(xL + xR) / 2, y0 - 5, SampleEditing::kNone}};
    for (const Hit& h : hits)
    {
        e.SetSampleAdjustMode(h.x, h.y);
        EXPECT_EQ(e.sampleAdjustMode, h.mode) << h.x << " " << h.y;
    }
    // Wide samples keep U / 2 inside their ends, narrow ones 5 %.
    EXPECT_NEAR(body.L - xL, U / 2, 1e-3);

    IControl& c = *e.ControlPlane.Control;
    auto drag = [&](float x, float y, float dx)
    {
        e.SetSampleAdjustMode(x, y);
        e.HandlePress(c, x, y, Left());
        e.HandleDrag(c, x + dx, y, dx, 0.f, Left());
        e.HandleRelease(c, x + dx, y, Left());
    };
    const double perPixel = f.mainView.PixelDistanceToDataDistance(10.0) / 10.0;
    // A body drag moves and keeps the stretch; a placement-end drag changes it; a crop end not.
    drag((xL + xR) / 2, (y0 + yM) / 2, 10.f);
    EXPECT_NEAR(v.placeStart, 10 * perPixel, 1e-6);
    EXPECT_EQ(v.stretch, 1.0);
    EXPECT_TRUE(s->mChanged);
    e.DrawHandles(g);
    drag(e.sampleRightPx + U / 4, y0 + 1, -20.f);
    EXPECT_NE(v.stretch, 1.0);
    const double stretch = v.stretch;
    e.DrawHandles(g);
    drag(e.sampleRightPx, (yM + yB) / 2, -20.f);
    EXPECT_NEAR(v.stretch, stretch, 1e-12);

    // A release without a change clears the user-edit flag.
    s->mChanged = true;
    e.SetSampleAdjustMode((xL + xR) / 2, (y0 + yM) / 2);
    e.HandlePress(c, (xL + xR) / 2, (y0 + yM) / 2, Left());
    e.HandleRelease(c, (xL + xR) / 2, (y0 + yM) / 2, Left());
    EXPECT_FALSE(s->mChanged);

    // The first drag of an edge first cuts off what is hidden beyond the far side.
    v = SampleModifier::Values{-4800, 19200, 0, 24000, 1.0};
    e.DrawHandles(g);
    ASSERT_LT(e.leftOverflowPx, 0.0);
    const double hidden = f.mainView.PixelDistanceToDataDistance(std::fabs(e.leftOverflowPx));
    drag(e.sampleRightPx, (yM + yB) / 2, 0.f);
    EXPECT_NEAR(v.placeStart, -4800 + hidden, 1e-6);
    EXPECT_NEAR(v.cropStart, hidden, 1e-6);

    // A double click on the body resets the sample.
    v = SampleModifier::Values{100, 5000, 50, 2000, 3.0, 0, 0, 0, 0, 0, true};
    e.DrawHandles(g);
    e.SetSampleAdjustMode((e.sampleLeftPx + e.sampleRightPx) / 2, (y0 + yM) / 2);
    e.HandleDouble(c, (e.sampleLeftPx + e.sampleRightPx) / 2, (y0 + yM) / 2, Left());
    EXPECT_EQ(v.placeStart, 0.0);
    EXPECT_EQ(v.placeEnd, 24000.0);
    EXPECT_EQ(v.stretch, 1.0);
    EXPECT_FALSE(v.invert);
}

TEST(SamplerEditor, AttachRowsAndLoadRow)
{
    SamplerEditorFixture f;
    PelvonarSampler* s = f.AddSampler();
    IGraphics& g = f.editor.Open();
    // Without the control table attached, the five buttons take positions 0 to 4.
    s->Remove(&g);
    s->Attach(&g, -1);
    const auto owners = f.ControlOwners();
    SamplerEditor& ed = *s->mEditor;
    const Plane* expected[] = {&ed.Editing.ResetButton, &ed.SampleToDevicesButton, &ed.Editing.InvertButton,
                               &ed.LoadFromClipboardButton, &ed.LoadFromFolderButton};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(owners[static_cast<std::size_t>(i)], expected[i]) << i;

    // A 100 px load row: 48, a gap of 4, 48.
    SamplerEditor::LayoutLoadRow(IRECT(10, 0, 110, 20), ed.LoadFromFolderButton, ed.LoadFromClipboardButton);
    EXPECT_FLOAT_EQ(ed.LoadFromFolderButton.Rect().W(), 48.f);
    EXPECT_FLOAT_EQ(ed.LoadFromClipboardButton.Rect().L - ed.LoadFromFolderButton.Rect().R, 4.f);
    EXPECT_FLOAT_EQ(ed.LoadFromClipboardButton.Rect().W(), 48.f);

    // Without a sample only the load row shows; a sample shows the rest.
    f.Open();
    s = f.main.GetAllDevicesOfThisType<PelvonarSampler>().front();
    f.main.SelectDevice(s, false, false);
    s->UpdateVT_Controls();
    EXPECT_TRUE(s->mEditor->SelectRangeRow.lock()->Hidden);
    EXPECT_TRUE(s->mEditor->Editing.ReadoutRows[0].lock()->Hidden);
    EXPECT_FALSE(s->mEditor->LoadButtonRow.lock()->Hidden);
    EXPECT_TRUE(s->IsHidden());
    s->LoadSample(f.Stored(1000), false, false);
    EXPECT_FALSE(s->mEditor->SelectRangeRow.lock()->Hidden);
    EXPECT_FALSE(s->mEditor->Editing.ReadoutRows[3].lock()->Hidden);
    EXPECT_FALSE(s->IsHidden());
}

TEST(SamplerBrowser, ActivationSidePanelAndOptions)
{
    SamplerEditorFixture f;
    PelvonarSampler* s = f.AddSampler();
    SamplerEditor& ed = *s->mEditor;
    f.main.SetRecordLength(48); // a work area of 1 ms
    f.library.MaxSeconds = 0.05;
    struct Case
    {
        const char* name;
        std::string bytes;
        bool listen;
        SamplerEditor::Activation result;
    };
    using A = SamplerEditor::Activation;
    // Lengths that matter at a low rate, so the files stay small.
    const Case real[] = {
        {"90 s against 1 ms", Wav16({std::vector<double>(90 * 1000, 0.1)}, 1000), false, A::RangeSelector},
        {"50 s", Wav16({std::vector<double>(50 * 1000, 0.2)}, 1000), false, A::Queued},
        {"unreadable", "RIFF....WAVE", true, A::Nothing},
    };
    for (const Case& c : real)
    {
        SCOPED_TRACE(c.name);
        s->mLoadRequest = {};
        s->openRangeSelector = false;
        const int plays = f.services.Plays;
        const auto result = ed.ActivateFile(f.Put("f.wav", c.bytes), c.listen);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(s->mLoadRequest.pending, c.result != A::Nothing);
        EXPECT_EQ(s->mLoadRequest.adaptLength, c.result == A::Queued);
        EXPECT_EQ(s->openRangeSelector, c.result == A::RangeSelector);
        EXPECT_EQ(f.services.Plays, plays);
    }
    // Listen-on-click with a readable file asks for the render to be played.
    EXPECT_EQ(ed.ActivateFile(f.Put("g.wav", Wav16({Ramp(200)}, 48000)), true), A::Queued);
    EXPECT_EQ(f.services.Plays, 1);

    // The side panel: 300 x 400 gives the browser 380 and the options 20; width 0 hides both.
    f.Open();
    f.main.SelectDevice(s, false, false);
    f.window.SidePanelRect = IRECT(0, 100, 300, 500);
    s->mSidePanelIsOpen = true;
    ed.UpdateSFBBounds();
    EXPECT_FLOAT_EQ(ed.mBrowser.MainPlane.Rect().H(), 380.f);
    EXPECT_FLOAT_EQ(ed.mOptions.Rect().T, 480.f);
    EXPECT_FLOAT_EQ(ed.mOptions.Rect().H(), 20.f);
    EXPECT_FALSE(ed.mOptions.Hidden);
    s->mSidePanelIsOpen = false;
    ed.UpdateSFBBounds();
    EXPECT_TRUE(ed.mOptions.Hidden);
    EXPECT_TRUE(ed.mBrowser.MainPlane.Hidden);

    // The options: a click on a choice's edge selects it and marks the device; the label selects
    // nothing; "Mode" goes round the device text.
    SampleBrowserOptions& o = ed.mOptions;
    o.Layout->SetRect(IRECT(0, 0, 400, 40), false);
    o.UpdateModeRects(o.Rect());
    s->mChanged = false;
    o.Select(o.Modes[2].Rect.L, o.Modes[2].Rect.T);
    EXPECT_EQ(s->mBrowserMode.Mode, SampleBrowserMode::kFit);
    EXPECT_TRUE(s->mChanged);
    o.Select(50, 20);
    EXPECT_EQ(s->mBrowserMode.Mode, SampleBrowserMode::kFit);
    SampleBrowserMode read;
    read.StringToSBO(s->mBrowserMode.SBOToString());
    EXPECT_EQ(read.Mode, SampleBrowserMode::kFit);
    read.StringToSBO("<Mode></Mode>");
    EXPECT_EQ(read.Mode, SampleBrowserMode::kFit);
}

TEST(SamplerBrowser, TheFolderButtonOpensThePanelWithTheOptions)
{
    SamplerEditorFixture f;
    f.window.SidePanelRight = 430.f;
    f.window.SidePanelRect = IRECT(125.f, 60.f, 430.f, 480.f);
    f.Open();
    PelvonarSampler* s = f.AddSampler();
    f.main.SelectDevice(s, false, false);
    f.Layout();
    SamplerEditor& ed = *s->mEditor;
    ed.ToggleSidePanel();
    f.Layout();
    ASSERT_TRUE(s->mSidePanelIsOpen);
    ASSERT_NE(ed.mBrowser.MainPlane.Control, nullptr);
    ASSERT_NE(ed.mOptions.Control, nullptr);
    EXPECT_FALSE(ed.mOptions.Hidden);
    // The options take the bottom twentieth of the panel and are drawn there.
    const IRECT panel = ed.SidePanelRect(), o = ed.mOptions.Rect();
    EXPECT_NEAR(o.H(), 0.05f * panel.H(), 1e-3);
    EXPECT_FLOAT_EQ(o.B, panel.B);
    int drawn = 0;
    for (int x = static_cast<int>(o.L) + 2; x < static_cast<int>(o.R) - 2; x += 3)
        drawn += f.editor.Pixel(x, static_cast<int>(o.MH())).A > 0;
    EXPECT_GT(drawn, 50);
    // While another panel covers the window, the button does nothing.
    f.window.OptionsShown = true;
    ed.ToggleSidePanel();
    EXPECT_TRUE(s->mSidePanelIsOpen);
    f.window.OptionsShown = false;
    ed.ToggleSidePanel();
    EXPECT_FALSE(s->mSidePanelIsOpen);
    EXPECT_EQ(ed.mBrowser.MainPlane.Control, nullptr);
    EXPECT_EQ(ed.mOptions.Control, nullptr);
}

TEST(SamplerBrowser, LengthColumnSortsByMilliseconds)
{
    SamplerEditorFixture f;
    PelvonarSampler* s = f.AddSampler();
    FileBrowser& b = s->mEditor->mBrowser;
    ASSERT_EQ(b.AttributeProto.size(), 2u);
    auto item = [](const std::string& name, double ms)
    {
        FileBrowser::FileItem i;
        i.Attributes.resize(2);
        i.Attributes[0].Name = "Name";
        i.Attributes[0].Value = name;
        i.Attributes[1].Name = "Length";
        i.Attributes[1].Value = GetMillisecondsAsClockString(ms, Minutes, Milliseconds, false);
        return i;
    };
    const auto& length = b.AttributeProto[1].Compare;
    const auto& name = b.AttributeProto[0].Compare;
    EXPECT_TRUE(length(item("a", 300), item("b", 1200)));
    EXPECT_TRUE(length(item("a", 10000), item("b", 50000)));
    EXPECT_TRUE(length(item("a", 30000), item("b", 70000)));
    EXPECT_TRUE(length(item("a", 61005), item("b", 61050)));
    EXPECT_FALSE(length(item("a", 1200), item("b", 300)));
    EXPECT_TRUE(name(item("Kick", 0), item("Kick 2", 0)));
    EXPECT_TRUE(name(item("Z", 0), item("a", 0)));
}

TEST(ToolReadouts, SameReadoutsOnTheIncomingSignal)
{
    SamplerEditorFixture f;
    auto* tool = static_cast<PelvonarTool*>(f.main.AddDevice<PelvonarTool>(-1, nullptr, true));
    ASSERT_TRUE(tool->EditorFrame() && tool->mEditor);
    SampleEditing& e = tool->mEditor->Editing;
    EXPECT_EQ(e.ControlPlane.Name(), "Tool:P_SampleControl");
    // Before the first render the tool knows no signal length: Start and End refuse.
    e.ReadoutPress(R::kStart);
    e.ReadoutDrag(R::kStart, -10.f, Left());
    EXPECT_EQ(tool->mModifier.values.placeStart, 0.0);
    f.Settle(f.main);
    ASSERT_EQ(tool->mModifier.sampleLength, 48000);
    e.ReadoutPress(R::kStart);
    e.ReadoutDrag(R::kStart, -10.f, Left());
    EXPECT_DOUBLE_EQ(tool->mModifier.values.placeStart, 480.0);
    // The entry's background is the tool's own.
    const IText entry = e.Callbacks.EntryStyle();
    EXPECT_EQ(entry.mTextEntryBGColor, IColor::FromColorCodeStr("#22184a"));
    // Reset clears the inversion and asks for a render whatever the signal.
    tool->mModifier.values.invert = true;
    tool->mNeedsUpdate = false;
    tool->ResetSample();
    EXPECT_FALSE(tool->mModifier.values.invert);
    EXPECT_TRUE(tool->mNeedsUpdate);
    EXPECT_EQ(tool->mModifier.values.placeStart, 0.0);
}

} // namespace
} // namespace ZADRIX::test
