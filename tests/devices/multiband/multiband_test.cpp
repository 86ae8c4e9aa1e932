/*
 * Tests the multiband device. It checks that its bands add back to the input, how split lanes are
 * named and stored, how band counts are clamped and sub-chains named, that removed bands take
 * their devices with them, that every band's devices survive a save and reload, how a stored band
 * count is read, how splits are ordered and the nearest split chosen for a drag, and that the
 * drawn band responses add up to one. Noise gives seeded uniform noise, and SubChainNames lists
 * the names of the sub-chains in the device's row. ShowBand sets the row's current sub-chain, and
 * chain.Add with the multiband then puts new devices into that band.
 */
#include "devices/multiband/multiband_model.h"

#include <cmath>
#include <random>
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

// The same seed always gives the same samples, uniform in [-1, 1), so each trial's input can be
// reproduced.
std::vector<double> Noise(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(n);
    for (double& v : x)
        v = dist(gen);
    return x;
}

// Returns an empty list when the chain has no row for the device.
std::vector<std::string> SubChainNames(DeviceManager& chain, PelvonarDevice* device)
{
    std::vector<std::string> names;
    if (const VarTable::VarPtr row = chain.GetVariableByDevice(device))
        for (const auto& band : row->SubChains)
            names.push_back(band->Name);
    return names;
}

// Makes band i the current sub-chain of the device's row, so new devices go there.
void ShowBand(DeviceManager& chain, PelvonarDevice* device, int i)
{
    const VarTable::VarPtr row = chain.GetVariableByDevice(device);
    row->CurrentSubChain = row->SubChains[static_cast<std::size_t>(i)];
}

// Runs 2, 3 and 4 bands, three trials each, with split frequencies drawn at random. Over the
// middle half of the buffer the chain's output must stay within 1e-6 of the noise input, and the
// low band's drawn signal must peak above 0.01 there.
TEST(Multiband, BandsSumToTheInput)
{
    std::mt19937 gen(7);
    for (int bands : {2, 3, 4})
        for (int trial = 0; trial < 3; ++trial)
        {
            const std::size_t n = 48000;
            // The seed is bands·10 + trial, so for example 3 bands in trial 2 uses seed 32, and no
            // two runs share an input.
            const std::vector<double> input = Noise(n, static_cast<unsigned>(bands * 10 + trial));
            SignalChain chain(input);
            auto* split = chain.Add<PelvonarMultiband>();
            split->SetNumBands(bands, false);
            // Drawing uniformly between the logs of Min and Max and taking exp spreads the picks
            // evenly per decade. Were the range 20 to 20000, a pick would be as likely between 20
            // and 200 as between 200 and 2000.
            auto pick = [&gen](const DeviceAutomation* lane)
            {
                std::uniform_real_distribution<double> dist(std::log(lane->Changer.Min),
                                                            std::log(lane->Changer.Max));
                return std::exp(dist(gen));
            };
            // All three splits are set even when the band count uses fewer of them.
            for (DeviceAutomation* lane : {split->mSplitLow, split->mSplitMid, split->mSplitHigh})
                lane->Value = pick(lane);

            const std::vector<double> out = chain.ChainOutput();
            ASSERT_EQ(out.size(), n);
            const VarTable::VarPtr row = chain.main.GetVariableByDevice(split);
            ASSERT_EQ(row->SubChains.size(), static_cast<std::size_t>(bands));
            double worst = 0.0;
            // The zero-phase passes start from rest at the buffer's ends; their transients die out
            // well inside.
            for (std::size_t i = n / 4; i < 3 * n / 4; ++i)
                worst = std::max(worst, std::abs(out[i] - input[i]));
            EXPECT_LT(worst, 1e-6) << bands << " bands, trial " << trial;
            EXPECT_GT(test::PeakBetween(split->mRender->mBandDraws[0], n / 4, 3 * n / 4), 0.01)
                << "the low band carries signal";
        }
}

