/*
 * Builds a demonstration editor. AttachDemoScene sets up the corner resizer, two fonts, a
 * transparent panel background and mouse-over tracking. It then attaches a full-window backdrop, a
 * cached shadowed card, two labels and five interactive controls. Each interactive control keeps
 * its state in its own value or members and changes it from mouse, wheel, key, text-entry or drop
 * callbacks, then asks for a redraw so that Draw reads the state back. The knob, button, list,
 * drop zone and key display are attached with EDemoTag tags so scripted tests can find them, and
 * only the knob can be bound to a host parameter.
 */
#include "demo_scene.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace ZADRIX
{

namespace
{
const IColor kPanel(255, 0x1E, 0x22, 0x2B);
const IColor kAccent(255, 0xFF, 0xB3, 0x00);
const IColor kText(255, 240, 240, 240);

class DemoKnob : public IControl
{
  public:
    // Starts at 0.5, the middle of the 0..1 range that every handler below clamps to, so the arc
    // is first drawn half way.
    DemoKnob(const IRECT& r, int paramIdx) : IControl(r, paramIdx) { SetValue(0.5); }
    void Draw(IGraphics& g) override
    {
        // The knob face sits above a strip kept free for the percentage text drawn with
        // GetFromBottom(20), and its radius fits the smaller side, so a tall rect still gives a
        // round knob.
        const IRECT r = GetRECT().GetReducedFromBottom(22.f).GetPadded(-6.f);
        const float cx = r.MW(), cy = r.MH(), rad = 0.5f * std::min(r.W(), r.H());
        g.FillCircle(
            IPattern::CreateRadialGradient(cx, cy - rad * 0.3f, rad * 1.2f,
                                           {{IColor(255, 90, 96, 110), 0.f}, {IColor(255, 30, 33, 40), 1.f}}),
            cx, cy, rad);
        IStrokeOptions round;
        round.mCapOption = ELineCap::Round;
        // The arc spans 270 degrees starting at -135: value 0 gives -135 (an empty arc), 0.5 gives
        // 0 and 1 gives 135.
        const float a = -135.f + 270.f * static_cast<float>(GetValue());
        g.PathClear();
        g.PathArc(cx, cy, rad - 3.f, -135.f, a);
        g.PathStroke(kAccent, 4.f, round);
        char text[16];
        // Shows the value as a whole percentage, for example 0.456 as "46 %", where %% prints a
        // literal percent sign.
        std::snprintf(text, sizeof(text), "%.0f %%", GetValue() * 100.0);
        g.DrawText(IText(13, kText), text, GetRECT().GetFromBottom(20.f));
        // The outer ring appears only while the pointer is over the knob.
        if (mMouseIsOver) g.DrawCircle(COLOR_WHITE, cx, cy, rad + 2.f, nullptr, 1.f);
    }
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override
    {
        // Dragging right and dragging up both raise the value: dX 4 and dY -6 give 0.01 * 10 / 2 =
        // 0.05, and holding R makes the step ten times finer.
        const double step = (mod.R ? 0.001 : 0.01) * (dX - dY) / 2.0;
        SetValue(std::clamp(GetValue() + step, 0.0, 1.0));
        SetDirty(true);
    }
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override
    {
        // Each wheel unit moves the value by 5 percent, clamped to 0..1.
        SetValue(std::clamp(GetValue() + 0.05 * d, 0.0, 1.0));
        SetDirty(true);
    }
    void OnMouseDblClick(float x, float y, const IMouseMod& mod) override
    {
        char text[16];
        // The entry opens with the current value as a bare number without the percent sign, which
        // OnTextEntryCompletion then divides by 100.
        std::snprintf(text, sizeof(text), "%.0f", GetValue() * 100.0);
        GetUI()->CreateTextEntry(*this, IText(14), GetRECT().GetFromBottom(22), text);
    }
    void OnTextEntryCompletion(const char* str, int valIdx) override
    {
        char* end = nullptr;
        // strtod leaves end at str when no number starts the text, so "abc" changes nothing; "25"
        // sets 0.25, and "150" is read and clamped to 1.0.
        const double v = std::strtod(str, &end);
        if (end != str)
        {
            SetValue(std::clamp(v / 100.0, 0.0, 1.0));
            SetDirty(true);
        }
    }
};

class DemoButton : public IControl
{
  public:
    explicit DemoButton(const IRECT& r) : IControl(r) {}
    void Draw(IGraphics& g) override
    {
        // The value acts as a two-state flag in which anything above 0.5 is on.
        const bool on = GetValue() > 0.5;
        g.FillRoundRect(on ? kAccent : IColor(255, 60, 66, 80), GetRECT(), 6.f);
        g.DrawRoundRect(COLOR_WHITE, GetRECT(), 6.f, nullptr, mMouseIsOver ? 2.f : 1.f);
        g.DrawText(IText(16, on ? COLOR_BLACK : kText, "Comfortaa"), on ? "On" : "Off", GetRECT());
    }
    void OnMouseDown(float x, float y, const IMouseMod& mod) override
    {
        // Each press toggles between exactly 0 and 1.
        SetValue(GetValue() > 0.5 ? 0.0 : 1.0);
        SetDirty(true);
    }
};

class DemoList : public IControl
{
  public:
    explicit DemoList(const IRECT& r) : IControl(r) {}
    void Draw(IGraphics& g) override
    {
        g.FillRect(IColor(255, 24, 27, 33), GetRECT());
        // Six rows of 20 points are drawn starting from mFirst, and the list rect attached below
        // is 120 points tall, so the rows fill it.
        for (int i = 0; i < 6; ++i)
        {
            const int row = mFirst + i;
            const IRECT rr = GetRECT().GetFromTop(20.f).GetVShifted(20.f * i);
            if (row == mSelected) g.FillRect(IColor(255, 49, 14, 144), rr);
            char text[32];
            std::snprintf(text, sizeof(text), "Row %d", row + 1);
            g.DrawText(IText(13, kText, nullptr, EAlign::Near), text, rr.GetReducedFromLeft(6.f));
        }
        g.DrawRect(COLOR_GRAY, GetRECT());
    }
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override
    {
        // A positive wheel delta scrolls toward the top; the delta is truncated to an int first.
        // The first row stays within 0..20, so the last visible row number is at most 26.
        mFirst = std::clamp(mFirst - static_cast<int>(d), 0, 20);
        SetDirty(false);
    }
    void OnMouseDown(float x, float y, const IMouseMod& mod) override
    {
        // Maps the click's height within the control to a row: a click 45 points below the top
        // picks mFirst + 2.
        mSelected = mFirst + static_cast<int>((y - GetRECT().T) / 20.f);
        SetDirty(false);
    }
    bool OnKeyDown(float x, float y, const IKeyPress& key) override
    {
        if (key.VK == kVK_UP || key.VK == kVK_DOWN)
        {
            // Down adds one and Up subtracts one, never going below row 0. Returning true consumes
            // the key, while any other key returns false and is left to other handlers.
            mSelected = std::max(0, mSelected + (key.VK == kVK_DOWN ? 1 : -1));
            SetDirty(false);
            return true;
        }
        return false;
    }

  private:
    int mFirst = 0;
    int mSelected = 0;
};

class DemoLabel : public IControl
{
  public:
    DemoLabel(const IRECT& r, std::string text, IText style)
        : IControl(r), mText(std::move(text)), mStyle(style)
    {
        // Labels take no mouse events, so they never catch clicks meant for what lies beneath.
        SetIgnoreMouse(true);
    }
    void Draw(IGraphics& g) override { g.DrawText(mStyle, mText.c_str(), GetRECT()); }
    void SetText(const std::string& t)
    {
        mText = t;
        SetDirty(false);
    }

  private:
    std::string mText;
    IText mStyle;
};

class DemoDropZone : public IControl
{
  public:
    explicit DemoDropZone(const IRECT& r) : IControl(r) {}
    void Draw(IGraphics& g) override
    {
        IStrokeOptions dash;
        // Dashes are 4 points drawn and 4 points skipped.
        dash.mDash = IStrokeOptions::DashOptions({4.f, 4.f});
        g.PathClear();
        g.PathRoundRect(GetRECT().GetPadded(-1.f), 8.f);
        g.PathStroke(COLOR_GRAY, 1.f, dash);
        g.DrawText(IText(13, kText), mText.c_str(), GetRECT());
    }
    void OnDrop(const char* path) override
    {
        const std::string p = path;
        // Keeps only the name after the last '/', so "/tmp/a.wav" shows "a.wav". With no '/', npos
        // + 1 wraps to 0 and the whole path is shown.
        mText = "Dropped: " + p.substr(p.find_last_of('/') + 1);
        SetDirty(false);
    }
    void OnDropMultiple(const std::vector<const char*>& paths) override
    {
        // Several files show only their count, not their names.
        mText = "Dropped " + std::to_string(paths.size()) + " files";
        SetDirty(false);
    }

  private:
    std::string mText = "Drop a file here";
};

class DemoKeys : public IControl
{
  public:
    explicit DemoKeys(const IRECT& r) : IControl(r) {}
    void Draw(IGraphics& g) override
    {
        g.FillRoundRect(IColor(255, 36, 40, 50), GetRECT(), 4.f);
        g.DrawText(IText(13, kText), mText.c_str(), GetRECT());
    }
    bool OnKeyDown(float x, float y, const IKeyPress& key) override
    {
        // Shows the virtual key and the held modifiers, for example "Key 67 +Ctrl". Returning true
        // consumes every key that reaches this control.
        mText = "Key " + std::to_string(key.VK) + (key.C ? " +Ctrl" : "") + (key.S ? " +Shift" : "");
        SetDirty(false);
        return true;
    }

  private:
    std::string mText = "Press a key";
};

// Shadows and layers: a card drawn into a layer with a drop shadow.
class DemoCard : public IControl
{
  public:
    explicit DemoCard(const IRECT& r) : IControl(r) { SetIgnoreMouse(true); }
    void Draw(IGraphics& g) override
    {
        // The card is rendered once into a layer and then reused; it is drawn again only when
        // CheckLayer reports the layer missing or no longer valid.
        if (!g.CheckLayer(mLayer))
        {
            g.StartLayer(this, GetRECT(), true);
            g.FillRoundRect(IPattern::CreateLinearGradient(
                                GetRECT(), EDirection::Vertical,
                                {{IColor(255, 70, 60, 160), 0.f}, {IColor(255, 30, 20, 90), 1.f}}),
                            GetRECT().GetPadded(-12.f), 10.f);
            g.DrawText(IText(22, kText, "Comfortaa"), "Pelvonar", GetRECT().GetPadded(-12.f));
            // The shadow is applied to the finished layer right after EndLayer, so it becomes part
            // of the cached image and is not recomputed on each frame.
            mLayer = g.EndLayer();
            g.ApplyLayerDropShadow(mLayer, IShadow(COLOR_BLACK, 8.f, 3.f, 4.f, 0.7f, true));
        }
        // Runs on every frame, including those that reuse the cached layer.
        g.DrawLayer(mLayer);
    }

  private:
    ILayerPtr mLayer;
};
} // namespace

void AttachDemoScene(IGraphics& g, int paramIdx)
{
    g.AttachCornerResizer(EUIResizerMode::Size, false, IColor::FromColorCodeStr("#310E90"),
                          IColor::FromColorCodeStr("#FFB300"), IColor::FromColorCodeStr("#FF9000"), 20.f);
    g.LoadFont("Comfortaa", "Comfortaa-Regular.ttf");
    g.AttachPanelBackground(IPattern(COLOR_TRANSPARENT));
    g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    // Turns on mouse-over tracking, which the knob's ring and the button's thicker border read
    // through mMouseIsOver.
    g.EnableMouseOver(true);

    // The panel background is transparent: paint the editor's own backdrop.
    class Backdrop : public IControl
    {
      public:
        // Starts with an empty rect and ignores the mouse; its real size comes from OnResize.
        Backdrop() : IControl(IRECT()) { SetIgnoreMouse(true); }
        void OnResize() override
        {
            // Covers the whole editor by setting both the drawn and the target rect, and does
            // nothing before the control has a UI.
            if (GetUI()) mRECT = mTargetRECT = GetUI()->GetBounds();
        }
        void Draw(IGraphics& g) override
        {
            g.FillRect(IPattern::CreateLinearGradient(GetRECT(), EDirection::Vertical,
                                                      {{IColor(255, 0x2A, 0x2F, 0x3A), 0.f}, {kPanel, 1.f}}),
                       GetRECT());
        }
    };
    // Attached first, before the controls that lie on top of it.
    g.AttachControl(new Backdrop());
    g.AttachControl(new DemoCard(IRECT(20, 20, 260, 110)));
    g.AttachControl(new DemoLabel(IRECT(280, 20, 700, 60), "Kick designer demo scene",
                                  IText(24, kText, "Comfortaa", EAlign::Near)));
    g.AttachControl(new DemoLabel(IRECT(280, 60, 700, 90), "Roboto: drag the knob, wheel the list, type",
                                  IText(14, kText, "Roboto-Regular", EAlign::Near)));
    // Only the knob receives paramIdx; the tags let scripted tests find each control.
    g.AttachControl(new DemoKnob(IRECT(40, 140, 140, 260), paramIdx), kDemoTagKnob);
    g.AttachControl(new DemoButton(IRECT(180, 160, 280, 200)), kDemoTagButton);
    g.AttachControl(new DemoList(IRECT(320, 130, 520, 250)), kDemoTagList);
    g.AttachControl(new DemoDropZone(IRECT(560, 130, 800, 250)), kDemoTagDrop);
    g.AttachControl(new DemoKeys(IRECT(160, 220, 300, 250)), kDemoTagKeys);
}

} // namespace ZADRIX
