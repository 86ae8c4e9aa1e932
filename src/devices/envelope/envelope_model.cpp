/*
 * Builds the envelope's model: the render object, the amplitude curve with its fixed ends and a
 * full-gain start, its stored text, and how it scales when the record length changes. It also
 * holds the pure arithmetic behind the editor's value label. Construct must run before the curve's
 * update and editor functions are used, since it is what sets them.
 */
#include "devices/envelope/envelope_model.h"

#include <cmath>

#include "devices/chain/device_manager.h"
#include "devices/chain/stored_values.h"

namespace ZADRIX
{

void PelvonarEnvelope::Construct(Hub* hub, DeviceContext* main, DataPixelBridge* bridge,
                                 DeviceManager* manager)
{
    mBridge = bridge;
    mRender = std::make_shared<dsp>();
    // The render object is built before ConstructDevice receives it.
    mRender->Construct(this);
    ConstructDevice(hub, kName, -1, nullptr, nullptr, nullptr, false, false, kEnvelope, this, mRender.get(),
                    main, manager);

    mAmplitudeCurve.Settings.BoundaryDrag = true;
    mAmplitudeCurve.SetFixedStartAndEndPoint(true, false, true, false, false);
    // A new envelope passes the record unchanged.
    for (const auto& point : mAmplitudeCurve.Points)
        point->yperc = 1.0;
    // The points are sorted again after their heights are changed.
    mAmplitudeCurve.SortAndRefresh();
    mAmplitudeCurve.Bridge = bridge;
    mAmplitudeCurve.Settings.LogScaleSwitchable = true;
    // Every edit of the curve asks for a render, through whatever the device's change function is:
    // an editor's as it is made, and each update.
    mAmplitudeCurve.UpdateFunc = [this] { mNeedsUpdateFunc(); };
    AskOnEditsOf(mAmplitudeCurve, mCurveFitAsks);
    // Drawn with 0 at the middle of the view and 1 at its top.
    mAmplitudeCurve.YRange[0] = 1.0;
    mAmplitudeCurve.YRange[1] = 0.5;
    mConstructEditorFunc = [this] { ConstructEditor(); };
}

std::string PelvonarEnvelope::DeviceToString()
{
    // An empty stop check never stops, so the whole curve is written.
    return StoppableDeviceToString({});
}

std::string PelvonarEnvelope::StoppableDeviceToString(const StopCheck& stop)
{
    return MakeStorageString("BezierChain", mAmplitudeCurve.PointChainToString(stop));
}

void PelvonarEnvelope::StorageItemToDevice(const StorageProcessor::StorageItem& item, const std::string& text)
{
    const StorageProcessor::StorageItem* own = item.GetSIByTag(kStorageTag, false);
    // Without its own tag in the item, the device is left unchanged.
    if (!own) return;
    ReadStoredMixAndCurve(*own, text, "DSP-Mix", mAmplitudeCurve);
}

void PelvonarEnvelope::UpdateRecordLength(bool scale, double factor)
{
    // Only a scaling with a finite factor moves the points; with factor 0.5, each point's x is
    // halved and the chain is then repaired.
    if (!scale || !std::isfinite(factor)) return;
    mAmplitudeCurve.Settings.RepairRequested = true;
    for (const auto& point : mAmplitudeCurve.Points)
        point->xperc *= factor;
    mAmplitudeCurve.RepairPointChain(false);
}

bool PelvonarEnvelope::GetUserInteracted()
{
    // The flag is read and then cleared, so each interaction is reported once.
    const bool interacted = mAmplitudeCurve.UserInteracted;
    mAmplitudeCurve.UserInteracted = false;
    return interacted;
}

float PelvonarEnvelope::LabelLevelDb(double centreY, double fullScale, double y) noexcept
{
    double r = std::abs(centreY - y) / fullScale;
    // A zero or non-finite ratio, such as one from a fullScale of 0, becomes 1e-16 and reads -320
    // dB.
    if (r == 0.0 || !std::isfinite(r)) r = 1e-16;
    return static_cast<float>(20.0 * std::log10(static_cast<float>(r)));
}

double PelvonarEnvelope::LabelNote(double p, double lo, double hi) noexcept
{
    const double q = std::isnan(p) ? 0.0 : std::clamp(p, 0.0, 1.0);
    // NaN reads as the bottom. Example: with lo 24 and hi 35, p 0 gives 23.5 and p 1 gives 35.5,
    // half a note beyond each end key.
    return (hi + 1.0 - lo) * q + lo - 0.5;
}

double PelvonarEnvelope::NoteFrequency(double note, double concertPitch) noexcept
{
    // Example: at concert pitch 440, note 9 gives 13.75 Hz, and note 57, four octaves above it,
    // gives 220 Hz.
    return concertPitch / 32.0 * std::pow(2.0, (note - 9.0) / 12.0);
}

} // namespace ZADRIX
