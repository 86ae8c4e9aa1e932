// The instrument's samples through the real main object: the add menu's sampler is the device,
// the samples in use and the ones the compare slots name, the migration of old empty samples,
// and the library dropping what nothing refers to any more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "devices/chain/device_types.h"
#include "devices/distortion/distortion_model.h"
#include "devices/oscillator/oscillator_model.h"
#include "devices/sampler/sampler_model.h"
#include "devices/samples/audio_file_builder.h"
#include "support/chain_render.h"
#include "support/pelvonar_rig.h"
#include "support/temp_folder.h"

namespace ZADRIX::Testing
{
namespace
{

std::string Wav(const std::vector<double>& v)
{
    std::string data;
    for (double x : v)
        data += AudioFileBuilder::LE16(
            static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(x * 30000))));
    return AudioFileBuilder::Wav(1, 1, 48000, 16, data);
}

struct SampleStore : ::testing::Test
{
    SampleStore() { Main().OnIdle(); }

    ZadrixPelvonar& Main() { return rig.Main(); }

    // A file of n frames whose content depends on seed, written as frames would have it.
    std::filesystem::path File(int seed, std::size_t n = 600,
                               const std::function<void(std::vector<double>&)>& edit = nullptr)
    {
        std::vector<double> v(n);
        for (std::size_t i = 0; i < n; ++i)
            v[i] = 0.5 * std::sin(0.01 * static_cast<double>(i) * (seed + 1));
        if (edit) edit(v);
        const auto path = home.Folder / ("s" + std::to_string(seed) + ".wav");
        AudioFileBuilder::WriteFile(path, Wav(v));
        return path;
    }

    PelvonarSampler* AddSampler()
    {
        return static_cast<PelvonarSampler*>(
            Main().MainChain.AddDeviceOfType(PelvonarDevice::kSampler, -1, nullptr, true));
    }

    // Before the instance: no options file of the user's decides its first sound.
    test::OwnHome home{"pelvonar_samples_home"};
    PelvonarRig rig{Hosting::kUnhosted};
};

TEST_F(SampleStore, TheAddMenusSamplerIsTheDevice)
{
    // The menu offers the types whose class the chain knows; "Sampler" builds the real device,
    // not a stand-in tile that keeps a stored element.
    EXPECT_TRUE(Main().MainChain.HasDeviceClass(PelvonarDevice::kSampler));
    PelvonarDevice* added = Main().MainChain.AddDeviceOfType(PelvonarDevice::kSampler, -1, nullptr, true);
    ASSERT_NE(added, nullptr);
    EXPECT_NE(dynamic_cast<PelvonarSampler*>(added), nullptr);
    EXPECT_EQ(added->Name(), "SAMPLE");
    EXPECT_NE(dynamic_cast<PelvonarSampler*>(
                  Main().WaveDesignerChain.AddDeviceOfType(PelvonarDevice::kSampler, -1, nullptr, false)),
              nullptr);
}

