#include "plugin/engine/sync_engine.h"

#include <algorithm>
#include <cmath>

namespace ZADRIX
{

namespace
{
// NaN counts as a change, so a host that sends NaN once and then a number is followed.
bool Differs(double a, double b) noexcept
{
    return !(a == b);
}

long long RoundHalfAwayFromZero(double v) noexcept
{
    if (!std::isfinite(v) || std::abs(v) > 9.0e18) return 0;
    return static_cast<long long>(v + std::copysign(0.49999999999999994, v));
}
} // namespace

double SyncEngine::SamplesPerBeatAt(double sampleRate, double tempo) noexcept
{
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate) || !(tempo > 0.0) || !std::isfinite(tempo))
        return 0.0;
    const double spb = 60.0 * sampleRate / std::clamp(tempo, kMinTempo, kMaxTempo);
    return std::isfinite(spb) ? spb : 0.0;
}

void SyncEngine::SetProcessor(const IPlugProcessor* processor, bool hostSetUp) noexcept
{
    Processor.store(processor, std::memory_order_relaxed);
    // Until the host's first block tells the tempo, the processor's own holds.
    const double rate = GetSampleRate();
    const double spb = processor ? SamplesPerBeatAt(rate, processor->GetTempo()) : 0.0;
    SamplesPerBeatRate = rate;
    SamplesPerBeat = spb;
    if (hostSetUp)
    {
        ZADRIX::SampleRate.store(rate, std::memory_order_relaxed);
        ZADRIX::SamplesPerBeat.store(spb, std::memory_order_relaxed);
    }
    else
    {
        // A processor no host has set up yet holds the framework's defaults. The program-wide
        // values feed only drawings and texts (no length, render or stored text reads them); the
        // other instances of the process show theirs at the rate and tempo their host published,
        // so only a program that has none yet takes the defaults.
        double none = 0.0;
        ZADRIX::SampleRate.compare_exchange_strong(none, rate, std::memory_order_relaxed);
        none = 0.0;
        ZADRIX::SamplesPerBeat.compare_exchange_strong(none, spb, std::memory_order_relaxed);
    }
    PreviousSampleRate = rate;
    PreviousSamplesPerBeat = spb;
    PositionSamples = 0;
    BlockTimingSeen = false;
    LastBlockOffline = false;
}

double SyncEngine::PublishTiming(const ITimeInfo& timeInfo) noexcept
{
    const double rate = GetSampleRate();
    const double tempo = timeInfo.mTempo;
    // A tempo that is not a positive number keeps the last valid samples per beat, so positions
    // stay finite and nothing downstream divides by zero.
    const double spb = SamplesPerBeatAt(rate, tempo);
    double current = SamplesPerBeat.load(std::memory_order_relaxed);
    if (spb > 0.0)
    {
        current = spb;
        SamplesPerBeatRate.store(rate, std::memory_order_relaxed);
    }
    SamplesPerBeat.store(current, std::memory_order_relaxed);
    ZADRIX::SampleRate.store(rate, std::memory_order_relaxed);
    ZADRIX::SamplesPerBeat.store(current, std::memory_order_relaxed);
    Tempo = tempo;
    if (Differs(Tempo, PreviousTempo)) TempoChanged.store(true, std::memory_order_relaxed);
    PreviousTempo = Tempo;
    if (Differs(current, PreviousSamplesPerBeat))
    {
        SamplesPerBeatChanged.store(true, std::memory_order_relaxed);
        // After the values it asks for: the idle pass that counts the ask reads them.
        if (Request) Request->Ask(SamplesPerBeatAsks);
    }
    PreviousSamplesPerBeat = current;
    if (Differs(rate, PreviousSampleRate)) SampleRateChanged.store(true, std::memory_order_relaxed);
    PreviousSampleRate = rate;
    return current;
}

void SyncEngine::TakeOfflineBlockTiming(const ITimeInfo& timeInfo, bool noteStarts) noexcept
{
    if (noteStarts || !BlockTimingSeen || !LastBlockOffline) PublishTiming(timeInfo);
}

