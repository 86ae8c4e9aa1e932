#include <gtest/gtest.h>

#include <vector>

#include "theme/zadrix_color.h"

namespace ZADRIX
{
namespace
{

TEST(ZadrixColor, NewColourIsOpaqueBlackAt45Degrees)
{
    ZadrixColor c;
    EXPECT_EQ(c.NStops(), 1);
    EXPECT_EQ(c.FirstColor(), IColor(255, 0, 0, 0));
    EXPECT_FLOAT_EQ(c.Angle, 45.f);
    EXPECT_EQ(c.Alias, nullptr);
    EXPECT_FLOAT_EQ(c.Blend.mWeight, 1.f);
    EXPECT_TRUE(c.Name.empty());
}

TEST(ZadrixColor, ResolvingFollowsTheChainAndShortensIt)
{
    ZadrixColor a, b, c(IColor(255, 1, 2, 3));
    a.Alias = &b;
    b.Alias = &c;
    EXPECT_EQ(&a.Resolve(), &c);
    EXPECT_EQ(a.Alias, &c);

    ZadrixColor lone;
    EXPECT_EQ(&lone.Resolve(), &lone);
    EXPECT_EQ(&lone.Resolve(), &lone); // linked to itself, still itself
}

TEST(ZadrixColor, ResolvingStopsAfter101Links)
{
    std::vector<ZadrixColor> chain(120);
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        chain[i].Alias = &chain[i + 1];
    EXPECT_EQ(&chain[0].Resolve(), &chain[101]);
}

TEST(ZadrixColor, SetIPatternWritesTheEndOfTheChain)
{
    ZadrixColor a(IColor(255, 10, 10, 10)), palette(IColor(255, 20, 20, 20));
    a.Alias = &palette;
    a.SetIPattern(IPattern(IColor(255, 0, 0, 255)));
    EXPECT_EQ(palette.FirstColor(), IColor(255, 0, 0, 255));
    EXPECT_EQ(a.FirstColor(), IColor(255, 10, 10, 10));
}

TEST(ZadrixColor, CopyOfAResolvedColourIsItsOwn)
{
    // A resolved colour links to itself; its copy must not link back to the
    // original, which may be gone (a temporary, a moved vector element).
    std::vector<ZadrixColor> colors{ZadrixColor(IColor(255, 9, 9, 9))};
    colors[0].Resolve();
    ZadrixColor copy = colors[0];
    colors.clear();
    EXPECT_EQ(&copy.Resolve(), &copy);
    EXPECT_EQ(copy.FirstColor(), IColor(255, 9, 9, 9));

    ZadrixColor palette, follower;
    follower.Alias = &palette;
    ZadrixColor followerCopy = follower; // a real link is kept
    EXPECT_EQ(&followerCopy.Resolve(), &palette);
}

} // namespace
} // namespace ZADRIX
