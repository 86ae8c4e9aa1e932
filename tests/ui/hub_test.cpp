#include <gtest/gtest.h>

#include "ui/hub.h"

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

TEST(HubTest, PendingIdleTasksRunUntilTheyReportDone)
{
    Hub hub;
    int aCalls = 0, bCalls = 0;
    std::function<bool()> a = [&] { return ++aCalls >= 3; };
    std::function<bool()> b = [&] { return ++bCalls >= 1; };
    hub.Globals->OnIdleFuncStack = {&a, &b};
    int every = 0;
    hub.OnIdleFuncs.push_back([&] { ++every; });
    for (int step = 0; step < 5; ++step)
    {
        hub.RunOnIdleFuncs();
        hub.RunOnIdleFuncStack();
    }
    EXPECT_EQ(aCalls, 3);
    EXPECT_EQ(bCalls, 1);
    EXPECT_EQ(every, 5);
    EXPECT_TRUE(hub.Globals->OnIdleFuncStack.empty());
}

} // namespace
} // namespace ZADRIX
