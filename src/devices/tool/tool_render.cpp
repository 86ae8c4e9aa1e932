// The tool's render: the incoming signal cropped, stretched and inverted by the modifier, placed
// and shaped by the gain curve; silence everywhere else.

#include <algorithm>
#include <cmath>

#include "devices/dsp/render_buffer.h"
#include "devices/sampler/placed_render.h"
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
    mIsEqualFunc = UnchangedTestOf<PelvonarTool>(*this);
    ProcessThread = [this] { Process(); };
}

void PelvonarTool::dsp::SaveState(PelvonarTool& device)
{
    GainPoints = device.mGainCurve.GetPointChainCopy();
    Values = device.mModifier.values;
    // The crop limits of the modifier's edits refer to the record, counted in the modifier's units.
    RecordLength = device.GetSignalLength();
    device.mModifier.sampleLength =
        RecordLength < 0
            ? RecordLength
            : static_cast<int>(std::lround(RecordLength / SampleModifier::SamplesPerUnit(mSampleRate)));
}

bool PelvonarTool::dsp::IsEqual(const PelvonarTool& device) const
{
    return device.mGainCurve.PointChainsAreEqual(&GainPoints) && device.mModifier.values.SameAs(Values);
}

void PelvonarTool::dsp::Process()
{
    // The output starts as the incoming signal; a stop before the placing keeps it so.
    ModifiedL.reserve(static_cast<std::size_t>(std::max(RecordLength, 0)));
    ModifiedR.reserve(static_cast<std::size_t>(std::max(RecordLength, 0)));
    if (ShouldStop()) return ThreadStopAction();
    std::fill(mOutL.begin(), mOutL.end(), 0.0);
    mOutR.assign(mOutL.size(), 0.0);
    // The input is at the render rate; the values count units, which that rate turns into samples.
    if (!RenderPlaced(SampleModifier::AtRate(Values, mSampleRate), mInL, &mInR, GainPoints, ModifiedL,
                      ModifiedR, GainData, mOutL, mOutR, [this] { return ShouldStop(); }))
        ThreadStopAction();
}

std::size_t PelvonarTool::dsp::TypeStageWorkBytes(std::size_t length) const noexcept
{
    // The part of the modified channels that lands in the output, and its gain (RenderPlaced).
    return 3 * sizeof(double) * length;
}

std::size_t PelvonarTool::dsp::TypeWorkBytes() const noexcept
{
    return HeldBytes(GainData) + HeldBytes(ModifiedL) + HeldBytes(ModifiedR);
}

void PelvonarTool::dsp::LetGoOfTypeWork() noexcept
{
    LetGoOfBuffer(GainData);
    LetGoOfBuffer(ModifiedL);
    LetGoOfBuffer(ModifiedR);
}

} // namespace ZADRIX
