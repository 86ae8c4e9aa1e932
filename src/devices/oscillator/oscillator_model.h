#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "curves/bezier_chain.h"
#include "devices/chain/device_dsp.h"
#include "devices/chain/pelvonar_device.h"
#include "foundation/storage.h"
#include "wavetable/wave_table.h"

namespace ZADRIX
{

struct Hub;
struct DeviceContext;
class DeviceManager;
class DataPixelBridge;
class OscillatorEditor;

// The instrument's main generator: a pitch curve drawn over the length of the sound and a keyboard
// range give a frequency at every sample; a phase accumulator reads a morphing wavetable there and
// adds harmonics. This is the device's model: its fields, stored text, render snapshot and change
// test (the render itself is in oscillator_render.cpp).
class PelvonarOscillator : public PelvonarDevice
{
  public:
    static constexpr int kDeviceType = kOscillator;
    static constexpr const char* kStorageTag = "QX-OSC";
    static constexpr int kKeyCount = 132; // keys of the pitch axis, one per semitone
    // The pitch curve's defaults: its start at "G8", its end at "G1".
    static constexpr double kDefaultStartNote = 115.0;
    static constexpr double kDefaultEndNote = 31.0;
    // The indices of the device's own lanes after the generator's "Mix-Vol", "Pan" and "Width".
    static constexpr std::size_t kWaveTableMorphLane = 3;
    static constexpr std::size_t kHarmoMixLane = 4;

    // The harmonics added to the wavetable signal, in the order they are stored and shown.
    struct Harmonics
    {
        struct Harmo
        {
            double amp = 0.0;   // linear amplitude; exactly 0 skips the harmonic
            double cents = 0.0; // pitch above the played frequency; 1200 per octave

            bool operator==(const Harmo&) const = default;
            // "amp|cents", each with 16 decimals, trailing zeros trimmed.
            std::string HarmoToString() const;
            // The first number is amp and the second cents; a missing one reads as 0.
            void StringToHarmo(const std::string& text);
        };

        // Harmonic n sits at 1200 log2(n) cents; only the fundamental sounds.
        static constexpr std::array<Harmo, 8> kDefaults{{{1.0, 0.0},
                                                         {0.0, 1200.0},
                                                         {0.0, 1901.955},
                                                         {0.0, 2400.0},
                                                         {0.0, 2786.314},
                                                         {0.0, 3101.955},
                                                         {0.0, 3368.826},
                                                         {0.0, 3600.0}}};

        static std::vector<Harmo> DefaultList() { return {kDefaults.begin(), kDefaults.end()}; }

        // One "Hrmo" element per harmonic.
        std::string HarmonicsToString() const;
        // Replaces the list by the "Hrmo" elements of the text; without any, the defaults.
        void StringToHarmonics(const std::string& text);
        // The older form: a list of numbers whose entry n (from 1) is the amp of harmonic n.
        void StringToLegacyHarmonics(const std::string& text);

        std::vector<Harmo> List = DefaultList();
    };

    // The root note's stored part: a display offset and the pitch-curve point it is linked to.
    struct RootNote
    {
        static constexpr double kMaxOffsetCents = 2400.0;

        // The index of the linked point in the curve's list, or -1 when there is none.
        int LinkIndex(const BezierChain& curve) const;
        // "Offset", then "LinkIdx" only while the linked point is still on the curve.
        std::string RootNoteToString(const BezierChain& curve) const;
        void StringToRootNote(const StorageProcessor::StorageItem& item, const std::string& text,
                              const BezierChain& curve);

        double Offset = 0.0; // cents, display only: the render does not read it
        std::weak_ptr<BezierChain::SplinePoint> LinkedPoint;
    };

    // The render object: everything a render reads is copied into it on the idle thread, so the
    // render worker touches no editor data.
    class dsp : public DeviceDSP
    {
      public:
        using Harmo = Harmonics::Harmo;

        dsp() = default;

        // Keeps the owners and installs the state copy, the change test and the render hook. Must
        // run before the device base is built, which reads mIsEffect.
        void Construct(PelvonarOscillator* device);

        // The state copy (idle thread, no render running).
        void SaveState(PelvonarOscillator& device);
        // True when nothing the render reads of the device's own fields changed since the state
        // copy; the lanes are compared by the render base.
        bool IsEqual(const PelvonarOscillator& device) const;
        // Renders the record and the tail into mOutL and mOutR: forward from the phase-start
        // sample to the end of the tail, backward from it to the first sample.
        void Process();
        // One sample at index with the phase at that sample: out receives the sample and the phase
        // of the next sample in the pass's direction.
        void MakeKickLive(std::array<double, 2>& out, const std::vector<double>& pitchData, int index,
                          double phase, bool forward) noexcept;

        // --- the laws of the render, pure so that they can be checked without one ---
        // The note that a pitch-curve height y (0..1) stands for on a keyboard from lo to hi: each
        // key owns an equal band of y, key centres on whole notes.
        static double NoteOfCurveY(double y, double lo, double hi) noexcept
        {
            return (hi + 1.0 - lo) * y + lo - 0.5;
        }
        // Note 9 sounds at a 32nd of the concert pitch, so note 69 is the concert pitch itself.
        static double NoteFrequency(double note, double concertPitch) noexcept;
        // The phase step of one sample; 0 without a period: no sample rate, an unbounded frequency, or both
        // 0.
        static double PhaseIncrement(double frequency, double sampleRate) noexcept;
        // The smoothstep of x clamped to 0..1: the weights of the harmonics mix and the tail fade.
        static double Smoothstep(double x) noexcept;
        // The sample that phase 0 falls on: the fraction of the record, within the record.
        static int PhaseStartIndex(int recordLength, double fraction) noexcept;

