// The effect devices in a chain that has an editor, on a headless graphics context: their rows,
// icons and lane colours, the curve views and the picture as drawn, the distortion's preview row,
// the envelope's curve and label, the tool's gain curve, and the pitch lines.

#include <gtest/gtest.h>

#include "devices/chain_editor/editor_fixture.h"
#include "devices/clipper/clipper_editor.h"
#include "devices/disperser/disperser_model.h"
#include "devices/distortion/distortion_editor.h"
#include "devices/effect_common/effect_editor.h"
#include "devices/effect_common/wave_preview_editor.h"
#include "devices/envelope/envelope_editor.h"
#include "devices/oscillator/oscillator_model.h"
#include "devices/pitch/pitch_editor.h"
#include "devices/room/room_editor.h"
#include "devices/saturator/saturator_editor.h"
#include "devices/tool/tool_editor.h"

namespace ZADRIX::test
{
namespace
{

struct EffectEditorFixture : EditorFixture
{
    EffectEditorFixture()
    {
        MakeMarker(paint, editor.hub, "SirPaintAlot", IRECT());
        MakeMarker(above, editor.hub, "ZI_ABOVEWORKAREA", IRECT());
        window.PaintLayer = &paint;
        window.AboveWorkAreaLayer = &above;
        window.KeyBoardRect = IRECT(0.f, 70.f, 10.f, 490.f);
        main.RegisterDeviceType<PelvonarClipper>();
        main.RegisterDeviceType<PelvonarSaturator>();
        main.RegisterDeviceType<PelvonarRoom>();
        main.RegisterDeviceType<PelvonarDisperser>();
        main.RegisterDeviceType<PelvonarDistortion>();
        main.RegisterDeviceType<PelvonarEnvelope>();
        main.RegisterDeviceType<PelvonarPitch>();
        main.RegisterDeviceType<PelvonarTool>();
    }

    IGraphics& OpenWithLayers()
    {
        IGraphics& g = Open();
        paint.Attach(&g, -1);
        above.Attach(&g, -1);
        return g;
    }

    template <class T> T* AddEffect() { return static_cast<T*>(main.AddDevice<T>(-1, nullptr, true)); }

    // The row of the device's lane table registered under id, or none.
    static VarTable::VarPtr Row(PelvonarDevice& device, const std::string& id)
    {
        for (const VarTable::VarPtr& row : device.EditorFrame()->mLaneTable.TopLevel())
            if (row && row->RowPlane && row->RowPlane->Name() == id) return row;
        return nullptr;
    }