// Each split lane's Id is "MULTIBAND:DA_" plus its name, its Name is the bare name, and the
// device's stored text opens a tag of that name.
TEST(Multiband, SplitRowsAreNamedAfterTheDeviceAndStoredByTheirOwnNames)
{
    SignalChain chain(test::Impulse(100, 50));
    auto* split = chain.Add<PelvonarMultiband>();
    const std::pair<const DeviceAutomation*, const char*> lanes[] = {
        {split->mSplitLow, "SplitLow"}, {split->mSplitMid, "SplitMid"}, {split->mSplitHigh, "SplitHigh"}};
    for (const auto& [lane, name] : lanes)
    {
        EXPECT_EQ(lane->Id, std::string("MULTIBAND:DA_") + name);
        EXPECT_EQ(lane->Name, name);
        EXPECT_NE(chain.main.DeviceToString(split).find(std::string("<") + name + ">"), std::string::npos);
    }
}

// Requests below 2 give two bands and requests above 4 give four. The names run Low/High,
// Low/Mid/High and Low/Mid-Low/Mid-High/High. Two bands label the low split "Split" and hide the
// other two. Three bands show the high split but hide the mid, and four show all three.
TEST(Multiband, BandCountAndSubChainNames)
{
    struct Case
    {
        int requested;
        std::vector<std::string> names;
        const char* lowLabel;
        bool midShown, highShown;
    };
    const Case cases[] = {
        {0, {"Low", "High"}, "Split", false, false},
        {1, {"Low", "High"}, "Split", false, false},
        {2, {"Low", "High"}, "Split", false, false},
        {3, {"Low", "Mid", "High"}, "Split Low", false, true},
        {4, {"Low", "Mid-Low", "Mid-High", "High"}, "Split Low", true, true},
        {5, {"Low", "Mid-Low", "Mid-High", "High"}, "Split Low", true, true},
    };
    for (const Case& c : cases)
    {
        SignalChain chain(test::Impulse(100, 50));
        auto* split = chain.Add<PelvonarMultiband>();
        EXPECT_EQ(SubChainNames(chain.main, split), (std::vector<std::string>{"Low", "Mid", "High"}))
            << "a new multiband has three bands";
        split->SetNumBands(c.requested, false);
        EXPECT_EQ(split->mNumBands, static_cast<int>(c.names.size())) << c.requested;
        EXPECT_EQ(SubChainNames(chain.main, split), c.names) << c.requested;
        EXPECT_EQ(split->mSplitLow->Label, c.lowLabel) << c.requested;
        EXPECT_EQ(split->mSplitMid->RowHidden, !c.midShown) << c.requested;
        EXPECT_EQ(split->mSplitHigh->RowHidden, !c.highShown) << c.requested;
    }
}

// Each of four bands gets one filter, with orders 1 to 4, and band 3 is left shown. Cutting down
// to two bands must keep only the first two bands' filters, with orders 1 and 2, name the bands
// Low and High, and move the shown band back to band 0, because band 3 no longer exists.
TEST(Multiband, FewerBandsDropTheLastBandsAndTheirDevices)
{
    SignalChain chain(test::Impulse(100, 50));
    auto* split = chain.Add<PelvonarMultiband>();
    split->SetNumBands(4, false);
    for (int band = 0; band < 4; ++band)
    {
        ShowBand(chain.main, split, band);
        chain.Add<PelvonarFilter>(split)->order = band + 1;
    }
    ShowBand(chain.main, split, 3);
    // With band 3 shown, only that band's filter is found.
    EXPECT_EQ(chain.main.GetAllDevicesOfThisType<PelvonarFilter>().size(), 1u) << "the shown band's";
    ASSERT_TRUE(chain.Render());

    split->SetNumBands(2, false);
    EXPECT_EQ(SubChainNames(chain.main, split), (std::vector<std::string>{"Low", "High"}));
    const VarTable::VarPtr row = chain.main.GetVariableByDevice(split);
    EXPECT_EQ(row->CurrentSubChain.lock(), row->SubChains[0]) << "the shown band was dropped";
    std::vector<int> orders;
    // Orders are collected in the order GetRenderedDevices returns the devices, so the expected
    // {1, 2} also checks band order.
    for (PelvonarDevice* device : chain.main.GetRenderedDevices())
        if (device->mType == PelvonarDevice::kFilter)
            orders.push_back(static_cast<PelvonarFilter*>(device->mDeviceObject)->order);
    EXPECT_EQ(orders, (std::vector<int>{1, 2})) << "the second band keeps its devices under its new name";
    EXPECT_TRUE(chain.Render());
}