void SyncEngine::UpdateSyncEngine(const ITimeInfo* timeInfo, int i, int n) noexcept
{
    Stopped = false;
    if (i == 0 && timeInfo)
    {
        TimeInfo.store(timeInfo, std::memory_order_release);
        BlockTimingSeen = true;
        // A block cut into pieces starts each of them here.
        const IPlugProcessor* processor = Processor.load(std::memory_order_relaxed);
        LastBlockOffline = processor && processor->IsOfflineBlock();
        const double current =
            LastBlockOffline ? SamplesPerBeat.load(std::memory_order_relaxed) : PublishTiming(*timeInfo);
        Playing = timeInfo->mTransportIsRunning;
        if (Playing) BlockStartPPQ = timeInfo->mPPQPos;
        BeatsPerSample = current > 0.0 ? 1.0 / current : 0.0;
        LoopEnabled = timeInfo->mTransportLoopEnabled;
        LoopStart = timeInfo->mCycleStart;
        LoopEnd = timeInfo->mCycleEnd;

        if (Playing != PreviousPlaying && !Playing)
        {
            Stopped = true;
            if (OnTransportStopped && *OnTransportStopped) (*OnTransportStopped)();
        }
        PreviousPlaying = Playing;
        InsideLoop = LoopStart <= BlockStartPPQ && BlockStartPPQ <= LoopEnd;
    }
    Advance(i);
    (void)n;
}

SyncEngine::TimingChanges SyncEngine::TakeTimingChanges() noexcept
{
    TimingChanges changes;
    changes.Tempo = TempoChanged.exchange(false);
    changes.SamplesPerBeat = SamplesPerBeatChanged.exchange(false);
    if (Request) changes.Asked = Request->Take(SamplesPerBeatAsks);
    changes.SampleRate = SampleRateChanged.exchange(false);
    return changes;
}

void SyncEngine::AdvancePPQ(int i) noexcept
{
    if (Playing)
    {
        PPQ = BlockStartPPQ + i * BeatsPerSample;
        if (LoopEnabled && InsideLoop && PPQ > LoopEnd)
        {
            PPQ = LoopStart + LoopCount * BeatsPerSample;
            ++LoopCount;
        }
        else
            LoopCount = 0;
    }
    else
    {
        PPQ += BeatsPerSample;
        LoopCount = 0;
    }
}

void SyncEngine::Advance(int i) noexcept
{
    AdvancePPQ(i);
    PositionSamples.store(RoundHalfAwayFromZero(PPQ * SamplesPerBeat.load(std::memory_order_relaxed)),
                          std::memory_order_relaxed);
}

void SyncEngine::UpdateSyncEngineRun(const ITimeInfo* timeInfo, int from, int to, int n) noexcept
{
    if (from >= to) return;
    if (from == 0)
    {
        UpdateSyncEngine(timeInfo, 0, n);
        if (++from == to) return;
    }
    Stopped = false;
    if (Playing && !(LoopEnabled && InsideLoop))
    {
        // Without a loop to wrap at, only the last sample's position stays.
        PPQ = BlockStartPPQ + (to - 1) * BeatsPerSample;
        LoopCount = 0;
    }
    else if (!Playing)
    {
        // One sample on per sample, added up one by one as ever.
        double ppq = PPQ;
        const double step = BeatsPerSample;
        int i = from;
        for (; i + 4 <= to; i += 4)
        {
            ppq += step;
            ppq += step;
            ppq += step;
            ppq += step;
        }
        for (; i < to; ++i)
            ppq += step;
        PPQ = ppq;
        LoopCount = 0;
    }
    else
        for (int i = from; i < to; ++i)
            AdvancePPQ(i);
    PositionSamples.store(RoundHalfAwayFromZero(PPQ * SamplesPerBeat.load(std::memory_order_relaxed)),
                          std::memory_order_relaxed);
}

} // namespace ZADRIX
