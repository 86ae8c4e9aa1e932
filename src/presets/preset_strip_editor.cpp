/*
 * Builds and lays out the preset strip: a main plane that ignores the mouse and carries the layout
 * node under which four child planes hang, namely the two arrows, the name display and the save
 * button. Each child's behaviour lives in callbacks pushed onto its function lists. Clicks only
 * set requests on the PresetManager (StripStep, PendingUpdateRow) and repaint; hovering calls
 * SetBounds to make room for an arrow beside the name. The callbacks hold this, the buttons and
 * the manager's Colours by reference, so the strip and its owner must stay in place while any
 * callback can fire.
 */
#include "browser/browser_drawing_editor.h"
#include "foundation/drawing/image_drawing.h"
#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "presets/preset_manager.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{

namespace
{

// Base style shared by the three strip buttons: the radius is relative to size and there is no
// style background, so the arrows draw only their own hovered box and the save button switches its
// background back on.
PlaneStyle StripButtonStyle()
{
    PlaneStyle look(0.1f, IColor(255, 50, 50, 50), IBlend(EBlend::Default, 1.f));
    look.RadiusRelative = true;
    look.BGOn = false;
    return look;
}

// Double-clicks count as single clicks, both on the plane and on its control if it already has
// one, so quick repeated clicks each register.
void SetDblAsSingleClick(Plane& plane)
{
    plane.DblAsSingleClick = true;
    if (plane.Control) plane.Control->SetDblAsSingleClick(true);
}

} // namespace

