// The sampler on the main window in our host: the folder button's browser loads a clicked file, a
// drag on the sample's body moves it, and audio files dragged from a file manager and let go over
// the editor, with our host as the drag's source: on the work area a new sampler is added at the
// end of the chain with the file; on the selected sampler's controls the file goes into that
// sampler; an extension in capitals is taken, another kind of file is not. gtest first: the X11
// headers define macros its headers use as names.
#include <gtest/gtest.h>

#include "../support/host_editor_fixture.h"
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

class SamplerDropHostTest : public HostEditorTest
{
  protected:
    void SetUp() override
    {
        HostEditorTest::SetUp();
        // A saved default sound without devices: the chain starts empty.
        StartWith("<NoteEnvelope><IsOn>1</IsOn></NoteEnvelope><QX-Devices></QX-Devices>");
        AudioFileBuilder::WriteFile(Path("KICK.WAV"), Decay(60.0, 24000));
        AudioFileBuilder::WriteFile(Path("snare.wav"), Decay(330.0, 6000));
        AudioFileBuilder::WriteFile(Path("loop.mp3"), "ID3 not audio we read");
    }
    // The kick dropped on the work area (a new sampler), the range selector the drop opens closed
    // with its close button, a shot of that.
    std::string WithKickSampler(const char* shot) const
    {
        return "wait 600; drop 600 250 " + Path("KICK.WAV") + "; wait 800" + Click(584, 415) +
               "; move 600 250; wait 300; shot " + Path(shot) + "; ";
    }
};

TEST_F(SamplerDropHostTest, DropsLandInSamplers)
{
    const std::string script =
        "wait 600; move 600 250; wait 300; shot " + Path("empty.png") + "; drop 600 250 " + Path("loop.mp3") +
        "; wait 400; shot " + Path("mp3.png") + "; drop 600 250 " + Path("KICK.WAV") +
        "; wait 500; move 600 250; wait 300; shot " + Path("kick.png") + "; drop 60 240 " +
        Path("snare.wav") + "; wait 500; move 600 250; wait 300; shot " + Path("snare.png");
    ASSERT_EQ(RunHost({"--seconds", "0.2", "--script", script}), 0);
    const Shot empty(Path("empty.png")), mp3(Path("mp3.png")), kick(Path("kick.png")),
        snare(Path("snare.png"));
    for (const Shot* s : {&empty, &mp3, &kick, &snare})
        ASSERT_TRUE(s->Ok());

    // Another kind of file adds nothing.
    EXPECT_LT(mp3.Changed(empty, 0, 0, 1200, 500), 40);
    // On the work area: a sampler's tile at the start of the chain along the top, its controls with
    // the file's name and read-outs in the menu on the left.
    EXPECT_GT(kick.Changed(empty, 137, 14, 209, 52), 600) << "the sampler's tile";
    EXPECT_GT(kick.Changed(empty, 14, 170, 118, 290), 500) << "the sampler's rows";
    // On the selected sampler's controls: no second tile, and the sampler now holds the snare (its
    // name row changes).
    EXPECT_LT(snare.Changed(kick, 222, 14, 292, 52), 40) << "no second tile";
    EXPECT_GT(snare.Changed(kick, 20, 179, 110, 192), 20) << "the name row";
}

TEST_F(SamplerDropHostTest, TheFolderButtonsBrowserLoadsAClickedFile)
{
    // The browser opens on the documents folder, where the two files lie.
    std::filesystem::create_directories(temp.Path() / "Documents");
    std::filesystem::copy_file(Path("snare.wav"), temp.Path() / "Documents" / "snare.wav");
    std::filesystem::copy_file(Path("KICK.WAV"), temp.Path() / "Documents" / "KICK.WAV");
    const std::string script =
        WithKickSampler("closed.png") +
        "move 43 319; down 43 319; up 43 319; wait 3000; move 600 300; wait 500; shot " + Path("open.png") +
        "; move 320 202; down 320 202; up 320 202; wait 1500; move 600 250; wait 500; shot " +
        Path("loaded.png");
    ASSERT_EQ(RunHost({"--seconds", "0.2", "--script", script}), 0);
    const Shot closed(Path("closed.png")), open(Path("open.png")), loaded(Path("loaded.png"));
    for (const Shot* s : {&closed, &open, &loaded})
        ASSERT_TRUE(s->Ok());
    // The side panel beside the menu holds the browser's rows (the snare's is the third, under the
    // documents' own folder and the kick).
    EXPECT_GT(open.Changed(closed, 130, 90, 395, 200), 2000) << "the browser";
    // A click on a file row loads it: the name row shows the snare.
    EXPECT_GT(loaded.Changed(open, 20, 179, 110, 192), 20) << "the name row";
    EXPECT_LT(loaded.Changed(open, 1050, 10, 1190, 52), 40) << "nothing else moved";
}

TEST_F(SamplerDropHostTest, DraggingTheSampleBodyMovesItOnTheWorkArea)
{
    const std::string script =
        WithKickSampler("before.png") +
        "move 600 380; down 600 380; drag 650 380; drag 750 380; up 750 380; wait 1000; "
        "move 600 150; wait 300; shot " +
        Path("after.png");
    ASSERT_EQ(RunHost({"--seconds", "0.2", "--script", script}), 0);
    const Shot before(Path("before.png")), after(Path("after.png"));
    ASSERT_TRUE(before.Ok() && after.Ok());
    // The new sampler was selected for the first time: its own oscillogram shows, bright green.
    EXPECT_GT(before.MaxGreen(300, 100, 1100, 450), 150) << "the sampler's oscillogram";
    // The Start and End rows read the moved placement; the placement's left edge is drawn further right.
    EXPECT_GT(after.Changed(before, 22, 220, 110, 250), 20) << "the Start and End rows";
    EXPECT_GT(after.Changed(before, 150, 280, 400, 490), 20) << "the left edge";
}

} // namespace
} // namespace ZADRIX::test
