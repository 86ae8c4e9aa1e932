// Host states from anywhere: crafted from a real saved chunk, each is refused or restored in time
// linear in its size, with memory within a small multiple of what it holds, and the instrument
// can always be saved afterwards. Also: the host's save and restore are answered while an idle
// pass is busy with a load, and a device copied in another instance brings the samples of its
// designed waves, or is held to what a load makes again when its clipboard file does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "crafted_states.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/chain/stored_designer_work.h"
#include "devices/oscillator/oscillator_model.h"
#include "devices/samples/audio_handler.h"
#include "devices/samples/sample_library.h"
#include "foundation/clipboard.h"
#include "host/host_objects.h"
#include "presets/preset_document.h"
#include "support/allocation_counter.h"
#include "support/chain_render.h"
#include "support/clipboard_samples.h"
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

std::string Unselected(const std::string& text)
{
    return std::regex_replace(text, std::regex("<IsSelected>1</IsSelected>"), "<IsSelected>0</IsSelected>");
}

using test::Render;
using test::Rendered;

// A designed cycle of 2048 values, whose name hashes every second one. The second differs from the
// first only between them: the two share a name.
std::vector<double> SharedNameCycle(bool second)
{
    std::vector<double> cycle(WaveTable::kTableLength);
    for (std::size_t k = 0; k < cycle.size(); ++k)
        cycle[k] = second && k % 2 == 1 ? 0.0 : std::sin(6.283185307179586 * static_cast<double>(k) / 2048.0);
    return cycle;
}

// The sample element of a designed wave's cycle, as the writer stores it.
SampleLibrary::Sample CycleSample(const std::vector<double>& cycle)
{
    SampleLibrary::Sample sample;
    sample.FileName = "WaveTableWave";
    sample.SampleRate = 48000;
    sample.Channels = {cycle};
    sample.SetUniqueID();
    return sample;
}

std::string CycleElement(const std::vector<double>& cycle)
{
    SampleLibrary::Sample sample = CycleSample(cycle);
    SampleLibrary writer;
    return *writer.SampleText(&sample);
}

// The sound with one wave, designed by a wave selector, that plays cycle: its sample in the state's
// library, as the writer stores it.
std::string SoundOfCycle(const std::string& saved, const std::vector<double>& cycle)
{
    return InsertAfterEach(WithDesignedWaves(saved, 1, "<QX-WS></QX-WS>", CycleSample(cycle).UniqueID),
                           "<SampleLibrary>", "</SampleLibrary>", CycleElement(cycle));
}

bool AllFinite(const Rendered& rendered)
{
    const auto finite = [](double v) { return std::isfinite(v); };
    return std::all_of(rendered.Left.begin(), rendered.Left.end(), finite) &&
           std::all_of(rendered.Right.begin(), rendered.Right.end(), finite);
}

// The samples the compare slots name are matched against the library in one scan of each slot
// and one lookup of each sample not in use: what that costs grows with the slots' size plus the
// samples, never with their product.
void ExpectSlotNamesMatchedInOnePass(ZadrixPelvonar& main)
{
    std::size_t slots = 0;
    for (int i = 0; i < main.State.ComparePanel.StateCount; ++i)
        slots += main.State.ComparePanel.Slot(i).SlotText.size();
    SampleNameMatchCost cost;
    main.State.GetReferencedSampleIDs(&cost);
    EXPECT_EQ(cost.BytesScanned, slots) << "each slot scanned once";
    EXPECT_GE(cost.Lookups, 2000u) << "the samples that only a slot names are looked up";
    EXPECT_LE(cost.Lookups, main.SampleStore.Samples.size()) << "each sample looked up once at most";
}

