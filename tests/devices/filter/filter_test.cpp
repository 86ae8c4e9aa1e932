/*
 * Tests the filter device: the note mapping of its frequency lane, a new filter's defaults, the
 * band-pass peak gain, the symmetry of its impulse response, and the level heard at the cut-off
 * against the curve it draws. It also covers lane names and ids, the stored text's round trip, the
 * clamping of a stored order, render invalidation on an order change, finite output for
 * out-of-range lane values, and lanes driven by their curves. ImpulseThroughFilter builds a chain
 * with an impulse in a long buffer and one filter whose lanes are set directly. The signal tests
 * read that filter's output from it.
 */
#include "devices/filter/filter_model.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devices/signal_chain_fixture.h"
#include "foundation/storage.h"

namespace ZADRIX
{
namespace
{

using test::SignalChain;
constexpr double kPi = std::numbers::pi;

TEST(FilterDevice, NoteMappingOfTheFrequencyLane)
{
    struct Case
    {
        double value;
        double hz;
        double tolerance;
    };
    const Case cases[] = {
        {0.54296875, 440.0, 1e-9},
        {0.0, 7.943, 0.001},
        {1.0, 12911.0, 0.5},
    };
    // Each case is checked both ways, value to frequency and frequency back to value, over notes 0
    // to 127 tuned to 440 Hz.
    for (const Case& c : cases)
    {
        EXPECT_NEAR(PelvonarFilter::FrequencyOfValue(c.value, 0.0, 127.0, 440.0), c.hz, c.tolerance)
            << c.value;
        // The value tolerance is the frequency tolerance divided by the frequency, so that both
        // directions ask the same relative accuracy: 0.5 at 12911 Hz allows about 3.9e-5, and 1e-9
        // at 440 Hz allows about 2.3e-12.
        EXPECT_NEAR(PelvonarFilter::ValueOfFrequency(c.hz, 0.0, 127.0, 440.0), c.value, c.tolerance / c.hz)
            << c.hz;
    }
}

// A new filter has eight lanes, and the frequency lane sits at index kFreqLane. It starts at
// 0.54296875, which the previous test maps to 440 Hz, with Q 0.707, filter gain 0, low-pass and
// order 1.
TEST(FilterDevice, NewFilterStartsAtTheConcertPitch)
{
    SignalChain chain(test::Impulse(100, 50));
    auto* filter = chain.Add<PelvonarFilter>();
    ASSERT_EQ(filter->mDeviceAutomations.size(), 8u);
    EXPECT_EQ(filter->mDeviceAutomations[PelvonarFilter::kFreqLane].get(), filter->mFreqLane);
    EXPECT_DOUBLE_EQ(filter->mFreqLane->Value, 0.54296875);
    EXPECT_DOUBLE_EQ(filter->mQLane->Value, 0.707);
    EXPECT_DOUBLE_EQ(filter->mFilterGainLane->Value, 0.0);
    EXPECT_DOUBLE_EQ(filter->mTypeLane->Value, PelvonarFilter::kLowPass);
    EXPECT_EQ(filter->order, 1);
}

// For five Q values and three centres, a band-pass section's magnitude at its own centre must be
// 1, or 0 dB, within 1e-12. The angle is 2π·hz/48000 radians per sample, about 0.1309 for 1000 Hz.
TEST(FilterDevice, BandPassPeakIsZeroDecibels)
{
    for (double Q : {0.1, 0.5, 0.707, 2.0, 10.0})
        for (double hz : {100.0, 1000.0, 8000.0})
        {
            PelvonarFilter::FilterMath section;
            section.CalculateCoeffs(48000.0, PelvonarFilter::kBandPass, hz, Q, 0.0, 1);
            EXPECT_NEAR(section.Magnitude(2.0 * kPi * hz / 48000.0), 1.0, 1e-12) << "Q " << Q << " at " << hz;
        }
}

// A chain playing an impulse in the middle of a long buffer through one filter with static lanes.
struct ImpulseThroughFilter
{
    // An odd length puts the impulse at 8000, with 8000 samples on each side.
    static constexpr std::size_t kLength = 16001;
    static constexpr std::size_t kCentre = kLength / 2;

