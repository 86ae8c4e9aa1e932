/*
 * Works out the filter device's single second-order section, its magnitude, the mapping between a
 * 0-to-1 lane value, a note and hertz, and the curve that the view and the icon draw.
 * GetViewValues gathers the lanes into a ViewValues, and ResponseCurve turns that into one point
 * per pixel step through HeardLevelDb. Construct builds the render object, the device base, four
 * lanes and the order row, and leaves the editor to mConstructEditorFunc. The render snapshot
 * copies order, lengths, sample rate, concert pitch and key bounds, and its change test compares
 * only some of them.
 */
#include "devices/filter/filter_model.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "devices/chain/stored_values.h"
#include "foundation/number_text.h"

namespace ZADRIX
{

namespace
{
constexpr double kPi = std::numbers::pi;
// The view's response is read at most this fraction of the sample rate, below Nyquist.
constexpr double kViewNyquistFraction = 0.49;
} // namespace

// ValueToStringFunc indexes this list by KindOfValue, so it needs an entry for every kind up to
// kKindCount - 1.
const std::vector<std::string>& PelvonarFilter::KindTexts()
{
    static const std::vector<std::string> texts{"LP", "HP", "BP", "Notch", "Peak", "LS", "HS"};
    return texts;
}

// ---------------------------------------------------------------- laws

void PelvonarFilter::FilterMath::CalculateCoeffs(double sampleRate, int kind, double frequency, double Q,
                                                 double gainDb, int) noexcept
{
    // Worked case: a frequency of a quarter of the rate gives w0 = pi/2, sn = 1 and cs = 0. With Q
    // = 0.7071, alpha is 0.7071, and the low pass divides by na0 = 1.7071 to give b0 = 0.2929, b1
    // = 0.5858, b2 = 0.2929, a1 = 0 and a2 = 0.1716.
    const double w0 = 2.0 * kPi * frequency / sampleRate;
    const double sn = std::sin(w0);
    const double cs = std::cos(w0);
    // A is the square root of the linear gain, so +6 dB gives A = 10^0.15, about 1.41.
    const double A = std::pow(10.0, gainDb / 40.0);
    const double alpha = sn / (2.0 * Q);
    const double S = std::sqrt(2.0 * A) * sn; // the shelves' term at slope 1
    // The new values start from the current coefficients; the default case returns before
    // assigning, so an unknown kind leaves the section as it was.
    double nb0 = b0, nb1 = b1, nb2 = b2, na0 = a0, na1 = a1, na2 = a2;
    switch (kind)
    {
    case kLowPass:
        nb0 = (1.0 - cs) / 2.0, nb1 = 1.0 - cs, nb2 = (1.0 - cs) / 2.0;
        na0 = 1.0 + alpha, na1 = -2.0 * cs, na2 = 1.0 - alpha;
        break;
    case kHighPass:
        nb0 = (1.0 + cs) / 2.0, nb1 = -(1.0 + cs), nb2 = (1.0 + cs) / 2.0;
        na0 = 1.0 + alpha, na1 = -2.0 * cs, na2 = 1.0 - alpha;
        break;
    case kBandPass:
        nb0 = alpha, nb1 = 0.0, nb2 = -alpha;
        na0 = 1.0 + alpha, na1 = -2.0 * cs, na2 = 1.0 - alpha;
        break;
    case kNotch:
        nb0 = 1.0, nb1 = -2.0 * cs, nb2 = 1.0;
        na0 = 1.0 + alpha, na1 = -2.0 * cs, na2 = 1.0 - alpha;
        break;
    case kPeak:
        nb0 = 1.0 + alpha * A, nb1 = -2.0 * cs, nb2 = 1.0 - alpha * A;
        na0 = 1.0 + alpha / A, na1 = -2.0 * cs, na2 = 1.0 - alpha / A;
        break;
    case kLowShelf:
        nb0 = A * ((A + 1.0) - (A - 1.0) * cs + S);
        nb1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cs);
        nb2 = A * ((A + 1.0) - (A - 1.0) * cs - S);
        na0 = (A + 1.0) + (A - 1.0) * cs + S;
        na1 = -2.0 * ((A - 1.0) + (A + 1.0) * cs);
        na2 = (A + 1.0) + (A - 1.0) * cs - S;
        break;
    case kHighShelf:
        nb0 = A * ((A + 1.0) + (A - 1.0) * cs + S);
        nb1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs);
        nb2 = A * ((A + 1.0) + (A - 1.0) * cs - S);
        na0 = (A + 1.0) - (A - 1.0) * cs + S;
        na1 = 2.0 * ((A - 1.0) - (A + 1.0) * cs);
        na2 = (A + 1.0) - (A - 1.0) * cs - S;
        break;
    default:
        return;
    }
    // Every term except a0 is divided by na0, so Magnitude takes the leading denominator term as
    // 1.
    a0 = na0;
    a1 = na1 / na0;
    a2 = na2 / na0;
    b0 = nb0 / na0;
    b1 = nb1 / na0;
    b2 = nb2 / na0;
}