TEST_F(SampleStore, InUseInDiscoveryOrderAndNamedBySlots)
{
    ZadrixPelvonar& m = Main();
    m.MainChain.DeleteAllDevices();
    PelvonarSampler* first = AddSampler();
    PelvonarSampler* second = AddSampler();
    auto* osc = static_cast<PelvonarOscillator*>(
        m.MainChain.AddDeviceOfType(PelvonarDevice::kOscillator, -1, nullptr, false));
    auto* dist = static_cast<PelvonarDistortion*>(
        m.MainChain.AddDeviceOfType(PelvonarDevice::kDistortion, -1, nullptr, false));
    ASSERT_TRUE(first && second && osc && dist);
    ASSERT_TRUE(second->LoadSample(File(1), false, false));
    ASSERT_TRUE(first->LoadSample(File(2), false, false));
    auto add = [&](int seed)
    {
        auto sample = m.SampleStore.PathToSample(File(seed));
        return m.SampleStore.AddSampleToLibrary(*sample);
    };
    SampleLibrary::Sample* distWave = add(3);
    SampleLibrary::Sample* oscWave = add(4);
    SampleLibrary::Sample* designed = add(5);
    SampleLibrary::Sample* unused = add(6);
    // Two samplers of one sample are one entry; the order is samplers, oscillator waves, then
    // distortion waves, with the samples a wave's designer chain names after the wave's own.
    second->mSample = first->mSample;
    dist->mWaveTable.Waves.front()->LibrarySample = distWave;
    osc->mWaveTable.Waves.front()->LibrarySample = oscWave;
    osc->mWaveTable.Waves.front()->WaveDesignerStorage =
        "<QX-Devices><Device><QX-SMPLR><Sample-ID>" + designed->UniqueID +
        "</Sample-ID></QX-SMPLR>"
        "<Other><Sample-ID>" +
        unused->UniqueID + "</Sample-ID></Other></Device></QX-Devices>";

    const SampleLibrary used = m.GetInUseSampleLibrary();
    std::vector<std::string> ids;
    for (const auto& s : used.Samples)
        ids.push_back(s->UniqueID);
    EXPECT_EQ(ids, (std::vector<std::string>{first->mSample->UniqueID, oscWave->UniqueID, designed->UniqueID,
                                             distWave->UniqueID}));
    EXPECT_EQ(used.MaxSeconds, -1);

    // A sample that only slot B's stored state names is referenced while A is current.
    EXPECT_FALSE(m.GetReferencedSampleIDs().count(unused->UniqueID));
    m.State.ComparePanel.Slot(1).SlotText = "<QX-Devices>" + unused->UniqueID + "</QX-Devices>";
    EXPECT_EQ(m.State.ComparePanel.CurrentIndex, 0);
    EXPECT_TRUE(m.GetReferencedSampleIDs().count(unused->UniqueID));
}

TEST_F(SampleStore, OldEmptySamplesLoadAsSilenceUnderTheSilentId)
{
    ZadrixPelvonar& m = Main();
    const std::string empty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    const std::string silent = "9f1dcbc35c350d6027f98be0f5c8b43b42ca52b7604459c0c42be3aa88913d47";
    // A saved host state with a sampler that names the old id, and a library that holds the old
    // empty sample.
    AddSampler();
    m.State.AddUndoState(nullptr);
    std::string state = m.StateTextForHost();
    ASSERT_NE(state.find("<Sample-ID>empty</Sample-ID>"), std::string::npos);
    const std::string none = "<Sample-ID>empty</Sample-ID>";
    for (std::size_t at = state.find(none); at != std::string::npos; at = state.find(none, at))
        state.replace(at + 11, 5, empty);
    const std::string library = "<Sample><UniqueID>" + empty +
                                "</UniqueID><FileName>old</FileName><SampleRate>48000</SampleRate><ms>0</ms>"
                                "<ChannelData><C0></C0></ChannelData></Sample>";
    const std::size_t at = state.find("<SampleLibrary>");
    ASSERT_NE(at, std::string::npos);
    state.insert(at + 15, library);
    m.MainChain.DeleteAllDevices();
    m.QueueHostStateText(state);
    m.ApplyPendingState();
    const auto samplers = m.MainChain.GetAllDevicesOfThisType<PelvonarSampler>();
    ASSERT_FALSE(samplers.empty());
    ASSERT_NE(samplers.back()->mSample, nullptr);
    EXPECT_EQ(samplers.back()->mSample->UniqueID, silent);
    EXPECT_EQ(samplers.back()->mSample->Channels[0], std::vector<double>(2048, 0.0));
    const std::string saved = m.StateTextForHost();
    EXPECT_NE(saved.find("<Sample-ID>" + silent + "</Sample-ID>"), std::string::npos);
    EXPECT_EQ(saved.find(empty), std::string::npos);
}