    // Type, Q, gain and order are set directly on the lanes. The frequency lane keeps its default,
    // so the cut-off stays at 440 Hz, which the cut-off test relies on.
    ImpulseThroughFilter(int kind, double Q, double gain, int order)
        : chain(test::Impulse(kLength, kCentre)), filter(chain.Add<PelvonarFilter>())
    {
        filter->mTypeLane->Value = kind;
        filter->mQLane->Value = Q;
        filter->mFilterGainLane->Value = gain;
        filter->order = order;
    }

    std::vector<double> Output() { return chain.OutputOf(*filter); }

    SignalChain chain;
    PelvonarFilter* filter;
};

// For one and eight passes, samples k before and after the centre must match within 1e-12 for k
// from 1 to 3999. This holds only for a response that is the same forward and backward. The centre
// sample must be positive.
TEST(FilterDevice, ImpulseComesOutSymmetric)
{
    for (int order : {1, 8})
    {
        ImpulseThroughFilter f(PelvonarFilter::kLowPass, 0.707, 0.0, order);
        const std::vector<double> out = f.Output();
        ASSERT_EQ(out.size(), ImpulseThroughFilter::kLength);
        for (std::size_t k = 1; k < 4000; ++k)
            ASSERT_NEAR(out[ImpulseThroughFilter::kCentre - k], out[ImpulseThroughFilter::kCentre + k], 1e-12)
                << "order " << order << " at " << k;
        EXPECT_GT(out[ImpulseThroughFilter::kCentre], 0.0);
    }
}

// Compares three readings of the level at 440 Hz: the one measured from the impulse response, the
// one read back from the drawn curve, and HeardLevelDb of a separately built section with the same
// settings.
TEST(FilterDevice, HeardMagnitudeAtTheCutoffIsWhatTheViewDraws)
{
    struct Case
    {
        const char* name;
        int kind;
        double Q, gain;
        int order;
    };
    const Case cases[] = {
        {"low-pass, one pass each way", PelvonarFilter::kLowPass, 0.707, 0.0, 1},
        {"low-pass, two passes", PelvonarFilter::kLowPass, 0.9, 0.0, 2},
        {"band-pass, four passes", PelvonarFilter::kBandPass, 3.0, 0.0, 4},
        {"peak +3 dB, two passes", PelvonarFilter::kPeak, 1.0, 3.0, 2},
        {"high shelf +2 dB, three passes", PelvonarFilter::kHighShelf, 0.707, 2.0, 3},
        {"high-pass, two passes", PelvonarFilter::kHighPass, 1.2, 0.0, 2},
    };
    // 512 pixels wide: the point at x = 278 lies exactly on the default cut-off, 440 Hz.
    const IRECT view(0.f, 0.f, 512.f, 480.f);
    for (const Case& c : cases)
    {
        ImpulseThroughFilter f(c.kind, c.Q, c.gain, c.order);
        const std::vector<double> out = f.Output();
        // The cut-off in radians per sample at the chain's own rate, not at 48 kHz.
        const double w = 2.0 * kPi * 440.0 / test::ChainFixture::kRate;
        const double heardDb =
            20.0 * std::log10(test::ResponseMagnitude(out, ImpulseThroughFilter::kCentre, w));

        PelvonarFilter::ViewValues values;
        ASSERT_TRUE(f.filter->GetViewValues(values));
        EXPECT_DOUBLE_EQ(values.Frequency, 440.0);
        const auto points = PelvonarFilter::ResponseCurve(values, view, 2.f);
        // 256 points over 512 pixels puts point i at x = 2i, so point 139 sits at 278.
        ASSERT_EQ(points.size(), 256u);
        ASSERT_EQ(points[139].x, 278.f);
        // The curve maps the view's height onto 48 dB, from -24 at the bottom to +24 at the top. A
        // point at y 240 in this 480-high view reads (480 − 240) / 480 · 48 − 24 = 0 dB.
        const double drawnDb = (view.B - points[139].y) / (view.B - view.T) * 48.0 - 24.0;
        EXPECT_NEAR(drawnDb, heardDb, 0.01) << c.name;
        EXPECT_NEAR(heardDb,
                    PelvonarFilter::HeardLevelDb(
                        [&]
                        {
                            PelvonarFilter::FilterMath s;
                            s.CalculateCoeffs(test::ChainFixture::kRate, c.kind, 440.0, c.Q, c.gain, c.order);
                            return s;
                        }(),
                        w, c.order),
                    0.01)
            << c.name;
    }
}

// Each lane's Id carries the "FILT:DA_" prefix, and its Name is the short tag it is stored under.
// The filter's own gain lane must not share the shared gain lane's Id.
TEST(FilterDevice, LaneRowsAreNamedAfterTheDeviceAndStoredByTheirOwnNames)
{
    SignalChain chain(test::Impulse(100, 50));
    auto* filter = chain.Add<PelvonarFilter>();
    struct Case
    {
        const DeviceAutomation* lane;
        const char* id;
        const char* stored;
    };
    for (const Case& c :
         {Case{filter->mFreqLane, "FILT:DA_Freq", "Freq"}, Case{filter->mQLane, "FILT:DA_Q", "Q"},
          Case{filter->mFilterGainLane, "FILT:DA_Gain", "Gain"},
          Case{filter->mTypeLane, "FILT:DA_Type", "Type"}})
    {
        EXPECT_EQ(c.lane->Id, c.id);
        EXPECT_EQ(c.lane->Name, c.stored);
    }
    EXPECT_NE(filter->mFilterGainLane->Id, filter->mGainLane->Id)
        << "the filter's gain row is not the common gain row";
}

// A filter with order 5, shared gain -3, filter gain 7.5 and peak type is written out. The text
// must hold the Gain tag twice and Order 5. Reading it into another chain must put the first Gain
// into the shared lane and the second into the filter's lane, and writing the read filter must
// give back the same text.
TEST(FilterDevice, StoredTextKeepsOrderAndBothGains)
{
    SignalChain chain(test::Impulse(100, 50));
    auto* filter = chain.Add<PelvonarFilter>();
    filter->order = 5;
    filter->mGainLane->Value = -3.0;
    filter->mFilterGainLane->Value = 7.5;
    filter->mTypeLane->Value = PelvonarFilter::kPeak;
    const std::string text = chain.main.DeviceToString(filter);
    const std::size_t first = text.find("<Gain>");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("<Gain>", first + 1), std::string::npos) << "two sections share the tag";
    EXPECT_NE(text.find("<Order>5</Order>"), std::string::npos);

