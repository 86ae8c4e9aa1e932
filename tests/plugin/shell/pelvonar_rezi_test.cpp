// The plug-in class in-process: host parameter changes inside the audio
// callback never wait for the main object's mutex, and a stop of processing
// resets the sound.
#include "plugin/shell/pelvonar_rezi.h"

#include "framework/graphics/igraphics.h"
#include "host/plugin_instance.h"
#include "support/pelvonar_rig.h"
#include "ui/hub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace ZADRIX::Testing
{
namespace
{

using Rig = PelvonarRig;

// A host that stops and starts processing resets the instrument (Ardour does so after each export):
// what it processes next starts from silence, not with the rest of a kick from before.
TEST(PelvonarRezi, ProcessingStoppedAndStartedAgainStartsFromSilence)
{
    Rig rig;
    ASSERT_TRUE(rig.host->Setup(48000, 512, false));
    ASSERT_TRUE(rig.host->Activate());
    Host::EventList note;
    note.AddNoteOn(0, 0, 36, 1.0f);
    ASSERT_EQ(rig.host->Process(512, &note), kResultOk);
    ASSERT_EQ(rig.host->Process(512), kResultOk);
    double sounding = 0.0;
    for (int i = 0; i < 512; ++i)
        sounding = std::max(sounding, std::abs(rig.host->Output(0, i)));
    ASSERT_GT(sounding, 0.01) << "the kick sounds on";
    rig.host->Processor()->setProcessing(false);
    rig.host->Processor()->setProcessing(true);
    ASSERT_EQ(rig.host->Process(512), kResultOk);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(rig.host->Output(0, i), 0.0) << i;
}

TEST(PelvonarRezi, ConstructsTheMainObjectAndItsParameters)
{
    Rig rig;
    ASSERT_NE(rig.plug->GetMain(), nullptr);
    EXPECT_TRUE(rig.plug->GetMain()->IsConstructed);
    EXPECT_EQ(rig.plug->NParams(), 6);
    EXPECT_EQ(rig.plug->GetParam(kParamSustain)->Value(), 75.0);
}

TEST(PelvonarRezi, AudioThreadParameterChangeDoesNotWaitForTheMainMutex)
{
    Rig rig;
    ASSERT_TRUE(rig.host->Setup(48000, 64, false));
    ASSERT_TRUE(rig.host->Activate());

    // Another thread holds the main object's mutex, as a long idle step would.
    std::promise<void> locked, unlock;
    std::thread holder(
        [&]
        {
            std::lock_guard<std::recursive_mutex> lock(rig.plug->GetMain()->Mutex);
            locked.set_value();
            unlock.get_future().wait();
        });
    locked.get_future().wait();

    auto block = std::async(std::launch::async,
                            [&]
                            {
                                Host::ParameterChanges changes;
                                changes.Add(kParamGain, 10, 0.25);
                                return rig.host->Process(64, nullptr, &changes);
                            });
    const bool finished = block.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    unlock.set_value();
    holder.join();
    ASSERT_TRUE(finished) << "process() waited for the main object's mutex";
    EXPECT_EQ(block.get(), kResultOk);
    EXPECT_DOUBLE_EQ(rig.plug->GetParam(kParamGain)->Value(), -12.5);
}

// One automation point is applied once, inside the block; the idle pass that
// follows hands the editor its notification and applies nothing again.
TEST(PelvonarRezi, AHostChangeIsAppliedOnce)
{
    Rig rig;
    ASSERT_TRUE(rig.host->Setup(48000, 64, false));
    ASSERT_TRUE(rig.host->Activate());
    ZadrixPelvonar& main = *rig.plug->GetMain();
    main.Parameters.GainChanged = false;
    Host::ParameterChanges changes;
    changes.Add(kParamGain, 10, 0.5);
    ASSERT_EQ(rig.host->Process(64, nullptr, &changes), kResultOk);
    EXPECT_TRUE(main.Parameters.GainChanged.exchange(false));
    EXPECT_DOUBLE_EQ(main.Engine.GainDb.load(), -5.0);
    rig.plug->ProcessIdleTasks();
    rig.plug->ProcessIdleTasks();
    EXPECT_FALSE(main.Parameters.GainChanged.load()) << "the change was applied again on the idle side";
}

// A host learns a new instance's values by asking for them. Told as edits, they would be played
// back by a host that queues edits for the next block (Ardour does) over the session it restores
// meanwhile.
TEST(PelvonarRezi, ANewInstanceTellsTheHostNoEditThatCouldUndoARestore)
{
    // The session's state: the gain at -6 dB.
    std::vector<uint8_t> session;
    {
        Rig saved;
        saved.plug->HandIdleToRunLoop();
        ASSERT_TRUE(saved.SettleMainChain());
        IEditController& c = *saved.host->Controller();
        c.setParamNormalized(kParamGain, c.plainParamToNormalized(kParamGain, -6.0));
        ASSERT_EQ(saved.host->GetState(session), kResultOk);
    }

    Rig rig;
    rig.plug->HandIdleToRunLoop();
    ASSERT_TRUE(rig.SettleMainChain());
    rig.plug->ProcessIdleTasks();
    // The run loop's next turn hands on what the instance has queued for the host.
    rig.plug->OnRunLoopIdleTimer();
    Host::ParameterChanges queued;
    for (const Host::HandlerCall& call : rig.host->Handler().Calls())
        if (call.kind == Host::HandlerCall::kPerformEdit) queued.Add(call.id, 0, call.value);

    ASSERT_EQ(rig.host->SetState(session), kResultOk);
    ASSERT_TRUE(rig.host->Setup(48000, 64, false));
    ASSERT_TRUE(rig.host->Activate());
    ASSERT_EQ(rig.host->Process(64, nullptr, &queued), kResultOk);
    ASSERT_TRUE(rig.SettleMainChain());
    EXPECT_DOUBLE_EQ(rig.plug->GetParam(kParamGain)->Value(), -6.0);
}

TEST(PelvonarRezi, EditorEditsTakeTheShellsRoadToTheHost)
{
    Rig rig;
    IGEditorDelegate& delegate = *rig.plug;
    EXPECT_EQ(delegate.GetEditorWidth(), 1200);
    EXPECT_EQ(delegate.GetEditorHeight(), 500);
    EXPECT_DOUBLE_EQ(delegate.GetParamNormalized(kParamSustain), 0.75);
    EXPECT_EQ(delegate.GetParamNormalized(99), 0.0);
    rig.host->Handler().Clear();
    {
        IPlugAPIBase::RunLoopTurn turn; // the editor's events run on the host's run loop
        delegate.SendParameterValueFromUI(kParamAttack, 0.5);
    }
    const auto calls = rig.host->Handler().Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, Host::HandlerCall::kBeginEdit);
    EXPECT_EQ(calls[1].kind, Host::HandlerCall::kPerformEdit);
    EXPECT_DOUBLE_EQ(calls[1].value, 0.5);
    EXPECT_EQ(calls[2].kind, Host::HandlerCall::kEndEdit);
    EXPECT_DOUBLE_EQ(rig.plug->GetParam(kParamAttack)->Value(), 50.0);
    std::string path;
    EXPECT_FALSE(delegate.LocateResource("Roboto-Regular.ttf", path)); // this test is not a bundle
}

// The editor's calls come from the test's thread, as a host makes them from its UI
// thread; no idle thread of the instance's own runs beside them.
TEST(PelvonarRezi, AnEditorOpensAtTheStoredSizeAndClosingDetachesTheWindow)
{
    Rig rig(Hosting::kUnhosted);
    rig.plug->SetEditorSize(1333, 555);
    std::unique_ptr<IGraphics> graphics = rig.plug->OpenGraphics();
    ASSERT_TRUE(graphics);
    EXPECT_EQ(graphics->Width(), 1333);
    EXPECT_EQ(graphics->Height(), 555);
    EXPECT_GE(graphics->NControls(), 1); // the layout function ran
    EXPECT_EQ(rig.plug->GetUI(), graphics.get());
    ZadrixPelvonar& main = *rig.plug->GetMain();
    {
        std::lock_guard<std::recursive_mutex> lock(main.Mutex); // the idle thread reads it
        main.IsAttached = true;
    }
    rig.plug->CloseGraphics();
    EXPECT_EQ(rig.plug->GetUI(), nullptr);
    std::lock_guard<std::recursive_mutex> lock(main.Mutex);
    EXPECT_FALSE(main.IsAttached);
}

// The editor's size has one store, the delegate's: a resize from the editor's
// corner and one chosen by the host both carry over to the next context.
TEST(PelvonarRezi, AResizedEditorReopensAtItsLastSize)
{
    Rig rig(Hosting::kUnhosted);
    std::unique_ptr<IGraphics> graphics = rig.plug->OpenGraphics();
    ASSERT_TRUE(graphics);
    graphics->Resize(900, 400, 1.f, true);
    rig.plug->CloseGraphics();
    graphics = rig.plug->OpenGraphics();
    ASSERT_TRUE(graphics);
    EXPECT_EQ(graphics->Width(), 900);
    EXPECT_EQ(graphics->Height(), 400);
    EXPECT_EQ(rig.plug->GetMain()->HubPtr->EditorWidth(), 900.f);

    rig.plug->OnHostSelectedViewConfiguration(1000, 450);
    rig.plug->CloseGraphics();
    graphics = rig.plug->OpenGraphics();
    ASSERT_TRUE(graphics);
    EXPECT_EQ(graphics->Width(), 1000);
    EXPECT_EQ(graphics->Height(), 450);
    rig.plug->CloseGraphics();
}

TEST(PelvonarRezi, StateChunkCheckMatchesTheReader)
{
    Rig rig;
    IByteChunk good;
    good.PutStr("<x>1</x>");
    rig.plug->SerializeParams(good);
    EXPECT_EQ(rig.plug->CheckStateChunk(good, 0), good.Size());
    EXPECT_EQ(rig.plug->UnserializeState(good, 0), good.Size());
    EXPECT_EQ(rig.plug->GetMain()->StateTextForHost(), "<x>1</x>");

    IByteChunk negative;
    const int32_t length = -8;
    negative.Put(&length);
    rig.plug->SerializeParams(negative);
    EXPECT_LT(rig.plug->CheckStateChunk(negative, 0), 0);
}

// Checking and restoring are one walk: they stop at the same place, and a chunk the
// check refuses is not restored either.
TEST(PelvonarRezi, CheckAndRestoreReadTheSameWay)
{
    struct Case
    {
        const char* name;
        int32_t declaredLength; // of the text
        int textBytes;          // really present
        int paramBytes;         // 48 for six values
        bool ok;
    } cases[] = {
        {"whole", 3, 3, 48, true},
        {"empty text", 0, 0, 48, true},
        {"text cut short", 10, 3, 0, false},
        {"parameters cut short", 3, 3, 40, false},
        {"length past the end", 1 << 30, 3, 48, false},
        {"negative length", -1, 3, 48, false},
    };
    for (const Case& c : cases)
    {
        Rig rig;
        IByteChunk chunk;
        chunk.Put(&c.declaredLength);
        chunk.PutBytes(reinterpret_cast<const uint8_t*>("abcdefghij"), c.textBytes);
        for (int i = 0; i < c.paramBytes; ++i)
            chunk.PutBytes(reinterpret_cast<const uint8_t*>("\0"), 1);
        const std::string before = rig.plug->GetMain()->StateTextForHost();
        const int checked = rig.plug->CheckStateChunk(chunk, 0);
        EXPECT_EQ(checked >= 0, c.ok) << c.name;
        EXPECT_EQ(rig.plug->GetMain()->StateTextForHost(), before)
            << c.name << ": the check changed the state";
        EXPECT_EQ(rig.plug->UnserializeState(chunk, 0), checked) << c.name;
        EXPECT_EQ(rig.plug->GetMain()->StateTextForHost(), c.ok && c.declaredLength > 0 ? "abc" : before)
            << c.name;
    }
}

} // namespace
} // namespace ZADRIX::Testing
