// The envelope's render: the amplitude curve over the record, its last value held into the tail,
// whose second half fades to silence.

#include <algorithm>
#include <cmath>

#include "devices/chain/device_manager.h"
#include "devices/dsp/render_buffer.h"
#include "devices/effect_common/effect_lanes.h"
#include "devices/envelope/envelope_model.h"

namespace ZADRIX
{

void PelvonarEnvelope::dsp::Construct(PelvonarEnvelope* device)
{
    mDevice = device;
    mSaveStateFunc = [this](PelvonarDevice*)
    {
        if (mDevice) SaveState(*mDevice);
    };
    mIsEqualFunc = UnchangedTestOf<PelvonarEnvelope>(*this);
    ProcessThread = [this] { Process(); };
    // The envelope shapes its output, which starts as a copy of its input, in place.
    mReadsInput = false;
}

void PelvonarEnvelope::dsp::SaveState(PelvonarEnvelope& device)
{
    Points = device.mAmplitudeCurve.GetPointChainCopy();
    RecordLength = device.GetSignalLength();
    TailLength = device.mDeviceManager ? device.mDeviceManager->mTailLength : 0;
}

bool PelvonarEnvelope::dsp::IsEqual(const PelvonarEnvelope& device) const
{
    const int tail = device.mDeviceManager ? device.mDeviceManager->mTailLength : 0;
    return device.mAmplitudeCurve.PointChainsAreEqual(&Points) && RecordLength == device.GetSignalLength() &&
           TailLength == tail;
}

double PelvonarEnvelope::dsp::TailFade(int i, int n, int t) noexcept
{
    const long long h = t / 2;
    const long long start = static_cast<long long>(n) + h;
    if (i < start) return 1.0;
    // f grows by 1/h per sample from the tail's middle on, taken as a quotient so that it
    // reaches exactly 1; a tail of one sample is silent.
    const double f = h > 0 ? static_cast<double>(i - start + 1) / static_cast<double>(h) : 1.0;
    const double s = std::clamp(f, 0.0, 1.0);
    return 1.0 - s * s * (3.0 - 2.0 * s);
}

void PelvonarEnvelope::dsp::Process()
{
    const int n = RecordLength;
    const int t = std::max(TailLength, 0);
    // Without a record there is no curve to shape with: the input stays as it is.
    if (n < 1) return;
    LetGoOfOversizedBuffer(CurveData, static_cast<std::size_t>(n));
    BezierChain::GetBezierData(&CurveData, n, &Points);
    if (ShouldStop()) return;

    const std::size_t total = static_cast<std::size_t>(n) + static_cast<std::size_t>(t);
    mOutL.resize(total, 0.0);
    mOutR.resize(total, 0.0);
    for (std::size_t i = 0; i < total; ++i)
    {
        const double c = CurveData[std::min(i, static_cast<std::size_t>(n) - 1)];
        const double fade = TailFade(static_cast<int>(i), n, t);
        mOutL[i] = mOutL[i] * c * fade;
        mOutR[i] = mOutR[i] * c * fade;
        if ((i + 1) % kStopPollSamples == 0 && ShouldStop()) return;
    }
}

std::size_t PelvonarEnvelope::dsp::TypeStageWorkBytes(std::size_t) const noexcept
{
    return sizeof(double) * static_cast<std::size_t>(std::max(RecordLength, 0)); // the curve
}

std::size_t PelvonarEnvelope::dsp::TypeWorkBytes() const noexcept
{
    return HeldBytes(CurveData);
}

void PelvonarEnvelope::dsp::LetGoOfTypeWork() noexcept
{
    LetGoOfBuffer(CurveData);
}

} // namespace ZADRIX
