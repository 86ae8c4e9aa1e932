/*
 * Shows a timed message box over the editor through an overlay plane. Show stores the text and
 * resets the timer; the overlay's draw hook calls OnFrame each frame, which starts the timer on
 * the first frame that draws, sizes and places the box from the editor area and the text widths,
 * and dismisses the message once kShowMs has passed. A press on the overlay dismisses it sooner.
 * While no message shows, the overlay sits on a two-unit rectangle around the origin and ignores
 * the mouse.
 */
#include "ui/notice.h"

#include <algorithm>
#include <vector>

#include "foundation/drawing/text_drawing.h"
#include "foundation/text_utils.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/plug_master.h"

namespace ZADRIX
{

namespace
{
// Nothing of the editor: the overlay's rectangle while no message shows.
const IRECT kNowhere(-1.f, -1.f, 1.f, 1.f);
} // namespace

Notice::Notice(Hub* hub, const std::string& name) : HubPtr(hub), Style(DefaultPlaneStyle())
{
    // The overlay starts on kNowhere, unlayered and ignoring the mouse, until a message is drawn.
    ConstructOverlay(Overlay, hub, name, -1, &kNowhere, nullptr);
    Overlay.Layered = false;
    Overlay.IgnoreMouse = true;
    Style.BorderOn = true;
    Style.BGBlend.mWeight = 1.f;
    // Both hooks capture this; the overlay is a member, so the hooks go with the Notice.
    Overlay.RemoteFuncs.Draw.push_back(
        std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT&) { OnFrame(g); }));
    Overlay.RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { Dismiss(); }));
}

void Notice::Show(const std::string& text)
{
    mText = text;
    // Resetting the start gives a replacing message its full showing time from its own first
    // frame.
    mShownSince = 0;
}

void Notice::Attach(IGraphics* g, int z)
{
    Overlay.Attach(g, z < 0 ? -1 : z);
    // Plane::Attach makes a new control each time, so the current mouse setting is copied onto it.
    if (Overlay.Control) Overlay.Control->SetIgnoreMouse(Overlay.IgnoreMouse);
}

void Notice::Dismiss()
{
    mText.clear();
    mShownSince = 0;
    // The overlay shrinks back to kNowhere and stops catching presses, so clicks reach the
    // controls beneath.
    Overlay.Layout->SetRect(kNowhere, true);
    Overlay.IgnoreMouse = true;
    if (Overlay.Control) Overlay.Control->SetIgnoreMouse(true);
}

void Notice::OnFrame(IGraphics& g)
{
    if (mText.empty()) return;
    const int64_t now = HubPtr ? HubPtr->NowNs() : SystemNowNs();
    if (mShownSince == 0) mShownSince = now;
    // Whole elapsed milliseconds, truncated, so 9,999.9 ms still shows; with kShowMs of 10,000 the
    // message goes at the first frame at least ten seconds after its first.
    if ((now - mShownSince) / 1'000'000 >= kShowMs)
    {
        Dismiss();
        return;
    }
    // In the middle, a fifth of the editor's height down (below the window's top row of controls),
    // as wide and as high as the lines at the editor's text size and never wider than the editor.
    const IRECT editor = EditorArea(HubPtr);
    // Sizes derive from one unit, a quarter of the editor area's ReferenceLength: text 0.6 unit,
    // padding 0.5 unit, line height 0.8 unit.
    const float unit = ReferenceLength(editor) * 0.25f;
    IText text = DefaultTextStyle();
    text.mFGColor = Style.TextColor.Resolve().GetStop(0).mColor;
    text.mSize = unit * 0.6f;
    // If the split yields nothing, the whole text is drawn as one line.
    std::vector<std::string> lines = SeperateString(mText, "<br>");
    if (lines.empty()) lines.push_back(mText);
    float widest = 0.f;
    for (const std::string& line : lines)
    {
        IRECT bounds;
        widest = std::max(widest, MeasureText(g, text, line, bounds));
    }
    const float pad = unit * 0.5f, row = unit * 0.8f;
    // Width is the widest line plus padding on both sides, capped at the editor width less two
    // paddings; when capped, the text size shrinks in proportion, never below a tenth; example:
    // widest 900, pad 20, editor 800 gives width 760 and factor (760-40)/900 = 0.8.
    const float width = std::min(widest + 2.f * pad, editor.W() - 2.f * pad);
    if (width < widest + 2.f * pad) text.mSize *= std::max(0.1f, (width - 2.f * pad) / widest);
    // One row per line plus one padding, half above the first row and half below the last.
    const float height = static_cast<float>(lines.size()) * row + pad;
    const float top = editor.T + editor.H() * 0.2f;
    const IRECT box(editor.MW() - width / 2.f, top, editor.MW() + width / 2.f, top + height);
    // The overlay takes the box every frame and becomes clickable, so a press on the box dismisses
    // it.
    Overlay.Layout->SetRect(box, true);
    Overlay.IgnoreMouse = false;
    if (Overlay.Control) Overlay.Control->SetIgnoreMouse(false);

    Style.DrawStyle(g, box);
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const float rowTop = box.T + pad / 2.f + static_cast<float>(i) * row;
        g.DrawText(text, lines[i].c_str(), IRECT(box.L + pad, rowTop, box.R - pad, rowTop + row));
    }
}

} // namespace ZADRIX
