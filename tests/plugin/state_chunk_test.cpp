// The instrument's state through the host's state calls: the chunk's layout, and a restore that
// brings back the same sound, the same slots and the same options, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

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
        SetDevices(first.MainChain, "<QX-SAT><Mark>a</Mark></QX-SAT>");
        first.State.AddUndoState(nullptr);
        first.State.CopyToCompareSlot(2);
        first.State.SelectCompareSlot(2);
        SetDevices(first.MainChain, "<QX-CLIP><Mark>c</Mark></QX-CLIP>");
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
        EXPECT_EQ(devices.rfind("<QX-Devices><QX-CLIP>", 0), 0u) << devices;
        EXPECT_NE(devices.find("<Mark>c</Mark>"), std::string::npos) << devices;
        EXPECT_FALSE(second.Settings.ShowGrid);
    }
    std::vector<uint8_t> again;
    ASSERT_EQ(b.host->GetState(again), Steinberg::kResultOk);
    EXPECT_EQ(again, bytes);
}

} // namespace
} // namespace ZADRIX::Testing
