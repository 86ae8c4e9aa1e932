/*
 * Keeps at most one text entry open for the hub. Create records the owner and the callback and
 * attaches a facilitator control covering the whole UI; that control's first Draw opens the native
 * entry inside the frame. Typing, clicking outside or wheeling completes the entry, hands the text
 * to OnDone once, and sets RemovePending. The idle callback then removes the entry and the
 * facilitator on a later tick, outside the control's own event. Cancel drops the callback and
 * schedules the same removal.
 */
#include "ui/text_entry_helper.h"

#include <algorithm>
#include <numbers>

#include "framework/graphics/igraphics.h"
#include "plugin/engine/idle_queue.h"
#include "ui/hub.h"

namespace ZADRIX
{

TextEntryHelper::TextEntryHelper(Hub* hub) : HubRef(hub)
{
    // OnIdle is the only route to deferred removal, so without an idle queue a finished entry is
    // never taken down.
    if (hub && hub->Idle) hub->Idle->OnIdleFuncs.push_back([this] { OnIdle(); });
}

void TextEntryHelper::Create(void* owner, const IRECT& rect, const std::string& text, const IText& style,
                             std::function<void(const char*)> onDone, float cornerFactor, float borderFactor,
                             const IPattern& framePattern)
{
    // One entry at a time; a finished one still awaiting removal counts too,
    // so a second full-window catcher is never stacked on the first.
    if (Owner || Facilitator) return;
    IGraphics* g = HubRef ? HubRef->GetUI() : nullptr;
    if (!g) return; // nothing can be shown, so nothing is recorded
    Owner = owner;
    auto* facilitator = new TextEntryControlFacilitator(this);
    Facilitator = facilitator;
    g->AttachControl(facilitator, kNoTag, "TextEntry facilitator", -1);
    OnDone = std::move(onDone);
    const float m = std::min(rect.W(), rect.H());
    facilitator->Style = style;
    facilitator->FrameRadius = cornerFactor * m;
    facilitator->FrameWidth = borderFactor * m;
    facilitator->FramePattern = framePattern;
    facilitator->EntryRect = rect;
    // The control covers the whole UI, so a press anywhere outside the entry reaches it and
    // completes the entry.
    facilitator->SetTargetAndDrawRECTs(g->GetBounds());
    facilitator->Style.mAlign = EAlign::Center;
    facilitator->Style.mVAlign = EVAlign::Middle;
    facilitator->SetTextEntryLength(kMaxEntryLength);
    // The native entry is created on the next Draw, not here.
    CreatePending = true;
    Text = text;
}

void TextEntryHelper::OnIdle()
{
    if (!RemovePending) return;
    RemovePending = false;
    IGraphics* g = HubRef ? HubRef->GetUI() : nullptr;
    if (g && Facilitator)
    {
        // The native entry goes first, and EntryService is cleared before the control is removed,
        // so the control's destructor leaves the service's state alone.
        g->RemoveTextEntryControl();
        TextEntryControlFacilitator* facilitator = Facilitator;
        Facilitator = nullptr;
        facilitator->EntryService = nullptr;
        g->RemoveControl(facilitator);
        Owner = nullptr;
    }
}

void TextEntryHelper::Cancel()
{
    // Cancelling when nothing is open does nothing.
    if (!Owner) return;
    Owner = nullptr;
    // OnDone is dropped, so the removal that follows reports nothing to the owner.
    OnDone = nullptr;
    CreatePending = false;
    RemovePending = true;
    if (IGraphics* g = HubRef ? HubRef->GetUI() : nullptr)
    {
        g->RemoveTextEntryControl();
        g->SetAllControlsDirty();
    }
}

TextEntryHelper::TextEntryControlFacilitator::TextEntryControlFacilitator(TextEntryHelper* service)
    : IControl(IRECT()), EntryService(service)
{
}

TextEntryHelper::TextEntryControlFacilitator::~TextEntryControlFacilitator()
{
    // The editor closed with the entry still open: free the service, or every
    // later entry would be refused.
    if (EntryService && EntryService->Facilitator == this)
    {
        EntryService->Facilitator = nullptr;
        EntryService->Owner = nullptr;
        EntryService->OnDone = nullptr;
        EntryService->CreatePending = false;
        EntryService->RemovePending = false;
    }
}

void TextEntryHelper::TextEntryControlFacilitator::OnMouseDown(float x, float y, const IMouseMod&)
{
    PressedSinceOpen = true;
    // Presses inside the entry are left to it; a press elsewhere completes with the current text.
    if (EntryRect.ContainsEdges(x, y) || !EntryService) return;
    OnTextEntryCompletion(EntryService->Text.c_str(), 0);
}

void TextEntryHelper::TextEntryControlFacilitator::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
    IGraphics* g = GetUI();
    // Only a double click on the entry, with no press since it opened, is passed on.
    if (!g || !EntryService || !EntryService->Owner || PressedSinceOpen || !EntryRect.ContainsEdges(x, y))
        return;
    EntryService->Cancel();
    // The press of this double click captured the entry; what lies beneath
    // takes the double click as if the entry had never opened.
    g->ReleaseMouseCapture();
    g->OnMouseDblClick(x, y, mod);
}

