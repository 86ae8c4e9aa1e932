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
        // Into the output itself: a split keeps no band beyond its render.
        BandSplitter::GetBand(band, NumBands, mInL, mInR, Splits, SampleRate, mOutL, mOutR);
        return;
    }
    mOutL.assign(mInL.begin(), mInL.end());
    mOutR.assign(mInR.begin(), mInR.end());
}

} // namespace ZADRIX
