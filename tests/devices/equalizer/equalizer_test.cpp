/*
 * Runs the equaliser device end to end. Sines, impulses and a synthetic kick go through a
 * SignalChain, or straight through the FFT filter. The tests check gains, transform sizes,
 * symmetry around a centred impulse, finite output from damaged stored bands, the stored text and
 * its edge-bin flag, the change test after a render, the sample rate the bands are designed for,
 * the render's own copy of the band records, and the spectrum handed to the editor. Bands are
 * edited through the model that Bands() returns, and stored payloads enter through ReadPayload.
 */
#include "devices/equalizer/equalizer_model.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devices/dsp/fixed_data_fft.h"
#include "devices/signal_chain_fixture.h"
#include "foundation/program_globals.h"
#include "foundation/storage.h"

namespace ZADRIX
{
namespace
{

using test::SignalChain;

// The peak a +6 dB bell should give at its own frequency, for a sine of peak 1.
constexpr double kSixDb = 1.9952623149688795; // 10^(6/20)

// Reads a stored "QX-EQ" payload into the device, as the chain's reader hands it over.
void ReadPayload(PelvonarEQ& eq, const std::string& payload)
{
    // The payload is wrapped in the device's own tag; the first parsed child and the full text
    // then go to StorageItemToDevice.
    const std::string text = MakeStorageString(PelvonarEQ::kStorageTag, payload);
    const StorageProcessor::StorageItem root(text, "");
    ASSERT_FALSE(root.children.empty());
    eq.StorageItemToDevice(*root.children.front(), text);
}

TEST(Equalizer, BellBoostsItsFrequencyAndLeavesOthers)
{
    struct Case
    {
        double hz;
        double expectedGain;
    };
    // At 1000 Hz the sine must come out at about 1.995, 6 dB up. At 100 Hz, a decade below the Q 2
    // bell, it stays at 1.0. Both are checked to 0.5 %.
    const Case cases[] = {{1000.0, kSixDb}, {100.0, 1.0}};
    for (const Case& c : cases)
    {
        SignalChain chain(test::Sine(48000, c.hz));
        auto* eq = chain.Add<PelvonarEQ>();
        eq->Bands().AddEQBand(1000.0, Filter::Bell, 2.0, 6.0, 1, false);
        const std::vector<double> out = chain.OutputOf(*eq);
        ASSERT_EQ(out.size(), 48000u);
        // Away from the ends, where the rectangular signal's edges ring.
        EXPECT_NEAR(test::PeakBetween(out, 12000, 36000), c.expectedGain, 0.005 * c.expectedGain)
            << c.hz << " Hz";
    }
}

// The transform is sized from the signal and the filter's reach rather than from half the sample
// rate: the initial sound's 8001 samples take 16384 points instead of 32768; a band that rings
// longer keeps the size always used. With and without the edge bins, the result stays within
// 1e-6 of the signal's peak (-120 dB) of what the size always used gives.
TEST(Equalizer, TransformSizedFromTheSignalAndTheFiltersReach)
{
    struct Band
    {
        double hz;
        Filter::eFilterType type;
        double q, gain;
    };
    struct Case
    {
        const char* name;
        std::vector<Band> bands;
        int size; // the size the filter and the signal take
    };
    // With no band only 8192 points are needed. A narrow 40 Hz boost, or a narrow 30 Hz cut, rings
    // long enough to need the full 32768.
    const Case cases[] = {
        {"the initial sound's band", {{294.556, Filter::Bell, 2.49, -6.09}}, 16384},
        {"no band", {}, 8192},
        {"a high cut", {{8000.0, Filter::LowPass, 2.0, 0.0}}, 16384},
        {"a narrow boost at 40 Hz", {{40.0, Filter::Bell, 10.0, 12.0}}, 32768},
        {"a narrow cut at 30 Hz and a wide boost",
         {{30.0, Filter::Bell, 20.0, -18.0}, {5000.0, Filter::Bell, 1.0, 6.0}},
         32768},
    };
    // A kick with a little DC, so that the edge bins matter.
    std::vector<double> kick(8001);
    // The kick's pitch falls from 545 Hz toward 45 Hz with a time constant of 800 samples, while
    // its level decays over 4000 samples; the 0.05 offset is the DC.
    double phase = 0.0;
    for (std::size_t i = 0; i < kick.size(); ++i)
    {
        phase +=
            2.0 * 3.141592653589793 * (45.0 + 500.0 * std::exp(-static_cast<double>(i) / 800.0)) / 48000.0;
        kick[i] = 0.8 * std::sin(phase) * std::exp(-static_cast<double>(i) / 4000.0) + 0.05;
    }
    // ChooseFFTSize gives the size chosen without the filter's reach: for 8001 samples at 48 kHz
    // that is 32768.
    const int always = FixedDataFFT::ChooseFFTSize(kick.size(), 48000.0);
    ASSERT_EQ(always, 32768);
    for (const Case& c : cases)
    {
        EQModel bands;
        bands.ConstructModel(nullptr);
        for (const Band& b : c.bands)
            bands.AddEQBand(b.hz, b.type, b.q, b.gain, 1, false);
        bands.UpdateAmpMap();
        const FixedDataFFT::KeyboardAxis axis = bands.Axis();
        for (const bool edgeBins : {true, false})
        {
            std::vector<double> sized = kick, before = kick;
            FixedDataFFT fft(48000.0), reference(48000.0);
            // SizeForFilter picks the size from the sample count and the map's reach, and applying
            // the filter must leave that size unchanged.
            fft.SizeForFilter(sized.size(), bands.AmpMap, axis);
            EXPECT_EQ(fft.GetFFTSize(), c.size) << c.name;
            ASSERT_TRUE(fft.ApplyFilterOnFixedData(nullptr, sized, bands.AmpMap, axis, edgeBins));
            EXPECT_EQ(fft.GetFFTSize(), c.size) << c.name;
            reference.SetFFTSize(always);
            // The reference runs at the fixed 32768 size with the same map and the same edge-bin
            // setting.
            ASSERT_TRUE(reference.ApplyFilterOnFixedData(nullptr, before, bands.AmpMap, axis, edgeBins));
            double largest = 0.0;
            for (std::size_t i = 0; i < kick.size(); ++i)
                largest = std::max(largest, std::abs(sized[i] - before[i]));
            // The limit is 1e-6 of the kick's peak, taken as 0.85: the 0.8 sine plus the 0.05 DC.
            EXPECT_LT(largest, 1e-6 * 0.85) << c.name << ", edge bins " << edgeBins;
            // (A size without the padding the plain call asks for is enlarged there.)
            if (!edgeBins || static_cast<double>(kick.size()) > c.size / FixedDataFFT::kLengthFactor)
                continue;
            // The gains taken from the reach's probe are the ones worked out for the size itself.
            std::vector<double> direct = kick;
            // Reached only with edge bins on and kick.size() no larger than size / kLengthFactor.
            // A plain instance set to that size must then match the sized result sample for
            // sample.
            FixedDataFFT plain(48000.0);
            plain.SetFFTSize(c.size);
            ASSERT_TRUE(plain.ApplyFilterOnFixedData(nullptr, direct, bands.AmpMap, axis, true));
            EXPECT_EQ(direct, sized) << c.name;
        }
    }
}

TEST(Equalizer, CentredImpulseComesOutSymmetric)
{
    struct Case
    {
        const char* name;
        Filter::eFilterType type;
        double hz, Q, gain;
        int order;
        bool preserveSymmetry;
    };
    const Case cases[] = {
        {"bell", Filter::Bell, 800.0, 3.0, 9.0, 1, true},
        {"low-pass of order 8", Filter::LowPass, 2000.0, 0.707, -3.0, 8, true},
        {"high shelf, edge bins removed", Filter::HighShelf, 5000.0, 1.0, -6.0, 2, false},
    };
    for (const Case& c : cases)
    {
        const std::size_t n = 4001;
        // centre = 2000, which leaves 2000 samples on each side, so k runs from 1 to 1999 and
        // pairs each sample with its mirror.
        const std::size_t centre = n / 2;
        SignalChain chain(test::Impulse(n, centre));
        auto* eq = chain.Add<PelvonarEQ>();
        eq->PreserveSymmetry = c.preserveSymmetry;
        eq->Bands().AddEQBand(c.hz, c.type, c.Q, c.gain, c.order, false);
        const std::vector<double> out = chain.OutputOf(*eq);
        ASSERT_EQ(out.size(), n);
        double largest = 0.0;
        for (std::size_t k = 1; k < centre; ++k)
        {
            EXPECT_NEAR(out[centre - k], out[centre + k], 1e-12) << c.name << " at " << k;
            largest = std::max(largest, std::abs(out[centre + k]));
        }
        // The 1e-4 floor makes sure the mirrored samples are not all zero.
        EXPECT_GT(largest, 1e-4) << c.name << ": the response spreads around the impulse";
    }
}

// Bands with an out-of-range type, a zero Q, or nan or infinite values are read from stored text,
// with the edge flag on and off. Every output sample must be finite, and the impulse's peak must
// stay above 1e-3.
TEST(Equalizer, DamagedStoredBandsGiveFiniteOutput)
{
    auto band = [](const char* x, const char* attributes)
    {
        return MakeStorageString("splinepoint",
                                 MakeStorageString("xperc", x) + MakeStorageString("yperc", "0.7") +
                                     MakeStorageString("bxp", "0.5") + MakeStorageString("byp", "0.5") +
                                     MakeStorageString("deleteable", "1") +
                                     MakeStorageString("dblattri", attributes));
    };
    auto anchor = [](const char* x)
    {
        return MakeStorageString("splinepoint",
                                 MakeStorageString("xperc", x) + MakeStorageString("yperc", "0.5") +
                                     MakeStorageString("fixedx", "1") + MakeStorageString("fixedy", "1"));
    };
    struct Case
    {
        const char* name;
        std::string bands;
    };
    const Case cases[] = {
        {"type 9", band("0.5", "9|1000|1|1|6|0")},
        {"band-pass with Q 0", band("0.5", "2|1000|0|1|6|0")},
        {"notch with Q 0", band("0.5", "4|1000|0|4|6|0")},
        {"gain not a number", band("0.5", "3|1000|1|1|nan|0")},
        {"all of them", band("0.3", "9|1000|1|1|6|0") + band("0.5", "2|1000|0|1|6|0") +
                            band("0.7", "3|1000|1|1|nan|0") + band("0.8", "1|inf|-1|1|-inf|0")},
    };
    for (const Case& c : cases)
        for (const char* symmetry : {"1", "0"})
        {
            SignalChain chain(test::Impulse(2001, 1000));
            auto* eq = chain.Add<PelvonarEQ>();
            // The payload is EQ > EQ-Chain > PointChain, followed by the PreserveSymmetry flag,
            // '1' or '0'.
            ReadPayload(*eq, MakeStorageString(
                                 "EQ", MakeStorageString(
                                           "EQ-Chain", MakeStorageString("PointChain", anchor("0") + c.bands +
                                                                                           anchor("1")))) +
                                 MakeStorageString("PreserveSymmetry", symmetry));
            // The flag read back must match the stored character.
            EXPECT_EQ(eq->PreserveSymmetry, symmetry[0] == '1');
            const std::vector<double> out = chain.OutputOf(*eq);
            ASSERT_EQ(out.size(), 2001u);
            bool finite = true;
            for (double v : out)
                finite = finite && std::isfinite(v);
            EXPECT_TRUE(finite) << c.name << ", symmetry " << symmetry;
            EXPECT_GT(test::PeakBetween(out, 0, out.size()), 1e-3) << c.name << ": the signal is not lost";
        }
}

TEST(Equalizer, StoredTextKeepsBandsAndTheEdgeFlag)
{
    SignalChain chain(test::Impulse(100, 50));
    auto* eq = chain.Add<PelvonarEQ>();
    EXPECT_TRUE(eq->PreserveSymmetry) << "a new equaliser keeps the edge bins";
    eq->Bands().AddEQBand(300.0, Filter::LowShelf, 1.0, 4.5, 2, false);
    eq->PreserveSymmetry = false;
    // The device is saved through the chain and read into a second chain as a new device, so the
    // edge flag and the low-shelf band travel through the full device text.
    const std::string text = chain.main.DeviceToString(eq);

    SignalChain other(test::Impulse(100, 50));
    const StorageProcessor::StorageItem root(text, "");
    ASSERT_FALSE(root.children.empty());
    PelvonarDevice* device = other.main.StringToDevice(*root.children.front(), nullptr, text, -1);
    ASSERT_NE(device, nullptr);
    auto* read = static_cast<PelvonarEQ*>(device->mDeviceObject);
    EXPECT_FALSE(read->PreserveSymmetry);
    // Points[1] is the band, since index 0 is the chain's first anchor.
    const auto* band = read->Bands().BandChain.Points[1].get();
    EXPECT_EQ(band->dblattri[EQModel::kType], Filter::LowShelf);
    EXPECT_NEAR(band->dblattri[EQModel::kFrequency], 300.0, 1e-9);
    // Gain comes back within 1e-5 dB because it is derived again from the stored y.
    EXPECT_NEAR(band->dblattri[EQModel::kGain], 4.5, 1e-5);
    EXPECT_EQ(band->dblattri[EQModel::kOrder], 2.0);

    // A stored equaliser without the flag reads with it clear.
    SignalChain old(test::Impulse(100, 50));
    auto* older = old.Add<PelvonarEQ>();
    // Only the bands' text is read here, with no flag, so PreserveSymmetry ends up false although
    // a new device starts with it true.
    ReadPayload(*older, eq->Bands().EQToString());
    EXPECT_FALSE(older->PreserveSymmetry);
}

TEST(Equalizer, ChangeTestFollowsBandsFlagAndSwitch)
{
    struct Case
    {
        const char* name;
        void (*change)(PelvonarEQ&);
    };
    const Case cases[] = {
        {"the edge flag", [](PelvonarEQ& eq) { eq.PreserveSymmetry = !eq.PreserveSymmetry; }},
        {"a band's gain",
         [](PelvonarEQ& eq)
         {
             const double gain = -2.0;
             eq.Bands().EditEQBand(eq.Bands().BandChain.Points[1].get(), nullptr, nullptr, nullptr, &gain,
                                   nullptr, nullptr);
         }},
        {"a new band",
         [](PelvonarEQ& eq) { eq.Bands().AddEQBand(5000.0, Filter::Notch, 2.0, 0.0, 1, false); }},
        {"the on switch", [](PelvonarEQ& eq) { eq.Bands().IsOn = false; }},
    };
    for (const Case& c : cases)
    {
        SignalChain chain(test::Impulse(1000, 500));
        auto* eq = chain.Add<PelvonarEQ>();
        eq->Bands().AddEQBand(1000.0, Filter::Bell, 2.0, 6.0, 1, false);
        ASSERT_TRUE(chain.Render());
        // After a render, mIsEqual holds. Each case makes one change, and mIsEqual must then
        // report a difference.
        EXPECT_TRUE(eq->mRender->mIsEqual(eq)) << c.name;
        c.change(*eq);
        EXPECT_FALSE(eq->mRender->mIsEqual(eq)) << c.name;
    }
}

// A band whose sections are designed for a rate (a low pass) is designed for the rate of the
// instance the equaliser belongs to, never one another instance of the process published.
TEST(Equalizer, BandsAreDesignedForTheInstancesOwnRate)
{
    // The process-wide SampleRate is saved here and restored at the end, because both runs
    // overwrite it.
    const double published = SampleRate.load();
    std::vector<double> outputs[2];
    for (const int other : {0, 1})
    {
        SignalChain chain(test::Sine(4800, 2000.0));
        auto* eq = chain.Add<PelvonarEQ>();
        // Published after the chain's follower published its own.
        SampleRate.store(other ? 8000.0 : test::ChainFixture::kRate);
        eq->Bands().AddEQBand(1000.0, Filter::LowPass, 0.7, 0.0, 2, false);
        outputs[other] = chain.OutputOf(*eq);
    }
    SampleRate.store(published);
    ASSERT_EQ(outputs[0].size(), 4800u);
    EXPECT_LT(test::PeakBetween(outputs[0], 1200, 3600), 0.5) << "the low pass takes 2 kHz down";
    EXPECT_EQ(outputs[1], outputs[0]);
}

TEST(Equalizer, RenderKeepsItsOwnBandResponses)
{
    SignalChain chain(test::Impulse(1000, 500));
    auto* eq = chain.Add<PelvonarEQ>();
    auto* band = eq->Bands().AddEQBand(1000.0, Filter::Bell, 2.0, 6.0, 1, false);
    for (int render = 0; render < 3; ++render)
    {
        eq->Bands().BandChain.UserInteracted = true;
        ASSERT_TRUE(chain.Render());
    }
    // After three renders, the render's Shadow model, named 'S:EQ', holds the two anchors and the
    // band.
    const EQModel& shadow = *eq->mRender->Shadow;
    EXPECT_EQ(shadow.Name, "S:EQ");
    ASSERT_EQ(shadow.BandChain.Points.size(), 3u);
    const FilterMod* copied = shadow.GetFilterMod(shadow.BandChain.Points[1].get());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, eq->Bands().GetFilterMod(band)) << "the render never reads the editor's records";
    EXPECT_EQ(shadow.FilterMods.size(), 1u) << "each snapshot replaces the last one's records";
}

TEST(Equalizer, SpectrumReachesTheEditor)
{
    SignalChain chain(test::Sine(4800, 440.0));
    auto* eq = chain.Add<PelvonarEQ>();
    // The spectrum is not ready until a render has run and OnIdle has copied it over.
    EXPECT_FALSE(eq->Bands().SpectrumReady);
    ASSERT_TRUE(chain.Render());
    eq->OnIdle();
    ASSERT_TRUE(eq->Bands().SpectrumReady);
    // Twelve values per key of the 132-key axis, their peak near the played note.
    ASSERT_EQ(eq->Bands().Spectrum.size(), 132u * 12u);
    std::size_t loudest = 0;
    for (std::size_t i = 0; i < eq->Bands().Spectrum.size(); ++i)
        if (eq->Bands().Spectrum[i] > eq->Bands().Spectrum[loudest]) loudest = i;
    // The loudest index divided by 12, less half a key, gives its note; index 834, for example,
    // gives 69.0. A 440 Hz sine must land within one key of note 69.
    EXPECT_NEAR(static_cast<double>(loudest) / 12.0 - 0.5, 69.0, 1.0);
    // SpectrumPeak must equal the largest stored value.
    EXPECT_EQ(eq->Bands().SpectrumPeak, eq->Bands().Spectrum[loudest]);
}

} // namespace
} // namespace ZADRIX
