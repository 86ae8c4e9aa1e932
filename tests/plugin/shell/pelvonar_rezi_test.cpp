// The plug-in class in-process: host parameter changes inside the audio
// callback never wait for the main object's mutex.
#include "plugin/shell/pelvonar_rezi.h"

#include "framework/graphics/igraphics.h"
#include "host/plugin_instance.h"

#include <gtest/gtest.h>

#include <future>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace ZADRIX::Testing
{
namespace
{

struct Rig
{
    Rig()
    {
        plug = static_cast<PelvonarRezi*>(MakePlug());
        std::string error;
        host = Host::PluginInstance::Adopt(static_cast<IComponent*>(plug), error);
    }
    PelvonarRezi* plug;
    std::unique_ptr<Host::PluginInstance> host;
};

TEST(PelvonarRezi, ConstructsTheMainObjectAndItsParameters)
{
    Rig rig;
    ASSERT_NE(rig.plug->GetMain(), nullptr);
    EXPECT_TRUE(rig.plug->GetMain()->Ready);
    EXPECT_EQ(rig.plug->NParams(), 6);
    EXPECT_EQ(rig.plug->GetParam(ZadrixPelvonar::kSustain)->Value(), 75.0);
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
                                changes.Add(ZadrixPelvonar::kGain, 10, 0.25);
                                return rig.host->Process(64, nullptr, &changes);
                            });
    const bool finished = block.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    unlock.set_value();
    holder.join();
    ASSERT_TRUE(finished) << "process() waited for the main object's mutex";
    EXPECT_EQ(block.get(), kResultOk);
    EXPECT_DOUBLE_EQ(rig.plug->GetParam(ZadrixPelvonar::kGain)->Value(), -12.5);
}

TEST(PelvonarRezi, EditorEditsTakeTheShellsRoadToTheHost)
{
    Rig rig;
    IGEditorDelegate& delegate = *rig.plug;
    EXPECT_EQ(delegate.GetEditorWidth(), 1200);
    EXPECT_EQ(delegate.GetEditorHeight(), 500);
    EXPECT_DOUBLE_EQ(delegate.GetParamNormalized(ZadrixPelvonar::kSustain), 0.75);
    EXPECT_EQ(delegate.GetParamNormalized(99), 0.0);
    rig.host->Handler().Clear();
    delegate.SendParameterValueFromUI(ZadrixPelvonar::kAttack, 0.5);
    const auto calls = rig.host->Handler().Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, Host::HandlerCall::kBeginEdit);
    EXPECT_EQ(calls[1].kind, Host::HandlerCall::kPerformEdit);
    EXPECT_DOUBLE_EQ(calls[1].value, 0.5);
    EXPECT_EQ(calls[2].kind, Host::HandlerCall::kEndEdit);
    EXPECT_DOUBLE_EQ(rig.plug->GetParam(ZadrixPelvonar::kAttack)->Value(), 50.0);
    std::string path;
    EXPECT_FALSE(delegate.LocateResource("Roboto-Regular.ttf", path)); // this test is not a bundle
}

TEST(PelvonarRezi, AnEditorOpensAtTheStoredSizeAndClosingDetachesTheWindow)
{
    Rig rig;
    rig.plug->GetMain()->EditorWidth = 1333.9;
    rig.plug->GetMain()->EditorHeight = 555.5;
    std::unique_ptr<IGraphics> graphics = rig.plug->OpenGraphics();
    ASSERT_TRUE(graphics);
    EXPECT_EQ(graphics->Width(), 1333);
    EXPECT_EQ(graphics->Height(), 555);
    EXPECT_GE(graphics->NControls(), 1); // the layout function ran
    EXPECT_EQ(rig.plug->GetUI(), graphics.get());
    ZadrixPelvonar& main = *rig.plug->GetMain();
    {
        std::lock_guard<std::recursive_mutex> lock(main.Mutex); // the idle thread reads it
        main.Idle.WindowAttached = true;
    }
    rig.plug->CloseGraphics();
    EXPECT_EQ(rig.plug->GetUI(), nullptr);
    std::lock_guard<std::recursive_mutex> lock(main.Mutex);
    EXPECT_FALSE(main.Idle.WindowAttached);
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

} // namespace
} // namespace ZADRIX::Testing
