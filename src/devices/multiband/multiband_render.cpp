// The multiband's render: the chain renders the device once per band (its chain index), and each
// render yields that band of the input.

#include "devices/dsp/render_buffer.h"
#include "devices/multiband/multiband_model.h"

namespace ZADRIX
{

void PelvonarMultiband::dsp::Process()
{
    if (ShouldStop())
    {
        ThreadStopAction();
        return;
    }
    const int band = mChainIndex;
    if (band >= 0 && band < NumBands)
    {
        Splitter.GetBand(band, NumBands, mInL, mInR, Splits, SampleRate);
        mOutL.assign(Splitter.Left[static_cast<std::size_t>(band)].begin(),
                     Splitter.Left[static_cast<std::size_t>(band)].end());
        mOutR.assign(Splitter.Right[static_cast<std::size_t>(band)].begin(),
                     Splitter.Right[static_cast<std::size_t>(band)].end());
        return;
    }
    mOutL.assign(mInL.begin(), mInL.end());
    mOutR.assign(mInR.begin(), mInR.end());
}

std::size_t PelvonarMultiband::dsp::TypeWorkBytes() const noexcept
{
    std::size_t bytes = 0;
    for (const auto* bands : {&Splitter.Left, &Splitter.Right})
        for (const std::vector<double>& band : *bands)
            bytes += HeldBytes(band);
    return bytes;
}

void PelvonarMultiband::dsp::LetGoOfTypeWork() noexcept
{
    LetGoOfBuffer(Splitter.Left);
    LetGoOfBuffer(Splitter.Right);
}

} // namespace ZADRIX