    Plane paint, above;
};

TagSystem::Tag EnvelopeLabel(PelvonarEnvelope& env, Point p)
{
    return env.mEditor->Label(p);
}

bool Near(const IColor& a, const IColor& b, int tolerance = 3)
{
    return std::abs(a.R - b.R) <= tolerance && std::abs(a.G - b.G) <= tolerance &&
           std::abs(a.B - b.B) <= tolerance;
}

TEST(EffectEditors, RowsIconsAndLaneColours)
{
    EffectEditorFixture f;
    struct Case
    {
        PelvonarDevice* device;
        const char* row; // the view row, or null
        double height;
        std::vector<std::pair<std::size_t, const char*>> colors; // lane index, palette key
    };
    const Case cases[] = {
        {f.AddEffect<PelvonarClipper>(),
         "CLIP:CLIP-Curve",
         4.0,
         {{5, "Devices.Clipper.DA.Ratio"}, {6, "Devices.Clipper.DA.Softness"}}},
        {f.AddEffect<PelvonarSaturator>(),
         "SAT:SAT-Curve",
         4.0,
         {{5, "Devices.Saturator.DA.Pressure"}, {6, "Devices.Saturator.DA.Shape"}}},
        {f.AddEffect<PelvonarRoom>(),
         "REVERB:ReverbUI",
         4.0,
         {{4, "Devices.Room.DA.Size"}, {5, "Devices.Room.DA.ReverbTime"}, {6, "Devices.Room.DA.PreDelay"}}},
        {f.AddEffect<PelvonarDistortion>(),
         "DISTORT:WTE_RemoteWave",
         3.0,
         {{4, "Devices.Distortion.DA.WaveMorph"}, {5, "Devices.Distortion.DA.Amount"}}},
        {f.AddEffect<PelvonarPitch>(), nullptr, 0.0, {{4, "Devices.Pitch.Automation"}}},
        {f.AddEffect<PelvonarDisperser>(), nullptr, 0.0, {}},
        {f.AddEffect<PelvonarEnvelope>(), nullptr, 0.0, {}},
        {f.AddEffect<PelvonarTool>(), nullptr, 0.0, {}},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.device, nullptr);
        SCOPED_TRACE(c.device->Name());
        ASSERT_TRUE(c.device->EditorFrame());
        EXPECT_TRUE(c.device->EditorFrame()->mDeviceIconDrawFunc);
        if (c.row)
        {
            const VarTable::VarPtr row = EffectEditorFixture::Row(*c.device, c.row);
            ASSERT_TRUE(row);
            EXPECT_EQ(row->HeightFactor, c.height);
        }
        for (const auto& [lane, key] : c.colors)
        {
            ZadrixColor* member = PaletteColorOf(&f.window, key);
            ASSERT_NE(member, nullptr) << key;
            EXPECT_EQ(c.device->mDeviceAutomations[lane]->mEditor->mLineColor.Alias, member) << lane;
        }
    }
    // The clipper's ceiling and the saturator's drive keep the lane's own colour.
    EXPECT_EQ(cases[0].device->mDeviceAutomations[4]->mEditor->mLineColor.Alias,
              &f.colors["Menu.DeviceControls.DA.Line"]);
}

TEST(EffectEditors, CurveViewsAndPictureDraw)
{
    EffectEditorFixture f;
    f.OpenWithLayers();
    struct Case
    {
        PelvonarDevice* device;
        const char* row;
    };
    const Case cases[] = {{f.AddEffect<PelvonarClipper>(), "CLIP:CLIP-Curve"},
                          {f.AddEffect<PelvonarSaturator>(), "SAT:SAT-Curve"},
                          {f.AddEffect<PelvonarRoom>(), "REVERB:ReverbUI"}};
    const IColor background = IColor::FromColorCodeStr("#110d2d");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.row);
        f.main.SelectDevice(c.device, true, true);
        f.Layout();
        const IRECT r = EffectEditorFixture::Row(*c.device, c.row)->RowPlane->Rect();
        ASSERT_GT(r.W(), 20.f);
        const float side = std::min(r.W(), r.H());
        // The curve views are squares; the picture fills its row.
        const bool picture = std::string(c.row) == "REVERB:ReverbUI";
        const IRECT square = picture ? r : r.GetCentredInside(side);
        // Inside the rounded square, away from the curves and lines: the view's background;
        // at the square's corner, outside its rounding: not.
        const IColor inside =
            picture ? f.editor.Pixel(static_cast<int>(square.MW()), static_cast<int>(square.T + 2.f))
                    : f.editor.Pixel(static_cast<int>(square.L + 0.85f * side),
                                     static_cast<int>(square.T + 0.93f * side));
        EXPECT_TRUE(Near(inside, background)) << inside.R << " " << inside.G << " " << inside.B;
        const IColor corner =
            f.editor.Pixel(static_cast<int>(square.L + 1.f), static_cast<int>(square.T + 1.f));
        EXPECT_FALSE(Near(corner, background));
    }
}

TEST(EffectEditors, CurveViewPointsFollowTheTransferCurves)
{
    const IRECT square(0.f, 0.f, 101.f, 101.f);
    // A hard clip at full scale: the identity up to u = 1, then flat at the ceiling, drawn
    // under a view top of 1.5.
    const PelvonarClipper::ClipperMath hard = PelvonarClipper::ClipperMath::FromLaneValues(0.f, 100.f, 0.f);
    const auto clip = ClipperEditor::CurvePoints(hard, square);
    ASSERT_EQ(clip.size(), 101u);
    EXPECT_NEAR(clip.front().first, 0.0, 1e-9);
    EXPECT_NEAR(clip.front().second, 101.0, 1e-4);
    EXPECT_NEAR(clip.back().first, 101.0, 1e-9);
    EXPECT_NEAR(clip.back().second, 101.0 / 3.0, 1e-4);
    EXPECT_NEAR(clip[50].second, 101.0 / 3.0, 1e-4);
    EXPECT_TRUE(ClipperEditor::CurvePoints(hard, IRECT(0.f, 0.f, 0.5f, 0.5f)).empty());

    // The saturator's view runs from -2 to 2 and passes through (1, 1) and (-1, -1).
    PelvonarSaturator::Saturator view;
    view.SetCurve(PelvonarSaturator::Curve::FromLaneValues(30.f, 0.f, 0.f));
    const auto sat = SaturatorEditor::CurvePoints(view, square);
    ASSERT_EQ(sat.size(), 101u);
    EXPECT_NEAR(sat[75].second, 101.0 / 4.0, 1e-4); // x = 1
    EXPECT_NEAR(sat[25].second, 3.0 * 101.0 / 4.0, 1e-4);
    EXPECT_TRUE(SaturatorEditor::CurvePoints(view, IRECT(0.f, 0.f, 1.f, 1.f)).empty());
}

