// The multiband's render: the chain renders the device once per band (its chain index), and each
// render yields that band of the input.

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

} // namespace ZADRIX