// Bands 0 and 2 get one filter and bands 1 and 3 get two, with order band·2 + k + 1, giving {1},
// {3, 4}, {5}, {7, 8}. Band 2 is left shown and the high split is set to 7000. Reading into
// another chain must restore the count, the split, the shown band and each band's orders, and
// writing again must give the same text.
TEST(Multiband, SaveAndReloadKeepsEveryBandsDevices)
{
    SignalChain chain(test::Impulse(100, 50));
    auto* split = chain.Add<PelvonarMultiband>();
    split->SetNumBands(4, false);
    for (int band = 0; band < 4; ++band)
    {
        ShowBand(chain.main, split, band);
        for (int k = 0; k <= band % 2; ++k)
            chain.Add<PelvonarFilter>(split)->order = band * 2 + k + 1;
    }
    ShowBand(chain.main, split, 2);
    split->mSplitHigh->Value = 7000.0;
    const std::string text = chain.main.DevicesToString();

    SignalChain other(test::Impulse(100, 50));
    const StorageProcessor::StorageItem root(text, "");
    ASSERT_FALSE(root.children.empty());
    other.main.StringToDevices(text, root.children.front().get());
    const auto splits = other.main.GetAllDevicesOfThisType<PelvonarMultiband>();
    ASSERT_EQ(splits.size(), 1u);
    PelvonarMultiband* read = splits.front();
    EXPECT_EQ(read->mNumBands, 4);
    EXPECT_DOUBLE_EQ(read->mSplitHigh->Value, 7000.0);
    const VarTable::VarPtr row = other.main.GetVariableByDevice(read);
    ASSERT_EQ(row->SubChains.size(), 4u);
    EXPECT_EQ(row->CurrentSubChain.lock(), row->SubChains[2]);
    const std::vector<std::vector<int>> expected{{1}, {3, 4}, {5}, {7, 8}};
    for (std::size_t band = 0; band < 4; ++band)
    {
        std::vector<int> orders;
        // Only rows that have a row plane and are not IsPlus are counted. Every such row here is
        // one of the added filters, which the cast relies on.
        for (const VarTable::VarPtr& child : row->SubChains[band]->Vars)
            if (child && child->RowPlane && !child->IsPlus)
                orders.push_back(static_cast<PelvonarFilter*>(
                                     static_cast<PelvonarDevice*>(child->RowPlane.get())->mDeviceObject)
                                     ->order);
        EXPECT_EQ(orders, expected[band]) << "band " << band;
    }
    EXPECT_EQ(other.main.DevicesToString(), text);
}

// Each case starts from a new three-band device. 9 gives 4 bands and -1 gives 2, while a missing
// or unparsable count leaves 3. The number of sub-chains must always follow the band count.
TEST(Multiband, StoredBandCount)
{
    struct Case
    {
        const char* stored; // nullptr: no "NumBands"
        int expected;
    };
    const Case cases[] = {{"2", 2}, {"4", 4}, {nullptr, 3}, {"9", 4}, {"-1", 2}, {"x", 3}};
    for (const Case& c : cases)
    {
        SignalChain chain(test::Impulse(100, 50));
        auto* split = chain.Add<PelvonarMultiband>();
        const std::string text = MakeStorageString("QX-MB", c.stored ? MakeStorageString("NumBands", c.stored)
                                                                     : std::string("<x>1</x>"));
        const StorageProcessor::StorageItem root(text, "");
        split->StorageItemToDevice(*root.children.front(), text);
        EXPECT_EQ(split->mNumBands, c.expected) << (c.stored ? c.stored : "missing");
        EXPECT_EQ(SubChainNames(chain.main, split).size(), static_cast<std::size_t>(c.expected));
    }
}

