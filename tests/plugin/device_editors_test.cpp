// A device's editor (its frame, its lanes' editors and the type's own planes) is built the first
// time the editor needs it: a state restored with the window closed builds none, opening the window
// builds every one, and what a device stores and renders is the same whether its editor was built,
// never built, or built before the device was read.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "devices/chain/device_frame_editor.h"
#include "presets/factory_presets.h"
#include "support/pelvonar_rig.h"
#include "support/temp_folder.h"

namespace ZADRIX::Testing
{
namespace
{

// What a chain stores and renders: its text and one render of it, record and tail.
struct ChainResult
{
    std::string Text;
    std::vector<double> Left, Right;
};

ChainResult Result(DeviceManager& chain)
{
    chain.TerminateProcessThread();
    ChainResult result{chain.DevicesToString(), {}, {}};
    chain.SaveDeviceStates();
    EXPECT_TRUE(chain.mProcessor.mEngine.Render(&chain, chain.mRecordLength));
    result.Left = chain.mProcessor.mEngine.mRenderL;
    result.Right = chain.mProcessor.mEngine.mRenderR;
    return result;
}

// The equaliser keeps the views of its band editor (zoom and scroll of its two axes) in its text;
// they follow that editor's size each time the window lays it out, whenever it was built.
std::string WithoutEqualiserViews(const std::string& text)
{
    return std::regex_replace(text, std::regex("<(G?DPB)>.*?</\\1>"), "");
}

void ExpectSame(const ChainResult& a, const ChainResult& b)
{
    EXPECT_EQ(WithoutEqualiserViews(a.Text), WithoutEqualiserViews(b.Text));
    EXPECT_TRUE(a.Left == b.Left && a.Right == b.Right) << "the renders differ";
}

// Whether any device of the chain (those of sub-chains that are not current too) has built a
// plane of its editor.
bool AnyEditorBuilt(const DeviceManager& chain)
{
    for (const PelvonarDevice* device : chain.GetRenderedDevices())
    {
        if (device->mFrame) return true;
        for (const auto& lane : device->mDeviceAutomations)
            if (lane && lane->mEditor) return true;
    }
    return false;
}

bool EveryEditorBuilt(const DeviceManager& chain)
{
    for (const PelvonarDevice* device : chain.GetRenderedDevices())
    {
        if (!device->mFrame) return false;
        for (const auto& lane : device->mDeviceAutomations)
            if (lane && !lane->mEditor) return false;
    }
    return true;
}

std::string FactoryPreset(const std::string& name)
{
    for (std::size_t i = 0; i < kFactoryPresetTable.size(); ++i)
        if (name == kFactoryPresetTable[i].Name) return std::string(FactoryPresetDocument(i));
    ADD_FAILURE() << "no factory preset " << name;
    return {};
}

// A band split whose two bands each hold a device, a tool, and a sampler without a sample, each
// with its id, as a work state of their own.
std::string BandsToolAndSampler()
{
    const std::string id = "<DeviceID>7e0000000000000";
    return "<NoteEnvelope><IsOn>1</IsOn></NoteEnvelope><QX-Devices>"
           "<QX-MB><Children><QX-ENV>" +
           id +
           "1</DeviceID></QX-ENV><CurrentSubChain>0</CurrentSubChain><SubChain><Index>1</Index><QX-SAT>" +
           id + "2</DeviceID></QX-SAT></SubChain></Children>" + id +
           "3</DeviceID></QX-MB><QX-TOOL><IsSelected>1</IsSelected>" + id +
           "4</DeviceID></QX-TOOL><QX-SMPLR>" + id + "5</DeviceID></QX-SMPLR></QX-Devices>";
}

struct DeviceEditors : ::testing::Test
{
    DeviceEditors()
    {
        setenv("HOME", home.Path().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }

    // An instance with its initial sound, then the state loaded as a preset is.
    static void Load(PelvonarRig& rig, const std::string& state)
    {
        ZadrixPelvonar& main = rig.Main();
        ASSERT_TRUE(rig.SettleMainChain());
        std::lock_guard<std::recursive_mutex> lock(main.Mutex);
        main.State.LoadState(state, kPresetLoad, InstrumentState::LoadTiming::Now, false);
    }

    test::TempFolder home{"pelvonar_device_editors"};
};

// The sounds between them hold a device of every type the main chain takes: the factory presets
// "Letter" (oscillator, envelope, clipper, distortion, filter), "RedBlue" (saturator, room),
// "acoustic 01" (equaliser, sampler with its sample) and "rumb 07" (pitch, disperser), and a text
// with a band split, a tool and a sampler without a sample.
TEST_F(DeviceEditors, StoredTextAndRenderDoNotDependOnWhetherOrWhenTheEditorWasBuilt)
{
    const std::vector<std::pair<std::string, std::string>> sounds{
        {"Letter", FactoryPreset("Letter")},
        {"RedBlue", FactoryPreset("RedBlue")},
        {"acoustic 01", FactoryPreset("acoustic 01")},
        {"rumb 07", FactoryPreset("rumb 07")},
        {"bands, tool and sampler", BandsToolAndSampler()},
    };
    for (const auto& [name, state] : sounds)
    {
        SCOPED_TRACE(name);
        // Read with the window closed, then shown.
        PelvonarRig closed(Hosting::kUnhosted);
        Load(closed, state);
        DeviceManager& chain = closed.Main().MainChain;
        EXPECT_FALSE(AnyEditorBuilt(chain));
        const ChainResult never = Result(chain);
        const std::unique_ptr<IGraphics> g = OpenMainWindow(closed);
        EXPECT_TRUE(EveryEditorBuilt(chain));
        ExpectSame(never, Result(chain));

        // Read with the window open: each device builds its editor before it reads its element.
        PelvonarRig open(Hosting::kUnhosted);
        const std::unique_ptr<IGraphics> shown = OpenMainWindow(open);
        Load(open, state);
        EXPECT_TRUE(EveryEditorBuilt(open.Main().MainChain));
        ExpectSame(never, Result(open.Main().MainChain));
    }
}

// The wave designer's chain (wave design, equaliser, wave select) the same way: read with its
// editor unbuilt, then built.
TEST_F(DeviceEditors, TheWaveDesignersDevicesToo)
{
    PelvonarRig rig(Hosting::kUnhosted);
    ASSERT_TRUE(rig.SettleMainChain());
    DeviceManager& designer = rig.Main().WaveDesignerChain;
    std::lock_guard<std::recursive_mutex> lock(rig.Main().Mutex);
    const std::string& text = DeviceManager::DistortionDesignerChainText();
    const StorageProcessor::StorageItem root(text, "");
    designer.StringToDevices(text, root.GetSIByTag("QX-Devices", false));
    ASSERT_EQ(designer.GetAllDevices().size(), 3u);
    EXPECT_FALSE(AnyEditorBuilt(designer));
    const ChainResult never = Result(designer);
    for (PelvonarDevice* device : designer.GetAllDevices())
        EXPECT_NE(device->EditorFrame(), nullptr);
    EXPECT_TRUE(EveryEditorBuilt(designer));
    ExpectSame(never, Result(designer));
}

} // namespace
} // namespace ZADRIX::Testing
