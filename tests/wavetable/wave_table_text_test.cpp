/*
 * Tests the wavetable text form and what the reader does with it. Writing lists waves by Pos with
 * their fields, and reading replaces the old waves. The reader falls back to a wave's defaults for
 * values that are unusable, and it stops at kMaxWaves. A sampled wave binds to a library sample by
 * UniqueID, is made again through the designer hooks, or is refused. The clipboard and file checks
 * tell a table from a single wave by extension and by leading tag.
 */
#include "wavetable/wave_table.h"

#include "foundation/clipboard.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace ZADRIX;
using WT = WaveTable;

namespace
{
// Wraps text in a root storage item with an empty second argument and passes both to
// StringToWaveTable, as the fuzz target does.
void ReadTable(WaveTable& table, const std::string& text)
{
    const StorageProcessor::StorageItem root(text, "");
    table.StringToWaveTable(root, text);
}

// A table whose designer hooks count their calls and render a fixed cycle.
struct Hooked
{
    SampleLibrary library;
    WaveTable table;
    // loads counts StringToDesignerFunc calls and renders counts RenderDesignerFunc calls; tests
    // compare them to tell a bound sample from one made again.
    int loads = 0;
    int renders = 0;
    std::string lastDesigner;
    std::vector<double> cycle{0.0, 0.5, 0.0, -0.5}; // what the designer renders
    // Both hooks capture this, so the counters and lastDesigner they update are this object's. The
    // table points at this object's library, so rendered samples land in library.Samples.
    Hooked()
    {
        table.Library = &library;
        table.mCallbacks.StringToDesignerFunc = [this](const std::string& text, WT::Wave*)
        {
            ++loads;
            lastDesigner = text;
        };
        table.mCallbacks.RenderDesignerFunc = [this]
        {
            ++renders;
            return cycle;
        };
    }
};
} // namespace

TEST(WaveTableText, WritesWavesInPositionOrderWithTheirFields)
{
    WaveTable table;
    // Snap is turned off so the written text shows SnapToFullWave 0 and the read-back can show
    // that it was restored.
    table.SnapToFullWave = false;
    // Added at 0.5 before the sine at 0.0; the expected text lists the sine first, so writing
    // orders waves by Pos, not by insertion.
    table.AddWaveFunction(0.5, WT::SeededNoise, 42);
    table.AddWaveFunction(0.0, WT::Sine, 0);
    const std::string sine =
        "<ZadrixWave>1</ZadrixWave><Pos>0</Pos><NormalizeWave>0</NormalizeWave><Invert>0</Invert>"
        "<ZeroOffset>0</ZeroOffset><WaveBlend>0</WaveBlend><Symmetric>0</Symmetric>"
        "<SymmetryUseLeft>1</SymmetryUseLeft><WFT>0</WFT>";
    // Only the seeded-noise record, WFT 7, carries a NoiseSeed element.
    const std::string noise =
        "<ZadrixWave>1</ZadrixWave><Pos>0.5</Pos><NormalizeWave>0</NormalizeWave><Invert>0</Invert>"
        "<ZeroOffset>0</ZeroOffset><WaveBlend>0</WaveBlend><Symmetric>0</Symmetric>"
        "<SymmetryUseLeft>1</SymmetryUseLeft><WFT>7</WFT><NoiseSeed>42</NoiseSeed>";
    EXPECT_EQ(table.WaveTableToString(), "<WaveTableStorage><Wave>" + sine + "</Wave><Wave>" + noise +
                                             "</Wave><SnapToFullWave>0</SnapToFullWave></WaveTableStorage>");
    // The audio-side copy holds the same text, so the last AddWaveFunction refreshed it.
    EXPECT_EQ(table.BufferedDSP.WaveTableText, table.WaveTableToString());

    WaveTable back;
    // A saw present before the read must be gone afterwards: the re-written text equals the
    // source's two waves exactly.
    back.AddWaveFunction(0.3, WT::Saw, 0);
    ReadTable(back, table.WaveTableToString());
    EXPECT_EQ(back.WaveTableToString(), table.WaveTableToString());
    EXPECT_FALSE(back.SnapToFullWave);
}

