/*
 * Checks the text helpers against fixed inputs. The UTF-8 conversion runs through a table of byte
 * fixtures. The replace, contains, split and between helpers use direct expectations. Path
 * extraction runs against real files in a temporary folder. Table-driven tests stream each case's
 * label into the failure message so a failing row can be identified. The path test writes its
 * files before calling the extractor, because paths absent from disk are expected to be dropped.
 */
#include "foundation/text_utils.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ZADRIX
{
namespace
{

// Builds a string from raw byte values so fixtures can hold high or zero bytes without
// escape-sequence pitfalls; each value is narrowed to char.
std::string Bytes(std::initializer_list<unsigned> bytes)
{
    std::string s;
    for (unsigned b : bytes)
        s += static_cast<char>(b);
    return s;
}

// Expected output for input the converter cannot decode; the surrogate cases expect three copies
// for one bad unit.
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(ToUTF8, ByteFixtures)
{
    struct Case
    {
        const char* what;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"plain ascii", "Kick 1", "Kick 1"},
        {"utf16le with surrogate pair", Bytes({0xFF, 0xFE, 0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE}),
         std::string("A") + Bytes({0xF0, 0x9F, 0x98, 0x80})},
        {"utf16be", Bytes({0xFE, 0xFF, 0x00, 0x41}), "A"},
        {"utf16be two byte char", Bytes({0xFE, 0xFF, 0x00, 0xE9, 0x20, 0xAC}), "\xC3\xA9\xE2\x82\xAC"},
        {"utf8 mark", Bytes({0xEF, 0xBB, 0xBF, 0x41}), "A"},
        {"utf8 mark alone kept", Bytes({0xEF, 0xBB, 0xBF}), Bytes({0xEF, 0xBB, 0xBF})},
        {"decomposed to composed", "e\xCC\x81", "\xC3\xA9"},
        {"utf16le decomposed", Bytes({0xFF, 0xFE, 0x65, 0x00, 0x01, 0x03}), "\xC3\xA9"},
        {"utf16le odd byte dropped", Bytes({0xFF, 0xFE, 0x41, 0x00, 0x42}), "A"},
        {"utf16le lone high surrogate at end", Bytes({0xFF, 0xFE, 0x41, 0x00, 0x3D, 0xD8}),
         std::string("A") + kReplacement + kReplacement + kReplacement},
        {"utf16le lone low surrogate", Bytes({0xFF, 0xFE, 0x00, 0xDC, 0x42, 0x00}),
         kReplacement + kReplacement + kReplacement + "B"},
        {"invalid utf8 byte", Bytes({0x61, 0xFF, 0x62}), std::string("a") + kReplacement + "b"},
        {"truncated utf8 sequence", Bytes({0x61, 0xE2, 0x82}), std::string("a") + kReplacement},
        {"embedded nul kept", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"mark only utf16", Bytes({0xFF, 0xFE}), "\xEF\xBB\xBF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToUTF8(c.in), c.out) << c.what;
}

TEST(TextUtils, StringReplace)
{
    // Each match is replaced once and scanning resumes past the inserted text, so three bytes
    // become six rather than looping.
    EXPECT_EQ(StringReplace("aaa", "a", "aa"), "aaaaaa");
    // An empty pattern leaves the input unchanged instead of inserting between characters.
    EXPECT_EQ(StringReplace("abc", "", "x"), "abc");
    EXPECT_EQ(StringReplace("1,5|2,5", ",", "."), "1.5|2.5");
    // A9 is the second byte of U+00E9: never replaced inside the character.
    EXPECT_EQ(StringReplace("\xC3\xA9", "\xA9", "x"), "\xC3\xA9");
}

TEST(TextUtils, StringContains)
{
    EXPECT_TRUE(StringContains("F#4", "#", 0));
    // The third argument is a start offset: searching from 2 misses the '#' at index 1.
    EXPECT_FALSE(StringContains("F#4", "#", 2));
    EXPECT_FALSE(StringContains("F4", "#", 0));
    // An empty needle counts as found.
    EXPECT_TRUE(StringContains("F4", "", 0));
}

TEST(TextUtils, SeperateString)
{
    struct Case
    {
        const char* text;
        const char* delimiter;
        std::vector<std::string> pieces;
    };
    // Empty pieces are dropped, and text without the delimiter, or an empty delimiter, yields an
    // empty list rather than the whole text.
    const Case cases[] = {
        {"abc", "|", {}},
        {"a|b", "|", {"a", "b"}},
        {"|||", "|", {}},
        {"a|||b", "|", {"a", "b"}},
        {"a||b|", "|", {"a", "b"}},
        {"|x", "|", {"x"}},
        {"1 / 4", " / ", {"1", "4"}},
        {"abc", "", {}},
        {"", "|", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SeperateString(c.text, c.delimiter), c.pieces) << c.text;
}

TEST(TextUtils, GetStringBetween)
{
    EXPECT_EQ(GetStringBetween("<A>4|1</A>", "<A>", "</A>"), "4|1");
    // The closing marker must follow the opening one, so a closing marker that comes first gives
    // an empty result.
    EXPECT_EQ(GetStringBetween("</A>x<A>", "<A>", "</A>"), "");
    EXPECT_EQ(GetStringBetween("abc", "", "c"), "ab");
    EXPECT_EQ(GetStringBetween("abc", "a", ""), "");
    EXPECT_EQ(GetStringBetween("abc", "z", "c"), "");
}

TEST(TextUtils, GetFilePathsFromText)
{
    namespace fs = std::filesystem;
    const test::TempFolder temp("pelvonar-paths");
    const fs::path dir = temp.Path();
    fs::create_directories(dir / "with space");
    const fs::path a = dir / "a.wav";
    const fs::path b = dir / "with space" / "b.wav";
    std::ofstream(a) << "x";
    std::ofstream(b) << "x";

    // Paths are split on line breaks and may contain spaces.
    EXPECT_EQ(GetFilePathsFromText(a.string() + "\n" + b.string()), (std::vector<fs::path>{a, b}));
    // Trailing spaces and the carriage return are trimmed before the path is checked.
    EXPECT_EQ(GetFilePathsFromText(b.string() + "   \r\n"), (std::vector<fs::path>{b}));
    EXPECT_EQ(GetFilePathsFromText(std::string("<x>") + a.string() + "</x>"), (std::vector<fs::path>{a}));
    // A tag around a path is tolerated, but a plain character prefix makes it unmatched.
    EXPECT_TRUE(GetFilePathsFromText(std::string("x") + a.string()).empty());
    EXPECT_TRUE(GetFilePathsFromText((dir / "missing.wav").string()).empty());
    // Text that names a missing file, or treats a file as a folder, yields nothing.
    EXPECT_TRUE(GetFilePathsFromText(a.string() + "/not-a-dir").empty());
}

} // namespace
} // namespace ZADRIX
