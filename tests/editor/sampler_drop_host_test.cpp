// The sampler in our host: the folder button's browser loads a clicked file, a drag on the sample's
// body moves it, and audio files dragged from a file manager and let go over the editor, with our
// host as the drag's source: on empty space a new sampler is added at the end of the chain with the file; on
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
    // The device page opened, the kick dropped on empty space (a new sampler), a shot of that.
    std::string WithKickSampler(const char* shot) const
    {
        return "wait 200; move 1065 430; wait 100; down 1065 430; up 1065 430; wait 300; drop 600 250 " +
               Path("KICK.WAV") + "; wait 800; move 600 250; wait 300; shot " + Path(shot) + "; ";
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

TEST_F(SamplerDropHostTest, TheFolderButtonsBrowserLoadsAClickedFile)
{
    // The browser opens on the documents folder, where the two files lie.
    std::filesystem::create_directories(temp.Path() / "Documents");
    std::filesystem::copy_file(Path("snare.wav"), temp.Path() / "Documents" / "snare.wav");
    std::filesystem::copy_file(Path("KICK.WAV"), temp.Path() / "Documents" / "KICK.WAV");
    const std::string script =
        WithKickSampler("closed.png") +
        "move 1015 317; down 1015 317; up 1015 317; wait 3000; move 200 300; wait 500; shot " +
        Path("open.png") + "; move 88 258; down 88 258; up 88 258; wait 1500; move 600 250; wait 500; shot " +
        Path("loaded.png");
    ASSERT_EQ(RunHostEditor(PELVONAR_HOST_EXE, PELVONAR_BUNDLE, {"--seconds", "0.2", "--script", script}), 0);
    const Shot closed(Path("closed.png")), open(Path("open.png")), loaded(Path("loaded.png"));
    for (const Shot* s : {&closed, &open, &loaded})
        ASSERT_TRUE(s->Ok());
    // The side panel covers the page's left part with the browser's rows.
    EXPECT_GT(open.Changed(closed, 40, 160, 420, 280), 2000) << "the browser";
    // A click on a file row loads it: the name row shows the snare.
    EXPECT_GT(loaded.Changed(open, 965, 176, 1160, 190), 20) << "the name row";
    EXPECT_LT(loaded.Changed(open, 1080, 14, 1180, 46), 40) << "nothing else moved";
}

TEST_F(SamplerDropHostTest, DraggingTheSampleBodyMovesItOnTheWorkArea)
{
    const std::string script =
        WithKickSampler("before.png") +
        "move 300 380; down 300 380; drag 350 380; drag 450 380; up 450 380; wait 1000; "
        "move 600 150; wait 300; shot " +
        Path("after.png");
    ASSERT_EQ(RunHostEditor(PELVONAR_HOST_EXE, PELVONAR_BUNDLE, {"--seconds", "0.2", "--script", script}), 0);
    const Shot before(Path("before.png")), after(Path("after.png"));
    ASSERT_TRUE(before.Ok() && after.Ok());
    // The Start and End rows read the moved placement; the placement's left edge is drawn further right.
    EXPECT_GT(after.Changed(before, 975, 218, 1160, 248), 20) << "the Start and End rows";
    EXPECT_GT(after.Changed(before, 44, 100, 300, 490), 20) << "the left edge";
}

} // namespace
} // namespace ZADRIX::test