double PelvonarFilter::FilterMath::Magnitude(double w) const noexcept
{
    // z1 is e^-jw and z2 is its square, so at w = 0 this gives (b0+b1+b2)/(1+a1+a2), which is
    // exactly 1 for the low pass in the worked case above.
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    return std::abs(b0 + b1 * z1 + b2 * z2) / std::abs(1.0 + a1 * z1 + a2 * z2);
}

double PelvonarFilter::FrequencyOfValue(double v, double lo, double hi, double concertPitch) noexcept
{
    // Value 0 lies half a key below lo and value 1 half a key above hi. Note 9 is concertPitch/32,
    // so note 69 lands on the concert pitch, for example 440 Hz for a pitch of 440.
    return concertPitch / 32.0 * std::pow(2.0, (lo + (hi + 1.0 - lo) * v - 0.5 - 9.0) / 12.0);
}

double PelvonarFilter::ValueOfFrequency(double hz, double lo, double hi, double concertPitch) noexcept
{
    // This inverts FrequencyOfValue: it finds the note from the frequency, then adds half a key's
    // share of the span; a span of 0 drops the first term.
    const double span = hi + 1.0 - lo;
    const double note = 12.0 * std::log2(hz / (concertPitch / 32.0)) + 9.0;
    return (span != 0.0 ? (note - lo) / span : 0.0) + 0.5 / std::abs(span);
}

int PelvonarFilter::KindOfValue(double value) noexcept
{
    // The lane keeps its value within the kinds; a stored value outside them takes the nearest.
    if (std::isnan(value)) return kLowPass;
    // Truncation, not rounding: 2.9 gives 2, -0.5 gives 0, and anything past the last kind gives
    // kKindCount - 1.
    return static_cast<int>(std::clamp(std::trunc(value), 0.0, double(kKindCount - 1)));
}

double PelvonarFilter::HeardLevelDb(const FilterMath& section, double w, int order) noexcept
{
    // One section's dB is scaled by twice the order, with the order held at kMinOrder or more, and
    // 1e-10 keeps the log finite at zero magnitude. For example, magnitude 0.5 at order 1 gives 2
    // × -6.02 = -12.04 dB.
    return 2.0 * std::max(order, kMinOrder) * 20.0 * std::log10(section.Magnitude(w) + 1e-10);
}

