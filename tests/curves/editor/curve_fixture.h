#pragma once

#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

#include "curves/editor/curve_editor.h"
#include "ui/context_menu.h"
#include "ui/headless_editor.h"
#include "ui/tool_tips.h"

namespace ZADRIX::test
{

// A curve editor on a plane that does not start at the editor's left edge
// (x 100..700, y 50..350 of a 1200 x 500 editor), with the hub's menu and
// tooltips. Events go through the plane's dispatchers, as the framework sends
// them, in pixels or in curve fractions.
struct CurveFixture : ::testing::Test
{
    static constexpr float kL = 100.f, kT = 50.f, kR = 700.f, kB = 350.f;

    CurveFixture()
    {
        editor.hub.Menu = std::make_unique<ContextMenu>(&editor.hub, "ContextMenu");
        editor.hub.Tips = std::make_unique<ToolTips>(&editor.hub, "ToolTips");
        const IRECT rect(kL, kT, kR, kB);
        curve.Construct(&editor.hub, "Curve", -1, &rect, nullptr, nullptr, false, false);
        control = std::make_unique<FuncControl>(rect, [](IGraphics&, const IRECT&) {});
    }

    // Points at (x, y) in curve fractions, repaired into a chain with fixed ends.
    void SetPoints(const std::vector<std::pair<double, double>>& points)
    {
        while (!chain.Points.empty())
            chain.SafeErase(chain.Points.end() - 1);
        for (const auto& [x, y] : points)
            chain.AddPoint(x, y, 0.5, 0.5, false, false, true, {}, {}, false);
        chain.RepairPointChain(true);
        chain.ActivePoint = chain.LastActivePoint = nullptr;
        chain.UpdatePending = false;
    }

    float X(double x) const { return curve.Perc2PX(x); }
    float Y(double y) const { return static_cast<float>(curve.PercToPY(y)); }
    Plane& P() { return curve.CurvePlane; }
    IRECT Rect() const { return curve.CurvePlane.Rect(); }

    void Move(float x, float y) { P().MouseOver(*control, P(), Rect(), x, y, IMouseMod()); }
    void Press(float x, float y, IMouseMod mod = IMouseMod(true))
    {
        P().MouseDown(*control, P(), Rect(), x, y, mod);
        last = {x, y};
    }
    void DragTo(float x, float y, IMouseMod mod = IMouseMod(true))
    {
        P().MouseDrag(*control, P(), Rect(), x, y, x - last.first, y - last.second, mod);
        last = {x, y};
    }
    void Release(float x, float y, IMouseMod mod = IMouseMod(true))
    {
        P().MouseUp(*control, P(), Rect(), x, y, mod);
    }
    void Double(float x, float y, IMouseMod mod = IMouseMod(true))
    {
        P().MouseDouble(*control, P(), Rect(), x, y, mod);
        P().MouseUp(*control, P(), Rect(), x, y, mod);
    }
    void Click(float x, float y, IMouseMod mod = IMouseMod(true))
    {
        Press(x, y, mod);
        Release(x, y, mod);
    }
    bool Key(int vk, bool control = false)
    {
        IKeyPress key("", vk, false, control);
        return curve.OnKeyDown(key);
    }

    size_t IndexOf(const BezierChain::SplinePoint* p) const
    {
        for (size_t i = 0; i < chain.Points.size(); ++i)
            if (chain.Points[i].get() == p) return i;
        return SIZE_MAX;
    }

    HeadlessEditor editor;
    BezierChain chain;
    CurveEditor curve{chain};
    std::unique_ptr<FuncControl> control;
    std::pair<float, float> last{0.f, 0.f};
};

} // namespace ZADRIX::test
