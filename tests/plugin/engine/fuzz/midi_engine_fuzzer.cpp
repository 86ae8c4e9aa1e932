// Arbitrary host MIDI and transport stops through the note scheduler: no crash, no undefined
// behaviour, and the per-sample event queues never exceed their capacity.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "plugin/engine/midi_engine.h"
#include "plugin/engine/sync_engine.h"

namespace
{
void Discard(void*, const ZADRIX::IMidiMsg&) noexcept {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ZADRIX;
    SyncEngine sync; // only its stop flag is driven here
    MidiEngine midi(&sync, Discard, nullptr);
    size_t k = 0;
    while (k + 6 <= size)
    {
        const int count = data[k] % 40;
        const int samples = 1 + data[k + 1] % 64;
        midi.Mono = (data[k + 2] & 1) != 0;
        midi.SetVelocitySensitivity(static_cast<float>(data[k + 3]) / 255.0f);
        sync.Stopped = (data[k + 4] % 16) == 0;
        k += 5;
        for (int m = 0; m < count && k + 4 <= size; ++m, k += 4)
            midi.ProcessMidiMsg(IMidiMsg(data[k] % 80, data[k + 1], data[k + 2], data[k + 3]));
        for (int i = 0; i < samples; ++i)
        {
            midi.AudioThread(i);
            sync.Stopped = false;
            if (midi.NoteOns.Size() > MidiEngine::kEventCapacity ||
                midi.NoteOffs.Size() > MidiEngine::kEventCapacity)
                std::abort();
        }
    }
    return 0;
}
