/*
 * Tests the text form of BezierChain: writing with PointChainToString and reading back with
 * StringToPointChain, or with StorageItemToPointChain from inside a larger parsed text. Most reads
 * go through ThroughOwner, which wraps the text in an owner's storage element and extracts it
 * again, so the chain sees the value an owner would hand back. The cases cover exact default
 * output, lossless round trips, defaults for missing fields and repair of malformed input. They
 * also cover the stored data length derived through a DataPixelBridge and its timing source, peak
 * scaling, selection restoration, where the scale is read, the stored point cap and a load hook
 * that replaces the points.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "curves/bezier_chain.h"
#include "curves/data_pixel_bridge.h"
#include "foundation/storage.h"

namespace ZADRIX
{
namespace
{

using SP = BezierChain::SplinePoint;

// Owners store a chain as the value of their own "BezierChain" element and pass that
// value back; the tests go the same way.
std::string ThroughOwner(const std::string& chainText)
{
    // The chain text becomes the value of a "BezierChain" element inside "Device", and the parse
    // then pulls that value back out rather than passing the raw text on.
    const std::string owner = MakeStorageString("Device", MakeStorageString("BezierChain", chainText));
    const StorageProcessor::StorageItem root(owner, "");
    const auto* device = root.GetSIByTag("Device", false);
    // If no Device element is found, an empty string comes back, so a failed lookup shows up as a
    // chain loaded from empty text.
    return device ? device->GetVal(owner, "BezierChain") : std::string();
}

// An instance's transport follower as a bridge borrows it: the rate its samples are at.
struct FollowerAt final : HostTimingSource
{
    explicit FollowerAt(double rate) : Rate(rate) {}
    // Reports Rate as the sample rate with a second field of 0.0; tests change Rate after the
    // bridge holds a pointer to see the written length follow it.
    HostTiming Timing() const noexcept override { return {Rate, 0.0}; }
    double Rate;
};

TEST(BezierChainText, DefaultChainIsWrittenExactly)
{
    BezierChain chain;
    // With these arguments the chain holds the two end points expected below: x 0 and 1 at y 0.5,
    // fixed in x, not deletable.
    chain.SetFixedStartAndEndPoint(true, false, true, false, false);
    const std::string point0 =
        "<splinepoint><xperc>0</xperc><yperc>0.5</yperc><bxp>0.5</bxp><byp>0.5</byp>"
        "<fixedx>1</fixedx><fixedy>0</fixedy><deleteable>0</deleteable><smooth>0</smooth>"
        "</splinepoint>";
    const std::string point1 =
        "<splinepoint><xperc>1</xperc><yperc>0.5</yperc><bxp>0.5</bxp><byp>0.5</byp>"
        "<fixedx>1</fixedx><fixedy>0</fixedy><deleteable>0</deleteable><smooth>0</smooth>"
        "</splinepoint>";
    // DPBDataSizeMs is -1 because the chain has no bridge, so no length can be derived.
    EXPECT_EQ(chain.PointChainToString(), "<PointChain><Settings><LogScale>0</LogScale></Settings>"
                                          "<DPBDataSizeMs>-1</DPBDataSizeMs>" +
                                              point0 + point1 + "</PointChain>");
}

TEST(BezierChainText, RoundTripKeepsEveryStoredValue)
{
    BezierChain source;
    source.Settings.LogScale = true;
    source.SetFixedStartAndEndPoint(true, false, true, false, false);
    // An x of 1/3 has no short decimal form, so the exact comparison at the end checks that
    // doubles are written with enough digits to read back bit for bit.
    SP* a = source.AddPoint(1.0 / 3.0, 0.1, 0.7, 0.2, false, false, true, {"name"}, {0.25, -1.0, 3.0}, true);
    a->smooth = 0.05;
    // A y of 1e-5 checks that small values keep their exact value through the text form as well.
    source.AddPoint(0.9, 1e-5, 0.0, 1.0, false, true, true, {}, {}, true);
    // Pushed straight into Points rather than added with AddPoint, and marked transient, so the
    // writer must leave it out.
    auto hidden = std::make_shared<SP>(0.5, 0.5, 0.5, 0.5, false, false, true);
    hidden->transient = true;
    source.Points.push_back(hidden);
    // Sorting places the hidden point at x 0.5 between the others; it is the only point there,
    // which the find below relies on.
    source.SortAndRefresh();

    const std::string text = source.PointChainToString();
    EXPECT_EQ(text.find("<xperc>0.5</xperc>"), std::string::npos) << "transient points are not written";
    EXPECT_NE(text.find("<dblattri>0.25|-1|3</dblattri>"), std::string::npos);

    BezierChain loaded;
    // Without repair, which would reset the editing flags.
    loaded.StringToPointChain(ThroughOwner(text), false, false, true);
    EXPECT_TRUE(loaded.Settings.LogScale) << "the user's scale survives a reload";
    // The hidden point was never written, so it is removed from the source before the chains are
    // compared.
    source.Points.erase(std::find(source.Points.begin(), source.Points.end(), hidden));
    // After sorting, Points[1] is the point at x 1/3, whose string attribute is expected to be
    // dropped by the writer.
    source.Points[1]->strattri.clear(); // names are the owner's, never stored
    EXPECT_TRUE(source.PointChainsAreEqual(&loaded.Points));
    // Four points: the two ends, the point at 1/3 and the point at 0.9.
    ASSERT_EQ(loaded.Points.size(), 4u);
    EXPECT_EQ(loaded.Points[1]->xperc, 1.0 / 3.0);
    EXPECT_EQ(loaded.Points[1]->dblattri, (std::vector<double>{0.25, -1.0, 3.0}));
    EXPECT_TRUE(loaded.Points[1]->strattri.empty());
    EXPECT_EQ(loaded.Points[2]->yperc, 1e-5);
}

TEST(BezierChainText, PointReaderDefaults)
{
    // fixedy is stored as 0.5 and still reads as true; fixedx, deleteable and the control values
    // are absent and take the reader's own defaults.
    const SP p = BezierChain::StringToPoint("<xperc>0.4</xperc><yperc>0.6</yperc><fixedy>0.5</fixedy>");
    EXPECT_EQ(p.xperc, 0.4);
    EXPECT_EQ(p.bxp, 0.0) << "a missing control value reads as 0, not 0.5";
    EXPECT_EQ(p.byp, 0.0);
    EXPECT_TRUE(p.fixedy);
    EXPECT_FALSE(p.fixedx);
    EXPECT_FALSE(p.deleteable);
    EXPECT_TRUE(p.dblattri.empty());
    EXPECT_TRUE(p.SmoothValid);
    EXPECT_EQ(p.smooth, 0.0);
}

TEST(BezierChainText, BadValuesKeepTheirDefaultsAndTheChainStaysWhole)
{
    struct Case
    {
        const char* name;
        std::string text;
        // The counts follow from the text: a usable interior point gives the two ends plus it, 3,
        // while a text with none, or whose only point is dropped, such as x -3, gives 2.
        size_t points; // after repair
    };
    const Case cases[] = {
        {"empty text", "", 2},
        {"no points", "<PointChain><Settings><LogScale>1</LogScale></Settings></PointChain>", 2},
        {"letters in smooth",
         "<splinepoint><xperc>0.5</xperc><yperc>0.2</yperc><smooth>abc</smooth></splinepoint>", 3},
        {"nan x",
         "<splinepoint><xperc>nan</xperc><yperc>0.2</yperc></splinepoint>"
         "<splinepoint><xperc>0.5</xperc><yperc>0.7</yperc></splinepoint>",
         3},
        {"infinite y", "<splinepoint><xperc>0.5</xperc><yperc>1e999</yperc></splinepoint>", 3},
        {"negative x", "<splinepoint><xperc>-3</xperc><yperc>0.3</yperc></splinepoint>", 2},
        {"unclosed", "<splinepoint><xperc>0.5</xperc><yperc>0.3", 2},
        {"stray tags", "</splinepoint><<xperc>>0.3<splinepoint>>>", 2},
        {"attributes with junk",
         "<splinepoint><xperc>0.5</xperc><dblattri>a|-|1e999|2</dblattri></splinepoint>", 3},
    };
    for (const Case& c : cases)
    {
        BezierChain chain;
        chain.SetFixedStartAndEndPoint(true, false, true, false, false);
        // The selection points at the original end points, which the load replaces; the check
        // after the load requires each remaining selection pointer to be one of the new points.
        chain.MultiSelection = {chain.Points[0].get(), chain.Points[1].get()};
        // Repair is on here, so every case must end with finite values, sorted x and ends at 0 and
        // 1.
        chain.StringToPointChain(c.text, true, true, true);
        EXPECT_EQ(chain.Points.size(), c.points) << c.name;
        for (size_t i = 0; i < chain.Points.size(); ++i)
        {
            const SP& p = *chain.Points[i];
            EXPECT_TRUE(std::isfinite(p.xperc) && std::isfinite(p.yperc) && std::isfinite(p.smooth))
                << c.name;
            for (double v : p.dblattri)
                EXPECT_TRUE(std::isfinite(v)) << c.name;
            if (i > 0)
            {
                EXPECT_LE(chain.Points[i - 1]->xperc, p.xperc) << c.name;
            }
        }
        EXPECT_EQ(chain.Points.front()->xperc, 0.0) << c.name;
        EXPECT_EQ(chain.Points.back()->xperc, 1.0) << c.name;
        for (const SP* s : chain.MultiSelection)
            EXPECT_NE(std::find_if(chain.Points.begin(), chain.Points.end(),
                                   [s](const auto& p) { return p.get() == s; }),
                      chain.Points.end())
                << c.name;
    }
}

TEST(BezierChainText, LengthIsWrittenAndRescalesOnlyFromTheTopLevel)
{
    FollowerAt follower(44100.0);
    DataPixelBridge bridge;
    // 44100 samples at the follower's 44100 Hz make 1000 ms, the length expected in the text.
    int32_t length = 44100;
    bridge.DataSize = &length;
    bridge.Timing = &follower;
    BezierChain chain;
    chain.Bridge = &bridge;
    chain.SetFixedStartAndEndPoint(true, false, true, false, false);
    chain.AddPoint(0.5, 0.9, 0.5, 0.5, false, false, true, {}, {}, true);
    const std::string text = chain.PointChainToString();
    EXPECT_NE(text.find("<DPBDataSizeMs>1000</DPBDataSizeMs>"), std::string::npos);

    // Stored form: the length sits inside "PointChain" and is not seen, so the curve
    // keeps its positions whatever length it was stored for.
    length = 22050;
    BezierChain stored;
    stored.Bridge = &bridge;
    // The text says 1000 ms inside PointChain while the data is now 22050 samples, 500 ms long,
    // yet the middle point stays at x 0.5.
    stored.StringToPointChain(ThroughOwner(text), false, true, true);
    ASSERT_EQ(stored.Points.size(), 3u);
    EXPECT_EQ(stored.Points[1]->xperc, 0.5);

    // A top-level length rescales: stored for 500 ms, now 1000 ms long.
    length = 44100;
    // A top-level 500 ms against a current 1000 ms: x 0.5 of 500 ms is 250 ms, which is 0.25 of
    // 1000 ms.
    stored.StringToPointChain("<DPBDataSizeMs>500</DPBDataSizeMs><splinepoint><xperc>0.5</xperc>"
                              "<yperc>0.2</yperc><bxp>0.5</bxp><byp>0.5</byp></splinepoint>",
                              false, true, true);
    ASSERT_EQ(stored.Points.size(), 3u);
    EXPECT_DOUBLE_EQ(stored.Points[1]->xperc, 0.25);

    // The length is the one at the rate of the instance the bridge's samples belong to.
    follower.Rate = 88200.0;
    EXPECT_NE(chain.PointChainToString().find("<DPBDataSizeMs>500</DPBDataSizeMs>"), std::string::npos);

    // Before the host reports a rate, or with no instance's samples, the length is unknown, not
    // infinite.
    follower.Rate = 0.0;
    // A rate of 0 would divide the length by zero; the writer stores -1 instead.
    EXPECT_NE(chain.PointChainToString().find("<DPBDataSizeMs>-1</DPBDataSizeMs>"), std::string::npos);
    bridge.Timing = nullptr;
    EXPECT_NE(chain.PointChainToString().find("<DPBDataSizeMs>-1</DPBDataSizeMs>"), std::string::npos);
}

TEST(BezierChainText, LoadPeakSelectionAndUnrepairedLoads)
{
    const std::string text =
        "<PointChain>"
        "<splinepoint><xperc>0</xperc><yperc>0.2</yperc><bxp>3</bxp><byp>0.5</byp></splinepoint>"
        "<splinepoint><xperc>0.5</xperc><yperc>0.5</yperc></splinepoint>"
        "<splinepoint><xperc>1</xperc><yperc>0.1</yperc></splinepoint>"
        "</PointChain>";
    BezierChain chain;
    chain.Settings.LoadPeakY = 0.8f;
    // With LoadPeakY set, the highest stored point, y 0.5, is moved to 0.8, and the test expects
    // point 0 to go from 0.2 to 0.5, the same rise of 0.3.
    chain.StringToPointChain(text, false, false, false);
    ASSERT_EQ(chain.Points.size(), 3u);
    EXPECT_NEAR(chain.Points[1]->yperc, 0.8, 1e-7);
    EXPECT_NEAR(chain.Points[0]->yperc, 0.5, 1e-7);
    // bxp 3 lies outside the range of the defaults seen elsewhere and survives only because repair
    // is off.
    EXPECT_EQ(chain.Points[0]->bxp, 3.0) << "without repair control values stay as stored";

    // A selection is restored by position; with fixed ends the ends are left out.
    BezierChain fixed;
    fixed.SetFixedStartAndEndPoint(true, false, true, false, true);
    fixed.AddPoint(0.5, 0.5, 0.5, 0.5, false, false, true, {}, {}, true);
    // All three points are selected; after the load the fixed ends drop out, leaving a single
    // selected point.
    fixed.MultiSelection = {fixed.Points[0].get(), fixed.Points[1].get(), fixed.Points[2].get()};
    fixed.StringToPointChain(text, false, true, false);
    EXPECT_TRUE(fixed.MultiSelection.empty());
    EXPECT_EQ(fixed.ActivePoint, fixed.Points[1].get())
        << "a single selected point settles as the active one";

    BezierChain free;
    free.SetFixedStartAndEndPoint(true, false, true, false, false);
    free.AddPoint(0.5, 0.5, 0.5, 0.5, false, false, true, {}, {}, true);
    // The ends are selected and restored by position onto the new ends, and SelectionCopies gets
    // one entry per restored point.
    free.MultiSelection = {free.Points[0].get(), free.Points[2].get()};
    free.StringToPointChain(text, false, true, false);
    ASSERT_EQ(free.MultiSelection.size(), 2u);
    EXPECT_EQ(free.MultiSelection[0], free.Points[0].get());
    EXPECT_EQ(free.SelectionCopies.size(), 2u);
}

TEST(BezierChainText, ScaleIsReadWhereTheWriterPutsIt)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool before, after;
    };
    // Both the nested and the top-level Settings are read; an unreadable or missing LogScale
    // leaves the value the chain already had.
    const Case cases[] = {
        {"inside the chain", "<PointChain><Settings><LogScale>1</LogScale></Settings></PointChain>", false,
         true},
        {"top level", "<Settings><LogScale>0</LogScale></Settings>", true, false},
        {"unreadable keeps it", "<PointChain><Settings><LogScale>x</LogScale></Settings></PointChain>", true,
         true},
        {"missing keeps it", "<PointChain></PointChain>", true, true},
    };
    for (const Case& c : cases)
    {
        BezierChain chain;
        chain.Settings.LogScale = c.before;
        chain.StringToPointChain(c.text, false, true, false);
        EXPECT_EQ(chain.Settings.LogScale, c.after) << c.name;
    }
}

// A chain read where its element stands in a larger parsed text is the chain its text gives when
// copied out and read alone, whatever stands around it.
TEST(BezierChainText, AChainReadInPlaceIsTheChainItsTextGives)
{
    BezierChain written;
    written.Settings.LogScale = true;
    written.SetFixedStartAndEndPoint(true, false, true, false, false);
    written.AddPoint(0.25, 0.75, 0.3, 0.6, false, false, true, {}, {1.5, -2.0}, true);
    const std::string point = "<splinepoint><xperc>0.5</xperc><yperc>0.2</yperc></splinepoint>";
    const std::string texts[] = {
        written.PointChainToString(),
        "<DPBDataSizeMs>500</DPBDataSizeMs>" + point,
        "<Settings><LogScale>1</LogScale></Settings><PointChain>" + point + point + "</PointChain>",
        "<splinepoint><xperc>x</xperc><yperc></yperc><dblattri>1|y|3</dblattri></splinepoint>" + point,
        "<PointChain><splinepoint></splinepoint></PointChain>",
    };
    const FollowerAt follower(48000.0);
    DataPixelBridge bridge;
    int32_t length = 48000;
    bridge.DataSize = &length;
    bridge.Timing = &follower;
    for (const std::string& text : texts)
    {
        // Spline points also stand before and after the Device element, so a read in place must
        // take only what lies inside the BezierChain element.
        const std::string whole = "<Before>" + point + "</Before><Device><Value>1</Value><BezierChain>" +
                                  text + "</BezierChain></Device>" + point;
        const StorageProcessor::StorageItem root(whole, "");
        const StorageProcessor::StorageItem* device = root.GetChild("Device");
        ASSERT_NE(device, nullptr);
        const StorageProcessor::StorageItem* element = device->GetChild("BezierChain");
        ASSERT_NE(element, nullptr) << text;

        BezierChain inPlace, alone;
        inPlace.Bridge = alone.Bridge = &bridge;
        // StorageItemToPointChain takes the element together with the whole text it was parsed
        // from, instead of a copied-out string.
        inPlace.StorageItemToPointChain(*element, whole, false, true, true);
        alone.StringToPointChain(text, false, true, true);
        EXPECT_EQ(inPlace.PointChainToString(), alone.PointChainToString()) << text;
        EXPECT_EQ(inPlace.Settings.LogScale, alone.Settings.LogScale) << text;
    }
}

// A stored curve brings back at most kMaxStoredPoints points, and the repair that merges points
// lying on each other decides them in one pass.
TEST(BezierChainText, AStoredCurveHoldsAtMostItsBoundOfPoints)
{
    std::string points;
    // 30000 points share 997 distinct x positions, i % 997 divided by 997, so most points lie on
    // another.
    for (int i = 0; i < 30000; ++i)
        points +=
            MakeStorageString("splinepoint", MakeStorageString("xperc", std::to_string((i % 997) / 997.0)) +
                                                 MakeStorageString("yperc", "0.5"));
    const std::string text = MakeStorageString("PointChain", points);
    for (const bool repair : {false, true})
    {
        BezierChain chain;
        chain.StringToPointChain(text, false, repair, false);
        if (repair)
            EXPECT_LE(chain.Points.size(), 998u + 2u); // one point per stored position, and the ends
        else
            EXPECT_EQ(chain.Points.size(), BezierChain::kMaxStoredPoints);
        // Even without repair the loaded points come out ordered by x.
        for (size_t i = 1; i < chain.Points.size(); ++i)
            ASSERT_LE(chain.Points[i - 1]->xperc, chain.Points[i]->xperc);
    }
}

TEST(BezierChainText, LoadHookMayReplaceThePoints)
{
    BezierChain chain;
    BezierChain::PointVector mine = {std::make_shared<SP>(0.0, 0.3, 0.5, 0.5, false, false, true),
                                     std::make_shared<SP>(1.0, 0.6, 0.5, 0.5, false, false, true)};
    // The hook returns a different vector, and the chain takes that vector's points in place of
    // the one parsed at x 0.5; the check below compares object identity, not values.
    chain.RemoteLoadPointChainEditFunc = [&](BezierChain::PointVector*) { return &mine; };
    chain.StringToPointChain("<splinepoint><xperc>0.5</xperc></splinepoint>", false, true, false);
    ASSERT_EQ(chain.Points.size(), 2u);
    EXPECT_EQ(chain.Points[0].get(), mine[0].get());
}

} // namespace
} // namespace ZADRIX