void PresetRemoteControl::Construct(PresetManager* owner, Hub* hub, const std::string& name, int paramIdx,
                                    const IRECT* rect, const PlaneStyle* style, LayoutRect* parent,
                                    bool registerNode, bool reserved)
{
    HubPtr = hub;
    Owner = owner;
    MainPlane.ConstructAndRegister(hub, name, paramIdx, rect, style, parent, registerNode, reserved);
    // The main plane only holds the layout; the children laid over it take the mouse.
    MainPlane.IgnoreMouse = true;
    // Any resize of the main plane lays the children out again with no arrow hovered.
    MainPlane.RemoteFuncs.OnResize.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics&, IControl&, Plane&, const IRECT&) { SetBounds(false, false); }));
    LayoutRect* node = MainPlane.Layout.get();
    PresetManager::Colors& c = owner->Colours;

    // Both arrows are built the same way; next decides the step direction and which way the
    // triangle points.
    for (auto [button, suffix, next] :
         {std::tuple{&PrevButton, ":B_Prev", false}, {&NextButton, ":B_Next", true}})
    {
        Button& b = *button;
        b.Construct(hub, name + suffix, -1, nullptr, nullptr, node, true, false);
        b.StateStyles = {StripButtonStyle()};
        SetDblAsSingleClick(b);
        b.RePaint(nullptr);
        const bool isNext = next;
        b.RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
            [this, isNext](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
            {
                // Only a request (1 for the next preset, 0 for the previous); the manager's idle
                // step carries it out.
                Owner->StripStep = isNext ? 1 : 0;
                RePaintName();
            }));
        b.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
            [this, &b, isNext, &c](IGraphics& g, IControl&, Plane& p, const IRECT& r)
            {
                // An arrow draws nothing unless hovered.
                if (!p.MouseIsOver) return;
                const float w = r.W(), h = r.H();
                // Box at 90% of the cell with corners at 20% of its shorter side: a 20×20 cell
                // gives an 18×18 box with radius 4.
                const IRECT box = r.GetCentredInside(0.9f * w, 0.9f * h);
                const float radius = 0.2f * std::min(w, h);
                g.FillRoundRect(BrowserDrawing::PatternOf(c.NavButtonBG), box, radius);
                g.DrawRoundRect(BrowserDrawing::PatternOf(c.NavButtonBorder), box, radius, nullptr, 1.f);
                // The triangle spans half the width and 0.3 of the height, scaled by the first
                // state style; the next arrow is turned 180 degrees from the previous one.
                const float s = b.StateStyles.empty() ? 1.f : b.StateStyles.front().Scale;
                DrawTriangleInRectV2(g, r.GetCentredInside(s * 0.5f * w, s * 0.3f * h),
                                     BrowserDrawing::PatternOf(c.NavButtonArrow), nullptr,
                                     isNext ? 180.f : 0.f, 0.f);
            }));
        b.RemoteFuncs.MouseOver.push_back(std::make_shared<MouseFunc>(
            [this, &b, isNext](IControl&, Plane& p, const IRECT& r, float x, float y, const IMouseMod&)
            {
                b.RePaint(nullptr);
                if (p.Rect().ContainsEdges(x, y) && HubPtr)
                    HubPtr->SetToolTip(p.Rect(), Owner->Work.GetName());
                // Hovering the previous arrow moves the name display's left edge past it, and
                // hovering the next arrow moves its right edge, so a shown arrow never covers the
                // text.
                SetBounds(!isNext, isNext);
            }));
        // Leaving an arrow gives the name display its full width back.
        b.RemoteFuncs.MouseOut.push_back(std::make_shared<DrawFunc>(
            [this](IGraphics&, IControl&, Plane&, const IRECT&) { SetBounds(false, false); }));
    }

    NameDisplay.ConstructAndRegister(hub, name + ":V_PresetName", -1, nullptr, style, node, true, false);
    // The plane's own style drawing is off; the callback below draws only the text.
    NameDisplay.DrawStyleEnabled = false;
    NameDisplay.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this, &c](IGraphics& g, IControl& control, Plane& p, const IRECT& r)
        {
            IText text(0.6f * r.H(), BrowserDrawing::FirstColor(c.RemoteNameText), "Roboto-Regular");
            const IRECT inner = r.GetCentredInside(0.9f * r.W(), 0.9f * r.H());
            // ShownText and NameIsCut record the last drawing; the hover tooltip below depends on
            // NameIsCut.
            ShownText = DisplayText();
            DrawTextInsideRect(g, inner, ShownText, text, nullptr, 0.8f, false, "", 0.8, 1.0, &control, false,
                               &NameIsCut);
        }));
    NameDisplay.RemoteFuncs.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane& p, const IRECT&, float x, float y, const IMouseMod&)
        {
            // A tooltip appears only when the last drawing shortened the text.
            if (p.Rect().ContainsEdges(x, y) && NameIsCut && HubPtr) HubPtr->SetToolTip(p.Rect(), FullText());
            SetBounds(false, false);
        }));

    SaveButton.Construct(hub, name + ":B_SaveCopy", -1, nullptr, nullptr, node, true, false);
    PlaneStyle look = StripButtonStyle();
    look.Text = "Save";
    look.BGColor.Alias = &c.RemoteSaveBG;
    look.BorderColor.Alias = &c.RemoteSaveBorder;
    look.TextColor.Alias = &c.RemoteSaveText;
    look.BGOn = true;
    // Invisible until hovered while a preset is loaded.
    look.Blend.mWeight = 0.f;
    look.BGBlend.mWeight = 0.f;
    SaveButton.StateStyles = {look};
    SetDblAsSingleClick(SaveButton);
    SaveButton.Enabled = true;
    SaveButton.IgnoreMouse = false;
    SaveButton.RePaint(nullptr);
    // Inserted first among the own draw functions so visibility is decided before anything is
    // drawn: unless a preset is named and the button is hovered, the weights drop to 0 and both
    // own and remote drawing stop for this pass.
    SaveButton.OwnFuncs.Draw.insert(SaveButton.OwnFuncs.Draw.begin(),
                                    std::make_shared<DrawFunc>(
                                        [this](IGraphics&, IControl&, Plane& p, const IRECT&)
                                        {
                                            PlaneStyle& look = SaveButton.StateStyles.front();
                                            const bool shown = HasName && p.MouseIsOver;
                                            look.Blend.mWeight = look.BGBlend.mWeight = shown ? 1.f : 0.f;
                                            if (!shown)
                                            {
                                                p.OwnStop[kDraw] = true;
                                                p.RemoteStop[kDraw] = true;
                                            }
                                        }));
    SaveButton.RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            FileBrowser::FileItem* selected = Owner->Browser.GetSelected();
            // The save is only queued by recording the selected row for the manager; nothing is
            // queued without a selected row or a named work preset.
            if (selected && HasName) Owner->PendingUpdateRow = selected;
        }));
    SaveButton.RemoteFuncs.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane& p, const IRECT&, float x, float y, const IMouseMod&)
        {
            SetBounds(false, false);
            // A cut name (or a refused load's notice) shows in full; otherwise the button, shown while
            // a preset is loaded, says what it does.
            if (p.Rect().ContainsEdges(x, y) && HubPtr && (NameIsCut || HasName))
                HubPtr->SetToolTip(p.Rect(), NameIsCut ? FullText()
                                                       : std::string("Saves the current sound into the "
                                                                     "selected preset"));
            // Repaints so the first draw function can reveal the button now that it is hovered.
            SaveButton.RePaint(nullptr);
        }));
}

