// Sample to Devices through the real main object, its editor open: a sampler's analyse request
// reaches the analysis, the imitation it builds plays with a falling pitch close to the source, its
// settings keep the side panel open, a state load closes its panel and keeps the devices, and the
// instance goes away during a run.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/synthetic_kick.h"
#include "devices/envelope/envelope_model.h"
#include "devices/oscillator/oscillator_model.h"
#include "devices/sampler/sampler_model.h"
#include "devices/samples/audio_file_builder.h"
#include "framework/graphics/igraphics.h"
#include "support/pelvonar_rig.h"

namespace ZADRIX::Testing
{
namespace
{

// The log-spectral distance in decibels of two signals: frames of 2048 with a Hann window, the bins
// up to 1 kHz, both spectra floored 60 dB under the source's loudest bin.
double LogSpectralDistance(const std::vector<double>& source, const std::vector<double>& other)
{
    constexpr std::size_t kFrame = 2048, kHop = 1024;
    constexpr double kRate = 44100.0;
    const auto bins = static_cast<std::size_t>(1000.0 / (kRate / kFrame));
    std::vector<std::vector<double>> a, b;
    auto spectrum = [&](const std::vector<double>& x, std::size_t start)
    {
        std::vector<double> power(bins);
        for (std::size_t k = 1; k <= bins; ++k)
        {
            std::complex<double> sum;
            for (std::size_t n = 0; n < kFrame; ++n)
            {
                const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / kFrame);
                sum += w * x[start + n] * std::polar(1.0, -2.0 * std::numbers::pi * k * n / kFrame);
            }
            power[k - 1] = std::norm(sum);
        }
        return power;
    };
    double loudest = 0.0;
    for (std::size_t start = 0; start + kFrame <= std::min(source.size(), other.size()); start += kHop)
    {
        a.push_back(spectrum(source, start));
        b.push_back(spectrum(other, start));
        for (double p : a.back())
            loudest = std::max(loudest, p);
    }
    const double floor = loudest * 1e-6;
    double total = 0.0;
    for (std::size_t f = 0; f < a.size(); ++f)
    {
        double sum = 0.0;
        for (std::size_t k = 0; k < bins; ++k)
        {
            const double d = 10.0 * std::log10(std::max(a[f][k], floor) / std::max(b[f][k], floor));
            sum += d * d;
        }
        total += std::sqrt(sum / static_cast<double>(bins));
    }
    return a.empty() ? 0.0 : total / static_cast<double>(a.size());
}

// Upward zero crossings per second between two sample positions.
double CrossingRate(const std::vector<double>& x, std::size_t from, std::size_t to)
{
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0 && x[i] >= 0.0) ++crossings;
    return crossings * 44100.0 / static_cast<double>(to - from);
}

struct AnalysisMain : ::testing::Test
{
    AnalysisMain()
    {
        rig = std::make_unique<PelvonarRig>(Hosting::kUnhosted);
        Main().OnIdle();
        editor = OpenMainWindow(*rig);
        Main().OnIdle();

        // The kick alone in the chain, the work area a little longer than the kick.
        test::SyntheticKick kick;
        kick.Rate = 44100.0;
        kick.Seconds = 0.3;
        const std::vector<double> signal = kick.Samples();
        std::string data;
        for (double x : signal)
            data += AudioFileBuilder::LE16(
                static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(x * 32000.0))));
        const auto path = home.Folder.Path() / "kick.wav";
        AudioFileBuilder::WriteFile(path, AudioFileBuilder::Wav(1, 1, 44100, 16, data));
        Main().MainChain.DeleteAllDevices();
        Main().SetWorkAreaLength(static_cast<double>(signal.size() + 2000), 5);
        sampler = static_cast<PelvonarSampler*>(
            Main().MainChain.AddDeviceOfType(PelvonarDevice::kSampler, -1, nullptr, true));
        EXPECT_TRUE(sampler && sampler->LoadSample(path, false, false));
        Settle();
    }
    ~AnalysisMain() override
    {
        if (rig) rig->plug->CloseGraphics();
    }

    ZadrixPelvonar& Main() { return rig->Main(); }
    SampleToDevices& Analysis() { return Main().SampleAnalysis; }

    void Settle()
    {
        if (!rig->SettleMainChain()) ADD_FAILURE() << "the chain kept rendering";
    }

    // The sampler's analyse button; idle passes until the run has ended, waiting on its task.
    void AnalyseToEnd()
    {
        // The request waits for a render still going.
        sampler->toggleAnalysis = true;
        Processor& p = Main().MainChain.mProcessor;
        for (int pass = 0; pass < 20 && !Analysis().PanelOpen; ++pass)
        {
            p.WaitForRender();
            Main().OnIdle();
        }
        ASSERT_TRUE(Analysis().PanelOpen);
        for (int pass = 0; pass < 20 && Analysis().AnalysisPending; ++pass)
        {
            if (Analysis().AnalysisTask.valid()) Analysis().AnalysisTask.wait();
            Main().OnIdle();
        }
        ASSERT_FALSE(Analysis().AnalysisPending);
        Settle();
    }

    std::vector<double> PlayNote(int n)
    {
        std::vector<sample> left, right;
        Testing::PlayNote(Main(), timeInfo, n, left, right);
        // Let go of the note, so that the next one starts the kick again.
        Main().ProcessMidiMsg(IMidiMsg(0, 0x80, 36, 0));
        std::vector<sample> l(4410), r(4410);
        sample* outs[2] = {l.data(), r.data()};
        for (int i = 0; i < 4410; ++i)
        {
            Main().UpdateSyncEngine(timeInfo, i, 4410);
            Main().ProcessAudio(i, nullptr, outs, 2);
        }
        return {left.begin(), left.end()};
    }

    test::OwnHome home{"pelvonar_analysis_main"};
    ITimeInfo timeInfo; // outlives the instance, which keeps a pointer to it
    std::unique_ptr<PelvonarRig> rig;
    std::unique_ptr<IGraphics> editor;
    PelvonarSampler* sampler = nullptr;
};

