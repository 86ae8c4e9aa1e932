/*
 * Checks that a .vst3 bundle's Resources folder is derived from a module path inside its
 * Contents/<arch>/ layout, and that any other path gives an empty folder. It also checks that
 * resource lookup fails for empty, dot, parent-relative and subfolder names, and fails when the
 * program is not inside a bundle.
 */
#include "framework/shell/bundle_resources.h"

#include <gtest/gtest.h>

namespace ZADRIX
{
namespace
{

TEST(BundleResources, FolderFollowsFromTheModulePath)
{
    struct Case
    {
        const char* module;
        const char* folder;
    };
    const Case cases[] = {
        {"/home/u/.vst3/Pelvonar.vst3/Contents/x86_64-linux/Pelvonar.so",
         "/home/u/.vst3/Pelvonar.vst3/Contents/Resources"},
        {"/usr/lib/libfoo.so", ""},
        {"/x/Pelvonar/Contents/x86_64-linux/Pelvonar.so", ""}, // not a .vst3 bundle
        {"Pelvonar.so", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResourceFolderForModule(c.module), c.folder) << c.module;
}

TEST(BundleResources, OnlyPlainFileNamesAreLookedUp)
{
    std::string path = "unchanged";
    for (const char* name : {"", ".", "..", "../secret", "fonts/Roboto-Regular.ttf"})
        EXPECT_FALSE(LocateBundleResource(name, path)) << name;
    // A test program is not inside a bundle.
    EXPECT_EQ(GetBundleResourceFolder(), "");
    EXPECT_FALSE(LocateBundleResource("Roboto-Regular.ttf", path));
    // A failed lookup leaves the output string as it was, so a caller's prior value survives.
    EXPECT_EQ(path, "unchanged");
}

} // namespace
} // namespace ZADRIX
