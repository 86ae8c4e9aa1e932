/*
 * Holds the oscillator device's model side: building the device with its pitch curve,
 * keyboard-range defaults, wavetable and two automation lanes, moving its state to and from stored
 * text, and filling the render object's snapshot. StorageItemToDevice reads the pitch curve before
 * the root note, because the root note's stored link is an index into that curve. It reads the
 * harmonics in either the current per-element form or an older list of numbers. dsp::SaveState
 * copies everything the render reads on the idle thread, and dsp::IsEqual compares that copy field
 * by field with the live device to tell whether it is still current.
 */
#include "devices/oscillator/oscillator_model.h"

#include <algorithm>
#include <cmath>

#include "devices/chain/device_context.h"
#include "devices/chain/stored_values.h"
#include "devices/wave_select/designer_hooks.h"
#include "foundation/number_text.h"

namespace ZADRIX
{

namespace
{

// The 3-D view of a new wavetable panel.
const std::string& Default3DViewText()
{
    // Built once, on the first call: one "3DViewPort" element wrapping four view settings, each a
    // nested storage string.
    static const std::string text = MakeStorageString(
        "3DViewPort", MakeStorageString("RotateAroundGlobalAxis", "1") + MakeStorageString("rotX", "17") +
                          MakeStorageString("rotY", "45") + MakeStorageString("cameraZoom", "1.5"));
    return text;
}

// A stored number that is not finite counts as missing.
bool FiniteAt(const std::vector<double>& numbers, std::size_t i, double& out)
{
    // An index past the end or a NaN or infinite entry leaves out untouched, so callers keep
    // whatever value they had.
    if (i >= numbers.size() || !std::isfinite(numbers[i])) return false;
    out = numbers[i];
    return true;
}

} // namespace

// ---------------------------------------------------------------- harmonics

std::string PelvonarOscillator::Harmonics::Harmo::HarmoToString() const
{
    return NumToString(amp) + "|" + NumToString(cents);
}

// Examples: "0.5|1200" gives amp 0.5 and cents 1200, "0.5" gives cents 0, and "x|700" gives amp 0
// and cents 700; a third field after another bar is ignored.
void PelvonarOscillator::Harmonics::Harmo::StringToHarmo(const std::string& text)
{
    // Each field is read on its own: a word in place of the amplitude must not
    // make the cents the amplitude. A field that is not a finite number reads 0.
    auto field = [](const std::string& part)
    {
        double value = 0.0;
        return TryStringToDouble(part, value) && std::isfinite(value) ? value : 0.0;
    };
    // Without a bar, substr(0, npos) takes the whole text as the amplitude.
    const std::size_t bar = text.find('|');
    amp = field(text.substr(0, bar));
    // When there is no second bar, the count npos - bar - 1 runs past the end, and substr stops at
    // the end of the text.
    cents = bar == std::string::npos ? 0.0 : field(text.substr(bar + 1, text.find('|', bar + 1) - bar - 1));
}

std::string PelvonarOscillator::Harmonics::HarmonicsToString() const
{
    std::string text;
    for (const Harmo& harmo : List)
        text += MakeStorageString("Hrmo", harmo.HarmoToString());
    return text;
}

// Only direct children tagged "<Hrmo>" count, in stored order; other elements are skipped. A text
// with none falls back to the eight defaults, so the list is never left empty.
void PelvonarOscillator::Harmonics::StringToHarmonics(const std::string& text)
{
    List.clear();
    const StorageProcessor::StorageItem root(text, "");
    const std::string key = "<Hrmo>";
    for (const auto& element : root.children)
    {
        if (!element || element->tag != key) continue;
        Harmo harmo;
        harmo.StringToHarmo(element->GetValue(text, false, false));
        List.push_back(harmo);
    }
    if (List.empty()) List = DefaultList();
}

void PelvonarOscillator::Harmonics::StringToLegacyHarmonics(const std::string& text)
{
    // Starting from the defaults keeps every harmonic's default cents. Entry n sets List[n-1].amp,
    // so "9 1 0.5" gives amps 1 and 0.5 for the first two harmonics. Entries past the eighth are
    // ignored, and a missing or non-finite entry keeps its default amp.
    const std::vector<double> numbers = StringToDoubleVector(text);
    List = DefaultList();
    // The first number belonged to no harmonic.
    for (std::size_t n = 1; n <= List.size(); ++n)
        FiniteAt(numbers, n, List[n - 1].amp);
}

// ---------------------------------------------------------------- root note

int PelvonarOscillator::RootNote::LinkIndex(const BezierChain& curve) const
{
    // The point is found by pointer identity, not position; a point that has been freed leaves the
    // weak pointer expired, giving -1.
    const std::shared_ptr<BezierChain::SplinePoint> point = LinkedPoint.lock();
    if (!point) return -1;
    const auto it = std::find(curve.Points.begin(), curve.Points.end(), point);
    return it == curve.Points.end() ? -1 : static_cast<int>(it - curve.Points.begin());
}

std::string PelvonarOscillator::RootNote::RootNoteToString(const BezierChain& curve) const
{
    std::string text = MakeStorageString("Offset", NumToString(Offset));
    if (const int index = LinkIndex(curve); index >= 0)
        text += MakeStorageString("LinkIdx", NumToString(index));
    return text;
}

void PelvonarOscillator::RootNote::StringToRootNote(const StorageProcessor::StorageItem& item,
                                                    const std::string& text, const BezierChain& curve)
{
    // A missing Offset keeps the current value; a stored one is clamped to ±2400 cents.
    double offset = 0.0;
    if (ReadStoredNumber(item, text, "Offset", offset))
        Offset = std::clamp(offset, -kMaxOffsetCents, kMaxOffsetCents);
    double index = 0.0;
    // A missing LinkIdx leaves the current link as it is.
    if (!ReadStoredNumber(item, text, "LinkIdx", index)) return;
    // The index is truncated, so 2.7 links point 2; a negative or too-large index clears the link
    // instead.
    index = std::trunc(index);
    if (index >= 0.0 && index < static_cast<double>(curve.Points.size()))
        LinkedPoint = curve.Points[static_cast<std::size_t>(index)];
    else
        LinkedPoint.reset();
}

// ---------------------------------------------------------------- device

void PelvonarOscillator::SetModelDefaults()
{
    m3DViewText = Default3DViewText();
    // The three waves sit at morph positions 0, 0.5 and 1, which the morph lane's 0..1 range
    // spans.
    mWaveTable.AddWaveFunction(0.0, WaveTable::Sine, 888);
    mWaveTable.AddWaveFunction(0.5, WaveTable::Square, 888);
    mWaveTable.AddWaveFunction(1.0, WaveTable::Triangle, 888);
    mWaveTable.SnapToFullWave = false;
    // Refreshes the table's buffered copy, which SaveState later hands to the render.
    mWaveTable.UpdateBufferedDSP();
}

void PelvonarOscillator::Construct(Hub* hub, DeviceContext* main, DataPixelBridge* timeBridge,
                                   DeviceManager* manager)
{
    mTimeBridge = timeBridge;
    // The render object is built and constructed before ConstructDevice, because the device base
    // reads the mIsEffect that dsp::Construct sets.
    mRender = std::make_shared<dsp>();
    mRender->Construct(this);
    ConstructDevice(hub, "OSC", -1, nullptr, nullptr, nullptr, false, false, kOscillator, this, mRender.get(),
                    main, manager);

    mPitchCurve.SetFixedStartAndEndPoint(true, false, true, false, false);
    mPitchCurve.Bridge = timeBridge;
    // Every edit of the curve asks for a render: an editor's as it is made, and each update.
    mPitchCurve.UpdateFunc = mNeedsUpdateFunc;
    AskOnEditsOf(mPitchCurve, mCurveFitAsks);
    // With KBStartNote 0, note 115 gives (115 + 0.5) / 132 = 0.875 and note 31 gives 31.5 / 132 ≈
    // 0.239, the key centres that dsp::NoteOfCurveY maps back to.
    mPitchCurve.Points.front()->yperc = CurveYOfNote(kDefaultStartNote);
    mPitchCurve.Points.front()->bxp = 0.0;
    mPitchCurve.Points.front()->byp = 1.0;
    mPitchCurve.Points.back()->yperc = CurveYOfNote(kDefaultEndNote);
    // Points were moved directly, so the chain is re-sorted and refreshed after the edits.
    mPitchCurve.SortAndRefresh();

    // Designed waves join the instrument's samples.
    if (main) mWaveTable.Library = main->Samples;
    for (const auto& wave : mWaveTable.Waves)
        wave->Library = mWaveTable.Library;
    InitWaveTableCallbacks();

    // Morph changes take the same route as every other change: a render request.
    mMorphChangeFunc = [this] { mNeedsUpdateFunc(); };
    mWaveTableMorphLane = AddDeviceAutomation("WaveTableMorph");
    mWaveTableMorphLane->Title = "WaveTable Morph:";
    mWaveTableMorphLane->Label = "WT";
    mWaveTableMorphLane->SetupVarChanger(0.0, 1.0, 0.0, &mMorphChangeFunc);
    mWaveTableMorphLane->Unit.clear(); // no unit
    mWaveTableMorphLane->SwitchAreaFraction = 0.33;

    mHarmoMixLane = AddDeviceAutomation("HarmoMix");
    mHarmoMixLane->Title = "Harmonics Mix:";
    mHarmoMixLane->Label = "Mix";
    // The static mix is a percentage from 0 to 100, defaulting to 100; MixAt divides it by 100.
    mHarmoMixLane->SetupVarChanger(0.0, 100.0, 100.0, &mNeedsUpdateFunc);
    // Moved from a temporary: GCC 12 misreads the copy of this short literal as overlapping.
    mHarmoMixLane->Unit = std::string("%");
    mHarmoMixLane->SwitchAreaFraction = 0.33;
    // The editor is not built here; it is built later through this function.
    mConstructEditorFunc = [this] { ConstructEditor(); };
}

double PelvonarOscillator::CurveYOfNote(double note) const
{
    // Inverse of dsp::NoteOfCurveY: each of the 132 keys owns a 1/132 band of y, with its note at
    // the band's centre, so note 0 on a keyboard from 0 sits at 0.5/132.
    return (note - LowestNote() + 0.5) / (HighestNote() + 1.0 - LowestNote());
}

double PelvonarOscillator::ConcertPitch() const
{
    return ReadHubConcertPitch(mHub);
}

bool PelvonarOscillator::UsesGlobalPhaseStart() const
{
    // The global phase start applies only when the main context and its GlobalPhase both exist and
    // it is switched on.
    return mMain && mMain->GlobalPhase && mMain->GlobalPhase->UseGlobalPhase;
}

double PelvonarOscillator::EffectivePhaseStartPerc() const
{
    return UsesGlobalPhaseStart() ? mMain->GlobalPhase->GPhaseStartPerc : PhaseStartPerc;
}

bool PelvonarOscillator::EffectivePhaseStartInverted() const
{
    return UsesGlobalPhaseStart() ? mMain->GlobalPhase->GPhaseStartInverted : PhaseStartInverted;
}

void PelvonarOscillator::UpdateRecordLength(bool scale, double factor)
{
    // Rescaling is skipped when not requested, or when the factor is infinite, zero, negative or
    // NaN; NaN fails factor > 0.
    if (!scale || !std::isfinite(factor) || !(factor > 0.0)) return;
    // The ends stay at the sound's start and end, as on the lanes.
    for (const auto& point : mPitchCurve.Points)
        if (std::fabs(point->xperc) > 1e-9 && std::fabs(point->xperc - 1.0) > 1e-9) point->xperc *= factor;
    mPitchCurve.RepairPointChain(true);
    PhaseStartPerc *= factor;
}

bool PelvonarOscillator::GetUserInteracted()
{
    // Read-and-clear: a second call returns false until the curve is edited again.
    const bool interacted = mPitchCurve.UserInteracted;
    mPitchCurve.UserInteracted = false;
    return interacted;
}

void PelvonarOscillator::InitWaveTableCallbacks()
{
    WaveDesigner::InstallHooks(*this, mWaveTable, &mPanelRebuildFunc);
}

// ---------------------------------------------------------------- stored text

std::string PelvonarOscillator::WaveTableEditorGUIToString() const
{
    return MakeStorageString("WaveTableEditorGUI",
                             MakeStorageString("WaveTable", mWaveTable.WaveTableToString()) +
                                 MakeStorageString("3DView", m3DViewText));
}

void PelvonarOscillator::StringToWaveTableEditorGUI(const StorageProcessor::StorageItem& item,
                                                    const std::string& text)
{
    const StorageProcessor::StorageItem* block = item.GetSIByTag("WaveTableEditorGUI", false);
    // A text without this block leaves the table and the view as they are.
    if (!block) return;
    if (const auto* table = FindDirectChild(*block, "WaveTable")) mWaveTable.StringToWaveTable(*table, text);
    // The view is kept as stored until the panel that shows it reads it; written back so that it
    // cannot change the structure of the text around it.
    if (const auto* view = FindDirectChild(*block, "3DView"))
        if (const auto* port = FindDirectChild(*view, "3DViewPort"))
            m3DViewText = WellFormedElement(*port, text);
    // Loaded waves are sorted by position, and the buffered copy is rebuilt before any render
    // reads it.
    mWaveTable.sortWavesByPos();
    mWaveTable.UpdateBufferedDSP();
}

std::string PelvonarOscillator::DeviceToString()
{
    return StoppableDeviceToString({});
}

std::string PelvonarOscillator::StoppableDeviceToString(const StopCheck& stop)
{
    std::string text = MakeStorageString("BezierChain", mPitchCurve.PointChainToString(stop));
    // A stop raised while the curve is being written returns text holding only the curve.
    if (stop.Raised()) return text;
    text += MakeStorageString("KBStartNote", NumToString(KBStartNote, 0, false));
    text += MakeStorageString("RootNote", mRootNote.RootNoteToString(mPitchCurve));
    text += MakeStorageString("Harmonics", mHarmonics.HarmonicsToString());
    text += MakeStorageString("OSCWaveTableEditor", WaveTableEditorGUIToString());
    text += MakeStorageString("PhaseStartPerc", NumToString(PhaseStartPerc));
    text += MakeStorageString("PhaseStartInverted", NumToString(PhaseStartInverted));
    return text;
}

void PelvonarOscillator::StorageItemToDevice(const StorageProcessor::StorageItem& item,
                                             const std::string& text)
{
    const StorageProcessor::StorageItem* own = item.GetSIByTag(kStorageTag, false);
    if (!own) return;

    // The curve is read first, because the root note's LinkIdx indexes into its points.
    ReadStoredMixAndCurve(*own, text, "DSP-Gain", mPitchCurve);
    ReadStoredNumber(*own, text, "KBStartNote", KBStartNote);
    if (const auto* root = FindDirectChild(*own, "RootNote"))
        mRootNote.StringToRootNote(*root, text, mPitchCurve);
    if (const auto* harmonics = FindDirectChild(*own, "Harmonics"))
    {
        const std::string key = "<Hrmo>";
        // Any "<Hrmo>" child marks the current form; otherwise the value is read as the older
        // number list.
        const bool current = std::any_of(harmonics->children.begin(), harmonics->children.end(),
                                         [&key](const auto& child) { return child && child->tag == key; });
        const std::string value = harmonics->GetValue(text, false, false);
        if (current)
            mHarmonics.StringToHarmonics(value);
        else
            mHarmonics.StringToLegacyHarmonics(value);
    }
    // Older texts kept the mix outside the lanes; it overrides the lane read before.
    if (const auto* mix = FindDirectChild(*own, "HarmoMix"); mix && mHarmoMixLane)
        mHarmoMixLane->StorageItemToDeviceAutomation(*mix, text);
    ReadStoredNumber(*own, text, "PhaseStartPerc", PhaseStartPerc);
    ReadStoredFlag(*own, text, "PhaseStartInverted", PhaseStartInverted);
    if (const auto* editor = FindDirectChild(*own, "OSCWaveTableEditor"))
    {
        // Hooks are reinstalled before the stored table replaces the current one.
        InitWaveTableCallbacks();
        StringToWaveTableEditorGUI(*editor, text);
    }
    EditorAfterLoad();
}

// ---------------------------------------------------------------- render snapshot and change test

void PelvonarOscillator::dsp::Construct(PelvonarOscillator* device)
{
    mDevice = device;
    mIsEffect = false;
    // The device passed in is ignored; the copy always comes from mDevice.
    mSaveStateFunc = [this](PelvonarDevice*)
    {
        if (mDevice) SaveState(*mDevice);
    };
    mIsEqualFunc = UnchangedTestOf<PelvonarOscillator>(*this);
    ProcessThread = [this] { Process(); };
}

void PelvonarOscillator::dsp::SaveState(PelvonarOscillator& device)
{
    mPitchPoints = device.mPitchCurve.GetPointChainCopy();
    WaveTable& table = device.mWaveTable;
    // The table's text is kept with its buffered copy so that IsEqual can compare by text.
    table.BufferedDSP.WaveTableText = table.WaveTableToString();
    table.BufferedDSP.SnapToFullWave = table.SnapToFullWave;
    mWaveTable = table.BufferedDSP;
    mConcertPitch = device.ConcertPitch();
    // Truncated here and in IsEqual alike, so the two comparisons agree.
    mHighestNote = std::trunc(device.HighestNote());
    mGlobalOverride = device.UsesGlobalPhaseStart();
    mPhaseStartPerc = device.EffectivePhaseStartPerc();
    mInverted = device.EffectivePhaseStartInverted();
    mHarmonics = device.mHarmonics.List;
    mHarmonicFactors.resize(mHarmonics.size());
    for (std::size_t i = 0; i < mHarmonics.size(); ++i)
        mHarmonicFactors[i] = std::exp2(mHarmonics[i].cents / 1200.0);
    mLowestNote = device.KBStartNote;
    mInitialPhase = 0.0;
    // Both passes start at the same sample.
    mBackwardStart = PhaseStartIndex(mSignalLength, mPhaseStartPerc);
}

bool PelvonarOscillator::dsp::IsEqual(const PelvonarOscillator& device) const
{
    // Each live value is put in the same form SaveState copied, truncated note and effective phase
    // start included. Double fields are compared exactly, and the table is compared by a freshly
    // generated text.
    return mConcertPitch == device.ConcertPitch() && mHighestNote == std::trunc(device.HighestNote()) &&
           mSignalLength == device.GetSignalLength() &&
           device.mPitchCurve.PointChainsAreEqual(&mPitchPoints) && mHarmonics == device.mHarmonics.List &&
           mPhaseStartPerc == device.EffectivePhaseStartPerc() &&
           mInverted == device.EffectivePhaseStartInverted() &&
           mGlobalOverride == device.UsesGlobalPhaseStart() && mLowestNote == device.KBStartNote &&
           device.mWaveTable.WaveTableToString() == mWaveTable.WaveTableText;
}

} // namespace ZADRIX