struct HostileState : ::testing::Test
{
    HostileState()
    {
        setenv("HOME", home.Path().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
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

    // A preset document of the state in the test's home.
    std::filesystem::path WritePreset(const std::string& name, const std::string& state) const
    {
        const std::filesystem::path file = home.Path() / (name + ".ZadrixPelvonarPreset");
        std::ofstream(file, std::ios::binary)
            << MakePresetDocument({1, "a", "t", "01-01-2025 00:00:00"}, state) << "\n";
        return file;
    }

    // The preset picked in the browser: read (on its worker when large), then taken by the idle pass.
    static void Pick(ZadrixPelvonar& main, const std::filesystem::path& file)
    {
        PresetManager& presets = main.Presets;
        FileBrowser::FileItem row;
        row.Browser = &presets.Browser;
        row.Setup(file);
        presets.LoadPreset(row);
        presets.BackgroundLoad.Wait();
        main.OnIdle();
        if (presets.PlugStateLoadPending) main.OnIdle(); // a read that finished during the pass
    }

    // Restores the chunk through the host's call and the pass that applies it: the heap the restore
    // holds at its height beyond what the instance held before, and the chunk's size.
    static std::pair<long long, std::size_t> RestoreCountingHeight(PelvonarRig& rig,
                                                                   std::vector<uint8_t> chunk)
    {
        Host::MemoryStream stream(std::move(chunk));
        const std::size_t bytes = stream.Bytes().size();
        test::ResetPeakHeapBytes();
        const long long held = test::LiveHeapBytes();
        EXPECT_EQ(rig.plug->setState(&stream), Steinberg::kResultOk);
        std::lock_guard<std::recursive_mutex> lock(rig.Main().Mutex);
        rig.Main().ApplyPendingState();
        return {test::PeakHeapBytes() - held, bytes};
    }

    test::TempFolder home{"pelvonar_hostile"};
};

// Every item of a host state that once cost minutes or gigabytes: the instance restores it (or
// refuses it) and can be saved again. The counts the text asks for are kept within their bounds.
TEST_F(HostileState, CraftedStatesRestoreWithinTheirBounds)
{
    const std::string& saved = Saved();
    ASSERT_NE(saved.find("<WaveTableStorage>"), std::string::npos);
    ASSERT_NE(saved.find("<NoteEnvelope>"), std::string::npos);
    const std::string point = "<splinepoint><xperc>0.5</xperc><yperc>0.5</yperc></splinepoint>";
    const std::string aChannel = "AAAAAAAAAAA="; // one double
    const std::string longChannel(1 << 20, 'A'); // 98304 doubles

    struct Case
    {
        const char* what;
        std::string text;
        std::function<void(ZadrixPelvonar&)> check;
    };
    const Case cases[] = {
        {"a wavetable of 4000 waves",
         ReplaceValues(saved, "WaveTableStorage",
                       Repeat("<Wave><ZadrixWave>1</ZadrixWave><Pos>0.5</Pos><WFT>0</WFT></Wave>", 4000)),
         [](ZadrixPelvonar& main)
         {
             PelvonarOscillator* osc = Oscillator(main);
             ASSERT_NE(osc, nullptr);
             EXPECT_EQ(osc->mWaveTable.Waves.size(), WaveTable::kMaxWaves);
         }},
        {"a lane of 100000 curve points",
         InsertAfterEach(saved, "<QX-OSC>", "</PointChain>", Repeat(point, 100000)),
         [](ZadrixPelvonar& main)
         {
             PelvonarOscillator* osc = Oscillator(main);
             ASSERT_NE(osc, nullptr);
             EXPECT_LE(osc->mPitchCurve.Points.size(), BezierChain::kMaxStoredPoints);
             for (const auto& lane : osc->mDeviceAutomations)
                 EXPECT_LE(lane->Curve.Points.size(), BezierChain::kMaxStoredPoints);
         }},
        {"a note envelope of 100000 points, one with a stage no int holds",
         InsertAfterEach(saved, "<NoteEnvelope>", "</PointChain>",
                         Repeat(point, 100000) +
                             "<splinepoint><xperc>0.7</xperc><dblattri>1e308</dblattri></splinepoint>"),
         [](ZadrixPelvonar& main) { EXPECT_EQ(main.EnvelopeModel.EditorCurve.Points.size(), 5u); }},
        {"an old empty sample's id before each of 20000 closing tags",
         WithReferencedSample(saved, kEmptyInputID, "<C0></C0>") + "<Ids>" +
             Repeat(std::string(kEmptyInputID) + "</Sample>", 20000) + "</Ids>",
         // The stray closings stretch the library's sample over the rest of the text, so the slots
         // are no longer where a restore looks: the instance keeps its sound.
         [](ZadrixPelvonar& main) { EXPECT_NE(Oscillator(main), nullptr); }},
        {"a sample of 80000 channels",
         WithReferencedSample(saved, std::string(64, 'a'), Channels(80000, aChannel, aChannel)),
         [](ZadrixPelvonar& main)
         {
             ASSERT_FALSE(main.SampleStore.Samples.empty());
             for (const auto& sample : main.SampleStore.Samples)
                 EXPECT_LE(sample->Channels.size(), static_cast<size_t>(AudioHandler::kMaxChannels));
         }},
        {"a long channel and 255 of one frame",
         WithReferencedSample(saved, std::string(64, 'b'), Channels(256, longChannel, aChannel)),
         [](ZadrixPelvonar& main)
         {
             // Padding every channel to the longest holds at most twice the frames the text gave.
             for (const auto& sample : main.SampleStore.Samples)
                 EXPECT_LE(sample->Channels.size() * sample->Channels.front().size(),
                           2u * (98304 + 255) + 4096);
         }},
        {"a text of empty tag pairs",
         "<CompareSlot>0</CompareSlot><StateA>" + Repeat("<></>", 2'000'000) + "</StateA>",
         [](ZadrixPelvonar& main) { EXPECT_NE(Oscillator(main), nullptr); }},
        {"2000 samples of one frame, each named in a compare slot", WithTinySamples(saved, 2000, false),
         [](ZadrixPelvonar& main)
         {
             EXPECT_GE(main.SampleStore.Samples.size(), 2000u);
             ExpectSlotNamesMatchedInOnePass(main);
         }},
        {"2000 samples under names that share 60 digits, none of them their audio's",
         WithTinySamples(saved, 2000, true),
         [](ZadrixPelvonar& main)
         {
             for (const auto& sample : main.SampleStore.Samples)
                 EXPECT_NE(sample->UniqueID.rfind(std::string(60, 'c'), 0), 0u);
             ExpectSlotNamesMatchedInOnePass(main);
         }},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PelvonarRig rig(Hosting::kUnhosted);
        ZadrixPelvonar& main = rig.Main();
        main.OnIdle(); // the initial sound, as a host's instance has it before the restore
        Host::MemoryStream stream(Chunk(c.text));
        ASSERT_EQ(rig.plug->setState(&stream), Steinberg::kResultOk);
        {
            std::lock_guard<std::recursive_mutex> lock(main.Mutex);
            main.ApplyPendingState();
            c.check(main);
        }
        Host::MemoryStream out;
        EXPECT_EQ(rig.plug->getState(&out), Steinberg::kResultOk);
    }
}

// A chain holds at most DeviceManager::kMaxDevices devices. A host's state whose sound, or any
// other compare slot's, has a chain beyond that is refused whole before anything of it is taken:
// the instance keeps its sound and its slots, and shows why. One at the bound loads whole. The
// chains are counted as the text is scanned: a refused state is neither copied nor built, so its
// restore holds less than the text's own size at its height (the host's copy aside), however large
// the text.
TEST_F(HostileState, AStateWithAChainBeyondTheDeviceBoundIsRefusedWholeAndSaysWhy)
{
    const std::string& saved = Saved();
    const std::string oscillator = DeviceElement(saved, "QX-OSC");
    ASSERT_NE(oscillator.find("<DeviceID>"), std::string::npos) << "a real oscillator's own element";
    ASSERT_EQ(oscillator.find("<Children>"), std::string::npos);
    // Its head alone (selection, id and length, about 130 bytes): 10,000 of them are 1.3 MB.
    const std::string head = oscillator.substr(0, oscillator.find("<QX-GeneralOptions>")) + "</QX-OSC>";
    const size_t bound = static_cast<size_t>(DeviceManager::kMaxDevices);
    // An oscillator, then band splits each in the shown band of the one before, the innermost
    // holding an equaliser: levels + 2 devices, the equaliser levels deep.
    auto nested = [&](int levels)
    {
        return Chunk(
            WithDevices(saved,
                        "<QX-OSC></QX-OSC>" + Repeat("<QX-MB><Children>", static_cast<size_t>(levels)) +
                            "<QX-EQ></QX-EQ>" + Repeat("</Children></QX-MB>", static_cast<size_t>(levels)),
                        1));
    };

    // The notice names the bound the state passed.
    const std::string tooMany = "more than 256 devices in one chain";
    const std::string tooDeep =
        "nested more than " + std::to_string(DeviceManager::kMaxNestingDepth) + " levels deep";
    enum class Refused
    {
        No,
        TooMany,
        TooDeep,
    };
    struct Case
    {
        const char* what;
        std::function<std::vector<uint8_t>()> chunk; // made when its turn comes: one is 138 MB
        Refused refused;
        size_t devices = DeviceManager::kMaxDevices; // those a loaded state's sound holds
    };
    const Case cases[] = {
        {"10000 copies of a real oscillator's head", [&] { return Chunk(WithDevices(saved, head, 10000)); },
         Refused::TooMany},
        {"one device beyond the bound, as children",
         [&]
         {
             std::string children;
             for (size_t i = 0; i < bound; ++i)
                 children += "<QX-ENV></QX-ENV>";
             return Chunk(WithDevices(saved, "<QX-OSC><Children>" + children + "</Children></QX-OSC>", 1));
         },
         Refused::TooMany},
        {"3000 devices in each compare slot",
         [&] { return Chunk(WithDevicesInOtherSlots(WithDevices(saved, head, 3000), head, 3000)); },
         Refused::TooMany},
        {"a sound within the bound, 3000 devices in the other compare slots",
         [&] { return Chunk(WithDevicesInOtherSlots(saved, head, 3000)); }, Refused::TooMany},
        // The whole oscillator as the writer stores it, in the sound and in its slot.
        {"10000 whole oscillators (138 MB)", [&] { return ChunkWithDevices(saved, oscillator, 10000); },
         Refused::TooMany},
        {"a chain at the bound", [&] { return Chunk(WithDevices(saved, oscillator, bound)); }, Refused::No},
        // Few devices, but a render built each shown band twice: 20 levels took 12 s and 943 MB.
        {"band splits nested 40 levels deep", [&] { return nested(40); }, Refused::TooDeep},
        {"band splits nested one level beyond the bound",
         [&] { return nested(DeviceManager::kMaxNestingDepth); }, Refused::TooDeep},
        {"band splits nested as deep as a chain holds",
         [&] { return nested(DeviceManager::kMaxNestingDepth - 1); }, Refused::No,
         static_cast<size_t>(DeviceManager::kMaxNestingDepth) + 1},
        // Slot A's sound inside a preset file's state element: the load reads the state from there.
        {"300 whole oscillators wrapped in slot A",
         [&] { return Chunk(WithSlotAWrapped(WithDevices(saved, oscillator, 300))); }, Refused::TooMany},
        {"100000 equalisers wrapped in slot A",
         [&] { return Chunk(WithSlotAWrapped(WithDevices(saved, "<QX-EQ></QX-EQ>", 100000))); },
         Refused::TooMany},
        {"a chain at the bound wrapped in slot A",
         [&] { return Chunk(WithSlotAWrapped(WithDevices(saved, oscillator, bound))); }, Refused::No},
        // A stray or crossing tag does not end the count: the chains after it are counted as their
        // tags most plausibly nest, and the state is refused as it is scanned.
        {"a stray closing tag before 10000 whole oscillators",
         [&] { return ChunkWithDevices("</zz>" + saved, oscillator, 10000); }, Refused::TooMany},
        {"a stray closing tag in the chain before 10000 heads",
         [&] { return Chunk(WithDevices(saved, "</zz>" + Repeat(head, 10000), 1)); }, Refused::TooMany},
        {"crossing tags before 10000 heads",
         [&] { return Chunk("<a><b></a></b>" + WithDevices(saved, head, 10000)); }, Refused::TooMany},
        {"a stray closing tag before a chain at the bound",
         [&] { return Chunk("</zz>" + WithDevices(saved, oscillator, bound)); }, Refused::No},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PelvonarRig rig(Hosting::kUnhosted);
        ZadrixPelvonar& main = rig.Main();
        // The first sound rendered: a render on its worker beside the restore would count in its height.
        ASSERT_TRUE(rig.SettleMainChain());
        const std::string before = main.State.SaveState(kWorkStateText);
        const auto [height, bytes] = RestoreCountingHeight(rig, c.chunk());
        std::lock_guard<std::recursive_mutex> lock(main.Mutex);
        const std::string& notice = main.HubPtr->Notices->Text();
        if (c.refused != Refused::No)
        {
            // The instance's own undo copy and notice take a little besides.
            EXPECT_LT(height, static_cast<long long>(bytes) + (1 << 20));
            EXPECT_EQ(main.State.SaveState(kWorkStateText), before);
            for (int slot = 0; slot < InstrumentState::kCompareSlots; ++slot)
                EXPECT_LE(main.State.ComparePanel.Slot(slot).SlotText.size(), before.size());
            const bool deep = c.refused == Refused::TooDeep;
            EXPECT_EQ(notice.find(tooMany) != std::string::npos, !deep) << notice;
            EXPECT_EQ(notice.find(tooDeep) != std::string::npos, deep) << notice;
        }
        else
        {
            EXPECT_EQ(main.MainChain.GetRenderedDevices().size(), c.devices);
            EXPECT_TRUE(notice.empty()) << notice;
        }
        EXPECT_LE(main.MainChain.GetRenderedDevices().size(), bound);
    }

    // A new instance whose first state is refused takes the first sound it waited with.
    PelvonarRig rig(Hosting::kUnhosted);
    ZadrixPelvonar& main = rig.Main();
    Host::MemoryStream stream(cases[0].chunk());
    ASSERT_EQ(rig.plug->setState(&stream), Steinberg::kResultOk);
    std::lock_guard<std::recursive_mutex> lock(main.Mutex);
    main.ApplyPendingState();
    EXPECT_FALSE(main.HubPtr->Notices->Text().empty());
    EXPECT_EQ(main.MainChain.GetAllDevices().size(), 3u)
        << "the initial sound: an oscillator, its equaliser and envelope";
}

// A sound nested as deep as a chain holds, built with the add rows, comes back whole through the
// host and through a saved preset, as one an earlier build saved at that depth does. One level
// deeper, which no edit makes, is refused whole by both: the instance keeps its sound and says why.
TEST_F(HostileState, ASoundNestedAsDeepAsAChainHoldsComesBackWholeAndOneLevelDeeperIsRefused)
{
    // Loads have always read devices this deep: what earlier builds saved nests at most so far.
    constexpr int kLevels = 32;
    const std::string beyond = "nested more than " + std::to_string(kLevels) + " levels deep";
    PelvonarRig rig(Hosting::kUnhosted);
    ZadrixPelvonar& main = rig.Main();
    ASSERT_TRUE(rig.SettleMainChain());
    std::lock_guard<std::recursive_mutex> lock(main.Mutex);
    DeviceManager& chain = main.MainChain;
    const std::string& notice = main.HubPtr->Notices->Text();

    // Saturators under the oscillator, each the child of the one before, until an add is refused.
    PelvonarDevice* deepest = chain.GetAllDevices().front();
    ASSERT_EQ(chain.NestingDepth(deepest), 0);
    int levels = 1;
    while (PelvonarDevice* added = chain.AddDeviceOfType(PelvonarDevice::kSaturator, -1, deepest, false))
    {
        deepest = added;
        ++levels;
    }
    ASSERT_EQ(levels, kLevels);
    EXPECT_NE(notice.find("not added"), std::string::npos) << notice;
    main.HubPtr->Notices->Show("");
    chain.mDeviceTable.Changed = true; // as the add rows leave it, so that the edit is published
    ASSERT_TRUE(rig.SettleMainChain());
    const std::string deep = chain.DevicesToString();
    const std::string host = main.StateTextForHost();
    const std::string sound = main.State.SaveState(kPresetStateText);
    // The deepest saturator of each chain given a child.
    auto deeper = [](std::string text)
    {
        const std::string open = "<QX-SAT>";
        for (size_t at = text.find("<QX-Devices>"); at != std::string::npos;
             at = text.find("<QX-Devices>", at + 1))
        {
            const size_t last = text.rfind(open, text.find("</QX-Devices>", at));
            if (last == std::string::npos || last < at) continue;
            text.insert(last + open.size(), "<Children><QX-SAT></QX-SAT></Children>");
        }
        return text;
    };
    ASSERT_NE(host.find("<QX-SAT>"), std::string::npos) << "the host saves the sound as it stands";
    ASSERT_TRUE(deeper(host) != host);

    for (const bool refused : {false, true})
    {
        SCOPED_TRACE(refused ? "through the host, one level deeper" : "through the host");
        PelvonarRig other(Hosting::kUnhosted);
        ZadrixPelvonar& restored = other.Main();
        ASSERT_TRUE(other.SettleMainChain());
        const std::string before = restored.MainChain.DevicesToString();
        Host::MemoryStream stream(Chunk(refused ? deeper(host) : host));
        ASSERT_EQ(other.plug->setState(&stream), Steinberg::kResultOk);
        std::lock_guard<std::recursive_mutex> held(restored.Mutex);
        restored.ApplyPendingState();
        const std::string& said = restored.HubPtr->Notices->Text();
        EXPECT_TRUE(restored.MainChain.DevicesToString() == (refused ? before : deep));
        EXPECT_EQ(said.find(beyond) != std::string::npos, refused) << said;
    }

    auto pick = [&](const std::string& name, const std::string& state)
    {
        Pick(main, WritePreset(name, state));
        ASSERT_TRUE(rig.SettleMainChain());
    };
    {
        SCOPED_TRACE("a picked preset, one level deeper");
        pick("deeper", deeper(sound));
        EXPECT_TRUE(chain.DevicesToString() == deep);
        EXPECT_NE(notice.find(beyond), std::string::npos) << notice;
    }
    {
        SCOPED_TRACE("a picked preset");
        main.HubPtr->Notices->Show("");
        chain.DeleteDevice(deepest);
        chain.DeleteDeviceOnIdle();
        ASSERT_TRUE(chain.DevicesToString() != deep);
        pick("deep", sound);
        EXPECT_TRUE(chain.DevicesToString() == deep);
        EXPECT_EQ(notice, "");
    }
}

// A wave whose sample is missing is made again when its table is read: its designer chain is built in
// the wave designer and rendered there and then, on the thread that loads (16 waves of 256 equalisers
// took 12 s). A host's state whose waves would have the designer render more than a load may (or build
// more, or hold a chain beyond the device bound) is refused whole before anything of it is taken, and
// says why; one within the bound loads, its waves made again. A sound whose designed waves bring their
// samples makes none of them again, however many waves and designer devices it holds.
TEST_F(HostileState, AStateWhoseWavesAskTooMuchOfTheWaveDesignerIsRefusedWholeAndSaysWhy)
{
    const std::string& saved = Saved();
    const DesignedSample sample;
    const std::string equaliser = "<QX-EQ></QX-EQ>";
    const std::string largest = "<QX-WS></QX-WS>" + Repeat(equaliser, DeviceManager::kMaxDevices - 1);
    const std::string designed = "<QX-WD></QX-WD><QX-WS></QX-WS>" + Repeat(equaliser, 2);
    // Slot A's sound in slot B, its waves designed by chain: the active slot A stays as saved.
    auto inSlotB = [&](const std::string& chain)
    {
        const size_t from = saved.find("<StateA>") + 8;
        const std::string slot = saved.substr(from, saved.find("</StateA>") - from);
        return ReplaceValues(saved, "StateB", WithDesignedWaves(slot, 16, chain));
    };

    struct Case
    {
        const char* what;
        std::string text;
        bool refused;
        const char* why = "the wave designer render";
        size_t made = 0; // waves made again by a load that goes through
    };
    const Case cases[] = {
        {"16 waves of 256 equalisers", WithDesignedWaves(saved, 16, largest), true},
        {"256 waves of 256 equalisers (1 MB)", WithDesignedWaves(saved, WaveTable::kMaxWaves, largest), true},
        {"one wave of 65 devices",
         WithDesignedWaves(saved, 1, "<QX-WS></QX-WS>" + Repeat(equaliser, kMaxStoredWaveRenderedDevices)),
         true},
        {"a wave whose chain passes the device bound",
         WithDesignedWaves(saved, 1, largest + Repeat(equaliser, 1)), true, "more than 256 devices"},
        {"16 waves of 256 equalisers in another compare slot", inSlotB(largest), true},
        {"16 waves of 5 devices whose samples are named by other audio",
         WithDesignedWaves(sample.NamedByOtherAudio(saved), 16, designed + equaliser, sample.Id), true},
        {"16 waves of 4 devices", WithDesignedWaves(saved, 16, designed), false, "", 16},
        {"one wave of 64 devices",
         WithDesignedWaves(saved, 1, "<QX-WD></QX-WD><QX-WS></QX-WS>" + Repeat(equaliser, 62)), false, "", 1},
        // As many waves and designer devices as a table holds, each wave's sample brought along.
        {"256 waves of 256 equalisers whose samples the state brings",
         WithDesignedWaves(sample.In(saved), WaveTable::kMaxWaves, largest, sample.Id), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PelvonarRig rig(Hosting::kUnhosted);
        ZadrixPelvonar& main = rig.Main();
        ASSERT_TRUE(rig.SettleMainChain());
        const std::string before = main.State.SaveState(kWorkStateText);
        const size_t samples = main.SampleStore.Samples.size();
        const auto [height, bytes] = RestoreCountingHeight(rig, Chunk(c.text));
        std::lock_guard<std::recursive_mutex> lock(main.Mutex);
        const std::string& notice = main.HubPtr->Notices->Text();
        PelvonarOscillator* osc = Oscillator(main);
        ASSERT_NE(osc, nullptr);
        if (c.refused)
        {
            // The text, its copy and its parsed tree.
            EXPECT_LT(height, 16 * static_cast<long long>(bytes) + (8 << 20));
            EXPECT_EQ(main.State.SaveState(kWorkStateText), before);
            EXPECT_EQ(main.SampleStore.Samples.size(), samples);
            EXPECT_NE(notice.find(c.why), std::string::npos) << notice;
            EXPECT_NE(notice.find("The instrument keeps the sound it had"), std::string::npos) << notice;
        }
        else
        {
            EXPECT_TRUE(notice.empty()) << notice;
            const size_t waves = c.made ? c.made : WaveTable::kMaxWaves;
            ASSERT_EQ(osc->mWaveTable.Waves.size(), waves);
            for (const auto& wave : osc->mWaveTable.Waves)
                EXPECT_NE(wave->LibrarySample, nullptr);
            // A wave made again joins the library as a sample of its own cycle; a brought one is taken.
            EXPECT_LE(main.SampleStore.Samples.size(), samples + (c.made ? c.made : 1));
            if (!c.made)
            {
                EXPECT_EQ(osc->mWaveTable.Waves.front()->UniqueID, sample.Id);
            }
        }
    }
}

// An oscillator whose 20 waves were designed by four devices each (80 designer devices, beyond the 64
// a load makes waves again with), copied in one instance and pasted over the oscillator of another:
// it pastes whole, each wave with the sample it had, none made again, and the second instance renders
// what the first does. Without its samples (a copy an older build made), or with samples whose audio
// is not what they are named by, the paste would make every wave again and is refused, the second
// instance unchanged; such a copy of 16 waves (64 devices) pastes, its waves made again.
TEST_F(HostileState, ADeviceCopiedInAnotherInstanceBringsItsWavesSamplesAndMakesNoneAgain)
{
    struct Case
    {
        const char* what;
        std::size_t waves;
        std::string (*file)(const std::string&); // the clipboard file as the paste finds it
        bool pasted;
        bool madeAgain = false;
    };
    const Case cases[] = {
        {"20 waves of 4 devices, as copied", 20, test::AsCopied, true},
        {"the same without its samples", 20, test::WithoutCarried, false},
        {"the same with samples of other audio under their names", 20, test::CarriedAsOtherAudio, false},
        {"16 waves of 4 devices without their samples", 16, test::WithoutCarried, true, true},
    };
    setenv("XDG_RUNTIME_DIR", home.Path().c_str(), 1); // the copies' private folder
    SetClipboardTransport(nullptr);                    // the process's own, which both instances share
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const DesignedTable designed(c.waves, "<QX-WD></QX-WD><QX-WS></QX-WS><QX-EQ></QX-EQ><QX-EQ></QX-EQ>");
        PelvonarRig first(Hosting::kUnhosted), second(Hosting::kUnhosted);
        ZadrixPelvonar& from = first.Main();
        ZadrixPelvonar& to = second.Main();
        from.QueueHostStateText(designed.In(Saved()));
        ASSERT_TRUE(first.SettleMainChain());
        ASSERT_TRUE(second.SettleMainChain());
        std::lock_guard<std::recursive_mutex> lockFrom(from.Mutex);
        std::lock_guard<std::recursive_mutex> lockTo(to.Mutex);
        PelvonarOscillator* source = Oscillator(from);
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(source->mWaveTable.Waves.size(), c.waves);

        from.MainChain.mEditor->CopyDeviceToClipBoard(source);
        test::RewriteClipboardFile(c.file);

        const Rendered initial = Render(to.MainChain);
        const std::string before = to.MainChain.DevicesToString();
        const std::size_t samples = to.SampleStore.Samples.size();
        PelvonarOscillator* target = Oscillator(to);
        ASSERT_NE(target, nullptr);
        to.MainChain.mEditor->RequestPaste(target, -1, true);
        ASSERT_TRUE(second.SettleMainChain());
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

// A sample's name hashes every (frames / 1000)-th value and not the rate, and stored texts name
// their samples by it. Two sounds whose cycles share a name and differ elsewhere each play their own
// in one instance after the other, whichever way the second comes in (a host's restore, a picked
// preset, a pasted oscillator), as a fresh instance plays them: the second cycle takes a name of its
// own, under which the instance's save restores it elsewhere. The undo step that names the first
// cycle still plays it.
TEST_F(HostileState, SoundsWhoseCyclesShareANameEachPlayTheirOwn)
{
    const std::string first = SoundOfCycle(Saved(), SharedNameCycle(false));
    const std::string second = SoundOfCycle(Saved(), SharedNameCycle(true));
    setenv("XDG_RUNTIME_DIR", home.Path().c_str(), 1); // the copies' private folder
    SetClipboardTransport(nullptr);                    // the process's own, which the instances share
    // What a fresh instance restoring text plays, and its oscillator copied to the clipboard.
    const auto fresh = [](const std::string& text, bool copy = false)
    {
        PelvonarRig rig(Hosting::kUnhosted);
        rig.Main().QueueHostStateText(text);
        EXPECT_TRUE(rig.SettleMainChain());
        std::lock_guard<std::recursive_mutex> lock(rig.Main().Mutex);
        if (copy) rig.Main().MainChain.mEditor->CopyDeviceToClipBoard(Oscillator(rig.Main()));
        return Render(rig.Main().MainChain);
    };
    const Rendered one = fresh(first), two = fresh(second);
    ASSERT_FALSE(two.Left.empty());
    ASSERT_NE(one.Left, two.Left) << "the cycles are heard apart";
    const std::string preset = [&]
    {
        PelvonarRig rig(Hosting::kUnhosted);
        rig.Main().QueueHostStateText(second);
        EXPECT_TRUE(rig.SettleMainChain());
        return rig.Main().State.SaveState(kPresetStateText);
    }();

    struct Case
    {
        const char* what;
        std::function<void(PelvonarRig&)> load;
    };
    const Case cases[] = {
        {"restored by the host",
         [&](PelvonarRig& rig)
         {
             Host::MemoryStream stream(Chunk(second));
             ASSERT_EQ(rig.plug->setState(&stream), Steinberg::kResultOk);
         }},
        {"picked as a preset", [&](PelvonarRig& rig) { Pick(rig.Main(), WritePreset("second", preset)); }},
        {"pasted over the oscillator",
         [&](PelvonarRig& rig)
         {
             fresh(second, true);
             rig.Main().MainChain.mEditor->RequestPaste(Oscillator(rig.Main()), -1, true);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PelvonarRig rig(Hosting::kUnhosted);
        ZadrixPelvonar& main = rig.Main();
        main.QueueHostStateText(first);
        ASSERT_TRUE(rig.SettleMainChain());
        std::lock_guard<std::recursive_mutex> lock(main.Mutex);
        ASSERT_EQ(Render(main.MainChain).Left, one.Left);
        c.load(rig);
        ASSERT_TRUE(rig.SettleMainChain());
        EXPECT_TRUE(main.HubPtr->Notices->Text().empty()) << main.HubPtr->Notices->Text();
        const Rendered now = Render(main.MainChain);
        EXPECT_TRUE(now.Left == two.Left && now.Right == two.Right) << "the second cycle";
        const Rendered elsewhere = fresh(main.StateTextForHost());
        EXPECT_TRUE(elsewhere.Left == two.Left && elsewhere.Right == two.Right) << "saved and restored";
        main.State.RenderFinished();
        ASSERT_TRUE(main.State.Undo());
        ASSERT_TRUE(rig.SettleMainChain());
        EXPECT_EQ(Render(main.MainChain).Left, one.Left) << "the undo step's first cycle";
    }
}

// A crafted library may hold two cycles under one name (they differ only where the name does not
// look). The first element under a name binds it, whatever the library held: the state restored by
// the host twice in one instance, and once into a fresh one, plays the first cycle each time and saves
// the same text each time.
TEST_F(HostileState, TwoCyclesUnderOneNameRestoreAsTheFirstEveryTime)
{
    struct Case
    {
        const char* what;
        bool editedFirst; // the edited cycle's element before the plain one's
    };
    const Case cases[] = {{"the plain cycle first", false}, {"the edited cycle first", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<double> first = SharedNameCycle(c.editedFirst),
                                  other = SharedNameCycle(!c.editedFirst);
        ASSERT_EQ(CycleSample(first).UniqueID, CycleSample(other).UniqueID);
        const std::string crafted = InsertAfterEach(SoundOfCycle(Saved(), first), "<SampleLibrary>",
                                                    "</SampleLibrary>", CycleElement(other));
        const Rendered expected = [&]
        {
            PelvonarRig rig(Hosting::kUnhosted);
            rig.Main().QueueHostStateText(SoundOfCycle(Saved(), first));
            EXPECT_TRUE(rig.SettleMainChain());
            std::lock_guard<std::recursive_mutex> lock(rig.Main().Mutex);
            return Render(rig.Main().MainChain);
        }();
        ASSERT_FALSE(expected.Left.empty());

        // Restores the crafted state through the host's call; what the instance plays and saves then.
        using Restored = std::pair<Rendered, std::vector<uint8_t>>;
        const auto restore = [&](PelvonarRig& rig) -> Restored
        {
            Host::MemoryStream stream(Chunk(crafted));
            EXPECT_EQ(rig.plug->setState(&stream), Steinberg::kResultOk);
            EXPECT_TRUE(rig.SettleMainChain());
            std::lock_guard<std::recursive_mutex> lock(rig.Main().Mutex);
            const Rendered heard = Render(rig.Main().MainChain);
            Host::MemoryStream out;
            EXPECT_EQ(rig.plug->getState(&out), Steinberg::kResultOk);
            return std::make_pair(heard, out.Bytes());
        };
        PelvonarRig rig(Hosting::kUnhosted);
        ASSERT_TRUE(rig.SettleMainChain());
        const auto once = restore(rig);
        const auto twice = restore(rig);
        PelvonarRig another(Hosting::kUnhosted);
        ASSERT_TRUE(another.SettleMainChain());
        const auto fresh = restore(another);
        const std::pair<const char*, const Restored*> results[] = {
            {"restored once", &once}, {"restored twice", &twice}, {"restored in a fresh instance", &fresh}};
        for (const auto& [what, restored] : results)
        {
            EXPECT_TRUE(restored->first.Left == expected.Left && restored->first.Right == expected.Right)
                << what << ": the first cycle";
            EXPECT_TRUE(restored->second == once.second) << what << ": the same saved text";
        }
    }
}

// No writer stores a sample value that is not a finite number. A cycle holding one where its name does
// not look, in a host's state or carried by a pasted oscillator, is damaged, as one whose audio is not
// what it is named by: it is left out, its wave is made again from its designer chain, and the sound
// renders finite.
TEST_F(HostileState, ACycleHoldingAValueThatIsNotFiniteIsLeftOutAndTheSoundRendersFinite)
{
    const std::filesystem::path file = home.Path() / "QX-OSC.PelvonarDevice";
    SetClipboardTransport(nullptr);
    struct Case
    {
        const char* what;
        double value;
        bool pasted;
    };
    const Case cases[] = {
        {"NaN in a state", std::nan(""), false},         {"infinity in a state", INFINITY, false},
        {"minus infinity in a state", -INFINITY, false}, {"NaN in a paste", std::nan(""), true},
        {"infinity in a paste", INFINITY, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<double> cycle = SharedNameCycle(false);
        cycle[1] = c.value;
        const std::string sound = SoundOfCycle(Saved(), cycle);
        PelvonarRig rig(Hosting::kUnhosted);
        ZadrixPelvonar& main = rig.Main();
        ASSERT_TRUE(rig.SettleMainChain());
        std::lock_guard<std::recursive_mutex> lock(main.Mutex);
        if (c.pasted)
        {
            const std::size_t from = sound.find("<SampleLibrary>");
            const std::string carried = sound.substr(from, sound.find("</SampleLibrary>", from) + 16 - from);
            std::ofstream(file, std::ios::binary) << DeviceElement(sound, "QX-OSC") << carried << "\n";
            CopyToClipBoard(file.string());
            main.MainChain.mEditor->RequestPaste(Oscillator(main), -1, true);
        }
        else
            main.QueueHostStateText(sound);
        ASSERT_TRUE(rig.SettleMainChain());
        for (const auto& sample : main.SampleStore.Samples)
            EXPECT_TRUE(sample->IsFinite());
        PelvonarOscillator* osc = Oscillator(main);
        ASSERT_NE(osc, nullptr);
        ASSERT_EQ(osc->mWaveTable.Waves.size(), 1u);
        EXPECT_NE(osc->mWaveTable.Waves.front()->LibrarySample, nullptr) << "made again";
        EXPECT_TRUE(AllFinite(Render(main.MainChain)));
    }
}

// Every other way a sound comes in holds it to the same bound as a host's state: a preset picked
// in the browser (read on the idle thread or, when large, on its worker), the default configuration,
// a compare slot and an undo step. A chain beyond it is refused before any of it is built: the
// instance keeps its sound, the work preset and where it stands in its slots and history, and
// shows why.
TEST_F(HostileState, EveryLoadOfAChainBeyondTheDeviceBoundIsRefusedAndSaysWhy)
{
    PelvonarRig rig(Hosting::kUnhosted);
    ZadrixPelvonar& main = rig.Main();
    ASSERT_TRUE(rig.SettleMainChain());
    std::lock_guard<std::recursive_mutex> lock(main.Mutex);
    InstrumentState& state = main.State;
    PresetManager& presets = main.Presets;
    const std::string sound = state.SaveState(kPresetStateText);
    const std::string oscillator = DeviceElement(sound, "QX-OSC");
    ASSERT_NE(oscillator.find("<DeviceID>"), std::string::npos);
    const std::string equaliser = "<QX-EQ></QX-EQ>";
    const std::filesystem::path folder = home.Path();
    auto preset = [&](const std::string& name, const std::string& device, size_t count)
    { return WritePreset(name, WithDevices(sound, device, count)); };
    auto pick = [&](const std::filesystem::path& file) { Pick(main, file); };
    const std::string work = WithDevices(state.SaveState(kWorkStateText), equaliser, 300);

    struct Case
    {
        const char* what;
        std::function<void()> load;
    };
    const Case cases[] = {
        {"a picked preset of 300 equalisers", [&] { pick(preset("equalisers", equaliser, 300)); }},
        {"a picked preset of 300 oscillators", [&] { pick(preset("oscillators", oscillator, 300)); }},
        {"a picked preset of 600 oscillators, read on its worker",
         [&]
         {
             const std::filesystem::path file = preset("more oscillators", oscillator, 600);
             ASSERT_GT(std::filesystem::file_size(file), PresetManager::kLoadInBackgroundBytes);
             pick(file);
         }},
        {"the default configuration",
         [&]
         {
             state.OptionsFile.FilePath = (folder / "options.txt").string();
             std::ofstream(state.OptionsFile.FilePath, std::ios::binary)
                 << WithDevices(state.SaveState(kWholeStateText), equaliser, 300);
             state.LoadDefaultConfig();
         }},
        {"a compare slot",
         [&]
         {
             state.ComparePanel.Slot(1).SlotText = work;
             state.SelectCompareSlot(1);
         }},
        {"an undo step",
         [&]
         {
             UndoRedo& history = state.UndoRedoSlots[0];
             const std::string now = *history.History.back();
             history.AddChange(work);
             history.AddChange(now);
             const int step = history.Position;
             state.RenderFinished();
             EXPECT_FALSE(state.Undo());
             EXPECT_EQ(history.Position, step);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(rig.SettleMainChain());
        main.HubPtr->Notices->Show("");
        const std::string before = state.SaveState(kWorkStateText);
        const std::string workPreset = presets.Work.WorkPresetToString();
        const int slot = state.ComparePanel.CurrentIndex;
        c.load();
        ASSERT_TRUE(rig.SettleMainChain());
        EXPECT_EQ(state.SaveState(kWorkStateText), before);
        EXPECT_EQ(main.MainChain.GetRenderedDevices().size(), 3u);
        EXPECT_EQ(presets.Work.WorkPresetToString(), workPreset);
        EXPECT_EQ(state.ComparePanel.CurrentIndex, slot);
        const std::string& notice = main.HubPtr->Notices->Text();
        EXPECT_NE(notice.find("more than 256 devices in one chain"), std::string::npos) << notice;
    }
}

// Every other way a sound comes in holds its waves to what a load asks of the wave designer, as a
// host's state does: a preset picked in the browser, the default configuration, a compare slot, an
// undo step and a device pasted from another instance (whose samples stay behind). Waves whose
// samples are missing and whose designer chains pass the bound are refused before any of them is
// made: the instance keeps its sound, the work preset and where it stands in its slots and history,
// and shows why. The same waves whose samples come with them or are held already load.
TEST_F(HostileState, EveryLoadOfWavesBeyondTheDesignersBoundIsRefusedAndSaysWhy)
{
    const std::filesystem::path folder = home.Path();
    // Five waves of 13 devices: one beyond what a load renders.
    const size_t waves = 5;
    const std::string chain = "<QX-WD></QX-WD><QX-WS></QX-WS>" + Repeat("<QX-EQ></QX-EQ>", 11);
    const DesignedSample sample;
    auto designed = [&](const std::string& text, bool ownSample) {
        return WithDesignedWaves(ownSample ? text : sample.In(text), waves, chain,
                                 ownSample ? "" : sample.Id);
    };
    auto designedWork = [&](ZadrixPelvonar& main, bool missing) {
        return WithDesignedWaves(main.State.SaveState(kWorkStateText), waves, chain,
                                 missing ? "" : sample.Id);
    };
    auto pick = [&](ZadrixPelvonar& main, const std::string& sound)
    { Pick(main, WritePreset("waves", sound)); };
    // A refused step leaves the history where it stood.
    auto undo = [&](ZadrixPelvonar& main, const std::string& work, bool refused)
    {
        UndoRedo& history = main.State.UndoRedoSlots[0];
        ASSERT_FALSE(history.History.empty());
        const std::string now = *history.History.back();
        history.AddChange(work);
        history.AddChange(now);
        const int step = history.Position;
        main.State.RenderFinished();
        EXPECT_EQ(main.State.Undo(), !refused);
        EXPECT_EQ(history.Position, refused ? step : step - 1);
    };
    auto paste = [&](ZadrixPelvonar& main, const std::string& oscillator)
    {
        const std::filesystem::path file = folder / "QX-OSC.PelvonarDevice";
        std::ofstream(file, std::ios::binary) << oscillator << "\n";
        CopyToClipBoard(file.string());
        main.MainChain.mEditor->RequestPaste(nullptr, -1, false);
        main.OnIdle();
    };
    auto oscillator = [](ZadrixPelvonar& main)
    { return DeviceElement(main.State.SaveState(kPresetStateText), "QX-OSC"); };
    auto hold = [&](ZadrixPelvonar& main)
    {
        SampleLibrary::Sample copy = *sample.library.Samples.front();
        main.SampleStore.AddSampleToLibrary(copy);
    };

    struct Case
    {
        const char* what;
        std::function<void(ZadrixPelvonar&)> load;
        bool refused = true;
    };
    const Case cases[] = {
        {"a picked preset",
         [&](ZadrixPelvonar& main) { pick(main, designed(main.State.SaveState(kPresetStateText), true)); }},
        {"the default configuration",
         [&](ZadrixPelvonar& main)
         {
             main.State.OptionsFile.FilePath = (folder / "options.txt").string();
             std::ofstream(main.State.OptionsFile.FilePath, std::ios::binary)
                 << designed(main.State.SaveState(kWholeStateText), true);
             main.State.LoadDefaultConfig();
         }},
        {"a compare slot",
         [&](ZadrixPelvonar& main)
         {
             main.State.ComparePanel.Slot(1).SlotText = designedWork(main, true);
             main.State.SelectCompareSlot(1);
         }},
        {"an undo step", [&](ZadrixPelvonar& main) { undo(main, designedWork(main, true), true); }},
        {"a pasted oscillator",
         [&](ZadrixPelvonar& main) { paste(main, WithDesignedWaves(oscillator(main), waves, chain)); }},
        {"a picked preset that brings the waves' sample",
         [&](ZadrixPelvonar& main) { pick(main, designed(main.State.SaveState(kPresetStateText), false)); },
         false},
        {"an undo step whose waves' sample the instance holds",
         [&](ZadrixPelvonar& main)
         {
             hold(main);
             undo(main, designedWork(main, false), false);
         },
         false},
        {"a pasted oscillator whose waves' sample the instance holds",
         [&](ZadrixPelvonar& main)
         {
             hold(main);
             paste(main, WithDesignedWaves(oscillator(main), waves, chain, sample.Id));
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PelvonarRig rig(Hosting::kUnhosted);
        ZadrixPelvonar& main = rig.Main();
        SetClipboardTransport(nullptr); // the process's own clipboard
        ASSERT_TRUE(rig.SettleMainChain());
        std::lock_guard<std::recursive_mutex> lock(main.Mutex);
        InstrumentState& state = main.State;
        const std::string before = state.SaveState(kWorkStateText);
        const std::string workPreset = main.Presets.Work.WorkPresetToString();
        const size_t devices = main.MainChain.GetRenderedDevices().size();
        c.load(main);
        ASSERT_TRUE(rig.SettleMainChain());
        const std::string& notice = main.HubPtr->Notices->Text();
        if (c.refused)
        {
            EXPECT_EQ(state.SaveState(kWorkStateText), before);
            EXPECT_EQ(main.MainChain.GetRenderedDevices().size(), devices);
            EXPECT_EQ(main.Presets.Work.WorkPresetToString(), workPreset);
            EXPECT_EQ(state.ComparePanel.CurrentIndex, 0);
            EXPECT_NE(notice.find("would have the wave designer render 65 devices"), std::string::npos)
                << notice;
        }
        else
        {
            EXPECT_TRUE(notice.empty()) << notice;
            const std::vector<PelvonarOscillator*> oscillators =
                main.MainChain.GetAllDevicesOfThisType<PelvonarOscillator>();
            ASSERT_FALSE(oscillators.empty());
            const WaveTable& table = oscillators.back()->mWaveTable;
            ASSERT_EQ(table.Waves.size(), waves);
            EXPECT_EQ(table.Waves.front()->UniqueID, sample.Id);
        }
    }
}

// A host's text that holds nothing the instrument reads is refused whole and says so, as one over
// the device bound does: a text nested deeper than any stored text (a chain nested as deep as a
// load reads nests 72 elements in a host's text, 103 with band splits between), one with long text
// beside its elements, one whose elements are none of the parts a host load reads.
// A deep chain within the bounds loads.
TEST_F(HostileState, AStateThatHoldsNothingReadableIsRefusedWholeAndSaysWhy)
{
    const std::string& saved = Saved();
    const std::string oscillator = DeviceElement(saved, "QX-OSC");
    ASSERT_FALSE(oscillator.empty());
    const size_t depth = StorageProcessor::Parser::kMaxNestingDepth;
    const std::string beside(StorageProcessor::Parser::kMaxTextBesideElements + 1, ' ');
    // Oscillators nested in each other's children as deep as a chain reads them.
    const std::string open = "<QX-OSC>";
    ASSERT_EQ(oscillator.compare(0, open.size(), open), 0);
    std::string chain = oscillator;
    for (int i = 1; i < DeviceManager::kMaxNestingDepth; ++i)
        chain = open + "<Children>" + chain + "</Children>" + oscillator.substr(open.size());

    struct Case
    {
        const char* what;
        std::string text;
        bool refused;
    };
    const Case cases[] = {
        {"children nested beyond the bound in the chain",
         ReplaceValues(saved, "QX-Devices",
                       "<QX-OSC>" + Repeat("<Children>", depth) + Repeat("</Children>", depth) + "</QX-OSC>"),
         true},
        {"elements nested beyond the bound, nothing else",
         Repeat("<a>1", depth + 1) + Repeat("</a>", depth + 1), true},
        {"long text beside the elements", beside + saved, true},
        {"long text beside a slot's elements", InsertAfterEach(saved, "<StateA>", "<", beside), true},
        {"elements none of which a host load reads", "<a><b>1</b></a><c>2</c>", true},
        {"a chain nested as deep as a chain reads", ReplaceValues(saved, "QX-Devices", chain), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PelvonarRig rig(Hosting::kUnhosted);
        ZadrixPelvonar& main = rig.Main();
        main.OnIdle();
        const std::string before = main.State.SaveState(kWorkStateText);
        Host::MemoryStream stream(Chunk(c.text));
        ASSERT_EQ(rig.plug->setState(&stream), Steinberg::kResultOk);
        std::lock_guard<std::recursive_mutex> lock(main.Mutex);
        main.ApplyPendingState();
        const std::string& notice = main.HubPtr->Notices->Text();
        if (c.refused)
        {
            EXPECT_EQ(main.State.SaveState(kWorkStateText), before);
            EXPECT_NE(notice.find("holds nothing the instrument can read"), std::string::npos) << notice;
        }
        else
        {
            EXPECT_TRUE(notice.empty()) << notice;
            EXPECT_EQ(main.MainChain.GetAllDevices().size(),
                      static_cast<size_t>(DeviceManager::kMaxNestingDepth));
        }
    }
}

// An idle pass holds the state-call guard for its whole length, a long load included. Neither the
// host's save nor its restore waits for it: the save answers with what is published, the restore
// is queued and applied after the pass.
TEST_F(HostileState, SaveAndRestoreAreAnsweredWhileAnIdlePassIsBusy)
{
    PelvonarRig rig(Hosting::kUnhosted);
    ZadrixPelvonar& main = rig.Main();
    main.OnIdle();
    const std::string before = main.StateTextForHost();
    const std::string wanted = ReplaceValues(before, "ShowGrid", "0");
    ASSERT_NE(wanted, before);

    ASSERT_TRUE(rig.plug->TryTakeStateCallGuard()); // as the idle pass in the middle of a load
    Host::MemoryStream saved;
    EXPECT_EQ(rig.plug->getState(&saved), Steinberg::kResultOk);
    Host::MemoryStream restore(Chunk(wanted));
    EXPECT_EQ(rig.plug->setState(&restore), Steinberg::kResultOk);
    rig.plug->ReleaseStateCallGuard();

    std::lock_guard<std::recursive_mutex> lock(main.Mutex);
    main.ApplyPendingState();
    EXPECT_FALSE(main.Settings.ShowGrid);
}

} // namespace
} // namespace ZADRIX::Testing