TEST(Multiband, SplitsAndTheNearestSplit)
{
    const double low = 3000.0, mid = 700.0, high = 400.0;
    // Two bands use only the low split. Three bands use low and high, returned in ascending order
    // whatever the lanes' names say.
    EXPECT_EQ(PelvonarMultiband::SplitsFor(2, &low, &mid, &high), (std::vector<double>{3000.0}));
    EXPECT_EQ(PelvonarMultiband::SplitsFor(3, &low, &mid, &high), (std::vector<double>{400.0, 3000.0}))
        << "the splits are used in ascending order";
    // With four bands and a null mid, three splits still come back, 1000 among them. With three
    // bands and a null high, none come back.
    EXPECT_EQ(PelvonarMultiband::SplitsFor(4, &low, nullptr, &high),
              (std::vector<double>{400.0, 1000.0, 3000.0}));
    EXPECT_TRUE(PelvonarMultiband::SplitsFor(3, &low, &mid, nullptr).empty());

    EXPECT_DOUBLE_EQ(PelvonarMultiband::FrequencyOfViewFraction(0.0), 20.0);
    EXPECT_NEAR(PelvonarMultiband::FrequencyOfViewFraction(1.0), 20000.0, 1e-9);

    SignalChain chain(test::Impulse(100, 50));
    auto* split = chain.Add<PelvonarMultiband>();
    split->mSplitLow->Value = 100.0;
    split->mSplitMid->Value = 1000.0;
    split->mSplitHigh->Value = 10000.0;
    // The point half-way, in view fraction, between the low split at 100 Hz and the mid split at
    // 1000 Hz.
    const double half = (PelvonarMultiband::ViewFractionOfFrequency(100.0) +
                         PelvonarMultiband::ViewFractionOfFrequency(1000.0)) /
                        2.0;
    struct Case
    {
        int bands;
        double fraction;
        DeviceAutomation* expected;
    };
    const Case cases[] = {
        {4, half, split->mSplitLow}, // half-way goes to the lower
        {4, half + 0.01, split->mSplitMid},
        {4, 0.95, split->mSplitHigh},
        {3,
         (PelvonarMultiband::ViewFractionOfFrequency(100.0) +
          PelvonarMultiband::ViewFractionOfFrequency(10000.0)) /
             2.0,
         split->mSplitHigh}, // a tie of three bands goes to the higher
        {3, 0.1, split->mSplitLow},
        {2, 0.99, split->mSplitLow},
    };
    // SplitLaneNearest reads mNumBands, which is set directly here without changing the
    // sub-chains. With two bands, even 0.99 picks the low lane, the only split in use.
    for (const Case& c : cases)
    {
        split->mNumBands = c.bands;
        EXPECT_EQ(split->SplitLaneNearest(c.fraction), c.expected) << c.bands << " bands at " << c.fraction;
    }
    split->mNumBands = 4;
    // A drag moves the nearest split: to the right edge, the high split becomes 20000 Hz, and to
    // the left edge, the low split becomes 20 Hz, the ends of the view's range.
    split->DragSplitTo(1.0);
    EXPECT_NEAR(split->mSplitHigh->Value, 20000.0, 1e-9);
    split->DragSplitTo(0.0);
    EXPECT_NEAR(split->mSplitLow->Value, 20.0, 1e-12);
}

// Four bands split at 150, 1000 and 5000 Hz are evaluated at 48 kHz. At five frequencies,
// including one right on a split, the band responses must add up to 1 within 1e-8.
TEST(Multiband, ViewResponsesAddUpToOne)
{
    const std::vector<double> splits{150.0, 1000.0, 5000.0};
    for (double hz : {30.0, 150.0, 700.0, 4000.0, 15000.0})
    {
        const double w = 2.0 * std::numbers::pi * hz / 48000.0;
        double sum = 0.0;
        for (int band = 0; band < 4; ++band)
            sum += PelvonarMultiband::BandResponse(band, 4, splits, w, 48000.0);
        // Exact but for the sections' damping, 1.41421356 rather than the square root of 2.
        EXPECT_NEAR(sum, 1.0, 1e-8) << hz;
    }
}

} // namespace
} // namespace ZADRIX
