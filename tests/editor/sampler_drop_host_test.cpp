// Audio files dragged from a file manager and let go over the editor in our host, which acts as the
// drag's source: on empty space a new sampler is added at the end of the chain with the file; on
// the selected sampler's controls the file goes into that sampler; an extension in capitals is
// taken, another kind of file is not. gtest first: the X11 headers define macros its headers use.
#include <gtest/gtest.h>

#include "../framework/x11/xvfb_server.h"
#include "../support/png_shot.h"
#include "../support/temp_folder.h"
#include "devices/samples/audio_file_builder.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace ZADRIX::test
{
namespace
{

std::string Decay(double hz, std::size_t frames)
{
    std::string data;
    for (std::size_t i = 0; i < frames; ++i)
        data += AudioFileBuilder::LE16(static_cast<std::uint16_t>(static_cast<std::int16_t>(
            std::lround(20000.0 * std::sin(2 * M_PI * hz * i / 48000.0) * std::exp(-double(i) / 8000.0)))));
    return AudioFileBuilder::Wav(1, 1, 48000, 16, data);
}

class SamplerDropHostTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { static XvfbServer server; }
    std::string Path(const char* name) const { return (temp.Path() / name).string(); }
    void SetUp() override
    {
        if (std::getenv("PELVONAR_KEEP_SHOTS")) temp.Keep();
        // A saved default sound without devices: the page starts empty.
        setenv("HOME", temp.Path().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::create_directories(temp.Path() / "Documents" / "Zadrix");
        std::ofstream(temp.Path() / "Documents" / "Zadrix" / "Pelvonar.Zadrix")
            << "<NoteEnvelope><IsOn>1</IsOn></NoteEnvelope><QX-Devices></QX-Devices>\n";
        AudioFileBuilder::WriteFile(Path("KICK.WAV"), Decay(60.0, 24000));
        AudioFileBuilder::WriteFile(Path("snare.wav"), Decay(330.0, 6000));
        AudioFileBuilder::WriteFile(Path("loop.mp3"), "ID3 not audio we read");
    }
    TempFolder temp{"pelvonar_sampler_drop"};
};

TEST_F(SamplerDropHostTest, DropsLandInSamplers)
{
    // The device page opens from the stand-in's Devices button.
    const std::string script = "wait 200; move 1065 430; wait 100; down 1065 430; up 1065 430; wait 300; "
                               "move 600 250; wait 200; shot " +
                               Path("empty.png") + "; drop 600 250 " + Path("loop.mp3") +
                               "; wait 400; shot " + Path("mp3.png") + "; drop 600 250 " + Path("KICK.WAV") +
                               "; wait 500; move 600 250; wait 300; shot " + Path("kick.png") +
                               "; drop 1060 420 " + Path("snare.wav") +
                               "; wait 500; move 600 250; wait 300; shot " + Path("snare.png");
    ASSERT_EQ(RunHostEditor(PELVONAR_HOST_EXE, PELVONAR_BUNDLE, {"--seconds", "0.2", "--script", script}), 0);
    const Shot empty(Path("empty.png")), mp3(Path("mp3.png")), kick(Path("kick.png")),
        snare(Path("snare.png"));
    for (const Shot* s : {&empty, &mp3, &kick, &snare})
        ASSERT_TRUE(s->Ok());

    // Another kind of file adds nothing.
    EXPECT_LT(mp3.Changed(empty, 0, 0, 1200, 500), 40);
    // On empty space: a sampler's tile at the start of the chain, its controls with the file's
    // name and read-outs on the right.
    EXPECT_GT(kick.Changed(empty, 20, 14, 94, 52), 600) << "the sampler's tile";
    EXPECT_GT(kick.Changed(empty, 960, 170, 1170, 290), 500) << "the sampler's rows";
    // On the selected sampler's controls: no second tile, and the sampler now holds the snare (its
    // name row changes).
    EXPECT_LT(snare.Changed(kick, 100, 14, 200, 52), 40) << "no second tile";
    EXPECT_GT(snare.Changed(kick, 965, 176, 1160, 190), 20) << "the name row";
}

} // namespace
} // namespace ZADRIX::test