        double mInitialPhase = 0.0;            // phase at the phase-start sample; nothing changes it
        int mBackwardStart = 0;                // where the backward pass starts
        BezierChain::PointVector mPitchPoints; // deep copy of the pitch curve
        double mPhaseStartPerc = 1.0;          // effective phase start, fraction of the record
        bool mGlobalOverride = false;          // the global phase start replaced the device's own
        bool mInverted = false;                // effective inversion
        double mLowestNote = 0.0;              // the keyboard's start note (lo)
        double mHighestNote = kKeyCount - 1;   // the note of its last key, truncated (hi)
        double mConcertPitch = 440.0;          // hertz of A4
        std::vector<double> mPitchData;        // the pitch curve at every sample of the record
        std::vector<Harmo> mHarmonics = Harmonics::DefaultList();
        WaveTable::DSP mWaveTable;    // the table's audio-side copy, with its text at copy time
        double mPassStartPhase = 0.0; // the phase both passes of this render start at
        double mPassPhaseStartPerc = 1.0;
        PelvonarOscillator* mDevice = nullptr; // the owner
        double mRunningPhase = 0.0;            // after the last sample
        double mHarmonicsSum = 0.0;            // of the last sample

      private:
        // Samples a render computes together between two looks at the stop flags.
        static constexpr int kBlock = 64;
        struct Sounding
        {
            double Amp;
            double Factor;
        };

        double MorphAt(std::size_t index) const noexcept;
        double MixAt(std::size_t index) const noexcept;
        const LaneState* LaneAt(std::size_t lane) const noexcept;
        // count samples from first on, forward or backward; false when the render was stopped.
        bool RenderPass(int first, int count, bool forward);

        std::vector<double> mHarmonicFactors; // 2^(cents / 1200) of each harmonic, with the copy
        std::vector<Sounding> mSounding;      // the harmonics of non-zero amp, in list order

      protected:
        // The buffers its render sizes by the render's length (DeviceDSP::KeptWorkBytes).
        std::size_t TypeWorkBytes() const noexcept override;
        void LetGoOfTypeWork() noexcept override;
        std::size_t TypeStageWorkBytes(std::size_t length) const noexcept override;
    };

    PelvonarOscillator();
    ~PelvonarOscillator() override;

    // The device's second construction phase: render object, device base ("OSC", type 1), pitch
    // curve, keyboard range, wavetable and the two own lanes.
    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge* timeBridge, DeviceManager* manager);

    // The wavetable's hooks: edits reported as the device's, and the wave designer's open, text
    // and render hooks. Installed at construction and again before a stored table is read.
    void InitWaveTableCallbacks();

    std::string DeviceToString() override;
    std::string StoppableDeviceToString(const StopCheck& stop) override;
    void StorageItemToDevice(const StorageProcessor::StorageItem& item, const std::string& text) override;
    // A rescale keeps every inner pitch-curve point and the phase start at their time in samples.
    void UpdateRecordLength(bool scale, double factor) override;
    // Edits of the pitch curve since the last call.
    bool GetUserInteracted() override;

    // The editor's side of the device (oscillator_editor.cpp); without an editor they do nothing.
    void Attach(IGraphics* g, int z) override;
    void Remove(IGraphics* g) override;
    void UpdateBounds() override;
    void OnIdle() override;
    void Hide(bool hide) override;
    void SetControlsDrawWeight(float weight) override;
    bool IsHidden() override;
    // The phase-start marker's box over the chain view; empty without an editor.
    IRECT GetPhaseStartAdjusterRect() const;

    // The keyboard: kKeyCount keys from KBStartNote up.
    double LowestNote() const { return KBStartNote; }
    double HighestNote() const { return KBStartNote + (kKeyCount - 1); }
    // The pitch-curve height that stands for a note on the current keyboard.
    double CurveYOfNote(double note) const;
    double ConcertPitch() const;
    // The phase start in force: the main object's global one while it is used, else the device's.
    bool UsesGlobalPhaseStart() const;
    double EffectivePhaseStartPerc() const;
    bool EffectivePhaseStartInverted() const;

    // The stored block of the wavetable panel: the table and its 3-D view.
    std::string WaveTableEditorGUIToString() const;
    void StringToWaveTableEditorGUI(const StorageProcessor::StorageItem& item, const std::string& text);

    DataPixelBridge* mTimeBridge = nullptr; // the chain view's time axis; not owned
    WaveTable mWaveTable;                   // Sine, Square and Triangle until a text says otherwise
    std::string m3DViewText;                // the wavetable panel's 3-D view as stored ("3DViewPort")
    BezierChain mPitchCurve;                // y 0..1 over the record (x 0..1)
    double KBStartNote = 0.0;               // MIDI note of the lowest key
    RootNote mRootNote;
    Harmonics mHarmonics;
    DeviceAutomation* mWaveTableMorphLane = nullptr; // owned by the lane table
    DeviceAutomation* mHarmoMixLane = nullptr;
    std::function<void()> mMorphChangeFunc; // runs when the morph lane's static value changes
    // Rebuilds the wavetable panel from the table; the editor installs it, the model only calls it.
    std::function<void()> mPanelRebuildFunc = [] {};
    double PhaseStartPerc = 1.0;     // phase 0 at this fraction of the record
    bool PhaseStartInverted = false; // the whole output negated
    std::shared_ptr<dsp> mRender;

    // The device's planes in the editor: built when the chain has one.
    std::unique_ptr<OscillatorEditor> mEditor;

  private:
    // The constructor's work (the constructor and destructor sit with the editor they own).
    void SetModelDefaults();
    void ConstructEditor();
    // A stored text replaced the harmonics list: the editor's rows follow at once.
    void EditorAfterLoad();
};

} // namespace ZADRIX
