#pragma once

#include <vector>

#include "parameter_store.h"
#include "plugin/engine/host_parameters.h"
#include "plugin/engine/note_envelope_sync.h"
#include "plugin/engine/playback_engine.h"

namespace ZADRIX
{

// The host parameters as the instrument has them, recording which ones the editor side sends.
struct RecordingStore : ParameterStore
{
    using ParameterStore::ParameterStore;
    void SendParameterValueFromUI(int k, double v) override
    {
        sent.push_back(k);
        ParameterStore::SendParameterValueFromUI(k, v);
    }
    std::vector<int> sent;
};

// The note envelope as the instrument wires it: the host parameters are the store of the four
// stages and set the DSP's stage targets on the thread a change arrives on; the editor side
// (knobs, points, bends) starts at their values, hears of a host change in a later idle pass and
// sends its own edits through the store.
struct WiredEnvelope
{
    WiredEnvelope()
    {
        parameters.Ready = true;
        sync.Host = &store;
        for (int k = kParamAttack; k <= kParamRelease; ++k)
        {
            parameters.OnParamChange(k);
            sync.OnHostEnvelopeParam(k, NormalisedParameter(kHostParameters[k], parameters.Value(k)));
        }
    }
    PlaybackEngine engine;
    NoteEnvelopeDSP& dsp = engine.Envelope;
    HostParameters parameters{engine};
    RecordingStore store{parameters};
    NoteEnvelopeSync sync{engine.Envelope, engine.ShapeValues};
};

} // namespace ZADRIX