std::string PresetRemoteControl::FullText() const
{
    // Without an owner the text is the detached name.
    if (!Owner) return "-";
    std::string notice = Owner->LoadNoticeText();
    return notice.empty() ? Owner->Work.GetName() : notice;
}

std::string PresetRemoteControl::DisplayText() const
{
    // A refused load's notice takes precedence over the preset name.
    if (Owner)
        if (std::string notice = Owner->LoadNoticeText(); !notice.empty()) return notice;
    const std::string name = Owner ? Owner->Work.GetName() : std::string("-");
    // An altered work preset named "Bass" shows "*Bass"; a detached "-" never gets a star.
    return Owner && Owner->Work.IsAltered && name != "-" ? "*" + name : name;
}

void PresetRemoteControl::RePaintName()
{
    // Skipped while the display has no layout or is hidden.
    if (NameDisplay.Layout && !NameDisplay.Hidden) NameDisplay.RePaint(nullptr);
}

void PresetRemoteControl::SetBounds(bool shrinkLeft, bool shrinkRight)
{
    // Nothing can be placed before the main plane has a layout.
    if (!MainPlane.Layout) return;
    const IRECT r = MainPlane.Rect();
    const float h = r.H();
    // For r from 0 to 200 wide and 20 high: arrows at 0–20 and 180–200, d = 22, e = 178; the save
    // button spans 22–178 horizontally and 2–18 vertically, leaving a 0.1h gap beside each arrow.
    const float d = r.L + 1.1f * h, e = r.R - 1.1f * h;
    PrevButton.Layout->SetRect(IRECT(r.L, r.T, r.L + h, r.B), true);
    NextButton.Layout->SetRect(IRECT(r.R - h, r.T, r.R, r.B), true);
    NameDisplay.Layout->SetRect(IRECT(shrinkLeft ? d : r.L, r.T, shrinkRight ? e : r.R, r.B), true);
    SaveButton.Layout->SetRect(IRECT(d, r.T + 0.1f * h, e, r.T + 0.9f * h), true);
}

void PresetRemoteControl::Attach(IGraphics* g, int z)
{
    if (!g) return;
    Plane* planes[] = {&MainPlane, &NameDisplay, &PrevButton, &NextButton, &SaveButton};
    // Order is main, name, arrows, save; with z = 10 the save button lands at 14, above the name
    // display it overlaps.
    for (int i = 0; i < 5; ++i)
        planes[i]->Attach(g, z < 0 ? -1 : z + i);
    // Lays the children out as soon as they are attached.
    SetBounds(false, false);
}

void PresetRemoteControl::Remove(IGraphics*)
{
    for (Plane* p : {&MainPlane, &NameDisplay, static_cast<Plane*>(&PrevButton),
                     static_cast<Plane*>(&NextButton), static_cast<Plane*>(&SaveButton)})
        p->Detach();
}

} // namespace ZADRIX
