// Any byte string is a harmonics clipboard file: reading it must never crash, hang or leak, and
// every harmonic it yields is finite and written back reads as itself.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "devices/oscillator/harmonics_editor.h"
#include "foundation/storage.h"

using namespace ZADRIX;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto list = HarmonicsUI::HarmonicsOfClipboardText(text);
    for (const auto& harmo : list)
        if (!std::isfinite(harmo.amp) || !std::isfinite(harmo.cents)) std::abort();
    if (list.empty()) return 0;
    PelvonarOscillator::Harmonics written;
    written.List = list;
    const auto again =
        HarmonicsUI::HarmonicsOfClipboardText(MakeStorageString("Harmonics", written.HarmonicsToString()));
    // The stored text keeps 16 decimals: tiny values may come back as 0.
    auto near = [](double a, double b) { return std::abs(a - b) <= 1e-15 + 1e-12 * std::abs(a); };
    if (again.size() != list.size()) std::abort();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!near(list[i].amp, again[i].amp) || !near(list[i].cents, again[i].cents)) std::abort();
    return 0;
}
