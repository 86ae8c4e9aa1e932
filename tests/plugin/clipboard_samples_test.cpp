// A device copied in one instance and pasted into another, in one process as a host holds them: the
// copy takes along the samples of its designed waves, so the other instance makes none of them again
// and plays what the first played, however many designer devices made them. An older copy without its
// samples makes them again within what a load makes again, and is refused beyond it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "crafted_states.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/oscillator/oscillator_model.h"
#include "devices/samples/sample_library.h"
#include "foundation/clipboard.h"
#include "foundation/files.h"
#include "support/carried_samples_text.h"
#include "support/pelvonar_rig.h"
#include "support/temp_folder.h"
#include "ui/hub.h"
#include "ui/notice.h"
#include "wavetable/wave_table.h"

namespace ZADRIX::Testing
{
namespace
{

PelvonarOscillator* Oscillator(ZadrixPelvonar& main)
{
    const std::vector<PelvonarOscillator*> found =
        main.MainChain.GetAllDevicesOfThisType<PelvonarOscillator>();
    return found.empty() ? nullptr : found.front();
}

struct ClipboardSamples : ::testing::Test
{
    ClipboardSamples()
    {
        setenv("HOME", home.Path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        SetClipboardTransport(nullptr); // the process's own clipboard, which both instances share
    }

    // Idle passes until neither the chain nor the wave designer has anything to render.
    static void Settle(ZadrixPelvonar& main)
    {
        for (int pass = 0; pass < 100; ++pass)
        {
            main.OnIdle();
            Processor& chain = main.MainChain.mProcessor;
            Processor& designer = main.WaveDesignerChain.mProcessor;
            if (!chain.mRendering && !chain.mRenderRequested && !designer.mRendering &&
                !designer.mRenderRequested)
                return;
            designer.WaitForRender();
            chain.WaitForRender();
        }
        ADD_FAILURE() << "the chains kept rendering";
    }

    // The initial sound's saved text, as a host would have stored it.
    static const std::string& Saved()
    {
        static const std::string text = []
        {
            PelvonarRig a(Hosting::kUnhosted);
            a.Main().OnIdle();
            return a.Main().StateTextForHost();
        }();
        return text;
    }

    test::TempFolder home{"pelvonar_clip_home"};
    test::TempFolder runtime{"pelvonar_clip_runtime"};
};

std::string Unselected(const std::string& text)
{
    return std::regex_replace(text, std::regex("<IsSelected>1</IsSelected>"), "<IsSelected>0</IsSelected>");
}

// One render of the chain as it stands, on the calling thread.
struct Rendered
{
    std::vector<double> Left, Right;
};
Rendered Render(DeviceManager& chain)
{
    chain.TerminateProcessThread();
    chain.SaveDeviceStates();
    EXPECT_TRUE(chain.mProcessor.mEngine.Render(&chain, chain.mRecordLength));
    return {chain.mProcessor.mEngine.mRenderL, chain.mProcessor.mEngine.mRenderR};
}

// An oscillator whose 20 waves were designed by four devices each (80 designer devices, beyond the 64
// a load makes waves again with), copied in one instance and pasted over the oscillator of another:
// it pastes whole, each wave with the sample it had, none made again, and the second instance renders
// what the first does. Without its samples (a copy an older build made), or with samples whose audio
// is not what they are named by, the paste would make every wave again and is refused, the second
// instance unchanged; such a copy of 16 waves (64 devices) pastes, its waves made again.
TEST_F(ClipboardSamples, ADeviceWithItsDesignedWavesPastesIntoAnotherInstanceWithoutMakingThemAgain)
{
    struct Case
    {
        const char* what;
        std::size_t waves;
        std::function<std::string(const std::string&)> file; // the clipboard file as the paste finds it
        bool pasted;
        bool madeAgain = false;
    };
    const auto asCopied = [](const std::string& file) { return file; };
    const auto withoutSamples = test::WithoutCarried;
    const auto otherAudio = test::CarriedAsOtherAudio;
    const Case cases[] = {
        {"20 waves of 4 devices, as copied", 20, asCopied, true},
        {"the same without its samples", 20, withoutSamples, false},
        {"the same with samples of other audio under their names", 20, otherAudio, false},
        {"16 waves of 4 devices without their samples", 16, withoutSamples, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const DesignedTable designed(c.waves, "<QX-WD></QX-WD><QX-WS></QX-WS><QX-EQ></QX-EQ><QX-EQ></QX-EQ>");
        PelvonarRig first(Hosting::kUnhosted), second(Hosting::kUnhosted);
        ZadrixPelvonar& from = first.Main();
        ZadrixPelvonar& to = second.Main();
        from.QueueHostStateText(designed.In(Saved()));
        Settle(from);
        Settle(to);
        std::lock_guard<std::recursive_mutex> lockFrom(from.Mutex);
        std::lock_guard<std::recursive_mutex> lockTo(to.Mutex);
        PelvonarOscillator* source = Oscillator(from);
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(source->mWaveTable.Waves.size(), c.waves);

        from.MainChain.mEditor->CopyDeviceToClipBoard(source);
        const std::string path = GetClipBoardPath();
        const std::string file = c.file(ReadFile(path));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << file;

        const Rendered initial = Render(to.MainChain);
        const std::string before = to.MainChain.DevicesToString();
        const std::size_t samples = to.SampleStore.Samples.size();
        PelvonarOscillator* target = Oscillator(to);
        ASSERT_NE(target, nullptr);
        to.MainChain.mEditor->RequestPaste(target, -1, true);
        to.OnIdle();
        Settle(to);
        const std::string& notice = to.HubPtr->Notices->Text();
        if (!c.pasted)
        {
            EXPECT_EQ(to.MainChain.DevicesToString(), before);
            EXPECT_EQ(to.SampleStore.Samples.size(), samples);
            EXPECT_NE(notice.find("The device was not pasted"), std::string::npos) << notice;
            EXPECT_NE(notice.find("render 80 devices"), std::string::npos) << notice;
            continue;
        }
        EXPECT_TRUE(notice.empty()) << notice;
        PelvonarOscillator* pasted = Oscillator(to);
        ASSERT_NE(pasted, nullptr);
        ASSERT_NE(pasted, target);
        const WaveTable& table = pasted->mWaveTable;
        ASSERT_EQ(table.Waves.size(), c.waves);
        // A wave made again names the cycle its chain rendered; one that is not, the sample it had.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < c.waves; ++i)
        {
            ASSERT_NE(table.Waves[i]->LibrarySample, nullptr);
            kept += table.Waves[i]->UniqueID == source->mWaveTable.Waves[i]->UniqueID;
        }
        EXPECT_EQ(kept, c.madeAgain ? 0u : c.waves);
        if (c.madeAgain) continue;
        EXPECT_EQ(to.SampleStore.Samples.size(), samples + c.waves);
        // The same device, whichever device each instance has selected.
        EXPECT_EQ(Unselected(to.MainChain.DeviceToString(pasted)),
                  Unselected(from.MainChain.DeviceToString(source)));
        const Rendered a = Render(from.MainChain), b = Render(to.MainChain);
        ASSERT_FALSE(a.Left.empty());
        EXPECT_NE(initial.Left, a.Left) << "the waves are heard";
        EXPECT_TRUE(a.Left == b.Left && a.Right == b.Right) << "the same sound";
    }
}

} // namespace
} // namespace ZADRIX::Testing