TEST(EffectEditors, RoomMoonsSpreadWithTimeAndGrowWithSize)
{
    const IRECT r(0.f, 0.f, 300.f, 100.f);
    const auto wide = RoomEditor::MoonRects(r, 1.0, 1.0, 50.f, 200.f);
    const auto narrow = RoomEditor::MoonRects(r, 0.0, 0.0, 50.f, 200.f);
    // Full time spreads the outer moons to the edges; none keeps them 15 % in.
    EXPECT_NEAR(wide[0].MW(), 300.f / 12.f, 1e-3);
    EXPECT_NEAR(narrow[0].MW(), 45.f + 105.f / 6.f, 1e-3);
    EXPECT_NEAR(wide[3].MW(), 300.f - 300.f / 12.f, 1e-3);
    // The outermost moon is the largest; size 0 draws them at half size.
    EXPECT_GT(wide[0].H(), wide[2].H());
    EXPECT_NEAR(narrow[0].H() / wide[0].H(), 0.5f, 1e-3);
    for (const IRECT& moon : wide)
        EXPECT_NEAR(moon.W() / moon.H(), 0.25f, 1e-4);
}

TEST(EffectEditors, DistortionPreviewRow)
{
    EffectEditorFixture f;
    f.OpenWithLayers();
    auto* d = f.AddEffect<PelvonarDistortion>();
    f.Layout();
    const VarTable::VarPtr row = EffectEditorFixture::Row(*d, "DISTORT:WTE_RemoteWave");
    ASSERT_TRUE(row);
    // The row's plane is the editor's; its handlers are reached through the plane's callbacks.
    Plane& preview = *row->RowPlane;
    const IRECT r = preview.Rect();
    const IRECT snap = WavePreview::SnapBox(r);
    EXPECT_NEAR(snap.W(), 0.9f * r.W() / 5.f, 1e-3);

    // Rows are drawn and reached through their table's control.
    ASSERT_NE(d->EditorFrame()->mLaneTable.TablePlane.Control, nullptr);
    IControl& control = *d->EditorFrame()->mLaneTable.TablePlane.Control;
    ASSERT_FALSE(d->mWaveTable.SnapToFullWave);
    preview.MouseDown(control, preview, r, snap.MW(), snap.MH(), Left());
    EXPECT_TRUE(d->mWaveTable.SnapToFullWave);
    EXPECT_TRUE(d->mChanged);
    preview.MouseDown(control, preview, r, r.R - 2.f, r.B - 2.f, Left());
    EXPECT_TRUE(d->mSidePanelIsOpen);
    preview.MouseDown(control, preview, r, r.R - 2.f, r.B - 2.f, Left());
    EXPECT_FALSE(d->mSidePanelIsOpen);
    preview.MouseOver(control, preview, r, r.MW(), r.MH(), Left());
    EXPECT_EQ(f.tipText, "Opens or closes advanced options");

    // The morphed wave runs across the row: the default table at 0 is a ramp.
    const auto wave = DistortionEditor::MorphedWave(d->mWaveTable, 0.0, IRECT(0.f, 0.f, 101.f, 50.f));
    ASSERT_EQ(wave.size(), 101u);
    EXPECT_NEAR(wave.front().second, 50.f, 1e-3);
    EXPECT_NEAR(wave[50].second, 25.f, 1e-3);
}

