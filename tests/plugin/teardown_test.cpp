// The main object's defaults and its end: what a fresh instance holds and saves, and a teardown
// that stops every worker (renders, the preset folder scan, the analysis, the range reads) before
// any member goes, whatever state the instance is in (never constructed, construction failed part
// way, working), and that leaks nothing however often a host creates and destroys instances.
#include <gtest/gtest.h>

#include "devices/chain/test_devices.h"
#include "support/allocation_counter.h"
#include "support/pelvonar_rig.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ZADRIX::test
{
namespace
{

using Testing::Hosting;
using Testing::PelvonarRig;

// The order in which held renders saw their stop.
struct StopLog
{
    std::mutex Lock;
    std::vector<std::string> Names;
    void Add(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(Lock);
        Names.push_back(name);
    }
};

// A device (of a type both chains take) whose render waits inside its hook until the render is
// stopped, then notes its name. Nothing else ends the wait: a teardown that returns has stopped it.
class HeldDevice : public PelvonarDevice
{
  public:
    static constexpr int kDeviceType = PelvonarDevice::kEnvelope;

    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge*, DeviceManager* manager)
    {
        ConstructDevice(hub, "HELD", -1, nullptr, nullptr, nullptr, false, false, PelvonarDevice::kEnvelope,
                        this, &mRender, main, manager);
        mRender.ProcessThread = [this]
        {
            if (Entered.exchange(true)) return; // the first render only
            EnteredSignal.set_value();
            while (!mRender.ShouldStop())
                std::this_thread::yield();
            if (Log) Log->Add(Name);
        };
    }
    std::string DeviceToString() override { return {}; }

    std::string Name;
    StopLog* Log = nullptr;
    std::atomic<bool> Entered{false};
    std::promise<void> EnteredSignal;
    DeviceDSP mRender;
};

// Starts a render of chain that holds inside a HeldDevice until stopped.
HeldDevice& StartHeldRender(DeviceManager& chain, const std::string& name, StopLog* log)
{
    auto* held = static_cast<HeldDevice*>(chain.AddDevice<HeldDevice>(-1, nullptr, false));
    EXPECT_NE(held, nullptr);
    held->Name = name;
    held->Log = log;
    chain.mProcessor.UpdateKick();
    chain.mProcessor.Process();
    held->EnteredSignal.get_future().wait();
    return *held;
}

// ---- defaults

TEST(MainObjectDefaults, AFreshObjectWaitsForItsConstruction)
{
    auto main = std::make_unique<ZadrixPelvonar>();
    EXPECT_FALSE(main->IsConstructed);
    EXPECT_FALSE(main->IsAttached);
    EXPECT_EQ(main->HubPtr->LayoutMan, nullptr) << "the services come with Construct";
    // Every rebuild flag starts set, so that the first publication writes everything.
    const InstrumentState& state = main->State;
    EXPECT_TRUE(state.WorkStateChanged);
    EXPECT_TRUE(state.InterfaceChanged);
    EXPECT_TRUE(state.SamplesChanged);
    EXPECT_TRUE(state.SamplesCheckPending);
    EXPECT_TRUE(state.FirstLoadPending);
    EXPECT_EQ(state.LoadingDepth, 0);
    // No colour is coloured before the palette is set up: each is opaque black at 45 degrees.
    for (const ZadrixColor& c : main->Colors.Members)
    {
        ASSERT_EQ(c.FirstColor(), IColor(255, 0, 0, 0));
        ASSERT_EQ(c.NStops(), 1);
        ASSERT_EQ(c.Angle, 45.f);
        ASSERT_EQ(c.Alias, nullptr);
    }
    EXPECT_EQ(main->Engine.NoteVelocity, 127.0);
    EXPECT_EQ(main->ScaleHandleColor, IColor(25, 255, 255, 255));
    EXPECT_LT(main->SampleStore.MaxSeconds, 0.0) << "no limit before Construct";
}

TEST(MainObjectDefaults, ANewInstanceSavesTheDefaultSettings)
{
    PelvonarRig rig(Hosting::kUnhosted);
    ZadrixPelvonar& main = rig.Main();
    std::lock_guard<std::recursive_mutex> lock(main.Mutex);
    const std::string text = main.State.SaveState(kWholeStateText);
    const struct
    {
        const char* tag;
        const char* value;
    } cases[] = {
        {"UIScaling", "1.25"},    {"MouseWheelZoomSpeed", "50"},  {"MenuIsPinned", "1"}, {"Limiter", "1"},
        {"GPhaseStartPerc", "1"}, {"PlugWindowSize", "1200x500"}, {"ShowGrid", "1"},     {"ShowScale", "1"},
        {"InvertZoom", "0"}};
    for (const auto& c : cases)
    {
        const std::string element = std::string("<") + c.tag + ">" + c.value + "</" + c.tag + ">";
        EXPECT_NE(text.find(element), std::string::npos) << element;
    }
    EXPECT_EQ(main.Engine.NoteVelocity, 127.0);
    // The devices' gradient runs to "#0000ff" moved towards its grey.
    const ZadrixColor& gradient = main.MainWindowView.PinOutline;
    ASSERT_EQ(gradient.NStops(), 2);
    EXPECT_EQ(gradient.GetStop(0).mColor, IColor(255, 0, 205, 36));
    EXPECT_EQ(gradient.GetStop(1).mColor, IColor(255, 17, 17, 221));
    EXPECT_EQ(main.ScaleHandleColor, IColor(25, 255, 255, 255));
    EXPECT_EQ(main.SampleStore.MaxSeconds, 20.0) << "the longest sample the instrument keeps";
}

// ---- teardown

TEST(MainObjectTeardown, AnObjectNeverConstructedGoesCleanly)
{
    auto main = std::make_unique<ZadrixPelvonar>();
    main.reset();
    SUCCEED();
}

// Fake workers of the other kinds, each holding until its own stop flag is set, then noting its
// name. The analysis task ends by throwing, as a failing analysis does.
void StartHeldFolderScan(PresetManager& presets, const std::filesystem::path& folder, StopLog& log)
{
    FileBrowser& browser = presets.Browser;
    std::ofstream(folder / ("held" + browser.FileExtensions.front())) << "<ZadrixPreset></ZadrixPreset>";
    auto entered = std::make_shared<std::promise<void>>();
    std::future<void> signal = entered->get_future();
    browser.FileItemSetupFunc = [&browser, &log, entered](FileBrowser::FileItem&)
    {
        entered->set_value();
        while (!browser.CancelWorker.load())
            std::this_thread::yield();
        log.Add("preset scan");
    };
    browser.StartWorker({folder, folder, "", {}});
    signal.wait();
}

void StartThrowingAnalysis(SampleToDevices& analysis, StopLog& log)
{
    std::promise<void> entered;
    std::future<void> signal = entered.get_future();
    analysis.Running.exchange(true);
    analysis.AnalysisTask = std::async(std::launch::async,
                                       [&analysis, &log, entered = std::move(entered)]() mutable
                                       {
                                           entered.set_value();
                                           while (!analysis.AbortRequested.load())
                                               std::this_thread::yield();
                                           log.Add("analysis");
                                           throw std::runtime_error("the analysis failed");
                                       });
    signal.wait();
}

void StartHeldRangeRead(RangeSelector& ranges, StopLog& log)
{
    std::promise<void> entered;
    std::future<void> signal = entered.get_future();
    const int64_t generation = ranges.TaskGeneration.load();
    ranges.LoadRunning = true;
    ranges.LoadTask = std::async(std::launch::async,
                                 [&ranges, &log, generation, entered = std::move(entered)]() mutable
                                 {
                                     entered.set_value();
                                     while (ranges.TaskGeneration.load() == generation)
                                         std::this_thread::yield();
                                     log.Add("range read");
                                     return RangeSelector::AsyncLoadResult{};
                                 });
    signal.wait();
}

TEST(MainObjectTeardown, StopsEveryWorkerInOrderBeforeAnyMemberGoes)
{
    test::TempFolder folder("pelvonar_teardown");
    StopLog log;
    std::optional<PelvonarRig> rig(std::in_place, Hosting::kUnhosted);
    ZadrixPelvonar& main = rig->Main();
    // The main chain's render does not start while the designer's runs: it goes first.
    StartHeldRender(main.MainChain, "main", &log);
    StartHeldRender(main.WaveDesignerChain, "designer", &log);
    StartHeldFolderScan(main.Presets, folder.Path(), log);
    StartThrowingAnalysis(main.SampleAnalysis, log);
    StartHeldRangeRead(main.RangeSelect, log);
    // Each worker runs until the teardown stops it; the destructor returns only after all have seen
    // their stop, the analysis's exception swallowed. The folder scan outlives nothing it reads:
    // it is stopped with the others, not when the preset manager itself goes, long after the
    // analysis and the range selector.
    rig.reset();
    EXPECT_EQ(log.Names,
              (std::vector<std::string>{"designer", "main", "preset scan", "analysis", "range read"}));
}

TEST(MainObjectTeardown, AStoppedRenderIsNeverHandedOver)
{
    PelvonarRig rig(Hosting::kUnhosted);
    ZadrixPelvonar& main = rig.Main();
    Processor& render = main.MainChain.mProcessor;
    StartHeldRender(main.MainChain, "main", nullptr);
    {
        std::lock_guard<std::recursive_mutex> lock(main.Mutex);
        main.TerminateAllASyncs();
    }
    EXPECT_FALSE(render.mRendering);
    EXPECT_FALSE(render.mResultWanted) << "the render saw the stop";
    // The start left its request to look again at the next step: a step now would start a new
    // render, which may well be handed over at once; only the stopped one must never be.
    render.mRenderRequested = false;
    EXPECT_FALSE(render.Process().HandedOver);
    EXPECT_FALSE(render.NewRenderReady());
}

// Memory running out at any point of the construction: the exception leaves the plug-in's
// constructor, and everything built so far goes without a crash or a leak (the sanitizers judge).
TEST(MainObjectTeardown, AConstructionThatFailsPartWayTearsDownCleanly)
{
    StartCountingAllocations();
    MakePlug()->release();
    const long total = StopCountingAllocations();
    ASSERT_GT(total, 100);
    constexpr long kPoints = 24;
    int failed = 0;
    for (long i = 1; i <= kPoints; ++i)
    {
        const long number = std::max(1L, total * i / (kPoints + 1));
        FailAllocationNumber(number);
        StartCountingAllocations();
        IPlugVST3* plug = nullptr;
        try
        {
            plug = MakePlug();
        }
        catch (const std::bad_alloc&)
        {
            ++failed;
        }
        StopCountingAllocations();
        FailAllocationNumber(0);
        // A failure that the construction absorbed leaves a working instance.
        if (plug) plug->release();
    }
    EXPECT_GT(failed, 0);
}

TEST(MainObjectTeardown, AHundredInstancesComeAndGo)
{
    // As a host scanning plug-ins does, on its own thread and hosted (with the idle thread).
    for (int i = 0; i < 100; ++i)
    {
        PelvonarRig rig(i % 2 ? Hosting::kHosted : Hosting::kUnhosted);
        ASSERT_NE(rig.plug, nullptr);
        ASSERT_TRUE(rig.Main().IsConstructed);
    }
}

} // namespace
} // namespace ZADRIX::test
