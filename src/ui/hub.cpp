/*
 * Hub's constructor and size accessors, plus free helpers that read an instance's shared context.
 * Each helper tolerates a missing hub or service and falls back to a default: no graphics, the
 * design size, an empty HostTiming or the editor bounds.
 */
#include "ui/hub.h"

#include "framework/graphics/ig_editor_delegate.h"
#include "framework/shell/iplug_api_base.h"
#include "plugin/engine/sync_engine.h"
#include "theme/color_manager.h"
#include "ui/context_menu.h"
#include "ui/cursor_animation.h"
#include "ui/image_manager.h"
#include "ui/layout_manager.h"
#include "ui/notice.h"
#include "ui/plug_master.h"
#include "ui/text_entry_helper.h"
#include "ui/tool_tips.h"

namespace ZADRIX
{

// Globals is made before the body runs; its Owner then points back at this hub.
Hub::Hub() : Globals(std::make_unique<HubGlobals>())
{
    Globals->Owner = this;
}

// Members go in reverse order: every service before the layout tree it registered in.
Hub::~Hub() = default;

IGraphics* Hub::GetUI() const
{
    return EditorDelegate ? EditorDelegate->GetUI() : nullptr;
}

float Hub::EditorWidth() const
{
    return static_cast<float>(EditorDelegate ? EditorDelegate->GetEditorWidth() : kEditorDesignWidth);
}

float Hub::EditorHeight() const
{
    return static_cast<float>(EditorDelegate ? EditorDelegate->GetEditorHeight() : kEditorDesignHeight);
}

HostTiming HubTiming(const Hub* hub)
{
    // Both the hub and its Sync follower must exist; otherwise a value-initialised HostTiming is
    // returned.
    return hub && hub->Sync ? hub->Sync->Timing() : HostTiming{};
}

void AskForIdleChange(Hub* hub, RenderRequest::Hold& held)
{
    // The render is asked for first, then the idle pass; each step is skipped on its own when its
    // service is absent, so a hub without Request still gets its idle pass.
    if (!hub) return;
    if (hub->Request) held.Join(hub->Request->Ask());
    if (hub->PlugAPI) hub->PlugAPI->AskForIdlePass();
}

IRECT EditorBounds(const Hub* hub)
{
    if (!hub) return IRECT(0.f, 0.f, kEditorDesignWidth, kEditorDesignHeight);
    return IRECT(0.f, 0.f, hub->EditorWidth(), hub->EditorHeight());
}

IRECT EditorArea(const Hub* hub)
{
    // Once a PlugMaster exists its node's rectangle is used, whatever size the delegate reports.
    if (hub && hub->Master) return hub->Master->Node().Rect;
    return EditorBounds(hub);
}

} // namespace ZADRIX
