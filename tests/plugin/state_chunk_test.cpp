// The instrument's state through the host's state calls: the chunk's layout, and a restore that
// brings back the same sound, the same slots and the same options, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cairo.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/graphics/igraphics.h"
#include "support/pelvonar_rig.h"
#include "support/temp_folder.h"

namespace ZADRIX::Testing
{
namespace
{

// The chain keeps devices of types it does not build as they were stored.
void SetDevices(DeviceManager& chain, const std::string& devices)
{
    const std::string text = "<QX-Devices>" + devices + "</QX-Devices>";
    const StorageProcessor::StorageItem root(text, "");
    chain.StringToDevices(text, root.GetSIByTag("QX-Devices", false));
}

// The brightest green inside r of the editor's last frame: the envelope preview's line at the
// weight it is drawn with.
int MaxGreen(IGraphics& g, const IRECT& r)
{
    cairo_surface_t* surface = g.GetBackBuffer();
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const double s = g.GetTotalScale();
    int best = 0;
    for (int y = static_cast<int>(r.T) + 1; y < static_cast<int>(r.B); ++y)
        for (int x = static_cast<int>(r.L) + 1; x < static_cast<int>(r.R); ++x)
        {
            const uint32_t v = reinterpret_cast<const uint32_t*>(data + static_cast<int>(y * s) *
                                                                            stride)[static_cast<int>(x * s)];
            best = std::max(best, static_cast<int>((v >> 8) & 0xFF));
        }
    return best;
}

// Where two saved states first differ after their length fields, with some text of each around it.
std::string Around(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    std::size_t at = 4;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const auto near = [at](const std::vector<uint8_t>& bytes)
    {
        const std::size_t from = at > 80 ? at - 80 : 0, to = std::min(bytes.size(), at + 80);
        return std::string(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to));
    };
    return "first difference at byte " + std::to_string(at) + ":\n" + near(a) + "\n" + near(b);
}

struct StateChunk : ::testing::Test
{
    StateChunk()
    {
        setenv("HOME", home.Path().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    test::TempFolder home{"pelvonar_chunk"};
};

TEST_F(StateChunk, ARestoreBringsBackTheSoundByteForByte)
{
    PelvonarRig a;
    ASSERT_NE(a.plug, nullptr);
    ZadrixPelvonar& first = a.Main();
    {
        // The idle thread runs beside the test: changes are made under the instance's lock.
        std::lock_guard<std::recursive_mutex> lock(first.Mutex);
        first.ApplyPendingState();
        // Samplers told apart by their placement start.
        SetDevices(first.MainChain, "<QX-SMPLR><SampleModifier>1|100|0|100|1|0</SampleModifier></QX-SMPLR>");
        first.State.AddUndoState(nullptr);
        first.State.CopyToCompareSlot(2);
        first.State.SelectCompareSlot(2);
        SetDevices(first.MainChain, "<QX-SMPLR><SampleModifier>3|100|0|100|1|0</SampleModifier></QX-SMPLR>");
        first.Settings.ShowGrid = false;
        first.State.AddUndoState(nullptr);
        first.API->SendParameterValueFromUI(kParamGain, 0.25);
        first.State.OnIdleEnd(); // the end of the idle pass publishes the interface with the gain
    }
    std::vector<uint8_t> bytes;
    ASSERT_EQ(a.host->GetState(bytes), Steinberg::kResultOk);
    int32_t length = 0;
    std::memcpy(&length, bytes.data(), 4);
    const std::string text(bytes.begin() + 4, bytes.begin() + 4 + length);
    EXPECT_EQ(bytes.size(), 4u + static_cast<size_t>(length) + 48u + 4u);
    EXPECT_EQ(text.rfind("<CompareSlot>2</CompareSlot>", 0), 0u);
    double gain = 0.0;
    std::memcpy(&gain, bytes.data() + 4 + length, 8);
    EXPECT_EQ(gain, -12.5);

    PelvonarRig b;
    ASSERT_NE(b.plug, nullptr);
    ASSERT_EQ(b.host->SetState(bytes), Steinberg::kResultOk);
    ZadrixPelvonar& second = b.Main();
    {
        std::lock_guard<std::recursive_mutex> lock(second.Mutex);
        second.ApplyPendingState();
        EXPECT_EQ(second.State.ComparePanel.CurrentIndex, 2);
        const std::string devices = second.MainChain.DevicesToString();
        EXPECT_EQ(devices.rfind("<QX-Devices><QX-SMPLR>", 0), 0u) << devices;
        EXPECT_NE(devices.find("<SampleModifier>3|"), std::string::npos) << devices;
        EXPECT_FALSE(second.Settings.ShowGrid);
    }
    std::vector<uint8_t> again;
    ASSERT_EQ(b.host->GetState(again), Steinberg::kResultOk);
    EXPECT_EQ(again, bytes);
}

// A host that saves a new instance before its first idle pass (an undo point taken as it inserts the
// instrument) saves the sound the instance plays, as a save after that pass does: not the
// construction's empty chain, which restores as silence.
TEST_F(StateChunk, ANewInstanceSavedBeforeItsFirstPassSavesTheSoundItPlays)
{
    std::string early, settled;
    {
        PelvonarRig a(Hosting::kUnhosted);
        early = a.Main().StateTextForHost();
    }
    {
        PelvonarRig b(Hosting::kUnhosted);
        b.Main().OnIdle();
        settled = b.Main().StateTextForHost();
    }
    // Each instance draws its devices' identifiers anew; everything else is the same text.
    const auto withoutIds = [](std::string text)
    {
        for (std::size_t at = text.find("<DeviceID>"); at != std::string::npos;
             at = text.find("<DeviceID>", at))
            text.erase(at, text.find("</DeviceID>", at) + 11 - at);
        return text;
    };
    EXPECT_EQ(early.find("<QX-Devices></QX-Devices>"), std::string::npos) << "an empty chain";
    const std::string a = withoutIds(early), b = withoutIds(settled);
    const auto [differs, _] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    EXPECT_TRUE(a == b) << "the texts part at " << (differs - a.begin()) << ": "
                        << a.substr(static_cast<std::size_t>(differs - a.begin()), 80);
}

// A sound saved with the note envelope switched off reopens with it off, over an instance whose
// envelope was on: the switch shows "OFF" and its preview is drawn dimmed.
TEST_F(StateChunk, AnEnvelopeSavedOffReopensOffWithTheDimmedPreview)
{
    std::string saved;
    {
        PelvonarRig a(Hosting::kUnhosted);
        ZadrixPelvonar& first = a.Main();
        first.OnIdle(); // the initial sound
        first.EnvelopeModel.SetOnOff(true);
        first.EnvelopeModel.SetOnOff(false); // as the switch's button does
        first.EnvelopeModel.MarkStateChanged();
        first.EnvelopeModel.RequestPublish();
        first.OnIdle();
        saved = first.StateTextForHost();
    }
    ASSERT_NE(saved.find("<IsOn>0</IsOn></NoteEnvelope>"), std::string::npos);

    PelvonarRig b(Hosting::kUnhosted);
    ZadrixPelvonar& second = b.Main();
    second.OnIdle();
    second.EnvelopeModel.SetOnOff(true);
    const std::unique_ptr<IGraphics> editor = OpenMainWindow(b);
    ASSERT_TRUE(editor);
    editor->OnFrame();
    const IRECT preview = second.NoteEnvelopeSwitch.PreviewRect;
    ASSERT_GT(preview.W(), 0.f);
    const int on = MaxGreen(*editor, preview);
    EXPECT_GT(on, 150);

    second.QueueHostStateText(saved);
    second.OnIdle();
    editor->OnFrame();
    EXPECT_FALSE(second.EnvelopeModel.IsOnRequested());
    const int off = MaxGreen(*editor, second.NoteEnvelopeSwitch.PreviewRect);
    EXPECT_GT(off, 0.25 * on);
    EXPECT_LT(off, 0.45 * on);
    b.plug->CloseGraphics();
}

// A host that instantiates the instrument, lets its first idle pass run on a thread of its own, and
// only then restores a session's state (Ardour does so): the host's values and the sound keep the
// restored gain. The first pass loads the default sound; nothing of that load may reach the host
// afterwards as an edit of the gain, or a host that replays its controls undoes the restore.
TEST_F(StateChunk, ARestoreAfterTheFirstIdlePassKeepsItsGain)
{
    const double minus6 = (-6.0 + 20.0) / 30.0;
    std::vector<uint8_t> bytes;
    {
        PelvonarRig a;
        ASSERT_NE(a.plug, nullptr);
        {
            std::lock_guard<std::recursive_mutex> lock(a.Main().Mutex);
            a.Main().ApplyPendingState();
        }
        a.plug->setParamNormalized(kParamGain, minus6);
        ASSERT_EQ(a.host->GetState(bytes), Steinberg::kResultOk);
    }

    PelvonarRig b;
    ASSERT_NE(b.plug, nullptr);
    b.plug->HandIdleToRunLoop(); // the run loop's turns come from the test
    // The first idle pass, away from the host's main thread.
    std::thread([&] { b.Main().OnIdle(); }).join();
    b.host->Handler().Clear();
    ASSERT_EQ(b.host->SetState(bytes), Steinberg::kResultOk);
    ASSERT_TRUE(b.host->Setup(48000, 64, false));
    ASSERT_TRUE(b.host->Activate());
    for (int pass = 0; pass < 3; ++pass)
    {
        ASSERT_EQ(b.host->Process(64), Steinberg::kResultOk);
        std::thread([&] { b.Main().OnIdle(); }).join();
        b.plug->OnRunLoopIdleTimer(); // hands on what the passes queued for the host
    }
    for (const auto& call : b.host->Handler().Calls())
        if (call.kind == Host::HandlerCall::kPerformEdit && call.id == kParamGain)
        {
            EXPECT_NEAR(call.value, minus6, 1e-9) << "an edit of the gain reached the host after the restore";
        }
    EXPECT_NEAR(b.plug->getParamNormalized(kParamGain), minus6, 1e-9);
    EXPECT_NEAR(b.Main().Engine.GainDb.load(), -6.0, 1e-9);
}

// A host reads the state back while the idle pass that applies its restore runs on (another thread
// of the host, a save right after the restore): it reads what it gave, whatever folder the restore
// names. Here the presets folder is not made yet, which a restore's read of its folders takes for
// the Documents folder until the preset manager's own rule points the browser back at it.
TEST_F(StateChunk, AHostReadsWhatItRestoredWhileTheRestoresPassRuns)
{
    std::vector<uint8_t> bytes;
    {
        PelvonarRig a;
        ASSERT_NE(a.plug, nullptr);
        a.plug->HandIdleToRunLoop();
        ASSERT_TRUE(a.host->Setup(48000, 64, false));
        ASSERT_TRUE(a.host->Activate());
        ASSERT_EQ(a.host->Process(64), Steinberg::kResultOk);
        a.Main().OnIdle();
        a.Main().OnIdle();
        ASSERT_EQ(a.host->GetState(bytes), Steinberg::kResultOk);
    }
    ASSERT_NE(std::string(bytes.begin(), bytes.end()).find("<PresetsRootFolder>"), std::string::npos);

    PelvonarRig b;
    ASSERT_NE(b.plug, nullptr);
    b.plug->HandIdleToRunLoop(); // the passes come from the test
    ZadrixPelvonar& main = b.Main();
    main.OnIdle();
    ASSERT_TRUE(b.host->Setup(48000, 64, false));
    ASSERT_TRUE(b.host->Activate());
    ASSERT_EQ(b.host->Process(64), Steinberg::kResultOk); // the pass runs its deferred work from now on
    ASSERT_EQ(b.host->SetState(bytes), Steinberg::kResultOk);
    // The pass's deferred work comes after the restore is applied and before the pass ends.
    std::vector<uint8_t> during;
    std::function<bool()> read = [&] { return b.host->GetState(during) == Steinberg::kResultOk; };
    main.Idle.OnIdleFuncStack.push_back(&read);
    main.OnIdle();
    ASSERT_FALSE(during.empty()) << "the pass ran no deferred work";
    EXPECT_TRUE(during == bytes) << Around(during, bytes);
    std::vector<uint8_t> after;
    ASSERT_EQ(b.host->GetState(after), Steinberg::kResultOk);
    EXPECT_TRUE(after == bytes) << Around(after, bytes);
}

// An edit queued away from the host's main thread reaches the host at the run loop's next turn;
// a block that changed the parameter meanwhile wins: the host is told the value in force.
TEST_F(StateChunk, AQueuedEditCarriesTheValueInForceWhenItIsSent)
{
    PelvonarRig rig;
    ASSERT_NE(rig.plug, nullptr);
    rig.plug->HandIdleToRunLoop();
    ASSERT_TRUE(rig.host->Setup(48000, 64, false));
    ASSERT_TRUE(rig.host->Activate());
    std::thread([&] { rig.plug->DirtyParametersFromUI(); }).join();
    Host::ParameterChanges changes;
    changes.Add(kParamGain, 0, 0.25);
    ASSERT_EQ(rig.host->Process(64, nullptr, &changes), Steinberg::kResultOk);
    rig.host->Handler().Clear();
    rig.plug->OnRunLoopIdleTimer();
    int gainEdits = 0;
    for (const auto& call : rig.host->Handler().Calls())
        if (call.kind == Host::HandlerCall::kPerformEdit && call.id == kParamGain)
        {
            ++gainEdits;
            EXPECT_DOUBLE_EQ(call.value, 0.25);
        }
    EXPECT_GE(gainEdits, 1);
}

} // namespace
} // namespace ZADRIX::Testing