TEST(WaveTableText, ReaderToleratesOddAndDamagedValues)
{
    struct Case
    {
        const char* name;
        std::string fields;
        WT::WaveFunctionType wft;
        std::int32_t seed;
        bool normalize;
        double pos;
    };
    // WFT 7.9 reads as 7 and NoiseSeed 12.7 as 12, and any nonzero NormalizeWave is on. A value
    // that is no number, not finite or out of range counts as missing and leaves the field as a
    // new Wave has it: WFT Sampled, seed 888 and Pos 0 in these rows.
    const Case cases[] = {
        {"WFT 7.9 is seeded noise with the default seed", "<WFT>7.9</WFT>", WT::SeededNoise, 888, false, 0},
        {"seed read with WFT 7", "<WFT>7</WFT><NoiseSeed>12.7</NoiseSeed>", WT::SeededNoise, 12, false, 0},
        {"seed ignored otherwise", "<WFT>1</WFT><NoiseSeed>12</NoiseSeed>", WT::Cosine, 888, false, 0},
        {"NormalizeWave 2 is on", "<WFT>0</WFT><NormalizeWave>2</NormalizeWave>", WT::Sine, 888, true, 0},
        {"NormalizeWave 0.0 is off", "<WFT>0</WFT><NormalizeWave>0.0</NormalizeWave>", WT::Sine, 888, false,
         0},
        {"a Pos that is no number is missing", "<WFT>0</WFT><Pos>abc</Pos>", WT::Sine, 888, false, 0},
        {"a huge WFT is missing", "<WFT>1e30</WFT>", WT::Sampled, 888, false, 0},
        {"an infinite Pos is missing", "<WFT>2</WFT><Pos>1e999</Pos>", WT::Square, 888, false, 0},
        {"a huge seed keeps the default", "<WFT>7</WFT><NoiseSeed>-9e99</NoiseSeed>", WT::SeededNoise, 888,
         false, 0},
        {"Pos read", "<WFT>4</WFT><Pos>0.25</Pos>", WT::Saw, 888, false, 0.25},
    };
    for (const auto& c : cases)
    {
        const std::string text = c.fields;
        // A fresh Wave for each case, so a missing field shows its default rather than an earlier
        // case's value.
        WT::Wave wave;
        wave.StringToWave(StorageProcessor::StorageItem(text, ""), text);
        EXPECT_EQ(wave.WFT, c.wft) << c.name;
        EXPECT_EQ(wave.NoiseSeed, c.seed) << c.name;
        EXPECT_EQ(wave.NormalizeWave, c.normalize) << c.name;
        EXPECT_EQ(wave.Pos, c.pos) << c.name;
    }

    WaveTable table;
    table.AddWaveFunction(0.2, WT::Triangle, 0);
    // The word true does not turn SnapToFullWave on, while 1 does in the next read. A storage with
    // no Wave element keeps the one triangle.
    ReadTable(table, "<WaveTableStorage><SnapToFullWave>true</SnapToFullWave></WaveTableStorage>");
    ASSERT_EQ(table.Waves.size(), 1u); // no wave: the old ones stay
    EXPECT_FALSE(table.SnapToFullWave);
    ReadTable(table, "<WaveTableStorage><SnapToFullWave>1</SnapToFullWave></WaveTableStorage>");
    EXPECT_TRUE(table.SnapToFullWave);
    // A root other than WaveTableStorage is ignored: the triangle stays even though the text holds
    // a Wave with WFT 0.
    ReadTable(table, "<Other><Wave><WFT>0</WFT></Wave></Other>");
    EXPECT_EQ(table.Waves[0]->WFT, WT::Triangle);
}

// A stored table of thousands of waves keeps the first kMaxWaves, each rendered once, and a full
// table takes no more: reading sorts and builds the audio copy once, not once per wave.
TEST(WaveTableText, ATableHoldsAtMostItsBoundOfWaves)
{
    Hooked h;
    std::string waves;
    // Pos runs through 1000 steps from 0.000 to 0.999 four times, and each record has its own
    // designer text D. None gives a UniqueID, so each kept wave is made again through a render.
    for (int i = 0; i < 4000; ++i)
        waves += "<Wave><Pos>" + std::to_string((i % 1000) / 1000.0) +
                 "</Pos><WFT>6</WFT><WaveDesignerStorage><D>" + std::to_string(i) +
                 "</D></WaveDesignerStorage></Wave>";
    ReadTable(h.table, MakeStorageString("WaveTableStorage", waves));
    ASSERT_EQ(h.table.Waves.size(), WT::kMaxWaves);
    EXPECT_EQ(h.renders, static_cast<int>(WT::kMaxWaves)); // equal cycles share one sample
    EXPECT_EQ(h.table.BufferedDSP.Waves.size(), WT::kMaxWaves);
    // The kept waves come out sorted by Pos.
    for (size_t i = 1; i < h.table.Waves.size(); ++i)
        EXPECT_LE(h.table.Waves[i - 1]->Pos, h.table.Waves[i]->Pos);

    // At the bound, a further function wave is dropped, and AddWaveFromString returns nullptr.
    h.table.AddWaveFunction(0.5, WT::Sine, 0);
    EXPECT_EQ(h.table.Waves.size(), WT::kMaxWaves);
    EXPECT_EQ(h.table.AddWaveFromString("<Pos>0.5</Pos><WFT>0</WFT>"), nullptr);
    EXPECT_EQ(h.table.Waves.size(), WT::kMaxWaves);
}