std::vector<PelvonarFilter::ResponsePoint> PelvonarFilter::ResponseCurve(const ViewValues& values,
                                                                         const IRECT& rect, float step)
{
    std::vector<ResponsePoint> points;
    // A step that is non-positive or NaN, or a rect with no width, returns no points; a step of 0
    // would otherwise never end the loop.
    if (!(step > 0.f) || !(rect.R > rect.L)) return points;
    FilterMath section;
    section.CalculateCoeffs(values.SampleRate, values.Kind, values.Frequency, values.Q, values.Gain,
                            values.Order);
    const double span = kHighestKey + 1.0 - kLowestKey;
    for (float x = rect.L; x < rect.R; x += step)
    {
        // The columns follow FrequencyOfValue's scale, from half a key below kLowestKey at the
        // left edge to half a key above kHighestKey at the right.
        const double note = span * (x - rect.L) / (rect.R - rect.L) + kLowestKey - 0.5;
        const double hz = values.ConcertPitch / 32.0 * std::pow(2.0, (note - 9.0) / 12.0);
        // The frequency is capped at 0.49 of the rate, so w stays below pi even where the keys
        // pass Nyquist.
        const double w =
            2.0 * kPi * std::min(kViewNyquistFraction * values.SampleRate, hz) / values.SampleRate;
        const double level = HeardLevelDb(section, w, values.Order);
        // The level maps -kViewRangeDb to the bottom and +kViewRangeDb to the top, and 0 dB gives
        // t = 0.5, the middle.
        const double t = std::clamp((level + kViewRangeDb) / (2.0 * kViewRangeDb), 0.0, 1.0);
        points.push_back({x, static_cast<float>(rect.B - (rect.B - rect.T) * t)});
    }
    return points;
}

bool PelvonarFilter::GetViewValues(ViewValues& values) const
{
    // When a lane is missing, values are left untouched and false is returned, so callers draw
    // nothing.
    if (!mFreqLane || !mQLane || !mFilterGainLane || !mTypeLane) return false;
    values.Kind = KindOfValue(mTypeLane->Value);
    values.ConcertPitch = ConcertPitch();
    // The lane value is held to 0 to 1, so a value outside that range draws at the scale's edge.
    values.Frequency = FrequencyOfValue(std::clamp(mFreqLane->Value, 0.0, 1.0), kLowestKey, kHighestKey,
                                        values.ConcertPitch);
    values.Q = mQLane->Value;
    values.Gain = mFilterGainLane->Value;
    values.Order = std::max(order, kMinOrder);
    values.SampleRate = HostSampleRate();
    return true;
}

// ---------------------------------------------------------------- the device

void PelvonarFilter::Construct(Hub* hub, DeviceContext* main, DataPixelBridge* dataBridge,
                               DeviceManager* manager)
{
    mDataBridge = dataBridge;
    // The render object is built before the base, because ConstructDevice receives mRender.get().
    mRender = std::make_shared<dsp>();
    mRender->Construct(this);
    ConstructDevice(hub, "FILT", -1, nullptr, nullptr, nullptr, false, false, kFilter, this, mRender.get(),
                    main, manager);
    SetupDeviceAutomations("FILT");
    mConstructEditorFunc = [this] { ConstructEditor(); };
}