TEST_F(AnalysisMain, TheImitationPlaysWithAFallingPitchCloseToTheSource)
{
    ASSERT_NE(sampler, nullptr);
    const int record = Main().MainChain.mRecordLength;
    ASSERT_GT(record, 10000) << "the work area follows the sample";
    const std::vector<double> source = PlayNote(record);

    AnalyseToEnd();
    EXPECT_EQ(Analysis().Status.ReadSlot(), "Finished...");
    ASSERT_NE(Analysis().Oscillator, nullptr);
    ASSERT_NE(Analysis().Envelope, nullptr);
    EXPECT_FALSE(sampler->mDeviceIsOn) << "the source is switched off";
    EXPECT_TRUE(Analysis().Oscillator->mDeviceIsOn);

    // With "Sample" on the copy plays above the split; off, the oscillator and its envelope alone.
    for (const bool withSample : {true, false})
    {
        SCOPED_TRACE(withSample ? "with the sample" : "oscillator alone");
        Analysis().AddSample = withSample;
        Analysis().SettingsChanged = true;
        Settle();
        const std::vector<double> imitation = PlayNote(record);
        double energy = 0.0;
        for (double x : imitation)
        {
            ASSERT_TRUE(std::isfinite(x));
            energy += x * x;
        }
        EXPECT_GT(std::sqrt(energy / record), 0.01) << "audible";
        // The sweep falls from 150 to 45 Hz: the first part crosses zero clearly faster than the last.
        const auto n = static_cast<std::size_t>(record);
        const double early = CrossingRate(imitation, n / 20, n / 4);
        const double late = CrossingRate(imitation, n / 2, n * 3 / 4);
        EXPECT_GT(early, 1.5 * late) << early << " Hz against " << late << " Hz";
        const double distance = LogSpectralDistance(source, imitation);
        RecordProperty(withSample ? "log_spectral_distance_db_with_sample" : "log_spectral_distance_db",
                       std::to_string(distance));
        std::printf("log-spectral distance from the source, %s: %.2f dB\n",
                    withSample ? "with the sample" : "oscillator and envelope alone", distance);
        EXPECT_LT(distance, 6.0);
    }
}

// The settings panel lies in the side panel beside the menu at every size: the menu covers none of
// its rows nor its finish button.
TEST_F(AnalysisMain, TheSettingsPanelLiesBesideTheMenuAtEverySize)
{
    ASSERT_NE(sampler, nullptr);
    AnalyseToEnd();
    SampleToDevicesSettingsGUI& settings = Analysis().SettingsGUI;
    ASSERT_TRUE(settings.IsAttached());
    for (auto [w, h] : {std::pair{600, 250}, {1200, 500}, {2400, 1000}})
    {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        editor->Resize(w, h, 1.f, false);
        Main().OnIdle();
        editor->OnFrame();
        const float menuRight = Main().MenuRect.R;
        struct Part
        {
            const char* name;
            IRECT rect;
        };
        const Part parts[] = {
            {"the panel", settings.Panel.Rect()},
            {"the rows", settings.Table.TablePlane.Rect()},
            {"the finish button", settings.FinishButton ? settings.FinishButton->Rect() : IRECT()}};
        for (const Part& part : parts)
        {
            EXPECT_GT(part.rect.W(), 0.f) << part.name;
            EXPECT_GE(part.rect.L, menuRight - 1e-3f) << part.name << " starts under the menu";
            EXPECT_LE(part.rect.R, static_cast<float>(w) + 1e-3f) << part.name;
            EXPECT_GE(part.rect.T, 0.f) << part.name;
            EXPECT_LE(part.rect.B, static_cast<float>(h) + 1e-3f) << part.name;
        }
    }
}

TEST_F(AnalysisMain, AStateLoadClosesThePanelAndKeepsTheDevices)
{
    ASSERT_NE(sampler, nullptr);
    AnalyseToEnd();
    ASSERT_TRUE(Analysis().PanelOpen);
    // The settings keep the menu's side panel open while the new devices are selected and laid out.
    EXPECT_GT(Main().MenuSidePanelRect.W(), 0.f);
    EXPECT_TRUE(Main().Settings.SidePanelOpen);
    const std::size_t devices = Main().MainChain.GetAllDevices().size();
    const std::string text = Main().State.SaveState(kWorkStateText);
    Main().State.LoadState(text, kWorkStateText, InstrumentState::LoadTiming::Now, false);
    Settle();
    EXPECT_FALSE(Analysis().PanelOpen);
    EXPECT_FALSE(Main().Settings.SidePanelOpen);
    EXPECT_EQ(Main().MainChain.GetAllDevices().size(), devices);
    EXPECT_EQ(Main().MainChain.GetAllDevicesOfThisType<PelvonarOscillator>().size(), 1u);
    EXPECT_EQ(Main().MainChain.GetAllDevicesOfThisType<PelvonarEnvelope>().size(), 1u);
}

TEST_F(AnalysisMain, TheInstanceGoesAwayDuringARun)
{
    ASSERT_NE(sampler, nullptr);
    sampler->toggleAnalysis = true;
    Main().OnIdle(); // opens the panel
    Main().OnIdle(); // starts the worker
    EXPECT_TRUE(Analysis().Running.load() || !Analysis().AnalysisPending);
    rig->plug->CloseGraphics();
    rig.reset();
}

} // namespace
} // namespace ZADRIX::Testing
