/*
 * Tests the equaliser's band model through a subclass, Bands, which builds the model with no hub
 * and keys 0 to 131. Each test builds its own Bands and checks one rule: the Q a cut band takes
 * from its level, the key, frequency and x conversions, the gain axis, shifting bands by keys, the
 * stored text and how damaged stored attributes are brought into range, the combined magnitude and
 * its amplitude map, and the range fitted to the bands. Stored text is built with
 * MakeStorageString and read back through ReadEQ, which parses the text and hands its first child
 * to StringToEQ.
 */
#include "devices/equalizer/eq_band_model.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/storage.h"

namespace ZADRIX
{
namespace
{

using Attribute = EQModel::Attribute;

// The equaliser's axis: 132 keys, notes 0 to 131, concert pitch 440 (no hub).
struct Bands : EQModel
{
    Bands()
    {
        // The model is built first, with a null hub; the key range then gives the 132 slots that
        // the axis tests divide by.
        ConstructModel(nullptr);
        SetKeyRange(0.0, 131.0);
    }

    // Keeps only the points that IsBand accepts, in chain order, so the tests can index bands from
    // 0 without the anchors at the chain's ends.
    std::vector<BezierChain::SplinePoint*> BandPoints()
    {
        std::vector<BezierChain::SplinePoint*> bands;
        for (const auto& p : BandChain.Points)
            if (IsBand(*p)) bands.push_back(p.get());
        return bands;
    }
};

// Equal-tempered frequency of a key on this axis. Note 9 is 440/32 = 13.75 Hz, so note 69, five
// octaves up, is 440 Hz, and note 0 is 13.75 * 2^(-9/12) ≈ 8.18 Hz.
double NoteHz(double note)
{
    return 440.0 / 32.0 * std::pow(2.0, (note - 9.0) / 12.0);
}

TEST(EQBandModel, CutQTable)
{
    struct Case
    {
        const char* name;
        Filter::eFilterType type;
        int order;
        double gain; // dB, the level at the cut-off
        double expectedQ;
        double tolerance;
    };
    // In the order 16 row the expected Q is computed by its own formula: -1.121 / (-2.54 *
    // e^0.0238 + 1) ≈ -1.121 / -1.601 ≈ 0.70, checked to 1e-12.
    const Case cases[] = {
        {"order 8 at -2.7 dB", Filter::LowPass, 8, -2.7, 0.7076, 5e-5},
        {"order 1 at 0 dB, the last row", Filter::HighPass, 1, 0.0, 0.99626, 1e-5},
        {"order 2 at +40 dB clamps to the highest Q", Filter::LowPass, 2, 40.0, 40.0, 0.0},
        {"order 2 at -60 dB clamps to the lowest Q", Filter::HighPass, 2, -60.0, 0.025, 0.0},
        {"order 16 at -3 dB", Filter::LowPass, 16, -3.0, -1.121 / (-2.54 * std::exp(-0.007934 * -3.0) + 1.0),
         1e-12},
    };
    for (const Case& c : cases)
    {
        Bands bands;
        // The Q passed in only lasts for other types: a cut band derives it from its level.
        auto* band = bands.AddEQBand(1000.0, c.type, 0.707, c.gain, c.order, false);
        EXPECT_NEAR(band->dblattri[Attribute::kQ], c.expectedQ, c.tolerance) << c.name;
        // y is set from the gain, so LevelOfY gives the gain back to 1e-4 dB even in the rows
        // where the Q is clamped at 40 or 0.025.
        EXPECT_NEAR(bands.LevelOfY(band->yperc), c.gain, 1e-4)
            << c.name << ": y sits at the row of its level";
    }
    // The inverse reaches the level back from the Q.
    EXPECT_NEAR(EQModel::LevelOfCutQ(8, EQModel::CutQOfLevel(8, -2.7)), -2.7, 1e-9);
}

// Every key maps to the centre of its slot, and FrequencyOfX, NoteOfFrequency and XOfFrequency
// must lead back to it; for example, note 69 gives x = 69.5 / 132 ≈ 0.5265 and 440 Hz.
TEST(EQBandModel, AxisRoundTripsOverEveryKey)
{
    Bands bands;
    for (int note = 0; note <= 131; ++note)
    {
        const double x = bands.XOfNote(note);
        EXPECT_NEAR(x, (note + 0.5) / 132.0, 1e-12) << "the centre of the key's slot";
        EXPECT_NEAR(bands.FrequencyOfX(x), NoteHz(note), NoteHz(note) * 1e-12) << note;
        EXPECT_NEAR(bands.NoteOfFrequency(bands.FrequencyOfX(x)), note, 1e-9) << note;
        EXPECT_NEAR(bands.XOfFrequency(NoteHz(note)), x, 1e-12) << note;
    }
    // x = 0 lies half a key below note 0: 8.18 Hz * 2^(-0.5/12) ≈ 7.94 Hz.
    EXPECT_NEAR(bands.FrequencyOfX(0.0), 7.94, 0.005) << "the axis starts half a key below note 0";
    EXPECT_NEAR(NoteHz(131), 15804.27, 0.005) << "the highest key";
}

// The ends of y map to ±30 dB and the middle to exactly 0 dB; the loop checks that YOfLevel undoes
// LevelOfY to 1e-5 dB.
TEST(EQBandModel, GainAxis)
{
    Bands bands;
    EXPECT_EQ(bands.LevelOfY(0.5), 0.0);
    EXPECT_DOUBLE_EQ(bands.LevelOfY(1.0), 30.0);
    EXPECT_DOUBLE_EQ(bands.LevelOfY(0.0), -30.0);
    for (double db : {-24.5, -3.0, 0.0, 6.0, 12.25})
        EXPECT_NEAR(bands.LevelOfY(bands.YOfLevel(db)), db, 1e-5);
}

// A shift of 12 keys doubles each frequency: 100 Hz becomes 200 Hz and 1 kHz becomes 2 kHz. The 12
// kHz band would reach 24 kHz, which is off the axis, so it is held at kShiftHighestX.
TEST(EQBandModel, ShiftFreqsMovesByKeysUntilTheEdge)
{
    Bands bands;
    bands.AddEQBand(100.0, Filter::Bell, 1.0, 6.0, 1, false);
    bands.AddEQBand(1000.0, Filter::LowPass, 0.707, -3.0, 2, false);
    bands.AddEQBand(12000.0, Filter::HighShelf, 1.0, 3.0, 1, false);
    bands.ShiftFreqs(12.0);

    const auto shifted = bands.BandPoints();
    ASSERT_EQ(shifted.size(), 3u);
    EXPECT_NEAR(shifted[0]->dblattri[Attribute::kFrequency], 200.0, 1e-9);
    EXPECT_NEAR(shifted[1]->dblattri[Attribute::kFrequency], 2000.0, 1e-9);
    // 24 kHz lies past the axis: the band stops at its end.
    EXPECT_DOUBLE_EQ(shifted[2]->xperc, EQModel::kShiftHighestX);
    EXPECT_NEAR(shifted[2]->dblattri[Attribute::kFrequency], bands.FrequencyOfX(EQModel::kShiftHighestX),
                1e-9);
    // The held band stays below 16300 Hz; the axis ends at x = 1, half a key above note 131, which
    // is about 16267 Hz.
    EXPECT_LT(shifted[2]->dblattri[Attribute::kFrequency], 16300.0);

    bands.ShiftFreqs(-12.0);
    EXPECT_NEAR(shifted[0]->dblattri[Attribute::kFrequency], 100.0, 1e-9) << "the shift is undone";
    EXPECT_NEAR(shifted[1]->dblattri[Attribute::kGain], -3.0, 1e-4) << "the level follows the unchanged y";
}

// The stored text of one band point with the given attribute list.
std::string BandPoint(const std::string& x, const std::string& y, const std::string& attributes)
{
    // One movable, deletable band point, with its attributes given as the '|'-separated dblattri
    // text.
    return MakeStorageString("splinepoint",
                             MakeStorageString("xperc", x) + MakeStorageString("yperc", y) +
                                 MakeStorageString("bxp", "0.5") + MakeStorageString("byp", "0.5") +
                                 MakeStorageString("fixedx", "0") + MakeStorageString("fixedy", "0") +
                                 MakeStorageString("deleteable", "1") + MakeStorageString("smooth", "0") +
                                 MakeStorageString("dblattri", attributes));
}

std::string Anchor(const std::string& x)
{
    // An anchor is fixed in both x and y at mid height; StoredEQ puts one at x 0 and one at x 1,
    // around the bands.
    return MakeStorageString("splinepoint",
                             MakeStorageString("xperc", x) + MakeStorageString("yperc", "0.5") +
                                 MakeStorageString("fixedx", "1") + MakeStorageString("fixedy", "1"));
}

std::string StoredEQ(const std::string& bands)
{
    // Nests the points as EQ > EQ-Chain > PointChain, the layout that ReadEQ passes to StringToEQ.
    return MakeStorageString(
        "EQ",
        MakeStorageString("EQ-Chain", MakeStorageString("PointChain", Anchor("0") + bands + Anchor("1"))));
}

void ReadEQ(EQModel& model, const std::string& text)
{
    const StorageProcessor::StorageItem root(text, "");
    ASSERT_FALSE(root.children.empty());
    model.StringToEQ(*root.children.front(), text);
}

// Three bands of different types, one of them off, are written together with changed views on both
// bridges. Positions must come back exactly and attributes within one part in a million, and the
// text of a second read must equal the first.
TEST(EQBandModel, StoredTextRoundTrip)
{
    Bands stored;
    stored.AddEQBand(80.0, Filter::HighPass, 0.707, -1.5, 4, false);
    stored.AddEQBand(1000.0, Filter::Bell, 2.0, 6.0, 1, false);
    stored.AddEQBand(6000.0, Filter::HighShelf, 1.0, -4.0, 2, true);
    // The two bridges' current views are stored along with the bands; the values set here must
    // come back unchanged.
    stored.FreqBridge.CurrentView.Z = 2.0;
    stored.GainBridge.CurrentView.PSP = -0.5;

    Bands read;
    ReadEQ(read, stored.EQToString());
    const auto a = stored.BandPoints();
    const auto b = read.BandPoints();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_NEAR(b[i]->xperc, a[i]->xperc, 1e-15);
        EXPECT_NEAR(b[i]->yperc, a[i]->yperc, 1e-15);
        // Gain (and the Q of a cut band) follow y, which is kept in single precision.
        for (std::size_t k = 0; k < EQModel::kAttributeCount; ++k)
            EXPECT_NEAR(b[i]->dblattri[k], a[i]->dblattri[k],
                        1e-6 * std::max(1.0, std::abs(a[i]->dblattri[k])))
                << "band " << i << " attribute " << k;
        // The reader rebuilds each band's response record, and GetFilterMod finds it.
        EXPECT_NE(read.GetFilterMod(b[i]), nullptr) << "each read band has its response";
    }
    EXPECT_EQ(read.BandChain.Points.size(), stored.BandChain.Points.size());
    EXPECT_TRUE(read.BandChain.Points.front()->fixedy && read.BandChain.Points.back()->fixedy)
        << "the anchors stay fixed";
    EXPECT_EQ(read.FreqBridge.CurrentView.Z, 2.0);
    EXPECT_EQ(read.GainBridge.CurrentView.PSP, -0.5);
    // A read band's frequency and gain follow its position, so the text settles after one read.
    Bands again;
    ReadEQ(again, read.EQToString());
    EXPECT_EQ(again.EQToString(), read.EQToString());
}

TEST(EQBandModel, StoredBandsAreBroughtIntoRange)
{
    struct Case
    {
        const char* name;
        const char* attributes;       // as stored
        std::vector<double> expected; // type, order, off; -1: not checked
        double expectedQ;             // -1: not checked
    };
    // Stored attributes read as type|frequency|Q|order|gain|off. For example, '3|1000|1|17|0|0' is
    // type 3 with order 17, which is clamped to 16, and '2.7' as an order is cut to 2.
    const Case cases[] = {
        {"four attributes are padded to six: an active low-pass", "0|1000|0.707|2", {0, 2, 0}, -1},
        {"order 0 becomes 1", "3|1000|1|0|0|0", {3, 1, 0}, -1},
        {"order 17 becomes 16", "3|1000|1|17|0|0", {3, 16, 0}, -1},
        {"order 2.7 becomes 2", "3|1000|1|2.7|0|0", {3, 2, 0}, -1},
        {"type 9 becomes the last kind", "9|1000|1|1|0|0", {6, 1, 0}, -1},
        {"type -2 becomes the first kind", "-2|1000|1|1|0|0", {0, 1, 0}, -1},
        {"Q 0 becomes the lowest Q", "2|1000|0|1|0|0", {2, 1, 0}, EQModel::kMinQ},
        {"a negative Q becomes the lowest Q", "4|1000|-3|1|0|0", {4, 1, 0}, EQModel::kMinQ},
        {"a gain that is not a number", "3|1000|1|1|nan|0", {3, 1, 0}, 1.0},
    };
    for (const Case& c : cases)
    {
        Bands bands;
        // Each case holds a single band at x 0.55, y 0.6, so the frequency and gain expected below
        // come from those two numbers whatever the stored attributes say.
        ReadEQ(bands, StoredEQ(BandPoint("0.55", "0.6", c.attributes)));
        const auto read = bands.BandPoints();
        ASSERT_EQ(read.size(), 1u) << c.name;
        const std::vector<double>& a = read[0]->dblattri;
        ASSERT_EQ(a.size(), EQModel::kAttributeCount) << c.name;
        EXPECT_EQ(a[Attribute::kType], c.expected[0]) << c.name;
        EXPECT_EQ(a[Attribute::kOrder], c.expected[1]) << c.name;
        EXPECT_EQ(a[Attribute::kOff], c.expected[2]) << c.name;
        if (c.expectedQ >= 0)
        {
            EXPECT_EQ(a[Attribute::kQ], c.expectedQ) << c.name;
        }
        // Frequency and gain follow the position.
        EXPECT_NEAR(a[Attribute::kFrequency], bands.FrequencyOfX(0.55), 1e-9) << c.name;
        EXPECT_NEAR(a[Attribute::kGain], bands.LevelOfY(0.6), 1e-9) << c.name;
        // The combined magnitude must stay finite from 20 Hz to 15 kHz, including the case with a
        // nan gain.
        for (double f : {20.0, 1000.0, 15000.0})
            EXPECT_TRUE(std::isfinite(bands.CombinedMagnitude(f, false))) << c.name;
    }
}

// Two equal +6 dB bells sit at 1 kHz and one is marked off. The product is 6 dB, not 12, and with
// only the anchors it is exactly 1.
TEST(EQBandModel, AmpMapIsTheProductOfTheActiveBands)
{
    Bands bands;
    EXPECT_EQ(bands.CombinedMagnitude(1000.0, false), 1.0) << "only the anchors";
    bands.AddEQBand(1000.0, Filter::Bell, 2.0, 6.0, 1, false);
    bands.AddEQBand(1000.0, Filter::Bell, 2.0, 6.0, 1, true);
    // AmpMapSize sets the map's length on each UpdateAmpMap; here it shrinks the map to 1 value
    // and then grows it back to 2048.
    bands.AmpMapSize = 1;
    bands.UpdateAmpMap();
    ASSERT_EQ(bands.AmpMap.size(), 1u);
    bands.AmpMapSize = 2048;
    bands.UpdateAmpMap();
    ASSERT_EQ(bands.AmpMap.size(), 2048u);
    EXPECT_NEAR(20.0 * std::log10(bands.CombinedMagnitude(1000.0, false)), 6.0, 1e-4)
        << "the band marked off is left out";
    // AmpMapMax follows the map's largest value, here the bell's +6 dB peak to within 0.01 dB.
    EXPECT_NEAR(20.0 * std::log10(bands.AmpMapMax), 6.0, 0.01);
}

TEST(EQBandModel, FitRange)
{
    const IRECT columns(0.f, 0.f, 660.f, 200.f);
    Bands anchors;
    anchors.ChainRect = columns;
    // On a 660 by 200 rect the range is the largest boost plus 1.1 dB of room: a +12 dB bell gives
    // 13.1. With only the anchors, the floor of 7 dB applies.
    EXPECT_DOUBLE_EQ(anchors.FitRange(columns), 7.0) << "1.1 dB needed, the range never below 7 dB";

    Bands bell;
    bell.ChainRect = columns;
    bell.AddEQBand(1000.0, Filter::Bell, 1.0, 12.0, 1, false);
    EXPECT_NEAR(bell.FitRange(columns), 13.1, 1e-4);

    Bands cut;
    cut.ChainRect = columns;
    cut.AddEQBand(200.0, Filter::LowPass, 0.707, -2.0, 2, false);
    cut.AddEQBand(10000.0, Filter::Notch, 4.0, 0.0, 1, false);
    EXPECT_DOUBLE_EQ(cut.FitRange(columns), 7.0) << "cuts of low-pass and notch bands do not widen the range";
}

} // namespace
} // namespace ZADRIX
