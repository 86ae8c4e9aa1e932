/*
 * Checks that both display forms of a path follow the disk. An existing folder shows its last name
 * as the short form and its path with one trailing slash as the full form, whether or not the
 * slash was given. A file, a missing folder, the root and an empty string come back as given, and
 * so does a folder once it has been removed.
 */
#include "browser/path_display.h"

#include "browser_fixture.h"

namespace ZADRIX::test
{
namespace
{

using PathDisplay = TempFolder;

TEST_F(PathDisplay, ShortAndFullFormsFollowTheDisk)
{
    const fs::path kicks = Folder("Data/Kicks");
    const fs::path boom = File("Data/Kicks/boom.wav");
    const std::string k = kicks.string();
    struct Case
    {
        std::string path, shortForm, fullForm;
    } cases[] = {
        {"/", "/", "/"},
        {k, "Kicks", k + "/"},
        {k + "/", "Kicks", k + "/"},
        {boom.string(), boom.string(), boom.string()},
        {(dir / "Data/Gone").string(), (dir / "Data/Gone").string(), (dir / "Data/Gone").string()},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PathDisplayShortForm(c.path), c.shortForm) << c.path;
        EXPECT_EQ(PathDisplayFull(c.path), c.fullForm) << c.path;
    }

    // The same folder shows its whole path once it is gone.
    fs::remove_all(kicks);
    EXPECT_EQ(PathDisplayShortForm(k), k);
    EXPECT_EQ(PathDisplayFull(k), k);
}

} // namespace
} // namespace ZADRIX::test
