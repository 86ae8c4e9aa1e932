/*
 * Builds the compare panel as a row of slots, one per compare slot. Each slot is a hidden plane
 * holding a select button and a "COPY" button. Clicks are passed to RemoteLoad or RemoteCopy with
 * the slot's index. On every draw, the select button's own draw function lays its slot out again
 * from the model's CurrentIndex: the active slot's select button fills the whole slot with a
 * border and its copy button is hidden, while other slots are faded and show the copy strip.
 * Construct must run before Attach, SetEnabled or RePaint, and the StateCompare passed in is kept
 * by pointer, so it must outlive the panel.
 */
#include "editor/main_window/compare_panel.h"

#include "editor/main_window/button_enable.h"
#include "state/state_compare.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{

// A count of zero or less builds no slots, because the loop never runs and so never divides by
// count. The lambdas capture this, so the panel must stay at the same address while its buttons
// live.
void CompareSlotsPanel::Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                                  const PlaneStyle* style, LayoutRect* parent, int count, bool copyBelow,
                                  const StateCompare& model)
{
    HubPtr = hub;
    Model = &model;
    CopyBelow = copyBelow;
    Panel.ConstructAndRegister(hub, name, paramIdx, rect, style, parent, true);
    const IRECT whole = Panel.Rect();
    const PlaneStyle look = style ? *style : DefaultPlaneStyle();
    for (int i = 0; i < count; ++i)
    {
        // Default-initialised: every member initialises itself, where make_unique's value
        // initialisation would first clear the slot's ten kilobytes.
        std::unique_ptr<Slot> slot(new Slot);
        slot->Index = i;
        // Example: a 400-wide panel with count 4 gives a share of 100, so slot 1 spans from L+105
        // to L+195, a 90-wide slot centred in its share.
        const float share = whole.W() / static_cast<float>(count);
        const IRECT r(whole.L + share * (i + 0.05f), whole.T, whole.L + share * (i + 0.95f), whole.B);
        // Slot names are the panel name plus ":State_" and the slot letter; the buttons add
        // ":B_State" and ":B_Paste" to that.
        const std::string slotName = name + ":State_" + CompareSlotLetter(i);
        slot->SlotPlane.ConstructAndRegister(hub, slotName + ":P_State", -1, &r, &look, Panel.Layout.get(),
                                             false);
        // The copy strip is 30 % of the slot's height, for example 12 of 40, and the select button
        // gets the rest. The copyBelow flag picks the bottom strip for the copy button, otherwise
        // the top strip.
        const float copyH = 0.3f * r.H();
        const IRECT copyRect =
            copyBelow ? IRECT(r.L, r.B - copyH, r.R, r.B) : IRECT(r.L, r.T, r.R, r.T + copyH);
        const IRECT selectRect =
            copyBelow ? IRECT(r.L, r.T, r.R, r.B - copyH) : IRECT(r.L, r.T + copyH, r.R, r.B);
        LayoutRect* slotNode = slot->SlotPlane.Layout.get();

        // The raw pointer stays valid after the move into Slots, because the Slot lives on the
        // heap and vector growth only moves the unique_ptr.
        Slot* s = slot.get();
        slot->SelectButton.Construct(hub, slotName + ":B_State", -1, &selectRect, &look, slotNode, false,
                                     false);
        PlaneStyle selectLook = look;
        selectLook.Text = CompareSlotLetter(i);
        selectLook.TextFitScale = 0.7f;
        // Only this one state style is kept; DrawSelect edits it in place on every draw.
        s->SelectButton.StateStyles.assign(1, selectLook);
        // The draw function is placed ahead of the button's other draw functions, so the layout
        // and style it sets are in place before they run.
        s->SelectButton.OwnFuncs.Draw.insert(
            s->SelectButton.OwnFuncs.Draw.begin(),
            std::make_shared<DrawFunc>([this, s](IGraphics&, IControl&, Plane&, const IRECT&)
                                       { DrawSelect(*s); }));
        s->SelectButton.RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
            [this, s](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
            { RemoteLoad(s->Index); }));
        s->SelectButton.ToolTip = "Compare Slots:<br> - Selects this Slot as the<br>   active Slot";

        slot->CopyButton.Construct(hub, slotName + ":B_Paste", -1, &copyRect, &look, slotNode, false, false);
        PlaneStyle copyLook = look;
        copyLook.Text = "COPY";
        copyLook.TextFitScale = 0.7f;
        copyLook.BorderOn = false;
        s->CopyButton.StateStyles.assign(1, copyLook);
        s->CopyButton.RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
            [this, s](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
            { RemoteCopy(s->Index); }));
        s->CopyButton.ToolTip = "Compare Slots:<br> - Copies the active Slot<br>   into this Slot";

        // The slot plane only carries the layout node its two buttons hang from; Attach adds the
        // buttons themselves.
        slot->SlotPlane.Hide(true);
        Slots.push_back(std::move(slot));
    }
}

// Returns false while no model is set, so before Construct no slot counts as active.
bool CompareSlotsPanel::IsActive(const Slot& slot) const
{
    return Model && Model->CurrentIndex == slot.Index;
}

void CompareSlotsPanel::DrawSelect(Slot& slot)
{
    // The node the slot was laid out with: the slot's whole rectangle is the union of its two
    // buttons' nodes, whatever the select button was cut to before.
    const IRECT slotRect = slot.SlotPlane.Rect();
    // This repeats Construct's 30 % split on the slot's current rectangle, so the buttons follow a
    // resize of the panel.
    const float copyH = 0.3f * slotRect.H();
    const IRECT copyRect = CopyBelow ? IRECT(slotRect.L, slotRect.B - copyH, slotRect.R, slotRect.B)
                                     : IRECT(slotRect.L, slotRect.T, slotRect.R, slotRect.T + copyH);
    const IRECT selectRect = CopyBelow ? IRECT(slotRect.L, slotRect.T, slotRect.R, slotRect.B - copyH)
                                       : IRECT(slotRect.L, slotRect.T + copyH, slotRect.R, slotRect.B);
    const bool active = IsActive(slot);
    PlaneStyle& look = slot.SelectButton.StateStyles.front();
    look.BorderOn = active;
    // Hide is called only when the visibility really changes.
    if (slot.CopyButton.Hidden != active) slot.CopyButton.Hide(active);
    look.Blend.mWeight = active ? 1.f : 0.2f;
    // The active slot's select button takes over the copy strip as well.
    const IRECT wanted = active ? slotRect : selectRect;
    // The select button's rectangle is set only when it differs from the one wanted, so an
    // unchanged slot is not laid out again on every draw.
    if (slot.SelectButton.Rect() != wanted) slot.SelectButton.Layout->SetRect(wanted, true);
    slot.CopyButton.Layout->SetRect(copyRect, true);
}

void CompareSlotsPanel::Attach(IGraphics& g)
{
    for (auto& slot : Slots)
    {
        slot->SelectButton.Attach(&g, -1);
        slot->CopyButton.Attach(&g, -1);
    }
}

// Both buttons of every slot are switched together, so a slot can't be half enabled.
void CompareSlotsPanel::SetEnabled(bool enabled)
{
    for (auto& slot : Slots)
    {
        SetButtonEnabled(slot->SelectButton, enabled);
        SetButtonEnabled(slot->CopyButton, enabled);
    }
}

void CompareSlotsPanel::RePaint()
{
    for (auto& slot : Slots)
    {
        slot->SelectButton.RePaint(nullptr);
        slot->CopyButton.RePaint(nullptr);
    }
}

} // namespace ZADRIX
