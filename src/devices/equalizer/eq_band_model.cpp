/*
 * Keeps each equaliser band's screen position, its six stored attributes and its computed filter
 * response in step, and folds all bands into one magnitude curve. Bands are the inner points of
 * BandChain: x is a place on a keyboard axis, y a level on a ±MaxDB gain axis. SetCoefficients is
 * the single place where a point's x, y, frequency, gain and Q are reconciled and its FilterMod's
 * Props recomputed. AddEQBand, EditEQBand, ShiftFreqs and the load hook all route through it.
 * CombinedMagnitude then multiplies the inner points' responses for AmpMap, FitRange and the drawn
 * curves, reading concert pitch and sample rate through the HubPtr that ConstructModel sets.
 */
#include "devices/equalizer/eq_band_model.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

#include "devices/chain/pelvonar_device.h"
#include "devices/chain/stored_values.h"

namespace ZADRIX
{

// The low- and high-pass Q table: the orders with a row of their own, and a steep row for every
// other order (1, the odd ones, 10 and 14) and anything outside 2 to 16.
EQModel::CutQCoefficients EQModel::CutQRow(int order)
{
    // Any order without a row of its own, including ones below 1 or above 16, falls to this row
    // rather than to a neighbouring order's row.
    static constexpr CutQCoefficients kOther{21340000.0, 21420000.0, -0.23};
    switch (order)
    {
    case 2:
        return {1367.0, 1410.0, -0.1163};
    case 4:
        return {-57.8, -70.42, -0.0555};
    case 6:
        return {-21.79, -28.75, -0.03592};
    case 8:
        return {-12.94, -17.97, -0.02619};
    case 12:
        return {-2.331, -4.153, -0.01338};
    case 16:
        return {-1.121, -2.54, -0.007934};
    default:
        return kOther;
    }
}

double EQModel::CutQOfLevel(int order, double db)
{
    const CutQCoefficients r = CutQRow(order);
    // A logistic curve in the level. For order 2 at 0 dB, exp(0) is 1, so Q = 1367 / (1410 + 1) ≈
    // 0.9688.
    return r.L / (r.H * std::exp(r.G * db) + 1.0);
}

double EQModel::LevelOfCutQ(int order, double Q)
{
    const CutQCoefficients r = CutQRow(order);
    // Solves Q (H e^(G d) + 1) = L for d. Order 2 with Q 0.9688 gives (1411 - 1) / 1410 = 1, so ln
    // 1 / G = 0 dB. A Q the curve cannot reach gives a log of a non-positive value, so the result
    // is not finite.
    return std::log((r.L / Q - 1.0) / r.H) / r.G;
}

EQModel::EQModel() = default;
EQModel::~EQModel() = default;

void EQModel::ConstructModel(Hub* hub)
{
    // ConcertPitch and BandSampleRate both read through this pointer, so it has to be set before
    // any band is computed.
    HubPtr = hub;
    // The band curve's stored length is taken at the instance's rate.
    FreqBridge.Timing = ReadHubTimingSource(hub);
    // The two end points are anchors, not bands: CombinedMagnitude and the band drawing skip the
    // first and last point.
    BandChain.SetFixedStartAndEndPoint(true, true, true, true, true);
    // Every stored chain that is loaded passes through OnLoadPointChain, which rebuilds
    // FilterMods. Copying is deleted in the header, so no copy can carry this captured pointer.
    BandChain.RemoteLoadPointChainEditFunc = [this](PointVector* points) { return OnLoadPointChain(points); };
}

// ---------------------------------------------------------------- axes

void EQModel::SetKeyRange(double lowNote, double highNote)
{
    // Neither order nor spacing is checked; XOfNote and FrequencyOfX work with HighKey + 1 -
    // LowKey, which can be zero or negative.
    LowKey = lowNote;
    HighKey = highNote;
}

double EQModel::ConcertPitch() const
{
    return ReadHubConcertPitch(HubPtr);
}

double EQModel::BandSampleRate() const
{
    // The instance's own rate, the one its render's transform works at.
    double rate = 0.0;
    // A failed read or a rate of 0 or below both fall back to 44100.
    if (ReadHubSampleRate(HubPtr, rate) && rate > 0.0) return rate;
    return kFallbackSampleRate;
}

double EQModel::NoteOfFrequency(double hz) const
{
    // Note 9 sits at a 32nd of the concert pitch, so with 440 Hz pitch, 440 Hz gives 12 · log2(32)
    // + 9 = 69. A frequency of 0 gives minus infinity.
    return 12.0 * std::log2(hz / (ConcertPitch() / 32.0)) + 9.0;
}

double EQModel::XOfNote(double note) const
{
    const double span = HighKey + 1.0 - LowKey;
    // Each note owns a slot of width 1/span, and the half-slot term puts it at the slot's centre.
    // Keys 0 to 131 give span 132, and note 69 lands at 69.5 / 132 ≈ 0.5265.
    return 0.5 / std::abs(span) + (span != 0.0 ? (note - LowKey) / span : 0.0);
}

double EQModel::FrequencyOfX(double x) const
{
    const double span = HighKey + 1.0 - LowKey;
    // This is the inverse of XOfNote: x 0 is note LowKey - 0.5, the left edge of the lowest key. x
    // 69.5 / 132 on keys 0 to 131 gives note 69, which is 440 Hz at 440 pitch.
    return ConcertPitch() / 32.0 * std::pow(2.0, (span * x + LowKey - 0.5 - 9.0) / 12.0);
}

FixedDataFFT::KeyboardAxis EQModel::Axis() const
{
    FixedDataFFT::KeyboardAxis axis;
    axis.LowNote = LowKey;
    axis.HighNote = HighKey;
    axis.ConcertPitch = ConcertPitch();
    return axis;
}

double EQModel::LevelOfY(double y) const
{
    const double lo = BandChain.YRange[1];
    const double hi = BandChain.YRange[0];
    // YRange[1] is the chain value at y 0 and YRange[0] at y 1. The chain value v then spans
    // -MaxDB to +MaxDB. With YRange {1, 0} and MaxDB 30, y 0.5 is 0 dB and y 1 is +30 dB.
    const double v = lo + (hi - lo) * y;
    // The level is rounded to float precision before it is returned as a double.
    return static_cast<float>((2.0 * v - 1.0) * MaxDB);
}

double EQModel::YOfLevel(double db) const
{
    const double lo = BandChain.YRange[1];
    const double hi = BandChain.YRange[0];
    // A visible range of zero height puts every level at y 0.
    if (hi == lo) return 0.0;
    // With MaxDB 0, every level maps to the middle value 0.5. With MaxDB 30, +15 dB gives (0.5 +
    // 1) / 2 = 0.75, which is y 0.75 under YRange {1, 0}.
    const double v = MaxDB != 0.0 ? (db / MaxDB + 1.0) / 2.0 : 0.5;
    return (v - lo) / (hi - lo);
}

// ---------------------------------------------------------------- bands

bool EQModel::IsBand(const SplinePoint& p) const
{
    // The anchors are fixed in both directions, so only free points carrying attributes count as
    // bands.
    return !p.fixedx && !p.fixedy && !p.dblattri.empty();
}

FilterMod* EQModel::GetFilterMod(const SplinePoint* p) const
{
    // userdata points into an element that FilterMods owns; it is valid only while that shared_ptr
    // stays in FilterMods.
    return p ? static_cast<FilterMod*>(p->userdata) : nullptr;
}

void EQModel::SetCoefficients(SplinePoint* p, bool yFromValues, bool xFromFrequency, bool yFromQ)
{
    // Points without attributes, such as the anchors, get no response.
    if (!p || p->dblattri.empty()) return;
    std::vector<double>& a = p->dblattri;
    if (a.size() < kAttributeCount) a.resize(kAttributeCount, 0.0);

    if (xFromFrequency)
        p->xperc = XOfFrequency(a[kFrequency]);
    else
        a[kFrequency] = FrequencyOfX(p->xperc);

    // Values no int can hold count as an unknown type, whose response is neutral.
    const double typeValue = a[kType];
    const int type = std::isfinite(typeValue) && typeValue > INT_MIN && typeValue < INT_MAX
                         ? static_cast<int>(typeValue)
                         : -1;
    // Any non-finite order, even +inf, becomes 1. Finite orders are clamped to 1..16 and
    // truncated, so 3.7 becomes 3 and 20 becomes 16. The whole number is written back.
    const double orderValue = std::isfinite(a[kOrder]) ? a[kOrder] : kMinOrder;
    const int order = static_cast<int>(std::clamp(orderValue, double(kMinOrder), double(kMaxOrder)));
    a[kOrder] = order;

    double level = 0.0;
    // Either the stored gain places the point's y, or the point's y decides the gain, which is
    // written back below.
    if (yFromValues)
    {
        level = a[kGain];
        if (!p->fixedy) p->yperc = static_cast<float>(YOfLevel(level));
        BandChain.UpdatePending = true;
    }
    else
        level = LevelOfY(p->yperc);

    double Q = a[kQ];
    // Only low- and high-pass bands tie Q to the level. Other types keep their stored Q unclamped.
    if (type == Filter::LowPass || type == Filter::HighPass)
    {
        if (yFromQ)
        {
            // The level found here moves only y; the gain written below still comes from the
            // earlier level.
            const double cutLevel = LevelOfCutQ(order, Q);
            // A Q outside what the table reaches has no level; the band then stays where it is.
            if (!p->fixedy && std::isfinite(cutLevel)) p->yperc = static_cast<float>(YOfLevel(cutLevel));
            BandChain.UpdatePending = true;
        }
        else
            Q = CutQOfLevel(order, level);
        // A NaN from the table curve becomes the lowest Q; everything else is held in 0.025..40.
        Q = std::isnan(Q) ? kMinQ : std::clamp(Q, kMinQ, kMaxQ);
        a[kQ] = Q;
    }
    a[kGain] = level;

    FilterMod* mod = GetFilterMod(p);
    // A FilterMod is created on the first call for a point and reused after that; the raw pointer
    // lives on in userdata.
    if (!mod)
    {
        FilterMods.push_back(std::make_shared<FilterMod>());
        mod = FilterMods.back().get();
        p->userdata = mod;
    }
    // The response is redesigned on every call at the current host rate.
    mod->Props = Filter::GetCoeffs(BandSampleRate(), type, a[kFrequency], Q, a[kGain], order);
}

EQModel::SplinePoint* EQModel::AddEQBand(double frequency, Filter::eFilterType type, double Q, double gain,
                                         int order, bool off)
{
    // x comes from the frequency; y is placed by EditEQBand from the gain.
    SplinePoint* p =
        BandChain.AddPoint(XOfFrequency(frequency), 0.5, 0.5, 0.5, false, false, true, {}, {}, true);
    // Passing the address of every argument makes EditEQBand set all six attributes.
    return EditEQBand(p, &frequency, &type, &Q, &gain, &order, &off);
}

EQModel::SplinePoint* EQModel::EditEQBand(SplinePoint* p, const double* frequency,
                                          const Filter::eFilterType* type, const double* Q,
                                          const double* gain, const int* order, const bool* off)
{
    if (!p) return p;
    // Lists are cut or padded with zeros to exactly six attributes.
    p->dblattri.resize(kAttributeCount, 0.0);
    p->dblattri.shrink_to_fit();
    std::vector<double>& a = p->dblattri;
    if (type) a[kType] = *type;
    if (frequency)
    {
        a[kFrequency] = *frequency;
        p->xperc = XOfFrequency(*frequency);
    }
    if (Q) a[kQ] = *Q;
    if (gain) a[kGain] = *gain;
    if (off) a[kOff] = *off ? 1.0 : 0.0;
    if (order) a[kOrder] = *order;

    // y follows the gain, and the frequency is re-derived from x. For low- and high-pass bands,
    // the Q given here is replaced by the one the gain implies.
    SetCoefficients(p, true, false, false);

    BandChain.SortAndRefresh();
    BandChain.UpdatePending = true;
    RefreshRequest = true;
    // The magnitude map is rebuilt right away, so the sound picks up the edit without a separate
    // call.
    UpdateAmpMap();
    RePaint();
    return p;
}

void EQModel::ShiftFreqs(double semitones)
{
    const double base = ConcertPitch() / 32.0;
    for (const auto& p : BandChain.Points)
    {
        // Skips the anchors and any point too short to hold a frequency.
        if (p->fixedx || p->dblattri.size() <= kFrequency) continue;
        const double note = NoteOfFrequency(p->dblattri[kFrequency]) + semitones;
        // A shift of +12 moves 440 Hz (note 69) to note 81, which is 880 Hz.
        p->dblattri[kFrequency] = base * std::pow(2.0, (note - 9.0) / 12.0);
        const double x = XOfNote(note);
        // A band pushed past either end stops there (NaN, from a frequency of 0, too).
        p->xperc = std::isnan(x) ? kShiftLowestX : std::clamp(x, kShiftLowestX, kShiftHighestX);
        // With x as the source, a band stopped at an end gets the frequency of its clamped x, not
        // the shifted one.
        SetCoefficients(p.get(), false, false, false);
    }
    RePaintBandViews();
    BandChain.UpdatePending = true;
}

void EQModel::BringIntoRange(SplinePoint& p) const
{
    std::vector<double>& a = p.dblattri;
    // Anchors and other short lists are left untouched.
    if (a.size() < kAttributeCount) return;
    const double type = a[kType];
    // The type is truncated toward zero and clamped: 3.9 becomes 3, -2 becomes 0 and NaN becomes
    // 0.
    a[kType] = std::isnan(type) ? 0.0 : std::clamp(std::trunc(type), 0.0, double(kTypeCount - 1));
    // The negated comparison also catches NaN.
    if (!(a[kQ] > 0.0)) a[kQ] = kMinQ;
    if (std::isinf(a[kQ])) a[kQ] = kMaxQ;
    if (!std::isfinite(a[kFrequency]))
        a[kFrequency] = a[kFrequency] > 0.0 ? FrequencyOfX(1.0) : FrequencyOfX(0.0);
    if (!std::isfinite(a[kGain])) a[kGain] = 0.0;
}

EQModel::PointVector* EQModel::OnLoadPointChain(PointVector* points)
{
    // Clearing first releases every FilterMod; the loop then resets each userdata so
    // SetCoefficients creates fresh ones.
    FilterMods.clear();
    if (!points) return points;
    for (const auto& p : *points)
    {
        p->userdata = nullptr;
        // Only free points are padded, so the anchors keep their own lists.
        if (!p->fixedx && !p->fixedy && p->dblattri.size() < kAttributeCount)
            p->dblattri.resize(kAttributeCount, 0.0);
        BringIntoRange(*p);
        // The loaded x and y win: frequency and gain (and the Q of low- and high-pass bands) are
        // recomputed from the position.
        SetCoefficients(p.get(), false, false, false);
    }
    RefreshRequest = true;
    return points;
}

void EQModel::RepairBandChain()
{
    BandChain.RepairPointChain(true);
    if (BandChain.Points.size() < 2) return;
    // Repairing can leave other points at the ends, so whatever sits first and last is anchored
    // again.
    for (SplinePoint* end : {BandChain.Points.front().get(), BandChain.Points.back().get()})
    {
        end->fixedx = true;
        end->fixedy = true;
        end->deleteable = false;
    }
}

// ---------------------------------------------------------------- the combined magnitude

double EQModel::BandMagnitude(const SplinePoint& p, double hz) const
{
    const FilterMod* mod = GetFilterMod(&p);
    // A point without a response contributes 0, which silences the product.
    if (!mod) return 0.0;
    return static_cast<float>(
        Filter::GetAmplitudeResponse(&mod->Props, static_cast<float>(hz), BandSampleRate()));
}

double EQModel::CombinedMagnitude(double hz, bool cutFloor) const
{
    const PointVector& points = BandChain.Points;
    double m = 1.0;
    // With only the two anchors there are no bands, so the response is flat.
    if (points.size() < 3) return m;
    for (std::size_t i = 1; i + 1 < points.size(); ++i)
    {
        const SplinePoint& p = *points[i];
        // Only an off value of exactly 1 mutes a band.
        if (p.dblattri.size() <= kOff || p.dblattri[kOff] == 1.0) continue;
        m *= BandMagnitude(p, hz);
        const double type = p.dblattri[kType];
        // The running product is raised to 1 here, which also lifts cuts from earlier bands. For
        // example, a band at 0.5 followed by a low-pass at 0.8 gives 0.4, then 1.
        if (cutFloor && (type == double(Filter::LowPass) || type == double(Filter::Notch) ||
                         type == double(Filter::HighPass)))
            m = std::max(m, 1.0);
    }
    // A band without a response (0) against an unbounded one would give NaN: count it as neutral.
    if (std::isnan(m)) return 1.0;
    // Infinity is held at the largest double, and any negative product is held at 0.
    return std::clamp(m, 0.0, DBL_MAX);
}

void EQModel::UpdateAmpMap()
{
    // A negative size gives an empty map, and AmpMapMax then stays at -DBL_MAX.
    const std::size_t size = static_cast<std::size_t>(std::max(AmpMapSize, 0));
    AmpMap.resize(size);
    const double lo = std::trunc(LowKey);
    const double hi = std::trunc(HighKey);
    const double base = ConcertPitch() / 32.0;
    AmpMapMax = -DBL_MAX;
    for (std::size_t i = 0; i < size; ++i)
    {
        const double t = size > 1 ? static_cast<double>(i) / static_cast<double>(size - 1) : 0.0;
        // The samples run from the left edge of the lowest key to the right edge of the highest.
        // On keys 0 to 131 with 2048 points, index 0 is note -0.5 and index 2047 is note 131.5.
        const double note = (hi + 1.0 - lo) * t + lo - 0.5;
        AmpMap[i] = CombinedMagnitude(base * std::pow(2.0, (note - 9.0) / 12.0), false);
        AmpMapMax = std::max(AmpMapMax, AmpMap[i]);
    }
}

double EQModel::PX2Perc(float px) const
{
    const DataPixelBridge* bridge = BandChain.Bridge;
    double f = 0.0;
    if (!bridge)
        f = ChainRect.R != ChainRect.L ? (px - ChainRect.L) / (static_cast<double>(ChainRect.R) - ChainRect.L)
                                       : 0.0;
    else
    {
        const int32_t N = bridge->GetDataSize();
        // The bridge turns the column into a data index, which is divided by the data size. Only
        // the low side is clipped.
        f = N > 0 ? bridge->PixelToData(px) / N : 0.0;
        f = std::max(f, 0.0);
    }
    const double span = BandChain.XRange[1] - BandChain.XRange[0];
    // Maps the fraction into the chain's visible x range.
    return span != 0.0 ? (f - BandChain.XRange[0]) / span : 0.0;
}

void EQModel::UpdateMaxMinAmp(const IRECT& rect)
{
    // If rect has no columns, these start values survive with Max below Min, which FitRange tests.
    MaxAmp = -FLT_MAX;
    MinAmp = FLT_MAX;
    const double base = ConcertPitch() / 32.0;
    for (float x = rect.L; x < rect.R; x += 1.f)
    {
        const double note = (HighKey + 1.0 - LowKey) * PX2Perc(x) + LowKey - 0.5;
        const float m =
            static_cast<float>(CombinedMagnitude(base * std::pow(2.0, (note - 9.0) / 12.0), true));
        MaxAmp = std::max(MaxAmp, m);
        MinAmp = std::min(MinAmp, m);
    }
}

double EQModel::FitRange(const IRECT& rect)
{
    UpdateMaxMinAmp(rect);
    // A magnitude of 0 counts as -320 dB.
    auto levelOf = [](double magnitude) { return 20.0 * std::log10(magnitude == 0.0 ? 1e-16 : magnitude); };
    double highestY = -DBL_MAX;
    double lowestY = DBL_MAX;
    // The anchors are included, so their levels also widen the range.
    for (const auto& p : BandChain.Points)
    {
        highestY = std::max(highestY, p->yperc);
        lowestY = std::min(lowestY, p->yperc);
    }
    double top = -DBL_MAX;
    double bottom = DBL_MAX;
    if (!BandChain.Points.empty())
    {
        top = LevelOfY(highestY);
        bottom = LevelOfY(lowestY);
    }
    // An empty span of columns has no curve to show; the points alone decide.
    if (MaxAmp >= MinAmp)
    {
        top = std::max(top, levelOf(MaxAmp));
        bottom = std::min(bottom, levelOf(MinAmp));
    }
    double need = 0.0;
    // The range is the larger absolute level of top and bottom, or 0 when there are neither points
    // nor curve.
    if (top != -DBL_MAX) need = std::max(std::abs(top), std::abs(bottom));
    // Adds a 1.1 dB margin.
    need += 1.1;
    const double limitA = std::min(MaxDB, 7.0);
    const double limitB = std::max(MaxDB, 7.0);
    // Held between 7 and MaxDB in whichever order they come. With MaxDB 30, a curve peaking at +12
    // dB and points within ±6 dB gives 13.1.
    return std::isnan(need) ? limitA : std::clamp(need, limitA, limitB);
}

// ---------------------------------------------------------------- stored text

std::string EQModel::EQToString() const
{
    // The child names are the keys StringToEQ looks up.
    return MakeStorageString("EQ", MakeStorageString("EQ-Chain", BandChain.PointChainToString()) +
                                       MakeStorageString("DPB", FreqBridge.DataPixelBridgeToString()) +
                                       MakeStorageString("GDPB", GainBridge.DataPixelBridgeToString()));
}

void EQModel::StringToEQ(const StorageProcessor::StorageItem& parent, const std::string& text)
{
    // Each child is optional; a missing one leaves that part as it is.
    if (const auto* chain = FindDirectChild(parent, "EQ-Chain"))
    {
        // The chain's x is a place on the keyboard, not a time: a stored length is never applied.
        BandChain.StorageItemToPointChain(*chain, text, false, true, false);
        // Parsing can leave the order or the anchors disturbed, so the chain is repaired right
        // after it is read.
        RepairBandChain();
    }
    if (const auto* view = FindDirectChild(parent, "DPB"))
        FreqBridge.StringToDataPixelBridge(*view, text, false);
    if (const auto* view = FindDirectChild(parent, "GDPB"))
        GainBridge.StringToDataPixelBridge(*view, text, false);
}

} // namespace ZADRIX
