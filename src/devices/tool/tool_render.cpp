// The tool's render: the incoming signal cropped, stretched and inverted by the modifier, placed
// and shaped by the gain curve; silence everywhere else.

#include <algorithm>
#include <cmath>

#include "devices/effect_common/effect_lanes.h"
#include "devices/tool/tool_model.h"

namespace ZADRIX
{

void PelvonarTool::dsp::Construct(PelvonarTool* device)
{
    mDevice = device;
    mSaveStateFunc = [this](PelvonarDevice*)
    {
        if (mDevice) SaveState(*mDevice);
    };
    mIsEqualFunc = [this](PelvonarDevice*) { return mDevice && IsEqual(*mDevice); };
    ProcessThread = [this] { Process(); };
}

void PelvonarTool::dsp::SaveState(PelvonarTool& device)
{
    GainPoints = device.mGainCurve.GetPointChainCopy();
    Values = device.mModifier.values;
    // The crop limits of the modifier's edits refer to the record.
    device.mModifier.sampleLength = device.GetSignalLength();
    RecordLength = device.GetSignalLength();
}

bool PelvonarTool::dsp::IsEqual(const PelvonarTool& device) const
{
    const SampleModifier::Values& v = device.mModifier.values;
    return device.mGainCurve.PointChainsAreEqual(&GainPoints) && v.placeStart == Values.placeStart &&
           v.placeEnd == Values.placeEnd && v.cropStart == Values.cropStart && v.cropEnd == Values.cropEnd &&
           v.stretch == Values.stretch && v.moveDelta == Values.moveDelta &&
           v.cropStartDelta == Values.cropStartDelta && v.cropEndDelta == Values.cropEndDelta &&
           v.placeStartDelta == Values.placeStartDelta && v.placeEndDelta == Values.placeEndDelta &&
           v.invert == Values.invert;
}

void PelvonarTool::dsp::Process()
{
    ModifiedL.reserve(static_cast<std::size_t>(std::max(RecordLength, 0)));
    ModifiedR.reserve(static_cast<std::size_t>(std::max(RecordLength, 0)));
    ModifiedL = SampleModifier::getUpdatedSample(&Values, mInL);
    ModifiedR = SampleModifier::getUpdatedSample(&Values, mInR);
    if (ShouldStop()) return ThreadStopAction();

    BezierChain::GetBezierData(&GainData, static_cast<int>(ModifiedL.size()), &GainPoints);
    std::fill(mOutL.begin(), mOutL.end(), 0.0);
    mOutR.assign(mOutL.size(), 0.0);

    // A placement start far outside the output places nothing; its truncation stays in range.
    const double start = std::isfinite(Values.placeStart) ? std::trunc(Values.placeStart) : 0.0;
    const double outputs = static_cast<double>(mOutL.size());
    if (start >= outputs) return;
    const long long p = static_cast<long long>(std::max(start, -static_cast<double>(ModifiedL.size()) - 1.0));
    const std::size_t count = std::min(ModifiedL.size(), ModifiedR.size());
    for (long long i = std::max(p, 0LL); i < static_cast<long long>(mOutL.size()); ++i)
    {
        const long long k = i - p;
        if (k >= static_cast<long long>(count)) break;
        const std::size_t o = static_cast<std::size_t>(i), m = static_cast<std::size_t>(k);
        mOutL[o] = ModifiedL[m] * GainData[m];
        mOutR[o] = ModifiedR[m] * GainData[m];
        if ((o + 1) % kStopPollSamples == 0 && ShouldStop()) return ThreadStopAction();
    }
}

} // namespace ZADRIX