void PelvonarFilter::SetupDeviceAutomations(const std::string& deviceName)
{
    // Each lane's row is a plane of its own, "FILT:DA_Freq" and so on; its stored tag stays the short
    // name.
    auto addLane = [this, &deviceName](const char* name)
    {
        DeviceAutomation* lane = AddDeviceAutomation(deviceName + ":DA_" + name);
        lane->Name = name;
        return lane;
    };

    auto toHz = [this](double v) { return FrequencyOfValue(v, kLowestKey, kHighestKey, ConcertPitch()); };
    auto fromHz = [this](double hz) { return ValueOfFrequency(hz, kLowestKey, kHighestKey, ConcertPitch()); };

    mFreqLane = addLane("Freq");
    mFreqLane->Label = "FREQ";
    mFreqLane->Title = "Filter Frequency:";
    // The lane is stored normalised from 0 to 1, and its default is the value fromHz gives for the
    // concert pitch, so a new filter starts at that frequency.
    mFreqLane->SetupVarChanger(0.0, 1.0, fromHz(ConcertPitch()), &mNeedsUpdateFunc);
    // Shown and typed in hertz through the note mapping.
    mFreqLane->Changer.ValueOutTransformFunc = toHz;
    mFreqLane->Changer.ValueInTransformFunc = fromHz;
    mFreqLane->Unit = "Hz";

    mQLane = addLane("Q");
    mQLane->Label = mQLane->Name; // "Q", as its stored tag
    mQLane->Title = "Filter Q:";
    mQLane->SetupVarChanger(kMinQ, kMaxQ, kDefaultQ, &mNeedsUpdateFunc);
    mQLane->Unit = "";

    // The same stored tag as the common gain lane: the base reads same-tag lanes in the order
    // they stand, so this one reads the second "Gain".
    mFilterGainLane = addLane("Gain");
    mFilterGainLane->Label = "GAIN";
    mFilterGainLane->Title = "Filter Gain:";
    mFilterGainLane->SetupVarChanger(kMinGain, kMaxGain, 0.0, &mNeedsUpdateFunc);
    mFilterGainLane->Unit = "dB";

    mTypeLane = addLane("Type");
    mTypeLane->Label = "TYPE";
    mTypeLane->Title = "Filter Type:";
    // Kinds are whole values shown with no decimals, by name through KindOfValue and KindTexts.
    mTypeLane->SetupVarChanger(0.0, kKindCount - 1, 0.0, &mNeedsUpdateFunc);
    mTypeLane->Unit = "";
    mTypeLane->Changer.Decimals = 0;
    mTypeLane->Changer.ValueToStringFunc = [](double v)
    { return KindTexts()[static_cast<std::size_t>(KindOfValue(v))]; };

    // The row's index is kept so ConstructEditor can find its plane; order is set to 1 after
    // registration.
    mOrderRow = AddLaneTableValue("Order", &order, kMinOrder, kMaxOrder, 1.0, 0.0);
    order = 1;
}

std::string PelvonarFilter::DeviceToString()
{
    return MakeStorageString("Order", NumToString(order));
}

void PelvonarFilter::StorageItemToDevice(const StorageProcessor::StorageItem& item, const std::string& text)
{
    int stored = kMinOrder;
    // A missing or unreadable Order falls back to kMinOrder, and an out-of-range one is clamped to
    // kMinOrder to kMaxOrder.
    order = ReadStoredInt(item, text, "Order", stored) ? std::clamp(stored, kMinOrder, kMaxOrder) : kMinOrder;
}

double PelvonarFilter::ConcertPitch() const
{
    return ReadHubConcertPitch(mHub);
}

double PelvonarFilter::HostSampleRate() const
{
    double rate = 0.0;
    return ReadHubSampleRate(mHub, rate) && rate > 0.0 ? rate : kFallbackSampleRate;
}

// ---------------------------------------------------------------- render snapshot

void PelvonarFilter::dsp::Construct(PelvonarFilter* device)
{
    Device = device;
    mSaveStateFunc = [this](PelvonarDevice*) { SaveState(*Device); };
    mIsEqualFunc = UnchangedTestOf<PelvonarFilter>(*this);
    ProcessThread = [this] { Process(); };
}

void PelvonarFilter::dsp::SaveState(const PelvonarFilter& device)
{
    // Key bounds below are truncated to whole keys, as IsEqual compares them.
    RecordLength = device.GetSignalLength();
    TailLength = mTailLength;
    Order = device.order;
    SampleRate = mSampleRate > 0.0 ? mSampleRate : kFallbackSampleRate;
    ConcertPitch = device.ConcertPitch();
    LowestKey = std::trunc(kLowestKey);
    HighestKey = std::trunc(kHighestKey);
}

bool PelvonarFilter::dsp::IsEqual(const PelvonarFilter& device) const
{
    // Only order, concert pitch and the two key bounds are compared, so a change in sample rate or
    // length alone leaves this test true.
    return Order == device.order && ConcertPitch == device.ConcertPitch() &&
           LowestKey == std::trunc(kLowestKey) && HighestKey == std::trunc(kHighestKey);
}

} // namespace ZADRIX
