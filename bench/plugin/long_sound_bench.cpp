// Long sounds rendered as an export renders them: a preset restored through the host's state into an
// instance set up at a rate, and the first offline block waiting for its render. The time, and the
// account of what the render holds (render_bound.h: the sound's own buffers and one device's stage
// work, the devices' pictures and what they keep between renders) beside the peak memory the load
// and render added.
#include "devices/chain/render_bound.h"
#include "devices/dsp/render_buffer.h"
#include "plugin/crafted_states.h"
#include "plugin/shell/pelvonar_rezi.h"
#include "plugin/zadrix_pelvonar.h"
#include "presets/factory_presets.h"
#include "support/pelvonar_rig.h"

#include "host/host_commands.h"
#include "host/host_objects.h"

#include "support/process_memory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
using namespace ZADRIX;
using namespace ZADRIX::Testing;

std::string Factory(const char* name)
{
    for (std::size_t i = 0; i < kFactoryPresetTable.size(); ++i)
        if (std::string(name) == kFactoryPresetTable[i].Name) return std::string(FactoryPresetDocument(i));
    return {};
}

// The document with devices put at the front of its chain.
std::string WithFirst(const std::string& document, const std::string& devices)
{
    const std::string open = "<QX-Devices>";
    const std::size_t at = document.find(open) + open.size();
    return document.substr(0, at) + devices + document.substr(at);
}

struct Row
{
    const char* Label;
    std::string Document;
    double Rate;
    const char* Length; // the work length as the length field stores it; null: the document's own
};

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = []
    {
        const std::string rumb07 = Factory("rumb 07");
        const std::string kick = Factory("808");
        return std::vector<Row>{
            {"rumb07_8_bars_48k", rumb07, 48000.0, "8 / 1|1"},
            {"rumb07_8_bars_96k", rumb07, 96000.0, "8 / 1|1"},
            {"rumb07_8_bars_192k", rumb07, 192000.0, "8 / 1|1"},
            {"rumb07_chain_twice_8_bars_48k", ChainTwice(rumb07), 48000.0, "8 / 1|1"},
            {"oscillator_and_255_equalisers_10s_48k",
             ReplaceValues(kick, "QX-Devices", "<QX-OSC></QX-OSC>" + Repeat("<QX-EQ></QX-EQ>", 255)), 48000.0,
             "10000.00 ms|2"},
            {"808_and_31_nested_band_splits_8_bars_96k",
             WithFirst(kick, Repeat("<QX-MB><Children>", 31) + "<QX-EQ></QX-EQ>" +
                                 Repeat("</Children></QX-MB>", 31)),
             96000.0, "8 / 1|1"},
            {"808_and_31_nested_equalisers_8_bars_96k",
             WithFirst(kick, Repeat("<QX-EQ><Children>", 31) + "<QX-EQ></QX-EQ>" +
                                 Repeat("</Children></QX-EQ>", 31)),
             96000.0, "8 / 1|1"},
            // As wide as a chain takes: what the render holds must not grow with the devices.
            {"8_columns_of_32_nested_devices_16s_96k",
             ReplaceValues(kick, "QX-Devices",
                           Repeat("<QX-OSC><Children>" + Repeat("<QX-EQ><Children>", 30) + "<QX-EQ></QX-EQ>" +
                                      Repeat("</Children></QX-EQ>", 30) + "</Children></QX-OSC>",
                                  8)),
             96000.0, "16000.00 ms|2"},
            {"128_oscillators_each_holding_an_equaliser_16s_192k",
             ReplaceValues(kick, "QX-Devices",
                           Repeat("<QX-OSC><Children><QX-EQ></QX-EQ></Children></QX-OSC>", 128)),
             192000.0, "16000.00 ms|2"},
        };
    }();
    return rows;
}

double Mebibytes(double bytes)
{
    return bytes / static_cast<double>(kMiB);
}

void BM_LongSound(benchmark::State& state)
{
    const Row& row = Rows()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(row.Label);
    // The build's check only proves that the program runs: every sound at its own length.
    const bool check = std::getenv("PELVONAR_BENCH_CHECK") != nullptr;
    const std::string document = check ? row.Document : ReplaceValues(row.Document, "SLMOD", row.Length);
    double added = 0, sound = 0, stage = 0, pictures = 0, kept = 0, largest = 0, record = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            PelvonarRig rig;
            rig.plug->HandIdleToRunLoop();
            Host::PluginInstance& host = *rig.host;
            host.Setup(row.Rate, 512, false, 2, true);
            host.Activate();
            ResetPeakMemory(); // the peak from here on
            const long before = StatusBytes("VmRSS:");
            state.ResumeTiming();
            Host::LoadPresetDocument(host, document);
            host.Process(512); // an export's first block waits for the load and its render
            state.PauseTiming();
            // On a busy machine the block may stop waiting first: the peak is the whole render's.
            rig.SettleMainChain();
            added = static_cast<double>(StatusBytes("VmHWM:") - before);
            DeviceManager& chain = rig.Main().MainChain;
            const RenderShape shape = chain.mProcessor.mEngine.mChainProcessor.Shape(
                static_cast<std::size_t>(chain.mRecordLength), static_cast<std::size_t>(chain.mTailLength));
            record = static_cast<double>(shape.Record);
            largest = static_cast<double>(chain.mProcessor.mEngine.mChainProcessor.mLargestDeviceWork);
            sound = static_cast<double>(SoundBytes(shape));
            stage = static_cast<double>(shape.StageWork);
            pictures = 0;
            kept = 0;
            for (const PelvonarDevice* device : chain.GetRenderedDevices())
            {
                const DeviceDSP& dsp = *device->mDSP;
                kept += static_cast<double>(dsp.KeptWorkBytes());
                pictures += static_cast<double>(HeldBytes(dsp.mDrawAudio) + HeldBytes(dsp.mNextDraw));
                for (const auto* bands : {&dsp.mBandDraws, &dsp.mNextBandDraws})
                    for (const std::vector<double>& band : *bands)
                        pictures += static_cast<double>(HeldBytes(band));
            }
        }
        state.ResumeTiming();
    }
    state.counters["record_s"] = record / row.Rate;
    state.counters["sound_MiB"] = Mebibytes(sound);
    state.counters["stage_MiB"] = Mebibytes(stage);
    state.counters["pictures_MiB"] = Mebibytes(pictures);
    state.counters["kept_MiB"] = Mebibytes(kept);
    state.counters["largest_device_MiB"] = Mebibytes(largest);
    // What the account says the render held at its height: the sound and one device's stage work, the
    // pictures and what the devices keep as they are (AccountBytes counts their budgets).
    state.counters["account_MiB"] = Mebibytes(sound + stage + pictures + kept);
    state.counters["peak_added_MiB"] = Mebibytes(added);
}
BENCHMARK(BM_LongSound)->DenseRange(0, 8)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
