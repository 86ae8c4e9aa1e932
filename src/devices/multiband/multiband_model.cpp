/*
 * Splits a signal into 2 to 4 bands with second-order Butterworth low- and high-pass sections at
 * the split frequencies, each run forwards and then backwards so the bands keep their phase.
 * CurrentSplits turns the split lanes' values into an ascending list for the current band count.
 * That list feeds both BandResponse, which the band view draws, and the render snapshot that
 * BandSplitter::GetBand filters with. SetNumBands keeps the lanes' visibility and the device
 * manager's sub-chains, one per band, in step with the band count. Only the band count is stored
 * as text.
 */
#include "devices/multiband/multiband_model.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "devices/chain/device_manager.h"
#include "devices/chain/stored_values.h"
#include "foundation/number_text.h"

namespace ZADRIX
{

namespace
{
constexpr double kPi = std::numbers::pi;
} // namespace

// Any count of 2 or less gets two names, 3 gets three, and anything else gets four. SetNumBands
// gives these names to the sub-chains.
const std::vector<std::string>& PelvonarMultiband::BandNames(int bands)
{
    static const std::vector<std::string> two{"Low", "High"};
    static const std::vector<std::string> three{"Low", "Mid", "High"};
    static const std::vector<std::string> four{"Low", "Mid-Low", "Mid-High", "High"};
    return bands <= 2 ? two : bands == 3 ? three : four;
}

// Four bands get shortened labels so they fit between the view's split markers.
const std::vector<std::string>& PelvonarMultiband::BandLabels(int bands)
{
    static const std::vector<std::string> four{"Low", "Mid-L", "Mid-H", "High"};
    return bands >= 4 ? four : BandNames(bands);
}

// DrawView indexes these colours by band number, so each list has exactly as many entries as its
// band count.
const std::vector<std::string>& PelvonarMultiband::BandColors(int bands)
{
    static const std::vector<std::string> two{"#00ffd4", "#ff0099"};
    static const std::vector<std::string> three{"#00ffd4", "#8000ff", "#ff0099"};
    static const std::vector<std::string> four{"#00ffd4", "#ffaa00", "#8000ff", "#ff0099"};
    return bands <= 2 ? two : bands == 3 ? three : four;
}

// ---------------------------------------------------------------- laws of the split

PelvonarMultiband::Biquad PelvonarMultiband::Biquad::LowPass(double splitHz, double sampleRate) noexcept
{
    // K is the bilinear transform's prewarped tangent, with kSqrt2 as the damping term. For
    // example, a split at a quarter of the sample rate gives K = 1, which makes a1 = 0 and b0 = b2
    // = norm = 1/(2 + kSqrt2).
    const double K = std::tan(kPi * splitHz / sampleRate);
    const double norm = 1.0 / (1.0 + kSqrt2 * K + K * K);
    Biquad q;
    q.b0 = K * K * norm;
    q.b1 = 2.0 * q.b0;
    q.b2 = q.b0;
    q.a1 = 2.0 * (K * K - 1.0) * norm;
    q.a2 = (1.0 - kSqrt2 * K + K * K) * norm;
    return q;
}

// The denominator matches LowPass at the same split, so both sections share their poles. The
// numerator's coefficients 1, -2, 1 sum to zero, giving no output at 0 Hz.
PelvonarMultiband::Biquad PelvonarMultiband::Biquad::HighPass(double splitHz, double sampleRate) noexcept
{
    const double K = std::tan(kPi * splitHz / sampleRate);
    const double norm = 1.0 / (1.0 + kSqrt2 * K + K * K);
    Biquad q;
    q.b0 = norm;
    q.b1 = -2.0 * norm;
    q.b2 = norm;
    q.a1 = 2.0 * (K * K - 1.0) * norm;
    q.a2 = (1.0 - kSqrt2 * K + K * K) * norm;
    return q;
}

// Evaluates numerator and denominator at z⁻¹ = e^(-jw); std::norm gives the squared modulus, so no
// square root is taken. At w = 0, z1 is 1 and the result is (b0+b1+b2)²/(1+a1+a2)².
double PelvonarMultiband::Biquad::SquaredMagnitude(double w) const noexcept
{
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    return std::norm(b0 + b1 * z1 + b2 * z2) / std::norm(1.0 + a1 * z1 + a2 * z2);
}

// Both passes start from zero state in transposed direct form II. Because the section runs twice,
// the amplitude is scaled by |H|², so a split's -3 dB point becomes -6 dB; this is why
// BandResponse multiplies squared magnitudes.
void PelvonarMultiband::ZeroPhase(const Biquad& q, std::vector<double>& signal) noexcept
{
    auto pass = [&q](auto first, auto last)
    {
        double s1 = 0.0, s2 = 0.0;
        for (auto it = first; it != last; ++it)
        {
            const double x = *it;
            const double y = q.b0 * x + s1;
            s1 = q.b1 * x - q.a1 * y + s2;
            s2 = q.b2 * x - q.a2 * y;
            *it = y;
        }
    };
    // The backward pass over the reversed order is the same as reversing, filtering and reversing
    // back.
    pass(signal.begin(), signal.end());
    pass(signal.rbegin(), signal.rend());
}

// Two or fewer bands use only low. Three bands use low and high in ascending order. Four or more
// use all three sorted, with kSplitMidFallback standing in for a missing mid. A missing low, or a
// missing high at 3 or more bands, gives no splits. For example, low 2000, mid 1000 and high 5000
// at 4 bands give {1000, 2000, 5000}.
std::vector<double> PelvonarMultiband::SplitsFor(int bands, const double* low, const double* mid,
                                                 const double* high)
{
    std::vector<double> splits;
    if (bands <= 2)
    {
        if (low) splits = {*low};
    }
    else if (bands == 3)
    {
        if (low && high) splits = {std::min(*low, *high), std::max(*low, *high)};
    }
    else if (low && high)
    {
        splits = {*low, mid ? *mid : kSplitMidFallback, *high};
        std::sort(splits.begin(), splits.end());
    }
    // A stored value that is not a number splits nothing.
    std::erase_if(splits, [](double s) { return !std::isfinite(s); });
    return splits;
}

namespace
{
// A split at or beyond Nyquist would give an unstable section; one at 0 Hz or below a degenerate
// one. Within the lanes' ranges at 44.1 kHz and above this changes nothing.
double SafeSplit(double hz, double sampleRate)
{
    // For example, 0 Hz becomes 1 Hz, and 30000 Hz at 44100 Hz becomes 21609 Hz.
    return std::clamp(hz, 1.0, 0.49 * sampleRate);
}
} // namespace

// Band j is the product of a high-pass at every split below it and a low-pass at its own upper
// split; the last band has no low-pass. With splits {150, 5000} and 3 bands: band 0 is LP150, band
// 1 is HP150·LP5000, and band 2 is HP150·HP5000. Fewer splits than bands simply leave out factors.
double PelvonarMultiband::BandResponse(int band, int bands, const std::vector<double>& splits, double w,
                                       double sampleRate)
{
    const int count = static_cast<int>(splits.size());
    double value = 1.0;
    for (int k = 0; k < std::min(band, count); ++k)
        value *= Biquad::HighPass(SafeSplit(splits[k], sampleRate), sampleRate).SquaredMagnitude(w);
    if (band < bands - 1 && band < count)
        value *= Biquad::LowPass(SafeSplit(splits[band], sampleRate), sampleRate).SquaredMagnitude(w);
    return value;
}

// Builds the same chain as BandResponse on copies of the input, filtering left and right
// separately. An out-of-range i leaves both outputs untouched. With fewer than 2 bands or no
// splits, the outputs are unfiltered copies.
void PelvonarMultiband::BandSplitter::GetBand(int i, int n, const std::vector<double>& left,
                                              const std::vector<double>& right,
                                              const std::vector<double>& splits, double sampleRate,
                                              std::vector<double>& bandL, std::vector<double>& bandR)
{
    if (i < 0 || i >= n) return;
    bandL.assign(left.begin(), left.end());
    bandR.assign(right.begin(), right.end());
    if (n < 2 || splits.empty()) return;
    const int count = static_cast<int>(splits.size());
    for (int k = 0; k < std::min(i, count); ++k)
    {
        const Biquad q =
            Biquad::HighPass(SafeSplit(splits[static_cast<std::size_t>(k)], sampleRate), sampleRate);
        ZeroPhase(q, bandL);
        ZeroPhase(q, bandR);
    }
    if (i < n - 1 && i < count)
    {
        const Biquad q =
            Biquad::LowPass(SafeSplit(splits[static_cast<std::size_t>(i)], sampleRate), sampleRate);
        ZeroPhase(q, bandL);
        ZeroPhase(q, bandR);
    }
}

double PelvonarMultiband::FrequencyOfViewFraction(double fraction)
{
    // A logarithmic axis: fraction 0 gives kViewLowHz, fraction 1 gives kViewHighHz, and 0.5 gives
    // their geometric mean.
    return std::exp(fraction * std::log(kViewHighHz / kViewLowHz) + std::log(kViewLowHz));
}

double PelvonarMultiband::ViewFractionOfFrequency(double hz)
{
    return (std::log(hz) - std::log(kViewLowHz)) / std::log(kViewHighHz / kViewLowHz);
}

// A missing lane passes a null pointer, which SplitsFor handles according to the band count.
std::vector<double> PelvonarMultiband::CurrentSplits() const
{
    const double* low = mSplitLow ? &mSplitLow->Value : nullptr;
    const double* mid = mSplitMid ? &mSplitMid->Value : nullptr;
    const double* high = mSplitHigh ? &mSplitHigh->Value : nullptr;
    return SplitsFor(mNumBands, low, mid, high);
}

// Distance is measured on the view's logarithmic axis after clamping each lane's value into the
// view range. Four or more bands choose among all three lanes, 3 bands between low and high, and
// any other count always gives the low lane.
DeviceAutomation* PelvonarMultiband::SplitLaneNearest(double fraction) const
{
    auto distance = [fraction](const DeviceAutomation* lane)
    {
        const double hz = std::clamp(lane->Value, kViewLowHz, kViewHighHz);
        return std::abs(ViewFractionOfFrequency(hz) - fraction);
    };
    if (mNumBands >= 4)
    {
        DeviceAutomation* best = nullptr;
        double bestDistance = 0.0;
        // The first of equal distances wins, so a tie goes to the lower split.
        for (DeviceAutomation* lane : {mSplitLow, mSplitMid, mSplitHigh})
            if (lane && (!best || distance(lane) < bestDistance))
            {
                best = lane;
                bestDistance = distance(lane);
            }
        return best;
    }
    if (mNumBands == 3)
    {
        // With one of the two lanes missing, the other is returned, and it may also be null. When
        // both exist, an equal distance goes to the high lane because the comparison is strict.
        if (!mSplitLow || !mSplitHigh) return mSplitLow ? mSplitLow : mSplitHigh;
        return distance(mSplitLow) < distance(mSplitHigh) ? mSplitLow : mSplitHigh;
    }
    return mSplitLow;
}

void PelvonarMultiband::DragSplitTo(double fraction)
{
    DeviceAutomation* lane = SplitLaneNearest(fraction);
    if (!lane) return;
    // The fraction maps to hertz and is clamped into the view range, so for example 0 sets
    // kViewLowHz. The lane is then updated, and the device is flagged for an update and as
    // changed.
    const double hz = std::clamp(FrequencyOfViewFraction(fraction), kViewLowHz, kViewHighHz);
    lane->Changer.SetValue(hz, false);
    mNeedsUpdateFunc();
    mChanged = true;
}

// ---------------------------------------------------------------- the device

void PelvonarMultiband::Construct(Hub* hub, DeviceContext* main, DataPixelBridge* dataBridge,
                                  DeviceManager* manager)
{
    // The render object must exist before ConstructDevice, which receives its pointer. The lanes
    // come after the device base, and the editor is built later through mConstructEditorFunc.
    mDataBridge = dataBridge;
    mRender = std::make_shared<dsp>();
    mRender->Construct(this);
    ConstructDevice(hub, "MULTIBAND", -1, nullptr, nullptr, nullptr, false, false, kMultiband, this,
                    mRender.get(), main, manager);
    SetupDeviceAutomations("MULTIBAND");
    mConstructEditorFunc = [this] { ConstructEditor(); };
}

void PelvonarMultiband::SetupDeviceAutomations(const std::string& deviceName)
{
    // Passes force as true, so the sub-chains are renamed and checked even when the band count has
    // not changed.
    OnBandsChangedFunc = [this]
    {
        SetNumBands(mNumBands, true);
        RefreshAfterBandChange();
    };
    AddLaneTableSeparator(1.0f, 1.0f);
    // The row is bound to mNumBands with range kMinBands to kMaxBands; mNumBands is then set to
    // the default explicitly.
    mBandsRow = AddLaneTableValue("Bands", &mNumBands, kMinBands, kMaxBands, kDefaultBands, 0.0);
    mNumBands = kDefaultBands;

    struct SplitSetup
    {
        const char* Name;
        const char* Label;
        double Min, Max, Default;
        const char* Caption;
        DeviceAutomation* PelvonarMultiband::*Member;
    };
    // The three split lanes' names, labels, ranges, defaults, captions and member pointers. The
    // loop stores each new lane through its pointer-to-member. The ranges overlap, for example low
    // up to 5000 and high from 200, which is why SplitsFor sorts.
    static constexpr SplitSetup kSplits[3]{
        {"SplitLow", "Split Low", 20.0, 5000.0, 150.0, "Split Low Frequency:", &PelvonarMultiband::mSplitLow},
        {"SplitMid", "Split Mid", 100.0, 10000.0, 1000.0,
         "Split Mid Frequency:", &PelvonarMultiband::mSplitMid},
        {"SplitHigh", "Split High", 200.0, 20000.0, 5000.0,
         "Split High Frequency:", &PelvonarMultiband::mSplitHigh},
    };
    for (std::size_t k = 0; k < 3; ++k)
    {
        const SplitSetup& setup = kSplits[k];
        // The row's plane is "MULTIBAND:DA_SplitLow" and so on; the stored tag stays the short
        // name.
        DeviceAutomation* lane = AddDeviceAutomation(deviceName + ":DA_" + setup.Name);
        lane->Name = setup.Name;
        this->*(setup.Member) = lane;
        lane->Label = setup.Label;
        lane->Title = setup.Caption;
        // Passing mNeedsUpdateFunc lets each split lane's value changes flag the device for an
        // update.
        lane->SetupVarChanger(setup.Min, setup.Max, setup.Default, &mNeedsUpdateFunc);
        lane->Unit = "Hz";
        lane->SwitchAreaFraction = 0.4;
    }
    // Runs once all three lanes exist, so each one gets its visibility and label.
    UpdateAutomationVisibility();
}

void PelvonarMultiband::UpdateAutomationVisibility()
{
    const int n = mNumBands;
    // Low is always shown, mid only at exactly 4 bands, and high at 3 or more. With 2 bands the
    // low lane is labelled just "Split".
    const bool shown[3] = {true, n == 4, n >= 3};
    DeviceAutomation* lanes[3] = {mSplitLow, mSplitMid, mSplitHigh};
    if (mSplitLow) mSplitLow->Label = n == 2 ? "Split" : "Split Low";
    if (mSplitMid) mSplitMid->Label = "Split Mid";
    if (mSplitHigh) mSplitHigh->Label = "Split High";
    for (std::size_t k = 0; k < 3; ++k)
    {
        DeviceAutomation* lane = lanes[k];
        if (!lane) continue;
        // The splits are one value each: the curves are never used.
        lane->UseValue = true;
        lane->ValueOnly = true;
        lane->SetState(false);
        lane->RowHidden = !shown[k];
        ShowSplitLane(lane);
    }
}

void PelvonarMultiband::SetNumBands(int bands, bool force)
{
    // The count is capped at kMaxBands, and anything below 3 becomes kMinBands; for example, a
    // request for 7 becomes kMaxBands.
    bands = std::min(bands, kMaxBands);
    if (bands < 3) bands = kMinBands;
    mNumBands = bands;
    UpdateAutomationVisibility();

    if (!mDeviceManager) return;
    const VarTable::VarPtr row = mDeviceManager->GetVariableByDevice(this);
    if (!row) return;
    const std::size_t n = static_cast<std::size_t>(bands);
    // When the count changes or force is set, sub-chains beyond the count are dropped along with
    // their devices, and empty ones are appended as needed. All are then renamed from BandNames.
    // Going from 4 to 3, the fourth is dropped and the third, formerly "Mid-High", becomes "High".
    if (row->SubChains.size() != n || force)
    {
        // The dropped bands' devices go with them.
        mDeviceManager->DropSubChains(row, n);
        while (row->SubChains.size() < n)
            row->SubChains.push_back(std::make_shared<VarTable::SubChain>());
        const std::vector<std::string>& names = BandNames(bands);
        for (std::size_t i = 0; i < n; ++i)
            row->SubChains[i]->Name = names[i];
        const auto current = row->CurrentSubChain.lock();
        // The selected sub-chain stays selected if it survives; otherwise the first band is
        // selected.
        if (std::find(row->SubChains.begin(), row->SubChains.end(), current) == row->SubChains.end())
            row->CurrentSubChain = row->SubChains.front();
    }
    mNeedsUpdateFunc();
    mDeviceManager->mDeviceTable.UpdateVarRects();
    RefreshAfterBandChange();
}

// Returns the index of the selected sub-chain, or 0 when there is no manager, no row, or the
// selection is not among the sub-chains.
int PelvonarMultiband::SelectedBand() const
{
    const VarTable::VarPtr row = mDeviceManager ? mDeviceManager->GetVariableByDevice(this) : nullptr;
    if (!row) return 0;
    const auto current = row->CurrentSubChain.lock();
    for (std::size_t i = 0; i < row->SubChains.size(); ++i)
        if (row->SubChains[i] == current) return static_cast<int>(i);
    return 0;
}

std::string PelvonarMultiband::DeviceToString()
{
    return MakeStorageString("NumBands", NumToString(mNumBands));
}

void PelvonarMultiband::StorageItemToDevice(const StorageProcessor::StorageItem& item,
                                            const std::string& text)
{
    int bands = mNumBands;
    // SetNumBands runs only when ReadStoredInt reports success, with force false, so the
    // sub-chains are rebuilt only when the count differs. An update is flagged either way.
    if (ReadStoredInt(item, text, "NumBands", bands)) SetNumBands(bands, false);
    mNeedsUpdateFunc();
}

double PelvonarMultiband::HostSampleRate() const
{
    double rate = 0.0;
    // Uses the hub's sample rate when it can be read and is positive; otherwise
    // kFallbackSampleRate.
    return ReadHubSampleRate(mHub, rate) && rate > 0.0 ? rate : kFallbackSampleRate;
}

// ---------------------------------------------------------------- render snapshot

void PelvonarMultiband::dsp::Construct(PelvonarMultiband* device)
{
    // Hooks the snapshot to mSaveStateFunc and the render to ProcessThread, so both act on this
    // object's copies rather than on the device.
    Device = device;
    mSaveStateFunc = [this](PelvonarDevice*) { SaveState(*Device); };
    ProcessThread = [this] { Process(); };
}

void PelvonarMultiband::dsp::SaveState(const PelvonarMultiband& device)
{
    // The snapshot's band count is 2 for any count at or below 2 and is capped at kMaxBands. It is
    // taken together with the current splits and sample rate, so the render sees one consistent
    // set.
    NumBands = device.mNumBands <= 2 ? 2 : std::min(device.mNumBands, kMaxBands);
    Splits = device.CurrentSplits();
    SampleRate = device.HostSampleRate();
}

} // namespace ZADRIX
