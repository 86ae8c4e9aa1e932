// The built-in initial preset as a device chain. The preset is written in the layout from before
// device chains; the state loader turns it into one oscillator (its pitch curve, keyboard and phase
// start) with an equaliser and an envelope below it. This builds the same chain text from the
// preset, for renders of the initial sound without the whole instrument.
#pragma once

#include <string>

#include "foundation/number_text.h"
#include "foundation/storage.h"
#include "plugin/engine/initial_preset.h"

namespace ZADRIX::test
{

// The preset's work-area length, a sixteenth note, at 120 beats per minute and 48 kHz.
inline constexpr int kInitialPresetRecord = 6000;

// The "QX-OSC" element of the initial preset's chain.
inline std::string InitialPresetChainText()
{
    const std::string preset(InitialPresetText());
    const StorageProcessor::StorageItem root(preset, "");
    auto value = [&](const char* tag)
    {
        const StorageProcessor::StorageItem* item = root.GetSIByTag(tag, true);
        return item ? item->GetValue(preset, false, false) : std::string();
    };
    std::string oscillator = MakeStorageString("DSP-Gain", "0");
    oscillator += MakeStorageString("KBStartNote", value("KBStartNote"));
    oscillator += MakeStorageString("BezierChain", value("FrequencySplineChain"));
    oscillator += MakeStorageString("PhaseStartPerc", NumToString(StringToDouble(value("PhaseStartPerc"))));
    oscillator += MakeStorageString("PhaseStartInverted",
                                    NumToString(StringToDouble(value("PhaseStartInverted")) != 0.0));
    const std::string envelope =
        MakeStorageString("QX-ENV", MakeStorageString("DSP-Mix", "1") +
                                        MakeStorageString("BezierChain", value("GainSplineChain")));
    // The equaliser keeps the preset's curve (one band) as its band chain.
    const std::string equaliser = MakeStorageString(
        "QX-EQ", MakeStorageString("DSP-Mix", "1") +
                     MakeStorageString("EQ", MakeStorageString("EQ-Chain", value("EQSplineChain"))));
    return MakeStorageString("QX-OSC", MakeStorageString("Children", equaliser + envelope) + oscillator);
}

} // namespace ZADRIX::test
