/*
 * Queues outgoing MIDI into the fixed per-block buffer, refusing outside a block, and converts
 * tempo into samples per beat.
 */
#include "framework/shell/iplug_processor.h"

namespace ZADRIX
{

bool IPlugProcessor::SendMidiMsg(const IMidiMsg& msg) noexcept
{
    if (!mInBlock || mMidiOutCount >= kMaxMidiOut) return false;
    mMidiOut[static_cast<size_t>(mMidiOutCount++)] = msg;
    return true;
}

double IPlugProcessor::GetSamplesPerBeat() const noexcept
{
    const double tempo = mTimeInfo.mTempo;
    return tempo > 0.0 ? 60.0 * GetSampleRate() / tempo : 0.0;
}

} // namespace ZADRIX
