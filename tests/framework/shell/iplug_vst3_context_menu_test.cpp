// The host's parameter context menu: asked of the component handler's third
// interface for the attached view, and skipped whenever one of those is missing.
#include "framework/shell/test_plug.h"

#include "pluginterfaces/vst/ivstcontextmenu.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace ZADRIX::Testing
{
namespace
{

// Counts references and records popup points, so the test can check where the menu appeared and
// that the plug-in released it. All other menu calls report failure or nothing.
class FakeMenu final : public IContextMenu
{
  public:
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override { return --refs; }
    int32 PLUGIN_API getItemCount() override { return 0; }
    tresult PLUGIN_API getItem(int32, Item&, IContextMenuTarget**) override { return kResultFalse; }
    tresult PLUGIN_API addItem(const Item&, IContextMenuTarget*) override { return kResultFalse; }
    tresult PLUGIN_API removeItem(const Item&, IContextMenuTarget*) override { return kResultFalse; }
    tresult PLUGIN_API popup(UCoord x, UCoord y) override
    {
        popups.emplace_back(x, y);
        return kResultOk;
    }

    // The handler adds one reference when it hands the menu out, so this returns to 0 only if the
    // plug-in releases it.
    int refs = 0;
    std::vector<std::pair<UCoord, UCoord>> popups;
};

// A handler that offers the third interface only when told to.
class FakeHandler final : public IComponentHandler, public IComponentHandler3
{
  public:
    explicit FakeHandler(bool withMenus) : mWithMenus(withMenus) {}
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        *obj = nullptr;
        // The base interfaces are always answered, but the third only when menus are on. Each
        // success adds a reference, which lets the tests prove every interface taken is released.
        if (FUnknownPrivate::iidEqual(iid, IComponentHandler::iid) ||
            FUnknownPrivate::iidEqual(iid, FUnknown::iid))
            *obj = static_cast<IComponentHandler*>(this);
        else if (mWithMenus && FUnknownPrivate::iidEqual(iid, IComponentHandler3::iid))
            *obj = static_cast<IComponentHandler3*>(this);
        if (!*obj) return kNoInterface;
        ++refs;
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override { return --refs; }
    tresult PLUGIN_API beginEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(ParamID, ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
    IContextMenu* PLUGIN_API createContextMenu(IPlugView* view, const ParamID* id) override
    {
        // A null parameter pointer is logged as all-ones so it cannot pass for parameter 0.
        requests.emplace_back(view, id ? *id : ~ParamID{0});
        if (!giveMenu) return nullptr;
        menu.addRef(); // the caller's reference
        return &menu;
    }

    // When false, the request is still logged but no menu comes back, like a host that declines.
    bool giveMenu = true;
    int refs = 0;
    std::vector<std::pair<IPlugView*, ParamID>> requests;
    FakeMenu menu;

  private:
    bool mWithMenus;
};

IPlugView* SomeView()
{
    // Only compared, never called.
    static int token = 0;
    return reinterpret_cast<IPlugView*>(&token);
}

TEST(IPlugVST3ContextMenu, PopsUpTheHostsMenuForTheParameterAtTheGivenPoint)
{
    FakeHandler handler(true); // outlives the plug-in that holds it
    TestRig rig;
    rig.plug->setComponentHandler(&handler);

    rig.plug->PopupHostContextMenu(1, 10.f, 20.f); // no view attached yet
    EXPECT_TRUE(handler.requests.empty());

    rig.plug->SetAttachedView(SomeView());
    rig.plug->PopupHostContextMenu(1, 10.4f, 20.6f);
    ASSERT_EQ(handler.requests.size(), 1u);
    EXPECT_EQ(handler.requests[0].first, SomeView());
    EXPECT_EQ(handler.requests[0].second, 1u);
    ASSERT_EQ(handler.menu.popups.size(), 1u);
    // The point 10.4, 20.6 arrives as 10, 21, so coordinates round to the nearest integer rather
    // than truncating.
    EXPECT_EQ(handler.menu.popups[0], std::make_pair(UCoord{10}, UCoord{21}));
    EXPECT_EQ(handler.menu.refs, 0) << "the menu is released after it closes";

    rig.plug->PopupHostContextMenu(-1, 0.f, 0.f);
    // NParams() is one past the last index, so, like -1, it is not a parameter.
    rig.plug->PopupHostContextMenu(rig.plug->NParams(), 0.f, 0.f);
    EXPECT_EQ(handler.requests.size(), 1u) << "no menu for an index that is no parameter";

    handler.giveMenu = false; // a host may decline
    // The request is still logged, but nothing pops up because no menu was returned.
    rig.plug->PopupHostContextMenu(0, 1.f, 1.f);
    EXPECT_EQ(handler.requests.size(), 2u);
    EXPECT_EQ(handler.menu.popups.size(), 1u);

    rig.plug->SetAttachedView(nullptr);
    // With the view detached, the handler is not asked at all.
    rig.plug->PopupHostContextMenu(0, 1.f, 1.f);
    EXPECT_EQ(handler.requests.size(), 2u);

    rig.plug->setComponentHandler(nullptr);
    EXPECT_EQ(handler.refs, 0) << "every interface taken from the handler is given back";
}

TEST(IPlugVST3ContextMenu, HostWithoutMenusIsLeftAlone)
{
    FakeHandler handler(false);
    TestRig rig;
    rig.plug->setComponentHandler(&handler);
    rig.plug->SetAttachedView(SomeView());
    // The third interface is refused, so no menu is requested even with a view and a valid
    // parameter.
    rig.plug->PopupHostContextMenu(0, 5.f, 5.f);
    EXPECT_TRUE(handler.requests.empty());
    rig.plug->setComponentHandler(nullptr);
    EXPECT_EQ(handler.refs, 0);
}

} // namespace
} // namespace ZADRIX::Testing