TEST(WaveTableText, SampledWavesBindRenderOrDrop)
{
    Hooked h;
    SampleLibrary::Sample* known = h.library.AddSampleToLibrary("WaveTableWave", 48000, {0.1, 0.2, -0.3}, {});
    const std::string designer = "<OSCWaveDesigner><QX-Devices>x</QX-Devices></OSCWaveDesigner>";
    // A record naming an existing sample by UniqueID binds to it directly: the designer is neither
    // loaded nor rendered, but its text stays with the wave.
    const std::string present = "<ZadrixWave>1</ZadrixWave><Pos>0.1</Pos><UniqueID>" + known->UniqueID +
                                "</UniqueID><WaveDesignerStorage>" + designer +
                                "</WaveDesignerStorage><WFT>6</WFT>";
    auto bound = h.table.AddWaveFromString(present);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->LibrarySample, known);
    EXPECT_EQ(bound->WaveDesignerStorage, designer);
    EXPECT_EQ(h.renders, 0);

    // UniqueID 0000 matches no sample, so the designer text goes through the load hook once. Its
    // render becomes a new library sample, which makes two.
    const std::string missing = "<Pos>0.9</Pos><UniqueID>0000</UniqueID><WaveDesignerStorage>" + designer +
                                "</WaveDesignerStorage><WFT>6</WFT>";
    auto rendered = h.table.AddWaveFromString(missing);
    ASSERT_NE(rendered, nullptr);
    EXPECT_EQ(h.loads, 1);
    EXPECT_EQ(h.renders, 1);
    EXPECT_EQ(h.lastDesigner, designer);
    ASSERT_NE(rendered->LibrarySample, nullptr);
    EXPECT_EQ(rendered->LibrarySample->SampleRate, 48000);
    EXPECT_EQ(rendered->LibrarySample->Channels[0], (std::vector<double>{0.0, 0.5, 0.0, -0.5}));
    EXPECT_EQ(h.library.Samples.size(), 2u);

    // This record names the already bound sample and carries no designer text. It is refused, and
    // the table still holds two waves.
    EXPECT_EQ(h.table.AddWaveFromString("<UniqueID>" + known->UniqueID + "</UniqueID><WFT>6</WFT>"), nullptr);
    EXPECT_EQ(h.table.Waves.size(), 2u);

    // Without hooks the designed wave is kept unbound with its designer text, so nothing is lost.
    WaveTable bare;
    auto kept = bare.AddWaveFromString(missing);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->LibrarySample, nullptr);
    // The written table still contains the designer text, so a later read with hooks can render
    // it.
    EXPECT_NE(bare.WaveTableToString().find(designer), std::string::npos);
}

// A designed wave whose sample is missing is made again from its designer's render. Values of that
// render that are not finite numbers (a crafted chain's) read as silence: the wave, the table's
// reads and the library hold finite values only.
TEST(WaveTableText, AWaveMadeAgainReadsItsRendersNonFiniteValuesAsSilence)
{
    // Each non-finite kind runs with its own Hooked, so render counts start at zero each time.
    const double values[] = {std::nan(""), INFINITY, -INFINITY};
    for (const double value : values)
    {
        SCOPED_TRACE(value);
        Hooked h;
        // Finite values sit at positions 0 and 2 and the tested value at 1 and 3; the stored cycle
        // is expected to read 0.25, 0, -0.25, 0.
        h.cycle = {0.25, value, -0.25, value};
        const std::string missing = "<Pos>0.5</Pos><UniqueID>0000</UniqueID><WaveDesignerStorage>"
                                    "<OSCWaveDesigner><QX-Devices>x</QX-Devices></OSCWaveDesigner>"
                                    "</WaveDesignerStorage><WFT>6</WFT>";
        auto wave = h.table.AddWaveFromString(missing);
        ASSERT_NE(wave, nullptr);
        ASSERT_EQ(h.renders, 1);
        ASSERT_NE(wave->LibrarySample, nullptr);
        EXPECT_EQ(wave->LibrarySample->Channels[0], (std::vector<double>{0.25, 0.0, -0.25, 0.0}));
        for (const auto& sample : h.library.Samples)
            EXPECT_TRUE(sample->IsFinite());
        // Reads 64 phases at Pos 0.5, where the one made wave sits, through the audio-side copy.
        for (int k = 0; k < 64; ++k)
            EXPECT_TRUE(std::isfinite(h.table.BufferedDSP.getSample(k / 64.0, 0.5, 0, 0, true))) << k;
    }
}

