// Talking to the host: parameter edits from the program and the editor, the
// controller's parameter calls, the idle source and instance lifetime.
#include "framework/shell/test_plug.h"

#include "framework/shell/iplug_vst3_factory.h"

#include <gtest/gtest.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace ZADRIX::Testing
{
namespace
{

using Call = Host::HandlerCall;

std::vector<std::pair<Call::Kind, uint32>> Kinds(const std::vector<Call>& calls)
{
    std::vector<std::pair<Call::Kind, uint32>> out;
    for (const Call& c : calls)
        out.emplace_back(c.kind, c.id);
    return out;
}

// On the host's run loop (the editor's events, idle ticks) edits go to the host at once.
TEST(IPlugVST3Host, ProgramAndEditorEditsReachTheHost)
{
    TestRig rig;
    Host::ComponentHandler& h = rig.host->Handler();
    IPlugAPIBase::RunLoopTurn turn;

    rig.plug->SetParameterValue(1, 0.37); // one bare edit, no gesture
    EXPECT_EQ(Kinds(h.Calls()), (std::vector<std::pair<Call::Kind, uint32>>{{Call::kPerformEdit, 1}}));
    EXPECT_DOUBLE_EQ(h.Calls()[0].value, 0.37);
    ASSERT_EQ(rig.plug->ParamChanges().back().source, kUI);
    EXPECT_EQ(rig.plug->ParamChanges().back().offset, -1);

    h.Clear();
    rig.plug->SendParameterValueFromUI(0, 0.5); // wrapped when no gesture is open
    EXPECT_EQ(Kinds(h.Calls()), (std::vector<std::pair<Call::Kind, uint32>>{
                                    {Call::kBeginEdit, 0}, {Call::kPerformEdit, 0}, {Call::kEndEdit, 0}}));
    EXPECT_EQ(rig.plug->UIChanges().back().idx, 0);

    h.Clear();
    rig.plug->BeginInformHostOfParamChangeFromUI(2);
    rig.plug->BeginInformHostOfParamChangeFromUI(2); // nested: one gesture
    rig.plug->SendParameterValueFromUI(2, 0.25);
    rig.plug->EndInformHostOfParamChangeFromUI(2);
    rig.plug->EndInformHostOfParamChangeFromUI(2);
    rig.plug->EndInformHostOfParamChangeFromUI(2); // unmatched: ignored
    EXPECT_EQ(Kinds(h.Calls()), (std::vector<std::pair<Call::Kind, uint32>>{
                                    {Call::kBeginEdit, 2}, {Call::kPerformEdit, 2}, {Call::kEndEdit, 2}}));

    h.Clear();
    rig.plug->DirtyParametersFromUI();
    const auto calls = h.Calls();
    ASSERT_EQ(calls.size(), 2u + 3u * 3u + 1u);
    EXPECT_EQ(calls.front().kind, Call::kStartGroupEdit);
    EXPECT_EQ(calls[calls.size() - 2].kind, Call::kFinishGroupEdit);
    EXPECT_EQ(calls.back().kind, Call::kSetDirty);
    EXPECT_EQ(calls.back().value, 1.0);
}

// Edits raised off the run loop (another thread, or inside one of the host's calls, which it may
// make holding a lock its component handler takes again) wait for the run loop's next turn.
TEST(IPlugVST3Host, EditsOffTheRunLoopWaitForItsNextTurn)
{
    TestRig rig;
    rig.plug->HandIdleToRunLoop();
    std::thread([&] { rig.plug->SetParameterValue(0, 1.0); }).join();
    EXPECT_TRUE(rig.host->Handler().Calls().empty());
    EXPECT_DOUBLE_EQ(rig.plug->GetParam(0)->Value(), 10.0); // stored at once
    rig.host->Controller()->getParamNormalized(0);
    rig.host->Controller()->setParamNormalized(2, 0.5);
    EXPECT_TRUE(rig.host->Handler().Calls().empty()) << "sent from inside the host's call";
    rig.plug->OnRunLoopIdleTimer();
    const auto calls = rig.host->Handler().Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, Call::kPerformEdit);
    EXPECT_EQ(calls[0].id, 0u);
}

TEST(IPlugVST3Host, ControllerConvertsAndDescribesParameters)
{
    TestRig rig;
    IEditController* c = rig.host->Controller();
    ParameterInfo info{};
    ASSERT_EQ(c->getParameterInfo(1, info), kResultOk);
    EXPECT_EQ(info.stepCount, 100);
    EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate);
    ASSERT_EQ(c->getParameterInfo(3, info), kResultOk);
    EXPECT_EQ(info.id, IPlugVST3::kBypassParamID);
    EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass);

    String128 text{};
    ASSERT_EQ(c->getParamStringByValue(0, 0.5, text), kResultOk);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(text)), u"-5.00 dB");
    ParamValue v = 0;
    char16 typed[] = u"-2 dB";
    ASSERT_EQ(c->getParamValueByString(0, reinterpret_cast<TChar*>(typed), v), kResultOk);
    EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(0, v), -2.0);
    char16 junk[] = u"much";
    EXPECT_EQ(c->getParamValueByString(0, reinterpret_cast<TChar*>(junk), v), kResultFalse);
    EXPECT_DOUBLE_EQ(c->plainParamToNormalized(2, 25.0), 0.25);

    // The host echoing a value it already has is not news; a real change is.
    c->setParamNormalized(2, 0.5);
    EXPECT_TRUE(rig.plug->ParamChanges().empty());
    c->setParamNormalized(2, 0.75);
    ASSERT_EQ(rig.plug->ParamChanges().size(), 1u);
    EXPECT_EQ(rig.plug->ParamChanges()[0].source, kHost);
    EXPECT_EQ(rig.plug->ParamChanges()[0].offset, -1);
    EXPECT_EQ(c->createView("editor"), nullptr); // no editor view until the graphics layer provides one
}