TEST_F(SampleStore, TheLibraryDropsWhatNothingRefersTo)
{
    ZadrixPelvonar& m = Main();
    for (UndoRedo& history : m.State.UndoRedoSlots)
        history.MaxSteps = 3;
    PelvonarSampler* sampler = AddSampler();
    const auto held = [&](const SampleLibrary::Sample* sample)
    {
        for (const auto& s : m.SampleStore.Samples)
            if (s.get() == sample) return true;
        return false;
    };
    // The first sample goes into compare slot B too: the slot's text alone keeps it.
    ASSERT_TRUE(sampler->LoadSample(File(100), false, false));
    m.OnIdle();
    const SampleLibrary::Sample* inSlot = sampler->mSample;
    m.State.CopyToCompareSlot(1);
    // Twelve loads, each of its own file: each is an undo step; older steps leave the history.
    for (int seed = 0; seed < 12; ++seed)
    {
        ASSERT_TRUE(sampler->LoadSample(File(seed), false, false));
        m.OnIdle();
    }
    // What the state, the three history steps and the slots name stays.
    EXPECT_LE(m.SampleStore.Samples.size(), 5u);
    ASSERT_NE(sampler->mSample, nullptr);
    EXPECT_TRUE(held(sampler->mSample));
    EXPECT_TRUE(held(inSlot));
    // A queued load holds its sample until the load.
    auto pending = m.SampleStore.PathToSample(File(40));
    SampleLibrary::Sample* queued = m.SampleStore.AddSampleToLibrary(*pending);
    sampler->mLoadRequest = {true, queued, {}, false, false};
    m.State.AddUndoState(nullptr);
    m.DropUnusedSamples();
    EXPECT_EQ(sampler->mLoadRequest.sample, queued);
    m.OnIdle();
    EXPECT_EQ(sampler->mSample, queued);
    EXPECT_EQ(sampler->mSample->Channels[0].size(), 600u);
}

// Undo and redo across loads of different files into one sampler, with the library dropping
// what nothing names at every idle step: each step brings back the sample its text names, and the
// state published for the host names that sample and carries it.
TEST_F(SampleStore, UndoAndRedoAcrossLoadsBringBackTheSampleOfEachStep)
{
    ZadrixPelvonar& m = Main();
    AddSampler();
    ASSERT_TRUE(rig.SettleMainChain());
    const auto sampler = [&] { return m.MainChain.GetAllDevicesOfThisType<PelvonarSampler>().front(); };
    const auto current = [&]
    {
        const SampleLibrary::Sample* s = sampler()->mSample;
        return s ? s->UniqueID : std::string("empty");
    };
    const auto check = [&](const std::string& id)
    {
        EXPECT_EQ(current(), id);
        const UndoRedo& history =
            m.State.UndoRedoSlots[static_cast<size_t>(m.State.ComparePanel.CurrentIndex)];
        EXPECT_NE(history.History[static_cast<size_t>(history.Position)]->find("<Sample-ID>" + id + "<"),
                  std::string::npos);
        const std::string published = m.State.PublishedText();
        EXPECT_NE(published.find("<Sample-ID>" + id + "<"), std::string::npos);
        EXPECT_NE(published.find("<UniqueID>" + id + "<"), std::string::npos);
    };
    // Loads of eight files, the third one twice (the same content, the same sample).
    std::vector<std::string> ids;
    for (int seed : {0, 1, 2, 3, 2, 4, 5, 6, 7})
    {
        ASSERT_TRUE(sampler()->LoadSample(File(seed), false, false));
        ASSERT_TRUE(rig.SettleMainChain());
        ids.push_back(current());
        check(ids.back());
    }
    for (int round = 0; round < 2; ++round)
    {
        for (std::size_t i = ids.size() - 1; i > 0; --i)
        {
            SCOPED_TRACE("undo to " + std::to_string(i - 1));
            m.State.Undo();
            ASSERT_TRUE(rig.SettleMainChain());
            check(ids[i - 1]);
        }
        for (std::size_t i = 1; i < ids.size(); ++i)
        {
            SCOPED_TRACE("redo to " + std::to_string(i));
            m.State.Redo();
            ASSERT_TRUE(rig.SettleMainChain());
            check(ids[i]);
        }
    }
    // Half way back, a new load ends the redo steps; the samples only they named leave the library.
    for (int i = 0; i < 4; ++i)
    {
        m.State.Undo();
        ASSERT_TRUE(rig.SettleMainChain());
    }
    ASSERT_TRUE(sampler()->LoadSample(File(8), false, false));
    ASSERT_TRUE(rig.SettleMainChain());
    const std::string last = current();
    ids.resize(ids.size() - 4);
    for (const auto& s : m.SampleStore.Samples)
        EXPECT_TRUE(s->UniqueID == last || std::find(ids.begin(), ids.end(), s->UniqueID) != ids.end() ||
                    m.State.SampleNamesInHistory().count(s->UniqueID));
    m.State.Undo();
    ASSERT_TRUE(rig.SettleMainChain());
    check(ids.back());
    m.State.Redo();
    ASSERT_TRUE(rig.SettleMainChain());
    check(last);
}