TEST(EffectEditors, EnvelopeCurveOverTheChainViewAndItsLabel)
{
    EffectEditorFixture f;
    f.OpenWithLayers();
    auto* env = f.AddEffect<PelvonarEnvelope>();
    f.Layout();
    EXPECT_FALSE(env->IsHidden());
    // The curve lies over the chain view without a background of its own.
    const IColor view = f.editor.Pixel(465, 300);
    EXPECT_FALSE(Near(view, IColor(255, 50, 50, 50))) << view.R << " " << view.G << " " << view.B;
    // The label: level by the height above the centre line, time by the position.
    const TagSystem::Tag::Row full = EnvelopeEditor::LevelRow(300.0, 200.0, 100.0, 10.0);
    ASSERT_EQ(full.Texts.size(), 2u);
    EXPECT_EQ(full.Texts[0], " 0.00 dB");
    EXPECT_EQ(full.Texts[1], " / 10.00 ms ");
    EXPECT_EQ(EnvelopeEditor::LevelRow(300.0, 200.0, 400.0, 0.0).Texts[0], " -6.02 dB");
    EXPECT_EQ(EnvelopeEditor::LevelRow(300.0, 200.0, 300.0, 0.0).Texts[0], " -320.00 dB");

    // Alone the label has one row; under an oscillator the oscillator's pitch comes first.
    EXPECT_EQ(EnvelopeLabel(*env, Point{500.0, 200.0}).rows.size(), 1u);

    env->Hide(true);
    EXPECT_FALSE(env->mAmplitudeCurve.Settings.ShowPoints);
    env->Hide(false);
    EXPECT_TRUE(env->mAmplitudeCurve.Settings.ShowPoints);
}

TEST(EffectEditors, ToolGainCurveSpansThePlacedSignalAboveTheZeroLine)
{
    EffectEditorFixture f;
    f.OpenWithLayers();
    auto* tool = f.AddEffect<PelvonarTool>();
    f.Layout();
    ASSERT_TRUE(tool->mEditor && tool->mBridge);
    const DataPixelBridge& bridge = *tool->mBridge;
    const IRECT& osc = tool->EditorFrame()->mOscillogram.Rect;
    const float zero = osc.T + osc.H() * tool->EditorFrame()->mOscillogram.BaselinePosition;
    const Plane& curve = tool->mEditor->mCurve.CurvePlane;
    EXPECT_EQ(curve.Name(), "Tool:BezierChain");
    EXPECT_NE(curve.Control, nullptr);
    EXPECT_TRUE(
        Near(tool->mEditor->mCurve.Colors.ActiveColor.Resolve().FirstColor(), IColor(255, 0, 0xEA, 0xFF)));

    struct Case
    {
        double placeStart, placeEnd;
    };
    const Case cases[] = {{0.0, 1000.0}, {250.0, 500.0}, {-100.0, 2000.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.placeStart);
        tool->mModifier.values.placeStart = c.placeStart;
        tool->mModifier.values.placeEnd = c.placeEnd;
        tool->UpdateBounds();
        const IRECT r = curve.Rect();
        EXPECT_NEAR(r.L, bridge.DataToPixel(c.placeStart), 0.5);
        EXPECT_NEAR(r.R, bridge.DataToPixel(c.placeEnd), 0.5);
        EXPECT_NEAR(r.B, zero, 0.5);
        EXPECT_LT(r.T, r.B);
    }

    // Hiding concerns the buttons only; a faded tool lets the mouse through to the devices under
    // it. The curve takes the mouse only through the tool's sample control plane.
    const Plane& handles = tool->mEditor->Editing.ControlPlane;
    EXPECT_EQ(handles.Name(), "Tool:P_SampleControl");
    tool->Hide(true);
    EXPECT_FALSE(tool->IsHidden());
    EXPECT_TRUE(tool->mEditor->Editing.ResetButton.Hidden);
    tool->SetControlsDrawWeight(0.5f);
    EXPECT_TRUE(curve.IgnoreMouse);
    EXPECT_TRUE(handles.IgnoreMouse);
    EXPECT_FALSE(tool->mGainCurve.Settings.ShowPoints);
    tool->SetControlsDrawWeight(1.f);
    EXPECT_TRUE(curve.IgnoreMouse);
    EXPECT_FALSE(handles.IgnoreMouse);
    EXPECT_TRUE(tool->mGainCurve.Settings.ShowPoints);
}

