#pragma once

#include "devices/samples/carried_samples.h"
#include "devices/samples/sample_library.h"
#include "foundation/storage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ZADRIX
{

// An ordered set of single-cycle waves, each at a morph position in 0..1. Read at a phase and a
// morph position it gives one sample of a periodic signal that changes shape as the position moves.
// The model lives on the user-interface thread; renders read only their own copy of BufferedDSP.
class WaveTable
{
  public:
    enum WaveFunctionType : std::int32_t
    {
        Sine = 0,
        Cosine = 1,
        Square = 2,
        Triangle = 3,
        Saw = 4,
        Noise = 5,
        Sampled = 6,
        SeededNoise = 7,
        Linear = 8,
        HardClip = 9,
        TanhClip = 10,
        AtanClip = 11,
        CosineSteps = 12,
        Steps16 = 13,
        SignedSquare = 14,
    };

    // The analytic shapes; x is the phase (cycle shapes) or the input mapped to 0..1 (transfer curves).
    static double WaveFunctions(WaveFunctionType type, double x, int seed) noexcept;
    // sin(2 pi x), the Sine shape: within 4e-16 of the true sine (the library's sin of 2 pi x strays
    // up to 7e-16, from rounding 2 pi x), exactly 0 at whole and half cycles, and cheap enough to
    // run for every sample of a render.
    static double SineOfPhase(double x) noexcept;
    // The Sine shape at count phases as a table read takes them (wrapped into 0..1, a phase that is
    // not a number read as 0): the values of SineOfPhase, several at a time where the processor allows.
    static void SineOfPhases(const double* phases, double* out, std::size_t count) noexcept;

    struct Wave
    {
        std::string UniqueID;       // id of the library sample pointed to; empty for none
        bool ZeroOffset = false;    // start sampled cycles at their zero crossing
        bool NormalizeWave = false; // scale sampled cycles to -1..1
        bool Invert = false;        // negate sampled cycles
        double WaveBlend = 0;       // seam blend width, fraction of the cycle; 0 off
        std::array<double, 2> ZeroOffsetPhases{0.0, 0.0}; // phase offsets: plain, normalised
        double NormalizeCentre = 0;                       // value' = (value - centre) * gain
        double NormalizeGain = 1.0;
        std::int32_t NoiseSeed = 888;
        SampleLibrary::Sample* LibrarySample = nullptr; // borrowed: the library owns it
        bool Symmetric = false;
        bool SymmetryUseLeft = true;
        std::vector<std::vector<double>> SymmetricData; // one channel after a recalculation
        double Pos = 0;                                 // morph position, 0..1 by convention
        SampleLibrary* Library = nullptr;               // borrowed, from the table
        std::string WaveDesignerStorage;                // designer chain text that produced the cycle
        WaveFunctionType WFT = Sampled;

        double getRawSample(double phase, int minLength) const;
        // The value every reader uses: zero offset, raw read, normalisation.
        double GetModifiedSample(double phase, int minLength) const;
        void RecalculateWaveModifiers();
        void RecalculateZeroOffset();
        static std::vector<double> Symmetricize(const std::vector<double>& source, bool useLeft);
        static std::vector<double> BlendWave(const std::vector<double>& source, double blend);
        static double getSampleWithHermiteBlend(double phase, const std::vector<double>& table, double blend);
        static double CubicWrap(const std::vector<double>& table, double x, int n) noexcept;
        int GetWaveLength() const;

        void SetSamplePointer(WaveTable* table, SampleLibrary::Sample* sample,
                              const std::string& designerState);

        std::string WaveToString(bool includeDesigner) const;
        void StringToWave(const StorageProcessor::StorageItem& item, const std::string& source);
        // The wave's record with the samples it names (its own, those of its designer chain's samplers).
        void WaveToClipBoard() const;
        static bool ClipBoardHasWave();
        // The clipboard test on a given file: an existing ".zdxwave" holding "ZadrixWave" before "Pos".
        static bool FileHoldsWave(const std::filesystem::path& path);

      private:
        // The sample's first channel, or the symmetric one; null when there is nothing to read.
        const std::vector<double>* SourceTable() const;
        double ZeroOffsetOf(bool normalised) const;
    };

    struct Callbacks
    {
        std::function<void(WaveTable*, Wave*)> OpenInDesignerFunc;
        std::function<void()> UserInteractedFunc = [] {};
        bool UserInteracted = false;
        std::function<std::string()> DesignerToStringFunc;
        std::function<void(const std::string&, Wave*)> StringToDesignerFunc;
        std::function<std::vector<double>()> RenderDesignerFunc;
    };

    // The audio-side copy: analytic waves by type, sampled waves as 2048 modified values.
    class DSP
    {
      public:
        struct Wave
        {
            double Pos = 0;
            WaveFunctionType WFT = Sampled;
            std::vector<std::vector<double>> Tables; // one 2048-value table for a sampled wave
            std::int32_t NoiseSeed = 888;
        };

        std::vector<Wave> Waves; // ascending Pos
        std::string WaveTableText;
        bool SnapToFullWave = true;
        std::int32_t LastWaveIndex = -1; // the wave chosen by the last snapping read

        DSP() = default;
        DSP(const DSP&) = default;
        DSP& operator=(const DSP&) = default;
        DSP(DSP&&) noexcept = default;
        DSP& operator=(DSP&&) noexcept = default;

        // Runs on render tasks: no allocation, no lock.
        double getSample(double phase, double pos, int snapMode, int tableIndex, bool forward) noexcept;

        // What every read at one morph position does, worked out once for a run of reads there:
        // the wave read alone, or the two waves and the weight of their blend. A run of reads
        // at a fixed position then costs one or two wave reads a sample, with the same result as
        // getSample. Not fixed where a read depends on the reads before it (a snapping table
        // between two waves) or draws fresh values (noise): such runs go through getSample.
        struct FixedRead
        {
            bool Fixed = false;
            bool Alone = true;          // one wave, Lower, is read
            std::size_t Lower = 0;      // the wave read alone, or the lower of the blend
            std::size_t Upper = 0;      // the upper of the blend
            double T = 0.0;             // the blend's weight of Upper
            bool Deterministic = false; // the same phase always reads the same value
        };
        // The reads at pos with snapMode as getSample takes them. A snapping read of one wave
        // remembers it, as the first read of the run would.
        FixedRead FixedReadAt(double pos, int snapMode) noexcept;
        // getSample at the position FixedReadAt was given, without the search.
        double ReadFixed(const FixedRead& read, double phase, int tableIndex) const noexcept;
        // ReadFixed of count phases.
        void ReadFixedBlock(const FixedRead& read, const double* phases, double* out, std::size_t count,
                            int tableIndex) const noexcept;

      private:
        // Where a position lies among the waves: the first wave not below it, and the wave read
        // alone there (the number of waves when the position lies between two).
        struct Place
        {
            std::size_t Above;
            std::size_t Alone;
        };
        Place PlaceOf(double pos) const noexcept;
        double ReadWave(std::size_t index, double p, int tableIndex) const noexcept;
        // The wrapped phase every read takes: the fractional part, negative phases into 0..1.
        static double WrapPhase(double phase) noexcept;
    };

    Callbacks mCallbacks;
    SampleLibrary* Library = nullptr;         // borrowed; new waves copy it
    std::vector<std::shared_ptr<Wave>> Waves; // ascending Pos after every table operation
    DSP BufferedDSP;
    bool SnapToFullWave = true;

    void AddWaveFunction(double pos, WaveFunctionType type, int seed);
    void RemoveWaveAt(unsigned index);
    void ClearWaves();
    void sortWavesByPos();

    double GetSample(double phase, double pos, int snapMode, int minLength) const;
    void UpdateBufferedDSP();

    std::string WaveTableToString() const;
    void StringToWaveTable(const StorageProcessor::StorageItem& item, const std::string& source);
    // A paste's look at the parsed text before anything of it is taken, the samples it carries beside
    // (the library takes them only when the paste goes through): false refuses it whole.
    using PasteCheck = std::function<bool(const StorageProcessor::StorageItem& root, const std::string& text,
                                          const CarriedSamples& carried)>;
    // The wave a record describes, added unless the table is full, the record holds nothing the table
    // keeps or check refuses it. The samples the record carries join the library first.
    std::shared_ptr<Wave> AddWaveFromString(std::string waveRecord, const PasteCheck& check = nullptr);
    // The table's text with the samples its waves name, as WaveToClipBoard.
    void WaveTableToClipBoard() const;
    void ClipBoardToWaveTable(const PasteCheck& check = nullptr);
    static bool ClipBoardHasWaveTable();
    // The clipboard tests and the paste on a given file (".zdxwt" with "WaveTableStorage" before "Pos").
    static bool FileHoldsWaveTable(const std::filesystem::path& path);
    bool FileToWaveTable(const std::filesystem::path& path, const PasteCheck& check = nullptr);

    // How a read takes one stored wave element: whether it keeps the wave (a sampled wave needs a
    // designer text) and, for a sampled wave, its sample's identifier and its designer element. A
    // kept sampled wave whose sample the library lacks is rendered again from its designer text.
    struct StoredWave
    {
        bool Kept = true;
        bool Sampled = false;
        std::string UniqueID;
        const StorageProcessor::StorageItem* Designer = nullptr; // "WaveDesignerStorage", not empty
    };
    static StoredWave ReadStoredWave(const StorageProcessor::StorageItem& item, const std::string& source);
    // The element a read takes a table's waves from ("WaveTableStorage"), given the element
    // StringToWaveTable is given; null without one.
    static const StorageProcessor::StorageItem* StoredWaves(const StorageProcessor::StorageItem& item);
    // Its wave elements that a read keeps, in order: at most kMaxWaves.
    static std::vector<const StorageProcessor::StorageItem*>
    KeptWaves(const StorageProcessor::StorageItem& storage, const std::string& source);

    static constexpr int kTableLength = 2048;
    // The most waves a table holds: twice the largest table the wave builder makes from a sample,
    // far beyond one built by hand. A stored table with more keeps its first ones; adding to a
    // full table adds nothing.
    static constexpr std::size_t kMaxWaves = 256;

  private:
    // The wave a wave's element describes where it stands in a parsed text (rendering a sampled wave
    // whose sample is missing), not yet in the table; null when the record is dropped.
    std::shared_ptr<Wave> WaveFromItem(const StorageProcessor::StorageItem& item, const std::string& source);
};

} // namespace ZADRIX