// A sample's name hashes every (frames / 1000)-th value. A file edited where its name does not look
// (a click of five frames taken out) and loaded again is the edit the sampler plays, as a fresh
// instance that loads the edited file plays it.
TEST_F(SampleStore, AFileLoadedAgainAfterAnEditPlaysTheEdit)
{
    constexpr std::size_t kFrames = 3000; // every third frame named
    const auto takeOutClick = [](std::vector<double>& v)
    {
        for (std::size_t i : {1501u, 1502u, 1504u, 1505u, 1507u})
            v[i] = 0.0;
    };
    ZadrixPelvonar& m = Main();
    PelvonarSampler* sampler = AddSampler();
    ASSERT_TRUE(sampler->LoadSample(File(0, kFrames), false, false));
    ASSERT_TRUE(rig.SettleMainChain());
    std::lock_guard<std::recursive_mutex> lock(m.Mutex);
    const std::string name = sampler->mSample->UniqueID;
    const test::Rendered before = test::Render(m.MainChain);

    const std::filesystem::path edited = File(0, kFrames, takeOutClick);
    ASSERT_TRUE(sampler->LoadSample(edited, false, false));
    ASSERT_TRUE(rig.SettleMainChain());
    EXPECT_NE(sampler->mSample->UniqueID, name);
    const test::Rendered after = test::Render(m.MainChain);
    EXPECT_NE(after.Left, before.Left);

    PelvonarRig fresh{Hosting::kUnhosted};
    ZadrixPelvonar& other = fresh.Main();
    other.OnIdle();
    auto* own = static_cast<PelvonarSampler*>(
        other.MainChain.AddDeviceOfType(PelvonarDevice::kSampler, -1, nullptr, true));
    ASSERT_TRUE(own->LoadSample(edited, false, false));
    ASSERT_TRUE(fresh.SettleMainChain());
    std::lock_guard<std::recursive_mutex> otherLock(other.Mutex);
    EXPECT_EQ(own->mSample->Channels, sampler->mSample->Channels);
    const test::Rendered wanted = test::Render(other.MainChain);
    EXPECT_TRUE(after.Left == wanted.Left && after.Right == wanted.Right);
}

// Bytes this process has read through read calls so far.
long long BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

TEST_F(SampleStore, AFourGigabyteFileIsReadOnlyAsFarAsTheLibraryKeeps)
{
    // A 16-bit mono WAV whose data chunk claims almost 4 GiB, on a sparse file of that size.
    ZadrixPelvonar& m = Main();
    EXPECT_EQ(m.SampleStore.MaxSeconds, 20.0);
    const std::uint32_t dataBytes = 0xFFFFFF00u;
    std::string header = AudioFileBuilder::Wav(1, 1, 48000, 16, "");
    const auto put32 = [&](std::size_t at, std::uint32_t v)
    { header.replace(at, 4, AudioFileBuilder::LE32(v)); };
    put32(4, static_cast<std::uint32_t>(header.size() - 8 + dataBytes));
    put32(header.size() - 4, dataBytes);
    const auto path = home.Folder / "huge.wav";
    AudioFileBuilder::WriteFile(path, header);
    std::filesystem::resize_file(path, header.size() + dataBytes);

    const long long before = BytesRead();
    PelvonarSampler* sampler = AddSampler();
    ASSERT_TRUE(sampler->LoadSample(path, false, false));
    const long long read = BytesRead() - before;
    ASSERT_NE(sampler->mSample, nullptr);
    const auto kept = std::size_t{20 * 48000};
    EXPECT_EQ(sampler->mSample->Channels[0].size(), kept);
    // The header and the 20 s kept (2 bytes a frame), with room for buffering; never the file.
    ASSERT_GE(before, 0);
    EXPECT_LT(read, static_cast<long long>(kept * 2 + (8 << 20)));
}

} // namespace
} // namespace ZADRIX::Testing
