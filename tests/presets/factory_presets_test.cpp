// The factory presets: the stored documents are exactly what their builder makes, they carry the
// header and state the set promises, the browser lists them, and each one loads into a fresh
// instance through our host and sounds as its own kick or hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <kissfft/kissfft.hh>
#include <regex>

#include "factory_presets/factory_builder.h"
#include "host/host_commands.h"
#include "host/plugin_instance.h"
#include "plugin/shell/pelvonar_rezi.h"
#include "presets/factory_presets.h"
#include "presets_fixture.h"
#include "state/state_sections.h"
#include "support/test_paths.h"

namespace ZADRIX::test
{
namespace
{

constexpr std::size_t kCount = kFactoryPresetTable.size();

std::string Stored(std::size_t i)
{
    const fs::path file =
        fs::path(PELVONAR_PRESETS_DIR) / (std::string(kFactoryPresetTable[i].Name) + ".ZadrixPelvonarPreset");
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The state of a document, as its element holds it.
std::string StateOf(const std::string& document)
{
    const StorageProcessor::StorageItem tree(document, "");
    const auto* root = tree.GetSIByTag(kPresetRootTag, false);
    const auto* state = root ? root->GetSIByTag("PresetPlugState", false) : nullptr;
    return state ? state->GetValue(document, false, false) : std::string();
}

std::vector<std::string> TopLevelTags(const std::string& text)
{
    const StorageProcessor::StorageItem tree(text, "");
    std::vector<std::string> tags;
    for (const auto& child : tree.children)
        tags.push_back(child->GetTagName());
    return tags;
}

// Rebuilding gives the stored bytes, and the program carries those same bytes: a change of the
// stored format cannot leave the factory set behind.
TEST(FactoryDocuments, AreWhatTheBuilderMakesAndWhatTheProgramCarries)
{
    for (std::size_t i = 0; i < kCount; ++i)
    {
        SCOPED_TRACE(kFactoryPresetTable[i].Name);
        const std::string stored = Stored(i);
        ASSERT_FALSE(stored.empty());
        EXPECT_TRUE(Factory::BuildFactoryPreset(i) == stored)
            << "run pelvonar-factory-presets resources/presets";
        EXPECT_TRUE(FactoryPresetDocument(i) == stored);
    }
    EXPECT_TRUE(FactoryPresetDocument(kCount).empty());
}

TEST(FactoryDocuments, CarryTheHeaderAndTheStateInTheirOrder)
{
    const std::vector<std::string> order{"RootNote",       "DrawAdjusterMaster", "ViewLoopLength",
                                         "UseGlobalPhase", "GPhaseStartPerc",    "GPhaseStartInverted",
                                         "NoteEnvelope",   "QX-Devices",         "WaveDesignerEditState",
                                         "CDC-ViewPort",   "WTD-ViewPort",       "SampleLibrary"};
    int withoutEnvelope = 0;
    const std::vector<PresetManager::HardcodePreset> presets = GetFactoryPresets();
    ASSERT_EQ(presets.size(), kCount);
    for (std::size_t i = 0; i < kCount; ++i)
    {
        const PresetManager::HardcodePreset& p = presets[i];
        SCOPED_TRACE(p.Name);
        ASSERT_TRUE(p.Text);
        const std::string& text = *p.Text;
        EXPECT_EQ(p.Name, kFactoryPresetTable[i].Name);
        EXPECT_EQ(PresetManager::GetPresetAttribute(nullptr, text, "PresetVersion"), "0");
        EXPECT_EQ(PresetManager::GetPresetAttribute(nullptr, text, "PresetAuthor"), "Zadrix");
        EXPECT_EQ(PresetManager::GetPresetAttribute(nullptr, text, "PresetTags"),
                  kFactoryPresetTable[i].Tags);
        EXPECT_GT(DateSortKey(PresetManager::GetPresetAttribute(nullptr, text, "PresetDate")), 0);
        EXPECT_EQ(text.back(), '\n');
        EXPECT_EQ(text.find("WorkPreset"), std::string::npos);
        std::vector<std::string> tags = TopLevelTags(StateOf(text));
        if (std::find(tags.begin(), tags.end(), "NoteEnvelope") == tags.end())
        {
            ++withoutEnvelope;
            tags.insert(tags.begin() + 6, "NoteEnvelope");
        }
        EXPECT_EQ(tags, order);
        EXPECT_LT(text.size(), 256u * 1024u) << "small";
    }
    EXPECT_EQ(withoutEnvelope, 1);
    // Every instance lists the same documents: one copy for the process, not one per instance.
    const std::vector<PresetManager::HardcodePreset> again = GetFactoryPresets();
    for (std::size_t i = 0; i < kCount; ++i)
        EXPECT_EQ(again[i].Text.get(), presets[i].Text.get()) << presets[i].Name;
}

using FactoryList = PresetsTest;

TEST_F(FactoryList, ListedInTableOrderWithTheirColumns)
{
    Build(GetFactoryPresets());
    presets->SetShowFactoryPresets(PresetManager::kFactoryOnly, true);
    Settle();
    std::vector<std::string> expected;
    for (const FactoryPresetEntry& e : kFactoryPresetTable)
        expected.emplace_back(e.Name);
    auto names = [this]
    {
        std::vector<std::string> n;
        for (const auto& file : presets->Browser.RamFiles)
            n.push_back(file->Path);
        return n;
    };
    EXPECT_EQ(names(), expected);
    presets->AddHardCodePresets();
    presets->AddHardCodePresets();
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(Listed().size(), kCount);

    const FileBrowser::FileItem* eightOhEight = Row("808", true);
    ASSERT_NE(eightOhEight, nullptr);
    EXPECT_EQ(eightOhEight->GetAttributeValue("Note"), "F#1 ");
    EXPECT_EQ(eightOhEight->GetAttributeValue("Length"), "1400.00ms ");
    EXPECT_EQ(eightOhEight->GetAttributeValue("Author"), "Zadrix");
    EXPECT_EQ(eightOhEight->GetAttributeValue("Tags"), "basic");
}

// ---------------------------------------------------------------- the sound

struct Render
{
    std::vector<double> Left, Right;
    double LengthMs = 0.0;
};

// The preset's sound in a fresh instance hosted by our host at rate: its state as a host restores
// it, then one note held for the whole work area; with `again` (in samples), the note is released
// and struck again there. The idle passes run on the test's thread where it puts them: the first
// one before the restore, and one after the blocks, which hears of the restored parameters after
// the activation has loaded the restored text.
Render RenderThroughHost(const std::string& document, std::string& state, int again = -1,
                         double rate = 48000.0)
{
    constexpr int kBlock = 512;
    std::string error;
    auto* rezi = static_cast<PelvonarRezi*>(MakePlug());
    auto plug = Host::PluginInstance::Adopt(static_cast<Steinberg::Vst::IComponent*>(rezi), error);
    Render r;
    if (!plug) return r;
    rezi->HandIdleToRunLoop();
    rezi->ProcessIdleTasks();
    std::vector<uint8_t> chunk;
    EXPECT_EQ(plug->GetState(chunk), Steinberg::kResultOk);
    EXPECT_TRUE(Host::ReplaceStateText(chunk, Host::PresetDocumentToHostText(document)));
    EXPECT_EQ(plug->SetState(chunk), Steinberg::kResultOk);
    EXPECT_TRUE(plug->Setup(rate, kBlock, false));
    EXPECT_TRUE(plug->Activate());
    const std::smatch found = [&]
    {
        std::smatch m;
        std::regex_search(document, m, std::regex("<SLMOD>([0-9.]+) ms"));
        return m;
    }();
    r.LengthMs = found.size() > 1 ? std::stod(found[1].str()) : 500.0;
    const int total = static_cast<int>(rate * (r.LengthMs + 50.0) / 1000.0);
    Host::EventList events;
    for (int at = 0; at < total; at += kBlock)
    {
        const int n = std::min(kBlock, total - at);
        events.Clear();
        if (at == 0) events.AddNoteOn(0, 0, 36, 1.f);
        if (again >= at && again < at + n)
        {
            events.AddNoteOff(again - at, 0, 36);
            events.AddNoteOn(again - at, 0, 36, 1.f);
        }
        plug->Process(n, &events);
        for (int i = 0; i < n; ++i)
        {
            r.Left.push_back(plug->Output(0, i));
            r.Right.push_back(plug->Output(1, i));
        }
    }
    rezi->ProcessIdleTasks();
    plug->Deactivate();
    // What the instrument saves of the sound it loaded, as a preset saves it.
    if (ZadrixPelvonar* main = rezi->GetMain())
    {
        std::lock_guard<std::recursive_mutex> lock(main->Mutex);
        state = main->State.SaveState(kPresetStateText);
    }
    return r;
}

// The sound's energy in sixth-octave bands from 30 Hz to 16 kHz over its first 500 ms, in dB
// below its loudest band.
std::vector<double> BandLevels(const Render& r)
{
    constexpr int kSize = 1 << 15;
    const int span = std::min<int>(static_cast<int>(r.Left.size()), 24000);
    std::vector<std::complex<double>> in(kSize), out(kSize);
    for (int i = 0; i < span; ++i)
        in[static_cast<size_t>(i)] = 0.5 * (r.Left[static_cast<size_t>(i)] + r.Right[static_cast<size_t>(i)]);
    kissfft<double>(kSize, false).transform(in.data(), out.data());
    std::vector<double> levels;
    for (double lo = 30.0; lo < 16000.0; lo *= std::pow(2.0, 1.0 / 6.0))
    {
        const double hi = lo * std::pow(2.0, 1.0 / 6.0);
        double e = 1e-12;
        for (int k = static_cast<int>(lo * kSize / 48000.0); k < static_cast<int>(hi * kSize / 48000.0); ++k)
            e += std::norm(out[static_cast<size_t>(k)]);
        levels.push_back(10.0 * std::log10(e));
    }
    const double top = *std::max_element(levels.begin(), levels.end());
    for (double& l : levels)
        l = std::max(l - top, -80.0);
    return levels;
}

double Distance(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum / static_cast<double>(a.size()));
}

TEST(FactorySound, EachLoadsSoundsAsItselfAndSavesAsItWasStored)
{
    // As the presets were built: no folder of this machine (a sampler's browser folders) enters
    // what the instrument saves.
    const Factory::WithoutHome noHome;
    const double ceiling = PlaybackEngine::kOutputLimit;
    std::vector<std::vector<double>> spectra;
    std::vector<double> lengths, peaks;
    for (std::size_t i = 0; i < kCount; ++i)
    {
        const std::string name = kFactoryPresetTable[i].Name;
        SCOPED_TRACE(name);
        const std::string document(FactoryPresetDocument(i));
        std::string saved;
        const Render r = RenderThroughHost(document, saved);
        ASSERT_FALSE(r.Left.empty());
        double peak = 0.0;
        for (const std::vector<double>* channel : {&r.Left, &r.Right})
            for (double s : *channel)
            {
                ASSERT_TRUE(std::isfinite(s));
                peak = std::max(peak, std::fabs(s));
            }
        EXPECT_GE(20.0 * std::log10(peak), -24.0);
        EXPECT_LE(peak, ceiling);
        // No offset: the mean over the sound stays below -50 dBFS on each channel.
        for (const std::vector<double>* channel : {&r.Left, &r.Right})
        {
            double sum = 0.0;
            for (double s : *channel)
                sum += s;
            EXPECT_LT(20.0 * std::log10(std::fabs(sum) / static_cast<double>(channel->size())), -50.0)
                << "DC offset";
        }
        // Struck again 120 ms later, the new note takes over from the sounding one without a
        // click and without passing the louder of the two (both are the same kick here): no
        // sample passes its peak or full scale or sits on the clamp, and no step across the
        // second note is larger than the kick's own largest, from silence into its first sample.
        {
            const int again = static_cast<int>(0.12 * 48000.0);
            std::string unused;
            const Render twice = RenderThroughHost(document, unused, again);
            ASSERT_EQ(twice.Left.size(), r.Left.size());
            for (int c = 0; c < 2; ++c)
            {
                const std::vector<double>& alone = c == 0 ? r.Left : r.Right;
                const std::vector<double>& out = c == 0 ? twice.Left : twice.Right;
                double ownStep = std::fabs(alone[0]), step = 0.0;
                for (std::size_t k = 1; k < alone.size(); ++k)
                    ownStep = std::max(ownStep, std::fabs(alone[k] - alone[k - 1]));
                const auto from = static_cast<std::size_t>(again);
                for (std::size_t k = from; k < std::min(out.size(), from + 4800); ++k)
                    step = std::max(step, std::fabs(out[k] - out[k - 1]));
                double twicePeak = 0.0;
                for (double s : out)
                    twicePeak = std::max(twicePeak, std::fabs(s));
                EXPECT_LE(twicePeak, std::min(peak, 1.0) * (1.0 + 1e-12)) << "channel " << c;
                EXPECT_LT(twicePeak, ceiling) << "channel " << c;
                // The host's samples are single precision: each side of a step within full scale
                // is rounded by at most 2^-25.
                EXPECT_LE(step, ownStep + 4.0 * std::ldexp(1.0, -25)) << "channel " << c;
            }
        }

        spectra.push_back(BandLevels(r));
        lengths.push_back(r.LengthMs);
        peaks.push_back(20.0 * std::log10(peak));

        // Loaded and saved with a preset's sections, the state is the stored one; the loader
        // switches the note envelope off for the preset that stores none, and the writer says so.
        std::string expected = StateOf(document);
        if (expected.find("<NoteEnvelope>") == std::string::npos)
        {
            const size_t from = saved.find("<NoteEnvelope>"), to = saved.find("</NoteEnvelope>");
            ASSERT_NE(from, std::string::npos);
            EXPECT_NE(saved.find("<IsOn>0</IsOn>", from), std::string::npos);
            saved.erase(from, to + std::string("</NoteEnvelope>").size() - from);
        }
        const size_t work = saved.find("<WorkPreset>"), workEnd = saved.find("</WorkPreset>");
        ASSERT_NE(work, std::string::npos);
        saved.erase(work, workEnd + std::string("</WorkPreset>").size() - work);
        const size_t at =
            std::mismatch(saved.begin(), saved.end(), expected.begin(), expected.end()).first - saved.begin();
        EXPECT_TRUE(saved == expected) << "the round trip changed the state at " << at << ": "
                                       << saved.substr(at > 80 ? at - 80 : 0, 160)
                                       << "\n   stored: " << expected.substr(at > 80 ? at - 80 : 0, 160);
    }
    // Every two presets differ in their spectrum over the first half second or in their length.
    constexpr double kMinDistanceDb = 2.0, kMinLengthRatio = 1.15;
    std::vector<double> nearest(kCount, 1e9);
    for (std::size_t a = 0; a < kCount; ++a)
        for (std::size_t b = a + 1; b < kCount; ++b)
        {
            const double d = Distance(spectra[a], spectra[b]);
            const double ratio = std::max(lengths[a], lengths[b]) / std::min(lengths[a], lengths[b]);
            EXPECT_TRUE(d >= kMinDistanceDb || ratio >= kMinLengthRatio)
                << kFactoryPresetTable[a].Name << " and " << kFactoryPresetTable[b].Name << ": " << d
                << " dB apart";
            nearest[a] = std::min(nearest[a], d);
            nearest[b] = std::min(nearest[b], d);
        }
    // The set as a table for whoever reviews a change of it.
    for (std::size_t i = 0; i < kCount; ++i)
        std::printf("%-18s %7zu bytes %6.1f dBFS %5.0f ms  nearest %4.1f dB  %s\n",
                    kFactoryPresetTable[i].Name, FactoryPresetDocument(i).size(), peaks[i], lengths[i],
                    nearest[i], Factory::FactoryRecipeSummary(i));
}

// The peak of both channels in each whole 20 ms window, in dBFS.
std::vector<double> WindowLevels(const Render& r, double rate)
{
    const auto window = static_cast<std::size_t>(std::lround(0.02 * rate));
    std::vector<double> levels;
    for (std::size_t from = 0; from + window <= std::min(r.Left.size(), r.Right.size()); from += window)
    {
        double peak = 1e-12;
        for (std::size_t k = from; k < from + window; ++k)
            peak = std::max({peak, std::fabs(r.Left[k]), std::fabs(r.Right[k])});
        levels.push_back(20.0 * std::log10(peak));
    }
    return levels;
}

// Where the sound ends: the end of its last window above -40 dBFS, in ms.
double EndMs(const std::vector<double>& levels)
{
    for (std::size_t k = levels.size(); k-- > 0;)
        if (levels[k] > -40.0) return 20.0 * static_cast<double>(k + 1);
    return 0.0;
}

// A preset with a sampler sounds at every host rate as it does at 48 kHz, the rate its sampler's
// positions were stored at: it ends at the same time and keeps its level over its course.
TEST(FactorySound, SamplerPresetsSoundTheSameAtEveryRate)
{
    const Factory::WithoutHome noHome;
    int presets = 0;
    for (std::size_t i = 0; i < kCount; ++i)
    {
        const std::string document(FactoryPresetDocument(i));
        if (document.find("<QX-SMPLR>") == std::string::npos) continue;
        ++presets;
        SCOPED_TRACE(kFactoryPresetTable[i].Name);
        std::string unused;
        const std::vector<double> reference = WindowLevels(RenderThroughHost(document, unused), 48000.0);
        ASSERT_FALSE(reference.empty());
        for (const double rate : {44100.0, 88200.0, 96000.0, 192000.0})
        {
            SCOPED_TRACE(rate);
            const std::vector<double> levels =
                WindowLevels(RenderThroughHost(document, unused, -1, rate), rate);
            ASSERT_EQ(levels.size(), reference.size());
            EXPECT_NEAR(EndMs(levels), EndMs(reference), 20.0);
            for (std::size_t k = 0; k < levels.size(); ++k)
            {
                if (reference[k] > -60.0)
                {
                    EXPECT_NEAR(levels[k], reference[k], 3.0) << "the window from " << 20 * k << " ms";
                }
            }
        }
    }
    EXPECT_GT(presets, 0);
}

} // namespace
} // namespace ZADRIX::test
