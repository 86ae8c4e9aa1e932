#include <benchmark/benchmark.h>

#include <vector>

#include "plugin/engine/playback_engine.h"

namespace ZADRIX
{
namespace
{

// The audio path per stereo sample with a note sounding now and then (a 96000-sample kick, a
// note every 150 blocks of 512, released after 100, the gain moving now and then): transport
// follower, note scheduler, envelope, both players, gain and clamp. Arg: the envelope on (1) or
// off (0, as the initial sound plays). BM_PlaybackStep runs it sample by sample, as the design
// describes it; BM_PlaybackBlock as the plug-in runs it, a block at a time, to the same bits.
template <bool Blocks> void Playback(benchmark::State& state)
{
    // The framework processor as the host set it up.
    struct : IPlugProcessor
    {
        void SetRate(double rate) { mSampleRate = rate; }
    } processor;
    processor.SetRate(48000.0);
    RenderHandOver handOver;
    PlaybackEngine engine;
    engine.Kick = &handOver;
    engine.Sync.SetProcessor(&processor);
    engine.Envelope.SetOnRequested(state.range(0) != 0);
    engine.Envelope.UpdateState(0.1, 0.3, 0.75, 0.2);
    engine.Midi.SetVelocitySensitivity(1.0f);
    std::vector<double> kick(96000);
    for (std::size_t k = 0; k < kick.size(); ++k)
        kick[k] = 0.5 * static_cast<double>((k * 7919) % 1000) / 1000.0;
    handOver.WriterLeft().Samples = kick;
    handOver.WriterRight().Samples = kick;
    handOver.Publish();
    ITimeInfo info;
    constexpr int kBlock = 512;
    std::vector<sample> left(kBlock), right(kBlock);
    sample* outs[2] = {left.data(), right.data()};
    long blocks = 0;
    for (auto _ : state)
    {
        if (blocks % 150 == 0) // a new note every 1.6 s
            engine.Midi.ProcessMidiMsg(IMidiMsg(0, 0x90, 36, 100));
        if (blocks % 150 == 100) engine.Midi.ProcessMidiMsg(IMidiMsg(0, 0x80, 36, 0));
        if (blocks % 40 == 20) // the gain moves now and then, so the ramp runs too
            engine.GainDb = (blocks / 40) % 2 ? -3.0 : 0.0;
        if constexpr (Blocks)
            engine.ProcessBlock(&info, outs, 2, kBlock);
        else
            for (int i = 0; i < kBlock; ++i)
            {
                engine.Sync.UpdateSyncEngine(&info, i, kBlock);
                engine.ProcessAudio(i, nullptr, outs, 2);
            }
        benchmark::DoNotOptimize(left.data());
        ++blocks;
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kBlock),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlaybackStep(benchmark::State& state)
{
    Playback<false>(state);
}
void BM_PlaybackBlock(benchmark::State& state)
{
    Playback<true>(state);
}
BENCHMARK(BM_PlaybackStep)->ArgName("envelope")->Arg(1)->Arg(0);
BENCHMARK(BM_PlaybackBlock)->ArgName("envelope")->Arg(1)->Arg(0);

} // namespace
} // namespace ZADRIX

BENCHMARK_MAIN();
