// Arbitrary stored text as the note envelope's element: no crash, no undefined behaviour, every
// target the audio thread reads stays a number in 0..1, and what was read writes a text that
// reads again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plugin/engine/note_envelope_sync.h"

namespace
{
void CheckTargets(const ZADRIX::NoteEnvelopeDSP& dsp)
{
    for (const ZADRIX::SmoothedValue* v :
         {&dsp.AttackX, &dsp.DecayX, &dsp.SustainEndX, &dsp.ReleaseX, &dsp.SustainLevel, &dsp.AttackBxp,
          &dsp.AttackByp, &dsp.DecayBxp, &dsp.DecayByp, &dsp.ReleaseBxp, &dsp.ReleaseByp})
    {
        const double t = v->GetTarget();
        if (!(t >= 0.0 && t <= 1.0)) std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ZADRIX;
    EnvelopeShapeValues shapes{};
    NoteEnvelopeDSP dsp;
    dsp.Init(&shapes, "NoteEnvelope:Env_DSP");
    NoteEnvelopeSync model(dsp, shapes);
    model.SyncEveryPoint(true, true, false);

    const std::string text(reinterpret_cast<const char*>(data), size);
    const StorageProcessor::StorageItem root(text, "");
    model.StringToNoteEnvelope(root, text, (size & 1) != 0);
    CheckTargets(dsp);

    const std::string written = "<NoteEnvelope>" + model.NoteEnvelopeToString() + "</NoteEnvelope>";
    const StorageProcessor::StorageItem reread(written, "");
    if (const StorageProcessor::StorageItem* item = reread.GetSIByTag("NoteEnvelope", false))
        model.StringToNoteEnvelope(*item, written, false);
    CheckTargets(dsp);
    return 0;
}
