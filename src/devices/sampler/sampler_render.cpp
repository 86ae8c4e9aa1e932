// The sampler's render: its sample at the render rate, cropped, stretched, inverted and placed by
// the modifier and shaped by the gain curve over the placed sample; silence everywhere else.

#include "devices/dsp/render_buffer.h"
#include "devices/sampler/placed_render.h"
#include "devices/sampler/sampler_model.h"

namespace ZADRIX
{

void PelvonarSampler::dsp::Construct(PelvonarSampler* device)
{
    mDevice = device;
    // A generator: the chain gives it silence, not its input.
    mIsEffect = false;
    mSaveStateFunc = [this](PelvonarDevice*)
    {
        if (mDevice) SaveState(*mDevice);
    };
    mIsEqualFunc = UnchangedTestOf<PelvonarSampler>(*this);
    ProcessThread = [this] { Process(); };
}

void PelvonarSampler::dsp::SaveState(PelvonarSampler& device)
{
    GainPoints = device.mGainCurve.GetPointChainCopy();
    Values = device.mModifier.values;
    RenderRate = device.RenderRate();
    if (SampleLibrary::Sample* sample = device.mSample)
    {
        Stereo = sample->Channels.size() >= 2;
        LeftSource = PelvonarSampler::ChannelAtRate(*sample, 0, RenderRate);
        if (Stereo)
            RightSource = PelvonarSampler::ChannelAtRate(*sample, 1, RenderRate);
        else
            LetGoOfBuffer(RightSource);
    }
    else
    {
        // Without a sample nothing is placed: the render leaves its output silent.
        Stereo = false;
        LetGoOfBuffer(LeftSource);
        LetGoOfBuffer(RightSource);
    }
}

bool PelvonarSampler::dsp::IsEqual(const PelvonarSampler& device) const
{
    return device.mGainCurve.PointChainsAreEqual(&GainPoints) && device.mModifier.values.SameAs(Values);
}

void PelvonarSampler::dsp::Process()
{
    // The chain has filled the outputs with zeros: nothing placed stays silent. The sources are at
    // the render rate; the values count units, which the render rate turns into its samples.
    if (!RenderPlaced(SampleModifier::AtRate(Values, RenderRate), LeftSource, Stereo ? &RightSource : nullptr,
                      GainPoints, ModifiedL, ModifiedR, GainData, mOutL, mOutR,
                      [this] { return ShouldStop(); }))
        ThreadStopAction();
}

std::size_t PelvonarSampler::dsp::TypeStageWorkBytes(std::size_t length) const noexcept
{
    // The part of the modified channels that lands in the output, and its gain (RenderPlaced).
    return 3 * sizeof(double) * length;
}

std::size_t PelvonarSampler::dsp::TypeWorkBytes() const noexcept
{
    return HeldBytes(GainData) + HeldBytes(ModifiedL) + HeldBytes(ModifiedR);
}

void PelvonarSampler::dsp::LetGoOfTypeWork() noexcept
{
    LetGoOfBuffer(GainData);
    LetGoOfBuffer(ModifiedL);
    LetGoOfBuffer(ModifiedR);
}

} // namespace ZADRIX