TEST(EffectEditors, EnvelopeLabelReadsItsParentOscillator)
{
    // Note 69 is the concert pitch; the keyboard's keys own equal bands of the pitch curve.
    const TagSystem::Tag::Row a4 = EnvelopeEditor::PitchRow(0.5, 0.0, 138.0, 440.0);
    ASSERT_EQ(a4.Texts.size(), 2u);
    EXPECT_EQ(a4.Texts[0], " A4 ");
    EXPECT_EQ(a4.Texts[1], " / 440.00 Hz ");
    EXPECT_EQ(a4.LayoutTexts[0], " F#10+88 ");

    EffectEditorFixture f;
    f.main.RegisterDeviceType<PelvonarOscillator>();
    f.OpenWithLayers();
    auto* osc = f.main.AddDevice<PelvonarOscillator>(-1, nullptr, false);
    auto* env = static_cast<PelvonarEnvelope*>(f.main.AddDevice<PelvonarEnvelope>(-1, osc, true));
    ASSERT_NE(env, nullptr);
    env->EditorFrame()->SetEnvAndEQConnectedToParentOSC();
    ASSERT_EQ(env->EditorFrame()->mParentOscillator, osc);
    f.Layout();
    const TagSystem::Tag label = EnvelopeLabel(*env, Point{300.0, 200.0});
    ASSERT_EQ(label.rows.size(), 2u);
    EXPECT_NE(label.rows[0].Texts[1].find(" Hz "), std::string::npos);
    EXPECT_NE(label.rows[1].Texts[0].find(" dB"), std::string::npos);
}

TEST(EffectEditors, PitchLinesAttachSnapAndDrag)
{
    EffectEditorFixture f;
    f.OpenWithLayers();
    auto* pitch = f.AddEffect<PelvonarPitch>();
    f.Layout();

    // The grid lies just below the paint layer, the handle at the layer above the work area.
    const int paint = f.IndexOf(f.paint);
    const auto owners = f.ControlOwners();
    int lines = -1, handle = -1;
    for (std::size_t i = 0; i < owners.size(); ++i)
    {
        if (!owners[i]) continue;
        if (owners[i]->Name() == "PITCH:PIL:PL_PitchLines") lines = static_cast<int>(i);
        if (owners[i]->Name() == "PITCH:PILGRAB:PL_PitchLines") handle = static_cast<int>(i);
    }
    ASSERT_GE(lines, 0);
    ASSERT_GE(handle, 0);
    EXPECT_LT(lines, paint);
    EXPECT_LT(handle, f.IndexOf(f.above));

    // The curve snaps to semitones only while the key snap is on.
    BezierChain& curve = pitch->mPitchLane->Curve;
    EXPECT_DOUBLE_EQ(curve.RemoteSnapYFunc(0.03), 0.03);
    f.window.KeySnapState = 1;
    EXPECT_DOUBLE_EQ(curve.RemoteSnapYFunc(0.03), 1.0 / 24.0);

    // In static mode the handle draws at the value and drags it.
    pitch->mPitchLane->SetUseValue(true);
    pitch->mPitchLane->Changer.SetValue(0.0, true);
    f.main.SaveDeviceStates();
    f.Layout();
    Plane& grab = *[&]() -> Plane*
    {
        for (const Plane* owner : f.ControlOwners())
            if (owner && owner->Name() == "PITCH:PILGRAB:PL_PitchLines") return const_cast<Plane*>(owner);
        return nullptr;
    }();
    const IRECT area = grab.Rect();
    const float middle = area.MH();
    IControl& control = *grab.Control;
    grab.MouseDown(control, grab, area, area.MW(), middle, Left());
    grab.MouseDrag(control, grab, area, area.MW(), middle + 10.f, 0.f, 2000.f, Left());
    EXPECT_DOUBLE_EQ(pitch->mPitchLane->Changer.GetValue(true), -12.0);
    EXPECT_TRUE(pitch->mChanged);
    grab.MouseUp(control, grab, area, area.MW(), middle, Left());
}

