/*
 * A default Hub must be usable with no editor attached: zeroed mouse position, no planes or UI,
 * globals owned by the hub at 440 Hz, no-op callbacks and a 1200-wide editor.
 */
#include <gtest/gtest.h>

#include "plugin/engine/idle_queue.h"
#include "ui/hub.h"
#include "ui/text_entry_helper.h"

namespace ZADRIX
{
namespace
{

TEST(HubTest, StartsEmptyWithHarmlessDefaults)
{
    Hub hub;
    EXPECT_EQ(hub.LastMouseX, 0.f);
    EXPECT_EQ(hub.LastMouseY, 0.f);
    EXPECT_EQ(hub.MouseOverPlane, nullptr);
    EXPECT_EQ(hub.GetUI(), nullptr);
    ASSERT_NE(hub.Globals, nullptr);
    EXPECT_EQ(hub.Globals->Owner, &hub);
    EXPECT_DOUBLE_EQ(hub.Globals->ConcertPitch, 440.0);
    EXPECT_FALSE(hub.OnKeyPressFunc(nullptr, 0, 0, IKeyPress()));
    hub.OnFileDrop(nullptr, {});
    hub.SetToolTip(IRECT(), "");
    EXPECT_EQ(hub.EditorWidth(), 1200.f);
}

TEST(HubTest, ATextEntryHelperRunsOncePerIdlePass)
{
    IdleQueue queue;
    Hub hub;
    // The queue is attached before the helper is built, so the helper's registration lands in it
    // as exactly one entry.
    hub.Idle = &queue;
    hub.TextEntry = std::make_unique<TextEntryHelper>(&hub);
    EXPECT_EQ(queue.OnIdleFuncs.size(), 1u);
}

} // namespace
} // namespace ZADRIX