void TextEntryHelper::TextEntryControlFacilitator::OnMouseWheel(float, float, const IMouseMod&, float)
{
    // Scrolling the wheel completes the entry with the current text.
    if (EntryService) OnTextEntryCompletion(EntryService->Text.c_str(), 0);
}

void TextEntryHelper::TextEntryControlFacilitator::OnRescale()
{
    if (IGraphics* g = GetUI()) SetTargetAndDrawRECTs(g->GetBounds());
}

void TextEntryHelper::TextEntryControlFacilitator::OnTextEntryCompletion(const char* str, int)
{
    TextEntryHelper* service = EntryService;
    if (!service || !service->OnDone)
    {
        SetDirty(false, -1);
        return;
    }
    // The text may live in the service, which the completion below rewrites.
    const std::string text = str ? str : "";
    if (IGraphics* g = GetUI())
    {
        // Every control is resized and marked dirty, so the UI redraws without the entry.
        g->ForAllControls([](IControl& control) { control.OnResize(); });
        g->SetAllControlsDirty();
    }
    service->Owner = nullptr;
    // The callback is moved out and cleared before it runs, so it runs at most once even if
    // completion is reached again.
    auto done = std::move(service->OnDone);
    service->OnDone = nullptr;
    done(text.c_str());
    service->RemovePending = true;
    SetDirty(false, -1);
}

void TextEntryHelper::TextEntryControlFacilitator::Draw(IGraphics& g)
{
    // Draws the entry background and the frame behind the native entry.
    if (Style.mTextEntryBGColor.A > 0) g.FillRoundRect(Style.mTextEntryBGColor, EntryRect, FrameRadius);
    if (FrameWidth > 0.f) g.DrawRoundRect(FramePattern, EntryRect, FrameRadius, nullptr, FrameWidth);
    if (!EntryService) return;
    // The first draw after Create opens the native entry; a later draw finding no owner requests
    // removal again.
    if (EntryService->CreatePending)
    {
        EntryService->CreatePending = false;
        // The native entry is inset from the frame by 2r/π, and its font is sized to 1.08 times
        // its height.
        const float inset = 2.f * FrameRadius / std::numbers::pi_v<float>;
        EntryService->NativeRect = EntryRect.GetPadded(-inset);
        IText style = Style;
        style.mSize = 1.08f * EntryService->NativeRect.H();
        g.CreateTextEntry(*this, style, EntryService->NativeRect, EntryService->Text.c_str(), 0);
    }
    else if (!EntryService->Owner)
        EntryService->RemovePending = true;
}

} // namespace ZADRIX
