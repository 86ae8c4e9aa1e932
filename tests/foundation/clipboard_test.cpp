/*
 * Checks the clipboard layer against a fake transport installed per test. It covers how often
 * queries reach the transport, how a copy changes what queries return, and what a failed copy or a
 * missing transport leaves behind. It also covers which paths count as audio files and how file
 * paths and file URIs convert both ways. SetUp installs a fresh fake and TearDown removes it, so
 * no test sees another's transport or cached path.
 */
#include "foundation/clipboard.h"

#include "foundation/files.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

namespace ZADRIX
{
namespace
{

// Stands in for the X11 clipboard and counts how often it is read.
class FakeTransport final : public ClipboardTransport
{
  public:
    // When failPut is set nothing is stored, so the failed-copy test still finds the first path.
    bool PutFilePath(const std::string& p) override
    {
        if (failPut) return false;
        path = p;
        return true;
    }
    std::string GetFirstFilePath() override
    {
        // Counting reads lets a test tell a query answered from the cache (count unchanged) from
        // one that reached the transport.
        ++reads;
        return path;
    }
    std::string path;
    int reads = 0;
    bool failPut = false;
};

class Clipboard : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        transport = std::make_shared<FakeTransport>();
        SetClipboardTransport(transport);
    }
    void TearDown() override { SetClipboardTransport(nullptr); }
    std::shared_ptr<FakeTransport> transport;
};

TEST_F(Clipboard, QueriesReadTheTransportAtMostTwiceASecond)
{
    transport->path = "/x/kick.wav";
    EXPECT_EQ(GetClipBoardPath(), "/x/kick.wav"); // the first query reads
    EXPECT_EQ(transport->reads, 1);
    transport->path = "/x/other.wav";
    EXPECT_EQ(GetClipBoardPath(), "/x/kick.wav"); // cached
    EXPECT_EQ(transport->reads, 1);
    // 520 ms is just past the half second a read is cached, so the next query must read again and
    // sees the new path.
    std::this_thread::sleep_for(std::chrono::milliseconds(520));
    EXPECT_EQ(GetClipBoardPath(), "/x/other.wav");
    EXPECT_EQ(transport->reads, 2);
}

TEST_F(Clipboard, CopyIsSeenAtOnceWithoutReading)
{
    CopyToClipBoard("/x/dev.zdxdev");
    EXPECT_EQ(transport->path, "/x/dev.zdxdev");
    EXPECT_EQ(GetClipBoardPath(), "/x/dev.zdxdev");
    EXPECT_EQ(transport->reads, 0);
}

TEST_F(Clipboard, FailedCopyKeepsThePreviousPath)
{
    CopyToClipBoard("/x/first.zdxdev");
    transport->failPut = true;
    // The second copy is refused by the transport and the empty one cannot become a URL; both only
    // print their message, so the cached path stays the first one.
    testing::internal::CaptureStderr();
    CopyToClipBoard("/x/second.zdxdev");
    CopyToClipBoard("");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error writing file URL to pasteboard.\nError creating URL from file path.\n");
    EXPECT_EQ(GetClipBoardPath(), "/x/first.zdxdev");
}

TEST_F(Clipboard, NothingOnTheClipboardGivesAnEmptyPath)
{
    EXPECT_EQ(GetClipBoardPath(), "");
    EXPECT_FALSE(ClipBoardPathIsAudioFile());
}

TEST_F(Clipboard, AudioFileTest)
{
    struct Case
    {
        const char* path;
        bool audio;
    };
    const Case cases[] = {{"/a/KICK.WAV", true},      {"/a/kick.aiff", true},
                          {"/a/kick.aif", true}, // as the browser and a drop take it
                          {"/a/kick.AIF", true},      {"/a/kick.flac", false},
                          {"/a/kick.wav.txt", false}, {"/a/wav", false}};
    for (const Case& c : cases)
    {
        // Passing a path here puts it in place for ClipBoardPathIsAudioFile; the cases show
        // extensions match without regard to case and only at the very end.
        GetClipBoardPath(std::string(c.path));
        EXPECT_EQ(ClipBoardPathIsAudioFile(), c.audio) << c.path;
    }
}

TEST_F(Clipboard, TemporaryFileRoundTrip)
{
    const std::string dir = testing::TempDir() + "clip-" + std::to_string(::getpid());
    // The temporary file goes below XDG_RUNTIME_DIR, so a per-process folder keeps runs apart; the
    // file read back carries a newline after the text.
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    std::filesystem::create_directories(dir);
    const std::string path = CopyTempFileToClipBoard("<WaveTableStorage>1</WaveTableStorage>", ".zdxwt");
    EXPECT_EQ(GetClipBoardPath(), path);
    EXPECT_TRUE(FileHasExtension(GetClipBoardPath(), ".zdxwt"));
    EXPECT_EQ(ReadFile(GetClipBoardPath()), "<WaveTableStorage>1</WaveTableStorage>\n");
    std::filesystem::remove_all(dir);
}

TEST_F(Clipboard, WithoutATransportPathsStayInProcess)
{
    SetClipboardTransport(nullptr);
    EXPECT_EQ(GetClipBoardPath(), "");
    CopyToClipBoard("/x/wave.zdxwave");
    // With no transport a copied path is not shown at once: the query returns it only after the
    // cache period has passed.
    SetClipboardTransport(nullptr); // drops the cache, keeps nothing else
    EXPECT_EQ(GetClipBoardPath(), "");
    CopyToClipBoard("/x/wave.zdxwave");
    std::this_thread::sleep_for(std::chrono::milliseconds(520));
    EXPECT_EQ(GetClipBoardPath(), "/x/wave.zdxwave");
}

TEST(ClipboardUri, BothWays)
{
    struct Case
    {
        const char* path;
        const char* uri;
    };
    const Case cases[] = {
        {"/home/u/kick.wav", "file:///home/u/kick.wav"},
        {"/tmp/a b#%.zdxdev", "file:///tmp/a%20b%23%25.zdxdev"},
        {"/t/\xC3\xA9", "file:///t/%C3%A9"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(FilePathToUri(c.path), c.uri);
        EXPECT_EQ(UriToFilePath(c.uri), c.path);
    }
    EXPECT_EQ(FilePathToUri("relative"), "");
    // The scheme matches without regard to case, localhost counts as this machine, and an escaped
    // slash decodes into the path.
    EXPECT_EQ(UriToFilePath("FILE://localhost/a%2Fb"), "/a/b");
    for (const char* bad : {"http://x/a", "file://otherhost/a", "file:///a%2", "file:///a%zz",
                            "file:///a%00b", "file://", "", "file:"})
        EXPECT_EQ(UriToFilePath(bad), "") << bad;
    EXPECT_EQ(FirstFilePathOfUriList("# copied\r\nhttp://x/y\r\nfile:///a/b.wav\r\nfile:///c\r\n"),
              "/a/b.wav");
    EXPECT_EQ(FirstFilePathOfUriList("https://example.invalid/\n"), "");
}

} // namespace
} // namespace ZADRIX
