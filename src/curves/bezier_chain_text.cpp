#include <algorithm>
#include <cmath>
#include <utility>

#include "curves/bezier_chain.h"
#include "curves/data_pixel_bridge.h"
#include "foundation/number_text.h"
#include "foundation/storage.h"

namespace ZADRIX
{

namespace
{

constexpr const char* kSettingsTag = "Settings";
constexpr const char* kLogScaleTag = "LogScale";
constexpr const char* kDataSizeTag = "DPBDataSizeMs";
constexpr const char* kPointTag = "splinepoint";
constexpr char kAttributeSeparator = '|';

// Stored text is outside input: a value that is missing, unreadable or not a finite
// number keeps its default, so nothing read can put a NaN into a rendered curve.
double ReadNumber(const StorageProcessor::StorageItem& item, const std::string& text, const char* tag,
                  double fallback)
{
    const StorageProcessor::StorageItem* child = item.GetChild(tag);
    if (!child) return fallback;
    double number = 0.0;
    if (!TryStringToDouble(child->GetValue(text, false, false), number) || !std::isfinite(number))
        return fallback;
    return number;
}

bool ReadFlag(const StorageProcessor::StorageItem& item, const std::string& text, const char* tag)
{
    return ReadNumber(item, text, tag, 0.0) != 0.0;
}

std::string Number(double value)
{
    return NumToString(value, 16, true);
}

// The rate of the samples a curve's bridge maps: its instance's, never another's. 0 without one.
double SampleRateOf(const DataPixelBridge* bridge)
{
    return bridge && bridge->Timing ? bridge->Timing->Timing().SampleRate : 0.0;
}

} // namespace

std::string BezierChain::GetDblAttributesStorageString(const SplinePoint* point)
{
    if (!point || point->dblattri.empty()) return {};
    std::string joined;
    for (size_t i = 0; i < point->dblattri.size(); ++i)
    {
        if (i > 0) joined += kAttributeSeparator;
        joined += Number(point->dblattri[i]);
    }
    return MakeStorageString("dblattri", joined);
}

std::string BezierChain::PointToString(const SplinePoint* point)
{
    if (!point) return {};
    std::string s;
    s += MakeStorageString("xperc", Number(point->xperc));
    s += MakeStorageString("yperc", Number(point->yperc));
    s += MakeStorageString("bxp", Number(point->bxp));
    s += MakeStorageString("byp", Number(point->byp));
    s += MakeStorageString("fixedx", NumToString(point->fixedx));
    s += MakeStorageString("fixedy", NumToString(point->fixedy));
    s += MakeStorageString("deleteable", NumToString(point->deleteable));
    s += MakeStorageString("smooth", Number(point->smooth));
    s += GetDblAttributesStorageString(point);
    return s;
}

std::string BezierChain::PointChainToString(const StopCheck& stop) const
{
    std::string s =
        MakeStorageString(kSettingsTag, MakeStorageString(kLogScaleTag, NumToString(Settings.LogScale)));
    // The length the curve was drawn for, so a load can fit it to another length, at the rate of
    // the instance the curve belongs to. Unknown (-1) without a bridge or a rate.
    double lengthMs = -1.0;
    const double sampleRate = SampleRateOf(Bridge);
    if (sampleRate > 0.0) lengthMs = static_cast<double>(Bridge->GetDataSize()) / (sampleRate / 1000.0);
    s += MakeStorageString(kDataSizeTag, Number(lengthMs));
    for (std::size_t i = 0; i < Points.size(); ++i)
    {
        if (stop(i)) return {};
        if (!Points[i]->transient) s += MakeStorageString(kPointTag, PointToString(Points[i].get()));
    }
    return MakeStorageString(StorageTag, std::move(s));
}

BezierChain::SplinePoint BezierChain::StringToPoint(const std::string& text)
{
    return ReadPoint(StorageProcessor::StorageItem(text, ""), text);
}

// A point's fields from its element's direct children, read where they stand in the parsed text.
BezierChain::SplinePoint BezierChain::ReadPoint(const StorageProcessor::StorageItem& root,
                                                const std::string& text)
{
    SplinePoint p;
    p.xperc = ReadNumber(root, text, "xperc", 0.0);
    p.yperc = ReadNumber(root, text, "yperc", 0.0);
    // Unclamped here: a load without repair keeps the control values as stored.
    p.bxp = ReadNumber(root, text, "bxp", 0.0);
    p.byp = ReadNumber(root, text, "byp", 0.0);
    p.fixedx = ReadFlag(root, text, "fixedx");
    p.fixedy = ReadFlag(root, text, "fixedy");
    p.deleteable = ReadFlag(root, text, "deleteable");
    p.smooth = ReadNumber(root, text, "smooth", 0.0);
    if (const StorageProcessor::StorageItem* attributes = root.GetChild("dblattri"))
        for (double v : StringToDoubleVector(attributes->GetValue(text, false, false)))
            p.dblattri.push_back(std::isfinite(v) ? v : 0.0);
    return p;
}

void BezierChain::StringToPointChain(const std::string& text, bool update, bool repair, bool rescale)
{
    StorageItemToPointChain(StorageProcessor::StorageItem(text, ""), text, update, repair, rescale);
}

void BezierChain::StorageItemToPointChain(const StorageProcessor::StorageItem& element,
                                          const std::string& text, bool update, bool repair, bool rescale)
{
    const int mouseAction = MouseAction;
    std::vector<size_t> selected;
    for (const SplinePoint* s : MultiSelection)
    {
        const auto it =
            std::find_if(Points.begin(), Points.end(), [s](const auto& p) { return p.get() == s; });
        if (it != Points.end()) selected.push_back(static_cast<size_t>(it - Points.begin()));
    }
    MultiSelection.clear();
    SelectionCopies.clear();
    // Through SafeErase, so no editing pointer outlives its point.
    while (!Points.empty())
        SafeErase(Points.end() - 1);

    double storedMs = -1.0;
    {
        // A stored length of zero or less would fold every point onto x = 0.
        const double v = ReadNumber(element, text, kDataSizeTag, -1.0);
        if (v > 0.0) storedMs = v;
    }
    // The writer puts "Settings" inside the chain's own element, which owners wrap once
    // more; the scale is looked for there too, or a reload would lose the user's choice.
    // The stored length stays a top-level lookup: stored curves load at the positions
    // they were saved with.
    const StorageProcessor::StorageItem* settings = element.GetChild(kSettingsTag);
    if (!settings)
        if (const StorageProcessor::StorageItem* chain = element.GetChild(StorageTag))
            settings = chain->GetChild(kSettingsTag);
    if (settings)
    {
        // NaN marks an unreadable value, which keeps the current scale.
        const double logScale = ReadNumber(*settings, text, kLogScaleTag, std::nan(""));
        if (!std::isnan(logScale)) Settings.LogScale = logScale != 0.0;
    }

    size_t read = 0;
    for (const StorageProcessor::StorageItem* item : element.GetAllSIWithTag(kPointTag, nullptr))
    {
        if (read++ == kMaxStoredPoints) break;
        SplinePoint p = ReadPoint(*item, text);
        p.xperc = std::clamp(p.xperc, 0.0, 1.0);
        AddPoint(p, false, true);
    }
    SortAndRefresh();

    PointVector* replaced = RemoteLoadPointChainEditFunc(&Points);
    if (replaced && replaced != &Points) Points = *replaced;

    if (Settings.LoadPeakY != -1.0f && !Points.empty())
    {
        double peak = Points.front()->yperc;
        for (const auto& p : Points)
            peak = std::max(peak, p->yperc);
        const double shift = static_cast<double>(Settings.LoadPeakY) - peak;
        for (const auto& p : Points)
            p->yperc += shift;
    }

    ActivePoint = nullptr;
    LastActivePoint = nullptr;
    AreaPoint = nullptr;

    const size_t count = Points.size();
    for (size_t index : selected)
    {
        if (index >= count) continue;
        if (Settings.FixedEnds && (index == 0 || index == count - 1)) continue;
        MultiSelection.push_back(Points[index].get());
    }
    MouseAction = mouseAction;

    if (rescale && Bridge && storedMs != -1.0)
    {
        const double sampleRate = SampleRateOf(Bridge);
        const double storedSamples = storedMs * sampleRate / 1000.0;
        const double currentSamples = static_cast<double>(Bridge->GetDataSize());
        if (sampleRate > 0.0 && currentSamples > 0.0 && storedSamples != currentSamples)
        {
            const double factor = storedSamples / currentSamples;
            for (const auto& p : Points)
                if (std::fabs(p->xperc) > 1e-9 && std::fabs(p->xperc - 1.0) > 1e-9) p->xperc *= factor;
        }
    }
    if (repair)
        RepairPointChain(true);
    else
        UpdateSmoothPoints(nullptr, &Points);
    SettleMultiSelection();
    if (update) Update(true);
}

} // namespace ZADRIX
