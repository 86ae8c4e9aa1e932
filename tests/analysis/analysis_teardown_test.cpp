// Teardown while the workers run: an analysis of a long sound and the reading of a long file are
// stopped and joined before anything they touch goes. Also run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <vector>

#include "analysis/range_selector.h"
#include "analysis/sample_to_devices.h"
#include "analysis_fixture.h"
#include "support/temp_folder.h"
#include "synthetic_kick.h"

namespace ZADRIX
{
namespace
{

TEST(AnalysisTeardown, DestroyingTheDriverDuringAnAnalysisStopsTheWorker)
{
    for (const bool cancelFirst : {false, true})
    {
        test::AnalysisFixture f;
        f.editor.Open();
        auto analysis = std::make_unique<SampleToDevices>();
        analysis->Construct(&f.editor.hub, &f.host, &f.main, nullptr);
        test::SyntheticKick kick;
        kick.Seconds = 6.0;
        PelvonarDevice* sampler = f.AddSampler(kick.Samples());

        std::promise<void> started;
        analysis->ProcessFunc = [&started](DeviceChainBuild& build)
        {
            started.set_value();
            build.Process();
        };
        analysis->ShowAnalyzePanel(true, sampler);
        analysis->OnIdle();
        started.get_future().wait();
        if (cancelFirst) analysis->AbortRequested.exchange(true);
        analysis.reset(); // waits for the worker, which stops at its next check
        EXPECT_EQ(f.main.GetAllDevices().size(), 1u);
    }
}

TEST(AnalysisTeardown, DestroyingTheSelectorDuringALongLoadStopsTheTask)
{
    test::TempFolder folder;
    const std::filesystem::path path = folder / "long.wav";
    test::WriteWav(path, {test::Ramp(1 << 21), test::Ramp(1 << 21, 0.5)}, 44100.0);
    test::AnalysisFixture f;
    std::optional<SampleLibrary::Sample> sample = f.library.PathToSample(path);
    ASSERT_TRUE(sample);
    SampleLibrary::Sample* stored = f.library.AddSampleToLibrary(*sample);
    {
        RangeSelector selector;
        selector.Construct(&f.host, &f.editor.hub, "RangeSelector");
        selector.LoadSample(stored, nullptr, &f.main, false, false);
        EXPECT_TRUE(selector.LoadRunning);
        // Switching samples during the load cancels it and waits for it.
        selector.LoadSample(stored, nullptr, &f.main, false, false);
        EXPECT_TRUE(selector.LoadRunning);
    } // the destructor cancels and joins the second
    SUCCEED();
}

} // namespace
} // namespace ZADRIX
