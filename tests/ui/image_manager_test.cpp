/*
 * ImageManager hands out one Image entry per name and reads the file only when the entry is first
 * drawn. DropLoaded followed by closing the editor releases the loaded data but keeps the entry,
 * so the same Image pointer draws again in the next opened editor.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "headless_editor.h"
#include "support/temp_folder.h"
#include "ui/image_manager.h"

namespace ZADRIX::test
{
namespace
{

TEST(ImageManagerTest, EqualNamesShareOneImage)
{
    ImageManager images;
    // Two separate string buffers with the same text, so sharing must come from comparing the
    // names, not the pointers.
    const std::string a = "b_paste.svg", b = "b_paste.svg";
    ImageManager::Image* first = images.Load(a.c_str(), false);
    EXPECT_EQ(images.Load(b.c_str(), false), first);
    EXPECT_NE(images.Load("other.svg", false), first);
    EXPECT_EQ(images.Images.size(), 2u);
    // Load only records the name; nothing is read until a draw.
    EXPECT_FALSE(first->IsLoaded());
}

TEST(ImageManagerTest, ImageDroppedAtEditorCloseDrawsAgainInTheNextEditor)
{
    const TempFolder temp("pelvonar_images");
    const std::filesystem::path dir = temp.Path();
    std::ofstream(dir / "square.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                                      << R"(<rect width="10" height="10" fill="#ff0000"/></svg>)";
    HeadlessEditor editor;
    ImageManager images;
    ImageManager::Image* image = images.Load("square.svg", false);
    // The second pass shows that an entry released at close loads again through a newly created
    // graphics object.
    for (int opening = 0; opening < 2; ++opening)
    {
        IGraphics& g = editor.Open();
        // Each Open creates a new graphics object, so the resource path is added again on every
        // pass.
        g.AddResourcePath(dir.string());
        g.AttachControl(new FuncControl(IRECT(0, 0, 100, 100), [&](IGraphics& gg, const IRECT& r)
                                        { image->Draw(gg, r, nullptr, 1.f, 0.5f, 0.5f, false); }));
        editor.Frame();
        EXPECT_TRUE(image->IsLoaded());
        EXPECT_EQ(image->GetBounds(g), IRECT(0, 0, 10, 10));
        EXPECT_EQ(editor.Pixel(50, 50), IColor(255, 255, 0, 0));
        images.DropLoaded();
        editor.Close();
        // The check comes after Close, so it covers DropLoaded and closing the editor together.
        EXPECT_FALSE(image->IsLoaded());
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace ZADRIX::test
