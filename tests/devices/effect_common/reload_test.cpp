// A stored chain of every effect device, in series after a source, reloads to the same sound.

#include <gtest/gtest.h>

#include "devices/effect_common/every_effect.h"

namespace ZADRIX::test
{
namespace
{

TEST(EffectChains, AStoredChainReloadsToTheSameSound)
{
    std::string text;
    Stereo first;
    {
        EveryEffect chain;
        chain.Build();
        chain.Play(Sine(150.0, 48000.0, static_cast<std::size_t>(chain.Length()), 0.8));
        first = chain.Render();
        text = chain.main.DevicesToString();
    }
    ASSERT_TRUE(AllFinite(first.L) && AllFinite(first.R));
    ASSERT_GT(Peak(first.L), 0.0);

    EveryEffect loaded;
    const StorageProcessor::StorageItem root(text, "");
    loaded.main.StringToDevices(text, root.GetSIByTag("QX-Devices", false));
    ASSERT_EQ(loaded.main.GetAllDevices().size(), 9u);
    loaded.Play(Sine(150.0, 48000.0, static_cast<std::size_t>(loaded.Length()), 0.8));
    const Stereo again = loaded.Render();
    EXPECT_EQ(again.L, first.L);
    EXPECT_EQ(again.R, first.R);
    EXPECT_EQ(loaded.main.DevicesToString(), text);
}

} // namespace
} // namespace ZADRIX::test