// A lane's curve lies over the chain view: it draws its line and points, never a box of its own,
// whatever background the instrument's curve style carries. The Pitch lane follows its curve from
// the start, so a new Pitch device shows the view (the kick's picture, the semitone grid) through
// it; so does any lane switched to its curve.
TEST(EffectEditors, PitchCurveLetsTheViewShowThrough)
{
    EffectEditorFixture f;
    // The instrument's curve style: the default grey background at 0.9, rounded.
    f.window.CurveStyle = DefaultPlaneStyle();
    f.window.CurveStyle.BGBlend = IBlend(EBlend::Default, 0.9f);
    f.window.CurveStyle.Radius = 0.309017f;
    f.OpenWithLayers();
    const IRECT view = f.dataPlane.Rect();
    // Points of the view away from the curve's line (at no shift, halfway down) and the grid's lines.
    const std::pair<float, float> at[] = {{0.5f, 0.2f}, {0.3f, 0.7f}, {0.8f, 0.85f}};
    auto pixels = [&]
    {
        std::vector<IColor> shown;
        for (const auto& [fx, fy] : at)
            shown.push_back(f.editor.Pixel(static_cast<int>(view.L + fx * view.W()),
                                           static_cast<int>(view.T + fy * view.H())));
        return shown;
    };
    const std::vector<IColor> before = pixels();

    auto* pitch = f.AddEffect<PelvonarPitch>();
    f.main.SelectDevice(pitch, true, true);
    struct Case
    {
        const char* name;
        DeviceAutomation* lane;
    };
    const Case cases[] = {{"the Pitch lane as added", pitch->mPitchLane},
                          {"the Gain lane switched to its curve", pitch->mGainLane}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.lane->UseValue) c.lane->SetUseValue(false);
        f.Layout();
        const Plane& curve = c.lane->mEditor->mCurve.CurvePlane;
        ASSERT_FALSE(curve.Hidden);
        ASSERT_NE(curve.Control, nullptr);
        const std::vector<IColor> after = pixels();
        for (std::size_t i = 0; i < after.size(); ++i)
            EXPECT_TRUE(Near(after[i], before[i]))
                << i << ": " << after[i].R << " " << after[i].G << " " << after[i].B << " over "
                << before[i].R << " " << before[i].G << " " << before[i].B;
    }
}

// A lane's name stands whole in its row's switch area, beside its value field, however long it
// is: the row fits it there, at the proportions of a window's device panel (1200 x 500).
TEST(EffectEditors, LongLaneLabelsFitBesideTheirValueFields)
{
    EffectEditorFixture f;
    f.colors["Menu.DeviceControls.DA.Label"] = ZadrixColor(IColor(255, 255, 0, 0)); // the names alone red
    f.devicePanel.Layout->SetRect(IRECT(9.2606f, 112.f, 122.24f, 356.f), true);
    f.OpenWithLayers();
    struct Case
    {
        PelvonarDevice* device;
        std::size_t lane;
        const char* label;
    };
    const Case cases[] = {{f.AddEffect<PelvonarSaturator>(), 5, "Pressure"},
                          {f.AddEffect<PelvonarClipper>(), 6, "Softness"},
                          {f.AddEffect<PelvonarRoom>(), 6, "PreDelay"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        f.main.SelectDevice(c.device, true, true);
        f.Layout();
        DeviceAutomation& lane = *c.device->mDeviceAutomations[c.lane];
        ASSERT_EQ(lane.Label, c.label);
        const VarTable::VarPtr row = lane.mEditor->mRow.lock();
        ASSERT_TRUE(row);
        const IRECT name = lane.mEditor->SwitchArea(row->Rect);
        const IRECT panel = f.devicePanel.Rect();
        // The red of the name, anywhere across the panel along the row.
        float left = panel.R, right = panel.L;
        for (int y = static_cast<int>(row->Rect.T); y < static_cast<int>(row->Rect.B); ++y)
            for (int x = static_cast<int>(panel.L); x < static_cast<int>(panel.R); ++x)
            {
                const IColor p = f.editor.Pixel(x, y);
                if (p.A > 0 && p.R > 120 && p.R > p.G + 60 && p.R > p.B + 60)
                {
                    left = std::min(left, static_cast<float>(x));
                    right = std::max(right, static_cast<float>(x + 1));
                }
            }
        ASSERT_LT(left, right) << "the name is drawn";
        EXPECT_GE(left, name.L) << "cut on the left";
        EXPECT_LE(right, name.R) << "under the value field";
    }
}

} // namespace
} // namespace ZADRIX::test