TEST(WaveTableText, DesignedWaveHoldingNestedWaveElementsRoundTrips)
{
    Hooked h;
    // The designer chain's own text holds a wave record of its own inside a "Wave" element.
    const std::string designer =
        "<OSCWaveDesigner><QX-Devices><QX-WS><WaveGrab><Wave><Pos>0.5</Pos><WFT>3</WFT>"
        "</Wave></WaveGrab></QX-WS></QX-Devices></OSCWaveDesigner>";
    // The designed wave is placed by hand at 0.75 and then bound to a fresh sample, together with
    // designer text that itself contains a Wave element.
    auto wave = std::make_shared<WT::Wave>();
    wave->Pos = 0.75;
    h.table.Waves.push_back(wave);
    wave->SetSamplePointer(&h.table, h.library.AddSampleToLibrary("WaveTableWave", 48000, {0.3, -0.3}, {}),
                           designer);
    // The sine at 0.0 comes after in the list, but the read-back shows the designed wave at index
    // 1, since writing orders by Pos.
    h.table.AddWaveFunction(0.0, WT::Sine, 0);
    const std::string text = h.table.WaveTableToString();

    Hooked other;
    // The second fixture gets a copy of the library, so the UniqueID in the text finds its sample
    // and nothing is rendered.
    other.library = h.library;
    ReadTable(other.table, text);
    // Exactly two waves come back: the Wave nested in the designer text is not taken as a table
    // wave.
    ASSERT_EQ(other.table.Waves.size(), 2u);
    EXPECT_EQ(other.table.Waves[1]->Pos, 0.75);
    EXPECT_EQ(other.table.Waves[1]->WaveDesignerStorage, designer);
    EXPECT_EQ(other.renders, 0);
    // Writing again gives identical text, designer included.
    EXPECT_EQ(other.table.WaveTableToString(), text);
}

// Works in a temporary folder; Put writes text to a named file there and returns its path.
class WaveTableClipboard : public ::testing::Test
{
  protected:
    std::filesystem::path Put(const std::string& name, const std::string& text)
    {
        std::ofstream(dir / name) << text;
        return dir / name;
    }
    // Declared before dir, which is initialised from temp.Path() and so needs temp built first.
    test::TempFolder temp{"pelvonar_wavetable_clipboard"};
    std::filesystem::path dir = temp.Path();
};

TEST_F(WaveTableClipboard, CopyAndPasteThroughFiles)
{
    WaveTable source;
    source.AddWaveFunction(0.0, WT::Cosine, 0);
    source.AddWaveFunction(1.0, WT::SeededNoise, 77);
    // After a table copy, the clipboard holds a table and not a wave; copying a wave afterwards
    // turns both checks the other way.
    source.WaveTableToClipBoard();
    ASSERT_TRUE(WaveTable::ClipBoardHasWaveTable());
    EXPECT_FALSE(WT::Wave::ClipBoardHasWave());
    WaveTable target;
    target.ClipBoardToWaveTable();
    EXPECT_EQ(target.WaveTableToString(), source.WaveTableToString());

    source.Waves[1]->WaveToClipBoard();
    EXPECT_TRUE(WT::Wave::ClipBoardHasWave());
    EXPECT_FALSE(WaveTable::ClipBoardHasWaveTable());
    const std::string record = source.Waves[1]->WaveToString(true);

    struct Case
    {
        const char* name;
        std::filesystem::path path;
        bool table;
        bool wave;
    };
    // A file counts only with its own extension and its storage tag. A trailing newline is
    // allowed, but a WaveTableStorage tag found only after a Pos does not count. A missing file
    // and an empty path count as neither.
    const Case cases[] = {
        {"table file", Put("a.zdxwt", source.WaveTableToString() + "\n"), true, false},
        {"wave file", Put("b.zdxwave", record + "\n"), false, true},
        {"wrong extension", Put("c.txt", source.WaveTableToString()), false, false},
        {"tag only after the first Pos", Put("d.zdxwt", "<Pos>1</Pos><WaveTableStorage>"), false, false},
        {"missing file", dir / "none.zdxwt", false, false},
        {"empty path", "", false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(WaveTable::FileHoldsWaveTable(c.path), c.table) << c.name;
        EXPECT_EQ(WT::Wave::FileHoldsWave(c.path), c.wave) << c.name;
    }
    // With GetClipBoardPath called on the .txt file's path, pasting leaves the one saw unchanged.
    GetClipBoardPath((dir / "c.txt").string());
    WaveTable untouched;
    untouched.AddWaveFunction(0.5, WT::Saw, 0);
    untouched.ClipBoardToWaveTable();
    ASSERT_EQ(untouched.Waves.size(), 1u);
    EXPECT_EQ(untouched.Waves[0]->WFT, WT::Saw);
}