TEST(IPlugVST3Host, SecondInitialiseIsRefused)
{
    TestRig rig;
    Host::HostApplication app;
    EXPECT_EQ(rig.host->Component()->initialize(&app), kResultFalse);
}

TEST(IPlugVST3Host, IdleRunsOnItsOwnThreadUntilARunLoopTakesOver)
{
    TestRig rig;
    ASSERT_TRUE(Eventually([&] { return rig.plug->idlePasses.load() >= 2; }));
    EXPECT_NE(rig.plug->idleThreads.load(), std::this_thread::get_id());

    rig.plug->HandIdleToRunLoop(); // joins the fallback thread
    const int before = rig.plug->idlePasses.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(rig.plug->idlePasses.load(), before);
    rig.plug->OnRunLoopIdleTimer();
    EXPECT_EQ(rig.plug->idlePasses.load(), before + 1);
    EXPECT_EQ(rig.plug->idleThreads.load(), std::this_thread::get_id());

    rig.plug->TakeIdleBackFromRunLoop();
    rig.plug->OnRunLoopIdleTimer(); // a stale run-loop tick after removal does nothing
    ASSERT_TRUE(Eventually([&] { return rig.plug->idlePasses.load() >= before + 3; }));
    EXPECT_FALSE(rig.plug->reentered.load());

    rig.host->Component()->terminate();
    const int stopped = rig.plug->idlePasses.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(rig.plug->idlePasses.load(), stopped);
}

// A wake-up from any thread (a render's worker) makes a run loop's descriptor readable; its handler
// runs one pass and clears it, without waiting for the next tick. Work a pass does (a render an
// edit asked for) asks for a pass the same way, except from inside a pass (passes that woke each
// other would chase one another) and from inside one of the host's calls (a pass beside the host's
// next calls).
TEST(IPlugVST3Host, AWakeUpRunsAnIdlePassOnTheRunLoopAtOnce)
{
    TestRig rig;
    rig.plug->HandIdleToRunLoop();
    const int fd = rig.plug->IdleWakeFd();
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(Readable(fd));
    std::thread([&] { rig.plug->WakeIdle(); }).join();
    std::thread([&] { rig.plug->WakeIdle(); }).join();
    EXPECT_TRUE(Readable(fd));
    const int before = rig.plug->idlePasses.load();
    rig.plug->OnIdleWakeFd();
    EXPECT_EQ(rig.plug->idlePasses.load(), before + 1) << "two wake-ups, one pass";
    EXPECT_FALSE(Readable(fd));

    rig.plug->SetIdleAction([&] { rig.plug->AskForIdlePass(); });
    rig.plug->OnRunLoopIdleTimer();
    EXPECT_FALSE(Readable(fd)) << "asked from inside a pass";
    rig.plug->SetIdleAction(nullptr);
    rig.plug->activateAction = [&] { rig.plug->AskForIdlePass(); };
    rig.host->Component()->setActive(true);
    EXPECT_FALSE(Readable(fd)) << "asked from inside one of the host's calls";
    rig.plug->activateAction = nullptr;
    std::thread([&] { rig.plug->AskForIdlePass(); }).join();
    EXPECT_TRUE(Readable(fd)) << "asked from a worker";
    rig.plug->OnIdleWakeFd();
    rig.plug->AskForIdlePass();
    EXPECT_TRUE(Readable(fd)) << "asked from the host's thread between passes";
    rig.plug->OnIdleWakeFd();
    rig.plug->TakeIdleBackFromRunLoop();
}

TEST(IPlugVST3Host, HostChangesReachTheEditorSideInTheNextIdlePass)
{
    TestRig rig;
    ASSERT_TRUE(rig.host->Setup(48000, 64, false));
    Host::ParameterChanges changes;
    changes.Add(2, 0, 0.2);
    rig.host->Process(64, nullptr, &changes);
    ASSERT_TRUE(Eventually([&] { return !rig.plug->UIChanges().empty(); }));
    const auto ui = rig.plug->UIChanges();
    EXPECT_EQ(ui[0].idx, 2);
    EXPECT_EQ(ui[0].source, kHost);
    EXPECT_NE(ui[0].thread, std::this_thread::get_id());
}

IPlugVST3* MakeTestPlug()
{
    return new TestPlug();
}
IPlugVST3* MakeFailingPlug()
{
    throw std::runtime_error("no memory");
}

TEST(IPlugVST3Host, ManyInstancesComeAndGoAcrossThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> made{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 10; ++i)
                {
                    IPlugVST3* plug = MakePlugSerialised(&MakeTestPlug);
                    std::string error;
                    auto host = Host::PluginInstance::Adopt(static_cast<IComponent*>(plug), error);
                    if (host && host->Setup(44100, 32, false) && host->Process(32) == kResultOk) ++made;
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(made.load(), 40);
    EXPECT_EQ(MakePlugSerialised(&MakeFailingPlug), nullptr);
}

} // namespace
} // namespace ZADRIX::Testing