    SignalChain other(test::Impulse(100, 50));
    const StorageProcessor::StorageItem root(text, "");
    ASSERT_FALSE(root.children.empty());
    PelvonarDevice* device = other.main.StringToDevice(*root.children.front(), nullptr, text, -1);
    ASSERT_NE(device, nullptr);
    auto* read = static_cast<PelvonarFilter*>(device->mDeviceObject);
    EXPECT_EQ(read->order, 5);
    EXPECT_DOUBLE_EQ(read->mGainLane->Value, -3.0) << "the first Gain is the common lane's";
    EXPECT_DOUBLE_EQ(read->mFilterGainLane->Value, 7.5) << "the second Gain is the filter's";
    EXPECT_DOUBLE_EQ(read->mTypeLane->Value, PelvonarFilter::kPeak);
    EXPECT_EQ(other.main.DeviceToString(read), text);
}

// The filter starts at order 4, so a kept old value would show. A missing, zero, negative or
// unparsable order gives 1, anything above 8 gives 8, and 6.9 is cut to 6.
TEST(FilterDevice, StoredOrderIsReadWithinItsRange)
{
    struct Case
    {
        const char* stored; // nullptr: no "Order" at all
        int expected;
    };
    const Case cases[] = {{"3", 3}, {nullptr, 1}, {"0", 1}, {"17", 8}, {"-4", 1}, {"6.9", 6}, {"many", 1}};
    for (const Case& c : cases)
    {
        SignalChain chain(test::Impulse(100, 50));
        auto* filter = chain.Add<PelvonarFilter>();
        filter->order = 4;
        // When no order is stored, the section still holds one child under an unrelated tag, so
        // only the Order tag is absent.
        const std::string text = MakeStorageString("QX-FILT", c.stored ? MakeStorageString("Order", c.stored)
                                                                       : std::string("<x>1</x>"));
        const StorageProcessor::StorageItem root(text, "");
        filter->StorageItemToDevice(*root.children.front(), text);
        EXPECT_EQ(filter->order, c.expected) << (c.stored ? c.stored : "missing");
    }
}

// After a render, mIsEqual matches the filter. Once the order changes it no longer does, so the
// order is part of what the render compares.
TEST(FilterDevice, OrderChangeRendersAgain)
{
    SignalChain chain(test::Impulse(1000, 500));
    auto* filter = chain.Add<PelvonarFilter>();
    ASSERT_TRUE(chain.Render());
    EXPECT_TRUE(filter->mRender->mIsEqual(filter));
    filter->order = 3;
    EXPECT_FALSE(filter->mRender->mIsEqual(filter));
}

// Values the lanes' ranges would not give are written straight into them: kind 9, Q 0, Q -1 with
// gain 400, and a frequency value of 7. Every output sample must still be finite.
TEST(FilterDevice, StoredValuesOutsideTheLanesGiveFiniteOutput)
{
    struct Case
    {
        const char* name;
        double kind, Q, gain, frequency;
    };
    const Case cases[] = {
        {"kind 9", 9.0, 0.707, 0.0, 0.5},
        {"Q 0", PelvonarFilter::kBandPass, 0.0, 0.0, 0.5},
        {"Q -1 and gain 400", PelvonarFilter::kPeak, -1.0, 400.0, 0.5},
        {"frequency beyond the keys", PelvonarFilter::kLowPass, 0.707, 0.0, 7.0},
    };
    for (const Case& c : cases)
    {
        ImpulseThroughFilter f(PelvonarFilter::kLowPass, 0.707, 0.0, 2);
        f.filter->mTypeLane->Value = c.kind;
        f.filter->mQLane->Value = c.Q;
        f.filter->mFilterGainLane->Value = c.gain;
        f.filter->mFreqLane->Value = c.frequency;
        const std::vector<double> out = f.Output();
        bool finite = true;
        for (double v : out)
            finite = finite && std::isfinite(v);
        EXPECT_TRUE(finite) << c.name;
    }
}

TEST(FilterDevice, CurveLanesFollowTheirCurves)
{
    // A Q and gain curve at 0.5 stand for 5.05 and 0 dB.
    SignalChain chain(test::Impulse(2001, 1000));
    auto* filter = chain.Add<PelvonarFilter>();
    filter->mTypeLane->Value = PelvonarFilter::kPeak;
    for (DeviceAutomation* lane : {filter->mQLane, filter->mFilterGainLane})
    {
        // With SetUseValue(false) the lane takes its level from its curve, and every curve point
        // is set to 0.5.
        lane->SetUseValue(false);
        for (const auto& p : lane->Curve.Points)
            p->yperc = 0.5;
    }
    // The output must equal the input impulse, 1 at sample 1000 and 0 elsewhere, within 1e-12.
    const std::vector<double> out = chain.OutputOf(*filter);
    // A peak of 0 dB passes the impulse unchanged whatever its Q.
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], i == 1000 ? 1.0 : 0.0, 1e-12) << i;
}

} // namespace
} // namespace ZADRIX
