// A stop request raised on another thread ends a running analysis with the empty result,
// so closing the panel or the instrument never waits for a whole analysis.
#include "analysis/sample_analyzer.h"

#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace ZADRIX::DSP
{
namespace
{

TEST(AnalysisStopRequest, RaisedFromAnotherThreadGivesTheEmptyResult)
{
    // A minute of a slowly decaying tone: far more work than the request takes to arrive.
    std::vector<float> x(48000 * 60);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(std::sin(i * 0.01) * std::exp(-static_cast<double>(i) / 2e6));
    std::atomic<bool> stop{false};
    std::pair<SampleAnalyzer::AnalysisResult, SampleAnalyzer::IntermediateData> result;
    std::thread worker([&] { result = SampleAnalyzer().analyze(x, 48000.0, {}, &stop); });
    stop.store(true);
    worker.join();
    EXPECT_TRUE(result.first.pitchCurve.empty());
    EXPECT_TRUE(result.second.signal.empty());
}

} // namespace
} // namespace ZADRIX::DSP
